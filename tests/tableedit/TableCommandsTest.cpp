// The editor's table commands and the font commands over cells, on a document with a 3 x 3
// table: each command over a block or by number gives (cells, property) and one undo step that
// undoes to the stored document and redoes; a read-only editor refuses each. Then the creation of
// tables, their numbers and names, the messages of bad addresses, and the font commands over a
// block of cells, a table inside a selection and a single edited cell.
#include <functional>
#include <type_traits>
#include <memory>
#include <vector>

#include "CellEditorFixture.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/dialogs/CellType.h"
#include "tableedit/CellControls.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

class TableCommandsTest : public test::CellEditorTest {
 public:
  using test::CellEditorTest::Cells;
  using test::CellEditorTest::editor;
  using test::CellEditorTest::table;
  using test::CellEditorTest::V;
  void SetUp() override {
    dialogs = &InstallRecordingServices().Dialogs;
    test::CellEditorTest::SetUp();
  }
  void Rebuild() {
    editor->FreeInplaceEditor();
    editor->ClearDocument();
    Build();
    editor->SetReadOnly(false);
    dialogs->Calls.clear();
  }
  // Selects the block from (Row, Col) over Rows x Cols cells.
  void SelectBlock(Integer row, Integer col, Integer rows, Integer cols) {
    table->SelectCells(row, col, cols - 1, rows - 1);
  }
  TInFormCell* At(Integer row, Integer col) { return table->GetCell(row, col); }
  const TFontEx& StyleAt(Integer row, Integer col) {
    TkxCustomValue* v = At(row, col)->GetEditingValue();
    return *editor->GetStyle()->kxTextFormats.GetItem(v->GetItemStyle(0));
  }
  bool Bold(Integer row, Integer col) { return (StyleAt(row, col).DocuFormat & fsBold) != 0; }
  // The stored items (styles added by a command stay in the sheet after an undo).
  std::string Body() {
    const std::string s = Stream();
    return s.substr(s.find("before\r\n"));
  }
  std::string LastMessage() { return dialogs->Calls.empty() ? "" : dialogs->Calls.back().Text; }
  TRecordingDialogService* dialogs = nullptr;
};

struct TTableCase {
  const char* Name;
  std::function<void(TableCommandsTest&)> Select;
  std::function<void(TCusPageWeaver&)> Command;
  std::function<bool(TableCommandsTest&)> Check;
};

auto Block(Integer row, Integer col, Integer rows, Integer cols) {
  return [=](TableCommandsTest& t) { t.SelectBlock(row, col, rows, cols); };
}
auto NoSelection() {
  return [](TableCommandsTest&) {};
}

