// Putting new content at the caret: one item, plain text with line ends and tabs, text files,
// native streams and RTF streams. InsertItemAtCaret decides where exactly an item goes relative
// to the caret (before or after a non-text item, into an empty text item, splitting a text item),
// which paragraph style it gets and how it treats list markers, insertion protection and keep
// checkpoints; everything it changes goes through the recorded primitives. The callers open the
// undo step (kind 2).
#include <algorithm>
#include <memory>

#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/model/ListMarker.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/ItemStart.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/text/PlainText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace kx {

// One piece of pasted text: a text run or a tab item, and what comes before it.
struct TPastePiece {
  AnsiString Text;  // ANSI bytes or raw UTF-16, as the source text
  bool IsTab = false;
  bool NewPara = false;    // a line end comes before it
  bool LineBreak = false;  // ... that only breaks the line (VT; U+2028 in UTF-16 text)
  bool PageBreak = false;  // ... after a form feed, where the document allows page breaks
};

namespace {

bool IsMarker(TDocValue& v, Integer item) {
  return item >= 0 && item < v.ItemCount() && v.GetItemStyle(item) == kxsListMarker;
}

bool HasKeep(const TCusDocElement* item) { return item->Checkpoint && item->Checkpoint->Persist; }

bool TagEmpty(const TkxTag& tag) { return !tag.HasString() && tag.AsInteger() == 0; }

// Cuts text at its line ends and (when tabs become items) at its tabs. CR, LF and a CR LF or LF
// CR pair end a paragraph, so does FF (and U+2029 in UTF-16 text); VT (and U+2028 in UTF-16
// text) ends a line inside the paragraph, in 8-bit text as in UTF-16. Empty pieces between two
// line ends still make items.
template <typename C>
std::vector<TPastePiece> CutPastedText(const std::basic_string<C>& text, bool wide, bool tabItems,
                                       bool pageBreaks, Integer spacesInTab) {
  std::vector<TPastePiece> pieces;
  auto raw = [&](size_t from, size_t to) {
    std::basic_string<C> part = text.substr(from, to - from);
    if (!tabItems && spacesInTab > 0) {
      std::basic_string<C> expanded;
      for (C ch : part) {
        if (ch == C('\t'))
          expanded.append(size_t(spacesInTab), C(' '));
        else
          expanded.push_back(ch);
      }
      part = expanded;
    }
    if constexpr (sizeof(C) == 1)
      return AnsiString(part);
    else
      return WideToRawString(part);
  };
  bool newPara = false, lineBreak = false, pageBreak = false;
  auto push = [&](TPastePiece p) {
    p.NewPara = newPara;
    p.LineBreak = lineBreak;
    p.PageBreak = pageBreak;
    newPara = lineBreak = pageBreak = false;
    pieces.push_back(std::move(p));
  };
  size_t start = 0;
  // One line, cut at its tabs where they are items; an empty line still makes an item.
  auto endLine = [&](size_t end) {
    bool lineHasItem = false;
    TDocValue::ForEachTabRun(
        std::basic_string_view<C>(text).substr(start, end - start), tabItems,
        [&](size_t from, size_t to, bool last) {
          if (to > from || (last && !lineHasItem)) {
            TPastePiece p;
            p.Text = raw(start + from, start + to);
            push(std::move(p));
            lineHasItem = true;
          }
        },
        [&] {
          TPastePiece tab;
          tab.IsTab = true;
          push(std::move(tab));
          lineHasItem = true;
        });
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = char16_t(std::make_unsigned_t<C>(text[i]));
    const bool paraEnd = c == u'\r' || c == u'\n' || c == u'\f' || (wide && c == 0x2029);
    const bool lineEnd = c == 0x0B || (wide && c == 0x2028);
    if (paraEnd || lineEnd) {
      endLine(i);
      if ((c == u'\r' || c == u'\n') && i + 1 < text.size()) {
        const auto d = char16_t(std::make_unsigned_t<C>(text[i + 1]));
        if ((d == u'\r' || d == u'\n') && d != c) ++i;
      }
      newPara = true;
      lineBreak = lineEnd;
      pageBreak = c == u'\f' && pageBreaks;
      start = i + 1;
    }
  }
  endLine(text.size());
  return pieces;
}

}  // namespace

