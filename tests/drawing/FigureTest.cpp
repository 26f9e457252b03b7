// The figure base: the coordinate chain through nested sets, painting on an image canvas under
// rotation and scale, dash patterns, the stored record, copies, snapping and display units.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrawTestClasses.h"
#include "drawing/Environment.h"
#include "platform/graphics/RecordingCanvas.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

// Builds figures on the stack with a null owner, links them by setting OwnerSet directly, and then
// asks them for coordinates or paints them. Painting goes to a recording canvas that keeps both
// pixels and a list of calls, so a test can check what shows as well as how it was drawn. The
// stored record is checked byte by byte and then read back into new figures. SetUp registers the
// test classes before each test body runs.
class Figure : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDrawTestClasses(); }
};

// Compares with exact black, so a line in another colour counts as paper. Tests that change the
// pen colour read the pixel themselves.
bool Ink(TCanvas& c, Integer x, Integer y) { return c.GetPixel(x, y) == clBlack; }

// Paints Figure on a fresh white 200 x 200 canvas.
void PaintOn(TRecordingCanvas& canvas, TCustomFigure& figure, TRect clip = TRect{}) {
  // An empty clip rectangle is the default here and does not suppress drawing: the tests that pass
  // none still expect ink.
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  ctx.ClipRect = clip;
  figure.Draw(ctx);
}

TEST_F(Figure, ChainThroughPageAndBlock) {
  // A page of scale 2 with no rotation takes (10, 5) to (20, 10), and WorldToLocal must undo
  // exactly that.
  TTestSet page(nullptr);
  page.Page = true;
  page.Scale = 2;
  TTestBar onPage(nullptr);
  onPage.OwnerSet = &page;
  TFloatPoint w, l;
  onPage.LocalToWorld(10, 5, w);
  EXPECT_NEAR(w.X, 20, 1e-12);
  EXPECT_NEAR(w.Y, 10, 1e-12);
  onPage.WorldToLocal(w.X, w.Y, l);
  EXPECT_NEAR(l.X, 10, 1e-12);
  EXPECT_NEAR(l.Y, 5, 1e-12);

  // Back to 1 so that the numbers below come from the block alone.
  page.Scale = 1;
  TTestSet block(nullptr);
  block.OwnerSet = &page;
  block.Origin = {100, 0};
  block.Scale = 0.5;
  // The order is scale, turn, move: (10, 0) shrinks to (5, 0), turns to (0, 5) and moves by the
  // origin to (100, 5). Another order would land elsewhere.
  block.Angle = 90;
  TTestBar inBlock(nullptr);
  inBlock.OwnerSet = &block;
  inBlock.LocalToWorld(10, 0, w);
  // The tolerance is wider than above because the cosine of 90 degrees is not exactly zero in
  // floating point.
  EXPECT_NEAR(w.X, 100, 1e-9);
  EXPECT_NEAR(w.Y, 5, 1e-9);
  EXPECT_EQ(inBlock.GetChainScale(), 0.5);
  EXPECT_EQ(inBlock.GetChainAngle(), 90);
  // Lengths take the chain scale but no angle or origin: 8 * 0.5 = 4.
  EXPECT_EQ(inBlock.LocalLengthToWorld(8), 4);
  TPoint q;
  inBlock.WorldPointToLocal(Point(100, 5), q);
  EXPECT_EQ(q, Point(10, 0));
  // The figure's own scale and angle are not part of its chain.
  inBlock.Scale = 3;
  // If the figure's own values leaked into the chain, the factor 3 and the 45 degrees would move Y
  // away from 5.
  inBlock.Angle = 45;
  inBlock.LocalToWorld(10, 0, w);
  EXPECT_NEAR(w.Y, 5, 1e-9);
}

