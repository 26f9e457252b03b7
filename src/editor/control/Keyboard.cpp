// The keyboard of the editing control: which key calls which caret move, typing or deleting
// operation of the document value, with the Shift selection, the deselection on the way and the
// double-byte pairing of characters that arrive one byte at a time.
#include <optional>

#include "core/TextRoutines.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {

namespace {

bool IsMoveKey(Word key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME ||
         key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

// Keys that neither type nor move.
bool IsSilentKey(Word key) {
  return key == VK_SHIFT || key == VK_MENU || key == VK_PAUSE || key == VK_CAPITAL ||
         key == VK_ESCAPE || key == VK_SNAPSHOT || key == VK_LWIN || key == VK_RWIN ||
         key == VK_APPS || (key >= VK_F1 && key <= 135) || key == VK_NUMLOCK || key == VK_SCROLL ||
         (key >= 0xA0 && key <= 0xB7) || key == VK_PROCESSKEY || key >= 0xF6;
}

}  // namespace

bool& CellEditorLocked() { return SharedSettings().ReadOnlyCells; }

bool IsUndoRedoKey(Word key, TShiftState shift) {
  return (shift & (ssCtrl | ssAlt)) == ssCtrl && (key == 'Z' || key == 'Y');
}

void TCusPageWeaver::HideItemHint() { ShowItemHintAtCursor(this, AnsiString()); }

void TCusPageWeaver::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  HideItemHint();
  TCusPageWeaverPare::MouseDown(Button, Shift, X, Y);
}

void TCusPageWeaver::KeyDown(Word& Key, TShiftState Shift) {
  HideItemHint();
  TDocValue* v = GetDocValue();
  if (!GetStyle()) {
    TCusPageWeaverPare::KeyDown(Key, Shift);
    return;
  }
  // A cell editor of a read-only cell takes the arrow keys only, and undo and redo.
  if (IsCellEditor() && CellEditorLocked() && Key != VK_LEFT && Key != VK_UP && Key != VK_RIGHT &&
      Key != VK_DOWN && !IsUndoRedoKey(Key, Shift)) {
    Key = 0;
    return;
  }
  // Delete over a block of cells empties them as one undo step, when the document may change.
  // Ctrl+Delete too: Ctrl changes nothing for Delete, and the character after the caret beside
  // the block is not what the person sees selected.
  if (Key == VK_DELETE && (Shift & (ssShift | ssAlt)) == 0)
    if (auto* table = dynamic_cast<TInForm*>(v->ActiveItem); table && table->HasInnerSelection()) {
      Integer top = 0, rows = 0, cols = 0, left = 0, cells = 0;
      if (table->GetSelectedRange(false, top, rows, cols, left))
        for (Integer r = top; r < top + rows; ++r)
          for (Integer c = left; c < left + cols; ++c)
            if (table->GetCell(r, c)) ++cells;
      if (cells > 1) {
        Key = 0;
        // A block whose cells may not be emptied (read-only, protected content) beeps.
        if (CanChange(false)) v->DeleteSelection();
        return;
      }
    }
  // A move without Shift or Ctrl from a block of cells (rows or columns just inserted, a drag)
  // puts the caret into the block.
  if (IsMoveKey(Key) && !(Shift & (ssShift | ssAlt | ssCtrl)) && EnterSelectedCellBlock()) {
    Key = 0;
    return;
  }
  // While a cell of a table is edited in place, the key is the cell editor's.
  if (TCusPageWeaver* cell = ActiveCellEditor()) {
    CellKeyDown(*cell, Key, Shift);
    return;
  }
  v->EnsureFirstItem();
  // A key ends a running resize of a picture or control without a change.
  if (v->CancelZoomerDrag()) {
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && (EditorOptions & kxeoSingleLine)) Key = 0;
  if (Key == 0) return;
  // Enter on a focused embedded item (a hot link) is the item's: it makes no paragraph.
  const bool itemTakesEnter = Key == VK_RETURN && v->FocusedItemNo != -1;
  TCusPageWeaverPare::KeyDown(Key, Shift);
  if (itemTakesEnter) Key = 0;
  if (Key == 0) return;
  // Ctrl+Up and Ctrl+Down scroll the root editor one unit; the caret stays.
  if (ScrollRootByKey(Key, Shift)) return;
  KeyAction(Key, Shift);
}

