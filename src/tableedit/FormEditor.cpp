#include "tableedit/FormEditor.h"

#include "tableedit/LocalEdit.h"

#include <algorithm>
#include <chrono>

#include "document/styles/StyleSheet.h"
#include "document/model/ItemKinds.h"
#include "document/view/HotLink.h"
#include "editor/control/PostedEvents.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"

namespace kx {

namespace {

TCusPageWeaver* EditorOf(TkxCustomValue* value) {
  auto* v = dynamic_cast<TDocValue*>(value);
  return v ? v->GetPageWeaver() : nullptr;
}

// The table's number among the tables of its document: the place of the table item itself, so
// that two tables of one name (stored documents may hold them) keep numbers of their own.
Integer TableNumber(TkxCustomValue& doc, TInForm& table) {
  Integer n = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i))) {
      if (t == &table) return n;
      ++n;
    }
  return -1;
}

// The focus goes back to the host editor from its cell: it stays on the document and moves to
// none of the document's embedded controls.
void FocusHostEditor(TCusPageWeaver* host) {
  if (!host || !host->GetVisible() || !host->CanFocus()) return;
  host->GetValue()->State |= kxdsSkipFocusMove;
  host->SetFocus();
}

constexpr Cardinal kDoubleClickTime = 500;  // milliseconds, the system's default

Cardinal NowMilliseconds() {
  return Cardinal(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool IsArrowKey(Word key) {
  return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

// A key that edits the cell without typing a character: deleting and a new paragraph (with any
// modifier), cutting, pasting, and the shortcuts of the window's commands that change the
// paragraph at the caret (1.5 line spacing, a hyperlink).
bool IsChangingKey(Word key, TShiftState shift) {
  const bool ctrl = shift & ssCtrl, alt = shift & ssAlt;
  if (key == VK_BACK || key == VK_DELETE || key == VK_RETURN) return true;
  if (alt) return false;
  if (key == VK_INSERT) return (shift & ssShift) != 0;
  return ctrl && (key == 'V' || key == 'X' || key == 'L' || key == 'K');
}

// A key that neither types nor changes: a move (with Shift it selects), a key with Ctrl or Alt
// (copying, the window's shortcuts), a function key or Escape.
bool IsReadingKey(Word key, TShiftState shift) {
  if (shift & (ssCtrl | ssAlt)) return true;
  return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME ||
         (key >= VK_F1 && key < VK_F1 + 24) || key == VK_ESCAPE;
}

// A key that opens a menu of the window's menu bar: Alt with a letter or digit, or F10 alone.
bool IsMenuBarKey(Word key, TShiftState shift) {
  const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
  if (key == VK_F10) return mods == 0;
  return mods == ssAlt && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'));
}

}  // namespace

// TInFormData --------------------------------------------------------------------------------------

std::unique_ptr<TRichEditValue> TInFormData::Create(TCusPageWeaverPare* editor) {
  return std::make_unique<TInFormData>(editor);
}

TFormEditor* TInFormData::GetFormEditor() const { return dynamic_cast<TFormEditor*>(GetEditor()); }

void TInFormData::UpdateScrollRange(Integer width, Integer height, bool setHorizontal) {
  TDocValue::UpdateScrollRange(width, height, setHorizontal);
  Changed = 1;
}

void TInFormData::ScrollIntoView(Integer x, Integer y, Integer height, Integer width) {
  TFormEditor* e = GetFormEditor();
  if (!e || e->Overflow || !e->HostData) {
    TDocValue::ScrollIntoView(x, y, height, width);
    return;
  }
  TDocValue* host = e->HostData;
  host->ScrollIntoView(x + e->GetLeft() + host->GetHScrollPos(),
                       y + e->GetTop() + host->GetVScrollPos(), height, width);
}

void TInFormData::EnableHotLinks(bool force) {
  TFormEditor* e = GetFormEditor();
  TDocValue* host = e ? e->HostData : nullptr;
  if (host) host->EnableHotLinks(force);
  const bool hostLinks = host && (host->GetStateFlags() & kxesHotLinks);
  TDocValue::EnableHotLinks(force || hostLinks);
  // The host numbers its links again, through this editor's.
  if (hostLinks) host->RebuildHotLinks();
}

void TInFormData::DisableHotLinks() {
  TFormEditor* e = GetFormEditor();
  if (e && e->HostData) e->HostData->DisableHotLinks();
  TDocValue::DisableHotLinks();
}

void TInFormData::GetOriginInParent(Integer& x, Integer& y) {
  x = y = 0;
  TFormEditor* e = GetFormEditor();
  if (!e || !e->Cell || !e->Table) return;
  e->Cell->GetOriginInParent(x, y);
  x -= e->Table->GetCellPadding();
  y -= e->Table->GetCellPadding();
}

TkxCustomValue* TInFormData::GetEditSource() {
  TFormEditor* e = GetFormEditor();
  if (e && e->Cell) return e->Cell;
  return this;
}

TkxCustomValue* TInFormData::GetHostParentValue() {
  TFormEditor* e = GetFormEditor();
  return e && e->Cell ? e->Cell->GetHostParentValue() : nullptr;
}

TkxCustomValue* TInFormData::GetTopValue() {
  TFormEditor* e = GetFormEditor();
  return e && e->Cell ? e->Cell->GetTopValue() : this;
}

void TInFormData::GetChildPosition(Integer& index, TKxSaveChildValue*& state) {
  TFormEditor* e = GetFormEditor();
  if (e && e->Cell) e->Cell->GetChildPosition(index, state);
  else TDocValue::GetChildPosition(index, state);
}

AnsiString TInFormData::GetItemHint(Integer itemNo, const AnsiString& defaultHint) {
  TFormEditor* e = GetFormEditor();
  return e && e->Cell ? e->Cell->GetItemHint(itemNo, defaultHint)
                      : TDocValue::GetItemHint(itemNo, defaultHint);
}

TBackground* TInFormData::GetBackground() {
  TFormEditor* e = GetFormEditor();
  if (e && e->Cell && !(e->Cell->State & kxcsSelected) && e->Cell->GetBackground())
    return e->Cell->GetBackground();
  return TDocValue::GetBackground();
}

void TInFormData::PaintBackground(TCanvas& canvas, const TRect& rect) {
  TFormEditor* e = GetFormEditor();
  TInFormCell* cell = e ? e->Cell : nullptr;
  if (!cell || !e->Table || !cell->IsColorNone() || (State & kxcsSelected)) {
    // The editor's background, aligned to the cell (the editor starts at its content offset).
    TColor color = GetBackgroundColor();
    TBackground* bg = GetBackground();
    if (bg && cell) {
      bg->Paint(canvas, rect, false, color, cell->Height, cell->Width,
                -(GetVScrollPos() + std::max(0, cell->GetVAlignOffset())), -GetHScrollPos(), 0, 0);
    } else if (color != clNone) {
      canvas.Brush()->SetStyle(bsSolid);
      canvas.Brush()->SetColor(color);
      canvas.FillRect(TRect{0, 0, rect.Right - rect.Left, rect.Bottom - rect.Top});
    }
    return;
  }
  const TRect inHost{rect.Left + e->GetLeft(), rect.Top + e->GetTop(), rect.Right + e->GetLeft(),
                     rect.Bottom + e->GetTop()};
  if (e->Transparent && e->HostData) {
    e->HostData->PaintBackground(canvas, inHost);
  } else if (TColor color = GetBackgroundColor(); color != clNone) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color);
    canvas.FillRect(TRect{0, 0, rect.Right - rect.Left, rect.Bottom - rect.Top});
  }
  e->Table->PaintBehindCellEditor(canvas, inHost, *cell);
}

