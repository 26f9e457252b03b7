// Text styles: the common style base, TCustomFontEx and TFontEx with their property tables,
// comparison and copying, and the text style collection with its fallback style.
#include <algorithm>

#include "document/styles/StyleEnumNames.h"
#include "document/styles/StyleSheet.h"
#include "platform/classes/WholeText.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The property tables below hand these lists over together with their set fields, so the spelling
// and order here belong to the streamed form of the styles.
const std::vector<std::string> kStyleExNames = {"fseTopline", "fseUpper", "fseDoubleLine",
                                                "fseCircle", "fseTriangle", "fseRECTANGLE",
                                                "fsePROTECTION", "fseSPARE2", "fseSPARE3"};
const std::vector<std::string> kProtectionNames = {
    "doForm", "doTexting", "doKillDelete", "doAddTwo", "doInsText",
    "doTrunIngOnTime", "doSegments", "doInsSegment", "doInsBegin", "doInsTail"};
const std::vector<std::string> kDocTypeNames = {"sdtFP", "sdtRTF", "sdtRTFEx", "sdtXls",
                                                "sdtBMP", "sdtTXT", "sdtPDF", "sdtXML"};
const std::vector<std::string> kTextInfoNames = {
    "tiA0", "tiA1", "tiA2", "tiA3", "tiA4", "tiA5", "tiA6", "tiA7", "tiA8", "tiA9", "tiA10",
    "tiAB0", "tiAB1", "tiAB2", "tiAB4", "tiAB5", "tiAB6", "tiAB7", "tiAB8", "tiAB9", "tiAB10",
    "tiAC0", "tiAC1", "tiAC2", "tiAC3", "tiAC4", "tiAC5", "tiAC6", "tiAC7", "tiAC9", "tiAC10"};

bool Has(Cardinal set, Cardinal bit) { return (set & bit) != 0; }

}  // namespace

// ---- TCusData ----

TCusData::TCusData(TCollection* collection) : TCollectionItem(collection) {}

TClass TCusData::StaticClass() {
  // The table is built on the first call and lives until the program ends, so the returned pointer
  // stays valid. Where an entry ends in a plain value, such as -1 or true here, that is the
  // property's declared default.
  static const TClassInfo info = [] {
    using C = TCusData;
    TClassBuilder<C> b("TCusData", TCollectionItem::StaticClass());
    b.Int("BaseStyleNo", &C::BaseStyleNo, &C::BaseStyleNo, -1);
    b.StrWhole("StyleName", &C::StyleName, &C::SetStreamedStyleName, &C::WholeStyleName,
               &C::SetStreamedStyleNameW);
    b.Bool("Standard", &C::Standard, &C::Standard, true);
    b.Int("StyleTemplateId", &C::StyleTemplateId, &C::StyleTemplateId, -1);
    return b.Build();
  }();
  return &info;
}

// Clears the wide name, so that an older one cannot stay beside the new narrow name. When both are
// set, the wide one must therefore come second.
void TCusData::SetStreamedStyleName(const AnsiString& name) {
  StyleName = name;
  StyleNameW.clear();
}

void TCusData::SetStreamedStyleNameW(const WideString& name) { SetStyleName(name); }

// Answers an empty string when the narrow name already says everything, which keeps the wide name
// for the names that need it.
WideString TCusData::WholeStyleName() const {
  return WholeTextCounts(StyleName, StyleNameW) ? StyleNameW : WideString();
}

std::string TCusData::StyleNameUtf8() const { return WholeTextUtf8(StyleName, StyleNameW); }

void TCusData::SetStyleName(std::u16string_view name) { SetWholeText(StyleName, StyleNameW, name); }

// The base class has nothing to compare: it equals no style, not even itself, and scores 0.
// Classes with real properties override these.
bool TCusData::IsEqual(const TCusData*, bool, bool) const { return false; }
bool TCusData::IsEqualMapped(TCusData*, const TkxIntList&) const { return false; }
Integer TCusData::Similarity(const TCusData*) const { return 0; }

void TCusData::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TCusData*>(source)) {
    BaseStyleNo = s->BaseStyleNo;
    StyleName = s->StyleName;
    StyleNameW = s->StyleNameW;
    Standard = s->Standard;
    StyleTemplateId = s->StyleTemplateId;
    return;
  }
  TCollectionItem::Assign(source);
}

