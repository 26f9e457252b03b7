// Styles on a canvas: fonts, colours of drawing states and colour modes, runs with hints and
// spread characters, borders, backgrounds, checkpoint and page-break marks.
#include <gtest/gtest.h>

#include "core/ColorRoutines.h"
#include "core/TextRoutines.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/RecordingCanvas.h"

namespace kx {
namespace {

// Turns on fonts with fixed metrics around each test, so that the expected positions can be worked
// out by hand: a character is 7 pixels wide at the default height. TearDown turns them off again,
// so that tests outside this fixture do not inherit them.
class StylePaint : public ::testing::Test {
 protected:
  void SetUp() override { SetFixedMetricsFonts(true); }
  void TearDown() override { SetFixedMetricsFonts(false); }
};

TEST_F(StylePaint, ApplyStyleEndsWithTheStyleHeight) {
  TFormat sheet;
  TFontEx* s = sheet.kxTextFormats.GetItem(0);
  TFontEx big(nullptr);
  big.Size = 30;
  s->AssignMasked(&big, tiA1);  // the size changes, the height does not
  s->DocuFormat = fsItalic;
  s->CharSpacing = 3;
  TMemorySurface surface(10, 10);
  TCanvas canvas(&surface);
  sheet.ApplyStyle(canvas, 0, 0, false);
  // -13 is the height the style had from the start. A height worked out from the new size of 30
  // would show that the wrong value was applied last.
  EXPECT_EQ(canvas.Font()->GetHeight(), -13);
  EXPECT_EQ(canvas.Font()->GetStyle(), fsItalic);
  EXPECT_EQ(canvas.GetTextCharacterExtra(), 3);  // left to right

  // For right-to-left text the spacing of 3 is not passed to the canvas, and the reading direction
  // is set through the text alignment instead.
  s->BiDiMode = kxbdRToL;
  sheet.ApplyStyle(canvas, 0, 0, false);
  EXPECT_EQ(canvas.GetTextCharacterExtra(), 0);
  EXPECT_EQ(canvas.GetTextAlign(), Cardinal(TA_RTLREADING));

  bool called = false;
  sheet.OnApplyStyle = [&called](TFormat*, TkxFake*, Integer, bool& go) {
    called = true;
    go = false;
  };
  // A height no style here uses. If it is still there after the call, the default work was really
  // skipped.
  canvas.Font()->SetHeight(-5);
  sheet.ApplyStyle(canvas, 0, 0, false);
  EXPECT_TRUE(called);
  EXPECT_EQ(canvas.Font()->GetHeight(), -5);  // the handler took the work over

  TLogFont lf;
  sheet.kxTextFormats.PixelsPerInch = 144;
  s->FillLogFont(lf, canvas, true);
  // Here the height comes from the size and not from FontHeight: 30 points at 144 pixels per inch
  // are 30 * 144 / 72 = 60, negative because it is a character height.
  EXPECT_EQ(lf.lfHeight, -60);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfWeight, 400);
}

TEST_F(StylePaint, ColoursOfStatesAndModes) {
  TFormat sheet;
  // The style keeps its own hover colour unset, so the sheet's colour is what the dosOne case
  // below must show.
  sheet.HoverColor = clBlue;
  sheet.InactiveSelTextColor = clNone;
  TFontEx* s = sheet.kxTextFormats.GetItem(0);
  struct Case {
    TColor color, back;
    TDocOutDeviceStates state;
    bool printing;
    Byte mode;
    TColor text, brush;
  };
  // System colours are indexes, not colour values. The printing mode 1 case expects the resolved
  // value, so it is worked out here the same way.
  const TColor btnFace = ColorToRGB(clBtnFace);
  // The first five columns go in and the last two are expected. When printing, mode 0 leaves the
  // colours alone, 1 resolves system colours, 2 turns the text grey, 3 reduces to black and white
  // by contrast, and 4 gives black text without a background.
  const Case cases[] = {
      {clRed, clNone, dosTarget | dosSpare1, false, 0, clHighlightText, clBlack},
      {clRed, clNone, dosTarget, false, 0, clRed, clBlack},  // no inactive text colour: the style's
      {clRed, clNone, dosOne, false, 0, clBlue, clNone},
      {clRed, clYellow, 0, false, 3, clRed, clYellow},  // on the screen the mode does not count
      {clWindowText, clBtnFace, 0, true, 0, clWindowText, clBtnFace},
      {clWindowText, clBtnFace, 0, true, 1, clBlack, btnFace},
      {clRed, clNone, 0, true, 2, ColorToGray(clRed), clNone},
      {clWhite, clNone, 0, true, 3, clWhite, clNone},
      {clRed, clNone, 0, true, 3, clBlack, clNone},
      {clNavy, clYellow, 0, true, 3, clBlack, clWhite},  // dark on light
      {clYellow, clNavy, 0, true, 3, clWhite, clBlack},  // light on dark
      {clRed, clYellow, 0, true, 4, clBlack, clNone},
  };
  TMemorySurface surface(10, 10);
  TCanvas canvas(&surface);
  int n = 0;
  for (const Case& c : cases) {
    // One style serves for all the cases, so both colours are set anew each time and nothing
    // carries over from the case before.
    s->Color = c.color;
    s->BackColor = c.back;
    sheet.ApplyStyleColor(canvas, 0, c.state, c.printing, c.mode);
    EXPECT_EQ(canvas.Font()->GetColor(), c.text) << "case " << n;
    EXPECT_EQ(canvas.Brush()->GetColor(), c.brush) << "case " << n;
    // A missing background must leave the brush clear; a solid brush would paint a box behind the
    // text.
    EXPECT_EQ(canvas.Brush()->GetStyle(), c.brush == clNone ? bsClear : bsSolid) << "case " << n;
    ++n;
  }
}

// A canvas that keeps the advances of the last ExtTextOut.
class DxCanvas : public TRecordingCanvas {
 public:
  using TRecordingCanvas::TRecordingCanvas;
  // One advance for each UTF-16 unit of the text. A call without advances leaves the old values in
  // place, so a test clears this list before it checks that none were passed.
  std::vector<Integer> LastDx;
  bool ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const WideString& text,
                  const Integer* dx) override {
    if (dx) LastDx.assign(dx, dx + text.size());
    // The call is still handed to the recording base class, so it appears in the list of calls as
    // well.
    return TRecordingCanvas::ExtTextOut(x, y, options, rect, text, dx);
  }
};