void TInFormData::GetItemBackground(Integer itemNo, TRect& rect, bool& usedBitmap,
                                    std::unique_ptr<TBitmap>& bitmap, TColor& color,
                                    bool useItemRect) {
  TFormEditor* e = GetFormEditor();
  if (!e || !e->Cell || itemNo < 0 || itemNo >= ItemCount()) {
    TDocValue::GetItemBackground(itemNo, rect, usedBitmap, bitmap, color, useItemRect);
    return;
  }
  const Integer firstLine = ItemFirstLine(itemNo);
  if (useItemRect && firstLine >= 0 && firstLine < Lines.Count()) {
    // The editor's lines carry the padding as margins; the editor starts at the content offset.
    const TCanvasLine* l = Lines[firstLine];
    const Integer dy = std::max(0, e->Cell->GetVAlignOffset());
    rect = TRect{l->Left, l->Top + dy, l->Left + l->Width, l->Top + dy + l->Height};
  }
  e->Cell->GetItemBackground(itemNo, rect, usedBitmap, bitmap, color, false);
}

void TInFormData::DoDblClick(const AnsiString& word, Integer style) {
  TFormEditor* e = GetFormEditor();
  if (e && e->HostEditor)
    PostEditorEvent(e->HostEditor->GetRootEditor(), std::make_unique<TControlDbl>(word, style));
}

void TInFormData::DoJump(Integer id) {
  TFormEditor* e = GetFormEditor();
  if (e && e->HostEditor)
    PostEditorEvent(e->HostEditor->GetRootEditor(), std::make_unique<TURL>(id));
}

// TFormEditor ------------------------------------------------------------------------------------

TFormEditor::TFormEditor(TComponent* AOwner) : TCusPageWeaver(AOwner) {
  SetBorderStyle(bsNoBorder);
  HandleMessage(WM_KX_CELLACTION, [this](TMessage& m) { CellAction(Integer(m.WParam & 0xFF)); });
  HandleMessage(WM_KX_CELLDROPDOWN, [this](TMessage&) { OpenCellDropDown(); });
  // The host's undo handed its steps of this cell over and locked the editor until now.
  HandleMessage(WM_KX_CELLUNDO, [this](TMessage&) {
    SetReadOnlyFlag(false);
    Undo();
  });
  HandleMessage(WM_KX_CELLREDO, [this](TMessage&) {
    SetReadOnlyFlag(false);
    Redo();
  });
  // The standard undo messages are the host's.
  for (Cardinal msg : {Cardinal(EM_UNDO), Cardinal(WM_UNDO), Cardinal(EM_CANUNDO), Cardinal(EM_REDO),
                       Cardinal(EM_CANREDO)})
    HandleMessage(msg, [this, msg](TMessage& m) {
      m.Result = GetParent() ? GetParent()->DeliverMessage(msg, m.WParam, m.LParam) : 0;
    });
  // The click that opened the editor and the next one make a double click.
  HandleMessage(WM_LBUTTONDOWN, [this, inherited = InheritedHandler(WM_LBUTTONDOWN),
                                 dbl = InheritedHandler(WM_LBUTTONDBLCLK)](TMessage& m) {
    const Cardinal opened = ActivationTime;
    ActivationTime = 0;
    if (opened != 0 && NowMilliseconds() - opened < kDoubleClickTime) dbl(m);
    else inherited(m);
  });
  // Another window that takes the mouse took the press too: no button is down in this editor
  // any more (a release it never saw cannot leave it thinking so).
  HandleMessage(WM_CAPTURECHANGED, [this, inherited = InheritedHandler(WM_CAPTURECHANGED)](TMessage& m) {
    TControl* now = GetCaptureControl();
    if (now && now != this) MouseDownInside = false;
    inherited(m);
  });
  HandleMessage(CM_RELEASE, [this](TMessage&) {
    TWinControl* parent = GetParent();
    delete this;
    FocusHostEditor(dynamic_cast<TCusPageWeaver*>(parent));
  });
}

