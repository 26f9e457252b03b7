// The editor's printing commands: the shared print-in-progress flag and the commands that lay
// the document out for print (preview, printing and the PDF export) and hand it to the
// application's page forms.
#include <array>

#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "editor/control/PageWeaver.h"
#include "editor/exchange/EditedCell.h"
#include "tables/InForm.h"

namespace kx {

namespace {
bool MarkTablesChanged(TkxCustomValue* doc);
}  // namespace

TEditorPrintHooks& EditorPrintHooks() {
  static TEditorPrintHooks hooks;
  return hooks;
}

void TCusPageWeaver::SetPrintingFlag(bool value) {
  if (SharedSettings().Printing != value) MarkTablesChanged(GetValue());
  SharedSettings().Printing = value;
  // Tables ask the editor whether printing is in progress; the flag is one for all editors.
  TTableEditorHooks& tables = TableEditorHooks();
  if (!tables.PrintInProgress)
    tables.PrintInProgress = [](TkxCustomValue*) { return SharedSettings().Printing; };
}

namespace {

// Tables keep their layout while their width stays: each one of the document (nested ones too)
// is marked changed, so that the next layout gives row 0 its height for the flag. True when the
// document holds a table.
bool MarkTablesChanged(TkxCustomValue* doc) {
  bool any = false;
  for (Integer i = 0; i < doc->ItemCount(); ++i) {
    auto* table = dynamic_cast<TInForm*>(doc->GetItem(i));
    if (!table) continue;
    any = true;
    table->MarkChanged();
    for (Integer r = 0; r < table->RowCount(); ++r)
      for (Integer c = 0; c < table->Rows->GetRow(r)->Count(); ++c)
        if (TInFormCell* cell = table->GetCell(r, c)) MarkTablesChanged(cell);
  }
  return any;
}

// The page geometry of the page record: paper, orientation and margins.
std::array<Integer, 7> PageOfRecord() {
  const TPageSetupRec& r = PageSetupRec();
  return {r.PaperWidth, r.PaperHeight, r.Orientation, r.LeftMargin, r.TopMargin, r.RightMargin,
          r.BottomMargin};
}

// The print layout for the duration of a form's run (preview, printing, the PDF export): the flag
// on and the document laid out again on the page of the page setup (margins and text width from
// the page record, whatever a loaded document's layout record set); afterwards the flag off, the
// editor's own margins and widths back and the view scrolled back to where it was (a layout
// meanwhile, for a page set up from the preview, may have moved it), also when the form fails.
// The layout after the run is skipped when it would give what is there: the editor's own geometry
// was the page's and no table depends on the flag. A page set up anew during the run (from the
// preview) is the page from then on: the editor keeps the document laid out on it, as the next
// preview takes it. What the editor stores during the run holds the layout it has after it.
// An editor's margins and text widths, as the editor and its stored layout record hold them.
struct TMarginLayout {
  Integer Left, Right, Top, Bottom, MinWidth, MaxWidth;

