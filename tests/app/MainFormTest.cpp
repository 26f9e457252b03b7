// The main window driven headless: the library loaded into the tree at show time, the folder view,
// contracts opened in the editor and stored back when the selection moves, the search page, and
// writing the library at close (with its refusals and the retry when writing fails).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Gbk.h"
#include "../support/TempDir.h"
#include "../support/ZipFile.h"
#include "ContractFixture.h"
#include "app/MainForm.h"
#include "app/dialogs/LibraryNotWritten.h"
#include "app/Startup.h"
#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/Converter.h"
#include "editor/exchange/DocString.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/HttpText.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

using test::Gbk;
using namespace std::string_literals;

// A main window that records the translation file it hands over.
class TRecordingFHTMB : public TFHTMB {
 public:
  explicit TRecordingFHTMB(TComponent* owner) : TFHTMB(owner) {}
  std::vector<std::string> Translations;
  void LoadTranslation(const std::string& fileName) override { Translations.push_back(fileName); }
};

struct TRecordDef {
  const char* Caption;
  Integer Level;
  Integer Kind;
  std::string Content;
};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    services = &InstallRecordingServices();
    services->Dialogs.Calls.clear();
    services->Dialogs.MessageAnswers.clear();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    SetAppPath(dir.Path());
    contractA = Contract("劳动合同第一条");
    contractB = Contract("买卖合同第一条");
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    ::chmod(LibraryPath().c_str(), 0644);
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }

  static std::string Contract(const std::string& utf8) { return test::OneParagraphContract(utf8); }

  std::string LibraryPath() const { return dir / "ZeDodo.zlk"; }

  std::string WriteLibrary(const std::vector<TRecordDef>& defs) {
    std::string bytes;
    for (const TRecordDef& d : defs)
      bytes += MakeLibraryRecord(Gbk(d.Caption), d.Level, d.Kind, d.Content) + "\r\n";
    WriteAll(LibraryPath(), bytes);
    return bytes;
  }

  // 0 folder; 1, 2 contracts; 3 an empty contract; 4 a contract whose content is no document;
  // 5 a folder of five direct children, one of them with a child; 12 a folder without children.
  std::string WriteStandardLibrary() {
    return WriteLibrary({{"合同范本", 0, 0, ""},
                         {"劳动合同", 1, 1, contractA},
                         {"买卖合同", 1, 1, contractB},
                         {"空合同", 1, 1, ""},
                         {"坏合同", 1, 1, "not a document string"},
                         {"工程", 0, 0, ""},
                         {"甲合同", 1, 1, ""},
                         {"乙目录", 1, 0, ""},
                         {"乙一合同", 2, 1, ""},
                         {"丙合同", 1, 1, ""},
                         {"丁合同", 1, 1, ""},
                         {"戊合同", 1, 1, ""},
                         {"空目录", 0, 0, ""}});
  }

  void ShowForm() {
    form = CreateForm<TRecordingFHTMB>(nullptr);
    form->Show();
  }

  std::string DocText() {
    std::string s;
    for (Integer i = 0; i < form->Rich->GetItemCount(); ++i) {
      const AnsiString& text = form->Rich->GetValue()->GetItemText(i);
      s += (form->Rich->GetValue()->GetItem(i)->IsUnicode() ? WideToUtf8(RawToWideString(text))
                                                            : AnsiToUtf8(text, 936)) +
           "|";
    }
    return s;
  }

  // An edit as typing would leave it: one more paragraph, the document marked modified.
  void Type(const std::string& utf8) {
    TCusDocElement* item = CreateDocItem(0, form->Rich->GetValue());
    item->ParaNo = 0;
    form->Rich->GetValue()->AppendItem(Gbk(utf8), item);
    form->Rich->FormatTail();
    form->Rich->SetModified(true);
    form->Rich->OnChange(form->Rich);  // the editor reports the change
  }

  std::string RecordContent(Integer i) { return GetRecordContent(TemplateLibrary().GetRecord(i)); }
  // A record's content in the library file on disk (a library with a contract that does not
  // decode is read whole all the same).
  std::string StoredContent(Integer i) {
    TTemplateLibrary stored;
    try {
      stored.LoadLibraryFile(LibraryPath());
    } catch (const ELibraryError&) {
    }
    return GetRecordContent(stored.GetRecord(i));
  }
  // A library whose contracts all open: 0 folder; 1, 2 contracts.
  std::string WriteSoundLibrary() {
    return WriteLibrary({{"合同范本", 0, 0, ""}, {"劳动合同", 1, 1, contractA}, {"买卖合同", 1, 1, contractB}});
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& c : services->Dialogs.Calls) texts.push_back(c.Text);
    return texts;
  }

  // A folder disables every tool-bar control; a contract enables them, the table bar's buttons
  // then following the caret (outside a table the format bar shows it).
  bool ToolBarsEnabled(bool want) {
    const auto bars = want ? std::vector<TToolBar*>{form->BarFont}
                           : std::vector<TToolBar*>{form->BarSaveFile, form->BarCell, form->BarFont};
    for (TToolBar* bar : bars)
      for (Integer i = 0; i < bar->ControlCount(); ++i)
        if (bar->Controls(i)->GetEnabled() != want) return false;
    return true;
  }

  TempDir dir;
  TRecordingServices* services = nullptr;
  TRecordingFHTMB* form = nullptr;
  std::string contractA, contractB;
};

TEST_F(MainFormTest, ShowingLoadsTheTreeAndOpensTheSecondNode) {
  WriteStandardLibrary();
  ShowForm();
  EXPECT_EQ(form->GetName(), "FHTMB");
  EXPECT_EQ(form->GetCaption(), "合同模板");
  EXPECT_EQ(form->GetWindowState(), wsMaximized);
  TTreeNodes& items = form->TreeMB->Items();
  ASSERT_EQ(items.Count(), 13);
  EXPECT_EQ(items.Item(0)->Text, "合同范本");
  EXPECT_EQ(items.Item(8)->Text, "乙一合同");
  EXPECT_EQ(items.Item(8)->Level(), 2);
  EXPECT_EQ(items.Item(12)->Level(), 0);

  EXPECT_EQ(form->TreeMB->GetSelected(), items.Item(1));
  EXPECT_EQ(form->CurrentNodeIndex, 1);
  EXPECT_EQ(form->PageControl1->GetActivePageIndex(), 1);
  EXPECT_FALSE(form->PageControl1->Pages(0)->GetTabVisible());
  EXPECT_FALSE(form->PageControl1->Pages(1)->GetTabVisible());
  EXPECT_TRUE(form->Rich->GetVisible());
  EXPECT_TRUE(form->Rich->GetEnabled());
  EXPECT_EQ(DocText(), "劳动合同第一条|");
  EXPECT_EQ(form->TabSheet2->GetCaption(), "劳动合同");
  EXPECT_TRUE(ToolBarsEnabled(true));
  EXPECT_TRUE(form->Rich->GetShowPageMargin());
  EXPECT_EQ(form->Translations, std::vector<std::string>{dir / "Chinese.ini"});
  // The contract whose content is no document is named at the load, in the person's language;
  // the library opens as a sound one after the message.
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("合同“坏合同”（第 5 条记录）已损坏，无法打开"), std::string::npos)
      << MessageTexts()[0];

  // An empty contract opens as an empty document: the editor gives it its one empty item.
  form->SelectNode(3);
  EXPECT_EQ(form->PageControl1->GetActivePageIndex(), 1);
  EXPECT_EQ(DocText(), "|");
  EXPECT_TRUE(form->ShownRecord().IsValid());
}

