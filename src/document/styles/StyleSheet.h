#pragma once
// The style sheet of a document: text styles, paragraph styles and list styles, held in three
// collections of a TFormat component and addressed by index. Text and paragraph style indices
// out of range answer the collection's fallback style (white on red text, a red-framed
// paragraph); list style indices have no fallback.
//
// Every style class lists its published properties in its property table (StaticClass) with the
// declared defaults the component stream uses; the constructors set the values a new style has.
// Two properties are always written although the stream format treats one value as default:
// TFontEx.Unicode and TCustomKxParaInfo.LineSpacing (their constructor values differ from those
// defaults, so a style holding the default value would otherwise read back changed).
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceScale.h"
#include "core/KxLists.h"
#include "platform/classes/Classes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TFormat;
class TkxCusRichValue;
class TCusDataLists;
class TStrings;

using TCursor = SmallInt;
constexpr TCursor crKxJump = 101;        // the hand cursor the style sheet registers
constexpr TCursor crKxLineSelect = 106;  // the line-selection cursor ("CUT")

enum TKxBiDiMode : Byte { kxbdNoEffect = 0, kxbdLToR = 1, kxbdRToL = 2 };

// ---------------------------------------------------------------------------------------------
// The common base of every style.

class TCusData : public TCollectionItem {
  KX_CLASS(TCusData)

 public:
  explicit TCusData(TCollection* collection);

  Integer BaseStyleNo = -1;
  AnsiString StyleName;  // GBK
  // The whole name when GBK cannot hold it (platform/classes/WholeText.h): stored as a UTF-8
  // value in StyleName's place.
  WideString StyleNameW;
  // The name as a stream gives it (the GBK form alone, or the whole form).
  void SetStreamedStyleName(const AnsiString& name);
  void SetStreamedStyleNameW(const WideString& name);
  // The whole name when it counts (empty when GBK holds the name).
  WideString WholeStyleName() const;
  // The name to show (UTF-8), and setting both forms from one.
  std::string StyleNameUtf8() const;
  void SetStyleName(std::u16string_view name);
  bool Standard = true;
  Integer StyleTemplateId = -1;

  // Kind-specific comparison; the base answers False / 0.
  virtual bool IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const;
  // Self is an incoming style, Other an existing one; Map takes incoming indices to existing ones.
  // May clear a reference of Other that lies beyond the map.
  virtual bool IsEqualMapped(TCusData* other, const TkxIntList& map) const;
  virtual Integer Similarity(const TCusData* other) const;

  void Assign(const TPersistent* source) override;
  // The name as a person sees it (UTF-8, every letter): lists and boxes that show styles take it.
  std::string GetDisplayName() const override { return StyleNameUtf8(); }
};

// A collection of styles owned by a style sheet (or by nothing).
class TCusDatas : public TCollection {
  KX_CLASS(TCusDatas)

 public:
  TCusDatas(TPersistent* owner, TClass itemClass) : TCollection(itemClass), owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }
  TFormat* GetSheet() const;
  Integer GetCount() const { return Count(); }
  TCusData* Data(Integer index) const { return static_cast<TCusData*>(Items(index)); }
  void Assign(const TPersistent* source) override;
  // Clears Dest and adds the name of every style in order: the GBK form of a name GBK holds, as
  // ever, and the in-place whole form (WholeTextField) of one it cannot hold, so that no letter
  // is lost; WholeTextToUtf8 shows a line, SetWholeTextField takes it back into a style.
  void AssignTo(TStrings& dest) const;
  // The first style whose name is Name, letter for letter (names GBK cannot hold compared
  // whole); -1 when none.
  Integer IndexOfStyleName(std::u16string_view name) const;

 protected:
  using TCollection::AssignTo;

 private:
  TPersistent* owner_;
};

// ---------------------------------------------------------------------------------------------
// Text styles.

// TTextInfosC: bit n = element n of TCharInfos (31 elements).
using TTextInfosC = Cardinal;
enum : Cardinal {
  tiA0 = 1u << 0, tiA1 = 1u << 1, tiA2 = 1u << 2, tiA3 = 1u << 3, tiA4 = 1u << 4, tiA5 = 1u << 5,
  tiA6 = 1u << 6, tiA7 = 1u << 7, tiA8 = 1u << 8, tiA9 = 1u << 9, tiA10 = 1u << 10,
  tiAB0 = 1u << 11, tiAB1 = 1u << 12, tiAB2 = 1u << 13, tiAB4 = 1u << 14, tiAB5 = 1u << 15,
  tiAB6 = 1u << 16, tiAB7 = 1u << 17, tiAB8 = 1u << 18, tiAB9 = 1u << 19, tiAB10 = 1u << 20,
  tiAC0 = 1u << 21, tiAC1 = 1u << 22, tiAC2 = 1u << 23, tiAC3 = 1u << 24, tiAC4 = 1u << 25,
  tiAC5 = 1u << 26, tiAC6 = 1u << 27, tiAC7 = 1u << 28, tiAC9 = 1u << 29, tiAC10 = 1u << 30,
};
constexpr TTextInfosC kAllTextInfos = 0x7FFFFFFFu;

