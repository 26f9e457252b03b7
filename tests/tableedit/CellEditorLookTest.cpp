// What the cell editor shows and hands on: what lies behind a transparent editor, the edited
// cell's marks over it, its scrolling, its popup menu, and the events it posts or forwards to the
// host editor with the point in the host's client coordinates.
#include "CellEditorFixture.h"

#include "platform/controls/Menus.h"
#include "platform/graphics/Bitmap.h"

namespace kx {
namespace {

using test::CellEditorTest;

uint32_t Rgb(TColor c) {
  TColor v = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(v & 0xFF) << 16) | (uint32_t(v) & 0xFF00) |
         (uint32_t(v >> 16) & 0xFF);
}

class CellEditorLookTest : public CellEditorTest {
 protected:
  // The open editor painted alone; the pixel at (X, Y) of its client area.
  struct Shot {
    explicit Shot(TFormEditor& e) : surface(e.GetWidth(), e.GetHeight(), 0xFF000000u) {
      TCanvas canvas(&surface);
      e.PaintTo(canvas, 0, 0);
    }
    uint32_t At(Integer x, Integer y) const { return surface.ScanLine(y)[x]; }
    TMemorySurface surface;
  };
  void OpenCell(Integer row, Integer col) {
    Click(CellCentre(row, col));
    ASSERT_NE(Cell(), nullptr);
  }
};

TEST_F(CellEditorLookTest, ATransparentEditorShowsTheDocumentThenTheTablesPicture) {
  table->Color = clNone;
  editor->SetColor(TColor(0x30A050));
  OpenCell(1, 1);
  TFormEditor& e = *Cell();
  ASSERT_TRUE(e.Transparent);
  const Integer x = e.GetWidth() - 3, y = e.GetHeight() / 2;
  EXPECT_EQ(Shot(e).At(x, y), Rgb(TColor(0x30A050)));
  // The table's picture, tiled from the table's corner, shows through the editor.
  TBitmap picture;
  picture.SetSize(4, 4);
  picture.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  picture.Canvas()->FillRect(TRect{0, 0, 4, 4});
  table->SetBackgroundStyle(csTiled);
  table->SetBackgroundImage(&picture);
  EXPECT_EQ(Shot(e).At(x, y), Rgb(TColor(0x0000FF)));
  // A cell colour of its own is the editor's background.
  editor->FreeInplaceEditor();
  Pump();
  table->GetCell(1, 1)->Color = TColor(0xFFFF00);
  OpenCell(1, 1);
  EXPECT_FALSE(Cell()->Transparent);
  EXPECT_EQ(Shot(*Cell()).At(x, y), Rgb(TColor(0xFFFF00)));
  // What lies behind an item of the cell is the cell's colour.
  bool used = false;
  TColor color = clNone;
  TRect rect;
  std::unique_ptr<TBitmap> bitmap;
  Cell()->GetData()->GetItemBackground(0, rect, used, bitmap, color, true);
  EXPECT_EQ(color, TColor(0xFFFF00));
}

TEST_F(CellEditorLookTest, TheEditedCellsMarksAreDrawnOverTheEditor) {
  TInFormCell* cell = table->GetCell(2, 2);
  cell->Color = clWhite;
  cell->CellType = ctCombo;
  cell->VisibleBorders()->BottomToTopBias = true;
  OpenCell(2, 2);
  Shot shot(*Cell());
  const Integer w = Cell()->GetWidth(), h = Cell()->GetHeight();
  // The typed cell's blue corner; the rising diagonal through the middle.
  EXPECT_EQ(shot.At(w - 2, h - 2), Rgb(TColor(0xFF0000)));
  EXPECT_EQ(shot.At(w - 20, h / 2), Rgb(clWhite));
  bool diagonal = false;
  for (Integer dx = -2; dx <= 2; ++dx) diagonal = diagonal || shot.At(w / 2 + dx, h / 2) == Rgb(clBlack);
  EXPECT_TRUE(diagonal);
}

TEST_F(CellEditorLookTest, OnlyATallerContentScrollsTheEditor) {
  OpenCell(1, 0);
  TFormEditor* e = Cell();
  EXPECT_FALSE(e->Overflow);
  e->SetVScrollPos(3, false);
  e->SetHScrollPos(5);
  EXPECT_EQ(e->GetVScrollPos(), 0);
  EXPECT_EQ(e->GetHScrollPos(), 0);
  // A cell held to a small height with many lines overflows and scrolls.
  editor->FreeInplaceEditor();
  Pump();
  TInFormCell* cell = table->GetCell(1, 2);
  for (Integer i = 0; i < 8; ++i) AddText(cell, "line");
  cell->InnerHeight = 20;
  table->TableOptions |= fpBit(fpForgetValueH);
  table->LayoutState->TableWidth = 0;
  table->MarkChanged();
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  OpenCell(1, 2);
  e = Cell();
  ASSERT_TRUE(e->Overflow);
  e->SetVScrollPos(2, false);
  EXPECT_GT(e->GetVScrollPos(), 0);
}

TEST_F(CellEditorLookTest, EventsGoToTheHostEditorInItsCoordinates) {
  Integer itemMouse = -1, clicks = 0;
  TPoint itemMouseAt{-1, -1}, moveAt{-1, -1}, dropAt{-1, -1};
  editor->OnItemMouse = [&](TObject*, Integer, Integer, Integer x, Integer y, Integer item) {
    itemMouse = item;
    itemMouseAt = TPoint{x, y};
  };
  editor->OnClick = [&](TObject*) { ++clicks; };
  editor->OnMouseMove = [&](TObject* sender, TShiftState, Integer x, Integer y) {
    if (sender == editor) moveAt = TPoint{x, y};
  };
  editor->OnDragDrop = [&](TObject*, TObject*, Integer x, Integer y) { dropAt = TPoint{x, y}; };
  OpenCell(1, 1);
  TFormEditor* e = Cell();
  const TPoint local{4, 4};
  const TPoint host{local.X + e->GetLeft(), local.Y + e->GetTop()};
  // A press on an item of the cell reports it to the host as the table's item (a later press:
  // the one after the opening click would make a double click).
  e->ActivationTime = 0;
  itemMouse = -1;
  Press(*e, local);
  Release(*e, local);
  Pump();
  EXPECT_EQ(itemMouse, 1);
  EXPECT_EQ(itemMouseAt.X, host.X);
  EXPECT_EQ(itemMouseAt.Y, host.Y);
  EXPECT_GE(clicks, 1);
  Move(*e, local, false);
  EXPECT_EQ(moveAt.X, host.X);
  EXPECT_EQ(moveAt.Y, host.Y);
  e->DragDrop(e, local.X, local.Y);
  Pump();
  EXPECT_EQ(dropAt.X, host.X);
  EXPECT_EQ(dropAt.Y, host.Y);
}

TEST_F(CellEditorLookTest, ThePopupMenuIsBuiltFromItsDefinition) {
  CellPopupMenuText() = "&Fill\r\n%&Red\r\n%%&Dark red\r\n%&Blue\r\n&Clear";
  AnsiString executed, shown;
  editor->OnCellMenuItemExecute = [&](TCusPageWeaver*, const AnsiString& caption) {
    executed = caption;
  };
  editor->OnCellPopup = [&](TCusPageWeaver*, AnsiString& items) { shown = items; };
  OpenCell(1, 1);
  CellPopupMenuText().clear();
  TPopupMenu* menu = Cell()->GetPopupMenu();
  ASSERT_NE(menu, nullptr);
  TMenuItem* top = menu->Items();
  ASSERT_EQ(top->Count(), 2);
  EXPECT_EQ(top->Items(0)->GetCaption(), "&Fill");
  ASSERT_EQ(top->Items(0)->Count(), 2);
  EXPECT_EQ(top->Items(0)->Items(1)->GetCaption(), "&Blue");
  ASSERT_EQ(top->Items(0)->Items(0)->Count(), 1);
  top->Items(0)->Items(0)->Items(0)->Click();
  EXPECT_EQ(executed, "Dark red");
  if (menu->OnPopup) menu->OnPopup(menu);
  EXPECT_EQ(shown, "&Fill\r\n%&Red\r\n%%&Dark red\r\n%&Blue\r\n&Clear");
  // Without a definition the editor has no menu of its own.
  editor->FreeInplaceEditor();
  Pump();
  OpenCell(2, 1);
  EXPECT_EQ(Cell()->GetPopupMenu(), nullptr);
}

// A cell taller than the editor may be: the editor is cut to 10000 pixels, and the table shows
// the cut by hatching the cell (in the cell border colour over the window colour) while the
// editor is open on it.
TEST_F(CellEditorLookTest, ACellTallerThanTheEditorIsCutAndHatched) {
  TInFormCell* cell = table->GetCell(2, 1);
  cell->InnerHeight = 12000;
  table->MarkChanged();
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  ASSERT_GT(cell->Height, 10000);
  // The dark pixels of a 40 x 40 square in the middle of the cell's box, as the table paints it.
  auto darkInCell = [&] {
    const Integer x0 = cell->Left + cell->Width / 2 - 20, y0 = cell->Top + 200;
    TMemorySurface surface(cell->Left + cell->Width + 10, y0 + 60, 0xFF00FF00u);
    TCanvas canvas(&surface);
    const TRect clip{0, 0, surface.Width(), surface.Height()};
    table->PaintTable(0, 0, clip, *table->LayoutState, sheet.get(), 0, canvas, table->RowCount(),
                      0, 0);
    Integer dark = 0;
    for (Integer y = y0; y < y0 + 40; ++y)
      for (Integer x = x0; x < x0 + 40; ++x)
        if ((surface.ScanLine(y)[x] & 0xFFFFFFu) == 0) ++dark;
    return dark;
  };
  EXPECT_EQ(darkInCell(), 0);
  editor->SelectTableCell(TTableNo(0), TColNo(1), TRowNo(2));
  Pump();
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->GetHeight(), 10000);
  EXPECT_TRUE(Cell()->IsContentCut());
  // One diagonal line in eight pixels: an eighth of the square, the rest the window colour.
  EXPECT_EQ(darkInCell(), 40 * 40 / 8);
  editor->FreeInplaceEditor();
  Pump();
  EXPECT_EQ(darkInCell(), 0);
}

// A padding changed while a cell is edited: the next placement lays the editor's content out
// within the new margins.
TEST_F(CellEditorLookTest, ANewPaddingLaysTheEditorsContentOutAgain) {
  OpenCell(1, 1);
  TFormEditor& e = *Cell();
  const Integer left = e.GetData()->Lines[0]->Left;
  table->SetCellPadding(6);
  V()->ReformatAfterResize(table->GetItemIndex(), 0);
  EXPECT_FALSE(table->Flags & ifPaddingChanged);
  ASSERT_EQ(Cell(), &e);
  EXPECT_EQ(e.GetData()->Lines[0]->Left, left + 6);
}

}  // namespace
}  // namespace kx
