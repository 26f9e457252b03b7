// RTF as other writers write it: documents without a font table, character sets other than the
// document's, binary data in text, tables whose paragraphs do not say they are in the table,
// sections and page breaks before paragraphs. Each case is a small document of the shape that
// other programs write.
#include <gtest/gtest.h>

#include <algorithm>

#include "RtfGrammarWords.h"
#include "RtfTestSupport.h"
#include "document/model/LinkHint.h"
#include "formats/rtf/RtfTokenizer.h"

namespace kx::test {
namespace {

TInForm* FirstTable(TRtfDoc& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i))) return t;
  return nullptr;
}

std::string CellText(TInForm* t, Integer r, Integer c) {
  TInFormCell* cell = t->GetCell(r, c);
  return cell ? Dump(*cell) : "<covered>";
}

const TFontEx& StyleOf(TRtfDoc& doc, Integer item) {
  return *doc.Sheet.kxTextFormats.GetItem(doc.GetItem(item)->StyleNo);
}

TEST(RtfGrammar, WithoutAFontTableRunsKeepTheirLook) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\b bold} normal\\par"
                     "{\\i\\fs40\\cf1\\caps big} {\\chcbpat1 marked}\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "bold| normal\nbig| |marked");
  const TFontEx& base = *doc.Sheet.kxTextFormats.GetItem(0);
  EXPECT_EQ(StyleOf(doc, 0).DocuFormat, fsBold);
  EXPECT_EQ(StyleOf(doc, 0).FontName, base.FontName) << "the document's own font";
  EXPECT_EQ(StyleOf(doc, 1).DocuFormat, TFontStyles(0));
  EXPECT_EQ(StyleOf(doc, 1).Size, 12);
  EXPECT_EQ(StyleOf(doc, 2).DocuFormat, fsItalic);
  EXPECT_EQ(StyleOf(doc, 2).Size, 20);
  EXPECT_EQ(StyleOf(doc, 2).Color, TColor(0x0000FF));
  EXPECT_TRUE(StyleOf(doc, 2).StyleEx & fseUpper);
  EXPECT_EQ(StyleOf(doc, 4).BackColor, TColor(0x0000FF));
}

TEST(RtfGrammar, CharacterSetsGiveTheirCodePages) {
  struct Case {
    const char* Rtf;
    const char* Text;
  } cases[] = {
      {"{\\rtf1\\ansi N\\'b0 caf\\'e9}", "N° café"},
      {"{\\rtf1\\pc \\'f1\\'9b}", "±¢"},
      {"{\\rtf1\\pca \\'f1\\'9b}", "±ø"},
      {"{\\rtf1\\mac \\'8e\\'a5}", "é•"},
      // A named code page holds, before or after the character set.
      {"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0}", "中"},
      {"{\\rtf1\\ansicpg936\\ansi \\'d6\\'d0}", "中"},
      // A font's charset and code page decide its own runs.
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'d6\\'d0}", "中"},
      {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\cpg1252 Arial;}}\\f0 caf\\'e9}", "café"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg437 Terminal;}}\\f0 \\'f1}", "±"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    doc.EditorModes();
    doc.Sheet.kxTextFormats.GetItem(0)->Unicode = true;
    ASSERT_EQ(doc.Read(c.Rtf), 0) << c.Rtf;
    std::string text;
    for (Integer i = 0; i < doc.ItemCount(); ++i) text += ItemUtf8(doc, i);
    EXPECT_EQ(text, c.Text) << c.Rtf;
  }
}