// Each row gives a bar from (10, 10) of length 20 under different transforms. In the second row
// the start goes to (10 * 2 + 5, 10 * 2 + 5) = (25, 25) and the length doubles to 40, so the
// turned bar runs down to (25, 65). In the third the start goes to (5, 5), turns to (-5, 5), moves
// to (95, 5) and ends at (95, 15).
TEST_F(Figure, PaintsWhereTheChainAndItsOwnAngleAndScalePutIt) {
  struct Case {
    const char* what;
    double setScale, setAngle;
    TFloatPoint setOrigin;
    double angle, scale;
    // Points that must be black and points that must not. The paper points lie just past an end or
    // beside the line, so a bar that is too long or misplaced fails as well.
    std::vector<TPoint> ink, paper;
  } cases[] = {
      {"plain", 1, 0, {0, 0}, 0, 1, {{12, 10}, {28, 10}}, {{20, 14}, {32, 10}}},
      {"own rotation in a scaled set", 2, 0, {5, 5}, 90, 1, {{25, 30}, {25, 60}}, {{30, 45}, {25, 70}}},
      {"rotated set", 0.5, 90, {100, 0}, 0, 1, {{95, 10}, {95, 14}}, {{100, 10}, {95, 16}}},
      {"own scale", 1, 0, {0, 0}, 0, 2, {{12, 10}, {48, 10}}, {{52, 10}}},
  };
  for (const Case& c : cases) {
    TTestSet set(nullptr);
    set.Scale = c.setScale;
    set.Angle = c.setAngle;
    set.Origin = c.setOrigin;
    TTestBar bar(nullptr);
    bar.OwnerSet = &set;
    bar.Start = {10, 10};
    bar.Length = 20;
    bar.Angle = c.angle;
    // The figure's own scale stretches the bar from its start: with 2 it runs from x = 10 to 50,
    // hence ink at 48 and paper at 52.
    bar.Scale = c.scale;
    TRecordingCanvas canvas(200, 200);
    PaintOn(canvas, bar);
    for (TPoint p : c.ink) EXPECT_TRUE(Ink(canvas, p.X, p.Y)) << c.what << " at " << p.X << "," << p.Y;
    for (TPoint p : c.paper) EXPECT_FALSE(Ink(canvas, p.X, p.Y)) << c.what << " at " << p.X << "," << p.Y;
  }
}

TEST_F(Figure, DrawFrameSetsPenBrushFontAndRestoresThem) {
  TTestBar bar(nullptr);
  bar.Start = {10, 50};
  bar.Length = 100;
  // A width of 5 centred on row 50 covers rows 48 to 52, the two rows tested below.
  bar.Pen.SetWidth(5);
  bar.Pen.SetColor(clRed);
  TRecordingCanvas canvas(200, 200);
  // A colour different from the bar's, so that the last check on this canvas can tell a restored
  // pen from one left as the bar set it.
  canvas.Pen()->SetColor(clBlue);
  PaintOn(canvas, bar);
  EXPECT_EQ(canvas.GetPixel(50, 48), clRed);  // five pixels wide
  EXPECT_EQ(canvas.GetPixel(50, 52), clRed);
  EXPECT_EQ(canvas.GetPixel(50, 54), clWhite);
  // A round or square cap would reach 2.5 pixels before the start at x = 10 and colour this one.
  EXPECT_EQ(canvas.GetPixel(8, 50), clWhite);  // flat end caps
  EXPECT_EQ(canvas.Pen()->GetColor(), clBlue);
  // Outside the clip rectangle nothing is drawn.
  TRecordingCanvas other(200, 200);
  // The bar lies on row 50, well above this rectangle, so the whole figure is skipped.
  PaintOn(other, bar, Rect(150, 150, 190, 190));
  EXPECT_EQ(other.GetPixel(50, 50), clWhite);
  // Clear pens draw no line; inside-frame pens stay inside-frame.
  bar.Pen.SetStyle(psClear);
  TRecordingCanvas none(200, 200);
  PaintOn(none, bar);
  EXPECT_EQ(none.GetPixel(50, 50), clWhite);
  bar.Pen.SetStyle(psInsideFrame);
  TRecordingCanvas inside(200, 200);
  PaintOn(inside, bar);
  auto strokes = inside.CallsNamed("StrokePath");
  // Asserted, not expected, because the next line reads the first element.
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].PenStyle, psInsideFrame);
}

