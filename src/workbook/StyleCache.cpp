/*
 * Keeps cell styles as shared, reference-counted records and lets callers edit them through
 * accessors bound to a cell or to the default style. An accessor edits a private working copy of
 * its record. Its setters report through Changed to TMODECache::Commit, which finds an equal
 * record or adds one, points the cell at it and only then releases the record the cell held.
 * Record 0 is the default style: it is changed in place and never erased. Fonts are shared too,
 * but they are not counted and stay until Reset. An edge change is also carried to the adjoining
 * edge of the neighbouring cell.
 */
#include "workbook/StyleCache.h"

#include <algorithm>

#include "platform/graphics/Graphics.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/Book.h"
#include "workbook/CellStorage.h"
#include "workbook/NumberFormats.h"

namespace kx {

namespace {

// Swaps the red and blue bytes: 0xFF6600 becomes 0x0066FF.
constexpr TKxColor RGBColor(Cardinal rgb) {
  // $RRGGBB written as usual, stored as $00BBGGRR.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The position is the colour index that style records store, 0 to 55, so the order must not
// change. Some colours occur twice, such as 0x0000FF at 4 and 31.
const TKxPalette kDefaultPalette = {
    RGBColor(0x000000), RGBColor(0xFFFFFF), RGBColor(0xFF0000), RGBColor(0x00FF00),
    RGBColor(0x0000FF), RGBColor(0xFFFF00), RGBColor(0xFF00FF), RGBColor(0x00FFFF),
    RGBColor(0x800000), RGBColor(0x008000), RGBColor(0x000080), RGBColor(0x808000),
    RGBColor(0x800080), RGBColor(0x008080), RGBColor(0xC0C0C0), RGBColor(0x808080),
    RGBColor(0x9999FF), RGBColor(0x993366), RGBColor(0xFFFFCC), RGBColor(0xCCFFFF),
    RGBColor(0x660066), RGBColor(0xFF8080), RGBColor(0x0066CC), RGBColor(0xCCCCFF),
    RGBColor(0x000080), RGBColor(0xFF00FF), RGBColor(0xFFFF00), RGBColor(0x00FFFF),
    RGBColor(0x800080), RGBColor(0x800000), RGBColor(0x008080), RGBColor(0x0000FF),
    RGBColor(0x00CCFF), RGBColor(0xCCFFFF), RGBColor(0xCCFFCC), RGBColor(0xFFFF99),
    RGBColor(0x99CCFF), RGBColor(0xFF99CC), RGBColor(0xCC99FF), RGBColor(0xFFCC99),
    RGBColor(0x3366FF), RGBColor(0x33CCCC), RGBColor(0x99CC00), RGBColor(0xFFCC00),
    RGBColor(0xFF9900), RGBColor(0xFF6600), RGBColor(0x666699), RGBColor(0x969696),
    RGBColor(0x003366), RGBColor(0x339966), RGBColor(0x003300), RGBColor(0x333300),
    RGBColor(0x993300), RGBColor(0x993366), RGBColor(0x333399), RGBColor(0x333333),
};

// Indices above ciAutomatic collapse onto it, so records that differ only in such an index end up
// equal and are shared.
Word LimitColor(Word c) { return c > ciAutomatic ? ciAutomatic : c; }

}  // namespace

const TKxPalette& DefaultPalette() { return kDefaultPalette; }

// Matches exactly and never picks a nearest colour: one that is not in the palette gives
// defaultIndex.
Word ColorToIndex(TKxColor color, const TKxPalette& palette, Word defaultIndex,
                  const TSysColorResolver& resolver) {
  // Tested before the system colours, because the resolver would turn the window colour into a
  // fixed RGB value and the automatic index would be lost.
  if (color == kxClWindow) return ciAutomatic;
  // A nonzero top byte marks a colour that has no RGB value of its own until the resolver supplies
  // one.
  if (color & 0xFF000000) {
    if (!resolver) return defaultIndex;
    color = resolver(color);
  }
  color &= 0x00FFFFFF;
  // The first of two equal entries wins: with the default palette, pure blue gives 4, not 31.
  for (size_t i = 0; i < palette.size(); ++i)
    if ((palette[i] & 0x00FFFFFF) == color) return Word(i);
  return defaultIndex;
}

// Estimates without a real font: ASCII characters are half an em wide, all others a full em. For a
// height of -13, em is 13 and half is 6, so "Wg" measures 12 by 16 (13 + 13 / 4).
TSize TFixedTextMeasurer::TextExtent(const TKxFontSpec& font, std::string_view text) const {
  Integer em = font.Height < 0 ? -font.Height : font.Height;
  if (em == 0) em = 1;
  Integer half = std::max(1, em / 2);
  Integer width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) add nothing, so a character of several bytes counts once.
    if (c < 0x80)
      width += half;
    else if ((c & 0xC0) != 0x80)
      width += em;  // the first byte of a UTF-8 sequence
  }
  return TSize{width, em + em / 4};
}

