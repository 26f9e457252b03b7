// The program folder's sample files: the template library "ZeDodo.zlk" (loads, holds folders and
// contracts whose documents read back without repair and store again to the same bytes, writes
// back unchanged, and is what the makelibrary tool builds today) and the translation file
// "Chinese.ini" (GBK, CRLF, every key the editor reads, in its order).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/model/ListMarker.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/DocString.h"
#include "editor/control/FontCacheTemp.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/Symbol.h"
#include "document/settings/SizeNames.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "tables/InForm.h"

namespace kx {
namespace {

const std::string kDataDir = std::string(KX_SOURCE_DIR) + "/data/";
const std::string kLibraryPath = kDataDir + "ZeDodo.zlk";

class SampleLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    sheet = std::make_unique<TFormat>(nullptr);
  }
  void TearDown() override {
    sheet.reset();
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  std::unique_ptr<TPageWeave> NewEditor() {
    auto e = std::make_unique<TPageWeave>(nullptr);
    e->SetBorderStyle(bsNoBorder);
    e->SetBounds(0, 0, 800, 600);
    e->SetStyle(sheet.get());
    e->HandleNeeded();
    return e;
  }
  std::unique_ptr<TFormat> sheet;
};

// Byte strings compared with a short report: the sizes and the first differing offset.
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size()
                                       << ", first difference at offset " << at;
}

// What the contracts of the library show, counted over all of them.
struct TFeatures {
  Integer Markers = 0, Tables = 0, MergedCells = 0, ReadOnlyCells = 0;
  Integer Bold = 0, Underlined = 0, Blanks = 0, CentredTitles = 0;
  // The texts of the tables' row 0 that are not their column's number, counted from 0 as the
  // editor numbers the tables it makes.
  std::vector<std::string> MisnumberedColumns;
};

// The text of a cell's items.
std::string CellText(TInFormCell& cell) {
  std::string text;
  for (Integer i = 0; i < cell.ItemCount(); ++i) text += cell.GetItemText(i);
  return text;
}

void CountItems(TkxCustomValue& v, TFormat& sheet, TFeatures& f) {
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (dynamic_cast<TFlager*>(item)) ++f.Markers;
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      ++f.Tables;
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TInFormCell* number = t->GetCell(0, c); number && CellText(*number) != std::to_string(c))
          f.MisnumberedColumns.push_back(std::to_string(c) + ": " + CellText(*number));
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) {
            if (cell->RowSpan > 1 || cell->ColSpan > 1) ++f.MergedCells;
            if (cell->GetReadOnly()) ++f.ReadOnlyCells;
            CountItems(*cell, sheet, f);
          }
    }
    Integer style = item->StyleNo;
    if (style < 0) continue;
    const TFontEx* font = sheet.kxTextFormats.GetItem(style);
    if (font->DocuFormat & fsBold) ++f.Bold;
    if (font->DocuFormat & fsUnderline) ++f.Underlined;
    if ((font->DocuFormat & fsUnderline) && v.GetItemText(i).find("____") != std::string::npos)
      ++f.Blanks;
    if (item->StartsParagraph() &&
        sheet.kxSegFormats.GetItem(item->ParaNo)->Alignment == phaCenter &&
        (font->DocuFormat & fsBold) && font->FontHeight < sheet.kxTextFormats.GetItem(0)->FontHeight)
      ++f.CentredTitles;
  }
}

