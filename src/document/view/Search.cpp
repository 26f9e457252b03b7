// Text search: from the caret (or the visible part) down or up, optionally matching case and
// whole words, through nested documents, selecting the match. The needle is UTF-16. UTF-16 items
// are searched as UTF-16; an ANSI item is searched in its bytes with the needle in the item's code
// page, and only when that code page holds every character of the needle: a character without an
// ANSI form never turns into a "#" that a "#" would match, nor a "#" into a character.
#include <algorithm>
#include <map>
#include <optional>

#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

WideString UpperWideText(const WideString& text) {
  WideString whole = Utf8ToWide(AnsiUpperCase(WideToUtf8(text)));
  if (whole.size() == text.size()) return whole;
  // Some character changed its length: map each one alone, keeping those that would.
  WideString r = text;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i] >= 0xD800 && r[i] < 0xE000) continue;
    WideString one = Utf8ToWide(AnsiUpperCase(WideToUtf8(std::u16string_view(&r[i], 1))));
    if (one.size() == 1) r[i] = one[0];
  }
  return r;
}

}  // namespace

Integer TkxCusRichValue::FindInText(const AnsiString& needle, const AnsiString& text,
                                    bool wholeWord, Integer itemOptions) {
  const bool unicode = itemOptions & kxioUnicode;
  const size_t unit = unicode ? 2 : 1;
  if (needle.empty() || needle.size() > text.size() || needle.size() % unit) return 0;
  const Integer needleChars = Integer(needle.size() / unit);
  const Integer textChars = Integer(text.size() / unit);
  size_t from = 0;
  while (true) {
    size_t at = text.find(needle, from);
    if (at == AnsiString::npos) return 0;
    from = at + 1;
    // A match starts at a character: an even byte of UTF-16, never a trail byte of ANSI.
    if (unicode ? (at % 2 != 0) : !IsAnsiCharStart(text, at)) continue;
    const Integer pos = Integer(at / unit) + 1;
    if (!wholeWord) return pos;
    const bool startOk = pos == 1 || IsDelimiterAt(text, pos - 1, itemOptions);
    const Integer after = pos + needleChars;
    const bool endOk = after > textChars || IsDelimiterAt(text, after, itemOptions);
    if (startOk && endOk) return pos;
  }
}

Integer TkxCusRichValue::FindLastInText(const AnsiString& needle, const AnsiString& text,
                                        bool wholeWord, Integer itemOptions) {
  const size_t unit = (itemOptions & kxioUnicode) ? 2 : 1;
  Integer last = 0, base = 0;
  AnsiString rest = text;
  while (true) {
    const Integer pos = FindInText(needle, rest, wholeWord, itemOptions);
    if (pos == 0) return last;
    last = base + pos;
    base += pos;
    rest = text.substr(size_t(base) * unit);
  }
}

void TkxCusRichValue::GetSearchStart(bool down, Integer& item, Integer& offset) {
  if (SelEndLine >= 0 && SelEndLine < Lines.Count()) {
    LineToItemPos(SelEndLine, SelEndOffset, offset, item);
  } else if (down) {
    item = GetFirstVisibleItem();
    offset = item >= 0 && IsTextItem(item) ? 1 : 0;
  } else {
    item = GetLastVisibleItem();
    offset = item >= 0 ? GetItemEndOffset(item) + 1 : 0;
  }
  if (item < 0) {
    item = 0;
    offset = ItemCount() > 0 && IsTextItem(0) ? 1 : 0;
  }
}

bool TkxCusRichValue::SearchText(bool down, bool matchCase, const AnsiString& text,
                                 bool wholeWord, TSearchMatch* match) {
  return SearchText(down, matchCase, AnsiToWide(text, CP_ACP), wholeWord, match);
}