const ITextMeasurer& FixedTextMeasurer() {
  static TFixedTextMeasurer measurer;
  return measurer;
}

// RefCount is left out, since it says who uses a record and not how it looks. Fonts are compared
// by address, which works only between records of one cache, where FindOrAddFont gives equal fonts
// one object; a foreign record must go through ImportRecord first.
bool TStyleRec::SameStyle(const TStyleRec& o) const {
  if (FormatId != o.FormatId || HorzAlign != o.HorzAlign || VertAlign != o.VertAlign ||
      WordBreak != o.WordBreak || Reserved != o.Reserved || Flags != o.Flags || Font != o.Font ||
      FillStyle != o.FillStyle || FillFore != o.FillFore || FillBack != o.FillBack)
    return false;
  for (int i = 0; i < 4; ++i)
    if (!(Edges[i] == o.Edges[i])) return false;
  return true;
}

// --- sub-accessors -----------------------------------------------------------------------------

void TmyStyle::Changed() {
  // A notice held back here is dropped, not queued: whoever raised UpdateCount must report the
  // change itself, as ApplyRecord does.
  if (UpdateCount > 0) return;
  // The handler runs before the commit, so the working record already shows the change while the
  // cell still has its old record.
  if (OnChange) OnChange(this);
  owner_->Changed(this, changeKind_);
}

std::string TKxFont::GetName() const { return owner_->Working().Font->Name; }
Integer TKxFont::GetSize() const { return owner_->Working().Font->Size; }
Byte TKxFont::GetStyle() const { return owner_->Working().Font->Style; }
Byte TKxFont::GetCharset() const { return owner_->Working().Font->Charset; }
Word TKxFont::GetFontColor() const { return owner_->Working().Font->Color; }

// Each single-property setter passes the other four values along, because a font object is shared
// by many records and must be replaced as a whole, not edited.
void TKxFont::SetName(const std::string& name) {
  SetFont(name, GetSize(), GetFontColor(), GetCharset(), GetStyle());
}
void TKxFont::SetSize(Integer size) {
  SetFont(GetName(), size, GetFontColor(), GetCharset(), GetStyle());
}
void TKxFont::SetStyle(Byte style) {
  SetFont(GetName(), GetSize(), GetFontColor(), GetCharset(), style);
}
void TKxFont::SetCharset(Byte charset) {
  SetFont(GetName(), GetSize(), GetFontColor(), charset, GetStyle());
}
void TKxFont::SetFontColor(Word color) {
  SetFont(GetName(), GetSize(), color, GetCharset(), GetStyle());
}

void TKxFont::SetFont(const std::string& name, Integer size, Word color, Byte charset,
                      Byte style) {
  if (owner_->IsReadOnly()) return;
  // StoreFont returns false when the result is the same font, and then nothing is committed.
  if (owner_->StoreFont(name, size, color, charset, style)) Changed();
}

