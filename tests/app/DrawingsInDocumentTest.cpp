// Drawings embedded in documents: inserting, the drawing the caret stands on and its storing back,
// the stored drawing through save and load (byte for byte), undo and redo of an insertion, the
// main window's drawing commands forwarded to the drawing at the caret, the right-click menu, the
// page following the control's size, and a damaged stored drawing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../tableedit/CellEditorFixture.h"
#include "app/Startup.h"
#include "app/print/PageEngine.h"
#include "document/layout/DrawLine.h"
#include "document/model/ControlItems.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "drawing/Environment.h"
#include "drawing/view/KxCAD.h"
#include "editor/exchange/DocString.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/UndoStack.h"
#include "figures/Rect.h"
#include "figures/forms/RectForm.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Services.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Graphics.h"
#include "tables/InForm.h"

namespace kx {
namespace {

class DrawingsInDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterSystemClasses();
    InitPageSetupDefaults();
    services = &InstallRecordingServices();
    saved.CopyStored(Environment());
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 700, 600);
    editor = NewEditor();
    form->Show();
  }
  void TearDown() override {
    form.reset();
    Environment().CopyStored(saved);
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  TPageWeave* NewEditor() {
    auto* e = new TPageWeave(form.get());
    e->SetParent(form.get());
    e->SetBounds(0, 0, 600, 500);
    e->FormatTail();  // a style sheet of its own
    return e;
  }
  TDocValue* V(TCusPageWeaver* e = nullptr) { return (e ? e : editor)->GetDocValue(); }
  // The control items holding a drawing, in document order.
  std::vector<TKxVisiObjectElement*> Drawings(TCusPageWeaver* e = nullptr) {
    std::vector<TKxVisiObjectElement*> out;
    for (Integer i = 0; i < V(e)->ItemCount(); ++i)
      if (auto* c = dynamic_cast<TKxVisiObjectElement*>(V(e)->GetItem(i)))
        if (dynamic_cast<TkxCAD*>(c->GetControl())) out.push_back(c);
    return out;
  }
  static TkxCAD* Cad(TKxVisiObjectElement* item) { return dynamic_cast<TkxCAD*>(item->GetControl()); }
  static Integer FigureCount(TkxCAD* cad) { return cad->GetFiguresDoc()->Page->CurrentList->GetCount(); }
  static TmyRectangle* AddBox(TkxCAD* cad, double x, double y, double w, double h) {
    auto* f = new TmyRectangle(nullptr);
    f->X = x, f->Y = y, f->Width = w, f->Height = h;
    f->Brush.SetStyle(bsSolid);
    f->Brush.SetColor(clBlue);
    cad->GetFiguresDoc()->InsertItem(f, Point(0, 0), cad);
    return f;
  }
  void Key(Word vk) {
    editor->DeliverMessage(WM_KEYDOWN, vk, 0);
    editor->DeliverMessage(WM_KEYUP, vk, 0);
  }
  // The drawing menu of eight items handed to the editor; Popups counts its openings.
  void UseDrawingMenu() {
    for (Integer i = 0; i < 8; ++i) menu.Items()->Add(new TMenuItem(&menu));
    menu.OnPopup = [this](TObject*) { ++popups; };
    editor->CADPopupMenu = &menu;
  }
  // The menu's items shown: "1" for a visible one, "0" for a hidden one.
  std::string VisibleMenuItems() {
    std::string v;
    for (Integer i = 0; i < menu.Items()->Count(); ++i) v += menu.Items()->Items(i)->GetVisible() ? '1' : '0';
    return v;
  }

  TRecordingServices* services = nullptr;
  TEnvironment saved{nullptr};
  TPopupMenu menu{nullptr};
  Integer popups = 0;
  std::unique_ptr<TForm> form;
  TPageWeave* editor = nullptr;
};