TEST_F(StylePaint, JustifiedRunSpreadsTheRestFromTheFirstCharacter) {
  TFormat sheet;
  TFontEx* s = sheet.kxTextFormats.GetItem(0);
  s->BiDiMode = kxbdNoEffect;
  DxCanvas canvas(100, 40);
  sheet.ApplyStyle(canvas, 0, 0, false);
  const std::string raw = WideToRawString(u"abcde");  // 5 characters of 7 pixels
  // Five characters take 5 * 7 = 35 pixels and the run is 42 wide, which leaves 7. Each character
  // gets 7 div 5 = 1, and the remaining 2 pixels go one each to the last two: 8, 8, 8, 9, 9 add up
  // to 42.
  sheet.DrawStyleText(raw, canvas, 0, 1, 0, nullptr, 0, 0, 0, 42, 16, 0, true, true, 0, 0, "", false);
  EXPECT_EQ(canvas.LastDx, (std::vector<Integer>{8, 8, 8, 9, 9}));

  // With the exact width nothing is spread: the run is drawn as plain text.
  canvas.LastDx.clear();
  canvas.Clear();
  sheet.DrawStyleText(raw, canvas, 0, 1, 0, nullptr, 0, 0, 0, 35, 16, 0, true, true, 0, 0, "", false);
  EXPECT_TRUE(canvas.LastDx.empty());
  EXPECT_EQ(canvas.CallsNamed("TextOut").size(), 1u);

  // A character beyond U+FFFF (two units, 13 pixels) takes one share at its first unit.
  canvas.LastDx.clear();
  // The three characters take 7 + 13 + 7 = 27 of 36 pixels, so each gets 3 more. The pair becomes
  // 13 + 3 = 16 at its first unit and 0 at its second, because an advance there would pull the two
  // halves apart.
  sheet.DrawStyleText(WideToRawString(u"a\U0001F600b"), canvas, 0, 1, 0, nullptr, 0, 0, 0, 36, 16, 0, true, true,
                      0, 0, "", false);
  EXPECT_EQ(canvas.LastDx, (std::vector<Integer>{10, 16, 0, 10}));
}

