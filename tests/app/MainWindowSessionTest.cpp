// A person's session with the real program on a virtual display, driven by xdotool: open a
// contract, type, make a word bold, replace a word, fill a table cell, insert a table row, preview,
// export a PDF and an RTF, undo, close; then start the program again and find the contract as it
// was saved. Charts and site plans are made, resized and edited the same way. Every step waits
// for what it needs (tests/support/Session.h) and leaves a screenshot; with KX_SESSION_SCREENSHOT
// set, the screenshot of the main window is written there (the README's picture).
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/FillLibraryFixture.h"
#include "../support/Session.h"
#include "StoredContract.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "drawing/DrawDocument.h"
#include "drawing/view/KxCAD.h"
#include "figures/Ole.h"
#include "figures/Rect.h"
#include "figures/TxLabel.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/OlePresentation.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using test::Contains;
using test::OpenStoredContract;
using test::ReadAll;
using test::ReadStoredContract;
using test::TColourSpot;
using test::TScreenRect;
using test::TStoredContract;
using test::WaitFor;

using test::kPageLeft;
using test::kUnderFirstTable;
// Places in the sample library's first contract, in the editor's client area: the page's top
// margin (25 mm), and the first goods row of the second table once the word typed into the
// paragraph under the first table has given it a line more.
constexpr int kPageTop = 94, kFirstGoodsRow = 570;

class MainWindowSession : public test::TProgramSession {
 protected:
  // Starts the program and opens a contract: the tree's first node (a folder), then the next
  // one, the contract.
  void StartAndOpenTheFirstContract() {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const TScreenRect tree = Control("TreeMB");
    ClickAt(tree.X + 40, tree.Y + 8);
    Keys({"Down"});
  }
  // The caret into the paragraph under the first table of the contract: at its start (Home) or
  // on a new empty paragraph after it (End, Return).
  void ClickUnderTheFirstTable(const std::vector<std::string>& keys) {
    const TScreenRect rich = Control("Rich");
    ClickAt(rich.X + 8, rich.Y + 333);
    Keys(keys);
  }
  // The preview opened, and in its "页面设置" a top margin typed on the page "页边距" and
  // confirmed; the preview shows again.
  void SetTopMarginInThePreview(const std::string& margin) {
    ClickControl("BtnPrintPreview");
    ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
    ClickControl("BtnPageSetup");
    ASSERT_TRUE(WaitForWindow("FPageSetup")) << ActiveWindow();
    // The tab bar has the keyboard: the next tab is "页边距".
    ASSERT_TRUE(WaitForMap("\nfocus PageControl1\n")) << ReadAll(dir / "map.txt");
    Keys({"Right"});
    ASSERT_TRUE(WaitForMap("\nSpinEdit2 ")) << ReadAll(dir / "map.txt");
    ClickControl("SpinEdit2");  // the top margin
    Keys({"ctrl+a"});
    Type(margin);
    Shot("page-set-up");
    ClickControl("BtnOK");
    ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  }
};

TEST_F(MainWindowSession, APersonEditsAContractAndFindsItAsSavedAfterARestart) {
  const TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_TRUE(Contains(before.Texts, "诚实信用的原则"));
  ASSERT_GE(before.TableRows.size(), 2u);

  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  Shot("opened");

  // Type at the start of the paragraph under the first table, then make the word bold.
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"Home"});
  Type("Hello ");
  Shot("typed");
  // The word is selected with the keyboard: a double click's timing is not dependable on a
  // loaded machine.
  Keys({"Home", "shift+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right"});
  ClickControl("BtnBold");
  Shot("bold");

  // Replace a word of the text ("全部替换", then the count's message is confirmed).
  Keys({"ctrl+r"});
  ASSERT_TRUE(FocusWindow("替换"));
  Keys({"ctrl+a"});
  Paste("诚实信用");
  Keys({"Tab"});
  Paste("诚信");
  ASSERT_NO_FATAL_FAILURE(PressReplaceAll());
  ASSERT_TRUE(FocusWindow("合同模板"));

  // Fill a cell of the second table: the caret goes into it with a click.
  ClickAt(rich.X + kPageLeft + 86, rich.Y + kFirstGoodsRow);
  Type("A12");
  Shot("cell-filled");

  // Insert rows at the cell.
  ClickControl("BtnInsertRow");
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Shot("insert-row-dialog");
  ClickControl(":确定");  // the defaults: two rows above the cell
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  Shot("row-inserted");

  // Export a PDF and an RTF ("文件" > "导出文件"), each confirmed by "导出文件结束".
  const std::string pdf = dir / "export.PDF", rtf = dir / "export.rtf";
  ChooseMenu("mFile", 2);
  AnswerFileDialog("导出文件", pdf, 6);
  ASSERT_TRUE(FocusWindow("信息"));
  Shot("pdf-exported");
  Keys({"Return"});
  ChooseMenu("mFile", 2);
  AnswerFileDialog("导出文件", rtf, 1);
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
  if (!test::FindProgram("qpdf").empty()) {
    EXPECT_NE(Run({"qpdf", "--check", pdf}).find("No syntax or stream encoding errors"), std::string::npos);
  }
  EXPECT_EQ(ReadAll(rtf).substr(0, 5), "{\\rtf");
  EXPECT_NE(ReadAll(rtf).find("Hello"), std::string::npos);

  // Undo the inserted rows.
  ASSERT_TRUE(FocusWindow("合同模板"));
  ClickControl("BtnUndo");
  Shot("undone");
  if (const char* keep = std::getenv("KX_SESSION_SCREENSHOT"))
    std::filesystem::copy_file(WriteShot(shots.back()), keep, std::filesystem::copy_options::overwrite_existing);

  // Preview, then back.
  ClickControl("BtnPrintPreview");
  const bool previewShown = WaitForWindow("FPreviewNew");
  Shot("preview");
  ASSERT_TRUE(previewShown) << ActiveWindow();
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  ASSERT_TRUE(FocusWindow("合同模板"));
  ClickAt(rich.X + 400, rich.Y + kUnderFirstTable);  // the keyboard goes to the editor again

  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  // Start again: the contract opens as it was saved.
  const std::string report = dir / "report.txt";
  program = std::make_unique<test::TChild>(std::vector<std::string>{dir / "contract"},
                                           Env({{"KX_SELFCHECK_REPORT", report}}), dir / "program.log");
  int status = 0;
  ASSERT_TRUE(program->Wait(StepLimit, status)) << "the second start did not end";
  const std::string shown = ReadAll(report);
  EXPECT_NE(shown.find("editor-text Hello"), std::string::npos) << shown;

  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after.Texts, "Hello"));
  EXPECT_TRUE(Contains(after.BoldTexts, "Hello"));
  EXPECT_TRUE(Contains(after.Cells, "A12"));
  EXPECT_TRUE(Contains(after.Texts, "诚信的原则"));
  EXPECT_FALSE(Contains(after.Texts, "诚实信用"));
  EXPECT_EQ(after.TableRows, before.TableRows);  // the inserted rows were undone
}

// Delete between two Chinese characters of the contract ("诚实信用|的原则"), twice: each press
// takes one whole character, and the contract stored at the close holds the text without them,
// every other character of the paragraph as it was.
TEST_F(MainWindowSession, DeleteBetweenChineseCharactersTakesWholeCharacters) {
  const TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  std::string paragraph;
  for (const std::string& t : before.Texts)
    if (t.find("诚实信用的原则") != std::string::npos) paragraph = t;
  ASSERT_FALSE(paragraph.empty());
  std::string expected = paragraph;
  expected.replace(expected.find("诚实信用的原则"), std::string("诚实信用的原则").size(), "诚实信用则");

  // The contract opened from the tree (the key waits for the tree to have the keyboard), then
  // the keyboard in the editor.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect tree = Control("TreeMB");
  ClickAt(tree.X + 40, tree.Y + 8);
  ASSERT_TRUE(WaitForMap("\nfocus TreeMB\n")) << ReadAll(dir / "map.txt");
  Keys({"Down"});
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kPageTop + 8);
  ASSERT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  // The find dialog selects "诚实信用的"; Left leaves the selection one character before its
  // end: between "用" and "的".
  Keys({"ctrl+f"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"ctrl+a"});
  Paste("诚实信用的");
  Keys({"Return"});
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Keys({"Left"});
  Keys({"Delete"});
  Shot("deleted-once");
  Keys({"Delete"});
  Shot("deleted-twice");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after.Texts, expected)) << "the paragraph should read: " << expected;
  EXPECT_FALSE(Contains(after.Texts, "诚实信用的"));
  EXPECT_EQ(after.Texts.size(), before.Texts.size());
}