// The dash pattern is 25 units drawn and 8 left out, a round of 33. On the first segment the
// dashes start at x = 0, 33 and 66, and the third has used 4 units when the corner at x = 70 is
// reached.
TEST_F(Figure, DashPatternsRunOnAcrossVertices) {
  TRecordingCanvas canvas(100, 100);
  DrawPatternPolyline(&canvas, {{0, 5}, {70, 5}, {70, 60}}, PenStylePattern(psDash));
  for (Integer x : {1, 24, 33, 57, 66, 69}) EXPECT_TRUE(Ink(canvas, x, 5)) << x;
  for (Integer x : {26, 32, 59, 65}) EXPECT_FALSE(Ink(canvas, x, 5)) << x;
  // The second segment begins with the 21 units left of the third dash, then a gap of 8.
  for (Integer y : {6, 25}) EXPECT_TRUE(Ink(canvas, 70, y)) << y;
  for (Integer y : {27, 33}) EXPECT_FALSE(Ink(canvas, 70, y)) << y;
  // The dash ends at y = 5 + 21 = 26 and the gap at 34, so 35 is in the next dash.
  EXPECT_TRUE(Ink(canvas, 70, 35));
  // Positive entries are drawn and negative ones are gaps. A solid pen has an empty pattern, which
  // callers must expect.
  EXPECT_EQ(PenStylePattern(psDashDotDot), (std::vector<Integer>{4, -4, 4, -4, 12, -4}));
  EXPECT_TRUE(PenStylePattern(psSolid).empty());
  EXPECT_EQ(PenStyleName(3), "破折单点线");
}

// Dashes are walked only where they can show: a dashed polyline that leaves the canvas and comes
// back draws on it what the same polyline draws on a canvas that shows all of it, the pattern
// running on across the parts left out; a line 2e8 units long costs a few calls.
TEST_F(Figure, DashesAreWalkedOnlyWhereTheyShow) {
  // The line starts far outside the 100 x 100 area, crosses it, and returns twice after long
  // stretches outside. A dash phase lost on one of those stretches would show as differing pixels.
  const std::vector<TPoint> line = {{-250, 5},  {70, 5},    {70, 380},  {20, 380},
                                    {20, 50},   {-200, 50}, {-199, 90}, {93, 91}};
  for (TPenStyle style : {psDash, psDot, psDashDot, psDashDotDot}) {
    SCOPED_TRACE(PenStyleName(style));
    TRecordingCanvas part(100, 100);
    DrawPatternPolyline(&part, line, PenStylePattern(style));
    TRecordingCanvas whole(700, 700);
    // Shifts the large canvas so that it covers -300 to 399 both ways. The line's coordinates run
    // from -250 to 380, so nothing of it is cut off.
    whole.SetWindowOrgEx(-300, -300);
    DrawPatternPolyline(&whole, line, PenStylePattern(style));
    Integer ink = 0, differ = 0;
    for (Integer y = 0; y < 100; ++y)
      for (Integer x = 0; x < 100; ++x) {
        // Ink gives a bool, which adds as 0 or 1.
        ink += Ink(whole, x, y);
        differ += Ink(part, x, y) != Ink(whole, x, y);
      }
    // Guards the comparison below, since two blank canvases would also differ nowhere.
    EXPECT_GT(ink, 100);
    EXPECT_EQ(differ, 0);
    // Equal pixels do not show that hidden dashes were skipped; the number of canvas calls does.
    EXPECT_LT(part.Calls.size(), whole.Calls.size() / 2);
  }
  TRecordingCanvas far(100, 100);
  DrawPatternPolyline(&far, {{-100000000, 50}, {100000000, 50}}, PenStylePattern(psDash));
  // Walking the whole line would take about six million rounds of the pattern.
  EXPECT_LT(far.Calls.size(), 20u);
  // 1e8 is 3030303 rounds of 33 and 1 unit: the dash that began 1 unit before x = 0 runs to 24.
  for (Integer x : {0, 23, 33, 56}) EXPECT_TRUE(Ink(far, x, 50)) << x;
  // The gaps follow from the dash that began at -1: they run from 24 to 32 and from 57 to 65.
  for (Integer x : {25, 31, 58, 64}) EXPECT_FALSE(Ink(far, x, 50)) << x;
}