TFormEditor::~TFormEditor() {
  closing_ = true;
  if (ClosedByTable)
    if (auto* inner = dynamic_cast<TFormEditor*>(GetInplaceEditor())) inner->ClosedByTable = true;
  FreeInplaceEditor();
  // What the closing tells the host (the cell's content, the keyboard back) calls into the host's
  // document: a fault there must not leave the destructor, which would end the program.
  try {
    if (HostEditor && Cell) HostEditor->ReleaseInplaceItem(Cell);
  } catch (...) {
  }
  try {
    EndCellEditing();
  } catch (...) {
  }
  try {
    if (!ClosedByTable && HostEditor && !HostEditor->HasState(csDestroying) &&
        HostEditor->GetVisible() && HostEditor->CanFocus() && Focused())
      FocusHostEditor(HostEditor);
  } catch (...) {
  }
}

// A table's number row holds the column numbers: the screen's, no text of the contract, so
// nothing changes it (the keys are locked there; Replace All and the other commands that reach
// its editor ask here).
bool TFormEditor::CanChange(bool) {
  if (!HostEditor || !HostData || (Cell && Cell->GetReadOnly()) || (Table && Table->IsNumberRow(Row)) ||
      TCusPageWeaver::GetReadOnly()) {
    GetDocValue()->Beep();
    return false;
  }
  if (!HostEditor->CanChange(true)) return false;
  GetDocValue()->EnsureFirstItem();
  return true;
}

// The host's answer; the editor's own flag locks it only while an undo or redo handed over by
// the host waits for its message.
bool TFormEditor::GetReadOnly() const {
  return TCusPageWeaver::GetReadOnly() || (HostEditor && HostEditor->GetReadOnly());
}

void TFormEditor::SetReadOnly(bool value) {
  if (HostEditor) HostEditor->SetReadOnly(value);
}

void TFormEditor::DoChange(bool clearRedo) {
  TCusPageWeaver::DoChange(clearRedo);
  if (HostEditor && HostEditor->GetRootEditor()->UpdateCount > 0) return;
  EditorChanged(clearRedo);
}

void TFormEditor::ReportInnerChange() {
  if (HostEditor) HostEditor->ReportInnerChange();
}

void TFormEditor::Undo() {
  if (UndoEnabled()) {
    TDocValue* v = GetDocValue();
    v->UndoStep();
    TCusPageWeaver::DoChange(false);
    EditorChanged(false);
    return;
  }
  if (HostEditor) HostEditor->Undo();
}

void TFormEditor::Redo() {
  if (RedoEnabled()) {
    TDocValue* v = GetDocValue();
    v->RedoStep();
    TCusPageWeaver::DoChange(false);
    EditorChanged(false);
    return;
  }
  if (HostEditor) HostEditor->Redo();
}

void TFormEditor::SetVScrollPos(Integer pos, bool redraw) {
  TCusPageWeaver::SetVScrollPos(Overflow ? pos : 0, redraw);
}

void TFormEditor::SetHScrollPos(Integer) {}

void TFormEditor::RefreshView(bool redraw) {
  if (Transparent) TCusPageWeaver::RefreshView(redraw);
}

void TFormEditor::Click() {
  if (HostEditor) PostEditorEvent(HostEditor, std::make_unique<TControlClick>(kxpeClick));
}

void TFormEditor::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (HostEditor)
    PostEditorEvent(HostEditor, std::make_unique<TCusDragD>(kxpeDragDrop, X + GetLeft(),
                                                            Y + GetTop(), Source));
}

void TFormEditor::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (HostEditor)
    PostEditorEvent(HostEditor, std::make_unique<TCusDragD>(kxpeEndDrag, X + GetLeft(),
                                                            Y + GetTop(), Target));
}

Integer TFormEditor::GetContentHeight() {
  TInFormData* v = GetData();
  return std::max(0, v->DocHeight - TopMargin - BottomMargin);
}

void TFormEditor::GetSelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                                     Integer& endOffset) {
  GetValue()->GetSelectionBounds(startItem, startOffset, endItem, endOffset, false);
}

void TFormEditor::SetSelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                                     Integer endOffset) {
  TInFormData* v = GetData();
  if (v->ItemCount() == 0) return;
  auto clampItem = [&](Integer i) { return std::clamp(i, 0, v->ItemCount() - 1); };
  startItem = clampItem(startItem);
  endItem = clampItem(endItem);
  v->SetSelectionBounds(startItem, startOffset, endItem, endOffset);
  v->ClampSelectionOffsets();
  if (v->Lines.Count() > 0) v->UpdateCaret(false, true, false);
}