// Making text items -------------------------------------------------------------------------------

TCusDocElement* TDocValue::MakeTextItem(const TkxTag& tag, Integer paraNo, bool lineBreak,
                                        bool continues, Integer styleNo) {
  TCusDocElement* item = CreateDocItem(styleNo, this);
  item->ParaNo = paraNo;
  item->Tag = tag;
  if (StyleIsUnicode(styleNo, paraNo)) item->ItemOptions |= kxioUnicode;
  if (continues)
    item->SetContinuesPrev(true);
  else if (lineBreak)
    item->SetLineBreakBefore(true);
  return item;
}

TCusDocElement* TDocValue::MakeTextItemLike(const TkxTag& tag, const TCusDocElement& like,
                                            bool lineBreak, bool continues) {
  TCusDocElement* item = CreateDocItem(like.StyleNo, this);
  item->AssignItem(like);
  item->Checkpoint = nullptr;
  item->ItemOptions = 0;
  if (StyleIsUnicode(like.StyleNo, like.ParaNo)) item->ItemOptions |= kxioUnicode;
  item->Tag = tag;
  if (continues)
    item->SetContinuesPrev(true);
  else if (lineBreak)
    item->SetLineBreakBefore(true);
  return item;
}

TCusDocElement* TDocValue::CloneTextItemShell(const TCusDocElement& source) {
  TCusDocElement* item = CreateDocItem(source.StyleNo, this);
  item->AssignItem(source);
  item->Checkpoint = nullptr;
  item->ItemOptions = Byte(source.ItemOptions & (kxioSameAsPrev | kxioUnicode));
  item->Tag = StrDupIf(source.Tag, StringTags());
  return item;
}

void TDocValue::InsertTextItem(const AnsiString& text, Integer index, bool& needFull,
                               bool lineBreak, bool continues, Integer styleNo, Integer paraNo,
                               const TkxTag& tag) {
  AnsiString t = text;
  InsertItem(index, t, needFull, false, MakeTextItem(tag, paraNo, lineBreak, continues, styleNo));
}

void TDocValue::InsertTextItemLike(const AnsiString& text, Integer index, bool& needFull,
                                   bool lineBreak, bool continues, const TCusDocElement& like,
                                   const TkxTag& tag) {
  AnsiString t = text;
  InsertItem(index, t, needFull, false, MakeTextItemLike(tag, like, lineBreak, continues));
}

void TDocValue::InsertEmptyTextItem(Integer index, const TkxTag& tag, bool lineBreak,
                                    bool continues, Integer styleNo, Integer paraNo) {
  bool nf = false;
  InsertTextItem(AnsiString(), index, nf, lineBreak, continues, styleNo, paraNo, tag);
}

void TDocValue::ContinueNumbering(TFlager& marker, Integer itemNo, Integer& continuedList) {
  TFormat* sheet = GetStyle();
  const Integer prevParaEnd = GetParaFirstItem(itemNo) - 1;
  Integer list = -1, level = 0, from = 1;
  bool useStart = false;
  if (!sheet || prevParaEnd < 0 || GetListMarkerInfo(prevParaEnd, list, level, from, useStart) < 0)
    return;
  const Integer count = sheet->kxListFormats.Count();
  if (list < 0 || list >= count || marker.ListNo < 0 || marker.ListNo >= count) return;
  TCusDataList* a = sheet->kxListFormats.GetItem(list);
  TCusDataList* b = sheet->kxListFormats.GetItem(marker.ListNo);
  if (a->HasCounters() && b->HasCounters() && a->IsEqual(b, true, true)) {
    marker.ListNo = list;
    continuedList = list;
  }
}

Integer TDocValue::ResolvedCurTextStyle() { return ResolveStyleNo(CurTextStyle, CurParaStyle); }

// One item at the caret ---------------------------------------------------------------------------

