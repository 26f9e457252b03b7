// Text on the canvas: exact numbers in the fixed-metrics mode, real fonts through the Qt backend.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/RecordingCanvas.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/rtl/CodePage.h"

using namespace kx;

namespace {

struct FixedBoard : ::testing::Test {
  void SetUp() override { SetFixedMetricsFonts(true); }
  void TearDown() override { SetFixedMetricsFonts(false); }
  TMemorySurface Surface{80, 40};
  TCanvas Canvas{&Surface};
  TColor At(Integer x, Integer y) { return PixelToColor(Surface.ScanLine(y)[x]); }
};

}  // namespace

TEST_F(FixedBoard, MetricsAndExtents) {
  Canvas.Font()->SetHeight(-16);
  TTextMetric tm = Canvas.GetTextMetrics();
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAscent, 13);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmInternalLeading, 0);
  EXPECT_EQ(tm.tmExternalLeading, 0);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(Canvas.TextWidth(WideString(u"ab")), 16);
  EXPECT_EQ(Canvas.TextWidth(WideString(u"中文a")), 40);
  EXPECT_EQ(Canvas.TextHeight(WideString(u"x")), 16);
  EXPECT_EQ(Canvas.TextExtent(AnsiString("\xD6\xD0\xCE\xC4" "a")), (TSize{40, 16}));  // GBK "中文a"
  Canvas.Font()->SetSize(9);  // 9 points at 96 per inch: height -12
  EXPECT_EQ(Canvas.Font()->GetHeight(), -12);
  EXPECT_EQ(Canvas.TextWidth(WideString(u"a")), 6);
}

TEST_F(FixedBoard, UnderlineMetricsPlaceTheTextUnderline) {
  struct Case {
    Integer Height, Size, Position;
  } cases[] = {{-16, 1, -1}, {-36, 2, -3}, {-8, 1, 0}};
  for (const Case& c : cases) {
    Canvas.Font()->SetHeight(c.Height);
    TOutlineTextMetric otm;
    ASSERT_TRUE(Canvas.GetOutlineTextMetrics(otm));
    EXPECT_EQ(otm.otmsUnderscoreSize, c.Size) << c.Height;
    EXPECT_EQ(otm.otmsUnderscorePosition, c.Position) << c.Height;
  }
  // Underlined text draws its line where the metrics say: rows 29 + 3 .. + 2 below the top.
  Canvas.Font()->SetHeight(-36);
  Canvas.Font()->SetStyle(fsUnderline);
  Canvas.Font()->SetColor(clRed);
  Canvas.Brush()->SetStyle(bsClear);
  Canvas.TextOut(0, 0, WideString(u"  "));
  EXPECT_NE(At(5, 31), clRed);
  EXPECT_EQ(At(5, 32), clRed);
  EXPECT_EQ(At(5, 33), clRed);
  EXPECT_NE(At(5, 34), clRed);
  // In a mapping mode of two logical units a pixel the values are logical units: a font of 72
  // logical units is the 36-pixel font.
  Canvas.SetMapMode(MM_ANISOTROPIC);
  Canvas.SetWindowExtEx(2, 2);
  Canvas.SetViewportExtEx(1, 1);
  Canvas.Font()->SetHeight(-72);
  TOutlineTextMetric otm;
  ASSERT_TRUE(Canvas.GetOutlineTextMetrics(otm));
  EXPECT_EQ(otm.otmsUnderscorePosition, -6);
  EXPECT_EQ(otm.otmsUnderscoreSize, 4);
}

TEST_F(FixedBoard, FitCountsAndPartialExtents) {
  Canvas.Font()->SetHeight(-16);
  Integer fit = -1, dx[8] = {};
  TSize sz = Canvas.GetTextExtentExPoint(WideString(u"abcd"), 20, &fit, dx);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(sz.cx, 32);
  EXPECT_EQ(dx[0], 8);
  EXPECT_EQ(dx[3], 32);
  Canvas.GetTextExtentExPoint(WideString(u"abcd"), 24, &fit, dx);
  EXPECT_EQ(fit, 3);  // an extent equal to the limit fits
  Canvas.GetTextExtentExPoint(WideString(u"abcd"), 7, &fit, dx);
  EXPECT_EQ(fit, 0);
  // Character extra widens every character.
  Canvas.SetTextCharacterExtra(2);
  Canvas.GetTextExtentExPoint(WideString(u"abcd"), 20, &fit, dx);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[1], 20);
  EXPECT_EQ(Canvas.SetTextCharacterExtra(0), 2);
  // ANSI text counts bytes: both bytes of "中" report its extent.
  Canvas.GetTextExtentExPoint(AnsiString("a\xD6\xD0" "b"), 24, &fit, dx);
  EXPECT_EQ(fit, 3);
  EXPECT_EQ(dx[0], 8);
  EXPECT_EQ(dx[1], 24);
  EXPECT_EQ(dx[2], 24);
  EXPECT_EQ(dx[3], 32);
  Canvas.GetTextExtentExPoint(AnsiString("a\xD6\xD0" "b"), 23, &fit, dx);
  EXPECT_EQ(fit, 1);  // never half a character
}

