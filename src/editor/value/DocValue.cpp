/*
 * Keeps the caret, the current styles and the undo steps of an editable document in step with its
 * laid-out lines. The caret is a pair, CurLine and CurStop, where CurStop indexes CaretStops, the
 * places it may stand on in one visual line. A move sets CurLine, rebuilds the stops with
 * BuildCaretStops or BuildCaretStopsAt, and then calls UpdateCaret, which settles CurLine, draws
 * the system caret and passes styles and notices to the editor. Formatting renumbers lines, so
 * Format carries the caret across as an item position and rebuilds the stops after it. An edit
 * opens a step with BeginUndoStep, which sets RecordingMode and so decides which stack
 * GetActiveUndoList returns.
 */
#include "editor/value/DocValue.h"

#include <algorithm>
#include <utility>

#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Controls.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"
#include "document/model/ValueStateScope.h"

namespace kx {

std::unique_ptr<TRichEditValue> TDocValue::Create(TCusPageWeaverPare* editor) {
  return std::make_unique<TDocValue>(editor);
}

TDocValue::TDocValue(TCusPageWeaverPare* editor) : TRichEditValue(editor) {
  UndoList = std::make_unique<TUndoInfor>(this);
  RedoList = std::make_unique<TUndoInfor>(this);
}

TDocValue::~TDocValue() {
  // Records dispose of held items through this value's notifications: free them first.
  UndoList->Clear();
  RedoList->Clear();
  Destroy();
}

// Null both without an editor and when the editor is of another class, so callers test the result;
// the style setters then fall back to this value's own fields.
TCusPageWeaver* TDocValue::GetPageWeaver() const {
  return dynamic_cast<TCusPageWeaver*>(GetEditor());
}

bool TDocValue::EditorReadOnly() {
  TCusPageWeaver* e = GetPageWeaver();
  return e && e->GetReadOnly();
}

Word TDocValue::EditorOptions() {
  TCusPageWeaver* e = GetPageWeaver();
  return e ? e->EditorOptions : Word(0);
}

// Overrides -----------------------------------------------------------------------------------------

void TDocValue::ClearLines() {
  // The stops hold line numbers, so they go before the base class drops the lines; CurLine and
  // CurStop at -1 mean there is no caret.
  CaretStops.clear();
  CurLine = CurStop = -1;
  ItemZoomer.reset();
  zoomerOutline_ = zoomerPressed_ = false;
  FreePendingTag();
  State &= ~Cardinal(kxdsKeepPendingTag);
  TRichEditValue::ClearLines();
}

void TDocValue::Clear() {
  // A table's cell being edited is handed back while the document is whole: closing its editor
  // moves the caret, and the handlers of that (the window's status bar, its buttons) read the
  // document, which must not be half freed then.
  if (ActiveItem) ReleaseActiveItem(nullptr);
  TRichEditValue::Clear();
  UndoList->Clear();
  RedoList->Clear();
  SavedTextStyle = 0;
  if (TCusPageWeaver* e = GetPageWeaver()) {
    e->SetModified(false);
    e->SetCurTextStyle(0);
    e->SetCurParaStyle(0);
  }
  CurTextStyle = CurParaStyle = 0;
  // The paragraph style was just set by hand. This flag makes UpdateCaret leave it alone during
  // the next top-level Format, which then clears the flag.
  State |= kxdsKeepParaStyle;
}

void TDocValue::EnsureFirstItem() {
  // An empty document gets one empty text item, so the caret has an item to stand in. GetCurItemNo
  // calls this, so a mere query can add an item and format the document.
  if (ItemCount() > 0 || !GetStyle()) return;
  AddText(AnsiString(), CurTextStyle, CurParaStyle);
  if (!(State & kxdsFormatting) && GetCanvas()) Format(false, true, 0, 0, false, nullptr, 0, true);
}

void TDocValue::Format(bool keepSelection, bool force, Byte itemArgB, Byte itemArgA, bool append,
                       TCanvas* canvas, Integer depth, bool keepScrollPos) {
  if (State & kxdsFormatting) return;
  TFormat* sheet = GetStyle();
  // An empty document in a full editor gets its empty item here and is formatted without append or
  // a kept selection. This runs before the SkipFormat test, so that request stays pending.
  if (ItemCount() == 0 && sheet && GetPageWeaver()) {
    AddText(AnsiString(), CurTextStyle, CurParaStyle);
    TRichEditValue::Format(false, true, itemArgB, itemArgA, false, canvas, depth, keepScrollPos);
    CurLine = Lines.Count() > 0 ? 0 : -1;
    BuildCaretStops(-1);
    UpdateCaret(false, (State & kxdsKeepParaStyle) != 0, true);
    if (depth == 0) State &= ~Cardinal(kxdsKeepParaStyle);
    return;
  }
  // SkipFormat swallows a single format: it is reset here, and the next call lays out as usual.
  if (SkipFormat) {
    SkipFormat = 0;
    return;
  }
  Integer savedItem = -1, savedOffset = 0;
  const bool keep = depth == 0 && sheet && (keepSelection || append) && CurLine >= 0 &&
                    CurStop >= 0 && CurStop < Integer(CaretStops.size());
  if (keep) LineToItemPos(CaretStops[size_t(CurStop)].LineNo, CaretStops[size_t(CurStop)].Offset,
                          savedOffset, savedItem);
  TRichEditValue::Format(keepSelection, force, itemArgB, itemArgA, append, canvas, depth,
                         keepScrollPos);
  if (depth != 0 || !sheet) return;
  if (keep && savedItem >= 0 && savedItem < ItemCount()) {
    Integer line = -1, lineOffset = 0;
    ItemToLinePos(savedItem, savedOffset, lineOffset, line);
    CurLine = line;
    BuildCaretStopsAt(lineOffset);
  } else {
    Deselect(nullptr, false);
    CurLine = Lines.Count() > 0 ? 0 : -1;
    BuildCaretStops(-1);
  }
  UpdateZoomer();
  UpdateCaret(false, (State & kxdsKeepParaStyle) != 0, true);
  State &= ~Cardinal(kxdsKeepParaStyle);
}

void TDocValue::DeleteUnusedStyles(TStyleUsageLists& usage) {
  TRichEditValue::DeleteUnusedStyles(usage);
  // The style that new text would take may be used by no item yet. Marking it, and the current
  // paragraph style, keeps them from counting as unused.
  CurTextStyle = ResolveStyleNo(CurTextStyle, CurParaStyle);
  MarkStyleUsed(usage.TextStyles, CurTextStyle);
  MarkStyleUsed(usage.ParaStyles, CurParaStyle);
}

void TDocValue::NotifyItemsRenumbered(const TStyleUsageLists& usage) {
  TCusPageWeaver* e = GetPageWeaver();
  if (e) e->Changing();
  // An entry of 0 in the table means the style is gone, and the number becomes the given fallback;
  // other numbers go through RemapStyleNo. With entries 1, 0, 1, a current text style of 1 becomes
  // 0. SavedTextStyle falls back to CurTextStyle, so CurTextStyle has to be renumbered first.
  auto renumber = [](const TkxIntList& table, Integer n, Integer gone) {
    if (n >= 0 && n < table.GetCount() && table.GetItem(n) == 0) return gone;
    return RemapStyleNo(table, n);
  };
  CurTextStyle = renumber(usage.TextStyles, CurTextStyle, 0);
  SavedTextStyle = renumber(usage.TextStyles, SavedTextStyle, CurTextStyle);
  CurParaStyle = renumber(usage.ParaStyles, CurParaStyle, 0);
  // Without an editor in place below, this value is the innermost one, where the editor keeps its
  // current styles: they are set above, without the style-change events.
  TRichEditValue::NotifyItemsRenumbered(usage);
}

void TDocValue::ReleaseActiveItem(TCusDocElement* keep) {
  const bool had = ActiveItem != nullptr;
  TRichEditValue::ReleaseActiveItem(keep);
  if (!had) return;
  // No caret notice goes out while this value or one it is nested in is finishing an edit. The
  // flag is the one EndInplaceEditing works with.
  for (TkxCustomValue* v = this; v; v = v->GetParentValue())
    if (v->State & kxdsFinishingEdit) return;
  if (TCusPageWeaver* e = GetPageWeaver()) e->NotifyCaretChange();
}

void TDocValue::SetActiveItem(TCusDocElement* item) {
  // Compared before the base call, so that setting the same item again sends no second caret
  // notice.
  const bool changed = item != ActiveItem;
  TRichEditValue::SetActiveItem(item);
  if (changed)
    if (TCusPageWeaver* e = GetPageWeaver()) e->NotifyCaretChange();
}

void TDocValue::CompleteClickSelection() {
  // A press and release on the same line selects a non-text item whole, from offset 0 before it to
  // offset 1 after it. An existing selection, a text item, or an item with both flags 8 and 11 is
  // left as it is.
  if (PressedLine < 0 || PressedLine != HoveredLine || PressedLine >= Lines.Count()) return;
  if (SelectionExists(false, false)) return;
  const Integer item = Lines[PressedLine]->ItemNo;
  TCusDocElement* it = GetItem(item);
  if (it->QueryFlag(8) && it->QueryFlag(11)) return;
  if (IsTextItem(item)) return;
  SelStartLine = SelEndLine = PressedLine;
  SelStartOffset = 0;
  SelEndOffset = 1;
}

void TDocValue::GetSelectionLines(Integer& startLine, Integer& startOffset, Integer& endLine,
                                  Integer& endOffset, bool ordered) {
  if (SelStartLine >= 0 && SelEndLine >= 0) {
    TRichEditValue::GetSelectionLines(startLine, startOffset, endLine, endOffset, ordered);
    return;
  }
  // Without a selection the caret is reported as an empty range, start equal to end; the offset is
  // -1 when there is no valid stop. QuerySelectionBounds does the same in item positions.
  startLine = endLine = CurLine;
  const Integer off =
      CurStop >= 0 && CurStop < Integer(CaretStops.size()) ? CaretStops[size_t(CurStop)].Offset : -1;
  startOffset = endOffset = off;
}

void TDocValue::QuerySelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                                     Integer& endOffset, bool ordered) {
  if (SelStartLine >= 0 && SelEndLine >= 0) {
    TRichEditValue::QuerySelectionBounds(startItem, startOffset, endItem, endOffset, ordered);
    return;
  }
  startItem = endItem = CurLine >= 0 ? GetCurItemNo() : -1;
  startOffset = endOffset = CurLine >= 0 ? GetCurItemOffset() : -1;
}