bool TDocValue::InsertItemAtCaret(TCusDocElement*& item, AnsiString& text, bool inheritTag,
                                  Integer& itemNo, Integer& countDelta, bool& needFull,
                                  Integer& continuedList) {
  std::unique_ptr<TCusDocElement> guard(item);
  needFull = false;
  itemNo = -1;
  continuedList = -1;
  TFormat* sheet = GetStyle();
  auto refuse = [&] {
    // A new item's checkpoint (a stream reader attaches the one before it) is not linked into
    // the document yet: it goes with the refused item.
    FreeCheckpoint(item->Checkpoint, false, false);
    guard.reset();
    item = nullptr;
    return false;
  };
  const bool wholeLine = item->QueryFlag(0);
  const bool isMarker = item->StyleNo == kxsListMarker;
  const bool isText = item->StyleNo >= 0;
  const bool keep = HasKeep(item);
  // 1. The item's own paragraph style, given to its whole paragraph at the end.
  Integer p = item->GetContinuesPrev() ? -1 : item->ParaNo;
  if (!sheet || p < 0 || p >= sheet->kxSegFormats.Count()) p = -1;
  bool nf = false;
  auto add = [&](bool f) { needFull = needFull || f; };
  // Without draw lines: a paragraph at the end.
  if (Lines.Count() == 0 || ItemCount() == 0 || GetCurItemNo() < 0) {
    item->ItemOptions &= Byte(~(kxioSameAsPrev | kxioBR));
    item->ParaNo = CurParaStyle;
    if (ParaHasOption(CurParaStyle, saNoE)) return refuse();
    itemNo = ItemCount();
    InsertItem(itemNo, text, nf, false, guard.release());
    add(nf);
    item = GetItem(itemNo);
    return true;
  }
  const Integer c = GetCurItemNo(), q = GetCurItemOffset();
  // 2, 3. Placement defaults.
  const bool startsPara = wholeLine || keep || isMarker;
  const Integer paraOfC = GetItemParaNo(c);
  if (startsPara) {
    item->ItemOptions &= Byte(~(kxioSameAsPrev | kxioBR));
    item->ParaNo = CurParaStyle;
  } else {
    item->SetContinuesPrev(true);
    item->ParaNo = paraOfC;
  }
  if (ParaHasOption(item->ParaNo, saNoE)) return refuse();
  // 4. The pending tag.
  if (inheritTag && isText && item->StyleNo == CurTextStyle && TagEmpty(item->Tag) && HasPendingTag)
    item->Tag = StrDupIf(PendingTag, StringTags());
  auto inheritFrom = [&](Integer from) {
    if (inheritTag && isText && TagEmpty(item->Tag) && GetItem(from)->StyleNo == item->StyleNo)
      item->Tag = StrDupIf(GetItemTag(from), StringTags());
  };
  auto continueLine = [&] {
    item->SetContinuesPrev(true);
    item->ParaNo = paraOfC;
  };
  auto startParagraph = [&] {
    item->ItemOptions &= Byte(~(kxioSameAsPrev | kxioBR));
    if (!wholeLine && !isMarker && !keep) item->ParaNo = CurParaStyle;
  };
  // 5. By the caret's place.
  Integer index = -1;
  bool takeOver = false;  // the item takes C's paragraph start; C continues the item's line
  bool replaced = false;  // the item took the place of the empty text item C
  if (!IsTextItem(c)) {
    if (isMarker) return refuse();
    if (q >= 1) {
      index = c + 1;
      if (wholeLine || GetItem(c)->QueryFlag(0))
        startParagraph();
      else
        continueLine();
    } else {
      index = c;
      TCusDocElement* ci = GetItem(c);
      if (ci->GetContinuesPrev() && IsMarker(*this, c - 1) &&
          (wholeLine || (keep && HasKeep(GetItem(c - 1))))) {
        // A whole-line item never stands on the marker's line: an empty text item holds it.
        InsertEmptyTextItem(c, TkxTag(), false, true, CurTextStyle, paraOfC);
        ++countDelta;
        index = c + 1;
        startParagraph();
      } else if (wholeLine) {
        startParagraph();
      } else if (!ci->GetContinuesPrev()) {
        takeOver = true;
      } else {
        continueLine();
      }
    }
  } else if (GetItemTextLength(c) == 0) {
    if (IsInsertAfterItemProtected(c - 1, false) || IsInsertAfterItemProtected(c, false))
      return refuse();
    if (IsMarker(*this, c - 1) && (wholeLine || (keep && ParaHasKeepCheckpoint(c)))) {
      index = c + 1;
      startParagraph();
    } else {
      // C is replaced: the item takes its paragraph start, its breaks and the current paragraph
      // style; a new list marker also takes the place of a marker before C.
      replaced = true;
      Integer victim = c;
      TCusDocElement* old = GetItem(c);
      Byte lineOptions = Byte(old->ItemOptions & (kxioSameAsPrev | kxioBR | kxioPageBreakBefore));
      const Integer oldPara = old->ParaNo;
      if (isMarker) {
        ContinueNumbering(*static_cast<TFlager*>(item), c, continuedList);
        if (IsMarker(*this, c - 1)) {
          lineOptions = Byte(GetItem(c - 1)->ItemOptions & (kxioBR | kxioPageBreakBefore));
          DeleteItem(c - 1, nf);
          add(nf);
          --countDelta;
          victim = c - 1;
        }
        lineOptions &= Byte(~kxioSameAsPrev);
      }
      if (wholeLine) lineOptions &= Byte(~(kxioSameAsPrev | kxioBR));
      if (lineOptions & kxioSameAsPrev)
        item->ParaNo = oldPara;
      else if (!keep)
        item->ParaNo = CurParaStyle;
      item->ItemOptions = Byte((item->ItemOptions & kxioUnicode) | lineOptions);
      TkxExamFlag* kept = nullptr;
      if (GetItem(victim)->Checkpoint && !item->Checkpoint) {
        kept = CloneExamFlag(*GetItem(victim)->Checkpoint, StringTags());
        RemoveCheckpoint(victim);
      }
      DeleteItem(victim, nf);
      add(nf);
      --countDelta;
      index = victim;
      InsertItem(index, text, nf, false, guard.release());
      add(nf);
      if (kept) AddCheckpoint(index, kept);
    }
  } else {
    if (isMarker) return refuse();
    const Integer end = ItemEndPos(c);
    const bool afterMarkerStart =
        q <= 1 && IsMarker(*this, c - 1) && (wholeLine || (keep && ParaHasKeepCheckpoint(c)));
    if (q >= end || afterMarkerStart) {
      if (IsInsertAfterItemProtected(c, false)) return refuse();
      index = c + 1;
      if (wholeLine)
        startParagraph();
      else
        continueLine();
      inheritFrom(c);
    } else if (q > 1) {
      if (IsItemProtected(c, doTexting)) {
        Beep();
        return refuse();
      }
      // C is split at Q: the cut-off characters continue the line after the new item.
      const Integer flags = GetItemOptions(c);
      const AnsiString rest = RawTextCopy(GetItemText(c), q, end - q, flags);
      DeleteText(c, q, -1);
      TCusDocElement* right = CloneTextItemShell(*GetItem(c));
      right->ItemOptions = Byte((right->ItemOptions & kxioUnicode) | kxioSameAsPrev);
      right->ParaNo = paraOfC;
      AnsiString restText = rest;
      InsertItem(c + 1, restText, nf, false, right);
      add(nf);
      ++countDelta;
      index = c + 1;
      if (wholeLine)
        startParagraph();
      else
        continueLine();
      inheritFrom(c);
    } else {
      if (IsInsertAfterItemProtected(c - 1, false)) return refuse();
      index = c;
      if (wholeLine)
        startParagraph();
      else if (!GetItem(c)->GetContinuesPrev())
        takeOver = true;
      else
        continueLine();
      inheritFrom(c);
    }
  }
  if (replaced) {
  } else if (takeOver) {
    TCusDocElement* old = GetItem(index);
    item->ItemOptions = Byte((item->ItemOptions & kxioUnicode) |
                             (old->ItemOptions & (kxioBR | kxioPageBreakBefore)));
    if (!keep) item->ParaNo = old->ParaNo;
    InsertItem(index, text, nf, false, guard.release());
    add(nf);
    SetContinuesLine(index + 1, true, nf, -1);
    add(nf);
  } else {
    InsertItem(index, text, nf, false, guard.release());
    add(nf);
  }
  itemNo = index;
  item = GetItem(index);
  // 6. Around the new item.
  if (IsMarker(*this, itemNo - 1) && !item->QueryFlag(0) && !item->GetContinuesPrev() &&
      !isMarker) {
    SetContinuesLine(itemNo, true, nf, -1);
    add(nf);
  }
  if (wholeLine && itemNo + 1 < ItemCount() && GetItem(itemNo + 1)->GetContinuesPrev()) {
    SetContinuesLine(itemNo + 1, false, nf, GetItemParaNo(itemNo + 1));
    add(nf);
  }
  if (item->StyleNo == kxsBreak && item->ParaNo != 0) {
    SetParaRange(itemNo, itemNo, nf, 0);
    add(nf);
  }
  // 7. A keep checkpoint of the follower moves onto the item; the paragraph takes P. A table
  // keeps its own paragraph style (its indent and alignment, as a stream reader gave them); a
  // rule stays in paragraph style 0.
  if (itemNo + 1 < ItemCount() && HasKeepCheckpoint(itemNo + 1) &&
      GetItem(itemNo + 1)->GetContinuesPrev())
    RescueKeepCheckpoint(itemNo + 1, true);
  if (p >= 0 && p != GetItemParaNo(itemNo) && item->StyleNo != kxsBreak) {
    Integer a = 0, b = 0;
    GetParaBounds(itemNo, itemNo, a, b);
    SetParaRange(a, b, nf, p);
    add(nf);
  }
  if (itemNo + 1 < ItemCount() && HasKeepCheckpoint(itemNo + 1) &&
      GetItem(itemNo + 1)->GetContinuesPrev()) {
    SetContinuesLine(itemNo + 1, false, nf, GetItemParaNo(itemNo + 1));
    add(nf);
  }
  return true;
}

