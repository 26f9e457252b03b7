// Tables to and from XLS workbooks: a workbook LibreOffice wrote imports as tables with their
// merged cells, borders, fonts and texts and a number row; the tables of a document export to
// sheets LibreOffice reads, with unique valid sheet names, merged ranges clipped to the sheet's
// 256 columns, and a clear message for what cannot be read or written; a workbook taken through
// a contract keeps what each cell is (at the end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/Gbk.h"
#include "../support/AllocationCount.h"
#include "../support/BiffStream.h"
#include "../support/HabitCorpus.h"
#include "../support/Office.h"
#include "../support/SheetCorpus.h"
#include "../support/SheetLetters.h"
#include "../support/TempDir.h"
#include "../support/WorkbookFacts.h"
#include "app/Startup.h"
#include "app/XlsExchange.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsWriter.h"

namespace kx {
namespace {

using test::ReadAll;
#ifdef KX_COUNTS_ALLOCATIONS
using test::TAllocationCount;
#endif
using test::TempDir;
using test::WriteAll;

using test::Gbk;
std::string Utf8(const AnsiString& gbk) { return AnsiToUtf8(gbk, 936); }

// The style of a cell's text items and whether they are Unicode items ("Unicode" or "ANSI").
struct TCellStyling {
  const TFontEx* Style = nullptr;
  std::string Items;
};

// A workbook as LibreOffice keeps it: a sheet with a head row, a block merged over three
// columns and two rows with a medium left border and a bold font, and an empty second sheet.
const char* kFods = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="ce1" style:family="table-cell">
   <style:table-cell-properties fo:border-left="2.5pt solid #000000"/>
   <style:text-properties fo:font-weight="bold" style:font-weight-asian="bold" style:font-weight-complex="bold"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Alpha">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>甲</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>乙</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>丙</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>丁</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" table:number-columns-spanned="3" table:number-rows-spanned="2" office:value-type="string"><text:p>合并</text:p></table:table-cell>
    <table:covered-table-cell table:number-columns-repeated="2"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
    <table:covered-table-cell table:number-columns-repeated="3"/>
   </table:table-row>
  </table:table>
  <table:table table:name="Empty"><table:table-row><table:table-cell/></table:table-row></table:table>
 </office:spreadsheet></office:body></office:document>
)";

class XlsExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Charset = 134;
    editor = std::make_unique<TCusPageWeaver>(nullptr);
    editor->SetStyle(sheet.get());
    editor->SetBounds(0, 0, 600, 400);
    editor->HandleNeeded();
  }
  void TearDown() override {
    editor.reset();
    sheet.reset();
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  TkxCustomValue* Doc() { return editor->GetValue(); }
  void AddText(TkxCustomValue* doc, const std::string& utf8) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    doc->AppendItem(Gbk(utf8), item);
  }
  TInForm* AddTable(Integer rows, Integer cols, const std::string& name) {
    TInForm* t = TInForm::CreateSized(rows, cols, Doc(), Gbk(name));
    Doc()->AppendItem(Gbk(name), t);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        t->GetCell(r, c)->Clear();
        AddText(t->GetCell(r, c), name + ":" + std::to_string(r) + "," + std::to_string(c));
      }
    return t;
  }
  // A table of two rows (or Rows) in the plain look of a contract's table (which the import
  // gives its tables), its columns as wide as Widths.
  TInForm* AddPlainTable(const std::string& name, const std::vector<Integer>& widths, Integer rows = 2) {
    TInForm* t = AddTable(rows, Integer(widths.size()), name);
    t->SetCellPadding(0);
    t->CellBorderWidth = 1;
    t->CellHSpacing = t->CellVSpacing = t->BorderWidth = t->BorderHSpacing = t->BorderVSpacing = 0;
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < Integer(widths.size()); ++c) t->GetCell(r, c)->InnerWidth = widths[size_t(c)];
    return t;
  }
  // The first table's columns as laid out, e.g. "40 150 90 ".
  std::string ColumnWidths() {
    editor->Reformat();
    std::string s;
    for (Integer w : Tables().at(0)->LayoutState->ColWidths) s += std::to_string(w) + " ";
    return s;
  }
  // The document exported to a workbook and that workbook imported in its place.
  void SheetTrip(const std::string& file) {
    ASSERT_TRUE(editor->ExportToXls(file)) << editor->LastFileError;
    ASSERT_TRUE(editor->ImportXls(file, false)) << editor->LastFileError;
  }
  std::vector<TInForm*> Tables() {
    std::vector<TInForm*> tables;
    for (Integer i = 0; i < Doc()->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(Doc()->GetItem(i))) tables.push_back(t);
    return tables;
  }
  static std::string CellText(TInFormCell* cell) {
    std::string s;
    for (Integer i = 0; i < cell->ItemCount(); ++i)
      if (cell->IsTextItem(i)) s += WideToUtf8(cell->GetItemTextW(i));
    return s;
  }
  // The texts of the first table's cells, without its number row.
  test::TCsv TableTexts() {
    test::TCsv rows;
    TInForm* t = Tables().at(0);
    for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r) {
      rows.emplace_back();
      for (Integer c = 0; c < t->ColCount(); ++c) rows.back().push_back(CellText(t->GetCell(r, c)));
    }
    return rows;
  }
  // A table of Rows x Cols whose rows and columns from Empty on show nothing: no text, no borders.
  void AddTableWithEmptyEnd(Integer rows, Integer cols, Integer empty) {
    TInForm* t = AddTable(rows, cols, "空行");
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c)
        if (r >= empty || c >= empty) {
          TInFormCell* cell = t->GetCell(r, c);
          cell->Clear();
          cell->AddEmptyItem();
          for (bool* edge : {&cell->VisibleBorders()->Left, &cell->VisibleBorders()->Top,
                             &cell->VisibleBorders()->Right, &cell->VisibleBorders()->Bottom})
            *edge = false;
        }
    editor->Reformat();
  }
  // The document exported to File, and the text of one cell of its first sheet read back.
  std::string ExportedText(const std::string& file, Integer col, Integer row) {
    EXPECT_TRUE(editor->ExportToXls(file)) << editor->LastFileError;
    TExcelRW back;
    back.OpenFile(file);
    back.SetActiveSheet(0);
    return back.GetCell(col, row).GetText();
  }
  std::string Stream() {
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }

  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TCusPageWeaver> editor;
};

TEST(SheetNames, AreValidUniqueAndShort) {
  const std::vector<AnsiString> names = MakeSheetNames(
      {Gbk("合同表"), Gbk("合同表"), "a/b:c[1]*?", "", "Form", "FORM", "'quoted'",
       Gbk("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三")});
  const std::vector<std::string> want = {"合同表", "合同表 (2)", "a_b_c_1___", "Sheet4", "Form",
                                         "FORM (2)", "quoted",
                                         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"};
  ASSERT_EQ(names.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Utf8(names[i]), want[i]) << i;
}

TEST_F(XlsExchangeTest, AWorkbookLibreOfficeWroteImportsAsTablesWithMergedCells) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  WriteAll(dir / "book.fods", kFods);
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir out book.fods"));
  AddText(Doc(), "原有合同");
  TInForm* own = AddTable(1, 1, "Form0");
  editor->Reformat();
  const Integer last = editor->GetItemCount() - 1;
  editor->SetSelectionBounds(last, 1, last, 1);
  ASSERT_TRUE(editor->ImportXls(dir / "out/book.xls", true)) << editor->LastFileError;

  // The empty sheet gives no table; the other one comes after the existing table with a name
  // of its own and the number row.
  std::vector<TInForm*> tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], own);
  EXPECT_EQ(own->RowCount(), 1);
  TInForm* t = tables[1];
  Integer index = -1;
  for (Integer i = 0; i < Doc()->ItemCount(); ++i)
    if (Doc()->GetItem(i) == t) index = i;
  EXPECT_EQ(Utf8(Doc()->GetItemText(index)), "Alpha");  // its sheet's name
  ASSERT_EQ(t->RowCount(), 4);
  ASSERT_EQ(t->ColCount(), 4);
  for (Integer c = 0; c < 4; ++c) EXPECT_EQ(CellText(t->GetCell(0, c)), std::to_string(c));
  EXPECT_EQ(CellText(t->GetCell(1, 0)), "甲");
  EXPECT_EQ(CellText(t->GetCell(1, 3)), "丁");
  EXPECT_EQ(CellText(t->GetCell(2, 0)), "1");
  TInFormCell* merged = t->GetCell(2, 1);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->ColSpan, 3);
  EXPECT_EQ(merged->RowSpan, 2);
  EXPECT_EQ(t->GetCell(2, 2), nullptr);
  EXPECT_EQ(t->GetCell(3, 3), nullptr);
  EXPECT_EQ(CellText(merged), "合并");
  EXPECT_TRUE(merged->VisibleBorders()->Left);
  EXPECT_EQ(GetCellEdgeLineWeight(merged, 0), 2);
  EXPECT_FALSE(t->GetCell(1, 0)->VisibleBorders()->Left);
  ASSERT_GT(merged->ItemCount(), 0);
  EXPECT_TRUE(sheet->kxTextFormats.GetItem(merged->GetItemStyle(0))->DocuFormat & fsBold);
  EXPECT_GT(t->GetCell(1, 0)->InnerWidth, 0);
  EXPECT_NE(Utf8(WideToAnsi(Doc()->GetItemTextW(0), 936)), "");
}