// TFontStyleExS bits.
using TFontStyleExS = Word;
enum : Word {
  fseTopline = 1 << 0, fseUpper = 1 << 1, fseDoubleLine = 1 << 2, fseCircle = 1 << 3,
  fseTriangle = 1 << 4, fseRECTANGLE = 1 << 5, fsePROTECTION = 1 << 6, fseSPARE2 = 1 << 7,
  fseSPARE3 = 1 << 8,
};
// TDisabledOptions bits (editing actions refused on text of a style).
using TDisabledOptions = Word;
enum : Word {
  doForm = 1 << 0, doTexting = 1 << 1, doKillDelete = 1 << 2, doAddTwo = 1 << 3, doInsText = 1 << 4,
  doTrunIngOnTime = 1 << 5, doSegments = 1 << 6, doInsSegment = 1 << 7, doInsBegin = 1 << 8,
  doInsTail = 1 << 9,
};
// TSaveDocTypes bits.
using TSaveDocTypes = Byte;
enum : Byte {
  sdtFP = 1 << 0, sdtRTF = 1 << 1, sdtRTFEx = 1 << 2, sdtXls = 1 << 3, sdtBMP = 1 << 4,
  sdtTXT = 1 << 5, sdtPDF = 1 << 6, sdtXML = 1 << 7,
};

// TDocOutDeviceStates bits (the drawing state of a run).
using TDocOutDeviceStates = Word;
enum : Word {
  dosTarget = 1 << 0, dosOne = 1 << 1, dosBof = 1 << 2, dosLast = 1 << 3, dosMakingS = 1 << 4,
  dosMakingE = 1 << 5, dosSpare1 = 1 << 6, dosSpare2 = 1 << 7, dosSpare3 = 1 << 8,
};

// A LOGFONT as FillLogFont fills it.
struct TLogFont {
  Integer lfHeight = 0;
  Integer lfWidth = 0;
  Integer lfEscapement = 0;
  Integer lfOrientation = 0;
  Integer lfWeight = 0;
  Byte lfItalic = 0;
  Byte lfUnderline = 0;
  Byte lfStrikeOut = 0;
  Byte lfCharSet = 0;
  AnsiString lfFaceName;
};

class TCustomFontEx : public TCusData {
  KX_CLASS(TCustomFontEx)

 public:
  explicit TCustomFontEx(TCollection* collection);

  TKxBiDiMode BiDiMode = kxbdNoEffect;
  bool Jump = false;
  TCursor JumpCursor = crKxJump;
  AnsiString FontName = "Arial";  // GBK
  // The whole name when GBK cannot hold it (platform/classes/WholeText.h): stored as a UTF-8
  // value in FontName's place.
  WideString FontNameW;
  // The font name as a stream gives it, cut to the longest face name the fonts take.
  void SetStreamedFontName(const AnsiString& name);
  void SetStreamedFontNameW(const WideString& name);
  // The whole name when it counts (empty when GBK holds the name).
  WideString WholeFontName() const;
  // The face as the fonts name it (UTF-8), and setting both forms from one.
  std::string FaceUtf8() const;
  void SetFaceUtf8(std::string_view face);
  void SetFace(std::u16string_view face);
  // Whether two styles name one face (letters beyond GBK compared whole).
  bool SameFace(const TCustomFontEx& other) const;
  Integer FontHeight = 0;
  Integer Size = 10;
  TColor Color = clWindowText;
  TColor BackColor = clNone;
  TColor HoverColor = clNone;
  TColor HoverBackColor = clNone;
  TFontStyles DocuFormat = 0;
  TFontStyleExS StyleEx = 0;
  Integer VShift = 0;
  TFontCharset Charset = DEFAULT_CHARSET;
  TDisabledOptions Protection = 0;
  TSaveDocTypes kxDocOptions = 0;
  Integer CharScale = 100;
  Integer CharSpacing = 0;

  bool IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const override;
  Integer Similarity(const TCusData* other) const override;
  virtual bool IsEqualIgnoring(const TCustomFontEx* other, TTextInfosC ignore) const;
  virtual void AssignMasked(const TCustomFontEx* source, TTextInfosC mask);
  void Assign(const TPersistent* source) override;
  // Face name, size, colour, style, height and charset from a font.
  void AssignFont(const TFont& font);
  void AssignToFont(TFont& font) const;

