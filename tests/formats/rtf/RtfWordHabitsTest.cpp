// RTF written by the format's rules in shapes that office word processors write less often, or
// in their own ways: sections of another paper, fields inside field instructions, picture shapes,
// text in two forms ("upr", "ud").
#include <gtest/gtest.h>

#include <initializer_list>

#include "RtfTestSupport.h"
#include "document/model/LinkHint.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/SysUtils.h"
#include "support/MarkerTexts.h"

namespace kx::test {
namespace {

// An RTF text and what it reads as.
struct TReadCase {
  const char* Rtf;
  const char* Expected;
};

// Reads each case's RTF as the editor does and compares its dump.
void ExpectReadsAs(std::initializer_list<TReadCase> cases) {
  for (const auto& c : cases) {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(c.Rtf), 0) << c.Rtf;
    EXPECT_EQ(Dump(doc), c.Expected) << c.Rtf;
  }
}

// Reads a file of the RTF corpus as the editor does; false when the read fails.
bool ReadCorpusFile(TRtfDoc& doc, const std::string& name) {
  doc.EditorModes();
  return doc.Read(ReadFile(std::string(KX_TEST_DATA) + "/corpus/rtf/" + name)) == 0;
}

// The dumps of the cells of the first row of the table that is item Item, joined by " || ".
std::string FirstRowCells(TkxCustomValue& doc, Integer item) {
  auto* table = item < doc.ItemCount() ? dynamic_cast<TInForm*>(doc.GetItem(item)) : nullptr;
  if (!table) return "(no table)";
  std::string out;
  for (Integer c = 0; c < table->ColCount(); ++c)
    if (TInFormCell* cell = table->GetCell(0, c)) out += (c ? " || " : "") + Dump(*cell);
  return out;
}

std::string ReadDump(const std::string& body, Integer* pictures = nullptr) {
  TRtfDoc doc;
  doc.EditorModes();
  EXPECT_EQ(doc.Read("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 " + body + "}"), 0);
  if (pictures) {
    *pictures = 0;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (dynamic_cast<TKxPictureEle*>(doc.GetItem(i))) ++*pictures;
  }
  return Dump(doc);
}

// A section goes on on the page of the section before only when it says so and its paper is
// that page's: a page cannot change its size halfway.
TEST(RtfWordHabits, SectionOfAnotherPaperBeginsAPage) {
  const TReadCase cases[] = {
      {"one\\sect\\sectd\\sbknone two\\par", "one\ntwo"},
      {"\\sectd\\pgwsxn11906\\pghsxn16838 one\\sect\\sectd\\sbknone\\pgwsxn11906\\pghsxn16838 two\\par",
       "one\ntwo"},
      {"\\sectd\\pgwsxn11906\\pghsxn16838 one\\sect\\sectd\\sbknone\\lndscpsxn\\pgwsxn16838\\pghsxn11906 two\\par",
       "one\n^two"},
      // The paper the document names is the first section's when it names none.
      {"\\paperw11906\\paperh16838 one\\sect\\sectd\\sbknone\\pgwsxn11906\\pghsxn16838 two\\par", "one\ntwo"},
      {"\\paperw11906\\paperh16838 one\\sect\\sectd\\sbkcol\\pgwsxn16838\\pghsxn11906 two\\par", "one\n^two"},
      {"\\sectd\\pgwsxn16838\\pghsxn11906 one\\sect\\sectd\\pgwsxn16838\\pghsxn11906 two\\par", "one\n^two"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDump(c.Rtf), c.Expected) << c.Rtf;
}

// A field in another field's instruction (Word's IF with a PAGE in it) is part of the
// instruction: only the outer field's result is text, and the instruction after the inner field
// is still the outer field's (a link stays a link).
TEST(RtfWordHabits, FieldInAnInstructionIsNotText) {
  EXPECT_EQ(ReadDump("Page {\\field{\\*\\fldinst {IF }{\\field{\\*\\fldinst { PAGE }}{\\fldrslt {\\b 2}}}{ > 1 \"a\" \"b\"}}"
                     "{\\fldrslt {\\b later}}} end\\par"),
            "Page |later| end");
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst {HYPERLINK \"http://a.example/\" "
                     "}{\\field{\\*\\fldinst { QUOTE x }}{\\fldrslt x}}{ \\\\o \"tip\"}}{\\fldrslt site}} after\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "site| after");
  ASSERT_GE(doc.ItemCount(), 2);
  EXPECT_EQ(WideToUtf8(ItemLinkTarget(*doc.GetItem(0))), "http://a.example/");
  EXPECT_EQ(WideToUtf8(ItemLinkTarget(*doc.GetItem(1))), "");
}

// A field in another field's result (the page number in a link of a table of contents) leaves
// the rest of the result the outer field's: the link goes on after it.
TEST(RtfWordHabits, FieldInALinkLeavesTheRestOfTheLink) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst { HYPERLINK \"http://a.example/toc\" }}"
                     "{\\fldrslt {Clause one }{\\field{\\*\\fldinst { PAGEREF _Toc1 \\\\h }}{\\fldrslt {\\b 2}}}{ more}}} after "
                     "{\\field{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}{\\fldrslt x}} end\\par}"),
            0);
  // (The page number, the inner field's own result, is left aside.)
  std::string links;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (ItemUtf8(doc, i) != "2") links += ItemUtf8(doc, i) + "=" + WideToUtf8(ItemLinkTarget(*doc.GetItem(i))) + ";";
  EXPECT_EQ(links, "Clause one =http://a.example/toc; more=http://a.example/toc; after 3x end=;");
}

// A picture shape ("shp" with its picture in "pib") comes in once, where the shape stands, as
// its own picture; its result for readers without shapes (the picture again, between paragraph
// ends of its own) is not read. A shape whose picture cannot be read shows its result.
TEST(RtfWordHabits, PictureShapeTakesItsPictureNotItsResult) {
  const std::string png =
      "89504e470d0a1a0a0000000d49484452000000040000000308020000003b9639910000001049444154789c63f8cf"
      "c000470c383900f5310bf5357bfb820000000049454e44ae426082";
  auto shape = [&](const std::string& pib) {
    return "anchor{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright600\\shpbottom450{\\sp{\\sn shapeType}{\\sv 75}}"
           "{\\sp{\\sn pib}{\\sv {\\pict\\picw106\\pich79\\picwgoal60\\pichgoal45\\pngblip " +
           pib + "}}}}{\\shprslt\\par\\pard\\pvpara\\posx0\\posy0{\\pict\\picwgoal60\\pichgoal45\\pngblip " + png +
           "}\\par\\pard}} with text\\par next\\par";
  };
  Integer pictures = 0;
  EXPECT_EQ(ReadDump(shape(png), &pictures), "anchor|<pic>| with text\nnext");
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(ReadDump(shape("00112233"), &pictures), "anchor\n<pic>\n with text\nnext");
  EXPECT_EQ(pictures, 1);
  // The read names the damaged picture as replaced by its copy, the one picture it was.
  {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + shape("00112233") + "}"), 0);
    ASSERT_EQ(doc.Options.UnreadPictureCount, 1);
    EXPECT_EQ(doc.Options.UnreadPictures[0].Number, 1);
    EXPECT_TRUE(doc.Options.UnreadPictures[0].Replaced);
  }
  // A group of picture shapes: each child's picture once, the group's result not read.
  auto child = [&] { return "{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + png + "}}}}}"; };
  EXPECT_EQ(ReadDump("a{\\shpgrp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 0}}" + child() + child() +
                         "}{\\shprslt\\par{\\pict\\pngblip " + png + "}\\par}} b\\par",
                     &pictures),
            "a|<pic>|<pic>| b");
  EXPECT_EQ(pictures, 2);
  // A fill's picture is not the shape's.
  EXPECT_EQ(ReadDump("a{\\shp{\\*\\shpinst{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + png +
                         "}}}}{\\shprslt{\\pict\\pngblip " + png + "}}} b\\par",
                     &pictures),
            "a|<pic>| b");
  EXPECT_EQ(pictures, 1);
}