TEST_F(TableCommandsTest, EachCommandIsOneUndoStepAndReadOnlyRefusesIt) {
  const TTableNo t0(0);
  const std::vector<TTableCase> cases = {
      {"cell text by number", NoSelection(),
       [t0](TCusPageWeaver& e) { e.SetCellText(t0, TColNo(1), TRowNo(2), "X\r\nY"); },
       [](TableCommandsTest& t) { return t.Cells() == "0,1,2|a,b,c|d,XY,f"; }},
      {"cell colour by number", NoSelection(),
       [t0](TCusPageWeaver& e) { e.SetCellColor(t0, TColNo(2), TRowNo(1), TColor(0xFF)); },
       [](TableCommandsTest& t) { return t.At(1, 2)->Color == TColor(0xFF); }},
      {"vertical alignment by number", NoSelection(),
       [t0](TCusPageWeaver& e) { e.SetCellVAlign(t0, TColNo(0), TRowNo(1), vaBottom); },
       [](TableCommandsTest& t) { return t.At(1, 0)->VAlign == vaBottom; }},
      {"merge by number", NoSelection(),
       [t0](TCusPageWeaver& e) { e.MergeCells(t0, TColNo(0), TRowNo(1), TColNo(1), TRowNo(1)); },
       [](TableCommandsTest& t) { return t.At(1, 0)->ColSpan == 2 && !t.At(1, 1); }},
      {"each row merged on its own", NoSelection(),
       [t0](TCusPageWeaver& e) {
         e.MergeCellsInRows(t0, TColNo(1), TRowNo(1), TColNo(2), TRowNo(2));
       },
       [](TableCommandsTest& t) {
         return t.At(1, 1)->ColSpan == 2 && t.At(2, 1)->ColSpan == 2 && t.At(1, 1)->RowSpan == 1;
       }},
      {"each column merged on its own", NoSelection(),
       [t0](TCusPageWeaver& e) {
         e.MergeCellsInCols(t0, TColNo(0), TRowNo(1), TColNo(1), TRowNo(2));
       },
       [](TableCommandsTest& t) {
         return t.At(1, 0)->RowSpan == 2 && t.At(1, 1)->RowSpan == 2 && t.At(1, 0)->ColSpan == 1;
       }},
      {"block colour", Block(1, 0, 2, 2), [](TCusPageWeaver& e) { e.SetSelCellColor(TColor(0xFF00)); },
       [](TableCommandsTest& t) {
         return t.At(1, 0)->Color == TColor(0xFF00) && t.At(2, 1)->Color == TColor(0xFF00) &&
                t.At(1, 2)->Color != TColor(0xFF00);
       }},
      {"block alignment", Block(1, 1, 1, 2), [](TCusPageWeaver& e) { e.SetSelCellVAlign(vaCenter); },
       [](TableCommandsTest& t) { return t.At(1, 1)->VAlign == vaCenter && t.At(1, 2)->VAlign == vaCenter; }},
      {"block read-only", Block(2, 0, 1, 3), [](TCusPageWeaver& e) { e.SetSelCellsReadOnly(true); },
       [](TableCommandsTest& t) { return t.At(2, 0)->GetReadOnly() && t.At(2, 2)->GetReadOnly(); }},
      {"block writable again: only the read-only cell turns white",
       [](TableCommandsTest& t) {
         t.At(1, 0)->SetReadOnly(true);
         t.At(1, 1)->Color = TColor(0xFFFF);
         t.SelectBlock(1, 0, 1, 2);
       },
       [](TCusPageWeaver& e) { e.SetSelCellsReadOnly(false); },
       [](TableCommandsTest& t) {
         return !t.At(1, 0)->GetReadOnly() && t.At(1, 0)->Color == clWhite &&
                t.At(1, 1)->Color == TColor(0xFFFF);
       }},
      {"one border hidden", Block(1, 1, 1, 1), [](TCusPageWeaver& e) { e.SetSelCellBorder(0, false); },
       [](TableCommandsTest& t) {
         return !t.At(1, 1)->VisibleBorders()->Left && t.At(1, 1)->VisibleBorders()->Top &&
                GetCellEdgeLineWeight(t.At(1, 1), 0) == 0;
       }},
      {"a diagonal rule", Block(1, 1, 1, 1), [](TCusPageWeaver& e) { e.SetSelCellBorder(4, true); },
       [](TableCommandsTest& t) { return t.At(1, 1)->VisibleBorders()->TopToBottomBias; }},
      {"all borders hidden", Block(1, 0, 1, 2), [](TCusPageWeaver& e) { e.SetSelCellAllBorders(false); },
       [](TableCommandsTest& t) {
         const TBoderVisible* b = t.At(1, 1)->VisibleBorders();
         return !b->Left && !b->Top && !b->Right && !b->Bottom && t.At(1, 2)->VisibleBorders()->Left;
       }},
      {"the outline of a 2 x 2 block",
       [](TableCommandsTest& t) {
         t.SelectBlock(1, 0, 2, 2);
         t.editor->SetSelCellAllBorders(false);
         t.V()->UndoList->Clear();
       },
       [](TCusPageWeaver& e) { e.SetSelOutlineBorder(true); },
       [](TableCommandsTest& t) {
         const TBoderVisible* a = t.At(1, 0)->VisibleBorders();
         const TBoderVisible* d = t.At(2, 1)->VisibleBorders();
         return a->Left && a->Top && !a->Right && !a->Bottom && d->Right && d->Bottom && !d->Left &&
                !d->Top;
       }},
      {"merge the block", Block(1, 1, 2, 2), [](TCusPageWeaver& e) { e.MergeSelectedCells(); },
       [](TableCommandsTest& t) { return t.At(1, 1)->RowSpan == 2 && t.At(1, 1)->ColSpan == 2; }},
      {"whole rows merged, the row left without a cell of its own deleted", Block(1, 0, 2, 3),
       [](TCusPageWeaver& e) { e.MergeSelectedCells(); },
       [](TableCommandsTest& t) {
         return t.table->RowCount() == 2 && t.At(1, 0)->ColSpan == 3 && t.At(1, 0)->RowSpan == 1;
       }},
      {"a row above", Block(2, 1, 1, 1), [](TCusPageWeaver& e) { e.InsertRows(1, true); },
       [](TableCommandsTest& t) { return t.table->RowCount() == 4 && t.Cells().find("|d,e,f") != std::string::npos; }},
      {"two columns left, row 0 numbered again", Block(1, 1, 1, 1),
       [](TCusPageWeaver& e) { e.InsertCols(2, true); },
       [](TableCommandsTest& t) { return t.Cells().substr(0, 9) == "0,1,2,3,4"; }},
      {"columns deleted, row 0 numbered again", Block(1, 0, 1, 2),
       [](TCusPageWeaver& e) { e.DeleteSelectedCols(); },
       [](TableCommandsTest& t) { return t.Cells() == "0|c|f"; }},
      {"a row deleted", Block(1, 0, 1, 1), [](TCusPageWeaver& e) { e.DeleteSelectedRows(); },
       [](TableCommandsTest& t) { return t.Cells() == "0,1,2|d,e,f"; }},
      {"every row deleted takes the table", Block(0, 0, 3, 1),
       [](TCusPageWeaver& e) { e.DeleteSelectedRows(); },
       [](TableCommandsTest& t) { return t.editor->GetTableCount() == 0; }},
      {"split into two columns", Block(1, 1, 1, 1), [](TCusPageWeaver& e) { e.SplitSelectedCells(1, 2); },
       [](TableCommandsTest& t) {
         return t.table->ColCount() == 4 && t.Cells().substr(0, 7) == "0,1,2,3" && t.At(2, 1)->ColSpan == 2;
       }},
  };
  for (const TTableCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Rebuild();
    c.Select(*this);
    const std::string before = Body();
    c.Command(*editor);
    Pump();
    EXPECT_TRUE(c.Check(*this)) << Cells();
    EXPECT_NE(editor->GetUndoKind(), 0);
    const std::string after = Body();
    EXPECT_TRUE(after != before);
    UndoOnce();
    EXPECT_TRUE(Body() == before) << "one undo step";
    RedoOnce();
    EXPECT_TRUE(Body() == after) << "redone";

    Rebuild();
    c.Select(*this);
    editor->SetReadOnly(true);
    const std::string readOnlyBefore = Body();
    c.Command(*editor);
    Pump();
    EXPECT_TRUE(Body() == readOnlyBefore) << "read-only";
    EXPECT_EQ(editor->GetUndoKind(), 0);
  }
}

