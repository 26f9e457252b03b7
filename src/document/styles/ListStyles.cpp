// List styles: the level font, list levels, the list style with its list identifier, and the
// list style collection with its find-or-add.
#include <algorithm>
#include <random>

#include "core/TextRoutines.h"
#include "document/styles/StyleEnumNames.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Graphics.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// These spellings, like those of the three lists below, are what the property tables further down
// hand to the streaming code, so they belong to the stored format. Renaming an entry would change
// what is written and what can be read back.
const std::vector<std::string> kRowTypeNames = {"rtTwo", "rtA0", "rtA1", "rtOne", "rtA2",
                                                "rtA3", "rtA4", "rtA5", "rtA6", "rtA7"};
const std::vector<std::string> kFlagPosNames = {"fpsA", "fpsB", "fpsAB"};
const std::vector<std::string> kListOptionNames = {"loFixed", "loReBegin", "loValue", "loString", "loTrue"};
const std::vector<std::string> kPitchNames = {"fpDefault", "fpVariable", "fpFixed"};

// DefineProperties leaves out "FormatStringCode" when FormatString equals this byte. A level read
// without that property keeps the text it was created with, so that initial text and this constant
// have to agree.
const char* const kDefaultMarker = "\xb7";

const char kHex[] = "0123456789ABCDEF";

// Accepts both letter cases. The answer -1 marks any other character, and the decoders below test
// for it before using the value.
Integer HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Byte text as two hexadecimal digits per byte; UTF-16 text as four per unit.
std::string MarkerBytesToHex(const std::string& s) {
  std::string out;
  // The element type is unsigned so that bytes above 127 give a valid index into kHex. The byte B7
  // gives 11 and 7, hence "B7".
  for (unsigned char c : s) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}
std::string MarkerWideToHex(const WideString& s) {
  std::string out;
  // Shifts of 12, 8, 4 and 0 put the most significant digit first, so U+2022 becomes "2022". A
  // character outside the basic plane is two units and takes eight digits.
  for (char16_t c : s)
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
  return out;
}
// Stops at the first character that is not a hexadecimal digit.
std::string MarkerHexToBytes(const std::string& h) {
  std::string out;
  // The bound i + 1 drops a lone last digit: "B7A" decodes to the single byte B7.
  for (size_t i = 0; i + 1 < h.size(); i += 2) {
    Integer a = HexDigit(h[i]), b = HexDigit(h[i + 1]);
    if (a < 0 || b < 0) break;
    out += char(a * 16 + b);
  }
  return out;
}
WideString MarkerHexToWide(const std::string& h) {
  WideString out;
  // One to three digits left over at the end are ignored, since only whole groups of four make a
  // unit.
  for (size_t i = 0; i + 3 < h.size(); i += 4) {
    Integer v = 0;
    for (size_t k = 0; k < 4; ++k) {
      Integer d = HexDigit(h[i + k]);
      // A bad digit discards its whole group; the units decoded before it are kept.
      if (d < 0) return out;
      v = v * 16 + d;
    }
    out += char16_t(v);
  }
  return out;
}

// Drawn above 0xFFFF, so that every identifier the program makes is streamed in four bytes and
// two streams of one document differ only in the identifiers' values, never in their length.
Integer RandomListId() {
  static std::mt19937 gen{std::random_device{}()};
  // The range also leaves out 0, which GetListId takes to mean that no identifier has been given
  // yet, and stays positive in an Integer.
  std::uniform_int_distribution<Integer> dist(0x10000, 0x7FFFFFFE);
  return dist(gen);
}

}  // namespace

// ---- TPSiguFont ----

TPSiguFont::TPSiguFont() {
  // Arial at size 8 is also what the Stored tests in StaticClass and the test in IsDefault compare
  // with. All of them have to change together, or a font left out of the stream would come back
  // different.
  SetName("Arial");
  SetSize(8);
}

