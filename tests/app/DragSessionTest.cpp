// Drags in the running program, with the real mouse on a virtual display: a word of the body, of
// a cell, of a table in a cell, of a read-only cell and of a check-box cell, and the text of a
// site plan, dropped on the body, on another cell, on its own cell, on a table's number row, on
// the site plan, on the tool bar's font and size boxes, on the tree, on the find dialog's box and
// beside the window; each as a move and as a copy (Ctrl held). After each drag the program runs
// on, no letter of the contract is lost (a drop outside the editors changes nothing), a drop that
// changed the contract moved the dragged letters or copied them once, Undo gives back the
// contract as it was and Redo the dragged one, and the library stores what the window showed.
//
// One start of the program serves every case: the library holds a copy of the test contract for
// each, and each case leaves its copy for the next one in the tree (which stores it).
//
// The table's cases that .ci/run runs cover each source and each target; KX_DRAG_TABLE=all runs
// every pair both ways. KX_DRAG_RANDOM_MINUTES=N runs the random version for N minutes: rounds
// of random drags mixed with typing, Undo and Redo, seeded from KX_DRAG_SEED (default 1) on,
// each round on a copy of its own; the seeds that found a fault stand in kPinnedSeeds.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Session.h"
#include "ScreenPlaces.h"
#include "StoredContract.h"
#include "app/ControlMap.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "drawing/view/KxCAD.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/DocValue.h"
#include "figures/TxLabel.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {
namespace dragsession {

using test::TFrame;
using test::ColourBox;
using test::TScreenRect;
using test::WaitFor;

// The colours of the places where drags start and end: as the contract gives them (TColor,
// $BBGGRR) and as the screen shows them ($RRGGBB).
struct TMark {
  TColor Color;
  uint32_t Screen;
};
constexpr TMark kWordMark{0x80FF80, 0x80FF80};     // the body's word
constexpr TMark kBodyMark{0xFFC0C0, 0xC0C0FF};     // the body's place to drop on
constexpr TMark kCellMark{0x00FFFF, 0xFFFF00};     // a cell
constexpr TMark kOtherMark{0xFFFF00, 0x00FFFF};    // another cell
constexpr TMark kLockedMark{0xA0A0FF, 0xFFA0A0};   // a read-only cell (the screen shows it grey)
constexpr TMark kCheckMark{0xFF00FF, 0xFF00FF};    // a check-box cell
constexpr TMark kNestedMark{0x0080FF, 0xFF8000};   // the cell of a table in a cell
constexpr TMark kPlanMark{0x40C040, 0x40C040};     // the site plan's text box
// The tree's selected node.
constexpr uint32_t kTreeSelection = 0x308CC6;

int MidX(const TScreenRect& r) { return r.X + r.W / 2; }
int MidY(const TScreenRect& r) { return r.Y + r.H / 2; }

// Where a drag starts.
enum class TFrom { Body, Cell, Nested, Locked, CheckBox, Plan };
// Where it ends.
enum class TTo { Body, OtherCell, SameCell, NumberRow, Plan, FontBox, SizeBox, Tree, FindBox, Outside };

const char* Name(TFrom f) {
  static const char* names[] = {"body", "cell", "nested-cell", "read-only-cell", "check-box-cell", "plan-text"};
  return names[int(f)];
}
const char* Name(TTo t) {
  static const char* names[] = {"body",     "other-cell", "same-cell", "number-row", "site-plan",
                                "font-box", "size-box",   "tree",      "find-box",   "outside"};
  return names[int(t)];
}
// The targets outside the contract's editors: a drop there leaves the contract as it was.
bool OutsideEditors(TTo t) {
  return t == TTo::FontBox || t == TTo::SizeBox || t == TTo::Tree || t == TTo::FindBox || t == TTo::Outside;
}

struct TDrag {
  TFrom From;
  TTo To;
  bool Copy;
  std::string Name() const {
    return std::string(dragsession::Name(From)) + "-to-" + dragsession::Name(To) + (Copy ? "-copy" : "-move");
  }
};

// The cases .ci/run runs: every source and every target, moves and copies, the crash of a cell's
// word dropped on the body among them.
std::vector<TDrag> CiCases() {
  return {{TFrom::Cell, TTo::Body, false},        {TFrom::Cell, TTo::Body, true},
          {TFrom::Body, TTo::OtherCell, false},   {TFrom::Nested, TTo::Body, false},
          {TFrom::Locked, TTo::SameCell, false},  {TFrom::CheckBox, TTo::OtherCell, true},
          {TFrom::Plan, TTo::Body, false},        {TFrom::Body, TTo::FontBox, false},
          {TFrom::Cell, TTo::SizeBox, false},     {TFrom::Body, TTo::FindBox, false},
          {TFrom::Cell, TTo::Tree, true},         {TFrom::Body, TTo::Outside, false},
          {TFrom::Cell, TTo::NumberRow, false},   {TFrom::Nested, TTo::SameCell, true},
          {TFrom::Body, TTo::SameCell, false},    {TFrom::CheckBox, TTo::Body, false},
          // A table in a cell and the site plan, as a move and as a copy.
          {TFrom::Nested, TTo::OtherCell, false}, {TFrom::Nested, TTo::Body, true},
          {TFrom::Plan, TTo::Body, true},         {TFrom::Body, TTo::Plan, false},
          {TFrom::Nested, TTo::Plan, true},       {TFrom::Plan, TTo::Plan, false}};
}

std::vector<TDrag> AllCases() {
  std::vector<TDrag> all;
  for (int f = 0; f <= int(TFrom::Plan); ++f)
    for (int t = 0; t <= int(TTo::Outside); ++t)
      for (bool copy : {false, true}) all.push_back({TFrom(f), TTo(t), copy});
  return all;
}

// The letters of a contract's text, counted (the text as ContractText gives it).
std::map<std::string, int> Letters(const std::string& text) {
  std::map<std::string, int> n;
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    ++n[text.substr(i, len)];
    i += len;
  }
  return n;
}
// The Chinese letters of a text, counted: what a drag carries in this contract, without the marks
// of paragraphs, tables and items that a drop may add or take.
std::map<std::string, int> Ideographs(const std::string& text) {
  std::map<std::string, int> n;
  for (const auto& [letter, count] : Letters(text)) {
    const unsigned char c = static_cast<unsigned char>(letter[0]);
    if (letter.size() == 3 && c >= 0xE4 && c <= 0xE9) n[letter] = count;
  }
  return n;
}
// The letters of Before that After lacks, as text; empty when none is lost.
std::string LostLetters(const std::string& before, const std::string& after) {
  const std::map<std::string, int> a = Letters(after);
  std::string lost;
  for (const auto& [letter, count] : Letters(before)) {
    auto it = a.find(letter);
    const int have = it == a.end() ? 0 : it->second;
    for (int k = have; k < count; ++k) lost += letter;
  }
  return lost;
}

