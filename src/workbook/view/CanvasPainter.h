#pragma once
// The canvas painter of a shown book: the canvas it paints on, the cell colours (plain and
// blended with the highlight colour for selected cells), the 8 x 8 fill patterns and the line
// patterns of the border styles, and the laying out and drawing of cell texts (UTF-8).
//
// Fill patterns are 8 x 8 bit masks: a set bit paints the background colour, a clear bit the
// pattern (foreground) colour, aligned to the device origin. Line patterns are strings of "1"
// (line colour) and "0" (background colour) repeated along a line. Rectangles handed to the fills,
// frames and lines are inclusive: they cover Right and Bottom too.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "workbook/StyleCache.h"

namespace kx {

// One line of a laid-out text.
struct TWordExtent {
  Integer Y = 0;
  UTF8String Text;
  Integer Extra = 0;   // pixels spread over the blanks of a justified line
  Integer Blanks = 0;
};

// A laid-out text: horizontal kind (0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify),
// vertical alignment (0 top, 1 centre, 2 bottom, 3 distributed), the anchor of the lines, the
// colour index (-1: the current text colour) and the font.
struct TstringCS {
  Byte Kind = 0;
  Byte VertAlign = 0;
  bool Wrap = false;
  Integer AnchorX = 0;
  Integer ColorIndex = -1;
  TKxFontSpec Font;
  std::vector<TWordExtent> Lines;
};

// The line width (thickness) of each border style 0 to 14, and how far a line of that style moves
// a cell's left and top edges inward.
Integer BorderLineWidth(Byte style);
Integer BorderInset(Byte style);

// Text measuring for the book through a canvas (the book's row fit uses it).
class TCanvasTextMeasurer : public ITextMeasurer {
 public:
  TCanvasTextMeasurer();
  Integer PixelsPerInch() const override { return 96; }
  TSize TextExtent(const TKxFontSpec& font, std::string_view text) const override;

 private:
  mutable TMemorySurface surface_;
  mutable TCanvas canvas_;
};

// Puts a workbook font onto a canvas font.
void ApplyFontSpec(TFont& font, const TKxFontSpec& spec);

class TCanvasSelf {
 public:
  enum : Integer { ciCellBack = 0, ciTabCaption = 1, ciGridLine = 2 };
  static constexpr Integer PatternCount = 18;
  static constexpr Integer LinePatternCount = 10;

  explicit TCanvasSelf(const TKxPalette* palette);
  virtual ~TCanvasSelf();
  TCanvasSelf(const TCanvasSelf&) = delete;
  TCanvasSelf& operator=(const TCanvasSelf&) = delete;

  // The end of the run of blanks (or of non-blanks) that starts at Pos; a tab, line feed or
  // carriage return ends every run.
  virtual size_t NextRun(const UTF8String& text, size_t pos) const;
  virtual void WrapText(const UTF8String& text, const TRect& rect, TstringCS& layout);
  virtual void Detach();
  virtual void DrawText(const TRect& clip, TstringCS& layout);
  virtual void RecomputeSelectedColours();
  // A header caption: centred both ways.
  virtual void LayoutHeaderCaption(const UTF8String& text, const TRect& rect, TstringCS& layout);

  void Attach(TCanvas* canvas);
  TCanvas* Canvas() const { return canvas_; }
  void LayoutText(const UTF8String& text, const TRect& rect, TstringCS& layout, bool wrap,
                  Byte vertAlign, Byte kind);
  void DrawCentredText(const UTF8String& text, const TRect& rect);
  void FillPattern(const TRect& r, Byte pattern, TColor fore, TColor back);
  void FillCell(const TRect& r, Byte pattern, bool selected, Word patternColor, Word backColor);
  void DrawFrame(const TRect& r, TColor color, bool blended);
  void DrawBevel(const TRect& r, TColor topLeft, TColor bottomRight);
  void FillPolygon(const std::vector<TPoint>& points, TColor color);
  void FillSolid(const TRect& r, TColor color);
  // Draws a border line from its rectangles (three for a double line); Vertical picks the
  // pattern direction.
  void DrawBorderLine(const TRect* rects, Integer count, bool selected, Word lineColor,
                      Word backColor, bool vertical, Byte style);
  void SelectFont(const TKxFontSpec& font);
  void SetTextColorIndex(Word index, bool selected);
  Integer TextWidth(const UTF8String& text);
  Integer TextHeight(const UTF8String& text);
  void ExcludeRect(const TRect& r);

  void SetColour(Integer index, TColor color);
  TColor Colour(Integer index) const { return colours_[size_t(index)]; }
  TColor SelectedColour(Integer index) const { return selectedColours_[size_t(index)]; }
  void SetHighlight(TColor color);
  TColor Highlight() const { return highlight_; }
  TColor Blend(TColor color) const;
  // Background and line colours by index: palette entries up to 55, else colour 0.
  TColor BackColour(Word index, bool selected) const;
  // Pattern colours: palette entries 0 to 54, else black.
  TColor PatternColour(Word index, bool selected) const;

 private:
  TColor PaletteColour(Word index, bool selected) const;
  void FillLinePattern(const TRect& r, const char* pattern, TColor line, TColor back,
                       bool vertical);

  TCanvas* canvas_ = nullptr;
  std::array<TColor, 3> colours_{};
  std::array<TColor, 3> selectedColours_{};
  std::array<TColor, 56> selectedPalette_{};
  TKxFontSpec font_;
  const TKxPalette* palette_;
  TColor highlight_;
  // Measuring happens on a screen-like canvas of its own, also while no canvas is attached.
  TCanvasTextMeasurer measurer_;
};

// The 8 x 8 fill patterns and the line patterns of the border styles.
const std::array<std::array<Byte, 8>, TCanvasSelf::PatternCount>& FillPatterns();
const char* LinePatternOfStyle(Byte style);

}  // namespace kx
