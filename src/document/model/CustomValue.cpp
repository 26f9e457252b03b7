/*
 * Keeps a document value's item list and the chain of checkpoints attached to those items, and
 * answers for settings the value does not hold by asking its parent, root or top value. Text
 * enters through the Add methods, which resolve the style, bring the text to the encoding that
 * style stores and pass an item to AddItemCore, where it gets its paragraph number, its checkpoint
 * and its place at the end. Removal runs the hooks first, then detaches marker lists and the
 * checkpoint, then deletes the item. The list may belong to another value, and then neither Clear
 * nor Destroy frees it. The checkpoint chain has to stay in item order, because searches stop at
 * the first checkpoint past the wanted index.
 */
#include "document/model/CustomValue.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"

namespace kx {

TkxCustomValue::TkxCustomValue() : items_(new TkxItemList()) {}

TkxCustomValue::~TkxCustomValue() {
  // Clear runs here with the base behaviour of the hooks; a derived class whose hooks must see
  // the items leave calls Destroy from its own destructor first.
  Destroy();
}

// Runs once: destroyed_ turns the second call, made by the base destructor after a derived class
// has already called it, into a no-op. Clear has to come before the list is deleted because it
// reaches the items through items_.
void TkxCustomValue::Destroy() {
  if (destroyed_) return;
  destroying_ = true;
  Clear();
  ReleaseOwnMarkerList();
  if (!IsSharedItems()) delete items_;
  items_ = nullptr;
  destroyed_ = true;
}

// --- Options, forwarded to the root value. A value that is its own root answers the defaults.

Integer TkxCustomValue::GetOptions() {
  // The comparison with this ends the recursion. A value that is its own root would otherwise call
  // itself without end.
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetOptions() : 0x6EC75;
}
void TkxCustomValue::SetOptions(Integer v) {
  // On a value that is its own root, or has none, this version stores nothing and the passed
  // options are dropped.
  TkxCustomValue* r = GetRootValue();
  if (r && r != this) r->SetOptions(v);
}
Integer TkxCustomValue::GetNativeOptions() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetNativeOptions() : 0xFF43;
}
void TkxCustomValue::SetNativeOptions(Integer v) {
  TkxCustomValue* r = GetRootValue();
  if (r && r != this) r->SetNativeOptions(v);
}
Byte TkxCustomValue::GetRtfOptions() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetRtfOptions() : Byte(0x1C);
}
void TkxCustomValue::SetRtfOptions(Byte v) {
  TkxCustomValue* r = GetRootValue();
  if (r && r != this) r->SetRtfOptions(v);
}
Word TkxCustomValue::GetExtraOptions() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetExtraOptions() : Word(0);
}
void TkxCustomValue::SetExtraOptions(Word v) {
  TkxCustomValue* r = GetRootValue();
  if (r && r != this) r->SetExtraOptions(v);
}
Integer TkxCustomValue::GetStyleModeB() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetStyleModeB() : 0;
}
Integer TkxCustomValue::GetStyleModeA() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetStyleModeA() : 0;
}
AnsiString TkxCustomValue::GetHostPath() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetHostPath() : AnsiString();
}
TLoadTargets* TkxCustomValue::GetLoadTargets() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetLoadTargets() : nullptr;
}
Integer TkxCustomValue::GetRootSetting() {
  TkxCustomValue* t = GetTopValue();
  return t && t != this ? t->GetRootSetting() : 0;
}
TFormat* TkxCustomValue::GetStyle() {
  // Climbs one parent at a time, and the result is null when the chain ends without a style sheet.
  // The methods below therefore test the sheet before they use it.
  TkxCustomValue* p = GetParentValue();
  return p ? p->GetStyle() : nullptr;
}
void* TkxCustomValue::GetPalette() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetPalette() : nullptr;
}
void* TkxCustomValue::GetLogPalette() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetLogPalette() : nullptr;
}
Integer TkxCustomValue::GetPaletteMode() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetPaletteMode() : 0;
}
Integer TkxCustomValue::GetDocBiDiMode() {
  TkxCustomValue* r = GetRootValue();
  return r && r != this ? r->GetDocBiDiMode() : kxbdLToR;
}
bool TkxCustomValue::DoSaveItemText(const std::string& path, TkxCustomValue* value,
                                    AnsiString& text, bool unicode, Integer format,
                                    Integer index) {
  TkxCustomValue* t = GetTopValue();
  return t && t != this ? t->DoSaveItemText(path, value, text, unicode, format, index) : false;
}
bool TkxCustomValue::GetLinkTarget(Integer jumpNo, Integer format, Integer /*itemNo*/,
                                   AnsiString& target, AnsiString& title) {
  TkxCustomValue* t = GetTopValue();
  // The top value answers about its own items: an item of this nested document (a link in a
  // table cell) is none of them, and the top one's item of the same index would give it its hint
  // as the title. The writers take the link's own hint where no title comes.
  if (t && t != this) return t->GetLinkTarget(jumpNo, format, -1, target, title);
  target.clear();
  title.clear();
  return false;
}
AnsiString TkxCustomValue::QueryHostText(TControl* control, Integer format) {
  TkxCustomValue* t = GetTopValue();
  return t && t != this ? t->QueryHostText(control, format) : AnsiString();
}
void TkxCustomValue::DoSaveHtmlExtra(Integer area, bool css, AnsiString& text) {
  TkxCustomValue* t = GetTopValue();
  // Text is an output: it is either filled by the top value or cleared here, so nothing the caller
  // left in it survives.
  if (t && t != this) return t->DoSaveHtmlExtra(area, css, text);
  text.clear();
}
void TkxCustomValue::DoSaveHtmlParaExtra(Integer index, AnsiString& text, bool opening) {
  TkxCustomValue* t = GetTopValue();
  if (t && t != this) return t->DoSaveHtmlParaExtra(index, text, opening);
  text.clear();
}
void TkxCustomValue::DoSaveRtfExtra(Integer area, TObject* item, AnsiString& text,
                                    bool inStyleSheet, Integer column, Integer row) {
  TkxCustomValue* t = GetTopValue();
  if (t && t != this) return t->DoSaveRtfExtra(area, item, text, inStyleSheet, column, row);
  text.clear();
}
void TkxCustomValue::DoHtmlSaveImage(TkxCustomValue* value, Integer index, bool& doDefault,
                                     std::string& fileName, Integer backColor,
                                     const std::string& path) {
  TkxCustomValue* t = GetTopValue();
  if (t && t != this) return t->DoHtmlSaveImage(value, index, doDefault, fileName, backColor, path);
  // Only doDefault is set here; fileName stays as the caller passed it.
  doDefault = true;
}
AnsiString TkxCustomValue::GetItemHint(Integer itemNo, const AnsiString& defaultHint) {
  TkxCustomValue* h = GetHostParentValue();
  if (h) return h->GetItemHint(itemNo, defaultHint);
  if (itemNo >= 0 && itemNo < ItemCount()) {
    // String property 1 is read as the item's own hint. A failed read or an empty value falls
    // through to defaultHint, and so does an itemNo outside the list.
    AnsiString hint;
    if (GetItem(itemNo)->GetStrProp(1, hint) && !hint.empty()) return hint;
  }
  return defaultHint;
}

