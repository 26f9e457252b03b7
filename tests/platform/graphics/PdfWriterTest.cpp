// Our PDF writer: pictures kept without loss as grey levels or colour, pages in the order they
// come, a file that outside checkers read as written, and an existing file left as it was when
// an export fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/Picture.h"
#include "platform/graphics/PdfWriter.h"
#include "platform/rtl/FileUtils.h"
#include "support/TempDir.h"

using namespace kx;
using kx::test::ReadAll;
using kx::test::TempDir;
using kx::test::WriteAll;

namespace {

std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

// A page-like picture: white with grey "text" strokes, and colour where Ink is not grey.
TMemorySurface Picture(Integer w, Integer h, uint32_t ink, uint32_t seed) {
  TMemorySurface s(w, h);
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const uint32_t r = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed) >> 7;
      if (y % 17 < 9 && r % 5 == 0) s.ScanLine(y)[x] = 0xFF000000u | (r % 256) * 0x010101u;
    }
  if (ink) s.ScanLine(h / 2)[w / 2] = 0xFF000000u | ink;
  return s;
}

// Colour strokes over the rectangle (X, Y, W, H) of the picture: coloured text on a grey page.
void Colour(TMemorySurface& s, Integer x0, Integer y0, Integer w, Integer h) {
  for (Integer y = y0; y < y0 + h; ++y)
    for (Integer x = x0; x < x0 + w; ++x)
      if ((x + y) % 3 == 0 || x == x0 || x == x0 + w - 1 || y == y0)
        s.ScanLine(y)[x] = 0xFF000000u | uint32_t(200 + x % 50) << 16 | uint32_t(y % 90) << 8 | 30;
}

using TRectOf = std::array<Integer, 4>;  // X, Y, width, height

std::vector<TRectOf> PatchesOf(const TPdfImage& image) {
  std::vector<TRectOf> r;
  for (const TPdfPatch& p : image.Patches) r.push_back({p.X, p.Y, p.Width, p.Height});
  return r;
}