// A word inside a numbered clause ("1.1 乙方向甲方购买下表所列商品") found with the find dialog:
// Ctrl+C puts the word alone on the clipboard, the replace dialog opens with it, and "替换"
// replaces it there.
TEST_F(MainWindowSession, AWordOfANumberedClauseIsCopiedAndReplacedWithoutItsNumber) {
  const std::string word = "乙方向甲方购买下表";
  ASSERT_TRUE(Contains(ReadStoredContract(dir / "ZeDodo.zlk").Texts, word));
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  Keys({"ctrl+f"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"ctrl+a"});
  Paste(word);
  Keys({"Return"});
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Shot("found");
  Keys({"ctrl+c"});
  std::string copied;
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return (copied = Run({"xclip", "-o", "-selection", "clipboard"})) == word; }))
      << "the clipboard holds \"" << copied << "\"";

  // The replace dialog's search text is the selection; "替换" replaces it, then finds no more.
  Keys({"ctrl+r"});
  ASSERT_TRUE(FocusWindow("替换"));
  Keys({"ctrl+a", "ctrl+c"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return (copied = Run({"xclip", "-o", "-selection", "clipboard"})) == word; }))
      << "the search text is \"" << copied << "\"";
  Keys({"Tab"});
  Paste("乙方向甲方采购下表");
  Keys({"Tab", "Tab", "Tab", "Tab", "space"});  // "替换", after the options and "查找下一个"
  Shot("replaced");
  ASSERT_TRUE(FocusWindow("信息"));  // no further match
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("替换"));
  Keys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after.Texts, "乙方向甲方采购下表所列商品"));
  EXPECT_FALSE(Contains(after.Texts, word));
}

// Letters beyond GBK pass the find and replace dialogs whole, both pasted there from the
// clipboard: an emoji pasted into the contract is found and selected alone (Ctrl+C copies just
// it), and "全部替换" of 甲方 by 𠀀公司 writes 𠀀公司 into the stored contract.
TEST_F(MainWindowSession, FindAndReplaceCarryLettersBeyondGbk) {
  const std::string emoji = "\xF0\x9F\x98\x80", ext = "\xF0\xA0\x80\x80";  // 😀 𠀀
  ASSERT_TRUE(Contains(ReadStoredContract(dir / "ZeDodo.zlk").Texts, "甲方"));
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  ClickUnderTheFirstTable({"End", "Return"});
  Paste("盖章#" + emoji + "处");
  Keys({"ctrl+Home", "ctrl+f"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"ctrl+a"});
  Paste(emoji);
  Keys({"Return", "Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Shot("emoji-found");
  Keys({"ctrl+c"});
  std::string copied;
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return (copied = Run({"xclip", "-o", "-selection", "clipboard"})) == emoji; }))
      << "the selection is \"" << copied << "\"";

  Keys({"ctrl+Home", "ctrl+r"});
  ASSERT_TRUE(FocusWindow("替换"));
  Keys({"ctrl+a"});
  Paste("甲方");
  Keys({"Tab"});
  Paste(ext + "公司");
  ASSERT_NO_FATAL_FAILURE(PressReplaceAll());
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after.Texts, ext + "公司"));
  EXPECT_FALSE(Contains(after.Texts, "#公司"));
  EXPECT_FALSE(Contains(after.Texts, "甲方"));
  EXPECT_TRUE(Contains(after.Texts, "盖章#" + emoji + "处"));
}

// "建筑专用符号": cells chosen with the mouse, then "插入", put their pictures into the contract:
// the first cell (row 0, column 0), one further down the first column and the last named one.
TEST_F(MainWindowSession, SpecialCharactersAreChosenWithTheMouse) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  ClickUnderTheFirstTable({"End", "Return"});
  ChooseMenu("mInsert", 9);  // "建筑专用符号"
  ASSERT_TRUE(FocusWindow("专用字符"));
  ASSERT_TRUE(WaitForMap("\nStringGrid1 ")) << ReadAll(dir / "map.txt");
  const TScreenRect grid = Control("StringGrid1");
  Shot("special-characters");
  const std::vector<std::pair<int, const char*>> cells = {{0, "s_11"}, {90, "c1"}, {209, "a26"}};
  for (const auto& [k, name] : cells) {
    // A cell is 30 x 24 pixels with a grid line after it.
    ClickAt(grid.X + (k % 15) * 31 + 15, grid.Y + (k / 15) * 25 + 12);
    ASSERT_TRUE(WaitForMap("\n:插入 ")) << ReadAll(dir / "map.txt");
    ClickControl(":插入");
    ASSERT_TRUE(FocusWindow("专用字符")) << name;
  }
  Shot("special-characters-inserted");
  Keys({"Escape"});  // "取消"
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  // The contract holds the three pictures, each the bitmap of its file, lowered by 15.
  auto bytesOf = [](TGraphic& g) {
    TMemoryStream m;
    g.SaveToStream(m);
    return m.Bytes();
  };
  std::vector<std::string> inserted;
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i)
      if (auto* p = dynamic_cast<TKxPictureEle*>(editor.GetItem(i)))
        if (p->GetPicture() && p->VShift == -15) inserted.push_back(bytesOf(*p->GetPicture()));
  });
  ASSERT_EQ(inserted.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    TFileStream in(std::string(KX_SOURCE_DIR) + "/data/特殊字符图片/" + cells[i].second + ".bmp", fmOpenRead);
    TBitmap picture;
    picture.LoadFromStream(in);
    EXPECT_EQ(inserted[i], bytesOf(picture)) << cells[i].second;
  }
}

// The numbered paragraphs of node 1's stored contract: each marker's number with the text that
// follows it.
std::vector<std::string> ReadStoredNumbers(const std::string& libraryFile) {
  std::vector<std::string> numbers;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i + 1 < editor.GetItemCount(); ++i)
      if (auto* m = dynamic_cast<TFlager*>(editor.GetItem(i)))
        numbers.push_back(m->MarkerText + WideToUtf8(editor.GetValue()->GetItemTextW(i + 1)));
  });
  return numbers;
}

// Twelve paragraphs typed and numbered; a selection from the end of the second to the end of the
// tenth deleted, then an empty item made with Enter and deleted again: the list counts on without
// a gap, and the contract keeps it so.
TEST_F(MainWindowSession, APersonDeletesParagraphsOfANumberedList) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  ClickUnderTheFirstTable({"End", "Return"});
  for (int i = 1; i <= 12; ++i) {
    Type("p" + std::to_string(i));
    if (i < 12) Keys({"Return"});
  }
  std::vector<std::string> up(11, "shift+Up");
  up.push_back("shift+Home");
  Keys(up);
  ChooseMenu("mInsert", 5);  // "插入" > "编号"
  Shot("numbered");
  // The caret to the end of "p2", the selection on to the end of "p10".
  Keys({"Right", "End", "Down"});
  std::vector<std::string> down(8, "shift+Down");
  down.push_back("shift+End");
  Keys(down);
  Shot("selected");
  Keys({"Delete"});
  Shot("deleted");
  Keys({"Return"});
  Shot("empty-item");
  Keys({"Delete"});
  Shot("empty-item-deleted");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> typed;
  for (const std::string& n : ReadStoredNumbers(dir / "ZeDodo.zlk"))
    if (n.find(".p") != std::string::npos) typed.push_back(n);
  EXPECT_EQ(typed, (std::vector<std::string>{"1.p1", "2.p2", "3.p11", "4.p12"}));
}

