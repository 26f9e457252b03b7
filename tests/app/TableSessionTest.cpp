// A person's table work in the real program on a virtual display, driven by xdotool: the mouse
// over a table's borders (the pointer it shows, a border dragged with its size hint and tracker
// line), a very wide table inserted, a date cell's drop-down, a drop-down list cell made with its
// items typed, choosing another contract in the tree, every shortcut of the menus pressed in a
// cell, in a cell's drop-down and in the find box, Replace All through a read-only cell undone
// and redone in one step, cells edited on after the library's timed write, and every export made with the caret in a cell. The contracts get coloured tables before the program starts, so that the
// screen shows where things are.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Session.h"
#include "FileDrop.h"
#include "PointerShape.h"
#include "ScreenPlaces.h"
#include "StoredContract.h"
#include "document/model/DocItem.h"
#include "editor/value/DocValue.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/FileUtils.h"

namespace kx {
namespace {

using test::ChangeStoredContract;
using test::OpenStoredContract;
using test::ReadAll;
using test::TFrame;
using test::TPointerShape;
using test::ColourBox;
using test::TScreenRect;
using test::WaitFor;

// Screen colours ($RRGGBB) of the tables the contracts get, from their cells' colours (TColor).
constexpr uint32_t kYellow = 0xFFFF00, kMagenta = 0xFF00FF;
constexpr TColor kYellowCell = 0x00FFFF, kMagentaCell = 0xFF00FF;
// The tree's selected node.
constexpr uint32_t kTreeSelection = 0x308CC6;

// The first place from (X, Y) going right (or down) where the screen leaves the colour.
int RunEndRight(const TFrame& f, int x, int y, uint32_t rgb) {
  while (x < f.Width && (f.At(x, y) & 0xFFFFFF) == rgb) ++x;
  return x;
}
int RunEndDown(const TFrame& f, int x, int y, uint32_t rgb) {
  while (y < f.Height && (f.At(x, y) & 0xFFFFFF) == rgb) ++y;
  return y;
}

// The pixels of column X between Y0 and Y1 that are not white.
int MarkedInColumn(const TFrame& f, int x, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) n += (f.At(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

bool IsDark(uint32_t c) { return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; }

// The rightmost dark pixel inside an area; -1 when none.
int RightmostDark(const TFrame& f, const TScreenRect& area) {
  int found = -1;
  for (int y = area.Y; y < area.Y + area.H; ++y)
    for (int x = area.X; x < area.X + area.W; ++x)
      if (IsDark(f.At(x, y))) found = std::max(found, x);
  return found;
}

// Whether a dark line runs over (almost) all of X0..X1 on some row between Y0 and Y1: a table's
// border as wide as the view.
bool HasLineAcross(const TFrame& f, int x0, int x1, int y0, int y1) {
  for (int y = std::max(y0, 0); y < std::min(y1, f.Height); ++y) {
    int dark = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, f.Width); ++x) dark += IsDark(f.At(x, y));
    if (dark * 10 >= (x1 - x0) * 9) return true;
  }
  return false;
}

// Where a table's cells of one colour are: the borders right of its first two columns (found
// along row 1, which holds no text) and the border under row 2.
struct TTablePlace {
  TScreenRect Cells;
  int ColumnBorder = 0;   // x of the first pixel of the border right of column 0
  int Column2Border = 0;  // and right of column 1
  int RowY = 0;           // a y inside row 2
  int RowBorder = 0;      // y of the first pixel of the border under row 2
};

TTablePlace FindTable(const TFrame& f, const TScreenRect& area, uint32_t rgb) {
  TTablePlace t;
  t.Cells = ColourBox(f, rgb, area);
  if (t.Cells.W == 0) return t;
  // The scans start right of the paragraph mark each cell shows at its left.
  const int row1 = RunEndDown(f, t.Cells.X + 30, t.Cells.Y + 3, rgb) + 8;
  t.ColumnBorder = RunEndRight(f, t.Cells.X + 20, row1, rgb);
  t.Column2Border = RunEndRight(f, t.ColumnBorder + 20, row1, rgb);
  t.RowY = t.Cells.Y + t.Cells.H * 5 / 8;
  t.RowBorder = RunEndDown(f, t.Cells.X + 30, t.RowY, rgb);
  return t;
}

// A left-aligned table of Rows x 3 cells of one colour at the start of the contract, 100-pixel
// columns and 30-pixel rows; it is the document's first table.
TInForm* AddColouredTable(TCusPageWeaver& editor, Integer rows, TColor colour) {
  TDocValue* v = editor.GetDocValue();
  v->SetCaretAtItem(0, v->IsTextItem(0) ? 1 : 0, false);
  editor.InsertTable(TRowCount(rows), TColCount(3), TRowHeight(30), TColWidth(100), "coloured");
  editor.FreeInplaceEditor();
  auto* table = dynamic_cast<TInForm*>(editor.GetItem(0));
  EXPECT_NE(table, nullptr);
  if (!table) return nullptr;
  table->ParaNo = 0;  // left-aligned: a wider column moves only the borders right of it
  for (Integer r = 0; r < table->RowCount(); ++r)
    for (Integer c = 0; c < table->ColCount(); ++c) table->GetCell(r, c)->Color = colour;
  return table;
}

class TableSession : public test::TProgramSession {
 protected:
  void StartWithTable(const std::map<std::string, std::string>& env = {}) {
    ASSERT_NO_FATAL_FAILURE(StartProgram(env));
    rich = Control("Rich");
    // The caret starts before the table and blinks over its left border (inverting the border
    // and the cells' first pixels): the table's place is read while the border shows.
    ASSERT_TRUE(WaitFor(StepLimit, [&] {
      const TFrame f = Screen();
      table = FindTable(f, rich, kYellow);
      return table.Cells.W > 250 && IsDark(f.At(table.Cells.X - 1, table.RowY));
    })) << "the yellow table is not shown";
  }
  void MoveTo(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    Settle();
  }
  TPointerShape Pointer() { return test::ReadPointerShape(display->Display()); }
  // Moves the pointer and waits until the program shows the cursor Expected answers for.
  bool PointerBecomes(int x, int y, const std::function<bool(const TPointerShape&)>& expected) {
    MoveTo(x, y);
    return WaitFor(15, [&] { return expected(Pointer()); });
  }
  static bool Named(const TPointerShape& p, const char* name) { return p.Name == name; }
  std::string Describe(const TPointerShape& p) {
    std::ostringstream s;
    s << "pointer \"" << p.Name << "\" " << p.Width << "x" << p.Height << " hot " << p.HotX << ","
      << p.HotY;
    return s.str();
  }
  // The visible top-level windows whose title matches the pattern.
  int VisibleWindows(const std::string& titlePattern) {
    std::stringstream ids(Run({"xdotool", "search", "--onlyvisible", "--name", titlePattern}));
    int n = 0;
    std::string id;
    while (ids >> id) ++n;
    return n;
  }
  void ClickIn(const TScreenRect& r) { ClickAt(r.X + r.W / 2, r.Y + r.H / 2); }
  // No message box showing, the program closed, and what it stored (with a table).
  void CloseAndRead(test::TStoredContract& after) {
    EXPECT_EQ(VisibleWindows("^合同模板$"), 1) << "a message box came up";
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
    after = test::ReadStoredContract(dir / "ZeDodo.zlk");
    ASSERT_FALSE(after.TableRows.empty());
  }
  // "删除行" clicked and its question answered Yes; then the wait until the yellow table shows
  // more than Shorter pixels lower than at the start.
  void DeleteRowsAnswered(int shorter) {
    ClickControl("BtnDelRow");
    ASSERT_TRUE(FocusWindow("信息")) << "no question before the deletion";
    Shot("asked");
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("合同模板"));
    EXPECT_TRUE(WaitFor(StepLimit, [&] {
      const TScreenRect yellow = ColourBox(Screen(), kYellow, rich);
      return yellow.W > 250 && yellow.H < table.Cells.H - shorter;
    })) << "the rows are still shown";
  }