// Letters that code page 936 lacks ("Straße", "Łódź", "São Paulo", "김철수", the half-width yen,
// characters beyond the BMP) keep through every sheet boundary: a contract's table exports them
// as they are (LibreOffice reads them so), imports them back into a Unicode style that looks as
// the cell's style does, and a second trip changes nothing; Chinese stays in the code page's
// items. A sheet LibreOffice wrote with them imports as it holds them.
TEST_F(XlsExchangeTest, EveryLetterKeepsThroughTheSheets) {
  // Code page text items, as a contract of the library has them, and their Unicode twin.
  sheet->kxTextFormats.GetItem(0)->Unicode = false;
  TFontEx like(nullptr);
  like.Assign(sheet->kxTextFormats.GetItem(0));
  like.Unicode = true;
  const Integer unicode = sheet->kxTextFormats.FindOrAdd(0, like);
  const std::vector<std::vector<std::string>> letters = test::LetterRows();
  TInForm* t = AddTable(Integer(letters.size()), 2, "letters");
  for (Integer r = 0; r < t->RowCount(); ++r)
    for (Integer c = 0; c < 2; ++c) {
      TInFormCell* cell = t->GetCell(r, c);
      cell->Clear();
      const WideString wide = Utf8ToWide(letters[size_t(r)][size_t(c)]);
      if (CodePageHoldsText(936, wide))
        cell->AddText(WideToAnsi(wide, 936), 0, 0);
      else
        cell->AddTextW(wide, unicode, TkxTag(), 0);
    }
  editor->Reformat();
  ASSERT_TRUE(editor->AddTableNumberRows());
  auto rows = [&] {
    std::vector<std::vector<std::string>> texts;
    TInForm* table = Tables().at(0);
    for (Integer r = table->FirstWrittenRow(); r < table->RowCount(); ++r)
      texts.push_back({CellText(table->GetCell(r, 0)), CellText(table->GetCell(r, 1))});
    return texts;
  };
  auto styling = [&](Integer row, Integer col) {
    TInForm* table = Tables().at(0);
    TInFormCell* cell = table->GetCell(table->FirstWrittenRow() + row, col);
    TCellStyling s;
    for (Integer i = 0; i < cell->ItemCount(); ++i)
      if (cell->IsTextItem(i)) {
        s.Style = sheet->kxTextFormats.GetItem(cell->GetItemStyle(i));
        s.Items += cell->GetItem(i)->IsUnicode() ? "Unicode " : "ANSI ";
      }
    return s;
  };
  ASSERT_EQ(rows(), letters);
  TempDir dir;
  Integer styles = 0;
  for (int trip = 0; trip < 2; ++trip) {
    SCOPED_TRACE("trip " + std::to_string(trip));
    ASSERT_TRUE(editor->ExportToXls(dir / "letters.xls")) << editor->LastFileError;
    TExcelRW back;
    back.OpenFile(dir / "letters.xls");
    back.SetActiveSheet(0);
    for (Integer r = 0; r < Integer(letters.size()); ++r)
      for (Integer c = 0; c < 2; ++c) EXPECT_EQ(back.GetCell(c, r).GetText(), letters[size_t(r)][size_t(c)]);
    ASSERT_TRUE(editor->ImportXls(dir / "letters.xls", false)) << editor->LastFileError;
    EXPECT_EQ(rows(), letters);
    // "Straße GmbH" in a Unicode style that looks as the ANSI one of "合同金额 #1" does.
    const TCellStyling german = styling(0, 0), chinese = styling(2, 1);
    EXPECT_EQ(german.Items, "Unicode ");
    EXPECT_TRUE(german.Style->Unicode);
    EXPECT_EQ(chinese.Items, "ANSI ");
    EXPECT_FALSE(chinese.Style->Unicode);
    EXPECT_EQ(german.Style->FontName, chinese.Style->FontName);
    EXPECT_EQ(german.Style->Size, chinese.Style->Size);
    if (trip == 0) styles = sheet->kxTextFormats.Count();
    EXPECT_EQ(sheet->kxTextFormats.Count(), styles);
  }
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir csv letters.xls"));
  EXPECT_EQ(ReadAll(dir / "csv/letters.csv"), StringReplace(test::LettersCsv(), "\r\n", "\n"));
  WriteAll(dir / "theirs.fods", test::LettersFods());
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir out theirs.fods"));
  ASSERT_TRUE(editor->ImportXls(dir / "out/theirs.xls", false)) << editor->LastFileError;
  EXPECT_EQ(rows(), letters);
}

// A damaged or missing workbook, and one whose only cell is at IV65536 (a used range of 65536 x
// 256 cells, past the rows a table can have), are refused with the reason before any table is
// built; the contract stays as it was.
TEST_F(XlsExchangeTest, UnreadableWorkbooksLeaveTheContractAsItWas) {
  AddText(Doc(), "原有合同");
  AddTable(2, 2, "form0");
  editor->Reformat();
  const std::string before = Stream();
  TempDir dir;
  WriteAll(dir / "damaged.xls", std::string(512, '\xd0'));
  const std::string farCell = std::string(KX_TEST_DATA) + "/workbook/iv65536.xls";
  for (const std::string& file : {dir / "damaged.xls", dir / "missing.xls", farCell}) {
    SCOPED_TRACE(file);
    for (bool append : {false, true}) {
      EXPECT_FALSE(editor->ImportXls(file, append));
      EXPECT_NE(editor->LastFileError.find(std::filesystem::path(file).filename().string()),
                std::string::npos)
          << editor->LastFileError;
      EXPECT_EQ(Stream(), before);
    }
  }
  EXPECT_TRUE(editor->ImportXls(farCell, false) == false &&
              editor->LastFileError.find("65536 行, 256 列") != std::string::npos)
      << editor->LastFileError;
}

// What an import would cost is bounded before anything is built: a few KB of file whose used
// range runs to AF32766 or AF32767, or spans 8194 x 34, is refused at once as too large (the
// row of column numbers the import adds counts in the rows), and so are sheets that are each
// small enough but too large together. A sheet within the limits imports.
// A workbook with a damaged cell record and a cell naming a string its table does not hold
// imports the rest, and the import names the cells left out; a sound workbook says nothing.
TEST_F(XlsExchangeTest, DamagedCellsOfAWorkbookAreLeftOutAndNamed) {
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("数据");
    const char* texts[2][2] = {{"甲", "乙"}, {"丙", "丁"}};
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 2; ++c) rw.GetCell(c, r).SetText(texts[r][c]);
    rw.SaveToFile(dir / "sound.xls");
  }
  std::string bytes = ReadAll(dir / "sound.xls");
  ASSERT_TRUE(test::DamageTextCell(bytes, 1, 0, false));
  ASSERT_TRUE(test::DamageTextCell(bytes, 0, 1, true));
  WriteAll(dir / "damaged.xls", bytes);
  ASSERT_TRUE(editor->ImportXls(dir / "damaged.xls", false)) << editor->LastFileError;
  EXPECT_EQ(editor->LastImportNotice,
            "工作表中有 1 个损坏的记录没有读入: 数据!B1; 1 个单元格的文字不在文件的字符串表中, 没有读入: 数据!A2");
  EXPECT_EQ(TableTexts(), (test::TCsv{{"甲", ""}, {"", "丁"}}));
  ASSERT_TRUE(editor->ImportXls(dir / "sound.xls", false)) << editor->LastFileError;
  EXPECT_EQ(editor->LastImportNotice, "");
  EXPECT_EQ(TableTexts(), (test::TCsv{{"甲", "乙"}, {"丙", "丁"}}));
}