void TDocValue::GetCaretLinePos(Integer& line, Integer& offset) {
  TRichEditValue::GetCaretLinePos(line, offset);
  // The line is read from the stop, not from CurLine: after BuildCaretStops the stop may stand at
  // the end of the line before, until UpdateCaret brings the two together.
  if (line < 0 && CurLine >= 0 && CurStop >= 0 && CurStop < Integer(CaretStops.size())) {
    line = CaretStops[size_t(CurStop)].LineNo;
    offset = CaretStops[size_t(CurStop)].Offset;
  }
}

void TDocValue::NormalizeCaret(Integer show) {
  if (TCusPageWeaver* e = GetPageWeaver()) e->CallChanging();
  // The selection must not end on a list marker, so its end moves to the start of the next line,
  // if there is one. The caret then follows the selection end, which is why this comes before the
  // stops are rebuilt.
  if (SelEndLine >= 0 && SelEndLine + 1 < Lines.Count() &&
      GetItemStyle(Lines[SelEndLine]->ItemNo) == kxsListMarker) {
    ++SelEndLine;
    SelEndOffset = GetLineStartOffset(SelEndLine);
  }
  if (SelEndLine >= 0 && SelEndLine < Lines.Count()) {
    CurLine = SelEndLine;
    BuildCaretStopsAt(SelEndOffset);
  }
  UpdateZoomer();
  UpdateCaret(show != 0, false, true);
}