// Words that the reader leaves aside by choice are not in its keyword table, leave the text and
// its look as they are, and the destinations among them are skipped with their text.
// The reader's keyword table is the grammar: every word of RTF is read (the table), skipped with
// its group or ignored by choice (the two lists), and by one of them only.
TEST(RtfGrammar, EveryWordIsReadSkippedOrIgnoredByChoice) {
  const auto& ignored = RtfWordsIgnoredByChoice();
  const auto& skipped = RtfDestinationsSkippedByChoice();
  auto in = [](const std::vector<std::string_view>& list, std::string_view w) {
    return std::count(list.begin(), list.end(), w);
  };
  std::string undecided, twice;
  for (std::string_view w : RtfGrammarWords()) {
    const auto decisions = (FindKeyword(w) >= 0 ? 1 : 0) + in(ignored, w) + in(skipped, w);
    if (decisions == 0) undecided += " " + std::string(w);
    if (decisions > 1) twice += " " + std::string(w);
  }
  EXPECT_EQ(undecided, "");
  EXPECT_EQ(twice, "");
  // The lists hold words of RTF only.
  for (const auto* list : {&ignored, &skipped})
    for (std::string_view w : *list)
      EXPECT_EQ(in(RtfGrammarWords(), w), 1) << w;
}

// Underlines of every kind read as an underline, a double strike as a strike.
TEST(RtfGrammar, UnderlinesOfEveryKindAndDoubleStrikesAreRead) {
  for (const char* word : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
                           "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
                           "ulwave", "striked"}) {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 {\\" + std::string(word) + " marked}{\\" + word +
                       "1\\" + word + "0 plain} text\\par}"),
              0);
    ASSERT_EQ(Dump(doc), "marked|plain text") << word;
    const Integer look = std::string(word) == "striked" ? fsStrikeOut : fsUnderline;
    EXPECT_TRUE(StyleOf(doc, 0).DocuFormat & look) << word;
    EXPECT_FALSE(StyleOf(doc, 1).DocuFormat & look) << word;
  }
}

TEST(RtfGrammar, WordsLeftAsideByChoiceLeaveTextAndLook) {
  std::string words, groups;
  for (std::string_view w : RtfWordsIgnoredByChoice()) {
    EXPECT_LT(FindKeyword(w), 0) << w;
    words += "\\" + std::string(w) + "1 ";
  }
  for (std::string_view w : RtfDestinationsSkippedByChoice()) {
    EXPECT_LT(FindKeyword(w), 0) << w;
    groups += "{\\*\\" + std::string(w) + " dropped}";
  }
  auto read = [](TRtfDoc& doc, const std::string& between) {
    doc.EditorModes();
    return doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b bold} " + between + "text\\par}");
  };
  TRtfDoc plain, with;
  ASSERT_EQ(read(plain, ""), 0);
  ASSERT_EQ(read(with, words + groups), 0);
  EXPECT_EQ(Dump(with), "bold| text");
  EXPECT_EQ(Dump(with), Dump(plain));
  ASSERT_EQ(with.ItemCount(), plain.ItemCount());
  for (Integer i = 0; i < with.ItemCount(); ++i) {
    EXPECT_EQ(StyleOf(with, i).Size, StyleOf(plain, i).Size) << i;
    EXPECT_EQ(StyleOf(with, i).DocuFormat, StyleOf(plain, i).DocuFormat) << i;
  }
  EXPECT_EQ(with.Sheet.kxSegFormats.GetCount(), plain.Sheet.kxSegFormats.GetCount());
}

