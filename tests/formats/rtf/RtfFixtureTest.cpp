// The RTF fixtures read from files in the editor's style modes, and the RTF that LibreOffice wrote
// on this machine (real-world shape: many control words we do not know, nested tables, lists).
#include <gtest/gtest.h>

#include "RtfTestSupport.h"

namespace kx::test {
namespace {

// Each test loads one fixture through the RTF reader and checks the items, text styles, paragraph
// formats and table cells it became. TFixtureDoc reads the file in its constructor and keeps the
// result, so a test asserts that Code is 0 before it looks at the content. Text checks compare
// Dump output, where | parts the items of a paragraph, # is a list marker, / a line break and ^ a
// page break before the paragraph. Checks of look find an item by its exact text and follow its
// style or paragraph number into Sheet.
std::string Path(const std::string& name) { return std::string(KX_TEST_DATA) + "/rtf/" + name; }

struct TFixtureDoc : TRtfDoc {
  explicit TFixtureDoc(const std::string& name) {
    // The modes and the tab setting go before the load, so that they hold while the file is read.
    EditorModes();
    Sheet.SpacesInTab = 0;
    Code = LoadRTFFromFile(Path(name));
  }
  Integer Code;
  // Counts the document's own items only; items inside table cells belong to the cells.
  Integer CountItems(Integer styleNo) {
    Integer n = 0;
    for (Integer i = 0; i < ItemCount(); ++i) n += GetItem(i)->StyleNo == styleNo;
    return n;
  }
  // n counts from 0 and drops by one at each table passed: Table(1) skips the first and returns
  // the second. Nested tables are not seen, and too few tables give null.
  TInForm* Table(Integer n) {
    for (Integer i = 0; i < ItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(GetItem(i)))
        if (n-- == 0) return t;
    return nullptr;
  }
  // The text style of the item whose text is Utf8.
  const TFontEx* TextStyleOf(const std::string& utf8) {
    // Only a StyleNo of 0 or more is an index into kxTextFormats, so that test comes first. The
    // whole item text must match, and the first match wins.
    for (Integer i = 0; i < ItemCount(); ++i)
      if (GetItem(i)->StyleNo >= 0 && ItemUtf8(*this, i) == utf8) return Sheet.kxTextFormats.GetItem(GetItem(i)->StyleNo);
    return nullptr;
  }
};

TEST(RtfFixtures, FormattedText) {
  TFixtureDoc doc("text.rtf");
  ASSERT_EQ(doc.Code, 0);
  std::string d = Dump(doc);
  EXPECT_EQ(d.find("hidden text\n"), std::string::npos) << d;
  EXPECT_NE(d.find("Right aligned/with a line break"), std::string::npos) << d;
  EXPECT_NE(d.find("\n^After the page break."), std::string::npos) << d;
  EXPECT_NE(d.find("with a|\\t|tab."), std::string::npos) << d;
  const TFontEx* red = doc.TextStyleOf("red");
  ASSERT_TRUE(red);
  // TColor keeps red in the low byte, so 0x0000FF is red, not blue.
  EXPECT_EQ(red->Color, TColor(0x0000FF));
  EXPECT_EQ(red->FontName, "Times New Roman");
  const TFontEx* blue = doc.TextStyleOf("blue on green");
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->BackColor, TColor(0x008000)) << "highlight reads the colour table";
  // Size is in points while RTF's \fs counts half-points: 9 here corresponds to \fs18.
  EXPECT_EQ(doc.TextStyleOf("small blue")->Size, 9);
  EXPECT_EQ(doc.TextStyleOf("bold")->DocuFormat, fsBold);
  EXPECT_EQ(doc.TextStyleOf("underlined")->DocuFormat, fsUnderline);
  const TFontEx* heading = doc.TextStyleOf("A centred heading");
  EXPECT_EQ(heading->Size, 16);
  EXPECT_EQ(heading->FontName, "Arial");
  EXPECT_EQ(doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(0))->Alignment, phaCenter);
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (ItemUtf8(doc, i) == "A bordered paragraph.") {
      const TParagra* p = doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(i));
      EXPECT_EQ(p->GetBorder()->DocuFormat, tbA1);
      EXPECT_TRUE(p->GetBorder()->VisibleBorders()->Top);
      EXPECT_TRUE(p->GetBorder()->VisibleBorders()->Bottom);
      EXPECT_EQ(p->kxDocOptions, saAllSegment | saSegments);
    }
}