TEST_F(XlsExchangeTest, WorkbooksTooCostlyToImportAreRefusedAsTooLarge) {
  AddText(Doc(), "原有合同");
  editor->Reformat();
  const std::string before = Stream();
  TempDir dir;
  struct TCase {
    const char* name;
    std::vector<std::pair<Integer, Integer>> lastCells;  // per sheet: column, row (0-based)
    const char* reason;
  };
  const std::vector<TCase> cases = {
      {"af32766", {{31, 32765}}, "32766 行, 32 列"},
      {"af32767", {{31, 32766}}, "32767 行, 32 列"},
      {"wide", {{33, 8193}}, "8194 行, 34 列"},
      {"together", {{9, 5999}, {9, 5999}}, "合计太大"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / (std::string(c.name) + ".xls");
    {
      TExcelRW rw;
      for (size_t s = 0; s < c.lastCells.size(); ++s) {
        rw.AddSheet("S" + AnsiString(std::to_string(s)));
        rw.GetCell(c.lastCells[s].first, c.lastCells[s].second).SetText("x");
      }
      rw.SaveToFile(file);
    }
    EXPECT_LT(std::filesystem::file_size(file), 16u << 10);
    EXPECT_FALSE(editor->ImportXls(file, false));
    EXPECT_NE(editor->LastFileError.find("太大"), std::string::npos) << editor->LastFileError;
    EXPECT_NE(editor->LastFileError.find(c.reason), std::string::npos) << editor->LastFileError;
    EXPECT_EQ(Stream(), before);
  }
  {
    TExcelRW rw;
    rw.AddSheet("S0");
    rw.GetCell(9, 2999).SetText("x");
    rw.SaveToFile(dir / "within.xls");
  }
  ASSERT_TRUE(editor->ImportXls(dir / "within.xls", false)) << editor->LastFileError;
  ASSERT_EQ(Tables().size(), 1u);
  EXPECT_EQ(Tables()[0]->RowCount(), 3001);
  // A caller's lower bound refuses the same sheet before building it, and names that bound.
  TFileStream file(dir / "within.xls", fmOpenRead);
  const Integer items = Doc()->ItemCount();
  std::string error;
  EXPECT_FALSE(ImportXlsTables(*editor, file, "within.xls", error, 4096));
  EXPECT_NE(error.find("太大"), std::string::npos) << error;
  EXPECT_NE(error.find("合计最多 4096 个单元格"), std::string::npos) << error;
  EXPECT_EQ(Doc()->ItemCount(), items);
}

// A sheet of many empty positions (one cell far from A1) imports, with its number row, at a
// few heap blocks a position: each position is read from the workbook once, the look it shares
// with its neighbours is made into styles once, its cell is made once with its text, and the
// table, given its number row by the import, is laid out in full once after that row (its cells'
// widths come from a pass that places the columns alone).
TEST_F(XlsExchangeTest, ALargeSheetImportsAtAFewHeapBlocksAPosition) {
#ifndef KX_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "heap blocks are counted through the address sanitizer's allocator";
#else
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("S0");
    rw.GetCell(29, 199).SetText("x");
    rw.SaveToFile(dir / "far.xls");
  }
  long blocks = 0;
  {
    TAllocationCount count;
    std::string error;
    ASSERT_TRUE(ImportXlsTables(*editor, dir / "far.xls", error)) << error;
    blocks = count.Count();
  }
  ASSERT_EQ(Tables().size(), 1u);
  TInForm* t = Tables()[0];
  ASSERT_EQ(t->RowCount(), 201);
  ASSERT_EQ(t->ColCount(), 30);
  EXPECT_EQ(CellText(t->GetCell(0, 29)), "29");
  EXPECT_EQ(CellText(t->GetCell(200, 29)), "x");
  EXPECT_GT(t->GetCell(200, 29)->DocHeight, 0);
  const long positions = 201 * 30;
  EXPECT_LT(blocks / positions, 20) << blocks << " heap blocks for " << positions << " positions";
#endif
}

TEST_F(XlsExchangeTest, TablesExportToSheetsLibreOfficeReads) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  AddText(Doc(), "正文不导出");
  TInForm* a = AddTable(3, 3, "合同表");
  a->MergeCellRange(1, 0, 2, 3, true);
  SetCellEdgeLineWeight(a->GetCell(1, 0), 0, 2);
  AddTable(1, 1, "合同表");
  AddTable(1, 1, "a/b:c");
  // A table wider than a sheet: its merged range is clipped to the sheet's last column.
  TInForm* wide = AddTable(1, 262, "wide");
  wide->MergeCellRange(0, 250, 1, 10, true);
  editor->Reformat();
  const std::string before = Stream();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToXls(dir / "out.xls")) << editor->LastFileError;
  EXPECT_EQ(Stream(), before);
  ASSERT_TRUE(test::Soffice(dir, "--convert-to fods --outdir conv out.xls"));
  const std::string xml = ReadAll(dir / "conv/out.fods");
  for (const char* name : {"合同表", "合同表 (2)", "a_b_c", "wide"})
    EXPECT_NE(xml.find(std::string("table:name=\"") + name + "\""), std::string::npos) << name;
  EXPECT_EQ(xml.find("正文不导出"), std::string::npos);
  for (const char* text : {"合同表:0,0", "合同表:1,0", "合同表:2,2", "a/b:c:0,0", "wide:0,249", "wide:0,250"})
    EXPECT_NE(xml.find(text), std::string::npos) << text;
  EXPECT_EQ(xml.find("wide:0,261"), std::string::npos);
  EXPECT_NE(xml.find("table:number-columns-spanned=\"3\" table:number-rows-spanned=\"2\""),
            std::string::npos);
  EXPECT_NE(xml.find("table:number-columns-spanned=\"6\""), std::string::npos);
}

// A contract's goods table with its number row: the sheet holds the table as printed (the head
// row first, no column numbers), so that a sum over a whole column counts the amounts alone, and
// each export-import trip gives back the rows the table had.
TEST_F(XlsExchangeTest, TheNumberRowStaysOutOfTheSheetAndATripAddsNoRow) {
  TInForm* t = AddTable(3, 2, "货物");
  const char* texts[3][2] = {{"品名", "数量"}, {"钢材", "40"}, {"水泥", "6"}};
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 2; ++c) {
      t->GetCell(r, c)->Clear();
      AddText(t->GetCell(r, c), texts[r][c]);
    }
  editor->Reformat();
  ASSERT_TRUE(editor->AddTableNumberRows());
  auto rows = [&] {
    std::string s;
    TInForm* table = Tables().at(0);
    for (Integer r = 0; r < table->RowCount(); ++r) {
      for (Integer c = 0; c < table->ColCount(); ++c) s += CellText(table->GetCell(r, c)) + ",";
      s += "\n";
    }
    return s;
  };
  const std::string before = rows();
  ASSERT_EQ(before, "0,1,\n品名,数量,\n钢材,40,\n水泥,6,\n");
  TempDir dir;
  for (int trip = 0; trip < 2; ++trip) {
    ASSERT_TRUE(editor->ExportToXls(dir / "goods.xls")) << editor->LastFileError;
    TExcelRW back;
    back.OpenFile(dir / "goods.xls");
    back.SetActiveSheet(0);
    EXPECT_EQ(back.GetRowCount(0), 3);
    EXPECT_EQ(back.GetCell(1, 0).GetText(), "数量");
    ASSERT_TRUE(editor->ImportXls(dir / "goods.xls", false)) << editor->LastFileError;
    EXPECT_EQ(rows(), before) << "trip " << trip;
  }
  if (!test::SofficeAvailable()) return;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir csv goods.xls"));
  EXPECT_EQ(ReadAll(dir / "csv/goods.csv"), "品名,数量\n钢材,40\n水泥,6\n");
}

// A table whose last row and last column show nothing (no text, no borders, no colour): no cell of
// the sheet marks them, so the sheet's print area holds the table, and the import takes the rows
// and columns it gives where the file holds cells. LibreOffice prints them. A print area beyond
// the cells a file holds (whole columns) adds nothing.
TEST_F(XlsExchangeTest, EmptyRowsAndColumnsWithoutBordersAtATablesEndKeepThroughItsSheet) {
  AddTableWithEmptyEnd(3, 3, 2);
  const test::TCsv given = TableTexts();
  ASSERT_EQ(given.size(), 3u);
  TempDir dir;
  if (test::SofficeAvailable()) {
    ASSERT_TRUE(editor->ExportToXls(dir / "first.xls")) << editor->LastFileError;
    ASSERT_TRUE(test::Soffice(dir, "--convert-to html --outdir conv first.xls"));
    const std::string html = ReadAll(dir / "conv/first.html");
    auto count = [&](const std::string& tag) {
      size_t n = 0;
      for (size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<tr"), 3u);
    EXPECT_EQ(count("<td"), 9u);
  }
  for (int trip = 0; trip < 2; ++trip) {
    ASSERT_NO_FATAL_FAILURE(SheetTrip(dir / "empty.xls"));
    ASSERT_EQ(Tables().size(), 1u);
    EXPECT_EQ(Tables()[0]->ColCount(), 3) << "trip " << trip + 1;
    EXPECT_EQ(TableTexts(), given) << "trip " << trip + 1;
  }
  TExcelRW book;
  ASSERT_TRUE(book.AddSheet("whole"));
  book.GetCell(1, 1).SetText("b2");
  book.SetPrintArea(TRect{0, 0, 255, 65535});
  book.SaveToFile(dir / "whole.xls");
  ASSERT_TRUE(editor->ImportXls(dir / "whole.xls", false)) << editor->LastFileError;
  ASSERT_EQ(Tables().size(), 1u);
  EXPECT_EQ(Tables()[0]->RowCount(), 3);  // the number row and two
  EXPECT_EQ(Tables()[0]->ColCount(), 2);
}

// Another program's print area may reach over formatted empty cells beyond its data (formatted
// rows below a list, a book of formatted empty cells only): a book that our writer did not mark
// as its own comes in at the cells that show something, and one without such a cell is refused
// as holding no data. The same files with our writer's mark keep the whole table. The foreign
// book is our export with another user's name in its WRITEACCESS.
TEST_F(XlsExchangeTest, AnotherProgramsPrintAreaAddsNoEmptyRowsOrColumns) {
  const struct {
    Integer Size, Empty;   // a Size x Size table, empty from row and column Empty on
    Integer ForeignSize;   // its size read as another program's book; 0: refused
  } cases[] = {{3, 2, 2}, {4, 1, 1}, {2, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.Size) + ", empty from " + std::to_string(c.Empty));
    Doc()->Clear();
    AddTableWithEmptyEnd(c.Size, c.Size, c.Empty);
    TempDir dir;
    ASSERT_TRUE(editor->ExportToXls(dir / "own.xls")) << editor->LastFileError;
    std::string bytes = ReadAll(dir / "own.xls");
    const std::string own = XlsOwnWriterName;
    std::string user = "Jane Smith";
    user.resize(own.size(), ' ');
    const size_t at = bytes.find(own);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(own, at + 1), std::string::npos);
    WriteAll(dir / "foreign.xls", bytes.replace(at, own.size(), user));

    ASSERT_TRUE(editor->ImportXls(dir / "own.xls", false)) << editor->LastFileError;
    ASSERT_EQ(Tables().size(), 1u);
    EXPECT_EQ(Tables()[0]->RowCount(), c.Size + 1);  // with the number row
    EXPECT_EQ(Tables()[0]->ColCount(), c.Size);
    if (c.ForeignSize == 0) {
      EXPECT_FALSE(editor->ImportXls(dir / "foreign.xls", false));
      EXPECT_NE(editor->LastFileError.find("没有数据"), std::string::npos) << editor->LastFileError;
      continue;
    }
    ASSERT_TRUE(editor->ImportXls(dir / "foreign.xls", false)) << editor->LastFileError;
    ASSERT_EQ(Tables().size(), 1u);
    EXPECT_EQ(Tables()[0]->RowCount(), c.ForeignSize + 1);
    EXPECT_EQ(Tables()[0]->ColCount(), c.ForeignSize);
  }
}

