// The editor's object and link commands while a table cell is edited in place: they act in the
// cell, as one step of the cell's history.
#include "CellEditorFixture.h"

#include "editor/commands/CheckBoxPicture.h"
#include "editor/dialogs/HttpText.h"
#include "platform/controls/Services.h"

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

}  // namespace
}  // namespace kx