void TDocValue::SelectInLine(Integer item, Integer offset, bool backwards, Integer length) {
  ReleaseActiveItem(nullptr);
  TRichEditValue::SelectInLine(item, offset, backwards, length);
}

void TDocValue::GetSearchStart(bool down, Integer& item, Integer& offset) {
  item = GetCurItemNo();
  offset = GetCurItemOffset();
  if (item < 0) {
    TRichEditValue::GetSearchStart(down, item, offset);
    return;
  }
  // At the very end of an item a downward search begins in the next item, and at the very start an
  // upward one begins at the end of the previous item. Text offsets start at 1; other items have
  // just 0 (before) and 1 (after). At the document's edges the position stays as it is.
  const Integer end = IsTextItem(item) ? GetItemEndOffset(item) : 1;
  if (down && offset >= end && item + 1 < ItemCount()) {
    ++item;
    offset = IsTextItem(item) ? 1 : 0;
  } else if (!down && offset <= (IsTextItem(item) ? 1 : 0) && item > 0) {
    --item;
    offset = IsTextItem(item) ? GetItemEndOffset(item) : 1;
  }
}

bool TDocValue::CanBeginDrag() {
  return !(GetOptions() & kxoNoDragOut) && GetEditor() != nullptr;
}

bool TDocValue::SaveHTMLToStream(TStream& stream, const std::string& path, const AnsiString& title,
                                 const std::string& imagesPrefix, Integer options,
                                 Integer backColor, Integer& imageCounter, TBackground* background,
                                 THtmlImageNames* imageNames) {
  // The links are switched on around the save, and the result is held in a variable so they go off
  // again whether or not the save succeeded. In a read-only editor both calls return without doing
  // anything.
  const bool links = (GetStateFlags() & kxesHotLinksOnSave) != 0;
  if (links) EnableHotLinks(false);
  const bool ok = TRichEditValue::SaveHTMLToStream(stream, path, title, imagesPrefix, options,
                                                   backColor, imageCounter, background, imageNames);
  if (links) DisableHotLinks();
  return ok;
}

bool TDocValue::SaveHTMLCssToStream(TStream& stream, const std::string& path,
                                    const AnsiString& title, const std::string& imagesPrefix,
                                    const AnsiString& extraCss,
                                    const std::string& externalCssName,
                                    const AnsiString& anchorPrefix, Integer options,
                                    Integer backColor, Integer& currentColor,
                                    Integer& imageCounter, Integer leftMargin, Integer topMargin,
                                    Integer rightMargin, Integer bottomMargin,
                                    TBackground* background, THtmlImageNames* imageNames) {
  const bool links = (GetStateFlags() & kxesHotLinksOnSave) != 0;
  if (links) EnableHotLinks(false);
  const bool ok = TRichEditValue::SaveHTMLCssToStream(
      stream, path, title, imagesPrefix, extraCss, externalCssName, anchorPrefix, options,
      backColor, currentColor, imageCounter, leftMargin, topMargin, rightMargin, bottomMargin,
      background, imageNames);
  if (links) DisableHotLinks();
  return ok;
}

bool TDocValue::SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly,
                                Integer level, Integer backColor, TRtfTables* tables,
                                double twipsPerPixel) {
  // A call with a level above 0 leaves the links as they are, so it cannot switch them off halfway
  // through the outer save.
  const bool links = level == 0 && (GetStateFlags() & kxesHotLinksOnSave) != 0;
  if (links) EnableHotLinks(false);
  const bool ok = TRichEditValue::SaveRTFToStream(stream, path, selectionOnly, level, backColor,
                                                  tables, twipsPerPixel);
  if (links) DisableHotLinks();
  return ok;
}

// The caret ---------------------------------------------------------------------------------------

