// A style given to several selected cells at once: it reaches every selected cell (and only
// those that OnCellEditing lets change) through the hidden formatting editor, as one undo step
// that undoes and redoes all the cells; a paragraph style over a range holding the table reaches
// all of its cells.
#include "CellEditorFixture.h"

#include "document/styles/StyleSheet.h"
#include "tableedit/LocalEdit.h"

namespace kx {
namespace {

using test::CellEditorTest;

class FormatCellsTest : public CellEditorTest {
 protected:
  void SetUp() override {
    CellEditorTest::SetUp();
    TFormat* sheet = editor->GetStyle();
    TFontEx* bold = sheet->kxTextFormats.Add();
    bold->Assign(sheet->kxTextFormats.GetItem(0));
    bold->DocuFormat = fsBold;
    bold->Standard = false;
    boldStyle = sheet->kxTextFormats.Count() - 1;
  }
  // The text styles of the cells row by row ("b" bold, "." other).
  std::string Styles() {
    std::string s;
    for (Integer r = 0; r < table->RowCount(); ++r) {
      if (r) s += "|";
      for (Integer c = 0; c < table->ColCount(); ++c) {
        TkxCustomValue* v = table->GetCell(r, c)->GetEditingValue();
        s += v->ItemCount() > 0 && v->GetItemStyle(0) == boldStyle ? "b" : ".";
      }
    }
    return s;
  }
  Integer boldStyle = 0;
};

TEST_F(FormatCellsTest, BoldOnSelectedCellsIsOneStepThatUndoesAndRedoesThemAll) {
  table->OnCellEditing = [](TInForm*, Integer row, Integer col, bool automatic, bool& allow) {
    if (automatic && row == 2 && col == 1) allow = false;
  };
  SelectBlock(1, 0, 2, 1);
  const std::string before = Stream();
  const Integer steps = V()->UndoList->Count();
  editor->ApplyTextStyle(boldStyle);
  EXPECT_EQ(Styles(), "...|bb.|b..");
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  EXPECT_EQ(V()->UndoList->Count(), steps + 1);
  EXPECT_TRUE(editor->GetModified());
  const std::string after = Stream();
  UndoOnce();
  EXPECT_EQ(Styles(), "...|...|...");
  EXPECT_EQ(Stream(), before);
  RedoOnce();
  EXPECT_EQ(Styles(), "...|bb.|b..");
  EXPECT_EQ(Stream(), after);
  UndoOnce();
  EXPECT_EQ(Stream(), before);
}

TEST_F(FormatCellsTest, AParagraphStyleOverTheTableReachesEveryCell) {
  TFormat* sheet = editor->GetStyle();
  TParagra* centred = sheet->kxSegFormats.Add();
  centred->Assign(sheet->kxSegFormats.GetItem(0));
  centred->Alignment = phaCenter;
  centred->Standard = false;
  const Integer paraNo = sheet->kxSegFormats.Count() - 1;
  const std::string before = Stream();
  V()->SelectAll();
  editor->ApplyParaStyle(paraNo);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c)
      EXPECT_EQ(table->GetCell(r, c)->GetItemParaNo(0), paraNo) << r << "," << c;
  EXPECT_EQ(V()->GetItemParaNo(0), paraNo);
  UndoOnce();
  EXPECT_EQ(Stream(), before);
  EXPECT_EQ(table->GetCell(2, 2)->GetItemParaNo(0), 0);
}

TEST_F(FormatCellsTest, NothingChangesInAReadOnlyEditorOrWithoutSelectedCells) {
  editor->ApplyTextStyle(boldStyle);  // the caret in the paragraph before the table
  EXPECT_EQ(Styles(), "...|...|...");
  SelectBlock(1, 1, 2, 2);
  editor->SetReadOnly(true);
  const Integer steps = V()->UndoList->Count();
  table->FormatCells(1, boldStyle, true);
  EXPECT_EQ(Styles(), "...|...|...");
  EXPECT_EQ(V()->UndoList->Count(), steps);
}

}  // namespace
}  // namespace kx