// ---- TCusDatas ----

TClass TCusDatas::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCusDatas>("TCusDatas", TCollection::StaticClass()).Build();
  return &info;
}

// Null when the collection has no owner or one that is not a style sheet.
TFormat* TCusDatas::GetSheet() const { return dynamic_cast<TFormat*>(owner_); }

void TCusDatas::Assign(const TPersistent* source) {
  if (source == this) return;
  TCollection::Assign(source);
}

// Replaces the contents of dest with one entry per style in collection order, so an entry's index
// is also the style's number.
void TCusDatas::AssignTo(TStrings& dest) const {
  dest.Clear();
  for (Integer i = 0; i < Count(); ++i) dest.Add(WholeTextField(Data(i)->StyleName, Data(i)->StyleNameW));
}

// The comparison is exact, including case, and the first match wins when several styles share a
// name.
Integer TCusDatas::IndexOfStyleName(std::u16string_view name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (WholeText(Data(i)->StyleName, Data(i)->StyleNameW) == name) return i;
  return -1;
}

// ---- TCustomFontEx ----

TCustomFontEx::TCustomFontEx(TCollection* collection) : TCusData(collection) {}

void TCustomFontEx::SetStreamedFontName(const AnsiString& name) {
  FontName = LimitFaceName(name);
  FontNameW.clear();
}

void TCustomFontEx::SetStreamedFontNameW(const WideString& name) { SetFace(name); }

WideString TCustomFontEx::WholeFontName() const {
  return WholeTextCounts(FontName, FontNameW) ? FontNameW : WideString();
}

std::string TCustomFontEx::FaceUtf8() const { return WholeTextUtf8(FontName, FontNameW); }

void TCustomFontEx::SetFaceUtf8(std::string_view face) { SetFace(Utf8ToWide(face)); }

// A face name is cut as the fonts cut it: to the longest face name they take.
void TCustomFontEx::SetFace(std::u16string_view face) {
  // The first call shows whether the name needs the wide field at all. If not, the narrow name is
  // cut; if so, the wide name is cut and set again, so that both fields come from the same
  // shortened name.
  SetWholeText(FontName, FontNameW, face);
  if (FontNameW.empty())
    FontName = LimitFaceName(FontName);
  else
    SetWholeText(FontName, FontNameW, LimitFaceNameW(face));
}

// The narrow names are compared without regard to case, the whole ones exactly. Both are needed,
// since different wide names may share one narrow form.
bool TCustomFontEx::SameFace(const TCustomFontEx& other) const {
  return SameText(FontName, other.FontName) && WholeFontName() == other.WholeFontName();
}

TClass TCustomFontEx::StaticClass() {
  static const TClassInfo info = [] {
    using C = TCustomFontEx;
    TClassBuilder<C> b("TCustomFontEx", TCusData::StaticClass());
    b.Ident("Charset", CharsetIdentMap(), &C::Charset, &C::Charset, DEFAULT_CHARSET);
    b.Int("FontHeight", &C::FontHeight, &C::FontHeight);
    b.StrWhole("FontName", &C::FontName, &C::SetStreamedFontName, &C::WholeFontName,
               &C::SetStreamedFontNameW);
    b.Int("Size", &C::Size, &C::Size, 10);
    b.Set("DocuFormat", FontStyleNames(), &C::DocuFormat, &C::DocuFormat, 0);
    b.Int("VShift", &C::VShift, &C::VShift, 0);
    b.Ident("Color", ColorIdentMap(), &C::Color, &C::Color, clWindowText);
    b.Ident("BackColor", ColorIdentMap(), &C::BackColor, &C::BackColor, clNone);
    b.Ident("HoverBackColor", ColorIdentMap(), &C::HoverBackColor, &C::HoverBackColor, clNone);
    b.Ident("HoverColor", ColorIdentMap(), &C::HoverColor, &C::HoverColor, clNone);
    b.Set("StyleEx", kStyleExNames, &C::StyleEx, &C::StyleEx, 0);
    b.Bool("Jump", &C::Jump, &C::Jump, false);
    b.Ident("JumpCursor", CursorIdentMap(), &C::JumpCursor, &C::JumpCursor, crKxJump);
    b.Int("CharScale", &C::CharScale, &C::CharScale, 100);
    b.Int("CharSpacing", &C::CharSpacing, &C::CharSpacing, 0);
    b.Enum("BiDiMode", BiDiNames(), &C::BiDiMode, &C::BiDiMode, kxbdLToR);
    b.Set("Protection", kProtectionNames, &C::Protection, &C::Protection, 0);
    b.Set("kxDocOptions", kDocTypeNames, &C::kxDocOptions, &C::kxDocOptions, 0);
    return b.Build();
  }();
  return &info;
}

