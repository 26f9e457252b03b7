// Caret movement on the caret stops: inside a visual line only the stop changes; a move to
// another visual line rebuilds the stops there. The caret never stands on a list-marker line.
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"

namespace kx {

namespace {

// The first and last draw line of the caret's visual line.
void VisualLine(TDocValue& v, Integer& first, Integer& last) {
  first = last = v.CurLine;
  if (v.CurLine >= 0) v.GetWrappedLineRange(v.CurLine, first, last);
}

}  // namespace

Integer TDocValue::CaretItemOfStop(Integer stop) {
  stop = std::clamp(stop, Integer(0), Integer(CaretStops.size()) - 1);
  return Lines[CaretStops[size_t(stop)].LineNo]->ItemNo;
}

// An item on the line the caret goes to may take the caret into itself at that x (a table into
// the cell there): direction 2 from above, 3 from below.
bool TDocValue::OfferCaretToItem(Integer line, Integer x, bool modifiers, Integer direction) {
  if (modifiers || line < 0 || line >= Lines.Count()) return false;
  const TCanvasLine* l = Lines[line];
  if (x < l->Left || x >= l->Left + l->Width) return false;
  return GetItem(l->ItemNo)->MoveFocus(direction, x - l->Left);
}

void TDocValue::CaretHome(bool ctrl) {
  if (CurLine < 0) return;
  if (ctrl) {
    CurLine = 0;
    Integer off = GetLineStartOffset(0);
    SkipMarkerLine(true, off);
    BuildCaretStops(-1);
    CurStop = 0;
  } else {
    CurStop = 0;
  }
  UpdateCaret(true, false, true);
}

void TDocValue::CaretEnd(bool ctrl) {
  if (CurLine < 0) return;
  if (ctrl) {
    CurLine = Lines.Count() - 1;
    BuildCaretStopsAt(GetLineEndOffset(CurLine));
  }
  CurStop = Integer(CaretStops.size()) - 1;
  UpdateCaret(true, false, true);
}

bool TDocValue::ParaMoveApplies(bool shift) {
  return shift && GetStyle() && GetStyle()->SelectionMode == tdoVTwoA && SelectionSpansParas();
}

void TDocValue::CaretParaUp() {
  Integer line = CurLine;
  while (line > 0 && !IsParaStartLine(line)) --line;
  if (line > 0) --line;
  while (line > 0 && !IsParaStartLine(line)) --line;
  CurLine = line;
  Integer off = GetLineStartOffset(line);
  SkipMarkerLine(true, off);
  BuildCaretStopsAt(off);
  UpdateCaret(true, false, true);
}

void TDocValue::CaretParaDown() {
  const Integer lastLine = Lines.Count() - 1;
  Integer line = CurLine;
  while (line < lastLine - 1 && !IsParaStartLine(line + 1)) ++line;
  if (line < lastLine) ++line;
  while (line < lastLine && !IsParaStartLine(line + 1)) ++line;
  CurLine = line;
  BuildCaretStopsAt(GetLineEndOffset(line));
  UpdateCaret(true, false, true);
}

bool TDocValue::CaretLeft(bool shift, bool ctrl) {
  if (CurLine < 0 || CaretStops.empty()) return true;
  if (ParaMoveApplies(shift)) {
    CaretParaUp();
    return false;
  }
  const Integer item = GetCurItemNo(), pos = GetCurItemOffset();
  if (!ctrl || !IsTextItem(item) || pos <= 1) {
    if (CurStop <= 0) {
      Integer first = 0, last = 0;
      VisualLine(*this, first, last);
      if (first <= 0) return true;
      CurLine = first - 1;
      Integer off = GetLineEndOffset(CurLine);
      const bool marker = GetItemStyle(Lines[CurLine]->ItemNo) == kxsListMarker;
      if (marker) {
        if (CurLine == 0) {
          // Nothing before the marker: the caret stays at the start of the text.
          CurLine = first;
          return true;
        }
        --CurLine;
        off = GetLineEndOffset(CurLine);
      }
      BuildCaretStopsAt(off);
    } else {
      // The item at the caret may take the caret into itself (a table into its last cell).
      if (!shift && !ctrl && GetItem(CaretItemOfStop(CurStop))->MoveFocus(1, 0)) return false;
      --CurStop;
    }
    UpdateCaret(true, false, true);
    return false;
  }
  // Ctrl: back to the start of the word. The editor's delimiter text is empty, so no character
  // ends a word going back: the caret goes to the start of the item's text.
  (void)pos;
  PlaceCaret(item, 1);
  return false;
}

bool TDocValue::CaretRight(bool shift, bool ctrl) {
  if (CurLine < 0 || CaretStops.empty()) return true;
  if (ParaMoveApplies(shift)) {
    CaretParaDown();
    return false;
  }
  auto nextLine = [&]() -> bool {
    Integer first = 0, last = 0;
    VisualLine(*this, first, last);
    if (last >= Lines.Count() - 1) return false;
    CurLine = last + 1;
    Integer off = GetLineStartOffset(CurLine);
    SkipMarkerLine(true, off);
    BuildCaretStopsAt(off);
    // The first stop of the next visual line.
    CurStop = 0;
    return true;
  };
  if (!ctrl) {
    if (IsCaretOnLastStop()) {
      if (!nextLine()) return true;
    } else {
      // The item at the next stop may take the caret into itself (a table into its first cell).
      if (!shift && GetItem(CaretItemOfStop(CurStop + 1))->MoveFocus(0, 0)) return false;
      ++CurStop;
    }
    UpdateCaret(true, false, true);
    return false;
  }
  if (IsCaretOnLastStop()) {
    if (!nextLine()) return true;
  } else {
    ++CurStop;
  }
  const Integer item = GetCurItemNo(), pos = GetCurItemOffset();
  if (IsTextItem(item)) {
    const AnsiString& text = GetItemText(item);
    const Integer flags = GetItemOptions(item);
    const Integer end = GetItemEndOffset(item);
    Integer i = pos;
    while (i < end) {
      if (i > 1) {
        // Only spaces separate words (the editor's delimiter text is empty).
        if (IsRawSpaceAt(text, i - 1, flags) && !IsRawSpaceAt(text, i, flags)) break;
      }
      ++i;
    }
    PlaceCaret(item, std::min(i, end));
    return false;
  }
  UpdateCaret(true, false, true);
  return false;
}

bool TDocValue::CaretUp(bool shift, bool ctrl) {
  if (CurLine < 0 || CaretStops.empty()) return true;
  if (ParaMoveApplies(shift)) {
    CaretParaUp();
    return false;
  }
  Integer first = 0, last = 0;
  VisualLine(*this, first, last);
  Integer target = first - 1;
  if (target >= 0 && GetItemStyle(Lines[target]->ItemNo) == kxsListMarker) {
    Integer a = 0, b = 0;
    GetWrappedLineRange(target, a, b);
    target = a - 1;
  }
  if (first <= 0 || target < 0) {
    if (!shift || CurStop == 0) SetVScrollPos(0, true);
    else {
      CurStop = 0;
      UpdateCaret(true, false, true);
    }
    return true;
  }
  const Integer x = CaretStops[size_t(CurStop)].X;
  Integer a = target, b = target;
  GetWrappedLineRange(target, a, b);
  Integer line = -1, offset = 0;
  FindLinePosAtPoint(x, Lines[b]->Top + 1, false, offset, line);
  if (line < 0) line = b, offset = GetLineEndOffset(b);
  if (OfferCaretToItem(line, x, shift || ctrl, 3)) return false;
  CurLine = line;
  Integer off = offset;
  SkipMarkerLine(false, off);
  BuildCaretStopsAt(off);
  UpdateCaret(true, false, true);
  return false;
}

bool TDocValue::CaretDown(bool shift, bool ctrl) {
  if (CurLine < 0 || CaretStops.empty()) return true;
  if (ParaMoveApplies(shift)) {
    CaretParaDown();
    return false;
  }
  Integer first = 0, last = 0;
  VisualLine(*this, first, last);
  if (last >= Lines.Count() - 1) {
    if (!shift || IsCaretOnLastStop()) SetVScrollPos(DocHeight, true);
    else {
      CurStop = Integer(CaretStops.size()) - 1;
      UpdateCaret(true, false, true);
    }
    return true;
  }
  const Integer x = CaretStops[size_t(CurStop)].X;
  const Integer target = last + 1;
  Integer line = -1, offset = 0;
  FindLinePosAtPoint(x, Lines[target]->Top + 1, false, offset, line);
  if (line < 0) line = target, offset = GetLineStartOffset(target);
  if (OfferCaretToItem(line, x, shift || ctrl, 2)) return false;
  CurLine = line;
  Integer off = offset;
  SkipMarkerLine(true, off);
  BuildCaretStopsAt(off);
  UpdateCaret(true, false, true);
  return false;
}

namespace {

// Half the client height, and never less than one line: a tiny window still moves.
Integer PageStep(TDocValue& v) {
  Integer step = v.GetClientHeight() / 2;
  if (v.CurLine >= 0 && v.CurLine < v.Lines.Count()) step = std::max(step, v.Lines[v.CurLine]->Height);
  return std::max(step, Integer(1));
}

}  // namespace

void TDocValue::CaretPageUp() {
  if (CurLine < 0 || CaretStops.empty()) return;
  const Integer x = CaretStops[size_t(CurStop)].X;
  const Integer step = PageStep(*this);
  Integer y = GetVScrollPos() - GetClientHeight() * 3 / 4;
  while (y > 0) {
    Integer line = -1, offset = 0;
    FindLinePosAtPoint(x, y, false, offset, line);
    if (line >= 0 && line < CurLine) {
      Integer first = 0, last = 0;
      GetWrappedLineRange(CurLine, first, last);
      if (line < first) {
        CurLine = line;
        SkipMarkerLine(false, offset);
        BuildCaretStopsAt(offset);
        UpdateCaret(true, false, true);
        return;
      }
    }
    y -= step;
  }
  CaretHome(true);
}

void TDocValue::CaretPageDown() {
  if (CurLine < 0 || CaretStops.empty()) return;
  const Integer x = CaretStops[size_t(CurStop)].X;
  const Integer step = PageStep(*this);
  Integer y = GetVScrollPos() + GetClientHeight() * 3 / 4;
  while (y < DocHeight) {
    Integer line = -1, offset = 0;
    FindLinePosAtPoint(x, y, false, offset, line);
    Integer first = 0, last = 0;
    GetWrappedLineRange(CurLine, first, last);
    if (line > last) {
      CurLine = line;
      SkipMarkerLine(true, offset);
      BuildCaretStopsAt(offset);
      UpdateCaret(false, false, true);
      // The new caret line becomes the top line of the view.
      SetVScrollPos(Lines[CurLine]->Top, true);
      UpdateCaret(false, false, false);
      return;
    }
    y += step;
  }
  CaretEnd(true);
}

void TDocValue::BeginShiftSelection() {
  if (SelectionExists(false, false) || CurStop < 0 || CurStop >= Integer(CaretStops.size())) return;
  const TCharXY& s = CaretStops[size_t(CurStop)];
  SelStartLine = SelEndLine = s.LineNo;
  SelStartOffset = SelEndOffset = s.Offset;
}

void TDocValue::EndShiftSelection() {
  if (CurStop < 0 || CurStop >= Integer(CaretStops.size())) return;
  const TCharXY& s = CaretStops[size_t(CurStop)];
  if (SelStartLine < 0) {
    SelStartLine = s.LineNo;
    SelStartOffset = s.Offset;
  }
  SelEndLine = s.LineNo;
  SelEndOffset = s.Offset;
  if (GetStyle() && GetStyle()->SelectionMode == tdoVTwoA) ExpandSelectionToParas(true);
  NormalizeCaret(1);
  DoSelectionChanged();
  RefreshHost();
}

}  // namespace kx