TEST_F(MainFormTest, TheWindowCarriesItsPagesBarsAndStatusPanels) {
  WriteStandardLibrary();
  ShowForm();
  EXPECT_EQ(form->TabSheet4->GetCaption(), "合同模板");
  EXPECT_EQ(form->TabSheet5->GetCaption(), "搜索合同名称");
  EXPECT_EQ(form->BarSaveFile->GetCaption(), "常用");
  EXPECT_EQ(form->BarCell->GetCaption(), "表格");
  EXPECT_EQ(form->BarFont->GetCaption(), "格式");
  EXPECT_EQ(form->Edit1->GetWidth(), 0);
  ASSERT_EQ(form->StatusBar1->PanelCount(), 6);
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_EQ(form->StatusBar1->Panel(i).Width, 70);
    EXPECT_EQ(form->StatusBar1->Panel(i).Style, psText);
  }
  EXPECT_EQ(form->StatusBar1->Panel(5).Width, 100);
  EXPECT_EQ(form->StatusBar1->Panel(5).Style, psOwnerDraw);
  auto item = [&](const char* name) { return static_cast<TMenuItem*>(form->FindComponent(name)); };
  EXPECT_EQ(item("mUndo")->GetShortCut(), TShortCut(scCtrl | 'Z'));
  EXPECT_EQ(item("mColWidth")->GetShortCut(), TShortCut(VK_F11));
  EXPECT_FALSE(item("mPrint")->GetEnabled());
  EXPECT_EQ(item("mExit")->GetCaption(), "退出");
  EXPECT_EQ(form->ComFontSize->Items().IndexOf("五号"), 27);
  EXPECT_EQ(form->ComFontSize->GetText(), "10");  // the size at the caret of the opened contract
  EXPECT_EQ(static_cast<TToolButton*>(form->FindComponent("BtnRedo"))->GetHint(), "反撤消");
}

TEST_F(MainFormTest, AFolderShowsItsDirectChildrenInTwoColumns) {
  WriteStandardLibrary();
  ShowForm();
  form->StatusBar1->SetPanelText(0, "1 页");
  form->SelectNode(5);
  EXPECT_EQ(form->PageControl1->GetActivePageIndex(), 0);
  EXPECT_FALSE(form->Rich->GetVisible());
  EXPECT_FALSE(form->Rich->GetEnabled());
  EXPECT_TRUE(ToolBarsEnabled(false));
  EXPECT_FALSE(form->ShownRecord().IsValid());
  const auto& labels = form->FolderLabels();
  ASSERT_EQ(labels.size(), 5u);
  const Integer right = form->ScrollBox1->ClientWidth() / 2 + 20;
  const std::vector<std::string> captions = {"甲合同", "乙目录", "丙合同", "丁合同", "戊合同"};
  const std::vector<Integer> tags = {6, 7, 9, 10, 11};
  const std::vector<Integer> tops = {10, 10, 30, 30, 50};
  for (size_t k = 0; k < labels.size(); ++k) {
    EXPECT_EQ(labels[k]->GetCaption(), captions[k]);
    EXPECT_EQ(labels[k]->GetTag(), tags[k]);
    EXPECT_EQ(labels[k]->GetTop(), tops[k]);
    EXPECT_EQ(labels[k]->GetLeft(), k % 2 == 0 ? 20 : right);
  }
  EXPECT_EQ(form->StatusBar1->Panel(0).Text, "");

  // A name in the folder view opens its node.
  form->Label4Click(labels[1]);
  EXPECT_EQ(form->CurrentNodeIndex, 7);
  EXPECT_EQ(form->FolderLabels().size(), 1u);  // 乙目录 holds 乙一合同
  form->Label4Click(form->FolderLabels()[0]);
  EXPECT_EQ(form->CurrentNodeIndex, 8);
  EXPECT_EQ(form->PageControl1->GetActivePageIndex(), 1);
  EXPECT_TRUE(ToolBarsEnabled(true));

  form->SelectNode(12);
  EXPECT_TRUE(form->FolderLabels().empty());
}

TEST_F(MainFormTest, TheFolderViewDrawsItsDividerAndScrollsByEightUnits) {
  WriteStandardLibrary();
  ShowForm();
  form->SelectNode(5);
  TFolderView* box = form->ScrollBox1;
  box->SetAlign(alNone);
  box->SetBounds(0, 0, 200, 120);
  TMemorySurface target(200, 120, 0xFF000000u);
  TCanvas canvas(&target);
  box->PaintTo(canvas, 0, 0);
  EXPECT_EQ(target.ScanLine(100)[100], 0xFFC0C0C0u);  // the divider at W div 2, below the names
  EXPECT_EQ(target.ScanLine(100)[99], 0xFFFFFFFFu);
  EXPECT_EQ(target.ScanLine(100)[101], 0xFFFFFFFFu);

  box->VertScrollBar.Range = 400;
  box->UpdateScrollBars();
  bool handled = false;
  form->ScrollBox1MouseWheelDown(box, 0, TPoint{0, 0}, handled);
  form->ScrollBox1MouseWheelDown(box, 0, TPoint{0, 0}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(box->VertScrollBar.Position, 16);
  form->ScrollBox1MouseWheelUp(box, 0, TPoint{0, 0}, handled);
  EXPECT_EQ(box->VertScrollBar.Position, 8);
}

TEST_F(MainFormTest, LeavingAnEditedContractStoresItBack) {
  WriteStandardLibrary();
  ShowForm();
  Type("补充条款");
  EXPECT_TRUE(form->LibraryModified);
  form->SelectNode(2);
  EXPECT_NE(RecordContent(1), contractA);
  EXPECT_FALSE(form->Rich->GetModified());
  EXPECT_EQ(RecordContent(2), contractB);  // opening a contract stores nothing
  form->SelectNode(1);
  EXPECT_EQ(DocText(), "劳动合同第一条|补充条款|");

  // Leaving an unchanged contract leaves its record as it is.
  const std::string stored = RecordContent(1);
  form->SelectNode(5);
  EXPECT_EQ(RecordContent(1), stored);

  // A read-only document is never stored back, even when it was changed before.
  form->SelectNode(2);
  Type("只读前的修改");
  form->Rich->ChangeReadOnly(true);
  form->SelectNode(1);
  EXPECT_EQ(RecordContent(2), contractB);
  form->Rich->ChangeReadOnly(false);

  // Leaving a folder stores nothing either.
  form->SelectNode(0);
  form->Rich->SetModified(true);
  form->SelectNode(1);
  EXPECT_EQ(RecordContent(0), "");
}

// A document string that holds the end-of-record marker cannot be stored in the library: the
// selection stays on the contract, so the edits stay in the editor, and the record is unchanged.
TEST_F(MainFormTest, ADocumentTheLibraryCannotHoldKeepsTheSelection) {
  WriteStandardLibrary();
  ShowForm();
  // Bytes that do not compress are copied into the document string as they are, marker and all.
  std::string noise;
  uint32_t seed = 12345;
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char b = char((seed >> 16) & 0xFF);
    if (b != 0 && b != '\r' && b != '\n') noise += b;
  }
  const std::string withMarker = noise.substr(0, 20000) + "nsetu" + noise.substr(20000);
  services->Dialogs.Calls.clear();
  TCusDocElement* item = CreateDocItem(0, form->Rich->GetValue());
  item->ParaNo = 0;
  form->Rich->GetValue()->AppendItem(withMarker, item);
  form->Rich->FormatTail();
  ASSERT_NE(form->Rich->SaveToString().find("nsetu"), std::string::npos);
  form->Rich->SetModified(true);
  form->SelectNode(2);
  EXPECT_EQ(services->Dialogs.Calls.size(), 1u);
  EXPECT_EQ(form->CurrentNodeIndex, 1);
  EXPECT_EQ(form->TreeMB->GetSelected(), form->TreeMB->Items().Item(1));
  EXPECT_EQ(RecordContent(1), contractA);
  EXPECT_TRUE(form->Rich->GetModified());
}

