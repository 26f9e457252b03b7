// The dimension line: the three-click tool with aligned and orthogonal placement, divisions and
// their handles, painting of texts, marks and extension lines, snaps, the record and the form.
#include <cmath>

#include "FigureFixture.h"
#include "TextCatcher.h"
#include "drawing/Block.h"
#include "figures/ArrowLine.h"
#include "figures/forms/ArrowLineForm.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

// Switches the global fixed-metrics setting on for each test, which gives the painting test
// predictable text widths. The old value is read in the initialiser, before the constructor body
// changes it, and the destructor puts it back.
class Dimensions : public FigureFixture {
 protected:
  Dimensions() : fixed_(GetFixedMetricsFonts()) { SetFixedMetricsFonts(true); }
  ~Dimensions() override { SetFixedMetricsFonts(fixed_); }

  // A line from (0, 0) to (100, 0) with divisions at the given fractions.
  static void Divide(TCustomArrowLine& d, std::initializer_list<double> cuts) {
    d.SetStartPoint({0, 0});
    d.SetEndPoint({100, 0});
    double from = 0;
    // Clearing must follow the two calls above, because setting the end point creates a first
    // segment when there is none. Cleared earlier, that segment would stay in front of the ones
    // added here.
    d.Segments.clear();
    for (double c : cuts) {
      TBzLineData s = d.InitSegment();
      // Each segment starts where the last one ended, so the cuts must rise and lie between 0 and
      // 1. The cuts 0.25 and 0.5 give 0 to 0.25, 0.25 to 0.5 and 0.5 to 1.
      s.StartFrac = from;
      s.EndFrac = from = c;
      d.Segments.push_back(s);
    }
    // The last segment keeps the EndFrac from InitSegment, which is 1. With no cuts it covers the
    // whole line.
    TBzLineData last = d.InitSegment();
    last.StartFrac = from;
    d.Segments.push_back(last);
  }

 private:
  bool fixed_;
};

void ExpectPoint(const TFloatPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, 1e-9);
  EXPECT_NEAR(p.Y, y, 1e-9);
}

TEST_F(Dimensions, PlacementAlignedAndOrtho) {
  TArrowLine d(nullptr);
  EXPECT_EQ(d.KindName, Utf8ToAnsi("标注线"));
  // Filled with other values first, so the zero rectangle must have been written by GetBounds.
  TRect r{1, 2, 3, 4};
  d.GetBounds(r);
  EXPECT_EQ(r, Rect(0, 0, 0, 0));  // no segment yet
  d.SetStartPoint({0, 0});
  d.SetEndPoint({100, 0});
  ASSERT_EQ(d.Segments.size(), 1u);
  EXPECT_EQ(d.Segments[0].StartLen1, 10);
  EXPECT_EQ(d.GetHandleCount(), 2);

  struct Aligned {
    TFloatPoint cursor;
    double start1, start2, y;
  };
  // The second length reaches back to the measured points when the line is above them, the first
  // when it is below; the other side keeps an overhang of 10. Only the cursor's distance from the
  // measured line counts: (70, 0) gives 0, and its X has no effect.
  const Aligned aligned[] = {{{50, 20}, 10, 20, 20}, {{50, -20}, 20, 10, -20}, {{70, 0}, 10, 0, 0}};
  for (const Aligned& a : aligned) {
    d.SetAlignedOffset({0, 0}, {100, 0}, a.cursor);
    const TBzLineData& s = d.Segments[0];
    EXPECT_NEAR(s.StartLen1, a.start1, 1e-9) << a.cursor.Y;
    EXPECT_NEAR(s.StartLen2, a.start2, 1e-9) << a.cursor.Y;
    EXPECT_NEAR(s.EndLen1, a.start1, 1e-9);
    EXPECT_NEAR(s.EndLen2, a.start2, 1e-9);
    ExpectPoint(d.StartPoint, 0, a.y);
    ExpectPoint(d.EndPoint, 100, a.y);
  }

  d.SetEndPoint({100, 50});
  const double angle = d.Angle;
  EXPECT_NEAR(angle, std::atan2(50, 100) / kRadPerDeg, 1e-9);
  // The third argument picks the dimension: 0 vertical, 1 horizontal. The ends keep their own Y
  // and move to x 150, so the extension lines are 150 - 0 = 150 and 150 - 100 = 50 long. Angle
  // still holds the slope of the measured line, about 26.57 degrees.
  d.SetOrthoOffset({0, 0}, {100, 50}, 0, {150, 20});  // vertical through x 150
  // This reference is also read after the next call, which works only because the offset is
  // changed inside the existing segment. Rebuilding the vector there would leave it dangling.
  const TBzLineData& s = d.Segments[0];
  EXPECT_EQ(s.StartLen1, 150);
  EXPECT_EQ(s.StartLen2, 10);
  EXPECT_EQ(s.EndLen1, 50);
  EXPECT_EQ(s.EndLen2, 10);
  ExpectPoint(d.StartPoint, 150, 0);
  ExpectPoint(d.EndPoint, 150, 50);
  EXPECT_EQ(d.Angle, angle);
  // Now the ends keep their X and move to y 80, which gives extension lengths of 80 - 0 = 80 and
  // 80 - 50 = 30.
  d.SetOrthoOffset({0, 0}, {100, 50}, 1, {20, 80});  // horizontal through y 80
  EXPECT_EQ(s.StartLen1, 10);
  EXPECT_EQ(s.StartLen2, 80);
  EXPECT_EQ(s.EndLen1, 10);
  EXPECT_EQ(s.EndLen2, 30);
  ExpectPoint(d.EndPoint, 100, 80);
  d.SetOrthoOffset({0, 0}, {0, 50}, 1, {20, 80});  // both at x 0: no horizontal dimension
  ExpectPoint(d.StartPoint, 0, 0);
  ExpectPoint(d.EndPoint, 0, 50);
}