void TFormEditor::SetBlockSelected(bool on) {
  if (on == blockSelected_) return;
  blockSelected_ = on;
  TInFormData* v = GetData();
  if (on) {
    v->State |= kxcsSelected;
    SavedColor = GetColor();
    if (TFormat* sheet = GetStyle()) SetColor(sheet->SelColor);
  } else {
    v->State &= ~Cardinal(kxcsSelected);
    SetColor(SavedColor);
  }
  if (v->Lines.Count() > 0) v->UpdateCaret(false, true, false);
  Invalidate();
}

void TFormEditor::TakeCellLook() {
  if (!Table || !Cell) return;
  const Integer pad = Table->GetCellPadding();
  LeftMargin = RightMargin = TopMargin = BottomMargin = pad;
  if (!blockSelected_) SetColor(Table->GetCellColor(Cell));
  Transparent = Table->IsCellColorUnset(Cell);
  Invalidate();
}

void TFormEditor::PlaceOverCell() {
  if (!Table || !Cell || closing_) return;
  const Integer offset = std::max(0, Cell->GetVAlignOffset());
  const Integer left = Table->ClientPosX + Cell->Left;
  const Integer top = Table->ClientPosY + Cell->Top + offset;
  const Integer width = Cell->Width, height = std::max(1, Cell->Height - offset);
  // A cell taller than a window may reasonably be is cut: the editor scrolls its content.
  heightCut_ = height > kMaxCellEditorHeight;
  SetTag(std::clamp(top, -10000, 10000));
  SetBounds(left, top, width, std::min(height, kMaxCellEditorHeight));
  // A new width, or new margins after a padding change, lay the content out again.
  const bool paddingChanged = (Table->Flags & ifPaddingChanged) != 0;
  if ((width != placedWidth_ || paddingChanged) && GetStyle()) {
    placedWidth_ = width;
    GetValue()->Format(true, true, 0, 0, false, nullptr, 0, true);
  }
  Table->Flags &= Word(~ifPaddingChanged);
  UpdateOverflow();
}

void TFormEditor::UpdateOverflow() {
  Overflow = heightCut_ || ClientHeight() < GetData()->DocHeight;
}

void TFormEditor::PressAt(Integer button, Integer shift, Integer x, Integer y) {
  // The press landed on the host editor: the capture brings this editor the drag and the
  // release that end it.
  SetMouseCapture(true);
  MouseDown(TMouseButton(button), TShiftState(shift | (button == 0 ? ssLeft : 0)), x, y);
}

void TFormEditor::Close(bool keep) {
  // Releasing the slot resets the table's edited cell, which closes this editor again: that
  // inner call leaves the closing to this one.
  if (closing_ || releasing_) return;
  if (keep) {
    releasing_ = true;
    if (HostEditor && Cell) HostEditor->ReleaseInplaceItem(Cell);
    releasing_ = false;
  } else {
    ClosedByTable = true;
  }
  if (closing_) return;
  delete this;
}

// Closing ------------------------------------------------------------------------------------

void TFormEditor::MoveHistoryToHost(bool closing) {
  if (!HostData || !Table) return;
  TDocValue* v = GetDocValue();
  const Byte recording = HostData->RecordingMode;
  for (bool redoSide : {false, true}) {
    std::unique_ptr<TUndoInfor>& own = redoSide ? v->RedoList : v->UndoList;
    if (!own) continue;
    // A step that holds no change (a command in the cell that changed nothing) is not handed on:
    // the document would get a step whose undo does nothing.
    own->DropEmptyStep();
    if (own->Count() == 0) continue;
    const bool opened = redoSide ? HostData->BeginRedoStep(kxukItemProps, std::string())
                                 : HostData->BeginUndoStep(kxukItemProps, false);
    TUndoInfor* hostList = redoSide ? HostData->RedoList.get() : HostData->UndoList.get();
    if (!opened || !hostList || !hostList->Last()) continue;
    auto rec = std::make_unique<TCancelCellModi>();
    rec->ItemNo = Table->GetItemIndex();
    rec->RedoSide = redoSide;
    rec->Row = Row;
    rec->Col = Col;
    rec->CaretItem = v->GetCurItemNo();
    rec->CaretOffset = v->GetCurItemOffset();
    const Integer limit = own->Limit;
    rec->Nested = std::move(own);
    rec->Nested->SetValue(HostData);
    hostList->AddRecord(std::move(rec));
    if (!closing) {
      own = std::make_unique<TUndoInfor>(v);
      own->Limit = limit;
    } else {
      own = std::make_unique<TUndoInfor>(v);
      own->Limit = 0;
    }
  }
  HostData->RecordingMode = recording;
}

Integer TFormEditor::NumberHotLinks(Integer first) {
  TInFormData* v = GetData();
  v->FirstJumpNo = first;
  Integer count = 0;
  if (v->GetStateFlags() & kxesHotLinks) {
    v->ClearHotLinks();
    v->BuildHotLinks(count, nullptr);
    v->UpdateHotLinkPositions();
  } else {
    std::vector<std::unique_ptr<TKxHttpC>> counted;
    v->BuildHotLinks(count, &counted);
  }
  return first + count;
}

