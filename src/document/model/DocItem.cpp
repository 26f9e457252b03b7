#include "document/model/DocItem.h"

#include <memory>

#include "document/layout/DrawLine.h"
#include "document/model/CustomValue.h"
#include "document/model/LinkHint.h"
#include "document/model/TextItem.h"
#include "document/settings/SizeNames.h"
#include "document/stream/StreamHelpers.h"
#include "document/styles/StyleSheet.h"
#include "platform/controls/Controls.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// Style usage

void MarkStyleUsed(TkxIntList& list, Integer styleNo) {
  if (styleNo >= 0 && styleNo < list.GetCount()) list.SetItem(styleNo, 1);
}

Integer RemapStyleNo(const TkxIntList& table, Integer styleNo) {
  if (styleNo < 0 || styleNo >= table.GetCount()) return styleNo;
  return styleNo - (table.GetItem(styleNo) - 1);
}

namespace {
template <class Collection>
void MarkStandardStyles(TkxIntList& list, const Collection& styles) {
  for (Integer i = 0; i < styles.GetCount(); ++i)
    if (styles.GetItem(i)->Standard) list.SetItem(i, 1);
}
}  // namespace

void PrepareStyleUsage(TStyleUsageLists& usage, TFormat* styleSheet) {
  if (usage.Prepared || !styleSheet) return;
  usage.TextStyles.Fill(usage.ConvertTextStyles ? 0 : 1, styleSheet->kxTextFormats.GetCount());
  usage.ParaStyles.Fill(usage.ConvertParaStyles ? 0 : 1, styleSheet->kxSegFormats.GetCount());
  usage.ListStyles.Fill(usage.ConvertListStyles ? 0 : 1, styleSheet->kxListFormats.GetCount());
  if (usage.ConvertTextStyles) {
    Integer def = styleSheet->DefUnicodeStyle;
    if (def >= 0 && def < usage.TextStyles.GetCount())
      usage.TextStyles.SetItem(def, 1);
    else
      styleSheet->DefUnicodeStyle = -1;
    MarkStandardStyles(usage.TextStyles, styleSheet->kxTextFormats);
  }
  if (usage.ConvertParaStyles) MarkStandardStyles(usage.ParaStyles, styleSheet->kxSegFormats);
  if (usage.ConvertListStyles) MarkStandardStyles(usage.ListStyles, styleSheet->kxListFormats);
  usage.Prepared = 1;
}

// ---------------------------------------------------------------------------------------------
// TCusDocElement

TCusDocElement::~TCusDocElement() = default;

void TCusDocElement::SetContinuesPrev(bool value) {
  if (value)
    ItemOptions = Byte((ItemOptions & ~(kxioPageBreakBefore | kxioBR)) | kxioSameAsPrev);
  else
    ItemOptions = Byte(ItemOptions & ~kxioSameAsPrev);
}

void TCusDocElement::SetPageBreakBefore(bool value) {
  if (value)
    ItemOptions = Byte((ItemOptions & ~(kxioSameAsPrev | kxioBR)) | kxioPageBreakBefore);
  else
    ItemOptions = Byte(ItemOptions & ~kxioPageBreakBefore);
}

void TCusDocElement::SetLineBreakBefore(bool value) {
  if (value && !QueryFlag(0))
    ItemOptions = Byte((ItemOptions & ~kxioSameAsPrev) | kxioBR);
  else
    ItemOptions = Byte(ItemOptions & ~kxioBR);
}

Integer TCusDocElement::GetEffectiveStyleNo(TFormat* styleSheet) const {
  if (StyleNo != MaxInt) return StyleNo;
  Integer def = styleSheet ? styleSheet->kxSegFormats.GetItem(ParaNo)->DefStyleNo : -1;
  return def < 0 ? 0 : def;
}

void TCusDocElement::Create(TkxCustomValue*) { FirstLine = -1; }