TEST(RtfFixtures, ChineseTextInCodePage936) {
  TFixtureDoc doc("gbk.rtf");
  ASSERT_EQ(doc.Code, 0);
  EXPECT_EQ(Dump(doc), "中文合同\nUnicode: 合同文 and €euro.\n第一条");
  // Font names are held in the ANSI code page, unlike the UTF-8 that Dump and ItemUtf8 give, so
  // the literal is converted first.
  EXPECT_EQ(doc.TextStyleOf("中文合同")->FontName, Utf8ToAnsi("宋体"));
}

TEST(RtfFixtures, Lists) {
  TFixtureDoc doc("lists.rtf");
  ASSERT_EQ(doc.Code, 0);
  EXPECT_EQ(doc.CountItems(kxsListMarker), 6) << Dump(doc);
  std::string d = Dump(doc);
  EXPECT_NE(d.find("#|First item\n#|Second item\n#|Nested item\n#|A bullet\nPlain paragraph"), std::string::npos) << d;
  // Markers and texts alternate from item 0, so item 2 is the second marker and item 6, used
  // below, is the fourth, the bullet.
  auto* second = dynamic_cast<TFlager*>(doc.GetItem(2));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Counter, 2);
  const TCusDataList* numbers = second->GetListStyle(&doc.Sheet);
  ASSERT_TRUE(numbers);
  ASSERT_EQ(numbers->Levels()->Count(), 2);
  // Levels count from 0: Level(1) is the nested one.
  EXPECT_EQ(numbers->Levels()->Level(1)->ListType, rtA2);
  EXPECT_EQ(numbers->Levels()->Level(1)->FormatString, "%1:s)");
  auto* bullet = dynamic_cast<TFlager*>(doc.GetItem(6));
  ASSERT_TRUE(bullet);
  const TNodeLevel* b = bullet->GetLevelInfo(&doc.Sheet);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->ListType, rtTwo);
  // Symbol characters sit at U+F000 plus their byte, so F0B7 less F000 leaves B7, which is 183.
  EXPECT_EQ(b->FormatString, "\xb7") << "the Symbol bullet U+F0B7 is the Symbol character 183";
}

TEST(RtfFixtures, TablesWithMergesAndNesting) {
  TFixtureDoc doc("tables.rtf");
  ASSERT_EQ(doc.Code, 0);
  // Columns are the union of all cell edges: 0, 500, 2000, 3000, 4000, 4500, 6000.
  EXPECT_EQ(Dump(doc), "Before the table.\n<table 4x6>\nAfter the table.");
  TInForm* t = doc.Table(0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->HeadingRowCount, 1);
  TInFormCell* across = t->GetCell(0, 0);
  ASSERT_TRUE(across);
  EXPECT_EQ(Dump(*across), "Merged across");
  // Four grid columns from edge 0 pass 500, 2000 and 3000, so the cell ends at 4000.
  EXPECT_EQ(across->ColSpan, 4);
  EXPECT_EQ(Dump(*t->GetCell(3, 1)), "Indented");
  // Column 2 starts at 2000; three columns on, the cell ends at 4500.
  EXPECT_EQ(t->GetCell(3, 2)->ColSpan, 3);
  EXPECT_FALSE(t->GetCell(3, 0)->VisibleBorders()->Left) << "left of the indented row: a filler";
  TInFormCell* down = nullptr;
  // The cell is looked up by its text, and GetCell gives null where a merged cell covers the
  // position.
  for (Integer c = 0; c < t->ColCount(); ++c)
    if (TInFormCell* cell = t->GetCell(0, c))
      if (Dump(*cell) == "Merged down") down = cell;
  ASSERT_TRUE(down);
  EXPECT_EQ(down->RowSpan, 2);
  EXPECT_EQ(down->Color, TColor(0x00FFFF));
  bool nested = false;
  for (Integer c = 0; c < t->ColCount(); ++c)
    if (TInFormCell* cell = t->GetCell(2, c))
      if (Dump(*cell).find("<table 1x2>") == 0) nested = true;
  EXPECT_TRUE(nested);
}