// ---- Charts and drawings ------------------------------------------------------------------------

// Node 1's contract with a site plan before its title: an embedded drawing holding blue
// rectangles (80 x 50, 40 apart in a row), as a contract that came with its plan.
void AddSitePlan(const std::string& libraryFile, int boxes = 1) {
  OpenStoredContract(libraryFile, [boxes](TCusPageWeaver& editor, TFormat&, TTemplateLibrary& lib) {
    ASSERT_TRUE(editor.InsertCADDrawing());
    auto* cad = dynamic_cast<TkxCAD*>(editor.GetCaretDrawing());
    ASSERT_NE(cad, nullptr);
    for (int i = 0; i < boxes; ++i) {
      auto* box = new TmyRectangle(nullptr);
      box->X = 40 + 120 * i, box->Y = 60, box->Width = 80, box->Height = 50;
      box->Brush.SetStyle(bsSolid);
      box->Brush.SetColor(clBlue);
      cad->GetFiguresDoc()->InsertItem(box, Point(0, 0), cad);
    }
    lib.ReplaceRecordContent(1, editor.SaveToString());
    lib.SaveLibraryFile();
  });
}

// A site plan holding an embedded object from another program: its compound file keeps a
// picture of two bands, lime above fuchsia, as the object's content presentation.
void AddSitePlanWithObject(const std::string& libraryFile) {
  OpenStoredContract(libraryFile, [](TCusPageWeaver& editor, TFormat&, TTemplateLibrary& lib) {
    ASSERT_TRUE(editor.InsertCADDrawing());
    auto* cad = dynamic_cast<TkxCAD*>(editor.GetCaretDrawing());
    ASSERT_NE(cad, nullptr);
    TBitmap bands(8, 8);
    bands.Canvas()->Brush()->SetColor(clLime);
    bands.Canvas()->FillRect(Rect(0, 0, 8, 4));
    bands.Canvas()->Brush()->SetColor(clFuchsia);
    bands.Canvas()->FillRect(Rect(0, 4, 8, 8));
    auto* object = new TTxOle(nullptr);
    object->X = 40, object->Y = 40, object->Width = 80, object->Height = 60;
    object->Container = std::make_unique<TMyOleContainer>();
    object->Container->Image = TCompoundFileWriter::Build(
        "\x02OlePres000", MakeOlePresentationStream(8, dvaspectContent, 2117, 1587, bands.SaveToBytes().substr(14)));
    object->Container->HasObject = true;
    object->HasObject = true;
    cad->GetFiguresDoc()->InsertItem(object, Point(0, 0), cad);
    lib.ReplaceRecordContent(1, editor.SaveToString());
    lib.SaveLibraryFile();
  });
}

// A fill library of one tile: a red square in a 10 x 10 frame.
void WriteFillLibrary(const std::string& fileName) {
  InitApplication();
  RegisterSystemClasses();
  test::WriteRedSquareFillLibrary(fileName);
  DoneApplication();
}

// The charts (their names) and the rectangles of the drawings of node 1's stored contract.
struct TStoredPlan {
  std::vector<std::string> Charts;
  Integer Drawings = 0;
  struct TBox {
    double X, Y, Width, Height;
    bool Filled;  // with a fill block
    Integer PenWidth;
  };
  std::vector<TBox> Boxes;
};

TStoredPlan ReadStoredPlan(const std::string& libraryFile) {
  TStoredPlan plan;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      TCusDocElement* item = editor.GetItem(i);
      if (dynamic_cast<TKxPictureEle*>(item)) {
        const std::string name = WideToUtf8(editor.GetValue()->GetItemTextW(i));
        if (name.find("%%**;") != std::string::npos) plan.Charts.push_back(name);
      }
      auto* control = dynamic_cast<TKxVisiObjectElement*>(item);
      auto* cad = control ? dynamic_cast<TkxCAD*>(control->GetControl()) : nullptr;
      if (!cad || !cad->GetFiguresDoc()) continue;
      ++plan.Drawings;
      auto* figures = cad->GetFiguresDoc()->Page->CurrentList;
      for (Integer k = 0; k < figures->GetCount(); ++k)
        if (auto* r = dynamic_cast<TCustomRectangle*>(figures->GetItem(k)))
          plan.Boxes.push_back({r->X, r->Y, r->Width * r->GetScale(), r->Height * r->GetScale(), r->FillBlock != nullptr,
                               r->Pen.GetWidth()});
    }
  });
  return plan;
}


// A chart: made with the wizard (rows typed into its grid, a size of its own), then made smaller
// by dragging its frame's corner; the contract keeps it through a restart.
TEST_F(MainWindowSession, APersonMakesAChartResizesItAndFindsItAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"End", "Return"});
  ClickControl("BtnChart");
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  ClickControl(":添加");
  ClickControl(":添加");
  // The value list's cells: the grid sits 8 pixels into the wizard, a title row of 24 pixels,
  // then rows of 24 (and a line) in the columns "数值" (150 wide) and "标签".
  const TScreenRect wizard = Control("form");
  auto cell = [&](int col, int row) { ClickAt(wizard.X + 8 + (col == 0 ? 75 : 225), wizard.Y + 8 + 25 * row + 12); };
  cell(0, 1);
  Type("30");
  cell(1, 1);
  Type("abc");
  cell(0, 2);
  Type("60");
  cell(1, 2);
  Type("xyz");
  for (const auto& [field, value] : {std::pair<const char*, const char*>{":543", "400"}, {":184", "200"}}) {
    ClickControl(field);
    Keys({"ctrl+a"});
    Type(value);
  }
  ClickControl(":应用");
  Shot("chart-wizard");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  // The pie's red slice shows the chart; a click selects it and its frame shows green handles.
  const TColourSpot pie = WaitForColour("chart-inserted", 0xFF0000, [](const TColourSpot& s) { return s.Count > 100; });
  ASSERT_GT(pie.Count, 100) << "no chart on the screen";
  ClickAt(pie.CenterX(), pie.CenterY());
  const TColourSpot frame = WaitForColour("chart-selected", 0x00FF00, [](const TColourSpot& s) { return s.Box.W > 300; });
  ASSERT_GT(frame.Count, 0) << "no resize frame";
  ASSERT_GT(frame.Box.W, 300);
  // The bottom-right handle, dragged a quarter in: the corner keeps the proportions.
  const int hx = frame.Box.X + frame.Box.W - 3, hy = frame.Box.Y + frame.Box.H - 3;
  DragFromTo(hx, hy, hx - 100, hy - 50);
  ClickAt(rich.X + 400, rich.Y + 800);  // the caret leaves the chart, which shows unselected
  const TColourSpot smaller = WaitForColour("chart-resized", 0xFF0000, [&](const TColourSpot& s) {
    return s.Count > 50 && s.Count < pie.Count;
  });
  EXPECT_GT(smaller.Count, 50) << "the resized chart is drawn";
  EXPECT_LT(smaller.Count, pie.Count);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  ASSERT_EQ(plan.Charts.size(), 1u);
  const std::string& name = plan.Charts[0];
  EXPECT_NE(name.find("%%**;30=abc//60=xyz//%%**;"), std::string::npos) << name;
  // Title, rows, width, height, kind.
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t next = name.find("%%**;", at);
    parts.push_back(name.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 5;
  }
  ASSERT_EQ(parts.size(), 5u) << name;
  const int w = std::stoi(parts[2]), h = std::stoi(parts[3]);
  EXPECT_LT(w, 400) << name;
  EXPECT_GT(w, 250) << name;
  EXPECT_NEAR(h, w / 2, 3) << name;
  EXPECT_EQ(parts[4], "0");

  // Start again: the chart is there.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_GT(WaitForColour("chart-after-restart", 0xFF0000, [](const TColourSpot& s) { return s.Count > 50; }).Count, 50);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// An object from another program in a site plan shows the picture its stored data keeps, upright.