// A table taken in from its own sheet has the columns and rows it had, trip after trip: the
// sheet's sizes are those the import turns back into the cells' (a column of one narrow word, a
// wide one, a row of two lines).
// A trip through a contract keeps the sheets' names, so that a formula on another sheet (one after
// its own too) comes back a formula; one the tables' workbook cannot compute (it reads a sheet that
// gives no table) comes in as the value its cell showed.
TEST_F(XlsExchangeTest, FormulasOnOtherSheetsSurviveATrip) {
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Sum");
    rw.AddSheet("Data");
    rw.AddSheet("Empty");
    rw.AddSheet("Later");
    rw.SetActiveSheet(1);
    rw.GetCell(0, 0).SetText("21");
    rw.SetActiveSheet(3);
    rw.GetCell(0, 0).SetText("1");
    rw.SetActiveSheet(0);
    rw.GetCell(0, 0).SetText("=Data!A1*2");
    rw.GetCell(0, 1).SetText("=Empty!A1+5");
    rw.GetCell(0, 2).SetText("=Data!A1+Later!A1");
    rw.SaveToFile(dir / "in.xls");
  }
  ASSERT_TRUE(editor->ImportXls(dir / "in.xls", false)) << editor->LastFileError;
  std::vector<std::string> names;
  for (Integer i = 0; i < Doc()->ItemCount(); ++i)
    if (dynamic_cast<TInForm*>(Doc()->GetItem(i))) names.push_back(Utf8(Doc()->GetItemText(i)));
  EXPECT_EQ(names, (std::vector<std::string>{"Sum", "Data", "Later"}));
  const test::TCsv texts = TableTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0][0], "=Data!A1*2");
  EXPECT_EQ(texts[1][0], "5");
  EXPECT_EQ(texts[2][0], "=Data!A1+Later!A1");
  ASSERT_TRUE(editor->ExportToXls(dir / "out.xls")) << editor->LastFileError;
  TExcelRW back;
  back.OpenFile(dir / "out.xls");
  ASSERT_EQ(back.GetSheetCount(), 3);
  EXPECT_EQ(back.Book().GetPage(0)->Name(), "Sum");
  Integer colour = -1;
  bool number = false;
  EXPECT_EQ(back.Book().GetPage(0)->ShownText(0, 0, colour, number), "42");
  EXPECT_EQ(back.Book().GetPage(0)->ShownText(0, 2, colour, number), "22");
}

TEST_F(XlsExchangeTest, ATableTakenInFromItsOwnSheetKeepsItsColumnsAndRows) {
  TInForm* t = AddPlainTable("尺寸", {40, 150, 90});
  t->GetCell(1, 1)->Clear();
  AddText(t->GetCell(1, 1), "第一行");
  AddText(t->GetCell(1, 1), "第二行");
  editor->Reformat();
  ASSERT_TRUE(editor->AddTableNumberRows());
  auto sizes = [&] {
    std::string s = ColumnWidths() + "/";
    TInForm* table = Tables().at(0);
    for (Integer r = 1; r < table->RowCount(); ++r) s += " " + std::to_string(table->GetCell(r, 0)->Height);
    return s;
  };
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(SheetTrip(dir / "sizes.xls"));
  const std::string first = sizes();
  EXPECT_EQ(first.substr(0, first.find('/')), "40 150 90 ");
  for (int trip = 0; trip < 2; ++trip) {
    ASSERT_NO_FATAL_FAILURE(SheetTrip(dir / "sizes.xls"));
    EXPECT_EQ(sizes(), first) << "trip " << trip + 2;
  }
}

// Cells merged across columns, so that the middle column has no cell of its own below the number
// row (or at all, in a table without one): the sheet holds that column at its laid-out width (not
// 0, which hides it), the sheet's merged cells come in as wide as the columns they cover with the
// room between them, and every column keeps its width trip after trip.
TEST_F(XlsExchangeTest, AColumnThatOnlyMergedCellsCoverKeepsItsWidth) {
  for (const bool numbered : {true, false}) {
    SCOPED_TRACE(numbered ? "with a number row" : "without a number row");
    Doc()->Clear();
    TInForm* t = AddPlainTable("合并", {40, 150, 90});
    ASSERT_TRUE(t->MergeCellRange(0, 1, 1, 2, true));
    ASSERT_TRUE(t->MergeCellRange(1, 0, 1, 2, true));
    editor->Reformat();
    if (numbered) { ASSERT_TRUE(editor->AddTableNumberRows()); }
    const std::string given = ColumnWidths();
    TempDir dir;
    ASSERT_TRUE(editor->ExportToXls(dir / "merged.xls")) << editor->LastFileError;
    TExcelRW back;
    back.OpenFile(dir / "merged.xls");
    back.SetActiveSheet(0);
    EXPECT_GT(back.GetColWidth(1), 150);
    for (int trip = 0; trip < 4; ++trip) {
      ASSERT_NO_FATAL_FAILURE(SheetTrip(dir / "merged.xls"));
      EXPECT_EQ(ColumnWidths(), given) << "trip " << trip + 1;
    }
  }
}

// Cells merged down the rows, so that the middle row has no cell of its own, one of them sized
// taller than its text: the sheet holds that row at the height the layout gives it (not 0, which
// LibreOffice shows as a row of its text's height), LibreOffice shows every row at the table's
// row pitch, and the merged cells come in as high as the rows they cover with the room between
// them, so that every row keeps its height trip after trip.
TEST_F(XlsExchangeTest, ARowThatOnlyMergedCellsCoverKeepsItsHeight) {
  TInForm* t = AddPlainTable("合并行", {60, 80}, 3);
  ASSERT_TRUE(t->MergeCellRange(0, 0, 2, 1, true));
  ASSERT_TRUE(t->MergeCellRange(1, 1, 2, 1, true));
  t->GetCell(0, 0)->InnerHeight = 70;  // taller than its line, as a person sizes it
  editor->Reformat();
  ASSERT_TRUE(editor->AddTableNumberRows());
  // The printed rows' pitches as laid out (a row's height and its two cell borders), e.g.
  // "18 40 39 ".
  auto pitches = [&] {
    editor->Reformat();
    const std::vector<Integer>& heights = Tables().at(0)->LayoutState->RowHeights;
    std::string s;
    for (size_t r = 1; r < heights.size(); ++r) s += std::to_string(heights[r] + 2) + " ";
    return s;
  };
  const std::string given = pitches();
  TempDir dir;
  for (int trip = 0; trip < 4; ++trip) {
    ASSERT_NO_FATAL_FAILURE(SheetTrip(dir / "rows.xls"));
    EXPECT_EQ(pitches(), given) << "trip " << trip + 1;
  }
  ASSERT_TRUE(editor->ExportToXls(dir / "rows.xls")) << editor->LastFileError;
  TExcelRW back;
  back.OpenFile(dir / "rows.xls");
  back.SetActiveSheet(0);
  std::string ours;
  for (Integer r = 0; r < 3; ++r) ours += std::to_string(back.GetRowHeight(r)) + " ";
  EXPECT_EQ(ours, given);
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_TRUE(test::Soffice(dir, "--convert-to fods --outdir conv rows.xls"));
  const std::string xml = ReadAll(dir / "conv/rows.fods");
  // An attribute of the element that starts at At ("" when it has none).
  auto attribute = [&](size_t at, const std::string& name) {
    const size_t end = xml.find('>', at), from = xml.find(" " + name + "=\"", at);
    if (from == std::string::npos || from > end) return std::string();
    const size_t value = from + name.size() + 3;
    return xml.substr(value, xml.find('"', value) - value);
  };
  // The first three rows' heights as LibreOffice reads them, in pixels at 96 to the inch.
  std::string theirs;
  int rows = 0;
  for (size_t at = xml.find("<table:table-row "); at != std::string::npos && rows < 3;
       at = xml.find("<table:table-row ", at + 1)) {
    const std::string style = attribute(at, "table:style-name");
    const size_t def = xml.find("style:name=\"" + style + "\" style:family=\"table-row\"");
    ASSERT_NE(def, std::string::npos) << style;
    const std::string height = attribute(xml.find("<style:table-row-properties", def), "style:row-height");
    ASSERT_GT(height.size(), 2u);
    ASSERT_EQ(height.substr(height.size() - 2), "in") << height;
    const int repeated = std::max(1, std::atoi(attribute(at, "table:number-rows-repeated").c_str()));
    for (int k = 0; k < repeated && rows < 3; ++k, ++rows)
      theirs += std::to_string(std::lround(std::stod(height) * 96)) + " ";
  }
  EXPECT_EQ(theirs, given);
}

