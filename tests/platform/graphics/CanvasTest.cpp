// The canvas's GDI semantics checked by what is drawn where.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

using namespace kx;

namespace {

// These tests draw through a canvas onto a small memory surface and probe single pixels, or
// compare whole images, to pin down which cells each operation touches. Board pairs a 40 by 40
// surface, white at first, with a canvas that draws on it; the surface is declared first because
// the canvas is built from its address. At turns a stored pixel back into a colour for comparison,
// while Pattern and Copy serve the tests that compare full images. Boards are local to their
// tests, but pen, brush, clip and mapping settings persist on a board from one step to the next.
// Regions and coordinate mapping are also tested by their return values alone.
struct Board {
  TMemorySurface Surface{40, 40};
  TCanvas Canvas{&Surface};
  // Rows come first: ScanLine picks the row and x indexes into it. At itself checks no range, so
  // both coordinates must lie in 0 to 39.
  TColor At(Integer x, Integer y) { return PixelToColor(Surface.ScanLine(y)[x]); }
  // A background that differs from pixel to pixel, so raster operations show their effect.
  void Pattern() {
    // The largest value, 39 * 6151 + 39 * 977 = 277992, stays below 2^24, so the sum never reaches
    // the alpha byte.
    for (Integer y = 0; y < Surface.Height(); ++y)
      for (Integer x = 0; x < Surface.Width(); ++x) Surface.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 6151 + y * 977);
  }
  // The result is an independent snapshot, row after row, which later drawing does not alter.
  std::vector<uint32_t> Copy() {
    std::vector<uint32_t> v;
    for (Integer y = 0; y < Surface.Height(); ++y) v.insert(v.end(), Surface.ScanLine(y), Surface.ScanLine(y) + Surface.Width());
    return v;
  }
};

}  // namespace

TEST(Colors, SystemColorsResolveThroughTheTable) {
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
  // Colours hold blue in the high byte and red in the low one, so 0x800000 is a dark blue.
  EXPECT_EQ(ColorToRGB(clHighlight), 0x800000);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  // clNone is no table entry and passes through unchanged.
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(MakeColor(0xFF0000FFu)), 0);  // past the table
  // The high byte 0xFF marks a system colour and the low byte is its index in the table, here 15.
  EXPECT_EQ(uint32_t(clBtnFace), 0xFF00000Fu);
  // Pixels have the opposite order, with red above blue, and an opaque alpha byte on top.
  EXPECT_EQ(ColorToPixel(clRed), 0xFFFF0000u);
}

// A surface's pixels are all its fill colour, whatever its size, again after SetSize; a copy keeps
// what was drawn.
TEST(MemorySurface, EveryPixelTakesTheFillAndCopiesKeepTheDrawing) {
  for (auto [w, h] : {std::pair<Integer, Integer>{1, 1}, {3, 5}, {7, 9}, {64, 33}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TMemorySurface s(w, h, 0xFF123456u);
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) ASSERT_EQ(s.ScanLine(y)[x], 0xFF123456u) << x << "," << y;
    // The last pixel is the one changed, so that a copy that stops short would show.
    s.ScanLine(h - 1)[w - 1] = 0xFF000001u;
    const TMemorySurface copy = s;
    EXPECT_EQ(copy.ScanLine(h - 1)[w - 1], 0xFF000001u);
    // In the 1 by 1 surface the first and last pixel are the same, so there the changed value is
    // expected.
    EXPECT_EQ(copy.ScanLine(0)[0], w * h > 1 ? 0xFF123456u : 0xFF000001u);
    // Setting the same size again still refills the surface and discards the drawing.
    s.SetSize(w, h, 0xFFFFFFFFu);
    EXPECT_EQ(s.ScanLine(h - 1)[w - 1], 0xFFFFFFFFu);
  }
  TMemorySurface empty;
  EXPECT_EQ(empty.Bits(), nullptr);
}

TEST(Canvas, LineToExcludesTheEndPoint) {
  Board b;
  b.Canvas.MoveTo(1, 1);
  b.Canvas.LineTo(5, 1);
  // Pixels 1 to 4 are drawn. The pen position still moves to the end point, so the next line
  // starts with the pixel this one left out and joined lines have no gap.
  for (Integer x = 1; x < 5; ++x) EXPECT_EQ(b.At(x, 1), clBlack) << x;
  EXPECT_EQ(b.At(5, 1), clWhite);
  EXPECT_EQ(b.Canvas.GetPenPos(), Point(5, 1));
  b.Canvas.LineTo(5, 6);  // vertical, continuing from the pen position
  EXPECT_EQ(b.At(5, 1), clBlack);
  EXPECT_EQ(b.At(5, 5), clBlack);
  EXPECT_EQ(b.At(5, 6), clWhite);
}