TEST_F(DrawingsInDocumentTest, AnInsertedDrawingIsOpenAndItsStreamSurvivesSaveAndLoadByteForByte) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  ASSERT_EQ(Drawings().size(), 1u);
  TKxVisiObjectElement* item = Drawings()[0];
  TkxCAD* cad = Cad(item);
  EXPECT_EQ(V()->GetItemText(V()->GetCurItemNo()), "rich");
  EXPECT_EQ(item->Resizable, 1);
  EXPECT_EQ(cad->GetWidth(), 200);
  EXPECT_EQ(cad->GetHeight(), 200);
  EXPECT_EQ(cad->GetParent(), editor);
  EXPECT_EQ(editor->GetCurrentObjectKind(), 4);
  // The caret stands on the new drawing: it is the open one, and the document counts as changed.
  EXPECT_EQ(editor->GetOpenDrawing(), cad);
  editor->SetModified(false);
  EXPECT_TRUE(editor->GetModified());

  AddBox(cad, 20, 30, 50, 40);
  AddBox(cad, 100, 120, 10, 10);
  // Saving stores the open drawing into its item first; the drawing stays open.
  const std::string first = editor->SaveToString();
  EXPECT_EQ(editor->GetOpenDrawing(), cad);
  EXPECT_FALSE(item->Hint.empty());
  for (char c : item->Hint) EXPECT_TRUE(c != '\0' && c != '\n' && c != '\r');

  TPageWeave* other = NewEditor();
  other->LoadFromString(first);
  ASSERT_EQ(Drawings(other).size(), 1u);
  TkxCAD* back = Cad(Drawings(other)[0]);
  ASSERT_NE(back->GetFiguresDoc(), nullptr);
  EXPECT_EQ(FigureCount(back), 2);
  EXPECT_EQ(back->GetWidth(), 200);
  EXPECT_FALSE(back->HorzScrollBar.Visible);  // shown as it was made: no scroll bars, no border
  EXPECT_FALSE(back->VertScrollBar.Visible);
  EXPECT_EQ(back->BorderStyle, bvNone);
  EXPECT_EQ(back->GetHeight(), 200);
  auto* box = dynamic_cast<TmyRectangle*>(back->GetFiguresDoc()->Page->CurrentList->GetItem(1));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Width, 50);
  EXPECT_EQ(box->Height, 40);
  EXPECT_EQ(other->SaveToString(), first);

  // The drawing opened again on the loaded copy and left unchanged stores the same bytes.
  back->OnClick(back);
  EXPECT_EQ(other->GetOpenDrawing(), back);
  EXPECT_EQ(other->SaveToString(), first);
}

// A document that begins with a drawing: the caret lands on the drawing while the document
// loads, before the drawing is built from its item; the drawing keeps its figures, and the
// document is written back as it was read.
TEST_F(DrawingsInDocumentTest, ADrawingTheCaretStandsOnWhileTheDocumentLoadsKeepsItsFigures) {
  ASSERT_TRUE(editor->InsertCADDrawing());
  AddBox(Cad(Drawings()[0]), 20, 30, 50, 40);
  const std::string stored = editor->SaveToString();
  TPageWeave* other = NewEditor();
  other->LoadFromString(stored);
  other->SetCaretLineColumn(0, 0);
  ASSERT_EQ(Drawings(other).size(), 1u);
  EXPECT_EQ(other->GetCaretDrawing(), Cad(Drawings(other)[0]));
  EXPECT_EQ(FigureCount(Cad(Drawings(other)[0])), 1);
  EXPECT_EQ(other->SaveToString(), stored);
}

TEST_F(DrawingsInDocumentTest, TheCaretLeavingADrawingStoresItsLatestFigures) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TKxVisiObjectElement* item = Drawings()[0];
  TkxCAD* cad = Cad(item);
  // The new drawing is open, and stored into its item at once.
  const AnsiString empty = item->Hint;
  EXPECT_FALSE(empty.empty());
  editor->SetModified(false);
  Key(VK_HOME);
  EXPECT_EQ(editor->GetOpenDrawing(), nullptr);
  EXPECT_EQ(item->Hint, empty);
  EXPECT_FALSE(editor->GetModified()) << "leaving a drawing that did not change is no change";

  cad->OnClick(cad);  // the click on the drawing
  EXPECT_EQ(editor->GetOpenDrawing(), cad);
  AddBox(cad, 5, 5, 20, 20);
  editor->SetModified(false);
  Key(VK_HOME);
  EXPECT_NE(item->Hint, empty);
  EXPECT_TRUE(editor->GetModified());
  TPageWeave* other = NewEditor();
  other->LoadFromString(editor->SaveToString());
  EXPECT_EQ(FigureCount(Cad(Drawings(other)[0])), 1);
}

TEST_F(DrawingsInDocumentTest, UndoOfAnInsertionAndRedoBringTheDrawingBack) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = Cad(Drawings()[0]);
  AddBox(cad, 20, 30, 50, 40);
  editor->Undo();
  EXPECT_TRUE(Drawings().empty());
  // Nothing is stored into an item that left the document.
  EXPECT_NO_THROW(editor->SaveToString());
  editor->Redo();
  ASSERT_EQ(Drawings().size(), 1u);
  TkxCAD* back = Cad(Drawings()[0]);
  ASSERT_NE(back->GetFiguresDoc(), nullptr);
  EXPECT_EQ(FigureCount(back), 1);
  EXPECT_EQ(back->GetParent(), editor);
  TPageWeave* other = NewEditor();
  other->LoadFromString(editor->SaveToString());
  EXPECT_EQ(FigureCount(Cad(Drawings(other)[0])), 1);
}