// A table's amounts export as numbers a spreadsheet sums, its codes with leading zeros as texts;
// a text longer than an XLS cell holds is cut, and the export names its cell.
TEST_F(XlsExchangeTest, AmountsExportAsNumbersAndCutTextsAreNamed) {
  TInForm* t = AddTable(2, 2, "金额");
  const std::string texts[2][2] = {{"42", "12000.00"}, {"042", std::string(40000, 'x')}};
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) {
      t->GetCell(r, c)->Clear();
      AddText(t->GetCell(r, c), texts[r][c]);
    }
  editor->Reformat();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToXls(dir / "amounts.xls")) << editor->LastFileError;
  EXPECT_EQ(editor->LastExportNotice.rfind("1 个单元格的文字超过 XLS 单元格最多能存的 32767 个字符", 0), 0u)
      << editor->LastExportNotice;
  EXPECT_NE(editor->LastExportNotice.find(": 金额!B2"), std::string::npos) << editor->LastExportNotice;
  TExcelRW back;
  back.OpenFile(dir / "amounts.xls");
  back.SetActiveSheet(0);
  const TDataSave& st = back.Book().GetPage(0)->Storage();
  const TCellKind kinds[2][2] = {{ckNumber, ckNumber}, {ckString, ckString}};  // texts of the file
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) {
      TCellRec rec;
      st.GetCell(c, r, rec);
      EXPECT_EQ(rec.Kind, kinds[r][c]) << texts[r][c].substr(0, 10);
    }
  EXPECT_EQ(back.GetCell(0, 1).GetText(), "042");
  EXPECT_EQ(back.GetCell(1, 1).GetText(), std::string(32767, 'x'));
  // Nothing cut, nothing more to say.
  t->GetCell(1, 1)->Clear();
  AddText(t->GetCell(1, 1), "short");
  editor->Reformat();
  ASSERT_TRUE(editor->ExportToXls(dir / "amounts.xls")) << editor->LastFileError;
  EXPECT_EQ(editor->LastExportNotice, "");
}

// What a sheet cannot hold is said, never dropped in silence: the columns of a table past the
// sheet's 256 (with the cells that begin there) and a table's name past a sheet name's 31
// characters. A table a sheet holds whole says nothing.
TEST_F(XlsExchangeTest, WhatASheetCannotHoldIsNamed) {
  AddTable(2, 300, "宽表");
  AddTable(1, 256, "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二");
  editor->Reformat();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToXls(dir / "wide.xls")) << editor->LastFileError;
  EXPECT_EQ(editor->LastExportNotice,
            "表格“宽表”有 300 列, XLS 工作表最多 256 列、65536 行: 第 257 到 300 列的 88 个单元格没有导出; "
            "表格“一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二”的名字有 32 个字符, "
            "XLS 工作表名最多 31 个字符: 工作表名是“一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一”");
  TExcelRW back;
  back.OpenFile(dir / "wide.xls");
  EXPECT_EQ(back.GetColCount(0), 256);
  EXPECT_EQ(back.GetColCount(1), 256);
  Doc()->Clear();
  AddTable(2, 256, "表");
  editor->Reformat();
  ASSERT_TRUE(editor->ExportToXls(dir / "fits.xls")) << editor->LastFileError;
  EXPECT_EQ(editor->LastExportNotice, "");
}

TEST_F(XlsExchangeTest, DocumentsWithoutTablesExportAnEmptyWorkbookAndEmptyOnesNothing) {
  TempDir dir;
  EXPECT_FALSE(editor->ExportToXls(dir / "empty.xls"));
  EXPECT_EQ(editor->LastFileError, SharedMessages().DocumentEmpty);
  EXPECT_FALSE(FileExists(dir / "empty.xls"));
  AddText(Doc(), "只有正文");
  editor->Reformat();
  ASSERT_TRUE(editor->ExportToXls(dir / "text.xls")) << editor->LastFileError;
  EXPECT_TRUE(FileExists(dir / "text.xls"));
  // A file that cannot be written is reported, and a good one is not overwritten by a failure.
  EXPECT_FALSE(editor->ExportToXls(dir / "no/such/folder/x.xls"));
  EXPECT_NE(editor->LastFileError.find("x.xls"), std::string::npos) << editor->LastFileError;
}

// A sheet cell of several lines imports as one paragraph per line (a line break inside a text
// item would make the document's stream unreadable, and the import fail), and exports back as
// the same lines.
TEST_F(XlsExchangeTest, ACellOfSeveralLinesImportsAsParagraphs) {
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Notes");
    rw.GetCell(0, 0).SetText("备注");
    rw.GetCell(1, 0).SetText("第一行\n第二行\r\n第三行");
    rw.SaveToFile(dir / "lines.xls");
  }
  // Code page text items, as a contract of the library has them.
  sheet->kxTextFormats.GetItem(0)->Unicode = false;
  AddText(Doc(), "原有合同");
  editor->Reformat();
  ASSERT_TRUE(editor->ImportXls(dir / "lines.xls", false)) << editor->LastFileError;
  ASSERT_EQ(Tables().size(), 1u);
  TInFormCell* cell = Tables()[0]->GetCell(1, 1);
  ASSERT_NE(cell, nullptr);
  std::vector<std::string> lines;
  for (Integer i = 0; i < cell->ItemCount(); ++i) {
    const std::string text = WideToUtf8(cell->GetItemTextW(i));
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    if (cell->ItemStartsParagraph(i)) lines.emplace_back();
    if (!lines.empty()) lines.back() += text;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"第一行", "第二行", "第三行"}));
  EXPECT_EQ(CellText(Tables()[0]->GetCell(1, 0)), "备注");
  // The document's stream reads back whole.
  TMemoryStream native(Stream());
  native.SetPosition(0);
  ASSERT_TRUE(editor->LoadNativeStream(native));
  ASSERT_EQ(Tables().size(), 1u);
  // Back in the cell it came from: the number row stays out of the sheet.
  EXPECT_EQ(ExportedText(dir / "back.xls", 1, 0), "第一行\n第二行\n第三行");
}

// A control or a non-character is no letter of a document: a sheet cell's come in dropped, tab
// and line ends kept, so that the document's text is what its sheet holds again and a trip
// through the sheet keeps it.
TEST_F(XlsExchangeTest, ControlsAndNonCharactersOfACellAreDroppedAndATripKeepsTheText) {
  const struct {
    std::string Cell, Text;
  } cases[] = {
      {"违约金\x01 100元\x07", "违约金 100元"},
      {"a\x1F" "b\x1B" "c\x7F", "abc\x7F"},  // DEL is no C0 control
      {WideToUtf8(u"甲方\uFFFF乙方\uFDD0"), "甲方乙方"},
      {WideToUtf8(u"Straße\U0001FFFE\uFFFE"), "Straße"},
      {"\x02", ""},
  };
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Controls");
    for (size_t i = 0; i < std::size(cases); ++i) rw.GetCell(0, Integer(i)).SetText(cases[i].Cell);
    rw.SaveToFile(dir / "controls.xls");
    TExcelRW back;
    back.OpenFile(dir / "controls.xls");
    back.SetActiveSheet(0);
    for (size_t i = 0; i < std::size(cases); ++i)
      ASSERT_EQ(back.GetCell(0, Integer(i)).GetText(), cases[i].Cell) << "the sheet holds them";
  }
  // Code page text items, as a contract of the library has them, and Unicode ones.
  sheet->kxTextFormats.GetItem(0)->Unicode = false;
  test::TCsv want;
  for (const auto& c : cases) want.push_back({c.Text});
  ASSERT_TRUE(editor->ImportXls(dir / "controls.xls", false)) << editor->LastFileError;
  EXPECT_EQ(TableTexts(), want);
  SheetTrip(dir / "trip.xls");
  EXPECT_EQ(TableTexts(), want);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ExportedText(dir / "again.xls", 0, Integer(i)), cases[i].Text);
}

// The number row of an imported workbook is in "宋体" named in code page 936, as the styles name
// their faces: the RTF export's font table names that face, and a second import finds the
// number style again instead of adding one.
TEST_F(XlsExchangeTest, TheNumberRowNamesTheSongFaceInTheChineseCodePage) {
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Goods");
    rw.GetCell(0, 0).SetText("品名");
    rw.GetCell(1, 0).SetText("数量");
    rw.SaveToFile(dir / "goods.xls");
  }
  AddText(Doc(), "原有合同");
  editor->Reformat();
  ASSERT_TRUE(editor->ImportXls(dir / "goods.xls", true)) << editor->LastFileError;
  ASSERT_EQ(Tables().size(), 1u);
  TInFormCell* number = Tables()[0]->GetCell(0, 1);
  ASSERT_EQ(CellText(number), "1");
  const AnsiString song = "\xcb\xce\xcc\xe5";
  EXPECT_EQ(sheet->kxTextFormats.GetItem(number->GetItemStyle(0))->FontName, song);
  ASSERT_TRUE(editor->ExportToRtf(dir / "goods.rtf")) << editor->LastFileError;
  EXPECT_NE(ReadAll(dir / "goods.rtf").find("\\fcharset134 \\'cb\\'ce\\'cc\\'e5;"),
            std::string::npos)
      << ReadAll(dir / "goods.rtf").substr(0, 400);
  const Integer styles = sheet->kxTextFormats.Count();
  ASSERT_TRUE(editor->ImportXls(dir / "goods.xls", true)) << editor->LastFileError;
  EXPECT_EQ(sheet->kxTextFormats.Count(), styles);
}