// Text in two forms: the Unicode form ("ud") is read in place of the ANSI one, keeping the
// letters the code page lacks; without a group for the ANSI form the Unicode form is read as it
// stands, and so is a "ud" outside a pair (it has no ANSI form beside it).
TEST(RtfWordHabits, UnicodeFormOfAPairIsReadInPlaceOfTheAnsiForm) {
  const TReadCase cases[] = {
      {"{\\upr{\\'ba\\'cf\\'cd\\'ac ansi}{\\*\\ud{\\uc0 \\u21512\\u21516  unicode}}} end\\par", "合同 unicode end"},
      {"{\\upr{\\'ba\\'cf?}{\\*\\ud{\\u21512?\\u8364?}}}\\par", "合€"},
      {"{\\upr{\\*\\ud{\\uc0 \\u21512}}}x\\par", "合x"},
      {"a{\\*\\ud{\\uc0 \\u21512}}b\\par", "a合b"},
      {"a{\\*\\ud{\\u20013?\\u25991?}} c{\\*\\ud \\u21512?}\\par", "a中文 c合"},
      {"{\\upr{\\b ansi}{\\*\\ud{\\b unicode}}} and {\\upr{x}{\\*\\ud{y}}}\\par", "unicode| and y"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDump(c.Rtf), c.Expected) << c.Rtf;
}

// A fallback given as a whole double-byte character where "uc" counts one byte: the trail byte
// is the fallback's too, not a stray letter. A fallback of whole characters, a single-byte one
// and text of a single-byte code page read as ever.
TEST(RtfWordHabits, FallbackThatEndsOnALeadByteTakesItsTrailByte) {
  const TReadCase cases[] = {
      {"\\uc1 a\\u8212\\'a1\\'aa b\\u20013\\'d6\\'d0 c\\par", "a— b中 c"},
      {"\\uc2\\u20013\\'d6\\'d0\\'ce\\'c4 \\uc1\\u20013?\\'ce\\'c4 \\u20013\\'d6abc\\par", "中文 中文 中abc"},
      {"\\uc1\\u20013\\'d6\n\\'d0{\\u25991\\'ce}\\'c4\\par", "中文#"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDump(c.Rtf), c.Expected) << c.Rtf;
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\uc1 caf\\u233\\'e9\\'e9\\par}"), 0);
  EXPECT_EQ(Dump(doc), "caféé");
}

// A line break at the end of a cell's text is an empty last line of the cell, as at the end of
// a paragraph.
TEST(RtfWordHabits, LineBreakThatEndsACellIsKept) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a\\line\\par\\trowd\\cellx2000\\cellx4000\\cellx6000"
                     "\\pard\\intbl b\\line\\cell c\\line d\\cell\\line\\cell\\row\\pard e\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "a/\n<table 1x3>\ne");
  EXPECT_EQ(FirstRowCells(doc, 2), "b/ || c/d || /");
}

