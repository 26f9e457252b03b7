// The picture kinds: each loads its fixture, draws, saves back byte for byte while unchanged,
// encodes afresh when changed, and rejects damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/graphics/MetafileBytes.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Pictures.h"
#include "support/ExifPhoto.h"
#include "support/Office.h"
#include "support/FuzzMutate.h"
#include "support/LargePictures.h"
#include "support/WorldTransformEmf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

using namespace kx;
using namespace std::string_literals;

namespace {

std::string Fixture(const std::string& name) { return std::string(KX_TEST_DATA) + "/graphics/" + name; }
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
std::string Save(TGraphic& g) {
  TMemoryStream ms;
  g.SaveToStream(ms);
  return ms.Bytes();
}
bool Near(TColor a, TColor b, int tol) {
  for (int sh = 0; sh < 24; sh += 8)
    if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > tol) return false;
  return true;
}

struct Probe {
  Integer X, Y;
  TColor Color;
};
struct Case {
  const char* File;
  const char* Class;
  Integer W, H;
  int Tolerance;
  std::vector<Probe> Probes;  // picture coordinates, drawn at (2, 2) on white
};

const TColor kLime = 0x00FF00;
const std::vector<Probe> kStd = {{0, 0, kLime}, {1, 0, clRed}, {2, 4, clRed}, {5, 3, clBlue}, {7, 5, clBlue}};

const Case kCases[] = {
    {"rgb24.bmp", "TBitmap", 8, 6, 0, kStd},
    {"rgb32.bmp", "TBitmap", 8, 6, 0, kStd},
    {"pal8.bmp", "TBitmap", 8, 6, 0, kStd},
    {"rle8.bmp", "TBitmap", 8, 6, 0, kStd},
    {"pal4.bmp", "TBitmap", 8, 6, 0, kStd},
    {"mono.bmp", "TBitmap", 8, 6, 0, {{1, 1, clWhite}, {5, 1, clBlack}}},
    {"pic.png", "TPNGObject", 8, 6, 0, kStd},
    {"inter.png", "TPNGObject", 8, 6, 0, kStd},
    {"pal.png", "TPNGObject", 8, 6, 0, kStd},
    {"alpha.png", "TPNGObject", 8, 6, 2, {{1, 1, TColor(0x8080FF)}, {5, 1, clBlue}}},
    {"pic.jpg", "TJPEGImage", 8, 6, 60, {{2, 3, clRed}, {6, 3, clBlue}}},
    {"pic.gif", "TGIFImage", 8, 6, 0, {{1, 1, clRed}, {6, 3, clWhite}}},
    {"pic.ico", "TIcon", 16, 16, 40, {{3, 8, clRed}, {12, 8, clBlue}}},
    {"pic.wmf", "TMetafile", 80, 60, 0, {{20, 20, clRed}, {5, 5, clWhite}, {38, 28, clRed}, {39, 29, clWhite}}},
    {"pic.emf", "TMetafile", 80, 60, 0, {{20, 20, clBlue}, {5, 5, clWhite}, {38, 28, clBlue}, {39, 29, clWhite}}},
};

}  // namespace

TEST(Pictures, EachKindLoadsDrawsAndSavesUnchangedBytes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.File);
    TPicture pic;
    pic.LoadFromFile(Fixture(c.File));
    ASSERT_NE(pic.GetGraphic(), nullptr);
    EXPECT_STREQ(pic.GetGraphic()->ClassName(), c.Class);
    EXPECT_EQ(pic.GetWidth(), c.W);
    EXPECT_EQ(pic.GetHeight(), c.H);
    TMemorySurface s(c.W + 4, c.H + 4);
    TCanvas canvas(&s);
    canvas.Draw(2, 2, pic.GetGraphic());
    for (const auto& p : c.Probes) {
      TColor got = PixelToColor(s.ScanLine(p.Y + 2)[p.X + 2]);
      EXPECT_TRUE(Near(got, p.Color, c.Tolerance)) << p.X << "," << p.Y << " got " << std::hex << got;
    }
    EXPECT_EQ(Save(*pic.GetGraphic()), ReadFile(Fixture(c.File)));
  }
}

TEST(Pictures, ChangedPicturesAreEncodedAfresh) {
  // An 8-bit bitmap keeps its format and palette when a pixel changes.
  TBitmap bm;
  bm.LoadFromFile(Fixture("pal8.bmp"));
  bm.Canvas()->SetPixel(7, 5, clRed);
  std::string saved = Save(bm);
  EXPECT_TRUE(saved != ReadFile(Fixture("pal8.bmp")));
  TBitmap back;
  TMemoryStream in(saved);
  back.LoadFromStream(in);
  EXPECT_EQ(back.GetPixelFormat(), pf8bit);
  EXPECT_EQ(PixelToColor(back.Surface().ScanLine(5)[7]), clRed);
  EXPECT_EQ(PixelToColor(back.Surface().ScanLine(0)[0]), kLime);
  // Drawing that changes nothing keeps the original bytes.
  TBitmap same;
  same.LoadFromFile(Fixture("rgb24.bmp"));
  same.Canvas()->SetPixel(1, 0, clRed);
  EXPECT_EQ(Save(same), ReadFile(Fixture("rgb24.bmp")));

  // PNG, GIF and icons round-trip their pixels exactly; JPEG within its loss.
  TBitmap src;
  src.LoadFromFile(Fixture("rgb24.bmp"));
  struct Kind { std::unique_ptr<TPixelGraphic> G; int Tolerance; };
  std::vector<Kind> kinds;
  kinds.push_back({std::make_unique<TPNGObject>(), 0});
  kinds.push_back({std::make_unique<TGIFImage>(), 0});
  kinds.push_back({std::make_unique<TIcon>(), 0});
  kinds.push_back({std::make_unique<TJPEGImage>(), 60});
  for (auto& k : kinds) {
    SCOPED_TRACE(k.G->ClassName());
    k.G->Assign(&src);
    std::string bytes = Save(*k.G);
    auto again = k.G->NewOfSameClass();
    TMemoryStream in2(bytes);
    again->LoadFromStream(in2);
    ASSERT_EQ(again->GetWidth(), 8);
    const TMemorySurface* px = again->Pixels();
    ASSERT_NE(px, nullptr);
    EXPECT_TRUE(Near(PixelToColor(px->ScanLine(3)[1]), clRed, k.Tolerance));
    EXPECT_TRUE(Near(PixelToColor(px->ScanLine(3)[6]), clBlue, k.Tolerance));
    EXPECT_EQ(Save(*again), bytes);  // and it saves what it loaded
  }
}

TEST(Pictures, TransparentBitmapSkipsItsTransparentColour) {
  TBitmap bm(4, 4);
  bm.Canvas()->Brush()->SetColor(clFuchsia);
  bm.Canvas()->FillRect(Rect(0, 0, 4, 4));
  bm.Canvas()->SetPixel(1, 1, clBlue);
  bm.SetTransparent(true);
  EXPECT_EQ(bm.GetTransparentColor(), clFuchsia);  // the bottom-left pixel in tmAuto
  TMemorySurface s(6, 6);
  TCanvas c(&s);
  c.Draw(1, 1, &bm);
  EXPECT_EQ(PixelToColor(s.ScanLine(1)[1]), clWhite);
  EXPECT_EQ(PixelToColor(s.ScanLine(2)[2]), clBlue);
  bm.SetTransparentColor(clBlue);
  EXPECT_EQ(bm.GetTransparentMode(), tmFixed);
  TMemorySurface s2(6, 6);
  TCanvas c2(&s2);
  c2.Draw(1, 1, &bm);
  EXPECT_EQ(PixelToColor(s2.ScanLine(1)[1]), clFuchsia);
  EXPECT_EQ(PixelToColor(s2.ScanLine(2)[2]), clWhite);
}

