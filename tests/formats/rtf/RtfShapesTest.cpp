// What word processors write around the plain text: drawing shapes (text boxes, picture shapes,
// groups of shapes and their results for readers without shapes), East Asian text with its
// associated character properties, and font names in the code page of their charset.
#include <gtest/gtest.h>

#include "RtfTestSupport.h"
#include "document/settings/SizeNames.h"

namespace kx::test {
namespace {

// RTF bytes of UTF-8 text in a code page, every byte above 127 escaped.
std::string Escaped(const std::string& utf8, Integer codePage) {
  return RtfEscapeBytes(WideToAnsi(Utf8ToWide(utf8), codePage), [](Byte b) { return b >= 0x80; });
}

// RTF "\u" characters of UTF-8 text, each with a "?" for readers without Unicode.
std::string Uni(const std::string& utf8) {
  std::string out;
  for (char16_t c : Utf8ToWide(utf8)) out += "\\u" + std::to_string(int16_t(c)) + "?";
  return out;
}

struct TShapeDoc : TRtfDoc {
  TShapeDoc() { EditorModes(); }
  const TFontEx* StyleOf(const std::string& utf8) {
    for (Integer i = 0; i < ItemCount(); ++i)
      if (GetItem(i)->StyleNo >= 0 && ItemUtf8(*this, i) == utf8) return Sheet.kxTextFormats.GetItem(GetItem(i)->StyleNo);
    ADD_FAILURE() << "no item " << utf8 << " in " << Dump(*this);
    return nullptr;
  }
};

const std::string kHead = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset0 Arial;}}";
// A shape instance with some properties, as every writer starts it.
const std::string kShapeInst =
    "{\\*\\shpinst\\shpleft100\\shptop100\\shpright2000\\shpbottom900\\shpwr2"
    "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fillColor}{\\sv 16777215}}";

// The text of text boxes comes in as paragraphs where the box stands; a box's result (the
// frame text that Word writes again for readers without shapes) is not read twice; shapes
// whose only content is a picture among their properties are left out and counted.
TEST(RtfShapes, TextBoxesComeInAsParagraphsWhereTheyStand) {
  struct TCase {
    const char* Name;
    std::string Body;
    std::string Expected;
    Integer TextBoxes, Omitted;
  } cases[] = {
      // LibreOffice: text frames as shapes without a result, in a paragraph of their own.
      {"frames in an empty paragraph",
       "\\pard Before\\par\\pard{\\shp" + kShapeInst + "{\\shptxt\\pard First line\\par Second line}}}"
       "{\\shp" + kShapeInst + "{\\shptxt Other box}}}\\par\\pard After\\par",
       "Before\nFirst line\nSecond line\nOther box\nAfter", 2, 0},
      // Word: the box's result repeats its text as a frame paragraph.
      {"box with its result, anchored in a paragraph's text",
       "\\pard abc{\\shp" + kShapeInst + "{\\shptxt\\pard\\qc Boxed}}{\\shprslt\\pard\\posx100 Boxed\\par}} def\\par",
       "abc\nBoxed\n def", 1, 0},
      // Text boxes in a group of shapes: the children stand in the group's instance.
      {"group of text boxes",
       "\\pard{\\shpgrp{\\*\\shpinst{\\sp{\\sn groupLeft}{\\sv 0}}"
       "{\\shp{\\*\\shpinst{\\shptxt One}}}{\\shp{\\*\\shpinst{\\shptxt Two}}}}"
       "{\\shprslt{\\*\\do\\dobxcolumn{\\*\\dptxbxtext One}}}}\\par",
       "One\nTwo", 2, 0},
      // A picture shape: its picture among the properties is not read; without a result it is
      // left out, with one its result's picture comes in.
      {"picture shape without a result",
       "\\pard x{\\shp" + kShapeInst + "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 0011}}}}}y\\par",
       "xy", 0, 1},
      {"picture shape with its result",
       "\\pard x{\\shp" + kShapeInst + "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 0011}}}}"
       "{\\shprslt{\\pict\\wmetafile8\\picw10\\pich10 0011}}}y\\par",
       "x|<pic>|y", 0, 0},
      // A frame's empty text box (as LibreOffice writes a frame's border) counts as no box.
      {"empty text box", "\\pard x\\par{\\shp" + kShapeInst + "{\\shptxt {\\loch }\\par}}}\\par\\pard y\\par",
       "x\n\ny", 0, 0},
      // A line (no text, no picture, no result) is left out.
      {"drawing without a result", "\\pard x{\\shp" + kShapeInst + "}}y\\par", "xy", 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShapeDoc doc;
    ASSERT_EQ(doc.Read(kHead + c.Body + "}"), 0);
    EXPECT_EQ(Dump(doc), c.Expected);
    EXPECT_EQ(doc.Options.TextBoxes, c.TextBoxes);
    EXPECT_EQ(doc.Options.OmittedShapes, c.Omitted);
  }
}

// Text outside a real shape is text: a text box's text keyword outside a shape, and a shape's
// instance keyword in the middle of a group, end nothing; only an instance group outside a shape
// (its properties and values) is left out.
TEST(RtfShapes, TextOutsideAShapeIsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\pard a{\\shptxt b}c\\par", "abc"},
      {"\\pard a{\\*\\shptxt b}c\\par", "abc"},
      {"\\pard a{b \\shpinst c}d\\par", "ab cd"},
      {"\\pard a{\\b b \\shpinst c\\par d}e\\par", "a|b c\nd|e"},
      {"\\pard a{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}b\\par", "ab"},
      {"\\pard a{\\shp{\\*\\shpinst x \\shpinst{\\shptxt In}}}b\\par", "a\nIn\nb"},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    TShapeDoc doc;
    ASSERT_EQ(doc.Read(kHead + body + "}"), 0);
    EXPECT_EQ(Dump(doc), expected);
  }
}