Integer TCusDocElement::GetMinWidth(const TDeviceScale* scale, TkxCustomValue*) {
  return scale ? ScreenToDeviceX(20, *scale) : 20;
}

bool TCusDocElement::QueryFlag(Integer trait) const {
  switch (trait) {
    case 1:  // complete
    case 2:  // takes its data lines
      return true;
    default:
      return trait >= 13;
  }
}

bool TCusDocElement::QueryFlagEx(Integer trait, TFormat*) const { return trait == 0; }

TCanvasLine* TCusDocElement::CreateDrawItem(const TDeviceScale*, TkxCustomValue*) { return new TCanvasLine(); }

void TCusDocElement::BeforeInsert(TkxCustomValue* document, AnsiString& text) {
  if (document) document->DoItemAction(kxiaBeforeInsert, this, text);
}

void TCusDocElement::AfterInsert(TkxCustomValue* document, Integer) {
  if (document) {
    AnsiString empty;
    document->DoItemAction(kxiaAfterInsert, this, empty);
  }
}

void TCusDocElement::CalcSize(Integer, TCanvasLine*, bool, TCanvas*, TkxCustomValue*,
                              const TDeviceScale*, Integer& xOffset, Integer& descent,
                              Integer&) {
  xOffset = 0;
  descent = 1;
}

void TCusDocElement::GetHeaderParam(TkxCustomValue*, AnsiString& text) { text.clear(); }

Integer TCusDocElement::GetPropLineCount() const { return Hint.empty() ? 0 : 1; }

void TCusDocElement::WritePropLines(TStream& stream, TkxCustomValue*) {
  if (!Hint.empty()) WritePropLine(stream, "hint", Hint);
}

void TCusDocElement::AssignItem(const TCusDocElement& source) {
  StyleNo = source.StyleNo;
  ParaNo = source.ParaNo;
  ItemOptions = source.ItemOptions;
  Hint = source.Hint;
}

bool TCusDocElement::ReadData(const AnsiString& line, TkxCustomValue*, TItemRecordRead&) {
  ReadPropLine(*this, line);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Property lines

const char* const ItemIntPropNames[17] = {
    "", "", "vshift", "vshiftabs", "width", "height", "transparent", "tmode", "tcolor",
    "minheightonpage", "spacing", "resizable", "unremovable", "nohtmlsize", "ainterval",
    "visible", ""};
const char* const ItemStrPropNames[4] = {"", "hint", "alt", "filename"};

void ReadPropLine(TCusDocElement& item, const AnsiString& line) {
  size_t eq = line.find('=');
  if (eq == AnsiString::npos) return;  // not a property line
  AnsiString name = line.substr(0, eq);
  AnsiString value = line.substr(eq + 1);
  for (Integer k = 0; k < 17; ++k) {
    if (name != ItemIntPropNames[k] || (name.empty() && k != 0)) continue;
    Integer v = 0;
    if (!TryStrToInt(value, v)) v = 0;
    item.SetIntProp(k, v);
    return;
  }
  for (Integer k = 1; k < 4; ++k) {
    if (name != ItemStrPropNames[k]) continue;
    item.SetStrProp(k, UnescapeLineBreaks(value));
    return;
  }
  item.GetKeyValue(name, value);
}

void WritePropLine(TStream& stream, const char* name, const AnsiString& value) {
  // A line break inside a value (a hint, an alternative text, a file name) would end the line:
  // it travels as bytes 1 and 2 and comes back on reading.
  AnsiString line = AnsiString(name) + "=" + EscapeLineBreaks(value) + "\r\n";
  stream.WriteBuffer(line.data(), Integer(line.size()));
}

void TCusDocElement::BeforeRemove(Integer itemNo, TkxCustomValue* document, void*) {
  if (!document) return;
  AnsiString text;
  if (itemNo >= 0 && itemNo < document->ItemCount()) text = document->GetItemText(itemNo);
  document->DoItemAction(kxiaRemoving, this, text);
}

bool TCusDocElement::MouseMove(TkxCustomValue* document, Integer itemNo, Integer, Integer,
                               Integer) {
  // The item's hint follows the mouse in the shared hint window.
  if (document && (document->GetOptions() & kxoShowItemHints))
    ShowItemHintAtCursor(document->GetHostControl(), document->GetItemHint(itemNo, AnsiString()));
  return false;
}

void TCusDocElement::ApplyStyleConversion(TkxCustomValue*, Integer command, bool active) {
  ApplyTextStyle(command, active, 3);
}

Word TCusDocElement::GetDefaultValue(TFormat* styleSheet) const {
  return styleSheet ? styleSheet->JumpCursor : Word(0);
}

void TCusDocElement::MarkUsedStyles(TStyleUsageLists& usage) {
  MarkStyleUsed(usage.ParaStyles, ParaNo);
}

void TCusDocElement::RemapStyles(const TStyleUsageLists& usage) {
  ParaNo = RemapStyleNo(usage.ParaStyles, ParaNo);
}

TkxCustomValue* TCusDocElement::GetNextChild(TKxSaveChildValue*& state, Integer) {
  state = nullptr;
  return nullptr;
}

bool TCusDocElement::SetStrProp(Integer key, const AnsiString& value) {
  if (key != 1) return false;
  Hint = value;
  return true;
}

bool TCusDocElement::GetStrProp(Integer key, AnsiString& value) const {
  if (key != 1) return false;
  value = Hint;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Intermediate bases

void TKxNonStringEle::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TKxNonStringEle*>(&source)) Unremovable = s->Unremovable;
  TCusDocElement::AssignItem(source);
}