// The test contract: a paragraph with the word to drag, a table (its number row; a cell, another
// cell, a read-only cell; a check-box cell, a cell holding a table of one cell), a paragraph to
// drop on, a site plan with a text box, and a closing paragraph. Each place has its colour.
std::string MakeContract() {
  std::string content;
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 900, 900);
  auto* editor = new TPageWeave(form.get());
  editor->SetParent(form.get());
  editor->SetBounds(0, 0, 880, 880);
  editor->FormatTail();
  form->Show();
  TFormat* sheet = editor->GetStyle();
  auto markedStyle = [&](TColor back) {
    TFontEx f(nullptr);
    f.Assign(sheet->kxTextFormats.GetItem(0));
    f.BackColor = back;
    return sheet->kxTextFormats.FindOrAdd(0, f);
  };
  const Integer wordStyle = markedStyle(kWordMark.Color), bodyStyle = markedStyle(kBodyMark.Color);
  auto text = [&](Integer style, const std::string& utf8) {
    editor->SetCurTextStyle(style);
    editor->InsertText(Utf8ToAnsi(utf8, 936));
  };
  text(0, "正文开头，");
  text(wordStyle, "拖走");
  text(0, "，后面的正文。\r\n");
  editor->InsertTable(TRowCount(3), TColCount(3), TRowHeight(34), TColWidth(170), "drags");
  editor->FreeInplaceEditor();
  TDocValue* v = editor->GetDocValue();
  TInForm* table = nullptr;
  for (Integer i = 0; i < v->ItemCount() && !table; ++i) table = dynamic_cast<TInForm*>(v->GetItem(i));
  EXPECT_NE(table, nullptr);
  if (!table) return content;
  auto fill = [&](TInFormCell* cell, const std::u16string& letters, TColor color) {
    cell->Clear();
    cell->AddTextW(letters, 0, TkxTag(), 0);
    cell->Color = color;
  };
  // Row 0 is the number row.
  fill(table->GetCell(1, 0), u"左边 右边", kCellMark.Color);
  fill(table->GetCell(1, 1), u"另一 格子", kOtherMark.Color);
  fill(table->GetCell(1, 2), u"只读 文字", kLockedMark.Color);
  table->GetCell(1, 2)->SetReadOnly(true);
  // A check-box cell: its box (a letter of "Wingdings 2") and its caption.
  TInFormCell* check = table->GetCell(2, 0);
  check->Clear();
  check->Color = kCheckMark.Color;
  check->CellType = ctCheckBox;
  {
    TFontEx f(nullptr);
    f.Assign(sheet->kxTextFormats.GetItem(0));
    f.FontName = "Wingdings 2";
    check->AddTextBlock("R", sheet->kxTextFormats.FindOrAdd(0, f), 0, 0, TkxTag());
    check->AddTextW(u"已付 款项", 0, TkxTag(), 0);
  }
  // A table of one cell in a cell.
  TInFormCell* outer = table->GetCell(2, 1);
  outer->Clear();
  TInForm* inner = TInForm::CreateSized(1, 1, outer, "inner");
  inner->ParaNo = 0;
  outer->AppendItem("inner", inner);
  fill(inner->GetCell(0, 0), u"嵌套 文字", kNestedMark.Color);
  table->MarkChanged();
  v->Format(false, true, 0, 0, false, nullptr, 0, true);
  v->SetCaretAtItem(v->ItemCount() - 1, v->IsTextItem(v->ItemCount() - 1) ? v->ItemEndPos(v->ItemCount() - 1) : 1, false);
  text(0, "\r\n中间的正文，");
  text(bodyStyle, "放在这里");
  text(0, "，正文接着写。\r\n");
  // The site plan with its text box.
  if (editor->InsertCADDrawing()) {
    if (auto* cad = dynamic_cast<TkxCAD*>(editor->GetOpenDrawing())) {
      auto* box = new TmyEdit(nullptr);
      box->X = 40, box->Y = 60, box->Width = 110, box->Height = 30;
      box->Brush.SetStyle(bsSolid);
      box->Brush.SetColor(kPlanMark.Color);
      box->SetTypedText("平面图文字");
      cad->GetFiguresDoc()->InsertItem(box, Point(0, 0), cad);
    }
  }
  v->SetCaretAtItem(v->ItemCount() - 1, v->IsTextItem(v->ItemCount() - 1) ? v->ItemEndPos(v->ItemCount() - 1) : 1, false);
  text(0, "\r\n结尾。");
  content = editor->SaveToString();
  return content;
}