TEST_F(Dimensions, ToolClicksWithOrtho) {
  // The tool reads this setting, so it is set before the tool is used. The third click then
  // chooses between a vertical and a horizontal dimension.
  Environment().Ortho = true;
  UseTool("TArrowLine");
  Click(20, 20);
  Move(90, 50);
  Click(120, 50);
  Move(150, 30);  // right of both measured points: a vertical dimension through x 150
  Click(150, 30);
  ASSERT_EQ(FigureCount(), 1);
  auto* d = dynamic_cast<TArrowLine*>(Figure(0));
  ASSERT_NE(d, nullptr);
  ExpectPoint(d->StartPoint, 150, 20);
  ExpectPoint(d->EndPoint, 150, 50);
  // Three clicks make one figure and one undo step, and the new figure ends up selected.
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_TRUE(view->IsSelected(d));
}

TEST_F(Dimensions, DivisionsAndHandles) {
  TArrowLine d(nullptr);
  Divide(d, {0.25, 0.5});
  // Two ends and two divisions make four handles, numbered along the line from the start. Handle 3
  // is therefore the division at 0.5.
  EXPECT_EQ(d.GetHandleCount(), 4);
  TPoint h;
  d.GetHandle(3, h);
  EXPECT_EQ(h, Point(50, 0));
  d.MoveHandle(1, Point(30, 0), nullptr);  // beyond the first division: refused
  ExpectPoint(d.StartPoint, 0, 0);
  // The line grows from 100 to 200 while the divisions stay at x 25 and x 50. Measured from the
  // new start that is 125 / 200 = 0.625 and 150 / 200 = 0.75, and both segments that meet at a
  // division must get the same value.
  d.MoveHandle(1, Point(-100, 0), nullptr);  // divisions keep their distance from the end
  ExpectPoint(d.StartPoint, -100, 0);
  EXPECT_NEAR(d.Segments[0].EndFrac, 0.625, 1e-12);
  EXPECT_NEAR(d.Segments[1].StartFrac, 0.625, 1e-12);
  EXPECT_NEAR(d.Segments[2].StartFrac, 0.75, 1e-12);
  EXPECT_EQ(d.Segments[0].StartFrac, 0);
  EXPECT_EQ(d.Segments[2].EndFrac, 1);
  // The length is now 400 and the divisions stay 125 and 150 from the start: 125 / 400 = 0.3125
  // and 150 / 400 = 0.375.
  d.MoveHandle(4, Point(300, 0), nullptr);  // the end: divisions keep their distance from the start
  EXPECT_NEAR(d.Segments[0].EndFrac, 0.3125, 1e-12);
  EXPECT_NEAR(d.Segments[2].StartFrac, 0.375, 1e-12);
  // x 40 is 140 from the start, so the fraction is 140 / 400 = 0.35. The cursor's Y of 7 falls
  // away, as the division stays on the line.
  d.MoveHandle(2, Point(40, 7), nullptr);  // a division slides between its neighbours
  EXPECT_NEAR(d.Segments[0].EndFrac, 0.35, 1e-12);
  EXPECT_NEAR(d.Segments[1].StartFrac, 0.35, 1e-12);
  d.MoveHandle(2, Point(200, 0), nullptr);  // past the next division: refused
  EXPECT_NEAR(d.Segments[1].StartFrac, 0.35, 1e-12);

  // The line turns about its start at (-100, 0), so the end goes 400 straight up.
  d.SetAngle(d.Angle + 90);
  ExpectPoint(d.EndPoint, -100, 400);
  d.Mirror(MakeLine({0, 0}, {1, 0}), 0);
  ExpectPoint(d.EndPoint, -100, -400);
  EXPECT_EQ(d.Angle, -90);
  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Angle = 90;
  set.Origin = {5, 5};
  // The start (-100, 0) is doubled to (-200, 0), turned by 90 degrees to (0, -200) and shifted to
  // (5, -195). The block's 90 degrees cancel the line's -90.
  d.ApplyPlacement(&set);
  ExpectPoint(d.StartPoint, 5, -195);
  EXPECT_EQ(d.Scale, 2);
  EXPECT_EQ(d.Angle, 0);
}

