// Pictures written to RTF by kind and RTF option, Windows metafiles included, read back by our
// own reader and by LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "../WriterTestSupport.h"
#include "RtfTestSupport.h"
#include "core/TextRoutines.h"
#include "document/stream/NativeStream.h"
#include "document/stream/StreamHelpers.h"
#include "document/model/PictureItems.h"
#include "document/output/RtfOutput.h"
#include "document/settings/PageSetup.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Streams.h"
#include "platform/graphics/GraphicClasses.h"
#include "support/ExifPhoto.h"
#include "support/Office.h"
#include "support/TempDir.h"
#include "support/WorldTransformEmf.h"

namespace kx {
namespace {

std::string Picture(const std::string& name) {
  return test::ReadFile(std::string(KX_TEST_DATA) + "/graphics/" + name);
}

std::unique_ptr<TGraphic> Load(std::unique_ptr<TGraphic> g, const std::string& bytes) {
  TMemoryStream in(bytes);
  g->LoadFromStream(in);
  return g;
}

// An EMF of 40 x 30 pixels: a red square on the left, a blue one on the right.
std::unique_ptr<TMetafile> TwoSquares() {
  auto mf = std::make_unique<TMetafile>();
  mf->SetWidth(40);
  mf->SetHeight(30);
  TMetafileCanvas mc(mf.get(), nullptr);
  mc.Pen()->SetStyle(psClear);
  mc.Brush()->SetColor(clRed);
  mc.Rectangle(0, 0, 20, 30);
  mc.Brush()->SetColor(clBlue);
  mc.Rectangle(20, 0, 41, 31);
  mc.Finish();
  return mf;
}

class TOptionsValue : public test::TWriterValue {
 public:
  using TWriterValue::TWriterValue;
  Byte Options = 0;
  Byte GetRtfOptions() override { return Options; }
};

struct Kind {
  const char* Name;
  std::function<std::unique_ptr<TGraphic>()> Make;
};

const Kind kKinds[] = {
    {"wmf", [] { return Load(std::make_unique<TMetafile>(), Picture("pic.wmf")); }},
    {"emf", [] { return std::unique_ptr<TGraphic>(TwoSquares()); }},
    {"gif", [] { return Load(std::make_unique<TGIFImage>(), Picture("pic.gif")); }},
    {"jpeg", [] { return Load(std::make_unique<TJPEGImage>(), Picture("pic.jpg")); }},
    {"png", [] { return Load(std::make_unique<TPNGObject>(), Picture("pic.png")); }},
};

std::string PictureRtf(const Kind& kind, Byte options) {
  TMemoryStream ms;
  std::unique_ptr<TGraphic> g = kind.Make();
  WriteRtfPicture(ms, g.get(), 0, options, 0, 15.0);
  return ms.Bytes();
}

// The control words of a picture group up to its data.
std::string Head(const std::string& pict) { return pict.substr(0, pict.find(' ')); }

TEST(RtfPictureOutput, EachKindTakesTheFormOfItsOption) {
  struct Case {
    const char* Kind;
    Byte Options;
    const char* Head;
  } cases[] = {
      {"wmf", 0, "{\\pict\\wmetafile8\\picw2116\\pich1587\\picwgoal1200\\pichgoal900"},
      {"emf", 0, "{\\pict\\emfblip\\picw1058\\pich793\\picwgoal600\\pichgoal450"},
      {"emf", kxroWmfForEmf, "{\\pict\\wmetafile8\\picw1058\\pich793\\picwgoal600\\pichgoal450"},
      // A drawing a Windows metafile cannot hold turned goes as the EMF it is.
      {"drawing", kxroWmfForEmf, "{\\pict\\wmetafile8\\picw2645\\pich2116\\picwgoal1500\\pichgoal1200"},
      {"turned drawing", kxroWmfForEmf, "{\\pict\\emfblip\\picw2645\\pich2116\\picwgoal1500\\pichgoal1200"},
      // Converted pictures are Windows metafiles of mapping mode 8 too, sized in 0.01 mm.
      {"gif", 0, "{\\pict\\wmetafile8\\picw211\\pich158\\picwgoal120\\pichgoal90"},
      {"gif", kxroEmf, "{\\pict\\emfblip\\picw211\\pich158\\picwgoal120\\pichgoal90"},
      {"gif", kxroBitmaps, "{\\pict\\dibitmap0\\wbmwidthbytes32\\picw8\\pich6\\picwgoal120\\pichgoal90"},
      {"jpeg", kxroJpeg, "{\\pict\\jpegblip\\picw8\\pich6\\picwgoal120\\pichgoal90"},
      {"jpeg", 0, "{\\pict\\wmetafile8\\picw211\\pich158\\picwgoal120\\pichgoal90"},
      // An unchanged PNG picture is its file, whatever the options ask of other pictures.
      {"png", kxroWmfForEmf, "{\\pict\\pngblip\\picw8\\pich6\\picwgoal120\\pichgoal90"},
      {"png", kxroBitmaps, "{\\pict\\pngblip\\picw8\\pich6\\picwgoal120\\pichgoal90"},
      {"changed png", kxroWmfForEmf, "{\\pict\\wmetafile8\\picw211\\pich158\\picwgoal120\\pichgoal90"},
  };
  // A PNG picture whose pixels were changed: no longer its file.
  std::vector<Kind> kinds(std::begin(kKinds), std::end(kKinds));
  // Word's drawings: under world transforms, and one turned by its transform.
  kinds.push_back({"drawing", [] { return Load(std::make_unique<TMetafile>(), test::WordFlowChartEmf()); }});
  kinds.push_back({"turned drawing", [] { return Load(std::make_unique<TMetafile>(), test::TurnedBarEmf()); }});
  kinds.push_back({"changed png", [] {
                     auto png = Load(std::make_unique<TPNGObject>(), Picture("pic.png"));
                     auto* p = static_cast<TPNGObject*>(png.get());
                     p->SetPixels(*p->Pixels(), p->HasAlpha());
                     return png;
                   }});
  for (const Case& c : cases) {
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
      if (std::string(k.Name) == c.Kind) kind = &k;
    std::string pict = PictureRtf(*kind, c.Options);
    EXPECT_EQ(Head(pict), c.Head) << c.Kind << " " << int(c.Options);
    ASSERT_EQ(pict.back(), '}');
    std::string hex = pict.substr(pict.find(' ') + 1, pict.size() - pict.find(' ') - 2);
    std::string data = HexToStr(hex);
    // A Windows metafile goes without its placeable header and starts with the metafile
    // header, an enhanced one whole.
    if (std::string(c.Head).find("wmetafile") != std::string::npos) {
      EXPECT_EQ(data.substr(0, 6), std::string("\x01\x00\x09\x00\x00\x03", 6)) << c.Kind;
    }
    if (std::string(c.Head).find("emfblip") != std::string::npos) {
      EXPECT_EQ(data.substr(40, 4), " EMF") << c.Kind;
    }
    if (std::string(c.Head).find("pngblip") != std::string::npos) { EXPECT_EQ(data, Picture("pic.png")); }
  }
  // A loaded Windows metafile is written with the bytes it was loaded from.
  std::string wmf = Picture("pic.wmf");
  std::string pict = PictureRtf(kKinds[0], 0);
  EXPECT_EQ(pict.substr(pict.find(' ') + 1), StrToHex(wmf.substr(22)) + "}");
}

// A photo taken with the camera on its side (its Exif block turns it) is written standing as it
// was taken: RTF readers show a JPEG's rows as stored, so the JPEG written holds them turned and
// no orientation, sized as the photo stands; a photo the block leaves as stored (or without one)
// is its own file. LibreOffice's frame has the upright size.
TEST(RtfPictureOutput, APhotoWhoseExifTurnsItIsWrittenTurned) {
  for (int orientation : {0, 1, 6, 3, 8}) {
    SCOPED_TRACE(orientation);
    const std::string file = test::QuartersJpeg(64, 32, orientation, false);
    auto g = Load(std::make_unique<TJPEGImage>(), file);
    const bool upright = orientation == 6 || orientation == 8;
    ASSERT_EQ(g->GetWidth(), upright ? 32 : 64);
    TMemoryStream ms;
    WriteRtfPicture(ms, g.get(), 0, kxroJpeg, 0, 15.0);
    const std::string pict = ms.Bytes();
    EXPECT_EQ(Head(pict), upright ? "{\\pict\\jpegblip\\picw32\\pich64\\picwgoal480\\pichgoal960"
                                  : "{\\pict\\jpegblip\\picw64\\pich32\\picwgoal960\\pichgoal480");
    const std::string data = HexToStr(pict.substr(pict.find(' ') + 1, pict.size() - pict.find(' ') - 2));
    if (orientation <= 1) {
      EXPECT_EQ(data, file);
      continue;
    }
    // Decoded as stored, the written picture stands as the photo does: each quarter in its place.
    EXPECT_EQ(data.find("Exif"), std::string::npos);
    TMemorySurface written;
    DecodeJpeg(data, written);
    const TMemorySurface& shown = *g->Pixels();
    ASSERT_EQ(written.Width(), shown.Width());
    ASSERT_EQ(written.Height(), shown.Height());
    for (Integer qy : {0, 1})
      for (Integer qx : {0, 1}) {
        const Integer x = shown.Width() / 4 + qx * shown.Width() / 2, y = shown.Height() / 4 + qy * shown.Height() / 2;
        for (int sh : {0, 8, 16})
          EXPECT_NEAR(Integer((written.ScanLine(y)[x] >> sh) & 0xFF), Integer((shown.ScanLine(y)[x] >> sh) & 0xFF), 40)
              << qx << "," << qy;
      }
  }
  if (!test::CanAskLibreOffice()) GTEST_SKIP() << "soffice or unzip is not installed";
  TFormat sheet;
  test::MakeWriterSheet(sheet);
  InitPageSetupDefaults();
  TOptionsValue v(&sheet);
  v.Options = kxroJpeg;
  v.AddText("photo", 1, 0);
  auto* pic = TKxPictureEle::New(0, Load(std::make_unique<TJPEGImage>(), test::QuartersJpeg(64, 32, 6, true)), &v);
  pic->ParaNo = -1;
  v.AddItem("", pic);
  TMemoryStream ms;
  ASSERT_TRUE(v.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
  test::TempDir dir;
  const std::vector<std::pair<double, double>> sizes = test::FrameSizes(test::LibreOfficeContent(dir, ms.Bytes()));
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_NEAR(sizes[0].first, 32, 1.5);
  EXPECT_NEAR(sizes[0].second, 64, 1.5);
}

TEST(RtfPictureOutput, ImageListPicturesAreWindowsMetafilesOrBitmaps) {
  TCustomImageList images(nullptr, 8, 8);
  TBitmap strip(16, 8);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(TRect{8, 0, 16, 8});
  images.Add(&strip, nullptr);
  TMemoryStream wmf, dib, none;
  WriteRtfImageListPicture(wmf, &images, 1, 0);
  WriteRtfImageListPicture(dib, &images, 1, kxroBitmaps);
  WriteRtfImageListPicture(none, &images, 2, 0);
  EXPECT_EQ(Head(wmf.Bytes()), "{\\pict\\wmetafile8\\picw211\\pich211\\picwgoal120\\pichgoal120");
  EXPECT_EQ(Head(dib.Bytes()), "{\\pict\\dibitmap0\\wbmwidthbytes24\\picw8\\pich8\\picwgoal120\\pichgoal120");
  EXPECT_EQ(none.Bytes(), "");
}

// A document with a picture of each kind in Windows metafile form; our reader and LibreOffice
// read it with every picture, at its size and with its colours.
class RtfMetafileDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeWriterSheet(sheet);
    InitPageSetupDefaults();
  }
  std::string Write(Byte options) {
    TOptionsValue v(&sheet);
    v.Options = options;
    for (const Kind& k : kKinds) {
      v.AddText(k.Name, 1, 0);
      auto* pic = TKxPictureEle::New(0, k.Make(), &v);
      pic->ParaNo = -1;
      v.AddItem("", pic);
    }
    TMemoryStream ms;
    EXPECT_TRUE(v.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
    return ms.Bytes();
  }
  TFormat sheet;
};

TEST_F(RtfMetafileDocument, OurReaderReadsEveryPictureBack) {
  const std::string rtf = Write(kxroWmfForEmf);
  EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '{') - std::count(rtf.begin(), rtf.end(), '}'), 0);
  test::TRtfDoc doc;
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(test::Dump(doc), "wmf|<pic>\nemf|<pic>\ngif|<pic>\njpeg|<pic>\npng|<pic>");
  struct Expect {
    Integer Width, Height;
    TColor Left, Right;  // at a quarter and three quarters of the width, half the height
  } expect[] = {{80, 60, clWhite, clWhite}, {40, 30, clRed, clBlue}, {8, 6, clRed, clWhite},
                {8, 6, clRed, clBlue},      {8, 6, clRed, clBlue}};
  for (Integer k = 0; k < 5; ++k) {
    SCOPED_TRACE(kKinds[k].Name);
    auto* pic = dynamic_cast<TKxPictureEle*>(doc.GetItem(2 * k + 1));
    ASSERT_TRUE(pic && pic->GetPicture());
    // A Windows metafile, or the bitmap the reader takes out of a metafile that only places one.
    TGraphic* g = pic->GetPicture();
    auto* mf = dynamic_cast<TMetafile*>(g);
    EXPECT_TRUE(mf ? !mf->GetEnhanced() : k >= 2) << g->ClassName();
    Integer w = pic->WidthOverride > 0 ? pic->WidthOverride : g->GetWidth();
    Integer h = pic->HeightOverride > 0 ? pic->HeightOverride : g->GetHeight();
    EXPECT_EQ(w, expect[k].Width);
    EXPECT_EQ(h, expect[k].Height);
    TBitmap bmp(w, h);
    bmp.Canvas()->StretchDraw(TRect{0, 0, w, h}, g);
    if (k == 0) continue;  // the fixture's red square is off these points
    // Near the colour: the JPEG picture is lossy.
    auto near = [](TColor a, TColor b) {
      for (int sh = 0; sh < 24; sh += 8)
        if (std::abs(Integer((a >> sh) & 0xFF) - Integer((b >> sh) & 0xFF)) > 24) return false;
      return true;
    };
    EXPECT_PRED2(near, bmp.Canvas()->GetPixel(w / 4, h / 2), expect[k].Left);
    EXPECT_PRED2(near, bmp.Canvas()->GetPixel(w * 3 / 4, h / 2), expect[k].Right);
  }
}