TEST_F(DrawingsInDocumentTest, ADrawingInATableCellIsNamedFormAndComesBackAfterLoading) {
  std::unique_ptr<TInForm> table(TInForm::CreateSized(3, 2, V(), "T"));
  table->NumberRow = true;  // a contract's table: loading adds no row
  ASSERT_TRUE(editor->InsertItem("T", table.release()));
  TInForm* t = nullptr;
  for (Integer i = 0; i < V()->ItemCount(); ++i)
    if (auto* f = dynamic_cast<TInForm*>(V()->GetItem(i))) t = f;
  ASSERT_NE(t, nullptr);
  // A drawing put into a cell by hand, as the cell editor's insertion leaves it.
  TInFormCell* cell = t->GetCell(1, 0);
  std::unique_ptr<TPersistent> made(GetClass("TkxCAD")->Create(nullptr));
  auto* cad = dynamic_cast<TkxCAD*>(made.release());
  cad->SetBounds(0, 0, 120, 80);
  cad->NewDrawing();
  AddBox(cad, 1, 1, 30, 30);
  TMemoryStream stream;
  cad->SaveToStream(stream);
  auto* item = TKxVisiObjectElement::New(0, cad, cell);
  item->Hint = stream.Bytes();
  cell->AddItem("form", item);
  editor->Reformat();
  const std::string first = editor->SaveToString();

  TPageWeave* other = NewEditor();
  other->LoadFromString(first);
  TInForm* t2 = nullptr;
  for (Integer i = 0; i < V(other)->ItemCount(); ++i)
    if (auto* f = dynamic_cast<TInForm*>(V(other)->GetItem(i))) t2 = f;
  ASSERT_NE(t2, nullptr);
  TInFormCell* cell2 = t2->GetCell(1, 0);
  auto* back = dynamic_cast<TKxVisiObjectElement*>(cell2->GetItem(cell2->ItemCount() - 1));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(cell2->GetItemText(cell2->ItemCount() - 1), "form");
  TkxCAD* cad2 = Cad(back);
  ASSERT_NE(cad2, nullptr);
  ASSERT_NE(cad2->GetFiguresDoc(), nullptr);
  EXPECT_EQ(FigureCount(cad2), 1);
  // The control's place comes from the table's layout: from the first load on the bytes stay.
  const std::string second = other->SaveToString();
  TPageWeave* third = NewEditor();
  third->LoadFromString(second);
  EXPECT_EQ(third->SaveToString(), second);
}

TEST_F(DrawingsInDocumentTest, DrawingCommandsReachOnlyTheDrawingAtTheCaret) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = Cad(Drawings()[0]);
  AddBox(cad, 20, 30, 50, 40);
  AddBox(cad, 100, 30, 50, 40);

  editor->CADSelectFigureTool(nullptr, 11);
  EXPECT_EQ(cad->Mode, 2);
  EXPECT_EQ(cad->ToolClass, FindClass("TmyRectangle"));
  editor->CADSetSelectMode(nullptr, 1);
  EXPECT_EQ(cad->Mode, 1);
  editor->SelectAll();
  EXPECT_EQ(cad->GetSelection()->GetCount(), 2);
  // Copy takes the drawing's selected figures.
  editor->CopyDef();
  EXPECT_TRUE(ClipboardHasFigures());
  editor->CADSetAddPointMode();
  EXPECT_TRUE(cad->AddPointActive);
  editor->CADSetMode(1);
  EXPECT_EQ(cad->Mode, 1);

  // With the caret on text nothing reaches the drawing; no dialog opens.
  Key(VK_HOME);
  services->Dialogs.Calls.clear();
  editor->CADGroupFigures();
  editor->CADMoveObject();
  editor->CADSelectFigureTool(nullptr, 11);
  EXPECT_TRUE(services->Dialogs.Calls.empty());
  EXPECT_EQ(cad->Mode, 1);
  // Select-all is the document's again.
  editor->SelectAll();
  EXPECT_TRUE(editor->SelectionExists());
}