// Name, BaseStyleNo, Standard and FontHeight take no part in this comparison. Hover colours and
// cursor count only for links, so two styles without Jump are equal even if these differ.
bool TCustomFontEx::IsEqual(const TCusData* other, bool, bool) const {
  auto* o = dynamic_cast<const TCustomFontEx*>(other);
  if (!o) return false;
  if (Size != o->Size || Charset != o->Charset || DocuFormat != o->DocuFormat ||
      StyleEx != o->StyleEx || !SameFace(*o) || VShift != o->VShift ||
      Color != o->Color || BackColor != o->BackColor || Jump != o->Jump)
    return false;
  if (Jump && (HoverColor != o->HoverColor || HoverBackColor != o->HoverBackColor ||
               JumpCursor != o->JumpCursor))
    return false;
  return Protection == o->Protection && kxDocOptions == o->kxDocOptions &&
         CharScale == o->CharScale && CharSpacing == o->CharSpacing && BiDiMode == o->BiDiMode;
}

// Each bit set in ignore switches one comparison off, and 0 compares everything listed here. A
// null style is never equal.
bool TCustomFontEx::IsEqualIgnoring(const TCustomFontEx* o, TTextInfosC ignore) const {
  if (!o) return false;
  auto check = [ignore](Cardinal bit) { return !Has(ignore, bit); };
  if (check(tiA0) && !SameFace(*o)) return false;
  if (check(tiA1) && Size != o->Size) return false;
  if (check(tiA2) && Charset != o->Charset) return false;
  const Byte fs[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  // The shift needs the bits from tiA4 upwards to follow the order of fs: fsItalic at index 1
  // belongs to tiA4 shifted by 1. The loop from tiA8 works the same way with ex, and AssignMasked
  // repeats both.
  for (int i = 0; i < 4; ++i)
    if (check(tiA4 << i) && Has(DocuFormat, fs[i]) != Has(o->DocuFormat, fs[i])) return false;
  const Word ex[6] = {fseTopline, fseUpper, fseDoubleLine, fseCircle, fseTriangle, fseRECTANGLE};
  for (int i = 0; i < 6; ++i)
    if (check(tiA8 << i) && Has(StyleEx, ex[i]) != Has(o->StyleEx, ex[i])) return false;
  if (check(tiAB4) && VShift != o->VShift) return false;
  if (check(tiAB5) && Color != o->Color) return false;
  if (check(tiAB6) && BackColor != o->BackColor) return false;
  if (check(tiAB7) && Jump != o->Jump) return false;
  // Only this style's Jump is asked. When the mask ignores tiAB7, the two may differ in it, and
  // the result then depends on which of them makes the call.
  if (Jump) {
    if (check(tiAB8) && HoverBackColor != o->HoverBackColor) return false;
    if (check(tiAB9) && HoverColor != o->HoverColor) return false;
    if (check(tiAB10) && JumpCursor != o->JumpCursor) return false;
  }
  if (check(tiAC1) && Protection != o->Protection) return false;
  if (check(tiAC2) && CharScale != o->CharScale) return false;
  if (check(tiAC3) && BaseStyleNo != o->BaseStyleNo) return false;
  if (check(tiAC4) && BiDiMode != o->BiDiMode) return false;
  if (check(tiAC5) && CharSpacing != o->CharSpacing) return false;
  if (check(tiAC6) && Has(kxDocOptions, sdtFP) != Has(o->kxDocOptions, sdtFP)) return false;
  if (check(tiAC7) && Has(kxDocOptions, sdtRTF) != Has(o->kxDocOptions, sdtRTF)) return false;
  if (check(tiAC10) && FontHeight != o->FontHeight) return false;
  return true;
}

// Copies just the properties whose bits are in mask and leaves the others as they are. The source
// must not be null.
void TCustomFontEx::AssignMasked(const TCustomFontEx* s, TTextInfosC mask) {
  // Takes one bit from src and keeps the other bits of dst: dst 5, src 2 and bit 2 give 7. The
  // cast returns to the field's own type after the integer arithmetic.
  auto copyBit = [](auto& dst, auto src, auto bit) {
    dst = static_cast<std::decay_t<decltype(dst)>>((dst & ~bit) | (src & bit));
  };
  if (Has(mask, tiA0)) {
    FontName = s->FontName;
    FontNameW = s->FontNameW;
  }
  if (Has(mask, tiA1)) Size = s->Size;
  if (Has(mask, tiA2)) Charset = s->Charset;
  const Byte fs[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  for (int i = 0; i < 4; ++i)
    if (Has(mask, tiA4 << i)) copyBit(DocuFormat, s->DocuFormat, fs[i]);
  const Word ex[6] = {fseTopline, fseUpper, fseDoubleLine, fseCircle, fseTriangle, fseRECTANGLE};
  for (int i = 0; i < 6; ++i)
    if (Has(mask, tiA8 << i)) copyBit(StyleEx, s->StyleEx, ex[i]);
  if (Has(mask, tiAB4)) VShift = s->VShift;
  if (Has(mask, tiAB5)) Color = s->Color;
  if (Has(mask, tiAB6)) BackColor = s->BackColor;
  if (Has(mask, tiAB7)) Jump = s->Jump;
  if (Has(mask, tiAB8)) HoverBackColor = s->HoverBackColor;
  if (Has(mask, tiAB9)) HoverColor = s->HoverColor;
  if (Has(mask, tiAB10)) JumpCursor = s->JumpCursor;
  if (Has(mask, tiAC1)) Protection = s->Protection;
  if (Has(mask, tiAC2)) CharScale = s->CharScale;
  if (Has(mask, tiAC4)) BiDiMode = s->BiDiMode;
  if (Has(mask, tiAC5)) CharSpacing = s->CharSpacing;
  if (Has(mask, tiAC6)) copyBit(kxDocOptions, s->kxDocOptions, sdtFP);
  if (Has(mask, tiAC7)) copyBit(kxDocOptions, s->kxDocOptions, sdtRTF);
}

// Takes a text style in full or a font object in part. Another source goes to TCusData, which
// copies the common fields if it is a style of a different kind and otherwise passes it on to its
// own base.
void TCustomFontEx::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TCustomFontEx*>(source)) {
    TCusData::Assign(source);
    BiDiMode = s->BiDiMode;
    Jump = s->Jump;
    JumpCursor = s->JumpCursor;
    FontName = s->FontName;
    FontNameW = s->FontNameW;
    FontHeight = s->FontHeight;
    Size = s->Size;
    Color = s->Color;
    BackColor = s->BackColor;
    HoverColor = s->HoverColor;
    HoverBackColor = s->HoverBackColor;
    DocuFormat = s->DocuFormat;
    StyleEx = s->StyleEx;
    VShift = s->VShift;
    Charset = s->Charset;
    Protection = s->Protection;
    kxDocOptions = s->kxDocOptions;
    CharScale = s->CharScale;
    CharSpacing = s->CharSpacing;
    return;
  }
  if (auto* f = dynamic_cast<const TFont*>(source)) {
    AssignFont(*f);
    return;
  }
  TCusData::Assign(source);
}