// A library of a folder and Copies copies of the test contract (nodes 1 to Copies).
void WriteLibrary(const std::string& file, Integer copies) {
  InitApplication();
  SetFixedMetricsFonts(false);
  RegisterSystemClasses();
  InitPageSetupDefaults();
  {
    const std::string content = MakeContract();
    ASSERT_FALSE(content.empty());
    TTemplateLibrary lib;
    lib.NewLibrary(file);
    lib.AppendRecord(Utf8ToAnsi("拖放", 936), 0, 0, "");
    for (Integer i = 1; i <= copies; ++i)
      lib.AppendRecord(Utf8ToAnsi("拖放合同" + std::to_string(i), 936), 1, 1, content);
    lib.SaveLibraryFile();
  }
  InitPageSetupDefaults();
  DoneApplication();
}

class DragSession : public test::TProgramSession {
 protected:
  // The library of Copies contracts, the program started on the first, its window made smaller
  // than the screen (so that a drop can land beside it) and the find dialog shown beside it.
  void Start(Integer copies) {
    ASSERT_NO_FATAL_FAILURE(WriteLibrary(dir / "ZeDodo.zlk", copies));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string main = ShownWindow("合同模板");
    ASSERT_FALSE(main.empty());
    Run({"xdotool", "windowsize", "--sync", main, "1000", "1000"});
    Settle();
    ClickControl("BtnFind");
    std::string find;
    ASSERT_TRUE(WaitFor(StepLimit, [&] { return !(find = ShownWindow("查找")).empty(); })) << "no find dialog";
    Run({"xdotool", "windowmove", "--sync", find, "1010", "60"});
    Settle();
    findBox = WindowRect(find);
    // The keyboard back to the contract.
    FocusWindow("合同模板");
    node = 1;
    ASSERT_NO_FATAL_FAILURE(FindMarks());
    fresh = Contract();
    ASSERT_FALSE(fresh.empty()) << "the control map shows no contract";
  }
  // Where a window is on the screen.
  TScreenRect WindowRect(const std::string& id) {
    return test::ShellGeometry(Run({"xdotool", "getwindowgeometry", "--shell", id}));
  }
  // The places of the marks in the contract shown, once its first paint is in.
  void FindMarks() {
    rich = Control("Rich");
    ASSERT_TRUE(WaitFor(StepLimit, [&] {
      const TFrame f = Screen();
      marks.clear();
      for (const TMark* m : {&kWordMark, &kBodyMark, &kCellMark, &kOtherMark, &kCheckMark, &kNestedMark, &kPlanMark})
        marks[m->Screen] = ColourBox(f, m->Screen, rich);
      // The read-only cell, grey as every read-only cell, stands right of the other cell.
      TScreenRect other = marks[kOtherMark.Screen];
      marks[kLockedMark.Screen] = {other.X + other.W + 2, other.Y, other.W - 4, other.H};
      return std::all_of(marks.begin(), marks.end(), [](const auto& m) { return m.second.W > 8; });
    })) << "a mark of the contract is not shown";
    Shot("marks");
  }
  TScreenRect Mark(const TMark& m) { return marks[m.Screen]; }

