#pragma once
// Cell styles: shared, reference-counted style records owned by the book's style cache, the font
// list, the 56-colour palette, and the short-lived accessor objects through which a cell's style
// is read and changed.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

class TDataSave;
class TKxCustomBook;
class TKxCellStyle;

KX_DECLARE_EXCEPTION(EStyleError, Exception)

// Colours are $00BBGGRR values; system colours are $FF000000 | index.
using TKxColor = Cardinal;
constexpr TKxColor kxClWindow = 0xFF000005;

// Colour indices: 0..55 palette entries, 56 no colour, 57 automatic.
constexpr Word ciNone = 56;
constexpr Word ciAutomatic = 57;
using TKxPalette = std::array<TKxColor, 56>;
// The default palette (the file format's default colours 8 to 63).
const TKxPalette& DefaultPalette();
// Resolves a system colour to RGB (the graphics layer's ColorToRGB). Without one, a system colour
// matches no palette entry.
using TSysColorResolver = std::function<TKxColor(TKxColor)>;
// 57 for the window background colour; else the first palette entry equal to Color's RGB value,
// or Default.
Word ColorToIndex(TKxColor color, const TKxPalette& palette, Word defaultIndex,
                  const TSysColorResolver& resolver = TSysColorResolver());

// Alignments, fills and line styles.
enum TKxHorzTextAlign : Byte { haGENERAL, haLEFT, haCENTER, haRIGHT, haFILL, haJUSTIFY };
enum TKxVertTextAlign : Byte { vaTOP, vaCENTER, vaBOTTOM, vaJUSTIFY };
enum TsideStyle : Byte {
  yDefault, yThin, yMedium, yDashed, yDotted, yThick, yDouble, yHair, yMediumDashed, yDashDot,
  yMediumDashDot, yDashDotDot, yMediumDashDotDot, ySlantedDashDot, yNone
};
constexpr Byte sfReadOnly = 2;
constexpr Byte sfMerged = 4;

// Font style bits: the graphics layer's fsBold, fsItalic, fsUnderline, fsStrikeOut.

// A logical font as the text measurer receives it.
struct TKxFontSpec {
  std::string Name;  // face name (UTF-8), "Default" already replaced by "Tahoma"
  Integer Height = 0;  // negative: em height in pixels
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  Byte Charset = 1;
};

// Text measuring, satisfied by the graphics canvas. The workbook measures nothing itself.
class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  virtual Integer PixelsPerInch() const = 0;
  // Extent of UTF-8 text in the font.
  virtual TSize TextExtent(const TKxFontSpec& font, std::string_view text) const = 0;
};

// A stand-in with fixed metrics for headless use until a canvas is handed in: an ASCII character
// advances half the em height (at least 1), any other character the em height; the line height is
// the em height plus a quarter.
class TFixedTextMeasurer : public ITextMeasurer {
 public:
  Integer PixelsPerInch() const override { return 96; }
  TSize TextExtent(const TKxFontSpec& font, std::string_view text) const override;
};
const ITextMeasurer& FixedTextMeasurer();

// Font record, owned by the cache's font list.
struct TFR {
  std::string Name;  // UTF-8
  Word Color = 0;
  Byte Style = 0;
  Byte Charset = 1;
  ShortInt Size = 8;
  Integer TextWidth = 0;   // extent of "Wg"
  Integer TextHeight = 0;
  bool SameFont(const TFR& o) const {
    return Name == o.Name && Size == o.Size && Charset == o.Charset && Style == o.Style &&
           Color == o.Color;
  }
};

struct TKxEdge {
  Byte Style = yDefault;
  Word Color = ciAutomatic;
  friend bool operator==(const TKxEdge& a, const TKxEdge& b) {
    return a.Style == b.Style && a.Color == b.Color;
  }
};

struct TStyleRec {
  Word FormatId = 0;
  Byte HorzAlign = haGENERAL;
  Byte VertAlign = vaCENTER;
  Byte WordBreak = 0;
  Byte Reserved = 0;
  Byte Flags = 0;
  TFR* Font = nullptr;
  Byte FillStyle = 0;
  Word FillFore = ciNone;
  Word FillBack = ciNone;
  TKxEdge Edges[4];
  Integer RefCount = 0;
  // Equality of everything before the count (fonts are de-duplicated, so the pointer suffices).
  bool SameStyle(const TStyleRec& o) const;
};