// Only what a font object knows is replaced; background, link, spacing and protection properties
// keep their values.
void TCustomFontEx::AssignFont(const TFont& font) {
  SetFaceUtf8(font.GetName());
  Size = font.GetSize();
  Color = font.GetColor();
  DocuFormat = font.GetStyle();
  FontHeight = font.GetHeight();
  Charset = font.GetCharset();
}

void TCustomFontEx::AssignToFont(TFont& font) const {
  font.SetName(FaceUtf8());
  font.SetSize(Size);
  font.SetColor(Color);
  font.SetStyle(DocuFormat);
  // Set after the size, so that FontHeight has the last word on the height.
  font.SetHeight(FontHeight);
  font.SetCharset(Charset);
}

// Answers 0 for a style outside a TFontExs, such as a temporary one. Callers take a value that is
// not positive as unknown and use another resolution.
Integer TCustomFontEx::CollectionPpi() const {
  auto* c = dynamic_cast<const TFontExs*>(Collection());
  return c ? c->PixelsPerInch : 0;
}

// ---- TFontEx ----

const AnsiString& SongTiFace() {
  static const AnsiString face = "\xcb\xce\xcc\xe5";
  return face;
}

TFontEx::TFontEx(TCollection* collection) : TCustomFontEx(collection) {
  FontName = SongTiFace();
  FontHeight = -13;
  // The same value as the default declared for BiDiMode in the property table.
  BiDiMode = kxbdLToR;
}