// This version ignores the first argument and covers the whole document. Text offsets start at 1,
// while a non-text item has 0 before it and 1 after it, so a document holding one picture gives
// items 0..0 with offsets 0 and 1. An empty document gives first 0 and last -1, which makes a loop
// from first to last run zero times.
void TkxCustomValue::GetOutputRange(Integer, Integer& first, Integer& last, Integer& firstOffset,
                                    Integer& lastOffset, TkxCustomValue*& firstInner,
                                    TkxCustomValue*& lastInner) {
  first = 0;
  last = ItemCount() - 1;
  firstInner = lastInner = nullptr;
  if (last < 0) {
    firstOffset = lastOffset = 0;
    return;
  }
  firstOffset = GetItem(0)->StyleNo >= 0 ? 1 : 0;
  lastOffset = GetItem(last)->StyleNo >= 0 ? GetItemEndOffset(last) : 1;
}

// --- Item access

Integer TkxCustomValue::IndexOfItem(const TCusDocElement* item) const {
  for (Integer i = 0; i < ItemCount(); ++i)
    if ((*items_)[i].Item == item) return i;
  return -1;
}

// On an empty list an index of 0 or more becomes -1 and then 0, so the result is still no valid
// item. Callers have to check ItemCount themselves.
void TkxCustomValue::ClampItemIndex(Integer& index) const {
  if (index >= ItemCount()) index = ItemCount() - 1;
  if (index < 0) index = 0;
}

// MaxInt stands for the default text style of the paragraph; other numbers, including the negative
// item kinds, pass through unchanged. If that default is negative or there is no style sheet, the
// result is 0, so a MaxInt style resolves to an index that is not negative.
Integer TkxCustomValue::ResolveStyleNo(Integer styleNo, Integer paraNo) {
  if (styleNo != MaxInt) return styleNo;
  TFormat* sheet = GetStyle();
  Integer def = sheet ? sheet->kxSegFormats.GetItem(paraNo)->DefStyleNo : -1;
  return def < 0 ? 0 : def;
}

Integer TkxCustomValue::GetEffectiveStyleOf(const TCusDocElement* item) {
  return ResolveStyleNo(item->StyleNo, item->ParaNo);
}

Integer TkxCustomValue::GetItemIntProp(Integer index, Integer key, Integer defaultValue) const {
  Integer v = defaultValue;
  // The default is put back on failure, so a value that GetIntProp may have written before
  // answering false is not returned.
  if (!GetItem(index)->GetIntProp(key, v)) v = defaultValue;
  return v;
}

Integer TkxCustomValue::FindControlItem(const TControl* control) const {
  for (Integer i = 0; i < ItemCount(); ++i)
    if (GetItem(i)->OwnsControl(control)) return i;
  return -1;
}

bool TkxCustomValue::ItemPageBreakBefore(Integer index) const {
  if (index < 0 || index >= ItemCount()) RaiseInnerError();
  // A list marker stands at the head of its paragraph, so the break for the text after it is kept
  // on the marker. An item that follows a marker answers with the marker's flag, not its own.
  if (index > 0 && GetItem(index - 1)->StyleNo == kxsListMarker)
    return GetItem(index - 1)->GetPageBreakBefore();
  return GetItem(index)->GetPageBreakBefore();
}

void TkxCustomValue::SetItemPageBreak(Integer index, bool on) {
  if (index < 0 || index >= ItemCount()) RaiseInnerError();
  GetItem(index)->SetPageBreakBefore(on);
}

// Index 0 ends the walk whatever its flags say, so the first item counts as a paragraph start.
Integer TkxCustomValue::GetParaFirstItem(Integer index) const {
  while (index > 0 && !ItemStartsParagraph(index)) --index;
  return index;
}

Integer TkxCustomValue::GetLineFirstItem(Integer index) const {
  while (index > 0 && !ItemStartsLine(index)) --index;
  return index;
}