Byte TKxBrush::GetStyle() const { return owner_->Working().FillStyle; }
Word TKxBrush::GetBC() const { return owner_->Working().FillBack; }
Word TKxBrush::GetForegroundColor() const { return owner_->Working().FillFore; }
void TKxBrush::SetStyle(Byte style) { SetBrush(style, GetBC(), GetForegroundColor()); }
void TKxBrush::SetBC(Word color) { SetBrush(GetStyle(), color, GetForegroundColor()); }
void TKxBrush::SetForegroundColor(Word color) { SetBrush(GetStyle(), GetBC(), color); }

void TKxBrush::SetBrush(Byte style, Word bc, Word fore) {
  if (owner_->IsReadOnly()) return;
  if (owner_->StoreBrush(style, bc, fore)) Changed();
}

// Gives the edge as it shows, which can differ from the stored one. Index 0 is left, 1 top, 2
// right, 3 bottom.
Byte TKxEdgeStyle::GetStyle() const {
  const TStyleRec& w = owner_->Working();
  // Inside a merged range only edges on its outer border show. In a range of columns 2 to 4 and
  // rows 2 to 4, the cell at column 3, row 2 keeps its top edge alone.
  if ((w.Flags & sfMerged) && owner_->BoundToCell()) {
    TRect r;
    if (owner_->Storage()->GetMergedRange(Point(owner_->Col(), owner_->Row()), r)) {
      const Integer c = owner_->Col(), row = owner_->Row();
      switch (index_) {
        case 0: if (c != r.Left) return yNone; break;
        case 1: if (row != r.Top) return yNone; break;
        case 2: if (c != r.Right) return yNone; break;
        default: if (row != r.Bottom) return yNone; break;
      }
    }
  }
  Byte s = w.Edges[index_].Style;
  if (s != yDefault) return s;
  // An edge left at yDefault counts as none once the cell has a fill style or a palette colour (0
  // to 55) as its background.
  if (!owner_->IsDefaultStyle() && (w.FillStyle != 0 || w.FillBack <= 55)) return yNone;
  return yDefault;
}

Word TKxEdgeStyle::GetColor() const {
  return GetStyle() != yDefault ? owner_->Working().Edges[index_].Color : ciAutomatic;
}

void TKxEdgeStyle::SetStyle(Byte style) {
  // Takes the stored colour, not GetColor, which gives ciAutomatic for a default edge and would
  // overwrite the colour kept there.
  SetEdge(style, owner_->Working().Edges[index_].Color);
}
void TKxEdgeStyle::SetColor(Word color) {
  SetEdge(owner_->Working().Edges[index_].Style, color);
}

void TKxEdgeStyle::SetEdge(Byte style, Word color) {
  if (owner_->IsReadOnly()) return;
  // Limited before the comparison, so that setting the same out-of-range colour again is not taken
  // for a change.
  color = LimitColor(color);
  TKxEdge& e = owner_->Working().Edges[index_];
  if (e.Style == style && e.Color == color) return;
  e.Style = style;
  e.Color = color;
  Changed();
}

TKxBorderStyle::TKxBorderStyle(TKxCellStyle* owner) {
  for (int i = 0; i < 4; ++i) edges_[i] = std::make_unique<TKxEdgeStyle>(owner, i);
}

TKxEdgeStyle& TKxBorderStyle::Edge(Integer index) {
  if (index < 0 || index > 3) throw EStyleError("Edge index out of range");
  // The default style's right and bottom edges are its left and top edges.
  if (edges_[0]->Owner()->IsDefaultStyle() && index >= 2) index -= 2;
  return *edges_[index];
}

// --- TKxCellStyle --------------------------------------------------------------------------------

TKxCellStyle::TKxCellStyle(TMODECache* cache, Integer col, Integer row, TDataSave* storage)
    : cache_(cache), col_(col), row_(row), storage_(storage) {
  // Without a storage or a valid position the accessor works on the default record.
  if (!storage_ || col_ < 0 || row_ < 0) {
    current_ = cache_->DefaultRecord();
    if (storage_) ++current_->RefCount;
  } else {
    TCellRec rec;
    storage_->GetCell(col_, row_, rec);
    current_ = rec.Style ? rec.Style : cache_->DefaultRecord();
    if (current_ == cache_->DefaultRecord()) ++current_->RefCount;
  }
  // Setters change this copy only; the record itself may be in use by other cells.
  work_ = *current_;
}