  // The canvas font becomes this style's (the height last: FontHeight decides it).
  void ApplyToCanvas(TCanvas& canvas, Byte biDiMode, bool useCollectionPpi) const;
  void ApplyBiDiMode(TCanvas& canvas, Byte biDiMode) const;
  // Font colour, brush colour and brush style for a run in State (ColourMode as for output).
  void ApplyColors(TCanvas& canvas, const TFormat* sheet, Byte colourMode, bool printing,
                   TDocOutDeviceStates state) const;
  void FillLogFont(TLogFont& logFont, const TCanvas& canvas, bool useCollectionPpi) const;
  // Draws one run whose font and colours are applied (see TFormat::DrawStyleText).
  void DrawText(const std::string& text, TCanvas& canvas, Integer styleNo, TFormat* sheet,
                Integer gap, Integer left, Integer top, Integer width, Integer height,
                TDocOutDeviceStates state, bool printing, bool justify, Byte colourMode,
                Byte biDiMode, const AnsiString& hint, bool showSpecialChars) const;

  // The pixels-per-inch value of the collection (0 when none).
  Integer CollectionPpi() const;
  virtual bool IsUnicode() const { return false; }

 private:
  bool DrawSpread(const std::string& text, TCanvas& canvas, Integer gap, Integer left,
                  Integer top, Integer width, bool fit, Integer extra) const;
  void DrawSpecialChars(const std::string& text, TCanvas& canvas, Integer gap, Integer left,
                        Integer top, Integer width) const;
};

// The face "宋体" as text styles name faces, in code page 936: a new style's face.
const AnsiString& SongTiFace();

class TFontEx : public TCustomFontEx {
  KX_CLASS(TFontEx)

 public:
  explicit TFontEx(TCollection* collection);

  bool Unicode = true;
  Integer NextStyleNo = -1;
  TTextInfosC ModifiedProperties = 0;

  bool IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const override;
  bool IsEqualMapped(TCusData* other, const TkxIntList& map) const override;
  bool IsEqualIgnoring(const TCustomFontEx* other, TTextInfosC ignore) const override;
  void Assign(const TPersistent* source) override;
  bool IsUnicode() const override { return Unicode; }
};

class TFontExs : public TCusDatas {
  KX_CLASS(TFontExs)

 public:
  TFontExs(TPersistent* owner, TClass itemClass);
  ~TFontExs() override;

  TFontEx* Add() { return static_cast<TFontEx*>(TCollection::Add()); }
  // The style at Index, or the fallback style for an index out of range.
  TFontEx* GetItem(Integer index) const;
  TFontEx* operator[](Integer index) const { return GetItem(index); }
  Integer FindEqualStyle(Integer preferredIndex, const TFontEx* style, TTextInfosC compareMask) const;
  // The index of a style equal to Style in every property (Base tried first); when none is, a
  // copy is appended with its Standard flag cleared.
  Integer FindOrAdd(Integer base, const TFontEx& style);
  Integer FindStyleWithCharset(Integer index, TFontCharset charset) const;
  // FindStyleWithCharset, or a copy of style Index in that character set added (not a standard
  // style) when there is none; the index of either.
  Integer FindOrAddStyleWithCharset(Integer index, TFontCharset charset);
  // The style of the link command's look on (a link: blue, underlined, the hand cursor) or off
  // (black, not underlined, no link) made from style Index: found, or added.
  Integer FindOrAddLinkLook(Integer index, bool on);

  // Pixels per inch for ApplyToCanvas and FillLogFont with UseCollectionPpi (0: not used).
  Integer PixelsPerInch = 0;

 private:
  mutable std::unique_ptr<TFontEx> fallback_;
};

// ---------------------------------------------------------------------------------------------
// Paragraph styles.

class TSquare : public TPersistent {
  KX_CLASS(TSquare)

 public:
  TSquare() = default;
  Integer Top = 0;
  Integer Left = 0;
  Integer Right = 0;
  Integer Bottom = 0;

  TRect ToRect() const { return TRect{Left, Top, Right, Bottom}; }
  // Each side of R becomes at least this square's value.
  void AtLeast(TRect& r) const;
  void SetAll(Integer value) { Top = Left = Right = Bottom = value; }
  void AssignMasked(const TSquare& source, bool left, bool bottom, bool right, bool top);
  bool IsEqual(const TSquare& other) const;
  bool IsEqualIgnoring(const TSquare& other, bool left, bool bottom, bool right, bool top) const;
  Integer Similarity(const TSquare& other, Integer weight) const;
  void Assign(const TPersistent* source) override;
};

class TBoderVisible : public TPersistent {
  KX_CLASS(TBoderVisible)

 public:
  explicit TBoderVisible(bool visible = true)
      : Top(visible), Left(visible), Right(visible), Bottom(visible) {}
  bool Top, Left, Right, Bottom;
  bool TopToBottomBias = false;
  bool TopToBottomTwoBias = false;
  bool BottomToTopBias = false;
  bool zhg1 = false;
  bool zhg2 = false;