// After rows or columns are inserted the new block stays selected: a character typed, a text
// committed by the input method or an arrow key then puts the caret into the block's first cell
// that takes typing (past the number row and read-only cells), where the text lands. A block of
// read-only cells refuses the typing audibly.
TEST_F(TableCommandsTest, KeysAfterAnInsertionReachTheInsertedCells) {
  struct TCase {
    const char* name;
    std::function<void()> insert, press;
    const char* cells;
    Integer row, col;
  };
  const std::vector<TCase> cases = {
      {"a row, a letter", [&] { editor->InsertRows(1, false); }, [&] { Type("q"); },
       "0,1,2|a,b,c|q,,|d,e,f", 2, 0},
      {"a row, committed text", [&] { editor->InsertRows(1, true); },
       [&] { editor->ImeComposition(WideString(), u"中"); }, "0,1,2|\xD6\xD0,,|a,b,c|d,e,f", 1, 0},
      {"a column, a letter", [&] { editor->InsertCols(1, true); }, [&] { Type("q"); },
       "0,1,2,3|a,q,b,c|d,,e,f", 1, 1},
      {"a column, an arrow", [&] { editor->InsertCols(1, false); }, [&] { Key(VK_DOWN); }, "0,1,2,3|a,b,,c|d,e,,f", 1, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    Click(CellCentre(1, 1));
    c.insert();
    Pump();
    ASSERT_TRUE(table->HasInnerSelection());
    c.press();
    ASSERT_NE(Cell(), nullptr);
    EXPECT_EQ(Cell()->Row, c.row);
    EXPECT_EQ(Cell()->Col, c.col);
    EXPECT_FALSE(table->HasInnerSelection());
    EXPECT_EQ(Cells(), c.cells);
  }
  Rebuild();
  SelectBlock(1, 0, 1, 3);
  for (Integer col = 0; col < 3; ++col) At(1, col)->SetReadOnly(true);
  const unsigned long before = BeepCount();
  Type("q");
  EXPECT_EQ(BeepCount() - before, 1u);
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
}

// Deleting the row or column of the cell being edited closes its editor and opens it again on
// the cell that now stands there (the last line's neighbour when the last line went): what is
// typed next lands in that cell, Tab and the arrows go on from it, and one undo gives all back.
TEST_F(TableCommandsTest, DeletingTheLineOfTheEditedCellMovesItsEditor) {
  const struct {
    const char* Name;
    Integer Row, Col;  // the cell clicked into
    std::function<void(TableCommandsTest&)> Delete;
    Integer EditorRow, EditorCol;
    const char* Typed;
  } cases[] = {
      {"the last row", 2, 1, [](TableCommandsTest& t) { t.editor->DeleteSelectedRows(); }, 1, 1,
       "0,1,2|a,Xb,c"},
      {"a middle row", 1, 1, [](TableCommandsTest& t) { t.editor->DeleteSelectedRows(); }, 1, 1,
       "0,1,2|d,Xe,f"},
      {"the last column", 2, 2, [](TableCommandsTest& t) { t.editor->DeleteSelectedCols(); }, 2, 1,
       "0,1|a,b|d,Xe"},
      {"a row above the edited cell", 2, 0,
       [](TableCommandsTest& t) { t.table->DeleteRowsAt(1, 1, true); }, 1, 0, "0,1,2|Xd,e,f"},
      {"a column left of the edited cell", 1, 2,
       [](TableCommandsTest& t) { t.table->DeleteColsAt(0, 1, true); }, 1, 1, "1,2|b,Xc|e,f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Rebuild();
    const std::string before = Body();
    Click(CellCentre(c.Row, c.Col));
    ASSERT_NE(Cell(), nullptr);
    c.Delete(*this);
    Pump();
    TFormEditor* e = Cell();
    ASSERT_NE(e, nullptr) << "no editor after the deletion";
    EXPECT_EQ(e->Row, c.EditorRow);
    EXPECT_EQ(e->Col, c.EditorCol);
    EXPECT_EQ(e->Cell, At(c.EditorRow, c.EditorCol));
    Type("X");
    EXPECT_EQ(Cells(), c.Typed);
    // Tab, an arrow and Shift+Tab move on from the cell without an error.
    Key(VK_TAB);
    Key(VK_DOWN);
    Key(VK_TAB, ssShift);
    EXPECT_TRUE(dialogs->Calls.empty()) << LastMessage();
    editor->FreeInplaceEditor();
    while (CanUndo()) UndoOnce();
    EXPECT_EQ(Body(), before);
  }
}

// Deleting lines of a selected block, with no cell being edited, opens the editor where the lines
// were: on the cell now at (first deleted row, column 0), or at (row 0, first deleted column), in
// the cell covering that place, clamped into the grid. What is typed next lands there, once the
// editor is closed every cell holds its own text, and one undo at a time gives all back. A merge
// that leaves a row without a cell of its own deletes that row the same way; a table whose cells
// may not be edited gets no editor.
TEST_F(TableCommandsTest, DeletingASelectedBlockOpensTheEditorWhereItsLinesWere) {
  using TCommand = std::function<void(TableCommandsTest&)>;
  const TCommand deleteRows = [](TableCommandsTest& t) { t.editor->DeleteSelectedRows(); };
  const TCommand deleteCols = [](TableCommandsTest& t) { t.table->DeleteColsOfSelection(); };
  const struct {
    const char* Name;
    std::function<void(TableCommandsTest&)> Select;
    TCommand Command;
    Integer EditorRow, EditorCol;  // -1: no editor
    const char* Typed;             // after "X" is typed, when the cell takes text
    const char* Closed;            // the cells once the editor is closed
  } cases[] = {
      {"the first of two rows", Block(1, 0, 1, 3), deleteRows, 1, 0, "0,1,2|Xd,e,f", "0,1,2|Xd,e,f"},
      {"the last row: the row above", Block(2, 1, 1, 2), deleteRows, 1, 0, "0,1,2|Xa,b,c",
       "0,1,2|Xa,b,c"},
      {"both rows under row 0: row 0 is left", Block(1, 0, 2, 1), deleteRows, 0, 0, nullptr, "0,1,2"},
      {"a middle column", Block(1, 1, 2, 1), deleteCols, 0, 1, nullptr, "0,2|a,c|d,f"},
      {"the last two columns: the one left of them", Block(2, 1, 1, 2), deleteCols, 0, 0, nullptr,
       "0|a|d"},
      {"a merge deletes a row left without a cell of its own",
       [](TableCommandsTest& t) {
         for (Integer c = 0; c < 3; ++c) t.table->MergeCellRange(1, c, 2, 1, true);
         t.V()->UndoList->Clear();
       },
       [](TableCommandsTest& t) {
         t.editor->MergeCells(TTableNo(0), TColNo(0), TRowNo(0), TColNo(1), TRowNo(0));
       },
       1, 0, "01,-,2|Xad,be,cf", "01,-,2|Xad,be,cf"},
      {"cells that may not be edited",
       [](TableCommandsTest& t) {
         t.table->TableOptions &= ~fpBit(fpEditing);
         t.SelectBlock(1, 0, 1, 3);
       },
       deleteRows, -1, -1, nullptr, "0,1,2|d,e,f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Rebuild();
    c.Select(*this);
    const std::string before = Body();
    ASSERT_EQ(Cell(), nullptr);
    c.Command(*this);
    Pump();
    TFormEditor* e = Cell();
    if (c.EditorRow < 0) {
      EXPECT_EQ(e, nullptr);
    } else if (e) {
      EXPECT_EQ(e->Row, c.EditorRow);
      EXPECT_EQ(e->Col, c.EditorCol);
      EXPECT_EQ(e->Cell, At(c.EditorRow, c.EditorCol));
      EXPECT_FALSE(table->Flags & ifCellSelection) << "the block is gone";
    } else {
      ADD_FAILURE() << "no editor after the deletion";
    }
    if (c.Typed) {
      Type("X");
      EXPECT_EQ(Cells(), c.Typed);
    }
    editor->FreeInplaceEditor();
    EXPECT_EQ(Cells(), c.Closed);
    EXPECT_TRUE(dialogs->Calls.empty()) << LastMessage();
    while (CanUndo()) UndoOnce();
    EXPECT_EQ(Body(), before);
    table->TableOptions |= fpBit(fpEditing);
  }
}

// A table read from RTF keeps a row that only its merged cells cover: no cell editor opens for it,
// and the caret stays in the editor.
TEST_F(TableCommandsTest, ARowOnlyAMergedCellCoversOpensNoEditor) {
  editor->FreeInplaceEditor();
  const std::string row1 = "\\trowd\\clvmgf\\cellx1440\\clvmgf\\cellx2880\\pard\\intbl a\\cell b\\cell\\row";
  const std::string row2 = "\\trowd\\clvmrg\\cellx1440\\clvmrg\\cellx2880\\pard\\intbl \\cell\\cell\\row";
  TMemoryStream s("{\\rtf1 " + row1 + row2 + "\\pard}");
  ASSERT_TRUE(editor->LoadRTFFromStream(s));
  Pump();
  TInForm* loaded = nullptr;
  for (Integer i = 0; i < V()->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(V()->GetItem(i)); t && t != table) loaded = t;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->RowCount(), 2) << "the row the merged cells cover stays";
  EXPECT_EQ(loaded->InPlaceEditor, nullptr);
  EXPECT_EQ(table->InPlaceEditor, nullptr);
  EXPECT_EQ(dynamic_cast<TFormEditor*>(TWinControl::FocusedControl()), nullptr);
}

TEST_F(TableCommandsTest, InsertTable) {
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(2, 6, 2, 6);
  editor->InsertTable(TRowCount(3), TColCount(4), TRowHeight(3), TColWidth(50), "t2");
  ASSERT_EQ(editor->GetTableCount(), 2);
  auto* t2 = dynamic_cast<TInForm*>(V()->GetItem(3));
  ASSERT_NE(t2, nullptr);
  TkxCustomValue* zero = t2->GetCell(0, 3)->GetEditingValue();
  EXPECT_EQ(zero->GetItemText(0), "3");
  EXPECT_EQ(t2->GetCell(0, 0)->VAlign, vaCenter);
  EXPECT_EQ(t2->GetCell(2, 2)->InnerHeight, 1) << "a row lower than 6 pixels is clamped";
  EXPECT_EQ(t2->GetCell(2, 2)->InnerWidth, 50);
  ASSERT_NE(t2->InPlaceEditor, nullptr) << "the caret in row 1, column 0";
  EXPECT_EQ(t2->InPlaceEditor->GetRow(), 1);
  EXPECT_EQ(t2->InPlaceEditor->GetCol(), 0);
  EXPECT_EQ(editor->GetCurTableNo(), 1);
  EXPECT_EQ(editor->GetCurTableRowCount(), 3);
  EXPECT_EQ(editor->GetCurTableColCount(), 4);

  editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(50), "t3");
  EXPECT_EQ(LastMessage(), SharedMessages().CannotInsertSheetInCell);
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(0, 1, 0, 1);
  editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(50), "t1");
  EXPECT_EQ(LastMessage(), "t1 " + SharedMessages().AlreadyExists);
  EXPECT_EQ(editor->GetTableCount(), 2);
}