TEST_F(RtfMetafileDocument, LibreOfficeReadsEveryPicture) {
  if (!test::CanAskLibreOffice()) GTEST_SKIP() << "soffice or unzip is not installed";
  test::TempDir dir;
  const std::string xml = test::LibreOfficeContent(dir, Write(kxroWmfForEmf));
  // Five frames with an image each, sized as the pictures (96 pixels an inch).
  const std::vector<std::pair<double, double>> sizes = test::FrameSizes(xml);
  ASSERT_EQ(sizes.size(), 5u) << xml;
  const double expect[][2] = {{80, 60}, {40, 30}, {8, 6}, {8, 6}, {8, 6}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(sizes[k].first, expect[k][0], 1.5) << kKinds[k].Name;
    EXPECT_NEAR(sizes[k].second, expect[k][1], 1.5) << kKinds[k].Name;
  }
  // Each frame holds the Windows metafile itself, the PNG picture's its file.
  const auto count = [&xml](const std::string& type) {
    size_t n = 0;
    for (size_t p = xml.find(type); p != std::string::npos; p = xml.find(type, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("image/x-wmf"), 4u);
  EXPECT_GE(count("image/png"), 1u);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The picture groups of an RTF text, each up to its closing brace.
std::vector<std::string> PictGroups(const std::string& rtf) {
  std::vector<std::string> out;
  for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1))
    out.push_back(rtf.substr(at, rtf.find('}', at) + 1 - at));
  return out;
}

// Reads RTF and writes it again: the RTF written, and the pixels of the first picture read.
std::string PictureTrip(const std::string& rtf, TMemorySurface* pixels) {
  InstallDocumentWriterHooks();
  test::TRtfDoc doc;
  EXPECT_EQ(doc.Read(rtf), 0);
  for (Integer i = 0; i < doc.ItemCount() && pixels; ++i)
    if (auto* pic = dynamic_cast<TKxPictureEle*>(doc.GetItem(i))) {
      TBitmap bmp;
      bmp.Assign(pic->GetPicture());
      *pixels = *bmp.Pixels();
      break;
    }
  TMemoryStream ms;
  EXPECT_TRUE(doc.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
  return ms.Bytes();
}

// A PNG picture read from RTF (ours, or LibreOffice's, which puts a metafile beside it) keeps its
// file: every trip writes it as the PNG it was read from, with its pixels and its alpha.
TEST_F(RtfMetafileDocument, APngPictureReadFromRtfKeepsItsFile) {
  struct Source {
    std::string Name, Rtf;
    const char* Png;
  };
  std::vector<Source> sources;
  test::TempDir dir;
  for (const char* png : {"pic.png", "alpha.png"}) {
    const std::string name = std::string(png).substr(0, std::string(png).find('.'));
    sources.push_back({name, "{\\rtf1 a{\\pict\\pngblip\\picw8\\pich6 " + StrToHex(Picture(png)) + "}b\\par}", png});
    test::WriteAll(dir / (name + ".rtf"), sources.back().Rtf);
  }
  if (test::SofficeAvailable()) {
    ASSERT_TRUE(test::Soffice(dir, "--convert-to rtf --outdir out pic.rtf alpha.rtf"));
    for (size_t i = 0, n = sources.size(); i < n; ++i) {
      const std::string theirs = test::ReadAll(dir / ("out/" + sources[i].Name + ".rtf"));
      ASSERT_NE(theirs.find("\\pngblip"), std::string::npos) << theirs;
      sources.push_back({sources[i].Name + " by LibreOffice", theirs, sources[i].Png});
    }
  }
  for (const Source& source : sources) {
    SCOPED_TRACE(source.Name);
    TPNGObject expected;
    expected.LoadFromBytes(Picture(source.Png));
    TMemorySurface read, again;
    const std::string first = PictureTrip(source.Rtf, &read);
    const std::string second = PictureTrip(first, &again);
    const std::vector<std::string> one = PictGroups(first), two = PictGroups(second);
    ASSERT_EQ(one.size(), 1u) << first;
    ASSERT_EQ(two.size(), 1u) << second;
    // The PNG the source held (ours the file itself), the same at every trip.
    const size_t form = one[0].find("\\pngblip\\picw8\\pich6");
    ASSERT_NE(form, std::string::npos) << one[0].substr(0, 80);
    if (source.Name.find("LibreOffice") == std::string::npos) {
      EXPECT_NE(one[0].find(StrToHex(Picture(source.Png))), std::string::npos) << one[0].substr(0, 80);
    }
    EXPECT_EQ(two[0], one[0]);
    const TMemorySurface* want = expected.Pixels();
    ASSERT_TRUE(want);
    ASSERT_EQ(read.Width(), want->Width());
    ASSERT_EQ(read.Height(), want->Height());
    for (Integer y = 0; y < read.Height(); ++y)
      for (Integer x = 0; x < read.Width(); ++x) {
        EXPECT_EQ(read.ScanLine(y)[x], want->ScanLine(y)[x]) << x << "," << y;
        EXPECT_EQ(again.ScanLine(y)[x], read.ScanLine(y)[x]) << x << "," << y;
      }
  }
}

// A PNG of 800 x 600 pixels (a few kilobytes) read from RTF is stored and written at about the
// size of its file, not as the 1.9 MB of its pixels; the stored document reads back to that file.
// A cropped PNG is the bitmap of its part, as it was before pictures kept their files.
TEST_F(RtfMetafileDocument, APngPictureIsStoredAndWrittenAsItsFile) {
  RegisterStandardGraphicClasses();
  InstallDocumentWriterHooks();
  TMemorySurface bands(800, 600);
  for (Integer y = 0; y < 600; ++y)
    for (Integer x = 0; x < 800; ++x) bands.ScanLine(y)[x] = 0xFF000000u | uint32_t(x / 100 * 0x1F3050 + y / 60 * 0x10);
  TPNGObject made;
  made.SetPixels(bands, false);
  const std::string png = made.SaveToBytes();
  ASSERT_LT(png.size(), 60000u);
  test::TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 a{\\pict\\pngblip\\picw800\\pich600 " + StrToHex(png) + "}b\\par}"), 0);
  TMemoryStream stored;
  ASSERT_TRUE(SaveToStream(doc, stored, false, clNone, nullptr, nullptr));
  EXPECT_LT(stored.GetSize(), Int64(2 * png.size() + 4096));
  stored.SetPosition(0);
  test::TRtfDoc back;
  TColor color = clNone;
  ASSERT_TRUE(LoadFromStream(back, stored, color, nullptr, nullptr));
  TKxPictureEle* picture = nullptr;
  for (Integer i = 0; i < back.ItemCount() && !picture; ++i) picture = dynamic_cast<TKxPictureEle*>(back.GetItem(i));
  ASSERT_TRUE(picture);
  auto* file = dynamic_cast<TPNGObject*>(picture->GetPicture());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->OriginalBytes(), png);
  TMemoryStream rtf;
  ASSERT_TRUE(back.SaveRTFToStream(rtf, "", false, 0, clWindow, nullptr, 0));
  EXPECT_LT(rtf.GetSize(), Int64(2 * png.size() + 4096));
  EXPECT_NE(rtf.Bytes().find("\\pngblip\\picw800\\pich600"), std::string::npos);

  test::TRtfDoc cropped;
  ASSERT_EQ(cropped.Read("{\\rtf1{\\pict\\pngblip\\picw800\\pich600\\piccropl1500 " + StrToHex(png) + "}\\par}"), 0);
  TMemoryStream part;
  ASSERT_TRUE(cropped.SaveRTFToStream(part, "", false, 0, clWindow, nullptr, 0));
  const std::vector<std::string> groups = PictGroups(part.Bytes());
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rfind("{\\pict\\dibitmap0\\", 0), 0u) << groups[0].substr(0, 80);
  EXPECT_NE(groups[0].find("\\picw700\\pich600"), std::string::npos) << groups[0].substr(0, 80);
}

