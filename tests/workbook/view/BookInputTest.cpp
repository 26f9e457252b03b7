// The workbook control's input: keyboard navigation and selection, clearing, cutting, copying and
// pasting through the clipboard, undo and redo, the mouse (selection, header resizing, editing),
// the wheel and scroll bars, and a sheet deleted with history pending.
#include "workbook/view/BookControl.h"

#include "ViewFixture.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

class BookInputTest : public testing::ViewFixture {
 protected:
  TRect Sel() { return st().GetSelection(); }
  std::string ClipText() { return WideToUtf8(Clipboard().GetAsWideText()); }
};

TEST_F(BookInputTest, ArrowsTabAndShiftMoveAndExtend) {
  Select(Rect(1, 1, 1, 1));
  Key(VK_TAB);
  EXPECT_EQ(Sel(), Rect(2, 1, 2, 1));
  Key(VK_TAB, ssShift);
  EXPECT_EQ(Sel(), Rect(1, 1, 1, 1));
  Key(VK_RIGHT, ssShift);
  Key(VK_RIGHT, ssShift);
  EXPECT_EQ(Sel(), Rect(1, 1, 3, 1));
  Key(VK_LEFT, ssShift);
  EXPECT_EQ(Sel(), Rect(1, 1, 2, 1));
  Word shift = VK_SHIFT;
  book().KeyUp(shift, 0);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(), Rect(1, 2, 1, 2));
  Key(VK_RETURN);
  EXPECT_EQ(Sel(), Rect(1, 3, 1, 3));
  // A hidden column is stepped over.
  sheet().ColHeader().SetVisible(2, false);
  Key(VK_RIGHT);
  EXPECT_EQ(Sel(), Rect(3, 3, 3, 3));
  Key(VK_LEFT);
  EXPECT_EQ(Sel(), Rect(1, 3, 1, 3));
  // Ctrl+Home goes to A1 (or the first visible cell after it), Ctrl+End to the last used cell.
  Set(4, 6, "last");
  Key(VK_END, ssCtrl);
  EXPECT_EQ(Sel(), Rect(4, 6, 4, 6));
  sheet().ColHeader().SetVisible(0, false);
  Key(VK_HOME, ssCtrl);
  EXPECT_EQ(Sel(), Rect(1, 0, 1, 0));
}

TEST_F(BookInputTest, ArrowsStepOverMergedRanges) {
  sheet().MergeCells(Rect(2, 0, 3, 1), true);
  Select(Rect(1, 0, 1, 0));
  Key(VK_RIGHT);
  EXPECT_EQ(Sel(), Rect(2, 0, 3, 1));  // the range is the active cell
  Key(VK_RIGHT);
  EXPECT_EQ(Sel(), Rect(4, 0, 4, 0));
  Select(Rect(1, 0, 1, 0));
  Key(VK_RIGHT, ssShift);
  EXPECT_EQ(Sel(), Rect(1, 0, 3, 1));
  Key(VK_RIGHT, ssShift);
  EXPECT_EQ(Sel(), Rect(1, 0, 4, 1));
}

TEST_F(BookInputTest, DeleteClearsAndUndoRedoRestore) {
  {
    auto c = sheet().GetCellObject(0, 0);
    c->SetText("kept format");
    c->Style().Brush().SetBrush(0, 3, ciNone);
  }
  Set(1, 0, "other");
  Select(Rect(0, 0, 1, 0));
  Key(VK_DELETE);
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_EQ(Text(1, 0), "");
  EXPECT_EQ(sheet().GetCellObject(0, 0)->Style().Brush().GetBC(), 3);
  Key('Z', ssCtrl);
  EXPECT_EQ(Text(0, 0), "kept format");
  EXPECT_EQ(Text(1, 0), "other");
  Key('Y', ssCtrl);
  EXPECT_EQ(Text(1, 0), "");
  Key('Z', ssCtrl);
  Key(VK_DELETE, ssCtrl);  // values and formats
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_EQ(sheet().GetCellObject(0, 0)->Style().Brush().GetBC(), ciNone);
  Key('Z', ssCtrl);
  EXPECT_EQ(Text(0, 0), "kept format");
  EXPECT_EQ(sheet().GetCellObject(0, 0)->Style().Brush().GetBC(), 3);
}