TEST_F(TableCommandsTest, TablesAreIdentifiedByTheirItems) {
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(2, 6, 2, 6);
  editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(40), "x");
  editor->FreeInplaceEditor();
  editor->SetTableName(TTableNo(1), "t1");  // two tables of one name
  EXPECT_EQ(editor->FindTableByName("t1"), 0);
  EXPECT_EQ(editor->FindTableByName("none"), -1) << "no match is -1";
  auto* second = dynamic_cast<TInForm*>(V()->GetItem(3));
  ASSERT_NE(second, nullptr);
  second->SelectCells(1, 1, 0, 0);
  EXPECT_EQ(editor->GetCurTableNo(), 1) << "the table at the caret, not the first of its name";
  second->ClearCellSelection();
  V()->ActiveItem = nullptr;
  EXPECT_EQ(editor->GetCurTableNo(), -1);
  editor->NumberImportedTables();
  EXPECT_EQ(V()->GetItemText(1), "form0");
  EXPECT_EQ(V()->GetItemText(3), "form1");
}

TEST_F(TableCommandsTest, AddressesAndTheirMessages) {
  const TTableNo t0(0);
  EXPECT_EQ(editor->CheckTableCell(t0, TColNo(1), TRowNo(1)), 0);
  EXPECT_EQ(editor->CheckTableCell(t0, TColNo(3), TRowNo(1)), 2);
  EXPECT_EQ(editor->CheckTableCell(TTableNo(5), TColNo(0), TRowNo(0)), 0);
  editor->MergeCells(t0, TColNo(0), TRowNo(1), TColNo(0), TRowNo(2));
  EXPECT_EQ(editor->CheckTableCell(t0, TColNo(0), TRowNo(2)), 1);
  EXPECT_EQ(editor->GetCellLastRow(t0, TColNo(0), TRowNo(1)), 2);
  EXPECT_EQ(editor->GetCellLastCol(t0, TColNo(0), TRowNo(1)), 0);
  EXPECT_EQ(editor->GetCellLastRow(t0, TColNo(0), TRowNo(2)), -1) << "a covered position";
  EXPECT_TRUE(editor->IsCellReadOnly(t0, TColNo(1), TRowNo(0))) << "row 0";
  EXPECT_FALSE(editor->IsCellReadOnly(t0, TColNo(1), TRowNo(1)));
  EXPECT_FALSE(editor->IsCellReadOnly(t0, TColNo(4), TRowNo(1)));
  EXPECT_EQ(LastMessage(), "the cell[4,1] is out of bounds");
  AnsiString text;
  editor->GetCellText(t0, TColNo(2), TRowNo(1), text);
  EXPECT_EQ(text, "c");
  editor->SetCellText(t0, TColNo(0), TRowNo(2), "x");
  EXPECT_EQ(LastMessage(), SharedMessages().CellNotExist);
  editor->SetCellColor(t0, TColNo(0), TRowNo(9), TColor(1));
  EXPECT_EQ(LastMessage(), SharedMessages().CellOutOfBounds);
  editor->SetCellColor(TTableNo(3), TColNo(0), TRowNo(0), TColor(1));
  EXPECT_EQ(LastMessage(), SharedMessages().TableNotExist);
  EXPECT_EQ(editor->GetTableColWidth(t0, TColNo(7)), -1);
  EXPECT_EQ(LastMessage(), "List index out of bounds[col:7]");
  EXPECT_EQ(editor->GetTableRowHeight(t0, TRowNo(9)), 0);
  EXPECT_EQ(LastMessage(), "List index out of bounds[row:9]");
  EXPECT_GT(editor->GetTableRowHeight(t0, TRowNo(0)), 0);
  EXPECT_GT(editor->GetTableColWidth(t0, TColNo(1)), 0);
  editor->SetCellBackgroundPicture(t0, TColNo(1), TRowNo(1), "/nonexistent/picture.bmp");
  EXPECT_EQ(LastMessage(), "can not open the picture file: /nonexistent/picture.bmp");

  // A read-only cell keeps its text silently.
  At(1, 1)->SetReadOnly(true);
  dialogs->Calls.clear();
  editor->SetCellText(t0, TColNo(1), TRowNo(1), "new");
  EXPECT_TRUE(dialogs->Calls.empty());
  EXPECT_EQ(Cells().substr(0, 12), "0,1,2|ad,b,c");

  // Without a current table or block.
  editor->FreeInplaceEditor();
  editor->MergeSelectedCells();
  EXPECT_EQ(LastMessage(), SharedMessages().SelectTableOrCell);
  editor->SetSelRowsHeight(30);
  EXPECT_EQ(LastMessage(), SharedMessages().TableNotExist);
  EXPECT_EQ(editor->GetSelTopRow(), -1);
}