TEST_F(MainFormTest, AContractThatFailsToLoadIsNeverWrittenWithAnotherDocument) {
  WriteStandardLibrary();
  ShowForm();
  services->Dialogs.Calls.clear();
  const std::string bad = RecordContent(4);
  form->SelectNode(4);
  ASSERT_EQ(services->Dialogs.Calls.size(), 1u);  // the load error is shown
  EXPECT_EQ(form->CurrentNodeIndex, 4);
  EXPECT_FALSE(form->ShownRecord().IsValid());
  // The editor still holds the first contract; an edit of it is not stored into record 4, nor
  // into record 1, whether the selection moves or the window closes.
  Type("误写");
  form->SelectNode(2);
  EXPECT_EQ(RecordContent(4), bad);
  EXPECT_EQ(RecordContent(1), contractA);
  form->SelectNode(4);
  Type("误写");
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  EXPECT_EQ(StoredContent(4), bad);
  EXPECT_EQ(StoredContent(1), contractA);
}

// The close writes the library when it holds an edit; its first write takes the backup. A
// contract that does not decode (坏合同) stays in the library as it was read; the backup of the
// time before it broke is set aside under a name of its own, the close says so, and the backup
// follows the library.
TEST_F(MainFormTest, ClosingWritesTheLibraryAndSetsTheLastGoodBackupAside) {
  const std::string original = WriteStandardLibrary();
  std::string good = original;
  const std::string broken = "not a document string";
  good.replace(good.find(broken), broken.size(), contractB);
  WriteAll(dir / "ZeDodo.mbb", good);
  ShowForm();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("最后一次修改约一分钟后"), std::string::npos) << MessageTexts()[0];
  // Nothing changed: the close writes nothing and leaves the backup.
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  EXPECT_EQ(ReadAll(LibraryPath()), original);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), good);
  EXPECT_EQ(MessageTexts().size(), 1u);

  // An edit of the open contract goes into the file at close: the first write sets the backup
  // aside and takes the file as it was read, the damaged contract byte for byte.
  Type("第二条");
  const std::string doc = form->Rich->SaveToString();
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  EXPECT_EQ(StoredContent(1), doc);
  EXPECT_EQ(StoredContent(4), broken);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
  const std::string setAside = dir / "ZeDodo(合同损坏前的备份).mbb";
  EXPECT_EQ(ReadAll(setAside), good);
  ASSERT_EQ(MessageTexts().size(), 2u);
  EXPECT_NE(MessageTexts()[1].find("合同“坏合同”（第 5 条记录）已损坏"), std::string::npos) << MessageTexts()[1];
  EXPECT_NE(MessageTexts()[1].find("另存为“" + setAside + "”"), std::string::npos) << MessageTexts()[1];

  // The next edit goes into the file; the backup stays.
  Type("第三条");
  const std::string again = form->Rich->SaveToString();
  form->FormClose(form, action);
  EXPECT_EQ(StoredContent(1), again);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
  EXPECT_EQ(ReadAll(setAside), good);
}

// A backup that cannot be written beside a library that lost contracts: the writes of the
// session (the minute's, leaving a contract) fail, the failure is said once, and nothing is set
// aside; once the backup can be written, the next write sets it aside once, and the close says so.
TEST_F(MainFormTest, AReadOnlyBackupIsNotSetAsideAtEveryRetry) {
  const std::string full = WriteLibrary({{"合同范本", 0, 0, ""},
                                         {"劳动合同", 1, 1, contractA},
                                         {"买卖合同", 1, 1, contractB},
                                         {"租赁合同", 1, 1, contractB}});
  const std::string backup = dir / "ZeDodo.mbb";
  WriteAll(backup, full);
  ::chmod(backup.c_str(), 0444);
  const std::string lost = WriteSoundLibrary();
  auto files = [&] {
    return std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator());
  };
  ShowForm();
  ASSERT_TRUE(MessageTexts().empty());
  for (const char* edit : {"第二条", "第三条"}) {
    Type(edit);
    form->LibraryTimer->Timer();
  }
  form->SelectNode(2);
  Type("乙的修改");
  form->SelectNode(1);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("备份文件“" + backup + "”无法写入，它是只读文件。"), std::string::npos)
      << MessageTexts()[0];
  EXPECT_EQ(ReadAll(LibraryPath()), lost);
  EXPECT_EQ(files(), 2);
  ::chmod(backup.c_str(), 0644);
  Type("第四条");
  form->LibraryTimer->Timer();
  const std::string setAside = dir / "ZeDodo(丢失合同前的备份).mbb";
  EXPECT_EQ(ReadAll(setAside), full);
  EXPECT_EQ(ReadAll(backup), lost);
  EXPECT_EQ(StoredContent(1), form->Rich->SaveToString());
  EXPECT_EQ(files(), 3);
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  ASSERT_EQ(MessageTexts().size(), 2u);
  EXPECT_NE(MessageTexts()[1].find("另存为“" + setAside + "”"), std::string::npos) << MessageTexts()[1];
  EXPECT_EQ(files(), 3);
}

// Libraries that do not load completely: the error is shown, the start-up ends there (the
// translation file is not handed over), and the close loses nothing: a library that could not be read is not written, a
// damaged one goes back with every record as it was read, one whose records cannot all be told
// apart goes to a new file beside it; the last good backup stays.
TEST_F(MainFormTest, ALibraryThatFailedToLoadLosesNothingAtClose) {
  struct Case {
    const char* Name;
    std::string Bytes;  // "missing": no file at all
    Integer Nodes;
    std::string Beside;  // what the new file beside the library holds, when one is written
  };
  const std::string good = MakeLibraryRecord(Gbk("目录"), 0, 0, "") + "\r\n" +
                           MakeLibraryRecord(Gbk("合同"), 1, 1, "") + "\r\n";
  const std::vector<Case> cases = {
      {"missing", "", 0, ""},
      {"empty", ReadAll(std::string(KX_TEST_DATA) + "/app/ZeDodo-empty.zlk"), 0, ""},
      {"damaged level", good + "nqxV3" + Gbk("坏") + "nolevx;1noinfntextnsetu\r\n", 2, ""},
      // Three levels deeper than the record before it: no parent, a damaged record.
      {"level jump", good + MakeLibraryRecord(Gbk("深层合同"), 4, 1, "") + "\r\n", 2, ""},
      {"no library", "plain text, not a library", 0, ""},
      {"damaged head", "\x01\x02" + good, 2, good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ::unlink(LibraryPath().c_str());
    ::unlink((dir / "ZeDodo(恢复).zlk").c_str());
    WriteAll(dir / "ZeDodo.mbb", "the last good backup");
    if (c.Name != std::string("missing")) WriteAll(LibraryPath(), c.Bytes);
    services->Dialogs.Calls.clear();
    ShowForm();
    ASSERT_EQ(services->Dialogs.Calls.size(), 1u);
    if (!c.Beside.empty()) {
      EXPECT_NE(services->Dialogs.Calls[0].Text.find("ZeDodo(恢复).zlk"), std::string::npos)
          << services->Dialogs.Calls[0].Text;
    }
    EXPECT_EQ(form->TreeMB->Items().Count(), c.Nodes);
    EXPECT_EQ(form->TreeMB->GetSelected(), nullptr);
    EXPECT_EQ(form->PageControl1->GetActivePageIndex(), 0);
    // No contract is shown: no command reaches the hidden editor.
    EXPECT_FALSE(form->Rich->GetEnabled());
    EXPECT_TRUE(ToolBarsEnabled(false));
    EXPECT_TRUE(form->Translations.empty());
    TCloseAction action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caHide);
    if (c.Name == std::string("missing"))
      EXPECT_FALSE(FileExists(LibraryPath()));
    else
      EXPECT_EQ(ReadAll(LibraryPath()), c.Bytes);
    EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
    if (c.Beside.empty()) {
      EXPECT_FALSE(FileExists(dir / "ZeDodo(恢复).zlk"));
    } else {
      // The close says where the library went.
      EXPECT_EQ(ReadAll(dir / "ZeDodo(恢复).zlk"), c.Beside);
      ASSERT_EQ(services->Dialogs.Calls.size(), 2u);
      EXPECT_NE(services->Dialogs.Calls[1].Text.find(dir / "ZeDodo(恢复).zlk"), std::string::npos)
          << services->Dialogs.Calls[1].Text;
    }
    delete form;
    form = nullptr;
  }
}