void TFormEditor::EndCellEditing() {
  if (!Table || !Cell) return;
  TInForm* table = Table;
  TInFormCell* cell = Cell;
  const bool teardown = ClosedByTable || !HostEditor || HostEditor->HasState(csDestroying) ||
                        !HostEditor->HandleAllocated();
  MoveHistoryToHost(true);
  Integer a = 0, b = 0, c = 0, d = 0;
  GetValue()->GetSelectionBounds(a, b, c, d, false);
  // The content always goes back to the cell: a table that leaves its document (deleted, cut)
  // keeps the cell's text for undo and the clipboard.
  cell->MoveItemsFrom(*GetValue());
  if (cell->ItemCount() == 0) cell->AddEmptyItem();
  table->InPlaceEditor = nullptr;
  // The highlight of the current column's number shows where the caret is: it goes with the
  // caret (the repaint below or the next editor's opening shows it gone).
  table->MarkedColumn = -1;
  if (table->EditedRow == Row && table->EditedCol == Col) table->EditedRow = table->EditedCol = -1;
  if (!teardown) {
    cell->PositionChanged();
    // The table's line is laid out again with the cell's own content.
    table->MarkChanged();
    table->LayoutState->TableWidth = 0;
    const Integer index = table->GetItemIndex();
    if (index >= 0 && HostData->GetCanvas()) HostData->ReformatRange(index, index, 0, false);
    if (cell->ItemCount() > 0 && cell->Lines.Count() > 0) {
      a = std::clamp(a, 0, cell->ItemCount() - 1);
      c = std::clamp(c, 0, cell->ItemCount() - 1);
      cell->SetSelectionBounds(a, b, c, d);
      cell->ClampSelectionOffsets();
      cell->Deselect(nullptr, false);
    }
    table->MarkChanged();
    // The table stays the document's active item only for a block of cells (or one being
    // dragged out): with its editor gone, typing and paste go to the caret again.
    if (HostData->ActiveItem == table && !table->HasInnerSelection() && !table->CellSelectionActive)
      HostData->ActiveItem = nullptr;
    HostEditor->Invalidate();
    HostEditor->NotifyCaretChange();
    if (HostEditor->GetReadOnly()) HostData->EnableHotLinks(false);
  }
  if (table->OnCellEndEdit) table->OnCellEndEdit(nullptr, table->Hint, Col, Row);
  Table = nullptr;
  Cell = nullptr;
}

void TFormEditor::EditorChanged(bool clearRedo) {
  TInForm* t = Table;
  TInFormData* data = GetData();
  if (!t || !HostData || (t->Flags & ifReplacingEditor)) return;
  if (!data->Changed) {
    // The cell kept its layout, so the table's line stays as it is; its content is the
    // document's all the same: the change is the document's (marked modified and reported).
    HostEditor->ReportInnerChange();
    return;
  }
  data->Changed = 0;
  t->LayoutState->TableWidth = 0;
  t->Flags |= ifReplacingEditor;
  const TRect before = BoundsRect();
  try {
    const Integer index = t->GetItemIndex();
    bool full = false;
    const Integer editorMin = data->GetDocMinWidth();
    if (editorMin != t->EditorMinWidth) {
      t->EditorMinWidth = editorMin;
      const Integer p = HostData->GetItemParaMinWidth(index);
      const Integer docMin = HostData->GetDocMinWidth();
      full = !(p == t->ParaMinWidth || (docMin >= p && t->ParaMinWidth < docMin));
      t->ParaMinWidth = p;
    }
    t->MarkChanged();
    if (index >= 0) HostData->ReformatRange(index, index, 0, full);
  } catch (...) {
    t->Flags &= Word(~ifReplacingEditor);
    data->Changed = 0;
    throw;
  }
  t->Flags &= Word(~ifReplacingEditor);
  data->Changed = 0;
  if (!(BoundsRect() == before)) HostEditor->Invalidate();
  HostEditor->SetModified(true);
  HostEditor->DoChange(clearRedo);
}

void TFormEditor::CellAction(Integer kind) {
  TInForm* t = Table;
  if (!t || !HostData) return;
  TDocValue* host = HostData;
  TCusPageWeaver* hostEditor = HostEditor;
  const Integer index = t->GetItemIndex();
  if (kind == 4 || kind == 5) {
    TkxCustomValue* root = host->GetRootValue();
    auto* rootValue = dynamic_cast<TDocValue*>(root);
    TCusPageWeaver* rootEditor = EditorOf(root);
    if (!rootValue || !rootEditor) return;
    rootEditor->FreeInplaceEditor();
    const Integer last = rootValue->ItemCount() - 1;
    if (kind == 4)
      rootValue->SetCaretAtItem(0, rootValue->IsTextItem(0) ? 1 : 0, true);
    else
      rootValue->SetCaretAtItem(
          last, rootValue->IsTextItem(last) ? rootValue->GetItemTextLength(last) + 1 : 1, true);
    FocusHostEditor(rootEditor);
    return;
  }
  const Integer direction = kind <= 3 ? kind : kind == 6 ? 6 : 7;
  Integer row2 = -1, col2 = -1;
  const Integer row = Row, col = Col;
  if (direction >= 6) {
    // Tab passes the cells that take no typing (read-only ones, the number row): the caret would
    // stand where nothing can be typed. In a read-only document every cell is alike. Past the
    // last (before the first) cell that can be edited the editor stays, with a beep.
    const bool allAlike = hostEditor->GetReadOnly();
    for (Integer r = row, c = col; t->FindNeighbourCell(r, c, true, col2, row2, direction);
         r = row2, c = col2) {
      if (allAlike || t->CellTakesTyping(row2, col2)) {
        t->ActivateCellEditor(-1, row2, col2,
                              (direction == 7 ? ceoCaretAtEnd : ceoCaretAtStart) | ceoShowCaret);
        return;
      }
    }
    host->Beep();
    return;
  }
  // Above (before) row 1 lie the column numbers, where no caret goes: the caret leaves the table.
  const bool found = t->FindNeighbourCell(row, col, false, col2, row2, direction);
  const bool intoNumbers = found && t->IsNumberRow(row2);
  if (found && !intoNumbers) {
    const bool atEnd = kind == 0 || kind == 1 || kind == 7;
    t->ActivateCellEditor(-1, row2, col2, (atEnd ? ceoCaretAtEnd : ceoCaretAtStart) | ceoShowCaret);
    return;
  }
  // No neighbour: the caret leaves the table before or after it.
  Integer cc = 0, cr = 0;
  TInFormCell* cell = t->Rows->GetCoveringCell(row, col, cc, cr);
  const bool before = (kind == 0 && col == 0) || (kind == 1 && row == 0) || intoNumbers;
  const bool after = cell && ((kind == 2 && cc + cell->ColSpan >= t->ColCount()) ||
                              (kind == 3 && cr + cell->RowSpan >= t->RowCount()));
  if (!before && !after) return;
  hostEditor->FreeInplaceEditor();
  host->SetCaretAtItem(index, before ? 0 : 1, true);
  FocusHostEditor(hostEditor);
}

