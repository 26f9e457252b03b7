// The OLE figure (its data block kept as bytes) and the picture figure: records, the data block
// and the binary picture record, handles, snap, painting, the drawing stream, and their forms.
#include <cstdio>
#include <filesystem>

#include "FigureFixture.h"
#include "figures/Ole.h"
#include "figures/Picture.h"
#include "figures/Rect.h"
#include "figures/forms/FrameForms.h"
#include "drawing/view/KxCAD.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/OlePresentation.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using FrameKinds = FigureFixture;

std::string U32(Cardinal v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Block(Cardinal signature, Cardinal aspect, const std::string& image) {
  return U32(signature) + U32(aspect) + U32(Cardinal(image.size())) + image;
}

// The record of an OLE figure of size 20 x 10 at (1, 2) with HasObject and Tail after it.
std::string OleRecord(bool hasObject, const std::string& tail) {
  TTxOle f(nullptr);
  f.X = 1, f.Y = 2, f.Width = 20, f.Height = 10;
  std::string bytes = RecordBytes(f);
  bytes.back() = hasObject ? '\x09' : '\x08';
  return bytes + tail;
}

// Sets the drawing file version while it lives.
struct TVersion {
  explicit TVersion(double v) { ReadingFileVersion = v; }
  ~TVersion() { ReadingFileVersion = 3.01; }
};

TEST_F(FrameKinds, OleBlockIsKeptAndWrittenBackUnchanged) {
  TTxOle empty(nullptr);
  ReadRecord(empty, OleRecord(false, ""));
  EXPECT_FALSE(empty.HasObject);
  EXPECT_EQ(empty.Width, 20);
  EXPECT_EQ(RecordBytes(empty), OleRecord(false, ""));
  EXPECT_EQ(empty.KindName, Utf8ToAnsi("Ole对象"));

  // An icon-aspect block whose image is no loadable storage: kept as it is, aspect and all.
  const std::string block = Block(0x434F4442, 4, "not a compound file\x00\x01"s);
  TTxOle kept(nullptr);
  ReadRecord(kept, OleRecord(true, block));
  ASSERT_TRUE(kept.HasObject);
  EXPECT_EQ(kept.Container->DrawAspect, 4u);
  EXPECT_EQ(RecordBytes(kept), OleRecord(true, block));
  std::unique_ptr<TDocItem> copy(kept.Clone());
  auto* c = dynamic_cast<TTxOle*>(copy.get());
  ASSERT_TRUE(c->HasObject);
  EXPECT_NE(c->Container.get(), kept.Container.get());  // its own copy
  EXPECT_EQ(RecordBytes(*c), RecordBytes(kept));

  // A wrong signature: refused after the header, the figure reads as an empty frame.
  TMemoryStream m(OleRecord(true, Block(0x12345678, 1, "abcd")));
  TTxOle bad(nullptr);
  {
    TReader r(m);
    bad.ReadData(r);
  }
  EXPECT_FALSE(bad.HasObject);
  EXPECT_EQ(m.Remaining(), 4);  // the image stays unread
  // A block longer than its data: the figure survives without an object.
  std::string truncated = OleRecord(true, Block(0x434F4442, 1, "abcdef"));
  truncated.resize(truncated.size() - 3);
  TTxOle cut(nullptr);
  ReadRecord(cut, truncated);
  EXPECT_FALSE(cut.HasObject);
  TMyOleContainer none;
  TMemoryStream out;
  TWriter w(out);
  EXPECT_THROW(none.SaveToWriter(w), EOleError);
}

TEST_F(FrameKinds, OleLegacyFrameByteHandlesAndSnap) {
  {
    TVersion v(1.0);
    TTxOle legacy(nullptr);
    std::string bytes = OleRecord(false, "");
    bytes.insert(bytes.size() - 1, "\x02");  // the frame byte, bit 0 clear
    ReadRecord(legacy, bytes);
    EXPECT_EQ(legacy.Pen.GetStyle(), psClear);
    ReadingFileVersion = 3.01;
    EXPECT_EQ(RecordBytes(legacy).size(), OleRecord(false, "").size());  // the frame byte is not written
  }
  TTxOle* f = Add(new TTxOle(nullptr));
  f->X = 10, f->Y = 20, f->Width = 40, f->Height = 20;
  f->Changed();
  f->MoveHandle(4, Point(5, 30), nullptr);  // left of the left side: nothing
  f->MoveHandle(6, Point(30, 10), nullptr);  // below the bottom: nothing
  EXPECT_EQ(f->Width, 40);
  EXPECT_EQ(f->Height, 20);
  f->MoveHandle(1, Point(20, 25), nullptr);
  EXPECT_EQ(f->X, 20);
  EXPECT_EQ(f->Width, 30);
  EXPECT_EQ(f->Height, 15);
  TFloatPoint at;
  Byte kind = 0;
  ASSERT_TRUE(f->Snap(at, kind, view.get(), Point(49, 39), 2));
  EXPECT_EQ(at.X, 50);
  EXPECT_EQ(at.Y, 40);
  f->Pen.SetStyle(psClear);  // a hidden frame offers no snap but is hit anywhere inside
  EXPECT_FALSE(f->Snap(at, kind, view.get(), Point(49, 39), 2));
  EXPECT_TRUE(f->HitTest({35, 30}, 1));

  TTxOle scaled(nullptr);
  scaled.Scale = 2;
  scaled.MoveHandle(5, Point(10, 6), nullptr);
  EXPECT_EQ(scaled.Width, 5);
  EXPECT_EQ(scaled.Height, 3);
  TPoint h;
  scaled.GetHandle(5, h);
  EXPECT_EQ(h, Point(10, 6));
}

TEST_F(FrameKinds, OleInTheDrawingStreamAndPainted) {
  TTxProjectFile file(nullptr);
  file.GetTxProject()->GetTxSpaces()->AddNew();
  TFiguresDoc* d = file.GetTxProject()->GetTxSpaces()->Document(0);
  auto* ole = new TTxOle(nullptr);
  ole->Container = std::make_unique<TMyOleContainer>();
  ole->Container->Image = "image bytes";
  ole->Container->HasObject = true;
  ole->HasObject = true;
  d->InsertItem(ole, Point(0, 0), nullptr);
  auto* after = new TmyRectangle(nullptr);
  after->Width = 7;
  d->InsertItem(after, Point(0, 0), nullptr);
  TMemoryStream out;
  WriteProjectStream(out, &file);
  TTxProjectFile back(nullptr);
  TMemoryStream in(out.Bytes());
  ReadProjectStream(in, &back);
  TTxCollectFigure* list = back.GetTxProject()->GetTxSpaces()->Document(0)->Page->CurrentList;
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(list->GetItem(0))->Width, 7);  // read on after the block
  auto* o = dynamic_cast<TTxOle*>(list->GetItem(1));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Container->Image, "image bytes");

  TTxOle* shown = Add(new TTxOle(nullptr));
  shown->X = 20, shown->Y = 20, shown->Width = 60, shown->Height = 40;
  shown->Pen.SetColor(clRed);
  shown->Changed();
  Paint();
  EXPECT_EQ(Pixel(20, 40), clRed);
  EXPECT_EQ(Pixel(50, 40), clWhite);
}

