// A person's table work in the real program on a virtual display, driven by xdotool: the mouse
// over a table's borders (the pointer it shows, a border dragged with its size hint and tracker
// line), a very wide table inserted, a date cell's drop-down, and choosing another contract in the
// tree. The contracts get coloured tables before the program starts, so that the screenshots show
// where things are. On a failure the screenshots are kept beside the test binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/TempDir.h"
#include "PointerShape.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/DocValue.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::FindProgram;
using test::ReadAll;
using test::TChild;
using test::TempDir;
using test::WaitFor;

const std::string Program = std::string(KX_BINARY_DIR) + "/bin/contract";

// Screen colours (0xRRGGBB) of the tables the contracts get, and their cells' colours (TColor).
constexpr uint32_t kYellow = 0xFFFF00, kMagenta = 0xFF00FF;
constexpr TColor kYellowCell = 0x00FFFF, kMagentaCell = 0xFF00FF;
const char* const kDate = "2026-12-13";

struct TBox {
  int X = 0, Y = 0, W = 0, H = 0;
  int Right() const { return X + W; }
  int Bottom() const { return Y + H; }
};

// One screenshot of the display.
class TScreenShot {
 public:
  explicit TScreenShot(const std::string& bmpFile) { image_.LoadFromFile(bmpFile); }
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.GetWidth() || y >= image_.GetHeight()) return 0xFFFFFFFF;
    return image_.ScanLine(y)[x] & 0xFFFFFF;
  }
  // The box around the pixels of one colour inside Area; W = 0 when there are none.
  TBox Find(uint32_t rgb, const TBox& area) const {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (int y = area.Y; y < area.Bottom(); ++y)
      for (int x = area.X; x < area.Right(); ++x)
        if (At(x, y) == rgb) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return TBox();
    return TBox{left, top, right - left + 1, bottom - top + 1};
  }
  // The first X from X0 towards X1 (either way) where row Y leaves the colour.
  int EndOfRun(int x0, int x1, int y, uint32_t rgb) const {
    const int step = x1 >= x0 ? 1 : -1;
    for (int x = x0; x != x1; x += step)
      if (At(x, y) != rgb) return x;
    return x1;
  }
  int EndOfColumnRun(int x, int y0, int y1, uint32_t rgb) const {
    for (int y = y0; y < y1; ++y)
      if (At(x, y) != rgb) return y;
    return y1;
  }
  // The pixels of column X between Y0 and Y1 that are not white.
  int MarkedInColumn(int x, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += At(x, y) != 0xFFFFFF;
    return n;
  }
  // The rightmost dark pixel inside Area; -1 when none.
  int RightmostDark(const TBox& area) const {
    int found = -1;
    for (int y = area.Y; y < area.Bottom(); ++y)
      for (int x = area.X; x < area.Right(); ++x) {
        const uint32_t c = At(x, y);
        if (((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80) found = std::max(found, x);
      }
    return found;
  }

 private:
  mutable TBitmap image_;
};

// A contract of the program folder's library, changed before the program starts through an
// editor of its own.
template <class Change>
void ChangeStoredContract(const std::string& libraryFile, Integer record, Change change) {
  InitApplication();
  RegisterSystemClasses();
  InitPageSetupDefaults();
  {
    TTemplateLibrary lib;
    lib.LoadLibraryFile(libraryFile);
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 800, 600);
    editor.HandleNeeded();
    editor.LoadFromString(GetRecordContent(lib.GetRecord(record)));
    change(editor);
    editor.FreeInplaceEditor();
    lib.ReplaceRecordContent(record, editor.SaveToString());
    lib.SaveLibraryFile();
  }
  InitPageSetupDefaults();
  DoneApplication();
}