// Letters of every script go both ways, code page 936 or not.
TEST_F(BookInputTest, CopyCutAndPasteGoThroughTheClipboard) {
  Set(0, 0, "Straße");
  Set(1, 0, "김철수");
  Set(0, 1, "c");
  Select(Rect(0, 0, 1, 1));
  Key('C', ssCtrl);
  EXPECT_EQ(ClipText(), "Straße\t김철수\r\nc\t");
  Key('X', ssCtrl);
  EXPECT_EQ(ClipText(), "Straße\t김철수\r\nc\t");
  EXPECT_EQ(Text(0, 0), "");  // cut after the copy reached the clipboard
  Select(Rect(3, 3, 3, 3));
  Key('V', ssCtrl);  // the cell block: texts and formats
  EXPECT_EQ(Text(3, 3), "Straße");
  EXPECT_EQ(Text(4, 3), "김철수");
  EXPECT_EQ(Text(3, 4), "c");
  Key('Z', ssCtrl);  // one step
  EXPECT_EQ(Text(3, 3), "");
  EXPECT_EQ(Text(3, 4), "");

  // Text from another program: tabs, CR LF and lone LF end cells and rows.
  Clipboard().SetAsWideText(u"Łódź\ty\r\nz\nw");
  Select(Rect(5, 0, 5, 0));
  Key(VK_INSERT, ssShift);
  EXPECT_EQ(Text(5, 0), "Łódź");
  EXPECT_EQ(Text(6, 0), "y");
  EXPECT_EQ(Text(5, 1), "z");
  EXPECT_EQ(Text(5, 2), "w");
}

// A clipboard that refuses everything: a cut then keeps the cells.
class TFailingClipboard : public TRecordingClipboardService {
 public:
  void SetContent(const std::map<Word, std::string>&) override {
    throw Exception("the clipboard is busy");
  }
};

TEST_F(BookInputTest, ACutThatCannotCopyKeepsTheCells) {
  TFailingClipboard failing;
  TClipboardService* old = Services().Clipboard;
  Services().Clipboard = &failing;
  Set(0, 0, "precious");
  Select(Rect(0, 0, 0, 0));
  Key(VK_DELETE, ssShift);
  Services().Clipboard = old;
  EXPECT_EQ(Text(0, 0), "precious");
}