// An OLE figure of 60 x 40 at (20, 20) holding the compound file Image.
TTxOle* NewOle(const std::string& image) {
  auto* f = new TTxOle(nullptr);
  f->X = 20, f->Y = 20, f->Width = 60, f->Height = 40;
  f->Pen.SetColor(clRed);
  f->Container = std::make_unique<TMyOleContainer>();
  f->Container->Image = image;
  f->Container->HasObject = true;
  f->HasObject = true;
  return f;
}

// A picture of two bands, green above blue, as a Windows metafile (records only), an enhanced
// metafile and a DIB.
std::string BandsEmf() {
  TMetafile m;
  {
    TMetafileCanvas c(&m, nullptr);
    c.Brush()->SetColor(clGreen);
    c.FillRect(Rect(0, 0, 60, 20));
    c.Brush()->SetColor(clBlue);
    c.FillRect(Rect(0, 20, 60, 40));
  }
  return m.Bytes();
}
std::string BandsWmfRecords() { return EmfToWmf(BandsEmf()).substr(22); }
std::string BandsDib() {
  auto b = std::make_unique<TBitmap>(6, 4);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clGreen);
  c->FillRect(Rect(0, 0, 6, 2));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 2, 6, 4));
  return b->SaveToBytes().substr(14);
}
std::string Presentation(Cardinal format, Cardinal aspect, const std::string& data) {
  return TCompoundFileWriter::Build("\x02OlePres000", MakeOlePresentationStream(format, aspect, 1587, 1058, data));
}