TClass TFontEx::StaticClass() {
  static const TClassInfo info = [] {
    using C = TFontEx;
    TClassBuilder<C> b("TFontEx", TCustomFontEx::StaticClass());
    b.Int("NextStyleNo", &C::NextStyleNo, &C::NextStyleNo, -1);
    // Declared default False, but a new style is Unicode: written always, so that an ANSI style
    // reads back as ANSI.
    b.Bool("Unicode", &C::Unicode, &C::Unicode);
    b.Set("ModifiedProperties", kTextInfoNames, &C::ModifiedProperties, &C::ModifiedProperties, 0);
    return b.Build();
  }();
  return &info;
}

bool TFontEx::IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const {
  if (!TCustomFontEx::IsEqual(other, ignoreReferences, ignoreId)) return false;
  auto* o = dynamic_cast<const TFontEx*>(other);
  if (!o) return false;
  if (Unicode != o->Unicode || ModifiedProperties != o->ModifiedProperties ||
      StyleTemplateId != o->StyleTemplateId)
    return false;
  // NextStyleNo is a number within one style sheet, so callers comparing across sheets leave it
  // out.
  return ignoreReferences || NextStyleNo == o->NextStyleNo;
}

// Compares with a style of another sheet, where map turns that sheet's style numbers into this
// one's. If the other's NextStyleNo is 2 and map holds 0, 3, 5, this style must have NextStyleNo
// 5. A negative number there is accepted without looking at this style's.
bool TFontEx::IsEqualMapped(TCusData* other, const TkxIntList& map) const {
  if (!IsEqual(other, true, false)) return false;
  auto* o = static_cast<TFontEx*>(other);
  Integer s = o->NextStyleNo;
  if (s < 0) return true;
  // A number the map does not cover is reset to -1 in the other style, so this comparison can
  // change its argument.
  if (s >= map.GetCount()) {
    o->NextStyleNo = -1;
    return true;
  }
  return map.GetItem(s) == NextStyleNo;
}

bool TFontEx::IsEqualIgnoring(const TCustomFontEx* other, TTextInfosC ignore) const {
  if (!TCustomFontEx::IsEqualIgnoring(other, ignore)) return false;
  auto* o = dynamic_cast<const TFontEx*>(other);
  if (!o) return false;
  if (!Has(ignore, tiA3) && Unicode != o->Unicode) return false;
  if (!Has(ignore, tiAC0) && NextStyleNo != o->NextStyleNo) return false;
  // The template and the properties changed by hand are compared whatever ignore says, so styles
  // that look alike still differ when these do.
  return StyleTemplateId == o->StyleTemplateId && ModifiedProperties == o->ModifiedProperties;
}

// The base class does most of the copying, including StyleTemplateId. A source that is not a
// TFontEx, such as a font object, leaves the three fields below unchanged.
void TFontEx::Assign(const TPersistent* source) {
  TCustomFontEx::Assign(source);
  if (auto* s = dynamic_cast<const TFontEx*>(source)) {
    NextStyleNo = s->NextStyleNo;
    Unicode = s->Unicode;
    ModifiedProperties = s->ModifiedProperties;
  }
}

// ---- TFontExs ----

TFontExs::TFontExs(TPersistent* owner, TClass itemClass) : TCusDatas(owner, itemClass) {}
TFontExs::~TFontExs() = default;