TEST_F(BookInputTest, BlocksKeepFormatsAndMergedRanges) {
  {
    auto c = sheet().GetCellObject(0, 0);
    c->SetText("12");
    c->Style().SetFormat(9);
    c->Style().Font().SetSize(14);
  }
  Set(1, 1, "m");
  sheet().MergeCells(Rect(1, 1, 2, 1), true);
  Select(Rect(0, 0, 2, 1));
  Key('C', ssCtrl);
  Select(Rect(0, 5, 0, 5));
  Key('V', ssCtrl);
  auto c = sheet().GetCellObject(0, 5);
  EXPECT_EQ(c->GetText(), "1200%");
  EXPECT_EQ(c->Style().Font().GetSize(), 14);
  TRect range;
  EXPECT_TRUE(st().GetMergedRange(Point(1, 6), range));
  EXPECT_EQ(range, Rect(1, 6, 2, 6));
  // A target that cuts a merged range is refused.
  std::string refusal;
  book().Events.OnRefusal = [&](const std::string& m) { refusal = m; };
  Select(Rect(2, 5, 2, 5));
  Key('V', ssCtrl);
  EXPECT_FALSE(refusal.empty());
  // A damaged block is not pasted as one; the text form is used instead.
  Clipboard().Open();
  Clipboard().Clear();
  Clipboard().SetAsWideText(u"plain");
  Clipboard().SetAsHandle(TKxBookControl::CellBlockFormat(), std::string("\x01\x00\x00\x00\xff\xff", 6));
  Clipboard().Close();
  Select(Rect(8, 8, 8, 8));
  Key('V', ssCtrl);
  EXPECT_EQ(Text(8, 8), "plain");
  // So is a block whose merged range reaches beyond its rectangle (which would merge cells it
  // does not hold, up to most of the sheet): the block of A1:C2 with B2:C2 merged, its range's
  // right edge moved far out.
  Select(Rect(0, 0, 2, 1));
  Key('C', ssCtrl);
  std::string block = Clipboard().GetAsHandle(TKxBookControl::CellBlockFormat());
  ASSERT_EQ(block.substr(16, 4), std::string("\x01\x00\x00\x00", 4));  // one range, B2:C2
  for (const std::string& edge : {std::string("\xf0\xff\xff\x7f", 4), std::string("\x03\x00\x00\x00", 4)}) {
    std::string damaged = block;
    damaged.replace(28, 4, edge);
    Clipboard().Open();
    Clipboard().Clear();
    Clipboard().SetAsWideText(u"text");
    Clipboard().SetAsHandle(TKxBookControl::CellBlockFormat(), damaged);
    Clipboard().Close();
    Select(Rect(9, 9, 9, 9));
    Key('V', ssCtrl);
    EXPECT_EQ(Text(9, 9), "text");
    EXPECT_FALSE(st().GetMergedRange(Point(10, 10), range));
  }
}

TEST_F(BookInputTest, BlocksKeepFacesGbkLacksWhole) {
  const std::string faces[3] = {"맑은 고딕", "宋体", "Arial"};
  for (Integer row = 0; row < 3; ++row) {
    auto c = sheet().GetCellObject(0, row);
    c->SetText("x" + std::to_string(row));
    c->Style().Font().SetName(faces[row]);
  }
  const auto copied = [&](Integer row) {
    Select(Rect(0, row, 0, row));
    Key('C', ssCtrl);
    return Clipboard().GetAsHandle(TKxBookControl::CellBlockFormat());
  };
  // A face GBK holds is written as ever: GBK bytes in place, the block ending with the text.
  const std::string gbk = copied(1);
  EXPECT_NE(gbk.find(Utf8ToAnsi("宋体")), std::string::npos);
  EXPECT_EQ(gbk.find("宋体"), std::string::npos);
  EXPECT_EQ(gbk.substr(gbk.size() - 2), "x1");
  // Another keeps its narrowed form in place, which a reader that takes the field as GBK reads,
  // and follows the value whole.
  const std::string whole = copied(0);
  EXPECT_NE(whole.find(Utf8ToAnsi(faces[0])), std::string::npos);
  EXPECT_EQ(whole.substr(whole.size() - faces[0].size() - 7), "x0U" + std::string("\x0d\x00\x00\x00", 4) + faces[0]);
  Select(Rect(0, 0, 0, 2));
  Key('C', ssCtrl);
  Select(Rect(3, 0, 3, 0));
  Key('V', ssCtrl);
  for (Integer row = 0; row < 3; ++row) {
    EXPECT_EQ(Text(3, row), "x" + std::to_string(row));
    EXPECT_EQ(sheet().GetCellObject(3, row)->Style().Font().GetName(), faces[row]) << row;
  }
  // A whole face that is no UTF-8 or whose narrowed form is not the field's is not taken; the
  // cell pastes with the field's face.
  for (const std::string& bad : {whole.substr(0, whole.size() - 1) + "\xff",
                                 whole.substr(0, whole.size() - faces[0].size()) + "Malgun Gothic"}) {
    Clipboard().Open();
    Clipboard().Clear();
    Clipboard().SetAsHandle(TKxBookControl::CellBlockFormat(), bad);
    Clipboard().Close();
    Select(Rect(5, 0, 5, 0));
    Key('V', ssCtrl);
    EXPECT_EQ(Text(5, 0), "x0");
    EXPECT_EQ(sheet().GetCellObject(5, 0)->Style().Font().GetName(), AnsiToUtf8(Utf8ToAnsi(faces[0])));
  }
}