// Keys -----------------------------------------------------------------------------------------

void TFormEditor::KeyDown(Word& Key, TShiftState Shift) {
  const bool ctrl = Shift & ssCtrl, shift = Shift & ssShift;
  // Ctrl+Enter opens a typed cell's drop-down, also in a check-box cell that takes no typing.
  if (Key == VK_RETURN && ctrl && Cell && Cell->CellType != ctText && !Cell->GetReadOnly()) {
    Key = 0;
    OpenCellDropDown();
    return;
  }
  // Tab leaves the cell for the next (Shift: the previous) cell that can be edited, also from a
  // cell that takes no typing.
  if (Key == VK_TAB && !ctrl) {
    Key = 0;
    if (HandleAllocated()) PostMessage(GetHandle(), WM_KX_CELLACTION, shift ? 7 : 6, 0);
    return;
  }
  if (CellEditorLocked() && !IsArrowKey(Key) && !IsUndoRedoKey(Key, Shift)) {
    // The keys of the window's menus (Alt with a menu's letter, F10) are not the cell's: they go
    // on to the menu bar, as from a cell that takes typing.
    if (IsMenuBarKey(Key, Shift)) return;
    // A key that would change the cell is refused with the beep of every refused change; a
    // character is refused when it comes (KeyPress). The rest (moving and selecting, Ctrl+C,
    // Ctrl+F and the other shortcuts of the window) works as in any cell.
    const bool changing = IsChangingKey(Key, Shift);
    if (changing || !IsReadingKey(Key, Shift)) {
      if (changing) GetDocValue()->Beep();
      Key = 0;
      return;
    }
  }
  // The rest goes through the host editor's key handling, which edits in this cell: its key
  // event, undo and redo, and Ctrl+Up/Down scrolling the host's document.
  if (HostEditor && HostEditor->GetInplaceEditor() == this) {
    HostEditor->KeyDownFromCell(Key, Shift);
    return;
  }
  TCusPageWeaver::KeyDown(Key, Shift);
}

void TFormEditor::KeyPress(char& Key) {
  if (CellEditorLocked()) {
    // A character the cell does not take is refused audibly; control codes were refused with
    // their keys (KeyDown).
    if (Byte(Key) >= 32 && Byte(Key) != 127) GetDocValue()->Beep();
    Key = 0;
    return;
  }
  if (Key == '\t' && !(GetKeyShiftState() & ssCtrl)) {
    Key = 0;
    return;
  }
  TCusPageWeaver::KeyPress(Key);
}

// Mouse ----------------------------------------------------------------------------------------

// The press and the release run the document's and the host's handling, and the release may
// open a typed cell's drop-down, whose modal loop runs what waits in the queue (a cell action, a
// closing): the editor may be gone when they return, and nothing of it is touched then.
void TFormEditor::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TControlGuard alive(*this);
  TCusPageWeaver::MouseDown(Button, Shift, X, Y);
  if (!alive.Alive() || Button != mbLeft || !Table || closing_) return;
  TkxCustomValue* top = GetData()->GetTopValue();
  if (top && (top->State & 0x4000000)) return;
  if (Table->BeginCellSelection(Row, Col)) MouseDownInside = true;
}

void TFormEditor::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  try {
    // The host's move grows its cell selection, which may close this editor.
    const TControlGuard alive(*this);
    if ((Shift & ssLeft) && MouseDownInside && HostEditor &&
        (X < 0 || Y < 0 || X >= GetWidth() || Y >= GetHeight()))
      TCusPageWeaverPare::CallMouseMove(HostEditor, Shift, X + GetLeft(), Y + GetTop());
    if (alive.Alive()) TCusPageWeaver::MouseMove(Shift, X, Y);
  } catch (...) {
    // A failing move changes nothing.
  }
}

void TFormEditor::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TControlGuard alive(*this);
  TCusPageWeaver::MouseUp(Button, Shift, X, Y);
  if (!alive.Alive() || Button != mbLeft || closing_) return;
  const bool inside = MouseDownInside;
  MouseDownInside = false;
  if (inside && Table && Table->CellSelectionActive && HostEditor)
    TCusPageWeaverPare::CallMouseUp(HostEditor, Button, Shift, X + GetLeft(), Y + GetTop());
  if (blockSelected_) {
    if (HandleAllocated()) PostMessage(GetHandle(), CM_RELEASE, 0, 0);
    return;
  }
  if (Table) Table->CellSelectionActive = 0;
}