TKxCellStyle::~TKxCellStyle() {
  // A cell changed behind this accessor's back (an edge copied in from a neighbour) takes the
  // accessor's record again, with the references moved: the record the cell held is released and
  // the accessor's record taken, unless that record is gone from the cache meanwhile.
  if (!BoundToCell()) return;
  // An exception must not leave a destructor, as it would end the program.
  try {
    TCellRec rec;
    storage_->GetCell(col_, row_, rec);
    // IndexOf compares addresses and does not read through the pointer, so it may be asked about a
    // record that has already been freed.
    if (rec.Style == current_ || cache_->IndexOf(current_) < 0) return;
    ++current_->RefCount;
    storage_->SetCellStyleRec(col_, row_, current_);
    cache_->Release(rec.Style);
  } catch (...) {
  }
}

TKxBorderStyle& TKxCellStyle::Borders() {
  // Part accessors are made on first use, so code that goes through the members directly must
  // allow for null, as ApplyRecord does.
  if (!borders_) borders_ = std::make_unique<TKxBorderStyle>(this);
  return *borders_;
}

TKxBrush& TKxCellStyle::Brush() {
  if (!brush_) brush_ = std::make_unique<TKxBrush>(this);
  return *brush_;
}

TKxFont& TKxCellStyle::Font() {
  if (!font_) font_ = std::make_unique<TKxFont>(this);
  return *font_;
}

bool TKxCellStyle::IsReadOnly() const {
  // The style's own mark also locks the default style; a read-only book does not.
  if (work_.Flags & sfReadOnly) return true;
  if (IsDefaultStyle()) return false;
  TKxCustomBook* book = cache_->Book();
  return book && book->ReadOnly();
}

// Gives the numbering used by callers: 0 to 22 are the ids themselves, 164 and 165 are 35 and 36,
// and the rest are shifted down by 15, so that 49 gives 34 and 166 gives 151.
Integer TKxCellStyle::GetFormat() const {
  Word id = work_.FormatId;
  if (id == fmtDayMonthYear) return 35;
  if (id == fmtDayLongMonthYear) return 36;
  if (id <= 22) return id;
  return Integer(id) - 15;
}

void TKxCellStyle::SetFormat(Integer value) {
  if (IsReadOnly()) return;
  Word id;
  // Values outside 0 to 51 become General at first; the test further down restores those that
  // stand for added or custom formats, such as 151 for id 166.
  if (value < 0 || value > 51)
    id = 0;
  else if (value <= 22)
    id = Word(value);
  else if (value == 35)
    id = fmtDayMonthYear;
  else if (value == 36)
    id = fmtDayLongMonthYear;
  else
    id = Word(value + 15);
  // The fixed-decimal and custom formats read from files come back from GetFormat above 51.
  if (IsAddedFixedFormat(value + 15) || IsCustomFormat(value + 15)) id = Word(value + 15);
  SetFormatId(id);
}

void TKxCellStyle::SetFormatId(Word id) {
  // As in the other setters, an unchanged value returns early, so no record is looked up and the
  // book is not marked as modified.
  if (IsReadOnly() || work_.FormatId == id) return;
  work_.FormatId = id;
  Changed(nullptr, 7);
}

void TKxCellStyle::SetHorzTextAlign(Byte v) {
  if (IsReadOnly() || work_.HorzAlign == v) return;
  work_.HorzAlign = v;
  Changed(nullptr, 0);
}

void TKxCellStyle::SetVertTextAlign(Byte v) {
  if (IsReadOnly() || work_.VertAlign == v) return;
  work_.VertAlign = v;
  Changed(nullptr, 0);
}