TClass TPSiguFont::StaticClass() {
  // The table is built once, on the first call, and lives in a static, so the returned pointer
  // stays valid and can serve as the identity of the class.
  static const TClassInfo info = [] {
    using C = TPSiguFont;
    TClassBuilder<C> b("TPSiguFont", TPersistent::StaticClass());
    b.Ident("Charset", CharsetIdentMap(), &C::GetCharset, &C::SetCharset, DEFAULT_CHARSET);
    b.Ident("Color", ColorIdentMap(), &C::GetColor, &C::SetColor, clWindowText);
    // The height is the streamed value, but the decision to write it rests on the size: a font
    // whose height works out at size 8 is not written.
    b.Int("Height", &C::GetHeight, &C::SetHeight).Stored = [](const TPersistent& p) {
      return static_cast<const C&>(p).GetSize() != 8;
    };
    // This comparison is case sensitive, unlike the one in IsDefault: "arial" is written to the
    // stream although IsDefault counts it as the default name.
    b.Str("Name", &C::GetName, &C::SetStreamedName).Stored = [](const TPersistent& p) {
      return static_cast<const C&>(p).GetName() != "Arial";
    };
    b.Enum("Pitch", kPitchNames, &C::GetPitch, &C::SetPitch, fpDefault);
    b.Set("style", FontStyleNames(), &C::GetStyle, &C::SetStyle, 0);
    return b.Build();
  }();
  return &info;
}

// Pitch is not looked at, so a font that differs from the default in pitch alone still counts as
// default, and FontsMatch then treats it like a missing font.
bool TPSiguFont::IsDefault() const {
  return GetSize() == 8 && GetColor() == clWindowText && GetCharset() == DEFAULT_CHARSET &&
         GetStyle() == 0 && SameText(GetName(), "Arial");
}

// The setter of the streamed "Name" property: a name that comes from a stream goes through
// LimitFaceName before it reaches SetName.
void TPSiguFont::SetStreamedName(const std::string& name) { SetName(LimitFaceName(name)); }

void TPSiguFont::Assign(const TPersistent* source) {
  // Any TFont is accepted as a source, not only another level font. Other sources, null included,
  // go to the base class.
  if (auto* f = dynamic_cast<const TFont*>(source)) {
    TFont::Assign(*f);
    return;
  }
  TPersistent::Assign(source);
}

// ---- TLevelPicture ----

TClass TLevelPicture::StaticClass() {
  // The class information carries the name "TPicture", which differs from the C++ type name.
  static const TClassInfo info = TClassBuilder<TLevelPicture>("TPicture", TPersistent::StaticClass()).Build();
  return &info;
}

void TLevelPicture::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  // The last argument concerns writing only: a picture without a graphic writes no "Data".
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
      GetGraphic() != nullptr);
}

// ---- TNodeLevel ----

TNodeLevel::TNodeLevel(TCollection* collection) : TCollectionItem(collection) {}
TNodeLevel::~TNodeLevel() = default;

TClass TNodeLevel::StaticClass() {
  static const TClassInfo info = [] {
    using C = TNodeLevel;
    TClassBuilder<C> b("TNodeLevel", TCollectionItem::StaticClass());
    b.Enum("ListType", kRowTypeNames, &C::ListType, &C::ListType, rtTwo);
    // Written only when the level has a picture; reading creates it.
    b.Object("Picture", [](const C& level) -> TLevelPicture* { return const_cast<C&>(level).GetPicture(); })
        .Stored = [](const TPersistent& p) { return static_cast<const C&>(p).PictureIfAny() != nullptr; };
    // The image list reference is written only when no document is attached (with a document
    // the "ILTag" property carries it).
    b.ComponentRef<TComponent>("kxImages", &C::kxImages, &C::kxImages).Stored = [](const TPersistent& p) {
      // The opposite of the attached test in DefineProperties. The two must stay complementary, so
      // that an image list is written either as a reference or as a tag and not as both.
      const TCusDataLists* lists = static_cast<const C&>(p).ListCollection();
      return !(lists && lists->Document);
    };
    b.Int("ImageIndex", &C::ImageIndex, &C::ImageIndex, 0);
    b.Int("LeftIndent", &C::LeftIndent, &C::LeftIndent, 0);
    // Unlike the other two indents, this one has a default other than zero. The defaults given
    // here have to match the initial values of the fields, because a value left out of the stream
    // is not set on reading.
    b.Int("FirstIndent", &C::FirstIndent, &C::FirstIndent, 10);
    b.Int("MarkerIndent", &C::MarkerIndent, &C::MarkerIndent, 0);
    b.Enum("MarkerAlignment", kFlagPosNames, &C::MarkerAlignment, &C::MarkerAlignment, fpsA);
    // Written only when the level has a font; reading creates it.
    b.Object("Font", [](const C& level) -> TPSiguFont* { return const_cast<C&>(level).GetFont(); })
        .Stored = [](const TPersistent& p) { return static_cast<const C&>(p).FontIfAny() != nullptr; };
    b.Set("kxDocOptions", kListOptionNames, &C::kxDocOptions, &C::kxDocOptions, loFixed | loReBegin);
    b.Int("StartFrom", &C::StartFrom, &C::StartFrom, 1);
    return b.Build();
  }();
  return &info;
}

