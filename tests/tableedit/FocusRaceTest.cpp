// The focus between the host editor and an open cell editor under the real event loop
// (offscreen): the host that takes the focus passes it on to the cell editor, and the toolkit's
// focus follows without handing it back and forth.
#include "CellEditorFixture.h"

#include "platform/controls/Services.h"
#include "platform/qt/Platform.h"

namespace kx {
namespace {

class FocusRaceTest : public test::CellEditorTest {
 protected:
  void SetUp() override {
    InitQtControlsBackend();
    CellEditorTest::SetUp();
  }
  void TearDown() override {
    Pump();
    CellEditorTest::TearDown();
    InstallRecordingServices();
    SetPlatformBackend(nullptr);
  }
};

// A click into the body while the cell editor is still open (Escape leaves it open) focuses the
// host, whose focus handler passes the focus on to the cell editor.
TEST_F(FocusRaceTest, TheHostFocusedUnderAnOpenCellEditorPassesTheFocusOnOnce) {
  Click(CellCentre(1, 0));
  ASSERT_NE(Cell(), nullptr);
  Key(VK_ESCAPE);
  ASSERT_NE(Cell(), nullptr);
  for (Integer round = 0; round < 3; ++round) {
    form->SetFocus();
    editor->SetFocus();
    Pump();
    ASSERT_NE(Cell(), nullptr);
    EXPECT_EQ(TWinControl::FocusedControl(), Cell());
  }
  // Typing goes into the cell.
  Type("q");
  EXPECT_EQ(Cells(), "0,1,2|aq,b,c|d,e,f");
}

// The real loop paints the editor, which works out its page; the next test's editor, on a fixture
// of its own without the toolkit, still scrolls through its whole document: nothing of the painted
// page is left for it.
TEST_F(FocusRaceTest, AnEditorAfterTheRealLoopPaintedScrollsThroughItsWholeDocument) {
  Pump();
  FocusRaceTest::TearDown();
  CellEditorTest::SetUp();
  for (int i = 0; i < 60; ++i) AddText(V(), "line " + std::to_string(i));
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  editor->VScrollTo(40);
  EXPECT_EQ(editor->GetVScrollPos(), 40);
}

}  // namespace
}  // namespace kx