  TScreenRect rich;
  TTablePlace table;
};

// Column and row borders show the size cursors and take a drag: the size hint and the dotted
// tracker line show during it, the column is wider after it, and no error box comes up, also when
// a cell was clicked into first; so does a row border. Inside a cell the text cursor comes back;
// the left and top border zones show the row and column selection arrows.
TEST_F(TableSession, APersonSizesAColumnWithTheMouse) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const TTablePlace& t = table;
  Shot("table-shown");

  EXPECT_TRUE(PointerBecomes(t.ColumnBorder, t.RowY, [](auto& p) { return Named(p, "col-resize"); }))
      << Describe(Pointer());
  EXPECT_TRUE(PointerBecomes(t.Cells.X + 30, t.RowBorder, [](auto& p) { return Named(p, "row-resize"); }))
      << Describe(Pointer());
  // Back inside a cell the pointer is the text cursor again.
  EXPECT_TRUE(PointerBecomes(t.ColumnBorder + 30, t.RowY, [](auto& p) { return Named(p, "text"); }))
      << Describe(Pointer());
  // The left border selects rows (an arrow pointing right), the top border columns (pointing down).
  EXPECT_TRUE(PointerBecomes(t.Cells.X, t.RowY, [](auto& p) {
    return p.Name.empty() && p.Width == 32 && p.HotX == 27 && p.HotY == 15;
  })) << Describe(Pointer());
  EXPECT_TRUE(PointerBecomes(t.ColumnBorder + 30, t.Cells.Y - 1, [](auto& p) {
    return p.Name.empty() && p.Width == 32 && p.HotX == 15 && p.HotY == 27;
  })) << Describe(Pointer());

  // A click into a cell opens its editor; then the border is dragged 40 pixels to the right.
  ClickAt(t.ColumnBorder + 30, t.RowY);
  ASSERT_TRUE(PointerBecomes(t.ColumnBorder, t.RowY, [](auto& p) { return Named(p, "col-resize"); }))
      << Describe(Pointer());
  Run({"xdotool", "mousedown", "1"});
  Settle();
  for (int dx : {10, 20, 30, 40}) MoveTo(t.ColumnBorder + dx, t.RowY);
  EXPECT_TRUE(WaitFor(15, [&] { return VisibleWindows("cm$") == 1; })) << "no size hint";
  // The dotted line runs over the page's white top margin above the table.
  EXPECT_TRUE(WaitFor(15, [&] { return MarkedInColumn(Screen(), t.ColumnBorder + 40, rich.Y + 5, t.Cells.Y - 20) > 10; }))
      << "no tracker line";
  Shot("column-dragged");
  Run({"xdotool", "mouseup", "1"});
  Settle();
  TTablePlace after;
  EXPECT_TRUE(WaitFor(15, [&] {
    after = FindTable(Screen(), rich, kYellow);
    return std::abs(after.ColumnBorder - (t.ColumnBorder + 40)) <= 2;
  })) << "the border stands at " << after.ColumnBorder << ", pressed at " << t.ColumnBorder;
  Shot("column-sized");
  EXPECT_EQ(VisibleWindows("cm$"), 0) << "the size hint stays";
  EXPECT_EQ(VisibleWindows("^合同模板$"), 1) << "a message box came up";

  // The border under row 2 is dragged 20 pixels down.
  const int x = after.Cells.X + 30;
  ASSERT_TRUE(PointerBecomes(x, after.RowBorder, [](auto& p) { return Named(p, "row-resize"); }))
      << Describe(Pointer());
  Run({"xdotool", "mousedown", "1"});
  Settle();
  for (int dy : {5, 10, 15, 20}) MoveTo(x, after.RowBorder + dy);
  EXPECT_TRUE(WaitFor(15, [&] { return VisibleWindows("cm$") == 1; })) << "no size hint";
  Shot("row-dragged");
  Run({"xdotool", "mouseup", "1"});
  Settle();
  MoveTo(rich.X + rich.W - 40, rich.Y + rich.H - 40);  // the pointer off the places measured
  TTablePlace taller;
  EXPECT_TRUE(WaitFor(15, [&] {
    taller = FindTable(Screen(), rich, kYellow);
    return std::abs(taller.RowBorder - (after.RowBorder + 20)) <= 2;
  })) << "the border stands at " << taller.RowBorder << ", pressed at " << after.RowBorder;
  Shot("row-sized");
  EXPECT_EQ(VisibleWindows("^合同模板$"), 1) << "a message box came up";
}

// Ordinary work in a table brings up no message box: clicks into cells, the pointer over the
// borders, a click that lands on a border, the wheel and Ctrl+End, one after another.
TEST_F(TableSession, OrdinaryTableWorkBringsUpNoMessageBox) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const TTablePlace& t = table;
  auto noMessageBox = [&](const std::string& step) {
    Shot(step);
    EXPECT_EQ(VisibleWindows("^合同模板$"), 1) << "a message box came up after: " << step;
  };
  ClickAt(t.ColumnBorder + 30, t.RowY);
  noMessageBox("cell-clicked");
  MoveTo(t.ColumnBorder, t.RowY);
  MoveTo(t.Column2Border, t.RowY);
  MoveTo(t.Cells.X + 30, t.RowBorder);
  noMessageBox("over-borders");
  ClickAt(t.Column2Border + 30, t.RowY);
  ClickAt(t.ColumnBorder, t.RowY);
  noMessageBox("border-clicked");
  ClickAt(t.ColumnBorder + 30, t.RowY);
  MoveTo(rich.X + rich.W / 2, rich.Y + rich.H / 2);
  Run({"xdotool", "click", "5", "click", "5", "click", "4", "click", "4"});
  Settle();
  noMessageBox("wheel");
  ClickAt(t.Column2Border + 30, t.RowY);
  Keys({"ctrl+End"});
  noMessageBox("ctrl-end");
  Keys({"ctrl+Home"});
  ClickAt(t.ColumnBorder + 30, t.RowY);
  ClickAt(t.Cells.X + 30, t.RowBorder);
  noMessageBox("row-border-clicked");
}

// A cell of the last row clicked into and its row deleted with "删除行": the caret goes to the
// cell above, where what is typed lands; Tab and the arrows bring up no message box, and the
// contract keeps the shorter table with the typed text.
TEST_F(TableSession, APersonDeletesTheRowOfTheCellBeingEdited) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const TTablePlace& t = table;
  ClickAt(t.ColumnBorder + 30, t.Cells.Y + t.Cells.H - 12);  // row 3, column 1
  Shot("last-row-clicked");
  ASSERT_NO_FATAL_FAILURE(DeleteRowsAnswered(20));
  Type("Z");
  Keys({"Tab", "Down", "shift+Tab"});
  Shot("typed-after-deletion");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_EQ(after.TableRows[0], 3);
  EXPECT_TRUE(test::Contains(after.Cells, "Z")) << "the typed text went nowhere";
}