Integer TDocValue::GetCurItemNo() {
  EnsureFirstItem();
  // While an item is being edited in place, it is the current item. The caret's line is tried
  // first because comparing one pointer is cheaper than searching the items.
  if (ActiveItem) {
    if (CurLine >= 0 && CurLine < Lines.Count() && GetItem(Lines[CurLine]->ItemNo) == ActiveItem)
      return Lines[CurLine]->ItemNo;
    return IndexOfItem(ActiveItem);
  }
  if (CurLine < 0 || CurLine >= Lines.Count()) return -1;
  return Lines[CurLine]->ItemNo;
}

Integer TDocValue::GetCurItemOffset() {
  // An item edited in place counts as having the caret after it.
  if (ActiveItem) return 1;
  if (CurLine < 0 || CurLine >= Lines.Count() || CurStop < 0 ||
      CurStop >= Integer(CaretStops.size()))
    return -1;
  // Turns an offset in the line into one in the item; both start at 1 for text. A line that begins
  // at item offset 11 with the caret at line offset 3 gives 11 + 3 - 1 = 13. CurLine and the stop
  // must name the same line here, which UpdateCaret sees to.
  const TCanvasLine* l = Lines[CurLine];
  const Integer off = CaretStops[size_t(CurStop)].Offset;
  return IsTextItem(l->ItemNo) ? l->Offset + off - 1 : off;
}

namespace {

// Whether the caret may stand on boundary B (0 .. character count) of a line's run: not inside a
// double-byte character, a surrogate pair or a combining sequence.
bool IsStopBoundary(const AnsiString& run, Integer b, bool wide) {
  // The end of the run is a boundary in both encodings. In UTF-16, boundary b looks at the unit at
  // byte 2 * b, low byte first. For the pair D83D DE00, boundary 1 reads DE00, a low surrogate,
  // and is refused, while 0 and 2 are accepted.
  if (!wide) return size_t(b) >= run.size() || IsAnsiCharStart(run, size_t(b));
  const size_t at = size_t(2 * b);
  if (at + 1 >= run.size()) return true;
  const WideChar c = WideChar(Byte(run[at]) | (Byte(run[at + 1]) << 8));
  const bool lowSurrogate = c >= 0xDC00 && c <= 0xDFFF;
  const bool combining = (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF) ||
                         (c >= 0xFE20 && c <= 0xFE2F);
  return !lowSurrogate && !combining;
}

}  // namespace

void TDocValue::AddStopsOfLine(Integer line, bool firstOfVisual) {
  const TCanvasLine* l = Lines[line];
  const Integer item = l->ItemNo;
  const bool text = IsTextItem(item);
  const bool rtl = GetParaBiDiMode(GetItemParaNo(item)) == kxbdRToL;
  // Side shifts the drawn caret: UpdateCaret places it at X + Side - 1, so 1 leaves it at X, 2
  // moves it one pixel right and 0 one pixel left. Stops are appended in text order, so X need not
  // grow from one to the next in right-to-left text.
  auto add = [&](Integer x, Integer offset, Integer side) {
    CaretStops.push_back(TCharXY{x, line, offset, side});
  };
  if (!text) {
    // Offset 0 gets a stop just on the first line of the visual line; further along, the end stop
    // of the line before already stands at that place. Right-to-left paragraphs swap the two
    // edges.
    if (firstOfVisual) {
      if (rtl) add(l->Left + l->Width, 0, 2);
      else add(l->Left, 0, 1);
    }
    if (rtl) add(l->Left, 1, 1);
    else add(l->Left + l->Width, 1, 2);
    return;
  }
  AnsiString run;
  const Integer flags = GetItemOptions(item) & kxRawUnicodeFlag;
  const bool wide = flags != 0;
  TCanvas* canvas = GetCanvas();
  if (l->Length > 0) {
    Lines.GetLineText(line, *items_, run);
    const Integer style = GetItemStyle(item);
    run = TransformStyledText(run, style);
    if (canvas && GetStyle()) {
      // The style must be on the canvas before measuring, as both the placement below and
      // RawTextFit measure with what the canvas holds.
      GetStyle()->ApplyStyle(*canvas, style, Byte(GetParaBiDiMode(GetItemParaNo(item))), false);
      // Caret placement: a UTF-16 run may be reordered, so every boundary stands in its visual
      // place, the line's two edges included. ANSI text is placed as it stands, where the
      // extents give the places (the placement counts a double-byte character as one and has no
      // place for its second byte). Boundary 0 of a line that continues the visual line has no
      // stop: the end stop of the line before stands there.
      std::vector<Integer> positions;
      // If the placement fails or returns fewer than Length + 1 positions, the code falls through
      // to the extents below. JustifyExtra is part of Width, so it is taken off for the call and
      // added to each position afterwards.
      if (GetItemBiDiMode(item) != kxbdNoEffect && wide &&
          GetTextCaretPositions(*canvas, run, positions, l->Width - l->JustifyExtra, flags) &&
          Integer(positions.size()) > l->Length) {
        for (Integer b = firstOfVisual ? 0 : 1; b <= l->Length; ++b)
          if (IsStopBoundary(run, b, wide))
            add(positions[size_t(b)] + l->Left + l->JustifyExtra, b + 1, 0);
        return;
      }
    }
  }
  // Extents: the line's start (not for an empty item), the width up to each inner boundary and
  // the line's end.
  if (firstOfVisual && !(l->Length == 0 && GetItemText(item).empty())) add(l->Left, 1, 1);
  if (l->Length > 0) {
    std::vector<Integer> extents;
    Integer fit = 0;
    // The limit is ten times the line width, and at least 10, so that the fit does not cut the run
    // short and leave inner boundaries without an extent.
    if (canvas) RawTextFit(*canvas, run, 10 * std::max(1, l->Width), flags, &extents, fit);
    for (Integer b = 1; b < l->Length; ++b) {
      if (!IsStopBoundary(run, b, wide)) continue;
      // extents[b - 1] is the width of the first b characters. With Left 20, no JustifyExtra and
      // extents[1] of 14, boundary 2 gets X 34 and offset 3. Where an extent is missing, for
      // example without a canvas, the line width stands in.
      const Integer w = size_t(b - 1) < extents.size() ? extents[size_t(b - 1)] : l->Width;
      add(w + l->Left + l->JustifyExtra, b + 1, 1);
    }
  }
  // Added for text of any length. An empty item has no start stop, so this is its single stop, at
  // offset 1.
  add(l->Left + l->Width, l->Length + 1, 1);
}