TEST_F(FixedBoard, CharacterPlacement) {
  Canvas.Font()->SetHeight(-10);
  TGcpResults r;
  Cardinal size = Canvas.GetCharacterPlacement(WideString(u"ab中"), 0, r, GCP_REORDER);
  EXPECT_EQ(size & 0xFFFF, 20u);
  EXPECT_EQ(size >> 16, 10u);
  EXPECT_EQ(r.Dx, (std::vector<Integer>{5, 5, 10}));
  EXPECT_EQ(r.Order, (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(r.CaretPos, (std::vector<Integer>{0, 5, 10}));
  // Right-to-left characters are reordered.
  Canvas.GetCharacterPlacement(WideString(u"a\u05D0\u05D1"), 0, r, GCP_REORDER);
  EXPECT_EQ(r.Order, (std::vector<Integer>{0, 2, 1}));
  EXPECT_EQ(r.Class[1], GCPCLASS_HEBREW);
}

TEST_F(FixedBoard, TextOutPlacesTheCellAndMovesThePen) {
  Canvas.Font()->SetHeight(-10);
  Canvas.Font()->SetColor(clBlue);
  Canvas.Brush()->SetColor(clYellow);  // opaque background in the brush colour
  Canvas.TextOut(10, 5, WideString(u"AB"));
  // Cell: x 10..19, y 5..14 (ascent 8, descent 2); glyph boxes one pixel inside each advance.
  EXPECT_EQ(At(10, 5), clYellow);
  EXPECT_EQ(At(11, 8), clBlue);
  EXPECT_EQ(At(14, 8), clYellow);
  EXPECT_EQ(At(16, 8), clBlue);
  EXPECT_EQ(At(19, 14), clYellow);
  EXPECT_EQ(At(20, 8), clWhite);
  EXPECT_EQ(Canvas.GetPenPos(), Point(20, 5));
  // Transparent background, base-line and right alignment.
  Canvas.Brush()->SetStyle(bsClear);
  Canvas.SetTextAlign(TA_RIGHT | TA_BASELINE);
  Canvas.TextOut(70, 30, WideString(u"C"));
  EXPECT_EQ(At(67, 29), clBlue);
  EXPECT_EQ(At(67, 30), clWhite);
  EXPECT_EQ(At(70, 29), clWhite);
}

TEST_F(FixedBoard, ExtTextOutAdvancesAndClipping) {
  Canvas.Font()->SetHeight(-10);
  Canvas.Font()->SetColor(clBlack);
  Canvas.Brush()->SetStyle(bsClear);
  Integer dx[] = {20, 20};
  Canvas.ExtTextOut(0, 0, 0, nullptr, WideString(u"ab"), dx);
  EXPECT_EQ(At(2, 5), clBlack);
  EXPECT_EQ(At(8, 5), clWhite);   // the gap the wider advance leaves
  EXPECT_EQ(At(22, 5), clBlack);
  Canvas.SetBkColor(clRed);
  TRect r = Rect(40, 0, 45, 10);
  Canvas.ExtTextOut(40, 0, ETO_OPAQUE | ETO_CLIPPED, &r, WideString(u"ab"), nullptr);
  EXPECT_EQ(At(40, 9), clRed);
  EXPECT_EQ(At(42, 5), clBlack);
  EXPECT_EQ(At(47, 5), clWhite);  // clipped away
}

TEST_F(FixedBoard, DrawTextBreaksCalculatesAndAligns) {
  Canvas.Font()->SetHeight(-10);  // 5 pixels per Latin character, 10 per wide one
  TRect r = Rect(0, 0, 40, 0);
  Integer h = Canvas.DrawText(WideString(u"aaa bbb ccc"), r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(r, Rect(0, 0, 35, 20));
  r = Rect(0, 0, 25, 0);
  EXPECT_EQ(Canvas.DrawText(WideString(u"中文中文中文"), r, DT_WORDBREAK | DT_CALCRECT), 30);
  r = Rect(0, 0, 100, 0);
  EXPECT_EQ(Canvas.DrawText(WideString(u"a\r\nb\nc"), r, DT_CALCRECT), 30);
  r = Rect(0, 0, 100, 0);
  Canvas.DrawText(WideString(u"a\tb"), r, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
  EXPECT_EQ(r.Right, 45);  // the tab runs to 8 average widths
  r = Rect(0, 0, 100, 0);
  Canvas.DrawText(WideString(u"&File"), r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Right, 20);
  Canvas.Brush()->SetStyle(bsClear);
  r = Rect(0, 0, 80, 40);
  Canvas.DrawText(WideString(u"ab"), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  EXPECT_EQ(At(36, 20), PixelToColor(ColorToPixel(clWindowText)));  // x 35..44, y 15..24
  EXPECT_EQ(At(34, 20), clWhite);
}

TEST_F(FixedBoard, SymbolFontsMapToUnicode) {
  EXPECT_EQ(MapSymbolChar(TSymbolFont::Symbol, 0x61), char32_t(0x03B1));
  EXPECT_EQ(MapSymbolChar(TSymbolFont::Symbol, 0xF0BF), char32_t(0x21B5));
  EXPECT_EQ(MapSymbolChar(TSymbolFont::Wingdings, 0xFE), char32_t(0x2611));
  EXPECT_EQ(MapSymbolChar(TSymbolFont::Wingdings2, 0x50), char32_t(0x2713));
  EXPECT_EQ(SymbolFontOf("Wingdings 2", SYMBOL_CHARSET), TSymbolFont::Wingdings2);
  // The bullets of the other side's Word files: ※ in Wingdings 2, ★ ✓ ❶ ➢ in the dingbats font.
  EXPECT_EQ(MapSymbolChar(TSymbolFont::Wingdings2, 0xF0F8), char32_t(0x203B));
  EXPECT_EQ(SymbolFontOf("Monotype Sorts", DEFAULT_CHARSET), TSymbolFont::Dingbats);
  for (const auto& [code, shown] : {std::pair<char32_t, char32_t>{0xF048, 0x2605}, {0x33, 0x2713}, {0xB6, 0x2776},
                                    {0xD8, 0x2798}, {0xE2, 0x27A2}, {0xFE, 0x27BE}, {0x21, 0x2701}, {0x7E, 0x275E}})
    EXPECT_EQ(MapSymbolChar(TSymbolFont::Dingbats, code), shown) << std::hex << code;
  EXPECT_EQ(SubstituteFontFace("宋体"), "AR PL UMing CN");
  EXPECT_EQ(SubstituteFontFace("黑体"), "WenQuanYi Micro Hei");
  EXPECT_EQ(SubstituteFontFace("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(SubstituteFontFace("Some Face"), "Some Face");
}

// A face name read from a file keeps at most 31 characters; a double-byte character counts as
// one and is never split.
TEST(FaceNames, AreCutToThirtyOneCharacters) {
  const std::string song = "\xcb\xce";  // 宋 in GBK
  std::string songs;
  for (int i = 0; i < 40; ++i) songs += song;
  const struct {
    std::string Name, Cut;
  } cases[] = {
      {"Arial", "Arial"},
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(500000, 'a'), std::string(31, 'a')},
      {songs, songs.substr(0, 62)},
      {std::string(30, 'a') + songs, std::string(30, 'a') + song},
      {std::string(30, 'a') + "\xcb", std::string(30, 'a') + "\xcb"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LimitFaceName(c.Name), c.Cut) << c.Name.size();
}

// ANSI text in a symbol font is the font's own characters byte by byte (a bullet list's "\xB7"
// in Symbol), not code page 936, where "\xB7" alone is half a character and "\xB7\xB7" one.
TEST_F(FixedBoard, AnsiTextInASymbolFontTakesEachByteAsACharacter) {
  TRecordingCanvas c(40, 20);
  c.Font()->SetName("Symbol");
  c.Font()->SetCharset(SYMBOL_CHARSET);
  c.TextOut(0, 0, AnsiString("\xB7" "a"));
  EXPECT_EQ(c.Calls.back().Text, "TextOut(0,0,\"\uF0B7\uF061\")");
  Integer fit = 0, dx[2] = {0, 0};
  c.GetTextExtentExPoint(AnsiString("\xB7\xB7"), 1000, &fit, dx);
  EXPECT_EQ(fit, 2);
  EXPECT_GT(dx[1], dx[0]);
  c.Font()->SetName("Wingdings");  // a symbol face with another charset
  c.Font()->SetCharset(DEFAULT_CHARSET);
  c.TextOut(0, 0, AnsiString("\xFE"));
  EXPECT_EQ(c.Calls.back().Text, "TextOut(0,0,\"\uF0FE\")");
  c.Font()->SetName("宋体");  // any other font reads GBK
  c.Font()->SetCharset(GB2312_CHARSET);
  c.TextOut(0, 0, AnsiString("\xD6\xD0"));
  EXPECT_EQ(c.Calls.back().Text, "TextOut(0,0,\"中\")");
}

TEST(RealFonts, SongFaceResolvesAndChineseRenders) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  TMemorySurface s(60, 40);
  TCanvas c(&s);
  c.Font()->SetName("宋体");
  c.Font()->SetHeight(-24);
  EXPECT_NE(c.GetFontFamilyInUse().find("UMing"), std::string::npos) << c.GetFontFamilyInUse();
  TTextMetric tm = c.GetTextMetrics();
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 24);
  EXPECT_EQ(c.TextWidth(WideString(u"中")), 24);
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(clBlack);
  c.TextOut(5, 5, WideString(u"中"));
  // The vertical stroke of the character crosses the middle of its cell.
  Integer dark = 0, outside = 0;
  for (Integer y = 5; y < 5 + tm.tmHeight; ++y)
    for (Integer x = 0; x < 60; ++x) {
      bool ink = (s.ScanLine(y)[x] & 0xFF) < 128;
      if (ink && x >= 5 && x < 29) ++dark;
      if (ink && x >= 32) ++outside;
    }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(outside, 0);
  // The toolkit's underline: below the base line, at least a pixel thick.
  TOutlineTextMetric otm;
  ASSERT_TRUE(c.GetOutlineTextMetrics(otm));
  EXPECT_LT(otm.otmsUnderscorePosition, 0);
  EXPECT_GT(-otm.otmsUnderscorePosition, 0);
  EXPECT_LE(-otm.otmsUnderscorePosition, tm.tmDescent);
  EXPECT_GE(otm.otmsUnderscoreSize, 1);
  EXPECT_LE(otm.otmsUnderscoreSize, 4);
  c.Font()->SetName("黑体");
  EXPECT_NE(c.GetFontFamilyInUse().find("WenQuanYi"), std::string::npos) << c.GetFontFamilyInUse();
  c.Font()->SetName("Arial");
  EXPECT_EQ(c.GetFontFamilyInUse(), "Liberation Sans");
}

// A bold face the family lacks (the Chinese faces have none) is made from the regular one at
// every size: at a printer's resolution too, where the characters are 60 and more pixels high.
TEST(RealFonts, AMadeUpBoldStaysBoldAtLargeSizes) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  for (const char* face : {"黑体", "宋体"})
    for (Integer h : {24, 75, 120}) {
      Integer ink[2] = {0, 0};
      for (int bold = 0; bold < 2; ++bold) {
        TMemorySurface s(h * 3, h * 2);
        TCanvas c(&s);
        c.Brush()->SetColor(clWhite);
        c.FillRect(TRect{0, 0, h * 3, h * 2});
        c.Font()->SetName(face);
        c.Font()->SetHeight(-h);
        c.Font()->SetStyle(bold ? fsBold : 0);
        c.Brush()->SetStyle(bsClear);
        c.TextOut(2, 2, WideString(u"合同"));
        for (Integer y = 0; y < h * 2; ++y)
          for (Integer x = 0; x < h * 3; ++x) ink[bold] += (s.ScanLine(y)[x] & 0xFF) < 128;
      }
      EXPECT_GT(ink[1], ink[0] * 13 / 10) << face << " at " << h << " pixels";
    }
}

// A font keeps the images of a few thousand characters; past that, new characters are drawn
// for their run alone. Runs drawn then (and the kept ones) look as in a font that keeps them all.
// The two fonts differ only in the character set, which changes nothing for this text.
TEST(RealFonts, TextDrawsTheSameOnceTheFontKeepsNoMoreCharacters) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  auto draw = [](TFontCharset charset, const std::u16string& text, TMemorySurface& s) {
    TCanvas c(&s);
    c.Font()->SetName("宋体");
    c.Font()->SetHeight(-17);
    c.Font()->SetCharset(charset);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(1, 1, WideString(text));
  };
  std::u16string early = u"合同甲方", late;
  for (char16_t ch = 0x6000; ch < 0x6010; ++ch) late += ch;
  TMemorySurface fresh[2] = {TMemorySurface(400, 24), TMemorySurface(400, 24)};
  draw(1, early, fresh[0]);
  draw(1, late, fresh[1]);
  // The other font draws the early run, then more distinct characters than it keeps, then the
  // late run (new to it) and the early run again.
  TMemorySurface scratch(100, 24), again[2] = {TMemorySurface(400, 24), TMemorySurface(400, 24)};
  draw(134, early, scratch);
  for (char16_t at = 0x4E00; at < 0x4E00 + 4400; at += 100) {
    std::u16string many;
    for (char16_t ch = at; ch < at + 100; ++ch) many += ch;
    draw(134, many, scratch);
  }
  draw(134, late, again[1]);
  draw(134, early, again[0]);
  for (int i = 0; i < 2; ++i)
    for (Integer y = 0; y < 24; ++y)
      ASSERT_EQ(std::vector<uint32_t>(fresh[i].ScanLine(y), fresh[i].ScanLine(y) + 400),
                std::vector<uint32_t>(again[i].ScanLine(y), again[i].ScanLine(y) + 400))
          << (i ? "late" : "early") << " run, row " << y;
  // Something was drawn at all.
  Integer ink = 0;
  for (Integer y = 0; y < 24; ++y)
    for (Integer x = 0; x < 400; ++x) ink += (fresh[1].ScanLine(y)[x] & 0xFF) < 128;
  EXPECT_GT(ink, 50);
}

// The font engine keeps the fonts used lately: asked again for one of them, it gives the same font
// (its measured and drawn characters kept). The others it lets go, so that a document of
// thousands of fonts does not keep every one of them in the toolkit's font cache.
TEST(RealFonts, TheEngineKeepsTheFontsUsedLately) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  TFontEngine& engine = GetFontEngine();
  TFontDesc often;
  often.Face = "宋体";
  often.Height = -16;
  const std::shared_ptr<TFontHandle> kept = engine.CreateFont(often);
  TFontDesc once = often;
  once.Height = -15;
  const std::weak_ptr<TFontHandle> letGo = engine.CreateFont(once);
  for (Integer h = 1; h <= 400; ++h) {
    TFontDesc other;
    other.Face = "Liberation Serif";
    other.Height = -20 - h;
    engine.CreateFont(other);
    if (h % 50 == 0) {
      EXPECT_EQ(engine.CreateFont(often), kept) << "after " << h << " other fonts";
    }
  }
  EXPECT_TRUE(letGo.expired());
}

// A document may name thousands of faces the system lacks: each of the first few hundred is
// matched as the toolkit matches it, once, and the rest are drawn, unmatched, with the family of
// a face nobody knows; fonts of one size in such faces are then one font. A face the system has
// keeps its family throughout.
TEST(RealFonts, FacesTheSystemLacksAreMatchedOnceAndABoundedNumberOfThem) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  TFontEngine& engine = GetFontEngine();
  const auto font = [&](const std::string& face) {
    TFontDesc d;
    d.Face = face;
    d.Height = -17;
    return engine.CreateFont(d);
  };
  const std::string unknown = font("No Such Face At All")->FamilyName();
  EXPECT_EQ(font("Liberation Serif")->FamilyName(), "Liberation Serif");
  for (int i = 0; i < 300; ++i) font("Generated Face " + std::to_string(i));
  const std::shared_ptr<TFontHandle> late = font("Generated Face 1000");
  EXPECT_EQ(late->FamilyName(), unknown);
  EXPECT_EQ(font("Generated Face 1001"), late);
  EXPECT_EQ(font("Liberation Serif")->FamilyName(), "Liberation Serif");
  EXPECT_EQ(font("宋体")->FamilyName(), font("SimSun")->FamilyName());
}

// Threads painting pages ask the engine for fonts at once, more than it keeps, so that each
// thread's fonts are dropped from it while the thread still measures and draws with them. Every
// font measures and draws as one made alone does.
TEST(FontEngineThreads, FontsDroppedWhileInUseMeasureAndDrawAsBefore) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  TFontEngine& engine = GetFontEngine();
  std::vector<TFontDesc> descs;
  for (const char* face : {"Liberation Serif", "宋体", "No Such Face"})
    for (Integer h = 10; h < 80; ++h) {
      TFontDesc d;
      d.Face = face;
      d.Height = -h;
      descs.push_back(d);
    }
  const std::u16string text = u"Wa合";
  const Integer xs[] = {0, 30, 60};
  struct TSeen {
    Integer Advance;
    TGlyphMask Mask;
  };
  const auto see = [&](TFontHandle& f) {
    TSeen s{f.CharAdvance(U'W'), {}};
    f.Render(text, xs, s.Mask);
    return s;
  };
  std::vector<TSeen> alone;
  for (const TFontDesc& d : descs) alone.push_back(see(*engine.CreateFont(d)));
  constexpr int kThreads = 4;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < descs.size(); ++i) {
        const size_t at = (i * 7 + size_t(t) * 53) % descs.size();
        const std::shared_ptr<TFontHandle> f = engine.CreateFont(descs[at]);
        const TSeen s = see(*f);
        const TGlyphMask& m = alone[at].Mask;
        if (s.Advance != alone[at].Advance || s.Mask.Left != m.Left || s.Mask.Top != m.Top ||
            s.Mask.Width != m.Width || s.Mask.Coverage != m.Coverage)
          ++wrong[size_t(t)];
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// A text's extent is the sum of the advances the fitting routine gives its characters, whatever
// the mapping (lengths rounded on the way), the extra space between characters and the
// characters (surrogate pairs, Chinese, none at all).
TEST_F(FixedBoard, ExtentsAreTheSumOfTheCharacterAdvances) {
  Canvas.Font()->SetHeight(-13);
  const WideString texts[] = {WideString(u""), WideString(u"a"), WideString(u"abc def"), WideString(u"中文a"),
                              WideString(u"x\U0001F600y"), WideString(u"\xD83D")};
  const struct {
    Integer Mode, WindowExt, ViewportExt, Extra;
  } settings[] = {{MM_TEXT, 1, 1, 0}, {MM_TEXT, 1, 1, 3}, {MM_ANISOTROPIC, 7, 3, 0},
                  {MM_ANISOTROPIC, 3, 7, 2}, {MM_ANISOTROPIC, 10, 9, -1}, {MM_LOMETRIC, 1, 1, 0}};
  for (const auto& k : settings) {
    Canvas.SetMapMode(k.Mode);
    if (k.Mode == MM_ANISOTROPIC) {
      Canvas.SetWindowExtEx(k.WindowExt, k.WindowExt);
      Canvas.SetViewportExtEx(k.ViewportExt, k.ViewportExt);
    }
    Canvas.SetTextCharacterExtra(k.Extra);
    for (const WideString& text : texts) {
      Integer fit = 0;
      std::vector<Integer> dx(text.size() + 1, 0);
      const TSize all = Canvas.GetTextExtentExPoint(text, 1 << 30, &fit, dx.data());
      EXPECT_EQ(Canvas.TextExtent(text), all) << k.Mode << "/" << k.WindowExt << "/" << k.Extra << " " << text.size();
    }
  }
}

// A text measured once gives each of its pieces the width the piece has measured on its own:
// pieces that end inside a double-byte character (shown as "#") or a surrogate pair, texts of
// bytes that do not convert, symbol fonts whose bytes are characters, every mapping and spacing,
// fixed and real fonts. Only a piece that starts inside a character is left to be measured alone;
// once the font or the spacing changes, none is read from the sums.
TEST(RunWidths, EachPieceIsTheWidthItMeasuresAlone) {
  InitQtGraphicsBackend();
  std::mt19937 random(58);
  const char bytes[] = {'a', ' ', '#', '\x81', '\xA1', '\xD6', '\xD0', '\xFE', '\x40', '\x7F', '\x80', '\xFF', '0', '9', '\xB0'};
  const char16_t units[] = {u'a', u' ', u'中', 0xD83D, 0xDE00, 0xDC00, 0xF041, u'#'};
  const struct {
    Integer Mode, WindowExt, ViewportExt, Extra;
  } settings[] = {{MM_TEXT, 1, 1, 0}, {MM_ANISOTROPIC, 7, 3, 2}, {MM_ANISOTROPIC, 10, 9, -1}};
  const struct {
    const char* Face;
    TFontCharset Charset;
  } fonts[] = {{"宋体", 134}, {"Symbol", 2}, {"宋体", SYMBOL_CHARSET}};
  for (bool fixed : {true, false}) {
    SetFixedMetricsFonts(fixed);
    TMemorySurface surface(8, 8);
    TCanvas canvas(&surface);
    for (const auto& f : fonts)
      for (const auto& k : settings) {
        SCOPED_TRACE(std::string(f.Face) + " charset " + std::to_string(f.Charset) + " mode " + std::to_string(k.Mode) +
                     (fixed ? " fixed" : " real"));
        canvas.Font()->SetName(f.Face);
        canvas.Font()->SetCharset(f.Charset);
        canvas.Font()->SetHeight(-17);
        canvas.SetMapMode(k.Mode);
        if (k.Mode == MM_ANISOTROPIC) {
          canvas.SetWindowExtEx(k.WindowExt, k.WindowExt);
          canvas.SetViewportExtEx(k.ViewportExt, k.ViewportExt);
        }
        canvas.SetTextCharacterExtra(k.Extra);
        const bool byteWise = f.Charset == SYMBOL_CHARSET || std::string(f.Face) == "Symbol";
        for (int round = 0; round < 40; ++round) {
          AnsiString ansi;
          WideString wide;
          const size_t length = random() % 14;
          for (size_t i = 0; i < length; ++i) {
            ansi += bytes[random() % sizeof bytes];
            wide += units[random() % (sizeof units / sizeof *units)];
          }
          // A stray 0xFF between a pair's bytes reads as the pair and a "#" after it: the
          // characters are not those of the bytes one by one, so such a run takes no sums and
          // each piece is measured whole (the widths below still hold where sums are given).
          bool strayInPair = false;
          for (size_t i = 0; i + 2 < ansi.size(); ++i) strayInPair = strayInPair || GbkStrayByteInPair(ansi, i);
          TTextRunWidths ansiRun, wideRun;
          canvas.MeasureRun(ansi, ansiRun);
          canvas.MeasureRun(wide, wideRun);
          for (size_t from = 0; from <= length; ++from)
            for (size_t count = 0; from + count <= length + 2; ++count) {
              Integer width = -1;
              if (canvas.RunWidth(ansiRun, from, count, width))
                ASSERT_EQ(width, canvas.TextExtent(AnsiString(ansi.substr(from, count))).cx)
                    << "bytes " << testing::PrintToString(ansi) << " from " << from << " count " << count;
              else
                ASSERT_FALSE(!strayInPair && (byteWise || IsAnsiCharStart(ansi, from)))
                    << "bytes " << testing::PrintToString(ansi) << " from " << from;
              const bool insidePair = from > 0 && from < length && wide[from] >= 0xDC00 && wide[from] <= 0xDFFF &&
                                      wide[from - 1] >= 0xD800 && wide[from - 1] <= 0xDBFF;
              if (canvas.RunWidth(wideRun, from, count, width))
                ASSERT_EQ(width, canvas.TextExtent(WideString(wide.substr(from, count))).cx)
                    << "units from " << from << " count " << count;
              else
                ASSERT_TRUE(insidePair) << "from " << from;
            }
          if (length == 0) continue;
          Integer width = 0;
          canvas.SetTextCharacterExtra(k.Extra + 1);
          EXPECT_FALSE(canvas.RunWidth(wideRun, 0, length, width));
          canvas.SetTextCharacterExtra(k.Extra);
          EXPECT_TRUE(canvas.RunWidth(wideRun, 0, length, width));
          canvas.Font()->SetHeight(-18);
          EXPECT_FALSE(canvas.RunWidth(ansiRun, 0, length, width));
          canvas.Font()->SetHeight(-17);
        }
      }
  }
  SetFixedMetricsFonts(false);
}

// Anti-aliased text over a background of many colours: every pixel is the text colour over what
// was there by the glyphs' coverage, (T c + D (255 - c) + 127) / 255 in each channel, opaque;
// uncovered pixels keep the background as it was. The coverage is read off the same text drawn
// white on black (there a channel comes out as the coverage itself). Drawn at a few offsets, so
// that the runs start and end at every place in a group of pixels.
TEST(RealFonts, TextBlendsItsColourOverWhatIsThereByItsCoverage) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  const Integer w = 260, h = 30;
  auto draw = [&](TMemorySurface& s, TColor colour, Integer x) {
    TCanvas c(&s);
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-19);
    c.Font()->SetStyle(fsItalic);
    c.Font()->SetColor(colour);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(x, 3, WideString(u"Wavy italic 合同 text, 0123"));
  };
  for (Integer x = 1; x <= 4; ++x) {
    SCOPED_TRACE(x);
    TMemorySurface coverage(w, h);
    for (Integer y = 0; y < h; ++y) std::fill_n(coverage.ScanLine(y), w, 0xFF000000u);
    draw(coverage, TColor(0xFFFFFF), x);
    TMemorySurface text(w, h);
    for (Integer y = 0; y < h; ++y)
      for (Integer i = 0; i < w; ++i)
        text.ScanLine(y)[i] = 0x7F000000u | uint32_t(i * 7 % 256) << 16 | uint32_t(y * 9 % 256) << 8 |
                              uint32_t((i + y) * 5 % 256);
    TMemorySurface background = text;
    const TColor colour = TColor(0x2A9CD3);  // blue 0x2A, green 0x9C, red 0xD3
    draw(text, colour, x);
    const uint32_t t = ColorToPixel(colour);
    Integer partial = 0;
    for (Integer y = 0; y < h; ++y)
      for (Integer i = 0; i < w; ++i) {
        const uint32_t c = coverage.ScanLine(y)[i] & 0xFF, d = background.ScanLine(y)[i];
        uint32_t expected = c == 0 ? d : c == 255 ? t : 0xFF000000u;
        if (c != 0 && c != 255) {
          ++partial;
          for (int shift : {0, 8, 16}) {
            const uint32_t v = ((t >> shift) & 0xFF) * c + ((d >> shift) & 0xFF) * (255 - c);
            expected |= (v + 127) / 255 << shift;
          }
        }
        ASSERT_EQ(text.ScanLine(y)[i], expected) << "at " << i << "," << y << " coverage " << c;
      }
    EXPECT_GT(partial, 100);
  }
}