// A damaged record late in the library: the contract before it is edited, the window closes,
// and a new window finds the edit while the damaged record is still there byte for byte.
TEST_F(MainFormTest, EditsBeforeADamagedRecordSurviveTheClose) {
  const std::string damaged = "nqxV3" + Gbk("坏合同") + "nolev1;1noinfntext" +
                              std::string("\x78\x9c\0\x01\r\n", 6);
  const std::string after = MakeLibraryRecord(Gbk("后合同"), 1, 1, contractB) + "\r\n";
  WriteAll(LibraryPath(), MakeLibraryRecord(Gbk("合同范本"), 0, 0, "") + "\r\n" +
                              MakeLibraryRecord(Gbk("劳动合同"), 1, 1, contractA) + "\r\n" +
                              damaged + after);
  WriteAll(dir / "ZeDodo.mbb", "the last good backup");
  ShowForm();
  ASSERT_EQ(services->Dialogs.Calls.size(), 1u);
  EXPECT_NE(services->Dialogs.Calls[0].Text.find("按原样写回"), std::string::npos)
      << services->Dialogs.Calls[0].Text;
  ASSERT_EQ(form->TreeMB->Items().Count(), 2);
  form->SelectNode(1);
  Type("第二条");
  const std::string edited = DocText();
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  delete form;
  form = nullptr;

  const std::string written = ReadAll(LibraryPath());
  EXPECT_NE(written.find(damaged + after), std::string::npos);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
  ShowForm();
  form->SelectNode(1);
  EXPECT_EQ(DocText(), edited);
  EXPECT_NE(edited.find("第二条"), std::string::npos);
}

// The translation file of the program folder reaches the editor after the library has loaded;
// a library that cannot be read ends the start-up before it, and a missing translation file is
// reported and the program goes on.
TEST_F(MainFormTest, TheTranslationFileLoadsAfterTheLibrary) {
  WriteAll(dir / "Chinese.ini", ReadAll(std::string(KX_SOURCE_DIR) + "/data/Chinese.ini"));
  auto start = [&] {
    SharedSettings().TranslationsLoaded = false;
    services->Dialogs.Calls.clear();
    auto* real = CreateForm<TFHTMB>(nullptr);
    real->Show();
    delete real;
  };
  WriteSoundLibrary();
  start();
  EXPECT_TRUE(services->Dialogs.Calls.empty());
  EXPECT_TRUE(SharedSettings().TranslationsLoaded);
  // The program folder's file is GBK; a dialog shows its texts as they read.
  {
    TFHttp link(nullptr);
    link.Show();
    EXPECT_EQ(link.GetCaption(), "设置超链接");
    EXPECT_EQ(link.LabelShow->GetCaption(), "显示文字");
    EXPECT_EQ(link.Button1->GetCaption(), "确定");
    link.Hide();
  }

  WriteAll(LibraryPath(), "not a library");
  start();
  EXPECT_EQ(services->Dialogs.Calls.size(), 1u);  // the library's error only
  EXPECT_FALSE(SharedSettings().TranslationsLoaded);

  WriteSoundLibrary();
  ::unlink((dir / "Chinese.ini").c_str());
  start();
  ASSERT_EQ(services->Dialogs.Calls.size(), 1u);
  EXPECT_NE(services->Dialogs.Calls[0].Text.find("Chinese.ini"), std::string::npos);
  EXPECT_FALSE(SharedSettings().TranslationsLoaded);
}

// A library that cannot be written (a read-only file, a folder where the backup goes): a close
// with nothing changed since the library was read goes ahead without writing; with changes the
// person is told why and chooses. "返回" keeps the window open with the edit (every later close
// asks again); "另存为..." writes the library to the file named in the save dialog (whose Cancel
// brings the question back) and closes; "不保存，退出" closes without writing. Once the cause is
// gone the close writes the library.
TEST_F(MainFormTest, ALibraryThatCannotBeWrittenAsksAtTheCloseWhatToDo) {
  const std::string backup = dir / "ZeDodo.mbb";
  struct Case {
    const char* Name;
    std::function<void()> Block, Unblock;
    std::string Reason;
  };
  const Case cases[] = {
      {"a read-only library file", [&] { ::chmod(LibraryPath().c_str(), 0444); },
       [&] { ::chmod(LibraryPath().c_str(), 0644); }, "合同模板库“" + LibraryPath() + "”无法写入：它是只读文件。"},
      {"a folder named as the backup", [&] { std::filesystem::create_directory(backup); },
       [&] { std::filesystem::remove(backup); },
       "备份文件“" + backup + "”无法写入，这个名称被一个文件夹占用了。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(backup);
    const std::string original = WriteStandardLibrary();
    c.Block();
    ShowForm();
    services->Dialogs.Calls.clear();
    TCloseAction action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caHide) << "nothing changed: nothing to write";
    EXPECT_TRUE(services->Dialogs.Calls.empty());
    EXPECT_EQ(ReadAll(LibraryPath()), original);

    Type("第二条");
    const std::string edited = DocText();
    const std::string doc = form->Rich->SaveToString();
    std::vector<std::string> asked;
    auto answer = [&](TModalResult result) {
      services->Dialogs.ModalScripts.push_back([&asked, result](TForm& f) {
        asked.push_back(dynamic_cast<TFLibraryNotWritten&>(f).LabelReason->GetCaption());
        return Integer(result);
      });
    };
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      answer(mrCancel);  // "返回"
      action = caHide;
      form->FormClose(form, action);
      EXPECT_EQ(action, caNone);
      ASSERT_EQ(asked.size(), size_t(attempt));
      EXPECT_NE(asked.back().find(c.Reason), std::string::npos) << asked.back();
      EXPECT_EQ(ReadAll(LibraryPath()), original);
      EXPECT_EQ(DocText(), edited);
      // The timer tries again, without telling what the question told.
      EXPECT_TRUE(form->LibraryTimer->GetEnabled());
      services->Dialogs.Calls.clear();
      form->LibraryTimer->Timer();
      EXPECT_TRUE(services->Dialogs.Calls.empty());
    }

    // "另存为...": the save dialog cancelled brings the question back; then a file is named.
    const std::string copy = dir / "别处/合同模板库.zlk";
    std::filesystem::create_directory(dir / "别处");
    answer(mrYes);
    services->Dialogs.DialogScripts.push_back([](TCommonDialog&) { return false; });
    answer(mrYes);
    services->Dialogs.DialogScripts.push_back([&](TCommonDialog& d) {
      dynamic_cast<TOpenDialog&>(d).FileName = copy;
      return true;
    });
    services->Dialogs.Calls.clear();
    action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caHide);
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(ReadAll(LibraryPath()), original);
    {
      TTemplateLibrary written;
      EXPECT_THROW(written.LoadLibraryFile(copy), ELibraryError);  // 坏合同 as it was read
      EXPECT_EQ(written.Records().size(), TemplateLibrary().Records().size());
      EXPECT_EQ(GetRecordContent(written.GetRecord(1)), doc);
    }
    ASSERT_FALSE(services->Dialogs.Calls.empty());
    EXPECT_NE(services->Dialogs.Calls.back().Text.find("已写到“" + copy + "”"), std::string::npos)
        << services->Dialogs.Calls.back().Text;

    answer(mrNo);  // "不保存，退出"
    action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caHide);
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_EQ(ReadAll(LibraryPath()), original);

    c.Unblock();
    action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caHide);
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_EQ(StoredContent(1), doc);
    EXPECT_EQ(ReadAll(backup), original);
    delete form;
    form = nullptr;
  }
}