TEST(RtfFixtures, FieldsHyperlinkSymbolAndPictureFile) {
  TFixtureDoc doc("fields.rtf");
  ASSERT_EQ(doc.Code, 0);
  std::string d = Dump(doc);
  EXPECT_NE(d.find("Visit |the page| today."), std::string::npos) << d;
  const TFontEx* link = doc.TextStyleOf("the page");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->Jump);
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (ItemUtf8(doc, i) == "the page") {
      // The target and the tooltip.
      EXPECT_EQ(doc.GetItem(i)->Hint, "http://example.com/pageHinBThe example page");
    }
  }
  EXPECT_NE(d.find("A picture file: |<pic>|."), std::string::npos) << "dot.bmp from the file's folder: " << d;
  EXPECT_NE(d.find("A page field: 1."), std::string::npos) << d;
  EXPECT_EQ(doc.Options.BasePath, "") << "the file's folder is used for that read only";
}

TEST(RtfFixtures, Pictures) {
  TFixtureDoc doc("pictures.rtf");
  ASSERT_EQ(doc.Code, 0);
  // Pictures inside links have another style number, kxsHotPicture, and would not count here.
  EXPECT_EQ(doc.CountItems(kxsPicture), 4) << Dump(doc);
}

TEST(RtfFixtures, WrittenByLibreOffice) {
  TFixtureDoc doc("libreoffice.rtf");
  ASSERT_EQ(doc.Code, 0);
  std::string d = Dump(doc);
  // The heading's Chinese words are East Asian text ("\dbch") in the East Asian font, its
  // English word in the Latin one.
  EXPECT_NE(d.find("合同 |Contract"), std::string::npos) << d;
  // The space after the Chinese words belongs to their run, so it is part of the text looked up.
  EXPECT_EQ(doc.TextStyleOf("合同 ")->FontName, "WenQuanYi Micro Hei");
  EXPECT_EQ(doc.TextStyleOf("Contract")->FontName, "Liberation Serif");
  EXPECT_EQ(doc.TextStyleOf("合同 ")->DocuFormat, fsBold);
  EXPECT_NE(d.find("甲方与乙方签订本合同。"), std::string::npos) << d;
  EXPECT_NE(d.find("After the table."), std::string::npos) << d;
  EXPECT_GE(doc.CountItems(kxsListMarker), 4) << d;
  const TFontEx* bold = doc.TextStyleOf("bold");
  ASSERT_TRUE(bold);
  // Masked, so that other style bits may be set beside bold.
  EXPECT_EQ(bold->DocuFormat & fsBold, fsBold);
  const TFontEx* red = doc.TextStyleOf("red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->Color, TColor(0x0000FF));
  const TFontEx* link = doc.TextStyleOf("example");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->Jump);
  TInForm* t = doc.Table(0);
  ASSERT_TRUE(t) << d;
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->ColCount(), 3);
  EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 2);
  EXPECT_EQ(Dump(*t->GetCell(0, 0)), "Merged across");
  // The first cell spans columns 0 and 1, so the next one in the row is at column 2.
  EXPECT_EQ(t->GetCell(0, 2)->RowSpan, 2);
  // LibreOffice writes the nested table into the cell of "C".
  EXPECT_EQ(Dump(*t->GetCell(2, 0)), "C\n<table 1x2>");
  EXPECT_EQ(Dump(*t->GetCell(2, 2)), "E");
  bool nested = false;
  for (Integer c = 0; c < t->ColCount(); ++c) {
    if (TInFormCell* cell = t->GetCell(2, c)) {
      // The nested table follows the text "C", so every item of the cell is examined, not just its
      // start.
      for (Integer i = 0; i < cell->ItemCount(); ++i) nested = nested || dynamic_cast<TInForm*>(cell->GetItem(i));
    }
  }
  EXPECT_TRUE(nested);
}

}  // namespace
}  // namespace kx::test