TEST_F(Dimensions, InsertAndDeleteDivisionsOnThePage) {
  auto* d = Add(new TArrowLine(nullptr));
  Divide(*d, {0.25, 0.5});
  // An unusual length marks the old end of the line, so the checks can tell which half keeps it
  // after the split.
  d->Segments[2].EndLen1 = 33;
  view->Select(d, false);
  EXPECT_FALSE(d->InsertVertex(Dev(25, 3), view.get()));  // on a division: strict comparison
  // The click falls at 0.75 and splits the segment from 0.5 to 1. The front half gets the default
  // length 10 at its new end, the back half keeps 33.
  ASSERT_TRUE(d->InsertVertex(Dev(75, 3), view.get()));
  ASSERT_EQ(d->Segments.size(), 4u);
  EXPECT_EQ(d->Segments[2].EndFrac, 0.75);
  EXPECT_EQ(d->Segments[3].StartFrac, 0.75);
  EXPECT_EQ(d->Segments[3].EndLen1, 33);  // the new segment keeps the old end lengths
  EXPECT_EQ(d->Segments[2].EndLen1, 10);
  EXPECT_EQ(doc->GetUndoCount(), 1);

  EXPECT_FALSE(d->DeleteVertex(Dev(60, 30), view.get()));
  // Removing the start drops the first segment, and the line now begins at the old division at x
  // 25.
  ASSERT_TRUE(d->DeleteVertex(Dev(2, -3), view.get()));  // the start division
  ASSERT_EQ(d->Segments.size(), 3u);
  ExpectPoint(d->StartPoint, 25, 0);
  EXPECT_EQ(d->Segments[0].StartFrac, 0);
  // On the shortened line from 25 to 100, the fraction 0.5 means x 62.5, where it used to mean x
  // 50.
  EXPECT_EQ(d->Segments[0].EndFrac, 0.5);  // not rescaled: the division moves with the line
  ASSERT_TRUE(d->DeleteVertex(Dev(99, 0), view.get()));  // the end
  // The last segment goes and the line ends at its former start, 0.75 of the length 75, which is x
  // 81.25.
  ExpectPoint(d->EndPoint, 25 + 0.75 * 75, 0);
  EXPECT_EQ(d->Segments.back().EndFrac, 1);
  ASSERT_TRUE(d->DeleteVertex(Dev(62, 0), view.get()));  // an inner division
  ASSERT_EQ(d->Segments.size(), 1u);
  EXPECT_FALSE(d->DeleteVertex(Dev(25, 0), view.get()));  // one segment stays

  TFloatPoint at;
  Byte kind = 0;
  // A selected line does not snap, so it is deselected first. Divide then restores the line from 0
  // to 100 with one division.
  view->Deselect(d);
  Divide(*d, {0.25});
  EXPECT_TRUE(d->Snap(at, kind, view.get(), Point(27, 3), 2));
  EXPECT_EQ(kind, 1);
  ExpectPoint(at, 25, 0);
  // The middle is that of the segment under the cursor, from 25 to 100, not that of the whole
  // line.
  EXPECT_TRUE(d->Snap(at, kind, view.get(), Point(60, 3), 4));
  EXPECT_EQ(kind, 2);
  ExpectPoint(at, 62.5, 0);
  EXPECT_TRUE(d->Snap(at, kind, view.get(), Point(40, 3), 0x20));
  EXPECT_EQ(kind, 5);
  view->Select(d, false);
  EXPECT_FALSE(d->Snap(at, kind, view.get(), Point(40, 3), 0x20));
  view->SetMode(7);  // selected, but vertices are being added: it snaps
  EXPECT_TRUE(d->Snap(at, kind, view.get(), Point(40, 3), 0x20));
  EXPECT_TRUE(d->HitTest({50, 3.9}, 1));
  EXPECT_FALSE(d->HitTest({50, 4.1}, 1));
}