// A contract that begins with a site plan opens with the plan open (the caret stands on it); left
// and closed as it was, it is no change: a library file that cannot be written is not asked for.
TEST_F(MainFormTest, AContractLeftAsItWasIsNoChangeToWrite) {
  WriteSoundLibrary();
  ShowForm();
  form->Rich->SetCaretLineColumn(0, 0);
  ASSERT_TRUE(form->Rich->InsertCADDrawing());
  const std::string withPlan = form->Rich->SaveToString();
  delete form;
  form = nullptr;
  const std::string original =
      WriteLibrary({{"合同范本", 0, 0, ""}, {"劳动合同", 1, 1, withPlan}, {"买卖合同", 1, 1, contractB}});
  ::chmod(LibraryPath().c_str(), 0444);
  ShowForm();
  services->Dialogs.Calls.clear();
  ASSERT_NE(form->Rich->GetOpenDrawing(), nullptr);
  form->SelectNode(2);
  form->SelectNode(1);
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  EXPECT_TRUE(services->Dialogs.Calls.empty()) << services->Dialogs.Calls[0].Text;
  EXPECT_EQ(ReadAll(LibraryPath()), original);
}

TEST_F(MainFormTest, TheSearchPageFindsByNameAndByPinyinInitials) {
  WriteLibrary({{"合同范本", 0, 0, ""},
                {"劳动合同", 1, 1, contractA},
                {"ABC合同2", 1, 1, ""},
                {"混凝土砼", 1, 1, ""},
                {"其他", 0, 0, ""}});
  ShowForm();
  form->PageControl2->SelectTab(1);  // shows the search page
  ASSERT_EQ(form->ListBox1->Items().Count(), 5);
  EXPECT_EQ(form->ListBox1->Items()[1], "\t劳动合同");
  EXPECT_EQ(form->SearchIndexMap, (std::vector<Integer>{0, 1, 2, 3, 4}));

  form->Edit2->SetText(" 合同 ");
  ASSERT_EQ(form->ListBox1->Items().Count(), 3);
  EXPECT_EQ(form->ListBox1->Items()[1], "劳动合同");
  EXPECT_EQ(form->SearchIndexMap, (std::vector<Integer>{0, 1, 2}));

  // Initial-letter mode: the key is cleared, lower case finds, upper case does not.
  form->CheckBox2->SetChecked(true);
  EXPECT_FALSE(form->CheckBox1->GetChecked());
  EXPECT_EQ(form->Edit2->GetText(), "");
  EXPECT_EQ(form->ListBox1->Items().Count(), 5);
  form->Edit2->SetText("ld");
  EXPECT_EQ(form->SearchIndexMap, (std::vector<Integer>{1}));
  form->Edit2->SetText("LD");
  EXPECT_TRUE(form->SearchIndexMap.empty());
  form->Edit2->SetText("hntt");
  EXPECT_EQ(form->SearchIndexMap, (std::vector<Integer>{3}));
  form->Edit2->SetText("ht");
  EXPECT_EQ(form->SearchIndexMap, (std::vector<Integer>{0, 1, 2}));

  // Locating a line selects its node and shows the tree; no line selected does nothing.
  form->ListBox1->SetItemIndex(-1);
  form->BtnLocateClick(form->BtnLocate);
  EXPECT_EQ(form->CurrentNodeIndex, 1);
  form->ListBox1->SetItemIndex(2);
  form->ListBox1DblClick(form->ListBox1);
  EXPECT_EQ(form->CurrentNodeIndex, 2);
  EXPECT_EQ(form->PageControl2->GetActivePageIndex(), 0);
  // Enter on a line locates it too.
  form->PageControl2->SelectTab(1);
  form->Edit2->SetText("ht");
  form->ListBox1->SetItemIndex(1);
  form->ListBox1->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(form->CurrentNodeIndex, 1);
  EXPECT_EQ(form->PageControl2->GetActivePageIndex(), 0);

  // Back to name mode with the key cleared: every line again.
  form->CheckBox1->SetChecked(true);
  EXPECT_FALSE(form->CheckBox2->GetChecked());
  EXPECT_EQ(form->ListBox1->Items().Count(), 5);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The file dialog's answer: the file and the chosen file type (counted from 1).
std::function<bool(TCommonDialog&)> Choose(const std::string& file, Integer type) {
  return [file, type](TCommonDialog& d) {
    auto& dialog = static_cast<TOpenDialog&>(d);
    dialog.FileName = file;
    dialog.FilterIndex = type;
    return true;
  };
}

TEST_F(MainFormTest, ImportingATextFileReplacesOrAddsAndIsStoredBack) {
  WriteStandardLibrary();
  ShowForm();
  WriteAll(dir / "a.txt", Gbk("导入的文字"));
  SetOfficeConverterProgram("/nonexistent/soffice");
  // Without a converter the dialog offers RTF, Excel and text and says what is missing.
  services->Dialogs.DialogScripts.push_back([](TCommonDialog& d) {
    auto& dialog = static_cast<TOpenDialog&>(d);
    EXPECT_EQ(dialog.Filter, "Rtf 文件(*.rtf)|*.rtf|Excel 文件(*.xls)|*.xls|Text 文件(*.txt)|*.txt");
    EXPECT_NE(dialog.Title.find(MissingConverterText()), std::string::npos);
    EXPECT_EQ(dialog.DefaultExt, "rtf");
    dialog.FileName = "";
    return false;
  });
  form->ImportFile(false);
  EXPECT_TRUE(form->LibraryModified);  // also when cancelled
  EXPECT_EQ(DocText(), "劳动合同第一条|");

  services->Dialogs.DialogScripts.push_back(Choose(dir / "a.txt", 3));
  form->ImportFile1Click(nullptr);
  EXPECT_EQ(DocText(), "导入的文字|");
  form->Rich->SetSelectionBounds(0, 1, 0, 1);
  services->Dialogs.DialogScripts.push_back(Choose(dir / "a.txt", 3));
  form->mInsertFileClick(nullptr);
  EXPECT_EQ(DocText(), "导入的文字导入的文字|");
  form->SelectNode(2);
  form->SelectNode(1);
  EXPECT_EQ(DocText(), "导入的文字导入的文字|");
  SetOfficeConverterProgram("/usr/bin/soffice");

  // A file that cannot be read is reported and the contract stays.
  services->Dialogs.Calls.clear();
  services->Dialogs.DialogScripts.push_back(Choose(dir / "none.rtf", 1));
  form->ImportFile(false);
  EXPECT_EQ(DocText(), "导入的文字导入的文字|");
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_NE(MessageTexts().back().find("none.rtf"), std::string::npos);

  // The file's own extension picks its reader, whichever type is chosen: a UTF-8 text file with
  // the first type, and undone in one step.
  WriteAll(dir / "u8.txt", "甲方：张三");
  services->Dialogs.DialogScripts.push_back(Choose(dir / "u8.txt", 1));
  form->ImportFile(false);
  EXPECT_EQ(DocText(), "甲方：张三|");
  form->Rich->Undo();
  EXPECT_EQ(DocText(), "导入的文字导入的文字|");
}

// The library reaches the disk while the program runs: a minute after the last edit of the open
// contract (the timer starts again with every edit) and when the person leaves an edited
// contract, by another node or by a file imported over it. The backup is the library as it was
// at the start, however often it is written. A write that fails is said once; the edits stay,
// and a later write puts them on the disk.
TEST_F(MainFormTest, EditsReachTheDiskWhenAContractIsLeftAndAMinuteAfterTheLastEdit) {
  const std::string original = WriteSoundLibrary();
  ShowForm();
  EXPECT_FALSE(form->LibraryTimer->GetEnabled());
  Type("第二条");
  EXPECT_TRUE(form->LibraryTimer->GetEnabled());
  EXPECT_EQ(form->LibraryTimer->GetInterval(), 60000u);
  EXPECT_EQ(ReadAll(LibraryPath()), original);  // not on the typing path
  std::string doc = form->Rich->SaveToString();
  form->LibraryTimer->Timer();
  EXPECT_FALSE(form->LibraryTimer->GetEnabled());
  EXPECT_FALSE(form->Rich->GetModified());
  EXPECT_EQ(StoredContent(1), doc);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);

  // Leaving an edited contract writes it; the backup stays the library of the start.
  Type("第三条");
  doc = form->Rich->SaveToString();
  form->SelectNode(2);
  EXPECT_FALSE(form->LibraryTimer->GetEnabled());
  EXPECT_EQ(StoredContent(1), doc);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);

  // A file imported over an edited contract: the edits reach the disk before they are replaced,
  // and the imported document is written a minute later.
  Type("乙的修改");
  doc = form->Rich->SaveToString();
  WriteAll(dir / "a.txt", Gbk("导入的文字"));
  services->Dialogs.DialogScripts.push_back(Choose(dir / "a.txt", 3));
  form->ImportFile1Click(nullptr);
  EXPECT_EQ(DocText(), "导入的文字|");
  EXPECT_EQ(StoredContent(2), doc);
  EXPECT_TRUE(form->LibraryTimer->GetEnabled());
  form->LibraryTimer->Timer();
  EXPECT_EQ(StoredContent(2), form->Rich->SaveToString());

  // The file cannot be written: said once, the edits kept, the timer tries again.
  services->Dialogs.Calls.clear();
  const std::string before = ReadAll(LibraryPath());
  ::chmod(LibraryPath().c_str(), 0444);
  for (const char* edit : {"第四条", "第五条"}) {
    Type(edit);
    form->LibraryTimer->Timer();
    EXPECT_TRUE(form->LibraryTimer->GetEnabled());
  }
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].find("合同模板库“" + LibraryPath() + "”无法写入：它是只读文件。\n\n修改保留在程序中"), 0u)
      << MessageTexts()[0];
  EXPECT_EQ(ReadAll(LibraryPath()), before);
  doc = form->Rich->SaveToString();
  EXPECT_EQ(RecordContent(2), doc);
  ::chmod(LibraryPath().c_str(), 0644);
  form->LibraryTimer->Timer();
  EXPECT_EQ(StoredContent(2), doc);
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), original);
}