  template <class T>
  static TMarginLayout Of(const T& t) {
    return {t.LeftMargin, t.RightMargin, t.TopMargin, t.BottomMargin, t.MinTextWidth, t.MaxTextWidth};
  }
  // The layout on a page: its margins shown, or none.
  static TMarginLayout OfPage(const TPageGeometry& g, bool showMargin) {
    return showMargin ? TMarginLayout{g.Left, g.Right, g.Top, g.Bottom, g.TextWidth, g.TextWidth}
                      : TMarginLayout{0, 0, 0, 0, g.TextWidth, g.TextWidth};
  }
  template <class T>
  void ApplyTo(T& t) const {
    t.LeftMargin = Left;
    t.RightMargin = Right;
    t.TopMargin = Top;
    t.BottomMargin = Bottom;
    t.MinTextWidth = MinWidth;
    t.MaxTextWidth = MaxWidth;
  }
  bool operator==(const TMarginLayout& o) const {
    return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom &&
           MinWidth == o.MinWidth && MaxWidth == o.MaxWidth;
  }
};

class TPrintLayout {
 public:
  explicit TPrintLayout(TCusPageWeaver& editor)
      : editor_(editor), own_(TMarginLayout::Of(editor)), showMargin_(editor.GetShowPageMargin()), hScroll_(editor.GetHScrollPos()),
        vScrollPixels_(editor.GetVScrollPos() * editor.GetVScrollUnit()), page_(PageOfRecord()) {
    // A table cell edited in place gives its content back to the document that is printed (the
    // commands set it aside first, to open it again afterwards).
    editor_.FreeInplaceEditor();
    editor_.SetLayoutOutsidePrint([this](TDocInfoEx& r) { LayoutAfterRun(r); });
    editor_.SetPrintingFlag(true);
    editor_.UpdatePageGeometry(true);
  }
  ~TPrintLayout() {
    editor_.SetLayoutOutsidePrint(nullptr);
    const bool tables = MarkTablesChanged(editor_.GetValue());
    editor_.SetPrintingFlag(false);
    if (PageOfRecord() != page_) {
      editor_.UpdatePageGeometry(showMargin_);
      RestoreScroll();
      return;
    }
    if (!showMargin_) editor_.UpdatePageGeometry(false);  // the remembered show-margin setting
    const bool same = showMargin_ && TMarginLayout::Of(editor_) == own_;
    own_.ApplyTo(editor_);
    if (!same || tables) editor_.Reformat();
    RestoreScroll();
  }
  TPrintLayout(const TPrintLayout&) = delete;
  TPrintLayout& operator=(const TPrintLayout&) = delete;

 private:
  // The editor's margins and text widths once the run is over (as the destructor leaves them):
  // its own, or, on a page set up anew during the run, that page's with the margins shown or
  // hidden as before.
  void LayoutAfterRun(TDocInfoEx& r) const {
    if (PageOfRecord() == page_)
      own_.ApplyTo(r);
    else
      TMarginLayout::OfPage(PageGeometryOf(PageSetupRec()), showMargin_).ApplyTo(r);
  }
  void RestoreScroll() {
    if (editor_.GetHScrollPos() != hScroll_) editor_.SetHScrollPos(hScroll_);
    if (editor_.GetVScrollPos() * editor_.GetVScrollUnit() != vScrollPixels_)
      editor_.ScrollToPixel(vScrollPixels_);
  }

  TCusPageWeaver& editor_;
  TMarginLayout own_;
  bool showMargin_;
  Integer hScroll_, vScrollPixels_;
  std::array<Integer, 7> page_;
};

}  // namespace

// A cell being edited gives its text to the document for the run and opens again afterwards, the
// caret where it was.
void TCusPageWeaver::PrintPreview() {
  const auto& hook = EditorPrintHooks().Preview;
  if (!hook) return;
  TEditedCellClosed cell(*this);
  TPrintLayout layout(*this);
  hook(this);
}

void TCusPageWeaver::Print(bool showDialog) {
  const auto& hook = EditorPrintHooks().Print;
  if (!hook) return;
  TEditedCellClosed cell(*this);
  TPrintLayout layout(*this);
  hook(this, showDialog);
}

// The PDF holds the pages as they print: the document is laid out for print, as for the preview.
// A cell being edited gives its text to the document for the export and opens again afterwards.
void TCusPageWeaver::ExportToPdf(const std::string& fileName, bool showAfter) {
  const auto& hook = EditorPrintHooks().ExportToPdf;
  if (!hook) return;
  TEditedCellClosed cell(*this);
  TPrintLayout layout(*this);
  hook(this, fileName, showAfter);
}

bool TCusPageWeaver::ExecutePageSetup() {
  const auto& hook = EditorPrintHooks().PageSetup;
  if (!hook) return false;
  const AnsiString before = BuildPageSetupText();
  if (!hook(this)) return false;
  // The page setup is stored with the document (its document string): a confirmed change of it
  // is a change of the document, which the owner stores and writes as it does an edit. A
  // read-only document takes no change: its page serves the print but is not stored.
  if (BuildPageSetupText() != before && !GetRootEditor()->GetReadOnly()) GetRootEditor()->ReportInnerChange();
  return true;
}

}  // namespace kx