bool TDocValue::InsertItemAndFormat(TCusDocElement* item, AnsiString& text, bool inheritTag,
                                    bool caretBefore) {
  if (item->StyleNo != kxsBreak && !HasKeep(item)) item->ParaNo = CurParaStyle;
  if (ActiveItem) {
    delete item;
    Beep();
    return false;
  }
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  Integer itemNo = -1, delta = 1, continued = -1;
  bool needFull = false;
  if (!InsertItemAtCaret(item, text, inheritTag, itemNo, delta, needFull, continued)) {
    Beep();
    return false;
  }
  needFull = needFull || GetItemParaMinWidth(itemNo) > MinTextWidth;
  ReformatAfterEdit(needFull, firstLine, delta, lastLine);
  if (caretBefore)
    PlaceCaret(itemNo, StartOffset(*this, itemNo));
  else
    PlaceCaret(itemNo, ItemEndPos(itemNo));
  return true;
}

bool TDocValue::InsertNewTextItem(AnsiString& text, Integer styleNo, bool inheritTag,
                                  bool caretBefore) {
  const Integer para = CurParaStyle;
  TCusDocElement* item = MakeTextItem(TkxTag(), para, false, false, styleNo);
  if (StyleIsUnicode(ResolveStyleNo(styleNo, para), para))
    item->ItemOptions |= kxioUnicode;
  else
    item->ItemOptions &= Byte(~kxioUnicode);
  return InsertItemAndFormat(item, text, inheritTag, caretBefore);
}