TEST(Pictures, DataPropertyForm) {
  TPicture pic;
  pic.LoadFromFile(Fixture("rgb24.bmp"));
  TMemoryStream ms;
  pic.WriteData(ms);
  std::string bmp = ReadFile(Fixture("rgb24.bmp"));
  std::string expect = std::string("\x07TBitmap") + std::string("\xC6\x00\x00\x00", 4) + bmp;
  EXPECT_EQ(ms.Bytes(), expect);
  TPicture back;
  ms.SetPosition(0);
  back.ReadData(ms);
  EXPECT_STREQ(back.GetGraphic()->ClassName(), "TBitmap");
  TMemoryStream again;
  back.WriteData(again);
  EXPECT_EQ(again.Bytes(), expect);
  // PNG and GIF write their file image as it stands; an empty picture is an empty class name.
  TPicture png;
  png.LoadFromFile(Fixture("pic.png"));
  TMemoryStream pm;
  png.WriteData(pm);
  EXPECT_EQ(pm.Bytes(), "\x0ATPNGObject" + ReadFile(Fixture("pic.png")));
  TPicture empty;
  TMemoryStream em;
  empty.WriteData(em);
  EXPECT_EQ(em.Bytes(), std::string(1, '\0'));
  TMemoryStream unknown(std::string("\x05TFoo\x01\x02"));
  EXPECT_THROW(back.ReadData(unknown), EInvalidGraphic);
  // A GIF stored under the documents' own class name.
  auto my = CreateGraphic("TmyGIFImage");
  ASSERT_NE(my, nullptr);
  my->LoadFromFile(Fixture("pic.gif"));
  EXPECT_EQ(my->GetWidth(), 8);
}

namespace {
// A filer that keeps the binary property it is given.
class TCaptureFiler : public TFiler {
 public:
  explicit TCaptureFiler(TStream& s) : TFiler(s) {}
  void DefineProperty(const std::string&, const TReaderProc&, const TWriterProc&, bool) override {}
  void DefineBinaryProperty(const std::string& name, const TStreamProc& r, const TStreamProc& w, bool has) override {
    Name = name;
    Read = r;
    Write = w;
    Has = has;
  }
  std::string Name;
  TStreamProc Read, Write;
  bool Has = false;
};
}  // namespace

TEST(Pictures, DataIsADefinedBinaryProperty) {
  TMemoryStream dummy;
  TPicture pic;
  TCaptureFiler f(dummy);
  pic.DefineProperties(f);
  EXPECT_EQ(f.Name, "Data");
  EXPECT_FALSE(f.Has);
  pic.LoadFromFile(Fixture("pic.gif"));
  pic.DefineProperties(f);
  EXPECT_TRUE(f.Has);
  TMemoryStream out;
  f.Write(out);
  EXPECT_EQ(out.Bytes(), "\x09TGIFImage" + ReadFile(Fixture("pic.gif")));
  TPicture back;
  TCaptureFiler g(dummy);
  back.DefineProperties(g);
  out.SetPosition(0);
  g.Read(out);
  EXPECT_STREQ(back.GetGraphic()->ClassName(), "TGIFImage");
}

TEST(Pictures, ContentDecidesOverAMisleadingExtension) {
  std::string path = std::string(KX_BINARY_DIR) + "/png_named.bmp";
  {
    std::ofstream f(path, std::ios::binary);
    f << ReadFile(Fixture("pic.png"));
  }
  TPicture pic;
  pic.LoadFromFile(path);
  EXPECT_STREQ(pic.GetGraphic()->ClassName(), "TPNGObject");
  std::string txt = std::string(KX_BINARY_DIR) + "/notes.txt";
  { std::ofstream f(txt); f << "hello"; }
  EXPECT_THROW(pic.LoadFromFile(txt), EInvalidGraphic);
  EXPECT_STREQ(pic.GetGraphic()->ClassName(), "TPNGObject");  // the old picture stays
}

namespace {
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }
std::string BmpHeader(int32_t w, int32_t h, uint16_t bits, uint32_t comp = 0) {
  return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + Le16(1) + Le16(bits) +
         Le32(comp) + std::string(20, '\0');
}
}  // namespace

TEST(Pictures, MalformedInputIsRejected) {
  std::string png = ReadFile(Fixture("pic.png"));
  std::string gif = ReadFile(Fixture("pic.gif"));
  std::string ico = ReadFile(Fixture("pic.ico"));
  std::string jpg = ReadFile(Fixture("pic.jpg"));
  std::string emf = ReadFile(Fixture("pic.emf"));
  std::string hugePng = png;
  hugePng.replace(16, 8, "\x00\x01\x00\x00\x00\x01\x00\x00", 8);  // 65536 x 65536
  std::string hugeGif = gif;
  hugeGif.replace(6, 4, "\xFF\xFF\xFF\xFF", 4);
  std::string badIco = ico;
  badIco.replace(18, 4, "\xFF\xFF\xFF\x7F", 4);  // image offset past the end
  std::string badEmf = emf;
  badEmf.replace(4, 4, "\xFF\xFF\x00\x00", 4);  // header larger than the file
  struct Bad { const char* Class; std::string Bytes; const char* Message; };
  const Bad cases[] = {
      {"TBitmap", "", "Bitmap image is not valid"},
      {"TBitmap", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Bitmap image is not valid"},
      {"TBitmap", BmpHeader(100000, 10, 24) + std::string(64, '\0'), "Bitmap image is not valid"},
      {"TBitmap", BmpHeader(8, 6, 24), "Bitmap image is not valid"},            // no pixel rows
      {"TBitmap", BmpHeader(8, 6, 7) + std::string(200, '\0'), "Bitmap image is not valid"},
      {"TBitmap", BmpHeader(8, -6, 8, 1) + std::string(2000, '\0'), "Bitmap image is not valid"},  // top-down RLE
      {"TPNGObject", png.substr(0, 8), "Invalid graphic format"},
      {"TPNGObject", png.substr(0, png.size() / 2), "Invalid graphic format"},
      {"TPNGObject", hugePng, "Invalid graphic format"},
      {"TJPEGImage", "\xFF\xD8\xFF", "Invalid graphic format"},
      {"TJPEGImage", jpg.substr(0, 20), "Invalid graphic format"},
      {"TGIFImage", "GIF89a", "Invalid graphic format"},
      {"TGIFImage", hugeGif, "Invalid graphic format"},
      {"TIcon", std::string("\0\0\1\0\0\0", 6), "Invalid graphic format"},
      {"TIcon", badIco, "Invalid graphic format"},
      {"TMetafile", "not a metafile at all", "Invalid graphic format"},
      {"TMetafile", badEmf, "Invalid graphic format"},
  };
  for (const auto& c : cases) {
    auto g = CreateGraphic(c.Class);
    TMemoryStream in(c.Bytes);
    try {
      g->LoadFromStream(in);
      ADD_FAILURE() << c.Class << " accepted bad input of " << c.Bytes.size() << " bytes";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message, c.Message) << c.Class;
    }
  }
  // A failed load keeps the picture it had.
  TPNGObject p;
  p.LoadFromFile(Fixture("pic.png"));
  TMemoryStream bad(png.substr(0, 30));
  EXPECT_THROW(p.LoadFromStream(bad), EInvalidGraphic);
  EXPECT_EQ(p.GetWidth(), 8);
  EXPECT_EQ(Save(p), png);
}