bool SamePixels(const TPixelSurface& a, const TPixelSurface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (Integer y = 0; y < a.Height(); ++y)
    for (Integer x = 0; x < a.Width(); ++x)
      if ((a.ScanLine(y)[x] & 0xFFFFFF) != (b.ScanLine(y)[x] & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

TEST(PdfWriter, PicturesComeBackFromTheirEncodingUnchanged) {
  // A page with colour in a few places stays grey with those rectangles in colour over it; a
  // picture with colour over most of it is colour.
  TMemorySurface twoLines = Picture(794, 1123, 0, 9);
  Colour(twoLines, 100, 200, 60, 14);
  Colour(twoLines, 400, 214, 30, 3);  // the next rows: one rectangle as wide as both
  Colour(twoLines, 50, 700, 700, 12);
  TMemorySurface mostly = Picture(300, 200, 0, 10);
  Colour(mostly, 0, 0, 300, 140);
  TMemorySurface scattered = Picture(100, 1200, 0, 11);
  for (Integer y = 0; y < 1200; y += 2) Colour(scattered, y % 90, y, 3, 1);
  struct TCase {
    const char* name;
    TMemorySurface pixels;
    bool grey;
    std::vector<TRectOf> patches;
  } cases[] = {
      {"a grey page", Picture(794, 1123, 0, 1), true, {}},
      {"one red pixel", Picture(794, 1123, 0xFF0000, 2), true, {{397, 561, 1, 1}}},
      {"nearly grey is colour", Picture(1123, 794, 0x808081, 3), true, {{561, 397, 1, 1}}},
      {"one pixel", Picture(1, 1, 0, 4), true, {}},
      {"all colour", Picture(1, 1, 0x00FF00, 4), false, {}},
      {"a strip", Picture(300, 7, 0x00FF00, 5), true, {{150, 3, 1, 1}}},
      {"coloured lines", std::move(twoLines), true, {{100, 200, 330, 17}, {50, 700, 700, 12}}},
      {"mostly colour", std::move(mostly), false, {}},
      {"too many places", std::move(scattered), false, {}},
  };
  // One encoder and one image for all: buffers reused across sizes and kinds.
  TPdfImageEncoder encoder;
  TPdfImage image;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    encoder.Encode(c.pixels, image);
    EXPECT_EQ(image.Grey, c.grey);
    EXPECT_EQ(PatchesOf(image), c.patches);
    EXPECT_EQ(image.Width, c.pixels.Width());
    EXPECT_EQ(image.Height, c.pixels.Height());
    TMemorySurface back;
    ASSERT_TRUE(DecodePdfImage(image, back));
    EXPECT_TRUE(SamePixels(c.pixels, back));
    // Encoded while it is filled, the picture gives the same image (its grey rows filled
    // before the colour ones are read) and is left all of the fill.
    TMemorySurface filled = c.pixels;
    TPdfImage again;
    encoder.EncodeAndFill(filled, again, 0xFF123456u);
    EXPECT_EQ(std::make_tuple(again.Grey, again.Data, PatchesOf(again), again.PatchData),
              std::make_tuple(image.Grey, image.Data, PatchesOf(image), image.PatchData));
    for (Integer y = 0; y < filled.Height(); ++y)
      ASSERT_EQ(std::count(filled.ScanLine(y), filled.ScanLine(y) + filled.Width(), 0xFF123456u),
                filled.Width()) << "row " << y;
  }
  // Samples cut short or for another size do not decode, nor a patch outside the picture.
  encoder.Encode(cases[6].pixels, image);
  TMemorySurface back;
  TPdfImage cut = image;
  cut.Data.resize(cut.Data.size() / 2);
  EXPECT_FALSE(DecodePdfImage(cut, back));
  TPdfImage other = image;
  other.Height += 1;
  EXPECT_FALSE(DecodePdfImage(other, back));
  TPdfImage outside = image;
  outside.Patches[1].X = 95;
  EXPECT_FALSE(DecodePdfImage(outside, back));
  TPdfImage shortPatch = image;
  shortPatch.Patches[0].Size -= 1;
  EXPECT_FALSE(DecodePdfImage(shortPatch, back));
  TPdfImage pastData = image;
  pastData.Patches[1].Size += 1;
  EXPECT_FALSE(DecodePdfImage(pastData, back));
}

// Three pages (grey, grey with colour in a place, blank) of our own file, as qpdf checks it and
// poppler reads it: the page count and size, each page's images in their colour spaces, their
// pixels as drawn and their rectangles on the page.
TEST(PdfWriter, PagesOfImagesReadBackWithOutsideTools) {
  if (std::system("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null && command -v pdfimages >/dev/null") != 0)
    GTEST_SKIP() << "qpdf or poppler-utils missing";
  SetPdfBackendFactory(nullptr);
  TempDir dir;
  std::vector<TMemorySurface> pages;
  pages.push_back(Picture(200, 280, 0, 1));
  pages.push_back(Picture(200, 280, 0, 2));
  Colour(pages.back(), 100, 140, 20, 10);
  pages.emplace_back(200, 280);
  TPdfBox box;
  box.FileName = dir / "out.pdf";
  box.PaperWidth = 2100;
  box.PaperHeight = 2970;
  box.BeginDoc();
  for (size_t i = 0; i < pages.size(); ++i) {
    box.StretchDraw(TRect{10, 20, 160, 230}, pages[i]);
    if (i + 1 < pages.size()) box.NewPage();
  }
  box.EndDoc();
  const std::string file = box.FileName;
  EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
  const std::string info = Output("pdfinfo '" + file + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  // page, number, type, width, height, colour space, components, bits per component, ...
  const std::string list = Output("pdfimages -list '" + file + "'");
  using TListed = std::tuple<int, int, int, std::string>;  // page, width, height, colour space
  std::vector<TListed> listed;
  for (size_t at = list.find('\n', list.find('\n') + 1) + 1; at < list.size(); at = list.find('\n', at) + 1) {
    int page = 0, w = 0, h = 0;
    char space[16];
    ASSERT_EQ(std::sscanf(list.c_str() + at, "%d %*d %*s %d %d %15s", &page, &w, &h, space), 4) << list;
    listed.emplace_back(page, w, h, space);
  }
  const std::vector<TListed> expected = {
      {1, 200, 280, "gray"}, {2, 200, 280, "gray"}, {2, 20, 10, "rgb"}, {3, 200, 280, "gray"}};
  EXPECT_EQ(listed, expected) << list;
  ASSERT_EQ(std::system(("pdfimages -png '" + file + "' '" + (dir / "im") + "'").c_str()), 0);
  std::vector<TMemorySurface> images;
  for (int i = 0; i < 4; ++i) {
    TPicture png;
    png.LoadFromFile(dir / ("im-00" + std::to_string(i) + ".png"));
    const TMemorySurface* px = png.GetGraphic() ? png.GetGraphic()->Pixels() : nullptr;
    ASSERT_NE(px, nullptr) << i;
    images.push_back(*px);
  }
  EXPECT_TRUE(SamePixels(images[0], pages[0]));
  EXPECT_TRUE(SamePixels(images[3], pages[2]));
  // The second page: its colour drawn over the grey picture gives the picture.
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 20; ++x) images[1].ScanLine(140 + y)[100 + x] = images[2].ScanLine(y)[x];
  EXPECT_TRUE(SamePixels(images[1], pages[1]));
  // The rectangles in points from the top-left corner: the images' matrices.
  const std::string content = Output("qpdf --qdf --object-streams=disable '" + file + "' - | grep -a ' cm '");
  EXPECT_NE(content.find("q 150 0 0 210 10 611.8898 cm /Im0 Do Q"), std::string::npos) << content;
  EXPECT_NE(content.find("q 15 0 0 7.5 85 709.3898 cm /Im1 Do Q"), std::string::npos) << content;
}

TEST(PdfWriter, AFailedOrAbortedExportLeavesTheOldFile) {
  TempDir dir;
  const std::string file = dir / "out.pdf";
  WriteAll(file, "old");
  {
    TPdfBox box;
    box.FileName = file;
    box.BeginDoc();
    box.StretchDraw(TRect{0, 0, 10, 10}, TMemorySurface(4, 4));
    box.Abort();
  }
  {
    TPdfBox box;  // dropped while open
    box.FileName = file;
    box.BeginDoc();
    box.NewPage();
  }
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
  // A folder that does not exist fails at the start.
  TPdfBox box;
  box.FileName = dir / "missing/out.pdf";
  EXPECT_THROW(box.BeginDoc(), EFCreateError);
  EXPECT_FALSE(box.Printing());
  // Landscape turns the page.
  box.Orientation = poLandscape;
  EXPECT_GT(box.PageSize().Width, box.PageSize().Height);
}
