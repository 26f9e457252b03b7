// The special-character picture picker: names by cell, what the picker asks the editor to do,
// and the pictures of the program folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/dialogs/Spectial.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

// Stands in for the editor and writes both requests as text into one list, so a test checks their
// order as well as their arguments.
class RecordingPictureEditor : public TSpecialPictureEditor {
 public:
  // The answer InsertPictureFile gives. With false the attempt is still recorded, so a test can
  // see that no shift followed it.
  bool opens = true;
  std::vector<std::string> calls;
  bool InsertPictureFile(const std::string& fileName) override {
    calls.push_back("insert " + fileName);
    return opens;
  }
  void SetCurrentItemVShift(Integer value) override { calls.push_back("shift " + std::to_string(value)); }
};

class SpectialTest : public ::testing::Test {
 protected:
  // The chosen name outlives a dialog, so it is cleared here; otherwise a symbol picked in one
  // test would be inserted by the next. The program folder is fixed because the expected file
  // names begin with it.
  void SetUp() override {
    InitApplication();
    dialogs = &InstallRecordingServices().Dialogs;
    SetAppPath("/prog/");
    SpecialPictureName().clear();
  }
  void TearDown() override { DoneApplication(); }
  // Moving the grid's current cell is enough to choose a symbol; no mouse click is sent.
  static void Choose(TFSpectial& d, Integer col, Integer row) {
    d.StringGrid1->SetCurrent(col, row);
  }
  TRecordingDialogService* dialogs = nullptr;
};

TEST_F(SpectialTest, NamesByCell) {
  struct Case {
    Integer col, row;
    const char* name;
  } cases[] = {{0, 0, "s_11"}, {14, 5, "s_100"}, {0, 6, "c1"},   {11, 7, "2_0"},
               {2, 11, "2_51"}, {3, 11, "z_1"},  {4, 12, "a1"},  {14, 13, "a26"},
               {0, 14, ""},     {14, 21, ""}};
  // Cells count along the rows, 15 to a row: column 14 of row 5 is 14 + 75 = 89, the last "s_"
  // name, and column 0 of row 6 is 90, "c1". From index 210 (row 14) on, the name is empty.
  for (const Case& c : cases) EXPECT_EQ(SpecialPictureNameOf(c.col + 15 * c.row), c.name) << c.col << "," << c.row;
}

// The grid shows every cell from the first, unscrolled, and a point in a cell finds that cell:
// the first row and column too, which hold 28 of the symbols.
TEST_F(SpectialTest, TheGridShowsAndFindsEveryCell) {
  TFSpectial d(nullptr);
  TStringGrid& g = *d.StringGrid1;
  for (Integer k = 0; k < kSpecialCols * kSpecialRows; ++k) {
    const Integer col = k % kSpecialCols, row = k / kSpecialCols;
    const TRect r = g.CellRect(col, row);
    // Neighbouring cells lie one pixel apart, so each step is the cell size plus 1 while the cell
    // itself keeps its plain size. A scrolled grid or a fixed row or column would move these
    // rectangles.
    ASSERT_EQ(r, Rect(col * (kSpecialCellWidth + 1), row * (kSpecialCellHeight + 1),
                      col * (kSpecialCellWidth + 1) + kSpecialCellWidth,
                      row * (kSpecialCellHeight + 1) + kSpecialCellHeight))
        << col << "," << row;
    // Starting at -1 keeps a lookup that leaves its results unset from passing as cell 0,0.
    Integer c = -1, rw = -1;
    ASSERT_TRUE(g.MouseToCell(r.Left + 3, r.Top + 3, c, rw)) << col << "," << row;
    EXPECT_EQ(c, col);
    EXPECT_EQ(rw, row);
  }
  EXPECT_EQ(SpecialPictureName(), "") << "nothing is chosen before a click";
}

TEST_F(SpectialTest, InsertingLowersThePictureAndKeepsTheDialogOpen) {
  RecordingPictureEditor editor;
  // The script runs while the dialog is modal. The button and a double click must act alike, and
  // ModalResult still being mrNone after three inserts shows that neither closes the dialog; the
  // returned mrCancel ends it.
  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TFSpectial&>(f);
    Choose(d, 0, 0);
    d.BtnOk->Click();
    Choose(d, 0, 6);
    d.StringGrid1->DblClick();
    Choose(d, 4, 12);
    d.StringGrid1->DblClick();
    EXPECT_EQ(d.ModalResult, mrNone);
    return mrCancel;
  });
  ShowSpecialCharPicker(editor);
  const std::string folder = "/prog/特殊字符图片/";
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"insert " + folder + "s_11.bmp", "shift -15",
                                                    "insert " + folder + "c1.bmp", "shift -15",
                                                    "insert " + folder + "a1.bmp", "shift -15"}));
  // Reopened, "插入" inserts the symbol chosen before.
  editor.calls.clear();
  // Nothing is chosen in this second dialog, so the name can only come from the one kept after the
  // first, "a1".
  dialogs->ModalScripts.push_back([](TForm& f) {
    dynamic_cast<TFSpectial&>(f).BtnOk->Click();
    return mrCancel;
  });
  ShowSpecialCharPicker(editor);
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"insert " + folder + "a1.bmp", "shift -15"}));
}

TEST_F(SpectialTest, APictureThatDidNotGoInIsNotShifted) {
  RecordingPictureEditor editor;
  editor.opens = false;
  TFSpectial d(nullptr);
  // The dialog is built directly here, not through ShowSpecialCharPicker, so the test has to give
  // it its editor before the button is pressed.
  d.Editor = &editor;
  d.BtnOk->Click();  // nothing chosen in this run: the editor reports the file
  Choose(d, 0, 20);  // a cell without a name
  d.BtnOk->Click();
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"insert /prog/特殊字符图片/.bmp",
                                                    "insert /prog/特殊字符图片/.bmp"}));
}

TEST_F(SpectialTest, TheProgramFolderHoldsAPictureForEveryName) {
  const std::string folder = std::string(KX_SOURCE_DIR) + "/data/特殊字符图片/";
  for (Integer k = 0; k < kSpecialNamedCells; ++k) {
    const std::string file = folder + SpecialPictureNameOf(k) + ".bmp";
    // A missing picture ends the test here, before the stream tries to open it.
    ASSERT_TRUE(FileExists(file)) << file;
    TFileStream in(file, fmOpenRead);
    TBitmap picture;
    picture.LoadFromStream(in);
    // Pictures are exactly as large as a grid cell, so a changed cell size needs new pictures too.
    EXPECT_EQ(picture.GetWidth(), kSpecialCellWidth);
    EXPECT_EQ(picture.GetHeight(), kSpecialCellHeight);
  }
}

}  // namespace
}  // namespace kx