void TDocValue::BuildCaretStops(Integer nearStop) {
  CaretStops.clear();
  if (CurLine < 0 || CurLine >= Lines.Count()) {
    // A line past the end becomes -1, no caret, as after the document has shrunk; a negative line
    // stays as it is.
    CurLine = CurLine >= Lines.Count() ? -1 : CurLine;
    CurStop = -1;
    return;
  }
  CurStop = 100000;
  Integer first = CurLine, last = CurLine;
  GetWrappedLineRange(CurLine, first, last);
  // A marker line followed by other lines of its visual line gets no stops. A caret on it moves to
  // the line behind, and nearStop becomes negative (start offset 1 gives -1, 0 gives -2), which
  // selects the start of that line below. A marker alone in its visual line keeps its stops, so
  // the list is not left empty.
  if (GetItemStyle(Lines[first]->ItemNo) == kxsListMarker && first < last) {
    if (CurLine == first) {
      CurLine = first + 1;
      nearStop = GetLineStartOffset(CurLine) - 2;
    }
    ++first;
  }
  for (Integer i = first; i <= last; ++i) AddStopsOfLine(i, i == first);
  // The stop of the caret: the one whose boundary index is NearStop + 1 (a text line's stop at
  // offset o stands on boundary o - 1, a non-text line's on boundary o).
  const bool text = IsTextItem(Lines[CurLine]->ItemNo);
  auto boundary = [text](const TCharXY& st) { return text ? st.Offset - 1 : st.Offset; };
  // One pass notes the candidates: the first and last stop on the caret's line, the exact match,
  // the nearest one before it, and the last stop of the line above.
  const Integer wanted = nearStop + 1;
  Integer firstOnLine = -1, lastOnLine = -1, exact = -1, before = -1, prevLineEnd = -1;
  for (Integer s = 0; s < Integer(CaretStops.size()); ++s) {
    const TCharXY& st = CaretStops[size_t(s)];
    if (st.LineNo == CurLine - 1) prevLineEnd = s;
    if (st.LineNo != CurLine) continue;
    if (firstOnLine < 0) firstOnLine = s;
    lastOnLine = s;
    if (boundary(st) == wanted) exact = s;
    if (boundary(st) < wanted) before = s;
  }
  if (nearStop < 0) {
    // A caret at the start of a draw line that continues the visual line stands on the end stop
    // of the line before it.
    if (CurLine > first && prevLineEnd >= 0 &&
        (firstOnLine < 0 || boundary(CaretStops[size_t(firstOnLine)]) > 0))
      CurStop = prevLineEnd;
    else
      CurStop = firstOnLine;
  } else if (exact >= 0) {
    // A boundary that has no stop, such as the middle of a surrogate pair, falls back to the stop
    // before it: with stops on 0 and 2, a wanted 1 lands on 0. One past the end lands on the
    // line's last stop. If the line has no stop that early, the end of the line above serves.
    CurStop = exact;
  } else if (lastOnLine >= 0 && wanted > boundary(CaretStops[size_t(lastOnLine)])) {
    CurStop = lastOnLine;
  } else if (before >= 0) {
    CurStop = before;
  } else {
    CurStop = prevLineEnd >= 0 ? prevLineEnd : firstOnLine;
  }
  if (CurStop < 0) CurStop = 0;
}

void TDocValue::BuildCaretStopsAt(Integer lineOffset) {
  // Translates a line offset into nearStop, for which BuildCaretStops looks for boundary nearStop
  // + 1. Text offset 3 gives 1, so boundary 2, the stop with offset 3. Offset 1 of a non-text line
  // gives 0, so boundary 1, after the item. Start offsets, 1 for text and 0 otherwise, both give
  // -1.
  const bool text = CurLine >= 0 && CurLine < Lines.Count() && IsTextItem(Lines[CurLine]->ItemNo);
  BuildCaretStops(text ? lineOffset - 2 : lineOffset - 1);
}

bool TDocValue::IsCaretOnLastLine() {
  // The stops cover the caret's whole visual line, so this holds on any of its draw lines, not
  // just the last.
  return !CaretStops.empty() && CaretStops.back().LineNo == Lines.Count() - 1;
}

void TDocValue::SkipMarkerLine(bool forward, Integer& offset) {
  if (CurLine < 0 || CurLine >= Lines.Count()) return;
  if (GetItemStyle(Lines[CurLine]->ItemNo) != kxsListMarker) return;
  if ((forward || CurLine == 0) && CurLine + 1 < Lines.Count()) {
    ++CurLine;
    offset = GetLineStartOffset(CurLine);
  } else if (CurLine > 0) {
    --CurLine;
    offset = GetLineEndOffset(CurLine);
  }
}