TEST_F(MainWindowSession, AnEmbeddedObjectShowsItsStoredPicture) {
  AddSitePlanWithObject(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TColourSpot top = WaitForColour("object-shown", 0x00FF00, [](const TColourSpot& s) { return s.Count > 500; });
  ASSERT_GT(top.Count, 500) << "the object's picture is not shown";
  const TColourSpot bottom = WaitForColour("object-shown", 0xFF00FF, [](const TColourSpot& s) { return s.Count > 500; });
  ASSERT_GT(bottom.Count, 500);
  EXPECT_LT(top.CenterY(), bottom.CenterY()) << "the picture stands on its head";
  CloseProgram();
}

// A site plan: its rectangle selected, moved with the arrow keys, given a new length and a fill
// from a fill library in its property form, the last move undone, copied and pasted through the
// drawing's menu; the contract keeps both rectangles through a restart.
TEST_F(MainWindowSession, APersonEditsASitePlanAndFindsItAfterARestart) {
  AddSitePlan(dir / "ZeDodo.zlk");
  WriteFillLibrary(dir / "fills.ysk");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TScreenRect rich = Control("Rich");
  const TColourSpot box = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  ASSERT_GT(box.Count, 1000) << "the plan's rectangle is not shown";
  ClickAt(box.CenterX(), box.CenterY());
  Keys({"Right", "Right", "Right", "Right"});
  Shot("plan-moved");

  // The property form: a new length, and a fill from the library file chosen with "浏览...".
  // A double click whose two clicks a loaded machine delivered too far apart is a single click:
  // the person clicks twice again.
  for (int attempt = 0; attempt < 3 && !WaitForDialog(attempt == 0 ? 0 : 10); ++attempt)
    ClickAt(box.CenterX() + 4, box.CenterY(), 2);
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Shot("plan-properties");
  ClickControl(":80.000");  // the length
  Keys({"ctrl+a"});
  Type("120");
  ClickControl(":定义填充");
  ASSERT_TRUE(WaitForMap(":颜色："));
  const TScreenRect fill = Control("form");
  ClickAt(fill.X + 310, fill.Y + 20);  // the page "自定义填充"
  ClickControl(":浏览...");
  ASSERT_TRUE(FocusWindow("打开"));  // the toolkit's file dialog, in Chinese
  Keys({"ctrl+a"});
  Paste(dir / "fills.ysk");
  Keys({"Return"});
  const TScreenRect page = Control(":自定义填充");
  ClickAt(page.X + 37, page.Y + 60);  // the library's one tile
  Shot("plan-fill");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForMap(":定义填充"));
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  FocusWindow("合同模板");
  ClickAt(box.CenterX() + 4, box.CenterY());
  Keys({"Right"});
  Keys({"ctrl+z"});  // takes the last move back
  // The tile's red squares fill the longer rectangle.
  const TColourSpot filled = WaitForColour("plan-filled", 0xFF0000, [&](const TColourSpot& s) { return s.Box.W > box.Box.W + 30; });
  EXPECT_GT(filled.Box.W, box.Box.W + 30);

  // Copy and paste through the drawing's menu: "复制" is the second item with a selection,
  // "粘贴" the third once figures are on the clipboard.
  RightClickAt(box.CenterX() + 4, box.CenterY());
  Shot("plan-menu");
  Keys({"Down", "Down", "Return"});
  RightClickAt(rich.X + kPageLeft + 10, rich.Y + kPageTop + 10);
  Keys({"Down", "Down", "Down", "Return"});
  Shot("plan-pasted");

  ClickAt(rich.X + 400, rich.Y + 600);  // the caret leaves the drawing, which is stored
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  EXPECT_EQ(plan.Drawings, 1);
  ASSERT_EQ(plan.Boxes.size(), 2u);
  for (const TStoredPlan::TBox& b : plan.Boxes) {
    EXPECT_NEAR(b.Width, 120, 0.01);
    EXPECT_NEAR(b.Height, 50, 0.01);
    EXPECT_TRUE(b.Filled);
  }
  bool moved = false;
  for (const TStoredPlan::TBox& b : plan.Boxes) moved |= std::abs(b.X - 44) < 0.01 && std::abs(b.Y - 60) < 0.01;
  EXPECT_TRUE(moved) << "the rectangle moved by four steps";

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_GT(WaitForColour("plan-after-restart", 0xFF0000, [&](const TColourSpot& s) { return s.Count > filled.Count; }).Count,
            filled.Count);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// A site plan under the library's timed write (shortened from a minute): its rectangle moved
// with the arrow keys and written by the timer while the drawing stays open, moved again and
// written again; moved once more and the contract left for its folder: the file holds every move.
// Back in the plan, a last move written by the timer outlives a kill of the program.
TEST_F(MainWindowSession, ASitePlanMovedAfterTheTimedWriteKeepsEveryMove) {
  AddSitePlan(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  const TColourSpot box = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  ASSERT_GT(box.Count, 1000) << "the plan's rectangle is not shown";
  // The rectangle's place in the library file, read again each time the file changes.
  auto storedAt = [&](double x) {
    std::string seen;
    double stored = -1;
    return WaitFor(StepLimit, [&] {
      const std::string now = ReadAll(dir / "ZeDodo.zlk");
      if (now != seen) {
        seen = now;
        const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
        stored = plan.Boxes.empty() ? -1 : plan.Boxes[0].X;
      }
      return std::abs(stored - x) < 0.01;
    });
  };
  ClickAt(box.CenterX(), box.CenterY());
  Keys({"Right", "Right"});
  ASSERT_TRUE(storedAt(42)) << "the timer did not write the move";
  Keys({"Right"});
  ASSERT_TRUE(storedAt(43)) << "the move after the write was not written";
  Keys({"Right"});
  // The tree's first node, the contract's folder, is opened in its place.
  const TScreenRect tree = Control("TreeMB");
  ClickAt(tree.X + 40, tree.Y + 8);
  Shot("contract-left");
  ASSERT_TRUE(storedAt(44)) << "leaving the contract did not store the last move";

  Keys({"Down"});
  const TColourSpot back = WaitForColour("plan-again", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  ClickAt(back.CenterX(), back.CenterY());
  Keys({"Right"});
  ASSERT_TRUE(storedAt(45));
  ASSERT_EQ(::kill(program->Pid(), SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(program->Wait(StepLimit, status));
  program.reset();
  EXPECT_TRUE(storedAt(45));
}

// The first rectangle's place in a stored library, read again each time the file changes, until
// it passes the check; false when it did not within Seconds.
bool WaitForStoredBox(const std::string& libraryFile, double seconds, const std::function<bool(double x)>& check) {
  std::string seen;
  double stored = -1;
  return WaitFor(seconds, [&] {
    const std::string now = ReadAll(libraryFile);
    if (now != seen) {
      seen = now;
      const TStoredPlan plan = ReadStoredPlan(libraryFile);
      stored = plan.Boxes.empty() ? -1 : plan.Boxes[0].X;
    }
    return check(stored);
  });
}

// A site plan that is not open (the caret went on to the title beside it) has its rectangle
// dragged to the right, without a click on the plan before: the drag opens the plan, the
// minute's timer (shortened) writes the move, and it outlives a kill.
TEST_F(MainWindowSession, ASitePlanDraggedBeforeAnyClickIsWrittenByTheTimer) {
  AddSitePlan(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  const TColourSpot box = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  ASSERT_GT(box.Count, 1000) << "the plan's rectangle is not shown";
  Keys({"End"});  // the caret leaves the plan for the end of the title's line
  DragFromTo(box.CenterX(), box.CenterY(), box.CenterX() + 60, box.CenterY());
  const TColourSpot moved = WaitForColour("plan-dragged", 0x0000FF, [&](const TColourSpot& s) {
    return s.Count > 1000 && s.Box.X > box.Box.X + 30;
  });
  EXPECT_GT(moved.Box.X, box.Box.X + 30) << "the drag did not move the rectangle";
  ASSERT_TRUE(WaitForStoredBox(dir / "ZeDodo.zlk", StepLimit, [](double x) { return x > 60; }))
      << "the timer did not write the drag";
  ASSERT_EQ(::kill(program->Pid(), SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(program->Wait(StepLimit, status));
  program.reset();
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  ASSERT_EQ(plan.Boxes.size(), 1u);
  EXPECT_GT(plan.Boxes[0].X, 60);
}

// Ctrl+X ("剪切" of the menu "编辑") with a figure of a site plan selected: the figure goes, and
// Ctrl+V brings it back from the clipboard; the contract keeps both rectangles.
TEST_F(MainWindowSession, AFigureCutFromASitePlanIsPastedBack) {
  AddSitePlan(dir / "ZeDodo.zlk", 2);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TColourSpot both = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 2000; });
  ASSERT_GT(both.Count, 2000) << "the plan's rectangles are not shown";
  ClickAt(both.Box.X + 10, both.CenterY());  // the left rectangle
  Keys({"ctrl+x"});
  const TColourSpot cut = WaitForColour("cut", 0x0000FF, [&](const TColourSpot& s) { return s.Count < both.Count * 3 / 4; });
  EXPECT_LT(cut.Count, both.Count * 3 / 4) << "the rectangle was not cut";
  Keys({"ctrl+v"});
  const TColourSpot pasted = WaitForColour("pasted", 0x0000FF, [&](const TColourSpot& s) { return s.Count > cut.Count * 5 / 4; });
  EXPECT_GT(pasted.Count, cut.Count * 5 / 4) << "nothing was pasted";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(ReadStoredPlan(dir / "ZeDodo.zlk").Boxes.size(), 2u);
}

// The tool buttons "剪切" and "复制" with a figure of a site plan selected: the cut figure goes and
// Ctrl+V brings it back; the copied one is pasted where the plan was clicked last, beside the
// others. The contract keeps the three rectangles.
TEST_F(MainWindowSession, TheToolButtonsCutAndCopyASitePlansFigures) {
  AddSitePlan(dir / "ZeDodo.zlk", 2);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TColourSpot both = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 2000; });
  ASSERT_GT(both.Count, 2000) << "the plan's rectangles are not shown";
  ClickAt(both.Box.X + 10, both.CenterY());  // the left rectangle
  ClickControl("BtnCut");
  const TColourSpot cut = WaitForColour("cut", 0x0000FF, [&](const TColourSpot& s) { return s.Count < both.Count * 3 / 4; });
  ASSERT_LT(cut.Count, both.Count * 3 / 4) << "the tool button did not cut the rectangle";
  Keys({"ctrl+v"});
  const TColourSpot back = WaitForColour("pasted", 0x0000FF, [&](const TColourSpot& s) { return s.Count > cut.Count * 5 / 4; });
  ASSERT_GT(back.Count, cut.Count * 5 / 4) << "the cut rectangle was not on the clipboard";
  ClickAt(both.Box.X + 10, both.CenterY());
  ClickControl("BtnCopy");
  ClickAt(both.Box.X + 10, both.Box.Y + both.Box.H + 30);  // below the rectangles
  Keys({"ctrl+v"});
  const TColourSpot copied = WaitForColour("copied", 0x0000FF, [&](const TColourSpot& s) { return s.Count > back.Count * 5 / 4; });
  EXPECT_GT(copied.Count, back.Count * 5 / 4) << "the tool button did not copy the rectangle";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(ReadStoredPlan(dir / "ZeDodo.zlk").Boxes.size(), 3u);
}

// "文档只读" with a site plan open: its rectangle, clicked and pushed with the arrow keys, stays
// where it is and each key beeps, as a locked cell's do; a drag only picks it. Leaving the
// contract and closing store nothing new: the file keeps the rectangle where it was.
TEST_F(MainWindowSession, AReadOnlyContractsSitePlanTakesNoEdits) {
  AddSitePlan(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TColourSpot box = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  ASSERT_GT(box.Count, 1000) << "the plan's rectangle is not shown";
  ClickAt(box.CenterX(), box.CenterY());
  ClickControl("BtnDocReadOnly");
  ClickAt(box.CenterX(), box.CenterY());
  const unsigned long beeps = Beeps();
  Keys({"Right", "Right", "Right"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Beeps() >= beeps + 3; })) << "the keys did not beep";
  DragFromTo(box.CenterX(), box.CenterY(), box.CenterX() + 60, box.CenterY());
  const TColourSpot after = WaitForColour("plan-read-only", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  EXPECT_EQ(after.Box.X, box.Box.X) << "the rectangle moved";
  EXPECT_EQ(after.Box.Y, box.Box.Y) << "the rectangle moved";
  const TScreenRect tree = Control("TreeMB");
  ClickAt(tree.X + 40, tree.Y + 8);  // the contract's folder opens in its place
  Shot("contract-left");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  ASSERT_EQ(plan.Boxes.size(), 1u);
  EXPECT_NEAR(plan.Boxes[0].X, 40, 0.01);
  EXPECT_NEAR(plan.Boxes[0].Y, 60, 0.01);
}

// A library that cannot be written: a read-only file, then a folder named as its backup. A close
// with nothing changed ends the program and writes nothing. With a word typed, the close asks why
// it cannot write and what to do: "返回" keeps the window with the word; "另存为..." writes the
// library to a file named in the save dialog and ends the program; with the backup's name taken
// by a folder, "不保存，退出" ends it without writing.
TEST_F(MainWindowSession, ALibraryThatCannotBeWrittenLetsThePersonChoose) {
  const std::string library = dir / "ZeDodo.zlk";
  const std::string original = ReadAll(library);
  ::chmod(library.c_str(), 0444);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(ReadAll(library), original);
  EXPECT_FALSE(std::filesystem::exists(dir / "ZeDodo.mbb"));

  auto typeAndClose = [&](const std::string& word) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ClickUnderTheFirstTable({"End", "Return"});
    Type(word);
    FocusWindow("合同模板");
    ClickControl("mFile");
    Keys({"Up", "Return"});
    ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
    ASSERT_TRUE(WaitForMap(":另存为..."));
  };
  auto ended = [&] {
    int status = -1;
    EXPECT_TRUE(program->Wait(StepLimit, status)) << "the program did not close";
    EXPECT_EQ(status, 0) << ReadAll(dir / "program.log");
    program.reset();
  };
  ASSERT_NO_FATAL_FAILURE(typeAndClose("kxsaved"));
  Shot("question-read-only");
  EXPECT_TRUE(WaitForMap("它是只读文件"));
  ClickControl(":返回");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << "the window did not stay";
  EXPECT_TRUE(ProgramRunning());
  FocusWindow("合同模板");
  ClickControl("mFile");
  Keys({"Up", "Return"});
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  ClickControl(":另存为...");
  const std::string copy = dir / "tmp/别处.zlk";
  AnswerFileDialog("合同模板库另存为", copy, 1);
  ASSERT_TRUE(FocusWindow("信息"));
  Shot("written-elsewhere");
  Keys({"Return"});
  ended();
  EXPECT_EQ(ReadAll(library), original);
  EXPECT_TRUE(Contains(ReadStoredContract(copy).Texts, "kxsaved")) << "the other file lacks the word";

  ::chmod(library.c_str(), 0644);
  std::filesystem::create_directory(dir / "ZeDodo.mbb");
  ASSERT_NO_FATAL_FAILURE(typeAndClose("kxlost"));
  Shot("question-backup-folder");
  EXPECT_TRUE(WaitForMap("这个名称被一个文件夹占用了"));
  ClickControl(":不保存，退出");
  ended();
  EXPECT_EQ(ReadAll(library), original);
}

// Node 1's contract with a site plan holding one edit box on a blue ground, its text "编辑框".
void AddSitePlanWithEditBox(const std::string& libraryFile) {
  OpenStoredContract(libraryFile, [](TCusPageWeaver& editor, TFormat&, TTemplateLibrary& lib) {
    ASSERT_TRUE(editor.InsertCADDrawing());
    auto* cad = dynamic_cast<TkxCAD*>(editor.GetCaretDrawing());
    ASSERT_NE(cad, nullptr);
    auto* box = new TmyEdit(nullptr);
    box->X = 40, box->Y = 60, box->Width = 120, box->Height = 40;
    box->Brush.SetStyle(bsSolid);
    box->Brush.SetColor(clBlue);
    box->Font.Color = clYellow;
    cad->GetFiguresDoc()->InsertItem(box, Point(0, 0), cad);
    lib.ReplaceRecordContent(1, editor.SaveToString());
    lib.SaveLibraryFile();
  });
}

// The texts of node 1's stored edit boxes, as UTF-8.
std::vector<std::string> ReadStoredEditBoxTexts(const std::string& libraryFile) {
  std::vector<std::string> texts;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      auto* control = dynamic_cast<TKxVisiObjectElement*>(editor.GetItem(i));
      auto* cad = control ? dynamic_cast<TkxCAD*>(control->GetControl()) : nullptr;
      if (!cad || !cad->GetFiguresDoc()) continue;
      auto* figures = cad->GetFiguresDoc()->Page->CurrentList;
      for (Integer k = 0; k < figures->GetCount(); ++k)
        if (auto* e = dynamic_cast<TCustomTxEdit*>(figures->GetItem(k))) texts.push_back(e->TypedText());
    }
  });
  return texts;
}

// An edit box of a site plan given a text with letters GBK lacks (pasted into its property form):
// the plan shows it and the contract keeps every letter through a restart.
TEST_F(MainWindowSession, ASitePlansEditBoxKeepsLettersBeyondGbk) {
  AddSitePlanWithEditBox(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TColourSpot box = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; });
  ASSERT_GT(box.Count, 1000) << "the plan's edit box is not shown";
  ClickAt(box.CenterX(), box.CenterY());
  // A double click whose two clicks a loaded machine delivered too far apart is a single click:
  // the person clicks twice again.
  for (int attempt = 0; attempt < 3 && !WaitForDialog(attempt == 0 ? 0 : 10); ++attempt)
    ClickAt(box.CenterX() + 4, box.CenterY(), 2);
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  ClickControl(":编辑框");  // the text
  Keys({"ctrl+a"});
  Paste("界址𠀀😀");
  Shot("edit-box-text");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("edit-box-shown");
  ClickAt(Control("Rich").X + 400, Control("Rich").Y + 600);  // the caret leaves the drawing
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(ReadStoredEditBoxTexts(dir / "ZeDodo.zlk"), std::vector<std::string>{"界址𠀀😀"});

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_GT(WaitForColour("plan-after-restart", 0x0000FF, [](const TColourSpot& s) { return s.Count > 1000; }).Count, 1000);
  Shot("edit-box-after-restart");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(ReadStoredEditBoxTexts(dir / "ZeDodo.zlk"), std::vector<std::string>{"界址𠀀😀"});
}