// Select-all from the text leaves the caret on a drawing that ends the document: the copy and the
// cut are the document's, not the drawing's (which has no figure selected).
TEST_F(DrawingsInDocumentTest, TheWholeDocumentSelectedIsCopiedAndCutThoughADrawingEndsIt) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  AddBox(Cad(Drawings()[0]), 20, 30, 50, 40);
  Key(VK_HOME);
  editor->SelectAll();
  ASSERT_NE(editor->GetCaretDrawing(), nullptr) << "the caret ends on the drawing";
  Clipboard().Clear();
  editor->CopyDef();
  EXPECT_TRUE(editor->HasSelectionToCopy());
  EXPECT_TRUE(Clipboard().HasFormat(RegisterClipboardFormat("RAF")));
  editor->CutToClipboard();
  EXPECT_TRUE(Drawings().empty());
  EXPECT_EQ(V()->GetItemText(0), "");
  TPageWeave* other = NewEditor();
  other->Paste();
  EXPECT_EQ(WideToUtf8(V(other)->GetItemTextW(0)), "ab");
  ASSERT_EQ(Drawings(other).size(), 1u);
  EXPECT_EQ(FigureCount(Cad(Drawings(other)[0])), 1);
}

TEST_F(DrawingsInDocumentTest, TheRightButtonShowsTheDrawingMenuItemsThatApply) {
  UseDrawingMenu();
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = Cad(Drawings()[0]);
  cad->Show();
  Environment().ReturnToSelect = true;
  cad->SetMode(1);
  cad->OnMouseUp(cad, mbRight, 0, 10, 10);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(VisibleMenuItems(), "00001100");
  EXPECT_EQ(menu.PopupComponent, cad);
  TmyRectangle* box = AddBox(cad, 20, 30, 50, 40);
  cad->Select(box, false);
  cad->OnMouseUp(cad, mbRight, 0, 10, 10);
  EXPECT_EQ(VisibleMenuItems(), "11011111");
  // The left button shows nothing; a drawing mode only changes the cursor.
  cad->OnMouseUp(cad, mbLeft, 0, 10, 10);
  cad->SetMode(7);
  cad->OnMouseUp(cad, mbRight, 0, 10, 10);
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(cad->GetCursor(), 5);
}

// A right click on a drawing opens the drawing's menu only, not the document's menu after it.
TEST_F(DrawingsInDocumentTest, ARightClickOnADrawingOpensOnlyTheDrawingMenu) {
  TPopupMenu drawingMenu(nullptr), documentMenu(nullptr);
  for (Integer i = 0; i < 8; ++i) drawingMenu.Items()->Add(new TMenuItem(&drawingMenu));
  documentMenu.Items()->Add(new TMenuItem(&documentMenu));
  Integer drawingPopups = 0, documentPopups = 0;
  drawingMenu.OnPopup = [&](TObject*) { ++drawingPopups; };
  documentMenu.OnPopup = [&](TObject*) { ++documentPopups; };
  editor->CADPopupMenu = &drawingMenu;
  editor->PopupMenu = &documentMenu;
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = Cad(Drawings()[0]);
  cad->Show();
  cad->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(20, 20));
  cad->DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(20, 20));
  Application->ProcessMessages();
  EXPECT_EQ(drawingPopups, 1);
  EXPECT_EQ(documentPopups, 0);
  // The document's own text still has its menu, once, also when the release is over a drawing
  // (one that the menu's command put under the mouse).
  editor->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(3, 3));
  editor->DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(3, 3));
  Application->ProcessMessages();
  EXPECT_EQ(documentPopups, 1);
  const Integer x = cad->GetLeft() + 20, y = cad->GetTop() + 20;
  editor->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(Word(x), Word(y)));
  editor->DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(Word(x), Word(y)));
  Application->ProcessMessages();
  EXPECT_EQ(documentPopups, 2);
  EXPECT_EQ(drawingPopups, 1);
}

TEST_F(DrawingsInDocumentTest, AnEditBoxComesBackWithItsTextAndSize) {
  auto* edit = new TEdit(nullptr);
  edit->SetBounds(0, 0, 90, 24);
  edit->SetText("合同 abc");
  ASSERT_TRUE(editor->InsertControl("edit", edit, 0));
  const std::string first = editor->SaveToString();
  TPageWeave* other = NewEditor();
  other->LoadFromString(first);
  TEdit* back = nullptr;
  for (Integer i = 0; i < V(other)->ItemCount(); ++i)
    if (auto* c = dynamic_cast<TKxVisiObjectElement*>(V(other)->GetItem(i)))
      back = dynamic_cast<TEdit*>(c->GetControl());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetText(), "合同 abc");
  EXPECT_EQ(back->GetWidth(), 90);
  EXPECT_EQ(back->GetHeight(), 24);
  EXPECT_EQ(other->SaveToString(), first);
}

TEST_F(DrawingsInDocumentTest, ResizingTheControlResizesThePage) {
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = Cad(Drawings()[0]);
  editor->ResizeDrawing(editor, 300, 150);
  EXPECT_EQ(cad->GetPage()->GetWidth(), 300);
  EXPECT_EQ(cad->GetPage()->GetHeight(), 150);
}