TEST_F(SampleLibraryTest, LoadsWithFoldersAndContractsAndWritesBackUnchanged) {
  const std::string original = ReadFileBytes(kLibraryPath);
  test::TempDir dir;
  const std::string copy = dir.Path() + "/ZeDodo.zlk";
  WriteFileAtomic(copy, original);

  TTemplateLibrary lib;
  lib.LoadLibraryFile(copy);
  EXPECT_EQ(lib.GetState(), TLibraryState::Loaded);
  EXPECT_EQ(lib.GetLoadError(), "");
  ASSERT_EQ(lib.NodeCount(), lib.RecordCount());

  Integer folders = 0, contracts = 0, nestedFolders = 0;
  std::set<AnsiString> captions;
  for (Integer i = 0; i < lib.NodeCount(); ++i) {
    const TLibraryNode& node = lib.GetNode(i);
    EXPECT_FALSE(node.Caption.empty()) << i;
    captions.insert(node.Caption);
    if (node.IsContract) {
      ++contracts;
      EXPECT_FALSE(GetRecordContent(lib.GetRecord(i)).empty()) << i;
    } else {
      ++folders;
      if (node.Level > 0) ++nestedFolders;
      EXPECT_TRUE(GetRecordContent(lib.GetRecord(i)).empty()) << i;
    }
  }
  EXPECT_GE(folders, 3);
  EXPECT_GE(contracts, 8);
  EXPECT_GE(nestedFolders, 1);
  EXPECT_EQ(captions.size(), size_t(lib.NodeCount()));  // no two nodes share a caption
  // The shell opens the second node at start: a contract.
  EXPECT_TRUE(lib.IsContract(1));
  EXPECT_EQ(AnsiToUtf8(lib.GetNode(0).Caption, 936), "买卖合同");

  lib.SaveLibraryFile();
  EXPECT_TRUE(SameBytes(ReadFileBytes(copy), original));
}

TEST_F(SampleLibraryTest, EveryContractLoadsCleanlyAndStoresTheSameBytes) {
  TTemplateLibrary lib;
  lib.LoadLibraryFile(kLibraryPath);
  ASSERT_EQ(lib.GetState(), TLibraryState::Loaded);
  TFeatures all;
  for (Integer i = 0; i < lib.NodeCount(); ++i) {
    if (!lib.IsContract(i)) continue;
    SCOPED_TRACE(AnsiToUtf8(lib.GetNode(i).Caption, 936));
    const AnsiString content = GetRecordContent(lib.GetRecord(i));
    InitPageSetupDefaults();
    auto editor = NewEditor();
    ASSERT_NO_THROW(editor->LoadFromString(content));
    EXPECT_EQ(editor->ExtraOptions, 0) << "read warnings";
    EXPECT_GT(editor->GetValue()->Lines.Count(), 0);  // laid out

    // The page of every contract: A4 portrait with margins of 2 to 3 cm.
    const TPageSetupRec& page = PageSetupRec();
    EXPECT_EQ(page.PaperCode, 9);
    EXPECT_EQ(page.Orientation, 1);
    for (Integer m : {page.LeftMargin, page.TopMargin, page.RightMargin, page.BottomMargin}) {
      EXPECT_GE(m, 200);
      EXPECT_LE(m, 300);
    }

    TFeatures f;
    CountItems(*editor->GetValue(), *sheet, f);
    EXPECT_EQ(f.CentredTitles, 1);
    EXPECT_GE(f.Tables, 1);
    EXPECT_GT(f.ReadOnlyCells, 0);
    EXPECT_GT(f.Blanks, 0);
    EXPECT_EQ(f.MisnumberedColumns, std::vector<std::string>{});
    all.Markers += f.Markers;
    all.MergedCells += f.MergedCells;
    all.Bold += f.Bold;
    all.Underlined += f.Underlined;

    EXPECT_TRUE(SameBytes(InflateDocString(editor->SaveToString()), InflateDocString(content)));
  }
  EXPECT_GT(all.Markers, 0);
  EXPECT_GT(all.MergedCells, 0);
  EXPECT_GT(all.Bold, 0);
  EXPECT_GT(all.Underlined, 0);
}

// A column inserted into a sample table is numbered in line with the table's own numbers.
TEST_F(SampleLibraryTest, AColumnInsertedIntoASampleTableContinuesItsNumbers) {
  TTemplateLibrary lib;
  lib.LoadLibraryFile(kLibraryPath);
  auto editor = NewEditor();
  editor->LoadFromString(GetRecordContent(lib.GetRecord(1)));
  TInForm* table = nullptr;
  for (Integer i = 0; i < editor->GetItemCount() && !table; ++i)
    table = dynamic_cast<TInForm*>(editor->GetItem(i));
  ASSERT_NE(table, nullptr);
  const Integer columns = table->ColCount();
  editor->SelectTableCell(TTableNo(0), TColNo(1), TRowNo(table->RowCount() - 1));
  editor->InsertCols(1, true);
  editor->FreeInplaceEditor();
  ASSERT_EQ(table->ColCount(), columns + 1);
  std::vector<std::string> numbers, expected;
  for (Integer c = 0; c <= columns; ++c) {
    numbers.push_back(CellText(*table->GetCell(0, c)));
    expected.push_back(std::to_string(c));
  }
  EXPECT_EQ(numbers, expected);
}