// The figure-set form's check list (its place in the form's client area), and in it the centre
// of a row's box: its x, the first row's y and the height of a row, in pixels.
constexpr int kCheckListX = 250, kCheckListY = 10, kCheckX = 10, kCheckTop = 7, kCheckRow = 15;

// The figure-set form of two selected rectangles: a click on the box of "修改线宽" (its row not
// chosen before) enables the width field, and "确定" gives both rectangles the width typed there.
TEST_F(MainWindowSession, ABoxTickedInTheFigureSetFormChangesItsProperty) {
  AddSitePlan(dir / "ZeDodo.zlk", 2);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const TColourSpot boxes = WaitForColour("plan-opened", 0x0000FF, [](const TColourSpot& s) { return s.Count > 2000; });
  ASSERT_GT(boxes.Count, 2000) << "the plan's rectangles are not shown";
  const int y = boxes.CenterY(), left = boxes.Box.X + 10, right = boxes.Box.X + boxes.Box.W - 10;
  ClickAt(left, y);
  Run({"xdotool", "keydown", "shift", "mousemove", std::to_string(right), std::to_string(y), "click", "1", "keyup", "shift"});
  Settle();
  // "属性" in the drawing's menu: the sixth enabled item ("粘贴" is disabled).
  RightClickAt(right, y);
  Keys({"Down", "Down", "Down", "Down", "Down", "Down"});
  Shot("menu");
  Keys({"Return"});
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Shot("form");
  const TScreenRect form = Control("form");
  ClickAt(form.X + kCheckListX + kCheckX, form.Y + kCheckListY + kCheckTop + 3 * kCheckRow);  // "修改线宽"
  Shot("ticked");
  ClickControl(":1");  // the width
  Keys({"ctrl+a"});
  Type("5");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  ClickAt(Control("Rich").X + 400, Control("Rich").Y + 600);  // the caret leaves the drawing
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  ASSERT_EQ(plan.Boxes.size(), 2u);
  for (const TStoredPlan::TBox& b : plan.Boxes) EXPECT_EQ(b.PenWidth, 5);
}