void TKxCellStyle::SetWordBreak(bool v) {
  // The field is a number; any nonzero value counts as set.
  if (IsReadOnly() || (work_.WordBreak != 0) == v) return;
  work_.WordBreak = v ? 1 : 0;
  Changed(nullptr, 0);
}

void TKxCellStyle::SetMerged(bool flag) {
  if (IsReadOnly() || IsMerged() == flag) return;
  work_.Flags = Byte(flag ? (work_.Flags | sfMerged) : (work_.Flags & ~sfMerged));
  Changed(nullptr, 1);
}

void TKxCellStyle::SetReadOnly(bool flag) {
  // Clearing the mark must work on a read-only style; setting it goes through the usual test.
  if (HasReadOnlyMark() == flag) return;
  // With the mark itself absent, this stops the setting in a read-only book.
  if (flag && IsReadOnly()) return;
  work_.Flags = Byte(flag ? (work_.Flags | sfReadOnly) : (work_.Flags & ~sfReadOnly));
  Changed(nullptr, 2);
}

// Copies property by property, each change committing on its own. The merged flag is not copied,
// since it belongs to the cell's position and not to its look.
void TKxCellStyle::Assign(TKxCellStyle& source) {
  if (IsReadOnly()) return;
  SetHorzTextAlign(source.GetHorzTextAlign());
  SetVertTextAlign(source.GetVertTextAlign());
  SetFormat(source.GetFormat());
  SetWordBreak(source.GetWordBreak());
  for (int i = 0; i < 4; ++i) {
    // Reads the stored edges, not GetStyle, which would give yNone for edges hidden inside a
    // merged range.
    const TKxEdge& e = source.Working().Edges[i];
    Borders().Edge(i).SetEdge(e.Style, e.Color);
  }
  const TFR* f = source.Working().Font;
  Font().SetFont(f->Name, f->Size, f->Color, f->Charset, f->Style);
  Brush().SetBrush(source.Working().FillStyle, source.Working().FillBack,
                   source.Working().FillFore);
  // Must come last: once the mark is set, the setters above would return without doing anything.
  SetReadOnly(source.HasReadOnlyMark());
}

void TKxCellStyle::SetEdge(Integer index, Byte style, Word color) {
  Borders().Edge(index).SetEdge(style, color);
}

void TKxCellStyle::SetBrush(Byte style, Word bc, Word fore) { Brush().SetBrush(style, bc, fore); }

// Puts the font into the working record only; the caller reports the change when this returns
// true.
bool TKxCellStyle::StoreFont(const std::string& name, Integer size, Word color, Byte charset,
                             Byte style) {
  TFR* old = work_.Font;
  TFR* font = cache_->FindOrAddFont(name, style, LimitColor(color), size, charset);
  // Comparing addresses is enough, because equal fonts of a cache are one object.
  if (font == old) return false;
  work_.Font = font;
  if (old && (old->TextHeight != font->TextHeight || old->TextWidth != font->TextWidth))
    FontExtentChanged(old->TextHeight, font->TextHeight);
  return true;
}

bool TKxCellStyle::StoreBrush(Byte style, Word bc, Word fore) {
  bc = LimitColor(bc);
  fore = LimitColor(fore);
  if (work_.FillStyle == style && work_.FillBack == bc && work_.FillFore == fore) return false;
  work_.FillStyle = style;
  work_.FillBack = bc;
  work_.FillFore = fore;
  return true;
}

void TKxCellStyle::SetFontRec(const TFR* font) {
  if (font) Font().SetFont(font->Name, font->Size, font->Color, font->Charset, font->Style);
}

