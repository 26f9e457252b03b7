// Style pickers and the symbol-library panel: style views by click and pixels, the gallery's
// layout, selection, commands and popup, fill-library files and their registry list.
#include <gtest/gtest.h>

#include <fstream>

#include "ToolTestFigures.h"
#include "drawing/library/ImagePanel.h"
#include "drawing/library/StyleViews.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

// A window hosting one control, painted into an image.
struct THost {
  TCustomControl window{nullptr};
  TMemorySurface image;
  THost() { window.SetBounds(0, 0, 400, 300); }
  // The messages go to the window, which passes them to the child under the point. The up message
  // carries no MK_LBUTTON because the button is no longer held by then.
  void Click(Integer x, Integer y, Cardinal keys = 0) {
    window.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MakeLParam(Word(x), Word(y)));
    window.DeliverMessage(WM_LBUTTONUP, keys, MakeLParam(Word(x), Word(y)));
  }
  // Repaints the whole window on each call, so it always shows the current state. The mask drops
  // the alpha byte and leaves 0xRRGGBB.
  uint32_t Paint(Integer x, Integer y) {
    image.SetSize(400, 300, 0xFF000000u);
    TCanvas c(&image);
    window.PaintTo(c, 0, 0);
    return image.ScanLine(y)[x] & 0xFFFFFF;
  }
};

TEST(StyleViews, CellsChoicesAndEmptyPositions) {
  THost host;
  TBrushStyleView brush(nullptr);
  brush.SetParent(&host.window);
  brush.SetBounds(0, 0, 240, 150);  // 3 per row: cells 80 x 50
  brush.SetNumPerRow(3);
  brush.SetNumPerRow(9);  // ignored
  EXPECT_EQ(brush.GetNumPerRow(), 3);
  EXPECT_EQ(brush.GetChosen(), -1);
  EXPECT_EQ(brush.GetBrushStyle(), bsSolid);
  // 100 / 80 gives column 1 and 60 / 50 gives row 1, so the index is 1 * 3 + 1 = 4.
  host.Click(100, 60);  // row 1, column 1: cell 4
  EXPECT_EQ(brush.GetBrushStyle(), bsBDiagonal);
  // Column 2 of row 2 is index 8, one past the last style at 7. Such a click clears the choice
  // made before it instead of keeping it.
  host.Click(200, 120);  // the ninth position is empty
  EXPECT_EQ(brush.GetChosen(), -1);
  brush.SetBrushStyle(bsVertical);
  EXPECT_EQ(brush.GetChosen(), 7);
  // A style without a cell clears the choice, and with no choice the getter falls back to bsSolid.
  brush.SetBrushStyle(99);
  EXPECT_EQ(brush.GetChosen(), -1);
  EXPECT_EQ(brush.GetBrushStyle(), bsSolid);
  // The pen view takes the same rectangle next, so the brush view must be out of the window for
  // clicks to reach the pen view.
  brush.SetParent(nullptr);

  TPenStyleView pen(nullptr);
  pen.SetParent(&host.window);
  pen.SetBounds(0, 0, 240, 150);
  pen.SetNumPerRow(3);
  EXPECT_EQ(pen.GetPenStyleName(), "实线");
  host.Click(20, 110);  // cell 6
  EXPECT_EQ(pen.GetPenStyle(), psInsideFrame);
  EXPECT_EQ(pen.GetPenStyleName(), "内框架线");
  for (Integer x : {100, 200}) {  // positions 7 and 8
    // Choosing a real style on each pass gives the click something to clear; otherwise the second
    // pass would just see the -1 left by the first.
    pen.SetPenStyle(psDash);
    host.Click(x, 110);
    EXPECT_EQ(pen.GetChosen(), -1) << x;
  }
  pen.SetParent(nullptr);
}

TEST(StyleViews, TheChosenSampleIsShaded) {
  THost host;
  TBrushStyleView brush(nullptr);
  brush.SetParent(&host.window);
  brush.SetBounds(0, 0, 160, 200);  // 2 per row: cells 80 x 50, samples from (10, 5)
  brush.SetBrushStyle(bsClear);    // cell 2: a white sample
  const uint32_t face = uint32_t(ColorToRGB(clBtnFace));
  // A TColor keeps red in its low byte while the image keeps it in the high one, so red and blue
  // swap: 0x010203 becomes 0x030201.
  const uint32_t shaded = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  EXPECT_EQ(host.Paint(40, 60), shaded);
  // Choosing another cell must also take the shading off cell 2, so the same pixel turns back to
  // white.
  brush.SetBrushStyle(bsVertical);
  EXPECT_EQ(host.Paint(40, 60), 0xFFFFFFu);
  brush.SetParent(nullptr);
}