TEST_F(Dimensions, PaintsTextsMarksAndExtensionLines) {
  TArrowLine d(nullptr);
  Divide(d, {});
  d.Font.Height = 10;
  d.Font.Color = clRed;
  d.Pen.SetColor(clBlue);
  TTextCatcher canvas;
  // Moving the origin leaves room for negative coordinates, which the extension line and slash
  // checks read. Blue lines and red text let a pixel tell which of them was drawn.
  canvas.SetViewportOrgEx(100, 200);
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  d.Draw(ctx);
  // The text is made while drawing: with automatic text on, the segment receives its measured
  // length with three decimals.
  EXPECT_EQ(d.Segments[0].Text, "100.000");
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(canvas.Calls[0].X, 32);  // seven characters of 5 centred at 50 (from 32.5)
  EXPECT_EQ(canvas.Calls[0].Y, 10);  // above the line by the text height
  EXPECT_EQ(canvas.At(50, 0), clBlue);
  EXPECT_EQ(canvas.At(3, 3), clBlue);    // the slash at the start
  EXPECT_NE(canvas.At(3, -3), clBlue);
  EXPECT_EQ(canvas.At(0, 8), clBlue);    // start extension line, 10 each side
  EXPECT_EQ(canvas.At(100, -8), clBlue);
  EXPECT_NE(canvas.At(0, 12), clBlue);

  TTextCatcher inLine;
  inLine.SetViewportOrgEx(100, 200);
  ctx.Canvas = &inLine;
  // With this alignment the text sits on the line, so its top is half the height of 10 above it. A
  // fresh canvas is used so that pixels from the first drawing cannot satisfy the checks.
  d.Segments[0].TextAlign = 1;
  d.UseArrows = true;
  d.Draw(ctx);
  EXPECT_EQ(inLine.Calls[0].Y, 5);
  EXPECT_NE(inLine.At(50, 0), clBlue);  // the line is broken round the text
  EXPECT_EQ(inLine.At(20, 0), clBlue);
  EXPECT_EQ(inLine.At(80, 0), clBlue);
  EXPECT_EQ(inLine.At(3, -2), clBlue);  // filled arrow head
  EXPECT_NE(inLine.At(1, 3), clBlue);

  d.Pen.SetStyle(psClear);  // hides every line; the text stays
  TTextCatcher clear;
  clear.SetViewportOrgEx(100, 200);
  ctx.Canvas = &clear;
  // Automatic text must be off here, or drawing would fill in the length again instead of leaving
  // the text empty.
  d.Segments[0].AutoText = false;
  d.Segments[0].Text = "";
  d.Draw(ctx);
  EXPECT_TRUE(clear.Calls.empty());
  EXPECT_NE(clear.At(20, 0), clBlue);
}