TEST_F(StylePaint, HintStar) {
  TFormat sheet;
  TRecordingCanvas canvas(100, 40);
  const std::string raw = WideToRawString(u"ab");
  // A star stands for a hint with visible text. The particular text "HinB" and a hint of blanks
  // alone give none.
  const std::pair<const char*, bool> cases[] = {{"HinB", false}, {"  ", false}, {" word ", true}};
  for (auto [hint, star] : cases) {
    // Removes the calls of the previous case; a star left over from them would be found again.
    canvas.Clear();
    sheet.DrawStyleText(raw, canvas, 0, 1, 0, nullptr, 0, 10, 20, 30, 16, 0, false, false, 0, 0, hint, false);
    auto texts = canvas.CallsNamed("TextOut");
    bool found = false;
    for (const auto& call : texts)
      if (call.Text == "TextOut(10,14,\"*\")") {
        found = true;
        EXPECT_EQ(call.FontColor, clBlue);
      }
    EXPECT_EQ(found, star) << hint;
  }
  // A handler that lets the default drawing run takes the hint away.
  sheet.OnDrawStyleText = [](TFormat* f, const std::string&, TkxFake*, Integer, Integer, Integer, Integer,
                             Integer, Integer, TDocOutDeviceStates, bool&) { EXPECT_EQ(f->DrawItemNo, 4); };
  canvas.Clear();
  sheet.DrawStyleText(raw, canvas, 4, 1, 0, nullptr, 0, 10, 20, 30, 16, 0, false, false, 0, 0, "word", false);
  for (const auto& call : canvas.CallsNamed("TextOut")) EXPECT_NE(call.Text, "TextOut(10,14,\"*\")");
}

TEST_F(StylePaint, SpecialCharacterMarks) {
  TFormat sheet;
  TRecordingCanvas canvas(100, 40);
  sheet.ApplyStyle(canvas, 0, 0, false);
  const std::string raw = WideToRawString(u"a b\u00a0");  // characters of 7 pixels
  // The text starts at the left edge 10 plus the gap of 2, at 12. The space is the second
  // character, so its dot goes to 12 + 7 = 19; the no-break space is the fourth, so its mark goes
  // to 12 + 3 * 7 = 33.
  sheet.DrawStyleText(raw, canvas, 0, 1, 0, nullptr, 2, 10, 20, 40, 16, dosSpare2, false, false, 0, 0, "", false);
  std::vector<std::string> marks;
  for (const auto& call : canvas.CallsNamed("TextOut")) marks.push_back(call.Text);
  EXPECT_EQ(marks, (std::vector<std::string>{"TextOut(12,20,\"a b\u00a0\")", "TextOut(19,20,\"\u00b7\")",
                                             "TextOut(33,20,\"\u00b0\")"}));
  canvas.Clear();
  sheet.DrawStyleText(raw, canvas, 0, 1, 0, nullptr, 2, 10, 20, 40, 16, 0, false, false, 0, 0, "", false);
  EXPECT_EQ(canvas.CallsNamed("TextOut").size(), 1u);  // not shown without the state bit
}

