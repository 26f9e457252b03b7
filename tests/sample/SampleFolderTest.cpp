// The program folder's sample files: the template library "ZeDodo.zlk" (loads, holds folders and
// contracts whose documents read back without repair and store again to the same bytes, writes
// back unchanged, and is what the makelibrary tool builds today) and the translation file
// "Chinese.ini" (GBK, CRLF, every key the editor reads, in its order).
#include <gtest/gtest.h>

#include <cstdlib>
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
};

void CountItems(TkxCustomValue& v, TFormat& sheet, TFeatures& f) {
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* item = v.GetItem(i);
    if (dynamic_cast<TFlager*>(item)) ++f.Markers;
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      ++f.Tables;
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

// The keys the editor reads from the translation file, in its reading order.
const std::vector<std::string> kTranslationKeys = {
    "BtnOK.caption", "BtnCancel.caption", "BtnAdd.caption", "BtnDelete.caption",
    "Btninsert.caption", "Btnclose.caption", "FChart.Caption", "ValueList1.TitleCaptions",
    "chartTitle.caption", "ChartWidth.Caption", "ChartHeight.caption", "BtnApply.caption",
    "ChartType.Caption", "ComboChartType.Items", "FCellType.Caption", "ListCellType.items ",
    "DateFormat.Caption", "TimeFormat.Caption", "BtnParamSet.caption", "FComboBoxItems.caption",
    "GroupBox_NewItem.caption", "GroupBox_ItemList.caption", "FTreeNodes.caption",
    "GroupBox_NodesList.caption", "GroupBox_ItemText.caption", "BtnSameNode.caption",
    "BtnSubNode.caption", "FCheckBoxCap.caption", "Error", "Information", "StringNotFound",
    "AlreadyExists", "ErrorInsertSheetInCell", "selectTableFirst", "selectcellfirst",
    "DocumentIsEmpty ", "tablenotexist", "selecttableorcellfirst", "cellnotexist",
    "celloutofbound", "replacements", "FSymbol.caption", "TabSheet1.caption", "TabSheet2.caption",
    "TabSheet3.caption", "TabSheet4.caption", "TabSheet5.caption", "TabSheet6.caption",
    "TabSheet7.caption", "TabSheet8.caption", "TabSheet9.caption", "TabSheet10.caption",
    "LabelFontName.Caption", "FPageSetup.caption", "TabSheetPriner.caption",
    "TabSheetPageMargin.caption", "TabSheetHeaderFooter.caption", "GroupBoxPrinter.caption",
    "LabelPrinterName.caption", "Btn_PrinterPro.caption", "GroupBoxPaper.caption",
    "LabelPaperSize.caption", "LabelPaperSizeWidth.caption", "LabelPaperSizeHeight.caption",
    "GroupBoxOrientation.caption", "orientationV.caption", "orientationH.caption",
    "GroupBoxPreView.caption", "GroupBoxPaper.Source", "FHint.caption", "LabelHint.caption",
    "FHttp.caption", "LabelShow.caption ", "LabelHttp.caption ", "Size.caption1", "Size.caption2",
    "Size.caption3", "Size.caption4", "Size.caption5", "Size.caption6", "Size.caption7",
    "Size.caption8", "Size.caption9", "Size.caption10",
};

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

}  // namespace
}  // namespace kx