// A picture of Width x Height pixels, left half red and right half blue, in a pixel format.
std::string Halves(TPixelGraphic&& g, Integer width, Integer height) {
  TMemorySurface pixels(width, height);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) pixels.ScanLine(y)[x] = x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
  g.SetPixels(pixels, false);
  return g.SaveToBytes();
}

// A JPEG file that gives its resolution in dots an inch (its JFIF header's density).
std::string WithResolution(std::string jpeg, int dpi) {
  const size_t jfif = jpeg.find(std::string("JFIF\0", 5));
  if (jfif == std::string::npos || jfif + 12 > jpeg.size()) {
    const std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01", 13) + char(dpi >> 8) + char(dpi) +
                             char(dpi >> 8) + char(dpi) + std::string(2, '\0');
    return jpeg.insert(2, app0);
  }
  jpeg[jfif + 7] = 1;
  jpeg[jfif + 8] = char(dpi >> 8);
  jpeg[jfif + 9] = char(dpi);
  jpeg[jfif + 10] = char(dpi >> 8);
  jpeg[jfif + 11] = char(dpi);
  return jpeg;
}

// The shown sizes of a document's pictures in document order, table cells included.
void ShownSizes(TkxCustomValue& doc, std::vector<std::pair<Integer, Integer>>& out) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (auto* pic = dynamic_cast<TKxPictureEle*>(item)) out.push_back({pic->GetWidth(), pic->GetHeight()});
    TKxSaveChildValue* state = nullptr;
    for (TkxCustomValue* child = item->GetNextChild(state, 0); child; child = item->GetNextChild(state, 4))
      ShownSizes(*child, out);
    delete state;
  }
}