// The find dialog offers the search options of the standard dialog: with "区分大小写" ticked the
// search for "Hello" passes over "hello" and finds "Hello", and the next search finds nothing.
TEST_F(MainWindowSession, TheFindDialogMatchesCaseWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"Home"});
  Type("hello Hello ");
  Keys({"ctrl+Home"});

  Keys({"ctrl+f"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"Tab", "Tab", "Tab", "space"});  // past "查找下一个" and "全字匹配" to "区分大小写"
  Keys({"shift+Tab", "shift+Tab", "shift+Tab"});
  Type("Hello");
  Shot("find-options");
  Keys({"Return"});
  EXPECT_EQ(ShownWindow("信息"), "");  // "Hello", after "hello": no message
  Shot("found");
  Keys({"Return"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return !ShownWindow("信息").empty(); }));  // no further "Hello"
  Shot("not-found");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"Escape"});
}

// ---- The window under a window manager ----------------------------------------------------------

// The pixels of a screen rectangle whose shade stands apart from the rectangle's commonest shade
// (a caption on its background).
int PixelsApartFromBackground(const test::TFrame& frame, const TScreenRect& r) {
  auto grey = [](uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); };
  std::map<int, int> shades;
  for (int y = r.Y; y < r.Y + r.H; ++y)
    for (int x = r.X; x < r.X + r.W; ++x) ++shades[grey(frame.At(x, y))];
  int background = 0, most = 0;
  for (const auto& [shade, count] : shades)
    if (count > most) background = shade, most = count;
  int apart = 0;
  for (int y = r.Y; y < r.Y + r.H; ++y)
    for (int x = r.X; x < r.X + r.W; ++x) apart += std::abs(grey(frame.At(x, y)) - background) >= 3 * 35;
  return apart;
}

// The pixels in which two screens differ within a rectangle.
int PixelsChanged(const test::TFrame& a, const test::TFrame& b, const TScreenRect& r) {
  int n = 0;
  for (int y = r.Y; y < r.Y + r.H; ++y)
    for (int x = r.X; x < r.X + r.W; ++x) n += ((a.At(x, y) ^ b.At(x, y)) & 0xFFFFFF) != 0;
  return n;
}