  void SetLines(bool left, bool top, bool right, bool bottom, bool topToBottomBias,
                bool topToBottomTwoBias, bool bottomToTopBias, bool z1, bool z2);
  bool SameLines(bool left, bool top, bool right, bool bottom, bool topToBottomBias,
                 bool topToBottomTwoBias, bool bottomToTopBias, bool z1, bool z2) const;
  bool AllSidesEqual(bool value) const;
  bool SidesEqual(const TBoderVisible& other) const;
  void AssignMasked(const TBoderVisible& source, bool left, bool top, bool right, bool bottom);
  bool IsEqualIgnoring(const TBoderVisible& other, bool left, bool top, bool right, bool bottom) const;
  void Assign(const TPersistent* source) override;
};

enum TTextBorder : Byte { tbZero, tbA1, tbB2, tbC3, tbD4, tbIA0, tbOA0 };

// TSectionCharInfos: bit n = element n (36 elements).
using TSectionCharInfos = UInt64;
constexpr TSectionCharInfos sci(int element) { return TSectionCharInfos(1) << element; }
constexpr TSectionCharInfos kAllSectionInfos = (TSectionCharInfos(1) << 36) - 1;
// ModifiedProperties1 holds elements 0 to 26; ModifiedProperties2 elements 27 to 34 at bit
// (element - 24).
using TSectionCharInfosC1 = Cardinal;
using TSectionCharInfosC2 = Word;
TSectionCharInfos JoinSectionInfos(TSectionCharInfosC1 p1, TSectionCharInfosC2 p2);
TSectionCharInfosC1 SectionInfos1(TSectionCharInfos s);
TSectionCharInfosC2 SectionInfos2(TSectionCharInfos s);

class TBorder : public TPersistent {
  KX_CLASS(TBorder)

 public:
  TBorder();
  TColor Color = clWindowText;
  TTextBorder DocuFormat = tbZero;
  Integer Width = 1;
  Integer InternalWidth = 1;
  TBoderVisible* VisibleBorders() const { return visible_.get(); }
  TSquare* BorderOffsets() const { return offsets_.get(); }

  // Printing and preview: offsets and widths scaled to the device.
  void Draw(TRect rect, TCanvas& canvas, Byte colourMode, const TDeviceScale& scale) const;
  // Screen: unscaled, colour mode 0.
  void DrawUnscaled(TRect rect, TCanvas& canvas) const;
  Integer GetTotalWidth() const;
  bool IsEqual(const TBorder& other) const;
  // Ignore uses the paragraph elements 15 to 26.
  bool IsEqualIgnoring(const TBorder& other, TSectionCharInfos ignore) const;
  void AssignMasked(const TBorder& source, TSectionCharInfos mask);
  Integer Similarity(const TBorder& other) const;
  void Assign(const TPersistent* source) override;

 private:
  void DrawLines(TRect rect, TCanvas& canvas, Byte colourMode, Integer u, Integer w, Integer g) const;
  std::unique_ptr<TBoderVisible> visible_;
  std::unique_ptr<TSquare> offsets_;
};

class TPBackground : public TPersistent {
  KX_CLASS(TPBackground)

 public:
  TPBackground();
  TSquare* BorderOffsets() const { return offsets_.get(); }
  TColor Color = clNone;

  void Paint(const TRect& rect, TCanvas& canvas, Byte colourMode) const;
  // Grows R by the offsets (left and top minus, right and bottom plus).
  void InflateRect(TRect& r) const;
  void InflateRectScaled(TRect& r, const TDeviceScale& scale) const;
  bool IsEqual(const TPBackground& other) const;
  void Assign(const TPersistent* source) override;

 private:
  std::unique_ptr<TSquare> offsets_;
};

enum TCharSpecialAlign : Byte { csaL, csaNoneL, csaOrigin, csaSelf };

class TKxCharEight : public TCollectionItem {
  KX_CLASS(TKxCharEight)

 public:
  explicit TKxCharEight(TCollection* collection);
  Integer GetPosition() const { return position_; }
  // Re-sorts the collection by Position when the value changes.
  void SetPosition(Integer value);
  AnsiString Leader;
  TCharSpecialAlign Align = csaL;

  bool IsEqual(const TKxCharEight& other) const;
  Integer Similarity(const TKxCharEight& other) const;
  void Assign(const TPersistent* source) override;
  std::string GetDisplayName() const override { return std::string(); }

 private:
  Integer position_ = 0;
};

class TKxCharEights : public TOwnedCollection {
  KX_CLASS(TKxCharEights)

 public:
  explicit TKxCharEights(TPersistent* owner);
  TKxCharEight* Add() { return static_cast<TKxCharEight*>(TCollection::Add()); }
  TKxCharEight* Tab(Integer index) const { return static_cast<TKxCharEight*>(Items(index)); }
  // Orders the items by Position (stable).
  void SortByPosition();
  bool IsEqual(const TKxCharEights& other) const;
  Integer Similarity(const TKxCharEights& other) const;
};