// Every picture is shown at its size after a trip through our RTF, by our reader and by
// LibreOffice: photos shown from 0.3 % to 300 % of their pixels (a whole percent cannot state
// 3 in of a 2000-pixel photo, 14.4 %, nor 0.4 in, 1.9 %), a photo of 2160 dots an inch (readers
// that take a photo's own size from its resolution show it at 0.4 in), a PNG picture, a bitmap, a
// metafile, a cropped photo and a photo in a table cell. Each source gives the size as writers do
// (in twips, or as a percent of the picture's own size).
TEST(RtfPictureOutput, EveryPictureKeepsItsShownSizeThroughOurRtf) {
  const std::string jpeg = Halves(TJPEGImage(), 2000, 1000);
  const std::string dense = WithResolution(Halves(TJPEGImage(), 864, 432), 2160);
  const std::string png = Halves(TPNGObject(), 300, 200);
  TBitmap bitmap(100, 50);
  const std::string dib = bitmap.SaveToBytes().substr(14);
  const std::string wmf = test::ReadFile(std::string(KX_TEST_DATA) + "/graphics/pic.wmf").substr(22);
  struct Case {
    const char* Name;
    std::string Rtf;
    Integer Width, Height;  // as our reader shows the source
  } cases[] = {
      {"photo at 3 in", "{\\pict\\jpegblip\\picw2000\\pich1000\\picwgoal4320\\pichgoal2160 " + StrToHex(jpeg) + "}", 288, 144},
      {"photo at 0.4 in", "{\\pict\\jpegblip\\picwgoal576\\pichgoal288 " + StrToHex(jpeg) + "}", 38, 19},
      {"photo at 0.3 %", "{\\pict\\jpegblip\\picwgoal90\\pichgoal45 " + StrToHex(jpeg) + "}", 6, 3},
      {"photo at 300 %", "{\\pict\\picscalex300\\picscaley300\\jpegblip " + StrToHex(jpeg) + "}", 6000, 3000},
      {"photo given its width alone", "{\\pict\\jpegblip\\picwgoal1440 " + StrToHex(jpeg) + "}", 96, 1000},
      {"photo of 2160 dpi", "{\\pict\\jpegblip " + StrToHex(dense) + "}", 864, 432},
      {"PNG at 150 %", "{\\pict\\picscalex150\\picscaley150\\pngblip " + StrToHex(png) + "}", 450, 300},
      {"bitmap at 33 %", "{\\pict\\picscalex33\\picscaley33\\dibitmap0\\picw100\\pich50 " + StrToHex(dib) + "}", 33, 16},
      {"metafile at 2 in", "{\\pict\\wmetafile8\\picw2116\\pich1587\\picwgoal2880\\pichgoal2160 " + StrToHex(wmf) + "}", 192, 144},
      {"cropped photo", "{\\pict\\jpegblip\\picwgoal4320\\pichgoal2160\\piccropr2160 " + StrToHex(jpeg) + "}", 144, 144},
      {"photo in a cell", "\\trowd\\cellx6000 {\\pict\\jpegblip\\picwgoal4320\\pichgoal2160 " + StrToHex(jpeg) +
                              "}\\cell\\row\\pard", 288, 144},
      // As earlier builds wrote pictures: a whole percent of the picture's own size.
      {"earlier photo", "{\\pict\\picscalex14\\picscaley14\\jpegblip\\picw2000\\pich1000 " + StrToHex(jpeg) + "}", 280, 140},
      {"earlier bitmap", "{\\pict\\picscalex33\\picscaley33\\dibitmap0\\picw100\\pich50\\picwgoal1500\\pichgoal750 " +
                             StrToHex(dib) + "}", 33, 16},
      {"earlier metafile", "{\\pict\\picscalex200\\picscaley200\\wmetafile8\\picw2116\\pich1587 " + StrToHex(wmf) + "}",
       160, 120},
  };
  InstallDocumentWriterHooks();
  std::string source = "{\\rtf1\\ansi ";
  for (const Case& c : cases) source += std::string(c.Name) + "\\par " + c.Rtf + "\\par ";
  test::TRtfDoc first;
  ASSERT_EQ(first.Read(source + "}"), 0);
  std::vector<std::pair<Integer, Integer>> read, back;
  ShownSizes(first, read);
  ASSERT_EQ(read.size(), std::size(cases));
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(read[i], std::make_pair(cases[i].Width, cases[i].Height)) << cases[i].Name;
  TMemoryStream ms;
  ASSERT_TRUE(first.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
  const std::string ours = ms.Bytes();
  EXPECT_EQ(ours.find("\\picscale"), std::string::npos);
  test::TRtfDoc again;
  ASSERT_EQ(again.Read(ours), 0);
  ShownSizes(again, back);
  EXPECT_EQ(back, read);
  if (!test::CanAskLibreOffice()) GTEST_SKIP() << "soffice or unzip is not installed";
  test::TempDir dir;
  const std::string xml = test::LibreOfficeContent(dir, ours);
  const std::vector<std::pair<double, double>> theirs = test::FrameSizes(xml);
  ASSERT_EQ(theirs.size(), read.size()) << xml.substr(0, 4000);
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_NEAR(theirs[i].first, read[i].first, std::max(0.5, read[i].first * 0.01));
    EXPECT_NEAR(theirs[i].second, read[i].second, std::max(0.5, read[i].second * 0.01));
  }
}