TEST(Canvas, RectangleConventions) {
  Board b;
  b.Canvas.Brush()->SetColor(clRed);
  // The bounds exclude right and bottom: the outline runs through 2 and 7, and the fill covers 3
  // to 6.
  b.Canvas.Rectangle(2, 2, 8, 8);
  EXPECT_EQ(b.At(2, 2), clBlack);
  EXPECT_EQ(b.At(7, 7), clBlack);
  EXPECT_EQ(b.At(8, 8), clWhite);
  EXPECT_EQ(b.At(8, 5), clWhite);
  EXPECT_EQ(b.At(3, 3), clRed);
  EXPECT_EQ(b.At(6, 6), clRed);
  // Without a pen the fill leaves out the right column and the bottom row.
  b.Canvas.Pen()->SetStyle(psClear);
  b.Canvas.Brush()->SetColor(clBlue);
  // The fill covers 20 to 24. Column 25 and row 25, where an outline would have been, stay
  // untouched.
  b.Canvas.Rectangle(20, 20, 26, 26);
  EXPECT_EQ(b.At(20, 20), clBlue);
  EXPECT_EQ(b.At(24, 24), clBlue);
  EXPECT_EQ(b.At(25, 24), clWhite);
  EXPECT_EQ(b.At(24, 25), clWhite);
  // FillRect covers the whole rectangle (right and bottom excluded), FrameRect its border.
  b.Canvas.Brush()->SetColor(clLime);
  b.Canvas.FillRect(Rect(30, 0, 34, 4));
  EXPECT_EQ(b.At(33, 3), clLime);
  EXPECT_EQ(b.At(34, 3), clWhite);
  b.Canvas.Brush()->SetColor(clRed);
  // FrameRect draws with the brush, not the pen, one pixel thick: here along 30 and 35 across, 10
  // and 15 down.
  b.Canvas.FrameRect(Rect(30, 10, 36, 16));
  EXPECT_EQ(b.At(30, 10), clRed);
  EXPECT_EQ(b.At(35, 15), clRed);
  EXPECT_EQ(b.At(33, 13), clWhite);
}

TEST(Canvas, InsideFramePenStaysInsideTheBounds) {
  Board b;
  b.Canvas.Pen()->SetWidth(4);
  b.Canvas.Pen()->SetStyle(psInsideFrame);
  b.Canvas.Brush()->SetStyle(bsClear);
  // The four-pixel line lies wholly inside, in columns 10 to 13 on the left. A pen centred on the
  // edge would also mark column 9.
  b.Canvas.Rectangle(10, 10, 30, 30);
  EXPECT_EQ(b.At(10, 20), clBlack);
  EXPECT_EQ(b.At(13, 20), clBlack);
  EXPECT_EQ(b.At(14, 20), clWhite);
  EXPECT_EQ(b.At(9, 20), clWhite);
  EXPECT_EQ(b.At(30, 20), clWhite);
  EXPECT_EQ(b.At(20, 20), clWhite);
}