// Pictures of a document and of its tables' cells.
Integer PicturesIn(TkxCustomValue& doc) {
  Integer n = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (dynamic_cast<TKxPictureEle*>(doc.GetItem(i))) ++n;
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i)))
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) n += PicturesIn(*cell);
  }
  return n;
}

// Pictures in cells, as Word writes them (each with its copy for readers without shapes, one
// the result of a picture field whose file is not there) come in once each, where they stand.
TEST(RtfWordHabits, PicturesInCellsComeInOnce) {
  TRtfDoc doc;
  ASSERT_TRUE(ReadCorpusFile(doc, "pictures-in-cells.rtf"));
  EXPECT_EQ(PicturesIn(doc), 2);
  EXPECT_EQ(FirstRowCells(doc, 0), "photo: |<pic> || <pic>| label");
}

// A double-byte character whose trail byte is a backslash, brace or letter (Big5's 許功蓋) is one
// character however the trail byte is written.
TEST(RtfWordHabits, TrailBytesWrittenAsTheirCharactersJoinTheirLeadByte) {
  TRtfDoc doc;
  ASSERT_TRUE(ReadCorpusFile(doc, "backslash-trail-bytes.rtf"));
  EXPECT_EQ(Dump(doc), "許功蓋 escaped\n許功蓋 hex\n許| A |合同");
}

// Raw bytes of a double-byte font whose trail byte is a backslash or a brace (Shift-JIS 表 is
// 95 5C, ボ 83 7B, マ 83 7D, as a writer that leaves the bytes raw gives them): each pair is its
// letter, not a control word or a group, and the document reads whole. A single-byte letter
// (half-width ｱ, B1) and a pair the code page has no letter for (Korean B0 5C) leave the
// backslash a control word.
TEST(RtfWordHabits, ARawLeadBytesTrailMayBeABackslashOrABrace) {
  ExpectReadsAs({
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}\\f0 \x95\\\x83{\x83} \x94\\\x94\\\\par x\\par}",
       "表ボマ 能能\nx"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}\\f0 \xb1\\par x\\par}", "ｱ\nx"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\\f0 a\xb0\\par x\\par}", "a#\nx"},
  });
}