// "文档只读" pressed on an edited contract stores the edits first (the timer writes them); a
// read-only document is stored no more: what changes in it after is neither stored when it is left
// nor at the close.
TEST_F(MainFormTest, AContractMadeReadOnlyKeepsTheEditsMadeBeforeAndNoneAfter) {
  WriteSoundLibrary();
  ShowForm();
  TToolButton* readOnly = form->ButtonNamed("BtnDocReadOnly");
  Type("第二条");
  const std::string edited = form->Rich->SaveToString();
  readOnly->Press();
  ASSERT_TRUE(readOnly->GetDown());
  EXPECT_TRUE(form->Rich->IsReadOnly());
  EXPECT_EQ(RecordContent(1), edited);
  EXPECT_TRUE(form->LibraryTimer->GetEnabled());
  form->LibraryTimer->Timer();
  EXPECT_EQ(StoredContent(1), edited);

  Type("第三条");  // as a change would mark a read-only document
  form->SelectNode(2);
  form->SelectNode(1);
  EXPECT_EQ(StoredContent(1), edited);
  Type("第四条");
  TCloseAction action = caFree;
  form->FormClose(form, action);
  EXPECT_EQ(StoredContent(1), edited);
}

// A library cut just after a record's end marker is read whole: after the message it opens as a
// sound library does (node 1 opened, the translation file handed over), and its close keeps the
// backup.
TEST_F(MainFormTest, ACutLibraryOpensAsASoundOneAfterItsMessage) {
  const std::string whole = WriteSoundLibrary();
  WriteAll(LibraryPath(), whole.substr(0, whole.size() - 2));
  WriteAll(dir / "ZeDodo.mbb", "the last good backup");
  ShowForm();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("截断"), std::string::npos) << MessageTexts()[0];
  EXPECT_EQ(form->TreeMB->GetSelected(), form->TreeMB->Items().Item(1));
  EXPECT_EQ(DocText(), "劳动合同第一条|");
  EXPECT_TRUE(form->Rich->GetEnabled());
  EXPECT_TRUE(ToolBarsEnabled(true));
  EXPECT_EQ(form->Translations, std::vector<std::string>{dir / "Chinese.ini"});
  Type("第二条");
  form->SelectNode(2);
  TCloseAction action = caHide;
  form->FormClose(form, action);
  EXPECT_EQ(action, caHide);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), "the last good backup");
  EXPECT_NE(StoredContent(1), contractA);
  EXPECT_EQ(ReadAll(LibraryPath()).substr(ReadAll(LibraryPath()).size() - 7), "nsetu\r\n");
}

