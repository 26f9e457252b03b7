// The drawing document, its items and tools: settings record, views and their notifications,
// handles in device pixels, and the tool base's mouse protocol.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "drawing/DrawDocument.h"
#include "platform/graphics/RecordingCanvas.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

// A view that doubles logical coordinates into device pixels and notes what reaches it.
class TNoteView : public TDocView {
 public:
  using TDocView::TDocView;
  std::vector<std::string> Notes;
  TClass ToolSet = nullptr;
  // This override and the ones for Select and SetTool only record the call and do not pass it to
  // the base class, so the tests see the notification without its effects.
  void Update(TObject*, Integer hint, TPersistent*) override { Notes.push_back("update " + std::to_string(hint)); }
  void Select(TDocItem*, bool add) override { Notes.push_back(add ? "select add" : "select"); }
  void SetTool(TClass c) override { ToolSet = c; }
  void LPtoDPPoint(TPoint& p) override { p = Point(p.X * 2, p.Y * 2); }
  void DPtoLPPoint(TPoint& p) override { p = Point(p.X / 2, p.Y / 2); }
  void WndProc(TMessage& m) override {
    // Other window messages are not noted, which keeps the exact comparison of Notes independent
    // of them. Every message still goes on to the base class.
    if (m.Msg == WM_FIGUREADDED || m.Msg == WM_FIGUREREMOVED)
      Notes.push_back("message " + std::to_string(m.Msg));
    TDocView::WndProc(m);
  }
};

// An item with two handles at fixed logical points and a fixed box.
class TTwoHandles : public TDocItem {
 public:
  using TDocItem::TDocItem;
  Integer GetHandleCount() override { return 2; }
  // Handles are counted from 1; any index other than 1 gives the second point.
  void GetHandle(Integer i, TPoint& p) override { p = i == 1 ? Point(10, 10) : Point(30, 20); }
  void GetBounds(TRect& r) override { r = Rect(0, 0, 10, 10); }
};

std::string RecordBytes(TDocument& doc) {
  TMemoryStream m;
  TWriter w(m);
  doc.WriteData(w);
  return m.Bytes();
}

TEST(DrawDocument, SettingsRecordWritesTheFifthBeforeTheFourth) {
  TDocument doc(nullptr);
  // Each floating-point value takes 11 bytes and each of the six small integers 2, so the integers
  // start at 11 and AltScale at 11 + 6 * 2 = 23. AltScale's bytes are taken from the record
  // itself, so the check below covers its position but not its value.
  std::string bytes = RecordBytes(doc);
  // DisplayScale, 0, 3, 25, 10, 12, 10, AltScale, False.
  EXPECT_EQ(bytes.substr(11), "\x02\x00\x02\x03\x02\x19\x02\x0a\x02\x0c\x02\x0a"s + bytes.substr(23, 11) + "\x08");
  // 300 does not fit in one byte and -4 is negative, so the round trip goes beyond the short
  // integers of the default record.
  doc.Setting3 = 300;
  doc.Setting4 = -4;
  doc.DisplayScale = 0.05;
  doc.Option = true;
  std::string changed = RecordBytes(doc);
  TDocument back(nullptr);
  TMemoryStream m(changed);
  TReader r(m);
  back.ReadData(r);
  EXPECT_EQ(back.Setting3, 300);
  EXPECT_EQ(back.Setting4, -4);
  EXPECT_EQ(back.DisplayScale, 0.05);
  EXPECT_EQ(RecordBytes(back), changed);
  // Assign leaves the target's AltScale.
  TDocument target(nullptr);
  target.AltScale = 7;
  doc.AltScale = 2;
  target.Assign(&doc);
  EXPECT_EQ(target.AltScale, 7);
  EXPECT_EQ(target.Setting3, 300);
}

TEST(DrawDocument, ViewsHearUpdatesAndFigureMessages) {
  TDocument lonely(nullptr);
  TTestBar item(nullptr);
  // A document without views must accept these calls, and is still marked as modified.
  lonely.UpdateAllViews(nullptr, 0, nullptr);
  lonely.NotifyFigureAdded(&item);
  EXPECT_TRUE(lonely.Modified);

  // Held by pointer so that the test can destroy the document while its views are still alive.
  auto doc = std::make_unique<TDocument>(nullptr);
  TNoteView a(nullptr), b(nullptr);
  a.SetDocument(doc.get());
  b.SetDocument(doc.get());
  // SetDocument has already registered this view, and adding it again must not list it twice, or
  // it would hear every notification double.
  doc->AddView(&a);
  EXPECT_EQ(doc->Views.size(), 2u);
  item.SetDocument(doc.get());
  item.Invalidate();
  doc->NotifyFigureRemoved(&item);
  doc->SelectInViews(&item);
  EXPECT_EQ(a.Notes, (std::vector<std::string>{"update 1", "message 3026", "select"}));
  EXPECT_EQ(b.Notes, a.Notes);
  doc->DeleteItem(&item);
  // The last note was "select", so finding the removal message here shows that DeleteItem sends
  // one of its own.
  EXPECT_EQ(a.Notes.back(), "message 3026");
  doc.reset();  // detaches the views
  EXPECT_EQ(a.GetDocument(), nullptr);
}