// Fonts of the Mac's character sets: their bytes are read in the Mac's code pages (Mac Roman for
// 77; the Mac's Chinese, Japanese and Korean sets are those of the Windows code pages).
TEST(RtfWordHabits, MacCharsetsAreReadInTheirCodePages) {
  ExpectReadsAs({
      {"{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0\\fnil\\fcharset77 Times;}}\\f0 caf\\'8e na\\'95ve \\'d2q\\'d3\\par}",
       "café naïve “q”"},
      // A font of Mac Roman in a Chinese document, a Mac Chinese font in a Western one.
      {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset77 Times;}{\\f1\\fnil\\fcharset80 STSong;}}"
       "\\f0 caf\\'8e {\\f1 \\'d6\\'d0\\'ce\\'c4}\\par}",
       "café |中文"},
      {"{\\rtf1\\mac{\\fonttbl{\\f0\\fnil\\fcharset81 Apple LiSung;}{\\f1\\fnil\\fcharset89 Geneva CY;}}"
       "\\f0 \\'a6X\\'a6P {\\f1 \\'80\\'e0}\\par}",
       "合同 |Аа"},
      // A Mac font name in Mac Roman.
      {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset77 Caf\\'8e;}}\\f0 x\\par}", "x"},
  });
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset77 Caf\\'8e;}}\\f0 x\\par}"), 0);
  EXPECT_EQ(doc.GetStyle()->kxTextFormats.GetItem(doc.GetItem(0)->StyleNo)->FaceUtf8(), "Café");
}

// Marks of the format beyond the keyboard: the non-breaking hyphen is a hyphen that stays
// ("\_"), the optional hyphen and the non-breaking space are theirs; the joiners, direction
// marks, soft line and page breaks a word processor leaves are nothing.
TEST(RtfWordHabits, MarksBeyondTheKeyboard) {
  EXPECT_EQ(ReadDump("a\\_b\\-c\\~d\\zwj e\\zwnj f\\ltrmark g\\rtlmark h\\softline  i\\softpage  j\\softcol k\\par"),
            "a‑b\xC2\xAD" "c\xC2\xA0" "defgh i jk");
}

// A column break: the editor lays the text in one column, so the text after it goes on in a
// paragraph of its own (also in a table cell), not run into the words before it.
TEST(RtfWordHabits, ColumnBreakBeginsAParagraph) {
  EXPECT_EQ(ReadDump("\\cols2 Left\\column Right\\par\\column\\column Next\\par {\\b a}{\\column b}\\par"),
            "Left\nRight\nNext\na\nb");
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\trowd\\cellx2000\\pard\\intbl x\\column y\\cell\\row}"), 0);
  EXPECT_EQ(FirstRowCells(doc, 0), "x\ny");
}

