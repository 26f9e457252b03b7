// A table that comes into the document with numbered paragraphs in its cells (pasted in each form
// the clipboard offers, dropped from inside or outside the editor, moved, cut, deleted, and each
// undone and redone) shows the numbers the document shows once stored and opened again.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/EditingFixture.h"
#include "core/Similarity.h"
#include "editor/exchange/DragDrop.h"
#include "platform/rtl/Streams.h"
#include "support/MarkerTexts.h"
#include "tables/InForm.h"

namespace kx {
namespace {

// Two numbered paragraphs, a table whose first cell holds two more and whose second cell holds a
// nested table with one, a numbered paragraph after it and a plain last paragraph: 1. to 6.
const char kNumberedTableRtf[] =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\plain\\f0\\fs24\\ls1\\ilvl0{\\listtext 1.\\tab}one\\par"
    "\\pard\\ls1\\ilvl0{\\listtext 2.\\tab}two\\par"
    "\\trowd\\cellx3000\\cellx6000"
    "\\pard\\intbl\\ls1\\ilvl0{\\listtext 3.\\tab}first\\par"
    "\\pard\\intbl\\ls1\\ilvl0{\\listtext 4.\\tab}second\\cell"
    "\\pard\\intbl\\itap2\\ls1\\ilvl0{\\listtext 5.\\tab}nested\\nestcell"
    "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}"
    "\\pard\\intbl\\itap1\\cell\\row"
    "\\pard\\ls1\\ilvl0{\\listtext 6.\\tab}after\\par"
    "\\pard end\\par}";

class PastedTableNumbers : public test::EditingTest {
 public:
  void SetUp() override {
    test::EditingTest::SetUp();
    services = &InstallRecordingServices();
    beeps = &services->Beep.Beeps;
    RegisterKxClipboardFormats();
    InstallDocumentWriterHooks();
    editor->Options |= kxoCopyText | kxoCopyUnicode | kxoCopyRaf | kxoCopyRtf;
  }
  void Load() {
    editor->ClearDocument();
    TMemoryStream in(kNumberedTableRtf);
    in.SetPosition(0);
    ASSERT_TRUE(editor->LoadRTFFromStream(in));
    editor->FreeInplaceEditor();
    editor->Reformat();
    V()->UndoList->Clear();
    V()->RedoList->Clear();
  }
  Integer TableItem(Integer nth = 0) {
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (dynamic_cast<TInForm*>(V()->GetItem(i)) && nth-- == 0) return i;
    return -1;
  }
  // The numbers the document shows once stored in the native form and opened again.
  std::vector<std::string> Reread() {
    TFormat otherSheet(nullptr);
    otherSheet.kxTextFormats.GetItem(0)->Unicode = false;
    PrepareSheet(otherSheet);
    auto* other = new TCusPageWeaver(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 30, 400, 300);
    other->SetStyle(&otherSheet);
    other->LoadFromString(editor->SaveToString());
    std::vector<std::string> texts = test::MarkerTexts(*other->GetValue());
    delete other;
    return texts;
  }
  Integer ListCount() {
    TFlagers* list = V()->GetMarkerList(false);
    return list ? list->Count() : 0;
  }
  // The numbers shown now are the numbers the document shows once read again, and every marker
  // stands in the document's list.
  void ExpectNumbersAsRead(const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<std::string> live = test::MarkerTexts(*V());
    EXPECT_EQ(live, Reread()) << Doc();
    EXPECT_EQ(ListCount(), Integer(live.size())) << Doc();
  }
  void ExpectUndoRedoNumbers() {
    editor->Undo();
    ExpectNumbersAsRead("undone");
    editor->Redo();
    ExpectNumbersAsRead("redone");
  }
  TPoint PointOf(Integer item, Integer offset) {
    Caret(item, offset);
    const TCharXY& stop = V()->CaretStops[size_t(V()->CurStop)];
    const TCanvasLine* l = V()->Lines[stop.LineNo];
    return TPoint{stop.X - V()->GetHScrollPos(), l->Top + l->Height / 2 - V()->GetVScrollPos()};
  }
  Integer Drop(const TDataObject& data, TPoint at, Cardinal keys = 0,
               Integer allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    return ScriptDrop(*editor, data, keys, {TPoint{1, 1}, at}, allowed);
  }
  TRecordingServices* services = nullptr;
};

// Each way a table comes in or goes: the numbers shown are those of the document read again after
// the step, its undo and its redo, and the step changed the number of markers as it should.
TEST_F(PastedTableNumbers, ATableComingOrGoingShowsTheNumbersOfTheDocumentReadAgain) {
  Load();
  Select(TableItem(), 0, TableItem(), 1);
  editor->CopyDef();
  const std::map<Word, std::string> copied = services->Clipboard.Content;
  Integer effects = 0;
  const TDataObject dragged = *V()->GetDragSource(effects);
  V()->ReleaseDragSource(false);
  editor->DropFormats |= 0x02;  // RTF
  // Where it goes: the document's end, between the first two numbered paragraphs, the start.
  auto place = [this](char where) {
    if (where == 'e') return std::pair<Integer, Integer>{V()->ItemCount() - 1, V()->ItemEndPos(V()->ItemCount() - 1)};
    if (where == 'm') return std::pair<Integer, Integer>{1, 4};
    return std::pair<Integer, Integer>{0, 0};
  };
  auto paste = [&](Word format, char where) {
    return [&, format, where] {
      const auto [item, offset] = place(where);
      Caret(item, offset);
      services->Clipboard.Content = {{format, copied.at(format)}};
      editor->Paste();
    };
  };
  auto drag = [&](Cardinal keys, char where) {
    return [&, keys, where] {
      const auto [item, offset] = place(where);
      const TPoint at = PointOf(item, offset);
      Select(TableItem(), 0, TableItem(), 1);
      Integer allowed = 0;
      const TDataObject* data = V()->GetDragSource(allowed);
      ASSERT_TRUE(data);
      V()->State |= kxdsDragMayDelete;
      const Integer effect = Drop(*data, at, keys, allowed);
      V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
      V()->State &= ~Cardinal(kxdsDragMayDelete);
    };
  };
  auto dropFromOutside = [&](Word format, char where) {
    return [&, format, where] {
      const auto [item, offset] = place(where);
      TDataObject one;
      one.Data[format] = dragged.Data.at(format);
      Drop(one, PointOf(item, offset), 0, DROPEFFECT_COPY);
    };
  };
  const struct {
    const char* Name;
    std::function<void()> Step;
    size_t Markers;  // after the step (6 before it)
  } cases[] = {
      {"native block pasted at the end", paste(CF_RAF, 'e'), 9},
      {"native block pasted between numbered paragraphs", paste(CF_RAF, 'm'), 9},
      {"native block pasted at the start", paste(CF_RAF, 's'), 9},
      {"RTF pasted at the end", paste(CF_RTF, 'e'), 9},
      {"RTF pasted between numbered paragraphs", paste(CF_RTF, 'm'), 9},
      {"RTF pasted at the start", paste(CF_RTF, 's'), 9},
      // The cells' texts come in as lines, their numbers as letters.
      {"text pasted at the end", paste(CF_UNICODETEXT, 'e'), 6},
      {"moved to the end", drag(0, 'e'), 6},
      {"moved between numbered paragraphs", drag(0, 'm'), 6},
      {"copied to the end with Ctrl", drag(MK_CONTROL, 'e'), 9},
      {"copied to the start with Ctrl", drag(MK_CONTROL, 's'), 9},
      {"native block dropped from outside at the end", dropFromOutside(CF_RAF, 'e'), 9},
      {"native block dropped from outside between numbered paragraphs", dropFromOutside(CF_RAF, 'm'), 9},
      {"RTF dropped from outside at the end", dropFromOutside(CF_RTF, 'e'), 9},
      {"RTF dropped from outside at the start", dropFromOutside(CF_RTF, 's'), 9},
      {"cut",
       [&] {
         Select(TableItem(), 0, TableItem(), 1);
         editor->CutToClipboard();
       },
       3},
      {"deleted with the text around it",
       [&] {
         Select(1, 3, TableItem() + 1, 3);
         editor->DeleteSelection();
       },
       1},
      {"a new table inserted between numbered paragraphs",
       [&] {
         Caret(1, 3);
         editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(60), "t");
       },
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load();
    const std::string before = Doc();
    c.Step();
    ASSERT_NE(Doc(), before) << "the step changed nothing";
    ExpectNumbersAsRead("after the step");
    EXPECT_EQ(test::MarkerTexts(*V()).size(), c.Markers) << Doc();
    editor->Undo();
    ExpectNumbersAsRead("undone");
    EXPECT_EQ(test::MarkerTexts(*V()).size(), 6u) << Doc();
    editor->Redo();
    ExpectNumbersAsRead("redone");
    EXPECT_EQ(test::MarkerTexts(*V()).size(), c.Markers) << Doc();
  }
}

// A numbered paragraph that goes (deleted, or its Enter undone) makes the paragraphs of its own
// list after it count again, also when a paragraph of another list follows it.
TEST_F(PastedTableNumbers, AParagraphLeavingItsListRenumbersItsListPastAnother) {
  const struct {
    const char* Name;
    const char* Doc;
    std::function<void()> Step;
    std::vector<std::string> After;
  } cases[] = {
      {"deleted before a bullet", "[L1.0]|a/[L1.0]|b/[L0.0]|c/[L1.0]|d",
       [&] {
         Select(1, 2, 3, 2);
         editor->DeleteSelection();
       },
       {"1.", "", "2."}},
      {"Enter undone before a bullet", "[L1.0]|ab/[L0.0]|c/[L1.0]|d",
       [&] {
         Caret(1, 1);
         Key(VK_RETURN);
         editor->Undo();
       },
       {"1.", "", "2."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(c.Doc);
    c.Step();
    std::vector<std::string> shown = test::MarkerTexts(*V());
    ASSERT_EQ(shown.size(), c.After.size()) << Doc();
    shown[1].clear();  // the bullet's sign
    EXPECT_EQ(shown, c.After) << Doc();
    ExpectNumbersAsRead(c.Name);
  }
}

}  // namespace
}  // namespace kx