// Takes a whole record with a single commit at the end. With allEdges false, edges of style 0 in
// rec leave the cell's own edges as they are. The font is looked up by its values, so rec may come
// from another cache.
void TKxCellStyle::ApplyRecord(const TStyleRec& rec, bool allEdges) {
  if (IsReadOnly()) return;
  // The record goes into the working record directly: the part accessors, where there are any,
  // only hold back their notices meanwhile (none is made for the purpose: a file reader applies
  // a record to every cell it reads).
  auto countParts = [&](Integer by) {
    UpdateCount += by;
    if (brush_) brush_->UpdateCount += by;
    if (font_) font_->UpdateCount += by;
    // On the default style, Edge maps 2 and 3 onto 0 and 1, whose counts then go up by two and
    // come down by two, so they stay balanced.
    if (borders_)
      for (int i = 0; i < 4; ++i) borders_->Edge(i).UpdateCount += by;
  };
  countParts(1);
  try {
    StoreBrush(rec.FillStyle, rec.FillBack, rec.FillFore);
    if (const TFR* font = rec.Font) StoreFont(font->Name, font->Size, font->Color, font->Charset, font->Style);
    for (int i = 0; i < 4; ++i)
      if (allEdges || rec.Edges[i].Style != 0) {
        work_.Edges[i].Style = rec.Edges[i].Style;
        work_.Edges[i].Color = LimitColor(rec.Edges[i].Color);
      }
    work_.FormatId = rec.FormatId;
    work_.HorzAlign = rec.HorzAlign;
    work_.VertAlign = rec.VertAlign;
    work_.WordBreak = rec.WordBreak;
    work_.Flags = Byte(rec.Flags & ~sfMerged);
  } catch (...) {
    // Without this a failed call would leave the accessors silent for good.
    countParts(-1);
    throw;
  }
  // Lowered before Changed, which would otherwise drop the notice. Kind 8 is not an edge change,
  // so the neighbouring cells keep their edges.
  countParts(-1);
  Changed(nullptr, 8);
}

void TKxCellStyle::Changed(TmyStyle* source, Byte kind) {
  if (UpdateCount > 0) return;
  if (OnChange) OnChange(this, kind);
  // The source goes along for kind 5 only, where Commit casts it to TKxEdgeStyle; another kind of
  // part must not report under that number.
  cache_->Commit(this, kind == 5 ? source : nullptr, kind);
}

void TKxCellStyle::FontExtentChanged(Integer oldHeight, Integer newHeight) {
  // Lets the row follow the font only when the text height really changed and both heights are
  // known; while the book's hub is locked, rows are left alone.
  if (!BoundToCell() || oldHeight <= 0 || newHeight <= 0 || oldHeight == newHeight) return;
  TKxCustomBook* book = cache_->Book();
  if (book && book->Hub().IsLocked()) return;
  storage_->Header(1).AutoSize(row_, oldHeight, newHeight);
}

void TKxCellStyle::SetCurrent(TStyleRec* rec) {
  current_ = rec;
  // Copied again so that the working record agrees with the shared one.
  work_ = *rec;
}

void TDefaultStyle::Refresh() { work_ = *cache_->DefaultRecord(); current_ = cache_->DefaultRecord(); }

// --- TMODECache ----------------------------------------------------------------------------------

TMODECache::TMODECache(TKxCustomBook* book) : book_(book) {
  // This record must be the first one added, because index 0 is what makes it the default.
  // Building it already asks the book for its font, palette and measurer, so the book must have
  // them ready before it creates the cache.
  auto rec = std::make_unique<TStyleRec>();
  rec->VertAlign = vaCENTER;
  rec->FillFore = ciNone;
  rec->FillBack = ciNone;
  TKxBookFont f = book_ ? book_->Font() : TKxBookFont();
  rec->Font = FindOrAddFont(f.Name, f.Style, ColorToIndex(f.Color, Palette(), ciAutomatic), f.Size,
                            f.Charset);
  // The cache's own reference.
  rec->RefCount = 1;
  styles_.push_back(std::move(rec));
  defaultStyle_ = std::make_unique<TDefaultStyle>(this);
}

TMODECache::~TMODECache() = default;

const TKxPalette& TMODECache::Palette() const { return book_ ? book_->Palette() : DefaultPalette(); }

const ITextMeasurer& TMODECache::Measurer() const {
  return book_ ? book_->Measurer() : FixedTextMeasurer();
}