// A table of Rows x 3 cells of one colour at the start of the contract, 100-pixel columns and
// 30-pixel rows; it is the document's first table.
TInForm* AddColouredTable(TCusPageWeaver& editor, Integer rows, TColor colour) {
  editor.GetDocValue()->SetCaretAtItem(0, editor.GetDocValue()->IsTextItem(0) ? 1 : 0, false);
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

class TableSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    std::filesystem::copy_file(Program, dir / "contract");
    const std::string data = std::string(KX_SOURCE_DIR) + "/data";
    for (const auto& entry : std::filesystem::directory_iterator(data))
      std::filesystem::copy(entry.path(), dir / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    ::mkdir((dir / "tmp").c_str(), 0700);
    display = std::make_unique<test::TVirtualDisplay>(dir / "xvfb.log");
    ASSERT_FALSE(display->Display().empty()) << ReadAll(dir / "xvfb.log");
  }
  void TearDown() override {
    if (HasFailure() && program && display) Shot("at-failure");
    program.reset();
    if (display) display->Stop();
    if (HasFailure() && !shots.empty()) {
      const std::string keep = std::string(KX_BINARY_DIR) + "/session-screenshots";
      std::filesystem::create_directories(keep);
      std::string list;
      for (const std::string& s : shots) {
        const std::string to = keep + "/table-" + std::filesystem::path(s).filename().string();
        std::filesystem::copy_file(s, to, std::filesystem::copy_options::overwrite_existing);
        list += "\n  " + to;
      }
      ADD_FAILURE() << "screenshots of the session's steps:" << list << "\nprogram output:\n"
                    << ReadAll(dir / "program.log");
    }
  }

  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = more;
    env["DISPLAY"] = display->Display();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["TMPDIR"] = dir / "tmp";
    env["XDG_RUNTIME_DIR"] = dir / "tmp";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    return env;
  }
  // Runs a tool on the display; its standard output.
  std::string Run(const std::vector<std::string>& argv) {
    const std::string out = dir / "tool.out";
    std::filesystem::remove(out);
    std::vector<std::string> args = argv;
    args[0] = FindProgram(argv[0].c_str());
    TChild tool(args, Env({}), out);
    int status = 0;
    EXPECT_TRUE(tool.Wait(60, status)) << argv[0] << " did not end";
    return ReadAll(out);
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "150"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }
  void MoveTo(int x, int y) { Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); }
  void ClickAt(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  std::string Shot(const std::string& step) {
    const std::string file = dir / (std::to_string(shots.size() + 1) + "-" + step + ".png");
    Run({"import", "-window", "root", file});
    shots.push_back(file);
    return file;
  }
  TScreenShot Screen() {
    const std::string bmp = dir / "probe.bmp";
    Run({"import", "-window", "root", "BMP3:" + bmp});
    return TScreenShot(bmp);
  }
  // Waits until a screenshot shows what Seen looks for; the last screenshot.
  bool WaitForScreen(const std::function<bool(const TScreenShot&)>& seen, double seconds = 30) {
    return WaitFor(seconds, [&] { return seen(Screen()); });
  }
  test::TPointerShape Pointer() { return test::ReadPointerShape(display->Display()); }
  // Moves the pointer and waits until the program shows the cursor Expected answers for.
  bool PointerBecomes(int x, int y, const std::function<bool(const test::TPointerShape&)>& expected) {
    MoveTo(x, y);
    return WaitFor(15, [&] { return expected(Pointer()); });
  }
  static bool Named(const test::TPointerShape& p, const std::string& name) { return p.Name == name; }
  std::string Describe(const test::TPointerShape& p) {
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

  void StartProgram() {
    std::filesystem::remove(dir / "map.txt");
    program = std::make_unique<TChild>(std::vector<std::string>{dir / "contract"},
                                       Env({{"KX_CONTROL_MAP", dir / "map.txt"}}), dir / "program.log");
    ASSERT_TRUE(WaitFor(120, [&] { return ReadAll(dir / "map.txt").find("\nRich ") != std::string::npos; }))
        << ReadAll(dir / "program.log");
    rich = Control("Rich");
  }
  std::string ActiveWindow() {
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string key, name;
    in >> key >> name;
    return key == "window" ? name : "";
  }
  // The N-th control of that name (from 0) on the program's active window.
  TBox Control(const std::string& name, int nth = 0) {
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::stringstream l(line);
      std::string n;
      TBox r;
      if (l >> n >> r.X >> r.Y >> r.W >> r.H && n == name && nth-- == 0) return r;
    }
    ADD_FAILURE() << "no control " << name << " on " << ActiveWindow() << ":\n" << ReadAll(dir / "map.txt");
    return {};
  }
  bool WaitForControl(const std::string& name) {
    return WaitFor(60, [&] { return ReadAll(dir / "map.txt").find("\n" + name + " ") != std::string::npos; });
  }

  TempDir dir;
  std::unique_ptr<test::TVirtualDisplay> display;
  std::unique_ptr<TChild> program;
  std::vector<std::string> shots;
  TBox rich;
};