// A box anchored in a table cell keeps its text in that cell, also when its text resets the
// paragraph (out of the table) or holds a table of its own, whose cells become paragraphs.
TEST(RtfShapes, ATextBoxInACellStaysInTheCell) {
  TShapeDoc doc;
  ASSERT_EQ(doc.Read(kHead + "\\trowd\\cellx2000\\cellx4000\\pard\\intbl A{\\shp" + kShapeInst +
                     "{\\shptxt\\pard Boxed\\par\\trowd\\cellx1000\\pard\\intbl\\itap2 in\\nestcell out\\par}}}"
                     "\\cell B\\cell\\row\\pard After\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "<table 1x2>\nAfter");
  auto* t = dynamic_cast<TInForm*>(doc.GetItem(0));
  ASSERT_TRUE(t);
  EXPECT_EQ(Dump(*t->GetCell(0, 0)), "A\nBoxed\nin\nout");
  EXPECT_EQ(Dump(*t->GetCell(0, 1)), "B");
  // A box that stands first in its cell, before any of the cell's text.
  TShapeDoc first;
  ASSERT_EQ(first.Read(kHead + "\\pard Before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl{\\shp" + kShapeInst +
                       "{\\shptxt\\pard\\itap0 Boxed\\par}}}A\\cell B\\cell\\row\\pard After\\par}"),
            0);
  EXPECT_EQ(Dump(first), "Before\n<table 1x2>\nAfter");
  t = dynamic_cast<TInForm*>(first.GetItem(1));
  ASSERT_TRUE(t);
  EXPECT_EQ(Dump(*t->GetCell(0, 0)), "Boxed\nA");
  EXPECT_EQ(Dump(*t->GetCell(0, 1)), "B");
}

// East Asian runs ("\dbch") take the size, bold and italic given for East Asian text ("\afs",
// "\ab", "\ai" after "\dbch") and the East Asian font ("\af" after "\dbch") unless their own
// font is an East Asian font; Latin runs keep the plain properties.
TEST(RtfShapes, EastAsianRunsTakeTheirAssociatedProperties) {
  TShapeDoc doc;
  // As LibreOffice writes a 18 pt bold title in 黑体 (a font it lists with charset 128) and a
  // body whose Chinese and Latin parts have fonts of their own.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Liberation Serif;}"
      "{\\f5\\fcharset128 " + Escaped("黑体", 932) + ";}{\\f8\\fcharset0 WenQuanYi Micro Hei;}}"
      "\\pard\\plain\\rtlch\\af0\\afs24\\ab\\ltrch\\hich\\af0\\loch\\f0\\fs24\\dbch\\af8\\qc"
      "{\\hich\\af5\\loch\\f5\\dbch\\afs36\\ab\\dbch " + Uni("商品合同") + "}\\par"
      "\\pard\\plain\\loch\\f0\\fs22\\dbch\\af8"
      "{\\dbch\\afs22\\ai " + Uni("甲方") + "}{\\loch : Tom}{\\dbch\\ab0 " + Uni("乙方") + "}\\par"
      "\\pard\\plain\\dbch\\af8\\afs40\\plain " + Uni("无") + "\\par}";
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(Dump(doc), "商品合同\n甲方|: Tom|乙方\n无");
  const TFontEx* title = doc.StyleOf("商品合同");
  EXPECT_EQ(title->FontName, Utf8ToAnsi("黑体"));
  EXPECT_EQ(title->Size, 18);
  EXPECT_EQ(title->DocuFormat, fsBold);
  const TFontEx* party = doc.StyleOf("甲方");
  EXPECT_EQ(party->FontName, "WenQuanYi Micro Hei");
  EXPECT_EQ(party->Size, 11);
  EXPECT_EQ(party->DocuFormat, fsItalic);
  const TFontEx* latin = doc.StyleOf(": Tom");
  EXPECT_EQ(latin->FontName, "Liberation Serif");
  EXPECT_EQ(latin->Size, 11);
  EXPECT_EQ(latin->DocuFormat, 0);
  EXPECT_EQ(doc.StyleOf("乙方")->DocuFormat, 0) << "\\ab0 clears the bold of East Asian text";
  // "\plain" resets the East Asian properties with the others.
  EXPECT_EQ(doc.StyleOf("无")->Size, 12);
  EXPECT_EQ(doc.StyleOf("无")->FontName, "Liberation Serif");
}

// A font name is written in the code page of its font's charset (the document's for the ANSI
// charset) or its own (\cpg), or as \u letters, or as the Unicode form of an ANSI and Unicode pair;
// a name GBK holds is kept in the program's code page, with a charset that goes with it, another
// is kept whole with its font's charset.
TEST(RtfShapes, FontNamesAreReadInTheCodePageOfTheirCharset) {
  struct TCase {
    std::string Font;      // the font table entry
    std::string Expected;  // the style's font name, UTF-8
    Integer Charset;       // the style's charset
  } cases[] = {
      {"\\fcharset128 " + Escaped("黑体", 932), "黑体", 134},
      {"\\fcharset136 " + Escaped("細明體", 950), "細明體", 134},
      {"\\fcharset134 " + Escaped("宋体", 936), "宋体", 134},
      {"\\fcharset128 MS Mincho", "MS Mincho", 128},
      // A name partly written as "\u" characters.
      {"\\fcharset128 " + Escaped("黑", 932) + "\\uc1\\u20307?", "黑体", 134},
      // Names GBK cannot hold.
      {"\\fcharset129 " + Escaped("맑은 고딕", 949), "맑은 고딕", 129},
      {"\\cpg949 " + Escaped("맑은 고딕", 949), "맑은 고딕", 1},
      {"\\fcharset0 \\uc1\\u47569?\\u51008? \\u44256?\\u46357?", "맑은 고딕", 0},
      {"\\fcharset134 \\uc1\\u-10176?\\u-9216?" + Escaped("体", 936), "𠀀体", 134},
      {"\\fcharset0 {\\upr{Malgun Gothic}{\\*\\ud{\\uc1\\u47569?\\u51008? \\u44256?\\u46357?}}}", "맑은 고딕", 0},
      {"\\fcharset129 {\\upr{" + Escaped("맑은", 949) + "}{\\*\\ud{\\u47569?\\u51008?}}} " +
           Escaped("고딕", 949) + " cyr",
       "맑은 고딕 cyr", 129},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    TShapeDoc doc;
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f1" + c.Font + ";}}\\f1 " + Uni("字") + "\\par}"), 0);
    const TFontEx* style = doc.StyleOf("字");
    EXPECT_EQ(style->FaceUtf8(), c.Expected);
    EXPECT_EQ(Integer(style->Charset), c.Charset);
    EXPECT_EQ(AnsiToUtf8(style->FontName), AnsiToUtf8(Utf8ToAnsi(c.Expected))) << "the GBK form";
  }
  // Outside the font table too the pair's Unicode form is read in place of its ANSI form.
  TShapeDoc body;
  ASSERT_EQ(body.Read("{\\rtf1\\ansi{\\fonttbl{\\f1 Arial;}}\\f1 a{\\upr{b}{\\*\\ud{\\u20307?}}}c\\par}"), 0);
  EXPECT_EQ(Dump(body), "a体c");
  // The ANSI charset's names are in the document's code page.
  TShapeDoc latin;
  ASSERT_EQ(latin.Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset0 Caf\\'e9 Sans;}}\\f1 x\\par}"), 0);
  EXPECT_EQ(AnsiToUtf8(latin.StyleOf("x")->FontName), "Café Sans");
}

// The page headers and footers of an RTF are not read into the document: each one that held
// text (a page number field's too) is counted for the import's message; empty ones, and one inside
// a group that is skipped anyway, are not.
TEST(RtfShapes, HeadersAndFootersLeftOutAreCounted) {
  const struct {
    const char* Name;
    std::string Body;
    Integer Omitted;
  } cases[] = {
      {"header with text", "{\\header \\pard " + Escaped("页眉：甲方", 936) + "\\par}", 1},
      {"empty header and footer", "{\\header \\pard\\plain \\par}{\\footer {\\pard \\par}}", 0},
      {"left and right pages", "{\\headerl\\pard L\\par}{\\footerr\\pard " + Uni("页") + "\\par}", 2},
      {"page number", "{\\footer\\pard{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}", 1},
      {"inside a skipped group", "{\\*\\unknowngroup {\\header x}}", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TShapeDoc doc;
    ASSERT_EQ(doc.Read(kHead + c.Body + "\\pard Body\\par}"), 0);
    EXPECT_EQ(Dump(doc), "Body");
    EXPECT_EQ(doc.Options.OmittedHeaders, c.Omitted);
    EXPECT_EQ(doc.Options.OmittedShapes, 0);
  }
}

}  // namespace
}  // namespace kx::test