// UTF-8 text from another program pasted into a cell with Ctrl+V: the letters that the cell's
// GBK style has no code for ("ü", "ß", "–", "«") come in whole, in a Unicode style that looks the
// same, and the contract keeps them.
TEST_F(TableSession, TextPastedIntoACellKeepsEveryLetter) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const TTablePlace& t = table;
  ClickAt(t.ColumnBorder + 30, t.Cells.Y + t.Cells.H - 12);  // row 3, column 1
  Settle();
  const std::string text = "Müller & Söhne GmbH, Königstraße 5 – «Büro»";
  Paste(text);
  Settle();
  Shot("pasted-into-a-cell");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::u16string> cells;
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    auto* stored = dynamic_cast<TInForm*>(editor.GetItem(0));
    ASSERT_NE(stored, nullptr);
    for (Integer r = 0; r < stored->RowCount(); ++r)
      for (Integer c = 0; c < stored->ColCount(); ++c) {
        std::u16string cell;
        if (TInFormCell* data = stored->GetCell(r, c))
          for (Integer i = 0; i < data->ItemCount(); ++i) cell += data->GetItemTextW(i);
        cells.push_back(cell);
      }
  });
  EXPECT_TRUE(std::find(cells.begin(), cells.end(), Utf8ToWide(text)) != cells.end())
      << "the cell does not hold the pasted text";
}

// Rows 2 and 3 of five selected by a drag down the table's left edge and deleted with "删除行":
// the caret goes to the first cell of the row that took their place, where what is typed lands,
// and the contract keeps the shorter table with the typed text there.
TEST_F(TableSession, APersonDeletesTheRowsOfABlockAndTypesOn) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
    AddColouredTable(e, 5, kYellowCell);
    for (Integer c = 0; c < 3; ++c)
      e.SetCellText(TTableNo(0), TColNo(c), TRowNo(4), std::string(1, char('a' + c)));
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const TTablePlace& t = table;
  // The middles of the rows (away from the row borders, which size rows): the yellow runs down
  // column 1.
  const int x = t.ColumnBorder + 20;
  std::vector<int> middles;
  const TFrame f = Screen();
  for (int y = t.Cells.Y, start = -1; y <= t.Cells.Y + t.Cells.H; ++y) {
    const bool yellow = y < t.Cells.Y + t.Cells.H && (f.At(x, y) & 0xFFFFFF) == kYellow;
    if (yellow && start < 0) start = y;
    if (!yellow && start >= 0) middles.push_back((start + y) / 2), start = -1;
  }
  ASSERT_GE(middles.size(), 4u);
  MoveTo(t.Cells.X, middles[2]);
  Run({"xdotool", "mousedown", "1"});
  Settle();
  MoveTo(t.Cells.X, (middles[2] + middles[3]) / 2);
  MoveTo(t.Cells.X, middles[3]);
  Run({"xdotool", "mouseup", "1"});
  Settle();
  Shot("rows-selected");
  ASSERT_NO_FATAL_FAILURE(DeleteRowsAnswered(40));
  Type("Z");
  Shot("typed-after-deletion");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_EQ(after.TableRows[0], 3);
  // The first table's cells that hold text come first: row 0's numbers, then the row that took
  // the deleted ones' place (row 1 is empty).
  ASSERT_GE(after.Cells.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(after.Cells.begin(), after.Cells.begin() + 6),
            (std::vector<std::string>{"0", "1", "2", "Za", "b", "c"}));
}

// A block of cells selected with the mouse (dragged from a cell of row 2 to one of row 3) and
// Ctrl+V: nothing is pasted over the block, and a message says why; the cells keep their texts.
TEST_F(TableSession, APasteOverABlockOfCellsSaysWhyNothingCameIn) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
    AddColouredTable(e, 4, kYellowCell);
    e.SetCellText(TTableNo(0), TColNo(0), TRowNo(2), "kept");
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  SetClipboard("kxpasted");
  DragFromTo(table.Cells.X + 40, table.RowY, table.ColumnBorder + 40, table.RowBorder + 15);
  Shot("block-selected");
  Keys({"ctrl+v"});
  ASSERT_TRUE(FocusWindow("信息")) << "nothing says why nothing was pasted";
  Shot("told");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "kept"));
  EXPECT_FALSE(test::Contains(after.Cells, "kxpasted"));
  EXPECT_FALSE(test::Contains(after.Texts, "kxpasted"));
}

// In a cell being edited, letters beyond GBK and a Chinese one selected with Shift+Left, cut with
// Ctrl+X and pasted at the cell's start: the cell holds them there once, without a beep.
TEST_F(TableSession, LettersCutInACellWithCtrlXArePastedAtItsStart) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  ClickAt(table.Cells.X + 40, table.RowY);
  Paste("甲𠀀😀乙");
  const unsigned long beeps = Beeps();
  Keys({"shift+Left", "shift+Left", "shift+Left"});
  Keys({"ctrl+x"});
  Shot("cut");
  Keys({"Home", "ctrl+v"});
  Shot("pasted");
  EXPECT_EQ(Beeps(), beeps);
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "𠀀😀乙甲")) << ::testing::PrintToString(after.Cells);
}

// A cell of the last row opened with a double click and left with Down: the keys are the text's
// again, and letters beyond GBK pasted there and letters typed go in after the table, without a
// beep; the cells keep their texts.
TEST_F(TableSession, LettersBeyondGbkGoInAfterACellIsLeft) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  ClickAt(table.ColumnBorder + 30, table.Cells.Y + table.Cells.H - 12, 2);  // row 3, column 1
  Keys({"Down"});
  const unsigned long beeps = Beeps();
  Paste("😀𠀀");
  Type("kq");
  Shot("typed-after-the-table");
  EXPECT_EQ(Beeps(), beeps);
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Texts, "😀𠀀")) << ::testing::PrintToString(after.Texts);
  EXPECT_TRUE(test::Contains(after.Texts, "kq")) << ::testing::PrintToString(after.Texts);
  EXPECT_FALSE(test::Contains(after.Cells, "kq")) << ::testing::PrintToString(after.Cells);
}

// Letters typed under the table, selected with Shift+Left and dragged with the mouse to the line's
// start: they move there in one step, and the letters typed before them stay where they were.
TEST_F(TableSession, LettersDraggedToTheLinesStartMoveThere) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  ClickAt(table.Cells.X + 40, table.Cells.Y + table.Cells.H + 30);  // the text under the table
  Keys({"End"});
  Type("kxmoved");
  const TFrame unselected = Screen();
  Keys({"shift+Left", "shift+Left", "shift+Left", "shift+Left", "shift+Left"});
  // The selection is where the screen changed.
  TFrame selected;
  TScreenRect box;
  ASSERT_TRUE(WaitFor(StepLimit, [&] {
    selected = Screen();
    int left = selected.Width, top = selected.Height, right = -1, bottom = -1;
    for (int y = rich.Y; y < rich.Y + rich.H; ++y)
      for (int x = rich.X; x < rich.X + rich.W; ++x)
        if (selected.At(x, y) != unselected.At(x, y))
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    box = {left, top, right - left + 1, bottom - top + 1};
    return right > left + 20;
  })) << "no selection shows";
  Keep("selected", selected);
  DragFromTo(box.X + box.W / 2, box.Y + box.H / 2, table.Cells.X + 1, box.Y + box.H / 2);
  Shot("dragged");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_FALSE(test::Contains(after.Texts, "kxmoved")) << ::testing::PrintToString(after.Texts);
  bool movedFirst = false;
  for (const std::string& t : after.Texts) movedFirst = movedFirst || t.rfind("moved", 0) == 0;
  EXPECT_TRUE(movedFirst) << ::testing::PrintToString(after.Texts);
  EXPECT_TRUE(test::Contains(after.Texts, "kx")) << ::testing::PrintToString(after.Texts);
}

// In a cell being edited, the text selected with Shift+Left and Shift+Right at the cell's end:
// the selection stays in the cell, and what is typed next replaces it there.
TEST_F(TableSession, ShiftRightAtTheEndOfACellKeepsTheSelection) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  ClickAt(table.Cells.X + 40, table.RowY);  // row 2, column 0
  Type("ab");
  Keys({"Left", "Left", "shift+End", "shift+Right"});
  Shot("selected");
  Type("Z");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(std::find(after.Cells.begin(), after.Cells.end(), "Z") != after.Cells.end())
      << ::testing::PrintToString(after.Cells);
  EXPECT_FALSE(test::Contains(after.Cells, "ab")) << ::testing::PrintToString(after.Cells);
}