// Climbs from the level to its levels collection, to the list style that owns it, and to the
// collection of that style. The result is null when a link is missing or of another type, so
// callers check it first.
const TCusDataLists* TNodeLevel::ListCollection() const {
  auto* levels = Collection();
  auto* list = levels ? dynamic_cast<TCusDataList*>(levels->GetOwner()) : nullptr;
  return list ? dynamic_cast<const TCusDataLists*>(list->Collection()) : nullptr;
}

// Asking creates the picture. Code that only wants to know whether there is one uses PictureIfAny,
// as the Stored test does; otherwise an empty picture object would be written.
TLevelPicture* TNodeLevel::GetPicture() {
  if (!picture_) picture_ = std::make_unique<TLevelPicture>();
  return picture_.get();
}

void TNodeLevel::SetPicture(const TPicture* value) {
  // Assigning a level to itself arrives here with its own picture, which must not be replaced by
  // itself.
  if (value == picture_.get()) return;
  // A picture without a graphic is treated as none and the object is dropped, so nothing is
  // streamed for it.
  if (!value || !value->GetGraphic()) {
    picture_.reset();
    return;
  }
  GetPicture()->TPicture::Assign(value);
  picture_->GetGraphic()->SetTransparent(true);
}

bool TNodeLevel::PicturesMatch(const TNodeLevel& o) const {
  const TLevelPicture* a = picture_.get();
  const TLevelPicture* b = o.picture_.get();
  bool aEmpty = !a || !a->HasGraphic();
  bool bEmpty = !b || !b->HasGraphic();
  // A missing picture and one without a graphic are equal to each other, and neither equals a
  // picture that has one.
  if (aEmpty || bEmpty) return aEmpty && bEmpty;
  TGraphic* ga = a->GetGraphic();
  TGraphic* gb = b->GetGraphic();
  // Class and dimensions are compared first because they are cheap; only graphics that agree in
  // them are saved to memory. The same image held in two graphic classes does not match.
  if (std::string(ga->ClassName()) != gb->ClassName() || ga->GetWidth() != gb->GetWidth() ||
      ga->GetHeight() != gb->GetHeight())
    return false;
  TMemoryStream ma, mb;
  ga->SaveToStream(ma);
  gb->SaveToStream(mb);
  return ma.Bytes() == mb.Bytes();
}

TPSiguFont* TNodeLevel::GetFont() {
  if (!font_) font_ = std::make_unique<TPSiguFont>();
  return font_.get();
}

void TNodeLevel::SetFont(const TFont* value) {
  // Null removes the font, after which FontIfAny gives null and no "Font" is written.
  if (!value) {
    font_.reset();
    return;
  }
  if (value == font_.get()) return;
  GetFont()->TFont::Assign(*value);
}

bool TNodeLevel::IsTextMarker() const {
  // The range test depends on the declaration order of the enumeration: a value inserted between
  // rtOne and rtA5 would become a text marker too.
  return ListType == rtTwo || (ListType >= rtOne && ListType <= rtA5) || ListType == rtA7;
}