// A click on a drawing selects its item with the resize frame; dragging the frame's corner with
// the mouse resizes the control and the drawing's page.
TEST_F(DrawingsInDocumentTest, AClickedDrawingIsFramedAndItsFrameResizesIt) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  editor->InsertText("cd");
  Key(VK_HOME);
  ASSERT_EQ(editor->GetOpenDrawing(), nullptr);
  TKxVisiObjectElement* item = Drawings()[0];
  TkxCAD* cad = Cad(item);
  cad->OnClick(cad);
  ASSERT_TRUE(V()->ItemZoomer);
  EXPECT_EQ(V()->GetItem(V()->ItemZoomer->ItemNo), item);
  EXPECT_EQ(editor->GetCaretDrawing(), cad);
  EXPECT_EQ(editor->GetOpenDrawing(), cad);

  // The bottom-right handle, 3 pixels outside the control, dragged 100 pixels right and 50 up.
  Integer hx = 0, hy = 0;
  V()->ItemZoomer->DisplayedHandlePos(2, hx, hy);
  hx += V()->ItemZoomer->DrawItem->Left - V()->GetHScrollPos();
  hy += V()->ItemZoomer->DrawItem->Top - V()->GetVScrollPos();
  auto mouse = [this](Cardinal message, Integer x, Integer y) {
    editor->DeliverMessage(message, message != WM_LBUTTONUP ? int(MK_LBUTTON) : 0, MakeLParam(Word(x), Word(y)));
  };
  mouse(WM_LBUTTONDOWN, hx, hy);
  mouse(WM_MOUSEMOVE, hx + 50, hy - 25);
  mouse(WM_MOUSEMOVE, hx + 100, hy - 50);
  mouse(WM_LBUTTONUP, hx + 100, hy - 50);
  Application->ProcessMessages();
  EXPECT_GT(cad->GetWidth(), 250);
  EXPECT_EQ(cad->GetPage()->GetWidth(), cad->GetWidth());
  EXPECT_EQ(cad->GetPage()->GetHeight(), cad->GetHeight());
}

// Undo and redo with the caret on a drawing reach the drawing's own steps, not the document's.
TEST_F(DrawingsInDocumentTest, UndoAndRedoAtADrawingReachTheDrawing) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TkxCAD* cad = Cad(Drawings()[0]);
  TmyRectangle* box = AddBox(cad, 20, 30, 50, 40);
  cad->Select(box, false);
  cad->SaveUndo(1);  // as a drawing tool records a new figure
  EXPECT_FALSE(editor->RedoEnabled());
  editor->Undo();
  EXPECT_EQ(FigureCount(cad), 0);
  EXPECT_EQ(Drawings().size(), 1u) << "the document keeps the drawing";
  EXPECT_TRUE(editor->RedoEnabled());
  editor->Redo();
  EXPECT_EQ(FigureCount(cad), 1);
  Key(VK_HOME);  // the caret leaves the drawing: the document's steps again
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  EXPECT_TRUE(editor->UndoEnabled());
}

// Every input the open drawing handles that changes its figures (a key, a release of the mouse,
// a command) is stored into its item at once and reported as a change of the document, also
// after the document was saved with the drawing open; an input that changes nothing is no change.
TEST_F(DrawingsInDocumentTest, EachChangeInTheOpenDrawingIsAChangeOfTheDocumentAlsoAfterASave) {
  Integer changes = 0;
  editor->OnChange = [&](TObject*) { ++changes; };
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TKxVisiObjectElement* item = Drawings()[0];
  TkxCAD* cad = Cad(item);
  TmyRectangle* box = AddBox(cad, 20, 30, 50, 40);
  cad->Select(box, false);
  editor->SaveToString();  // as the library's write does
  editor->SetModified(false);
  ASSERT_EQ(editor->GetOpenDrawing(), cad);
  auto stored = [&] {  // the box's place in the stored document
    TPageWeave* other = NewEditor();
    other->LoadFromString(editor->SaveToString());
    auto* b = dynamic_cast<TmyRectangle*>(Cad(Drawings(other)[0])->GetFiguresDoc()->Page->CurrentList->GetItem(0));
    return b ? std::to_string(Integer(b->X)) + "," + std::to_string(Integer(b->Y)) : "none";
  };
  const std::string start = stored();

  struct TInput {
    const char* Name;
    std::function<void()> Make;
    bool Changes;
  };
  const TInput inputs[] = {
      {"an arrow key", [&] { cad->KeyEdit->DeliverMessage(WM_KEYDOWN, VK_RIGHT, 0); }, true},
      {"a key that changes nothing", [&] { cad->KeyEdit->DeliverMessage(WM_KEYDOWN, VK_F8, 0); }, false},
      {"a drawing command", [&] { editor->Undo(); }, true},
      {"a release of the mouse", [&] {
         cad->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(5, 5));
       }, false},
  };
  std::string last = start;
  for (const TInput& input : inputs) {
    SCOPED_TRACE(input.Name);
    const Integer before = changes;
    const AnsiString hint = item->Hint;
    input.Make();
    EXPECT_EQ(changes > before, input.Changes);
    EXPECT_EQ(item->Hint != hint, input.Changes);
    const std::string now = stored();
    EXPECT_EQ(now != last, input.Changes) << now;
    last = now;
    EXPECT_EQ(editor->GetOpenDrawing(), cad);
  }
}