// A line break inside a cell's paragraph exports as a line break, not as the two lines' words
// run together.
TEST_F(XlsExchangeTest, ALineBreakInACellExportsAsALineBreak) {
  TInForm* t = AddTable(1, 1, "form0");
  TInFormCell* cell = t->GetCell(0, 0);
  AddText(cell, "第二行");
  cell->GetItem(1)->ItemOptions |= kxioBR;
  AddText(cell, "第二段");
  editor->Reformat();
  TempDir dir;
  EXPECT_EQ(ExportedText(dir / "breaks.xls", 0, 0), "form0:0,0\n第二行\n第二段");
}

// A cell's tab items export as tabs, as the cell's text on the clipboard has them, and the
// sheet's reading makes them tab items again where they stood.
TEST_F(XlsExchangeTest, TabsInACellKeepThroughTheSheet) {
  const std::vector<std::string> texts = {"a\tb", "\t甲方", "乙方\t", "a\t\tb"};
  TInForm* t = AddTable(1, Integer(texts.size()), "form0");
  // One token per item: the text, or "tab".
  auto items = [](TInFormCell* cell) {
    std::string s;
    for (Integer i = 0; i < cell->ItemCount(); ++i)
      s += (i > 0 ? " " : "") + (cell->GetItemStyle(i) == kxsTab ? std::string("tab")
                                                                  : WideToUtf8(cell->GetItemTextW(i)));
    return s;
  };
  std::vector<std::string> made;
  for (Integer c = 0; c < Integer(texts.size()); ++c) {
    TInFormCell* cell = t->GetCell(0, c);
    cell->Clear();
    size_t from = 0;
    for (size_t i = 0; i <= texts[size_t(c)].size(); ++i) {
      if (i < texts[size_t(c)].size() && texts[size_t(c)][i] != '\t') continue;
      if (i > from) {
        TCusDocElement* run = CreateDocItem(0, cell);
        run->ParaNo = cell->ItemCount() == 0 ? 0 : -1;
        cell->AddItem(Gbk(texts[size_t(c)].substr(from, i - from)), run);
      }
      if (i < texts[size_t(c)].size()) {
        TCusDocElement* tab = CreateDocItem(kxsTab, cell);
        tab->SetTextStyleNo(0);
        tab->ParaNo = cell->ItemCount() == 0 ? 0 : -1;
        cell->AddItem(AnsiString(), tab);
      }
      from = i + 1;
    }
    made.push_back(items(cell));
  }
  editor->Reformat();
  TempDir dir;
  for (Integer c = 0; c < Integer(texts.size()); ++c)
    EXPECT_EQ(ExportedText(dir / "tabs.xls", c, 0), texts[size_t(c)]);
  SheetTrip(dir / "tabs.xls");
  TInForm* back = nullptr;
  for (TInForm* table : Tables())
    if (table != t) back = table;
  ASSERT_NE(back, nullptr);
  for (Integer c = 0; c < Integer(texts.size()); ++c)
    EXPECT_EQ(items(back->GetCell(back->FirstWrittenRow(), c)), made[size_t(c)]) << texts[size_t(c)];
}

// Check-box cells (their box one character in "Wingdings 2" before the caption "同意") export
// as the box character they show and the whole caption, in the caption's font.
TEST_F(XlsExchangeTest, ACheckBoxCellExportsItsBoxAsOneCharacterAndItsCaptionWhole) {
  TInForm* t = AddTable(1, 2, "form0");
  TFontEx* boxFont = sheet->kxTextFormats.Add();
  boxFont->Assign(sheet->kxTextFormats.GetItem(0));
  boxFont->FontName = "Wingdings 2";
  boxFont->Standard = false;
  for (Integer c = 0; c < 2; ++c) {
    TInFormCell* cell = t->GetCell(0, c);
    cell->Clear();
    TCusDocElement* box = CreateDocItem(sheet->kxTextFormats.Count() - 1, cell);
    box->ParaNo = 0;
    cell->AppendItem(c == 0 ? std::string(1, char(0xA3)) : std::string("R"), box);
    TCusDocElement* caption = CreateDocItem(0, cell);
    caption->ParaNo = -1;
    caption->ItemOptions = kxioSameAsPrev;
    cell->AppendItem(Gbk("同意"), caption);
    cell->CellType = ctCheckBox;
  }
  editor->Reformat();
  TempDir dir;
  EXPECT_EQ(ExportedText(dir / "boxes.xls", 0, 0), "□同意");
  TExcelRW back;
  back.OpenFile(dir / "boxes.xls");
  back.SetActiveSheet(0);
  EXPECT_EQ(back.GetCell(1, 0).GetText(), "☑同意");
  EXPECT_EQ(back.GetCell(0, 0).Font().GetName(), sheet->kxTextFormats.GetItem(0)->FaceUtf8());
}

// A cell font of another size than the caret's style imports at that size: the new style's
// height follows the size (the canvas draws with the height); a cell of the caret's size keeps
// the caret style's height.
TEST_F(XlsExchangeTest, ACellFontOfAnotherSizeImportsAtThatSize) {
  TInForm* t = AddTable(2, 2, "form0");
  TFontEx* big = sheet->kxTextFormats.Add();
  big->Assign(sheet->kxTextFormats.GetItem(0));
  big->Size = 20;
  big->FontHeight = -27;
  big->Standard = false;
  t->GetCell(1, 1)->GetItem(0)->StyleNo = sheet->kxTextFormats.Count() - 1;
  editor->Reformat();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToXls(dir / "sizes.xls")) << editor->LastFileError;
  ASSERT_TRUE(editor->ImportXls(dir / "sizes.xls", false)) << editor->LastFileError;
  ASSERT_EQ(Tables().size(), 1u);
  TInForm* back = Tables()[0];  // a number row above the two rows
  auto style = [&](Integer row, Integer col) {
    TInFormCell* cell = back->GetCell(row, col);
    return sheet->kxTextFormats.GetItem(cell->GetItemStyle(cell->ItemCount() - 1));
  };
  EXPECT_EQ(CellText(back->GetCell(2, 1)), "form0:1,1");
  EXPECT_EQ(style(2, 1)->Size, 20);
  EXPECT_EQ(style(2, 1)->FontHeight, -27);
  EXPECT_EQ(style(2, 0)->FontHeight, sheet->kxTextFormats.GetItem(0)->FontHeight);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A range merged over cells that show nothing, past the last column and row that show
// something, comes in whole: its cell spans what it spans in the sheet.
TEST_F(XlsExchangeTest, AMergedRangePastTheUsedCellsComesInWhole) {
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("S");
    rw.GetCell(0, 0).SetText("标题");
    rw.GetCell(0, 0).MergeTo(3, 0);
    rw.GetCell(1, 1).SetText("x");
    rw.GetCell(1, 1).MergeTo(1, 2);
    rw.SaveToFile(dir / "merged.xls");
  }
  ASSERT_TRUE(editor->ImportXls(dir / "merged.xls", false)) << editor->LastFileError;
  TInForm* t = Tables().at(0);
  ASSERT_EQ(t->ColCount(), 4);
  ASSERT_EQ(t->RowCount(), 4);  // the number row and three rows
  EXPECT_EQ(t->GetCell(1, 0)->ColSpan, 4);
  EXPECT_EQ(t->GetCell(2, 1)->RowSpan, 2);
}

// Numbers typed with a "+" export as numbers whose format shows the "+" and come back as typed.
TEST_F(XlsExchangeTest, NumbersTypedWithAPlusComeBackAsTyped) {
  const char* typed[4] = {"+5", "+0.5", "+300", "+1,234.50"};
  TInForm* t = AddTable(1, 4, "增减");
  for (Integer c = 0; c < 4; ++c) {
    t->GetCell(0, c)->Clear();
    AddText(t->GetCell(0, c), typed[c]);
  }
  editor->Reformat();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToXls(dir / "signs.xls")) << editor->LastFileError;
  ASSERT_TRUE(editor->ImportXls(dir / "signs.xls", false)) << editor->LastFileError;
  TInForm* back = Tables().at(0);
  for (Integer c = 0; c < 4; ++c) EXPECT_EQ(CellText(back->GetCell(back->FirstWrittenRow(), c)), typed[c]);
}

// The sheet corpus (tests/support/SheetCorpus.h) imported into a contract: every cell holds what
// the sheet showed ("000042", "12,800.00元", "13:45:30", "12.35%", "2026-01-15"), a number typed
// with "+" included; two trips through an export and an import change nothing, and LibreOffice
// shows the exported sheet as it showed the corpus.
TEST_F(XlsExchangeTest, AnImportedSheetHoldsWhatTheSheetShowed) {
  auto texts = [&] { return TableTexts(); };
  auto expectAsTheirs = [&](const test::TCsv& ours, test::TCorpusReader reader, const std::string& who) {
    const test::TCsv theirs = test::ParseCsv(ReadAll(test::CorpusFile("formats.csv")));
    ASSERT_EQ(ours.size(), theirs.size()) << who;
    for (size_t r = 0; r < theirs.size(); ++r)
      for (size_t c = 0; c < theirs[r].size(); ++c) {
        if (test::NotCompared(reader, theirs[r][0], c)) continue;
        EXPECT_EQ(c < ours[r].size() ? ours[r][c] : std::string(),
                  test::Expected(reader, theirs[r][0], c, theirs[r][c]))
            << who << ", row " << r + 1 << " (" << theirs[r][0] << "), column " << c;
      }
  };
  ASSERT_TRUE(editor->ImportXls(test::CorpusFile("formats.xls"), false)) << editor->LastFileError;
  const test::TCsv imported = texts();
  expectAsTheirs(imported, test::TCorpusReader::Ours, "the contract");
  TempDir dir;
  for (int trip = 0; trip < 2; ++trip) {
    ASSERT_TRUE(editor->ExportToXls(dir / "trip.xls")) << editor->LastFileError;
    ASSERT_TRUE(editor->ImportXls(dir / "trip.xls", false)) << editor->LastFileError;
    EXPECT_EQ(texts(), imported) << "trip " << trip;
  }
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv trip.xls"));
  expectAsTheirs(test::ParseCsv(ReadAll(dir / "csv/trip.csv")), test::TCorpusReader::LibreOfficeAfterContract,
                 "LibreOffice after the contract's export");
}