namespace {

// A level text in the ANSI code page, each letter it lacks (a code point) as one "#".
AnsiString NarrowLevelText(const WideString& text) {
  AnsiString a;
  for (size_t i = 0; i < text.size();) {
    // A surrogate pair is taken as one letter, so a character the code page lacks yields one "#"
    // rather than two. A lone surrogate is handled as a letter of its own.
    const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    const std::u16string_view c(text.data() + i, pair ? 2 : 1);
    a += CodePageHoldsText(CP_ACP, c) ? WideToAnsi(c, CP_ACP) : AnsiString("#");
    i += c.size();
  }
  return a;
}

}  // namespace

bool TNodeLevel::ShowsNoSign() const {
  // Each type is judged by the text it uses: rtA7 by the wide text, rtTwo by the byte text. The
  // byte text is enough for rtTwo, because SetText turns letters the code page lacks into "#" and
  // so leaves it empty only for an empty text.
  if (ListType == rtA7) return FormatStringW.empty();
  return ListType == rtTwo && FormatString.empty();
}

const WideString* TNodeLevel::UnicodeText() const {
  if (ListType == rtA7) return &FormatStringW;
  // Null tells the caller to use FormatString. The last test detects a wide text that no longer
  // belongs to the byte text: if the wide text narrows to "#" but FormatString has since been set
  // to "-", the byte text wins.
  if ((ListType != rtTwo && !IsNumberText()) || FormatStringW.empty() ||
      CodePageHoldsText(CP_ACP, FormatStringW) || NarrowLevelText(FormatStringW) != FormatString)
    return nullptr;
  return &FormatStringW;
}

void TNodeLevel::SetText(const WideString& text) {
  // For rtA7 the wide text is the only one set; FormatString keeps its value.
  if (ListType == rtA7) {
    FormatStringW = text;
    return;
  }
  // Both fields are set together so that the comparison in UnicodeText holds. The wide text is
  // kept only when narrowing would lose letters, and cleared otherwise so that no old one remains.
  FormatString = NarrowLevelText(text);
  FormatStringW = CodePageHoldsText(CP_ACP, text) ? WideString() : text;
}

bool TNodeLevel::FontsMatch(const TNodeLevel& o) const {
  const TPSiguFont* a = font_.get();
  const TPSiguFont* b = o.font_.get();
  bool aDefault = !a || a->IsDefault();
  bool bDefault = !b || b->IsDefault();
  if (aDefault && bDefault) return true;
  // Here at least one font is not default, so a missing one on the other side means a difference.
  // Past this line both pointers are valid.
  if (!a || !b) return false;
  return a->GetHeight() == b->GetHeight() && a->GetStyle() == b->GetStyle() &&
         a->GetColor() == b->GetColor() && a->GetCharset() == b->GetCharset() &&
         SameText(a->GetName(), b->GetName());
}

bool TNodeLevel::IsEqual(const TNodeLevel& o) const {
  // PicturesMatch stands last because it may save both graphics to memory; any earlier difference
  // avoids that. Image lists are compared by identity, not by content.
  return ListType == o.ListType && StartFrom == o.StartFrom && kxImages == o.kxImages &&
         ImageIndex == o.ImageIndex && FormatString == o.FormatString &&
         FormatStringW == o.FormatStringW && LeftIndent == o.LeftIndent &&
         FirstIndent == o.FirstIndent && MarkerIndent == o.MarkerIndent &&
         MarkerAlignment == o.MarkerAlignment && kxDocOptions == o.kxDocOptions && FontsMatch(o) &&
         PicturesMatch(o);
}

Integer TNodeLevel::Similarity(const TNodeLevel& o) const {
  // The highest score is 6300: 5000 for the type, ten properties and the picture at 100 each, and
  // 200 for FirstIndent. Without the same type at most 1300 is possible, so a level that shares
  // only the type still ranks above any level of another type.
  Integer s = ListType == o.ListType ? 5000 : 0;
  s += (StartFrom == o.StartFrom ? 100 : 0) + (kxImages == o.kxImages ? 100 : 0) +
       (ImageIndex == o.ImageIndex ? 100 : 0) + (FormatString == o.FormatString ? 100 : 0) +
       (FormatStringW == o.FormatStringW ? 100 : 0) + (LeftIndent == o.LeftIndent ? 100 : 0) +
       (MarkerIndent == o.MarkerIndent ? 100 : 0) + (MarkerAlignment == o.MarkerAlignment ? 100 : 0) +
       (kxDocOptions == o.kxDocOptions ? 100 : 0) + (FontsMatch(o) ? 100 : 0);
  if (PicturesMatch(o)) s += 100;
  if (FirstIndent == o.FirstIndent) s += 200;
  return s;
}