// After the program copied the whole contract with its table, text another program put on the
// clipboard is pasted into a cell: the refusal looks at what the clipboard holds now.
TEST_F(TableSession, TextOfAnotherProgramPastesIntoACellAfterATableWasCopied) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  ClickAt(table.Cells.X + 40, table.Cells.Y + table.Cells.H + 30);  // the text under the table
  Keys({"ctrl+a", "ctrl+c"});
  SetClipboard("kxother");
  ClickAt(table.Cells.X + 40, table.RowY);
  Keys({"ctrl+v"});
  Shot("pasted");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "kxother")) << ::testing::PrintToString(after.Cells);
}

// A table far wider than the view, inserted under the yellow table through "插入" > "表格": the
// view stays on the left, where the new table's first cell takes the caret, and the yellow table
// above it shows; so again when the insertion is undone and redone.
TEST_F(TableSession, AWideTableIsInsertedWhereThePersonSeesIt) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  // The caret goes to the end of the title under the table, a new paragraph follows it.
  ClickAt(rich.X + rich.W - 40, table.Cells.Y + table.Cells.H + 40);
  Keys({"End", "Return"});
  ChooseMenu("mInsert", 1);  // "表格"
  ASSERT_TRUE(WaitForDialog());
  ASSERT_TRUE(WaitForMap(":确定"));
  ClickIn(Control(":10", 1));  // "列数"
  Keys({"End", "BackSpace", "BackSpace", "3", "0"});
  Shot("insert-table-dialog");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  // The wide table's borders run across the whole view under the yellow table, which stays in
  // its place.
  auto shown = [&](bool wide) {
    const TFrame f = Screen();
    const TScreenRect yellow = ColourBox(f, kYellow, rich);
    return yellow.W > 250 && yellow.X == table.Cells.X &&
           HasLineAcross(f, yellow.X, rich.X + rich.W - 30, yellow.Y + yellow.H + 10,
                         rich.Y + rich.H - 30) == wide;
  };
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return shown(true); })) << "the view left the yellow table";
  Shot("wide-table-inserted");
  // Undone, the table goes; redone, it comes back and the view stays where the text is.
  Keys({"ctrl+z"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return shown(false); })) << "the insertion is not undone";
  Shot("wide-table-undone");
  Keys({"ctrl+y"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return shown(true); }))
      << "after redo the view left the yellow table";
  Shot("wide-table-redone");
}

// A date cell's drop-down opens with its top-left corner at the cell's bottom-right corner on the
// screen, where the cell's corner mark is clicked, also with the view scrolled and for a date cell
// of a table inside a cell.
TEST_F(TableSession, ADateCellsDropDownOpensAtItsCell) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
    TInForm* t = AddColouredTable(e, 4, kYellowCell);
    ASSERT_NE(t, nullptr);
    e.SetCellText(TTableNo(0), TColNo(1), TRowNo(2), "2026-12-13");
    auto dated = [](TInFormCell* cell) {
      cell->CellType = ctDate;
      cell->Param = "2026-12-13;0";
    };
    dated(t->GetCell(2, 1));
    // Cell (2, 2) holds a table of two magenta cells one above the other, the lower a date.
    TInFormCell* outer = t->GetCell(2, 2);
    outer->Clear();
    TInForm* nested = TInForm::CreateSized(2, 1, outer, "nested");
    outer->AddItem("nested", nested);
    for (Integer r = 0; r < 2; ++r) {
      TInFormCell* cell = nested->GetCell(r, 0);
      cell->Clear();
      TCusDocElement* item = CreateDocItem(0, cell);
      item->ParaNo = 0;
      cell->AddItem(r == 0 ? "x" : "2026-12-13", item);
      cell->Color = kMagentaCell;
      cell->InnerWidth = 80;
    }
    dated(nested->GetCell(1, 0));
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  // The view scrolls down a step: the table moves up.
  const int firstTop = table.Cells.Y;
  MoveTo(rich.X + rich.W / 2, rich.Y + rich.H / 2);
  Run({"xdotool", "click", "5"});
  Settle();
  TTablePlace t;
  ASSERT_TRUE(WaitFor(StepLimit, [&] {
    t = FindTable(Screen(), rich, kYellow);
    return t.Cells.W > 250 && t.Cells.Y < firstTop - 10;
  })) << "the view did not scroll";
  ClickAt(t.ColumnBorder + 40, t.RowY);  // cell (2, 1)
  Keys({"ctrl+Return"});
  ASSERT_TRUE(WaitForMap(":√")) << ReadAll(dir / "map.txt");
  Shot("date-drop-down");
  TScreenRect form = Control("form");
  EXPECT_NEAR(form.X, t.Column2Border, 3);
  EXPECT_NEAR(form.Y, t.RowBorder, 3);
  Keys({"Escape"});
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  // The nested table's second cell: the lower part of the magenta cells.
  const TScreenRect magenta = ColourBox(Screen(), kMagenta, rich);
  ASSERT_GT(magenta.W, 20) << "the nested table is not shown";
  const int x = magenta.X + magenta.W / 2;
  const int firstEnd = RunEndDown(Screen(), x, magenta.Y + 2, kMagenta);
  ClickAt(x, (firstEnd + magenta.Y + magenta.H) / 2);
  Keys({"ctrl+Return"});
  ASSERT_TRUE(WaitForMap(":√")) << ReadAll(dir / "map.txt");
  Shot("nested-date-drop-down");
  form = Control("form");
  EXPECT_NEAR(form.X, magenta.X + magenta.W, 3);
  EXPECT_NEAR(form.Y, magenta.Y + magenta.H, 3);
  Keys({"Escape"});
  ASSERT_TRUE(WaitForWindow("FHTMB"));
}

// A cell made a drop-down list with "单元格属性": in the item editor behind "参数" each item is
// typed and taken into the list with Enter, the editor staying open; Enter in the emptied box
// closes it with OK. The cell's drop-down shows the first item and offers the second, which the
// contract keeps once chosen.
TEST_F(TableSession, ComboItemsTypedWithEnterReachTheCellsDropDown) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const TTablePlace& t = table;
  ClickAt(t.ColumnBorder + 40, t.RowY);  // cell (2, 1)
  // The dialogs are known by their controls: the cell-type dialog by "参数", the item editor by
  // its group "新项目".
  auto shows = [&](const std::string& caption) {
    return ReadAll(dir / "map.txt").find("\n:" + caption + " ") != std::string::npos;
  };
  ClickControl("BtnCellProperty");
  ASSERT_TRUE(WaitForDialog());
  ASSERT_TRUE(WaitForMap("\n:参数 ")) << ReadAll(dir / "map.txt");
  // The kind list's first item clicked, then two down: "下拉列表".
  const TScreenRect form = Control("form");
  ClickAt(form.X + 16 + 30, form.Y + 16 + 6);
  Keys({"Down", "Down"});
  Shot("combo-kind-chosen");
  ClickControl(":参数");
  ASSERT_TRUE(WaitForMap("\n:新项目 ")) << ReadAll(dir / "map.txt");
  // The new item's box, inside the group "新项目".
  const TScreenRect group = Control(":新项目");
  ClickAt(group.X + 60, group.Y + 30);
  Type("alpha");
  Keys({"Return"});
  Shot("first-item-entered");
  ASSERT_TRUE(shows("新项目")) << "Enter closed the item editor";
  Type("beta");
  Keys({"Return"});
  Shot("second-item-entered");
  ASSERT_TRUE(shows("新项目")) << "Enter closed the item editor";
  Keys({"Return"});
  ASSERT_TRUE(WaitForMap("\n:参数 ")) << "Enter in the empty box did not close the editor";
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  // The cell's drop-down shows its value, the first item, and offers the second below it.
  ClickAt(t.ColumnBorder + 40, t.RowY);
  Keys({"ctrl+Return"});
  ASSERT_TRUE(WaitForDialog()) << ReadAll(dir / "map.txt");
  EXPECT_EQ(MapValue("ComboBox1"), "alpha");
  Keys({"Down"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return MapValue("ComboBox1") == "beta"; }))
      << ReadAll(dir / "map.txt");
  Shot("cell-drop-down");
  Keys({"Return"});
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "beta")) << "the chosen item is not in the cell";
}