  // The contract the window shows, as its control map says.
  std::string Contract() {
    const std::string map = test::ReadAll(dir / "map.txt");
    const size_t at = map.find("\ncontract ");
    if (at == std::string::npos) return "";
    const size_t end = map.find('\n', at + 1);
    return map.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
  }
  // The contract node N holds in the library file.
  std::string Stored(Integer n) {
    std::string text;
    test::OpenStoredContract(
        dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) { text = ContractText(*editor.GetValue()); },
        n);
    return text;
  }

  // The source selected: the body's word by a double click; in a cell (its editor opened by a
  // click, also the cell's of the table inside) the first two letters of the line clicked, by
  // the keys (a double click right after the click that opened the editor would count that
  // click); the plan's text box by a click. The point on the selection where the drag starts.
  void Select(TFrom from) {
    auto letters = [&](const TScreenRect& r, int y, int clicks) {
      for (int k = 0; k < clicks; ++k) ClickAt(r.X + 10, y);
      Keys({"Home", "shift+Right", "shift+Right"});
    };
    switch (from) {
      case TFrom::Body: ClickAt(MidX(Mark(kWordMark)), MidY(Mark(kWordMark)), 2); break;
      case TFrom::Cell: letters(Mark(kCellMark), MidY(Mark(kCellMark)), 1); break;
      case TFrom::Nested: letters(Mark(kNestedMark), MidY(Mark(kNestedMark)), 2); break;
      case TFrom::Locked: letters(Mark(kLockedMark), MidY(Mark(kLockedMark)), 1); break;
      case TFrom::CheckBox: letters(Mark(kCheckMark), CaptionY(), 1); break;
      case TFrom::Plan: ClickAt(MidX(Mark(kPlanMark)), MidY(Mark(kPlanMark))); break;
    }
  }
  // The letters the selection of a source holds (the plan's text box carries a figure, not text
  // of the contract: empty).
  static std::string Dragged(TFrom from) {
    switch (from) {
      case TFrom::Body: return "拖走";
      case TFrom::Cell: return "左边";
      case TFrom::Nested: return "嵌套";
      case TFrom::Locked: return "只读";
      case TFrom::CheckBox: return "已付";
      case TFrom::Plan: return "";
    }
    return "";
  }
  // The check-box cell's caption stands on the line below its box.
  int CaptionY() { return Mark(kCheckMark).Y + Mark(kCheckMark).H * 3 / 4; }
  std::pair<int, int> StartPoint(TFrom from) {
    switch (from) {
      case TFrom::Body: return {MidX(Mark(kWordMark)), MidY(Mark(kWordMark))};
      case TFrom::Cell: return {Mark(kCellMark).X + 10, MidY(Mark(kCellMark))};
      case TFrom::Nested: return {Mark(kNestedMark).X + 10, MidY(Mark(kNestedMark))};
      case TFrom::Locked: return {Mark(kLockedMark).X + 10, MidY(Mark(kLockedMark))};
      case TFrom::CheckBox: return {Mark(kCheckMark).X + 10, CaptionY()};
      case TFrom::Plan: return {MidX(Mark(kPlanMark)), MidY(Mark(kPlanMark))};
    }
    return {0, 0};
  }
  std::pair<int, int> EndPoint(TFrom from, TTo to) {
    auto right = [](const TScreenRect& r) { return std::pair<int, int>(r.X + r.W - 6, MidY(r)); };
    auto centre = [](const TScreenRect& r) { return std::pair<int, int>(r.X + r.W / 2, r.Y + r.H / 2); };
    switch (to) {
      case TTo::Body: return {Mark(kBodyMark).X + 2, MidY(Mark(kBodyMark))};
      case TTo::OtherCell: return right(Mark(kOtherMark));
      case TTo::SameCell: {
        switch (from) {
          case TFrom::Body: return {Mark(kWordMark).X + Mark(kWordMark).W + 30, MidY(Mark(kWordMark))};
          case TFrom::Cell: return right(Mark(kCellMark));
          case TFrom::Nested: return right(Mark(kNestedMark));
          case TFrom::Locked: return right(Mark(kLockedMark));
          case TFrom::CheckBox: return {Mark(kCheckMark).X + Mark(kCheckMark).W - 6, CaptionY()};
          case TFrom::Plan: return {Mark(kPlanMark).X + Mark(kPlanMark).W + 30, MidY(Mark(kPlanMark))};
        }
        break;
      }
      case TTo::NumberRow: return {MidX(Mark(kCellMark)), Mark(kCellMark).Y - 8};
      case TTo::Plan: return centre(Mark(kPlanMark));
      case TTo::FontBox: return centre(Control("ComFontName"));
      case TTo::SizeBox: return centre(Control("ComFontSize"));
      case TTo::Tree: {
        const TScreenRect t = Control("TreeMB");
        return {t.X + 40, t.Y + 40};
      }
      case TTo::FindBox: return {std::min(findBox.X + 150, 1270), findBox.Y + 18};
      case TTo::Outside: return {1140, 700};
    }
    return {0, 0};
  }

  // A message box the step brought up is noted and answered.
  std::string AnswerMessages() {
    std::string said;
    for (int k = 0; k < 3; ++k) {
      const std::string map = test::ReadAll(dir / "map.txt");
      const size_t at = map.find("\nmessage ");
      if (at == std::string::npos) break;
      said += map.substr(at + 9, map.find('\n', at + 1) - at - 9) + "; ";
      Keys({"Return"});
    }
    return said;
  }

  // One drag of the table (or of a random round) on the contract shown, its source selected
  // first: the checks that hold for every drag. Known: the contract is as its copy came (the
  // letters selected are known). The contracts before it (once the source is selected: a check
  // box's click may change it) and after it.
  struct TDragged {
    std::string Before, After;
  };
  TDragged Drag(const TDrag& d, bool known) {
    Select(d.From);
    Shot(d.Name() + "-selected");
    TDragged r;
    r.Before = r.After = Contract();
    const auto [x1, y1] = StartPoint(d.From);
    const auto [x2, y2] = EndPoint(d.From, d.To);
    if (d.Copy) Run({"xdotool", "keydown", "ctrl"});
    DragFromTo(x1, y1, x2, y2);
    if (d.Copy) Run({"xdotool", "keyup", "ctrl"});
    Settle();
    Shot(d.Name() + "-dropped");
    const std::string said = AnswerMessages();
    ++drags;
    EXPECT_TRUE(ProgramRunning()) << d.Name() << ": the program ended\n" << test::ReadAll(dir / "program.log");
    if (!ProgramRunning()) return r;
    FocusWindow("合同模板");
    r.After = Contract();
    const std::string lost = LostLetters(r.Before, r.After);
    EXPECT_TRUE(lost.empty()) << d.Name() << " lost \"" << lost << "\"\n before: " << r.Before << "\n after:  " << r.After;
    if (OutsideEditors(d.To)) {
      EXPECT_EQ(r.After, r.Before) << d.Name() << ": a drop outside the editors changed the contract";
    }
    // A drop that changed the contract moved the dragged letters, or copied them once: with
    // Ctrl held, and out of a cell whose keys are locked (read-only, a check box), which keeps
    // them. Checked on a fresh contract, where the selection's letters are known.
    const std::string dragged = known ? Dragged(d.From) : "";
    if (r.After != r.Before && lost.empty() && !dragged.empty()) {
      const std::map<std::string, int> before = Ideographs(r.Before), after = Ideographs(r.After);
      std::map<std::string, int> copied = before;
      for (const auto& [letter, count] : Ideographs(dragged)) copied[letter] += count;
      const bool copies = d.Copy || d.From == TFrom::Locked || d.From == TFrom::CheckBox;
      EXPECT_TRUE(after == (copies ? copied : before))
          << d.Name() << ": \"" << dragged << "\" is not " << (copies ? "copied once" : "moved")
          << "\n before: " << r.Before << "\n after:  " << r.After;
    }
    if (r.After != r.Before) ++drops;
    outcomes.push_back(d.Name() + (r.After == r.Before ? ": unchanged" : ": changed") + (said.empty() ? "" : " (" + said + ")"));
    return r;
  }

  // Undo and Redo by the tool bar, each checked against the contracts before and after the drag.
  void UndoRedo(const std::string& before, const std::string& after, const std::string& name) {
    ClickControl("BtnUndo");
    AnswerMessages();
    EXPECT_EQ(Contract(), before) << name << ": Undo";
    ClickControl("BtnRedo");
    AnswerMessages();
    EXPECT_EQ(Contract(), after) << name << ": Redo";
  }

  // The contract shown is left for the next copy (the tree's next node), which stores it: the
  // library holds what the window showed.
  void NextContract(const std::string& name) {
    const std::string shown = Contract();
    const TScreenRect tree = Control("TreeMB");
    const TScreenRect clicked = ColourBox(Screen(), kTreeSelection, tree);
    ASSERT_GT(clicked.W, 20) << "no selected node in the tree";
    ClickAt(clicked.X + clicked.W / 2, clicked.Y + clicked.H / 2);
    // The tree as the click left it (the selected node scrolled into full view, the focus).
    const TFrame before = Screen();
    const TScreenRect selected = ColourBox(before, kTreeSelection, tree);
    ASSERT_GT(selected.W, 20) << "no selected node in the tree";
    Keys({"Down"});
    AnswerMessages();
    // The selection shows another node's name (it moved down, or the tree scrolled under it).
    // The name is looked at across the tree's width: the box of the selection's colour may hold
    // only the row's indentation, which every node of the folder shows alike.
    auto nodeShown = [&](const TFrame& f) {
      const TScreenRect now = ColourBox(f, kTreeSelection, tree);
      if (now.W <= 20) return false;
      if (now.Y != selected.Y) return true;
      for (int y = now.Y; y < now.Y + now.H; ++y)
        for (int x = tree.X; x < std::min(tree.X + tree.W, f.Width); ++x)
          if ((f.At(x, y) ^ before.At(x, y)) & 0xFFFFFF) return true;
      return false;
    };
    ASSERT_TRUE(WaitFor(StepLimit, [&] { return nodeShown(Screen()); })) << "the next contract did not open";
    EXPECT_EQ(Stored(node), shown) << name << ": the library stored another contract than the window showed";
    ++node;
    FocusWindow("合同模板");
    ASSERT_NO_FATAL_FAILURE(FindMarks());
    ASSERT_EQ(Contract(), fresh) << "the next copy of the contract is not shown";
  }

  void RunCase(const TDrag& d) {
    SCOPED_TRACE(d.Name());
    const TDragged r = Drag(d, true);
    if (!ProgramRunning()) return;
    UndoRedo(r.Before, r.After, d.Name());
    ASSERT_NO_FATAL_FAILURE(NextContract(d.Name()));
  }

  // A random round on the contract shown: drags of every kind mixed with typing and with Undo
  // and Redo, then the contract left for the next copy (stored as shown).
  void RunRound(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    for (int step = 0; step < 8 && ProgramRunning(); ++step) {
      const int kind = pick(20);
      if (kind < 12) {
        const TDrag d{TFrom(pick(int(TFrom::Plan) + 1)), TTo(pick(int(TTo::Outside) + 1)), pick(2) == 1};
        SCOPED_TRACE(d.Name());
        Drag(d, false);
      } else if (kind < 16) {
        // Typing in the body or in a cell.
        const TMark* places[] = {&kWordMark, &kBodyMark, &kCellMark, &kOtherMark, &kNestedMark};
        const TScreenRect r = Mark(*places[pick(5)]);
        ClickAt(r.X + r.W - 4, MidY(r));
        const std::string before = Contract();
        Type("xy");
        ++typings;
        const std::string after = Contract();
        EXPECT_TRUE(LostLetters(before, after).empty()) << "typing lost \"" << LostLetters(before, after) << "\"";
      } else {
        // Undo and Redo give back what was shown.
        const std::string before = Contract();
        ClickControl("BtnUndo");
        AnswerMessages();
        ClickControl("BtnRedo");
        AnswerMessages();
        ++undos;
        EXPECT_EQ(Contract(), before) << "Undo and Redo";
      }
    }
    if (ProgramRunning()) { ASSERT_NO_FATAL_FAILURE(NextContract("seed " + std::to_string(seed))); }
  }

  int typings = 0, undos = 0;
  TScreenRect rich, findBox;
  // The contract as each copy holds it.
  std::string fresh;
  std::map<uint32_t, TScreenRect> marks;
  Integer node = 1;
  // Drags, and those of them whose drop changed the contract.
  int drags = 0, drops = 0;
  std::vector<std::string> outcomes;
};