// The committed library is what the tool builds now: a change of the tool or of the stored forms
// that leaves data/ZeDodo.zlk stale fails here. Building twice gives the same bytes.
TEST(SampleLibraryTool, RegeneratesTheCommittedLibrary) {
  const std::string tool = std::string(KX_BINARY_DIR) + "/bin/makelibrary";
  ASSERT_TRUE(FileExists(tool)) << tool;
  test::TempDir dir;
  const std::string out = dir.Path() + "/ZeDodo.zlk";
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(std::system(("\"" + tool + "\" \"" + out + "\" >/dev/null").c_str()), 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes(out), ReadFileBytes(kLibraryPath))) << "run " << run;
  }
  // Only the library is left in the folder: no backup of the replaced file, no temporary folder.
  EXPECT_FALSE(FileExists(dir.Path() + "/ZeDodo.mbb"));
}

// Every key the editor reads from the translation file, in its reading order, with the text the
// editor falls back to and the Chinese text the file gives it: the two say the same thing (a
// key's use is what its fallback names; the symbol picker's pages are checked by what they hold).
struct TTranslationText {
  const char* Key;
  const char* Fallback;
  const char* Chinese;
};
const std::vector<TTranslationText> kTranslationTexts = {
    {"BtnOK.caption", "Ok", "确定"},
    {"BtnCancel.caption", "Cancel", "取消"},
    {"BtnAdd.caption", "Add ", "添加"},
    {"BtnDelete.caption", "Delete", "删除"},
    {"Btninsert.caption", "Insert", "插入"},
    {"Btnclose.caption", "Close", "关闭"},
    {"FChart.Caption", "chart wizard ", "图表向导"},
    {"ValueList1.TitleCaptions", "Value;Label", "数值;标签"},
    {"chartTitle.caption", "chartTitle", "图表标题"},
    {"ChartWidth.Caption", "ChartWidth", "图表宽度"},
    {"ChartHeight.caption", "ChartHeight", "图表高度"},
    {"BtnApply.caption", "Apply", "应用"},
    {"ChartType.Caption", "ChartType", "图表类型"},
    {"ComboChartType.Items", "Pie;Bar", "饼图;柱状图"},
    {"FCellType.Caption", "CellType", "单元格类型"},
    {"ListCellType.items ", "Text;CheckBox;Combobox;Date;Time;TreeView", "文本;复选框;下拉列表;日期;时间;树形列表"},
    {"DateFormat.Caption", "DateFormat", "日期格式"},
    {"TimeFormat.Caption", "TimeFormat", "时间格式"},
    {"BtnParamSet.caption", "Param", "参数"},
    {"FComboBoxItems.caption", "ComboBox Items Definition", "下拉列表项目定义"},
    {"GroupBox_NewItem.caption", "New Item", "新项目"},
    {"GroupBox_ItemList.caption", "Items List", "项目列表"},
    {"FTreeNodes.caption", "Tree Nodes Definition", "树形节点定义"},
    {"GroupBox_NodesList.caption", "Items", "节点"},
    {"GroupBox_ItemText.caption", "Item property", "节点属性"},
    {"BtnSameNode.caption", "New Item", "新建同级节点"},
    {"BtnSubNode.caption", "New SubItem", "新建下级节点"},
    {"FCheckBoxCap.caption", "CheckBox Caption", "复选框标题"},
    {"Error", "Error", "错误"},
    {"Information", "Information", "信息"},
    {"StringNotFound", "Search string not found", "未找到要查找的字符串"},
    {"AlreadyExists", "already exists", "已经存在"},
    {"ErrorInsertSheetInCell", "can not insert a sheet in a cell", "不能在单元格中插入表格"},
    {"selectTableFirst", "please select table first.", "请先选择表格。"},
    {"selectcellfirst", "please select cell first.", "请先选择单元格。"},
    {"DocumentIsEmpty ", "the document is empty.", "文档是空的。"},
    {"tablenotexist", "table does not exist.", "表格不存在。"},
    {"selecttableorcellfirst", "please select a table or cell first.", "请先选择表格或单元格。"},
    {"cellnotexist", "the cell does not exist.", "单元格不存在。"},
    {"celloutofbound", "the cell is out of bounds.", "单元格超出范围。"},
    {"replacements", "replacements", "替换次数"},
    {"FSymbol.caption", "Insert Symbol", "插入符号"},
    {"TabSheet1.caption", "Insert Symbol", "序号"},
    {"TabSheet2.caption", "Insert Symbol", "标点符号"},
    {"TabSheet3.caption", "Insert Symbol", "数学符号"},
    {"TabSheet4.caption", "Insert Symbol", "全角字符"},
    {"TabSheet5.caption", "Insert Symbol", "制表符"},
    {"TabSheet6.caption", "Insert Symbol", "希腊字母"},
    {"TabSheet7.caption", "Insert Symbol", "俄文字母"},
    {"TabSheet8.caption", "Insert Symbol", "日文假名"},
    {"TabSheet9.caption", "Insert Symbol", "拼音"},
    {"TabSheet10.caption", "Insert Symbol", "特殊符号"},
    {"LabelFontName.Caption", "Font Name", "字体名称"},
    {"FPageSetup.caption", "Page Setup", "页面设置"},
    {"TabSheetPriner.caption", "Printer", "打印机"},
    {"TabSheetPageMargin.caption", "Paper Margin", "页边距"},
    {"TabSheetHeaderFooter.caption", "Header&Footer", "页眉页脚"},
    {"GroupBoxPrinter.caption", "Printer", "打印机"},
    {"LabelPrinterName.caption", "Name:", "名称："},
    {"Btn_PrinterPro.caption", "Printer Property", "打印机属性"},
    {"GroupBoxPaper.caption", "Paper", "纸张"},
    {"LabelPaperSize.caption", "PaperSize", "纸张大小"},
    {"LabelPaperSizeWidth.caption", "Width(0.1mm)", "宽度(0.1毫米)"},
    {"LabelPaperSizeHeight.caption", "Height(0.1mm)", "高度(0.1毫米)"},
    {"GroupBoxOrientation.caption", "Orientation", "方向"},
    {"orientationV.caption", "portait", "纵向"},
    {"orientationH.caption", "=landscape", "横向"},
    {"GroupBoxPreView.caption", "PreView", "预览"},
    {"GroupBoxPaper.Source", "Source", "纸张来源"},
    {"FHint.caption", "set a hint ", "设置提示"},
    {"LabelHint.caption", "hint", "提示"},
    {"FHttp.caption", "set a http ", "设置超链接"},
    {"LabelShow.caption ", "caption", "显示文字"},
    {"LabelHttp.caption ", "linked target", "链接目标"},
    {"Size.caption1", "set col size", "设置列宽"},
    {"Size.caption2", "set row size", "设置行高"},
    {"Size.caption3", "currCol", "当前列："},
    {"Size.caption4", "CurrRow", "当前行："},
    {"Size.caption5", "new col width(mm)", "新列宽(毫米)"},
    {"Size.caption6", "new row height(mm)", "新行高(毫米)"},
    {"Size.caption7", "prior", "前一列"},
    {"Size.caption8", "prior", "前一行"},
    {"Size.caption9", "next", "后一列"},
    {"Size.caption10", "next", "后一行"},
};