Integer TKxNonStringEle::GetPropLineCount() const {
  return TCusDocElement::GetPropLineCount() + (Unremovable ? 1 : 0);
}

void TKxNonStringEle::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TCusDocElement::WritePropLines(stream, document);
  if (Unremovable) WritePropLine(stream, "unremovable", "1");
}

bool TKxNonStringEle::SetIntProp(Integer key, Integer value) {
  if (key != 12) return TCusDocElement::SetIntProp(key, value);
  Unremovable = value != 0;
  return true;
}

bool TKxNonStringEle::GetIntProp(Integer key, Integer& value) const {
  if (key != 12) return TCusDocElement::GetIntProp(key, value);
  value = Unremovable;
  return true;
}

bool TKxwholeLineEle::QueryFlag(Integer trait) const {
  return trait == 0 ? true : TKxNonStringEle::QueryFlag(trait);
}

void TSquareEle::Create(TkxCustomValue* document) {
  TKxNonStringEle::Create(document);
  Spacing = 1;
}

void TSquareEle::AssignItem(const TCusDocElement& source) {
  if (auto* s = dynamic_cast<const TSquareEle*>(&source)) {
    MinHeightOnPage = s->MinHeightOnPage;
    VAlign = s->VAlign;
    VShift = s->VShift;
    VShiftAbs = s->VShiftAbs;
    Spacing = s->Spacing;
  }
  TKxNonStringEle::AssignItem(source);
}

Integer TSquareEle::GetPropLineCount() const {
  return TKxNonStringEle::GetPropLineCount() + (VShift != 0) + (VShiftAbs != 0) + (Spacing != 1);
}

void TSquareEle::WritePropLines(TStream& stream, TkxCustomValue* document) {
  TKxNonStringEle::WritePropLines(stream, document);
  if (VShift != 0) WritePropLine(stream, "vshift", IntToStr(VShift));
  if (VShiftAbs) WritePropLine(stream, "vshiftabs", "1");
  if (Spacing != 1) WritePropLine(stream, "spacing", IntToStr(Spacing));
}

