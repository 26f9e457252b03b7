/*
 * Paints cells, borders, frames and text onto a canvas lent by Attach, and keeps the colours and
 * font those calls share. Selected cells take precomputed blends with the highlight colour, so a
 * changed colour must go through SetColour or SetHighlight to keep both tables in step. Text goes
 * in two steps: LayoutText places lines using the current font and records that font, then
 * DrawText selects it again and draws. Fills take rectangles whose right and bottom pixels belong
 * to them. Without an attached canvas drawing does nothing, while measuring and layout still work.
 */
#include "workbook/view/CanvasPainter.h"

#include <algorithm>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "workbook/Book.h"

namespace kx {

namespace {

// One byte per row, with the 0x80 bit as the leftmost pixel. Entry 0 has to stay all ones, because
// FillPattern stops after the background fill for it.
constexpr std::array<std::array<Byte, 8>, TCanvasSelf::PatternCount> kPatterns = {{
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA},
    {0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD}, {0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF}, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66},
    {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66}, {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC},
    {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}, {0x11, 0x11, 0x44, 0x44, 0x11, 0x11, 0x44, 0x44},
    {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}, {0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD},
    {0x77, 0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77}, {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD},
}};

// DrawBorderLine also picks entries 0, 1 and 9 by position, so the order matters as much as in the
// style table below. Lengths may differ, since FillLinePattern measures each string.
const char* const kLinePatterns[TCanvasSelf::LinePatternCount] = {
    "11111111", "00000000", "11101110", "11001100", "10101010", "111111111000",
    "111111111000111000", "111000111000111111111000", "011111111111011111", "111111111100111100"};

// The line pattern of each border style 0 to 16 (14: no line).
constexpr Byte kStyleLinePattern[17] = {0, 0, 0, 2, 3, 0, 0, 4, 5, 6, 6, 7, 7, 8, 1, 9, 1};
// Widths and insets cover styles 0 to 14, two fewer than the pattern table, so their readers test
// the style before indexing.
constexpr Integer kLineWidth[15] = {1, 1, 2, 1, 1, 3, 3, 1, 2, 1, 2, 1, 2, 2, 1};
constexpr Integer kInset[15] = {1, 1, 2, 1, 1, 2, 2, 1, 2, 1, 2, 1, 2, 2, 0};

// Blend splits a colour into bytes, so a system colour has to be resolved to its actual channels
// first.
TColor Rgb(TColor c) { return ColorToRGB(c); }

}  // namespace

const std::array<std::array<Byte, 8>, TCanvasSelf::PatternCount>& FillPatterns() { return kPatterns; }

// Styles above 16 are read as 16, which maps to the blank pattern, so an unknown style cannot
// index past the table.
const char* LinePatternOfStyle(Byte style) {
  return kLinePatterns[kStyleLinePattern[std::min<Byte>(style, 16)]];
}

Integer BorderLineWidth(Byte style) { return style < 15 ? kLineWidth[style] : 1; }
Integer BorderInset(Byte style) { return style < 15 ? kInset[style] : 0; }

// An empty name becomes Tahoma and a zero height becomes -11. Name, height, charset and style are
// all set on each call, so none of them carries over from the font used before.
void ApplyFontSpec(TFont& font, const TKxFontSpec& spec) {
  font.SetName(spec.Name.empty() ? std::string("Tahoma") : spec.Name);
  font.SetHeight(spec.Height == 0 ? -11 : spec.Height);
  font.SetCharset(TFontCharset(spec.Charset));
  font.SetStyle(TFontStyles((spec.Bold ? fsBold : 0) | (spec.Italic ? fsItalic : 0) |
                            (spec.Underline ? fsUnderline : 0) | (spec.StrikeOut ? fsStrikeOut : 0)));
}

// --- TCanvasTextMeasurer -------------------------------------------------------------------------

TCanvasTextMeasurer::TCanvasTextMeasurer() : surface_(1, 1), canvas_(&surface_) {}

// The font is set on every call, so measurements in different fonts can follow each other in any
// order. The one-pixel surface is there just to give the canvas something to measure on.
TSize TCanvasTextMeasurer::TextExtent(const TKxFontSpec& font, std::string_view text) const {
  ApplyFontSpec(*canvas_.Font(), font);
  return canvas_.TextExtent(Utf8ToWide(std::string(text)));
}

// --- TCanvasSelf ---------------------------------------------------------------------------------