TKxFontSpec TMODECache::FontSpec(const TFR& font) const {
  TKxFontSpec spec;
  spec.Name = SameText(font.Name, "Default") ? std::string("Tahoma")
                                              : WideToUtf8(LimitFaceNameW(Utf8ToWide(font.Name)));
  // Points to pixels: size 10 at 96 pixels per inch is 13.33, rounded to 13. The minus sign asks
  // for a character height, as in Windows fonts.
  spec.Height = -MulDiv(font.Size, Measurer().PixelsPerInch(), 72);
  spec.Bold = font.Style & fsBold;
  spec.Italic = font.Style & fsItalic;
  spec.Underline = font.Style & fsUnderline;
  spec.StrikeOut = font.Style & fsStrikeOut;
  spec.Charset = font.Charset;
  return spec;
}

void TMODECache::MeasureFont(TFR& font) const {
  // A capital and a letter with a descender together cover the full height of a line.
  TSize s = Measurer().TextExtent(FontSpec(font), "Wg");
  font.TextWidth = s.cx;
  font.TextHeight = s.cy;
}

// Returns a pointer that stays valid while the list grows, since the list holds owners and not the
// fonts themselves. Only Reset removes fonts.
TFR* TMODECache::FindOrAddFont(const std::string& name, Byte style, Word color, Integer size,
                               Byte charset) {
  TFR probe;
  probe.Name = name;
  probe.Style = style;
  // Colour and size are limited before the search, so that out-of-range input finds the font it
  // was stored as: size 200 is kept and found as 127.
  probe.Color = LimitColor(color);
  probe.Size = ShortInt(std::clamp(size, -128, 127));
  probe.Charset = charset;
  for (auto& f : fonts_)
    if (f->SameFont(probe)) return f.get();
  auto font = std::make_unique<TFR>(probe);
  MeasureFont(*font);
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

TFR* TMODECache::FindOrAddFontRec(const TFR* font) {
  if (!font) return nullptr;
  return FindOrAddFont(font->Name, font->Style, font->Color, font->Size, font->Charset);
}

// The font is replaced by this cache's equal before the search, as records compare fonts by
// address. The result carries a reference that the caller must release.
TStyleRec* TMODECache::ImportRecord(const TStyleRec& rec) {
  TStyleRec copy = rec;
  copy.Font = FindOrAddFontRec(rec.Font);
  if (!copy.Font) copy.Font = DefaultRecord()->Font;
  return AddRecord(copy);
}

// Returns a record with a reference for the caller. Held is the record the caller already has a
// reference to: if the search finds that one, its count stays. Example: two cells share a record
// with count 2; one is made bold, the bold record starts at 1, and the caller's Release brings the
// old one to 1.
TStyleRec* TMODECache::AddRecord(const TStyleRec& rec, const TStyleRec* held) {
  Integer i = IndexOfRecord(rec);
  if (i >= 0) {
    TStyleRec* found = styles_[size_t(i)].get();
    if (found != held) ++found->RefCount;
    return found;
  }
  auto fresh = std::make_unique<TStyleRec>(rec);
  fresh->RefCount = 1;
  styles_.push_back(std::move(fresh));
  return styles_.back().get();
}

void TMODECache::Release(Integer index) {
  // An index of -1, which IndexOf gives for null or an unknown record, is ignored here.
  if (index < 0 || index >= RecordCount()) return;
  TStyleRec* rec = styles_[size_t(index)].get();
  --rec->RefCount;
  // Erasing moves later records down, so an index must not be kept across a release; pointers to
  // the remaining records stay valid.
  if (index != 0 && rec->RefCount < 1) styles_.erase(styles_.begin() + index);
}

void TMODECache::Release(const TStyleRec* rec) { Release(IndexOf(rec)); }

Integer TMODECache::IndexOfRecord(const TStyleRec& rec) const {
  for (size_t i = 0; i < styles_.size(); ++i)
    if (styles_[i]->SameStyle(rec)) return Integer(i);
  return -1;
}

Integer TMODECache::IndexOf(const TStyleRec* rec) const {
  for (size_t i = 0; i < styles_.size(); ++i)
    if (styles_[i].get() == rec) return Integer(i);
  return -1;
}

TStyleRec* TMODECache::GetRecord(Integer index) const {
  if (index < 0 || index >= RecordCount())
    throw EStyleError(Format("Style record index %d out of range", {index}));
  return styles_[size_t(index)].get();
}

// Frees every record but the default, so no cell or accessor may go on using a record pointer from
// before. Does nothing while LockCount is raised.
void TMODECache::Reset() {
  if (LockCount > 0) return;
  TStyleRec* def = DefaultRecord();
  TFR* defFont = def->Font;
  // The default font moves to index 0; every other font and record goes.
  for (auto& f : fonts_)
    if (f.get() == defFont) {
      // Resizing keeps only the first entry, so the default font has to be there. The swap moves
      // the owners; the font keeps its address.
      std::swap(f, fonts_.front());
      break;
    }
  fonts_.resize(1);
  styles_.resize(1);
  def->Font = fonts_.front().get();
  def->RefCount = 1;
  defaultStyle_->Refresh();
}

void TMODECache::Commit(TKxCellStyle* style, TmyStyle* source, Byte kind) {
  TStyleRec fresh = style->Working();
  TStyleRec* old = style->Current();
  if (style->IsDefaultStyle()) {
    // The hub needs the state before the change, and the record is about to be overwritten.
    TStyleRec oldCopy = *DefaultRecord();
    TStyleRec* def = DefaultRecord();
    // The assignment overwrites the count as well, so it is saved and put back.
    Integer count = def->RefCount;
    *def = fresh;
    // Only the left and top edges of the default style can be set; right and bottom are kept equal
    // to them.
    def->Edges[2] = def->Edges[0];
    def->Edges[3] = def->Edges[1];
    def->RefCount = count;
    style->SetCurrent(def);
    if (book_) book_->Hub().DefaultStyleChanged(oldCopy, *def);
    return;
  }
  if (book_) book_->SetModified(true);
  // The reference to give up is the one the cell holds now; it differs from the accessor's
  // current record when the cell was changed through another accessor meanwhile.
  TStyleRec* held = old;
  if (style->BoundToCell()) {
    TCellRec cell;
    style->Storage()->GetCell(style->Col(), style->Row(), cell);
    held = cell.Style;
  }
  TStyleRec* rec = AddRecord(fresh, held);
  style->SetCurrent(rec);
  // The cell already has this record and AddRecord did not count it again, so there is nothing to
  // store or release.
  if (rec == held) return;
  // The cell is switched first, because the release may free the old record.
  if (style->BoundToCell()) style->Storage()->SetCellStyleRec(style->Col(), style->Row(), rec);
  Release(held);

  // The neighbour's edge reports a change of the same kind; without Propagating it would be sent
  // back here.
  if (kind == 5 && source && style->BoundToCell() && !Propagating) {
    auto* edge = static_cast<TKxEdgeStyle*>(source);
    Integer col = style->Col(), row = style->Row();
    Integer index = edge->Index();
    switch (index) {
      case 0: --col; break;
      case 1: --row; break;
      case 2: ++col; break;
      default: ++row; break;
    }
    // Cells in the first column or row have no neighbour on that side.
    if (col < 0 || row < 0) return;
    const TKxEdge e = rec->Edges[index];
    Propagating = true;
    try {
      TKxCellStyle neighbour(this, col, row, style->Storage());
      // The opposite side: left (0) sets the neighbour's right (2), bottom (3) its top (1). A
      // read-only neighbour keeps its edge.
      neighbour.Borders().Edge((index + 2) % 4).SetEdge(e.Style, e.Color);
    } catch (...) {
      // Left raised, the flag would stop all later edge changes from reaching neighbours.
      Propagating = false;
      throw;
    }
    Propagating = false;
  }
}

}  // namespace kx