// Preview, printing and PDF export paint a drawing as its page: the figures, not the grid that
// the screen shows behind them.
TEST_F(DrawingsInDocumentTest, APrintedDrawingShowsItsFiguresWithoutTheGrid) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  AddBox(Cad(Drawings()[0]), 20, 30, 50, 40);
  editor->UpdatePageGeometry(true);
  editor->SetPrintingFlag(true);
  editor->Reformat();
  TPageEngine engine(editor);
  engine.Prepare();
  TBitmap page(engine.PaperWidth, engine.PaperHeight);
  engine.Target = page.Canvas();
  engine.PaintPage(0, true);
  editor->SetPrintingFlag(false);
  Integer blue = 0, grid = 0;
  for (Integer y = 0; y < page.GetHeight(); ++y)
    for (Integer x = 0; x < page.GetWidth(); ++x) {
      const uint32_t p = page.ScanLine(y)[x] & 0xFFFFFF;
      blue += p == 0x0000FF;
      grid += p == 0xE8E4E8;
    }
  EXPECT_GT(blue, 100);
  EXPECT_EQ(grid, 0);
}

// Loading a damaged document string puts the document back as it was: the drawing that was open
// keeps its latest figures, is shown again, and no reference to its old control stays behind.
TEST_F(DrawingsInDocumentTest, ADamagedDocumentStringLeavesTheOpenDrawingAsItWas) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  const std::string good = editor->SaveToString();
  TkxCAD* cad = Cad(Drawings()[0]);
  cad->OnClick(cad);
  ASSERT_EQ(editor->GetOpenDrawing(), cad);
  AddBox(cad, 20, 30, 50, 40);  // not yet stored into the item
  const TDocStringBlock block = ReadDocString(good);
  const std::string damaged =
      MakeDocString(block.PageSetupText, block.NativeStream.substr(0, block.NativeStream.size() / 2));
  EXPECT_THROW(editor->LoadFromString(damaged), EDocStringError);
  EXPECT_EQ(editor->GetOpenDrawing(), nullptr);
  ASSERT_EQ(Drawings().size(), 1u);
  TkxCAD* back = Cad(Drawings()[0]);
  ASSERT_NE(back->GetFiguresDoc(), nullptr);
  EXPECT_EQ(FigureCount(back), 1);
}

TEST_F(DrawingsInDocumentTest, ADamagedStoredDrawingIsReportedAndKeptAsItWas) {
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TKxVisiObjectElement* item = Drawings()[0];
  Key(VK_HOME);
  item->Hint = item->Hint.substr(0, item->Hint.size() / 2);
  const std::string damaged = editor->SaveToString();

  TPageWeave* other = NewEditor();
  services->Dialogs.Calls.clear();
  other->LoadFromString(damaged);
  ASSERT_EQ(services->Dialogs.Calls.size(), 1u);
  EXPECT_EQ(services->Dialogs.Calls[0].Kind, "MessageBox");
  TkxCAD* cad = Cad(Drawings(other)[0]);
  // Opening it and leaving it does not write the empty drawing over the stored one.
  cad->OnClick(cad);
  EXPECT_EQ(other->GetOpenDrawing(), nullptr);
  EXPECT_EQ(other->SaveToString(), damaged);
}

// The device point of a figure's centre in its drawing.
TPoint CentreOf(TkxCAD* cad, TmyRectangle* box) {
  TPoint p = Point(Integer(box->X + box->Width / 2), Integer(box->Y + box->Height / 2));
  cad->LPtoDPPoint(p);
  return p;
}

// A drag on a drawing: the left button pressed at P, moved 20 pixels right and released.
void DragBy20(TkxCAD* cad, TPoint p) {
  cad->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(p.X), Word(p.Y)));
  cad->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(Word(p.X + 10), Word(p.Y)));
  cad->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(Word(p.X + 20), Word(p.Y)));
  cad->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(p.X + 20), Word(p.Y)));
  Application->ProcessMessages();
}

