// The editor's object and link commands while a table cell is edited in place: they act in the
// cell, as one step of the cell's history.
#include "CellEditorFixture.h"

#include "document/model/PictureItems.h"
#include "editor/commands/CheckBoxPicture.h"
#include "editor/dialogs/HttpText.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Picture.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::CellEditorTest;

TEST_F(CellEditorTest, ObjectsAndLinksGoIntoTheEditedCell) {
  Click(CellCentre(1, 0));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  Key(VK_END);
  const std::string before = Cells();
  editor->InsertCheckBox("ok");
  TDocValue* cell = e->GetDocValue();
  ASSERT_EQ(cell->ItemCount(), 2);
  EXPECT_EQ(cell->GetItemText(1), "oktickmkT");
  EXPECT_EQ(V()->ItemCount(), 3);  // nothing in the document around the table
  UndoOnce();
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->GetDocValue()->ItemCount(), 1);
  EXPECT_EQ(Cells(), before);

  // A new link at the caret of the cell.
  auto& dialogs = *static_cast<TRecordingDialogService*>(Services().Dialogs);
  dialogs.ModalScripts.push_back([](TForm& f) {
    auto& http = dynamic_cast<TFHttp&>(f);
    http.EdtCaption->SetText("go");
    http.EdtTarget->SetText("https://c.example");
    return mrOk;
  });
  editor->EditHyperlink();
  ASSERT_NE(Cell(), nullptr);
  cell = Cell()->GetDocValue();
  ASSERT_EQ(cell->ItemCount(), 2);
  EXPECT_EQ(cell->GetItemText(1), "go");
  EXPECT_EQ(cell->GetItem(1)->Hint, "https://c.exampleHinBhttps://c.example");
  EXPECT_TRUE(editor->GetStyle()->kxTextFormats.GetItem(cell->GetItemStyle(1))->Jump);
  UndoOnce();
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cells(), before);
}

// A picture file wider than the edited cell comes in shown within the cell, its proportions kept:
// a table of fixed columns, as a contract's are, keeps its width and its columns.
TEST_F(CellEditorTest, APictureWiderThanTheCellComesInScaledToIt) {
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) table->GetCell(r, c)->InnerWidth = 120;
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  test::TempDir dir;
  {
    TPicture p;
    p.SetGraphic(std::make_unique<TBitmap>(1000, 300));
    p.SaveToFile(dir / "wide.bmp");
  }
  const Integer tableWidth = table->GetBoxWidth();
  std::vector<Integer> columns;
  for (Integer c = 0; c < 3; ++c) columns.push_back(table->GetCell(1, c)->Width);
  Click(CellCentre(1, 0));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  Key(VK_END);
  const TSize room = editor->PictureRoom();
  EXPECT_LE(room.cx, columns[0]);
  ASSERT_TRUE(editor->InsertPictureFile(dir / "wide.bmp"));
  ASSERT_NE(Cell(), nullptr);
  TDocValue* cell = Cell()->GetDocValue();
  ASSERT_EQ(cell->ItemCount(), 2);
  auto* pic = dynamic_cast<TKxPictureEle*>(cell->GetItem(1));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetPicture()->GetWidth(), 1000);
  EXPECT_EQ(pic->GetBoxWidth(), room.cx);
  EXPECT_EQ(pic->GetHeight(), 300 * pic->GetWidth() / 1000);
  EXPECT_EQ(table->GetBoxWidth(), tableWidth);
  for (Integer c = 0; c < 3; ++c) EXPECT_EQ(table->GetCell(1, c)->Width, columns[size_t(c)]) << c;
}

}  // namespace
}  // namespace kx