enum TVSapceMode : Byte { vsmIndirec, vsmDirec, vsmBiggest, vsmDefault };
enum TPHAlignment : Byte { phaLeft, phaRight, phaCenter, phaDefault };
// TSegmentActions bits.
using TSegmentActions = Byte;
enum : Byte {
  saOneL = 1 << 0, saNoE = 1 << 1, saTurnOff = 1 << 2, saNoTwoL = 1 << 3, saAllSegment = 1 << 4,
  saSegments = 1 << 5, saSegmentBreak = 1 << 6,
};

// The largest line spacing that layout and output use, as a percentage of the line (the RTF
// reader's bound too) and as pixels added: a damaged style's huge value goes no further.
constexpr Integer kMaxLineSpacingPercent = 100000;
constexpr Integer kMaxLineSpacingPixels = 32767;

class TCustomKxParaInfo : public TCusData {
  KX_CLASS(TCustomKxParaInfo)

 public:
  explicit TCustomKxParaInfo(TCollection* collection);

  Integer FirstIndent = 0;
  Integer LeftIndent = 0;
  Integer RightIndent = 0;
  Integer kxGapBefore = 0;
  Integer SpaceAfter = 0;
  Integer LineSpacing = 120;  // percent of the line (vsmIndirec) or pixels added (vsmDirec)
  TVSapceMode LineSpacingType = vsmIndirec;
  TPHAlignment Alignment = phaLeft;
  TSegmentActions kxDocOptions = 0;
  TKxBiDiMode BiDiMode = kxbdNoEffect;

  TBorder* GetBorder() const { return border_.get(); }
  // Copies the whole border (colour, style, widths, sides and offsets).
  void SetBorder(const TBorder* value);
  TPBackground* dbBackground() const { return background_.get(); }
  TKxCharEights* Tabs() const { return tabs_.get(); }

  bool IsLineSpacingSet() const;
  // The spacing of a percentage (vsmIndirec) that the layout gives the lines: a spacing below
  // half a line adds nothing and shows as single (100), a huge one is held to the bound. What
  // the writers write of it.
  Integer ShownLinePercent() const {
    return LineSpacing < 50 ? 100 : std::min(LineSpacing, kMaxLineSpacingPercent);
  }
  bool IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const override;
  Integer Similarity(const TCusData* other) const override;
  virtual bool IsEqualIgnoring(const TCustomKxParaInfo* other, TSectionCharInfos ignore) const;
  virtual void AssignMasked(const TCustomKxParaInfo* source, TSectionCharInfos mask);
  void Assign(const TPersistent* source) override;

 private:
  std::unique_ptr<TBorder> border_;
  std::unique_ptr<TPBackground> background_;
  std::unique_ptr<TKxCharEights> tabs_;
};

class TParagra : public TCustomKxParaInfo {
  KX_CLASS(TParagra)

 public:
  explicit TParagra(TCollection* collection);

  Integer NextParaNo = -1;
  Integer DefStyleNo = -1;
  TSectionCharInfosC1 ModifiedProperties1 = 0;
  TSectionCharInfosC2 ModifiedProperties2 = 0;

  bool IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const override;
  bool IsEqualMapped(TCusData* other, const TkxIntList& map) const override;
  bool IsEqualIgnoring(const TCustomKxParaInfo* other, TSectionCharInfos ignore) const override;
  void Assign(const TPersistent* source) override;
};

class TParagras : public TCusDatas {
  KX_CLASS(TParagras)

 public:
  TParagras(TPersistent* owner, TClass itemClass);
  ~TParagras() override;

  TParagra* Add() { return static_cast<TParagra*>(TCollection::Add()); }
  TParagra* GetItem(Integer index) const;
  TParagra* operator[](Integer index) const { return GetItem(index); }
  Integer FindEqualStyle(Integer preferredIndex, const TParagra* style,
                         TSectionCharInfos compareMask) const;
  // As TFontExs::FindOrAdd.
  Integer FindOrAdd(Integer base, const TParagra& style);

 private:
  mutable std::unique_ptr<TParagra> fallback_;
};

// ---------------------------------------------------------------------------------------------
// List styles.

enum TRowType : Byte { rtTwo, rtA0, rtA1, rtOne, rtA2, rtA3, rtA4, rtA5, rtA6, rtA7 };
enum TFlagPosition : Byte { fpsA, fpsB, fpsAB };
// TListOptions bits.
using TListOptions = Byte;
enum : Byte { loFixed = 1 << 0, loReBegin = 1 << 1, loValue = 1 << 2, loString = 1 << 3, loTrue = 1 << 4 };

// The font of a list level: Arial 8 when new.
class TPSiguFont : public TPersistent, public TFont {
  KX_CLASS(TPSiguFont)

 public:
  TPSiguFont();
  // Size 8, clWindowText, charset 1, no style, "Arial" (any case).
  bool IsDefault() const;
  void Assign(const TPersistent* source) override;
  using TFont::Assign;
  // The name as a stream gives it, cut to the longest face name the fonts take.
  void SetStreamedName(const std::string& name);
};