// The workbooks written in other programs' habits (tests/support/HabitCorpus.h) imported into a
// contract: a table a loaded sheet, each cell holding what LibreOffice shows of it but where
// HabitCorpus.h says why not, and a formula cell its formula's text (a formula the engine cannot
// take, its stored result).
TEST_F(XlsExchangeTest, WorkbooksInOtherProgramsHabitsComeInAsLibreOfficeShowsThem) {
  for (const std::string& name : test::HabitWorkbooks()) {
    const std::string file = test::HabitCorpusDir() + "/" + name + ".xls";
    ASSERT_TRUE(editor->ImportXls(file, false)) << name << ": " << editor->LastFileError;
    TExcelRW names;  // the loaded sheets' names, in the order the import makes their tables
    names.OpenFile(file);
    const std::vector<TInForm*> tables = Tables();
    ASSERT_EQ(Integer(tables.size()), names.GetSheetCount()) << name;
    std::vector<std::pair<std::string, test::TCsv>> sheets;
    for (size_t i = 0; i < tables.size(); ++i) {
      test::TCsv rows;
      for (Integer r = tables[i]->FirstWrittenRow(); r < tables[i]->RowCount(); ++r) {
        rows.emplace_back();
        for (Integer c = 0; c < tables[i]->ColCount(); ++c) {
          TInFormCell* cell = tables[i]->GetCell(r, c);
          rows.back().push_back(cell ? CellText(cell) : std::string());  // none under a merged one
        }
      }
      sheets.emplace_back(names.Book().GetPage(Integer(i))->Name(), std::move(rows));
    }
    auto formulaText = [&](const std::string& sheet, size_t row, size_t col, std::string& ours) {
      for (Integer s = 0; s < names.GetSheetCount(); ++s) {
        if (names.Book().GetPage(s)->Name() != sheet) continue;
        TCellRec rec;
        names.Book().GetPage(s)->Storage().GetCell(Integer(col), Integer(row), rec);
        if (rec.Kind != ckFormula) return false;
        names.SetActiveSheet(s);
        ours = names.GetCell(Integer(col), Integer(row)).GetText();
        return true;
      }
      return false;
    };
    for (const std::string& d : test::HabitDifferences(name, sheets, "the contract", formulaText)) ADD_FAILURE() << d;
  }
}

// The standing grid (tests/support/SheetCorpus.h: every code against negatives, halves, very
// large and small numbers, carrying times and negative serials) imported into a contract: every
// cell holds what LibreOffice shows of it but where the grid's rules say why not, and a trip
// through an export and an import changes no cell.
TEST_F(XlsExchangeTest, TheStandingGridComesInAsLibreOfficeShowsIt) {
  ASSERT_TRUE(editor->ImportXls(test::CorpusFile("grid.xls"), false)) << editor->LastFileError;
  const test::TCsv imported = TableTexts();
  for (const std::string& d : test::GridDifferences(imported, "the contract")) ADD_FAILURE() << d;
  TempDir dir;
  ASSERT_TRUE(editor->ExportToXls(dir / "trip.xls")) << editor->LastFileError;
  ASSERT_TRUE(editor->ImportXls(dir / "trip.xls", false)) << editor->LastFileError;
  const test::TCsv back = TableTexts();
  ASSERT_EQ(back.size(), imported.size());
  for (size_t r = 0; r < imported.size(); ++r)
    EXPECT_EQ(back[r], imported[r]) << "row " << r + 1 << " (" << imported[r].at(0) << ")";
}