bool TkxCusRichValue::SearchText(bool down, bool matchCase, const WideString& text,
                                 bool wholeWord, TSearchMatch* match) {
  if (text.empty() || ItemCount() == 0) return false;
  const AnsiString rawWideNeedle = WideToRawString(matchCase ? text : UpperWideText(text));
  // The needle in each code page of the ANSI items met, or none when that code page lacks one
  // of its characters.
  std::map<Integer, std::optional<AnsiString>> ansiNeedles;
  auto ansiNeedle = [&](Integer codePage) -> const std::optional<AnsiString>& {
    auto found = ansiNeedles.find(codePage);
    if (found != ansiNeedles.end()) return found->second;
    std::optional<AnsiString>& n = ansiNeedles[codePage];
    if (CodePageHoldsText(codePage, text)) {
      const AnsiString ansi = RawUnicodeToAnsi(codePage, WideToRawString(text));
      n = matchCase ? ansi : UpperAnsiText(ansi);
    }
    return n;
  };

  // The nested documents of an item in the search direction, through the item's own iteration:
  // from its current child (the cell being edited) when Current, else from its first (last)
  // child. The child that holds the match becomes the item's current child.
  auto searchChildren = [&](TCusDocElement* item, bool current) {
    TKxSaveChildValue* state = nullptr;
    TkxCustomValue* child = item->GetNextChild(state, current ? (down ? 2 : 3) : (down ? 0 : 1));
    bool found = false;
    for (; child && !found; child = item->GetNextChild(state, down ? 4 : 5)) {
      auto* c = dynamic_cast<TkxCusRichValue*>(child);
      if (c && c != this && !item->ChildIsShownOnly(child) &&
          c->SearchText(down, matchCase, text, wholeWord, match)) {
        item->GetChildByState(state);
        found = true;
      }
    }
    delete state;
    return found;
  };
  // Searches characters From .. To (1-based, inclusive) of a text item.
  auto searchItem = [&](Integer itemNo, Integer from, Integer to) {
    const Integer options = GetItemOptions(itemNo);
    const bool unicode = options & kxioUnicode;
    const std::optional<AnsiString>* ansi = nullptr;
    if (!unicode) {
      ansi = &ansiNeedle(GetStyleCodePage(GetItemStyle(itemNo)));
      if (!ansi->has_value()) return false;
    }
    const Integer length = GetItemTextLength(itemNo);
    from = std::max(from, 1);
    to = std::min(to, length);
    if (from > to) return false;
    AnsiString part = RawTextCopy(GetItemText(itemNo), from, to - from + 1, options);
    if (!matchCase)
      part = unicode ? WideToRawString(UpperWideText(RawToWideString(part))) : UpperAnsiText(part);
    const AnsiString& n = unicode ? rawWideNeedle : **ansi;
    const Integer pos = down ? FindInText(n, part, wholeWord, options)
                             : FindLastInText(n, part, wholeWord, options);
    if (pos == 0) return false;
    const Integer needleChars = Integer(unicode ? n.size() / 2 : n.size());
    SelectInLine(itemNo, from + pos - 1, !down, needleChars);
    if (match) *match = TSearchMatch{this, itemNo, from + pos - 1, needleChars, !down};
    return true;
  };

  Integer startItem = 0, startOffset = 0;
  // The item edited in place (a table whose cell has its editor open), else the active item.
  TCusDocElement* edited = GetActiveSubItem() ? GetActiveSubItem() : ActiveItem;
  if (edited && searchChildren(edited, true)) return true;
  // After the edited item's own documents the search goes on with the items after (before) it,
  // wherever this document's caret was left when its editor opened.
  const Integer editedNo = edited ? IndexOfItem(edited) : -1;
  Integer i = editedNo + (down ? 1 : -1);
  if (editedNo < 0) {
    GetSearchStart(down, startItem, startOffset);
    if (startItem >= ItemCount()) return false;
    i = startItem;
    if (IsTextItem(i)) {
      if (down ? searchItem(i, startOffset, MaxInt) : searchItem(i, 1, startOffset - 1))
        return true;
      i += down ? 1 : -1;
    }
  }
  for (; i >= 0 && i < ItemCount(); i += down ? 1 : -1) {
    if (IsTextItem(i)) {
      if (searchItem(i, 1, MaxInt)) return true;
    } else if (searchChildren(GetItem(i), false)) {
      return true;
    }
  }
  return false;
}

}  // namespace kx
