/*
 * Compares the opening and closing HTML tags for a text style, written in full or relative to a
 * base style, with exact strings; closing tags come in reverse order.
 */
#include <gtest/gtest.h>

#include "document/styles/StyleSheet.h"
#include "document/styles/TextStyleHtml.h"

namespace kx {
namespace {

TEST(HtmlFontTags, AbsoluteAndRelative) {
  TFontEx base(nullptr), style(nullptr);
  base.FontName = "A";
  base.Size = 10;
  base.DocuFormat = fsBold;
  style.FontName = "B\"x";
  style.Size = 10;
  style.Color = 0xFF;
  style.DocuFormat = fsItalic | fsUnderline;
  style.VShift = 5;
  EXPECT_EQ(HtmlFontOpenTags(style, base, false, 0, 0),
            "<font size=2 color=\"#ff0000\" face=\"B&quot;x\"><i><u><sup>");
  EXPECT_EQ(HtmlFontCloseTags(style, base, false), "</sup></u></i></font>");
  // In relative mode the shared size 10 is left out. The base is bold and the style is not, so
  // bold is closed here and opened again by the closing tags.
  EXPECT_EQ(HtmlFontOpenTags(style, base, true, 0x2000, 0),
            "<font color=\"#ff0000\" face=\"B&quot;x\"></b><i><u><sup>");
  EXPECT_EQ(HtmlFontCloseTags(style, base, true), "</sup></u></i><b></font>");
  TFontEx plain(nullptr);
  plain.FontName = "A";
  plain.DocuFormat = fsBold;
  plain.VShift = -1;
  EXPECT_EQ(HtmlFontOpenTags(plain, base, true, 0, 0), "<sub>");
  EXPECT_EQ(HtmlFontCloseTags(plain, base, true), "</sub>");
}

}  // namespace
}  // namespace kx