// A block of the earlier form (its faces in UTF-8, under that form's name) still pastes with its
// faces read as UTF-8; the blocks written now go under a name of their own.
TEST_F(BookInputTest, BlocksOfTheEarlierFormPasteTheirFaces) {
  auto c = sheet().GetCellObject(0, 0);
  c->SetText("old");
  c->Style().Font().SetName("宋体");
  Select(Rect(0, 0, 0, 0));
  Key('C', ssCtrl);
  ASSERT_NE(TKxBookControl::CellBlockFormat(), TKxBookControl::LegacyCellBlockFormat());
  EXPECT_FALSE(Clipboard().HasFormat(TKxBookControl::LegacyCellBlockFormat()));
  std::string block = Clipboard().GetAsHandle(TKxBookControl::CellBlockFormat());
  // One cell, no merged range: the cell's length at 20, its face's length at 24 + 11.
  const std::string gbk = Utf8ToAnsi("宋体"), utf8 = "宋体";
  ASSERT_EQ(block.substr(39, gbk.size()), gbk);
  block.replace(39, gbk.size(), utf8);
  block[35] = char(utf8.size());
  block[20] = char(Byte(block[20]) + utf8.size() - gbk.size());
  Clipboard().Open();
  Clipboard().Clear();
  Clipboard().SetAsHandle(TKxBookControl::LegacyCellBlockFormat(), block);
  Clipboard().Close();
  Select(Rect(2, 0, 2, 0));
  Key('V', ssCtrl);
  EXPECT_EQ(Text(2, 0), "old");
  EXPECT_EQ(sheet().GetCellObject(2, 0)->Style().Font().GetName(), "宋体");
}

// Letters beyond ASCII reach the control as an input method's result: the whole text starts the
// cell's edit, as a typed character does.
TEST_F(BookInputTest, AnInputMethodsResultStartsTheCellsTextWhole) {
  Set(1, 1, "old");
  for (const std::u16string& typed : {std::u16string(u"中"), std::u16string(u"甲方😀𠀀"), std::u16string(u"é")}) {
    Select(Rect(1, 1, 1, 1));
    control->ImeComposition(WideString(), typed);
    ASSERT_NE(sheet().Editor(), nullptr);
    EXPECT_EQ(sheet().Editor()->GetText(), WideToUtf8(typed));
    sheet().Editor()->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(Text(1, 1), WideToUtf8(typed));
  }
  // A composition still going on types nothing.
  Select(Rect(2, 2, 2, 2));
  control->ImeComposition(u"zhong", WideString());
  EXPECT_EQ(sheet().Editor(), nullptr);
}

TEST_F(BookInputTest, MouseSelectsExtendsAndResizes) {
  control->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(100, 30));  // A1
  EXPECT_EQ(Sel(), Rect(0, 0, 0, 0));
  control->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(200, 70));  // B3
  EXPECT_EQ(Sel(), Rect(0, 0, 1, 2));
  control->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(200, 70));
  EXPECT_EQ(sheet().State(), 0);
  // Dragging the border between the headers of A and B sizes column A.
  control->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(172, 10));
  EXPECT_EQ(sheet().State(), ksResizing | ksColBorder);
  control->DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(192, 10));
  control->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(192, 10));
  EXPECT_EQ(sheet().ColHeader().GetSize(0), 85 + 20 + 1);
  // The top edge of the first visible row starts no resize.
  control->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 21));
  EXPECT_EQ(sheet().State() & ksResizing, 0);
  control->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(10, 21));
  // A double click on a cell opens the edit state; a click ends it.
  control->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(120, 50));
  control->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(120, 50));
  control->DeliverMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(120, 50));
  EXPECT_EQ(sheet().State() & ksEditing, ksEditing);
  EXPECT_EQ(sheet().EditCell(), Point(0, 1));
  EXPECT_EQ(sheet().EditorRect(), Rect(87, 42, 189, 58));
  control->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(120, 50));
  EXPECT_EQ(sheet().State() & ksEditing, 0);
}

