// The leader (its shelf and text, bounds, hit test, mirror, legacy font, the multi-point tool and
// the form) and the mesh (painting calls, bounds, handles, snap and the record).
#include <cmath>

#include "FigureFixture.h"
#include "TextCatcher.h"
#include "drawing/Block.h"
#include "figures/Dimension.h"
#include "figures/PolygonMesh.h"
#include "figures/forms/DimensionForm.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

// Checks the leader and the mesh by calling them directly, and the leader also through its drawing
// tool and its property form. Figures are filled in by hand, drawn on canvases that catch text
// calls or count line calls, then measured, hit, moved and written to a record and back. The
// Leaders fixture turns fixed font metrics on for each test and restores the earlier setting
// afterwards, because the expected text widths, shelf ends and bounds are exact numbers that
// installed fonts would shift. The mesh tests measure no text and use the plain fixture.
class Leaders : public FigureFixture {
 protected:
  Leaders() : fixed_(GetFixedMetricsFonts()) { SetFixedMetricsFonts(true); }
  ~Leaders() override { SetFixedMetricsFonts(fixed_); }

 private:
  bool fixed_;
};

TEST_F(Leaders, ShelfAndTextAtTheLastPoint) {
  TDimension d(nullptr);
  EXPECT_EQ(d.KindName, Utf8ToAnsi("引出线"));
  EXPECT_EQ(d.Text, "100");
  EXPECT_EQ(d.Side, 1);
  TRect r{1, 2, 3, 4};
  d.GetBounds(r);
  EXPECT_EQ(r, Rect(1, 2, 3, 4));  // fewer than two points: the caller's rectangle
  d.Font.Height = 10;
  auto points = PointList({{0, 0}, {50, 50}});
  d.DefineFromPoints(points.get());
  EXPECT_EQ(d.TextWidth, 15);  // measured at insertion: three characters of 5
  EXPECT_EQ(d.TextHeight, 10);
  d.Pen.SetColor(clBlue);
  TTextCatcher canvas;
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  d.Draw(ctx);
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(canvas.Calls[0].X, 50);
  EXPECT_EQ(canvas.Calls[0].Y, 60);  // standing on the shelf
  EXPECT_EQ(canvas.At(60, 50), clBlue);
  EXPECT_NE(canvas.At(45, 50), clBlue);
  // The shelf ends at 50 + 15 = 65 and the margin is 0.5 + 10 = 10.5, so the edges come to -10.5,
  // -10.5, 75.5 and 60.5. Halves go to the even neighbour, which gives -10, -10, 76 and 60.
  d.GetBounds(r);
  EXPECT_EQ(r, Rect(-10, -10, 76, 60));  // shelf to 65, margin pen / 2 + text height (halves to even)

  // The mirror takes x to 200 - x, so the last point moves from 50 to 150 and the first from 0 to
  // 200. The side has to flip too, or the shelf would run right from 150 instead of left to 135.
  d.Mirror(MakeLine({100, 0}, {100, 1}), 180);  // the vertical line x = 100
  EXPECT_EQ(d.Side, 0);
  EXPECT_EQ(d.Points[1].X, 150);
  TTextCatcher left;
  ctx.Canvas = &left;
  d.Draw(ctx);
  EXPECT_EQ(left.Calls[0].X, 135);  // the text starts at the shelf's left end
  EXPECT_EQ(left.At(140, 50), clBlue);
  EXPECT_NE(left.At(155, 50), clBlue);

  // The segment now lies on x + y = 200. The point (175, 28) sums to 203, about 2.1 units away,
  // while (140, 55) is some 11 units from the segment's end.
  EXPECT_TRUE(d.HitTest({175, 28}, 1));  // within 4 of the segment
  EXPECT_FALSE(d.HitTest({140, 55}, 1));  // the text does not hit
  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Origin = {1, 1};
  // The placement goes into the points, 150 * 2 + 1 = 301, and the leader's own scale stays 1, so
  // the factor is not applied twice.
  d.ApplyPlacement(&set);
  EXPECT_EQ(d.Points[1].X, 301);
  EXPECT_EQ(d.Scale, 1);
}

// The text turns by the figure's angle; on a raster printer the other way unless the
// environment keeps its turn.
TEST_F(Leaders, TextTurnOnAPrinter) {
  TDimension d(nullptr);
  d.Font.Height = 10;
  auto points = PointList({{0, 0}, {50, 50}});
  d.DefineFromPoints(points.get());
  d.Angle = 30;
  // Escapements count tenths of a degree, so an angle of 30 gives 300 or, where the turn is
  // reversed, -300.
  EXPECT_EQ(EscapementsOnScreenAndPrinters([&](TDrawContext& ctx) { d.Draw(ctx); }),
            (std::vector<Integer>{300, -300, 300}));
}