TEST_F(FrameKinds, OlePaintsThePresentationItsCompoundFileKeeps) {
  struct TCase {
    const char* What;
    std::string Image;
    bool Shown;
  };
  const TCase cases[] = {
      {"metafile picture", Presentation(3, 1, BandsWmfRecords()), true},
      {"enhanced metafile", Presentation(14, 1, BandsEmf()), true},
      {"device-independent bitmap", Presentation(8, 1, BandsDib()), true},
      {"object kept as a picture", TCompoundFileWriter::Build("CONTENTS", BandsEmf()), true},
      {"icon aspect only", Presentation(8, 4, BandsDib()), false},
      {"presentation cut short", Presentation(8, 1, BandsDib()).substr(0, 1536), false},
      {"damaged picture", Presentation(8, 1, "\x28\0\0\0"s + std::string(12, '\xFF')), false},
      {"no compound file", "image bytes", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    doc = std::make_unique<TFiguresDoc>(nullptr);
    doc->Page->Width = 200;
    doc->Page->Height = 100;
    view->SetDocument(doc.get());
    TTxOle* f = Add(NewOle(c.Image));
    Paint();
    EXPECT_EQ(Pixel(20, 40), clRed);  // the frame, shown or not
    if (c.Shown) {
      EXPECT_EQ(Pixel(50, 50), clGreen);  // upright: the picture's top band at the top
      EXPECT_EQ(Pixel(50, 30), clBlue);
    } else {
      EXPECT_EQ(Pixel(50, 50), clWhite);
      EXPECT_EQ(Pixel(50, 30), clWhite);
    }
    // The block goes back as it came, whatever was painted from it.
    TTxOle back(nullptr);
    ReadRecord(back, RecordBytes(*f));
    ASSERT_TRUE(back.HasObject);
    EXPECT_EQ(back.Container->Image, c.Image);
  }
}

TEST_F(FrameKinds, OleForm) {
  TTxOle* f = Add(new TTxOle(nullptr));
  f->Width = 20, f->Height = 10;
  view->Select(f, false);
  RunForm<TP_Ole>(f, [](TP_Ole& form) {
    EXPECT_EQ(form.GetCaption(), "定义Ole对象属性");
    EXPECT_EQ(form.Button1, nullptr);  // the layer is its only common control
    EXPECT_EQ(form.E_Width->GetText(), "20.000");
    EXPECT_TRUE(form.CK_Frame->GetChecked());
    form.CK_Frame->SetChecked(false);
    form.E_Width->SetText("-4");  // taken as typed
    form.E_Height->SetText("tall");
    return Integer(mrOk);
  });
  EXPECT_EQ(f->Width, -4);
  EXPECT_EQ(f->Height, 10);
  EXPECT_EQ(f->Pen.GetStyle(), psSolid);  // after the bad height: the frame box was not reached
  RunForm<TP_Ole>(f, [](TP_Ole& form) {
    form.CK_Frame->SetChecked(false);
    return Integer(mrOk);
  });
  EXPECT_EQ(f->Pen.GetStyle(), psClear);
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

// ---- picture ----

std::unique_ptr<TBitmap> TwoBands(Integer w, Integer h) {
  auto b = std::make_unique<TBitmap>(w, h);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, w, h / 2));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, h / 2, w, h));
  return b;
}

TTxPicture* NewPicture(double x, double y, double w, double h, TGraphic* g = nullptr) {
  auto* p = new TTxPicture(nullptr);
  p->X = x, p->Y = y, p->Width = w, p->Height = h;
  if (g) {
    p->Picture = std::make_unique<TPicture>();
    p->Picture->SetGraphic(g);
  }
  return p;
}