// Joins after an insertion
// --------------------------------------------------------------------------

void TDocValue::JoinInsertedRange(Integer first, Integer& last, Integer& endOffset) {
  bool nf = false;
  // 1. The last inserted item and the one after it.
  if (last + 1 < ItemCount()) {
    if (CanJoinItems(last, GetItem(last), false, GetItem(last + 1))) {
      JoinWithNext(last);
    } else if (GetItem(last)->QueryFlag(0) && GetItem(last + 1)->GetContinuesPrev()) {
      SetContinuesLine(last + 1, false, nf, GetItemParaNo(last + 1));
    }
  }
  // 2. From the end: sub-documents, then each item with the one before it.
  bool growing = true;
  for (Integer c = last; c >= first + 1; --c) {
    JoinItemsInSubData(c);
    if (CanJoinItems(c - 1, GetItem(c - 1), false, GetItem(c))) {
      if (growing && c == last) {
        endOffset += GetItemTextLength(c - 1);
        last = c - 1;
      } else {
        --last;
      }
      JoinWithNext(c - 1);
    } else {
      growing = false;
    }
  }
  // 3. The first item with the one before it.
  JoinItemsInSubData(first);
  if (first > 0 && CanJoinItems(first - 1, GetItem(first - 1), false, GetItem(first))) {
    if (growing && last == first) {
      endOffset += GetItemTextLength(first - 1);
      last = first - 1;
    } else {
      --last;
    }
    JoinWithNext(first - 1);
  } else if (first < ItemCount() && IsTextItem(first) && GetItemTextLength(first) == 0 &&
             GetItem(first)->GetContinuesPrev() && !IsMarker(*this, first - 1) && last > first) {
    DeleteItem(first, nf);
    --last;
  }
}