// Characters of the scripts the toolkit shapes only with a font's OpenType tables for them
// (Kannada, Tamil, Devanagari; the symbol picker shows every character of a font) are measured
// and drawn like any other, as the font's missing-character box where no installed family
// shapes them, and without the toolkit's warning for each installed family it tried. Upright,
// turned, and bold outlines at a large size.
std::vector<std::string>& ToolkitMessages() {
  static std::vector<std::string> messages;
  return messages;
}

TEST(RealFonts, CharactersOfScriptsThatNeedShapingDrawWithoutWarnings) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  ToolkitMessages().clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& m) { ToolkitMessages().push_back(m.toStdString()); });
  for (const char* face : {"Arial", "宋体"})
    for (Integer escapement : {0, 900})
      for (Integer height : {-16, -80}) {
        SCOPED_TRACE(std::string(face) + " " + std::to_string(escapement) + " " + std::to_string(height));
        TMemorySurface s(300, 300);
        TCanvas c(&s);
        c.Brush()->SetColor(clWhite);
        c.FillRect(TRect{0, 0, 300, 300});
        c.Font()->SetName(face);
        c.Font()->SetHeight(height);
        c.Font()->SetStyle(height < -64 ? fsBold : 0);
        c.Font()->SetOrientation(escapement);
        c.Brush()->SetStyle(bsClear);
        for (char16_t ch : {u'\u0C85', u'\u0B95', u'\u0915'}) EXPECT_GT(c.TextWidth(WideString(1, ch)), 0);
        c.TextOut(100, 150, WideString(u"\u0C85\u0B95\u0915"));
        Integer ink = 0;
        for (Integer y = 0; y < 300; ++y)
          for (Integer x = 0; x < 300; ++x) ink += (s.ScanLine(y)[x] & 0xFF) < 128;
        EXPECT_GT(ink, 10);
      }
  qInstallMessageHandler(previous);
  for (const std::string& m : ToolkitMessages()) EXPECT_EQ(m.find("OpenType"), std::string::npos) << m;
}