TCusPageWeaver* TCusPageWeaver::ActiveCellEditor() {
  auto* cell = dynamic_cast<TCusPageWeaver*>(GetInplaceEditor());
  return cell && cell != this && cell->IsCellEditor() ? cell : nullptr;
}

TCusPageWeaver* TCusPageWeaver::EnterSelectedCellBlock() {
  auto* table = dynamic_cast<TInForm*>(GetDocValue()->ActiveItem);
  if (!table || !table->HasInnerSelection() || ActiveCellEditor()) return nullptr;
  Integer top = 0, rows = 0, cols = 0, left = 0;
  if (!table->GetSelectedRange(false, top, rows, cols, left)) return nullptr;
  Integer row = -1, col = -1;
  for (Integer r = top; r < top + rows && row < 0; ++r)
    for (Integer c = left; c < left + cols && row < 0; ++c)
      if (table->CellTakesTyping(r, c)) row = r, col = c;
  if (row < 0) table->Rows->GetCoveringCell(top, left, col, row);
  if (row < 0 || !table->ActivateCellEditor(-1, row, col, ceoCaretAtStart | ceoShowCaret))
    return nullptr;
  return ActiveCellEditor();
}

void TCusPageWeaver::CellKeyDown(TCusPageWeaver& cell, Word& Key, TShiftState Shift) {
  TDocValue* cv = cell.GetDocValue();
  if (!cell.GetStyle()) return;
  cv->EnsureFirstItem();
  if (cv->CancelZoomerDrag()) {
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && (cell.EditorOptions & kxeoSingleLine)) Key = 0;
  const bool ctrl = Shift & ssCtrl;
  if (ctrl && Key == 'Z') {
    Key = 0;
    Undo();
  } else if (ctrl && Key == 'Y') {
    Key = 0;
    Redo();
  }
  if (Key == 0) return;
  // This editor's key event, copy and focused item may close the cell: then the key ends here.
  const TControlGuard cellAlive(cell);
  TCusPageWeaverPare::KeyDown(Key, Shift);
  if (Key == 0 || !cellAlive.Alive()) return;
  // Ctrl+Up and Ctrl+Down scroll the document that holds the table; the cell's caret stays.
  if (ScrollRootByKey(Key, Shift)) return;
  cell.KeyAction(Key, Shift);
}

bool TCusPageWeaver::ScrollRootByKey(Word Key, TShiftState Shift) {
  if (!(Shift & ssCtrl) || (Key != VK_UP && Key != VK_DOWN)) return false;
  TCusPageWeaver* root = GetRootEditor();
  root->VScrollTo(root->GetVScrollPos() + (Key == VK_UP ? -1 : 1));
  return true;
}

bool TCusPageWeaver::TakeReplacedStep(TDocValue& value) {
  const bool same = replacedStep_ && replacedStack_ == value.UndoList.get() &&
                    value.UndoList->Last() == replacedStep_ && replacedRecords_ > 0 &&
                    replacedStep_->Count() == replacedRecords_;
  replacedStep_ = nullptr;
  replacedStack_ = nullptr;
  return same;
}