// Widens first..last to whole paragraphs. With paragraphs starting at items 0, 3 and 5, the range
// 1..3 becomes 0..4: a walks back from 1 to 0, and b moves to 4 and stops because item 5 starts a
// paragraph.
void TkxCustomValue::GetParaBounds(Integer first, Integer last, Integer& a, Integer& b) const {
  a = GetParaFirstItem(first);
  b = last;
  while (b + 1 < ItemCount() && !ItemStartsParagraph(b + 1)) ++b;
}

void TkxCustomValue::GetLineBounds(Integer first, Integer last, Integer& a, Integer& b) const {
  a = GetLineFirstItem(first);
  b = last;
  while (b + 1 < ItemCount() && !ItemStartsLine(b + 1)) ++b;
}

Integer TkxCustomValue::GetItemTextLength(Integer index) const {
  const TCusDocElement* item = GetItem(index);
  // A non-text item takes one position, matching its offsets 0 and 1.
  if (item->StyleNo < 0) return 1;
  return RawTextLength(GetItemText(index), item->ItemOptions);
}

namespace {
// Tests three Unicode blocks: the combining diacritical marks, those for symbols, and the half
// marks. Marks in other blocks count as characters of their own.
bool IsCombiningMark(WideChar c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}
// Joins the two bytes low byte first: the bytes 41 00 01 03 hold unit 1 = 0x0041 and unit 2 =
// 0x0301. There is no bounds check, so i must lie in 1..raw.size() / 2.
WideChar UnitAt(const AnsiString& raw, Integer i) {  // 1-based
  size_t b = size_t(i - 1) * 2;
  return WideChar(Byte(raw[b]) | (Byte(raw[b + 1]) << 8));
}
bool IsLowSurrogate(WideChar c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// True for a unit that belongs to the character before it, so an offset in front of it would split
// that character.
bool TkxCustomValue::UnitContinuesChar(WideChar c) { return IsLowSurrogate(c) || IsCombiningMark(c); }

// Offsets count from 1 and name the gap before a character. In the three units e, U+0301, x,
// offset 3 steps to 2, finds the mark there and goes on to 1, so the letter and its accent are
// passed as one. From offset 1 the result is 0, which tells the caller that the item has no
// character further back.
Integer TkxCustomValue::PrevCharOffset(Integer index, Integer offset) const {
  const TCusDocElement* item = GetItem(index);
  if (item->StyleNo < 0) return offset - 1;
  const AnsiString& raw = GetItemText(index);
  if (!item->IsUnicode()) {
    // A double-byte character of the code page is one character: both its bytes go together.
    Integer p = offset - 1;
    // For a double-byte character in bytes 1 and 2, offset 3 gives p = 2. The byte at zero-based
    // index 1 is not a character start, so p drops to 1.
    if (p > 1 && size_t(p) <= raw.size() && !IsAnsiCharStart(raw, size_t(p - 1))) --p;
    return p;
  }
  Integer len = Integer(raw.size() / 2);
  Integer p = offset - 1;
  // Step over the marks and low surrogates that belong to the character before.
  while (p > 1 && p <= len && UnitContinuesChar(UnitAt(raw, p))) --p;
  return p;
}

// The counterpart of PrevCharOffset: in e, U+0301, x, offset 1 steps to 2, skips the mark and
// returns 3. The result is not limited to the end of the text; from the last offset it goes one
// further, and the caller has to compare it with the end offset.
Integer TkxCustomValue::NextCharOffset(Integer index, Integer offset) const {
  const TCusDocElement* item = GetItem(index);
  if (item->StyleNo < 0) return offset + 1;
  const AnsiString& raw = GetItemText(index);
  if (!item->IsUnicode()) {
    if (offset < 1 || size_t(offset) > raw.size()) return offset + 1;
    return offset + AnsiCharLength(raw, size_t(offset - 1));
  }
  Integer len = Integer(raw.size() / 2);
  Integer p = offset + 1;
  while (p >= 1 && p <= len && UnitContinuesChar(UnitAt(raw, p))) ++p;
  return p;
}

Cardinal TkxCustomValue::GetStyleLocale(Integer style) {
  TFormat* sheet = GetStyle();
  if (!sheet || style < 0) return LanguageToLcid(0);
  return LanguageToLcid(CharsetToLangId(sheet->kxTextFormats.GetItem(style)->Charset));
}

Integer TkxCustomValue::GetDoOriginIndex() {
  TFormat* sheet = GetStyle();
  return sheet ? sheet->DoOriginIndex : 0;
}

Integer TkxCustomValue::GetStyleCodePage(Integer style) {
  TFormat* sheet = GetStyle();
  if (!sheet) return 0;
  if (style < 0) return sheet->DoOriginIndex;
  Byte charset = sheet->kxTextFormats.GetItem(style)->Charset;
  // Charset 1 is the Windows default charset, which names no code page of its own, so the style
  // sheet's DoOriginIndex is used for it.
  return charset == 1 ? sheet->DoOriginIndex : CharsetToCodePage(charset);
}

Integer TkxCustomValue::GetParaBiDiMode(Integer paraNo) {
  TFormat* sheet = GetStyle();
  if (sheet) {
    Integer m = sheet->kxSegFormats.GetItem(paraNo)->BiDiMode;
    if (m != kxbdNoEffect) return m;
  }
  return GetDocBiDiMode();
}

// The first level with a definite mode wins: text style, then paragraph style, then document. An
// item whose style is negative skips the first level and starts at its paragraph.
Integer TkxCustomValue::GetItemBiDiMode(Integer index) {
  TFormat* sheet = GetStyle();
  Integer style = GetItemStyle(index);
  if (sheet && style >= 0) {
    Integer m = sheet->kxTextFormats.GetItem(style)->BiDiMode;
    if (m != kxbdNoEffect) return m;
  }
  return GetParaBiDiMode(GetItemParaNo(index));
}

void TkxCustomValue::Beep() {
  TFormat* sheet = GetStyle();
  if (sheet && sheet->UseSound) MessageBeep(0);
}

// --- Adding at the end

void TkxCustomValue::AddItemCore(AnsiString text, TCusDocElement* item, bool paragraphRules) {
  // The method owns the item from here on. The guard deletes it if a hook throws before the list
  // has taken it over.
  std::unique_ptr<TCusDocElement> guard(item);
  if (paragraphRules) {
    Integer n = ItemCount();
    TCusDocElement* last = n > 0 ? GetItem(n - 1) : nullptr;
    // A paragraph number of -1 asks to continue the last item's paragraph. If that item has ParaNo
    // 2, the new one takes 2 and is marked as continuing. After an item that fills a whole line,
    // or in an empty document, the request cannot be met and the item starts a paragraph.
    if (item->ParaNo == -1 && last && !last->QueryFlag(0)) {
      item->SetContinuesPrev(true);
      item->ParaNo = last->ParaNo;
    } else {
      if (last && last->StyleNo == kxsListMarker) {
        // A marker is never left without text after it.
        TCusDocElement* filler = CreateDocItem(0, this);
        filler->ParaNo = -1;
        // The filler also carries -1, so it joins the marker's paragraph through the branch above
        // and the nested call goes no deeper. This depends on the marker answering false to
        // QueryFlag(0).
        AddItemCore(AnsiString(), filler, true);
      }
      item->SetContinuesPrev(false);
      // An item that asked for a line break keeps it, and with ParagraphMode 0 each item starting
      // here gets one. An item that fills a whole line is the exception and ends up without the
      // flag.
      if (item->GetLineBreakBefore() || ParagraphMode == 0)
        item->SetLineBreakBefore(!item->QueryFlag(0));
      else
        item->SetLineBreakBefore(false);
      // The number is still -1 when there was no paragraph to continue, and -1 is no valid index
      // into the paragraph styles.
      if (item->ParaNo == -1) item->ParaNo = 0;
    }
  }
  // A checkpoint that arrives with the item is rebuilt as the pending one, so that the step below
  // links it into this value's chain. The old object is deleted outright; it must already be out
  // of any other chain, or its neighbours would point at freed memory. Data of a checkpoint that
  // was already pending is overwritten.
  if (item->Checkpoint) {
    TkxExamFlag* old = item->Checkpoint;
    item->Checkpoint = nullptr;
    SetPendingCheckpoint(old->Name, old->RaiseEvent != 0, old->Tag);
    delete old;
  }
  // A pending checkpoint attaches to the next item added at the end.
  if (NotAddedCheckpoint) LinkPendingCheckpoint(item);
  item->UpdatePalette(GetPaletteMode(), false, GetPalette(), GetLogPalette());
  // BeforeInsert takes the text by reference and may change it, so it has to run before the text
  // is moved into the list. AfterInsert needs the index that the list returns.
  item->BeforeInsert(this, text);
  Integer index = items_->AddObject(std::move(text), guard.release());
  item->AfterInsert(this, index);
}

void TkxCustomValue::AddItem(const AnsiString& text, TCusDocElement* item) {
  AddItemCore(text, item, true);
}

// Leaves the paragraph number and break flags as the caller set them, so a ParaNo of -1 is not
// resolved here. The checkpoint and the insert hooks are handled as in AddItem.
void TkxCustomValue::AppendItem(const AnsiString& text, TCusDocElement* item) {
  AddItemCore(text, item, false);
}

// Foretells the paragraph number that AddItemCore will give an item, so that text can be converted
// for the right style before the item exists. The two rules have to change together.
Integer TkxCustomValue::EffectiveParaNo(Integer para) const {
  if (para >= 0) return para;
  Integer n = ItemCount();
  // -1 continues the last item's paragraph, unless that item fills a whole line.
  if (n > 0 && !GetItem(n - 1)->QueryFlag(0)) return GetItem(n - 1)->ParaNo;
  return 0;
}

// A negative style means the paragraph's default. With style -1, para -1, a last item in paragraph
// 2 and a DefStyleNo of 4 there, the result is 4.
Integer TkxCustomValue::TextStyleFor(Integer style, Integer para) {
  return ResolveStyleNo(style < 0 ? MaxInt : style, EffectiveParaNo(para));
}

bool TkxCustomValue::StyleIsUnicode(Integer style, Integer para) {
  TFormat* sheet = GetStyle();
  return sheet && sheet->kxTextFormats.GetItem(TextStyleFor(style, para))->Unicode;
}

// Converts nothing: the bytes must already be UTF-16 when the style is Unicode, or in the style's
// code page when it is not. The flag set below merely records which of the two they are.
void TkxCustomValue::AddTextRaw(const AnsiString& text, Integer style, const TkxTag& tag,
                                Integer para) {
  TCusDocElement* item = CreateDocItem(style < 0 ? MaxInt : style, this);
  item->ParaNo = para;
  item->Tag = StrDupIf(tag, StringTags());
  if (StyleIsUnicode(style, para)) item->ItemOptions |= kxioUnicode;
  AddItem(text, item);
}

// A tab width below 1 in the style sheet selects tab items. Without a sheet the answer is false,
// in line with AddTextWithTag, which then expands a tab using a width of 8.
bool TkxCustomValue::TabsAsItems() {
  const TFormat* sheet = GetStyle();
  return sheet && sheet->SpacesInTab < 1;
}

// The new item is not in the list yet, and the caller has to add it or delete it. A negative style
// is stored as MaxInt, so the tab follows its paragraph's default text style.
TCusDocElement* TkxCustomValue::NewTabItem(Integer style, Integer para) {
  TCusDocElement* tab = CreateDocItem(kxsTab, this);
  tab->SetTextStyleNo(style < 0 ? MaxInt : style);
  tab->ParaNo = para;
  return tab;
}

void TkxCustomValue::AddTextWithTag(const AnsiString& text, Integer style, const TkxTag& tag,
                                    Integer para) {
  TFormat* sheet = GetStyle();
  Integer spaces = sheet ? sheet->SpacesInTab : 8;
  // Unicode text holds two bytes per character, so its tabs need the raw version; the single-byte
  // one would treat half a unit as a character.
  bool unicode = StyleIsUnicode(style, para);
  AddTextRaw(unicode ? ExpandTabsRaw(text, spaces) : ExpandTabs(text, spaces), style, tag, para);
}

void TkxCustomValue::AddText(const AnsiString& text, Integer style, Integer para) {
  AddTextWithTag(text, style, TkxTag(), para);
}

void TkxCustomValue::AddAnsiTextRaw(const AnsiString& text, Integer style, const TkxTag& tag,
                                    Integer para) {
  // The resolved style s serves only to choose the code page. The unresolved one is passed on, so
  // that a negative style is stored as MaxInt and goes on following the paragraph's default.
  Integer s = TextStyleFor(style, para);
  if (StyleIsUnicode(style, para))
    AddTextRaw(AnsiToRawUnicode(GetStyleCodePage(s), text), style, tag, para);
  else
    AddTextRaw(text, style, tag, para);
}

// Unlike AddAnsiTextRaw, this goes through AddTextWithTag, so tabs are expanded. Conversion comes
// first because the expansion has to see the text in the encoding the item stores.
void TkxCustomValue::AddAnsiText(const AnsiString& text, Integer style, const TkxTag& tag,
                                 Integer para) {
  Integer s = TextStyleFor(style, para);
  if (StyleIsUnicode(style, para))
    AddTextWithTag(AnsiToRawUnicode(GetStyleCodePage(s), text), style, tag, para);
  else
    AddTextWithTag(text, style, tag, para);
}

// For a style that is not Unicode the text is converted to its code page, and characters that page
// lacks cannot be kept.
void TkxCustomValue::AddTextFromRawW(const AnsiString& rawUtf16, Integer style, const TkxTag& tag,
                                     Integer para) {
  Integer s = TextStyleFor(style, para);
  if (StyleIsUnicode(style, para))
    AddTextWithTag(rawUtf16, style, tag, para);
  else
    AddTextWithTag(RawUnicodeToAnsi(GetStyleCodePage(s), rawUtf16), style, tag, para);
}

void TkxCustomValue::AddTextW(const WideString& text, Integer style, const TkxTag& tag,
                              Integer para) {
  AddTextFromRawW(WideToRawString(text), style, tag, para);
}

// The item's own Unicode state decides, not its style's setting, because the result has to match
// the bytes the item already stores. The style supplies the code page alone.
AnsiString TkxCustomValue::AnsiToItemText(Integer index, const AnsiString& text) {
  if (!GetItem(index)->IsUnicode()) return text;
  return AnsiToRawUnicode(GetStyleCodePage(GetItemStyle(index)), text);
}

AnsiString TkxCustomValue::WideToItemText(Integer index, const WideString& text) {
  AnsiString raw = WideToRawString(text);
  if (GetItem(index)->IsUnicode()) return raw;
  return RawUnicodeToAnsi(GetStyleCodePage(GetItemStyle(index)), raw);
}

WideString TkxCustomValue::GetItemTextW(Integer index) {
  const AnsiString& t = GetItemText(index);
  if (GetItem(index)->IsUnicode()) return RawToWideString(t);
  return RawToWideString(AnsiToRawUnicode(GetStyleCodePage(GetItemStyle(index)), t));
}

AnsiString TkxCustomValue::GetItemTextA(Integer index) {
  const AnsiString& t = GetItemText(index);
  if (!GetItem(index)->IsUnicode()) return t;
  return RawUnicodeToAnsi(GetStyleCodePage(GetItemStyle(index)), t);
}

void TkxCustomValue::DoConvertItemStyle(TCusDocElement* item, Integer effectiveStyle,
                                        Integer /*command*/) {
  item->SetTextStyleNo(effectiveStyle);
}

// --- Inserting and removing

bool TkxCustomValue::InsertItemAt(Integer& index, AnsiString& text, TCusDocElement* item,
                                 Integer& replacedList) {
  // This version neither moves the index nor refuses the item. Paragraph number and break flags
  // are taken as they are, and a checkpoint on the item is not linked here, so the caller has to
  // see to both.
  replacedList = -1;
  std::unique_ptr<TCusDocElement> guard(item);
  item->BeforeInsert(this, text);
  items_->InsertObject(index, std::move(text), guard.release());
  item->AfterInsert(this, index);
  // Runs after the insertion because it finds the marker by its index in the list.
  AddMarkerToList(index);
  return true;
}

void TkxCustomValue::DeleteItems(Integer first, Integer count) {
  if (IsSharedItems() || first < 0 || first >= ItemCount() || count <= 0) return;
  // Compares without forming first + count, which could overflow. With 10 items, first 7 and a
  // count of MaxInt, the count becomes 3.
  if (count > ItemCount() - first) count = ItemCount() - first;
  items_->BeginUpdate();
  for (Integer i = first; i < first + count; ++i) {
    // The entries stay in the list until the loop is done, so the indexes passed to the hooks
    // remain right. Meanwhile the entries already handled hold null items, and code reached from
    // here must not scan the list as if it were full.
    FreeItemAt(i, false);
    (*items_)[i].Item = nullptr;
  }
  items_->DeleteRange(first, count);
  items_->EndUpdate();
}

// The hooks run while the item is still whole and in its place. On return the entry still points
// at the deleted item, which is why both loops that call this set it to null at once.
void TkxCustomValue::FreeItemAt(Integer index, bool keepNumbering) {
  TCusDocElement* item = GetItem(index);
  // The item's own text: every caller drops the entry right after, so no copy is made for it.
  DoItemAction(kxiaFreeing, item, (*items_)[index].Text);
  NotifyControlItem(1, index, item);
  FreeItem(item, keepNumbering);
}

// The marker lists and the checkpoint chain hold pointers to the item or to things inside it, so
// they let go before the delete. Null is accepted and does nothing.
void TkxCustomValue::FreeItem(TCusDocElement* item, bool keepNumbering) {
  if (!item) return;
  RemoveMarkerFromList(item, keepNumbering);
  RemoveNestedMarkersOf(item, keepNumbering);
  FreeCheckpoint(item->Checkpoint, true, true);
  delete item;
}

void TkxCustomValue::Clear() {
  // The former state of the clearing flag is kept and put back at the end, so a Clear nested in
  // another one does not switch the flag off too early.
  Cardinal oldClearing = State & kxsfClearing;
  State = (State | kxsfClearing) & ~(kxsfFormatted1 | kxsfFormatted2);
  if (!IsSharedItems() && items_) {
    items_->BeginUpdate();
    for (Integer i = 0; i < items_->Count(); ++i) {
      FreeItemAt(i, true);
      (*items_)[i].Item = nullptr;
    }
    items_->Clear();
    items_->EndUpdate();
  }
  // The pending checkpoint is in no chain, so it is freed without unlinking. The linked ones went
  // with their items; where the list is shared they still belong to those items, and the chain
  // pointers are just forgotten.
  FreeCheckpoint(NotAddedCheckpoint, false, true);
  FirstCheckpoint = nullptr;
  LastCheckpoint = nullptr;
  CheckpointCount = 0;
  if (auto* props = GetDocProperties()) props->clear();
  State = (State & ~kxsfClearing) | oldClearing;
}

void TkxCustomValue::MoveItemsFrom(TkxCustomValue& other) {
  // Items move with their tags unconverted, so both values must agree on whether tags are strings.
  if (StringTags() != other.StringTags()) RaiseInnerError();
  if (other.items_) {
    for (Integer i = 0; i < other.items_->Count(); ++i) {
      TkxItemEntry& e = (*other.items_)[i];
      TCusDocElement* item = e.Item;
      // Emptying the entry hands the item over, so clearing the other list cannot reach it any
      // more.
      e.Item = nullptr;
      // A number of 0 or more would make AddItem start a new paragraph. If A has paragraph 3 and B
      // continues it, A keeps 3 and B goes in with -1 and takes 3 from A again.
      if (item->GetContinuesPrev()) item->ParaNo = -1;
      // The item's checkpoint leaves the other chain: AddItem re-creates it here.
      if (item->Checkpoint) other.UnlinkCheckpoint(item->Checkpoint, true);
      AddItem(e.Text, item);
    }
    other.items_->Clear();
  }
  // The other pending checkpoint replaces the one here. If there was one, the count falls by 1 and
  // rises by 1; if not, it rises by 1.
  if (other.NotAddedCheckpoint) {
    FreeCheckpoint(NotAddedCheckpoint, false, true);
    NotAddedCheckpoint = other.NotAddedCheckpoint;
    ++CheckpointCount;
  }
  // These pointers are cleared before other.Clear, which would otherwise free the pending
  // checkpoint that now belongs to this value.
  other.FirstCheckpoint = other.LastCheckpoint = other.NotAddedCheckpoint = nullptr;
  other.CheckpointCount = 0;
  other.Clear();
}

void TkxCustomValue::MoveTailItemsTo(TkxCustomValue& target, Integer count) {
  if (StringTags() != target.StringTags()) RaiseInnerError();
  count = std::min(count, ItemCount());
  // With 10 items and a count of 3, first is 7 and items 7, 8 and 9 move in that order. The
  // emptied entries are removed together afterwards, so the indexes hold during the loop.
  const Integer first = ItemCount() - count;
  for (Integer i = first; i < ItemCount(); ++i) {
    TkxItemEntry& e = (*items_)[i];
    TCusDocElement* item = e.Item;
    e.Item = nullptr;
    // AddItem deletes the checkpoint object it finds on the item, so it must leave this chain
    // first or its neighbours would keep pointers to it.
    if (item->Checkpoint) UnlinkCheckpoint(item->Checkpoint, true);
    target.AddItem(e.Text, item);
  }
  items_->DeleteRange(first, count);
}

// Passes ownership of the item to the caller. Its checkpoint is freed and its text dropped with
// the entry, while the freeing hooks and the marker lists are not called. The index is not checked
// and must be valid.
TCusDocElement* TkxCustomValue::TakeItem(Integer index) {
  TkxItemEntry& e = (*items_)[index];
  TCusDocElement* item = e.Item;
  e.Item = nullptr;
  if (item->Checkpoint) FreeCheckpoint(item->Checkpoint, true, true);
  items_->DeleteRange(index, 1);
  return item;
}

void TkxCustomValue::NotifyItemsBeforeInsert(TkxCustomValue* newOwner, bool) {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->BeforeInsert(newOwner, (*items_)[i].Text);
}

// Acts only on a value that works with shared items. Just the pointer is copied, so the other
// value has to outlive its use here.
void TkxCustomValue::ShareItemsOf(TkxCustomValue& other) {
  if (!IsSharedItems()) return;
  Clear();
  items_ = other.items_;
}

void TkxCustomValue::UseItemsOf(TkxCustomValue& other) { items_ = other.items_; }

void TkxCustomValue::UpdateItemsPalette() {
  if (IsSharedItems()) return;
  for (Integer i = 0; i < ItemCount(); ++i)
    GetItem(i)->UpdatePalette(GetPaletteMode(), false, GetPalette(), GetLogPalette());
}

void TkxCustomValue::NotifyControlItem(Integer action, Integer index, TCusDocElement* item) {
  if (!item || item->StyleNo >= 0) return;  // a text item holds no control
  if (auto* c = dynamic_cast<TKxVisiObjectElement*>(item)) DoControlAction(action, index, c->GetControl());
}

// The first item of a paragraph decides the number for the rest: 2, 5, 5 becomes 2, 2, 2. An index
// outside the list is moved to the nearest item.
void TkxCustomValue::SpreadParaNo(Integer index) {
  if (ItemCount() == 0) return;
  if (index >= ItemCount()) index = ItemCount() - 1;
  if (index < 0) index = 0;
  Integer first = GetParaFirstItem(index);
  Integer para = GetItem(first)->ParaNo;
  for (Integer i = first + 1; i < ItemCount() && !ItemStartsParagraph(i); ++i)
    GetItem(i)->ParaNo = para;
}

// --- Checkpoints

Integer TkxCustomValue::SetPendingCheckpoint(const AnsiString& name, bool raiseEvent,
                                             const TkxTag& tag) {
  // At most one checkpoint is pending. A second call before an item is added reuses the object and
  // overwrites its data, so the count rises only the first time.
  if (!NotAddedCheckpoint) {
    NotAddedCheckpoint = new TkxExamFlag();
    ++CheckpointCount;
  }
  NotAddedCheckpoint->Name = name;
  NotAddedCheckpoint->RaiseEvent = raiseEvent ? 1 : 0;
  NotAddedCheckpoint->Persist = 0;
  NotAddedCheckpoint->Tag = StrDupIf(tag, StringTags());
  // The pending checkpoint will be linked at the end, so its index is the last one: two linked and
  // one pending give a count of 3 and a result of 2.
  return CheckpointCount - 1;
}

// Appends at the tail, which keeps the chain in item order only if the item is the last one in the
// list. The count stays as it is, because the checkpoint was counted when it became pending.
void TkxCustomValue::LinkPendingCheckpoint(TCusDocElement* item) {
  TkxExamFlag* cp = NotAddedCheckpoint;
  if (!cp) return;
  cp->Prev = LastCheckpoint;
  cp->Next = nullptr;
  if (LastCheckpoint)
    LastCheckpoint->Next = cp;
  else
    FirstCheckpoint = cp;
  LastCheckpoint = cp;
  cp->Item = item;
  if (item) item->Checkpoint = cp;
  NotAddedCheckpoint = nullptr;
}

// Takes the checkpoint out of the chain without deleting it, and the item keeps its pointer to it.
// AddItemCore relies on that when an item moves to another value.
void TkxCustomValue::UnlinkCheckpoint(TkxExamFlag* cp, bool decrement) {
  if (!cp) return;
  if (cp == NotAddedCheckpoint) {
    NotAddedCheckpoint = nullptr;
  } else {
    if (cp->Prev) cp->Prev->Next = cp->Next;
    if (cp->Next) cp->Next->Prev = cp->Prev;
    if (FirstCheckpoint == cp) FirstCheckpoint = cp->Next;
    if (LastCheckpoint == cp) LastCheckpoint = cp->Prev;
  }
  cp->Prev = cp->Next = nullptr;
  if (decrement && CheckpointCount > 0) --CheckpointCount;
}

void TkxCustomValue::FreeCheckpoint(TkxExamFlag*& cp, bool unlink, bool decrement) {
  TkxExamFlag* dead = cp;  // Cp may be the item's own field, cleared below
  if (!dead) return;
  // Without unlink the neighbours are left untouched, so that form suits a checkpoint that is in
  // no chain, such as the pending one.
  if (unlink)
    UnlinkCheckpoint(dead, decrement);
  else if (decrement && CheckpointCount > 0)
    --CheckpointCount;
  if (dead->Item && dead->Item->Checkpoint == dead) dead->Item->Checkpoint = nullptr;
  // The caller's variable is cleared through the reference. FirstCheckpoint or LastCheckpoint must
  // not be passed together with unlink: unlinking stores the neighbour there, and this line would
  // wipe it.
  cp = nullptr;
  delete dead;
}

// ItemNo is a cached position that goes stale when items are inserted or removed, so it is
// refreshed before each use. The scan stops once all counted checkpoints are found; a pending one
// is counted but sits on no item, and then the scan runs to the end.
void TkxCustomValue::UpdateCheckpointIndexes() {
  Integer found = 0;
  for (Integer i = 0; i < ItemCount() && found < CheckpointCount; ++i) {
    if (TkxExamFlag* cp = GetItem(i)->Checkpoint) {
      cp->ItemNo = i;
      ++found;
    }
  }
}

// With the index -1 nothing happens and the checkpoint stays with the caller. The links between
// checkpoint and item are not set here either.
void TkxCustomValue::InsertCheckpointSorted(TkxExamFlag* cp, Integer index) {
  if (index == -1 || !cp) return;
  ++CheckpointCount;
  UpdateCheckpointIndexes();
  cp->ItemNo = index;
  cp->Prev = cp->Next = nullptr;
  if (!FirstCheckpoint) {
    FirstCheckpoint = LastCheckpoint = cp;
    return;
  }
  if (index < FirstCheckpoint->ItemNo) {
    cp->Next = FirstCheckpoint;
    FirstCheckpoint->Prev = cp;
    FirstCheckpoint = cp;
    return;
  }
  // Finds the last checkpoint at or before the index. With checkpoints on items 2, 5 and 9 and
  // index 6, the walk goes from 2 to 5 and stops since 9 is larger, so the new one goes between 5
  // and 9.
  TkxExamFlag* after = FirstCheckpoint;
  while (after->Next && after->Next->ItemNo <= index) after = after->Next;
  cp->Prev = after;
  cp->Next = after->Next;
  if (after->Next) after->Next->Prev = cp;
  after->Next = cp;
  if (LastCheckpoint == after) LastCheckpoint = cp;
}

// A checkpoint on the index itself does not count. With checkpoints on items 2, 5 and 9, index 5
// finds the one on 2, and index 2 finds none and returns null.
TkxExamFlag* TkxCustomValue::FindCheckpointBefore(Integer index) {
  UpdateCheckpointIndexes();
  TkxExamFlag* result = nullptr;
  for (TkxExamFlag* cp = FirstCheckpoint; cp && cp->ItemNo < index; cp = cp->Next) result = cp;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Host hooks of the item readers

std::unique_ptr<TGraphic> TkxCustomValue::DoPictureNeeded(const AnsiString& name,
                                                          const TkxTag& tag) {
  TkxCustomValue* root = GetRootValue();
  return root && root != this ? root->DoPictureNeeded(name, tag) : nullptr;
}

TControl* TkxCustomValue::DoControlNeeded(const AnsiString& name, const TkxTag& tag) {
  TkxCustomValue* root = GetRootValue();
  return root && root != this ? root->DoControlNeeded(name, tag) : nullptr;
}

TCustomImageList* TkxCustomValue::DoGetImageList(Integer tag) {
  TkxCustomValue* root = GetRootValue();
  return root && root != this ? root->DoGetImageList(tag) : nullptr;
}

TWinControl* TkxCustomValue::GetHostControl() {
  TkxCustomValue* root = GetRootValue();
  return root && root != this ? root->GetHostControl() : nullptr;
}

}  // namespace kx

namespace kx {

// Collects the ASCII white space and punctuation. The apostrophe and the underscore are left out,
// so don't and my_name each remain one word.
AnsiString TkxCustomValue::GetDelimiters() {
  AnsiString d;
  for (int c = 1; c < 128; ++c)
    if ((std::isspace(c) || std::ispunct(c)) && c != '\'' && c != '_') d.push_back(char(c));
  return d;
}

// The position counts from 1, so in Unicode text position 3 reads bytes 4 and 5. A position
// outside the text is no delimiter.
bool TkxCustomValue::IsDelimiterAt(const AnsiString& text, Integer position, Integer itemOptions) {
  Cardinal ch;
  if (itemOptions & kxioUnicode) {
    if (position < 1 || size_t(position) * 2 > text.size()) return false;
    ch = Cardinal(Byte(text[2 * size_t(position) - 2])) |
         (Cardinal(Byte(text[2 * size_t(position) - 1])) << 8);
    // The search below takes a single byte. Without this test U+0120 would be cut to 0x20 and pass
    // for a space.
    if (ch > 255) return false;
  } else {
    if (position < 1 || size_t(position) > text.size()) return false;
    // The second byte of a double-byte character can have the value of an ASCII sign, such as the
    // backslash in Shift-JIS, and must not split the word.
    if (!IsAnsiCharStart(text, size_t(position) - 1)) return false;
    ch = Byte(text[size_t(position) - 1]);
  }
  if (ch == 0) return false;
  return GetDelimiters().find(char(ch)) != AnsiString::npos;
}

// RTF input hooks: asked of the root value; a root answers nothing.
TWordSOpener* TkxCustomValue::GetRtfReader() {
  TkxCustomValue* root = GetRootValue();
  return root && root != this ? root->GetRtfReader() : nullptr;
}

std::unique_ptr<TGraphic> TkxCustomValue::DoReadHyperlink(const AnsiString& path, bool& invalid) {
  TkxCustomValue* root = GetRootValue();
  if (root && root != this) return root->DoReadHyperlink(path, invalid);
  // The flag is an output, so it gets a definite value even when no root value answers.
  invalid = false;
  return nullptr;
}

void TkxCustomValue::DoAssignItemLink(const WideString& target, const WideString& rest,
                                      Integer& kind, TkxTag& tag, Integer& textStyle) {
  TkxCustomValue* root = GetRootValue();
  if (root && root != this) root->DoAssignItemLink(target, rest, kind, tag, textStyle);
}

bool TkxCustomValue::HasProgressHandler() {
  TkxCustomValue* root = GetRootValue();
  return root && root != this && root->HasProgressHandler();
}

void TkxCustomValue::DoProgress(Integer stage, Integer a, Integer percent) {
  TkxCustomValue* root = GetRootValue();
  if (root && root != this) root->DoProgress(stage, a, percent);
}

}  // namespace kx