// A library document of N blocks named "b0", "b1" ... of 10 x 10.
std::unique_ptr<TImageDocument> Library(Integer n) {
  auto doc = std::make_unique<TImageDocument>(nullptr);
  for (Integer i = 0; i < n; ++i) {
    auto* b = new TTxBlock(nullptr);
    b->SetFrameSize(10, 10);
    b->Title = "b" + std::to_string(i);
    // Inserting at the current count appends, so the number in a title equals the block's index.
    doc->InsertBlock(doc->Figures->GetCount(), b);
  }
  return doc;
}

// A space follows each title, the last included, so expected strings end in a space.
std::string Titles(TImageDocument& doc) {
  std::string s;
  for (Integer i = 0; i < doc.Figures->GetCount(); ++i) s += doc.Block(i)->Title + " ";
  return s;
}

class Gallery : public ::testing::Test {
 protected:
  Gallery() {
    RegisterToolTestFigures();
    RegisterImageLibraryClasses();
    services = &InstallRecordingServices();
    SetFixedMetricsFonts(true);
    panel.SetParent(&host.window);
  }
  ~Gallery() override {
    // Detaches the panel while both it and the window still exist; members are destroyed only
    // after this body.
    panel.SetParent(nullptr);
    // The font setting is global and would otherwise carry over into tests that run later.
    SetFixedMetricsFonts(false);
  }
  // The centre of item I's box in client pixels.
  TPoint At(Integer i) {
    TRect b = panel.ItemBox(i);
    return Point((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
  }
  void Click(Integer i, Cardinal keys = 0) { ClickAt(At(i).X, At(i).Y, keys); }
  void ClickAt(Integer x, Integer y, Cardinal keys = 0) {
    panel.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MakeLParam(Word(x), Word(y)));
    panel.DeliverMessage(WM_LBUTTONUP, keys, MakeLParam(Word(x), Word(y)));
  }
  // Lists the indexes in the order the selection holds them, which need not be ascending: a range
  // taken backwards reads "5 4 3 2 ".
  std::string Selected() {
    std::string s;
    for (Integer k = 0; k < panel.Selection.Count(); ++k) s += panel.Selection.Get(k) + " ";
    return s;
  }
  TRecordingServices* services;
  THost host;
  TImagePanel panel{nullptr};
};

TEST_F(Gallery, LayoutCountsColumnsAndTakesTheScrollBarOff) {
  auto doc = Library(9);
  // Cells of 112 pixels: 460 pixels hold 4 columns, 3 rows.
  panel.SetBounds(0, 0, 460, 400);
  panel.SetDocument(doc.get());
  // Each box is inset 6 pixels in its cell. Four columns take 448 of the 460 pixels, so item 4
  // starts the second row.
  EXPECT_EQ(panel.ItemBox(3).Left, 3 * 112 + 6);
  EXPECT_EQ(panel.ItemBox(4).Left, 6);
  // Too low for 3 rows: the vertical bar's room goes first, leaving 3 columns.
  panel.SetBounds(0, 0, 460, 150);
  panel.Relayout();
  // Four columns leave only 460 - 448 = 12 pixels spare, less than the bar takes, so item 3 now
  // wraps.
  EXPECT_EQ(panel.ItemBox(3).Left, 6);
  EXPECT_EQ(panel.ItemBox(2).Left, 2 * 112 + 6);
  // Narrower than one cell: still one column.
  panel.SetBounds(0, 0, 50, 150);
  panel.Relayout();
  EXPECT_EQ(panel.ItemBox(1).Left, 6);
  EXPECT_GT(panel.ItemBox(1).Top, panel.ItemBox(0).Top);
  panel.DisplayMode = dmHorz;
  panel.SetBounds(0, 0, 50, 20);
  panel.Relayout();
  EXPECT_EQ(panel.ItemBox(1).Top, panel.ItemBox(0).Top);  // one row per column
}

TEST_F(Gallery, ClicksSelectWithCtrlAndShift) {
  auto doc = Library(6);
  panel.SetBounds(0, 0, 460, 400);
  panel.SetDocument(doc.get());
  Click(3, MK_SHIFT);  // no focus: items 0 to 3
  EXPECT_EQ(Selected(), "0 1 2 3 ");
  // Carrier holds the selected items' blocks and has to follow each change of Selection.
  EXPECT_EQ(panel.Carrier.GetCount(), 4);
  Click(1, MK_CONTROL);
  EXPECT_EQ(Selected(), "0 2 3 ");
  EXPECT_EQ(panel.Carrier.IndexOf(doc->Block(1)), -1);
  Click(2);  // a plain click on a selected item changes nothing
  EXPECT_EQ(Selected(), "0 2 3 ");
  Click(5);
  EXPECT_EQ(Selected(), "5 ");
  EXPECT_EQ(panel.FocusIndex, 5);
  EXPECT_EQ(panel.GetSelectedBlock(), doc->Block(5));
  // The range runs from the focused item 5 to the clicked item 2, and the selection keeps that
  // direction.
  Click(2, MK_SHIFT);
  EXPECT_EQ(Selected(), "5 4 3 2 ");
  // x = 455 lies right of the fourth column, which ends at 448. A click off the items drops both
  // selection and focus.
  ClickAt(455, 390);  // no item
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(panel.FocusIndex, -1);
  panel.SelectItem(1);
  EXPECT_EQ(Selected(), "1 ");
  // The selection is darkened with diagonal lines.
  const TRect box = panel.ItemBox(1);
  Integer black = 0;
  // Called only to fill the image; the returned pixel is not needed. The panel sits at the
  // window's origin, so box coordinates index the image directly.
  host.Paint(0, 0);
  for (Integer x = box.Left; x < box.Left + 8; ++x) black += (host.image.ScanLine(box.Top + 20)[x] & 0xFFFFFF) == 0;
  // Two black pixels in a run of 8 mean a diagonal crosses the row every 4 pixels.
  EXPECT_EQ(black, 2);
}

TEST_F(Gallery, PasteDeleteRenameAndThePopup) {
  auto doc = Library(3);
  panel.SetBounds(0, 0, 460, 400);
  panel.SetDocument(doc.get());
  panel.MenuPopup();
  EXPECT_FALSE(panel.Menu->Items()->Items(0)->GetEnabled());
  EXPECT_FALSE(panel.Menu->Items()->Items(2)->GetEnabled());  // nothing to paste
  panel.SelectItem(0);
  panel.CopySelection();
  panel.MenuPopup();
  EXPECT_TRUE(panel.Menu->Items()->Items(2)->GetEnabled());
  EXPECT_FALSE(panel.Menu->Items()->Items(10)->GetVisible());
  // The focus decides where a paste goes, and SelectItem(0) has moved it, so it is cleared to test
  // appending.
  panel.FocusIndex = -1;
  panel.PasteItems();  // appended
  EXPECT_EQ(Titles(*doc), "b0 b1 b2 b0 ");
  EXPECT_TRUE(doc->Modified);
  panel.FocusIndex = 2;
  panel.PasteItems();  // before item 2
  EXPECT_EQ(Titles(*doc), "b0 b1 b0 b2 b0 ");
  panel.SelectItem(1);
  panel.RenameFocused("new");
  EXPECT_EQ(doc->Block(1)->Title, "new");
  // The handler receives the current title by reference; returning true stores the edited text, so
  // "new" becomes "new!".
  panel.OnRenameQuery = [](std::string& text) {
    text += "!";
    return true;
  };
  for (Integer i = 0; i < panel.Menu->Items()->Count(); ++i)
    if (panel.Menu->Items()->Items(i)->GetName() == "pi_Rename") panel.Menu->Items()->Items(i)->Click();
  EXPECT_EQ(doc->Block(1)->Title, "new!");
  // A name with letters GBK lacks is kept whole: shown to the rename dialog and stored so.
  panel.RenameFocused("图元𠀀😀");
  std::string asked;
  panel.OnRenameQuery = [&](std::string& text) {
    asked = text;
    return false;
  };
  for (Integer i = 0; i < panel.Menu->Items()->Count(); ++i)
    if (panel.Menu->Items()->Items(i)->GetName() == "pi_Rename") panel.Menu->Items()->Items(i)->Click();
  EXPECT_EQ(asked, "图元𠀀😀");
  TMemoryStream stored;
  {
    TWriter w(stored);
    doc->Block(1)->WriteData(w);
  }
  TTxBlock back(nullptr);
  stored.SetPosition(0);
  {
    TReader r(stored);
    back.ReadData(r);
  }
  EXPECT_EQ(WholeTextUtf8(back.Title, back.TitleW), "图元𠀀😀");
  EXPECT_EQ(back.Title, Utf8ToAnsi("图元𠀀😀"));
  // Adds item 3 to the selected item 1. With two items selected the menu's pi_Del is disabled, yet
  // DeleteSelection still removes both.
  Click(3, MK_CONTROL);
  panel.MenuPopup();
  for (Integer i = 0; i < panel.Menu->Items()->Count(); ++i)
    if (panel.Menu->Items()->Items(i)->GetName() == "pi_Del") {
      EXPECT_FALSE(panel.Menu->Items()->Items(i)->GetEnabled());
    }
  panel.DeleteSelection();
  // Removing item 1 shifts the old item 3 to index 2, so the deletion must not reuse stale
  // indexes; "new" and "b2" have to be the ones gone.
  EXPECT_EQ(Titles(*doc), "b0 b0 b0 ");
  EXPECT_EQ(panel.Carrier.GetCount(), 0);
  panel.SetMenuMode(1);
  EXPECT_FALSE(panel.Menu->Items()->Items(8)->GetVisible());
  panel.SetMenuMode(2);
  EXPECT_TRUE(panel.Menu->Items()->Items(8)->GetVisible());
  EXPECT_FALSE(panel.Menu->Items()->Items(7)->GetVisible());
}

TEST_F(Gallery, FillLibraryFilesAndTheirList) {
  TempDir dir;
  TImageProject project(nullptr);
  // Must precede AddNew, which creates an item of this class; the document is used as a
  // TImageDocument below.
  project.GetTxSpaces()->ItemClass = TImageDocument::StaticClass();
  project.GetTxSpaces()->AddNew();
  auto* b = new TTxBlock(nullptr);
  b->SetFrameSize(4, 5);
  b->Title = "tile";
  b->Origin = {7, 7};
  project.Document(0)->InsertBlock(0, b);
  // Inserting a block resets its origin, here from 7 to 0.
  EXPECT_EQ(b->Origin.X, 0);
  {
    TFileStream f(dir / "a.ysk", fmCreate);
    WriteComponentRes(f, "TImageProject", &project);
  }
  TImageProject read(nullptr);
  LoadFillLibrary(dir / "a.ysk", &read);
  ASSERT_EQ(read.GetTxSpaces()->GetCount(), 1);
  ASSERT_EQ(read.Document(0)->Figures->GetCount(), 1);
  EXPECT_EQ(read.Document(0)->Block(0)->Title, "tile");
  EXPECT_EQ(ReadingFileVersion, 3.01);
  // An empty list gives one empty document; a damaged file the error, and one document.
  TImageProject empty(nullptr);
  {
    TFileStream f(dir / "e.ysk", fmCreate);
    WriteComponentRes(f, "TImageProject", &empty);
  }
  // The project still holds the "tile" document from the previous load, so this also shows that
  // loading replaces the contents rather than adding to them.
  LoadFillLibrary(dir / "e.ysk", &read);
  EXPECT_EQ(read.GetTxSpaces()->GetCount(), 1);
  EXPECT_EQ(read.Document(0)->Figures->GetCount(), 0);
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before it is loaded.
  std::ofstream(dir / "bad.ysk") << "junk";
  EXPECT_THROW(LoadFillLibrary(dir / "bad.ysk", &read), EReadError);
  EXPECT_EQ(read.GetTxSpaces()->GetCount(), 1);
  // The registry list.
  TRegistry::SetStorePath(dir / "registry.ini");
  // The store is a fresh file without the key, which gives an empty list rather than an error.
  EXPECT_TRUE(FillLibraryList().empty());
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\Sitora\\填充库", true));
  // The value's name becomes the entry's Name and its data the Path.
  reg.WriteString("建筑", "/x/a.ysk");
  reg.WriteString("道路", "/x/b.ysk");
  std::vector<TFillLibraryEntry> list = FillLibraryList();
  // The store path is global, and a failing ASSERT_EQ leaves the test at once, so it is reset
  // before the checks on the list.
  TRegistry::SetStorePath("");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "建筑");
  EXPECT_EQ(list[1].Path, "/x/b.ysk");
}

}  // namespace
}  // namespace kx::test