// The marker picture of a list level, streamed as its "Data" property.
class TLevelPicture : public TPersistent, public TPicture {
  KX_CLASS(TLevelPicture)

 public:
  TLevelPicture() = default;
  void DefineProperties(TFiler& filer) override;
  bool HasGraphic() const { return GetGraphic() && !GetGraphic()->Empty(); }
};

class TNodeLevel : public TCollectionItem {
  KX_CLASS(TNodeLevel)

 public:
  explicit TNodeLevel(TCollection* collection);
  ~TNodeLevel() override;

  TRowType ListType = rtTwo;
  // The image list of image markers (not owned; cleared when the image list goes).
  TComponent* kxImages = nullptr;
  Integer ImageIndex = 0;
  std::string FormatString = "\xb7";  // the single byte 183
  WideString FormatStringW;
  Integer LeftIndent = 0;
  Integer FirstIndent = 10;
  Integer MarkerIndent = 0;
  TFlagPosition MarkerAlignment = fpsA;
  TListOptions kxDocOptions = loFixed | loReBegin;
  Integer StartFrom = 1;

  // Created empty on first use.
  TLevelPicture* GetPicture();
  TLevelPicture* PictureIfAny() const { return picture_.get(); }
  // A picture with a graphic is copied and the copy's graphic made transparent; nil or a picture
  // without a graphic frees the level's picture.
  void SetPicture(const TPicture* value);

  // Created with the default level font on first use.
  TPSiguFont* GetFont();
  TPSiguFont* FontIfAny() const { return font_.get(); }
  // Nil frees the level's font; another font is copied.
  void SetFont(const TFont* value);

  // The list style collection this level's list style belongs to (nil when none).
  const TCusDataLists* ListCollection() const;
  bool HasPicture() const { return ListType == rtA0; }
  bool IsTextMarker() const;
  // A bullet level of an empty text: its marker shows nothing, and every writer writes nothing
  // for it (no blank before the paragraph's text, no reader's own bullet).
  bool ShowsNoSign() const;
  // The level's text in UTF-16 where it has one: the Unicode bullet's (rtA7); and for a bullet
  // text or a number format (rtTwo, rtOne to rtA5) whose letters the ANSI code page lacks, the
  // FormatStringW kept beside its narrowed FormatString ("#" for each such letter, the form that
  // readers knowing only FormatString show). A FormatStringW that FormatString is not the
  // narrowing of (a file's stale or foreign value) is not the level's text. Nil otherwise.
  const WideString* UnicodeText() const;
  // Sets the text of a text kind: FormatStringW for rtA7; otherwise FormatString narrowed, and
  // FormatStringW when the ANSI code page cannot hold the text (empty when it can).
  void SetText(const WideString& text);
  bool HasCounter() const { return ListType >= rtOne && ListType <= rtA6; }
  bool IsNumberText() const { return ListType >= rtOne && ListType <= rtA5; }
  bool IsEqual(const TNodeLevel& other) const;
  Integer Similarity(const TNodeLevel& other) const;
  void Assign(const TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

 private:
  bool FontsMatch(const TNodeLevel& other) const;
  bool PicturesMatch(const TNodeLevel& other) const;
  std::unique_ptr<TLevelPicture> picture_;
  std::unique_ptr<TPSiguFont> font_;
};

// A marker's text is built from one text per level number (0 .. 255): a list style holds at most
// this many levels, and a marker's level lies below it (-1: a marker without a level, as the RTF
// reader makes for old-style numbering). Readers of stored documents refuse a record past these
// bounds as damaged.
constexpr Integer kMaxListLevels = 256;
inline bool IsListLevelInRange(Integer level) { return level >= -1 && level < kMaxListLevels; }

class TNodeLevels : public TOwnedCollection {
  KX_CLASS(TNodeLevels)

 public:
  explicit TNodeLevels(TPersistent* owner);
  TNodeLevel* Add() { return static_cast<TNodeLevel*>(TCollection::Add()); }
  TNodeLevel* Level(Integer index) const { return static_cast<TNodeLevel*>(Items(index)); }
  bool IsEqual(const TNodeLevels& other) const;
};

class TCusDataList : public TCusData {
  KX_CLASS(TCusDataList)

 public:
  explicit TCusDataList(TCollection* collection);

  TNodeLevels* Levels() const { return levels_.get(); }
  bool OneLevelPreview = false;

  // The list identifier, drawn at random (1 .. $7FFFFFFE) when first asked.
  Integer GetListId();
  Integer ListIdIfAny() const { return listId_; }
  void SetListId(Integer id) { listId_ = id; }
  bool HasCounters() const;
  bool HasNumberText() const;

