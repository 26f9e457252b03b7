// The translation file: the key table, defaults, the shared texts it fills, the texts-translated
// flag and the message for a missing file.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "support/TempDir.h"
#include "document/settings/SizeNames.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/ChartWizard.h"
#include "editor/dialogs/HttpText.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace kx {
namespace {

// Loading a translation file is checked here by its effect on shared texts: values come from one
// section of an ini file, missing keys fall back to defaults, and a flag records that a load took
// place. The key table links each key to its default and to the string it fills, so several tests
// walk the table instead of naming every text. Those strings and the flag are shared by the whole
// process, so they are reset before and after each test. Message boxes go to a recording service,
// which must be installed before the editor is used.
class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    dialogs = &InstallRecordingServices().Dialogs;
    Reset();
    editor = std::make_unique<TCusPageWeaver>(nullptr);
  }
  void TearDown() override {
    // The editor has to go before the application is shut down.
    editor.reset();
    Reset();
    DoneApplication();
  }
  static void Reset() {
    // Fresh dialog texts are empty, but fresh messages already hold built-in wording such as
    // "Error", so a message can be shown before any file is loaded.
    DialogTexts() = TDialogTexts();
    SharedMessages() = TSharedMessages();
    SharedSettings().TranslationsLoaded = false;
  }
  // Writes the file in the system code page, as the translation file is stored.
  std::string WriteIni(const std::string& utf8) {
    // The name is the same on each call, so a second call in one test replaces the first file.
    std::string name = dir.Path() + "/Chinese.ini";
    // Binary mode keeps the line ends as written. The temporary stream closes at the end of this
    // statement, so the file is complete before anything reads it.
    std::ofstream(name, std::ios::binary) << Utf8ToAnsi(utf8);
    return name;
  }
  test::TempDir dir;
  TRecordingDialogService* dialogs = nullptr;
  std::unique_ptr<TCusPageWeaver> editor;
};

TEST_F(TranslationTest, TheKeyTableInReadingOrder) {
  const auto& keys = TranslationKeys();
  ASSERT_EQ(keys.size(), 84u);
  EXPECT_EQ(keys.front().Key, "BtnOK.caption");
  // Spot checks by index pin the order; the ten tab sheet captions, for instance, fill places 42
  // to 51 without a gap.
  EXPECT_EQ(keys[28].Key, "Error");
  EXPECT_EQ(keys[42].Key, "TabSheet1.caption");
  EXPECT_EQ(keys[51].Key, "TabSheet10.caption");
  EXPECT_EQ(keys.back().Key, "Size.caption10");
  // A set of addresses exposes two keys that fill the same string, as its size would then fall
  // below 84.
  std::set<std::string*> targets;
  for (const auto& k : keys) {
    targets.insert(k.Text);
    if (k.Key == "Error" || k.Key == "Information" || k.Key == "replacements") {
      EXPECT_EQ(k.Default, k.Key);
    }
  }
  EXPECT_EQ(targets.size(), 84u);  // one shared text per key
}

TEST_F(TranslationTest, AMissingFileIsReportedAndChangesNothing) {
  std::string name = dir.Path() + "/none.ini";
  editor->LoadTranslation(name);
  ASSERT_EQ(dialogs->Calls.size(), 1u);
  EXPECT_EQ(dialogs->Calls[0].Kind, "MessageBox");
  EXPECT_EQ(dialogs->Calls[0].Text, "the file:" + name + "does not exist.");
  EXPECT_EQ(dialogs->Calls[0].Caption, "Error");
  EXPECT_EQ(dialogs->Calls[0].Flags, Cardinal(MB_OK));
  EXPECT_FALSE(SharedSettings().TranslationsLoaded);
  // Still empty, which shows that a missing file does not even bring in the defaults.
  EXPECT_EQ(DialogTexts().BtnOK, "");
  EXPECT_EQ(SharedMessages().Error, "Error");
}