// A character beyond U+FFFF (a pair of UTF-16 units) is one glyph drawn at its place: between the
// letters around it, within its advance, upright and turned, at a screen's size and at a
// printer's (where a made-up bold is drawn from outlines). Text of such characters draws the same
// whether its glyphs are kept or drawn for the run alone, and a surrogate without its partner
// draws nothing and takes no other character's place.
TEST(RealFonts, CharactersBeyondTheBmpDrawAsOneGlyphAtTheirPlace) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  // The ink of each column of a text drawn at (2, 2): black on white, at Height pixels.
  auto inkColumns = [](const WideString& text, Integer height, bool bold, Integer escapement,
                       Integer& textWidth) {
    const Integer w = height * 8, h = height * 8;
    TMemorySurface s(w, h);
    TCanvas c(&s);
    c.Brush()->SetColor(clWhite);
    c.FillRect(TRect{0, 0, w, h});
    c.Font()->SetName("宋体");
    c.Font()->SetHeight(-height);
    c.Font()->SetStyle(bold ? fsBold : 0);
    c.Font()->SetOrientation(escapement);
    c.Brush()->SetStyle(bsClear);
    textWidth = c.TextWidth(text);
    c.TextOut(2, escapement ? h - 2 - height : 2, text);
    std::vector<Integer> ink(size_t(w), 0);
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) ink[size_t(x)] += (s.ScanLine(y)[x] & 0xFF) < 128;
    return ink;
  };
  for (const char16_t* ch : {u"\U0001F600", u"\U0002000B"})
    for (const auto& size : {std::pair<Integer, bool>{24, false}, std::pair<Integer, bool>{75, true}}) {
      SCOPED_TRACE(std::to_string(WideString(ch)[0]) + " at " + std::to_string(size.first));
      Integer alone = 0, before = 0, all = 0;
      const std::vector<Integer> glyph = inkColumns(WideString(ch), size.first, size.second, 0, alone);
      inkColumns(WideString(u"l"), size.first, size.second, 0, before);
      const std::vector<Integer> run = inkColumns(u"l" + WideString(ch) + u"l", size.first, size.second, 0, all);
      ASSERT_GT(alone, 0);
      EXPECT_EQ(all, 2 * before + alone) << "the pair is one character's advance";
      Integer glyphInk = 0, inside = 0;
      for (Integer x = 0; x < Integer(glyph.size()); ++x) {
        glyphInk += glyph[size_t(x)];
        if (x >= 2 + before && x < 2 + before + alone) inside += run[size_t(x)];
      }
      EXPECT_GT(glyphInk, size.first) << "the character draws";
      // The character's ink stands in its cell between the two letters (a letter's side bearing
      // may reach a pixel in).
      EXPECT_GE(inside, glyphInk * 9 / 10);
      // Turned a quarter, the run draws its character too.
      Integer turnedWidth = 0, turnedInk = 0;
      for (Integer v : inkColumns(WideString(ch), size.first, size.second, 900, turnedWidth)) turnedInk += v;
      EXPECT_GT(turnedInk, size.first) << "the turned character draws";
    }
  // Lone surrogates: "a", a lead alone, "b", a trail alone; as "a" and "b" with their advances.
  Integer broken = 0, plain = 0;
  const std::vector<Integer> a = inkColumns(WideString(u"a\xD83D" u"b\xDE00"), 24, false, 0, broken);
  const std::vector<Integer> b = inkColumns(WideString(u"ab"), 24, false, 0, plain);
  Integer inkBroken = 0, inkPlain = 0;
  for (Integer v : a) inkBroken += v;
  for (Integer v : b) inkPlain += v;
  EXPECT_EQ(inkBroken, inkPlain) << "a lone surrogate draws no character of its own or of another";
}