  bool IsEqual(const TCusData* other, bool ignoreReferences, bool ignoreId) const override;
  bool IsEqualMapped(TCusData* other, const TkxIntList& map) const override;
  Integer Similarity(const TCusData* other) const override;
  // Levels, OneLevelPreview and the common properties; not the list identifier.
  void Assign(const TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

 private:
  std::unique_ptr<TNodeLevels> levels_;
  Integer listId_ = 0;
};

class TCusDataLists : public TCusDatas {
  KX_CLASS(TCusDataLists)

 public:
  TCusDataLists(TPersistent* owner, TClass itemClass);

  TCusDataList* Add() { return static_cast<TCusDataList*>(TCollection::Add()); }
  // No fallback: an index out of range raises EListError.
  TCusDataList* GetItem(Integer index) const { return static_cast<TCusDataList*>(Items(index)); }
  TCusDataList* operator[](Integer index) const { return GetItem(index); }
  Integer FindOrAddList(const TCusDataList* list, bool addIfMissing);
  void RemoveImageList(const TComponent* component);

  // The document whose stream section is being written or read (gives levels their image
  // lists); nil outside a stream section.
  TkxCusRichValue* Document = nullptr;
  // Answers the image list of a tag for the attached document (set by the document's reader).
  std::function<TComponent*(Integer tag)> ImageListOfTag;
};

// Brings the styles of Source into Target (mode 0 reuse equal styles and append the others, 1 map
// each to the most similar existing style, 2 append all) and fills OutMap with the index in
// Target of every Source style. TextMap (may be nil) renumbers DefStyleNo of appended paragraph
// styles.
void MergeStyles(TCusDatas* target, const TCusDatas* source, Byte mode, const TkxIntList* textMap,
                 TkxIntList& outMap);

// ---------------------------------------------------------------------------------------------
// The style sheet component.

enum TTakeDocOption : Byte { tdoA, tdoTwoA, tdoVTwoA, tdoNone };
enum THeadTextMode : Byte { htmA, htmVA, htmHa, htmNone };
enum TDocSegSpace : Byte { dssA0, dssA1, dssA2 };
using TcpCode = Integer;

// The declared type of the canvas that the drawing events receive.
using TkxFake = TCanvas;
class TControl;

using TkxApplyFormatBegin = std::function<void(TFormat* sender, TkxFake* view, Integer kxFormatIndex,
                                               bool& kxcontinue)>;
using TkxUseFormatColor = std::function<void(TFormat* sender, TkxFake* view, Integer kxFormatIndex,
                                             TDocOutDeviceStates viewType, bool& kxcontinue)>;
using TkxOutDrawChars = std::function<void(TFormat* sender, const std::string& s, TkxFake* view,
                                           Integer kxFormatIndex, Integer kxGapBefore, Integer left,
                                           Integer top, Integer width, Integer height,
                                           TDocOutDeviceStates viewType, bool& origin)>;
using TkxFormatSpecialEffect = std::function<void(TFormat* sender, Integer kxFormatIndex, bool& kxFeeling)>;
using TkxCharDown = std::function<void(TFormat* sender, TkxFake* view, Integer kxFormatIndex,
                                       Integer left, Integer top, Integer width, Integer height,
                                       TDocOutDeviceStates viewType, bool& origin)>;
using TKxPaintCheckProcess = std::function<void(TFormat* sender, TCanvas* canvas, Integer x, Integer y,
                                                Integer dbEleIndex, Integer xShift,
                                                bool kxShowInterface, TControl* control, bool& origin)>;
using TkxDrawPNewHandler = std::function<void(TFormat* sender, TkxFake* view, Integer y, Integer xShift,
                                              TDocSegSpace pageBreakType, TControl* control, bool& origin)>;
using TkxOutSegBound = std::function<void(TFormat* sender, TkxFake* view, Integer kxSegIndex,
                                          const TRect& rect, bool& origin)>;

class TFormatMobanSet;

class TFormat : public TComponent {
  KX_CLASS(TFormat)
  // Declared first: the public collection references below are bound to them.
  std::unique_ptr<TFontExs> textStyles_;
  std::unique_ptr<TParagras> paraStyles_;
  std::unique_ptr<TCusDataLists> listStyles_;

 public:
  explicit TFormat(TComponent* owner = nullptr);
  ~TFormat() override;