TEST_F(TableCommandsTest, BlockBoundsAndSizes) {
  SelectBlock(1, 1, 2, 2);
  EXPECT_EQ(editor->SelectedCellCount(), 4);
  EXPECT_EQ(editor->GetSelTopRow(), 1);
  EXPECT_EQ(editor->GetSelLeftCol(), 1);
  EXPECT_EQ(editor->GetSelBottomRow(), 2);
  EXPECT_EQ(editor->GetSelRightCol(), 2);
  EXPECT_EQ(editor->GetSelCellVAlign(), 0) << "more than one cell";
  editor->SetSelRowsHeight(60);
  EXPECT_NEAR(editor->GetTableRowHeight(TTableNo(0), TRowNo(1)), 60, 2);
  EXPECT_NEAR(editor->GetTableRowHeight(TTableNo(0), TRowNo(2)), 60, 2);
  editor->SetTableColWidth(TTableNo(0), TColNo(2), TColWidth(90), false);
  EXPECT_NEAR(editor->GetTableColWidth(TTableNo(0), TColNo(2)), 90, 4);
  editor->SetTablesDragResize(false);
  EXPECT_FALSE(table->HasOption(fpRowSize));
  editor->SetTablesDragResize(true);
  EXPECT_TRUE(table->HasOption(fpColSize));
}