void TFormEditor::ItemClickAt(Integer X, Integer Y) {
  if (!Cell || Cell->GetReadOnly() || GetReadOnly()) return;
  // The corner of a typed cell (its mark) opens the cell's drop-down, once the click's handling
  // has ended: the drop-down's modal loop may close this editor, under which the release's
  // handling would go on.
  if (Cell->CellType != ctText && X >= ClientWidth() - 10 && Y >= ClientHeight() - 10 &&
      X < ClientWidth() && Y < ClientHeight()) {
    if (HandleAllocated()) PostMessage(GetHandle(), WM_KX_CELLDROPDOWN, 0, 0);
    return;
  }
  TInFormData* v = GetData();
  bool itemAnswer = false;
  Integer offset = 0, item = -1;
  TkxCusRichValue* doc = nullptr;
  v->GetItemAtPoint(X, Y, itemAnswer, true, offset, item, doc);
  if (doc == v && item >= 0 && v->GetItemStyle(item) == kxsPicture) ToggleCheckBoxPicture(item);
}

// Opening ------------------------------------------------------------------------------------

AnsiString& CellPopupMenuText() {
  static AnsiString text;
  return text;
}

namespace {

// The cell popup menu from its definition: an item of depth d goes under the last item of depth
// d - 1 (depth 0 to the top). Choosing an item reports its caption less its first character.
TPopupMenu* BuildCellPopupMenu(TFormEditor* e, const AnsiString& definition) {
  auto* menu = new TPopupMenu(e);
  std::vector<TMenuItem*> last(4, nullptr);
  size_t start = 0;
  while (start <= definition.size()) {
    size_t end = definition.find('\n', start);
    if (end == AnsiString::npos) end = definition.size();
    AnsiString line = definition.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Integer depth = 0;
    while (depth < 3 && depth < Integer(line.size()) && line[size_t(depth)] == '%') ++depth;
    const AnsiString caption = line.substr(size_t(depth));
    if (caption.empty()) continue;
    TMenuItem* parent = depth == 0 ? menu->Items() : last[size_t(depth - 1)];
    if (!parent) continue;
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    item->OnClick = [e, caption](TObject*) {
      if (e->OnCellMenuItemExecute) e->OnCellMenuItemExecute(e, caption.substr(1));
    };
    parent->Add(item);
    last[size_t(depth)] = item;
    for (size_t d = size_t(depth) + 1; d < last.size(); ++d) last[d] = nullptr;
  }
  menu->OnPopup = [e, definition](TObject*) {
    AnsiString copy = definition;
    if (e->OnCellPopup) e->OnCellPopup(e, copy);
  };
  return menu;
}

// The table's answers to the cell editor's item reports and its forwarding to the host editor.
void InstallTableHooks(TFormEditor* e, TCusPageWeaver* host) {
  e->OnPaintDocument = [e](TObject*, TCanvas* canvas) {
    if (e->Table && canvas) e->Table->PaintUnderCellEditor(*canvas, e->GetClientRect());
  };
  e->OnItemMouse = [e](TObject*, Integer button, Integer shift, Integer x, Integer y, Integer) {
    if (!e->HostEditor || !e->Table) return;
    PostEditorEvent(e->HostEditor, std::make_unique<TSelfMouseUDMessage>(
                                       kxpeItemMouse, x + e->GetLeft(), y + e->GetTop(),
                                       e->Table->GetRootItemIndex(), Byte(shift), Byte(button)));
  };
  e->OnItemClick = [e](TObject*, Integer button, Integer, Integer x, Integer y, Integer) {
    if (button == mbLeft) e->ItemClickAt(x, y);
  };
  e->OnControlAction = [e](TObject*, Integer action, Integer, TControl* control) {
    if (e->HostData && e->Table)
      e->HostData->DoControlAction(action, e->Table->GetItemIndex(), control);
  };
  e->OnMouseMove = [e, host](TObject*, TShiftState shift, Integer x, Integer y) {
    if (host->OnMouseMove) host->OnMouseMove(host, shift, x + e->GetLeft(), y + e->GetTop());
  };
  e->OnDragDrop = [e, host](TObject*, TObject* source, Integer x, Integer y) {
    if (host->OnDragDrop) host->OnDragDrop(host, source, x + e->GetLeft(), y + e->GetTop());
  };
}

}  // namespace