// A drawing the caret is not on (not open) takes its first change from every way in: a drag
// (its release comes before the click that opens it), a key, a double click that opens the
// figure's form, a command of its menu. The change goes into the item at once and is a change of
// the document (the library's timer starts on it), and the drawing is open afterwards.
TEST_F(DrawingsInDocumentTest, EveryWayIntoADrawingThatIsNotOpenCountsItsFirstChange) {
  Environment().ReturnToSelect = true;  // the select tool moves what it picks
  Integer changes = 0;
  editor->OnChange = [&](TObject*) { ++changes; };
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  editor->InsertText("cd");
  TKxVisiObjectElement* item = Drawings()[0];
  TkxCAD* cad = Cad(item);
  cad->Show();
  AddBox(cad, 20, 30, 50, 40);
  // The rectangle as it is now (the figure's form puts a new one in its place).
  auto box = [&] { return dynamic_cast<TmyRectangle*>(cad->GetFiguresDoc()->Page->CurrentList->GetItem(0)); };
  struct TInput {
    const char* Name;
    std::function<void()> Make;
  };
  const TInput inputs[] = {
      {"a drag", [&] { DragBy20(cad, CentreOf(cad, box())); }},
      {"an arrow key", [&] {
         cad->Select(box(), false);
         cad->KeyEdit->DeliverMessage(WM_KEYDOWN, VK_RIGHT, 0);
       }},
      {"a double click", [&] {
         cad->Select(box(), false);
         services->Dialogs.ModalScripts.push_back([](TForm& f) {
           dynamic_cast<TP_Rect&>(f).E_LineWidth->SetText("3");
           return Integer(mrOk);
         });
         const TPoint p = CentreOf(cad, box());
         cad->DeliverMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(Word(p.X), Word(p.Y)));
         cad->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(p.X), Word(p.Y)));
       }},
      {"a command of its menu", [&] {
         cad->Select(box(), false);
         services->Dialogs.MessageAnswers.push_back(IDOK);  // the deletion confirmed
         cad->RunDrawingCommand("DeleteSelection");
       }},
  };
  for (const TInput& input : inputs) {
    SCOPED_TRACE(input.Name);
    Key(VK_END);  // the caret on the text: the drawing is stored and closed
    ASSERT_EQ(editor->GetOpenDrawing(), nullptr);
    editor->SetModified(false);
    const AnsiString hint = item->Hint;
    const Integer before = changes;
    input.Make();
    EXPECT_NE(item->Hint, hint);
    EXPECT_GT(changes, before);
    EXPECT_EQ(editor->GetOpenDrawing(), cad);
  }
  EXPECT_EQ(FigureCount(cad), 0);
}

// A read-only document's drawing shows its figures and lets them be picked and copied, but no
// drag, key, double click or command changes them; a refused key, double click or command beeps
// as a read-only document's edits do, and its menu offers only the copy. Editable again, it takes
// edits as before.
TEST_F(DrawingsInDocumentTest, AReadOnlyDocumentsDrawingTakesNoEdits) {
  UseDrawingMenu();
  Environment().ReturnToSelect = true;
  editor->InsertText("ab");
  ASSERT_TRUE(editor->InsertCADDrawing());
  TKxVisiObjectElement* item = Drawings()[0];
  TkxCAD* cad = Cad(item);
  cad->Show();
  TmyRectangle* box = AddBox(cad, 20, 30, 50, 40);
  const std::string stored = editor->SaveToString();
  editor->ChangeReadOnly(true);
  cad->OnClick(cad);
  ASSERT_EQ(editor->GetOpenDrawing(), cad);
  const TPoint centre = CentreOf(cad, box);
  struct TInput {
    const char* Name;
    std::function<void()> Make;
    unsigned long Beeps;
  };
  const TInput inputs[] = {
      {"a drag only picks the figure", [&] {
         cad->Select(nullptr, false);
         DragBy20(cad, centre);
         EXPECT_TRUE(cad->IsSelected(box));
       }, 0},
      {"an arrow key", [&] { cad->KeyEdit->DeliverMessage(WM_KEYDOWN, VK_RIGHT, 0); }, 1},
      {"a double click", [&] {
         cad->DeliverMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(Word(centre.X), Word(centre.Y)));
         cad->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(centre.X), Word(centre.Y)));
       }, 1},
      {"the menu's commands", [&] {
         for (const char* c : {"CutSelection", "DeleteSelection", "PasteFromClipboard", "BringToFront",
                               "EditProperties", "GroupFigures"})
           cad->RunDrawingCommand(c);
       }, 6},
      {"the editor's undo, delete and paste at the drawing", [&] {
         editor->Undo();
         editor->DeleteSelection();
         editor->Paste();
       }, 3},
      {"copying", [&] { cad->RunDrawingCommand("CopySelection"); }, 0},
  };
  for (const TInput& input : inputs) {
    SCOPED_TRACE(input.Name);
    const unsigned long beeps = BeepCount();
    services->Dialogs.Calls.clear();
    input.Make();
    EXPECT_EQ(BeepCount() - beeps, input.Beeps);
    EXPECT_TRUE(services->Dialogs.Calls.empty()) << "no form opens";
    EXPECT_EQ(FigureCount(cad), 1);
    EXPECT_EQ(editor->SaveToString(), stored);
  }
  EXPECT_TRUE(cad->DrawingClipboardHasFigures());
  cad->OnMouseUp(cad, mbRight, 0, 10, 10);
  EXPECT_EQ(VisibleMenuItems(), "01000000");
  EXPECT_EQ(popups, 1);
  cad->Select(nullptr, false);
  cad->OnMouseUp(cad, mbRight, 0, 10, 10);
  EXPECT_EQ(popups, 1) << "nothing to offer without a selection";

  editor->ChangeReadOnly(false);
  cad->Select(box, false);
  cad->KeyEdit->DeliverMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_NE(editor->SaveToString(), stored);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