TEST_F(Leaders, RecordLegacyFontToolAndForm) {
  TDimension d(nullptr);
  d.Points = {{1, 2}, {3, 4}, {5, 6}};
  d.Text = Utf8ToAnsi("说明");
  d.Side = 0;
  const std::string bytes = RecordBytes(d);
  TDimension back(nullptr);
  back.Points = {{9, 9}};
  ReadRecord(back, bytes);
  ASSERT_EQ(back.Points.size(), 3u);  // the old points are replaced
  EXPECT_EQ(back.Text, d.Text);
  EXPECT_EQ(RecordBytes(back), bytes);

  TMemoryStream m;
  {
    TWriter w(m);
    // The qualified call writes just the base part of the record, so the older font layout can be
    // laid down by hand after it.
    d.TCustomFigure::WriteData(w);
    w.WriteString(d.Font.Name);
    w.WriteInteger(0);
    w.WriteInteger(10);  // points
    const Byte style = 0;
    w.Write(&style, 1);
    w.WriteString("1");
    w.WriteInteger(1);
    w.WriteInteger(0);
  }
  // Both settings are globals that reading depends on. They are put back straight after the read,
  // so that the rest of this test and later ones see the usual values.
  const double saved = ReadingFileVersion;
  const Integer ppi = ScreenPixelsPerInch;
  ReadingFileVersion = 2.12;
  ScreenPixelsPerInch = 96;
  TDimension legacy(nullptr);
  ReadRecord(legacy, m.Bytes());
  ReadingFileVersion = saved;
  ScreenPixelsPerInch = ppi;
  // 10 points at 96 pixels per inch are 10 * 96 / 72 = 13.33 pixels, kept as a negative height.
  EXPECT_NEAR(legacy.Font.Height, -13.333333, 1e-5);

  UseTool("TDimension");
  Click(20, 20);
  Click(60, 60);
  Click(90, 60);
  // The right click ends the figure and adds no point of its own: three left clicks, three points.
  RightClick(90, 60);
  ASSERT_EQ(FigureCount(), 1);
  auto* f = dynamic_cast<TDimension*>(Figure(0));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Points.size(), 3u);
  EXPECT_EQ(f->Points[2].X, 90);

  // The script has to be queued before ShowProperties, which runs it against the open form.
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Dimension&>(form);
    EXPECT_EQ(p.GetCaption(), "定义引出线属性");
    EXPECT_EQ(p.E_Text->GetText(), "100");
    EXPECT_EQ(p.RG_TextAlign->GetItemIndex(), 1);
    p.E_Text->SetText("A-1");
    p.RG_TextAlign->SetItemIndex(0);
    p.E_LineWidth->SetText("x");  // the text stays taken; side, font and layer do not
    return Integer(mrOk);
  });
  const Integer undo = doc->GetUndoCount();
  f->ShowProperties(view.get());
  EXPECT_EQ(f->Text, "A-1");
  EXPECT_EQ(f->Side, 1);
  // The form was taken only in part, yet it still makes exactly one undo step.
  EXPECT_EQ(doc->GetUndoCount(), undo + 1);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Dimension&>(form);
    p.RG_TextAlign->SetItemIndex(0);
    p.E_LineWidth->SetText("2");
    return Integer(mrOk);
  });
  f->ShowProperties(view.get());
  EXPECT_EQ(f->Side, 0);
  EXPECT_EQ(f->Pen.GetWidth(), 2);
}

// Counts the polylines, polygons and single lines a paint makes.
struct TCallCounter : TCatcherSurface, TCanvas {
  // Bases are built in the order listed, so TCatcherSurface must stay ahead of TCanvas, which is
  // handed the surface's address.
  TCallCounter() : TCanvas(&surface) {}
  // Points adds up the vertices of polylines and polygons; single lines do not count towards it.
  Integer Polylines = 0, Polygons = 0, Lines = 0, Points = 0;
  void Polyline(const TPoint* pts, Integer count) override {
    ++Polylines;
    Points += count;
    TCanvas::Polyline(pts, count);
  }
  void Polygon(const TPoint* pts, Integer count) override {
    ++Polygons;
    Points += count;
    TCanvas::Polygon(pts, count);
  }
  void LineTo(Integer x, Integer y) override {
    ++Lines;
    TCanvas::LineTo(x, y);
  }
};

