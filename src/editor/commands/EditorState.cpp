// The editing control's state that the main window reads and sets: the modified and read-only
// flags, the caret placed by line and column, and the page geometry taken from the page record.
#include <cmath>

#include "core/GraphicRoutines.h"
#include "document/settings/PageSetup.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageBreaks.h"
#include "editor/control/PageWeaver.h"
#include "document/model/ControlItems.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Arithmetic.h"
#include "tables/InForm.h"

namespace kx {

// Read-only: hot links become clickable without Ctrl; editable again: they go. The innermost
// editor's caret follows (shown read-only only with editor option $40).
void TCusPageWeaver::SetReadOnly(bool value) {
  readOnly_ = value;
  TDocValue* v = GetDocValue();
  if (value) v->EnableHotLinks(true);
  else v->DisableHotLinks();
  if (GetStyle()) GetInnermostEditor()->GetDocValue()->UpdateCaret(false, true, false);
  // The document's edit boxes follow it.
  if (this == GetRootEditor()) WatchEditBoxes();
  Invalidate();
}

void TCusPageWeaver::ChangeReadOnly(bool value) {
  SetReadOnly(value);
  Reformat();
  Invalidate();
}

// Line counts the display lines that begin a new line, from 0; Column the characters from the
// start of that line on (an empty display line counts as one). A line or column beyond the
// document puts the caret at the start of the first display line.
void TCusPageWeaver::SetCaretLineColumn(Integer line, Integer column) {
  TRichEditValue* value = GetValue();
  const Integer count = value->Lines.Count();
  if (count == 0) return;
  Integer start = 0;
  Integer seen = -1;
  for (Integer i = 0; i < count; ++i) {
    if (!value->Lines[i]) continue;
    if (value->IsParaStartLine(i)) ++seen;
    if (seen == line) {
      start = i;
      break;
    }
  }
  Integer target = -1;
  Integer offset = 0;
  Integer sum = 0;
  for (Integer i = start; i < count; ++i) {
    const TCanvasLine* l = value->Lines[i];
    if (!l) continue;
    const Integer chars = l->Length == 0 ? 1 : l->Length;
    if (sum + chars >= column) {
      target = i;
      offset = column - sum;
      break;
    }
    sum += chars;
  }
  if (target < 0) {
    target = 0;
    offset = 0;
  }
  const TCanvasLine* l = value->Lines[target];
  if (!l) return;
  const Integer pos = l->Offset + offset;
  value->SetSelectionBounds(l->ItemNo, pos, l->ItemNo, pos);
  Invalidate();
}

namespace {

// The page geometry of the page record in page pixels: the four margins and the text width, and
// into the shared page globals the page and body heights and the top and bottom margins.
TPageGeometry ComputePageGeometry() {
  const TPageGeometry g = PageGeometryOf(PageSetupRec());
  TPageGlobals& page = PageGlobals();
  page.PageHeight = g.PaperHeight;
  page.TopMargin = g.Top;
  page.BottomMargin = g.Bottom;
  page.BodyHeight = g.BodyHeight;
  return g;
}

}  // namespace

void TCusPageWeaver::UpdatePageGeometry(bool showMargin) {
  showPageMargin_ = showMargin;
  const TPageGeometry m = ComputePageGeometry();
  MinTextWidth = MaxTextWidth = m.TextWidth;
  if (showMargin) {
    LeftMargin = m.Left;
    TopMargin = m.Top;
    RightMargin = m.Right;
    BottomMargin = m.Bottom;
  } else {
    LeftMargin = TopMargin = RightMargin = BottomMargin = 0;
  }
  Reformat();
}

void TCusPageWeaver::FitLayoutToPage() {
  // A document laid out without margins (the view's choice, or a contract stored without page
  // settings) stays so.
  if (!showPageMargin_ || (LeftMargin == 0 && TopMargin == 0 && RightMargin == 0 && BottomMargin == 0))
    return;
  const TPageGeometry g = PageGeometryOf(PageSetupRec());
  if (LeftMargin == g.Left && TopMargin == g.Top && RightMargin == g.Right &&
      BottomMargin == g.Bottom && MinTextWidth == g.TextWidth && MaxTextWidth == g.TextWidth)
    return;
  UpdatePageGeometry(true);
}

// Queries of the main window --------------------------------------------------------------------

Integer TCusPageWeaver::GetCaretLine() {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  return v->GetLineNumberAt(v->GetCurItemNo(), v->GetCurItemOffset());
}

Integer TCusPageWeaver::GetCaretColumn() {
  return GetInnermostEditor()->GetDocValue()->CurStop + 1;
}

// The printed page of the caret: the document is cut into pages as printing cuts it. A body
// height of 0 or less (margins that fill the paper) puts every line on page 1; in a table the
// edited cell's row decides.
Integer TCusPageWeaver::GetCaretPage() {
  ComputePageGeometry();
  TDocValue* v = GetDocValue();
  if (v->ItemCount() == 0) return 0;
  const TPageGlobals& page = PageGlobals();
  if (page.BodyHeight <= 0 || v->CurLine < 0 || v->CurLine >= v->Lines.Count()) return 1;
  const std::vector<TLineBlock> blocks = BuildPageBlocks(v);
  const std::vector<TPageSpan> pages = PaginateBlocks(v, blocks, TopMargin, page.BodyHeight);
  Integer row = -1;
  if (const TCanvasLine* line = v->Lines[v->CurLine])
    if (auto* table = dynamic_cast<TInForm*>(v->GetItem(line->ItemNo)))
      row = table->EditedRow >= 0 ? table->EditedRow : table->FocusRow;
  return PageOfPosition(pages, blocks, v->CurLine, row) + 1;
}

Integer TCusPageWeaver::GetCurrentObjectKind() {
  TDocValue* v = GetInnermostEditor()->GetDocValue();
  const Integer i = v->GetCurItemNo();
  if (i < 0 || i >= v->ItemCount()) return 0;
  TCusDocElement* item = v->GetItem(i);
  switch (item->StyleNo) {
    case kxsTable: return 1;
    case kxsControl: {
      auto* c = static_cast<TKxVisiObjectElement*>(item)->GetControl();
      if (dynamic_cast<TCustomEdit*>(c)) return 5;
      if (dynamic_cast<TEmbeddedDrawingControl*>(c)) return 4;
      return 0;
    }
    case kxsPicture: return v->GetItemText(i).empty() ? 2 : 3;
    default: return 0;
  }
}

void TCusPageWeaver::InsertString(const AnsiString& text) {
  InsertText(text);
}

void TCusPageWeaver::GetAllText(Integer, AnsiString& text) {
  TDocValue* v = GetDocValue();
  text = v->ItemCount() > 0 ? v->GetItemTextA(0) : AnsiString();
}

void TCusPageWeaver::ClearUndoHistory() {
  for (TCusPageWeaver* e : {this, GetInnermostEditor()}) {
    e->GetDocValue()->UndoList->Clear();
    e->GetDocValue()->RedoList->Clear();
  }
}

}  // namespace kx