// --- accessors ------------------------------------------------------------------------------

class TmyStyle {
 public:
  TmyStyle(TKxCellStyle* owner, Byte changeKind) : owner_(owner), changeKind_(changeKind) {}
  virtual ~TmyStyle() = default;
  void Changed();
  TKxCellStyle* Owner() const { return owner_; }
  std::function<void(TmyStyle*)> OnChange;
  Integer UpdateCount = 0;

 protected:
  TKxCellStyle* owner_;
  Byte changeKind_;
};

class TKxFont : public TmyStyle {
 public:
  explicit TKxFont(TKxCellStyle* owner) : TmyStyle(owner, 6) {}
  std::string GetName() const;
  Integer GetSize() const;
  Byte GetStyle() const;
  Byte GetCharset() const;
  Word GetFontColor() const;
  void SetName(const std::string& name);
  void SetSize(Integer size);
  void SetStyle(Byte style);
  void SetCharset(Byte charset);
  void SetFontColor(Word color);
  void SetFont(const std::string& name, Integer size, Word color, Byte charset, Byte style);
};

class TKxBrush : public TmyStyle {
 public:
  explicit TKxBrush(TKxCellStyle* owner) : TmyStyle(owner, 4) {}
  Byte GetStyle() const;
  Word GetBC() const;
  Word GetForegroundColor() const;
  void SetStyle(Byte style);
  void SetBC(Word color);
  void SetForegroundColor(Word color);
  void SetBrush(Byte style, Word bc, Word fore);
};

class TKxEdgeStyle : public TmyStyle {
 public:
  TKxEdgeStyle(TKxCellStyle* owner, Integer index) : TmyStyle(owner, 5), index_(index) {}
  Integer Index() const { return index_; }
  // The style as it reads: edges inside a merged range and the grid edges of a filled cell read
  // yNone.
  Byte GetStyle() const;
  Word GetColor() const;
  void SetStyle(Byte style);
  void SetColor(Word color);
  void SetEdge(Byte style, Word color);

 private:
  Integer index_;
};

class TKxBorderStyle {
 public:
  explicit TKxBorderStyle(TKxCellStyle* owner);
  TKxEdgeStyle& Edge(Integer index);
  TKxEdgeStyle& Left() { return Edge(0); }
  TKxEdgeStyle& Top() { return Edge(1); }
  TKxEdgeStyle& Right() { return Edge(2); }
  TKxEdgeStyle& Bottom() { return Edge(3); }

 private:
  std::unique_ptr<TKxEdgeStyle> edges_[4];
};

// The style accessor of one cell (or of record 0). Short-lived; changes commit at once.
class TKxCellStyle {
 public:
  TKxCellStyle(class TMODECache* cache, Integer col, Integer row, TDataSave* storage);
  virtual ~TKxCellStyle();
  TKxCellStyle(const TKxCellStyle&) = delete;
  TKxCellStyle& operator=(const TKxCellStyle&) = delete;

  virtual bool IsDefaultStyle() const { return false; }
  TKxBorderStyle& Borders();
  TKxBrush& Brush();
  TKxFont& Font();

  // The Format property: values 0..22 are ids 0..22, 23..51 ids 38..66 except 35 (164) and 36
  // (165); values above 51 are 0.
  Integer GetFormat() const;
  void SetFormat(Integer value);
  Word FormatId() const { return work_.FormatId; }
  // The format id itself (a built-in, added or custom one; NumberFormats.h).
  void SetFormatId(Word id);
  Byte GetHorzTextAlign() const { return work_.HorzAlign; }
  void SetHorzTextAlign(Byte v);
  Byte GetVertTextAlign() const { return work_.VertAlign; }
  void SetVertTextAlign(Byte v);
  bool GetWordBreak() const { return work_.WordBreak != 0; }
  void SetWordBreak(bool v);
  bool IsMerged() const { return (work_.Flags & sfMerged) != 0; }
  void SetMerged(bool flag);
  bool HasReadOnlyMark() const { return (work_.Flags & sfReadOnly) != 0; }
  void SetReadOnly(bool flag);
  // The read-only test: the mark, or (for a cell style) a read-only book.
  bool IsReadOnly() const;
  void Assign(TKxCellStyle& source);