// A contract chosen in the tree opens at its top even when the one before was scrolled to its
// end; its right-aligned contract number stays inside the view, in the page.
TEST_F(TableSession, AContractChosenInTheTreeOpensAtItsTop) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 2, [](TCusPageWeaver& e) { AddColouredTable(e, 2, kMagentaCell); });
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  rich = Control("Rich");
  ClickAt(rich.X + rich.W / 2, rich.Y + rich.H / 2);
  Keys({"ctrl+End"});
  // The tree's selected node (the contract shown), then the next node down.
  const TScreenRect selected = ColourBox(Screen(), kTreeSelection, Control("TreeMB"));
  ASSERT_GT(selected.W, 20) << "no selected node in the tree";
  ClickIn(selected);
  Keys({"Down"});
  TScreenRect magenta;
  EXPECT_TRUE(WaitFor(StepLimit, [&] {
    magenta = ColourBox(Screen(), kMagenta, rich);
    return magenta.W > 250 && magenta.Y < rich.Y + rich.H / 2;
  })) << "the contract opened elsewhere than at its top";
  Shot("next-contract");
  // The contract number ("合同编号：____", right-aligned) ends inside the view.
  const int right = RightmostDark(Screen(), TScreenRect{rich.X, rich.Y, rich.W - 20, 400});
  EXPECT_GT(right, rich.X + rich.W / 2);
  EXPECT_LT(right, rich.X + rich.W - 40) << "right-aligned text reaches the view's edge";
}

// The rows of the document's Nth table from row From on, each its cells' texts joined by "|" (a
// position covered by a merged cell as "-").
std::vector<std::string> RowTexts(TCusPageWeaver& editor, Integer tableNo, Integer from) {
  TInForm* t = nullptr;
  for (Integer i = 0, n = 0; i < editor.GetItemCount() && !t; ++i)
    if (auto* table = dynamic_cast<TInForm*>(editor.GetItem(i)); table && n++ == tableNo) t = table;
  std::vector<std::string> rows;
  for (Integer r = from; t && r < t->RowCount(); ++r) {
    std::string row;
    for (Integer c = 0; c < t->ColCount(); ++c) {
      row += c ? "|" : "";
      TInFormCell* cell = t->GetCell(r, c);
      if (!cell) row += "-";
      for (Integer k = 0; cell && k < cell->ItemCount(); ++k)
        if (cell->IsTextItem(k)) row += WideToUtf8(cell->GetItemTextW(k));
    }
    rows.push_back(row);
  }
  return rows;
}

// A contract's table copied out as our RTF (as the program's copy and docconv write it, the
// number row left out) and pasted back with Ctrl+V, as from another program: the pasted table
// gets its number row and keeps its heading ("合同当事人") as its first row of its own, which
// prints. A whole table copied with Ctrl+C and pasted into a table cell is refused with a message
// that says why; the cell stays as it was.
TEST_F(TableSession, AContractTablePastedAsRtfKeepsItsHeadingAndATableIsNotPastedIntoACell) {
  Integer own = 0, copied = 0;  // the tables of the contract and of the copied one
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    AddColouredTable(e, 3, kYellowCell);
    own = e.GetTableCount();
  });
  // Record 9, 场地租赁合同, written as RTF, and the rows of its first table below its number row.
  std::vector<std::string> heading;
  OpenStoredContract(
      dir / "ZeDodo.zlk",
      [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
        std::string error;
        ASSERT_TRUE(editor.GetValue()->SaveRTFToFile(dir / "r9.rtf", false, clWindow, &error)) << error;
        heading = RowTexts(editor, 0, 1);
        copied = editor.GetTableCount();
      },
      9);
  ASSERT_GT(heading.size(), 2u);
  ASSERT_EQ(heading[0].rfind("合同当事人", 0), 0u) << heading[0];
  ASSERT_NO_FATAL_FAILURE(StartWithTable());

  // The RTF on the clipboard as another program offers it, pasted at the contract's end.
  Keys({"ctrl+End"});
  clipboard.reset();
  clipboard = std::make_unique<test::TChild>(
      std::vector<std::string>{test::FindProgram("xclip"), "-quiet", "-selection", "clipboard", "-t",
                               "text/rtf", "-i", dir / "r9.rtf"},
      Env({}), dir / "xclip.log");
  ASSERT_TRUE(WaitFor(StepLimit, [&] {
    return Run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).find("text/rtf") != std::string::npos;
  }));
  Keys({"ctrl+v"});
  Settle();
  Shot("rtf-pasted");

  // The whole contract copied (its tables with it), then pasted into a cell of the yellow table,
  // back where it showed at the start.
  Keys({"ctrl+Home"});
  Keys({"ctrl+a"});
  Keys({"ctrl+c"});
  Settle();
  Shot("copied");
  Keys({"ctrl+Home"});  // the selection goes, the copy stays on the clipboard
  TScreenRect yellow;
  ASSERT_TRUE(WaitFor(StepLimit, [&] {
    yellow = ColourBox(Screen(), kYellow, rich);
    return yellow.W > 250;
  })) << "the yellow table is not shown";
  ClickAt(yellow.X + 30, yellow.Y + yellow.H - 10);
  Settle();
  Keys({"ctrl+v"});
  ASSERT_TRUE(FocusWindow("信息")) << "nothing says why the table is not pasted";
  Shot("refused");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    ASSERT_EQ(editor.GetTableCount(), own + copied);
    // The yellow table as it was: its number row and two empty rows.
    EXPECT_EQ(RowTexts(editor, 0, 0), (std::vector<std::string>{"0|1|2", "||", "||"}));
    // The pasted table: its number row, then every row it had, the heading first.
    const std::vector<std::string> pasted = RowTexts(editor, own, 0);
    ASSERT_FALSE(pasted.empty());
    std::string numbers;
    const size_t cols = size_t(std::count(heading[0].begin(), heading[0].end(), '|')) + 1;
    for (size_t c = 0; c < cols; ++c) numbers += (c ? "|" : "") + std::to_string(c);
    EXPECT_EQ(pasted[0], numbers);
    EXPECT_EQ(std::vector<std::string>(pasted.begin() + 1, pasted.end()), heading);
  });
}

// A table copied in LibreOffice Writer is offered as RTF ("text/rtf"): pasted with Ctrl+V into a
// table cell it is refused with a message that says why, and the contract stays as it was; RTF
// of text alone from the same program goes into the cell.
TEST_F(TableSession, ATableCopiedInAnotherProgramIsNotPastedIntoACell) {
  Integer own = 0;
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    AddColouredTable(e, 3, kYellowCell);
    own = e.GetTableCount();
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const std::string rtf = std::string(KX_TEST_DATA) + "/rtf/";
  auto offer = [&](const std::string& file) {
    clipboard.reset();
    clipboard = std::make_unique<test::TChild>(
        std::vector<std::string>{test::FindProgram("xclip"), "-quiet", "-selection", "clipboard",
                                 "-t", "text/rtf", "-i", file},
        Env({}), dir / "xclip.log");
    return WaitFor(StepLimit, [&] {
      return Run({"xclip", "-o", "-selection", "clipboard", "-t", "text/rtf"}) == ReadFileBytes(file);
    });
  };
  ASSERT_TRUE(offer(rtf + "libreoffice-table.rtf"));
  // The last row's first cell.
  ClickAt(table.Cells.X + 30, table.Cells.Y + table.Cells.H - 10);
  Settle();
  Keys({"ctrl+v"});
  ASSERT_TRUE(FocusWindow("信息")) << "nothing says why the table is not pasted";
  Shot("outside-table-refused");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  ASSERT_TRUE(offer(rtf + "libreoffice-text.rtf"));
  Keys({"ctrl+v"});
  Settle();
  Shot("outside-text-pasted");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    EXPECT_EQ(editor.GetTableCount(), own);
    const std::vector<std::string> rows = RowTexts(editor, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "0|1|2");
    EXPECT_EQ(rows[1], "||");
    EXPECT_EQ(rows[2].rfind("Plain bold 文字", 0), 0u) << rows[2];
  });
}

