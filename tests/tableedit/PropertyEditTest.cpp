// Table and cell properties changed in an editor's document: the published setters record undo
// while the table is attached (with the re-layout the property needs), store directly while it is
// not, and a cell given another cell's format gets it as one undo step that gives everything back.
#include "CellEditorFixture.h"

#include "editor/undo/TableUndo.h"
#include "platform/classes/TypInfo.h"
#include "platform/graphics/Bitmap.h"

namespace kx {
namespace {

using test::CellEditorTest;

class PropertyEditTest : public CellEditorTest {
 protected:
  // The table records of the last undo step.
  std::vector<TTableUndoEntry*> LastEntries() {
    std::vector<TTableUndoEntry*> out;
    if (TUndoInfos* step = V()->UndoList->Last())
      for (auto& r : step->Records)
        if (auto* e = dynamic_cast<TTableUndoEntry*>(r.get())) out.push_back(e);
    return out;
  }
};

TEST_F(PropertyEditTest, PublishedSettersRecordUndoWithTheirReLayoutFlags) {
  struct Case {
    const char* name;
    Int64 value;
    Byte checkWidth, layout;
  };
  const Case cases[] = {{"BorderVSpacing", 7, 0, 1}, {"Color", 0x123456, 0, 0},
                        {"CellPadding", 3, 1, 1}, {"HeadingRowCount", 1, 0, 0}};
  for (const Case& c : cases) {
    const Int64 old = GetOrdProp(*table, c.name);
    const std::string before = Stream();
    SetOrdProp(*table, c.name, c.value);
    EXPECT_EQ(GetOrdProp(*table, c.name), c.value) << c.name;
    std::vector<TTableUndoEntry*> entries = LastEntries();
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(entries[0]->CheckMinWidth, c.checkWidth) << c.name;
    EXPECT_EQ(entries[0]->LayoutChange, c.layout) << c.name;
    UndoOnce();
    EXPECT_EQ(GetOrdProp(*table, c.name), old) << c.name;
    EXPECT_EQ(Stream(), before) << c.name;
  }
  // The current value again: nothing recorded, the table still marked for layout.
  const Integer steps = V()->UndoList->Count();
  table->Flags &= Word(~ifChanged);
  SetOrdProp(*table, "CellVSpacing", table->CellVSpacing);
  EXPECT_EQ(V()->UndoList->Count(), steps);
  EXPECT_TRUE(table->Flags & ifChanged);
  // A table that is not attached (being built or read) stores the value and records nothing.
  std::unique_ptr<TInForm> loose(TInForm::CreateSized(1, 1, V(), "t2"));
  SetOrdProp(*loose, "BorderWidth", 4);
  EXPECT_EQ(loose->BorderWidth, 4);
  EXPECT_EQ(V()->UndoList->Count(), steps);
}

TEST_F(PropertyEditTest, AssignedCellFormatIsOneStepThatUndoesLinesPictureAndColours) {
  TInFormCell source(nullptr);
  source.Color = 0x00FF00;
  source.BorderColor = 0x0000FF;
  source.VAlign = vaBottom;
  source.InnerWidth = 90;
  source.InnerHeight = 40;
  source.Hint = "source hint";
  source.VisibleBorders()->SetLines(true, false, true, false, true, false, false, false, true);
  auto picture = std::make_unique<TBitmap>();
  picture->SetSize(4, 4);
  source.SetBackgroundImage(picture.get());
  TInFormCell* cell = table->GetCell(1, 1);
  cell->Hint = "own hint";
  const std::string before = Stream();
  const Integer steps = V()->UndoList->Count();
  table->BeginUndoGroup();
  table->AssignCellFormat(-1, 1, 2, 3, true, source, 1);
  table->EndUndoGroup();
  EXPECT_EQ(V()->UndoList->Count(), steps + 1);
  EXPECT_EQ(cell->Color, TColor(0x00FF00));
  EXPECT_EQ(cell->VAlign, vaBottom);
  EXPECT_EQ(cell->InnerWidth, 30);
  EXPECT_EQ(cell->InnerHeight, 20);
  EXPECT_TRUE(cell->VisibleBorders()->TopToBottomBias);
  EXPECT_FALSE(cell->VisibleBorders()->Top);
  ASSERT_NE(cell->GetBackgroundImage(), nullptr);
  EXPECT_EQ(cell->Hint, "own hint");
  UndoOnce();
  EXPECT_EQ(Stream(), before);
  EXPECT_EQ(cell->GetBackgroundImage(), nullptr);
  EXPECT_TRUE(cell->VisibleBorders()->Top);
  RedoOnce();
  EXPECT_EQ(cell->Color, TColor(0x00FF00));
  EXPECT_TRUE(cell->VisibleBorders()->zhg2);
  EXPECT_NE(cell->GetBackgroundImage(), nullptr);
}

// Undoing a new background picture gives back the picture object that was there, not a copy;
// redoing gives back the new one. For the table and for a cell.
TEST_F(PropertyEditTest, PictureUndoGivesBackTheSamePictureObjects) {
  auto picture = [](Integer size) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(size, size);
    return b;
  };
  TInFormCell* cell = table->GetCell(1, 1);
  const auto first = picture(4), second = picture(6);
  struct Target {
    std::function<TGraphic*()> Get;
    std::function<void(TGraphic*)> Change;
  };
  const Target targets[] = {
      {[&] { return table->GetBackgroundImage(); }, [&](TGraphic* g) { table->ChangeBackgroundImage(g); }},
      {[&] { return cell->GetBackgroundImage(); },
       [&](TGraphic* g) { table->ChangeCellBackgroundImage(g, 1, 1); }},
  };
  for (const Target& t : targets) {
    t.Change(first.get());
    TGraphic* before = t.Get();
    ASSERT_NE(before, nullptr);
    t.Change(second.get());
    TGraphic* after = t.Get();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetWidth(), 6);
    UndoOnce();
    EXPECT_EQ(t.Get(), before);
    RedoOnce();
    EXPECT_EQ(t.Get(), after);
    // Back to no picture and forward again.
    UndoOnce();
    UndoOnce();
    EXPECT_EQ(t.Get(), nullptr);
    RedoOnce();
    EXPECT_EQ(t.Get(), before);
  }
}

}  // namespace
}  // namespace kx