// What word processors write beside the text (notes, comments, their marks, revisions, the
// instruction of a field with its pictures in Chinese, document properties and variables, the
// preamble's tables) leaves only the document's text, in the body and in table cells.
TEST(RtfWordHabits, GroupsBesideTheTextLeaveOnlyTheText) {
  const TReadCase cases[] = {
      {"a{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} note\\par}}b{\\footnote\\ftnalt\\pard end\\par}c\\par",
       "abc"},
      {"\\trowd\\cellx2000\\cellx4000\\pard\\intbl x{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} note"
       "\\par}}y\\cell z{\\*\\atnid A}{\\*\\atnauthor \\'d5\\'c5}\\chatn{\\*\\annotation{\\*\\atnref 1}\\pard "
       "\\'c7\\'eb\\par}\\cell\\row\\pard after\\par",
       "<table 1x2>\nafter"},
      {"{\\*\\bkmkstart a}x{\\*\\bkmkend a} {\\deleted gone }{\\revised new}\\par", "x gone new"},
      {"{\\field\\flddirty{\\*\\fldinst { DATE \\\\@ \"yyyy}{\\'c4\\'ea}{M\\u26376?d\\u26085?\" \\\\* MERGEFORMAT }}"
       "{\\fldrslt {2024\\'c4\\'ea3\\'d4\\'c25\\'c8\\'d5}}}.\\par",
       "2024年3月5日."},
      {"{\\mmathPr\\mmathFont34\\mbrkBin0}{\\*\\userprops {\\propname \\'b2\\'bf}\\proptype30{\\staticval \\'b7\\'a8}}"
       "{\\*\\docvar {No}{HT-1}}{\\*\\pgdsctbl{\\pgdsc0\\pgwsxn11906 Default Page Style;}}{\\*\\latentstyles"
       "{\\lsdlockedexcept \\lsdqformat1 Normal;}}{\\*\\themedata 504b03}{\\*\\kswps x}text\\par",
       "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDump(c.Rtf), c.Expected) << c.Rtf;
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read(std::string("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 SimSun;}}\\f0 ") + cases[1].Rtf + "}"), 0);
  EXPECT_EQ(FirstRowCells(doc, 0), "xy || z");
}

// Fonts as the Chinese office suite writes them: names in GBK bytes, each with a Western
// alternative name (also in GBK bytes) that is not part of the name; the double-byte text takes
// the font its "dbch" names.
TEST(RtfWordHabits, FontNamesInBytesWithAlternativesAreTheirNames) {
  TRtfDoc doc;
  ASSERT_TRUE(ReadCorpusFile(doc, "wps-habits.rtf"));
  std::string faces;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItem(i)->StyleNo >= 0 && !ItemUtf8(doc, i).empty())
      faces += ItemUtf8(doc, i) + "=" + doc.GetStyle()->kxTextFormats.GetItem(doc.GetItem(i)->StyleNo)->FaceUtf8() + ";";
  EXPECT_EQ(faces, "购销合同=黑体;甲方：=楷体_GB2312;ABC=楷体_GB2312;—— •=宋体;\xC2\xA8=Wingdings;乙方：=宋体;");
}

// A small PNG picture as RTF's hex digits.
std::string HabitPictureHex() {
  TPNGObject png;
  png.SetPixels(TMemorySurface(3, 2, 0xFF2060A0u), false);
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : png.SaveToBytes()) hex += std::string{digits[b >> 4], digits[b & 15]};
  return hex;
}

// A page break before a paragraph ("\pagebb") begins a page whatever the paragraph holds: one of a
// picture alone too, as our writer writes a page break before a picture. It stays through our RTF.
TEST(RtfWordHabits, APageBreakBeforeAParagraphOfAPictureAloneIsKept) {
  const std::string pict = "{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal30 " + HabitPictureHex() + "}";
  TRtfWriterDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a\\par\\pard\\pagebb " + pict + "\\par\\pard b\\par"
                     "\\pard\\pagebb " + pict + " c\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "a\n^<pic>\nb\n^<pic>| c");
  TRtfDoc again;
  again.EditorModes();
  ASSERT_EQ(again.Read(doc.Rtf()), 0);
  EXPECT_EQ(Dump(again), Dump(doc));
}

// A decimal list of the list table, whose second level's items show "a)", and paragraphs of it
// (Body, after the list tables); Override the override's levels ("" none).
std::string HabitListRtf(const std::string& override, const std::string& body) {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f0 "
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\leveljc0\\levelstartat1{\\leveltext\\'02\\'01);}"
         "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid101}}{\\*\\listoverridetable{\\listoverride\\listid101" +
         (override.empty() ? std::string("\\listoverridecount0") : "\\listoverridecount1" + override) + "\\ls1}}\n" +
         body + "}";
}

// Word writes the old numbering ("pn") beside a paragraph's list for readers of the older form:
// the list counts, as every reader of the list table takes it.
TEST(RtfWordHabits, OldNumberingBesideAListTakesTheList) {
  TRtfDoc doc;
  doc.EditorModes();
  const std::string pn = "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}";
  ASSERT_EQ(doc.Read(HabitListRtf("", "\\pard\\ls1\\ilvl0" + pn + " one\\par\\pard\\ls1\\ilvl0" + pn +
                                          " two\\par\\pard\\ls1\\ilvl1" + pn + " sub\\par")),
            0);
  EXPECT_EQ(MarkerTexts(doc), (std::vector<std::string>{"1.", "2.", "a)"}));
  // Without a list the old numbering still counts.
  TRtfDoc old;
  old.EditorModes();
  ASSERT_EQ(old.Read(HabitListRtf("", "\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}} one\\par")), 0);
  EXPECT_EQ(MarkerTexts(old), (std::vector<std::string>{"1."}));
}