TEST_F(Figure, PixelsComeOnlyFromFiniteWorldPoints) {
  TTestBar bar(nullptr);
  bar.Start = {std::numeric_limits<double>::quiet_NaN(), 10};
  // One canvas serves all three draws. Its calls add up, so the single check after them covers the
  // NaN start, the huge start and the infinite length.
  TRecordingCanvas canvas(50, 50);
  PaintOn(canvas, bar);
  bar.Start = {1e300, 10};
  PaintOn(canvas, bar);
  bar.Start = {10, 10};
  bar.Length = std::numeric_limits<double>::infinity();
  PaintOn(canvas, bar);
  EXPECT_TRUE(canvas.CallsNamed("StrokePath").empty());
  TPoint p;
  // A point too large for the integer type is refused through the return value, where FloatToPoint
  // would give the largest integer.
  EXPECT_FALSE(CheckedWorldPoint({3e9, 0}, p));
  EXPECT_TRUE(CheckedWorldPoint({-134217727, 0.5}, p));
  // The half in Y rounds to the even neighbour, 0.
  EXPECT_EQ(p, Point(-134217727, 0));
}

TEST_F(Figure, ScaleAndAngleSetters) {
  TTestBar bar(nullptr);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    bar.SetScale(bad);
  EXPECT_EQ(bar.Scale, 1.0);
  // A refused scale must not cost a recalculation either.
  EXPECT_EQ(bar.Recalculated, 0);
  bar.SetScale(2);
  // The angle is 0 already. Setting an equal value is no change, so the count stays at 1.
  bar.SetAngle(0);
  EXPECT_EQ(bar.Recalculated, 1);
  bar.SetAngle(30);
  EXPECT_EQ(bar.Recalculated, 2);
  // While this flag is set, Changed does not recalculate, so a group of changes can be made
  // without repeated work.
  bar.Updating = true;
  bar.Changed();
  EXPECT_EQ(bar.Recalculated, 2);
}

TEST_F(Figure, RecordRoundTripAndDamagedValues) {
  TTestBar bar(nullptr);
  bar.Name = "n";
  bar.Title = "t";
  bar.Scale = 0.25;
  bar.Angle = -30;
  bar.Pen.SetColor(0x123456);
  bar.Pen.SetStyle(psDot);
  bar.Pen.SetWidth(3);
  bar.Brush.SetColor(clRed);
  bar.Brush.SetStyle(bsCross);
  // The writer lives in an inner scope, so it is finished before the stream's bytes are read.
  TMemoryStream m;
  {
    TWriter w(m);
    bar.WriteData(w);
  }
  std::string bytes = m.Bytes();
  // Name, Scale, Angle, Title, pen colour, then mode 4 and style 2 as raw bytes.
  EXPECT_EQ(bytes.substr(0, 3), "\x06\x01n"s);
  EXPECT_EQ(bytes.substr(25, 3), "\x06\x01t"s);
  // The 25 bytes before Title are 3 for Name and 11 each for Scale and Angle. The colour follows
  // Title as tag 4 and four bytes, lowest first, so 0x123456 reads 56 34 12 00.
  EXPECT_EQ(bytes.substr(28, 7), "\x04\x56\x34\x12\x00\x04\x02"s);
  // Length takes the last 11 bytes, a tag and a ten-byte float, so the flag for the fill block is
  // the twelfth from the end.
  EXPECT_EQ(bytes.substr(bytes.size() - 12, 1), "\x08"s);  // no fill block, then Length
  TTestBar back(nullptr);
  {
    TMemoryStream in(bytes);
    TReader r(in);
    back.ReadData(r);
  }
  EXPECT_EQ(back.Scale, 0.25);
  EXPECT_EQ(back.Pen.GetStyle(), psDot);
  EXPECT_EQ(back.Brush.GetStyle(), bsCross);
  // A pen style out of range is an error; a scale of 0 keeps the default.
  std::string badStyle = bytes;
  // Offset 34 is the style byte: the pen data starts at 28, and five bytes of colour and one of
  // mode precede it.
  badStyle[34] = 9;
  TMemoryStream in(badStyle);
  TReader r(in);
  EXPECT_THROW(TTestBar(nullptr).ReadData(r), EReadError);
  std::string zeroScale = bytes;
  // Overwrites the 11 bytes of Scale, at offset 3 behind Name, with a float tag and ten zero
  // bytes. The record keeps its length, so the fields after it still line up.
  zeroScale.replace(3, 11, "\x05"s + std::string(10, '\0'));
  TMemoryStream in2(zeroScale);
  TReader r2(in2);
  TTestBar z(nullptr);
  z.ReadData(r2);
  EXPECT_EQ(z.Scale, 1.0);
  // A fill block travels inside the record and reads back equal.
  TTxBlock pattern(nullptr);
  pattern.SetFrameSize(20, 10);
  pattern.Scale = 2;
  pattern.AddFigure(new TTestBar(nullptr));
  bar.SetFillBlock(&pattern);
  TMemoryStream mb;
  {
    TWriter w(mb);
    bar.WriteData(w);
  }
  TMemoryStream in3(mb.Bytes());
  TReader r3(in3);
  TTestBar withBlock(nullptr);
  withBlock.ReadData(r3);
  // The cast gives null both for no block and for a block of another class, and the assertion
  // stops before it is used.
  auto* block = dynamic_cast<TTxBlock*>(withBlock.FillBlock);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Width, 20);
  EXPECT_EQ(block->Scale, 2);
  EXPECT_EQ(block->CurrentList->GetCount(), 1);
  // Comparing whole records catches differences in fields that the checks above do not name.
  EXPECT_EQ(ObjectBytes(&withBlock), ObjectBytes(&bar));
}