// The mouse sizing set for the editor holds for the tables that come in later: an inserted table
// (which the insertion makes without it) and the tables of a document loaded.
TEST_F(TableCommandsTest, TablesThatComeInFollowTheDragResizeSetting) {
  const TInFormParas sizing = fpBit(fpRowSize) | fpBit(fpColSize);
  auto named = [&](const AnsiString& name) -> TInForm* {
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(V()->GetItem(i)); t && V()->GetItemText(i) == name) return t;
    return nullptr;
  };
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(2, 6, 2, 6);
  editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(40), "x");
  ASSERT_NE(named("x"), nullptr);
  EXPECT_EQ(named("x")->TableOptions & sizing, 0u) << "no setting yet: as the insertion made it";

  for (bool allow : {true, false}) {
    editor->SetTablesDragResize(allow);
    editor->FreeInplaceEditor();
    V()->SetSelectionBounds(0, 1, 0, 1);
    const AnsiString name = allow ? "on" : "off";
    editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(40), name);
    ASSERT_NE(named(name), nullptr);
    EXPECT_EQ(named(name)->TableOptions & sizing, allow ? sizing : 0u) << name;
  }
  // Stored without sizing, loaded with it.
  editor->FreeInplaceEditor();
  const std::string stored = editor->SaveToString();
  editor->SetTablesDragResize(true);
  editor->LoadFromString(stored);
  for (const char* name : {"t1", "x", "on", "off"}) {
    ASSERT_NE(named(name), nullptr) << name;
    EXPECT_EQ(named(name)->TableOptions & sizing, sizing) << name;
  }
}

TEST_F(TableCommandsTest, CellTypeOfTheBlock) {
  SelectBlock(1, 0, 1, 2);
  dialogs->ModalScripts.push_back([](TForm& form) {
    auto& d = dynamic_cast<TFCellType&>(form);
    d.ListCellType->SetItemIndex(kCellCombo);
    d.ComboItemsText = "one\r\ntwo";
    return Integer(mrOk);
  });
  const std::string before = Body();
  editor->EditCellType();
  EXPECT_EQ(At(1, 0)->CellType, ctCombo);
  EXPECT_EQ(At(1, 1)->CellType, ctCombo);
  EXPECT_EQ(At(1, 2)->CellType, ctText);
  EXPECT_EQ(At(1, 1)->Param, "one\r\ntwo");
  UndoOnce();
  EXPECT_TRUE(Body() == before);
  EXPECT_EQ(At(1, 0)->Param, "");
}

// A caption or list with letters GBK lacks goes into the cells and their parameters whole, undoes
// and redoes, stays through the stored document and is written whole by the text and RTF exports.
TEST_F(TableCommandsTest, CellTypeKeepsCaptionsAndListsBeyondGbk) {
  const std::string before = Body();
  // The dialog answers OK with the kind and its text (UTF-8) in the parameter's form.
  const auto cellType = [&](Integer kind, AnsiString TFCellType::*field, const std::string& text) {
    dialogs->ModalScripts.push_back([=](TForm& form) {
      auto& d = dynamic_cast<TFCellType&>(form);
      d.ListCellType->SetItemIndex(kind);
      d.*field = WholeTextFromUtf8(text);
      return Integer(mrOk);
    });
    editor->EditCellType();
  };
  SelectBlock(1, 0, 1, 2);
  cellType(kCellCheckBox, &TFCellType::CheckBoxCaption, "同意😀");
  SelectBlock(2, 0, 1, 1);
  cellType(kCellCombo, &TFCellType::ComboItemsText, "𠀀公司\r\nČesko\r\n");
  const std::string cells = "0,1,2|R同意😀,R同意😀,c|𠀀公司,e,f";
  EXPECT_EQ(Cells(), cells);
  EXPECT_EQ(WholeTextToUtf8(At(1, 1)->Param), "同意😀");
  EXPECT_EQ(WholeTextToUtf8(At(2, 0)->Param), "𠀀公司\r\nČesko\r\n");
  const std::string after = Body();
  UndoOnce();
  UndoOnce();
  EXPECT_TRUE(Body() == before);
  RedoOnce();
  RedoOnce();
  EXPECT_TRUE(Body() == after);

  editor->FreeInplaceEditor();
  const std::string stored = editor->SaveToString();
  editor->LoadFromString(stored);
  table = dynamic_cast<TInForm*>(V()->GetItem(1));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Cells(), cells);
  EXPECT_EQ(WholeTextToUtf8(At(1, 0)->Param), "同意😀");
  EXPECT_EQ(WholeTextToUtf8(At(2, 0)->Param), "𠀀公司\r\nČesko\r\n");
  EXPECT_EQ(editor->SaveToString(), stored);

  TMemoryStream text;
  ASSERT_TRUE(V()->SaveTextToStream("", text, 80, false, false, true, false));
  const std::string wide = WideToUtf8(RawToWideString(text.Bytes()));
  EXPECT_NE(wide.find("同意😀"), std::string::npos) << wide;
  EXPECT_NE(wide.find("𠀀公司"), std::string::npos) << wide;
  TMemoryStream rtf;
  ASSERT_TRUE(V()->SaveRTFToStream(rtf, "", false, 0, clWindow, nullptr, 0));
  TCusPageWeaver reader(nullptr);
  reader.SetStyle(editor->GetStyle());
  TMemoryStream in(rtf.Bytes());
  ASSERT_EQ(reader.GetValue()->LoadRTFFromStream(in), 0);
  TMemoryStream back;
  ASSERT_TRUE(reader.GetValue()->SaveTextToStream("", back, 80, false, false, true, false));
  const std::string read = WideToUtf8(RawToWideString(back.Bytes()));
  EXPECT_NE(read.find("同意😀"), std::string::npos) << read;
  EXPECT_NE(read.find("𠀀公司"), std::string::npos) << read;
}