// The seeds of random rounds that found a fault, run with the table.
const std::vector<unsigned> kPinnedSeeds = {10, 1092};

TEST_F(DragSession, TheTableOfDrags) {
  const char* which = std::getenv("KX_DRAG_TABLE");
  const std::vector<TDrag> cases = which && std::string(which) == "all" ? AllCases() : CiCases();
  const std::vector<unsigned>& pinned = kPinnedSeeds;
  ASSERT_NO_FATAL_FAILURE(Start(Integer(cases.size() + pinned.size()) + 2));
  for (const TDrag& d : cases) {
    ASSERT_NO_FATAL_FAILURE(RunCase(d));
    if (!ProgramRunning()) break;
  }
  for (unsigned seed : pinned) {
    if (!ProgramRunning()) break;
    ASSERT_NO_FATAL_FAILURE(RunRound(seed));
  }
  std::string table;
  for (const std::string& o : outcomes) table += "\n  " + o;
  std::cout << drags << " drags, " << drops << " dropped into the contract:" << table << "\n";
  if (ProgramRunning()) { ASSERT_NO_FATAL_FAILURE(CloseProgram()); }
}

// The random version, run on demand: KX_DRAG_RANDOM_MINUTES=N (KX_DRAG_SEED the first seed).
TEST_F(DragSession, RandomRounds) {
  const char* minutes = std::getenv("KX_DRAG_RANDOM_MINUTES");
  if (!minutes) GTEST_SKIP() << "KX_DRAG_RANDOM_MINUTES=N runs random rounds of drags for N minutes";
  const double seconds = std::atof(minutes) * 60;
  const char* first = std::getenv("KX_DRAG_SEED");
  unsigned seed = first ? unsigned(std::strtoul(first, nullptr, 10)) : 1u;
  // A round takes about a minute under the sanitizer: copies enough for the time, and more.
  const Integer copies = Integer(seconds / 20) + 10;
  ASSERT_NO_FATAL_FAILURE(Start(copies));
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned> failed;
  int rounds = 0;
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  while (ProgramRunning() && node < copies &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    const int before = result->total_part_count();
    RunRound(seed);
    ++rounds;
    if (result->total_part_count() != before) failed.push_back(seed);
    ++seed;
  }
  std::string seeds;
  for (unsigned f : failed) seeds += " " + std::to_string(f);
  std::cout << "random drags: " << rounds << " rounds (seeds " << (seed - unsigned(rounds)) << " to " << (seed - 1)
            << "), " << drags << " drags (" << drops << " dropped into the contract), " << typings << " typings, " << undos << " undo and redo pairs; "
            << failed.size() << " rounds failed:" << seeds << "\n";
  if (ProgramRunning()) { ASSERT_NO_FATAL_FAILURE(CloseProgram()); }
}

}  // namespace dragsession
}  // namespace kx