TClass TFontExs::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFontExs>("TFontExs", TCusDatas::StaticClass()).Build();
  return &info;
}

// An index out of range does not fail: it yields a stand-by style that is made on first need, kept
// by this collection and not included in Count.
TFontEx* TFontExs::GetItem(Integer index) const {
  if (index >= 0 && index < Count()) return static_cast<TFontEx*>(Items(index));
  if (!fallback_) {
    // Made outside the collection; text of an item with a bad style index shows white on red.
    std::unique_ptr<TPersistent> p(ItemClass()->Create(nullptr));
    // The new item is held by p until the cast has succeeded, so it is freed if the exception is
    // thrown. Only then does ownership pass to fallback_.
    auto* f = dynamic_cast<TFontEx*>(p.get());
    if (!f) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    p.release();
    fallback_.reset(f);
    // Copied once, when the stand-by style is made; later changes to style 0 do not reach it.
    if (Count() > 0) fallback_->Assign(Items(0));
    fallback_->Color = clWhite;
    fallback_->BackColor = clRed;
  }
  return fallback_.get();
}

Integer TFontExs::FindEqualStyle(Integer preferredIndex, const TFontEx* style,
                                 TTextInfosC compareMask) const {
  // compareMask names what must match, while IsEqualIgnoring wants the opposite, hence the
  // complement. The preferred style is tried first, so a run keeps its style whenever that one
  // fits.
  TTextInfosC ignore = kAllTextInfos & ~compareMask;
  if (style->IsEqualIgnoring(GetItem(preferredIndex), ignore)) return preferredIndex;
  for (Integer i = 0; i < Count(); ++i)
    if (i != preferredIndex && style->IsEqualIgnoring(GetItem(i), ignore)) return i;
  return -1;
}

// Works on a copy outside the collection, so no style is added when a fitting one exists and the
// style at index stays as it is.
Integer TFontExs::FindOrAddLinkLook(Integer index, bool on) {
  TFontEx f(nullptr);
  f.Assign(GetItem(index));
  f.Jump = on;
  if (on) f.JumpCursor = crKxJump;
  // A TColor holds blue in its highest colour byte, so 0xFF0000 is blue. Switching off does not
  // bring back an earlier colour: text and hover colour become black and the underline goes.
  f.Color = on ? TColor(0xFF0000) : TColor(0);
  f.HoverColor = on ? TColor(0xFF0000) : TColor(0);
  f.DocuFormat = on ? Byte(f.DocuFormat | fsUnderline) : Byte(f.DocuFormat & ~fsUnderline);
  return FindOrAdd(index, f);
}

// Names are not part of the comparison, so the index returned may belong to a style with another
// name. Without a match the style is appended and its index is the last one.
Integer TFontExs::FindOrAdd(Integer base, const TFontEx& style) {
  const Integer found = FindEqualStyle(base, &style, kAllTextInfos);
  if (found >= 0) return found;
  TFontEx* added = Add();
  added->Assign(&style);
  // Has to follow Assign, which copies Standard from the source as well.
  added->Standard = false;
  return Count() - 1;
}

// Only styles that are not Unicode qualify. The style itself is tried first, then the first one
// that matches in everything but charset and the Unicode flag; -1 means there is none.
Integer TFontExs::FindStyleWithCharset(Integer index, TFontCharset charset) const {
  const TFontEx* s = GetItem(index);
  if (s->Charset == charset && !s->Unicode) return index;
  for (Integer i = 0; i < Count(); ++i) {
    if (i == index) continue;
    const TFontEx* t = GetItem(i);
    if (t->Charset == charset && !t->Unicode && s->IsEqualIgnoring(t, tiA2 | tiA3)) return i;
  }
  return -1;
}

// Appends a copy of the style with the new charset when the search finds none; the style at index
// itself is not changed.
Integer TFontExs::FindOrAddStyleWithCharset(Integer index, TFontCharset charset) {
  const Integer found = FindStyleWithCharset(index, charset);
  if (found >= 0) return found;
  TFontEx* copy = Add();
  copy->Assign(GetItem(index));
  copy->Charset = charset;
  copy->Standard = false;
  return Count() - 1;
}

}  // namespace kx