// While a converter runs, the pointer is busy and the status bar names the file and the time the
// conversion has taken (the converter tells no percent); afterwards both are as before, the
// contract holds the document and the person learns what the import showed otherwise.
TEST_F(MainFormTest, AConversionShowsABusyPointerAndItsTime) {
  WriteStandardLibrary();
  ShowForm();
  WriteAll(dir / "合同.docx", test::MinimalDocx());
  SetOfficeConverterProgram("/bin/true");  // installed, never run: the recording runner answers
  TRecordingProcessService runner;
  std::vector<std::string> shown;
  std::vector<TCursor> pointers;
  runner.Script = [&](const TProcessRequest& r) {
    for (int tick = 0; tick < 2; ++tick) {
      if (r.WhileWaiting) r.WhileWaiting();
      shown.push_back(form->StatusBar1->GetSimplePanel() ? form->StatusBar1->GetSimpleText() : "");
      pointers.push_back(Screen().GetCursor());
    }
    // The document's text stands in a text box, beside a drawing.
    WriteAll(*(std::find(r.Args.begin(), r.Args.end(), "--outdir") + 1) + "/input.rtf",
             "{\\rtf1\\ansi\\pard{\\shp{\\*\\shpinst{\\shptxt converted}}}"
             "{\\shp{\\*\\shpinst\\shpleft0}}\\par}");
    TProcessResult result;
    result.Started = true;
    result.ExitCode = 0;
    return result;
  };
  InstallProcessService(&runner);
  services->Dialogs.DialogScripts.push_back(Choose(dir / "合同.docx", 1));
  form->ImportFile(false);
  InstallProcessService(nullptr);
  SetOfficeConverterProgram("/usr/bin/soffice");
  ASSERT_EQ(shown.size(), 2u);
  for (const std::string& s : shown) {
    EXPECT_EQ(s.rfind("正在转换 合同.docx（", 0), 0u) << s;
    EXPECT_NE(s.find(" 秒）"), std::string::npos) << s;
    EXPECT_EQ(s.find('%'), std::string::npos) << s;
  }
  EXPECT_EQ(pointers, (std::vector<TCursor>{crHourGlass, crHourGlass}));
  EXPECT_FALSE(form->StatusBar1->GetSimplePanel());
  EXPECT_EQ(Screen().GetCursor(), crDefault);
  EXPECT_EQ(DocText().rfind("converted", 0), 0u) << DocText();
  ASSERT_FALSE(services->Dialogs.Calls.empty());
  EXPECT_EQ(services->Dialogs.Calls.back().Caption, "信息");
  const std::string& notice = services->Dialogs.Calls.back().Text;
  EXPECT_EQ(notice.rfind("导入 合同.docx: ", 0), 0u) << notice;
  EXPECT_NE(notice.find("1 个文本框"), std::string::npos) << notice;
  EXPECT_NE(notice.find("1 个图形或图片"), std::string::npos) << notice;
}

TEST_F(MainFormTest, AnExportReportsItsEndOrItsError) {
  WriteStandardLibrary();
  ShowForm();
  services->Dialogs.DialogScripts.push_back([&](TCommonDialog& d) {
    auto& dialog = static_cast<TOpenDialog&>(d);
    EXPECT_EQ(dialog.Kind, dkSave);
    EXPECT_EQ(dialog.Title, "导出文件");
    EXPECT_EQ(dialog.InitialDir, AppPath() + "工程");
    EXPECT_TRUE(dialog.Options & ofOverwritePrompt);  // a file that is there is not replaced unasked
    dialog.FileName = dir / "out.txt";
    dialog.FilterIndex = 3;
    return true;
  });
  form->mExportClick(nullptr);
  EXPECT_NE(ReadAll(dir / "out.txt").find(Gbk("劳动合同第一条")), std::string::npos);
  ASSERT_FALSE(services->Dialogs.Calls.empty());
  EXPECT_EQ(services->Dialogs.Calls.back().Text, "导出文件结束");
  EXPECT_EQ(services->Dialogs.Calls.back().Caption, "信息");

  // Excel: a document without tables still gives a workbook, with the reminder.
  services->Dialogs.DialogScripts.push_back(Choose(dir / "out.xls", 2));
  form->mExportClick(nullptr);
  EXPECT_TRUE(FileExists(dir / "out.xls"));
  EXPECT_EQ(services->Dialogs.Calls.back().Text, "导出文件结束,注意此功能只导出文档中的表格");

  // A typed extension of a type the dialog offers decides the type; another extension keeps the
  // chosen type.
  struct TTyped {
    std::string File;
    Integer Type;
    std::string Start;  // the written file's first bytes
  } typed[] = {
      {"x.html", 1, "<"}, {"x.HTM", 3, "<"}, {"x.txt", 1, Gbk("劳动合同")}, {"x.RTF", 3, "{\\rtf"},
      {"x.bak", 3, Gbk("劳动合同")}, {"x.bak", 1, "{\\rtf"},
  };
  for (const TTyped& t : typed) {
    SCOPED_TRACE(t.File + " as type " + std::to_string(t.Type));
    std::filesystem::remove(dir / t.File);
    services->Dialogs.DialogScripts.push_back(Choose(dir / t.File, t.Type));
    form->mExportClick(nullptr);
    EXPECT_EQ(services->Dialogs.Calls.back().Text, "导出文件结束");
    const std::string written = ReadAll(dir / t.File);
    EXPECT_EQ(written.substr(0, t.Start.size()), t.Start);
  }

  // A failed export says why instead of reporting its end.
  for (Integer type = 1; type <= 6; ++type) {
    SCOPED_TRACE(type);
    services->Dialogs.DialogScripts.push_back(Choose(dir / "no/such/folder/out.x", type));
    form->mExportClick(nullptr);
    EXPECT_NE(services->Dialogs.Calls.back().Text.find("导出文件结束"), 0u);
    EXPECT_NE(services->Dialogs.Calls.back().Caption, "信息");
  }
}

// A file of the user's made read-only is kept by every export, and the message says so in the
// words of every failed write.
TEST_F(MainFormTest, AnExportOverAReadOnlyFileSaysSoInTheProgramsWords) {
  WriteStandardLibrary();
  ShowForm();
  const char* names[] = {"ro.rtf", "ro.xls", "ro.txt", "ro.html", "ro.bmp", "ro.pdf"};
  for (Integer type = 1; type <= 6; ++type) {
    const std::string file = dir / names[type - 1];
    SCOPED_TRACE(file);
    WriteAll(file, "kept");
    ::chmod(file.c_str(), 0444);
    services->Dialogs.DialogScripts.push_back(Choose(file, type));
    form->mExportClick(nullptr);
    ASSERT_FALSE(services->Dialogs.Calls.empty());
    EXPECT_EQ(services->Dialogs.Calls.back().Text, "文件“" + file + "”无法写入：它是只读文件。");
    EXPECT_EQ(ReadAll(file), "kept");
    ::chmod(file.c_str(), 0644);
  }
}

// With a folder shown (its list in the editor's place) there is no contract to import a file
// into or export it from: "文件" offers neither, and the commands reached otherwise ask for no
// file and leave every contract as it was.
TEST_F(MainFormTest, AFolderShownTakesNoImportNorExport) {
  WriteStandardLibrary();
  ShowForm();
  WriteAll(dir / "a.txt", Gbk("导入的文字"));
  auto offered = [&] {
    form->mFile->Click();
    return std::make_pair(form->MenuItemNamed("mImport")->GetEnabled(),
                          form->MenuItemNamed("mExport")->GetEnabled());
  };
  EXPECT_EQ(offered(), std::make_pair(true, true));
  form->SelectNode(0);
  EXPECT_EQ(offered(), std::make_pair(false, false));
  services->Dialogs.Calls.clear();
  services->Dialogs.DialogScripts.push_back(Choose(dir / "a.txt", 3));
  form->ImportFile1Click(nullptr);
  form->mExportClick(nullptr);
  EXPECT_TRUE(services->Dialogs.Calls.empty()) << services->Dialogs.Calls.front().Kind;
  services->Dialogs.DialogScripts.clear();
  form->SelectNode(1);
  EXPECT_EQ(offered(), std::make_pair(true, true));
  EXPECT_EQ(DocText(), "劳动合同第一条|");
}