TEST_F(StylePaint, PrintedRunWithEffects) {
  TFormat sheet;
  TFontEx* s = sheet.kxTextFormats.GetItem(0);
  s->StyleEx = fseRECTANGLE | fseTopline | fseCircle;
  s->BackColor = clYellow;
  TRecordingCanvas canvas(100, 40);
  sheet.ApplyStyle(canvas, 0, 0, false);
  sheet.ApplyStyleColor(canvas, 0, 0, true, 0);
  s->BiDiMode = kxbdNoEffect;
  sheet.DrawStyleText(WideToRawString(u"ab"), canvas, 0, 1, 0, nullptr, 0, 10, 5, 30, 16, 0, true, false, 0, 0,
                      "", false);
  // The box is the left and top edge plus width and height: 10 + 30 = 40 and 5 + 16 = 21. The
  // frame and the ellipse below use the same box.
  EXPECT_EQ(canvas.CallsNamed("FillRect").at(0).Text, "FillRect(10,5,40,21)");
  auto rects = canvas.CallsNamed("Rectangle");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].Text, "Rectangle(10,5,40,21)");
  EXPECT_EQ(rects[0].PenStyle, psSolid);
  // The frame is drawn after the background has been filled; a solid brush would cover what lies
  // inside it.
  EXPECT_EQ(rects[0].BrushStyle, bsClear);
  EXPECT_EQ(canvas.CallsNamed("Ellipse").at(0).Text, "Ellipse(10,5,40,21)");
  // The top line ends at the right edge of the box, on its upper edge.
  EXPECT_EQ(canvas.CallsNamed("LineTo").at(0).Text, "LineTo(40,5)");
}

TEST_F(StylePaint, GapIsFilledWithTheRunBackground) {
  TFormat sheet;
  TFontEx* s = sheet.kxTextFormats.GetItem(0);
  s->BackColor = clYellow;
  TMemorySurface surface(60, 30);
  TCanvas canvas(&surface);
  sheet.ApplyStyle(canvas, 0, 0, false);
  sheet.ApplyStyleColor(canvas, 0, 0, false, 0);
  // The run is empty and starts with a gap of 5, so the pixels from 10 up to 15 are the gap.
  // Column 12 lies inside it and is yellow; column 16 lies beyond it and stays white.
  sheet.DrawStyleText("", canvas, 0, 1, 0, nullptr, 5, 10, 5, 20, 10, 0, false, false, 0, 0, "", false);
  EXPECT_EQ(canvas.GetPixel(12, 8), clYellow);
  EXPECT_EQ(canvas.GetPixel(16, 8), clWhite);
}