void TDocValue::SetCaretAtItem(Integer item, Integer offset, bool scroll) {
  if (item < 0 || item >= ItemCount()) return;
  Integer line = -1, lineOffset = 0;
  ItemToLinePos(item, offset, lineOffset, line);
  // Tested before the selection is touched, so a position without a line leaves caret and
  // selection as they were.
  if (line < 0) return;
  ApplySelectionBounds(item, offset, item, offset);
  Deselect(nullptr, false);
  CurLine = line;
  BuildCaretStopsAt(lineOffset);
  UpdateCaret(scroll, false, true);
}

TPoint TDocValue::GetImeCaretPoint() {
  // The point is in window coordinates, the document position less the scroll offsets, with the
  // same X that UpdateCaret gives the caret. Without a valid stop it is 0, 0.
  if (CurLine < 0 || CurStop < 0 || CurStop >= Integer(CaretStops.size())) return TPoint{0, 0};
  const TCharXY& s = CaretStops[size_t(CurStop)];
  const TCanvasLine* l = Lines[s.LineNo];
  return TPoint{s.X + s.Side - GetHScrollPos() - 1, l->Top - GetVScrollPos() - 1};
}

void TDocValue::UpdateCaret(bool scroll, bool keepParaStyle, bool updateFrame) {
  // The caret is left alone during layout because the stops may refer to lines being replaced;
  // Format calls this again when it is done.
  if (State & kxdsFormatting) return;
  if (updateFrame) CheckZoomer();
  TCusPageWeaverPare* editor = GetEditor();
  const bool focused = editor && editor->HandleAllocated() && HasFocus();
  const HWND wnd = editor && editor->HandleAllocated() ? editor->GetHandle() : 0;
  // The system caret is hidden here while something else holds the input, and the return also
  // skips the styles, the scrolling and the caret notice below.
  if (ActiveItem || (editor && editor->GetInplaceEditor()) || (State & kxdsPaintAllSelected)) {
    if (CaretHeight != 0 && wnd) HideCaret(wnd);
    return;
  }
  Integer height = 0, x = 0;
  if (CurLine >= 0 && Lines.Count() > 0) {
    if (CurStop < 0 || CurStop >= Integer(CaretStops.size())) {
      CurLine = 0;
      Integer off = GetLineStartOffset(0);
      SkipMarkerLine(true, off);
      BuildCaretStops(-1);
    }
    if (CurStop >= 0 && CurStop < Integer(CaretStops.size())) {
      const TCharXY& s = CaretStops[size_t(CurStop)];
      // From here on CurLine is the line of the stop. It differs when BuildCaretStops chose the
      // end stop of the line above, and the item, styles and offset read later depend on the two
      // agreeing.
      CurLine = s.LineNo;
      height = std::min(Lines[CurLine]->Height, Integer(1000));
      x = s.X + s.Side - 1;
    }
  }
  // No caret while a picture or control is framed.
  const bool framed = ItemZoomer != nullptr;
  // A window system has one caret shared among windows, so it is destroyed just when this window
  // owns it.
  if ((CaretHeight != 0 || framed) && focused && CaretState().Owner == wnd) {
    HideCaret(wnd);
    DestroyCaret();
  }
  if (!framed && height != 0 && !DropCaret && (!EditorReadOnly() || (EditorOptions() & 0x40)) &&
      focused) {
    const TCanvasLine* l = Lines[CurLine];
    CreateCaret(wnd, 2, height);
    SetCaretPos(x - GetHScrollPos(), l->Top + l->Height - height - GetVScrollPos());
    SetCaretBlinkTime(700);
    ShowCaret(wnd);
  }
  if (!framed) CaretHeight = height;
  if (CurLine >= 0 && CurLine < Lines.Count()) {
    Integer item = Lines[CurLine]->ItemNo;
    if (!keepParaStyle) SetCurParaStyle(GetItemParaNo(item));
    TCusDocElement* it = GetItem(item);
    TCusDocElement* chosen = it->QueryFlag(3) ? it : nullptr;
    if (chosen != ChosenItem) {
      ChosenItem = chosen;
      RefreshHost();
    }
    // A backwards selection ending at the end of a draw line continued by the next takes the
    // next line's item.
    if (SelEndLine >= 0 && !IsSelectionForward() && SelEndLine + 1 < Lines.Count() &&
        SelEndOffset >= GetLineEndOffset(SelEndLine) && !StartsVisualLine(SelEndLine + 1))
      item = Lines[SelEndLine + 1]->ItemNo;
    it = GetItem(item);
    Integer style = ItemTextStyle(item);
    // Beside a table or a picture, typing makes text in the current style: that of the text it
    // goes next to, not of the text the caret was in before.
    if (style < 0) {
      const bool after = item == Lines[CurLine]->ItemNo && CurStop >= 0 &&
                         CurStop < Integer(CaretStops.size()) &&
                         CaretStops[size_t(CurStop)].Offset > 0;
      style = TextStyleBeside(item, after);
    }
    TFormat* sheet = GetStyle();
    if (style >= 0 && sheet) {
      auto isProtected = [&](Integer s) {
        const Integer r = ResolveStyleNo(s, it->ParaNo);
        return r >= 0 && r < sheet->kxTextFormats.Count() &&
               (sheet->kxTextFormats.GetItem(r)->Protection & doTrunIngOnTime);
      };
      // SavedTextStyle remembers the last unprotected style. When the caret enters protected text,
      // typing goes on in that style instead of taking on the protection. If the saved style is
      // protected too, the current style stays.
      if (isProtected(style)) {
        if (!isProtected(SavedTextStyle)) SetCurTextStyle(SavedTextStyle);
      } else {
        SetCurTextStyle(style);
        SavedTextStyle = style;
      }
    }
    if (it->QueryFlagEx(3, sheet) && !(EditorOptions() & 0x100)) {
      HoveredLinkId = it->JumpIndex;
      State |= kxdsLinkHighlighted;
    } else {
      State &= ~Cardinal(kxdsLinkHighlighted);
    }
    // A framed picture or control stays where the person scrolled it.
    if (scroll && !framed && CurStop >= 0 && CurStop < Integer(CaretStops.size()) &&
        !XorDrawMethod.Draw) {
      const TCanvasLine* l = Lines[CurLine];
      ScrollIntoView(x - 5, l->Top - 5, l->Height + 10, 10);
    }
  }
  // Sent last, so that handlers see the new styles, link state and scroll position.
  if (TCusPageWeaver* e = GetPageWeaver()) e->NotifyCaretChange();
}

