// Resizing pictures and embedded controls: the value keeps one resize frame for the item that is
// the whole selection, lets it paint its handles, gives it the mouse first and, when a handle drag
// ends, resizes the item as one undo step (kind 13). Also the re-layout of one item after its size
// or its properties changed, which the editor commands and the tables use.
#include <algorithm>

#include "core/KxErrors.h"
#include "document/layout/DrawLine.h"
#include "document/model/ControlItems.h"
#include "document/model/DocItem.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Controls.h"

namespace kx {

namespace {
// The document state bit that lets a read-only editor keep its resize frame.
constexpr Cardinal kxdsFrameWhenReadOnly = 0x800;
}  // namespace

Integer TDocValue::GetSingleSelectedItem() {
  if (!SelectionExists(false, false)) return -1;
  Integer si = 0, so = 0, ei = 0, eo = 0;
  GetSelectionItemRange(si, so, ei, eo, true);
  if (si < 0 || ei < 0 || si >= ItemCount() || ei >= ItemCount()) return -1;
  auto startPos = [this](Integer i) { return IsTextItem(i) ? 1 : 0; };
  if (so >= ItemEndPos(si) && si + 1 < ItemCount() && si < ei) {
    ++si;
    so = startPos(si);
  }
  if (eo <= startPos(ei) && ei > si) {
    --ei;
    eo = ItemEndPos(ei);
  }
  if (si == ei && so <= startPos(si) && eo >= ItemEndPos(si)) return si;
  return -1;
}

Integer TDocValue::GetResizableItemLine() {
  const Integer item = GetSingleSelectedItem();
  if (item < 0 || IsTextItem(item) || !GetItem(item)->QueryFlag(8)) return -1;
  for (Integer i = 0; i < Lines.Count(); ++i)
    if (Lines[i]->ItemNo == item) return i;
  return -1;
}

void TDocValue::UpdateZoomer() {
  if (styleReformat_) return;
  if (ItemZoomer) {
    if (ItemZoomer->Dragging && zoomerOutline_) DoXorDraw();
    zoomerPressed_ = false;
    ItemZoomer.reset();
    RefreshHost();
  }
  SharedSettings().ResizeFrameMade = false;
  TkxCustomValue* root = GetRootValue();
  if (EditorReadOnly() && !(root && (root->State & kxdsFrameWhenReadOnly))) return;
  if (EditorOptions() & kxeoNoResizeFrame) return;
  const Integer line = GetResizableItemLine();
  if (line < 0) return;
  const Integer itemNo = Lines[line]->ItemNo;
  TCusDocElement* item = GetItem(itemNo);
  if (item->StyleNo == kxsPicture && !item->Tag.HasString() && item->Tag.AsInteger() == 1) return;
  if (IsItemParaReadOnly(itemNo)) return;
  ItemZoomer = std::make_unique<TKxItemZoomer>(Lines[line], line, item);
  if (item->QueryFlag(9)) ItemZoomer->OutsideHandles = 1;
  SharedSettings().ResizeFrameMade = true;
  RefreshHost();
}

void TDocValue::CheckZoomer() {
  if (!ItemZoomer) return;
  const Integer line = ItemZoomer->DrawItemNo;
  if (line < 0 || line >= Lines.Count() || Lines[line] != ItemZoomer->DrawItem ||
      Lines[line]->ItemNo != ItemZoomer->ItemNo)
    UpdateZoomer();
}

bool TDocValue::CancelZoomerDrag() {
  if (!ItemZoomer || !ItemZoomer->Dragging) return false;
  HideXorDraw();
  ItemZoomer->CancelDrag();
  zoomerPressed_ = false;
  SetHostCursor(GetHostDefaultCursor());
  return true;
}

// Painting and the mouse
// ----------------------------------------------------------------------------

void TDocValue::PaintItemFrame(TCanvas& canvas, Integer scrollX, Integer /*lastLine*/,
                               Integer /*firstLine*/, Integer scrollY) {
  if (!ItemZoomer) return;
  // A layout that replaced the frame's draw line may paint before the caret update renews the
  // frame (a partial layout updates the window at once): such a frame is not drawn.
  const Integer line = ItemZoomer->DrawItemNo;
  if (line < 0 || line >= Lines.Count() || Lines[line] != ItemZoomer->DrawItem) return;
  ItemZoomer->DrawHandles(canvas, scrollX, scrollY);
  // The dotted outline of a running drag is an overlay that every paint shows again.
  if (ItemZoomer->Dragging && zoomerOutline_) ItemZoomer->DrawOutline(canvas, scrollX, scrollY);
}

void TDocValue::DoXorDraw() {
  if (!ItemZoomer || !ItemZoomer->Dragging) {
    TRichEditValue::DoXorDraw();
    return;
  }
  zoomerOutline_ = !zoomerOutline_;
  XorDrawn = zoomerOutline_ ? 1 : 0;
  RefreshHost();
}

void TDocValue::MouseDown(Integer button, Integer shift, Integer x, Integer y) {
  if (ItemZoomer && button == Integer(mbLeft) &&
      ItemZoomer->BeginDrag(x, y, GetHScrollPos(), GetVScrollPos())) {
    zoomerPressed_ = true;
    DoXorDraw();
    SetHostCursor(crCross);
    return;
  }
  TRichEditValue::MouseDown(button, shift, x, y);
}

Integer TDocValue::MouseMove(Integer shift, Integer x, Integer y) {
  if (ItemZoomer && ItemZoomer->Dragging) {
    if (zoomerOutline_) DoXorDraw();
    ItemZoomer->DragTo(TShiftState(shift), x, y, GetHScrollPos(), GetVScrollPos());
    XorDrawAt(x, y);
    SetHostCursor(crCross);
    return crCross;
  }
  Integer handle = 0;
  if (ItemZoomer && ItemZoomer->HitTest(x, y, GetHScrollPos(), GetVScrollPos(), handle)) {
    const Integer cursor = TKxItemZoomer::GetHandleCursor(handle);
    SetHostCursor(cursor);
    return cursor;
  }
  return TRichEditValue::MouseMove(shift, x, y);
}

void TDocValue::MouseUp(Integer button, Integer shift, Integer x, Integer y) {
  if (ItemZoomer && (ItemZoomer->Dragging || zoomerPressed_)) {
    const bool dragging = ItemZoomer->Dragging;
    HideXorDraw();
    zoomerOutline_ = false;
    zoomerPressed_ = false;
    ItemZoomer->EndDrag();
    if (dragging) {
      SetHostCursor(GetHostDefaultCursor());
      ResizeItem(ItemZoomer->ItemNo, ItemZoomer->Width, ItemZoomer->Height);
    }
    return;
  }
  // A table that holds the pointer ends a drag over its cells here when the button went down on
  // this editor (the pointer stays with the control it was pressed on, not the cell editor that
  // the press opened): the block it selected is reported like a caret move.
  const bool tableHeld = MouseTable != nullptr;
  TRichEditValue::MouseUp(button, shift, x, y);
  if (tableHeld)
    if (TCusPageWeaver* e = GetPageWeaver()) e->NotifyCaretChange();
}

// Resizing
// --------------------------------------------------------------------------------------------

void TDocValue::ResizeItem(Integer itemNo, Integer width, Integer height) {
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  TCusDocElement* item = GetItem(itemNo);
  if (auto* square = dynamic_cast<TSquareEle*>(item)) {
    width -= 2 * square->Spacing;
    height -= 2 * square->Spacing;
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  // A refused change changes nothing and leaves the undo group as it was.
  TCusPageWeaver* editor = GetPageWeaver();
  if (editor ? !editor->CanChange(true) : EditorReadOnly()) return;
  {
    // One step for the whole resize; a size that stays as it was (a click on a handle) records
    // nothing, and the step goes again.
    const TUndoStepScope step(*this, kxukItemProps);
    if (dynamic_cast<TKxVisiObjectElement*>(item)) {
      SetControlSize(itemNo, width, true, height);
    } else {
      const Integer oldMin = GetItemParaMinWidth(itemNo);
      if (dynamic_cast<TSquareEle*>(item)) {
        if (editor) {
          editor->SetItemIntPropCmd(itemNo, 5, height, false);
          editor->SetItemIntPropCmd(itemNo, 4, width, false);
        } else {
          SetItemIntProp(itemNo, 5, height);
          SetItemIntProp(itemNo, 4, width);
        }
      }
      ReformatAfterResize(itemNo, oldMin);
    }
  }
  NotifyChange(true);
  if (editor) {
    if (editor->ChartResizeHandler) editor->ChartResizeHandler(editor, width, height);
    if (editor->DrawingResizeHandler) editor->DrawingResizeHandler(editor, width, height);
  }
}

void TDocValue::ReformatAfterResize(Integer itemNo, Integer oldMinWidth) {
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  const bool full = WidthFlag(oldMinWidth, GetItemParaMinWidth(itemNo));
  ReformatItem(full, true, true, itemNo, true);
}

void TDocValue::ReformatItem(bool fullFormat, bool force, bool updateCaret, Integer itemNo,
                             bool keepScrollPos) {
  if (!GetStyle() || !GetCanvas() || itemNo < 0 || itemNo >= ItemCount()) return;
  const Integer caretItem = GetCurItemNo(), caretOffset = GetCurItemOffset();
  Integer si = -1, so = 0, ei = -1, eo = 0;
  const bool selected = SelectionExists(false, false);
  if (selected) GetSelectionItemRange(si, so, ei, eo, false);
  if (fullFormat || Lines.Count() == 0) {
    TRichEditValue::Format(true, force, 0, 0, false, nullptr, 0, keepScrollPos);
  } else {
    ReformatRange(itemNo, itemNo, 0, false);
  }
  RefreshHost();
  PutBackPositions(selected, si, so, ei, eo, caretItem, caretOffset);
  UpdateCaret(updateCaret, false, updateCaret);
}

void TDocValue::PutBackPositions(bool selected, Integer si, Integer so, Integer ei, Integer eo,
                                 Integer caretItem, Integer caretOffset) {
  Integer line = -1, offset = 0;
  if (selected && si >= 0 && si < ItemCount() && ei >= 0 && ei < ItemCount()) {
    ItemToLinePos(si, so, offset, line);
    if (line >= 0) {
      SelStartLine = line;
      SelStartOffset = offset;
    }
    ItemToLinePos(ei, eo, offset, line);
    if (line >= 0) {
      SelEndLine = line;
      SelEndOffset = offset;
    }
  }
  if (caretItem < 0 || caretItem >= ItemCount()) return;
  ItemToLinePos(caretItem, caretOffset, offset, line);
  if (line < 0) return;
  CurLine = line;
  BuildCaretStopsAt(offset);
}

void TDocValue::SetControlBounds(Integer itemNo, Integer width, bool reformat, Integer height) {
  if (itemNo < 0 || itemNo >= ItemCount()) throw EmyRichEditError("Inner Error");
  auto* item = dynamic_cast<TKxVisiObjectElement*>(GetItem(itemNo));
  if (!item) throw EmyRichEditError("Inner Error");
  TControl* control = item->GetControl();
  if (!control) return;
  const Integer oldWidth = control->GetWidth();
  if (control->GetWidth() != width || control->GetHeight() != height) {
    ResizingControl = control;
    struct Reset {
      TDocValue* v;
      ~Reset() { v->ResizingControl = nullptr; }
    } reset{this};
    control->SetBounds(control->GetLeft(), control->GetTop(), width, height);
  }
  if (reformat) ReformatAfterControlResize(itemNo, oldWidth, width);
}

void TDocValue::ReformatAfterControlResize(Integer itemNo, Integer oldWidth, Integer newWidth) {
  const Integer paraMin = GetItemParaMinWidth(itemNo);
  const bool full = oldWidth != newWidth &&
                    (paraMin + oldWidth - newWidth >= MinTextWidth || paraMin > MinTextWidth);
  ReformatItem(full, true, true, itemNo, true);
  if (auto* item = dynamic_cast<TKxVisiObjectElement*>(GetItem(itemNo)))
    if (TControl* control = item->GetControl()) control->Invalidate();
}

}  // namespace kx