// A list marker is never left without an item on its line, as a document read from a stream gives
// it one (TkxCustomValue::AddItemCore): a stream that ends right after a marker, or a marker before
// a paragraph start, would otherwise be read back with an item more than the editor holds, and
// an editor opened on the stored document later (a cell's editor that an undo opens) would find
// the items of its undo records one place off.
void TDocValue::FillMarkerLines(Integer first, Integer& last, Integer& endOffset) {
  for (Integer i = std::max<Integer>(first - 1, 0); i <= last && i < ItemCount(); ++i) {
    if (!IsMarker(*this, i) || (i + 1 < ItemCount() && GetItem(i + 1)->GetContinuesPrev()))
      continue;
    InsertEmptyTextItem(i + 1, TkxTag(), false, true, CurTextStyle, GetItemParaNo(i));
    if (i == last) {
      // The caret goes after the marker, into its line's new item.
      last = i + 1;
      endOffset = ItemEndPos(last);
    } else {
      ++last;
    }
  }
}

// Plain text --------------------------------------------------------------------------------------

bool TDocValue::InsertTextPieces(std::vector<TPastePiece> pieces, bool wide, bool inheritTag,
                                 bool caretAtStart) {
  if (pieces.empty()) return true;
  TFormat* sheet = GetStyle();
  if (!sheet) return false;
  const Integer style = CurTextStyle;
  const Integer para = CurParaStyle;
  const Integer resolved = ResolveStyleNo(style, para);
  const bool unicodeStyle = StyleIsUnicode(resolved, para);
  const Integer codePage = GetStyleCodePage(resolved);
  auto toStorage = [&](const AnsiString& t) -> AnsiString {
    if (wide == unicodeStyle) return t;
    return wide ? RawUnicodeToAnsi(codePage, t) : AnsiToRawUnicode(codePage, t);
  };
  auto makeItem = [&](const TPastePiece& piece) -> TCusDocElement* {
    if (piece.IsTab) return NewTabItem(style, para);
    return MakeTextItem(TkxTag(), para, false, false, style);
  };
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  const Integer before = ItemCount();
  // The first piece goes in at the caret, with its records.
  TCusDocElement* first = makeItem(pieces.front());
  first->ParaNo = para;
  AnsiString firstText = pieces.front().IsTab ? AnsiString() : toStorage(pieces.front().Text);
  Integer f = -1, delta = 1, continued = -1;
  bool needFull = false;
  if (ActiveItem ||
      !InsertItemAtCaret(first, firstText, inheritTag, f, delta, needFull, continued)) {
    Beep();
    return false;
  }
  // The marker of the paragraph that took the first piece goes on every new paragraph.
  Integer markerList = -1, markerLevel = 0, markerFrom = 1;
  bool markerUseStart = false;
  const Integer marker = GetListMarkerInfo(f, markerList, markerLevel, markerFrom, markerUseStart);
  // The rest go in right after, without records; they are recorded at once below.
  Integer at = f;
  for (size_t k = 1; k < pieces.size(); ++k) {
    const TPastePiece& piece = pieces[k];
    TCusDocElement* item = makeItem(piece);
    if (piece.NewPara) {
      if (piece.LineBreak) {
        item->SetLineBreakBefore(true);
      } else {
        item->ItemOptions &= Byte(~(kxioSameAsPrev | kxioBR));
        if (piece.PageBreak) item->SetPageBreakBefore(true);
        if (marker >= 0) {
          bool nf = false;
          if (CopyListMarker(marker, at + 1, false, nf)) {
            ++at;
            item->SetContinuesPrev(true);
            item->ParaNo = GetItemParaNo(at);
          }
        }
      }
    } else {
      item->SetContinuesPrev(true);
      item->ParaNo = GetItemParaNo(at);
    }
    AnsiString t = piece.IsTab ? AnsiString() : toStorage(piece.Text);
    ++at;
    item->BeforeInsert(this, t);
    items_->InsertObject(at, t, item);
    item->AfterInsert(this, at);
    AddMarkerToList(at);
    item->UpdatePalette(GetPaletteMode(), false, GetPalette(), GetLogPalette());
  }
  Integer last = at;
  bool nf = false;
  if (last > f) {
    TkxUndoEles* rec = RecordItemsInserted(f + 1, last - f);
    FinishInsertedItems(f + 1, last - f, nf, rec);
    needFull = needFull || nf;
  }
  Integer endOffset = ItemEndPos(last);
  // The last piece with what follows it; the first with what precedes it.
  Integer caretItem = f, caretOffset = StartOffset(*this, f);
  if (last + 1 < ItemCount() && CanJoinItems(last, GetItem(last), false, GetItem(last + 1)))
    JoinWithNext(last);
  if (f > 0 && CanJoinItems(f - 1, GetItem(f - 1), false, GetItem(f))) {
    caretOffset = ItemEndPos(f - 1);
    if (last == f) endOffset += GetItemTextLength(f - 1);
    JoinWithNext(f - 1);
    --f;
    --last;
    caretItem = f;
  }
  needFull = needFull || GetRangeMinWidth(f, last) > MinTextWidth;
  const bool full = needFull;
  ReformatAfterEdit(needFull, firstLine, ItemCount() - before, lastLine);
  if (caretAtStart)
    PlaceCaret(caretItem, caretOffset);
  else
    PlaceCaret(last, endOffset);
  if (!full && marker >= 0) RenumberListsFrom(f, last);
  return true;
}