Integer TDocValue::ItemTextStyle(Integer itemNo) {
  // Gives -1 for an item that has no text style to offer, which makes TextStyleBeside look
  // further. A non-text item offers one if it has a style number and flag 13.
  if (IsTextItem(itemNo)) return GetItem(itemNo)->StyleNo;
  TCusDocElement* it = GetItem(itemNo);
  return it->GetTextStyleNo() >= 0 && it->QueryFlag(13) ? it->GetTextStyleNo() : -1;
}

Integer TDocValue::TextStyleBeside(Integer itemNo, bool after) {
  // Walks from the item in one direction, within its paragraph or beyond.
  auto nearest = [&](Integer step, bool ownParagraph) {
    for (Integer i = itemNo + step; i >= 0 && i < ItemCount(); i += step) {
      // Going forward, the walk ends at an item that starts a new paragraph; going back, it ends
      // once the item just passed started one. From item 4 in a paragraph that begins at 3, item 3
      // is still looked at, but at 2 the test finds that 3 starts the paragraph and gives up.
      if (ownParagraph && ItemStartsParagraph(step > 0 ? i : i + 1)) return -1;
      const Integer style = ItemTextStyle(i);
      if (style >= 0) return style;
    }
    return -1;
  };
  const Integer side = after ? 1 : -1;
  // The side the caret is on comes first, then the other side, both inside the paragraph; after
  // that the same two without that limit.
  const std::pair<Integer, bool> order[] = {{side, true}, {-side, true}, {side, false}, {-side, false}};
  for (const auto& [step, ownParagraph] : order) {
    const Integer style = nearest(step, ownParagraph);
    if (style >= 0) return style;
  }
  return -1;
}

// Change notification and current styles ----------------------------------------------------------

void TDocValue::NotifyChange(bool clearRedo) {
  TCusPageWeaver* e = GetPageWeaver();
  // The modified state is set before DoChange, so its handlers already see the document as
  // changed.
  if (e) e->SetModified(true);
  if (!(State & kxdsKeepPendingTag)) FreePendingTag();
  if (e) e->DoChange(clearRedo);
}

void TDocValue::SetCurTextStyle(Integer styleNo) {
  if (TCusPageWeaver* e = GetPageWeaver()) e->SetCurTextStyle(styleNo);
  else CurTextStyle = styleNo;
}

void TDocValue::SetCurParaStyle(Integer paraNo) {
  if (TCusPageWeaver* e = GetPageWeaver()) e->SetCurParaStyle(paraNo);
  else CurParaStyle = paraNo;
}

void TDocValue::TakePendingTag() {
  const Integer item = GetCurItemNo();
  // The tag is taken just when the caret's item has the current text style; otherwise a pending
  // tag from earlier stays.
  if (item < 0 || GetItemStyle(item) != CurTextStyle) return;
  PendingTag = GetItemTag(item);
  HasPendingTag = true;
}

void TDocValue::FreePendingTag() {
  PendingTag = TkxTag();
  HasPendingTag = false;
}

// Hot links ---------------------------------------------------------------------------------------

void TDocValue::EnableHotLinks(bool force) {
  // Force overrides the read-only test but not the one for a table holding the mouse.
  if ((!force && EditorReadOnly()) || TableHoldsMouse()) return;
  SetStateFlags(GetStateFlags() | kxesHotLinks);
  ClearHotLinks();
  RebuildHotLinks();
  State &= ~Cardinal(kxdsLinkHighlighted);
  RefreshHost();
}

void TDocValue::DisableHotLinks() {
  if (EditorReadOnly() || TableHoldsMouse() || !(GetStateFlags() & kxesHotLinks)) return;
  ClearHotLinks();
  SetStateFlags(GetStateFlags() & ~Word(kxesHotLinks));
  State &= ~Cardinal(kxdsLinkHighlighted);
  UpdateCaret(false, true, false);
  RefreshHost();
}