// Where a table's cells of one colour are: the borders right of its first two columns (found
// along row 1, which holds no text) and the border under row 2.
struct TTablePlace {
  TBox Cells;
  int ColumnBorder = 0;   // x of the first pixel of the border right of column 0
  int Column2Border = 0;  // and right of column 1
  int RowY = 0;           // a y inside row 2
  int RowBorder = 0;      // y of the first pixel of the border under row 2
};

TTablePlace FindTable(const TScreenShot& s, const TBox& area, uint32_t rgb) {
  TTablePlace t;
  t.Cells = s.Find(rgb, area);
  if (t.Cells.W == 0) return t;
  // The scans start right of the paragraph mark each cell shows at its left.
  const int row1 = s.EndOfColumnRun(t.Cells.X + 30, t.Cells.Y + 3, t.Cells.Bottom(), rgb) + 8;
  t.ColumnBorder = s.EndOfRun(t.Cells.X + 20, t.Cells.Right(), row1, rgb);
  t.Column2Border = s.EndOfRun(t.ColumnBorder + 20, t.Cells.Right(), row1, rgb);
  t.RowY = t.Cells.Y + t.Cells.H * 5 / 8;
  t.RowBorder = s.EndOfColumnRun(t.Cells.X + 30, t.RowY, t.Cells.Bottom(), rgb);
  return t;
}

// Column and row borders show the size cursors and take a drag: the size hint and the dotted
// tracker line show during it, the column is wider after it, and no error box comes up, also when
// a cell was clicked into first. Inside a cell the text cursor comes back; the left and top
// border zones show the row and column selection arrows.
TEST_F(TableSession, APersonSizesAColumnWithTheMouse) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TTablePlace t;
  ASSERT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    t = FindTable(s, rich, kYellow);
    return t.Cells.W > 250;
  })) << "the yellow table is not shown";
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
  for (int dx : {10, 20, 30, 40}) MoveTo(t.ColumnBorder + dx, t.RowY);
  EXPECT_TRUE(WaitFor(15, [&] { return VisibleWindows("cm$") == 1; })) << "no size hint";
  // The dotted line runs over the page's white top margin above the table.
  EXPECT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    return s.MarkedInColumn(t.ColumnBorder + 40, rich.Y + 5, t.Cells.Y - 20) > 10;
  })) << "no tracker line";
  Shot("column-dragged");
  Run({"xdotool", "mouseup", "1"});
  TTablePlace after;
  EXPECT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    after = FindTable(s, rich, kYellow);
    return std::abs(after.ColumnBorder - (t.ColumnBorder + 40)) <= 2;
  })) << "the border stayed at " << after.ColumnBorder << ", pressed at " << t.ColumnBorder;
  Shot("column-sized");
  EXPECT_EQ(VisibleWindows("cm$"), 0) << "the size hint stays";
  EXPECT_EQ(VisibleWindows("^合同模板$"), 1) << "a message box came up";
}

// A table far wider than the view, inserted under the yellow table through "插入" > "表格": the
// view stays on the left, where the new table's first cell takes the caret, and the yellow table
// above it shows.
TEST_F(TableSession, AWideTableIsInsertedWhereThePersonSeesIt) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) { AddColouredTable(e, 4, kYellowCell); });
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TTablePlace t;
  ASSERT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    t = FindTable(s, rich, kYellow);
    return t.Cells.W > 250;
  }));
  // The caret goes to the end of the title under the table, a new paragraph follows it.
  ClickAt(rich.Right() - 40, t.Cells.Bottom() + 40);
  Keys({"End", "Return"});
  ClickAt(Control("mInsert").X + 10, Control("mInsert").Y + 10);
  Keys({"Down", "Return"});  // "表格"
  ASSERT_TRUE(WaitFor(60, [&] { return ActiveWindow() != "FHTMB" && !ActiveWindow().empty(); }));
  ASSERT_TRUE(WaitForControl(":确定"));
  Shot("insert-table-dialog");
  const TBox cols = Control(":10", 1);  // "列数"
  ClickAt(cols.X + cols.W / 2, cols.Y + cols.H / 2);
  Keys({"End", "BackSpace", "BackSpace", "3", "0"});
  const TBox ok = Control(":确定");
  ClickAt(ok.X + ok.W / 2, ok.Y + ok.H / 2);
  ASSERT_TRUE(WaitFor(60, [&] { return ActiveWindow() == "FHTMB"; }));
  EXPECT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    const TBox yellow = s.Find(kYellow, rich);
    return yellow.W > 250 && yellow.X == t.Cells.X;
  })) << "the view left the yellow table";
  Shot("wide-table-inserted");
}