// A table dragged out of another program (its RTF with the text beside it) and dropped on a cell
// being edited is refused and said, as its paste is, instead of its cells' texts coming in as
// loose lines; the text alone still drops into the cell.
TEST_F(TableSession, ATableDroppedFromAnotherProgramOnACellIsRefusedAndSaid) {
  Integer own = 0;
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [&](TCusPageWeaver& e) {
    AddColouredTable(e, 3, kYellowCell);
    own = e.GetTableCount();
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  // The last row's first cell.
  const int x = table.Cells.X + 30, y = table.Cells.Y + table.Cells.H - 10;
  ClickAt(x, y);
  Settle();
  const unsigned long window = std::stoul(ShownWindow("合同模板"));
  auto drop = [&](std::vector<std::pair<std::string, std::string>> data) {
    // The message comes up while the drop is under way: the drop runs beside the session.
    return std::async(std::launch::async, [this, window, x, y, data] {
      std::string why;
      return test::DropData(display->Display(), window, x, y, data, StepLimit, why) ? std::string() : why;
    });
  };
  auto refused = drop({{"text/rtf", ReadFileBytes(std::string(KX_TEST_DATA) + "/rtf/libreoffice-table.rtf")},
                       {"UTF8_STRING", "dropped"}, {"text/plain", "dropped"}});
  if (!FocusWindow("信息")) FAIL() << "nothing says why the table is not dropped: " << refused.get();
  Shot("dropped-table-refused");
  Keys({"Return"});
  EXPECT_EQ(refused.get(), "");
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  EXPECT_EQ(drop({{"UTF8_STRING", "dropped"}, {"text/plain", "dropped"}}).get(), "");
  Settle();
  Shot("dropped-text");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    EXPECT_EQ(editor.GetTableCount(), own);
    const std::vector<std::string> rows = RowTexts(editor, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], "||");
    EXPECT_EQ(rows[2], "dropped||");
  });
}

// The shortcuts of the main window's menus, from the program's control map: the item's name and
// the keys as xdotool names them ("Ctrl+Z" becomes "ctrl+z").
struct TMenuShortcut {
  std::string Item, Keys;
};

std::vector<TMenuShortcut> MenuShortcutsOfMap(const std::string& map) {
  static const std::map<std::string, std::string> names = {
      {"BkSp", "BackSpace"}, {"Enter", "Return"}, {"Esc", "Escape"}, {"Space", "space"},
      {"PgUp", "Prior"},     {"PgDn", "Next"},    {"Ins", "Insert"}, {"Del", "Delete"}};
  std::vector<TMenuShortcut> list;
  std::stringstream in(map);
  for (std::string line; std::getline(in, line);) {
    std::stringstream l(line);
    std::string kind, item, text;
    if (!(l >> kind >> item >> text) || kind != "shortcut") continue;
    std::string keys;
    for (size_t from = 0;;) {
      const size_t plus = text.find('+', from);
      std::string part = text.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
      const bool last = plus == std::string::npos;
      if (!last || part.size() == 1)
        for (char& c : part) c = char(std::tolower(static_cast<unsigned char>(c)));
      else if (auto n = names.find(part); n != names.end())
        part = n->second;
      keys += (keys.empty() ? "" : "+") + part;
      if (last) break;
      from = plus + 1;
    }
    list.push_back({item, keys});
  }
  return list;
}

// Every shortcut of the menus pressed in one place after another: the program goes on, and what
// was typed into the contract before is kept. Cell (1, 0) holds the typed word, the shortcuts are
// pressed in cell (2, 1), cell (2, 2) is a drop-down list.
class CellShortcutSession : public TableSession {
 protected:
  void StartWithTypedWord() {
    ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
      TInForm* t = AddColouredTable(e, 4, kYellowCell);
      ASSERT_NE(t, nullptr);
      t->GetCell(2, 2)->CellType = ctCombo;
      t->GetCell(2, 2)->Param = "alpha\r\nbeta";
    });
    ASSERT_NO_FATAL_FAILURE(StartWithTable());
    shortcuts = MenuShortcutsOfMap(ReadAll(dir / "map.txt"));
    bool selectAll = false;
    for (const TMenuShortcut& k : shortcuts) selectAll |= k.Item == "melectAll" && k.Keys == "ctrl+a";
    ASSERT_TRUE(selectAll) << ReadAll(dir / "map.txt");
    ClickAt(table.Cells.X + 30, table.RowY - 30);
    Type("KEEP");
    Shot("word-typed");
  }
  // The title of the window that has the keyboard.
  std::string FocusedTitle() {
    std::string title = Run({"xdotool", "getwindowfocus", "getwindowname"});
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
    return title;
  }
  // Whatever a shortcut brought up (a menu, a dialog) goes with Escape.
  void BackToTheMainWindow() {
    Keys({"Escape"});
    for (int i = 0; i < 4 && !(ActiveWindow() == "FHTMB" && FocusedTitle() == "合同模板"); ++i)
      Keys({"Escape"});
    ASSERT_EQ(ActiveWindow(), "FHTMB");
  }
  void CaretInCell() { ClickAt(table.ColumnBorder + 40, table.RowY); }
  // Each shortcut pressed once Enter has put the keyboard where it is to be pressed (when
  // Entered says it is not there yet); the program must go on after each.
  void PressEveryShortcut(const std::string& place, const std::function<void()>& enter,
                          const std::function<bool()>& entered) {
    for (const TMenuShortcut& k : shortcuts) {
      if (!entered()) {
        ASSERT_NO_FATAL_FAILURE(enter());
      }
      Keys({k.Keys});
      ASSERT_TRUE(ProgramRunning()) << k.Keys << " (" << k.Item << ") in the " << place
                                    << " ended the program:\n" << ReadAll(dir / "program.log");
    }
    Shot("shortcuts-" + place);
  }
  // The word typed at the start is in the contract the program stores at its close.
  void WordIsKept() {
    ASSERT_NO_FATAL_FAILURE(BackToTheMainWindow());
    test::TStoredContract after;
    ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
    EXPECT_TRUE(test::Contains(after.Cells, "KEEP")) << "the typed word is lost";
  }

  std::vector<TMenuShortcut> shortcuts;
};

// With the caret in a cell: "全选" (Ctrl+A) closes the cell editor its key was pressed in, the
// others open menus and dialogs, which go with Escape before the next.
TEST_F(CellShortcutSession, EveryShortcutInACell) {
  ASSERT_NO_FATAL_FAILURE(StartWithTypedWord());
  PressEveryShortcut(
      "cell",
      [&] {
        ASSERT_NO_FATAL_FAILURE(BackToTheMainWindow());
        CaretInCell();
      },
      [] { return false; });
  WordIsKept();
}