// Text broken into lines to fit a rectangle (DT_WORDBREAK) breaks between characters, never inside
// a pair: an emoji that fits the first line is drawn there whole, the letter after it goes on the
// next line.
TEST(RealFonts, WordBreakKeepsACharacterBeyondTheBmpWhole) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  TMemorySurface s(100, 60);
  TCanvas c(&s);
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, 100, 60});
  c.Font()->SetName("宋体");
  c.Font()->SetHeight(-16);
  c.Brush()->SetStyle(bsClear);
  const WideString text(u"\U0001F600a");
  const Integer emoji = c.TextWidth(WideString(u"\U0001F600")), letter = c.TextWidth(WideString(u"a"));
  const Integer lineHeight = c.GetTextMetrics().tmHeight;
  TRect r{0, 0, emoji + letter / 2, 60};
  c.DrawText(text, r, DT_WORDBREAK | DT_NOPREFIX);
  Integer first = 0, second = 0;
  for (Integer y = 0; y < 60; ++y)
    for (Integer x = 0; x < 100; ++x)
      if ((s.ScanLine(y)[x] & 0xFF) < 128) ++(y < lineHeight ? first : second);
  EXPECT_GT(first, 20) << "the emoji is not drawn on the first line";
  EXPECT_GT(second, 3) << "the letter is not drawn on the second line";
}