// A paragraph of a sub-level before the first one of its level counts that level at its start,
// also where the list's override starts it anew: the first item of the level shows the number
// after it, as LibreOffice shows it (and Word writes in the items' number texts).
TEST(RtfWordHabits, AnOverridesStartCountsForTheSubLevelBeforeIt) {
  const std::string restart = "{\\lfolevel\\listoverridestartat\\levelstartat3}";
  const std::string items = "\\pard\\ls1\\ilvl1 sub\\par\\pard\\ls1\\ilvl0 first\\par\\pard\\ls1\\ilvl0 second\\par";
  const std::string withTexts = "\\pard\\ls1\\ilvl1{\\listtext a)\\tab}sub\\par\\pard\\ls1\\ilvl0{\\listtext 4.\\tab}first\\par"
                                "\\pard\\ls1\\ilvl0{\\listtext 5.\\tab}second\\par";
  struct TCase {
    std::string Override, Body;
    std::vector<std::string> Shown;
  } cases[] = {
      {restart, items, {"a)", "4.", "5."}},
      {restart, withTexts, {"a)", "4.", "5."}},
      {"", items, {"a)", "2.", "3."}},
      // Its first paragraph of the level first: the start as it is.
      {restart, "\\pard\\ls1\\ilvl0 first\\par\\pard\\ls1\\ilvl1 sub\\par\\pard\\ls1\\ilvl0 second\\par", {"3.", "a)", "4."}},
  };
  for (const TCase& c : cases) {
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(HabitListRtf(c.Override, c.Body)), 0);
    EXPECT_EQ(MarkerTexts(doc), c.Shown) << c.Body;
  }
}

// An override that carries its own level formats ("listoverrideformat"): its paragraphs show
// its format (roman numbers, a colon; an override of the second level only leaves the first as
// the list has it), a paragraph of the list itself keeps the list's, and a damaged override (its
// format for a level past the list's, a second format in one level) loses nothing else.
TEST(RtfWordHabits, AnOverridesOwnLevelFormatNumbersItsParagraphs) {
  auto roman = [](const char* level) {
    return std::string("{\\listlevel\\levelnfc2\\levelstartat1{\\leveltext\\'02\\'") + level +
           ":;}{\\levelnumbers\\'01;}\\fi-360\\li720}";
  };
  const std::string items = "\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl1 sub\\par\\pard\\ls1\\ilvl0 two\\par";
  struct TCase {
    std::string Override;
    std::vector<std::string> Shown;
  } cases[] = {
      {"{\\lfolevel\\listoverrideformat1" + roman("00") + "}", {"i:", "a)", "ii:"}},
      {"{\\lfolevel}{\\lfolevel\\listoverrideformat1" + roman("01") + "}", {"1.", "i:", "2."}},
      {"{\\lfolevel\\listoverrideformat1" + roman("00") + roman("00") + "}", {"i:", "a)", "ii:"}},
      {"{\\lfolevel}{\\lfolevel}{\\lfolevel\\listoverrideformat1" + roman("02") + "}", {"1.", "a)", "2."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Override);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(HabitListRtf(c.Override, items)), 0);
    EXPECT_EQ(MarkerTexts(doc), c.Shown);
  }
}