bool TSquareEle::SetIntProp(Integer key, Integer value) {
  switch (key) {
    case 2: VShift = value; return true;
    case 3: VShiftAbs = value != 0; return true;
    case 10: Spacing = value < 0 ? 0 : value; return true;
    default: return TKxNonStringEle::SetIntProp(key, value);
  }
}

bool TSquareEle::GetIntProp(Integer key, Integer& value) const {
  switch (key) {
    case 2: value = VShift; return true;
    case 3: value = VShiftAbs; return true;
    case 10: value = Spacing; return true;
    default: return TKxNonStringEle::GetIntProp(key, value);
  }
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

void TkxExamFlag::AssignFrom(const TkxExamFlag& source, bool stringTags) {
  Name = source.Name;
  RaiseEvent = source.RaiseEvent;
  Persist = source.Persist;
  Tag = StrDupIf(source.Tag, stringTags);
}

TkxExamFlag* CloneExamFlag(const TkxExamFlag& checkpoint, bool stringTags) {
  auto* cp = new TkxExamFlag();
  cp->AssignFrom(checkpoint, stringTags);
  return cp;
}

// ---------------------------------------------------------------------------------------------
// Factory and registry

namespace {
struct TDocItemClassEntry {
  Integer StyleNo;
  TDocItemClass ItemClass;
};
std::unique_ptr<std::vector<TDocItemClassEntry>> gItemClasses;
}  // namespace

TDocItemClass DocStringEleClass = DocItemClassOf<TDocStringEle>("TDocStringEle");

void InitDocItemClasses() {
  if (!gItemClasses) gItemClasses = std::make_unique<std::vector<TDocItemClassEntry>>();
}

void FreeDocItemClasses() { gItemClasses.reset(); }

void RegisterDocItemClass(Integer styleNo, const TDocItemClass& itemClass) {
  InitDocItemClasses();
  if (styleNo >= -9 || !itemClass.Create) RaiseInnerError();
  for (const auto& e : *gItemClasses) {
    if (e.StyleNo != styleNo) continue;
    if (e.ItemClass == itemClass) return;
    RaiseInnerError();
  }
  gItemClasses->push_back({styleNo, itemClass});
}

namespace {
// The built-in kinds; each kind's unit supplies its class when it is linked into the system.
std::vector<TDocItemClassEntry>& BuiltinClasses() {
  static std::vector<TDocItemClassEntry> list;
  return list;
}
}  // namespace

void SetBuiltinDocItemClass(Integer styleNo, const TDocItemClass& itemClass) {
  static const Integer kBuiltin[] = {kxsBreak,      kxsPicture,    kxsHotspot, kxsControl,
                                     kxsBullet,     kxsHotPicture, kxsListMarker, kxsTab};
  bool ok = false;
  for (Integer k : kBuiltin) ok = ok || k == styleNo;
  if (!ok || !itemClass.Create) RaiseInnerError();
  for (auto& e : BuiltinClasses())
    if (e.StyleNo == styleNo) {
      e.ItemClass = itemClass;
      return;
    }
  BuiltinClasses().push_back({styleNo, itemClass});
}

TCusDocElement* CreateDocItem(Integer styleNo, TkxCustomValue* document) {
  const TDocItemClass* cls = nullptr;
  if (styleNo >= 0) {
    cls = &DocStringEleClass;
  } else {
    for (const auto& e : BuiltinClasses())
      if (e.StyleNo == styleNo) cls = &e.ItemClass;
    if (!cls && styleNo < -9 && gItemClasses)
      for (const auto& e : *gItemClasses)
        if (e.StyleNo == styleNo) cls = &e.ItemClass;
  }
  if (!cls) return nullptr;
  TCusDocElement* item = cls->Create(document);
  item->StyleNo = styleNo;
  return item;
}

TCusDocElement* CloneDocItem(const TCusDocElement& item, TkxCustomValue* document,
                             bool withCheckpoint) {
  std::unique_ptr<TCusDocElement> clone(item.GetItemClass().Create(document));
  clone->StyleNo = item.StyleNo;
  clone->AssignItem(item);
  bool stringTags = document && (document->GetOptions() & kxoStringTags);
  if (withCheckpoint && item.Checkpoint) {
    clone->Checkpoint = CloneExamFlag(*item.Checkpoint, stringTags);
    clone->Checkpoint->Item = clone.get();
  }
  clone->Tag = StrDupIf(item.Tag, stringTags);
  return clone.release();
}

// ---------------------------------------------------------------------------------------------
// Link hints (LinkHint.h)

namespace {

constexpr std::string_view kLinkSeparatorAnsi = "HinB";
constexpr std::string_view kLinkSeparatorUtf8 = "HinU";
constexpr std::string_view kLinkFactsMark = "\xFF\xFF";

// The first separator of either kind: its position, and whether it is the UTF-8 one.
size_t FindLinkSeparator(const AnsiString& hint, bool& utf8) {
  const size_t a = hint.find(kLinkSeparatorAnsi), u = hint.find(kLinkSeparatorUtf8);
  utf8 = u < a;
  return utf8 ? u : a;
}

// A target that holds a separator is kept in UTF-8 after kWholeTextMarker (a byte no UTF-8 text
// begins with), its "%" and "H" escaped as "%25" and "%48": no separator stands in it then.
bool HoldsLinkSeparator(std::string_view text) {
  return text.find(kLinkSeparatorAnsi) != std::string_view::npos ||
         text.find(kLinkSeparatorUtf8) != std::string_view::npos;
}

AnsiString EscapedLinkTarget(std::string_view utf8) {
  AnsiString out(1, kWholeTextMarker);
  for (char c : utf8) {
    if (c == '%')
      out += "%25";
    else if (c == 'H')
      out += "%48";
    else
      out.push_back(c);
  }
  return out;
}

std::string UnescapedLinkTarget(std::string_view escaped) {
  std::string out;
  for (size_t i = 1; i < escaped.size(); ++i) {
    if (escaped.compare(i, 3, "%25") == 0) {
      out.push_back('%');
      i += 2;
    } else if (escaped.compare(i, 3, "%48") == 0) {
      out.push_back('H');
      i += 2;
    } else {
      out.push_back(escaped[i]);
    }
  }
  return out;
}

}  // namespace

AnsiString LinkHintTarget(const AnsiString& hint) {
  bool utf8 = false;
  const size_t at = FindLinkSeparator(hint, utf8);
  if (utf8 && !hint.empty() && hint[0] == kWholeTextMarker) return WideToAnsi(LinkHintTargetW(hint));
  return at == AnsiString::npos ? hint : hint.substr(0, at);
}

WideString LinkHintTargetW(const AnsiString& hint) {
  bool utf8 = false;
  const size_t at = FindLinkSeparator(hint, utf8);
  const std::string_view target = std::string_view(hint).substr(0, at);
  if (utf8 && !target.empty() && target[0] == kWholeTextMarker) return Utf8ToWide(UnescapedLinkTarget(target));
  return utf8 ? Utf8ToWide(target) : AnsiToWide(target);
}

AnsiString LinkHintShown(const AnsiString& hint) {
  bool utf8 = false;
  const size_t at = FindLinkSeparator(hint, utf8);
  if (at == AnsiString::npos) return AnsiString();
  const size_t facts = hint.find(kLinkFactsMark, at + 4);
  return hint.substr(at + 4, facts == AnsiString::npos ? AnsiString::npos : facts - at - 4);
}

TLinkFacts LinkHintFacts(const AnsiString& hint) {
  TLinkFacts facts;
  bool utf8 = false;
  const size_t at = FindLinkSeparator(hint, utf8);
  if (at == AnsiString::npos) return facts;
  for (size_t p = hint.find(kLinkFactsMark, at + 4); p != AnsiString::npos;) {
    const size_t from = p + kLinkFactsMark.size();
    const size_t next = hint.find(kLinkFactsMark, from);
    const std::string_view fact = std::string_view(hint).substr(from, next == AnsiString::npos ? AnsiString::npos : next - from);
    if (fact == "n")
      facts.NewWindow = true;
    else if (!fact.empty() && fact[0] == 'f')
      facts.Folder = std::string(fact.substr(1));
    p = next;
  }
  return facts;
}

AnsiString WithLinkFacts(const AnsiString& hint, const TLinkFacts& facts) {
  bool utf8 = false;
  const size_t at = FindLinkSeparator(hint, utf8);
  if (at == AnsiString::npos) return hint;
  const size_t old = hint.find(kLinkFactsMark, at + 4);
  AnsiString out = hint.substr(0, old);
  if (facts.NewWindow) out += AnsiString(kLinkFactsMark) + "n";
  // A folder holds no 0xFF (UTF-8) and no line end (the hint is one line of the native stream).
  if (!facts.Folder.empty() && facts.Folder.find_first_of(std::string("\xFF\n\r\0", 4)) == std::string::npos)
    out += AnsiString(kLinkFactsMark) + "f" + facts.Folder;
  return out;
}

bool IsRelativeLinkTarget(std::u16string_view target) {
  while (!target.empty() && (target.front() == u' ' || target.front() == u'\t')) target.remove_prefix(1);
  if (target.empty() || target[0] == u'#' || target[0] == u'/' || target[0] == u'\\') return false;
  // A scheme ("http:", "mailto:") or a drive ("C:") before the first slash makes it no relative one.
  const size_t colon = target.find(u':');
  return colon == std::u16string_view::npos || colon > target.find_first_of(u"/\\");
}

bool IsLinkHint(const AnsiString& hint) {
  bool utf8 = false;
  return FindLinkSeparator(hint, utf8) != AnsiString::npos;
}

WideString LinkHintShownW(const AnsiString& hint) { return WholeTextToWide(LinkHintShown(hint)); }

AnsiString MakeLinkHint(const WideString& target, const WideString& shown) {
  // The shown part is GBK bytes, as before, when GBK holds it, else in the whole form: its
  // marker byte stands in no GBK text, so the separator can stay the one the target needs and
  // older readers keep the link's target.
  const AnsiString shownPart = WholeText(shown);
  if (HoldsLinkSeparator(WideToUtf8(target)))
    return EscapedLinkTarget(WideToUtf8(target)) + AnsiString(kLinkSeparatorUtf8) + shownPart;
  const AnsiString narrowed = WideToAnsi(target);
  if (AnsiToWide(narrowed) == target) return narrowed + AnsiString(kLinkSeparatorAnsi) + shownPart;
  return WideToUtf8(target) + AnsiString(kLinkSeparatorUtf8) + shownPart;
}

AnsiString MakeLinkHint(const AnsiString& target) {
  if (HoldsLinkSeparator(target)) return MakeLinkHint(AnsiToWide(target), AnsiToWide(target));
  return target + AnsiString(kLinkSeparatorAnsi) + target;
}

AnsiString LinkHintTitle(const AnsiString& hint) {
  if (!IsLinkHint(hint)) return hint;
  const AnsiString shown = LinkHintShown(hint);
  const WideString target = LinkHintTargetW(hint);
  return shown == LinkHintTarget(hint) || shown == WideToAnsi(target) || LinkHintShownW(hint) == target
             ? AnsiString()
             : shown;
}

WideString ItemLinkTarget(const TCusDocElement& item) {
  if (IsLinkHint(item.Hint)) return LinkHintTargetW(item.Hint);
  if (item.Tag.HasString() && !item.Tag.AsString().empty()) return AnsiToWide(item.Tag.AsString());
  return WideString();
}

}  // namespace kx