// A run-length encoded 8-bit BMP with a two-colour table (red, blue).
std::string RleBmp(int32_t w, int32_t h, const std::string& runs) {
  const std::string palette = Le32(0xFF0000) + Le32(0x0000FF);
  const std::string info = Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + Le16(1) + Le16(8) + Le32(1) +
                           Le32(uint32_t(runs.size())) + Le32(0) + Le32(0) + Le32(2) + Le32(0);
  const uint32_t off = 14 + 40 + 8;
  return "BM" + Le32(off + uint32_t(runs.size())) + Le32(0) + Le32(off) + info + palette + runs;
}

// A header may declare any size up to the limits; the picture is refused, before anything is made
// for it, when its data cannot hold that many pixels.
TEST(Pictures, DeclaredSizesMustBeHeldByTheirData) {
  struct Refused { const char* Fixture; const char* Message; };
  const Refused refused[] = {
      {"ico-rows-beyond-data", "Invalid graphic format"},  // 1793 x 32655 of 32-bit rows in 1 kB
      {"ico-rle-beyond-data", "Invalid graphic format"},   // 1793 x 32655 from an end of bitmap
      {"bmp-rle-beyond-data", "Bitmap image is not valid"},  // 32768 x 2048 from 18 bytes
      {"jpg-blocks-beyond-data", "Invalid graphic format"},  // 8192 x 8192 from 16 bytes of blocks
      {"png-rows-beyond-data", "Invalid graphic format"},  // 8192 x 8192 from a 100-byte row
      {"gif-frame-beyond-data", "Invalid graphic format"},  // an 8192 x 8192 frame from one code
      {"gif-screen-beyond-data", "Invalid graphic format"},  // a 1 x 1 frame on an 8192 x 8192 screen
      {"gif-placed-frame-beyond-data", "Invalid graphic format"},  // a screen of no height, sized by its frame
  };
  static const char* const kClasses[] = {"TBitmap", "TPNGObject", "TJPEGImage", "TGIFImage", "TIcon", "TMetafile"};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Fixture);
    const std::string input = ReadFile(std::string(KX_TEST_DATA) + "/fuzz/pictures/" + c.Fixture);
    ASSERT_GT(input.size(), 1u);
    auto g = CreateGraphic(kClasses[Byte(input[0]) % 6]);
    TMemoryStream in(input.substr(1));
    try {
      g->LoadFromStream(in);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
    EXPECT_TRUE(g->Empty());
  }
  TMemorySurface out;
  EXPECT_THROW(DecodeIcon(ReadFile(std::string(KX_TEST_DATA) + "/fuzz/pictures/ico-rows-beyond-data").substr(1), out),
               EInvalidGraphic);
  EXPECT_EQ(out.Width(), 0);  // nothing was sized for the declared picture

  // Runs as dense as the encoding allows pass however large the picture: rows of eight runs of
  // 255 blue pixels, each ended by an end of line.
  std::string row;
  for (int k = 0; k < 8; ++k) row += "\xFF\x01";
  row += std::string(2, '\0');
  std::string rows;
  for (int y = 0; y < 1024; ++y) rows += row;
  TBitmap dense;
  TMemoryStream denseIn(RleBmp(2040, 1024, rows + "\0\1"s));
  ASSERT_NO_THROW(dense.LoadFromStream(denseIn));
  EXPECT_EQ(dense.GetWidth(), 2040);
  EXPECT_EQ(dense.GetHeight(), 1024);
  EXPECT_EQ(dense.Canvas()->GetPixel(2039, 0), clBlue);
  // Pictures of one colour, about as dense as their encodings get.
  TBitmap white(1200, 1000);
  for (const char* cls : {"TJPEGImage", "TPNGObject", "TGIFImage"}) {
    SCOPED_TRACE(cls);
    auto encoded = CreateGraphic(cls);
    encoded->Assign(&white);
    auto back = CreateGraphic(cls);
    TMemoryStream in(Save(*encoded));
    ASSERT_NO_THROW(back->LoadFromStream(in));
    EXPECT_EQ(back->GetWidth(), 1200);
  }
  // A picture of up to a million pixels may leave its area to an end of bitmap.
  TBitmap sparse;
  TMemoryStream sparseIn(RleBmp(1000, 1000, "\x02\x00\0\1"s));
  ASSERT_NO_THROW(sparse.LoadFromStream(sparseIn));
  EXPECT_EQ(sparse.GetWidth(), 1000);
  EXPECT_EQ(sparse.Canvas()->GetPixel(1, 999), clRed);
}

TEST(Pictures, MetafileSkipsDamagedRecords) {
  std::string wmf = ReadFile(Fixture("pic.wmf"));
  // Insert an unknown record and a rectangle record too short for its parameters before the
  // real rectangle; the picture still plays.
  std::string unknown = Le32(4) + Le16(0x0999) + Le16(7);
  std::string shortRect = Le32(4) + Le16(0x041B) + Le16(1);
  size_t rectAt = 22 + 18 + 10 + 10 + 14 + 8 + 16 + 8;  // after the brush, pen and selections
  ASSERT_EQ(wmf.substr(rectAt + 4, 2), Le16(0x041B));
  wmf.insert(rectAt, unknown + shortRect);
  TMetafile mf;
  TMemoryStream in(wmf);
  mf.LoadFromStream(in);
  TMemorySurface s(80, 60);
  TCanvas c(&s);
  c.Draw(0, 0, &mf);
  EXPECT_EQ(PixelToColor(s.ScanLine(20)[20]), clRed);
  // A record whose size runs past the end stops the playback without harm.
  std::string cut = wmf.substr(0, wmf.size() - 6) + Le32(0x7FFFFFFF) + Le16(0x041B);
  TMetafile mf2;
  TMemoryStream in2(cut);
  mf2.LoadFromStream(in2);
  c.Draw(0, 0, &mf2);
}