// Each override with level formats of its own holds a copy of its list: past the bound of such
// lists an override numbers by the list it names, and those before keep their own formats.
TEST(RtfWordHabits, OverridesWithOwnFormatsPastTheirBoundNumberByTheirList) {
  const std::string own = "{\\lfolevel\\listoverrideformat1{\\listlevel\\levelnfc2\\levelstartat1"
                          "{\\leveltext\\'02\\'00:;}{\\levelnumbers\\'01;}\\fi-360\\li720}}";
  // Overrides 1 to the bound have lists of their own, the one after it does not.
  std::string overrides;
  for (Integer n = 2; n <= kMaxRtfOwnOverrideLists + 1; ++n)
    overrides += "{\\listoverride\\listid101\\listoverridecount1" + own + "\\ls" + std::to_string(n) + "}";
  const std::string last = std::to_string(kMaxRtfOwnOverrideLists);
  const std::string past = std::to_string(kMaxRtfOwnOverrideLists + 1);
  std::string rtf = HabitListRtf(own, "\\pard\\ls" + last + " last own\\par\\pard\\ls" + past + " past\\par");
  // The other overrides after the first, in the same table.
  rtf.insert(rtf.find("}}\n"), "}" + overrides);
  rtf.erase(rtf.rfind("}}\n"), 1);
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(MarkerTexts(doc), (std::vector<std::string>{"i:", "1."}));
}

// A number text left stale by its writer (the same "3." on every item) does not number the items
// after the first: they count on from it, and no two items of a level in a row show the same
// number (they showed "3. 3. 3."). A list started anew in place still starts anew.
TEST(RtfWordHabits, AStaleNumberTextDoesNotRepeatANumber) {
  auto items = [](std::vector<std::pair<int, const char*>> levelsAndTexts) {
    std::string body;
    for (const auto& [level, text] : levelsAndTexts)
      body += "\\pard\\ls1\\ilvl" + std::to_string(level) + "{\\listtext " + text + "\\tab}item\\par";
    return body;
  };
  const std::string restart = "{\\lfolevel\\listoverridestartat\\levelstartat3}";
  struct TCase {
    std::string Override, Body;
    size_t From;  // the first item of level 0
    bool Counts;  // each item after the first shows the number after the one before
  } cases[] = {
      {"", items({{0, "3."}, {0, "3."}, {0, "3."}}), 0, true},
      {"", items({{0, "1."}, {0, "5."}, {0, "5."}}), 1, true},
      {restart, items({{0, "3."}, {0, "3."}, {0, "3."}}), 0, true},
      {restart, items({{1, "a)"}, {0, "3."}, {0, "3."}}), 1, true},
      {"", items({{0, "1."}, {0, "2."}, {0, "1."}, {0, "2."}}), 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Override + c.Body);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(HabitListRtf(c.Override, c.Body)), 0);
    const std::vector<std::string> shown = MarkerTexts(doc);
    for (size_t k = c.From + 1; k < shown.size(); ++k) {
      EXPECT_NE(shown[k], shown[k - 1]);
      if (c.Counts) { EXPECT_EQ(std::atoi(shown[k].c_str()), std::atoi(shown[k - 1].c_str()) + 1); }
    }
    if (!c.Counts) { EXPECT_EQ(shown, (std::vector<std::string>{"1.", "2.", "1.", "2."})); }
  }
}

// A section's end right after a paragraph's end ("\par\sect") ends the section with that
// paragraph: no empty paragraph, which after a list's item would be an item of its own.
TEST(RtfWordHabits, ASectionsEndAfterAParagraphsEndMakesNoParagraph) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read(HabitListRtf("", "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\sect\\sectd\\pard after\\par"
                                      "\\pard last\\sect}")),
            0);
  EXPECT_EQ(MarkerTexts(doc), (std::vector<std::string>{"1.", "2."}));
  EXPECT_EQ(Dump(doc), "#|one\n#|two\n^after\nlast");
}

// Line spacing as the format gives it: a multiple of the line ("\slmult1"), a line at least or
// exactly so many twips high ("\sl" alone, negative for exactly), a share of the single line of 12
// points; "\sl0" is the automatic spacing, single; one below half a line shows single. Our RTF
// keeps each spacing, also one below single.
TEST(RtfWordHabits, LineSpacingIsReadAsTheFormatGivesIt) {
  const std::pair<const char*, Integer> cases[] = {
      {"", 100},          {"\\sl0", 100},       {"\\sl0\\slmult1", 100}, {"\\sl360\\slmult1", 150},
      {"\\sl-185", 77},   {"\\sl-185\\slmult0", 77}, {"\\sl200", 100}, {"\\sl480", 200},
      {"\\sl180\\slmult1", 75}, {"\\sl60\\slmult1", 100},
  };
  for (const auto& [props, percent] : cases) {
    TRtfWriterDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard") + props + " text\\par}"), 0);
    EXPECT_EQ(doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(0))->LineSpacing, percent) << props;
    TRtfDoc again;
    again.EditorModes();
    ASSERT_EQ(again.Read(doc.Rtf()), 0);
    EXPECT_EQ(again.Sheet.kxSegFormats.GetItem(again.GetItemParaNo(0))->LineSpacing, percent) << props;
  }
}

