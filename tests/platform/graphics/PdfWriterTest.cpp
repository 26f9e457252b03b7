// Our PDF writer: pictures kept without loss as grey levels or colour, pages in the order they
// come, a file that outside checkers read as written, and an existing file left as it was when
// an export fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

bool SamePixels(const TPixelSurface& a, const TPixelSurface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (Integer y = 0; y < a.Height(); ++y)
    for (Integer x = 0; x < a.Width(); ++x)
      if ((a.ScanLine(y)[x] & 0xFFFFFF) != (b.ScanLine(y)[x] & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

TEST(PdfWriter, PicturesComeBackFromTheirEncodingUnchanged) {
  struct TCase {
    Integer w, h;
    uint32_t ink;
    bool grey;
  } cases[] = {
      {794, 1123, 0, true},           // a grey page
      {794, 1123, 0xFF0000, false},   // one red pixel makes it colour
      {1123, 794, 0x808081, false},   // nearly grey is colour
      {1, 1, 0, true},
      {300, 7, 0x00FF00, false},
  };
  // One encoder and one image for all: buffers reused across sizes and kinds.
  TPdfImageEncoder encoder;
  TPdfImage image;
  uint32_t seed = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const TMemorySurface pixels = Picture(c.w, c.h, c.ink, seed++);
    encoder.Encode(pixels, image);
    EXPECT_EQ(image.Grey, c.grey);
    EXPECT_EQ(image.Width, c.w);
    EXPECT_EQ(image.Height, c.h);
    TMemorySurface back;
    ASSERT_TRUE(DecodePdfImage(image, back));
    EXPECT_TRUE(SamePixels(pixels, back));
  }
  // Samples cut short or for another size do not decode.
  TPdfImage cut = image;
  cut.Data.resize(cut.Data.size() / 2);
  TMemorySurface back;
  EXPECT_FALSE(DecodePdfImage(cut, back));
  TPdfImage other = image;
  other.Height += 1;
  EXPECT_FALSE(DecodePdfImage(other, back));
}

// Three pages (grey, colour, blank) of our own file, as qpdf checks it and poppler reads it: the
// page count and size, each page one image in its colour space, and the images' pixels as drawn.
TEST(PdfWriter, PagesOfImagesReadBackWithOutsideTools) {
  if (std::system("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null && command -v pdfimages >/dev/null") != 0)
    GTEST_SKIP() << "qpdf or poppler-utils missing";
  SetPdfBackendFactory(nullptr);
  TempDir dir;
  const std::vector<TMemorySurface> pages = {Picture(200, 280, 0, 1), Picture(200, 280, 0x3366CC, 2),
                                             TMemorySurface(200, 280)};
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
  char space[3][16];
  int page[3], w[3], h[3];
  size_t at = list.find('\n', list.find('\n') + 1) + 1;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(std::sscanf(list.c_str() + at, "%d %*d %*s %d %d %15s", &page[i], &w[i], &h[i], space[i]), 4) << list;
    at = list.find('\n', at) + 1;
    EXPECT_EQ(page[i], i + 1);
    EXPECT_EQ(w[i], 200);
    EXPECT_EQ(h[i], 280);
  }
  EXPECT_EQ(list.find('\n', at), std::string::npos) << list;  // no fourth image
  EXPECT_STREQ(space[0], "gray");
  EXPECT_STREQ(space[1], "rgb");
  EXPECT_STREQ(space[2], "gray");
  ASSERT_EQ(std::system(("pdfimages -png '" + file + "' '" + (dir / "im") + "'").c_str()), 0);
  for (int i = 0; i < 3; ++i) {
    TPicture png;
    png.LoadFromFile(dir / ("im-00" + std::to_string(i) + ".png"));
    const TMemorySurface* px = png.GetGraphic() ? png.GetGraphic()->Pixels() : nullptr;
    ASSERT_NE(px, nullptr) << i;
    EXPECT_TRUE(SamePixels(*px, pages[size_t(i)])) << i;
  }
  // The rectangle in points from the top-left corner: the image's matrix.
  const std::string content = Output("qpdf --qdf --object-streams=disable '" + file + "' - | grep -a ' cm '");
  EXPECT_NE(content.find("q 150 0 0 210 10 611.8898 cm /Im0 Do Q"), std::string::npos) << content;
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