TEST(RtfGrammar, BinaryDataIsNeverText) {
  const std::string data = "}{\\par MUST NOT IMPORT}}";
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 before{\\*\\blipuid\\bin" + std::to_string(data.size()) + " " + data +
                     "} after\\bin" + std::to_string(data.size()) + " " + data + "!\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "before after!");
  // No count, or 0, is no data: the brace after it closes its group.
  TRtfDoc none;
  ASSERT_EQ(none.Read("{\\rtf1 a{\\bin0 }b{\\bin }c}"), 0);
  EXPECT_EQ(Dump(none), "abc");
}

TEST(RtfGrammar, CellAndRowEndsHoldWhateverTheParagraphSays) {
  struct Case {
    const char* Name;
    const char* Rtf;
  } cases[] = {
      {"pard before row", "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell\\cell c\\cell\\pard\\row"},
      {"no intbl at all", "\\trowd\\cellx1000\\cellx2000\\cellx3000 a\\cell\\cell c\\cell\\row"},
      {"paragraphs in a cell", "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard a\\cell\\pard\\cell c\\cell\\row"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    ASSERT_EQ(doc.Read(std::string("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}") + c.Rtf +
                       "\\trowd\\clcbpat1\\cellx1000\\cellx2000\\cellx3000 d\\cell e\\cell f\\cell\\row\\pard after\\par}"),
              0)
        << c.Name;
    EXPECT_EQ(Dump(doc), "<table 2x3>\nafter") << c.Name;
    TInForm* t = FirstTable(doc);
    ASSERT_TRUE(t) << c.Name;
    EXPECT_EQ(CellText(t, 0, 0), "a") << c.Name;
    EXPECT_EQ(CellText(t, 0, 1), "") << c.Name;
    EXPECT_EQ(CellText(t, 0, 2), "c") << c.Name;
    EXPECT_EQ(CellText(t, 1, 2), "f") << c.Name;
    EXPECT_EQ(t->GetCell(1, 0)->Color, TColor(0x008000)) << c.Name;
  }
}

TEST(RtfGrammar, SectionsEndParagraphsAndBeginPages) {
  struct Case {
    const char* Rtf;
    const char* Dump;
  } cases[] = {
      {"last of section one\\sect\\sectd second\\par", "last of section one\n^second"},
      {"one\\sect\\sectd\\sbkpage two\\sect\\sectd\\sbknone three\\sect\\sectd\\sbkcol four",
       "one\n^two\nthree\nfour"},
      {"one\\sect\\sectd\\sbkodd two\\sect \\sbkeven three", "one\n^two\n^three"},
      // A section that ends with a paragraph end: the section ends with that paragraph (no empty
      // one after it), and the break goes on the next paragraph.
      {"one\\par\\sect\\sectd two", "one\n^two"},
      // A section's last break at the document's end begins no page.
      {"one\\sect ", "one"},
      {"one\\par\\pard\\pagebb two\\par\\pard three\\par\\pagebb four", "one\n^two\nthree\n^four"},
      // A page break before the first paragraph begins no empty page; the paragraphs after it
      // that keep its properties begin pages.
      {"\\pagebb one\\par two", "one\n^two"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    ASSERT_EQ(doc.Read(std::string("{\\rtf1 ") + c.Rtf + "}"), 0) << c.Rtf;
    EXPECT_EQ(Dump(doc), c.Dump) << c.Rtf;
  }
}

TEST(RtfGrammar, HiddenTextLeftOutIsCounted) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 shown {\\v hidden}{\\v\\b still hidden} shown\\par{\\v\\par}a{\\v b}\\par}"), 0);
  EXPECT_EQ(Dump(doc), "shown  shown\na");
  EXPECT_EQ(doc.Options.HiddenPassages, 2) << "runs one after the other are one passage";
  TRtfDoc kept;
  kept.Options.SkipHiddenText = false;
  ASSERT_EQ(kept.Read("{\\rtf1 shown {\\v hidden}\\par}"), 0);
  EXPECT_EQ(kept.Options.HiddenPassages, 0);
}

TEST(RtfGrammar, OldDrawingTextBoxesGiveTheirTextAsParagraphs) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 before\\par{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192\\dptxbx"
                     "{\\dptxbxtext\\pard boxed {\\b text}\\par second\\par}\\dpx0\\dpy0\\dpxsize2000\\dpysize1000}"
                     "{\\*\\do\\dobxcolumn\\dpline\\dpptx0\\dppty0\\dpptx100\\dppty100}after\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "before\nboxed text\nsecond\nafter");
  EXPECT_EQ(doc.Options.TextBoxes, 1);
  EXPECT_EQ(doc.Options.OmittedShapes, 1) << "the line is a shape that does not come in";
}

TEST(RtfGrammar, ARowOfTooManyCellsKeepsTheirTextAndSaysIt) {
  std::string rtf = "{\\rtf1\\trowd";
  const Integer n = kMaxRtfRowCells + 6;
  for (Integer i = 1; i <= n; ++i) rtf += "\\cellx" + std::to_string(i * 20);
  rtf += "\\pard\\intbl ";
  for (Integer i = 0; i < n; ++i) rtf += "c" + std::to_string(i) + "\\cell ";
  rtf += "\\row\\pard after\\par}";
  TRtfDoc doc;
  ASSERT_EQ(doc.Read(rtf), 0);
  TInForm* t = FirstTable(doc);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->ColCount(), kMaxRtfRowCells);
  EXPECT_EQ(CellText(t, 0, 0), "c0");
  const std::string last = CellText(t, 0, kMaxRtfRowCells - 1);
  EXPECT_EQ(last.rfind("c" + std::to_string(kMaxRtfRowCells - 1), 0), 0u) << last;
  EXPECT_NE(last.find("c" + std::to_string(n - 1)), std::string::npos) << last;
  EXPECT_EQ(doc.Options.RowsOfTooManyCells, 1);
}