void TCusPageWeaver::KeyAction(Word& Key, TShiftState Shift) {
  TDocValue* v = GetDocValue();
  const bool shift = Shift & ssShift, ctrl = Shift & ssCtrl, alt = Shift & ssAlt;
  bool deselected = false;
  TakeReplacedStep(*v);  // a step of an earlier key is no step of this one
  // A typing key over a selection: the deletion and what the key puts in (Enter's paragraph
  // break below, a character in KeyPress) are one undo step.
  std::optional<TUndoStepScope> replacing;
  if (Key == VK_BACK || Key == VK_DELETE) {
    if (v->SelectionExists(false, false)) {
      if (CanChange(false)) {
        v->DeleteSelection();
        Key = 0;
        Invalidate();
      }
      return;
    }
  } else if (IsSilentKey(Key)) {
  } else if (Key == VK_CONTROL) {
    if ((EditorOptions & kxeoCtrlHotLinks) && !(v->GetStateFlags() & kxesHotLinks)) {
      v->EnableHotLinks(false);
      ReplayMouseMove();
    }
  } else if (IsMoveKey(Key)) {
    if (shift) {
      v->BeginShiftSelection();
      deselected = true;
    } else if (v->SelectionExists(false, false)) {
      v->Deselect(nullptr, true);
      deselected = true;
    }
  } else if (Key == 'C' && ctrl) {
    Key = 0;
    return;
  } else if (!alt && !ctrl && Key != VK_INSERT && !v->ActiveItem &&
             v->SelectionExists(false, false)) {
    // A key that will type replaces the selection.
    if (!CanChange(false)) return;
    replacing.emplace(*v, Key == VK_RETURN ? kxukEnter : kxukTyping);
    v->DeleteSelection();
    deselected = true;
    replacedStep_ = v->UndoList->Last();
    replacedStack_ = v->UndoList.get();
    replacedRecords_ = replacedStep_ ? replacedStep_->Count() : 0;
  }
  switch (Key) {
    case VK_BACK:
      if (!CanChange(false)) return;
      v->DeleteBackward(ctrl, false);
      v->NotifyChange(true);
      Key = 0;
      return;
    case VK_DELETE:
      if (!CanChange(false)) return;
      v->DeleteForward(ctrl);
      v->NotifyChange(true);
      Key = 0;
      return;
    case VK_TAB:
      if (ctrl && HandleAllocated()) PostMessage(GetHandle(), WM_CHAR, VK_TAB, 0);
      return;
    case VK_RETURN:
      if (shift && (EditorOptions & kxeoNoShiftEnter)) return;
      if (!CanChange(false)) return;
      if (v->InsertParagraphBreak(shift, false)) {
        Invalidate();
        v->NotifyChange(true);
      }
      Key = 0;
      return;
    default:
      break;
  }
  if (IsMoveKey(Key)) {
    MoveKey(Key, Shift, deselected);
    return;
  }
  if (deselected) Invalidate();
}

void TCusPageWeaver::MoveKey(Word key, TShiftState Shift, bool deselected) {
  TDocValue* v = GetDocValue();
  const bool shift = Shift & ssShift, ctrl = Shift & ssCtrl;
  const bool rtl = GetBiDiMode() == kxbdRToL;
  Integer edge = -1;
  switch (key) {
    case VK_PRIOR:
      v->CaretPageUp();
      break;
    case VK_NEXT:
      v->CaretPageDown();
      break;
    case VK_HOME:
      v->CaretHome(ctrl);
      break;
    case VK_END:
      v->CaretEnd(ctrl);
      break;
    case VK_LEFT:
      if (rtl ? v->CaretRight(shift, ctrl) : v->CaretLeft(shift, ctrl)) edge = rtl ? 2 : 0;
      break;
    case VK_RIGHT:
      if (rtl ? v->CaretLeft(shift, ctrl) : v->CaretRight(shift, ctrl)) edge = rtl ? 0 : 2;
      break;
    case VK_UP:
      if (v->CaretUp(shift, ctrl)) edge = 1;
      break;
    case VK_DOWN:
      if (v->CaretDown(shift, ctrl)) edge = 3;
      break;
    default:
      break;
  }
  if (shift) v->EndShiftSelection();
  else if (deselected) v->NormalizeCaret(1);
  if (deselected || shift) Invalidate();
  // A caret that cannot move further leaves its cell for the next one; a selection being made
  // with Shift stays in the cell, as it is.
  if (edge >= 0 && !shift && OnKeyCaretMove) OnKeyCaretMove(this, edge);
  // Left or Right that brings the caret onto an item holding documents (a table) offers it the
  // caret: 0 entering from the left, 1 from the right (Up and Down offer it in the moves).
  if (shift || edge >= 0 || (key != VK_LEFT && key != VK_RIGHT)) return;
  const Integer item = v->GetCurItemNo();
  if (item < 0 || v->IsTextItem(item)) return;
  const bool fromLeft = (key == VK_RIGHT) != rtl;
  v->GetItem(item)->MoveFocus(fromLeft ? 0 : 1, 0);
}