TEST_F(CellShortcutSession, EveryShortcutInACellsDropDown) {
  ASSERT_NO_FATAL_FAILURE(StartWithTypedWord());
  auto shown = [&] { return ActiveWindow() != "FHTMB" && !MapValue("ComboBox1").empty(); };
  PressEveryShortcut(
      "drop-down",
      [&] {
        ASSERT_NO_FATAL_FAILURE(BackToTheMainWindow());
        ClickAt(table.Column2Border + 40, table.RowY);
        Keys({"ctrl+Return"});
        ASSERT_TRUE(WaitFor(StepLimit, shown)) << ReadAll(dir / "map.txt");
      },
      shown);
  WordIsKept();
}

TEST_F(CellShortcutSession, EveryShortcutInTheFindBox) {
  ASSERT_NO_FATAL_FAILURE(StartWithTypedWord());
  auto shown = [&] { return FocusedTitle() == "查找"; };
  PressEveryShortcut(
      "find-box",
      [&] {
        ASSERT_NO_FATAL_FAILURE(BackToTheMainWindow());
        CaretInCell();
        Keys({"ctrl+f"});
        ASSERT_TRUE(WaitFor(StepLimit, shown)) << FocusedTitle();
      },
      shown);
  WordIsKept();
}

// The sample library's 劳务合同 as node 1, with "甲方代表" in the cell under its read-only header
// cell "用工方（甲方）". "全部替换" of 甲 by X from the top passes over the header cell and replaces
// the others, in the text and in the cell; one "撤消" (Ctrl+Z) gives the whole contract back, and
// after it one "恢复" (Ctrl+Y) makes every replacement again.
TEST_F(TableSession, ReplaceAllPassesOverAReadOnlyCellAndIsOneUndoStep) {
  OpenStoredContract(
      dir / "ZeDodo.zlk",
      [](TCusPageWeaver& editor, TFormat&, TTemplateLibrary& lib) {
        editor.LoadFromString(GetRecordContent(lib.GetRecord(13)));
        for (Integer r = 0; r < 10; ++r) {
          AnsiString text;
          editor.GetCellText(TTableNo(0), TColNo(0), TRowNo(r), text);
          if (AnsiToUtf8(text, 936) == "姓名")
            editor.SetCellText(TTableNo(0), TColNo(1), TRowNo(r), Utf8ToAnsi("甲方代表", 936));
        }
        lib.ReplaceRecordContent(1, editor.SaveToString());
        lib.SaveLibraryFile();
      },
      13);
  const test::TStoredContract before = test::ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_TRUE(test::Contains(before.Cells, "用工方（甲方）"));
  ASSERT_TRUE(test::Contains(before.Cells, "甲方代表"));
  auto replaceAll = [&](const std::vector<std::string>& afterwards) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    rich = Control("Rich");
    ClickAt(rich.X + rich.W / 2, rich.Y + rich.H - 40);
    Keys({"ctrl+Home", "ctrl+r"});
    ASSERT_TRUE(FocusWindow("替换"));
    Keys({"ctrl+a"});
    Paste("甲");
    Keys({"Tab"});
    Type("X");
    ASSERT_NO_FATAL_FAILURE(PressReplaceAll());
    ASSERT_TRUE(FocusWindow("合同模板"));
    Shot("after-replace");
    for (const std::string& key : afterwards) {
      Keys({key});
      Shot(key);
    }
  };
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(replaceAll({"ctrl+z"}));
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_EQ(after.Texts, before.Texts) << "one undo gives back the text";
  EXPECT_EQ(after.Cells, before.Cells) << "one undo gives back the cells";

  ASSERT_NO_FATAL_FAILURE(replaceAll({"ctrl+z", "ctrl+y"}));
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "用工方（甲方）")) << "the read-only cell is changed";
  EXPECT_TRUE(test::Contains(after.Cells, "X方代表"));
  EXPECT_FALSE(test::Contains(after.Texts, "甲")) << "a match in the text is left";
  size_t replaced = 0;
  for (const std::string& t : after.Texts)
    for (size_t at = t.find("X方"); at != std::string::npos; at = t.find("X方", at + 1)) ++replaced;
  EXPECT_EQ(replaced, 6u);
}

// Every export ("文件" > "导出文件", each type in turn) made with the caret in a table cell whose
// typed text is partly selected writes the contract as it stands: the open cell's text is in it,
// and the pictures (BMP, PDF) are those made with the caret in the contract's text, without what
// only the screen shows (the selection, the current column's grey number cell, paragraph marks).
// The HTML page's title is the contract's name. After the exports the cell editor is open again
// and takes the keyboard.
class ExportSession : public TableSession {
 protected:
  // One export by the dialog's file type (1 RTF .. 6 PDF), confirmed by its message.
  void ExportAs(const std::string& file, int type) {
    ChooseMenu("mFile", 2);  // "导出文件"
    AnswerFileDialog("导出文件", file, type);
    ASSERT_TRUE(FocusWindow("信息")) << "no message after the export of " << file << ":\n"
                                     << ReadAll(dir / "program.log");
    Shot("exported-" + std::filesystem::path(file).filename().string());
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("合同模板"));
  }
};

TEST_F(ExportSession, EveryExportFromACellWritesTheContractAsItStands) {
  std::string name;  // node 1's name, GBK
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver&, TFormat&, TTemplateLibrary& lib) {
    name = lib.GetNode(1).Caption;
  });
  ASSERT_FALSE(name.empty());
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  const int cellX = table.ColumnBorder + 20, cellY = table.RowY;
  ClickAt(cellX, cellY);
  Type("CELLTEXT");
  // The pictures with the caret in the contract's text below the table.
  ClickAt(table.Cells.X + 20, table.Cells.Y + table.Cells.H + 12);
  Shot("caret-in-text");
  ASSERT_NO_FATAL_FAILURE(ExportAs(dir / "text.bmp", 5));
  ASSERT_NO_FATAL_FAILURE(ExportAs(dir / "text.PDF", 6));
  // Back into the cell, part of its text selected, and every export.
  ClickAt(cellX, cellY);
  Keys({"End", "shift+Left", "shift+Left", "shift+Left", "shift+Left"});
  Shot("text-selected-in-cell");
  const char* const extensions[] = {"rtf", "xls", "txt", "html", "bmp", "PDF"};
  for (int type = 1; type <= 6; ++type)
    ASSERT_NO_FATAL_FAILURE(ExportAs(dir / (std::string("cell.") + extensions[type - 1]), type));
  for (const char* ext : {"rtf", "xls", "txt", "html"}) {
    SCOPED_TRACE(ext);
    // The typed word, as bytes or as UTF-16 (the workbook's strings).
    const std::string file = ReadAll(dir / (std::string("cell.") + ext));
    EXPECT_TRUE(file.find("CELLTEXT") != std::string::npos ||
                file.find(std::string("C\0E\0L\0L\0T\0E\0X\0T\0", 16)) != std::string::npos);
  }
  for (const char* ext : {"bmp", "PDF"}) {
    SCOPED_TRACE(ext);
    const std::string fromText = ReadAll(dir / (std::string("text.") + ext));
    ASSERT_FALSE(fromText.empty());
    EXPECT_TRUE(fromText == ReadAll(dir / (std::string("cell.") + ext)))
        << "the picture made from the cell differs from the one made from the text";
  }
  // The picture is the contract as printed: the yellow table without its number row, which the
  // screen shows 12 pixels high above the table's own rows.
  TBitmap picture;
  picture.LoadFromBytes(ReadAll(dir / "cell.bmp"));
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x)
      if ((picture.ScanLine(y)[x] & 0xFFFFFF) == kYellow) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  ASSERT_GE(top, 0) << "no yellow table in the picture";
  EXPECT_LE(bottom - top + 1, table.Cells.H - 12) << "the picture shows the number row";
  // The page's title is the contract's name, in the page's charset (GBK's).
  const std::string html = ReadAll(dir / "cell.html");
  EXPECT_NE(html.find("charset=GBK"), std::string::npos) << html.substr(0, 300);
  EXPECT_NE(html.find("<title>" + name + "</title>"), std::string::npos) << html.substr(0, 300);
  // The editor is open in the cell again and has the keyboard: typed text goes on in the cell.
  Keys({"End"});
  Type("END");
  Shot("typed-after-exports");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "CELLTEXTEND"));
}