bool OpenCellEditor(TInForm* t, Integer row, Integer col, Cardinal options) {
  auto* host = dynamic_cast<TDocValue*>(t->GetDocument());
  TCusPageWeaver* hostEditor = host ? host->GetPageWeaver() : nullptr;
  TInFormCell* cell = t->GetCell(row, col);
  if (!hostEditor || !cell) return false;
  // Whatever editor is open closes first, keeping its content; the table's cell selection goes.
  t->CloseCellEditor(true);
  hostEditor->SetInplaceItem(nullptr, nullptr);
  t->ClearCellSelection();
  const Integer index = t->GetItemIndex();
  if (index < 0) return false;
  host->ActiveItem = nullptr;
  t->ParaMinWidth = host->GetItemParaMinWidth(index);

  auto* e = new TFormEditor(nullptr);
  e->SetVisible(false);
  e->Table = t;
  e->Cell = cell;
  e->Row = row;
  e->Col = col;
  e->HostData = host;
  e->HostEditor = hostEditor;
  e->TableItemIndex = index;
  e->AssignEvents(*hostEditor);
  InstallTableHooks(e, hostEditor);
  if (!CellPopupMenuText().empty()) e->SetPopupMenu(BuildCellPopupMenu(e, CellPopupMenuText()));
  // The caret that cannot move further inside the cell moves to the neighbouring cell.
  e->OnKeyCaretMove = [e](TObject*, Integer kind) {
    if (e->HandleAllocated()) PostMessage(e->GetHandle(), WM_KX_CELLACTION, WPARAM(kind), 0);
  };
  e->SetBiDiMode(hostEditor->GetBiDiMode());
  e->SetCursor(hostEditor->GetCursor());
  e->StyleModeA = hostEditor->StyleModeA;
  e->StyleModeB = hostEditor->StyleModeB;
  e->Options = hostEditor->Options;
  e->EditorOptions = hostEditor->EditorOptions | kxeoWantTab;
  e->SetScrollBars(ssNone);
  e->SetParent(hostEditor);
  e->SetStyle(hostEditor->GetStyle());
  e->SetUndoLimit(hostEditor->CellUndoLimit() != 0 ? -1 : 0);
  // Tab moves between cells: the cell's embedded controls are no tab stops of the editor.
  e->GetValue()->TabNavigation = 0;
  e->TakeCellLook();
  // A table that has no end-of-edit handler of its own takes the host editor's.
  if (!t->OnCellEndEdit && hostEditor->OnCellExit) t->OnCellEndEdit = hostEditor->OnCellExit;
  t->InPlaceEditor = e;
  e->GetValue()->MoveItemsFrom(*cell);
  if (e->GetValue()->ItemCount() == 0) e->GetDocValue()->EnsureFirstItem();
  if (t->IsNumberRow(row)) e->Options &= ~Integer(0x40);
  // The table's place in the host's client area, then the editor over the cell.
  cell->PositionChanged();
  e->PlaceOverCell();
  if (hostEditor->OnCellEnter)
    hostEditor->OnCellEnter(e, TableNumber(*host, *t), col, row);
  e->GetValue()->Format(false, true, 0, 0, false, nullptr, 0, true);
  e->UpdateOverflow();
  if (options & ceoKeepClickTime) e->ActivationTime = std::max<Cardinal>(1, NowMilliseconds());
  if (hostEditor->GetReadOnly() || (options & ceoHotLinks)) e->GetDocValue()->EnableHotLinks(false);
  // The cell's content is the editor's now, and its height places the editor in a cell whose
  // text is centred or at the bottom: the cell emptied for the editor no longer tells it.
  cell->DocHeight = e->GetContentHeight();
  e->PlaceOverCell();
  e->SetVisible(true);
  hostEditor->SetInplaceItem(cell, t);
  t->EditedRow = row;
  t->EditedCol = col;
  t->EditorMinWidth = e->GetData()->GetDocMinWidth();
  TInFormData* v = e->GetData();
  if (v->ItemCount() > 0) {
    const Integer last = v->ItemCount() - 1;
    const bool show = (options & ceoShowCaret) != 0;
    if (options & ceoCaretAtEnd)
      v->SetCaretAtItem(last, v->IsTextItem(last) ? v->GetItemTextLength(last) + 1 : 1, show);
    else
      v->SetCaretAtItem(0, v->IsTextItem(0) ? 1 : 0, show);
  }
  e->DoCurTextStyleChange();
  e->DoCurParaStyleChange();
  TkxCustomValue* top = host->GetRootValue();
  if (top) top->State |= kxdsFocusToCell;
  try {
    if (e->CanFocus()) e->FocusAndActivate();
  } catch (...) {
    if (top) top->State &= ~Cardinal(kxdsFocusToCell);
    throw;
  }
  if (top) top->State &= ~Cardinal(kxdsFocusToCell);
  CellEditorLocked() = cell->GetReadOnly() || t->IsNumberRow(row) || cell->CellType == ctCheckBox;
  return true;
}

void InstallCellEditorHooks() {
  TableEditorHooks().OpenCellEditor = &OpenCellEditor;
  InstallCellFormatterHook();
}

// The host step of a closed editor ---------------------------------------------------------

void TCancelCellModi::Apply(TDocValue& value) {
  auto* t = ItemNo >= 0 && ItemNo < value.ItemCount() ? dynamic_cast<TInForm*>(value.GetItem(ItemNo))
                                                      : nullptr;
  if (!t || !Nested) return;
  if (!t->ActivateCellEditor(-1, Row, Col, ceoSkipCellEditing | ceoCaretAtStart)) return;
  auto* e = dynamic_cast<TFormEditor*>(t->InPlaceEditor);
  if (!e) return;
  TDocValue* v = e->GetDocValue();
  std::unique_ptr<TUndoInfor>& own = RedoSide ? v->RedoList : v->UndoList;
  const Integer limit = own->Limit != 0 ? own->Limit : -1;
  own = std::move(Nested);
  own->SetValue(v);
  own->Limit = limit;
  Nested = std::make_unique<TUndoInfor>(&value);
  if (CaretItem >= 0 && CaretItem < v->ItemCount()) v->SetCaretAtItem(CaretItem, CaretOffset, false);
  if (e->HandleAllocated()) {
    // Nothing is typed into the cell before the message has run the undo or redo there.
    e->SetReadOnlyFlag(true);
    PostMessage(e->GetHandle(), RedoSide ? WM_KX_CELLREDO : WM_KX_CELLUNDO, 0, 0);
  }
}

}  // namespace kx