std::vector<std::string> TranslationKeyList() {
  std::vector<std::string> keys;
  for (const TTranslationText& t : kTranslationTexts) keys.push_back(t.Key);
  return keys;
}
const std::vector<std::string> kTranslationKeys = TranslationKeyList();

TEST(TranslationFile, HoldsEveryKeyInOrderAsAGbkIniFile) {
  ASSERT_EQ(kTranslationKeys.size(), 84u);
  const std::string path = kDataDir + "Chinese.ini";
  const std::string bytes = ReadFileBytes(path);
  // GBK: the bytes survive a conversion to UTF-8 and back, and hold no UTF-8 byte-order mark.
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  const std::string utf8 = AnsiToUtf8(bytes, 936);
  EXPECT_EQ(Utf8ToAnsi(utf8, 936), bytes);
  EXPECT_EQ(utf8.find('#'), std::string::npos);

  // CRLF lines, the section line first, then one key line per key in reading order.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line ends in CR LF";
    ASSERT_GT(end, start);
    ASSERT_EQ(bytes[end - 1], '\r') << "line " << lines.size() + 1;
    lines.push_back(bytes.substr(start, end - 1 - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), kTranslationKeys.size() + 1);
  EXPECT_EQ(lines[0], "[Translations]");
  for (size_t i = 0; i < kTranslationKeys.size(); ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_EQ(line.substr(0, line.find('=')), kTranslationKeys[i]) << "line " << i + 2;
  }

  // Read as the editor reads it: every key present with a Chinese text.
  TIniFile ini(path);
  for (const std::string& key : kTranslationKeys) {
    const std::string text = ini.ReadString("Translations", key, "\x01");
    EXPECT_NE(text, "\x01") << key;
    EXPECT_GT(Byte(text.empty() ? 0 : text[0]), 0x7F) << key << ": " << text;
  }
  // List values: their entries separated by ";".
  struct ListKey {
    const char* Key;
    size_t Entries;
  } lists[] = {{"ValueList1.TitleCaptions", 2}, {"ComboChartType.Items", 2},
               {"ListCellType.items ", 6}};
  for (const ListKey& l : lists) {
    const std::string text = ini.ReadString("Translations", l.Key, "");
    size_t entries = 1;
    for (char c : text) entries += c == ';';
    EXPECT_EQ(entries, l.Entries) << l.Key;
  }
}