// A check-box cell made without a caption gets the one typed in its drop-down: the cell shows it
// after the box, once, and so do its stored form and its text export; undo takes it out with
// the parameter, redo brings both, and the drop-down opened again keeps it once. A caption
// beyond GBK comes in whole.
TEST_F(TableCommandsTest, ACaptionTypedIntoACheckBoxCellMadeWithoutOneShows) {
  for (const std::string typed : {"已付", "已付😀"}) {
    SCOPED_TRACE(typed);
    Rebuild();
    SelectBlock(1, 1, 1, 1);
    dialogs->ModalScripts.push_back([](TForm& form) {
      dynamic_cast<TFCellType&>(form).ListCellType->SetItemIndex(kCellCheckBox);
      return Integer(mrOk);
    });
    editor->EditCellType();
    ASSERT_EQ(At(1, 1)->CellType, ctCheckBox);
    // The cell's letters, its items decoded.
    auto cell = [&] {
      TkxCustomValue* v = At(1, 1)->GetEditingValue();
      std::string s;
      for (Integer k = 0; k < v->ItemCount(); ++k) s += (k ? "|" : "") + WideToUtf8(v->GetItemTextW(k));
      return s;
    };
    ASSERT_EQ(cell(), "R") << "a box without a caption";
    Click(CellCentre(1, 1));
    ASSERT_NE(Cell(), nullptr);
    auto dropDown = [&](const std::string& shows) {
      dialogs->ModalScripts.push_back([=](TForm& f) {
        auto& d = dynamic_cast<TFCheckBox&>(f);
        EXPECT_EQ(d.Edit1->GetText(), shows);
        d.Edit1->SetText(typed);
        return Integer(mrOk);
      });
      Key(VK_RETURN, ssCtrl);
    };
    dropDown("");
    const std::string shown = "R|" + typed;
    EXPECT_EQ(cell(), shown);
    EXPECT_EQ(WholeTextToUtf8(At(1, 1)->Param), typed);
    UndoOnce();
    EXPECT_EQ(cell(), "R");
    EXPECT_EQ(At(1, 1)->Param, "");
    RedoOnce();
    EXPECT_EQ(cell(), shown);
    EXPECT_EQ(WholeTextToUtf8(At(1, 1)->Param), typed);
    dropDown(typed);
    EXPECT_EQ(cell(), shown) << "the same caption once";
    editor->FreeInplaceEditor();
    Pump();
    TMemoryStream text;
    ASSERT_TRUE(V()->SaveTextToStream("", text, 80, false, false, true, false));
    const std::string exported = WideToUtf8(RawToWideString(text.Bytes()));
    EXPECT_NE(exported.find(typed), std::string::npos) << exported;
    EXPECT_EQ(exported.find(typed), exported.rfind(typed)) << exported;
    editor->LoadFromString(editor->SaveToString());
    table = dynamic_cast<TInForm*>(V()->GetItem(1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(cell(), shown);
  }
}

// Font commands over cells ------------------------------------------------------------------------

TEST_F(TableCommandsTest, BoldOverABlockOfCells) {
  SelectBlock(1, 0, 2, 2);
  const std::string before = Body();
  editor->SetFontBold(true);
  Pump();
  EXPECT_TRUE(Bold(1, 0) && Bold(1, 1) && Bold(2, 0) && Bold(2, 1));
  EXPECT_FALSE(Bold(1, 2));
  EXPECT_FALSE(Bold(0, 0));
  const std::string after = Body();
  UndoOnce();
  EXPECT_TRUE(Body() == before) << "one undo step";
  RedoOnce();
  EXPECT_TRUE(Body() == after) << "redone";
}

TEST_F(TableCommandsTest, BoldOverTextATableAndText) {
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(0, 3, 2, 3);
  editor->SetFontBold(true);
  Pump();
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) EXPECT_TRUE(Bold(r, c)) << r << "," << c;
  const TFormat& s = *editor->GetStyle();
  auto bold = [&](Integer item) {
    return (s.kxTextFormats.GetItem(V()->GetItemStyle(item))->DocuFormat & fsBold) != 0;
  };
  EXPECT_EQ(V()->GetItemText(1), "fore") << "the run before the table to its last character";
  EXPECT_TRUE(bold(1));
  EXPECT_EQ(V()->GetItemText(3), "af");
  EXPECT_TRUE(bold(3));
  EXPECT_FALSE(bold(4));
}

TEST_F(TableCommandsTest, ASelectionEndingBeforeATableLeavesItsCells) {
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(0, 1, 1, 0);
  editor->SetFontBold(true);
  Pump();
  EXPECT_FALSE(Bold(1, 1));
}
}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(TableCommandsTest, OneEditedCellChangesTheStyleTypedNext) {
  table->ActivateCell(1, 1, true, ceoCaretAtEnd);
  ASSERT_NE(Cell(), nullptr);
  editor->SetFontBold(true);
  EXPECT_FALSE(Bold(1, 1)) << "the cell's text stays";
  EXPECT_TRUE(editor->GetFontBold()) << "the style typed next";
  Type("Z");
  TkxCustomValue* doc = Cell()->GetDocValue();
  ASSERT_EQ(doc->ItemCount(), 2);
  EXPECT_TRUE(editor->GetStyle()->kxTextFormats.GetItem(doc->GetItemStyle(1))->DocuFormat & fsBold);
}

