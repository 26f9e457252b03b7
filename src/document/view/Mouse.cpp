// Mouse input of a formatted document: a press places the caret or starts a selection (by
// characters, words, visual lines in the left margin, or paragraphs), a drag extends it, a
// release ends it and fires clicks and hot-link jumps, and a double click selects a word.
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/model/CheckBoxName.h"
#include "document/layout/RichValue.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "document/view/RichRoot.h"
#include "platform/controls/Controls.h"

namespace kx {

namespace {

// Turns mouse events in client coordinates into item, link and selection actions. MouseDown passes
// the press to the item under it, remembers a pressed link and starts a selection unless a table
// or an editor has the mouse. MouseMove extends the selection through ExtendSelectionTo or handles
// hovering, and MouseUp extends it a last time, clears the state and fires clicks and jumps.
// Between press and release the mode is held by the kxdsMouseSelecting and kxdsLineSelecting bits
// and the Selecting object. Scroll positions are added before points are compared with lines or
// link records.
constexpr Integer mbLeftButton = 0;
constexpr Integer mbRightButton = 1;
constexpr Integer ssShiftBit = 0x1;
constexpr Integer ssLeftBit = 0x8;
constexpr Integer ssNoFocusBit = 0x40;
constexpr Cardinal kxHostBeginDrag = 0x410;  // WM_USER + 16

// A check box takes a press as its click (the release toggles it), also where it stands at the
// selection's edge or inside it: a press there never starts the drag of the selection as well.
bool IsCheckBoxAt(TkxCusRichValue& doc, Integer itemNo) {
  // The range test comes first because the item number is -1 when the mouse is over no line.
  return itemNo >= 0 && itemNo < doc.ItemCount() && IsCheckBoxItem(*doc.GetItem(itemNo), doc.GetItemText(itemNo));
}

}  // namespace

void TkxCusRichValue::MouseDown(Integer button, Integer shift, Integer x, Integer y) {
  // A press starts anew: a table that still holds the mouse from a drag whose release never
  // reached it lets it go (the item pressed now may take it again).
  MouseTable = nullptr;
  const Integer px = x + GetHScrollPos(), py = y + GetVScrollPos();
  UpdateHoveredLine(x, y, GetVScrollPos(), GetHScrollPos());
  PressedLine = HoveredLine;
  const bool takeFocus = !(shift & ssNoFocusBit);
  Integer itemNo = -1;
  if (HoveredLine < 0) {
    ResetHostState();
    if (takeFocus) FocusHost();
  } else {
    itemNo = Lines[HoveredLine]->ItemNo;
    TCusDocElement* item = GetItem(itemNo);
    // Pressing another item ends the active one before the new item sees the press.
    if (item != ActiveItem) {
      ReleaseActiveItem(nullptr);
      if (takeFocus) FocusHost();
    }
    if (TControl* editor = GetParentEditor())
      if (!item->IsOwnEditor(editor)) {
        ResetHostState();
        if (takeFocus) FocusHost();
      }
    Integer left = 0, top = 0;
    GetItemCoords(itemNo, left, top);
    // The item gets the point relative to its own corner: px 130 with left 100 arrives as 30.
    item->MouseDown(this, button, shift, px - left, py - top, itemNo);
  }
  if (!GetParentEditor() && HasItemMouseHandler()) DoItemMouse(button, shift, y, x, itemNo);
  if (button == mbLeftButton && !GetParentEditor()) {
    TKxHttpC* rec = FindHotLinkAt(px, py);
    // MouseUp compares this id with the link under the release; -1 means that no link was pressed.
    PressedLinkId = rec ? rec->LinkId : -1;
  }
  if (TableHoldsMouse() || GetParentEditor()) {
    if (HoveredLine >= 0) {
      // The table or editor follows the mouse itself, so both ends go to one place and no drag
      // selection starts. For a non-text item, offset 1 is the position after it.
      SelStartLine = SelEndLine = HoveredLine;
      SelStartOffset = SelEndOffset = 1;
      NormalizeCaret(0);
    }
    return;
  }
  // HandleDblClick sets its bit so that a press that follows does not replace the word just
  // selected; MouseUp clears it.
  if (button != mbLeftButton || (State & kxdsDblClickHandled) ||
      (RichRootOf(this)->State & kxdsDragPending))
    return;
  const Integer options = GetOptions();
  if ((options & kxoClickWord) && HasDblClickHandler()) {
    AnsiString word;
    TkxCusRichValue* doc = nullptr;
    Integer offset = 0, item = 0, style = 0;
    if (GetWordAtPoint(word, x, doc, offset, item, style, y)) DoDblClick(word, style);
  }
  if (!(options & kxoMouseSelect) || !(shift & ssLeftBit)) return;
  State &= ~Cardinal(kxdsLineSelecting);
  ReleaseActiveItem(nullptr);
  Integer startLine = -1, startOffset = 0, line = -1, offset = 0;
  // The old caret must be read before the selection fields are written, since a press with Shift
  // keeps it as the start.
  GetCaretLinePos(startLine, startOffset);
  FindLinePosAtPoint(px, py, false, offset, line);
  const bool shiftHeld = shift & ssShiftBit;
  if (!shiftHeld && px > GetLeftMargin() && !(RichRootOf(this)->State & kxdsNothingDropped) &&
      line >= 0 && !IsCheckBoxAt(*this, itemNo) && IsLinePosSelected(line, offset) && CanBeginDrag()) {
    // A press inside the selection may begin dragging it, so the handler leaves before the
    // selection is overwritten. The drag is posted as a message, and until the pending bit is
    // cleared further presses stop at the test above.
    RichRootOf(this)->State |= kxdsDragPending;
    PostHostMessage(kxHostBeginDrag);
    return;
  }
  SelEndLine = line;
  SelEndOffset = offset;
  if (!shiftHeld || startLine < 0) {
    startLine = line;
    startOffset = offset;
  }
  SelStartLine = startLine;
  SelStartOffset = startOffset;
  if (line < 0) {
    State &= ~Cardinal(kxdsMouseSelecting);
  } else {
    State |= kxdsMouseSelecting;
    Selecting.reset();
    TFormat* sheet = GetStyle();
    // A press in the left margin selects whole visual lines; a LineSelectCursor of -1 turns this
    // off, and Shift goes past it to the ordinary extension.
    if (sheet->LineSelectCursor != -1 && GetHostKind() != 2 && px < GetLeftMargin() &&
        !shiftHeld) {
      State |= kxdsLineSelecting;
      ExpandSelectionToLines(true);
    } else if (sheet->SelectionMode == tdoTwoA || sheet->SelectionMode == tdoVTwoA) {
      Selecting = std::make_unique<TKxSelectingC>();
      Selecting->AnchorOffset = Selecting->CurrentOffset = SelStartOffset;
      Selecting->AnchorLine = SelStartLine;
      if (sheet->SelectionMode == tdoVTwoA) {
        Selecting->Reset(3);
        if (shiftHeld) ExtendSelectionTo(x, y);
      } else {
        Integer ws = 0, we = 0;
        // The bounds of the pressed word are kept as the anchor word, against which
        // ExtendSelectionTo judges later positions. A press outside a word has no such bounds and
        // starts in another mode.
        if (GetWordBoundsAt(SelStartLine, SelStartOffset, ws, we)) {
          Selecting->WordStart = ws;
          Selecting->WordEnd = we;
          Selecting->Reset(0);
        } else {
          Selecting->Reset(2);
        }
      }
    }
  }
  NormalizeCaret(1);
  RefreshHost();
}

// Returns true only if one of the four selection fields changed, which lets MouseMove skip the
// repaint. A point that finds no line changes nothing.
bool TkxCusRichValue::ExtendSelectionTo(Integer x, Integer y) {
  const Integer oldSL = SelStartLine, oldSO = SelStartOffset, oldEL = SelEndLine,
                oldEO = SelEndOffset;
  Integer line = -1, offset = 0;
  FindLinePosAtPoint(x + GetHScrollPos(), y + GetVScrollPos(), false, offset, line);
  if (line < 0) return false;
  if (State & kxdsLineSelecting) {
    SelEndLine = line;
    SelEndOffset = offset;
    ExpandSelectionToLines(false);
    if (GetStyle()->SelectionMode == tdoVTwoA) ExpandSelectionToParas(true);
  } else if (!Selecting) {
    SelEndLine = line;
    SelEndOffset = offset;
  } else {
    TKxSelectingC& a = *Selecting;
    bool snap = true;
    if (a.Mode == 3) {
      a.CurrentLine = line;
      a.CurrentOffset = offset;
      // The start is set from the anchor on each move because the widening to paragraphs may have
      // shifted it; otherwise the selection could not shrink again when the mouse turns back.
      SelStartLine = a.AnchorLine;
      SelStartOffset = a.AnchorOffset;
      SelEndLine = line;
      SelEndOffset = offset;
      ExpandSelectionToParas(true);
      snap = false;
    } else if (a.Mode == 0) {
      // Inside the anchor word the selection goes by characters. Leaving it moves the start to the
      // word's far edge, so that the whole word is covered: with a word from 5 to 9 pressed at 7,
      // a drag back to 3 starts at 9 and a drag on to 12 starts at 5.
      if (a.BeforeAnchorWord(line, offset)) {
        a.Mode = 1;
        SelStartOffset = a.WordEnd;
      } else if (a.AfterAnchorWord(line, offset)) {
        a.Mode = 1;
        SelStartOffset = a.WordStart;
      } else {
        snap = false;
      }
    } else if (a.Mode == 1 && a.InAnchorWord(line, offset)) {
      // Back in the anchor word, the start returns to the pressed character. Mode 2 then leaves
      // the start alone for the rest of the drag, while the moving end can still snap to words.
      SelStartOffset = a.AnchorOffset;
      a.Mode = 2;
      snap = false;
    }
    if (a.Mode != 3) {
      if (snap) {
        Integer ws = 0, we = 0;
        if (GetWordBoundsAt(line, offset, ws, we)) {
          // Within the word of the previous move, turning back switches WordState to 2, and the
          // end follows single characters until another word is entered. This lets the user take
          // only part of a word.
          if (a.CurrentLine == line && a.IsLastWord(ws, we)) {
            if (a.WordState == 2) {
              snap = false;
            } else if (a.MovedBack(line, offset)) {
              a.WordState = 2;
              snap = false;
            } else {
              a.CurrentOffset = offset;
            }
          } else {
            a.WordState = 0;
            a.LastWordStart = ws;
            a.LastWordEnd = we;
            a.CurrentOffset = offset;
          }
          if (snap) {
            // The end goes to the edge away from the anchor. With the anchor word at 5 to 9, a
            // pointer at 14 in a word from 12 to 18 gives 18, and a pointer at 2 in a word from 1
            // to 4 gives 1.
            if (a.BeforeAnchorWord(line, offset))
              offset = ws;
            else if (a.AfterAnchorWord(line, offset))
              offset = we;
          }
        } else {
          a.WordState = 0;
          // Bounds of -1 make the next word count as newly entered.
          a.LastWordStart = a.LastWordEnd = -1;
        }
      }
      // Stored only now, because the tests above compare with the line of the previous move.
      a.CurrentLine = line;
      SelEndLine = line;
      SelEndOffset = offset;
    }
  }
  return oldSL != SelStartLine || oldSO != SelStartOffset || oldEL != SelEndLine ||
         oldEO != SelEndOffset;
}

Integer TkxCusRichValue::MouseMove(Integer shift, Integer x, Integer y) {
  TFormat* sheet = GetStyle();
  if (!sheet) return 0;
  // A move without the left button means that the release never arrived, so the selection ends
  // here instead of following a free mouse.
  if ((State & kxdsMouseSelecting) && !(shift & ssLeftBit)) {
    State &= ~Cardinal(kxdsMouseSelecting);
    Selecting.reset();
  }
  HideXorDraw();  // a table's tracker is hidden before the move and drawn again after it
  const Integer px = x + GetHScrollPos();
  if (!TableHoldsMouse()) {
    if (State & kxdsMouseSelecting) {
      Integer cx = x, cy = y;
      if (!(GetStateFlags() & kxesNoDragClamp)) {
        // The point is held inside the view: a width of 300 allows 0 to 299. The inner max keeps
        // the upper bound at 0 for an empty client area, as std::clamp needs a lower bound not
        // above the upper one.
        cx = std::clamp(cx, 0, std::max(0, GetClientWidth() - 1));
        cy = std::clamp(cy, 0, std::max(0, GetClientHeight() - 1));
      }
      if (ExtendSelectionTo(cx, cy)) {
        NormalizeCaret(0);
        RefreshHost();
        UpdateHost();
      }
    }
    // The margin cursor shows only where a press would select lines; a selection already running
    // counts as text area, so the drag may cross the margin.
    const bool textArea = sheet->LineSelectCursor == -1 || (State & kxdsMouseSelecting) ||
                          GetHostKind() == 2 || px > GetLeftMargin() ||
                          !(GetOptions() & kxoMouseSelect);
    if (textArea) {
      bool onLink = false;
      if (GetStateFlags() & kxesHotLinks) {
        onLink = HoverHotLink(x, y, shift);
        if (!onLink && HoveredLinkDoc) {
          TkxCusRichValue* doc = HoveredLinkDoc;
          // The id is saved before the state is cleared, and the state is cleared before the
          // repaint, so that the link is drawn without its highlight.
          const Integer id = doc->HoveredLinkId;
          doc->State &= ~Cardinal(kxdsLinkHighlighted);
          doc->HoveredLinkId = -1;
          HoveredLinkDoc = nullptr;
          if (id >= 0) RepaintLink(id);
          DoMouseOverItem(-1);
        }
      }
      if (!onLink) {
        UpdateHoveredLine(x, y, GetVScrollPos(), GetHScrollPos());
        if (HoveredLine < 0) {
          if (GetOptions() & kxoShowItemHints) ShowItemHint(GetItemHint(-1, AnsiString()));
          SetHostCursor(GetHostDefaultCursor());
        } else {
          const Integer itemNo = Lines[HoveredLine]->ItemNo;
          Integer left = 0, top = 0;
          GetItemCoords(itemNo, left, top);
          // True means that the item has seen to the cursor itself, and the choice below is left
          // out.
          const bool set = GetItem(itemNo)->MouseMove(this, itemNo, px - left,
                                                      y + GetVScrollPos() - top, shift);
          if (!set) {
            Integer line = -1, offset = 0;
            FindLinePosAtPoint(px, y + GetVScrollPos(), true, offset, line);
            // Follows the drag test of MouseDown, so the arrow appears where a press would take
            // hold of the selection.
            if (!(shift & ssShiftBit) && line >= 0 && !IsCheckBoxAt(*this, itemNo) &&
                IsLinePosSelected(line, offset) && CanBeginDrag())
              SetHostCursor(crArrow);
            else
              SetHostCursor(GetHostDefaultCursor());
          }
        }
      }
    } else {
      SetHostCursor(sheet->LineSelectCursor);
    }
  } else if (HoveredLine >= 0 && HoveredLine < Lines.Count()) {
    // The table that holds the mouse (its line is the hovered one) gets the move.
    const Integer itemNo = Lines[HoveredLine]->ItemNo;
    Integer left = 0, top = 0;
    GetItemCoords(itemNo, left, top);
    GetItem(itemNo)->MouseMove(this, itemNo, px - left, y + GetVScrollPos() - top, shift);
  }
  if (XorDrawMethod.Draw) XorDrawAt(x, y);
  return 0;
}

void TkxCusRichValue::MouseUp(Integer button, Integer shift, Integer x, Integer y) {
  // Taken before the last extension changes anything; a release with a selection present is no
  // click that focuses an item or follows a link.
  const bool hadSelection = SelectionExists(true, true);
  const Integer px = x + GetHScrollPos(), py = y + GetVScrollPos();
  if (!TableHoldsMouse()) {
    State &= ~Cardinal(kxdsDblClickHandled);
    if (button == mbLeftButton && (State & kxdsMouseSelecting)) {
      Integer cx = x, cy = y;
      if (!(GetStateFlags() & kxesNoDragClamp)) {
        cx = std::clamp(cx, 0, std::max(0, GetClientWidth() - 1));
        cy = std::clamp(cy, 0, std::max(0, GetClientHeight() - 1));
      }
      // Must come before the bits and Selecting are cleared, since the extension reads them to
      // pick its mode.
      ExtendSelectionTo(cx, cy);
      State &= ~Cardinal(kxdsMouseSelecting | kxdsLineSelecting);
      Selecting.reset();
      UpdateHoveredLine(x, y, GetVScrollPos(), GetHScrollPos());
      CompleteClickSelection();
      NormalizeCaret(1);
      RefreshHost();
      DoSelectionChanged();
    } else if (button == mbRightButton && (GetOptions() & kxoRightClickMovesCaret)) {
      Integer line = -1, offset = 0;
      FindLinePosAtPoint(px, py, false, offset, line);
      // A right click inside the selection leaves it alone; elsewhere it moves the caret there.
      if (line >= 0 && !IsLinePosSelected(line, offset)) {
        SelStartLine = SelEndLine = line;
        SelStartOffset = SelEndOffset = offset;
        NormalizeCaret(0);
        RefreshHost();
        DoSelectionChanged();
      }
    }
  }
  Integer itemNo = -1;
  if (HoveredLine >= 0 && HoveredLine < Lines.Count()) {
    itemNo = Lines[HoveredLine]->ItemNo;
    Integer left = 0, top = 0;
    GetItemCoords(itemNo, left, top);
    GetItem(itemNo)->MouseUp(this, button, shift, px - left, py - top, itemNo);
  }
  // The item had the release first, so a table could let go of the mouse in its MouseUp. If one
  // still holds it, no click or jump is fired.
  if (TableHoldsMouse()) return;
  if ((button == mbLeftButton || button == mbRightButton) && !hadSelection && itemNo >= 0)
    TakeItemFocusOnClick(itemNo);
  if (HasItemClickHandler()) DoItemClick(button, shift, y, x, itemNo);
  if (button == mbRightButton && HasRightClickHandler()) {
    AnsiString word;
    TkxCusRichValue* doc = nullptr;
    Integer offset = 0, item = 0, style = 0;
    GetWordAtPoint(word, x, doc, offset, item, style, y);
    const TPoint screen = ClientToScreen(TPoint{x, y});
    DoRightClick(word, style, screen.X, screen.Y);
  }
  if (button == mbLeftButton && PressedLinkId >= 0 && HasJumpHandler() && !hadSelection) {
    bool matched = false;
    for (auto& rec : HotLinks)
      if (rec->LinkId == PressedLinkId && rec->Contains(px, py)) {
        matched = true;
        break;
      }
    if (matched)
      DoJump(PressedLinkId + FirstJumpNo);
    else
      PressedLine = -1;
  }
  PressedLinkId = -1;
}

void TkxCusRichValue::SetHostCursor(Integer cursor) {
  // The comparison with this ends the forwarding at the root, which would otherwise call itself
  // without end.
  if (TkxCusRichValue* root = RichRootOf(this); root != this) root->SetHostCursor(cursor);
}

Integer TkxCusRichValue::GetHostDefaultCursor() {
  TkxCusRichValue* root = RichRootOf(this);
  return root != this ? root->GetHostDefaultCursor() : 0;
}

void TkxCusRichValue::ShowItemHint(const AnsiString& hint) {
  ShowItemHintAtCursor(GetHostControl(), hint);
}

void TkxCusRichValue::HandleDblClick() {
  const Integer options = GetOptions();
  const bool selectWord = options & kxoDblClickSelectsWord;
  // With kxoClickWord the press has already fired the handler, so it alone is no reason to go on
  // here.
  if (!selectWord && !(HasDblClickHandler() && !(options & kxoClickWord))) return;
  const TPoint p = GetMouseClientPos();
  AnsiString word;
  TkxCusRichValue* doc = nullptr;
  Integer offset = 0, item = -1, style = 0;
  if (selectWord && (options & kxoMouseSelect)) {
    if (GetWordAtPoint(word, p.X, doc, offset, item, style, p.Y) && doc) {
      // A non-text item is selected whole by the offsets 0 and 1. For text, the word's length is
      // added: "hello" at offset 4 gives 4 to 9.
      if (style < 0)
        doc->SetSelectionItemRange(item, 0, item, 1);
      else
        doc->SetSelectionItemRange(item, offset, item,
                                   offset + RawTextLength(word, doc->GetItemOptions(item)));
      doc->State |= kxdsDblClickHandled;
      doc->State &= ~Cardinal(kxdsMouseSelecting);
      doc->RefreshHost();
    }
    // The word may lie in a nested document, so the drag is stopped and the double click noted in
    // this document as well as in that one.
    State &= ~Cardinal(kxdsMouseSelecting);
    DoDblClick(word, style);
    State |= kxdsDblClickHandled;
  } else if (HasDblClickHandler()) {
    if (GetWordAtPoint(word, p.X, doc, offset, item, style, p.Y)) DoDblClick(word, style);
  }
}

}  // namespace kx