class DrawingInCellTest : public test::CellEditorTest {
 protected:
  void SetUp() override {
    test::CellEditorTest::SetUp();
    RegisterSystemClasses();
    saved.CopyStored(Environment());
  }
  void TearDown() override {
    Environment().CopyStored(saved);
    test::CellEditorTest::TearDown();
  }
  TEnvironment saved{nullptr};
};

TEST_F(DrawingInCellTest, ADrawingInsertedInAnOpenCellIsNamedFormAndStoredWithTheCell) {
  Click(CellCentre(1, 1));
  ASSERT_NE(Cell(), nullptr);
  ASSERT_TRUE(editor->InsertCADDrawing());
  TDocValue* cellDoc = Cell()->GetDocValue();
  const Integer at = cellDoc->GetCurItemNo();
  auto* item = dynamic_cast<TKxVisiObjectElement*>(cellDoc->GetItem(at));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(cellDoc->GetItemText(at), "form");
  auto* cad = dynamic_cast<TkxCAD*>(item->GetControl());
  ASSERT_NE(cad, nullptr);
  EXPECT_EQ(cad->GetParent(), Cell());
  EXPECT_EQ(editor->GetCaretDrawing(), cad);
  EXPECT_EQ(editor->GetOpenDrawing(), cad);
  auto* f = new TmyRectangle(nullptr);
  f->Width = f->Height = 30;
  cad->GetFiguresDoc()->InsertItem(f, Point(0, 0), cad);
  // The drawing goes into its item before the document is written, the cell editor open or not.
  const std::string stored = editor->SaveToString();
  EXPECT_FALSE(item->Hint.empty());
  auto other = std::make_unique<TPageWeave>(form.get());
  other->SetParent(form.get());
  other->SetStyle(editor->GetStyle());
  other->LoadFromString(stored);
  TkxCAD* back = nullptr;
  for (Integer i = 0; i < other->GetDocValue()->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(other->GetDocValue()->GetItem(i))) {
      TInFormCell* c = t->GetCell(1, 1);
      for (Integer k = 0; k < c->ItemCount(); ++k)
        if (auto* x = dynamic_cast<TKxVisiObjectElement*>(c->GetItem(k)))
          back = dynamic_cast<TkxCAD*>(x->GetControl());
    }
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->GetFiguresDoc(), nullptr);
  EXPECT_EQ(back->GetFiguresDoc()->Page->CurrentList->GetCount(), 1);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

using CopyCellBlockTest = test::CellEditorTest;

TEST_F(CopyCellBlockTest, ABlockOfCellsIsCopiedAsRowsOfTabEndedCells) {
  // The press opens the cell editor, the drag selects the block.
  Press(*editor, CellCentre(1, 0));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  const TPoint to = CellCentre(2, 1);
  Move(*e, TPoint{to.X - e->GetLeft(), to.Y - e->GetTop()}, true);
  Release(*e, TPoint{to.X - e->GetLeft(), to.Y - e->GetTop()});
  Pump();
  Integer top = 0, rows = 0, cols = 0, left = 0;
  ASSERT_TRUE(table->GetSelectedRange(true, top, rows, cols, left));
  ASSERT_EQ(rows * cols, 4);
  editor->CopyDef();
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "a\tb\t\r\nd\te\t\r\n");
  EXPECT_FALSE(Clipboard().HasFormat(RegisterClipboardFormat("RAF")));
  EXPECT_FALSE(SharedSettings().CopyingCellBlock);
}

}  // namespace
}  // namespace kx
