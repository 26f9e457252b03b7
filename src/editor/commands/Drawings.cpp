// Charts and drawings in the document. A chart is a picture item whose name keeps the chart
// wizard's inputs; a drawing is a control item whose control is the drawing editor (made by class
// name, reached through its platform interface) and whose hint keeps the drawing's escaped stream.
// The root editor tracks the drawing the caret stands on and stores it back into its item's hint
// after every input the drawing handled (a change of the document, which the document reports),
// when the caret leaves it and before the document is written; loading rebuilds every drawing
// from its hint.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/model/ControlItems.h"
#include "document/model/PictureItems.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/ChartWizard.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kChartSeparator = "%%**;";

// The parts of a chart's name: title, rows ("//" for each line break), width, height, kind.
struct TChartFields {
  AnsiString Title, Rows, Width, Height, Kind;
};

AnsiString ReplaceAll(AnsiString text, const AnsiString& from, const AnsiString& to) {
  for (size_t at = text.find(from); at != AnsiString::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// False when Name is not in the chart form (another named picture, a check box among them).
bool SplitChartName(const AnsiString& name, TChartFields& fields) {
  std::vector<AnsiString> parts;
  size_t from = 0;
  for (size_t at; (at = name.find(kChartSeparator, from)) != AnsiString::npos; from = at + 5)
    parts.push_back(name.substr(from, at - from));
  parts.push_back(name.substr(from));
  if (parts.size() != 5) return false;
  Integer n = 0;
  if (!TryStrToInt(parts[2], n) || !TryStrToInt(parts[3], n) || !TryStrToInt(parts[4], n))
    return false;
  fields = TChartFields{parts[0], parts[1], parts[2], parts[3], parts[4]};
  return true;
}

AnsiString ChartName(TFChart& wizard) {
  const AnsiString rows = ReplaceAll(Utf8ToAnsi(wizard.ValueList1->Strings().GetText()), "\r\n", "//");
  return Utf8ToAnsi(wizard.EdTitle->GetText()) + kChartSeparator + rows + kChartSeparator +
         Utf8ToAnsi(wizard.EditW1->GetText()) + kChartSeparator +
         Utf8ToAnsi(wizard.EditH2->GetText()) + kChartSeparator +
         IntToStr(wizard.ComboChartType->GetItemIndex());
}

// The wizard filled from a chart's name (the size as given).
void PresetChartWizard(TFChart& wizard, const TChartFields& f, Integer width, Integer height) {
  wizard.EdTitle->SetText(AnsiToUtf8(f.Title));
  wizard.ValueList1->Strings().SetText(AnsiToUtf8(ReplaceAll(f.Rows, "//", "\r\n")));
  wizard.EditW1->SetText(IntToStr(width));
  wizard.EditH2->SetText(IntToStr(height));
  wizard.Chart1->SetBounds(wizard.Chart1->GetLeft(), wizard.Chart1->GetTop(), width, height);
  wizard.ComboChartType->SetItemIndex(StrToIntDef(f.Kind, 0));
}

// The item at the caret, nil without one (an empty document is left as it is).
TCusDocElement* CaretItem(TDocValue* v) {
  if (v->ItemCount() == 0) return nullptr;
  const Integer i = v->GetCurItemNo();
  return i >= 0 && i < v->ItemCount() ? v->GetItem(i) : nullptr;
}

// The caret's picture item (innermost editor) when its name is a chart's.
TKxPictureEle* CaretChart(TCusPageWeaver* editor, TChartFields& fields) {
  TDocValue* v = editor->GetInnermostEditor()->GetDocValue();
  auto* picture = dynamic_cast<TKxPictureEle*>(CaretItem(v));
  return picture && SplitChartName(v->GetItemText(v->GetCurItemNo()), fields) ? picture : nullptr;
}

TEmbeddedDrawingControl* DrawingOf(TCusDocElement* item) {
  auto* c = dynamic_cast<TKxVisiObjectElement*>(item);
  return c ? dynamic_cast<TEmbeddedDrawingControl*>(c->GetControl()) : nullptr;
}

using TControlKind = bool (*)(const TControl*);

bool HoldsDrawing(const TControl* c) { return dynamic_cast<const TEmbeddedDrawingControl*>(c) != nullptr; }
bool IsEditBox(const TControl* c) { return dynamic_cast<const TCustomEdit*>(c) != nullptr; }

// A key that changes the text of an edit box without typing a character: deleting, cutting,
// pasting, undoing and redoing.
bool ChangesEditBox(Word key, TShiftState shift) {
  if (key == VK_BACK || key == VK_DELETE) return true;
  if ((shift & ssShift) && key == VK_INSERT) return true;
  return (shift & ssCtrl) && (key == 'V' || key == 'X' || key == 'Z' || key == 'Y');
}

// The control items whose control is of a kind: those in table cells (nested tables included)
// first, then the document's own.
void CollectControlItems(TkxCustomValue* value, TControlKind kind, std::vector<TKxVisiObjectElement*>& out) {
  if (!value) return;
  for (Integer i = 0; i < value->ItemCount(); ++i) {
    std::vector<TkxCustomValue*> children;
    value->GetItem(i)->CollectSubValues(children);
    for (TkxCustomValue* child : children)
      if (child != value) CollectControlItems(child, kind, out);
  }
  for (Integer i = 0; i < value->ItemCount(); ++i)
    if (auto* c = dynamic_cast<TKxVisiObjectElement*>(value->GetItem(i)); c && c->GetControl() && kind(c->GetControl()))
      out.push_back(c);
}

// The control items of a kind of the editor's document and of an open cell editor's.
std::vector<TKxVisiObjectElement*> DocumentControlItems(TCusPageWeaver* root, TControlKind kind) {
  std::vector<TKxVisiObjectElement*> items;
  CollectControlItems(root->GetDocValue(), kind, items);
  if (TCusPageWeaver* inner = root->GetInnermostEditor(); inner != root)
    CollectControlItems(inner->GetDocValue(), kind, items);
  return items;
}

std::vector<TKxVisiObjectElement*> DocumentDrawingItems(TCusPageWeaver* root) {
  return DocumentControlItems(root, HoldsDrawing);
}

// Reading the hint line of the native stream turns bytes 1 and 2 into CR and LF; an escaped
// drawing holds neither, so they go back to what the drawing wrote.
AnsiString DrawingTextOfHint(AnsiString hint) {
  for (char& c : hint) {
    if (c == '\r') c = '\x01';
    else if (c == '\n') c = '\x02';
  }
  return hint;
}

// The editor that shows the whole document: a cell editor's host (its value's top value belongs
// to it), else the editor's own root. It keeps the open drawing.
TCusPageWeaver* DocumentEditor(TCusPageWeaver* e) {
  if (auto* top = dynamic_cast<TRichEditValue*>(e->GetDocValue()->GetTopValue()))
    if (auto* editor = dynamic_cast<TCusPageWeaver*>(top->GetEditor())) return editor->GetRootEditor();
  return e->GetRootEditor();
}

}  // namespace

void RegisterEditorClasses() { RegisterClass(TEdit::StaticClass()); }

// Style sheet -------------------------------------------------------------------------------------

void TCusPageWeaver::EnsureStyleSheet() {
  if (GetStyle()) return;
  auto* sheet = new TFormat(this);
  if (sheet->kxSegFormats.Count() > 0) sheet->kxSegFormats.GetItem(0)->LineSpacing = 120;
  SetStyle(sheet);
}

void TCusPageWeaver::FormatTail() {
  EnsureStyleSheet();
  TCusPageWeaverPare::FormatTail();
}

void TCusPageWeaver::SetViewFlag(Byte value) {
  TCusPageWeaverPare::SetViewFlag(value);
  Invalidate();
}

// Charts ------------------------------------------------------------------------------------------

void TCusPageWeaver::InsertChart() {
  EnsureStyleSheet();
  std::unique_ptr<TFChart> wizard(CreateForm<TFChart>(nullptr));
  wizard->IsNew = true;
  if (wizard->ShowModal() != mrOk) return;
  std::unique_ptr<TGraphic> picture = wizard->TakeChartPicture();
  if (!picture) return;
  // A chart wider or higher than the room at the caret is shown within it, as a picture file is;
  // its name keeps the size it was drawn at.
  GetInnermostEditor()->InsertPicture(ChartName(*wizard), std::move(picture), 0, true);
}

void TCusPageWeaver::EditChart() {
  TChartFields f;
  if (!CaretChart(this, f)) return;
  std::unique_ptr<TFChart> wizard(CreateForm<TFChart>(nullptr));
  wizard->IsNew = false;
  PresetChartWizard(*wizard, f, StrToInt(f.Width), StrToInt(f.Height));
  if (wizard->ShowModal() != mrOk) return;
  std::unique_ptr<TGraphic> picture = wizard->TakeChartPicture();
  if (!picture) return;
  SetCurrentPictureInfo(ChartName(*wizard), picture.release(), TkxTag(0), 0);
}

void TCusPageWeaver::ResizeChart(TObject*, Integer width, Integer height) {
  TChartFields f;
  if (!CaretChart(this, f) || width <= 0 || height <= 0) return;
  std::unique_ptr<TFChart> wizard(CreateForm<TFChart>(nullptr));
  PresetChartWizard(*wizard, f, width, height);
  wizard->Image1->SetBounds(wizard->Image1->GetLeft(), wizard->Image1->GetTop(), width, height);
  wizard->ComboChartTypeClick(wizard->ComboChartType);
  std::unique_ptr<TGraphic> picture = wizard->TakeChartPicture();
  if (!picture) return;
  SetCurrentPictureInfo(ChartName(*wizard), picture.release(), TkxTag(0), 0);
}

// Drawings ----------------------------------------------------------------------------------------

bool TCusPageWeaver::InsertCADDrawing() {
  EnsureStyleSheet();
  TCusPageWeaver* e = GetInnermostEditor();
  TClass cls = GetClass("TkxCAD");
  if (!cls) return false;
  std::unique_ptr<TPersistent> made(cls->Create(nullptr));
  auto* control = dynamic_cast<TControl*>(made.get());
  auto* drawing = dynamic_cast<TEmbeddedDrawingControl*>(made.get());
  if (!control || !drawing) return false;
  made.release();
  HookDrawing(control);
  const bool inCell = e != DocumentEditor(this);
  control->SetTag(inCell ? 1 : 0);
  control->SetBounds(0, 0, 200, 200);
  control->SetParent(e);
  drawing->StartNewDrawing();
  if (!e->InsertControl(inCell ? "form" : "rich", control, 0)) return false;
  if (auto* item = dynamic_cast<TKxVisiObjectElement*>(e->GetCurItem())) item->SetIntProp(11, 1);
  return true;
}

void TCusPageWeaver::ResizeDrawing(TObject*, Integer width, Integer height) {
  if (TEmbeddedDrawingControl* d = GetCaretDrawing()) d->ResizeDrawingPage(width, height);
}

TEmbeddedDrawingControl* TCusPageWeaver::GetCaretDrawing() {
  return DrawingOf(CaretItem(GetInnermostEditor()->GetDocValue()));
}

TEmbeddedDrawingControl* TCusPageWeaver::GetCaretDrawingToCopy() {
  TEmbeddedDrawingControl* d = GetCaretDrawing();
  TCusPageWeaver* inner = GetInnermostEditor();
  if (!d || !inner->SelectionExists()) return d;
  Integer startItem, startOffset, endItem, endOffset;
  inner->GetSelectionBounds(startItem, startOffset, endItem, endOffset, true);
  return startItem == endItem ? d : nullptr;
}

void TCusPageWeaver::CADSelectFigureTool(TObject*, Integer kind) {
  if (auto* d = GetCaretDrawing()) d->RunDrawingCommand("SelectFigureTool", kind);
}
void TCusPageWeaver::CADSetMode(Integer mode) {
  if (auto* d = GetCaretDrawing()) d->RunDrawingCommand("SetMode", mode);
}
void TCusPageWeaver::CADSetSelectMode(TObject*, Integer mode) {
  if (auto* d = GetCaretDrawing()) d->RunDrawingCommand("SetSelectMode", mode);
}
void TCusPageWeaver::CADCombineFigures(TObject*, Integer mode) {
  if (auto* d = GetCaretDrawing()) d->RunDrawingCommand("CombineFigures", mode);
}
void TCusPageWeaver::CADInsertPicture(TObject*, const std::string& fileName) {
  if (auto* d = GetCaretDrawing()) d->InsertDrawingPicture(fileName);
}
void TCusPageWeaver::CADSetAddPointMode() {
  if (auto* d = GetCaretDrawing()) d->RunDrawingCommand("SetAddPointMode", 1);
}

#define KX_CAD_FORWARDER(Command)                                          \
  void TCusPageWeaver::CAD##Command() {                                    \
    if (auto* d = GetCaretDrawing()) d->RunDrawingCommand(#Command);       \
  }
KX_CAD_FORWARDER(GroupFigures)
KX_CAD_FORWARDER(UngroupFigures)
KX_CAD_FORWARDER(CopyObject)
KX_CAD_FORWARDER(MoveCopy)
KX_CAD_FORWARDER(MoveObject)
KX_CAD_FORWARDER(ZoomObject)
KX_CAD_FORWARDER(ArrayObjects)
KX_CAD_FORWARDER(MirrorObject)
KX_CAD_FORWARDER(SetPenStyle)
KX_CAD_FORWARDER(SetPenWidth)
KX_CAD_FORWARDER(SetBrushStyle)
KX_CAD_FORWARDER(SetFont)
KX_CAD_FORWARDER(AlignFigures)
#undef KX_CAD_FORWARDER

void TCusPageWeaver::HookDrawing(TControl* control) {
  TCusPageWeaver* root = DocumentEditor(this);
  control->OnClick = [root](TObject* sender) { root->DrawingClick(sender); };
  control->OnMouseUp = [root](TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                              Integer y) { root->DrawingMouseUp(sender, button, shift, x, y); };
  // The right button's menu is the drawing's own (the mouse-up hook): the request for a context
  // menu that follows the release does not travel on to the document's menu.
  control->OnContextPopup = [](TObject* sender, TPoint, bool& handled) {
    auto* d = dynamic_cast<TEmbeddedDrawingControl*>(sender);
    handled = d && d->DrawingHasDocument();
  };
  // A key, a release of the mouse, a double click or a command may have changed the figures:
  // the drawing they reached is the open one (a drag or a menu in a drawing the caret was not
  // on opens it), its item takes them at once, and a change is the document's.
  if (auto* d = dynamic_cast<TEmbeddedDrawingControl*>(control)) {
    // The figures selected may have changed too: the window's copy and cut follow them.
    d->OnDrawingInput = [root, control] {
      root->OpenDrawing(control);
      root->GetValue()->DoSelectionChanged();
    };
    // A read-only document's drawings are shown and picked, never changed.
    d->IsDrawingReadOnly = [root] { return root->GetReadOnly(); };
  }
}

void TCusPageWeaver::DrawingClick(TObject* sender) {
  auto* control = dynamic_cast<TControl*>(sender);
  if (!control) return;
  if (!SelectItemOfControl(control)) return;
  // As after a click on a picture, the caret goes to the selected item, which gets its resize
  // frame: the drawing at the caret is the one the drawing commands and the resize reach.
  if (auto* v = dynamic_cast<TDocValue*>(GetValue()->GetEditingValue())) v->NormalizeCaret(0);
  // Selecting the item moves no caret by itself: the drawing becomes the open one here.
  DocumentEditor(this)->OpenDrawing(control);
  if (auto* w = dynamic_cast<TWinControl*>(control); w && w->CanFocus()) w->SetFocus();
}

void TCusPageWeaver::DrawingMouseUp(TObject* sender, TMouseButton button, TShiftState, Integer x,
                                    Integer y) {
  auto* control = dynamic_cast<TControl*>(sender);
  auto* d = dynamic_cast<TEmbeddedDrawingControl*>(sender);
  if (button != mbRight || !control || !d || !d->DrawingHasDocument()) return;
  TPopupMenu* menu = CADPopupMenu;
  TMenuItem* items = menu ? menu->Items() : nullptr;
  auto show = [items](std::initializer_list<Integer> indexes) {
    for (Integer i : indexes)
      if (items && i < items->Count()) items->Items(i)->SetVisible(true);
  };
  if (items)
    for (Integer i = 0; i < items->Count(); ++i) items->Items(i)->SetVisible(false);
  switch (d->DrawingMode()) {
    case 0:
    case 1:
      if (!d->DrawingHasTool() || !(d->DrawingMode() == 0 || d->DrawingReturnsToSelect())) break;
      if (GetReadOnly()) {
        // A read-only document's drawing offers only what changes nothing: copying its figures.
        if (d->DrawingSelectionCount() == 0) break;
        show({1});
      } else {
        show({4, 5});
        if (d->DrawingClipboardHasFigures()) show({2});
        if (d->DrawingSelectionCount() > 0) show({6, 3, 0, 1, 7});
      }
      if (menu) {
        menu->PopupComponent = control;
        const TPoint p = control->ClientToScreen(Point(x, y));
        menu->Popup(p.X, p.Y);
      }
      break;
    case 2:
    case 6: control->SetCursor(4); break;
    case 7: control->SetCursor(5); break;
    case 8: control->SetCursor(6); break;
    default: break;
  }
}

// The open drawing --------------------------------------------------------------------------------

void TCusPageWeaver::TrackOpenDrawing() {
  TCusPageWeaver* root = DocumentEditor(this);
  TCusDocElement* item = CaretItem(root->GetInnermostEditor()->GetDocValue());
  TControl* now = DrawingOf(item) ? static_cast<TKxVisiObjectElement*>(item)->GetControl() : nullptr;
  if (root->openDrawing_ && root->openDrawing_ != now) root->StoreOpenDrawing();
  if (now && now != root->openDrawing_) root->OpenDrawing(now);
}

void TCusPageWeaver::OpenDrawing(TControl* control) {
  TCusPageWeaver* root = DocumentEditor(this);
  if (root != this) return root->OpenDrawing(control);
  if (openDrawing_ != control) {
    StoreOpenDrawing();
    // A drawing whose stored form could not be read never becomes the open one: its hint stays.
    if (std::find(unreadableDrawings_.begin(), unreadableDrawings_.end(), control) != unreadableDrawings_.end())
      return;
    openDrawing_ = control;
  }
  // The input that opened it (a drag's release, a key, a command, the press a click ends) may
  // already have changed the figures: that first change counts as every later one does.
  UpdateOpenDrawing();
}

void TCusPageWeaver::StoreOpenDrawing() {
  TCusPageWeaver* root = DocumentEditor(this);
  if (root != this) return root->StoreOpenDrawing();
  UpdateOpenDrawing();
  openDrawing_ = nullptr;
}

void TCusPageWeaver::UpdateOpenDrawing() {
  TCusPageWeaver* root = DocumentEditor(this);
  if (root != this) return root->UpdateOpenDrawing();
  if (!openDrawing_) return;
  // The open drawing is looked up among the document's items: one that left the document (its
  // insertion undone, its item deleted) has nothing to store into, and is open no longer.
  TKxVisiObjectElement* item = nullptr;
  for (TKxVisiObjectElement* candidate : DocumentDrawingItems(this))
    if (candidate->GetControl() == openDrawing_) item = candidate;
  if (!item) {
    openDrawing_ = nullptr;
    return;
  }
  // A control that the document's reader made holds no drawing until it is rebuilt from its
  // hint (the caret may land on it while the document loads): there is nothing to store yet.
  if (!DrawingOf(item)->DrawingHasDocument()) return;
  TMemoryStream stream;
  DrawingOf(item)->SaveDrawingToStream(stream);
  const AnsiString text = stream.Bytes();
  if (text == item->Hint) return;
  item->Hint = text;
  // The edit of the drawing is a change of the document.
  SetModified(true);
  if (UpdateCount < 1 && OnChange) OnChange(this);
}

bool TCusPageWeaver::RebuildDrawing(TKxVisiObjectElement* item) {
  TControl* control = item->GetControl();
  TEmbeddedDrawingControl* drawing = DrawingOf(item);
  item->Hint = DrawingTextOfHint(item->Hint);
  HookDrawing(control);
  try {
    if (item->Hint.empty()) {
      drawing->StartNewDrawing();
    } else {
      TMemoryStream stream(item->Hint);
      drawing->LoadDrawingFromEscapedStream(stream);
    }
  } catch (const std::exception&) {
    // The hint stays as it was and is never stored over.
    unreadableDrawings_.push_back(control);
    return false;
  }
  return true;
}

void TCusPageWeaver::RebuildDrawings(bool onlyEmpty) {
  // Every drawing control was looked over already: none can be waiting for its drawing.
  if (onlyEmpty && TEmbeddedDrawingControl::Unvisited().empty()) return;
  TCusPageWeaver* root = DocumentEditor(this);
  if (root != this) return root->RebuildDrawings(onlyEmpty);
  if (!onlyEmpty) unreadableDrawings_.clear();
  Integer failed = 0;
  for (TKxVisiObjectElement* item : DocumentDrawingItems(this)) {
    TEmbeddedDrawingControl* d = DrawingOf(item);
    d->MarkVisited();
    const TControl* c = item->GetControl();
    if (onlyEmpty && (d->DrawingHasDocument() ||
                      std::find(unreadableDrawings_.begin(), unreadableDrawings_.end(), c) !=
                          unreadableDrawings_.end()))
      continue;
    if (!RebuildDrawing(item)) ++failed;
  }
  if (failed > 0)
    Services().Dialogs->MessageBox(
        IntToStr(failed) + " 个图形的数据已损坏,无法显示;它们的数据保持原样。", "信息",
        MB_OK | MB_ICONWARNING);
}

void TCusPageWeaver::WatchEditBoxes() {
  TCusPageWeaver* root = DocumentEditor(this);
  if (root != this) return root->WatchEditBoxes();
  const bool readOnly = GetReadOnly();
  for (TKxVisiObjectElement* item : DocumentControlItems(this, IsEditBox)) {
    auto* box = static_cast<TCustomEdit*>(item->GetControl());
    // A read-only document's boxes take no typing, as its text does not: their text is still
    // selected and copied.
    if (box->GetReadOnly() != readOnly) box->SetReadOnly(readOnly);
    if (box->OnChange) continue;
    // What is typed into a box of the document (an index box) is stored with it: a change of the
    // document, as an edit of its text is. A read-only document stores none.
    box->OnChange = [root](TObject*) {
      if (!root->GetReadOnly()) root->ReportInnerChange();
    };
    // In a read-only document a key or character that would change the box is refused with the
    // beep of every refused edit.
    box->OnKeyDown = [root](TObject*, Word& key, TShiftState shift) {
      if (root->GetReadOnly() && ChangesEditBox(key, shift)) {
        root->GetDocValue()->Beep();
        key = 0;
      }
    };
    box->OnKeyPress = [root](TObject*, char& key) {
      if (root->GetReadOnly() && Byte(key) >= 0x20) {
        root->GetDocValue()->Beep();
        key = 0;
      }
    };
  }
}

bool TCusPageWeaver::GetModified() const { return modified_ || openDrawing_ != nullptr; }

// Overrides of the document operations ------------------------------------------------------------

void TCusPageWeaver::SaveToString(std::string& text) {
  // The open drawing stays open: what is drawn after the document was written is a change again.
  UpdateOpenDrawing();
  TCusPageWeaverPare::SaveToString(text);
}

void TCusPageWeaver::LoadFromString(std::string_view text) {
  // The drawing that is open belongs to the document about to be replaced: it is stored into its
  // item and forgotten first, so that a string that turns out damaged (the document put back as
  // it was) loses none of its figures and leaves no reference to a control that is gone.
  StoreOpenDrawing();
  try {
    TCusPageWeaverPare::LoadFromString(text);
  } catch (...) {
    // The document put back has new controls: their drawings come from their hints again.
    RebuildDrawings(false);
    throw;
  }
  RebuildDrawings(false);
  WatchEditBoxes();
  // A table stored without a number row (pasted by an earlier build with its heading as row 0)
  // gets one, as a table pasted now does: every row of its own shows and prints. Reading
  // changes nothing the contract stores until it is edited.
  AddTableNumberRows();
  ApplyTablesDragResize();
  ClearStoredColumnHighlights();
  FitLayoutToPage();
}

void TCusPageWeaver::SelectAll() {
  if (TEmbeddedDrawingControl* d = GetCaretDrawing()) {
    d->RunDrawingCommand("SelectAll");
    return;
  }
  TCusPageWeaverPare::SelectAll();
}

bool TCusPageWeaver::HasSelectionToCopy() {
  TCusPageWeaver* inner = GetInnermostEditor();
  if (TEmbeddedDrawingControl* d = GetCaretDrawingToCopy())
    return d->DrawingHasDocument() && d->DrawingSelectionCount() > 0;
  return (inner != this && inner->SelectionExists()) || SelectionExists();
}

void TCusPageWeaver::CopyDef() {
  // A cell being edited copies its own selection (also a block of cells begun in it): the
  // window's commands and buttons reach this editor, around the table, and a cut deletes what
  // the cell copied.
  if (TCusPageWeaver* inner = GetInnermostEditor(); inner != this) {
    copyDone_ = inner->CopyDefChecked();
    return;
  }
  try {
    // The drawing at the caret copies its figures; a selection of the document (all of it, which
    // leaves the caret on a drawing that ends it) is the document's to copy.
    if (TEmbeddedDrawingControl* d = GetCaretDrawingToCopy()) {
      d->RunDrawingCommand("CopySelection");
      return;
    }
    PrepareCopiedCells();
    if (SharedSettings().CopyingCellBlock || SelectionExists()) TCusPageWeaverPare::CopyDef();
  } catch (const std::exception&) {
  }
  FinishCopiedCells();
}

}  // namespace kx