// A new user's first steps on a desktop with a window manager: the main window opens maximised
// within the work area; the disabled tool buttons can be read; a click on "文档只读" while a
// message box is open leaves no pressed look behind it; the menus open from the keyboard (F10,
// Alt and a letter); the size box shows "三号" chosen from its list by its first name, 16; the
// search page shows every name within the panel, and a double click or Enter on a result opens
// it.
TEST_F(MainWindowSession, ANewUserOnADesktopWithAWindowManager) {
  std::unique_ptr<test::TChild> manager = StartWindowManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const test::TFrame start = Screen();
  Keep("opened", start);

  // Maximised within the work area: the title bar above the menu bar and the window's bottom
  // are on the screen.
  const TScreenRect menuBar = Control("mFile"), form = Control("form");
  EXPECT_GT(menuBar.Y, 0) << "the title bar is above the screen";
  EXPECT_EQ(form.W, start.Width);
  EXPECT_GT(form.H, start.Height - 100) << "the window is not maximised";
  EXPECT_LE(menuBar.Y + form.H, start.Height);

  // Nothing is selected: "剪切" is disabled, and its caption can be read.
  EXPECT_GT(PixelsApartFromBackground(start, Control("BtnCut")), 20);

  // "删除行" in a cell of the first table asks; "文档只读" is clicked while the question shows.
  const TScreenRect rich = Control("Rich"), readOnly = Control("BtnDocReadOnly");
  auto pointerAway = [&] {
    Run({"xdotool", "mousemove", std::to_string(rich.X + 400), std::to_string(rich.Y + 700)});
    Settle();
  };
  ClickAt(rich.X + 360, rich.Y + 252);
  pointerAway();
  const test::TFrame cellShown = Screen();
  Keep("in-a-cell", cellShown);
  ClickControl("BtnDelRow");
  ASSERT_TRUE(FocusWindow("信息"));
  ClickAt(readOnly.X + readOnly.W / 2, readOnly.Y + readOnly.H / 2);
  Shot("clicked-behind-the-question");
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  pointerAway();
  const test::TFrame after = Screen();
  Keep("question-closed", after);
  EXPECT_EQ(PixelsChanged(cellShown, after, readOnly), 0) << "文档只读 looks pressed";
  // A real click presses it (the look differs), a second releases it.
  ClickControl("BtnDocReadOnly");
  pointerAway();
  EXPECT_GT(PixelsChanged(cellShown, Screen(), readOnly), 0);
  ClickControl("BtnDocReadOnly");
  pointerAway();

  // F10 opens "文件"; two menus on, the last item of "插入" is "检查框", whose dialog opens.
  ASSERT_TRUE(FocusWindow("合同模板"));
  Keys({"F10"});
  Shot("f10");
  Keys({"Right", "Right", "Up", "Return"});
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Keys({"Escape"});
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  // The size list's "三号" for the line under the first table (the list from its top: "三号" is
  // its 24th name).
  ASSERT_TRUE(FocusWindow("合同模板"));
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"Home", "shift+End"});
  ASSERT_TRUE(DropDownList(Control("ComFontSize"))) << "the size list does not drop down";
  Keys({"Home"});
  Keys(std::vector<std::string>(23, "Down"));
  Keys({"Return"});
  Shot("size-chosen");
  EXPECT_EQ(MapValue("ComFontSize"), "16");

  // The search page: every line within the list, nothing cut at its right edge.
  const TScreenRect pages = Control("PageControl2");
  ClickAt(pages.X + pages.W * 3 / 4, pages.Y + 10);
  ASSERT_TRUE(WaitForMap("\nListBox1 "));
  const TScreenRect list = Control("ListBox1");
  const test::TFrame searchPage = Screen();
  Keep("search-page", searchPage);
  int atTheEdge = 0;
  for (int y = list.Y + 2; y < list.Y + list.H - 20; ++y)
    for (int x = list.X + list.W - 8; x < list.X + list.W - 3; ++x) {
      const uint32_t p = searchPage.At(x, y);
      atTheEdge += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
    }
  EXPECT_EQ(atTheEdge, 0) << "a name is cut at the list's edge";

  // A double click on the one result of "设备" opens it: the tree shows again. A double click
  // whose clicks a loaded machine delivered too far apart is a single click: the person clicks
  // twice again.
  auto treeShown = [&] { return ReadAll(dir / "map.txt").find("\nTreeMB ") != std::string::npos; };
  ClickControl("Edit2");
  Paste("设备");
  for (int attempt = 0; attempt < 3 && !treeShown(); ++attempt) {
    ClickAt(list.X + 40, list.Y + 8, 2);
    WaitFor(attempt == 2 ? StepLimit : 10, treeShown);
  }
  Shot("double-clicked");
  EXPECT_TRUE(treeShown()) << "the double click did not open the result";
  // Enter on a selected line opens it too.
  ClickAt(pages.X + pages.W * 3 / 4, pages.Y + 10);
  ASSERT_TRUE(WaitForMap("\nListBox1 "));
  ClickAt(list.X + 40, list.Y + 8);
  Keys({"Return"});
  EXPECT_TRUE(WaitFor(StepLimit, treeShown)) << "Enter did not open the result";

  // Alt+F opens "文件"; its last item "退出" closes the program.
  ASSERT_TRUE(FocusWindow("合同模板"));
  Keys({"alt+f", "Up", "Return"});
  int status = -1;
  ASSERT_TRUE(program->Wait(StepLimit, status)) << "the program did not close";
  EXPECT_EQ(status, 0) << ReadAll(dir / "program.log");
  program.reset();
}

// The top margin of node 1's stored page setup (tenths of a millimetre).
Integer StoredTopMargin(const std::string& libraryFile) {
  Integer top = -1;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver&, TFormat&, TTemplateLibrary&) { top = PageSetupRec().TopMargin; });
  return top;
}

// The page set up in the preview is the contract's, as an edit is: written by the close, and by
// the timer (shortened from a minute) while the preview is still open.
TEST_F(MainWindowSession, APageSetUpInThePreviewIsWrittenAsAnEditIs) {
  const std::string library = dir / "ZeDodo.zlk";
  const Integer before = StoredTopMargin(library);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(SetTopMarginInThePreview("318"));
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredTopMargin(library), 318) << "the close did not write the page (it had " << before << ")";

  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  ASSERT_NO_FATAL_FAILURE(SetTopMarginInThePreview("277"));
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return StoredTopMargin(library) == 277; })) << "the timer did not write the page";
  EXPECT_EQ(ActiveWindow(), "FPreviewNew");
  Shot("written-with-the-preview-open");
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The left margin of node 1's stored contract as it is laid out when opened: 0 when it was stored
// with the page's margins hidden.
Integer StoredLayoutLeftMargin(const std::string& libraryFile) {
  Integer left = -1;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) { left = editor.LeftMargin; });
  return left;
}

// "显示页边界" off, then a page set up in the preview: the timer (shortened from a minute) writes
// the contract while the preview shows it on the page with its margins, and the contract keeps
// the layout the person chose, without margins, also when the program closes.
TEST_F(MainWindowSession, AContractWrittenWhileThePreviewShowsKeepsItsMarginsHidden) {
  const std::string library = dir / "ZeDodo.zlk";
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  ChooseMenu("mView", 2);  // "显示页边界"
  ClickUnderTheFirstTable({"End", "Return"});
  Type("kxhidden");
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return Contains(ReadStoredContract(library).Texts, "kxhidden"); }));
  ASSERT_EQ(StoredLayoutLeftMargin(library), 0) << "the margins were not hidden";
  ASSERT_NO_FATAL_FAILURE(SetTopMarginInThePreview("277"));
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return StoredTopMargin(library) == 277; })) << "the timer did not write the page";
  ASSERT_EQ(ActiveWindow(), "FPreviewNew");
  EXPECT_EQ(StoredLayoutLeftMargin(library), 0) << "the preview's margins were stored with the contract";
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("preview-closed");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredLayoutLeftMargin(library), 0);
}