TEST(Canvas, EllipseRoundRectArcChordPie) {
  Board b;
  b.Canvas.Brush()->SetColor(clRed);
  b.Canvas.Ellipse(0, 0, 20, 20);
  EXPECT_EQ(b.At(10, 10), clRed);
  EXPECT_EQ(b.At(0, 0), clWhite);
  EXPECT_EQ(b.At(19, 19), clWhite);
  EXPECT_EQ(b.At(0, 10), clBlack);   // the outline touches the bounds' middle
  EXPECT_EQ(b.At(20, 10), clWhite);  // but not the excluded right edge
  b.Canvas.RoundRect(20, 0, 40, 20, 10, 10);
  EXPECT_EQ(b.At(20, 0), clWhite);   // rounded corner
  EXPECT_EQ(b.At(30, 0), clBlack);   // straight top edge
  EXPECT_EQ(b.At(30, 10), clRed);
  // Pie of the upper-right quarter (counter-clockwise from 3 o'clock to 12 o'clock).
  b.Canvas.Brush()->SetColor(clBlue);
  // The two trailing points only give directions from the centre (10, 30): the first points right,
  // the second up. The arc runs counter-clockwise as seen on screen, where y grows downward.
  b.Canvas.Pie(0, 20, 20, 40, 20, 29, 9, 20);
  EXPECT_EQ(b.At(14, 25), clBlue);
  EXPECT_EQ(b.At(5, 35), clWhite);
  EXPECT_EQ(b.At(5, 25), clWhite);
  // Chord over the same arc: the triangle near the centre stays empty.
  b.Canvas.Brush()->SetColor(clLime);
  // The chord's straight side runs roughly from (40, 30) to (30, 20). The point (36, 23) lies
  // between it and the arc, and (31, 28) between it and the centre.
  b.Canvas.Chord(20, 20, 40, 40, 40, 29, 29, 20);
  EXPECT_EQ(b.At(36, 23), clLime);
  EXPECT_EQ(b.At(31, 28), clWhite);
  b.Canvas.Pen()->SetColor(clFuchsia);
  // Starting at the left and going counter-clockwise to the bottom, the arc passes through the
  // lower-left quarter.
  b.Canvas.Arc(20, 20, 40, 40, 20, 29, 29, 40);  // lower-left quarter
  EXPECT_EQ(b.At(20, 30), clFuchsia);
}