// An underlined run continues its underline under the gap before it, in the text's colour; the
// effect lines are as thick as the font's underline.
TEST_F(StylePaint, GapUnderlineAndEffectLinesOfTheUnderlineThickness) {
  TFormat sheet;
  TFontEx* s = sheet.kxTextFormats.GetItem(0);
  s->DocuFormat = fsUnderline;
  s->Color = clRed;
  TMemorySurface surface(80, 80);
  TCanvas canvas(&surface);
  sheet.ApplyStyle(canvas, 0, 0, false);
  sheet.ApplyStyleColor(canvas, 0, 0, false, 0);
  // Em height 13: ascent 10, the underline 1 pixel thick with its top 1 pixel below the base line.
  sheet.DrawStyleText(WideToRawString(u"ab"), canvas, 0, 1, 0, nullptr, 10, 20, 5, 24, 13, 0,
                      false, false, 0, 0, "h", false);
  EXPECT_EQ(canvas.GetPixel(25, 5 + 11), clRed);  // under the gap, not in the hint's blue
  EXPECT_EQ(canvas.GetPixel(25, 5 + 10), clWhite);
  EXPECT_EQ(canvas.GetPixel(25, 5 + 12), clWhite);
  EXPECT_EQ(canvas.GetPixel(18, 5 + 11), clWhite);  // nothing before the run's box

  // A top line: 1 pixel for a 13-pixel font, 2 for a 40-pixel one (40 div 18).
  auto toplineRows = [&](Integer fontHeight) {
    // Wipes the surface to white first, because the lines of the previous measurement would
    // otherwise be counted again.
    canvas.Brush()->SetColor(clWhite);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(TRect{0, 0, 80, 80});
    // The underline is switched off, so the effect line is what gets counted.
    s->DocuFormat = 0;
    s->StyleEx = fseTopline;
    s->FontHeight = fontHeight;
    sheet.ApplyStyle(canvas, 0, 0, false);
    sheet.DrawStyleText("", canvas, 0, 1, 0, nullptr, 0, 10, 30, 40, 40, 0, false, false, 0, 0,
                        "", false);
    Integer rows = 0;
    // Looks down one column inside the run, from 4 rows above its top edge at 30 to 4 rows below
    // it, and adds up the black pixels. That covers the line wherever its thickness makes it
    // start.
    for (Integer y = 26; y < 35; ++y) rows += canvas.GetPixel(30, y) == clBlack;
    return rows;
  };
  // 13 div 18 is 0, yet one row is expected: a thin font still gets a visible line.
  EXPECT_EQ(toplineRows(-13), 1);
  EXPECT_EQ(toplineRows(-40), 2);
}

TEST_F(StylePaint, InnerThickDoubleBorder) {
  TBorder b;
  b.DocuFormat = tbIA0;
  b.Color = clRed;
  TMemorySurface surface(60, 60);
  TCanvas canvas(&surface);
  b.DrawUnscaled(TRect{10, 10, 40, 40}, canvas);
  // Inner line 2 pixels wide on the rectangle; the outer one 1 pixel wide, 3 pixels out at left
  // and top and 2 at right and bottom.
  EXPECT_EQ(canvas.GetPixel(10, 25), clRed);
  EXPECT_EQ(canvas.GetPixel(25, 10), clRed);
  // 10 - 3 = 7 for the outer line at the left and, on the next line, at the top; 40 + 2 = 42 for
  // the right and bottom sides.
  EXPECT_EQ(canvas.GetPixel(7, 25), clRed);
  EXPECT_EQ(canvas.GetPixel(25, 7), clRed);
  EXPECT_EQ(canvas.GetPixel(42, 25), clRed);
  EXPECT_EQ(canvas.GetPixel(25, 42), clRed);
  // Columns 8, 6 and 43 lie just beside the lines, so a line that is too thick or out of place
  // would colour one of them.
  EXPECT_EQ(canvas.GetPixel(8, 25), clWhite);
  EXPECT_EQ(canvas.GetPixel(6, 25), clWhite);
  EXPECT_EQ(canvas.GetPixel(43, 25), clWhite);
  EXPECT_EQ(canvas.GetPixel(25, 25), clWhite);
  // The inner line needs a pen of width 2. It must be set back afterwards, or the next drawing on
  // this canvas would come out too thick.
  EXPECT_EQ(canvas.Pen()->GetWidth(), 1);
}