bool TDocValue::InsertPlainText(const AnsiString& source, bool inheritTag, bool caretAtStart) {
  // Pasted, dropped or typed text as a document holds it (no control but tab and the line ends).
  AnsiString text = source;
  DropNonDocumentBytes(text);
  if (text.empty()) return true;
  TFormat* sheet = GetStyle();
  if (!sheet) return false;
  return InsertTextPieces(
      CutPastedText(text, false, TabsAsItems(), AllowsTables(), sheet->SpacesInTab), false,
      inheritTag, caretAtStart);
}

bool TDocValue::InsertUnicodeText(const AnsiString& raw, bool inheritTag, bool caretAtStart) {
  RaiseIfOddLength(raw);
  TFormat* sheet = GetStyle();
  if (!sheet) return false;
  WideString w = RawToWideString(raw);
  if (!w.empty()) {
    WideChar* buffer = w.data();
    Integer count = Integer(w.size());
    SkipByteOrderMark(buffer, count);
    w = WideString(buffer, size_t(count));
  }
  DropNonDocumentChars(w);
  if (w.empty()) return true;
  return InsertTextPieces(
      CutPastedText(w, true, TabsAsItems(), AllowsTables(), sheet->SpacesInTab), true,
      inheritTag, caretAtStart);
}

bool TDocValue::InsertTextStream(TStream& stream, bool oemText, bool inheritTag) {
  try {
    const Int64 left = stream.Remaining();
    if (left <= 0) return true;
    if (left > Int64(INT_MAX)) return false;
    AnsiString text(size_t(left), '\0');
    stream.ReadBuffer(text.data(), Integer(left));
    if (oemText) text = OemToAnsi(text);
    InsertPlainText(text, inheritTag, false);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TDocValue::InsertTextFile(const std::string& fileName, bool oemText, bool inheritTag) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    return false;
  }
  return InsertTextStream(*file, oemText, inheritTag);
}

// Streams -----------------------------------------------------------------------------------------

bool TDocValue::InsertItemAt(Integer& index, AnsiString& text, TCusDocElement* item,
                             Integer& replacedList) {
  if (!streamAtCaret_) return TRichEditValue::InsertItemAt(index, text, item, replacedList);
  // The first item a stream reader inserts goes in at the caret; a list marker that continues
  // the list before the caret reports that list, so the reader gives the stream's further
  // markers of its list the same one.
  streamAtCaret_ = false;
  Integer itemNo = -1, delta = 1;
  bool needFull = false;
  replacedList = -1;
  const bool marker = item->StyleNo == kxsListMarker;
  if (!InsertItemAtCaret(item, text, false, itemNo, delta, needFull, replacedList)) {
    // A list marker may not stand inside a paragraph (a block copied from inside a list
    // paragraph starts with its marker): it is left out, and the stream's next item goes in at
    // the caret in its place.
    if (marker) {
      streamAtCaret_ = true;
      return false;
    }
    Beep();
    return false;
  }
  StreamInserted = 1;
  streamFirst_ = itemNo;
  streamDelta_ = delta;
  streamNeedFull_ = needFull;
  index = itemNo;
  return true;
}