TEST(Canvas, PolygonFillModes) {
  Board b;
  // A pentagram: the centre is outside by the alternate rule and inside by winding.
  std::vector<TPoint> star{{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  // With no outline, a coloured pixel can only come from the fill.
  b.Canvas.Pen()->SetStyle(psClear);
  b.Canvas.Brush()->SetColor(clRed);
  b.Canvas.Polygon(star);
  // The outline goes round the centre twice: an even count is outside for the alternate rule,
  // while winding accepts any count other than zero. The tip at (20, 8) is enclosed once and
  // filled either way.
  EXPECT_EQ(b.At(20, 20), clWhite);
  EXPECT_EQ(b.At(20, 8), clRed);
  b.Canvas.SetPolyFillMode(WINDING);
  b.Canvas.Polygon(star);
  EXPECT_EQ(b.At(20, 20), clRed);
  // A square polygon covers its vertices' cells up to, not including, the right and bottom edge.
  Board c;
  c.Canvas.Pen()->SetStyle(psClear);
  c.Canvas.Brush()->SetColor(clBlue);
  c.Canvas.Polygon(std::vector<TPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(c.At(0, 0), clBlue);
  EXPECT_EQ(c.At(9, 9), clBlue);
  EXPECT_EQ(c.At(10, 9), clWhite);
}

TEST(Canvas, HatchAndPatternBrushes) {
  Board b;
  b.Canvas.Brush()->SetColor(clBlack);
  b.Canvas.Brush()->SetStyle(bsHorizontal);
  b.Canvas.FillRect(Rect(0, 0, 16, 16));
  // Hatch lines repeat every 8 rows, here at 3 and 11.
  EXPECT_EQ(b.At(5, 3), clBlack);
  EXPECT_EQ(b.At(5, 11), clBlack);
  EXPECT_EQ(b.At(5, 4), clWhite);  // transparent between the hatch lines
  TBitmap pat(2, 2);
  pat.Canvas()->SetPixel(0, 0, clRed);
  b.Canvas.Brush()->SetBitmap(&pat);
  // The origin shifts the pattern, so a pixel takes pattern cell ((x - 1) mod 2, y mod 2). (21,
  // 20) maps to the red cell (0, 0) and (20, 20) to (1, 0).
  b.Canvas.SetBrushOrg(Point(1, 0));
  b.Canvas.FillRect(Rect(20, 20, 30, 30));
  EXPECT_EQ(b.At(21, 20), clRed);
  EXPECT_EQ(b.At(20, 20), clWhite);
}

TEST(Canvas, WidePensCapsAndJoins) {
  Board b;
  // Five pixels centred on row 10 cover rows 8 to 12.
  b.Canvas.Pen()->SetWidth(5);
  b.Canvas.Pen()->SetGeometric(true, pecFlat, pjMiter);
  b.Canvas.MoveTo(10, 10);
  b.Canvas.LineTo(30, 10);
  EXPECT_EQ(b.At(10, 10), clBlack);
  EXPECT_EQ(b.At(9, 10), clWhite);   // flat cap: nothing before the start
  EXPECT_EQ(b.At(20, 8), clBlack);
  EXPECT_EQ(b.At(20, 12), clBlack);
  EXPECT_EQ(b.At(20, 13), clWhite);
  // A mitre join fills the outer corner.
  b.Canvas.Polyline(std::vector<TPoint>{{10, 25}, {30, 25}, {30, 38}});
  // With flat caps, the horizontal part ends at x = 30 and the vertical one begins at y = 25, so
  // neither covers (32, 23). Only the join can fill it.
  EXPECT_EQ(b.At(32, 23), clBlack);
  Board r;
  r.Canvas.Pen()->SetWidth(5);  // cosmetic wide pen: round caps
  r.Canvas.MoveTo(10, 10);
  r.Canvas.LineTo(30, 10);
  EXPECT_EQ(r.At(8, 10), clBlack);
}

TEST(Canvas, DottedPenAndBackgroundMode) {
  Board b;
  b.Canvas.Pen()->SetStyle(psDot);
  b.Canvas.Brush()->SetStyle(bsClear);  // transparent background
  b.Canvas.MoveTo(0, 0);
  // Dots are three pixels long with gaps of three: 0 to 2 drawn, 3 to 5 left, then drawn again
  // from 6.
  b.Canvas.LineTo(12, 0);
  EXPECT_EQ(b.At(0, 0), clBlack);
  EXPECT_EQ(b.At(2, 0), clBlack);
  EXPECT_EQ(b.At(3, 0), clWhite);
  EXPECT_EQ(b.At(6, 0), clBlack);
  // Setting a colour also ends the bsClear style, which is why the gaps below are painted.
  b.Canvas.Brush()->SetColor(clRed);  // solid brush: opaque gaps in the brush colour
  b.Canvas.MoveTo(0, 2);
  b.Canvas.LineTo(12, 2);
  EXPECT_EQ(b.At(3, 2), clRed);
}

TEST(Canvas, XorDrawingTwiceRestoresTheImage) {
  Board b;
  b.Pattern();
  auto before = b.Copy();
  // Each operation here is its own inverse, whether it XORs, inverts or does both. The lambda must
  // therefore touch the same pixels on both runs, so it sets its pen mode and brush style anew at
  // the start.
  auto draw = [&] {
    b.Canvas.Pen()->SetMode(pmXor);
    b.Canvas.Pen()->SetColor(clRed);
    b.Canvas.Brush()->SetStyle(bsClear);
    b.Canvas.MoveTo(0, 0);
    b.Canvas.LineTo(39, 27);
    b.Canvas.Polyline(std::vector<TPoint>{{3, 3}, {30, 5}, {5, 30}, {35, 35}});
    b.Canvas.Rectangle(5, 5, 25, 20);
    b.Canvas.Ellipse(2, 2, 38, 38);
    b.Canvas.Pen()->SetMode(pmNot);
    b.Canvas.MoveTo(1, 39);
    b.Canvas.LineTo(39, 1);
    b.Canvas.Pen()->SetMode(pmNotXor);
    b.Canvas.Pen()->SetWidth(3);
    b.Canvas.Polyline(std::vector<TPoint>{{2, 20}, {20, 38}, {38, 20}});
    // Back to one pixel, or the second run would start with a wide pen and cover other pixels than
    // the first.
    b.Canvas.Pen()->SetWidth(1);
    b.Canvas.DrawFocusRect(Rect(4, 4, 36, 30));
    b.Canvas.Brush()->SetColor(clBlue);
    b.Canvas.PatBlt(10, 10, 15, 12, PATINVERT);
    b.Canvas.PatBlt(0, 30, 40, 5, DSTINVERT);
  };
  draw();
  // Without this check a canvas that drew nothing would pass as well.
  EXPECT_NE(b.Copy(), before);
  draw();
  EXPECT_EQ(b.Copy(), before);
}

TEST(Canvas, BlockTransfersWithRasterOperations) {
  TBitmap src(4, 4);
  src.Canvas()->Brush()->SetColor(TColor(0xD6A6A5));
  src.Canvas()->FillRect(Rect(0, 0, 4, 4));
  // The one black pixel off the corner shows whether source positions are carried over correctly.
  src.Canvas()->SetPixel(1, 1, clBlack);
  Board b;
  b.Canvas.Brush()->SetColor(TColor(0x3060F0));
  b.Canvas.FillRect(Rect(0, 0, 40, 40));
  b.Canvas.BitBlt(10, 10, 4, 4, src.Canvas(), 0, 0, SRCAND);
  // Byte by byte: D6 & 30 = 10, A6 & 60 = 20 and A5 & F0 = A0, giving 0x1020A0.
  EXPECT_EQ(b.At(10, 10), TColor(0xD6A6A5 & 0x3060F0));
  EXPECT_EQ(b.At(11, 11), clBlack);
  EXPECT_EQ(b.At(14, 14), TColor(0x3060F0));
  b.Canvas.BitBlt(20, 20, 4, 4, src.Canvas(), 0, 0, SRCPAINT);
  EXPECT_EQ(b.At(20, 20), TColor(0xD6A6A5 | 0x3060F0));
  // XOR gives 0xE6C655, and the same transfer repeated brings back the old background.
  b.Canvas.BitBlt(0, 0, 4, 4, src.Canvas(), 0, 0, SRCINVERT);
  EXPECT_EQ(b.At(0, 0), TColor(0xD6A6A5 ^ 0x3060F0));
  b.Canvas.BitBlt(0, 0, 4, 4, src.Canvas(), 0, 0, SRCINVERT);
  EXPECT_EQ(b.At(0, 0), TColor(0x3060F0));
  // Each source pixel becomes a 2 by 2 block, so the black one at (1, 1) fills 32 and 33 in both
  // directions.
  b.Canvas.StretchBlt(30, 30, 8, 8, src.Canvas(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(b.At(30, 30), TColor(0xD6A6A5));
  EXPECT_EQ(b.At(32, 32), clBlack);
  EXPECT_EQ(b.At(33, 33), clBlack);
  EXPECT_EQ(b.At(34, 34), TColor(0xD6A6A5));
  // CopyRect uses the copy mode; Draw of a bitmap uses it too.
  b.Canvas.CopyMode = SRCAND;
  b.Canvas.Draw(20, 0, &src);
  EXPECT_EQ(b.At(20, 0), TColor(0xD6A6A5 & 0x3060F0));
}

TEST(Canvas, PenModesOnPixels) {
  Board b;
  // The background is white, so inverting it gives black whatever the pen colour.
  b.Canvas.Pen()->SetMode(pmNot);
  b.Canvas.MoveTo(0, 0);
  b.Canvas.LineTo(3, 0);
  EXPECT_EQ(b.At(0, 0), clBlack);
  b.Canvas.Pen()->SetMode(pmXor);
  b.Canvas.Pen()->SetColor(clRed);
  b.Canvas.MoveTo(0, 1);
  b.Canvas.LineTo(3, 1);
  // White XOR red is 0xFFFFFF ^ 0x0000FF = 0xFFFF00. The pmNotXor line below inverts that result,
  // which is red again.
  EXPECT_EQ(b.At(0, 1), TColor(0xFFFF00));
  b.Canvas.Pen()->SetMode(pmNotXor);
  b.Canvas.MoveTo(0, 2);
  b.Canvas.LineTo(3, 2);
  EXPECT_EQ(b.At(0, 2), clRed);
  // SetROP2 acts until the pen changes.
  b.Canvas.Pen()->SetMode(pmCopy);
  b.Canvas.SetROP2(R2_NOT);
  b.Canvas.MoveTo(0, 3);
  b.Canvas.LineTo(3, 3);
  EXPECT_EQ(b.At(0, 3), clBlack);
}

TEST(Canvas, ClippingAndSaveRestore) {
  Board b;
  b.Canvas.Brush()->SetColor(clRed);
  // The returned level identifies this saved state for RestoreDC. Restoring uses it up, so a
  // second attempt with the same level fails.
  Integer level = b.Canvas.SaveDC();
  EXPECT_EQ(b.Canvas.IntersectClipRect(5, 5, 20, 20), SIMPLEREGION);
  // Cutting a hole leaves more than one rectangle, hence the complex result. The clip box further
  // down is only the bounding box and does not show the hole.
  EXPECT_EQ(b.Canvas.ExcludeClipRect(10, 10, 12, 12), COMPLEXREGION);
  b.Canvas.FillRect(Rect(0, 0, 40, 40));
  EXPECT_EQ(b.At(4, 4), clWhite);
  EXPECT_EQ(b.At(5, 5), clRed);
  EXPECT_EQ(b.At(19, 19), clRed);
  EXPECT_EQ(b.At(20, 19), clWhite);
  EXPECT_EQ(b.At(11, 11), clWhite);
  TRect box;
  EXPECT_EQ(b.Canvas.GetClipBox(box), COMPLEXREGION);
  EXPECT_EQ(box, Rect(5, 5, 20, 20));
  EXPECT_TRUE(b.Canvas.RestoreDC(level));
  EXPECT_EQ(b.Canvas.GetClipBox(box), SIMPLEREGION);
  EXPECT_EQ(box, Rect(0, 0, 40, 40));
  EXPECT_FALSE(b.Canvas.RestoreDC(level));
  // An elliptic clip region, combined with a rectangle by OR.
  TRegion e = TRegion::CreateEllipse(0, 0, 20, 20);
  // Selecting a region replaces the clip, whereas ExtSelectClipRgn combines with the one in place.
  // The corner (1, 1) lies inside the ellipse's bounds but outside its curve.
  b.Canvas.SelectClipRgn(&e);
  TRegion r = TRegion::CreateRect(30, 30, 35, 35);
  b.Canvas.ExtSelectClipRgn(&r, RGN_OR);
  b.Canvas.Brush()->SetColor(clBlue);
  b.Canvas.FillRect(Rect(0, 0, 40, 40));
  EXPECT_EQ(b.At(10, 10), clBlue);
  EXPECT_EQ(b.At(1, 1), clWhite);
  EXPECT_EQ(b.At(32, 32), clBlue);
  EXPECT_FALSE(b.Canvas.PtVisible(25, 25));
  // A null region removes the clip, so the whole surface can be drawn on again.
  b.Canvas.SelectClipRgn(nullptr);
  EXPECT_TRUE(b.Canvas.PtVisible(25, 25));
}

// A solid fill writes the pixels a brush of a one-pixel bitmap of its colour writes one by one,
// under clip regions whose rows hold one piece, two pieces or none, over a patterned background.
TEST(Canvas, SolidFillsWriteWhatThePixelByPixelFillWrites) {
  TBitmap dot(1, 1);
  // The bitmap takes the raw pixel value, while the solid brush gets it through PixelToColor, so
  // both paint the same colour despite the different byte order.
  dot.ScanLine(0)[0] = 0xFF123456u;
  TRegion ellipse = TRegion::CreateEllipse(2, 3, 31, 27), corner = TRegion::CreateRect(30, 30, 45, 38);
  // The setups are no clip, a hole in the middle, and an ellipse plus a rectangle with a vertical
  // strip cut out. The rectangle reaches to x = 45, past the surface.
  const std::function<void(TCanvas&)> clips[] = {
      [](TCanvas&) {},
      [](TCanvas& c) { c.ExcludeClipRect(10, 4, 14, 30); },
      [&](TCanvas& c) {
        c.SelectClipRgn(&ellipse);
        c.ExtSelectClipRgn(&corner, RGN_OR);
        c.ExcludeClipRect(12, 0, 16, 40);
      },
  };
  // Three of these rectangles reach past an edge of the surface, and one is a single pixel wide,
  // so the fill has to be limited on the left, right and bottom.
  const TRect rects[] = {Rect(0, 0, 40, 40), Rect(-5, 8, 25, 50), Rect(6, 6, 7, 39), Rect(38, 0, 60, 3)};
  for (size_t k = 0; k < std::size(clips); ++k)
    for (const TRect& r : rects) {
      SCOPED_TRACE(std::to_string(k) + ": " + std::to_string(r.Left) + "," + std::to_string(r.Top));
      // Both boards are new for each combination, so no clip or drawing carries over from the one
      // before.
      Board solid, pixels;
      solid.Pattern();
      pixels.Pattern();
      clips[k](solid.Canvas);
      clips[k](pixels.Canvas);
      solid.Canvas.Brush()->SetColor(PixelToColor(0xFF123456u));
      pixels.Canvas.Brush()->SetBitmap(&dot);
      solid.Canvas.FillRect(r);
      pixels.Canvas.FillRect(r);
      EXPECT_EQ(solid.Copy(), pixels.Copy());
    }
}

TEST(Regions, CombineModes) {
  TRegion a = TRegion::CreateRect(0, 0, 10, 10), b = TRegion::CreateRect(5, 5, 15, 15), d;
  // Out is chosen inside the box where possible, so that a region that knew only its bounds would
  // fail. For RGN_OR, (12, 2) is in the box 0 to 15 but in neither square.
  struct Case { Integer Mode, Complexity; TRect Box; TPoint In, Out; };
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 2}, {7, 7}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.Mode), c.Complexity) << c.Mode;
    EXPECT_EQ(d.GetRgnBox(), c.Box) << c.Mode;
    EXPECT_TRUE(d.PtInRegion(c.In.X, c.In.Y)) << c.Mode;
    EXPECT_FALSE(d.PtInRegion(c.Out.X, c.Out.Y)) << c.Mode;
  }
  EXPECT_EQ(CombineRgn(d, a, TRegion::CreateRect(20, 20, 30, 30), RGN_AND), NULLREGION);
  // An unknown mode is reported as RGN_ERROR.
  EXPECT_EQ(CombineRgn(d, a, b, 99), RGN_ERROR);
  // Merging back to one rectangle gives a simple region again.
  TRegion l = TRegion::CreateRect(0, 0, 5, 10), r = TRegion::CreateRect(5, 0, 10, 10);
  EXPECT_EQ(CombineRgn(d, l, r, RGN_OR), SIMPLEREGION);
  // Equality holds although d was built from two halves: adjoining pieces are merged into the same
  // form as a single rectangle.
  EXPECT_EQ(d, a);
  TPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
  TRegion p = TRegion::CreatePolygon(tri, 3, ALTERNATE);
  EXPECT_TRUE(p.PtInRegion(1, 1));
  EXPECT_FALSE(p.PtInRegion(8, 8));
  // In row 0 the centre of pixel 8 is (8.5, 0.5), inside the line x + y = 10, while pixel 9 has
  // (9.5, 0.5), exactly on it. The box therefore ends at 9.
  EXPECT_EQ(p.GetRgnBox(), Rect(0, 0, 9, 9));  // pixel centres on the hypotenuse are outside
}

TEST(Regions, PaintAndFrame) {
  Board b;
  b.Canvas.Brush()->SetColor(clRed);
  b.Canvas.PaintRgn(TRegion::CreateRect(2, 2, 6, 6));
  EXPECT_EQ(b.At(5, 5), clRed);
  EXPECT_EQ(b.At(6, 6), clWhite);
  // The last two arguments are the thickness of the upright sides and of the level ones: two
  // columns, 10 and 11, but only row 10.
  b.Canvas.FrameRgn(TRegion::CreateRect(10, 10, 20, 20), clBlue, 2, 1);
  EXPECT_EQ(b.At(11, 15), clBlue);
  EXPECT_EQ(b.At(12, 15), clWhite);
  EXPECT_EQ(b.At(15, 10), clBlue);
  EXPECT_EQ(b.At(15, 11), clWhite);
}

TEST(Mapping, AnisotropicLPtoDPAndBack) {
  // Each row expects Dp = (Lp - WOrg) * VExt / WExt + VOrg per axis, rounded to the nearest
  // integer. In the row with origin {10, 20}, x is (30 - 10) * -50 / 100 + 5 = -5 and y is (30 -
  // 20) * 200 / 100 + 5 = 25.
  struct Case {
    TPoint WOrg, WExt, VOrg, VExt, Lp, Dp;
  };
  const Case cases[] = {
      {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {7, -3}, {7, -3}},
      {{0, 1000}, {2540, 2540}, {0, 0}, {2540, -2540}, {10, 0}, {10, 1000}},     // y up
      {{0, 1000}, {2540, 2540}, {0, 0}, {2540, -2540}, {10, 1000}, {10, 0}},
      {{0, 0}, {3, 3}, {0, 0}, {2, 2}, {1, 1}, {1, 1}},          // 0.667 -> 1
      {{0, 0}, {3, 3}, {0, 0}, {2, 2}, {-1, -1}, {-1, -1}},
      {{0, 0}, {4, 4}, {0, 0}, {2, 2}, {1, -1}, {1, 0}},         // halves round upward
      {{0, 0}, {4, 4}, {0, 0}, {2, 2}, {3, -3}, {2, -1}},
      {{10, 20}, {100, 100}, {5, 5}, {-50, 200}, {30, 30}, {-5, 25}},
      {{0, 0}, {-4, 4}, {100, 0}, {4, 4}, {3, 1}, {97, 1}},      // negative window extent
  };
  for (const auto& c : cases) {
    // Only coordinates are computed, so a single pixel is enough.
    TMemorySurface s(1, 1);
    TCanvas cv(&s);
    // The mode has to come first, since extents set in MM_TEXT have no effect.
    cv.SetMapMode(MM_ANISOTROPIC);
    cv.SetWindowOrgEx(c.WOrg.X, c.WOrg.Y);
    cv.SetWindowExtEx(c.WExt.X, c.WExt.Y);
    cv.SetViewportOrgEx(c.VOrg.X, c.VOrg.Y);
    cv.SetViewportExtEx(c.VExt.X, c.VExt.Y);
    EXPECT_EQ(cv.LPtoDP(c.Lp), c.Dp) << c.Lp.X << "," << c.Lp.Y;
  }
  // DPtoLP inverts with the same rounding.
  TMemorySurface s(1, 1);
  TCanvas cv(&s);
  cv.SetMapMode(MM_ANISOTROPIC);
  cv.SetWindowExtEx(4, 4);
  cv.SetViewportExtEx(2, -2);
  // The factors are 4 / 2 = 2 across and 4 / -2 = -2 down.
  EXPECT_EQ(cv.DPtoLP(Point(1, 1)), Point(2, -2));
  EXPECT_EQ(cv.DPtoLP(Point(3, -5)), Point(6, 10));
  EXPECT_EQ(cv.LPtoDP(Point(-3, 3)), Point(-1, -1));  // -1.5 rounds up to -1
  // In MM_TEXT the extents are ignored, origins still count.
  TCanvas t(&s);
  t.SetWindowExtEx(10, 10);
  t.SetWindowOrgEx(5, 5);
  EXPECT_EQ(t.LPtoDP(Point(5, 6)), Point(0, 1));
  EXPECT_EQ(t.GetWindowExt(), (TSize{1, 1}));
}

TEST(Mapping, DrawingFollowsTheMapping) {
  Board b;
  b.Canvas.SetMapMode(MM_ANISOTROPIC);
  b.Canvas.SetWindowExtEx(100, 100);
  b.Canvas.SetViewportExtEx(10, -10);
  b.Canvas.SetViewportOrgEx(0, 40);  // y grows upward from the bottom
  b.Canvas.Brush()->SetColor(clRed);
  // With a factor of -0.1 and origin 40, y = 0 maps to 40 and y = 100 to 30. The corners arrive
  // upside down and must be put in order before filling.
  b.Canvas.FillRect(Rect(0, 0, 100, 100));  // device (0, 30) to (10, 40)
  EXPECT_EQ(b.At(0, 39), clRed);
  EXPECT_EQ(b.At(9, 30), clRed);
  EXPECT_EQ(b.At(0, 29), clWhite);
  EXPECT_EQ(b.At(10, 35), clWhite);
  // GetPixel takes logical coordinates too: (50, 50) is device pixel (5, 35).
  EXPECT_EQ(b.Canvas.GetPixel(50, 50), clRed);
}

TEST(Paths, FillAndStroke) {
  Board b;
  b.Canvas.Brush()->SetColor(clRed);
  b.Canvas.BeginPath();
  b.Canvas.MoveTo(5, 5);
  b.Canvas.LineTo(35, 5);
  b.Canvas.LineTo(5, 35);
  // Closing adds the missing edge from (5, 35) back to (5, 5).
  b.Canvas.CloseFigure();
  b.Canvas.EndPath();
  EXPECT_EQ(b.At(6, 5), clWhite);  // nothing drawn while the path is recorded
  // The path must be ended before it is painted; the brush then fills it and the pen draws the
  // outline. The slanted edge is x + y = 40, so (10, 10) is inside and (30, 30) outside.
  b.Canvas.StrokeAndFillPath();
  EXPECT_EQ(b.At(10, 10), clRed);
  EXPECT_EQ(b.At(6, 5), clBlack);
  EXPECT_EQ(b.At(30, 30), clWhite);
}