// Large type at a printer's resolution: a character several thousand pixels high, and a run of
// them wider than one coverage image may be, both draw every character (a heading at 150 points
// and 600 dots an inch is some 1250 pixels high and a line of it tens of thousands wide).
TEST(RealFonts, LargeTypeDrawsEveryCharacterOfTheRun) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  struct Case {
    Integer Em;
    const char16_t* Text;
    Integer Escapement;
  } cases[] = {
      {1250, u"ÉgÉgÉgÉgÉgÉgÉgÉgÉgÉgÉgÉg", 0},  // each character fits one image, the run does not
      {1900, u"HXH", 0},               // one character alone is beyond it
      {700, u"HEHEHEHEHEHEHEHEHEHEHEHEHEHEHE", 900},  // turned up the page
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Em);
    TMemorySurface probe(10, 10);
    TCanvas m(&probe);
    m.Font()->SetName("Courier New");
    m.Font()->SetHeight(-k.Em);
    const Integer advance = m.TextWidth(WideString(u"H")), cell = m.GetTextMetrics().tmHeight;
    const Integer n = Integer(std::u16string(k.Text).size()), along = advance * n + 40, across = cell + 40;
    const bool turned = k.Escapement != 0;
    TMemorySurface s(turned ? across : along, turned ? along : across);
    TCanvas c(&s);
    c.Font()->SetName("Courier New");
    c.Font()->SetHeight(-k.Em);
    c.Font()->SetOrientation(k.Escapement);
    c.Brush()->SetStyle(bsClear);
    // Upright from the top-left corner; turned, from the bottom-left corner upwards.
    c.TextOut(20, turned ? along - 20 : 20, WideString(k.Text));
    // The ink of each character's cell along the run.
    std::vector<Integer> ink(size_t(n), 0);
    for (Integer y = 0; y < s.Height(); ++y)
      for (Integer x = 0; x < s.Width(); ++x) {
        if ((s.ScanLine(y)[x] & 0xFF) >= 128) continue;
        const Integer at = turned ? along - 20 - y : x - 20;
        if (at >= 0 && at / advance < n) ++ink[size_t(at / advance)];
      }
    for (Integer i = 0; i < n; ++i) EXPECT_GT(ink[size_t(i)], advance * cell / 20) << "character " << i;
  }
}