TEST(Pictures, MetafileCanvasRecordsAnEmfThatPlaysBack) {
  SetFixedMetricsFonts(true);
  TMetafile mf;
  mf.SetWidth(60);
  mf.SetHeight(40);
  {
    TMetafileCanvas mc(&mf, nullptr);
    mc.Brush()->SetColor(clRed);
    mc.Pen()->SetStyle(psClear);
    mc.Rectangle(5, 5, 25, 25);
    mc.Pen()->SetStyle(psSolid);
    mc.Pen()->SetColor(clBlue);
    mc.MoveTo(30, 2);
    mc.LineTo(30, 38);
    mc.Font()->SetHeight(-10);
    mc.Font()->SetColor(clGreen);
    mc.Brush()->SetStyle(bsClear);
    mc.TextOut(35, 10, WideString(u"ab"));
    TBitmap small(2, 2);
    small.Canvas()->Brush()->SetColor(clYellow);
    small.Canvas()->FillRect(Rect(0, 0, 2, 2));
    mc.Draw(50, 30, &small);
  }
  EXPECT_TRUE(mf.GetEnhanced());
  EXPECT_EQ(mf.GetWidth(), 60);
  EXPECT_EQ(mf.GetHeight(), 40);
  EXPECT_EQ(GraphicClassForContent(mf.Bytes()), "TMetafile");
  TMemorySurface s(60, 40);
  TCanvas c(&s);
  c.Draw(0, 0, &mf);
  auto at = [&](int x, int y) { return PixelToColor(s.ScanLine(y)[x]); };
  EXPECT_EQ(at(10, 10), clRed);
  EXPECT_EQ(at(25, 10), clWhite);
  EXPECT_EQ(at(30, 20), clBlue);
  EXPECT_EQ(at(36, 15), clGreen);
  EXPECT_EQ(at(51, 31), clYellow);
  // Played into a rectangle twice the size, everything scales.
  TMemorySurface big(120, 80);
  TCanvas bc(&big);
  bc.StretchDraw(Rect(0, 0, 120, 80), &mf);
  EXPECT_EQ(PixelToColor(big.ScanLine(20)[20]), clRed);
  EXPECT_EQ(PixelToColor(big.ScanLine(60)[60]), clBlue);
  // Saved and loaded again, the same bytes.
  TMetafile back;
  TMemoryStream in(mf.Bytes());
  back.LoadFromStream(in);
  EXPECT_EQ(Save(back), mf.Bytes());
  SetFixedMetricsFonts(false);
}

// An EMF as the canvas records it: filled shapes, lines, curves, text and a bitmap.
void RecordRichEmf(TMetafile& mf) {
  mf.SetWidth(80);
  mf.SetHeight(60);
  TMetafileCanvas mc(&mf, nullptr);
  mc.Brush()->SetColor(clRed);
  mc.Pen()->SetStyle(psClear);
  mc.Rectangle(5, 5, 25, 25);
  mc.Pen()->SetStyle(psSolid);
  mc.Pen()->SetColor(clBlue);
  mc.Pen()->SetWidth(3);
  mc.MoveTo(30, 2);
  mc.LineTo(30, 58);
  mc.Pen()->SetWidth(1);
  mc.Brush()->SetColor(clLime);
  mc.Ellipse(40, 5, 60, 25);
  const TPoint tri[] = {{5, 55}, {25, 55}, {15, 35}};
  mc.Brush()->SetColor(clFuchsia);
  mc.Polygon(tri, 3);
  const TPoint curve[] = {{40, 40}, {45, 30}, {55, 50}, {60, 40}};
  mc.Pen()->SetColor(clNavy);
  mc.PolyBezier(curve, 4);
  mc.Font()->SetHeight(-10);
  mc.Font()->SetColor(clGreen);
  mc.Brush()->SetStyle(bsClear);
  mc.TextOut(62, 5, WideString(u"ab"));
  TBitmap small(4, 4);
  small.Canvas()->Brush()->SetColor(clYellow);
  small.Canvas()->FillRect(Rect(0, 0, 4, 4));
  mc.Draw(70, 50, &small);
}

// Walks a placeable Windows metafile: the header checksum, the header's size and largest record,
// every record's size, and the end record. Answers the functions in order.
std::vector<uint32_t> WmfFunctions(const std::string& wmf) {
  std::vector<uint32_t> out;
  const Byte* d = reinterpret_cast<const Byte*>(wmf.data());
  auto u16 = [&](size_t p) { return uint32_t(d[p]) | (uint32_t(d[p + 1]) << 8); };
  auto u32 = [&](size_t p) { return u16(p) | (u16(p + 2) << 16); };
  EXPECT_GE(wmf.size(), 22u + 18u);
  if (wmf.size() < 40) return out;
  EXPECT_EQ(u32(0), 0x9AC6CDD7u);
  uint32_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= u16(i);
  EXPECT_EQ(u16(20), sum);
  EXPECT_EQ(u16(22), 1u);
  EXPECT_EQ(u16(24), 9u);
  EXPECT_EQ(size_t(u32(28)) * 2, wmf.size() - 22);
  uint32_t maxRecord = u32(34);
  size_t p = 40;
  while (p + 6 <= wmf.size()) {
    uint32_t words = u32(p), func = u16(p + 4);
    EXPECT_GE(words, 3u);
    EXPECT_LE(words, maxRecord);
    EXPECT_LE(p + size_t(words) * 2, wmf.size());
    if (words < 3) break;
    out.push_back(func);
    p += size_t(words) * 2;
    if (func == 0) break;
  }
  EXPECT_EQ(p, wmf.size());
  EXPECT_EQ(out.empty() ? 1u : out.back(), 0u);
  return out;
}

TEST(Pictures, EnhancedMetafilesBecomeWindowsMetafilesThatPlayTheSame) {
  SetFixedMetricsFonts(true);
  TMetafile emf;
  RecordRichEmf(emf);
  TMetafile outside;
  outside.LoadFromBytes(ReadFile(Fixture("pic.emf")));
  for (TMetafile* source : {&emf, &outside}) {
    TMetafile wmf;
    wmf.Assign(source);
    wmf.SetEnhanced(false);
    EXPECT_FALSE(wmf.GetEnhanced());
    EXPECT_EQ(wmf.GetMMWidth(), source->GetMMWidth());
    EXPECT_EQ(wmf.GetMMHeight(), source->GetMMHeight());
    std::vector<uint32_t> funcs = WmfFunctions(wmf.Bytes());
    // The window is the EMF's frame in its reference pixels.
    ASSERT_GE(funcs.size(), 3u);
    EXPECT_EQ(funcs[0], 0x020Bu);
    EXPECT_EQ(funcs[1], 0x020Cu);
    // Loaded again as a file, the same picture size.
    TMetafile loaded;
    loaded.LoadFromBytes(wmf.Bytes());
    EXPECT_FALSE(loaded.GetEnhanced());
    EXPECT_EQ(loaded.GetWidth(), source->GetWidth());
    EXPECT_EQ(loaded.GetHeight(), source->GetHeight());
    // Played, the same colours where the EMF has them (edges aside), at the own size and
    // stretched to twice it.
    for (Integer scale : {1, 2}) {
      Integer w = source->GetWidth() * scale, h = source->GetHeight() * scale;
      TMemorySurface a(w, h), b(w, h);
      TCanvas ca(&a), cb(&b);
      ca.StretchDraw(Rect(0, 0, w, h), source);
      cb.StretchDraw(Rect(0, 0, w, h), &wmf);
      Integer same = 0, total = 0;
      for (Integer y = 0; y < h; ++y)
        for (Integer x = 0; x < w; ++x) {
          ++total;
          if (a.ScanLine(y)[x] == b.ScanLine(y)[x]) ++same;
        }
      EXPECT_GT(same * 100, total * 97) << source->GetWidth() << " " << scale;
    }
  }
  // The recorded picture's parts, one by one, in the Windows metafile.
  TMetafile wmf;
  wmf.Assign(&emf);
  wmf.SetEnhanced(false);
  TMemorySurface s(80, 60);
  TCanvas c(&s);
  c.Draw(0, 0, &wmf);
  auto at = [&](int x, int y) { return PixelToColor(s.ScanLine(y)[x]); };
  EXPECT_EQ(at(15, 15), clRed);
  EXPECT_EQ(at(30, 40), clBlue);
  EXPECT_EQ(at(29, 40), clBlue);  // three pixels wide
  EXPECT_EQ(at(50, 15), clLime);
  EXPECT_EQ(at(15, 50), clFuchsia);
  EXPECT_EQ(at(72, 52), clYellow);
  EXPECT_EQ(at(63, 10), clGreen);
  // Back to an enhanced metafile that plays it.
  wmf.SetEnhanced(true);
  EXPECT_TRUE(wmf.GetEnhanced());
  EXPECT_EQ(wmf.GetMMWidth(), emf.GetMMWidth());
  TMemorySurface s2(80, 60);
  TCanvas c2(&s2);
  c2.Draw(0, 0, &wmf);
  EXPECT_EQ(PixelToColor(s2.ScanLine(15)[15]), clRed);
  EXPECT_EQ(PixelToColor(s2.ScanLine(52)[72]), clYellow);
  SetFixedMetricsFonts(false);
}