TEST_F(StylePaint, BorderSidesOffsetsAndColourModes) {
  TBorder b;
  b.DocuFormat = tbA1;
  b.Color = clRed;
  b.VisibleBorders()->Left = false;
  b.BorderOffsets()->Top = 3;
  TMemorySurface surface(60, 60);
  TCanvas canvas(&surface);
  b.DrawUnscaled(TRect{10, 10, 40, 40}, canvas);
  // The top side of the rectangle is at 10 and its offset is 3, so the line is at 10 - 3 = 7.
  EXPECT_EQ(canvas.GetPixel(25, 7), clRed);   // top, moved out by its offset
  EXPECT_EQ(canvas.GetPixel(40, 25), clRed);  // right
  EXPECT_EQ(canvas.GetPixel(10, 25), clWhite);  // no left side

  TMemorySurface printed(120, 120);
  TCanvas printer(&printed);
  TDeviceScale scale;
  // 192 is twice the screen's 96 pixels per inch, so distances double on this device.
  scale.DevicePpiX = scale.DevicePpiY = 192;
  b.Draw(TRect{20, 20, 80, 80}, printer, 3, scale);
  // The top side is at 20 and the scaled offset is 6, so the line is at 20 - 6 = 14. The rectangle
  // itself is not scaled; it is already in device pixels.
  EXPECT_EQ(printer.GetPixel(50, 14), clBlack);  // offset 3 scaled to 6, black in mode 3
  EXPECT_EQ(printer.GetPixel(50, 11), clWhite);
  // A system colour has to be resolved to a real colour before it can be turned grey, which is the
  // order the expected value follows.
  b.Color = clWindowText;
  b.Draw(TRect{20, 20, 80, 80}, printer, 2, scale);
  EXPECT_EQ(printer.GetPixel(80, 50), ColorToGray(ColorToRGB(clWindowText)));
}

TEST_F(StylePaint, ParagraphBackground) {
  TFormat sheet;
  TParagra* p = sheet.kxSegFormats.GetItem(0);
  p->dbBackground()->Color = clRed;
  p->dbBackground()->BorderOffsets()->Left = 2;
  TRect r{10, 10, 20, 20};
  // Moves the sides outwards by their offsets: the left one from 10 to 10 - 2 = 8. The others have
  // no offset and stay.
  p->dbBackground()->InflateRect(r);
  EXPECT_EQ(r, (TRect{8, 10, 20, 20}));
  const std::pair<Byte, TColor> cases[] = {{0, clRed}, {2, ColorToGray(clRed)}, {3, clWhite}, {4, clWhite}};
  for (auto [mode, colour] : cases) {
    TMemorySurface surface(40, 40);
    TCanvas canvas(&surface);
    // The rectangle goes in as already inflated: column 8 is painted and column 7 is not, so the
    // left offset is not applied a second time.
    sheet.DrawParaBack(canvas, 0, mode, r);
    EXPECT_EQ(canvas.GetPixel(8, 10), colour) << int(mode);
    EXPECT_EQ(canvas.GetPixel(20, 20), colour) << int(mode);  // right and bottom one further
    EXPECT_EQ(canvas.GetPixel(21, 21), clWhite) << int(mode);
    EXPECT_EQ(canvas.GetPixel(7, 9), clWhite) << int(mode);
    // The brush left behind depends on the mode: clear below 3, solid from 3 on. Code that draws
    // next on this canvas sees that state.
    EXPECT_EQ(canvas.Brush()->GetStyle(), mode < 3 ? bsClear : bsSolid);
  }
  // Index 1 has no background.
  TMemorySurface surface(40, 40);
  TCanvas canvas(&surface);
  sheet.DrawParaBack(canvas, 1, 0, r);
  EXPECT_EQ(canvas.GetPixel(12, 12), clWhite);
}