// Typing in a cell, then the preview (closed with its "结束预览") and the print command (its
// dialog cancelled) from the tool bar: the caret stays in the cell and the next letters go on
// the typed text, not into a new line below the table.
TEST_F(ExportSession, ThePreviewAndThePrintDialogLeaveTheCaretInTheCell) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  ClickAt(table.ColumnBorder + 20, table.RowY);
  Type("CELL");
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  Shot("preview");
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Type("TEXT");
  ClickControl("BtnPrint");
  ASSERT_TRUE(FocusWindow("打印")) << "no print dialog";
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Type("END");
  Shot("typed-after-print");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  EXPECT_TRUE(test::Contains(after.Cells, "CELLTEXTEND"));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// The library's timed write, shortened from a minute: cells edited, written by the timer while
// their editor stays open, and edited again.
class TimedWriteSession : public TableSession {
 protected:
  // The texts of the first table's cells (row, column) in the library file, read again each time
  // the file changes; Check is asked until it holds (the file is written by the timer).
  bool WaitForStoredCells(const std::function<bool(const std::map<std::pair<int, int>, std::string>&)>& check) {
    std::string seen;
    std::map<std::pair<int, int>, std::string> cells;
    return WaitFor(StepLimit, [&] {
      const std::string now = ReadAll(dir / "ZeDodo.zlk");
      if (now != seen) {
        seen = now;
        cells.clear();
        OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
          for (Integer r = 0; r < 4; ++r)
            for (Integer c = 0; c < 3; ++c) {
              AnsiString text;
              editor.GetCellText(TTableNo(0), TColNo(c), TRowNo(r), text);
              cells[{int(r), int(c)}] = AnsiToUtf8(text, 936);
            }
        });
      }
      return check(cells);
    });
  }
  bool WaitForStoredCell(int row, int col, const std::string& text) {
    return WaitForStoredCells([&](const auto& cells) {
      auto at = cells.find({row, col});
      return at != cells.end() && at->second == text;
    });
  }
  // The cell's drop-down opened with Ctrl+Enter, the keys pressed in it, and Enter.
  void ChooseInDropDown(const std::vector<std::string>& keys) {
    Keys({"ctrl+Return"});
    ASSERT_TRUE(WaitForDialog()) << ReadAll(dir / "map.txt");
    Keys(keys);
    Shot("drop-down");
    Keys({"Return"});
    ASSERT_TRUE(WaitForWindow("FHTMB"));
  }
};

// A text cell, a drop-down list cell and a date cell, each edited, written by the timer while the
// cell is open, and edited again: the timer writes the second edit too. The last edit, followed
// by "文档只读" and the close, is in the file as well.
TEST_F(TimedWriteSession, CellsEditedAfterTheWriteAreWrittenAgain) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
    TInForm* t = AddColouredTable(e, 4, kYellowCell);
    ASSERT_NE(t, nullptr);
    e.SetCellText(TTableNo(0), TColNo(1), TRowNo(2), "2026-12-13");
    t->GetCell(2, 1)->CellType = ctDate;
    t->GetCell(2, 1)->Param = "2026-12-13;0";
    t->GetCell(2, 2)->CellType = ctCombo;
    t->GetCell(2, 2)->Param = "alpha\r\nbeta\r\ngamma";
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable({{"KX_LIBRARY_WRITE_DELAY_MS", "2000"}}));

  // The text cell (2, 0).
  ClickAt(table.Cells.X + 30, table.RowY);
  Type("AAA");
  ASSERT_TRUE(WaitForStoredCell(2, 0, "AAA"));
  Type("BBB");
  Shot("text-cell-edited-again");
  ASSERT_TRUE(WaitForStoredCell(2, 0, "AAABBB")) << "the edit after the write was not written";

  // The drop-down list cell (2, 2): "beta", written, then "gamma".
  ClickAt(table.Column2Border + 40, table.RowY);
  ASSERT_NO_FATAL_FAILURE(ChooseInDropDown({"Down"}));
  ASSERT_TRUE(WaitForStoredCell(2, 2, "beta"));
  ASSERT_NO_FATAL_FAILURE(ChooseInDropDown({"Down", "Down"}));
  ASSERT_TRUE(WaitForStoredCell(2, 2, "gamma")) << "the choice after the write was not written";

  // The date cell (2, 1): a year later (Up in the date's first part), written, and a year later
  // again.
  ClickAt(table.ColumnBorder + 40, table.RowY);
  ASSERT_NO_FATAL_FAILURE(ChooseInDropDown({"Up"}));
  ASSERT_TRUE(WaitForStoredCell(2, 1, "2027-12-13"));
  ASSERT_NO_FATAL_FAILURE(ChooseInDropDown({"Up"}));
  ASSERT_TRUE(WaitForStoredCell(2, 1, "2028-12-13")) << "the date chosen after the write was not written";

  // A last date, then the document made read-only and the window closed at once: the date
  // chosen before it became read-only is stored all the same.
  ASSERT_NO_FATAL_FAILURE(ChooseInDropDown({"Up"}));
  ClickControl("BtnDocReadOnly");
  Shot("read-only");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_TRUE(WaitForStoredCells([](const auto& cells) {
    return cells.at({2, 0}) == "AAABBB" && cells.at({2, 1}) == "2029-12-13" && cells.at({2, 2}) == "gamma";
  })) << "an edit is lost";
}

// A contract stored by an earlier build with a table pasted without a number row: its first row
// is its heading (名称 / 数量 / 单价). The window shows the table with a number row above the
// heading, the heading a row of full height, and the text export (made through "导出文件") and
// the contract stored again hold the heading.
TEST_F(ExportSession, ATableStoredWithoutANumberRowKeepsItsHeading) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
    TInForm* t = AddColouredTable(e, 3, kYellowCell);
    ASSERT_NE(t, nullptr);
    const char* rows[2][3] = {{"名称", "数量", "单价"}, {"钢笔", "2", "5"}};
    for (Integer r = 1; r < 3; ++r)
      for (Integer c = 0; c < 3; ++c) e.SetCellText(TTableNo(0), TColNo(c), TRowNo(r), Utf8ToAnsi(rows[r - 1][c], 936));
    // The table as an earlier build stored a pasted one: no number row, the heading first.
    TTableDetached detached(*t);
    t->DeleteRowsAt(0, 1, false);
    t->NumberRow = false;
  });
  ASSERT_NO_FATAL_FAILURE(StartWithTable());
  Shot("opened");
  // A number row (12 pixels) above two rows of 30 pixels: the heading is not taken for the
  // number row.
  EXPECT_GT(table.Cells.H, 60) << "the heading shows as a number row";
  ASSERT_NO_FATAL_FAILURE(ExportAs(dir / "table.txt", 3));
  const std::string text = ReadAll(dir / "table.txt");
  for (const char* word : {"名称", "单价", "钢笔"})
    EXPECT_TRUE(text.find(Utf8ToAnsi(word, 936)) != std::string::npos || text.find(word) != std::string::npos)
        << word << " is not in the export";
  Keys({"ctrl+End"});
  Type("Q");
  test::TStoredContract after;
  ASSERT_NO_FATAL_FAILURE(CloseAndRead(after));
  ASSERT_EQ(after.TableRows[0], 3);
  EXPECT_TRUE(test::Contains(after.Cells, "名称"));
}

}  // namespace
}  // namespace kx