void TNodeLevel::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TNodeLevel*>(source)) {
    ListType = s->ListType;
    SetPicture(s->picture_.get());
    // Both levels then refer to the same image list component, whereas the picture and font go
    // through setters that keep an object of this level's own.
    kxImages = s->kxImages;
    ImageIndex = s->ImageIndex;
    FormatString = s->FormatString;
    FormatStringW = s->FormatStringW;
    LeftIndent = s->LeftIndent;
    FirstIndent = s->FirstIndent;
    MarkerIndent = s->MarkerIndent;
    MarkerAlignment = s->MarkerAlignment;
    SetFont(s->font_.get());
    kxDocOptions = s->kxDocOptions;
    StartFrom = s->StartFrom;
    return;
  }
  TCollectionItem::Assign(source);
}

void TNodeLevel::DefineProperties(TFiler& filer) {
  TCollectionItem::DefineProperties(filer);
  const TCusDataLists* lists = ListCollection();
  const bool attached = lists && lists->Document;
  filer.DefineProperty(
      "ILTag",
      [this, lists](TReader& r) {
        Integer tag = r.ReadInteger();
        // A tag can be turned into an image list only through the callback of a collection that
        // has a document. Without either, the reference becomes null, whatever the tag was.
        kxImages = (lists && lists->Document && lists->ImageListOfTag) ? lists->ImageListOfTag(tag) : nullptr;
      },
      [this](TWriter& w) { w.WriteInteger(kxImages ? kxImages->GetTag() : 0); },
      attached && kxImages);
  filer.DefineProperty(
      "FormatStringWCode", [this](TReader& r) { FormatStringW = MarkerHexToWide(r.ReadString()); },
      [this](TWriter& w) { w.WriteString(MarkerWideToHex(FormatStringW)); }, !FormatStringW.empty());
  // An empty text differs from the default marker and is therefore written, as an empty string.
  // This is how a level that shows no sign keeps that state when read back.
  filer.DefineProperty(
      "FormatStringCode", [this](TReader& r) { FormatString = MarkerHexToBytes(r.ReadString()); },
      [this](TWriter& w) { w.WriteString(MarkerBytesToHex(FormatString)); }, FormatString != kDefaultMarker);
}

// ---- TNodeLevels ----

TNodeLevels::TNodeLevels(TPersistent* owner) : TOwnedCollection(owner, TNodeLevel::StaticClass()) {}

TClass TNodeLevels::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TNodeLevels>("TNodeLevels", TOwnedCollection::StaticClass()).Build();
  return &info;
}

bool TNodeLevels::IsEqual(const TNodeLevels& o) const {
  if (Count() != o.Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!Level(i)->IsEqual(*o.Level(i))) return false;
  return true;
}

// ---- TCusDataList ----

TCusDataList::TCusDataList(TCollection* collection)
    : TCusData(collection), levels_(std::make_unique<TNodeLevels>(this)) {}

TClass TCusDataList::StaticClass() {
  static const TClassInfo info = [] {
    using C = TCusDataList;
    TClassBuilder<C> b("TCusDataList", TCusData::StaticClass());
    // Only a getter is given, so the levels are read into the collection made by the constructor.
    b.Object("Levels", &C::Levels);
    b.Bool("OneLevelPreview", &C::OneLevelPreview, &C::OneLevelPreview, false);
    return b.Build();
  }();
  return &info;
}

// The identifier is drawn on first request, with 0 standing for none. Callers that must not create
// one use ListIdIfAny.
Integer TCusDataList::GetListId() {
  while (listId_ == 0) listId_ = RandomListId();
  return listId_;
}

bool TCusDataList::HasCounters() const {
  for (Integer i = 0; i < levels_->Count(); ++i)
    if (levels_->Level(i)->HasCounter()) return true;
  return false;
}