// A picture whose data would pass what a reader takes is written from its pixels in the first form
// that fits: a PNG of them, a JPEG of them, a JPEG of them averaged down by the least whole factor
// that fits (a pixel at the least). It is shown at the size it had, and our reader reads it back
// at the pixels written, their colours those of the picture.
TEST(RtfPictureOutput, APictureWhoseDataPassesTheBoundGoesFromItsPixelsWithinIt) {
  // A gradient under noise: its PNG is smaller than its bitmap, its JPEG smaller still.
  TBitmap bitmap(96, 64);
  uint32_t seed = 1;
  for (Integer y = 0; y < 64; ++y)
    for (Integer x = 0; x < 96; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t noise = (seed >> 16) & 31;
      bitmap.ScanLine(y)[x] = 0xFF000000u | (uint32_t(x * 2) + noise) << 16 | (uint32_t(y * 3) + noise) << 8 | 0x80u;
    }
  const Int64 dib = Int64(bitmap.SaveToBytes().size()) - 14, png = Int64(EncodePng(*bitmap.Pixels(), false).size()),
              jpeg = Int64(EncodeJpeg(*bitmap.Pixels(), 90).size());
  ASSERT_GT(dib, png);
  ASSERT_GT(png, jpeg);
  struct Case {
    Int64 Bound;
    const char* Kind;
    Integer Width, Height;  // of the pixels written
  } cases[] = {
      {dib + 100, "\\dibitmap0", 96, 64},  // within the bound: as it is
      {png, "\\pngblip", 96, 64},
      {png - 1, "\\jpegblip", 96, 64},
      {jpeg - 1, "\\jpegblip", 48, 32},
      {10, "\\jpegblip", 1, 1},  // no JPEG is that small: one pixel, the mean of them all
  };
  InstallDocumentWriterHooks();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Bound) + " bytes");
    TakeRtfPicturesFitted();
    TMemoryStream out;
    WriteRtfPicture(out, &bitmap, 0, 0, 0, 15, c.Bound);
    const std::string rtf = out.Bytes();
    const TRtfPicturesFitted fitted = TakeRtfPicturesFitted();
    EXPECT_EQ(fitted.Pictures, std::string(c.Kind) == "\\dibitmap0" ? 0 : 1);
    EXPECT_EQ(fitted.ScaledDown, c.Width < 96 ? 1 : 0);
    EXPECT_NE(rtf.find(std::string(c.Kind)), std::string::npos) << rtf.substr(0, 80);
    EXPECT_NE(rtf.find("\\picw" + std::to_string(c.Width) + "\\pich" + std::to_string(c.Height) + "\\picwgoal1440\\pichgoal960 "),
              std::string::npos)
        << rtf.substr(0, 80);
    const size_t data = rtf.find(' ');
    const Int64 bytes = Int64(rtf.size() - data - 2) / 2;  // the digits between the space and "}"
    if (c.Width > 1) { EXPECT_LE(bytes, c.Bound); }

    test::TRtfDoc back;
    ASSERT_EQ(back.Read("{\\rtf1\\ansi " + rtf + "\\par}"), 0);
    std::vector<std::pair<Integer, Integer>> shown;
    ShownSizes(back, shown);
    EXPECT_EQ(shown, (std::vector<std::pair<Integer, Integer>>{{96, 64}}));
    TKxPictureEle* picture = nullptr;
    for (Integer i = 0; i < back.ItemCount() && !picture; ++i) picture = dynamic_cast<TKxPictureEle*>(back.GetItem(i));
    ASSERT_TRUE(picture && picture->GetPicture() && picture->GetPicture()->Pixels());
    const TMemorySurface& pixels = *picture->GetPicture()->Pixels();
    ASSERT_EQ(pixels.Width(), c.Width);
    ASSERT_EQ(pixels.Height(), c.Height);
    // The middle of the picture: the mean of the square of pixels it stands for.
    const Integer k = (96 + c.Width - 1) / c.Width, mx = c.Width / 2, my = c.Height / 2;
    const Integer x1 = std::min<Integer>(96, mx * k + k), y1 = std::min<Integer>(64, my * k + k);
    for (int shift : {16, 8, 0}) {
      Integer sum = 0;
      for (Integer y = my * k; y < y1; ++y)
        for (Integer x = mx * k; x < x1; ++x) sum += Integer((bitmap.ScanLine(y)[x] >> shift) & 0xFF);
      EXPECT_NEAR(Integer((pixels.ScanLine(my)[mx] >> shift) & 0xFF), sum / ((x1 - mx * k) * (y1 - my * k)), 24)
          << "channel " << shift;
    }
  }
}