Integer TDocValue::StreamInsertIndex() {
  const Integer c = GetCurItemNo(), q = GetCurItemOffset();
  if (c < 0) return ItemCount();
  if (IsTextItem(c)) return q >= ItemEndPos(c) ? c + 1 : c;
  return q >= 1 ? c + 1 : c;
}

bool TDocValue::FinishStreamInsert(bool ok, bool incomplete, const TStreamStart& start) {
  const Integer before = start.Before, insertIndex = start.Index;
  if (!StreamInserted) {
    // Nothing came in at the caret: whatever a reader put into the document without the caret
    // goes out again, so that the document and its undo agree.
    const Integer extra = ItemCount() - before;
    if (extra > 0 && insertIndex >= 0 && insertIndex + extra <= ItemCount())
      DeleteItems(insertIndex, extra);
    if (!ok || incomplete || extra != 0) {
      Format(true, true, 0, 0, false, nullptr, 0, true);
      RefreshHost();
      Beep();
    }
    return false;
  }
  // What the reader inserted after the first item is recorded now, also when the reading stopped
  // early: the undo step then takes out exactly what came in.
  Integer f = streamFirst_;
  Integer last = f + (ItemCount() - before - streamDelta_);
  last = std::clamp(last, f, ItemCount() - 1);
  bool needFull = streamNeedFull_, nf = false;
  if (last > f) {
    TkxUndoEles* rec = RecordItemsInserted(f + 1, last - f);
    FinishInsertedItems(f + 1, last - f, nf, rec);
    needFull = needFull || nf;
  }
  needFull = needFull || GetRangeMinWidth(f, last) > MinTextWidth;
  Integer endOffset = ItemEndPos(last);
  JoinInsertedRange(f, last, endOffset);
  FillMarkerLines(f, last, endOffset);
  f = std::min(f, last);
  const bool full = needFull;
  ReformatAfterEdit(needFull, start.FirstLine, ItemCount() - before, start.LastLine);
  PlaceCaret(last, endOffset);
  if (!full) RenumberListsFrom(f, last);
  if (!ok || incomplete) Beep();
  return ok && !incomplete;
}

TDocValue::TStreamStart TDocValue::BeginStreamInsert() {
  EnsureFirstItem();
  TStreamStart start;
  start.Index = StreamInsertIndex();
  BeginUndoStep(kxukInsert, true);
  GetCaretParaLines(start.FirstLine, start.LastLine);
  start.Before = ItemCount();
  StreamInserted = 0;
  StreamReadWhole = false;
  return start;
}

bool TDocValue::InsertNativeStream(TStream& stream) {
  const TStreamStart start = BeginStreamInsert();
  Integer index = start.Index;
  TCusPageWeaverPare* editor = GetEditor();
  TColor color = editor ? editor->GetColor() : clNone;
  TStreamInsert params;
  params.InsertMode = true;
  params.BackgroundColor = &color;
  bool ok = false;
  streamAtCaret_ = true;
  try {
    ok = kx::InsertFromStream(*this, stream, index, params);
  } catch (const Exception&) {
    ok = false;
  }
  streamAtCaret_ = false;
  StreamReadWhole = ok && !params.Incomplete;
  if (ok && StreamInserted && editor) editor->SetColor(color);
  return FinishStreamInsert(ok, params.Incomplete, start);
}

bool TDocValue::InsertRtfStream(TStream& stream) {
  if (stream.Remaining() <= 0) return true;
  TWordSOpener* reader = GetRtfReader();
  if (!reader) return false;
  const TStreamStart start = BeginStreamInsert();
  Integer index = start.Index;
  streamAtCaret_ = true;
  const Integer result = reader->InsertFromStream(stream, this, index);
  streamAtCaret_ = false;
  if (index < 0) StreamInserted = 0;
  return FinishStreamInsert(result == 0, reader->Incomplete, start);
}

}  // namespace kx