TEST_F(BookInputTest, TypingEditsTheCellInPlaceAndUndoes) {
  Set(1, 1, "old");
  Select(Rect(1, 1, 1, 1));
  char c = 'n';
  book().KeyPress(c);
  ASSERT_NE(sheet().Editor(), nullptr);
  EXPECT_EQ(sheet().Editor()->GetText(), "n");  // the typed character starts the new text
  EXPECT_EQ(sheet().State() & ksEditing, ksEditing);
  sheet().Editor()->SetText("new");
  sheet().Editor()->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(sheet().Editor(), nullptr);
  EXPECT_EQ(sheet().State(), 0);
  EXPECT_EQ(Text(1, 1), "new");
  Key('Z', ssCtrl);
  EXPECT_EQ(Text(1, 1), "old");
  Key('Y', ssCtrl);
  EXPECT_EQ(Text(1, 1), "new");
  // F2 edits the cell's own text; Escape drops the edit.
  Key(VK_F2);
  ASSERT_NE(sheet().Editor(), nullptr);
  EXPECT_EQ(sheet().Editor()->GetText(), "new");
  sheet().Editor()->SetText("dropped");
  sheet().Editor()->SetModified(true);
  sheet().Editor()->DeliverMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Text(1, 1), "new");
  // A read-only cell opens no edit.
  sheet().GetCellObject(1, 1)->Style().SetReadOnly(true);
  c = 'x';
  book().KeyPress(c);
  EXPECT_EQ(sheet().Editor(), nullptr);
  EXPECT_EQ(Text(1, 1), "new");
}

TEST_F(BookInputTest, WheelAndScrollBarsMoveTheFirstRow) {
  EXPECT_TRUE(book().MouseWheel(0, -1, Point(0, 0)));  // too small for a row: still one
  EXPECT_EQ(sheet().View().FirstRow(), 1);
  book().MouseWheel(0, -60, Point(0, 0));
  EXPECT_EQ(sheet().View().FirstRow(), 4);
  book().MouseWheel(0, 200, Point(0, 0));
  EXPECT_EQ(sheet().View().FirstRow(), 0);
  book().MouseWheel(0, 1, Point(0, 0));  // at the top nothing moves
  EXPECT_EQ(sheet().View().FirstRow(), 0);
  control->DeliverMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(sheet().View().FirstRow(), 1);
  control->DeliverMessage(WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(sheet().View().FirstCol(), 1);
  TScrollInfo info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(control->GetScrollInfo(SB_VERT, info));
  EXPECT_EQ(info.nPos, 1);
  EXPECT_GE(info.nMax, 15);
}

TEST_F(BookInputTest, ASheetDeletedWithHistoryPendingIsNeverReplayed) {
  book().AddPage("Two");
  book().SetActivePage(1);
  Set(0, 0, "on two");
  Select(Rect(0, 0, 0, 0));
  Key(VK_DELETE);
  book().DeletePage(1);
  EXPECT_EQ(book().ActivePageIndex(), 0);
  Key('Z', ssCtrl);
  Key('Y', ssCtrl);
  EXPECT_EQ(Text(0, 0), "");
  // The history works on for the sheets that are left.
  Set(0, 0, "one");
  Key('Z', ssCtrl);
  EXPECT_EQ(Text(0, 0), "");
}

}  // namespace
}  // namespace kx