// The texts of the index boxes (edit boxes in the text) of node 1's stored contract.
std::vector<std::string> StoredIndexBoxes(const std::string& libraryFile) {
  std::vector<std::string> texts;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i)
      if (auto* item = dynamic_cast<TKxVisiObjectElement*>(editor.GetItem(i)))
        if (auto* box = dynamic_cast<TEdit*>(item->GetControl())) texts.push_back(box->GetText());
  });
  return texts;
}

// What is typed into an index box of the contract is an edit of it: the timer (shortened from a
// minute) writes it.
TEST_F(MainWindowSession, TextTypedIntoAnIndexBoxIsWrittenAsAnEditIs) {
  // An index box at the start of the title's line.
  test::ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { e.InsertIndexBoxes(80, 1); });
  ASSERT_EQ(StoredIndexBoxes(dir / "ZeDodo.zlk"), std::vector<std::string>{""});
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  const TScreenRect rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 40, rich.Y + kPageTop + 12);
  Type("4711");
  Shot("typed");
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return StoredIndexBoxes(dir / "ZeDodo.zlk") == std::vector<std::string>{"4711"}; }))
      << "the timer did not write what was typed into the index box";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredIndexBoxes(dir / "ZeDodo.zlk"), std::vector<std::string>{"4711"});
}

// "文档只读": the contract's index box takes no typing, a letter, a pasted word or a Chinese
// character (the keys beep); made editable again, what is typed then is what the timer
// (shortened from a minute) writes.
TEST_F(MainWindowSession, AnIndexBoxOfAReadOnlyContractTakesNoTyping) {
  test::ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { e.InsertIndexBoxes(80, 1); });
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  const TScreenRect rich = Control("Rich");
  ClickControl("BtnDocReadOnly");
  ClickAt(rich.X + kPageLeft + 40, rich.Y + kPageTop + 12);
  const unsigned long beeps = Beeps();
  SetClipboard("kxpasted");
  Type("47");
  Keys({"ctrl+v"});
  Type("\xE4\xB8\xAD");  // 中
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Beeps() >= beeps + 3; })) << "the refused keys did not beep";
  Shot("typed-read-only");
  ClickControl("BtnDocReadOnly");
  ClickAt(rich.X + kPageLeft + 40, rich.Y + kPageTop + 12);
  Keys({"End"});
  Type("11");
  Shot("typed-editable");
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return StoredIndexBoxes(dir / "ZeDodo.zlk") == std::vector<std::string>{"11"}; }))
      << "the index box of the read-only contract took typing";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredIndexBoxes(dir / "ZeDodo.zlk"), std::vector<std::string>{"11"});
}

// A timed write (shortened from a minute) that fails says why in a message; the message is left
// open, the cause goes (the library file made writable), and the timer writes the word typed
// while the message still shows: it outlives a kill of the program.
TEST_F(MainWindowSession, AFailedWriteIsWrittenByTheTimerWhileItsMessageShows) {
  const std::string library = dir / "ZeDodo.zlk";
  ::chmod(library.c_str(), 0444);
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));
  // The word comes in as one paste: typed key by key on a loaded machine, the timer could fire
  // between two keys and the rest would go to the message.
  SetClipboard("kxretried");
  ClickUnderTheFirstTable({"End", "ctrl+v"});
  ASSERT_TRUE(FocusWindow("信息")) << "the failed write was not said";
  Shot("write-failed");
  ::chmod(library.c_str(), 0644);
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Contains(ReadStoredContract(library).Texts, "kxretried"); }))
      << "the timer did not write again while the message showed";
  EXPECT_FALSE(ShownWindow("信息").empty()) << "the message went before the person closed it";
  Shot("written-with-the-message-open");
  ASSERT_EQ(::kill(program->Pid(), SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(program->Wait(StepLimit, status));
  program.reset();
  EXPECT_TRUE(Contains(ReadStoredContract(library).Texts, "kxretried"));
}

// Tab in the contract types a tab and the keyboard stays in the text: what is typed after Tab and
// after Shift+Tab goes into the contract, nothing into the "格式" bar's boxes, and no face that
// does not exist is stored. A name typed into the font box and confirmed that no font has is
// refused with a beep, the box showing the caret's font again.
TEST_F(MainWindowSession, TabTypesATabAndTheKeyboardStaysInTheContract) {
  const TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  ClickUnderTheFirstTable({"Home"});
  ASSERT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  const std::string face = MapValue("ComFontName");
  Keys({"Tab"});
  Type("bc");
  EXPECT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  Keys({"shift+Tab"});
  Type("xq");
  EXPECT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  EXPECT_EQ(MapValue("ComFontName"), face);
  Shot("tabbed");

  ClickControl("ComFontName");
  Keys({"ctrl+a"});
  Type("Nofont");
  EXPECT_EQ(MapValue("ComFontName"), "Nofont");
  const unsigned long beeps = Beeps();
  Keys({"Return"});
  EXPECT_TRUE(WaitForMap("\nvalue ComFontName " + face + "\n")) << ReadAll(dir / "map.txt");
  EXPECT_EQ(Beeps(), beeps + 1);
  Shot("face-refused");
  ClickUnderTheFirstTable({"Home"});
  Type("zz");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  for (const char* typed : {"bc", "xq", "zz"}) EXPECT_TRUE(Contains(after.Texts, typed)) << typed;
  for (const std::string& name : after.FontNames) EXPECT_TRUE(Contains(before.FontNames, name)) << name;
}

// RTF on the clipboard that cannot be read (a picture's binary count past its end), with nothing else
// beside it: Ctrl+V in the contract says why in the program's words and pastes nothing: the
// stored contract holds the items it held.
TEST_F(MainWindowSession, PastedRtfThatCannotBeReadIsSaidAndPastesNothing) {
  const TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  ClickUnderTheFirstTable({"Home"});
  ASSERT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  SetClipboardAs("{\\rtf1{\\pict\\pngblip\\bin99999 x}}", "text/rtf");
  Keys({"ctrl+v"});
  ASSERT_TRUE(WaitForMap("\nmessage 粘贴的内容无法读出（")) << ReadAll(dir / "map.txt");
  EXPECT_TRUE(WaitForMap("），没有粘贴任何内容。\n")) << ReadAll(dir / "map.txt");
  Shot("unreadable-paste-said");
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return ReadAll(dir / "map.txt").find("\nmessage ") == std::string::npos; }));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_EQ(after.Texts, before.Texts);
  EXPECT_EQ(after.Cells, before.Cells);
}

// "导出文件" over a read-only file: the error says so in the program's words and the file keeps
// what it held.
TEST_F(MainWindowSession, AnExportOverAReadOnlyFileIsSaidAndKeepsTheFile) {
  const std::string target = dir / "kept.rtf";
  test::WriteAll(target, "kept");
  ::chmod(target.c_str(), 0444);
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  ChooseMenu("mFile", 2);  // "导出文件"
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导出文件", target, 1));
  // The file dialog asks whether to replace the file there: yes.
  Keys({"alt+y"});
  ASSERT_TRUE(WaitForMap("\nmessage 文件“")) << ReadAll(dir / "map.txt");
  EXPECT_TRUE(WaitForMap("”无法写入：它是只读文件。")) << ReadAll(dir / "map.txt");
  Shot("read-only-export-said");
  EXPECT_EQ(ReadAll(dir / "map.txt").find("Cannot create"), std::string::npos);
  Keys({"Return"});
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return ReadAll(dir / "map.txt").find("\nmessage ") == std::string::npos; }));
  EXPECT_EQ(ReadAll(target), "kept");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

}  // namespace
}  // namespace kx