void TCusPageWeaver::KeyUp(Word& Key, TShiftState Shift) {
  if (IsCellEditor() && CellEditorLocked()) return;
  if (Key == VK_CONTROL && GetStyle()) {
    GetDocValue()->DisableHotLinks();
    ReplayMouseMove();
  }
  TCusPageWeaverPare::KeyUp(Key, Shift);
}

void TCusPageWeaver::KeyPress(char& Key) {
  TDocValue* v = GetDocValue();
  if (IsCellEditor() && CellEditorLocked()) {
    Key = 0;
    return;
  }
  if (Key == '\r' && (EditorOptions & kxeoSingleLine)) {
    Key = 0;
    v->Beep();
    return;
  }
  const Byte code = Byte(Key);
  // A character typed over a block of cells goes into the block's first cell that takes typing.
  if (code >= 32 && code != 127 && GetStyle())
    if (TCusPageWeaver* cell = EnterSelectedCellBlock()) {
      cell->DeliverMessage(WM_CHAR, code, 0);
      Key = 0;
      return;
    }
  if (!GetStyle() || (code < 32 && Key != '\t') || code == 127) {
    TCusPageWeaverPare::KeyPress(Key);
    return;
  }
  if (!CanChange(false)) return;
  TCusPageWeaverPare::KeyPress(Key);
  if (Key == 0) return;
  // A byte of 128 or more is half of a double-byte character: the lead is held until the trail
  // comes, and the whole character is typed (the selection goes with the whole character).
  char lead = 0;
  if (code >= 128) {
    if (dbcsCount_ == 0) {
      dbcsLead_ = Key;
      dbcsCount_ = 1;
      return;
    }
    if (dbcsCount_ != 1) {
      dbcsCount_ = 0;
      return;
    }
    lead = dbcsLead_;
  }
  dbcsCount_ = 0;
  // Typing over a selection is one undo step: the character joins the step in which its key
  // took the selection out, or the selection goes here in a step of their own.
  std::optional<TUndoGroupScope> joining;
  std::optional<TUndoStepScope> replacing;
  if (TakeReplacedStep(*v)) joining.emplace(*v);
  else if (v->SelectionExists(false, false)) replacing.emplace(*v, kxukTyping);
  if (v->SelectionExists(false, false) && !v->DeleteSelection()) return;
  if (Key == '\t') {
    // A tab item, or the style sheet's number of spaces.
    const Integer spaces = GetStyle()->SpacesInTab;
    if (spaces > 0) InsertUnicodeText(WideString(size_t(spaces), u' '));
    else v->InsertTab();
    return;
  }
  v->InsertTypedChar(Key, lead);
}

void TCusPageWeaver::TypeDoubleByteChar(Word code) {
  if (!GetStyle()) return;
  if (IsCellEditor() && CellEditorLocked()) {
    GetDocValue()->Beep();  // a cell that takes no typing refuses the character audibly
    return;
  }
  if (!CanChange(false)) return;
  SwitchToDefaultUnicodeStyle();
  const char lead = char(code & 0xFF), trail = char(code >> 8);
  const WideString wide = AnsiToWide(std::string{lead, trail}, GetKeyboardCodePage());
  const Integer style = GetCurEffectiveTextStyle();
  TFormat* sheet = GetStyle();
  if (wide.size() == 1 && style >= 0 && style < sheet->kxTextFormats.Count() &&
      sheet->kxTextFormats.GetItem(style)->Unicode) {
    // The same as the character typed byte by byte.
    dbcsCount_ = 0;
    char key = lead;
    KeyPress(key);
    key = trail;
    KeyPress(key);
    return;
  }
  InsertUnicodeRaw(WideToRawString(wide));
}

// Committed text: one undo step for the whole text, the selection replaced.
void TCusPageWeaver::InsertUnicodeText(const WideString& text) {
  TCusPageWeaver* e = GetInnermostEditor();
  if (e != this) {
    e->InsertUnicodeText(text);
    return;
  }
  if (text.empty() || !CanChange(false)) return;
  TDocValue* v = GetDocValue();
  v->EnsureFirstItem();
  TUndoStepScope step(*v, kxukInsert);
  if (v->SelectionExists(false, false) && !v->DeleteSelection()) return;
  v->InsertUnicodeText(WideToRawString(text), true, false);
  v->NotifyChange(true);
}

}  // namespace kx