std::string Le16s(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32s(uint32_t v) { return Le16s(v & 0xFFFF) + Le16s(v >> 16); }

// A placeable Windows metafile of 600 x 300 units at 1440 an inch (40 x 20 pixels; its header's
// checksum left 0, as some writers leave it): a red box over the left half, its window set by a
// record or by the header alone.
std::string RedLeftHalfWmf(bool windowRecord) {
  std::string records;
  if (windowRecord) records += Le32s(5) + Le16s(0x020C) + Le16s(300) + Le16s(600);
  records += Le32s(7) + Le16s(0x02FC) + Le16s(0) + Le32s(0x0000FF) + Le16s(0);  // a red brush, selected
  records += Le32s(4) + Le16s(0x012D) + Le16s(0);
  records += Le32s(7) + Le16s(0x041B) + Le16s(301) + Le16s(301) + Le16s(0) + Le16s(0);
  records += Le32s(3) + Le16s(0);
  const std::string header = Le16s(1) + Le16s(9) + Le16s(0x300) + Le32s(uint32_t(9 + records.size() / 2)) +
                             Le16s(1) + Le32s(7) + Le16s(0);
  return Le32s(0x9AC6CDD7u) + Le16s(0) + Le16s(0) + Le16s(0) + Le16s(600) + Le16s(300) + Le16s(1440) + Le32s(0) +
         Le16s(0) + header + records;
}

// A metafile an RTF gives with its placeable header is held as RTF carries it, its records at the
// header's size (led by a header of that size of its own): the picture read back from our RTF is
// held the same, and shown the same. Records that set no window of their own are written led by
// the header's window, so that they are drawn as they were with it.
TEST(RtfPictureOutput, AMetafileGivenWithItsPlaceableHeaderIsHeldAsRtfCarriesIt) {
  InstallDocumentWriterHooks();
  for (const bool windowRecord : {true, false}) {
    SCOPED_TRACE(windowRecord ? "window set by a record" : "window set by the header");
    const std::string wmf = RedLeftHalfWmf(windowRecord);
    TMetafile original;
    original.LoadFromBytes(wmf);
    ASSERT_EQ(original.GetWidth(), 40);
    const auto metafileOf = [](test::TRtfDoc& doc) -> TMetafile* {
      for (Integer i = 0; i < doc.ItemCount(); ++i)
        if (auto* pic = dynamic_cast<TKxPictureEle*>(doc.GetItem(i))) return dynamic_cast<TMetafile*>(pic->GetPicture());
      return nullptr;
    };
    test::TRtfDoc first;
    ASSERT_EQ(first.Read("{\\rtf1\\ansi {\\pict\\wmetafile8\\picw1058\\pich529\\picwgoal600\\pichgoal300 " + StrToHex(wmf) +
                         "}\\par}"),
              0);
    TMetafile* read = metafileOf(first);
    ASSERT_TRUE(read);
    // Held as RTF carries it, led by a placeable header of the size the RTF gives, which its
    // bytes alone then hold.
    EXPECT_EQ(WmfWithoutPlaceableHeader(read->Bytes()), WmfWithoutPlaceableHeader(wmf));
    TMetafile alone;
    alone.LoadFromBytes(read->Bytes());
    EXPECT_EQ(alone.GetMMWidth(), 1058);
    EXPECT_EQ(alone.GetMMHeight(), 529);
    TMemoryStream ms;
    ASSERT_TRUE(first.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
    test::TRtfDoc again;
    ASSERT_EQ(again.Read(ms.Bytes()), 0);
    TMetafile* back = metafileOf(again);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Bytes(), read->Bytes());
    EXPECT_EQ(back->GetMMWidth(), read->GetMMWidth());
    EXPECT_EQ(back->GetMMHeight(), read->GetMMHeight());
    EXPECT_EQ(read->GetMMWidth(), original.GetMMWidth());
    // Shown the same as the file with its header: red on the left half, white on the right.
    for (TGraphic* g : {static_cast<TGraphic*>(&original), static_cast<TGraphic*>(back)}) {
      TBitmap bmp(40, 20);
      bmp.Canvas()->Brush()->SetColor(clWhite);
      bmp.Canvas()->FillRect(TRect{0, 0, 40, 20});
      bmp.Canvas()->StretchDraw(TRect{0, 0, 40, 20}, g);
      EXPECT_EQ(bmp.Canvas()->GetPixel(10, 10), clRed) << (g == &original ? "the file" : "read back");
      EXPECT_EQ(bmp.Canvas()->GetPixel(30, 10), clWhite) << (g == &original ? "the file" : "read back");
    }
  }
}

}  // namespace
}  // namespace kx