TEST_F(Dimensions, RecordRoundTripAndLegacyFont) {
  TArrowLine d(nullptr);
  Divide(d, {0.4});
  d.Segments[1].AutoText = false;
  // A character outside ASCII checks that the code-page text survives the record unchanged.
  d.Segments[1].Text = Utf8ToAnsi("宽");
  d.Segments[1].TextAlign = 2;
  d.UseArrows = true;
  d.MarkLineWidth = 3;
  const std::string bytes = RecordBytes(d);
  TArrowLine back(nullptr);
  ReadRecord(back, bytes);
  ASSERT_EQ(back.Segments.size(), 2u);
  EXPECT_EQ(back.Segments[1].Text, Utf8ToAnsi("宽"));
  EXPECT_EQ(back.Segments[0].EndFrac, 0.4);
  EXPECT_TRUE(back.UseArrows);
  EXPECT_EQ(RecordBytes(back), bytes);
  std::unique_ptr<TDocItem> clone(back.Clone());
  EXPECT_EQ(RecordBytes(*dynamic_cast<TArrowLine*>(clone.get())), bytes);

  // The same record with the font in its point-size form.
  TMemoryStream m;
  {
    TWriter w(m);
    TArrowLine plain(nullptr);
    // The qualified call writes just the base figure's part. The dimension line's own fields
    // follow by hand, in the order the reader expects, so they must be kept in step with it.
    plain.TCustomFigure::WriteData(w);
    w.WriteString(d.Font.Name);
    w.WriteInteger(0);
    w.WriteInteger(12);
    const Byte style = 0;
    w.Write(&style, 1);
    w.WriteFloat(d.ArrowAngle);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteFloat(6);
    w.WriteInteger(1);
    for (double v : {0.0, 0.0, 50.0, 0.0}) w.WriteFloat(v);
    w.WriteInteger(0);
  }
  const double saved = ReadingFileVersion;
  const Integer ppi = ScreenPixelsPerInch;
  // Both globals affect how the font is read, so they are set before reading and restored right
  // after. 12 points at 96 pixels per inch are 12 × 96 / 72 = 16 pixels, read as -16.
  ReadingFileVersion = 2.12;
  ScreenPixelsPerInch = 96;
  TArrowLine legacy(nullptr);
  ReadRecord(legacy, m.Bytes());
  ReadingFileVersion = saved;
  ScreenPixelsPerInch = ppi;
  EXPECT_EQ(legacy.Font.Height, -16);
  EXPECT_TRUE(legacy.Segments.empty());
  TTextCatcher canvas;
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  // Painting works without segments and turns the font height positive.
  legacy.Paint(ctx);
  EXPECT_EQ(legacy.Font.Height, 16);
}