// An EMF's world transform places what is drawn under it, as Word's drawings need: set, set back
// to the identity, multiplied on either side, kept by SaveDC and given back by RestoreDC. The
// Windows metafile made of it draws the same; one whose transform turns the drawing has no
// Windows metafile form and stays an EMF, its turned shapes drawn turned. A damaged transform is
// none.
TEST(Pictures, AnEmfsWorldTransformPlacesWhatItDraws) {
  TMetafile chart;
  chart.LoadFromBytes(test::WordFlowChartEmf());
  ASSERT_EQ(chart.GetWidth(), 100);
  TMetafile wmf;
  wmf.Assign(&chart);
  wmf.SetEnhanced(false);
  ASSERT_FALSE(wmf.GetEnhanced());
  for (TMetafile* mf : {&chart, &wmf}) {
    SCOPED_TRACE(mf->GetEnhanced() ? "EMF" : "WMF");
    TMemorySurface s(100, 80);
    TCanvas c(&s);
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(0, 0, 100, 80));
    c.Draw(0, 0, mf);
    auto at = [&](int x, int y) { return PixelToColor(s.ScanLine(y)[x]); };
    EXPECT_EQ(at(25, 20), clRed);
    EXPECT_EQ(at(75, 20), clBlue);
    EXPECT_EQ(at(25, 60), clLime);
    EXPECT_EQ(at(75, 47), clYellow);
    EXPECT_EQ(at(75, 67), clFuchsia);
    EXPECT_EQ(at(25, 45), clBlack);
    EXPECT_EQ(at(25, 48), clWhite);  // a line 2 pixels wide
    EXPECT_EQ(at(50, 40), clWhite);
  }
  TMetafile turned;
  turned.LoadFromBytes(test::TurnedBarEmf());
  EXPECT_EQ(EmfToWmf(turned.Bytes()), "");
  turned.SetEnhanced(false);
  EXPECT_TRUE(turned.GetEnhanced());
  TMemorySurface s(100, 80);
  TCanvas c(&s);
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, 100, 80));
  c.Draw(0, 0, &turned);
  EXPECT_EQ(PixelToColor(s.ScanLine(40)[50]), clRed);
  EXPECT_EQ(PixelToColor(s.ScanLine(50)[30]), clWhite);
  test::TEmfRecords damaged(100, 80);
  damaged.SetWorld(std::nanf(""), 0, 0, 1, 0, 0);
  damaged.SetWorld(0, 0, 0, 0, 5, 5);
  damaged.FillRect(0x0000FF, 10, 10, 20, 20);
  TMetafile none;
  none.LoadFromBytes(damaged.Bytes());
  c.FillRect(Rect(0, 0, 100, 80));
  c.Draw(0, 0, &none);
  EXPECT_EQ(PixelToColor(s.ScanLine(15)[15]), clRed);
}

TEST(Pictures, DamagedEnhancedMetafilesConvertWithoutHarm) {
  TMetafile emf;
  RecordRichEmf(emf);
  const std::string good = emf.Bytes();
  EXPECT_EQ(EmfToWmf("not a metafile"), "");
  EXPECT_EQ(EmfToWmf(ReadFile(Fixture("pic.wmf"))), "");
  // Cut anywhere, or with a record size that runs past the end: a valid Windows metafile of the
  // records before the damage.
  for (size_t cut : {size_t(100), good.size() / 2, good.size() - 1}) {
    std::string wmf = EmfToWmf(good.substr(0, cut));
    if (!wmf.empty()) WmfFunctions(wmf);
  }
  std::string bad = good;
  bad[108 + 4] = '\xFF';  // the first record after the header
  bad[108 + 7] = '\x7F';
  std::vector<uint32_t> funcs = WmfFunctions(EmfToWmf(bad));
  EXPECT_EQ(funcs.size(), 3u);  // the window records and the end
}

// The records of a placeable Windows metafile in order: function and parameters.
std::vector<std::pair<uint32_t, std::string>> WmfRecordList(const std::string& wmf) {
  std::vector<std::pair<uint32_t, std::string>> out;
  const Byte* d = reinterpret_cast<const Byte*>(wmf.data());
  auto u16 = [&](size_t p) { return uint32_t(d[p]) | (uint32_t(d[p + 1]) << 8); };
  for (size_t p = 40; p + 6 <= wmf.size();) {
    const size_t words = u16(p) | (size_t(u16(p + 2)) << 16);
    if (words < 3 || p + words * 2 > wmf.size()) break;
    out.push_back({u16(p + 4), wmf.substr(p + 6, words * 2 - 6)});
    p += words * 2;
  }
  return out;
}

// What a reader of the Windows metafile sees of its text: each text record's text, read in the
// code page of the character set of the font selected for it, and the number of glyph polygons.
struct TWmfText {
  std::vector<std::u16string> Texts;
  std::vector<Byte> Charsets;
  std::vector<TPoint> Places;
  size_t Polygons = 0;
};
TWmfText ReadWmfText(const std::string& wmf) {
  TWmfText out;
  std::vector<Byte> slots;  // the charset of each slot's font (0xFF: another object)
  std::vector<Byte> saved;
  Byte charset = DEFAULT_CHARSET;
  auto take = [&](Byte cs) {
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i] == 0xFE) return void(slots[i] = cs);
    slots.push_back(cs);
  };
  for (const auto& [func, q] : WmfRecordList(wmf)) {
    const Byte* r = reinterpret_cast<const Byte*>(q.data());
    auto u16 = [&](size_t p) { return uint32_t(r[p]) | (uint32_t(r[p + 1]) << 8); };
    if (func == 0x02FB) take(r[13]);
    if (func == 0x02FA || func == 0x02FC) take(0xFF);
    if (func == 0x01F0) slots[u16(0)] = 0xFE;
    if (func == 0x012D && slots[u16(0)] < 0xFE) charset = slots[u16(0)];
    if (func == 0x001E) saved.push_back(charset);
    if (func == 0x0127 && !saved.empty()) {
      charset = saved.back();
      saved.pop_back();
    }
    if (func == 0x0538) out.Polygons += u16(0);
    if (func == 0x0A32) {
      const size_t n = u16(4), at = (u16(6) & (ETO_OPAQUE | ETO_CLIPPED)) ? 16 : 8;
      if (n == 0) continue;
      out.Texts.push_back(AnsiToWide(q.substr(at, n), mfbytes::CharsetCodePage(charset)));
      out.Charsets.push_back(charset);
      out.Places.push_back(TPoint{int16_t(u16(2)), int16_t(u16(0))});
    }
  }
  return out;
}