// "box" borders a paragraph on its four sides: the border words after it give each of them.
TEST(RtfWordHabits, ABoxBordersEverySide) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\pard\\box\\brdrs\\brdrw15\\brsp40 boxed\\par"
                     "\\pard\\brdrt\\brdrs\\brdrw15 top\\par}"),
            0);
  auto sides = [&](Integer item) {
    const TBorder* b = doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(item))->GetBorder();
    const TBoderVisible* v = b->VisibleBorders();
    return std::string(b->DocuFormat == tbZero ? "" : "bordered ") + (v->Left ? "L" : "") + (v->Top ? "T" : "") +
           (v->Right ? "R" : "") + (v->Bottom ? "B" : "");
  };
  ASSERT_EQ(Dump(doc), "boxed\ntop");
  EXPECT_EQ(sides(0), "bordered LTRB");
  EXPECT_EQ(sides(1), "bordered T");
}

// A picture frame whose picture ("pib") also stands in its text box's text comes in once.
TEST(RtfWordHabits, APictureFramesPictureInItsTextComesInOnce) {
  const std::string pict = "{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal30 " + HabitPictureHex() + "}";
  Integer pictures = 0;
  EXPECT_EQ(ReadDump("a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + pict +
                         "}}{\\shptxt " + pict + "\\par}}{\\shprslt " + pict + "}}b\\par",
                     &pictures),
            "a|<pic>\n\nb");
  EXPECT_EQ(pictures, 1);
  // A text box of text and a picture, in a shape of no picture of its own, keeps both.
  EXPECT_EQ(ReadDump("a{\\shp{\\*\\shpinst{\\shptxt x " + pict + "\\par}}}b\\par", &pictures), "a\nx |<pic>\nb");
  EXPECT_EQ(pictures, 1);
}

// A document of the Mac's Japanese code page ("ansicpg10001") reads as the Windows page it is,
// its text in fonts of the Mac's Japanese set, without a word of data it could not read.
TEST(RtfWordHabits, TheMacsJapaneseCodePageIsWindowsOne) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\mac\\ansicpg10001{\\fonttbl{\\f0\\fnil\\fcharset78 Osaka;}}\\f0 \\'82\\'a0\\'82\\'a2 \\'93\\'fa\\'96\\'7b\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "あい 日本");
  EXPECT_EQ(doc.Options.MalformedPieces, 0);
}

// The characters that stand for the page's number, the section's, the date and the time show in
// the body's text what they show where they stand: the page and the section as the breaks before
// them count them.
TEST(RtfWordHabits, PageSectionDateAndTimeCharactersShowInTheText) {
  TRtfDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Iris Data (Page \\chpgn ) of {\\sectnum}\\par\\page "
                     "Page {\\chpgn}\\sect\\sectd\\sbkpage Section \\sectnum , page \\chpgn\\par"
                     "{\\header Page \\chpgn\\par}date \\chdate  time \\chtime\\par}"),
            0);
  const std::string read = Dump(doc);
  const std::string date = DateToStr(Date());
  EXPECT_EQ(read.substr(0, read.find("\ndate")), "Iris Data (Page 1) of 1\n^Page 2\n^Section 2, page 3") << read;
  EXPECT_NE(read.find("\ndate " + date + " time "), std::string::npos) << read;
  EXPECT_GT(read.size(), read.find(" time ") + 7) << read;
}

// A file cut off inside a group is refused with its reason, as LibreOffice refuses it.
TEST(RtfWordHabits, FileCutOffInAGroupIsRefused) {
  for (const char* rtf : {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Whole.\\par{\\b Bold {\\i and",
                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 x{\\pict\\pngblip 89504e", "{\\rtf1 a\\"}) {
    TRtfDoc doc;
    doc.EditorModes();
    const Integer code = doc.Read(rtf);
    EXPECT_NE(code, 0) << rtf;
    EXPECT_FALSE(RtfResultReason(code).empty()) << rtf;
  }
}

}  // namespace
}  // namespace kx::test