using Meshes = FigureFixture;

TEST_F(Meshes, PaintsRowsAndColumns) {
  TPolygonMesh m(nullptr);
  EXPECT_EQ(m.KindName, Utf8ToAnsi("三维网格"));
  // The rectangle starts out non-zero to show that an empty mesh overwrites it, where a leader
  // without enough points leaves it alone.
  TRect r{1, 1, 2, 2};
  m.GetBounds(r);
  EXPECT_EQ(r, Rect(0, 0, 0, 0));
  TDrawContext ctx;
  TCallCounter empty;
  ctx.Canvas = &empty;
  m.Paint(ctx);
  EXPECT_EQ(empty.Polylines + empty.Polygons + empty.Lines, 0);

  m.Rows = 2;
  m.Columns = 3;
  // The points run row by row, so row r, column c is at r * Columns + c; (10, 12) is index 4.
  m.Points = {{0, 0}, {10, 0}, {20, 0}, {0, 10}, {10, 12}, {20, 10}};
  TCallCounter open;
  ctx.Canvas = &open;
  m.Paint(ctx);
  // Each row is one polyline, 2 * 3 = 6 points, and each of the three columns needs one line
  // between its two rows. Closing turns the rows into polygons and gives each column a line back
  // to its start, 3 * 2 = 6.
  EXPECT_EQ(open.Polylines, 2);
  EXPECT_EQ(open.Points, 6);
  EXPECT_EQ(open.Lines, 3);
  m.RowsClosed = true;
  m.ColumnsClosed = true;
  TCallCounter closed;
  ctx.Canvas = &closed;
  m.Paint(ctx);
  EXPECT_EQ(closed.Polygons, 2);
  EXPECT_EQ(closed.Lines, 6);

  m.GetBounds(r);
  EXPECT_EQ(r, Rect(0, 0, 20, 12));
  // (5, 5) is 5 units from the nearest grid line and still hits, while (25, 5) is outside the
  // bounds.
  EXPECT_TRUE(m.HitTest({5, 5}, 1));
  EXPECT_FALSE(m.HitTest({25, 5}, 1));
  EXPECT_EQ(m.GetHandleCount(), 6);
  // Handles count from 1, so handle 5 moves Points[4].
  m.MoveHandle(5, Point(11, 13), nullptr);
  EXPECT_EQ(m.Points[4].Y, 13);
  TFloatPoint at;
  Byte kind = 0;
  // The last argument is a mask of the snap kinds wanted. 0x24 lacks bit 2, so the vertex at (11,
  // 13) is offered only by the second call.
  EXPECT_FALSE(m.Snap(at, kind, nullptr, Point(11, 12), 0x24));
  EXPECT_TRUE(m.Snap(at, kind, nullptr, Point(11, 12), 2));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(at.Y, 13);

  const std::string bytes = RecordBytes(m);
  TPolygonMesh back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_TRUE(back.RowsClosed);
  EXPECT_TRUE(back.ColumnsClosed);
  EXPECT_EQ(back.Points.size(), 6u);
  EXPECT_EQ(RecordBytes(back), bytes);
  std::unique_ptr<TDocItem> copy(back.Clone());
  EXPECT_EQ(RecordBytes(*dynamic_cast<TPolygonMesh*>(copy.get())), bytes);

  std::string damaged = bytes;
  damaged.resize(damaged.size() - 5);  // the last value cut short
  TPolygonMesh cut(nullptr);
  TMemoryStream s(damaged);
  TReader reader(s);
  EXPECT_THROW(cut.ReadData(reader), EReadError);
  // A failed read must not leave counts without their points, since painting and bounds rely on
  // the two agreeing.
  EXPECT_EQ(cut.Rows, 0);
  EXPECT_TRUE(cut.Points.empty());

  TMemoryStream negative;
  {
    TWriter w(negative);
    TPolygonMesh plain(nullptr);
    plain.TCustomFigure::WriteData(w);
    // A negative count cannot size a point list, so it has to end in a read error.
    w.WriteInteger(-2);
    w.WriteInteger(3);
    w.WriteBoolean(false);
    w.WriteBoolean(false);
  }
  TMemoryStream again(negative.Bytes());
  TReader r2(again);
  EXPECT_THROW(cut.ReadData(r2), EReadError);
}

}  // namespace
}  // namespace kx::test