  TColor Color = clWindow;
  TColor HoverColor = clNone;
  TColor CurrentItemColor = clNone;
  TColor SelColor = clBlack;
  TColor SelTextColor = clHighlightText;
  TColor InactiveSelColor = clBlack;
  TColor InactiveSelTextColor = clHighlightText;
  TColor CheckpointColor = clGreen;
  TColor CheckpointEvColor = clLime;
  TCursor JumpCursor = crKxJump;
  TFontExs& kxTextFormats;
  TParagras& kxSegFormats;
  TCusDataLists& kxListFormats;
  bool FullRedraw = false;
  Integer SpacesInTab = 0;
  Integer DefTabWidth = 48;
  TColor PageBreakColor = clBtnShadow;
  TColor SoftPageBreakColor = clBtnFace;
  TColor LiveSpellingColor = clRed;
  TkxUseFormatColor OnApplyStyleColor;
  TkxApplyFormatBegin OnApplyStyle;
  TkxOutDrawChars OnDrawStyleText;
  TkxFormatSpecialEffect OnStyleHoverSensitive;
  TkxCharDown OnDrawTextBack;
  TKxPaintCheckProcess OnDrawCheckpoint;
  TkxDrawPNewHandler OnDrawPageBreak;
  TkxOutSegBound OnDrawParaBack;
  Integer DefUnicodeStyle = -1;
  TcpCode DoOriginIndex = 0;
  bool UseSound = true;
  TTakeDocOption SelectionMode = tdoTwoA;
  THeadTextMode SelectionStyle = htmA;
  TCursor LineSelectCursor = crKxLineSelect;
  // Set just before the drawing events that name them run.
  Integer DrawItemNo = -1;
  Integer DrawItemOffset = 0;
  TkxCusRichValue* DrawDocument = nullptr;

  // The style classes; the collections hold items of these classes.
  virtual TClass GetTextStyleClass() const { return TFontEx::StaticClass(); }
  virtual TClass GetParaStyleClass() const { return TParagra::StaticClass(); }
  virtual TClass GetListStyleClass() const { return TCusDataList::StaticClass(); }

  // The collection setters copy the given collection's styles (nothing for the sheet's own).
  void SetTextStyles(const TFontExs* value);
  void SetParaStyles(const TParagras* value);
  void SetListStyles(const TCusDataLists* value);
  // One text style; two paragraph styles, the second centred.
  void ResetTextStyles();
  void ResetParaStyles();

  void ApplyStyle(TCanvas& canvas, Integer styleNo, Byte biDiMode, bool useCollectionPpi);
  void ApplyStyleColor(TCanvas& canvas, Integer styleNo, TDocOutDeviceStates state, bool printing,
                       Byte colourMode);
  void DrawStyleText(const std::string& text, TCanvas& canvas, Integer itemNo, Integer itemOffset,
                     Integer styleNo, TkxCusRichValue* document, Integer gap, Integer left,
                     Integer top, Integer width, Integer height, TDocOutDeviceStates state,
                     bool printing, bool justify, Byte colourMode, Byte biDiMode,
                     const AnsiString& hint, bool showSpecialChars);
  bool IsStyleHoverSensitive(Integer styleNo);
  TColor GetHoverColor(Integer styleNo) const;
  TColor ResolveHoverColor(TColor color) const { return color == clNone ? HoverColor : color; }
  void DrawTextBack(TCanvas& canvas, Integer itemNo, Integer styleNo, TkxCusRichValue* document,
                    Integer left, Integer top, Integer width, Integer height,
                    TDocOutDeviceStates state);
  void DrawCheckpoint(TCanvas& canvas, Integer x, Integer y, Integer left, Integer width,
                      TkxCusRichValue* document, Integer itemNo, Integer xShift, bool raisesEvent,
                      TControl* control);
  // ClientWidth is the client width of the control the mark is drawn for.
  void DrawPageBreak(TCanvas& canvas, Integer y, TControl* control, Integer clientWidth,
                     TDocSegSpace pageBreakType, Integer xShift);
  void DrawParaBack(TCanvas& canvas, Integer paraNo, Byte colourMode, const TRect& rect);
  // The next tab stop right of X in paragraph ParaNo (Scale and LeftMargin: the layout pass's).
  void GetNextTabStop(Integer paraNo, Integer x, const TDeviceScale& scale, Integer leftMargin,
                      Integer& pos, AnsiString& leader, Byte& align, Byte biDiMode,
                      Integer leftIndent, Integer rightIndent) const;

  // The picture shown for a picture item whose graphic cannot be used: made from the program's
  // "KX_BAD_PICTURE" image on first use. Setting nil frees it; another picture is copied.
  TPicture* GetInvalidPicture();
  void SetInvalidPicture(const TPicture* value);

  void Notification(TComponent* component, TOperation operation) override;

  // The named style templates (owned).
  TFormatMobanSet* StyleTemplates() const { return styleTemplates_.get(); }
  // After the sheet was read: links every style template to its parent.
  void Loaded() override;

 private:
  std::unique_ptr<TPicture> invalidPicture_;
  std::unique_ptr<TFormatMobanSet> styleTemplates_;
};

// The program's "KX_BAD_PICTURE" image: a small framed picture with a red cross.
std::unique_ptr<TBitmap> LoadBadPictureImage();

// Registers the style classes with the class registry (start-up and tests call it).
void RegisterStyleSheetClasses();
// Installs the native stream's style-section hooks: the sheet's collections written and read by
// the component writer and reader, read collections merged into the sheet (start-up calls it).
void InstallStyleSectionHooks();

}  // namespace kx
