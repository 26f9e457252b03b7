#pragma once
// The oracle of the printed page: a page of the document as the page engine paints it (in the
// PDF's look, at 96 pixels an inch, which places a table cell's lines where the screen does) set
// beside the same part of the screen's picture of the document as printed (what the BMP export
// paints: the layout for print, without the selection and the screen's marks), pixel by pixel
// over the part of the body the page shows. A pixel differs when neither picture has the other's
// colour within one pixel of it, so that a rule drawn a pixel off (the PDF's own cell boxes
// beside the screen's shared edges) is the same rule, and a decoration one of them leaves out is
// not.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/print/PageEngine.h"
#include "document/layout/RichValue.h"
#include "editor/control/PageWeaver.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"

namespace kx::test {

// Lays the editor's document out for print, as printing, the preview and the PDF do.
inline void LayOutForPrint(TCusPageWeaver& editor) {
  editor.UpdatePageGeometry(true);
  editor.SetPrintingFlag(true);
  editor.Reformat();
}

// The document as the screen paints it as printed, from its top-left corner, into Picture (as
// large as the paper's width and the document's height).
inline void PaintScreenAsPrinted(TCusPageWeaver& editor, Integer paperWidth, TBitmap& picture) {
  TkxCusRichValue& v = *editor.GetValue();
  editor.SetHScrollPos(0);
  editor.SetVScrollPos(0, false);
  const Integer width = std::max(paperWidth, v.DocWidth + editor.LeftMargin + editor.RightMargin);
  const Integer height = std::max<Integer>(1, v.DocHeight);
  picture.SetSize(width, height);
  TCanvas& c = *picture.Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, width, height});
  v.State |= kxdsPaintAsPrinted;
  v.PaintLines(c, TRect{0, 0, width, height});
  v.State &= ~Cardinal(kxdsPaintAsPrinted);
}

// A pixel as 0xRRGGBB; white outside the picture.
inline uint32_t PixelAt(TBitmap& b, Integer x, Integer y) {
  if (x < 0 || y < 0 || x >= b.GetWidth() || y >= b.GetHeight()) return 0xFFFFFF;
  return b.ScanLine(y)[x] & 0xFFFFFF;
}

// Whether B has Rgb within one pixel of (X, Y), its pixels moved down by DY.
inline bool HasNear(TBitmap& b, Integer x, Integer y, Integer dy, uint32_t rgb) {
  for (Integer v = y - 1; v <= y + 1; ++v)
    for (Integer u = x - 1; u <= x + 1; ++u)
      if (PixelAt(b, u, v - dy) == rgb) return true;
  return false;
}

// The pixels of colour Rgb within a rectangle of a picture.
inline Integer CountColour(TBitmap& b, const TRect& r, uint32_t rgb) {
  Integer n = 0;
  for (Integer y = std::max<Integer>(0, r.Top); y < std::min(b.GetHeight(), r.Bottom); ++y)
    for (Integer x = std::max<Integer>(0, r.Left); x < std::min(b.GetWidth(), r.Right); ++x)
      n += (b.ScanLine(y)[x] & 0xFFFFFF) == rgb;
  return n;
}

struct TPaperScreenDiff {
  Integer Pages = 0;
  int64_t Pixels = 0;     // pixels compared
  int64_t Differing = 0;  // pixels that differ
  std::string First;      // the first that differs: page, place and the two colours
};

// Every page of the editor's document (laid out for print first) painted by the page engine and
// compared with the screen's picture; the pages painted go to Pages when it is given.
inline TPaperScreenDiff ComparePaperWithScreen(TCusPageWeaver& editor,
                                               std::vector<std::unique_ptr<TBitmap>>* pages = nullptr) {
  TPaperScreenDiff diff;
  LayOutForPrint(editor);
  TPageEngine engine(&editor);
  engine.PdfLook = true;
  engine.MarginMarks = false;
  engine.Prepare();
  TBitmap screen;
  PaintScreenAsPrinted(editor, engine.PaperWidth, screen);
  // KX_PAPER_DUMP=folder keeps the pictures compared, as PNG files, to look at by hand.
  // Each comparison of the run is numbered.
  const char* dump = std::getenv("KX_PAPER_DUMP");
  static int comparisons = 0;
  const std::string prefix = std::to_string(++comparisons) + "-";
  auto keep = [&](TBitmap& b, const std::string& name) {
    if (!dump) return;
    TPNGObject png;
    png.Assign(&b);
    png.SaveToFile(std::string(dump) + "/" + prefix + name + ".png");
  };
  keep(screen, "screen");
  for (Integer p = 0; p < Integer(engine.Pages.size()); ++p) {
    auto bitmap = std::make_unique<TBitmap>(engine.PaperWidth, engine.PaperHeight);
    TBitmap& page = *bitmap;
    engine.Target = page.Canvas();
    engine.PaintPage(p, true);
    engine.Target = nullptr;
    const Integer shift = engine.PageShift();
    // The body down to where the next page goes on, less the 3 pixels above its first table row
    // where the row's cells may stand (a number row counts 2 pixels that the layout for print
    // does not give it).
    const TPageSpan& span = engine.Pages[size_t(p)];
    const Integer shown =
        size_t(p) + 1 < engine.Pages.size()
            ? std::min(engine.BodyHeight, engine.Pages[size_t(p) + 1].Origin - span.Origin - kRowContentTop)
            : engine.BodyHeight;
    ++diff.Pages;
    // A page after the first is compared from below the top of its first table row's cells: the
    // rules under the last row of the page before stand a pixel or two below that row, where the
    // screen shows them over the next table's first row.
    for (Integer y = engine.TopMargin + (p > 0 ? kRowContentTop + 1 : 0); y < engine.TopMargin + shown; ++y)
      for (Integer x = 0; x < engine.PaperWidth; ++x) {
        ++diff.Pixels;
        const uint32_t onPage = PixelAt(page, x, y), onScreen = PixelAt(screen, x, y - shift);
        if (onPage == onScreen || (HasNear(page, x, y, 0, onScreen) && HasNear(screen, x, y, shift, onPage)))
          continue;
        if (diff.Differing++ == 0) {
          char where[160];
          std::snprintf(where, sizeof where, "page %d at (%d, %d), document y %d: %06X on the page, %06X on the screen",
                        int(p + 1), int(x), int(y), int(y - shift), unsigned(onPage), unsigned(onScreen));
          diff.First = where;
        }
      }
    keep(page, "page-" + std::to_string(p + 1));
    if (pages) pages->push_back(std::move(bitmap));
  }
  return diff;
}

}  // namespace kx::test