TEST(RtfGrammar, LinkTargetsAreKeptAndWrittenBack) {
  const std::string field = "{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/a?b=1\"}}{\\fldrslt{\\ul the site}}}";
  for (const std::string& where : {std::string("see ") + field + " now\\par",
                                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell see " + field + "\\cell\\row\\pard"}) {
    TRtfWriterDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 " + where + "}"), 0) << where;
    const std::string rtf = doc.Rtf();
    EXPECT_NE(rtf.find("HYPERLINK \"http://example.com/a?b=1\""), std::string::npos) << where;
    // And again from what we wrote.
    TRtfWriterDoc back;
    back.EditorModes();
    ASSERT_EQ(back.Read(rtf), 0);
    EXPECT_NE(back.Rtf().find("HYPERLINK \"http://example.com/a?b=1\""), std::string::npos) << where;
  }
}

// The targets of a document's links, as UTF-8, in order.
std::vector<std::string> LinkTargets(TkxCustomValue& doc) {
  std::vector<std::string> out;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItem(i)->QueryFlagEx(1, doc.GetStyle())) out.push_back(WideToUtf8(ItemLinkTarget(*doc.GetItem(i))));
  return out;
}

// Every letter of a target, as bytes of the code page, as "\u" (beyond GBK and beyond the BMP)
// or "%"-escaped UTF-8, stays through the RTF and the stored stream, each link's tooltip too.
TEST(RtfGrammar, LinkTargetsKeepEveryLetterThroughRtfAndTheStoredStream) {
  auto field = [](const std::string& instruction) {
    return "{\\field{\\*\\fldinst{HYPERLINK " + instruction + "}}{\\fldrslt{\\ul go}}} ";
  };
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\uc1{\\fonttbl{\\f0 Arial;}}\\f0 " + field("\"http://example.com/a?b=1\"") +
      field("\"http://example.com/\\'c2\\'b7\\'be\\'b6\"") + field("\"https://example.com/\\u-10179?\\u-8704?/x\"") +
      field("\"mailto:\\u-10176?\\u-9216?@example.com\"") + field("\"http://example.com/%E4%BD%A0\"") +
      field("\"http://t.example/\" \\\\o \"\\'cc\\'e1\\'ca\\'be\"") + "\\par}";
  const std::vector<std::string> targets = {
      "http://example.com/a?b=1", "http://example.com/路径", "https://example.com/\xF0\x9F\x98\x80/x",
      "mailto:\xF0\xA0\x80\x80@example.com", "http://example.com/你", "http://t.example/"};
  TRtfWriterDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(LinkTargets(doc), targets);
  // The tooltip stays beside the target.
  EXPECT_NE(doc.Rtf().find("HYPERLINK \"http://t.example/\" \\\\o \"\\'cc\\'e1\\'ca\\'be\""), std::string::npos)
      << doc.Rtf();
  // Written and read back.
  TRtfWriterDoc again;
  again.EditorModes();
  ASSERT_EQ(again.Read(doc.Rtf()), 0);
  EXPECT_EQ(LinkTargets(again), targets);
  // Stored and loaded (the library file and the program's own clipboard hold this stream), then
  // written again.
  TRtfWriterDoc stored;
  stored.EditorModes();
  stored.Sheet.kxTextFormats.Assign(&doc.Sheet.kxTextFormats);
  ASSERT_TRUE(LoadDoc(stored, SaveDoc(doc)));
  EXPECT_EQ(LinkTargets(stored), targets);
  TRtfWriterDoc back;
  back.EditorModes();
  ASSERT_EQ(back.Read(stored.Rtf()), 0);
  EXPECT_EQ(LinkTargets(back), targets);
  // The HTML export gives each target, a letter beyond the code page as a character reference.
  TMemoryStream html;
  Integer counter = 0;
  ASSERT_TRUE(stored.SaveHTMLToStream(html, "", "t", "img", 0, clNone, counter, nullptr, nullptr));
  for (const char* href : {"href=\"http://example.com/a?b=1\"", "href=\"https://example.com/&#128512;/x\"",
                           "href=\"mailto:&#131072;@example.com\""})
    EXPECT_NE(html.Bytes().find(href), std::string::npos) << href << "\n" << html.Bytes();
  EXPECT_NE(html.Bytes().find("href=\"http://example.com/" + Utf8ToAnsi("路径") + "\""), std::string::npos);
}