// An XLS export that had to cut a cell's text (a cell of the format holds 32767 characters) says
// so with its end, naming the cell; the file is written.
TEST_F(MainFormTest, AnXlsExportNamesTheCellsWhoseTextWasCut) {
  WriteStandardLibrary();
  ShowForm();
  TkxCustomValue* doc = form->Rich->GetValue();
  TInForm* table = TInForm::CreateSized(1, 2, doc, Gbk("价目"));
  doc->AppendItem(Gbk("价目"), table);
  for (Integer c = 0; c < 2; ++c) {
    TInFormCell* cell = table->GetCell(0, c);
    cell->Clear();
    TCusDocElement* item = CreateDocItem(0, cell);
    item->ParaNo = 0;
    cell->AppendItem(c == 0 ? AnsiString("42") : AnsiString(40000, 'x'), item);
  }
  form->Rich->Reformat();
  services->Dialogs.DialogScripts.push_back(Choose(dir / "long.xls", 2));
  form->mExportClick(nullptr);
  EXPECT_TRUE(FileExists(dir / "long.xls"));
  ASSERT_FALSE(services->Dialogs.Calls.empty());
  EXPECT_EQ(services->Dialogs.Calls.back().Caption, "信息");
  const std::string& text = services->Dialogs.Calls.back().Text;
  EXPECT_EQ(text.rfind("导出文件结束,注意此功能只导出文档中的表格\n\n1 个单元格的文字超过", 0), 0u) << text;
  EXPECT_NE(text.find("32767"), std::string::npos) << text;
  const std::string tail = ": 价目!B1";
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail) << text;
}

// A contract whose stored form the reader gets through only by dropping or changing parts of it
// (picture bytes that are no picture, a style setting it does not know) opens with what could be
// read, says once what was lost and opens read-only: a typed edit, leaving it, the timer and the
// close leave the stored contract byte for byte. Releasing "文档只读" lets the person edit it (the
// edit then replaces the stored form), and the next contract opens editable again. A contract
// read whole says nothing.
TEST_F(MainFormTest, AContractReadWithLossesOpensReadOnlyAndKeepsItsStoredForm) {
  const std::string sound = test::ContractWithPicture("劳动合同第一条");
  const auto damage = [&](std::vector<std::pair<std::string, std::string>> edits) {
    TDocStringBlock b = ReadDocString(sound);
    for (const auto& [from, to] : edits) {
      const size_t at = b.NativeStream.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) b.NativeStream.replace(at, from.size(), to);
    }
    return MakeDocString(b.PageSetupText, b.NativeStream);
  };
  const std::string noPicture = "TBitmap\r\n\x86\x00\x00\x00XX"s;
  const std::string goodPicture = "TBitmap\r\n\x86\x00\x00\x00" "BM"s;
  struct Case {
    const char* Name;
    std::string Content;
    std::vector<std::string> Said;  // the losses the message names; none: no message
  };
  const Case cases[] = {
      {"read whole", sound, {}},
      {"picture bytes that are no picture", damage({{goodPicture, noPicture}}), {"损坏图片的标记"}},
      {"unknown style setting", damage({{"\x0a" "FontHeight", "\x0a" "FontHeighX"}}), {"样式中无法识别的设置"}},
      {"both", damage({{goodPicture, noPicture}, {"\x0a" "FontHeight", "\x0a" "FontHeighX"}}),
       {"损坏图片的标记", "样式中无法识别的设置"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string original =
        WriteLibrary({{"合同范本", 0, 0, ""}, {"劳动合同", 1, 1, c.Content}, {"买卖合同", 1, 1, contractB}});
    ShowForm();
    TToolButton* readOnly = form->ButtonNamed("BtnDocReadOnly");
    EXPECT_EQ(DocText(), "劳动合同第一条||");  // the picture stands whether its bytes were read or not
    const std::vector<std::string> said = MessageTexts();
    if (c.Said.empty()) {
      EXPECT_TRUE(said.empty());
      EXPECT_FALSE(form->Rich->IsReadOnly());
      EXPECT_FALSE(readOnly->GetDown());
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find("合同“劳动合同”已部分损坏"), std::string::npos) << said[0];
      for (const std::string& what : c.Said) EXPECT_NE(said[0].find(what), std::string::npos) << said[0];
      EXPECT_NE(said[0].find("只读"), std::string::npos);
      EXPECT_TRUE(form->Rich->IsReadOnly());
      EXPECT_TRUE(readOnly->GetDown());
      // Nothing of the reading's form reaches the library: not by leaving, the timer or the close.
      Type("补充条款");
      form->SelectNode(2);
      EXPECT_FALSE(form->Rich->IsReadOnly());  // the next contract opens editable
      EXPECT_FALSE(readOnly->GetDown());
      form->SelectNode(1);
      EXPECT_EQ(MessageTexts().size(), 2u);  // said again at each open
      Type("补充条款");
      form->LibraryTimer->Timer();
      TCloseAction action = caFree;
      form->FormClose(form, action);
      EXPECT_EQ(ReadAll(LibraryPath()), original);

      // Releasing "文档只读" is the person's choice to edit what could be read.
      services->Dialogs.Calls.clear();
      delete form;
      form = nullptr;
      ShowForm();
      form->ButtonNamed("BtnDocReadOnly")->Press();
      EXPECT_FALSE(form->Rich->IsReadOnly());
      Type("补充条款");
      form->SelectNode(2);
      EXPECT_EQ(StoredContent(1), RecordContent(1));
      EXPECT_NE(StoredContent(1), c.Content);
      EXPECT_FALSE(form->Rich->IsReadOnly());
    }
    services->Dialogs.Calls.clear();
    delete form;
    form = nullptr;
  }
}


// A contract with tables (the sample library's first one) whose text styles hold a setting the
// reader does not know: the tables' cells, read after the styles, do not hide the loss.
TEST_F(MainFormTest, ALossReadBeforeTheTablesIsSaid) {
  TTemplateLibrary sample;
  sample.LoadLibraryFile(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk");
  TDocStringBlock block = ReadDocString(GetRecordContent(sample.GetRecord(1)));
  const size_t at = block.NativeStream.find("\x0a" "FontHeight");
  ASSERT_NE(at, std::string::npos);
  block.NativeStream.replace(at + 10, 1, "X");
  WriteLibrary({{"合同范本", 0, 0, ""}, {"商品买卖合同", 1, 1, MakeDocString(block.PageSetupText, block.NativeStream)}});
  ShowForm();
  ASSERT_GT(form->Rich->GetItemCount(), 10);
  const std::vector<std::string> said = MessageTexts();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("样式中无法识别的设置"), std::string::npos) << said[0];
  EXPECT_TRUE(form->Rich->IsReadOnly());
}

// A pasted native block whose picture bytes are no picture comes in with the picture's mark, and
// the person is told once what is missing; a sound block pastes without a word.
TEST_F(MainFormTest, APastedBlockReadWithLossesIsSaid) {
  WriteSoundLibrary();
  ShowForm();
  const TDocStringBlock sound = ReadDocString(test::ContractWithPicture("附件"));
  std::string damaged = sound.NativeStream;
  const size_t at = damaged.find("TBitmap\r\n\x86\x00\x00\x00" "BM"s);
  ASSERT_NE(at, std::string::npos);
  damaged.replace(at + 13, 2, "XX");
  const auto paste = [&](const std::string& stream) {
    services->Dialogs.Calls.clear();
    const uint32_t n = uint32_t(stream.size() + 4);
    std::string block(8, '\0');
    std::memcpy(&block[4], &n, 4);
    Services().Clipboard->SetContent({{CF_RAF, block + stream}});
    form->Rich->Paste();
    return MessageTexts();
  };
  EXPECT_TRUE(paste(sound.NativeStream).empty());
  const std::vector<std::string> said = paste(damaged);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("粘贴或拖入的内容已部分损坏"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("损坏图片的标记"), std::string::npos) << said[0];
  EXPECT_NE(DocText().find("附件||附件|"), std::string::npos) << DocText();
  EXPECT_FALSE(form->Rich->IsReadOnly());
}

}  // namespace
}  // namespace kx