TEST_F(FrameKinds, PictureRecordsAndVersions) {
  std::unique_ptr<TTxPicture> p(NewPicture(1, 2, 30, 40));
  p->KeepAspect = true;
  const std::string bytes = RecordBytes(*p);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x09\x09");  // stretch, keep aspect
  TTxPicture back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_TRUE(back.KeepAspect);
  {
    TVersion v(3);
    TTxPicture old(nullptr);
    ReadRecord(old, bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(old.KeepAspect);
  }
  // The binary record: tag, size, the graphic's file image; none gives eight zero bytes.
  TMemoryStream none;
  p->WriteBinary(none);
  EXPECT_EQ(none.Bytes(), std::string(8, '\0'));
  auto bands = TwoBands(4, 2);
  std::unique_ptr<TTxPicture> q(NewPicture(0, 0, 10, 10, bands.get()));
  TMemoryStream bin;
  q->WriteBinary(bin);
  EXPECT_EQ(bin.Bytes().substr(0, 4), U32(1));
  EXPECT_EQ(bin.Bytes().substr(8, 2), "BM");
  TTxPicture qb(nullptr);
  TMemoryStream in(bin.Bytes());
  qb.ReadBinary(in);
  ASSERT_NE(qb.Graphic(), nullptr);
  EXPECT_EQ(qb.Graphic()->GetWidth(), 4);
  TMemoryStream again;
  qb.WriteBinary(again);
  EXPECT_EQ(again.Bytes(), bin.Bytes());
  // An unknown tag: the image's own first bytes name the class.
  std::string foreign = bin.Bytes();
  foreign.replace(0, 4, U32(77));
  TTxPicture qf(nullptr);
  TMemoryStream fin(foreign);
  qf.ReadBinary(fin);
  ASSERT_NE(qf.Graphic(), nullptr);
  EXPECT_STREQ(qf.Graphic()->ClassName(), "TBitmap");
  // A size beyond the data is refused before anything is allocated.
  TMemoryStream shortIn(U32(1) + U32(0x7FFFFFFF) + "BM");
  EXPECT_THROW(qf.ReadBinary(shortIn), EReadError);
}

TEST_F(FrameKinds, PictureHandlesStretchAndKeepAspect) {
  std::unique_ptr<TTxPicture> p(NewPicture(0, 0, 100, 50));
  p->KeepAspect = true;
  p->MoveHandle(5, Point(150, 10), nullptr);
  EXPECT_EQ(p->Scale, 2);
  EXPECT_EQ(p->X, -50);
  EXPECT_EQ(p->Y, -25);
  EXPECT_EQ(p->Width, 100);
  // Onto the centre line: no scale comes of it, the figure stays as it was (a scale of 0 would
  // divide every length afterwards).
  p->MoveHandle(5, Point(50, 10), nullptr);
  p->MoveHandle(2, Point(10, 25), nullptr);
  EXPECT_EQ(p->Scale, 2);
  EXPECT_EQ(p->X, -50);

  std::unique_ptr<TTxPicture> r(NewPicture(0, 0, 100, 50));
  r->MoveHandle(5, Point(60, 30), nullptr);
  EXPECT_EQ(r->Width, 60);
  EXPECT_EQ(r->Height, 30);
  TBitmap photo(640, 480);
  std::unique_ptr<TTxPicture> s(NewPicture(0, 0, 100, 50, &photo));
  s->SetStretch(false);
  EXPECT_EQ(s->Width, 640);
  EXPECT_EQ(s->Height, 480);
  s->MoveHandle(5, Point(10, 10), nullptr);  // frozen
  EXPECT_EQ(s->Width, 640);
  EXPECT_TRUE(s->HitTest({640, 480}, 1));  // bounds included
  EXPECT_FALSE(s->HitTest({641, 0}, 1));
  s->Mirror(MakeLine({0, 0}, {0, 1}), 180);
  EXPECT_EQ(s->X, 0);
  EXPECT_EQ(s->Angle, 180);
}

TEST_F(FrameKinds, PicturePaintsUprightAndTheToolTakesThePendingPicture) {
  auto bands = TwoBands(20, 20);
  TTxPicture* p = Add(NewPicture(50, 20, 60, 60, bands.get()));
  p->Pen.SetStyle(psClear);
  Paint();
  EXPECT_EQ(Pixel(80, 70), clRed);  // the picture's top at the frame's top
  EXPECT_EQ(Pixel(80, 30), clBlue);

  PendingPicture() = std::make_unique<TPicture>();
  PendingPicture()->SetGraphic(bands.get());
  UseTool("TTxPicture");
  Down(120, 10);
  Up(180, 90);
  Click(180, 90);
  auto* drawn = dynamic_cast<TTxPicture*>(Figure(0));
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->X, 120);
  EXPECT_EQ(drawn->Width, 60);
  ASSERT_NE(drawn->Graphic(), nullptr);
  EXPECT_EQ(PendingPicture(), nullptr);
}

TEST_F(FrameKinds, PictureFormLocksTheAspectAndSaves) {
  auto bands = TwoBands(40, 20);
  TTxPicture* p = Add(NewPicture(0, 0, 40, 20, bands.get()));
  view->Select(p, false);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kx_picture_form";
  std::filesystem::create_directories(dir);
  const std::string jpg = (dir / "a.jpg").string(), png = (dir / "a.png").string();
  for (const std::string& name : {jpg, png}) {
    services->Dialogs.DialogScripts.push_back([name](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      save.FileName = name;
      save.FilterIndex = 2;
      return true;
    });
  }
  RunForm<TP_Picture>(p, [](TP_Picture& f) {
    EXPECT_EQ(f.GetCaption(), "定义图片属性");
    EXPECT_EQ(f.Ratio, 2);
    f.CK_SameScale->SetChecked(true);
    f.E_Width->SetText("100");
    EXPECT_EQ(f.E_Height->GetText(), "50.000");
    f.E_Height->SetText("10");
    EXPECT_EQ(f.E_Width->GetText(), "20.000");
    f.TB_SaveAs->Click();
    f.TB_SaveAs->Click();
    return Integer(mrOk);
  });
  EXPECT_TRUE(std::filesystem::exists(jpg));
  EXPECT_TRUE(std::filesystem::exists(png + ".JPG"));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(p->Width, 20);
  EXPECT_EQ(p->Height, 10);
  EXPECT_TRUE(p->KeepAspect);
  RunForm<TP_Picture>(p, [](TP_Picture& f) {
    f.CK_Stretch->SetChecked(true);
    return Integer(mrOk);
  });
  EXPECT_FALSE(p->Stretch);
  EXPECT_EQ(p->Width, 40);  // the picture's own size
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

}  // namespace
}  // namespace kx::test
