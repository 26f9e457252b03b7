// Hot links in table cells: their ids continue the document's numbering through the cells, also
// through an open cell editor, and a click on one in a read-only document jumps with that id.
#include "CellEditorFixture.h"

#include "document/styles/StyleSheet.h"
#include "document/view/HotLink.h"

namespace kx {
namespace {

class CellHotLinkTest : public test::CellEditorTest {
 protected:
  void SetUp() override {
    SetUpForm(460, 320, [](TFormat& sheet) {
      auto* link = sheet.kxTextFormats.Add();
      link->Unicode = false;
      link->Jump = true;
    });
    InstallCellEditorHooks();
    CellEditorLocked() = false;
    Build();
    // Links: "before" 0, the cells (1, 1) 1 and (2, 2) 2, "after" 3.
    const Integer link = V()->GetStyle()->kxTextFormats.Count() - 1;
    V()->GetItem(0)->StyleNo = link;
    V()->GetItem(2)->StyleNo = link;
    for (TInFormCell* cell : {table->GetCell(1, 1), table->GetCell(2, 2)}) cell->GetItem(0)->StyleNo = link;
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
    editor->OnJump = [this](TObject*, Integer id) { jumps.push_back(id); };
  }
  // Where the first link record with that id lies, in the document.
  const TKxHttpC* Record(TkxCusRichValue* doc, Integer id) {
    for (auto& rec : doc->HotLinks)
      if (rec->LinkId == id) return rec.get();
    return nullptr;
  }
  std::vector<Integer> jumps;
};

TEST_F(CellHotLinkTest, CellLinksContinueTheDocumentsNumbering) {
  editor->SetReadOnly(true);
  ASSERT_EQ(V()->HotLinks.size(), 4u);
  TInFormCell* b = table->GetCell(1, 1);
  TkxCusRichValue* doc = nullptr;
  Integer item = -1;
  V()->FindHotLinkItem(1, doc, item);
  EXPECT_EQ(doc, b);
  EXPECT_EQ(item, 0);
  V()->FindHotLinkItem(2, doc, item);
  EXPECT_EQ(doc, table->GetCell(2, 2));
  V()->FindHotLinkItem(3, doc, item);
  EXPECT_EQ(doc, V());
  EXPECT_EQ(item, 2);
  // The cell's link lies over the cell's text.
  Integer ox = 0, oy = 0;
  b->GetOriginInParent(ox, oy);
  const TKxHttpC* rec = V()->FindHotLinkAt(ox + 2, oy + 2);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->LinkId, 1);
  // A click on it jumps with its id; the document's own links keep theirs.
  Click(TPoint{ox + 2, oy + 2});
  const TKxHttpC* after = Record(V(), 3);
  ASSERT_NE(after, nullptr);
  Click(TPoint{after->Left + 2, after->Top + 2});
  EXPECT_EQ(jumps, std::vector<Integer>({1, 3}));
}

TEST_F(CellHotLinkTest, AnOpenCellEditorNumbersItsLinksInTheDocumentsOrder) {
  editor->SetReadOnly(true);
  table->ActivateCellEditor(-1, 1, 1, ceoSkipCellEditing);
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  TInFormData* v = e->GetData();
  // The editor's link is number 1 of the document; the links after it keep their numbers.
  ASSERT_EQ(v->HotLinks.size(), 1u);
  EXPECT_EQ(v->FirstJumpNo + v->GetItem(0)->JumpIndex, 1);
  EXPECT_EQ(v->FirstJumpNo + v->HotLinks[0]->LinkId, 1);
  EXPECT_EQ(Record(V(), 1), nullptr);
  EXPECT_NE(Record(V(), 2), nullptr);
  EXPECT_NE(Record(V(), 3), nullptr);
  // Turned off in the editor, they go off in the document too.
  editor->SetReadOnly(false);
  v->EnableHotLinks(false);
  EXPECT_TRUE(V()->GetStateFlags() & kxesHotLinks);
  EXPECT_TRUE(v->GetStateFlags() & kxesHotLinks);
  EXPECT_EQ(v->FirstJumpNo, 1);
  v->DisableHotLinks();
  EXPECT_FALSE(V()->GetStateFlags() & kxesHotLinks);
  EXPECT_FALSE(v->GetStateFlags() & kxesHotLinks);
}

}  // namespace
}  // namespace kx