TEST_F(StylePaint, CheckpointAndPageBreakMarks) {
  TFormat sheet;
  TRecordingCanvas canvas(200, 100);
  sheet.DrawCheckpoint(canvas, 20, 30, 5, 100, nullptr, 3, 0, true, nullptr);
  auto ellipses = canvas.CallsNamed("Ellipse");
  ASSERT_EQ(ellipses.size(), 1u);
  // The circle is centred on the point 20, 30 with a radius of 2, so its box runs from 18 to 22
  // and from 28 to 32.
  EXPECT_EQ(ellipses[0].Text, "Ellipse(18,28,22,32)");
  EXPECT_EQ(ellipses[0].PenColor, clLime);
  auto lines = canvas.CallsNamed("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].PenStyle, psDot);
  canvas.Clear();
  // Differs from the first call in two arguments, -1 in place of 3 and false in place of true. The
  // circle disappears, while the line is still drawn, now in green.
  sheet.DrawCheckpoint(canvas, 20, 30, 5, 100, nullptr, -1, 0, false, nullptr);
  EXPECT_TRUE(canvas.CallsNamed("Ellipse").empty());
  EXPECT_EQ(canvas.CallsNamed("LineTo").at(0).PenColor, clGreen);
  // The first call drew a dotted line, so the pen style has to be put back to solid for whatever
  // is drawn next.
  EXPECT_EQ(canvas.Pen()->GetStyle(), psSolid);

  const std::pair<TDocSegSpace, TColor> kinds[] = {{dssA1, clBtnShadow}, {dssA0, clBtnFace}, {dssA2, clBtnFace}};
  for (auto [kind, colour] : kinds) {
    canvas.Clear();
    sheet.DrawPageBreak(canvas, 50, nullptr, 200, kind, 0);
    auto poly = canvas.CallsNamed("Polygon");
    ASSERT_EQ(poly.size(), 1u);
    // The folded corner is 8 pixels wide and high at the right end: 200 - 8 = 192 and 50 + 8 = 58.
    // The line below ends where the corner begins.
    EXPECT_EQ(poly[0].Text, "Polygon(192,50;200,58;192,58)");
    EXPECT_EQ(poly[0].PenColor, colour);
    EXPECT_EQ(canvas.CallsNamed("LineTo").at(0).Text, "LineTo(192,50)");
  }
  // A handler that takes the work over: only the pen and brush are reset.
  sheet.OnDrawPageBreak = [](TFormat*, TkxFake*, Integer, Integer, TDocSegSpace, TControl*, bool& origin) {
    origin = false;
  };
  canvas.Clear();
  // Set to solid beforehand, so that the clear style found after the call must come from the
  // reset.
  canvas.Brush()->SetStyle(bsSolid);
  sheet.DrawPageBreak(canvas, 50, nullptr, 200, dssA1, 0);
  EXPECT_TRUE(canvas.CallsNamed("Polygon").empty());
  EXPECT_EQ(canvas.Brush()->GetStyle(), bsClear);
}

TEST_F(StylePaint, InvalidPicture) {
  TFormat sheet;
  TPicture* bad = sheet.GetInvalidPicture();
  ASSERT_NE(bad, nullptr);
  // The picture is made when first asked for and kept, so a second call returns the same object.
  EXPECT_EQ(bad, sheet.GetInvalidPicture());
  ASSERT_NE(bad->GetGraphic(), nullptr);
  EXPECT_EQ(bad->GetWidth(), 20);
  TMemorySurface surface(20, 20);
  TCanvas canvas(&surface);
  bad->GetGraphic()->Draw(canvas, TRect{0, 0, 20, 20});
  // The two strokes of the cross meet in the middle, so the centre is red. The point 10, 3 lies
  // between the strokes and the frame and stays white.
  EXPECT_EQ(canvas.GetPixel(10, 10), clRed);  // the cross
  EXPECT_EQ(canvas.GetPixel(0, 10), clGray);  // the frame
  EXPECT_EQ(canvas.GetPixel(10, 3), clWhite);

  TPicture other;
  // Its size differs from the 20 pixels of the built-in picture, so the height and width tell
  // which of the two is in use.
  TBitmap small(3, 4);
  other.SetGraphic(&small);
  sheet.SetInvalidPicture(&other);
  EXPECT_EQ(sheet.GetInvalidPicture()->GetHeight(), 4);
  // Passing the sheet its own picture must leave it intact. Releasing the old picture before
  // taking the new one would destroy the source here.
  sheet.SetInvalidPicture(sheet.GetInvalidPicture());
  EXPECT_EQ(sheet.GetInvalidPicture()->GetHeight(), 4);
  sheet.SetInvalidPicture(nullptr);
  EXPECT_EQ(sheet.GetInvalidPicture()->GetWidth(), 20);  // made again from the image
}

}  // namespace
}  // namespace kx