// The file's text of every key says what the key's fallback says, and the editor reads the same
// keys with the same fallbacks.
TEST(TranslationFile, EachTextSaysWhatItsKeyIsFor) {
  const std::vector<TTranslationKey>& keys = TranslationKeys();
  ASSERT_EQ(keys.size(), kTranslationTexts.size());
  TIniFile ini(kDataDir + "Chinese.ini");
  for (size_t i = 0; i < keys.size(); ++i) {
    const TTranslationText& t = kTranslationTexts[i];
    EXPECT_EQ(keys[i].Key, t.Key);
    EXPECT_EQ(keys[i].Default, t.Fallback) << t.Key;
    EXPECT_EQ(ini.ReadString("Translations", t.Key, ""), t.Chinese) << t.Key;
  }
}

// The symbol picker's pages, named by the file, hold what their names say.
TEST(TranslationFile, TheSymbolPickersPagesAreNamedForWhatTheyHold) {
  InitApplication();
  {
    TIniFile ini(kDataDir + "Chinese.ini");
    for (const TTranslationKey& k : TranslationKeys()) *k.Text = ini.ReadString("Translations", k.Key, k.Default);
    SharedSettings().TranslationsLoaded = true;
    std::unique_ptr<TFSymbol> picker(CreateForm<TFSymbol>(nullptr));
    picker->Show();
    const struct {
      const char* Name;
      const char* FirstCharacter;
    } pages[] = {{"序号", "ⅰ"},     {"标点符号", "、"}, {"数学符号", "±"},
                 {"全角字符", "！"}, {"制表符", "⊿"},   {"希腊字母", "Α"},
                 {"俄文字母", "А"},  {"日文假名", "ぁ"}, {"拼音", "ā"}};
    for (Integer p = 0; p < 9; ++p) {
      EXPECT_EQ(picker->TabSheet[p]->GetCaption(), pages[p].Name) << p;
      EXPECT_EQ(WideToUtf8(WideString(1, picker->CellChar(p, 0, 0))), pages[p].FirstCharacter) << p;
    }
    picker->Hide();
  }
  SharedSettings().TranslationsLoaded = false;
  DialogTexts() = TDialogTexts();
  DoneApplication();
}

}  // namespace
}  // namespace kx
