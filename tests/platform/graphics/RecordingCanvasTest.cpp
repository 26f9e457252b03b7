#include <gtest/gtest.h>

#include "platform/graphics/RecordingCanvas.h"

using namespace kx;

TEST(RecordingCanvas, KeepsOuterCallsWithTheirState) {
  SetFixedMetricsFonts(true);
  TRecordingCanvas c(20, 20);
  c.Brush()->SetColor(clRed);
  c.Rectangle(1, 2, 10, 12);
  EXPECT_EQ(PixelToColor(c.Surface().ScanLine(5)[5]), clRed);  // it draws too
  c.Font()->SetColor(clBlue);
  c.Font()->SetHeight(-10);
  TRect r = Rect(0, 0, 20, 20);
  c.TextRect(r, 2, 3, WideString(u"中a"));
  c.DrawText(WideString(u"x"), r, DT_SINGLELINE);
  ASSERT_EQ(c.Calls.size(), 3u);  // the text drawing inside TextRect and DrawText is not noted again
  EXPECT_EQ(c.Calls[0].Text, "Rectangle(1,2,10,12)");
  EXPECT_EQ(c.Calls[0].BrushColor, clRed);
  EXPECT_EQ(c.Calls[1].Text, "TextRect(0,0,20,20,2,3,\"中a\")");
  EXPECT_EQ(c.Calls[1].FontColor, clBlue);
  EXPECT_EQ(c.CallsNamed("DrawText").size(), 1u);
  EXPECT_EQ(c.TextWidth(WideString(u"中a")), 15);  // measuring is not a drawing call
  EXPECT_EQ(c.Calls.size(), 3u);
  SetFixedMetricsFonts(false);
}