// Letters no character set holds go into a Windows metafile as their glyphs' pixels: a run of
// them in large type, wider than one coverage image may be, keeps every letter, and the metafile
// plays with ink in each letter's cell.
TEST(RealFonts, LargeGlyphsInAWindowsMetafileKeepEveryLetter) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  const std::u16string text = u"ԱԲԳԴԵԶԷ";  // Armenian: in no character set's code page
  const Integer em = 1250;
  TMemorySurface probe(10, 10);
  TCanvas m(&probe);
  m.Font()->SetName("DejaVu Sans");
  m.Font()->SetHeight(-em);
  std::vector<Integer> xs{20};
  for (char16_t ch : text) xs.push_back(xs.back() + m.TextWidth(WideString(1, ch)));
  const Integer along = xs.back() + 20, across = m.GetTextMetrics().tmHeight + 40;
  TMetafile emf;
  emf.SetWidth(along);
  emf.SetHeight(across);
  {
    TMetafileCanvas mc(&emf, nullptr);
    mc.Font()->SetName("DejaVu Sans");
    mc.Font()->SetHeight(-em);
    mc.Font()->SetColor(clBlack);
    mc.Brush()->SetStyle(bsClear);
    mc.TextOut(20, 20, WideString(text));
  }
  TMetafile wmf;
  wmf.Assign(&emf);
  wmf.SetEnhanced(false);
  TMemorySurface s(along, across);
  TCanvas c(&s);
  c.Brush()->SetColor(clWhite);
  c.FillRect(TRect{0, 0, along, across});
  c.Draw(0, 0, &wmf);
  std::vector<Integer> ink(text.size(), 0);
  for (Integer y = 0; y < across; ++y)
    for (Integer x = 0; x < along; ++x)
      if ((s.ScanLine(y)[x] & 0xFF) < 128)
        for (size_t i = 0; i < text.size(); ++i)
          if (x >= xs[i] && x < xs[i + 1]) ++ink[i];
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_GT(ink[i], (xs[i + 1] - xs[i]) * em / 20) << "letter " << i;
}