// A picture in a link is a hot picture in any document (docconv's too): its link is written back.
TEST(RtfGrammar, APictureInALinkKeepsItsLink) {
  const std::string png =
      "{\\pict\\pngblip\\picw3\\pich2 "
      "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f1"
      "4d0000001049444154789c63f8cfc000410c70160041d205fb87f0b948000000"
      "0049454e44ae426082}";
  TRtfWriterDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 see {\\field{\\*\\fldinst{HYPERLINK \"http://p.example/\" "
                     "\\\\o \"tip\"}}{\\fldrslt " + png + "}} end\\par}"),
            0);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItem(1)->StyleNo, kxsHotPicture);
  EXPECT_EQ(WideToUtf8(ItemLinkTarget(*doc.GetItem(1))), "http://p.example/");
  EXPECT_NE(doc.Rtf().find("HYPERLINK \"http://p.example/\" \\\\o \"tip\"}"), std::string::npos) << doc.Rtf();
}

// A stream written before holds a link's target in its hint in the code page (the link command's
// form) or, read from RTF by an older build, as a string tag beside a tooltip hint: both read and
// go out as they were.
TEST(RtfGrammar, LinksOfStreamsWrittenBeforeGoOutAsTheyWere) {
  TRtfWriterDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt{\\ul go}}}\\par}"), 0);
  ASSERT_EQ(LinkTargets(doc).size(), 1u);
  const Integer link = doc.GetItem(0)->QueryFlagEx(1, doc.GetStyle()) ? 0 : 1;
  doc.GetItem(link)->Hint = "http://old.example/HinBhttp://old.example/";
  EXPECT_EQ(LinkTargets(doc), std::vector<std::string>{"http://old.example/"});
  EXPECT_NE(doc.Rtf().find("HYPERLINK \"http://old.example/\"}"), std::string::npos) << doc.Rtf();
  doc.GetItem(link)->Hint = "the tip";
  doc.GetItem(link)->Tag = TkxTag::FromString("http://tag.example/");
  EXPECT_EQ(LinkTargets(doc), std::vector<std::string>{"http://tag.example/"});
  EXPECT_NE(doc.Rtf().find("HYPERLINK \"http://tag.example/\" \\\\o \"the tip\""), std::string::npos) << doc.Rtf();
}

}  // namespace
}  // namespace kx::test