TEST_F(Dimensions, FormEditsTheWorkingCopy) {
  auto* d = Add(new TArrowLine(nullptr));
  Divide(*d, {0.25, 0.5});
  d->Segments[0].EndLen1 = 7;
  d->ArrowAngle = 30 * kRadPerDeg;
  d->MarkLineWidth = 3;
  view->Select(d, false);
  // The script is queued before ShowProperties opens the form, because the call returns only once
  // the form has closed.
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Arrowbz&>(form);
    EXPECT_EQ(p.GetCaption(), "定义标注属性");
    EXPECT_EQ(p.L_LineCount->GetCaption(), "共有 3 条标注线");
    EXPECT_EQ(p.L_LineIndex->GetCaption(), "第 1 段标注");
    EXPECT_EQ(p.E_Arrowjd->GetText(), "30.0");  // the figure's own values, not the proposals
    EXPECT_EQ(p.E_BzLineWidth->GetText(), "3");
    // Three steps through three segments wrap round to the first, and the fourth click below moves
    // to the second.
    for (int i = 0; i < 3; ++i) p.Button4->Click();
    EXPECT_EQ(p.L_LineIndex->GetCaption(), "第 1 段标注");
    p.Button4->Click();
    EXPECT_EQ(p.L_qdx->GetCaption(), "X: 25.000");
    // Neighbouring segments share the extension line at their division, stored as the end length
    // of the earlier one. Editing it from the second segment therefore changes
    // Segments[0].EndLen1.
    EXPECT_EQ(p.E_QdL1->GetText(), "7.000");  // the first segment's end length
    p.E_QdL1->SetText("4");
    // Typing a text switches automatic text off for this segment, and "<>" in the later scripts
    // switches it on again.
    p.E_Text->SetText("A");
    p.RG_TextAlign->SetItemIndex(1);
    // The slider counts in tenths, so 3 is stored as 0.3.
    p.TrackBar1->SetPosition(3);
    // Changing the mark type proposes a matching angle and width, while opening the form showed
    // the figure's stored values.
    p.RG_Bzlx->SetItemIndex(0);
    EXPECT_EQ(p.E_Arrowjd->GetText(), "10");
    EXPECT_EQ(p.E_BzLineWidth->GetText(), "1");
    p.RG_Bzlx->SetItemIndex(1);
    EXPECT_EQ(p.E_Arrowjd->GetText(), "45");
    EXPECT_EQ(p.E_BzLineWidth->GetText(), "2");
    p.E_BzLineWidth->SetText("x");  // ends the block: mark width, line width, mark length and angle stay
    p.E_LineWidth->SetText("5");
    p.CK_FillArrow->SetChecked(false);
    return Integer(mrOk);
  });
  d->ShowProperties(view.get());
  EXPECT_EQ(d->Segments[0].EndLen1, 4);
  EXPECT_FALSE(d->Segments[1].AutoText);
  EXPECT_EQ(d->Segments[1].Text, "A");
  EXPECT_EQ(d->Segments[1].TextAlign, 1);
  EXPECT_NEAR(d->Segments[1].TextPos, 0.3, 1e-12);
  EXPECT_EQ(d->MarkLineWidth, 3);
  EXPECT_EQ(d->Pen.GetWidth(), 1);
  EXPECT_NEAR(d->ArrowAngle, 30 * kRadPerDeg, 1e-12);
  EXPECT_FALSE(d->FilledArrows);
  EXPECT_FALSE(d->UseArrows);
  EXPECT_EQ(doc->GetUndoCount(), 1);

  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Arrowbz&>(form);
    p.Button4->Click();
    p.E_Text->SetText("<>");
    p.E_Xzjd->SetText("90");
    return Integer(mrCancel);
  });
  d->ShowProperties(view.get());
  EXPECT_FALSE(d->Segments[1].AutoText);
  // Cancelling drops both the new text and the new angle, as the edits were made on a copy.
  ExpectPoint(d->EndPoint, 100, 0);
  EXPECT_EQ(doc->GetUndoCount(), 1);

  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Arrowbz&>(form);
    p.Button4->Click();
    p.E_Text->SetText("<>");
    p.E_Xzjd->SetText("90");
    p.E_ArrowLength->SetText("2");
    return Integer(mrOk);
  });
  d->ShowProperties(view.get());
  EXPECT_TRUE(d->Segments[1].AutoText);
  // Setting 90 degrees turns the line about its start, so the end moves from (100, 0) to (0, 100).
  ExpectPoint(d->EndPoint, 0, 100);
  EXPECT_EQ(d->ArrowLength, 2);
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

}  // namespace
}  // namespace kx::test