TCanvasSelf::TCanvasSelf(const TKxPalette* palette) : palette_(palette), highlight_(Rgb(clHighlight)) {
  colours_[ciCellBack] = Rgb(clWindow);
  colours_[ciTabCaption] = clBlack;
  colours_[ciGridLine] = Rgb(clBtnFace);
  // Comes last because the blends are computed from the colours set above and from highlight_.
  RecomputeSelectedColours();
}

TCanvasSelf::~TCanvasSelf() = default;

// Puts the canvas into a known state, including the font chosen by a SelectFont that ran while no
// canvas was attached. Passing null simply leaves the painter without a canvas.
void TCanvasSelf::Attach(TCanvas* canvas) {
  canvas_ = canvas;
  if (!canvas_) return;
  canvas_->SetBkMode(TRANSPARENT);
  canvas_->SetBkColor(colours_[ciCellBack]);
  canvas_->SetTextColor(clBlack);
  ApplyFontSpec(*canvas_->Font(), font_);
}

void TCanvasSelf::Detach() {
  canvas_ = nullptr;
  // Resets the font, so the next Attach, and any measuring in between, starts from the default
  // spec instead of the last cell's font.
  font_ = TKxFontSpec();
}

// Mixes each channel as 163 parts colour and 92 parts highlight out of 255. A channel of 255 over
// a highlight of 0 gives 163, and 0 over 255 gives 92; where both are equal the channel is
// unchanged.
TColor TCanvasSelf::Blend(TColor color) const {
  const TColor c = Rgb(color), h = highlight_;
  auto ch = [&](int shift) {
    const Integer a = (c >> shift) & 0xFF, b = (h >> shift) & 0xFF;
    return TColor(Round(double(a * 163 + b * 92) / 255.0)) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

// The selected tables are copies as of this call, whereas PaletteColour reads unselected colours
// through palette_ each time. The palette therefore has to outlive the painter.
void TCanvasSelf::RecomputeSelectedColours() {
  for (size_t i = 0; i < colours_.size(); ++i) selectedColours_[i] = Blend(colours_[i]);
  for (size_t i = 0; i < selectedPalette_.size(); ++i)
    selectedPalette_[i] = Blend(TColor((*palette_)[i]));
}

void TCanvasSelf::SetColour(Integer index, TColor color) {
  colours_[size_t(index)] = Rgb(color);
  selectedColours_[size_t(index)] = Blend(colours_[size_t(index)]);
}

void TCanvasSelf::SetHighlight(TColor color) {
  // Compares resolved colours, so setting the same highlight again skips blending the whole
  // palette.
  if (Rgb(color) == highlight_) return;
  highlight_ = Rgb(color);
  RecomputeSelectedColours();
}

// Does not check the index; BackColour, PatternColour and SetTextColorIndex limit it before
// calling.
TColor TCanvasSelf::PaletteColour(Word index, bool selected) const {
  return selected ? selectedPalette_[index] : TColor((*palette_)[index]);
}

// An index above 55 means no palette entry, and the cell takes the general cell background.
TColor TCanvasSelf::BackColour(Word index, bool selected) const {
  if (index <= 55) return PaletteColour(index, selected);
  return selected ? selectedColours_[ciCellBack] : colours_[ciCellBack];
}

// The limit is 54 here, one lower than for backgrounds: index 55 already gives black.
TColor TCanvasSelf::PatternColour(Word index, bool selected) const {
  if (index <= 54) return PaletteColour(index, selected);
  return selected ? Blend(clBlack) : clBlack;
}

// --- texts ---------------------------------------------------------------------------------------

size_t TCanvasSelf::NextRun(const UTF8String& text, size_t pos) const {
  // Tabs and line breaks belong to no run, so at one of them, or at the end, the position comes
  // back unchanged. In "ab  c" the runs starting at 0, 2 and 4 end at 2, 4 and 5.
  auto stop = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (pos >= text.size() || stop(text[pos])) return pos;
  const bool blank = text[pos] == ' ';
  while (pos < text.size() && !stop(text[pos]) && (text[pos] == ' ') == blank) ++pos;
  return pos;
}

void TCanvasSelf::SelectFont(const TKxFontSpec& font) {
  font_ = font;
  if (canvas_) ApplyFontSpec(*canvas_->Font(), font);
}

// Measures on the measurer's own canvas with font_, so the width depends on the last SelectFont
// and not on an attached canvas.
Integer TCanvasSelf::TextWidth(const UTF8String& text) {
  return measurer_.TextExtent(font_, text).cx;
}

Integer TCanvasSelf::TextHeight(const UTF8String& text) {
  return measurer_.TextExtent(font_, text).cy;
}

void TCanvasSelf::LayoutText(const UTF8String& text, const TRect& rect, TstringCS& layout, bool wrap,
                             Byte vertAlign, Byte kind) {
  layout.Kind = kind;
  layout.VertAlign = vertAlign;
  layout.Wrap = wrap;
  layout.Font = font_;
  layout.Lines.clear();
  // The anchor is the middle, right or left end of the line according to Kind; DrawText sets the
  // matching text alignment, so the two must change together. The sides keep 3 pixels from the
  // edge.
  layout.AnchorX = kind == haCENTER ? (rect.Left + rect.Right) / 2
                   : kind == haRIGHT ? rect.Right - 3
                                     : rect.Left + 3;
  // Fill alignment stays on a single line even when wrapping is asked for.
  if (kind != haFILL && wrap) {
    WrapText(text, rect, layout);
    return;
  }
  // An empty text is measured as "Wg" so that its line still has a height. With a top of 0, a
  // bottom of 20 and a height of 14, centring gives Y 3 and bottom alignment gives Y 6.
  const Integer h = TextHeight(text.empty() ? UTF8String("Wg") : text);
  TWordExtent line;
  line.Text = text;
  line.Y = vertAlign == vaCENTER ? (rect.Top + rect.Bottom - h) / 2
           : vertAlign == vaBOTTOM ? rect.Bottom - h
                                   : rect.Top;
  layout.Lines.push_back(line);
}

void TCanvasSelf::WrapText(const UTF8String& text, const TRect& rect, TstringCS& layout) {
  const Integer lineHeight = TextHeight("Wg");
  const Integer usable = rect.Right - rect.Left - 2;
  const Integer height = rect.Bottom - rect.Top - 2;
  auto widthOf = [&](std::string_view run) { return TextWidth(UTF8String(run)); };
  // The widths come from TextWidth, so lines break according to the font current now, the same one
  // LayoutText stored in the layout.
  const std::vector<TTextLine> lines = BreakTextLines(text, usable, widthOf);
  const Integer n = Integer(lines.size());
  for (Integer i = 0; i < n; ++i) {
    TWordExtent line;
    line.Text = text.substr(lines[size_t(i)].Start, lines[size_t(i)].Length);
    line.Y = rect.Top + i * lineHeight;
    if (layout.Kind == haJUSTIFY) {
      line.Blanks = Integer(std::count(line.Text.begin(), line.Text.end(), ' '));
      // The pixels left over on a justified line are handed out by DrawText. A line without blanks
      // has nowhere to put them and keeps its default extra.
      if (line.Blanks > 0) line.Extra = std::max(0, usable - TextWidth(line.Text));
    }
    layout.Lines.push_back(line);
  }
  const Integer free = height - n * lineHeight;
  // Lines that fill or overflow the height stay stacked from the top whatever the vertical
  // alignment, so the first lines remain visible.
  if (free <= 0 || n == 0) return;
  for (Integer i = 0; i < n; ++i) {
    Integer& y = layout.Lines[size_t(i)].Y;
    switch (layout.VertAlign) {
      case vaCENTER: y += free / 2; break;
      case vaBOTTOM: y = rect.Bottom - (n - i) * lineHeight; break;
      case vaJUSTIFY:
        // Spreads the free height over the gaps between lines. Three lines of 14 in a rectangle
        // from 0 to 52 have 50 usable and 8 free, so each gap grows by 4 and the lines start at 0,
        // 18 and 36.
        if (n >= 2) y += i * Integer(Round(double(free) / double(n - 1)));
        break;
      default: break;
    }
  }
}

void TCanvasSelf::LayoutHeaderCaption(const UTF8String& text, const TRect& rect, TstringCS& layout) {
  LayoutText(text, rect, layout, false, vaCENTER, haCENTER);
}

void TCanvasSelf::SetTextColorIndex(Word index, bool selected) {
  if (!canvas_) return;
  // Indexes above 55 stand for the system's window text colour.
  canvas_->SetTextColor(index <= 55 ? PaletteColour(index, selected) : Rgb(clWindowText));
}

void TCanvasSelf::DrawText(const TRect& clip, TstringCS& layout) {
  if (!canvas_ || layout.Lines.empty()) return;
  // Needed before the justified branch as well, because TextWidth there measures with font_. The
  // layout's font stays selected afterwards.
  SelectFont(layout.Font);
  // A negative index keeps whatever text colour the canvas already has.
  if (layout.ColorIndex >= 0) SetTextColorIndex(Word(layout.ColorIndex), false);
  canvas_->SetBkMode(TRANSPARENT);
  // The text goes over what is painted; the clip rectangle is not filled.
  canvas_->Brush()->SetStyle(bsClear);
  const Cardinal align = layout.Kind == haCENTER ? TA_CENTER : layout.Kind == haRIGHT ? TA_RIGHT : TA_LEFT;
  canvas_->SetTextAlign(align | TA_TOP);
  for (TWordExtent& line : layout.Lines) {
    if (line.Text.empty()) continue;
    if (layout.Kind == haJUSTIFY && line.Blanks > 0 && line.Extra > 0) {
      // The blanks share the extra pixels, the first ones one more where it does not divide.
      Integer x = layout.AnchorX, blank = 0;
      canvas_->SetTextAlign(TA_LEFT | TA_TOP);
      for (size_t pos = 0; pos < line.Text.size();) {
        const size_t end = NextRun(line.Text, pos);
        // NextRun stands still at a tab or line break; taking one character there keeps the loop
        // moving.
        const size_t stop = end > pos ? end : pos + 1;
        const UTF8String run = line.Text.substr(pos, stop - pos);
        if (run[0] != ' ') {
          canvas_->TextRect(clip, x, line.Y - 2, Utf8ToWide(run));
          x += TextWidth(run);
        } else {
          // With 7 extra pixels and 3 blanks, the blanks grow by 3, 2 and 2. The count runs on
          // across the runs of the line, so the total comes out exact.
          for (size_t k = 0; k < run.size(); ++k, ++blank)
            x += TextWidth(" ") + line.Extra / line.Blanks + (blank < line.Extra % line.Blanks ? 1 : 0);
        }
        pos = stop;
      }
      // The extra is used up by drawing, which is why the layout is passed as non-const.
      // Stretching the line again takes a fresh LayoutText.
      line.Extra = 0;
      continue;
    }
    canvas_->TextRect(clip, layout.AnchorX, line.Y - 2, Utf8ToWide(line.Text));
  }
}

void TCanvasSelf::DrawCentredText(const UTF8String& text, const TRect& rect) {
  TstringCS layout;
  LayoutText(text, rect, layout, false, vaCENTER, haCENTER);
  DrawText(rect, layout);
}

// --- fills and lines -----------------------------------------------------------------------------

void TCanvasSelf::FillSolid(const TRect& r, TColor color) {
  if (!canvas_ || r.Right < r.Left || r.Bottom < r.Top) return;
  canvas_->Brush()->SetStyle(bsSolid);
  canvas_->Brush()->SetBitmap(nullptr);
  canvas_->Brush()->SetColor(color);
  // FillRect leaves out the right and bottom edges, hence the added 1. A rectangle with Left equal
  // to Right is a line one pixel wide, which the frame and border code relies on.
  canvas_->FillRect(Rect(r.Left, r.Top, r.Right + 1, r.Bottom + 1));
}

void TCanvasSelf::FillPattern(const TRect& r, Byte pattern, TColor fore, TColor back) {
  if (!canvas_ || r.Right < r.Left || r.Bottom < r.Top) return;
  // Numbers past the table use its last pattern.
  const auto& rows = kPatterns[std::min<Integer>(pattern, PatternCount - 1)];
  FillSolid(r, back);
  if (pattern == 0) return;
  // The clear bits take the pattern colour, aligned to the device origin.
  const TPoint origin = canvas_->LPtoDP(TPoint{0, 0});
  for (Integer y = r.Top; y <= r.Bottom; ++y) {
    // The double remainder keeps the row within 0 to 7 for negative coordinates: -3 gives 5.
    // Counting from the device origin makes the pattern run on unbroken between neighbouring
    // cells.
    const Byte bits = rows[size_t(((y + origin.Y) % 8 + 8) % 8)];
    for (Integer x = r.Left; x <= r.Right; ++x)
      if (!(bits & (0x80 >> (((x + origin.X) % 8 + 8) % 8)))) canvas_->SetPixel(x, y, fore);
  }
}

void TCanvasSelf::FillCell(const TRect& r, Byte pattern, bool selected, Word patternColor,
                           Word backColor) {
  FillPattern(r, pattern, PatternColour(patternColor, selected), BackColour(backColor, selected));
}

void TCanvasSelf::DrawFrame(const TRect& r, TColor color, bool blended) {
  const TColor c = blended ? Blend(color) : Rgb(color);
  FillSolid(Rect(r.Left, r.Top, r.Right, r.Top), c);
  FillSolid(Rect(r.Left, r.Bottom, r.Right, r.Bottom), c);
  FillSolid(Rect(r.Left, r.Top, r.Left, r.Bottom), c);
  FillSolid(Rect(r.Right, r.Top, r.Right, r.Bottom), c);
}

// The bottom and right lines are drawn last, so the top-right and bottom-left corners take the
// bottomRight colour.
void TCanvasSelf::DrawBevel(const TRect& r, TColor topLeft, TColor bottomRight) {
  FillSolid(Rect(r.Left, r.Top, r.Right, r.Top), Rgb(topLeft));
  FillSolid(Rect(r.Left, r.Top, r.Left, r.Bottom), Rgb(topLeft));
  FillSolid(Rect(r.Left, r.Bottom, r.Right, r.Bottom), Rgb(bottomRight));
  FillSolid(Rect(r.Right, r.Top, r.Right, r.Bottom), Rgb(bottomRight));
}

void TCanvasSelf::FillPolygon(const std::vector<TPoint>& points, TColor color) {
  if (!canvas_ || points.empty()) return;
  canvas_->Brush()->SetStyle(bsSolid);
  canvas_->Brush()->SetBitmap(nullptr);
  canvas_->Brush()->SetColor(Rgb(color));
  // Without a clear pen the polygon would get an outline. The pen is left solid afterwards, not in
  // the style it had before.
  canvas_->Pen()->SetStyle(psClear);
  canvas_->Polygon(points);
  canvas_->Pen()->SetStyle(psSolid);
}

// Repeats the pattern along the line's direction, so all pixels across its thickness match. Zeros
// are painted in the back colour, which covers what was there before.
void TCanvasSelf::FillLinePattern(const TRect& r, const char* pattern, TColor line, TColor back,
                                  bool vertical) {
  if (!canvas_ || r.Right < r.Left || r.Bottom < r.Top) return;
  const size_t n = std::char_traits<char>::length(pattern);
  // An empty pattern also ends here, so the remainder below never divides by zero.
  if (std::string(pattern).find('0') == std::string::npos) return FillSolid(r, line);
  if (std::string(pattern).find('1') == std::string::npos) return FillSolid(r, back);
  const TPoint origin = canvas_->LPtoDP(TPoint{0, 0});
  for (Integer y = r.Top; y <= r.Bottom; ++y)
    for (Integer x = r.Left; x <= r.Right; ++x) {
      const Integer along = vertical ? y + origin.Y : x + origin.X;
      const bool on = pattern[size_t((along % Integer(n) + Integer(n)) % Integer(n))] == '1';
      canvas_->SetPixel(x, y, on ? line : back);
    }
}

// The number of rectangles used depends on the style: a double line takes up to three, other
// styles just the first. The default style ignores lineColor and uses the grid line colour.
void TCanvasSelf::DrawBorderLine(const TRect* rects, Integer count, bool selected, Word lineColor,
                                 Word backColor, bool vertical, Byte style) {
  if (style >= 14 || count <= 0) return;
  TColor line;
  if (style == yDefault)
    line = selected ? selectedColours_[ciGridLine] : colours_[ciGridLine];
  else if (lineColor <= 55)
    line = PaletteColour(lineColor, selected);
  else
    line = selected ? Blend(clWindowText) : Rgb(clWindowText);
  const TColor back = BackColour(backColor, selected);
  if (style == yDouble) {
    // The outer strips are solid and the middle one is blank, so the gap is filled with the cell's
    // background.
    for (Integer i = 0; i < count && i < 3; ++i)
      FillLinePattern(rects[i], kLinePatterns[i == 1 ? 1 : 0], line, back, vertical);
    return;
  }
  FillLinePattern(rects[0], LinePatternOfStyle(style), line, back, vertical);
  // Adds a second strip one pixel to the right, or below for a horizontal line, in another
  // pattern; the offset between the two gives the slant.
  if (style == ySlantedDashDot) {
    TRect next = rects[0];
    if (vertical) {
      ++next.Left;
      ++next.Right;
    } else {
      ++next.Top;
      ++next.Bottom;
    }
    FillLinePattern(next, kLinePatterns[9], line, back, vertical);
  }
}

void TCanvasSelf::ExcludeRect(const TRect& r) {
  // Adds 1 for the same inclusive edges as FillSolid. Later drawing leaves this area untouched for
  // as long as the canvas keeps the clip region.
  if (canvas_) canvas_->ExcludeClipRect(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
}

}  // namespace kx