// The read-only command locks the cell being edited as the keyboard and the insertions see it:
// typing and pictures are refused there until the cells are writable again.
TEST_F(TableCommandsTest, ReadOnlyCellsLockTheCellBeingEdited) {
  table->ActivateCell(1, 1, true, ceoCaretAtEnd);
  ASSERT_NE(Cell(), nullptr);
  editor->SetSelCellsReadOnly(true);
  EXPECT_TRUE(CellEditorLocked());
  ASSERT_NE(Cell(), nullptr);
  Type("q");
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  EXPECT_FALSE(editor->InsertPicture("p", std::make_unique<TBitmap>(4, 4), 0));
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  editor->SetSelCellsReadOnly(false);
  EXPECT_FALSE(CellEditorLocked());
  ASSERT_NE(Cell(), nullptr);
  Type("q");
  EXPECT_EQ(Cells(), "0,1,2|a,bq,c|d,e,f");
}

// The undo state asks the cell being edited first; a cell editor takes the editor's undo limit.
TEST_F(TableCommandsTest, UndoStateAndLimitOfTheCellBeingEdited) {
  editor->ClearUndoHistory();
  table->ActivateCell(1, 1, true, ceoCaretAtEnd);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_FALSE(editor->UndoEnabled());
  Type("q");
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(V()->UndoList->GetLastStepKind(), 0) << "the step is the cell editor's";
  EXPECT_TRUE(editor->UndoEnabled());
  EXPECT_FALSE(editor->RedoEnabled());
  editor->Undo();
  EXPECT_FALSE(editor->UndoEnabled());
  EXPECT_TRUE(editor->RedoEnabled());
  EXPECT_EQ(Cell()->GetUndoLimit(), -1);
  editor->FreeInplaceEditor();

  editor->SetUndoLimit(0);
  table->ActivateCell(1, 1, true, ceoCaretAtEnd);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->GetUndoLimit(), 0);
  editor->FreeInplaceEditor();
  editor->SetUndoLimit(-1);
}

TEST_F(TableCommandsTest, AReadOnlyEditorRefusesFontCommandsOnCells) {
  SelectBlock(1, 0, 2, 2);
  editor->SetReadOnly(true);
  const std::string before = Body();
  editor->SetFontBold(true);
  editor->SetParaAlignment(2);
  EXPECT_TRUE(Body() == before);
  EXPECT_EQ(editor->GetUndoKind(), 0);
}

TEST_F(TableCommandsTest, AlignmentOverABlockIsOneStep) {
  SelectBlock(1, 1, 1, 2);
  const std::string before = Body();
  editor->SetParaAlignment(2);
  auto alignment = [&](Integer row, Integer col) {
    TkxCustomValue* v = At(row, col)->GetEditingValue();
    return editor->GetStyle()->kxSegFormats.GetItem(v->GetItemParaNo(0))->Alignment;
  };
  EXPECT_EQ(alignment(1, 1), phaCenter);
  EXPECT_EQ(alignment(1, 2), phaCenter);
  EXPECT_EQ(alignment(1, 0), phaLeft);
  UndoOnce();
  EXPECT_TRUE(Body() == before);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Columns, rows and sizes are distinct types: arguments in the wrong order do not compile.
static_assert(!std::is_convertible_v<TRowNo, TColNo> && !std::is_convertible_v<TColNo, TRowNo>);
static_assert(!std::is_convertible_v<Integer, TColNo> && !std::is_convertible_v<Integer, TTableNo>);
static_assert(!std::is_convertible_v<TRowHeight, TColWidth> &&
              !std::is_convertible_v<TColCount, TRowCount>);

TEST_F(TableCommandsTest, BackgroundOfOneEditedCellColoursItWhole) {
  table->ActivateCell(1, 1, true, ceoCaretAtEnd);
  ASSERT_NE(Cell(), nullptr);
  editor->SetTextBackColor(TColor(0x00FFFF));
  ASSERT_NE(Cell(), nullptr);
  Cell()->Close(true);
  EXPECT_EQ(StyleAt(1, 1).BackColor, TColor(0x00FFFF));
}

TEST_F(TableCommandsTest, ReplaceAllReachesTableCells) {
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(0, 1, 0, 1);
  const std::string before = Body();
  editor->ShowReplaceDialog();
  TReplaceDialog& d = *editor->GetReplaceDialog();
  d.FindText = WideString(1, u'e');
  d.ReplaceText = WideString(1, u'E');
  d.Options = frDown;
  d.DoReplace(true);
  Pump();
  editor->FreeInplaceEditor();
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,E,f");
  EXPECT_EQ(V()->GetItemText(0), "bEforE");
  EXPECT_EQ(V()->GetItemText(2), "aftEr");
  EXPECT_EQ(LastMessage(), SharedMessages().Replacements + ":4 ");
  UndoOnce();
  editor->FreeInplaceEditor();
  EXPECT_TRUE(Body() == before) << "one undo step";
}

}  // namespace
}  // namespace kx