TEST_F(Figure, AssignCopiesDrawingStateButNotNames) {
  // The set and the document are declared before the bars, so they outlive the figures that point
  // to them.
  TTestSet set(nullptr);
  TDocument doc(nullptr);
  TTestBar a(nullptr), b(nullptr);
  a.Name = "a";
  b.Name = "b";
  b.Title = "tb";
  a.Pen.SetColor(clRed);
  a.Brush.SetStyle(bsSolid);
  a.Angle = 15;
  a.Scale = 4;
  a.OwnerSet = &set;
  a.SetDocument(&doc);
  b.Assign(&a);
  EXPECT_EQ(b.Pen.GetColor(), clRed);
  EXPECT_EQ(b.Brush.GetStyle(), bsSolid);
  EXPECT_EQ(b.Angle, 15);
  EXPECT_EQ(b.Scale, 4);
  EXPECT_EQ(b.OwnerSet, &set);
  EXPECT_EQ(b.Document, &doc);
  EXPECT_EQ(b.Name, "b");
  EXPECT_EQ(b.Title, "tb");
  // Assign must not leave the flag set, or later changes to b would no longer recalculate.
  EXPECT_FALSE(b.Updating);
  // The caller owns the clone, hence the unique_ptr.
  std::unique_ptr<TDocItem> clone(a.Clone());
  EXPECT_EQ(static_cast<TTestBar*>(clone.get())->Scale, 4);
}

TEST_F(Figure, FillBlockClonesAreScaledIntoTheFiguresChain) {
  TTestSet page(nullptr);
  page.Page = true;
  page.Scale = 2;
  TTestSet block(nullptr);
  block.OwnerSet = &page;
  TTestBar fig(nullptr), pattern(nullptr);
  fig.OwnerSet = &block;
  pattern.Scale = 3;
  fig.SetFillBlock(&pattern);
  ASSERT_NE(fig.FillBlock, nullptr);
  // The clone keeps the pattern's size in the world: the chain scale is 2, so a scale of 3 becomes
  // 3 / 2 = 1.5.
  EXPECT_EQ(fig.FillBlock->Scale, 1.5);
  fig.Recalculate();
  EXPECT_EQ(fig.FillBlock->OwnerSet, &page);  // placed on the page, not in the block
  TTestBar other(nullptr);
  other.Assign(&fig);  // same set: the clone's scale goes through the world size and back
  // 1.5 * 2 gives a world size of 3, and dividing by the same chain scale gives 1.5 again.
  EXPECT_EQ(other.FillBlock->Scale, 1.5);
  // Without a set the chain scale is 1, so the value 1.5 now counts as the world size.
  other.OwnerSet = nullptr;
  TTestBar loose(nullptr);
  loose.Assign(&other);  // a chain scale of 1: the world size itself
  EXPECT_EQ(loose.FillBlock->Scale, 1.5);
  EXPECT_EQ(fig.FillBlock->Scale, 1.5);
  fig.SetFillBlock(nullptr);
  EXPECT_EQ(fig.FillBlock, nullptr);
}