// The texts of an EMF's UTF-16 text records, in order.
std::vector<std::u16string> EmfTexts(const std::string& emf) {
  std::vector<std::u16string> out;
  const Byte* d = reinterpret_cast<const Byte*>(emf.data());
  mfbytes::ForEachEmfRecord(d, emf.size(), mfbytes::U32(d + 4), [&](uint32_t type, const Byte* r, size_t len) {
    if (type != 84 || len < 76) return;
    const size_t n = mfbytes::U32(r + 44), at = mfbytes::U32(r + 48);
    if (n == 0 || at > len || n > (len - at) / 2) return;
    std::u16string t;
    for (size_t i = 0; i < n; ++i) t += char16_t(mfbytes::U16(r + at + 2 * i));
    out.push_back(t);
  });
  return out;
}

// A Windows metafile has no UTF-16 text: text its font's set lacks goes in pieces, each in a
// character set that holds it (a font record of that set beside the font), letters no set holds
// as their glyphs' polygons; each piece at its place, so that the metafile plays as the EMF.
TEST(Pictures, WindowsMetafileTextKeepsLettersTheFontsSetLacks) {
  SetFixedMetricsFonts(true);
  struct Case {
    const char* name;
    std::u16string text;
    Byte charset;
    Cardinal align;
    Integer escapement;
    std::vector<std::u16string> texts;
    std::vector<Byte> charsets;  // 1: the font's own
    bool glyphs;
  };
  const Case cases[] = {
      {"Korean and an emoji in a Chinese font", u"ab레이어😀cd", DEFAULT_CHARSET, TA_LEFT | TA_TOP, 0,
       {u"ab", u"레이어", u"cd"}, {DEFAULT_CHARSET, HANGEUL_CHARSET, DEFAULT_CHARSET}, true},
      {"a Western font", u"Tă Ωmega 甲", ANSI_CHARSET, TA_LEFT | TA_TOP, 0,
       {u"T", u"ă ", u"Ωmega 甲"}, {ANSI_CHARSET, EASTEUROPE_CHARSET, GB2312_CHARSET}, false},
      {"centred on the base line", u"甲𠀀乙", DEFAULT_CHARSET, TA_CENTER | TA_BASELINE, 0,
       {u"甲", u"乙"}, {GB2312_CHARSET, GB2312_CHARSET}, true},
      {"right-aligned", u"가나😀", DEFAULT_CHARSET, TA_RIGHT | TA_BOTTOM, 0,
       {u"가나"}, {HANGEUL_CHARSET}, true},
      {"right-aligned and turned", u"가나😀", DEFAULT_CHARSET, TA_RIGHT | TA_BOTTOM, 900,
       {u"가나"}, {HANGEUL_CHARSET}, true},
      {"held by the font's set: one record", u"Café 5€", ANSI_CHARSET, TA_LEFT | TA_TOP, 0,
       {u"Café 5€"}, {ANSI_CHARSET}, false},
      // The default set is the reader's own page (GBK only on a Chinese system): Chinese goes in
      // a record that names GBK's set, ASCII stays in the font.
      {"Chinese in a font of the default set", u"ab甲方", DEFAULT_CHARSET, TA_LEFT | TA_TOP, 0,
       {u"ab", u"甲方"}, {DEFAULT_CHARSET, GB2312_CHARSET}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile emf;
    emf.SetWidth(160);
    emf.SetHeight(160);
    {
      TMetafileCanvas mc(&emf, nullptr);
      mc.Brush()->SetColor(clWhite);
      mc.FillRect(Rect(0, 0, 160, 160));
      mc.Font()->SetHeight(-14);
      mc.Font()->SetCharset(c.charset);
      mc.Font()->SetOrientation(c.escapement);
      mc.Font()->SetColor(clBlack);
      mc.Brush()->SetStyle(bsClear);
      mc.SetTextAlign(c.align);
      mc.TextOut(80, 80, c.text);
    }
    TMetafile wmf;
    wmf.Assign(&emf);
    wmf.SetEnhanced(false);
    WmfFunctions(wmf.Bytes());
    const TWmfText seen = ReadWmfText(wmf.Bytes());
    EXPECT_EQ(seen.Texts, c.texts);
    EXPECT_EQ(seen.Charsets, c.charsets);
    EXPECT_EQ(seen.Polygons > 0, c.glyphs);
    // The program's own player reads each piece in its set's page: played into an EMF, the pieces.
    TMetafile played;
    played.Assign(&wmf);
    played.SetEnhanced(true);
    EXPECT_EQ(EmfTexts(played.Bytes()), c.texts);
    if (c.escapement) {
      // Turned a quarter to the left, the text runs up to the reference point: its first piece
      // starts the three letters' advances (14 each) below it.
      ASSERT_EQ(seen.Places.size(), 1u);
      EXPECT_EQ(seen.Places[0].X, 80);
      EXPECT_EQ(seen.Places[0].Y, 80 + 3 * 14);
      continue;  // fixed-metrics glyphs are not turned: no pixels to compare
    }
    // Played, the same pixels as the EMF (every letter a box of fixed-metrics fonts, each where
    // the EMF has it).
    TMemorySurface a(160, 160), b(160, 160);
    TCanvas ca(&a), cb(&b);
    ca.Draw(0, 0, &emf);
    cb.Draw(0, 0, &wmf);
    Integer differ = 0, inked = 0;
    for (Integer y = 0; y < 160; ++y)
      for (Integer x = 0; x < 160; ++x) {
        if (a.ScanLine(y)[x] != b.ScanLine(y)[x]) ++differ;
        if (PixelToColor(a.ScanLine(y)[x]) == clBlack) ++inked;
      }
    EXPECT_GT(inked, 100);
    EXPECT_LE(differ, inked / 50) << inked;
  }
  SetFixedMetricsFonts(false);
}

// LibreOffice reads the pieces as the letters they are: the metafile in an RTF picture, printed
// to PDF, whose text layer holds the letters of every piece.
TEST(Pictures, WindowsMetafileTextPiecesReadWholeInLibreOffice) {
  using namespace kx::test;
  if (!SofficeAvailable() || std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  SetFixedMetricsFonts(true);
  TMetafile emf;
  emf.SetWidth(300);
  emf.SetHeight(80);
  {
    TMetafileCanvas mc(&emf, nullptr);
    mc.Font()->SetHeight(-20);
    mc.Font()->SetColor(clBlack);
    mc.Brush()->SetStyle(bsClear);
    mc.Font()->SetName("宋体");
    mc.TextOut(10, 10, WideString(u"ab레이어😀cd"));
    mc.Font()->SetName("Arial");
    mc.Font()->SetCharset(ANSI_CHARSET);
    mc.TextOut(10, 45, WideString(u"Tă Ωmega 甲"));
    mc.Font()->SetName("宋体");
    mc.Font()->SetCharset(DEFAULT_CHARSET);
    mc.TextOut(150, 45, WideString(u"甲方乙"));
  }
  SetFixedMetricsFonts(false);
  const std::string wmf = EmfToWmf(emf.Bytes());
  ASSERT_GT(wmf.size(), 22u);
  std::string hex;
  for (size_t i = 22; i < wmf.size(); ++i) {
    hex += "0123456789abcdef"[Byte(wmf[i]) >> 4];
    hex += "0123456789abcdef"[wmf[i] & 15];
  }
  TempDir dir;
  WriteAll(dir / "pic.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0{\\pict\\wmetafile8\\picw7937\\pich2117"
                            "\\picwgoal4500\\pichgoal1200 " + hex + "}\\par}");
  ASSERT_TRUE(Soffice(dir, "--convert-to pdf pic.rtf"));
  ASSERT_EQ(std::system(("pdftotext '" + (dir / "pic.pdf") + "' '" + (dir / "pic.txt") + "'").c_str()), 0);
  std::string text;
  for (char ch : ReadAll(dir / "pic.txt"))
    if (!std::isspace(static_cast<unsigned char>(ch))) text += ch;
  for (const char* piece : {"ab레이어", "cd", "Tă", "Ωmega甲", "甲方乙"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
}

// A picture beyond the bounds of the graphic classes is kept, scaled down within them: a JPEG
// picture decoded at the largest eighth of its size that fits (its file kept as it was), a PNG
// picture read row by row into the means of squares of its pixels. One that cannot be brought
// within them (a progressive or arithmetic-coded JPEG, an interlaced PNG, whose passes need the
// whole picture; a side beyond twice the bound) is refused with its size, as is a bitmap beyond
// them.
TEST(Pictures, PicturesBeyondTheBoundsAreKeptScaledDownOrRefusedWithTheirSize) {
  using kx::test::LargeJpeg;
  using kx::test::LargePng;
  const Integer wide = MaxGraphicDimension + 7232;  // 40000 pixels
  // Red on the left half, blue on the right.
  const std::string jpeg = LargeJpeg(wide, 16, [&](Integer x, Integer) { return x < wide / 2 ? 0xFFFF0000u : 0xFF0000FFu; });
  TJPEGImage photo;
  TMemoryStream jpegIn(jpeg);
  ASSERT_NO_THROW(photo.LoadFromStream(jpegIn));
  EXPECT_EQ(photo.GetWidth(), 30000);  // six eighths
  EXPECT_EQ(photo.GetHeight(), 12);
  EXPECT_TRUE(Near(PixelToColor(photo.Pixels()->ScanLine(6)[100]), clRed, 8));
  EXPECT_TRUE(Near(PixelToColor(photo.Pixels()->ScanLine(6)[29900]), clBlue, 8));
  EXPECT_EQ(Save(photo), jpeg);  // the photo itself is stored

  // Columns of opaque red and, between them, blue that is opaque in the lower rows only.
  const uint32_t odd = MaxGraphicDimension + 1;
  const std::string png = LargePng(odd, 64, [](uint32_t x, uint32_t y) {
    return x % 2 == 0 ? 0xFFFF0000u : y < 32 ? 0x000000FFu : 0xFF0000FFu;
  });
  TPNGObject wide2;
  TMemoryStream pngIn(png);
  ASSERT_NO_THROW(wide2.LoadFromStream(pngIn));
  EXPECT_EQ(wide2.GetWidth(), Integer(odd / 2 + 1));
  EXPECT_EQ(wide2.GetHeight(), 32);
  EXPECT_EQ(wide2.Pixels()->ScanLine(0)[10], 0x7FFF0000u);    // half covered, by red alone
  EXPECT_EQ(wide2.Pixels()->ScanLine(20)[10], 0xFF7F007Fu);   // red and blue
  EXPECT_EQ(wide2.Pixels()->ScanLine(20)[odd / 2], 0xFFFF0000u);  // the last column alone
  EXPECT_EQ(Save(wide2), png);

  struct Refused {
    const char* Class;
    std::string Bytes;
    Int64 Width, Height;
  };
  // The same picture said to be progressive (held whole while decoded) or arithmetic-coded
  // (whose data may state any number of blocks): it is not decoded scaled.
  const auto marked = [&](const char* frame) {
    std::string bytes = jpeg;
    const size_t at = bytes.find("\xFF\xC0");
    if (at != std::string::npos) bytes.replace(at, 2, frame, 2);
    return bytes;
  };
  const auto red = [](uint32_t, uint32_t) { return 0xFFFF0000u; };
  const Refused refused[] = {
      {"TJPEGImage", marked("\xFF\xC2"), wide, 16},
      {"TJPEGImage", marked("\xFF\xC9"), wide, 16},
      {"TPNGObject", LargePng(odd, 8, red, true), odd, 8},
      {"TPNGObject", LargePng(2 * MaxGraphicDimension + 1, 2, red), 2 * MaxGraphicDimension + 1, 2},
      {"TBitmap", BmpHeader(odd, 1, 24) + std::string(odd * 3 + 4, '\0'), odd, 1},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Class);
    auto g = CreateGraphic(c.Class);
    TMemoryStream in(c.Bytes);
    try {
      g->LoadFromStream(in);
      ADD_FAILURE() << "accepted";
    } catch (const EGraphicTooLarge& e) {
      EXPECT_EQ(e.Width, c.Width);
      EXPECT_EQ(e.Height, c.Height);
    }
    EXPECT_TRUE(g->Empty());
  }
}

TEST(ImageLists, AddDrawTransparentAndBlended) {
  TImageList il(4, 4);
  TBitmap strip(8, 4);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 4, 4));
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(Rect(4, 0, 8, 4));
  strip.Canvas()->SetPixel(5, 1, clBlue);
  EXPECT_EQ(il.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(il.GetCount(), 2);
  TMemorySurface s(10, 10);
  TCanvas c(&s);
  il.Draw(&c, 0, 0, 0);
  il.Draw(&c, 5, 5, 1);
  EXPECT_EQ(PixelToColor(s.ScanLine(2)[2]), clRed);
  EXPECT_EQ(PixelToColor(s.ScanLine(5)[5]), clWhite);  // transparent
  EXPECT_EQ(PixelToColor(s.ScanLine(6)[6]), clBlue);
  il.DrawingStyle = dsSelected;
  il.BlendColor = clBlue;
  il.Draw(&c, 0, 0, 0);
  EXPECT_EQ(PixelToColor(s.ScanLine(2)[2]), TColor(0x7F007F));
  il.SetWidth(8);
  EXPECT_EQ(il.GetCount(), 0);
}

TEST(DeviceCaps, PrinterAndScreenSurfaces) {
  TMemorySurface page(4800, 6600);
  page.SetDevice(600, 600, true);
  TCanvas printer(&page);
  EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 600);
  EXPECT_EQ(printer.GetDeviceCaps(HORZSIZE), 203);  // 8 inches in millimetres
  EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 4800);
  TMemorySurface screen(10, 10);
  TCanvas sc(&screen);
  EXPECT_EQ(sc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(sc.GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(sc.GetDeviceCaps(PHYSICALWIDTH), 0);
}

TEST(Pictures, DeterministicMutationsDoNotCrash) {
  static const char* const kFiles[][2] = {
      {"\x00", "rgb24.bmp"}, {"\x00", "pal4.bmp"}, {"\x00", "rle8.bmp"}, {"\x00", "mono.bmp"}, {"\x00", "rgb32.bmp"},
      {"\x01", "pic.png"},   {"\x01", "inter.png"}, {"\x01", "pal.png"}, {"\x01", "alpha.png"}, {"\x02", "pic.jpg"},
      {"\x03", "pic.gif"},   {"\x04", "pic.ico"},   {"\x05", "pic.wmf"}, {"\x05", "pic.emf"}};
  std::vector<std::string> seeds;
  for (auto& f : kFiles) seeds.push_back(std::string(1, f[0][0]) + ReadFile(Fixture(f[1])));
  // A recorded EMF with text (letters GBK lacks among it) and a picture as one more seed.
  TMetafile mf;
  mf.SetWidth(20);
  mf.SetHeight(20);
  {
    TMetafileCanvas mc(&mf, nullptr);
    mc.Ellipse(0, 0, 10, 10);
    mc.TextOut(1, 1, WideString(u"x레😀"));  // in pieces in a Windows metafile
    TBitmap b(2, 2);
    mc.Draw(3, 3, &b);
  }
  seeds.push_back("\x05" + mf.Bytes());
  kx::test::RunFuzzMutations(seeds, 3000, kx::test::FuzzTarget(&LLVMFuzzerTestOneInput));
  kx::test::RunFuzzCorpus("pictures", kx::test::FuzzTarget(&LLVMFuzzerTestOneInput));
}

#include "platform/graphics/Printer.h"

TEST(PrinterPages, PagesAreDrawnAtThePrinterResolutionAndHandedOver) {
  auto rec = std::make_shared<TRecordingPrintBackend>();
  rec->Dpi = 100;
  SetPrintBackend(rec);
  TPrinter p;
  p.Settings.PaperCode = 11;  // A5: 148 x 210 mm
  p.Settings.Title = "合同";
  EXPECT_EQ(p.GetPrinterIndex(), 0);
  EXPECT_EQ(p.PageWidth(), 582 - 50);   // 148 mm at 100 per inch less two quarter-inch margins
  EXPECT_EQ(p.PageHeight(), 826 - 50);
  EXPECT_EQ(p.Canvas()->GetDeviceCaps(LOGPIXELSX), 100);
  p.BeginDoc();
  TCanvas* c = p.Canvas();
  EXPECT_EQ(c->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(c->GetDeviceCaps(PHYSICALWIDTH), 582);
  EXPECT_EQ(c->GetDeviceCaps(PHYSICALOFFSETX), 25);
  EXPECT_EQ(c->GetDeviceCaps(HORZRES), 532);
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 10, 10));
  p.NewPage();
  EXPECT_EQ(p.PageNumber(), 2);
  p.Canvas()->Brush()->SetColor(clBlue);
  p.Canvas()->FillRect(Rect(0, 0, 10, 10));
  p.EndDoc();
  ASSERT_EQ(rec->Pages.size(), 2u);
  EXPECT_EQ(PixelToColor(rec->Pages[0]->ScanLine(5)[5]), clRed);
  EXPECT_EQ(PixelToColor(rec->Pages[1]->ScanLine(5)[5]), clBlue);
  EXPECT_EQ(rec->Jobs, std::vector<std::string>{"合同"});
  p.SetOrientation(poLandscape);
  EXPECT_EQ(p.PageWidth(), 826 - 50);
  EXPECT_THROW(p.NewPage(), EInvalidOperation);
  SetPrintBackend(nullptr);
  EXPECT_THROW(p.BeginDoc(), EInvalidOperation);
}

using test::QuartersJpeg;

// A phone photo taken upright (Exif orientation 6 or 8) or upside down (3), or mirrored, stands as
// it was taken once read, in either byte order of its Exif block, and reports the size it then
// has; the quarter that the camera stored top-left goes where the orientation says. A photo
// without the block, or with a damaged one, stays as stored. Where ImageMagick is installed, its
// own turning of the same file is the oracle.
TEST(Pictures, AJpegStandsAsTheCameraRecordedIt) {
  const Integer w = 64, h = 32;
  // Where each stored quarter's centre lands, as quarters of the turned picture: (right, below).
  struct Case {
    int Orientation;
    std::pair<int, int> Red, Green, Blue;
  };
  const Case cases[] = {{1, {0, 0}, {1, 0}, {0, 1}}, {2, {1, 0}, {0, 0}, {1, 1}}, {3, {1, 1}, {0, 1}, {1, 0}},
                        {4, {0, 1}, {1, 1}, {0, 0}}, {5, {0, 0}, {0, 1}, {1, 0}}, {6, {1, 0}, {1, 1}, {0, 0}},
                        {7, {1, 1}, {1, 0}, {0, 1}}, {8, {0, 1}, {0, 0}, {1, 1}}};
  const bool oracle = std::system("command -v convert >/dev/null 2>&1") == 0;
  for (const Case& c : cases)
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Orientation) + (bigEndian ? " MM" : " II"));
      const std::string jpg = QuartersJpeg(w, h, c.Orientation, bigEndian);
      TMemorySurface out;
      TSize file{};
      DecodeJpeg(jpg, out, &file);
      const bool turned = c.Orientation >= 5;
      ASSERT_EQ(out.Width(), turned ? h : w);
      ASSERT_EQ(out.Height(), turned ? w : h);
      EXPECT_EQ(file.cx, out.Width());
      EXPECT_EQ(file.cy, out.Height());
      auto at = [&](std::pair<int, int> q) {
        return TColor(out.ScanLine(out.Height() / 4 + q.second * out.Height() / 2)[out.Width() / 4 + q.first * out.Width() / 2] & 0xFFFFFF);
      };
      EXPECT_TRUE(Near(at(c.Red), TColor(0xFF0000), 40));
      EXPECT_TRUE(Near(at(c.Green), TColor(0x00FF00), 40));
      EXPECT_TRUE(Near(at(c.Blue), TColor(0x0000FF), 40));
      if (!oracle || bigEndian) continue;
      const std::string in = ::testing::TempDir() + "exif.jpg", ppm = ::testing::TempDir() + "exif.ppm";
      std::ofstream(in, std::ios::binary) << jpg;
      ASSERT_EQ(std::system(("convert '" + in + "' -auto-orient '" + ppm + "'").c_str()), 0);
      std::string p = ReadFile(ppm);
      std::istringstream head(p);
      std::string magic;
      int pw = 0, ph = 0, max = 0;
      head >> magic >> pw >> ph >> max;
      ASSERT_EQ(pw, out.Width());
      ASSERT_EQ(ph, out.Height());
      const size_t data = size_t(head.tellg()) + 1;
      for (int qx : {0, 1})
        for (int qy : {0, 1}) {
          const size_t x = size_t(pw / 4 + qx * pw / 2), y = size_t(ph / 4 + qy * ph / 2);
          const size_t o = data + (y * size_t(pw) + x) * 3;
          ASSERT_LT(o + 2, p.size());
          const TColor theirs = TColor(Byte(p[o]) << 16 | Byte(p[o + 1]) << 8 | Byte(p[o + 2]));
          EXPECT_TRUE(Near(at({qx, qy}), theirs, 40)) << qx << "," << qy;
        }
    }
  // No block, a block cut short, a block of another kind: as stored.
  const std::string plain = QuartersJpeg(w, h, 0, false), six = QuartersJpeg(w, h, 6, false);
  std::string cut = six;
  cut[4] = 0, cut[5] = 12;  // the block's length leaves out its directory
  std::string other = six;
  other[6] = 'X';
  for (const std::string* jpg : std::vector<const std::string*>{&plain, &cut, &other}) {
    TMemorySurface out;
    DecodeJpeg(*jpg, out);
    EXPECT_EQ(out.Width(), w);
    EXPECT_EQ(out.Height(), h);
  }
}