  // Style loading (the file reader's interface).
  void SetEdge(Integer index, Byte style, Word color);
  void SetBrush(Byte style, Word bc, Word fore);
  void SetFontRec(const TFR* font);
  void ApplyRecord(const TStyleRec& rec, bool allEdges);
  // Set the working record's font or fill (the font's extent change told); true when it changed.
  // No change notice.
  bool StoreFont(const std::string& name, Integer size, Word color, Byte charset, Byte style);
  bool StoreBrush(Byte style, Word bc, Word fore);

  virtual void Changed(TmyStyle* source, Byte kind);
  virtual void FontExtentChanged(Integer oldHeight, Integer newHeight);

  Integer Col() const { return col_; }
  Integer Row() const { return row_; }
  TDataSave* Storage() const { return storage_; }
  TMODECache* Cache() const { return cache_; }
  TStyleRec& Working() { return work_; }
  TStyleRec* Current() const { return current_; }
  void SetCurrent(TStyleRec* rec);
  bool BoundToCell() const { return storage_ && col_ >= 0 && row_ >= 0; }

  std::function<void(TKxCellStyle*, Byte)> OnChange;
  Integer UpdateCount = 0;

 protected:
  TMODECache* cache_;
  Integer col_, row_;
  TDataSave* storage_;
  TStyleRec* current_ = nullptr;
  TStyleRec work_;
  std::unique_ptr<TKxBorderStyle> borders_;
  std::unique_ptr<TKxBrush> brush_;
  std::unique_ptr<TKxFont> font_;
};

// The default style: the accessor of record 0 that lives with the cache. Its right and bottom
// edges are the left and top ones.
class TDefaultStyle : public TKxCellStyle {
 public:
  explicit TDefaultStyle(TMODECache* cache) : TKxCellStyle(cache, -1, -1, nullptr) {}
  bool IsDefaultStyle() const override { return true; }
  TKxEdgeStyle& HorizontalBorders() { return Borders().Top(); }
  TKxEdgeStyle& VerticalBorders() { return Borders().Left(); }
  void Refresh();
};

// The book's style cache: every style record and font of the book.
class TMODECache {
 public:
  // Book may be nil (a cache on its own: default palette, fixed metrics, default font).
  explicit TMODECache(TKxCustomBook* book);
  virtual ~TMODECache();
  TMODECache(const TMODECache&) = delete;
  TMODECache& operator=(const TMODECache&) = delete;

  virtual void Commit(TKxCellStyle* style, TmyStyle* source, Byte kind);
  virtual TFR* FindOrAddFont(const std::string& name, Byte style, Word color, Integer size,
                             Byte charset);
  virtual TFR* FindOrAddFontRec(const TFR* font);
  virtual TStyleRec* ImportRecord(const TStyleRec& rec);

  void Reset();
  // The equal record with its count raised (unless it is Held), or a new record with count 1.
  TStyleRec* AddRecord(const TStyleRec& rec, const TStyleRec* held = nullptr);
  void Release(Integer index);
  void Release(const TStyleRec* rec);
  Integer IndexOfRecord(const TStyleRec& rec) const;
  Integer IndexOf(const TStyleRec* rec) const;
  TStyleRec* GetRecord(Integer index) const;
  Integer RecordCount() const { return Integer(styles_.size()); }
  Integer FontCount() const { return Integer(fonts_.size()); }
  TFR* GetFont(Integer index) const { return fonts_[size_t(index)].get(); }
  TStyleRec* DefaultRecord() const { return styles_[0].get(); }
  TDefaultStyle& DefaultStyle() { return *defaultStyle_; }
  const TKxPalette& Palette() const;
  TKxCustomBook* Book() const { return book_; }
  const ITextMeasurer& Measurer() const;
  TKxFontSpec FontSpec(const TFR& font) const;

  bool Propagating = false;
  Integer LockCount = 0;

 private:
  void MeasureFont(TFR& font) const;

  TKxCustomBook* book_;
  std::vector<std::unique_ptr<TFR>> fonts_;
  std::vector<std::unique_ptr<TStyleRec>> styles_;
  std::unique_ptr<TDefaultStyle> defaultStyle_;
};

}  // namespace kx