TEST(DrawDocument, ToolsAreFoundByFigureClass) {
  TDocument doc(nullptr);
  doc.Tools.push_back(std::make_unique<TDrawTool>(TDocItem::StaticClass()));
  doc.Tools.push_back(std::make_unique<TDrawTool>(nullptr));
  EXPECT_EQ(doc.FindTool(nullptr), doc.Tools[1].get());
  EXPECT_EQ(doc.FindTool(TDocItem::StaticClass()), doc.Tools[0].get());
  // The class must match exactly: the tool for TDocItem is not offered for another figure class,
  // and neither is the tool without a class.
  EXPECT_EQ(doc.FindTool(TTestBar::StaticClass()), nullptr);
}

TEST(DrawDocument, HandlesAreSixPixelSquaresWhateverTheZoom) {
  TNoteView view(nullptr);
  TTwoHandles item(nullptr);
  TRect r = Rect(1, 2, 3, 4);
  // Without a view there is no conversion to pixels, so the rectangle is left as it was.
  item.GetHandleRect(1, nullptr, r);
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
  item.GetHandleRect(2, &view, r);
  EXPECT_EQ(r, Rect(28, 18, 31, 21));  // device 57..63, 37..43 halved
  EXPECT_TRUE(item.IntersectsRect(Rect(9, 9, 20, 20)));
  // This rectangle starts at X 10, where the item's box ends. Touching edges do not count as an
  // overlap.
  EXPECT_FALSE(item.IntersectsRect(Rect(10, 0, 20, 10)));
  // Top and bottom are swapped here, as in a selection dragged upwards, and the rectangle must
  // still be found to cross the box.
  EXPECT_TRUE(item.IntersectsRect(Rect(5, 20, 6, -20)));

  TRecordingCanvas canvas(40, 40);
  // Modes 0 and 3 draw no handles, even with a view and the last argument true.
  for (Byte mode : {0, 3}) item.DrawHandles(&canvas, mode, &view, true);
  EXPECT_TRUE(canvas.Calls.empty());
  item.DrawHandles(&canvas, 1, &view, true);
  EXPECT_EQ(canvas.CallsNamed("PatBlt").size(), 2u);
  // Handle 1 at (10, 10) covers device pixels 17 to 23, halved to 8 to 11, so (9, 9) lies inside
  // and (13, 13) outside.
  EXPECT_EQ(canvas.GetPixel(9, 9), clBlack);  // white inverted
  EXPECT_EQ(canvas.GetPixel(13, 13), clWhite);
  item.DrawHandles(&canvas, 2, &view, true);  // twice: gone
  EXPECT_EQ(canvas.GetPixel(9, 9), clWhite);
}

TEST(DrawDocument, ToolMouseProtocol) {
  TDocument doc(nullptr);
  TNoteView view(nullptr);
  view.SetBounds(0, 0, 400, 300);
  view.SetDocument(&doc);
  TDrawTool tool(TTestBar::StaticClass());
  tool.MouseDown(&view, 0, Point(5, 6));
  EXPECT_EQ(tool.StartPoint, Point(5, 6));
  TRect clip;
  EXPECT_FALSE(GetClipCursor(clip));
  // In state 0 a press leaves the cursor free, as just checked; in state 2 it confines the cursor
  // to the view's client area.
  tool.State = 2;
  tool.MouseDown(&view, 0, Point(7, 8));
  ASSERT_TRUE(GetClipCursor(clip));
  TPoint origin = view.ClientToScreen(Point(0, 0));
  // The page covers the client area (less the scroll bars the page needs).
  EXPECT_EQ(clip, Rect(origin.X, origin.Y, origin.X + view.ClientWidth(), origin.Y + view.ClientHeight()));
  tool.MouseMove(&view, 0, Point(9, 9));
  EXPECT_EQ(tool.CurrentPoint, Point(9, 9));
  // The release must free the cursor, since the clip would otherwise outlast the drag. It also
  // returns state 2 to 0.
  tool.MouseUp(&view, 0, Point(9, 9));
  EXPECT_FALSE(GetClipCursor(clip));
  EXPECT_EQ(tool.State, 0);
  // States 8 and 11 survive the release, so an operation in one of them can go on over several
  // clicks.
  for (Byte kept : {8, 11}) {
    tool.State = kept;
    tool.MouseUp(&view, 0, Point(9, 9));
    EXPECT_EQ(tool.State, kept);
  }
  tool.RightClick(&view, 0, Point(1, 1));
  // A right click gives up the figure tool by asking the view for the TDocItem class, which the
  // test view only records.
  EXPECT_EQ(view.ToolSet, TDocItem::StaticClass());
}

}  // namespace
}  // namespace kx::test