bool TCusDataList::HasNumberText() const {
  for (Integer i = 0; i < levels_->Count(); ++i)
    if (levels_->Level(i)->IsNumberText()) return true;
  return false;
}

bool TCusDataList::IsEqual(const TCusData* other, bool, bool ignoreId) const {
  auto* o = dynamic_cast<const TCusDataList*>(other);
  if (!o) return false;
  if (OneLevelPreview != o->OneLevelPreview || levels_->Count() != o->levels_->Count()) return false;
  // Two lists with the same levels are unequal here unless they share an identifier, since each
  // draws its own. Callers looking for the same appearance pass ignoreId.
  if (!ignoreId) {
    // Comparing identifiers creates them, as asking for one does.
    if (const_cast<TCusDataList*>(this)->GetListId() != const_cast<TCusDataList*>(o)->GetListId())
      return false;
  }
  return levels_->IsEqual(*o->levels_);
}

// The index map has no influence on the result, and identifiers count in the comparison.
bool TCusDataList::IsEqualMapped(TCusData* other, const TkxIntList&) const {
  return IsEqual(other, false, false);
}

Integer TCusDataList::Similarity(const TCusData* other) const {
  auto* o = dynamic_cast<const TCusDataList*>(other);
  if (!o) return 0;
  Integer s = 0;
  if (const_cast<TCusDataList*>(this)->GetListId() == const_cast<TCusDataList*>(o)->GetListId()) s += 50;
  if (OneLevelPreview == o->OneLevelPreview) s += 100;
  // Levels are compared pairwise by position, and each level without a partner costs 100. Two
  // levels against three, with both pairs identical and the same preview flag, give 100 + 2 * 6300
  // - 100 = 12600, plus 50 for the same identifier. The result can be negative.
  Integer p = levels_->Count(), q = o->levels_->Count(), m = std::min(p, q);
  for (Integer i = 0; i < m; ++i) s += levels_->Level(i)->Similarity(*o->levels_->Level(i));
  return s - 100 * (std::max(p, q) - m);
}

void TCusDataList::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TCusDataList*>(source)) {
    TCusData::Assign(source);
    // The identifier is not copied at this level; a caller that wants it carried over sets it
    // separately with SetListId.
    levels_->Assign(s->levels_.get());
    OneLevelPreview = s->OneLevelPreview;
    return;
  }
  TCusData::Assign(source);
}

void TCusDataList::DefineProperties(TFiler& filer) {
  TCusData::DefineProperties(filer);
  // The property is written unconditionally, and writing calls GetListId, so saving a style gives
  // it an identifier if it had none. A 0 read from a stream counts as none, and a new one is drawn
  // on the next request.
  filer.DefineProperty(
      "LstID", [this](TReader& r) { listId_ = r.ReadInteger(); },
      [this](TWriter& w) { w.WriteInteger(GetListId()); }, true);
}

// ---- TCusDataLists ----

TCusDataLists::TCusDataLists(TPersistent* owner, TClass itemClass) : TCusDatas(owner, itemClass) {}

TClass TCusDataLists::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCusDataLists>("TCusDataLists", TCusDatas::StaticClass()).Build();
  return &info;
}

Integer TCusDataLists::FindOrAddList(const TCusDataList* list, bool addIfMissing) {
  // Identifiers are ignored, so an existing style with the same levels and preview flag is reused.
  // With several such styles the first one is returned.
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->IsEqual(list, false, true)) return i;
  if (!addIfMissing) return -1;
  TCusDataList* copy = Add();
  copy->Assign(list);
  // Set after Assign, so that the added copy is not a standard style whatever the source was.
  copy->Standard = false;
  return copy->GetIndex();
}

// Levels keep a plain reference to their image list, and writing "ILTag" calls into it. The
// references therefore have to be cleared here before the component goes away.
void TCusDataLists::RemoveImageList(const TComponent* component) {
  for (Integer i = 0; i < Count(); ++i) {
    TNodeLevels* levels = GetItem(i)->Levels();
    for (Integer j = 0; j < levels->Count(); ++j)
      if (levels->Level(j)->kxImages == component) levels->Level(j)->kxImages = nullptr;
  }
}

}  // namespace kx