void TDocValue::BeginDropCaret() {
  if (!(GetStateFlags() & kxesEditorBound)) return;
  // Begin and end calls must pair up: the object lives until the nesting count returns to 0, and
  // while it exists UpdateCaret creates no system caret.
  if (!DropCaret) DropCaret = std::make_unique<TKxDDropMousePos>();
  ++DropCaret->Nesting;
}

void TDocValue::EndDropCaret() {
  if (!(GetStateFlags() & kxesEditorBound) || !DropCaret) return;
  if (--DropCaret->Nesting <= 0) DropCaret.reset();
}

// Undo stacks -------------------------------------------------------------------------------------

TUndoInfor* TDocValue::GetActiveUndoList() {
  // Null means that nothing is to be recorded: no step is open, or the undo limit is 0. Callers
  // have to allow for it.
  if (RecordingMode == 1) return UndoList->Limit != 0 ? UndoList.get() : nullptr;
  if (RecordingMode == 2) return RedoList.get();
  return nullptr;
}

void TDocValue::EndInplaceEditing() {
  if (State & kxdsFinishingEdit) return;
  TValueStateScope clear(*this, kxdsFinishingEdit);
  if (ActiveItem) {
    ActiveItem->CancelEditing();
  } else if (auto* sub = GetActiveSubValue(); sub && sub != this) {
    const Integer host = dynamic_cast<TkxCusRichValue*>(sub)
                             ? static_cast<TkxCusRichValue*>(sub)->GetHostItemNo()
                             : -1;
    if (host >= 0 && host < ItemCount()) GetItem(host)->CancelEditing();
  }
}

bool TDocValue::BeginUndoStep(Byte kind, bool endInplaceEdit) {
  return BeginUndoStepEx(kind, std::string(), endInplaceEdit);
}

bool TDocValue::BeginUndoStepEx(Byte kind, const std::string& caption, bool endInplaceEdit) {
  // Done first, so that the caret position stored with the step is the one after the in-place edit
  // has closed.
  if (endInplaceEdit) EndInplaceEditing();
  const bool ok = UndoList->BeginStep(kind, caption, GetCurItemNo(), GetCurItemOffset());
  // A refused step sets the mode to 0, so changes that follow are not added to an older step.
  RecordingMode = ok ? 1 : 0;
  return ok;
}

bool TDocValue::BeginRedoStep(Byte kind, const std::string& caption) {
  const bool ok = RedoList->BeginStep(kind, caption, GetCurItemNo(), GetCurItemOffset());
  RecordingMode = ok ? 2 : 0;
  return ok;
}

void TDocValue::NestUndoGroup(bool enter) {
  if (enter) ++UndoList->GroupDepth;
  else --UndoList->GroupDepth;
}

// A step whose replay puts nothing on the other stack (a cell's history handed back to the
// cell's editor, which undoes its step there and keeps the redo in its own history) leaves no
// empty step there: a later redo (undo) would be spent on it, with the real steps left below.
bool TDocValue::UndoStep() {
  if (UndoList->Count() == 0) return false;
  UndoList->UndoLastStep(*this);
  RedoList->DropEmptyStep();
  return true;
}

bool TDocValue::RedoStep() {
  if (RedoList->Count() == 0) return false;
  RedoList->RedoLastStep(*this);
  UndoList->DropEmptyStep();
  return true;
}

void TDocValue::ReformatRange(Integer first, Integer last, Integer itemDelta, bool needFull) {
  if (!GetStyle() || !GetCanvas()) return;
  const Integer lineCount = Lines.Count();
  if (needFull || lineCount == 0 || ItemCount() == 0) {
    Format(true, true, 0, 0, false, nullptr, 0, true);
    return;
  }
  // The old lines carry the old item numbers: look them up before the items after the edit.
  first = std::clamp(first, 0, ItemCount() - 1);
  // The lines run in item order: the first line of an item at or after `first`, and the last
  // line of an item at or before the edit's last old item, are found by halving.
  auto firstLineAfter = [this, lineCount](auto before) {
    // Finds the first line for which the test fails, or lineCount if there is none. It relies on
    // the lines' item numbers not decreasing.
    Integer lo = 0, hi = lineCount;
    while (lo < hi) {
      const Integer mid = lo + (hi - lo) / 2;
      if (before(Lines[mid]->ItemNo)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  // The edit's last item is turned back into its old number, since the lines still carry those.
  // Inserting 3 items so that the edit covers 5 to 8 gives 8 - 3 = 5; removing 2 at item 5 gives 5
  // + 2 = 7, so the lines of old items 5 to 7 are replaced.
  const Integer bound = std::max(last - itemDelta, first);
  Integer firstLine = firstLineAfter([first](Integer item) { return item < first; });
  Integer lastLine = firstLineAfter([bound](Integer item) { return item <= bound; }) - 1;
  // Items added behind the last line have no line yet, so the last existing line is used; the next
  // test keeps the range from being empty.
  if (firstLine >= lineCount) firstLine = lineCount - 1;
  if (lastLine < firstLine) lastLine = firstLine;
  Integer a = firstLine, b = lastLine;
  // The last two arguments come in reverse, b before a; swapping them would turn the range passed
  // to ReformatParagraphs around.
  GetParaLineRange(firstLine, lastLine, b, a);
  ReformatParagraphs(a, b, itemDelta);
}

}  // namespace kx