// A Chinese office's sheet, whose own FORMAT record for the built-in currency id 7 puts the
// minus after the yen, comes into a contract as its cells show (not in parentheses, as the
// built-in format would), and a trip through our XLS keeps every cell.
TEST_F(XlsExchangeTest, ASheetsOwnFormatsForBuiltInIdsComeInAsItsCellsShow) {
  TempDir dir;
  const std::vector<Byte> stream = test::BuiltInIdsWithTheirOwnStrings();
  WriteAll(dir / "theirs.xls", TCompoundFileWriter::Build("Workbook", std::string(stream.begin(), stream.end())));
  ASSERT_TRUE(editor->ImportXls(dir / "theirs.xls", false)) << editor->LastFileError;
  const test::TCsv imported = TableTexts();
  ASSERT_EQ(imported.size(), 2u);
  EXPECT_EQ(imported[0].at(0), "￥1,234.50");
  EXPECT_EQ(imported[1].at(0), "￥-1,234.50");
  EXPECT_EQ(imported[1].at(1), "($1,235)");
  EXPECT_EQ(imported[0].at(4), "1903年5月18日");
  ASSERT_TRUE(editor->ExportToXls(dir / "trip.xls")) << editor->LastFileError;
  ASSERT_TRUE(editor->ImportXls(dir / "trip.xls", false)) << editor->LastFileError;
  EXPECT_EQ(TableTexts(), imported);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A workbook taken through a contract (the window's import, the contract's stored form read
// again, the export) keeps what each cell is: its kind, its value and the text it shows, as our
// reader and as LibreOffice read the book before and after (tests/support/WorkbookFacts.h), but
// where KnownDifference names the cell's difference and why.
//
// kinds.xls (tests/data/corpus/sheets, which LibreOffice writes from kinds.fods) holds a cell of
// every kind under every kind of format and formulas whose results are of each. A folder of other
// workbooks goes through the same trip by hand: KX_XLS_TRIP_BOOKS names it (each *.xls in it;
// KX_XLS_TRIP_REPORT, when set, names a file that takes every difference).

using test::TCellDifference;

// Book through a contract into Out: the window's import, the contract's document string stored
// and read into another editor, its export. False with the reason.
bool ThroughAContract(const std::string& book, const std::string& out, std::string& why) {
  std::string stored;
  {
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 600, 400);
    editor.HandleNeeded();
    if (!editor.ImportXls(book, false)) {
      why = "the import: " + editor.LastFileError;
      return false;
    }
    stored = editor.SaveToString();
  }
  TFormat sheet(nullptr);
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.SetBounds(0, 0, 600, 400);
  editor.HandleNeeded();
  editor.LoadFromString(stored);
  if (!editor.ExportToXls(out)) {
    why = "the export: " + editor.LastFileError;
    return false;
  }
  return true;
}

// Whether the trip cut the text of the cell to the most characters an XLS cell holds (one less
// where the cut would split a surrogate pair).
bool CutToTheCellsMost(const TCellDifference& d) {
  return d.What == std::string("value") && !d.Was.Formula && !d.Is.Formula && d.Was.Kind == d.Is.Kind &&
         d.Was.Value.size() > d.Is.Value.size() && d.Was.Value.compare(0, d.Is.Value.size(), d.Is.Value) == 0 &&
         Utf8ToWide(d.Was.Value).size() > XlsMaxCellChars && Utf8ToWide(d.Is.Value).size() + 1 >= XlsMaxCellChars;
}

// Why a cell differs after the trip on purpose (README, "What the program does not do"); empty
// for a difference that is a fault. Ours tells whose reading it is; Read is our reader's reading
// of the original cell (none for a sheet it does not load); Cut, that the trip cut a text of the
// book (CutToTheCellsMost).
std::string KnownDifference(const TCellDifference& d, bool ours, const test::TCellFacts* read, bool cut) {
  if (d.What == std::string("missing sheet"))
    return !ours && !read ? "a sheet our reader does not load (hidden, a chart, a macro sheet, another book's)" : std::string();
  // A text longer than an XLS cell holds is cut to that, and a formula's value over it changes.
  if (CutToTheCellsMost(d)) return "a text longer than a cell holds is cut";
  if (cut && d.What == std::string("value") && d.Was.Formula && d.Is.Formula) return "a formula over a cut text";
  // The values of two numbers alike but in their last digits.
  auto near = [&] {
    const double a = std::strtod(d.Was.Value.c_str(), nullptr), b = std::strtod(d.Is.Value.c_str(), nullptr);
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
  };
  // A formula the tables cannot compute comes in as the value it showed, and goes out so (what
  // LibreOffice computes of it may be another value, or the same in all but its last digits; an
  // empty text result a code pads shows nothing as a text).
  if (d.Was.Formula && !d.Is.Formula &&
      (d.What == std::string("formula") || (read && (read->Shown == d.Is.Shown || read->Value == d.Is.Value)) ||
       (!ours && d.What == std::string("value") && near())))
    return "a formula comes as the value it showed";
  // An empty text past the cells that show something is left out of the table, and LibreOffice
  // reads one as no cell.
  if (d.Was.Shown.empty() && d.Is.Shown.empty() && !d.Is.Formula && !d.Was.Formula && d.Was.Value.empty() &&
      d.Is.Kind.empty())
    return "an empty text is no cell";
  // A formula computed again (by our export, or by LibreOffice over the values that came of
  // formulas the tables cannot compute, the results the file held) may differ in its last digits
  // (NOW() in its seconds), not in what the cell shows.
  if (d.What == std::string("value") && d.Was.Formula && d.Is.Formula && d.Was.Shown == d.Is.Shown && near())
    return "computed again";
  if (ours) return std::string();
  // A formula LibreOffice reads as its result in the original (one of a form it does not take,
  // an array formula) and as a formula in the trip.
  if (d.What == std::string("formula") && !d.Was.Formula && d.Is.Formula && d.Was.Value == d.Is.Value &&
      d.Was.Shown == d.Is.Shown)
    return "LibreOffice reads the original's formula as its value";
  // LibreOffice computes the formulas of a book it wrote and shows its own error codes, which the
  // file holds as the error a spreadsheet shows (Err:502 as #VALUE!).
  if (d.Was.Kind == "error" && d.Was.Value.rfind("Err:", 0) == 0) return "LibreOffice's own error";
  // Our reader shows the original cell otherwise than LibreOffice does, and the trip keeps what
  // our reader showed: the difference is one of the reading (a built-in format of another
  // locale's meaning, a code our reader shows its own way), not the trip's.
  if (read && read->Shown != d.Was.Shown && read->Shown == d.Is.Shown) return "our reader shows it otherwise";
  return std::string();
}

// The differences of Book through a contract, by our reader ("ours") and LibreOffice's
// ("LibreOffice", when Office: a folder whose LibreOffice profile its runs keep), each described;
// Figures counts the cells compared and those that differ, named or not.
struct TTripFigures {
  size_t Cells = 0, Named = 0, Faults = 0;
};

std::vector<std::string> TripFaults(const std::string& book, const TempDir& dir, const TempDir* office,
                                    TTripFigures& figures, std::vector<std::string>* named = nullptr) {
  std::vector<std::string> faults;
  const std::string stem = std::filesystem::path(book).stem().string();
  const std::string trip = dir / (stem + "-trip.xls");
  std::string why;
  if (!ThroughAContract(book, trip, why)) return {stem + ": " + why};
  const test::TBookFacts was = test::OurBookFacts(book);
  auto readOf = [&](const TCellDifference& d) -> const test::TCellFacts* {
    for (const auto& [name, cells] : was)
      if (name == d.Sheet) {
        auto it = cells.find({d.Row, d.Col});
        static const test::TCellFacts none;
        return it == cells.end() ? &none : &it->second;
      }
    return nullptr;
  };
  auto count = [&](const std::vector<TCellDifference>& differences, const test::TBookFacts& original, bool ours,
                   const std::string& who) {
    for (const auto& sheet : original) figures.Cells += sheet.second.size();
    const bool cut = std::any_of(differences.begin(), differences.end(), CutToTheCellsMost);
    for (const TCellDifference& d : differences) {
      const std::string reason = KnownDifference(d, ours, readOf(d), cut);
      const std::string line = stem + " (" + who + "): " + d.Describe() + (reason.empty() ? "" : " (" + reason + ")");
      if (reason.empty()) {
        ++figures.Faults;
        faults.push_back(line);
      } else {
        ++figures.Named;
        if (named) named->push_back(line);
      }
    }
  };
  count(test::BookDifferences(was, test::OurBookFacts(trip)), was, true, "ours");
  if (!office) return faults;
  // Both books in one run; LibreOffice names its flat files after the books.
  const std::string copy = *office / (stem + ".xls");
  if (copy != book) std::filesystem::copy_file(book, copy, std::filesystem::copy_options::overwrite_existing);
  const std::string a = *office / ("fods/" + stem + ".fods"), b = *office / ("fods/" + stem + "-trip.fods");
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  test::Soffice(*office, "--convert-to fods --outdir fods '" + copy + "' '" + trip + "'");
  if (!std::filesystem::exists(a) || !std::filesystem::exists(b)) {
    faults.push_back(stem + ": LibreOffice did not read " + (std::filesystem::exists(a) ? "the trip" : "the book"));
    return faults;
  }
  const test::TBookFacts theirs = test::LibreOfficeBookFacts(test::ReadAll(a));
  count(test::BookDifferences(theirs, test::LibreOfficeBookFacts(test::ReadAll(b))), theirs, false, "LibreOffice");
  return faults;
}

TEST_F(XlsExchangeTest, AWorkbookThroughAContractKeepsWhatEachCellIs) {
  TempDir dir;
  TTripFigures figures;
  for (const std::string& fault :
       TripFaults(test::CorpusFile("kinds.xls"), dir, test::SofficeAvailable() ? &dir : nullptr, figures))
    ADD_FAILURE() << fault;
  EXPECT_GT(figures.Cells, 100u);
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed: our reader's side only";
}

// Values a code hides (";;;", ";;") and texts beginning with "=" under codes that show texts their
// own way: the trip keeps each value, kind and shown text, also of a text that spells a formula.
TEST_F(XlsExchangeTest, HiddenValuesAndTextsThatSpellFormulasGoThroughAContract) {
  using test::Biff;
  auto label = [](Biff& b, Word col, Word row, Word xf, const std::u16string& text) {
    std::vector<Byte> d = Biff::Cell(col, row, xf);
    Biff::P16(d, Word(text.size()));
    d.push_back(1);
    for (char16_t c : text) Biff::P16(d, Word(c));
    b.Add(0x204, d);
  };
  auto truth = [](Biff& b, Word col, Word row, Word xf, bool value) {
    std::vector<Byte> d = Biff::Cell(col, row, xf);
    d.push_back(value ? 1 : 0);
    d.push_back(0);
    b.Add(0x205, d);
  };
  Biff b;
  b.Bof(5).Format(164, u";;;").Format(165, u";;").Format(166, u"@\" \u5148\u751F\"");
  b.Format(167, u"0;-0;0;@\" \u5148\u751F\"").Styles().Xf(164).Xf(165).Xf(166).Xf(167).Xf(49);  // XF 17 to 21
  b.BoundSheet("S", 0, 0).Eof();
  b.Bof(0x10, 0).Add(0x200, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 6, 0, 0, 0});  // DIMENSIONS: A1:F3
  label(b, 0, 0, 15, u";;;");
  label(b, 1, 0, 17, u"\u5F20\u4E09");
  b.Number(2, 0, 17, 42);
  truth(b, 3, 0, 17, true);
  label(b, 4, 0, 17, u"=abc");
  label(b, 5, 0, 15, u"end");
  label(b, 0, 1, 15, u";;");
  label(b, 1, 1, 18, u"foo");
  b.Number(2, 1, 18, -7);
  truth(b, 3, 1, 18, false);
  label(b, 0, 2, 15, u"=text");
  label(b, 1, 2, 19, u"=abc");
  label(b, 2, 2, 20, u"=abc");
  label(b, 3, 2, 19, u"=1+1");
  label(b, 4, 2, 21, u"=abc");
  const std::vector<Byte> stream = b.Eof().Bytes();
  TempDir dir;
  const std::string book = dir / "hidden.xls";
  WriteAll(book, TCompoundFileWriter::Build("Workbook", std::string(stream.begin(), stream.end())));
  TTripFigures figures;
  for (const std::string& fault : TripFaults(book, dir, test::SofficeAvailable() ? &dir : nullptr, figures))
    ADD_FAILURE() << fault;
  EXPECT_GE(figures.Cells, 15u);
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed: our reader's side only";
}

// By hand: every workbook of the folder KX_XLS_TRIP_BOOKS (a book the import refuses is counted
// and left out), with the figures on standard output.
TEST_F(XlsExchangeTest, BooksOfAFolderThroughAContract) {
  const char* folder = std::getenv("KX_XLS_TRIP_BOOKS");
  if (!folder) GTEST_SKIP() << "KX_XLS_TRIP_BOOKS names no folder";
  std::vector<std::string> books;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xls") books.push_back(entry.path().string());
  std::sort(books.begin(), books.end());
  const char* reportPath = std::getenv("KX_XLS_TRIP_REPORT");
  std::ofstream report(reportPath ? reportPath : "/dev/null");
  TTripFigures all;
  size_t refused = 0, faulty = 0;
  TempDir office;
  for (const std::string& book : books) {
    TempDir dir;
    TTripFigures figures;
    std::vector<std::string> named;
    const std::vector<std::string> faults =
        TripFaults(book, dir, test::SofficeAvailable() ? &office : nullptr, figures, &named);
    std::filesystem::remove(office / (std::filesystem::path(book).stem().string() + ".xls"));
    if (figures.Cells == 0 && !faults.empty()) {
      ++refused;
      report << "refused " << faults.front() << "\n";
      continue;
    }
    all.Cells += figures.Cells;
    all.Named += figures.Named;
    all.Faults += figures.Faults;
    faulty += faults.empty() ? 0 : 1;
    std::printf("%s: %zu cells, %zu named, %zu faults\n", book.c_str(), figures.Cells, figures.Named, figures.Faults);
    for (const std::string& line : named) report << "named " << line << "\n";
    for (const std::string& line : faults) report << "fault " << line << "\n";
    report.flush();
    std::fflush(stdout);
  }
  std::printf("%zu books, %zu refused, %zu with faults; %zu cells, %zu named differences, %zu faults\n", books.size(),
              refused, faulty, all.Cells, all.Named, all.Faults);
  EXPECT_EQ(all.Faults, 0u);
}

}  // namespace
}  // namespace kx