TEST_F(Figure, SnapTestsUseTheAperture) {
  // The aperture is a global setting, so it is set here instead of relying on its default.
  Environment().Aperture = 8;
  TTestSet set(nullptr);
  TTestBar bar(nullptr);
  bar.OwnerSet = &set;
  EXPECT_TRUE(bar.InSnapRange(Point(0, 0), {5, 0}));
  EXPECT_FALSE(bar.InSnapRange(Point(0, 0), {9, 0}));
  set.Scale = 2;
  // The aperture is measured in the world: at scale 2 a local distance of 5 is 10, more than 8.
  EXPECT_FALSE(bar.InSnapRange(Point(0, 0), {5, 0}));
  set.Scale = 1;
  TFloatPoint foot;
  EXPECT_TRUE(bar.SnapToSegment(Point(5, 3), {0, 0}, {10, 0}, foot));
  EXPECT_NEAR(foot.X, 5, 1e-9);
  // The foot would be at x = 15, past the segment's end at 10, although the point is only 3 away
  // from the line.
  EXPECT_FALSE(bar.SnapToSegment(Point(15, 3), {0, 0}, {10, 0}, foot));
  // The foot is inside the segment but 9 away, one more than the aperture.
  EXPECT_FALSE(bar.SnapToSegment(Point(5, 9), {0, 0}, {10, 0}, foot));
  TFloatPoint s;
  // The point is half a unit outside the circle and snaps back onto its radius.
  EXPECT_TRUE(bar.SnapToArc({10.5, 0}, {0, 0}, 10, -kPi / 2, kPi / 2, s));  // across angle 0
  EXPECT_NEAR(s.X, 10, 1e-9);
  EXPECT_FALSE(bar.SnapToArc({-10.5, 0}, {0, 0}, 10, -kPi / 2, kPi / 2, s));
  // The angle is within the span this time; the distance of 10 is what fails.
  EXPECT_FALSE(bar.SnapToArc({20, 0}, {0, 0}, 10, -kPi / 2, kPi / 2, s));
}

TEST_F(Figure, DisplayUnitsHandlesAndMarks) {
  TDocument doc(nullptr);
  doc.DisplayScale = 0.01;
  TTestSet set(nullptr);
  set.Angle = 90;
  TTestBar bar(nullptr);
  bar.OwnerSet = &set;
  bar.SetDocument(&doc);
  TFloatPoint q, p;
  bar.ToDisplayPoint({100, 0}, q);
  // The chain turns (100, 0) to (0, 100), and the display scale of 0.01 makes that (0, 1).
  EXPECT_NEAR(q.X, 0, 1e-12);
  EXPECT_NEAR(q.Y, 1, 1e-12);
  bar.FromDisplayPoint(q, p);
  EXPECT_NEAR(p.X, 100, 1e-9);
  EXPECT_EQ(bar.ToDisplayLength(250), 2.5);

  TTestBar plain(nullptr);
  plain.Start = {10, 10};
  TDocView view(nullptr);
  // Handles count from 1, because 0 means that none was hit. The point is one pixel off the bar's
  // start in both directions.
  EXPECT_EQ(plain.HandleAtPoint(Point(11, 9), &view), 1);
  EXPECT_EQ(plain.HandleAtPoint(Point(20, 10), &view), 2);
  // Midway between the two handles, 5 from either, is too far for both.
  EXPECT_EQ(plain.HandleAtPoint(Point(15, 10), &view), 0);
  EXPECT_EQ(plain.HandleAtPoint(Point(11, 9), nullptr), 0);

  TRecordingCanvas canvas(50, 50);
  // The shape depends on the canvas pen: the thin pen gives an ellipse, and width 5 with the same
  // mark size gives a rectangle.
  plain.DrawPointMark({10, 10}, &canvas, 3);
  EXPECT_EQ(canvas.CallsNamed("Ellipse").size(), 1u);
  canvas.Pen()->SetWidth(5);
  plain.DrawPointMark({10, 10}, &canvas, 3);
  EXPECT_EQ(canvas.CallsNamed("Rectangle").size(), 1u);
  plain.DrawStarMark({25, 25}, &canvas, 10);
  // The count covers all calls on this canvas, so it also shows that the two point marks stroked
  // no path.
  EXPECT_EQ(canvas.CallsNamed("StrokePath").size(), 6u);
}

}  // namespace
}  // namespace kx::test