// A date cell's drop-down opens at the cell's bottom-right corner on the screen, where the cell's
// corner mark is clicked, also with the view scrolled.
TEST_F(TableSession, ADateCellsDropDownOpensAtItsCell) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 1, [](TCusPageWeaver& e) {
    TInForm* table = AddColouredTable(e, 4, kYellowCell);
    ASSERT_NE(table, nullptr);
    e.SetCellText(TTableNo(0), TColNo(1), TRowNo(2), kDate);
    table->GetCell(2, 1)->CellType = ctDate;
    table->GetCell(2, 1)->Param = std::string(kDate) + ";0";
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TTablePlace t;
  ASSERT_TRUE(WaitForScreen([&](const TScreenShot& s) { return FindTable(s, rich, kYellow).Cells.W > 250; }));
  // The view scrolls down a step: the table moves up.
  const int firstTop = FindTable(Screen(), rich, kYellow).Cells.Y;
  MoveTo(rich.X + rich.W / 2, rich.Y + rich.H / 2);
  Run({"xdotool", "click", "5"});
  ASSERT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    t = FindTable(s, rich, kYellow);
    return t.Cells.W > 250 && t.Cells.Y < firstTop - 10;
  })) << "the view did not scroll";
  // Cell (2, 1): between the first two column borders, above the border under row 2.
  ClickAt(t.ColumnBorder + 40, t.RowY);
  Keys({"ctrl+Return"});
  ASSERT_TRUE(WaitForControl(":√")) << ReadAll(dir / "map.txt");
  Shot("date-drop-down");
  const TBox form = Control("form");
  EXPECT_NEAR(form.X, t.Column2Border, 3);
  EXPECT_NEAR(form.Y, t.RowBorder, 3);
  Keys({"Escape"});
  ASSERT_TRUE(WaitFor(60, [&] { return ActiveWindow() == "FHTMB"; }));
}

// A contract chosen in the tree opens at its top even when the one before was scrolled to its
// end; its right-aligned contract number stays inside the view, in the page.
TEST_F(TableSession, AContractChosenInTheTreeOpensAtItsTop) {
  ChangeStoredContract(dir / "ZeDodo.zlk", 2, [](TCusPageWeaver& e) { AddColouredTable(e, 2, kMagentaCell); });
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ClickAt(rich.X + rich.W / 2, rich.Y + rich.H / 2);
  Keys({"ctrl+End"});
  // The tree's selected node (the contract shown), then the next node down.
  TBox selected;
  ASSERT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    selected = s.Find(0x308CC6, Control("TreeMB"));
    return selected.W > 20;
  })) << "no selected node in the tree";
  ClickAt(selected.X + selected.W / 2, selected.Y + selected.H / 2);
  Keys({"Down"});
  TBox magenta;
  EXPECT_TRUE(WaitForScreen([&](const TScreenShot& s) {
    magenta = s.Find(kMagenta, rich);
    return magenta.W > 250 && magenta.Y < rich.Y + rich.H / 2;
  })) << "the contract opened elsewhere than at its top";
  Shot("next-contract");
  // The contract number ("合同编号：____", right-aligned) ends inside the view.
  const TBox top{rich.X, rich.Y, rich.W - 20, 400};
  const int right = Screen().RightmostDark(top);
  EXPECT_GT(right, rich.X + rich.W / 2);
  EXPECT_LT(right, rich.Right() - 40) << "right-aligned text reaches the view's edge";
}

}  // namespace
}  // namespace kx
