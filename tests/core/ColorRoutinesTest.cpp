/*
 * Checks how colours become HTML and CSS text, grey levels and output modes, how alike two colours
 * score, and how a font becomes a CSS description. Most tests walk a table of inputs and expected
 * results. System colours and clNone recur in them because they are not plain RGB values: the
 * former are resolved to fixed colours, while clNone has its own result in each routine.
 */
#include <gtest/gtest.h>

#include "core/ColorRoutines.h"
#include "core/Similarity.h"

namespace kx {
namespace {

TEST(ColorStrings, HtmlAndCss) {
  // A TColor keeps red in its lowest byte, so the text reverses the byte order: 0x123456 gives
  // "#563412". No colour is empty in HTML but "transparent" in CSS.
  const std::tuple<TColor, const char*, const char*> cases[] = {
      {0x0000FF, "#ff0000", "#ff0000"},
      {clNone, "", "transparent"},
      {clWindowText, "#000000", "#000000"},
      {clWindow, "#ffffff", "#ffffff"},
      {0x123456, "#563412", "#563412"},
  };
  for (auto [color, html, css] : cases) {
    EXPECT_EQ(ColorToHtml(color, false), html);
    EXPECT_EQ(ColorToCss(color), css);
  }
  EXPECT_EQ(ColorToHtml(0xFF, true), "\"#ff0000\"");
  // Asking for quotes adds none around an absent colour; the result stays empty.
  EXPECT_EQ(ColorToHtml(clNone, true), "");
}

TEST(ColorStrings, GreyAndModes) {
  EXPECT_EQ(ColorToGrayLevel(clWhite), 255);
  EXPECT_EQ(ColorToGrayLevel(0x0000FF), 76);  // round(0.3 x 255) = 76.5, halves to even
  EXPECT_EQ(ColorToGray(0x0000FF), 0x4C4C4C);
  EXPECT_EQ(ColorToGray(clNone), clNone);
  struct Case {
    TColor In;
    Integer Mode;
    TColor Text, Back;
  };
  // Mode 0 changes nothing, 1 resolves certain system colours, 2 turns to grey, and 3 leaves black
  // and white. Only in mode 3 do text and background differ: red becomes black as text but white
  // as background, so the text stays readable.
  const Case cases[] = {
      {clBtnFace, 0, clBtnFace, clBtnFace},
      {clBtnFace, 1, 0xC0C0C0, 0xC0C0C0},
      {clHighlight, 1, clHighlight, clHighlight},  // not among the resolved ones
      {0x0000FF, 2, 0x4C4C4C, 0x4C4C4C},
      {0x0000FF, 3, clBlack, clWhite},
      {clWindow, 3, clWhite, clWhite},
      {clNone, 3, clNone, clNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplyColorMode(c.In, c.Mode), c.Text) << c.In << " " << c.Mode;
    EXPECT_EQ(ApplyBackColorMode(c.In, c.Mode), c.Back) << c.In << " " << c.Mode;
  }
  EXPECT_EQ(ResolveSystemColor(clBtnShadow), 0x808080);
  EXPECT_EQ(ResolveSystemColor(clScrollBar), 0xC0C0C0);
}

TEST(ColorSimilarity, Table) {
  // Columns are the two colours, a weight, a bonus and the score. Two absent colours score 3 x
  // 3333 + 3000 = 12999, and one absent colour scores 0. Otherwise channel differences count
  // against the pair: black and white give -3 x 255 = -765 without the bonus, the two dark reds
  // -16 + 7 = -9.
  const std::tuple<TColor, TColor, Integer, Integer, Integer> cases[] = {
      {clNone, clNone, 3333, 3000, 12999},
      {clNone, clBlack, 3333, 3000, 0},
      {clBlack, clNone, 3333, 3000, 0},
      {clBlack, clWhite, 255, 7, -765},
      {0x00FF00, 0x00FF00, 255, 7, 7},
      {0x000010, 0x000020, 255, 7, -9},        // both dark: bonus
      {clWindow, clWhite, 100, 5, 5},          // system colours resolved
  };
  for (auto [a, b, w, bonus, expected] : cases)
    EXPECT_EQ(ColorSimilarity(a, b, w, bonus), expected) << a << " " << b;
}

TEST(CssFont, Description) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  font.SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut);
  font.SetColor(0xFF);
  EXPECT_EQ(CssFontDescription(font, true),
            "font-weight: bold; font-style: italic; font-size: 12pt; font-family: 'Arial'; "
            "text-decoration: underline line-through; color: #ff0000;");
  // Without styles the weight, style and decoration parts vanish entirely. Symbol is replaced by a
  // list of Unicode fonts, and passing false leaves out the family altogether.
  font.SetStyle(0);
  font.SetName("Symbol");
  EXPECT_EQ(CssFontDescription(font, true),
            "font-size: 12pt; font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial'; "
            "color: #ff0000;");
  EXPECT_EQ(CssFontDescription(font, false), "font-size: 12pt; color: #ff0000;");
}

}  // namespace
}  // namespace kx