TEST_F(TranslationTest, AnEmptySectionGivesEveryDefault) {
  editor->LoadTranslation(WriteIni("[Translations]\r\n"));
  EXPECT_TRUE(dialogs->Calls.empty());
  EXPECT_TRUE(SharedSettings().TranslationsLoaded);
  for (const auto& k : TranslationKeys()) EXPECT_EQ(*k.Text, k.Default) << k.Key;
  EXPECT_EQ(DialogTexts().OrientationH, "=landscape");
  EXPECT_EQ(DialogTexts().BtnAdd, "Add ");
  EXPECT_EQ(SharedMessages().StringNotFound, "Search string not found");
  // The array counts from 0 and the keys from 1, so Size.caption10 fills element 9.
  EXPECT_EQ(DialogTexts().Size[9], "next");
}

TEST_F(TranslationTest, ValuesFromTheFileAndAReadAgainOverwritesEveryText) {
  // Some keys have a space before the equals sign, and their values must be found all the same.
  std::string name = WriteIni(
      "[Translations]\r\n"
      "BtnOK.caption=确定\r\n"
      "ComboChartType.Items=饼图;柱图\r\n"
      "ListCellType.items =文本;复选框\r\n"
      "Error=错误\r\n"
      "LabelShow.caption =标题\r\n"
      "Size.caption10=下一个\r\n"
      "[Other]\r\n"
      "BtnCancel.caption=x\r\n");
  editor->LoadTranslation(name);
  EXPECT_EQ(DialogTexts().BtnOK, "确定");
  EXPECT_EQ(DialogTexts().BtnCancel, "Cancel");  // only the one section counts
  EXPECT_EQ(SharedMessages().Error, "错误");
  EXPECT_EQ(DialogTexts().LabelShow, "标题");
  EXPECT_EQ(DialogTexts().Size[9], "下一个");
  TStringList lines;
  AssignTranslatedList(DialogTexts().ComboChartTypeItems, lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "饼图");
  EXPECT_EQ(lines[1], "柱图");
  // The list still holds two lines from the call above; a count of 2 rather than 4 shows that the
  // old lines are replaced.
  AssignTranslatedList(DialogTexts().ListCellTypeItems, lines);
  EXPECT_EQ(lines.Count(), 2);

  // Only one key remains in the file. The others must return to their defaults instead of keeping
  // the values of the first load.
  WriteIni("[Translations]\r\nError=Fehler\r\n");
  editor->LoadTranslation(name);
  EXPECT_EQ(SharedMessages().Error, "Fehler");
  EXPECT_EQ(DialogTexts().BtnOK, "Ok");
  EXPECT_EQ(DialogTexts().ComboChartTypeItems, "Pie;Bar");
}

TEST_F(TranslationTest, TheProgramFoldersFileHoldsEveryKey) {
  std::string name = std::string(KX_SOURCE_DIR) + "/data/Chinese.ini";
  TIniFile ini(name);
  for (const auto& k : TranslationKeys())
    EXPECT_TRUE(ini.ValueExists("Translations", k.Key)) << k.Key;
  editor->LoadTranslation(name);
  EXPECT_TRUE(SharedSettings().TranslationsLoaded);
  EXPECT_EQ(DialogTexts().BtnOK, "确定");
  TStringList lines;
  AssignTranslatedList(DialogTexts().ListCellTypeItems, lines);
  EXPECT_EQ(lines.Count(), 6);  // one entry per cell kind
}

// The dialogs show the file's texts as they were read, not converted a second time.
TEST_F(TranslationTest, TheDialogsShowTheProgramFoldersTexts) {
  // The load comes before either dialog is created, so this covers new dialogs and not ones
  // already open.
  editor->LoadTranslation(std::string(KX_SOURCE_DIR) + "/data/Chinese.ini");
  TFChart chart(nullptr);
  chart.IsNew = true;
  chart.Show();
  EXPECT_EQ(chart.GetCaption(), "图表向导");
  EXPECT_EQ(chart.BtnAdd->GetCaption(), "添加");
  EXPECT_EQ(chart.chartTitle->GetCaption(), "图表标题");
  // The captions, the grid cell and the list items are checked separately, since text that was
  // converted twice would no longer match in the place where it happened.
  EXPECT_EQ(chart.ValueList1->GetCell(0, 0), "数值");
  ASSERT_EQ(chart.ComboChartType->Items().Count(), 2);
  EXPECT_EQ(chart.ComboChartType->Items()[1], "柱状图");
  chart.Hide();
  TFHttp link(nullptr);
  link.Show();
  EXPECT_EQ(link.Button1->GetCaption(), "确定");
  link.Hide();
}

}  // namespace
}  // namespace kx
