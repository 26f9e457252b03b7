// Undo and redo of the editable document value: every recorded primitive applied, undone and
// redone leaves the document exactly as before and after (items, checkpoints, tables, the
// native stream); random sequences undo back to the original stream; the stack rules (limit,
// grouping, empty steps, typing merge) and the table records replayed through the table engine.
#include <gtest/gtest.h>

#include "editor/EditorOnForm.h"

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/model/TextItem.h"
#include "document/settings/PageSetup.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "editor/undo/UndoStack.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"

namespace kx {
namespace {

class UndoTest : public test::EditorOnFormTest {
 protected:
  // A second (bold) text style and a list style with one level.
  void SetUp() override {
    SetUpForm(400, 300, [](TFormat& s) {
      TFontEx* bold = s.kxTextFormats.Add();
      bold->Assign(s.kxTextFormats.GetItem(0));
      bold->Unicode = false;
      bold->DocuFormat = fsBold;
      s.kxListFormats.Add()->Levels()->Add();
    });
  }
  TDocValue* V() { return editor->GetDocValue(); }
  void Add(const AnsiString& text, Integer style, bool newPara, Integer para = 0) {
    TCusDocElement* item = CreateDocItem(style, V());
    item->ParaNo = newPara ? para : -1;
    V()->AddItem(text, item);
  }
  // "Hello world" / [picture] "after pic" / [marker] "item one" / table 2 x 2 / "end" "tail".
  void Build() {
    Add("Hello world", 0, true);
    TKxPictureEle* pic = TKxPictureEle::New(0, std::make_unique<TBitmap>(20, 16), V());
    pic->ParaNo = 0;
    V()->AddItem("pic", pic);
    Add("after pic", 0, false);
    auto* marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, V()));
    marker->Init(V(), false, 1, 0, 0);
    marker->ParaNo = 0;
    V()->AddItem("", marker);
    Add("item one", 0, false);
    table = TInForm::CreateSized(2, 2, V(), "t");
    table->ParaNo = 0;
    V()->AddItem("t", table);
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 2; ++c) {
        TInFormCell* cell = table->GetCell(r, c);
        cell->Clear();
        TCusDocElement* item = CreateDocItem(0, cell);
        item->ParaNo = 0;
        cell->AddItem(AnsiString(1, char('a' + r * 2 + c)), item);
      }
    Add("end", 0, true);
    Add("tail", 1, false);
    Layout();
    V()->UndoList->Clear();
  }
  void Layout() { V()->Format(false, true, 0, 0, false, nullptr, 0, true); }
  std::string Stream() {
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }
  // Items with their fields, checkpoints and (for tables) the grid with spans and cell texts.
  std::string Dump() {
    std::ostringstream o;
    for (Integer i = 0; i < V()->ItemCount(); ++i) {
      TCusDocElement* it = V()->GetItem(i);
      o << i << ":" << it->StyleNo << "/" << it->ParaNo << "/" << Integer(it->ItemOptions) << "/"
        << it->Tag.AsInteger() << " '" << V()->GetItemText(i) << "'";
      if (it->Checkpoint) o << " cp=" << it->Checkpoint->Name;
      Integer vshift = 0;
      if (it->GetIntProp(2, vshift)) o << " vs=" << vshift;
      if (auto* t = dynamic_cast<TInForm*>(it)) {
        o << " bw=" << t->BorderWidth;
        for (Integer r = 0; r < t->RowCount(); ++r) {
          o << " |";
          for (Integer c = 0; c < t->ColCount(); ++c) {
            TInFormCell* cell = t->GetCell(r, c);
            if (!cell) {
              o << " -";
              continue;
            }
            o << " " << cell->RowSpan << "x" << cell->ColSpan << "w" << cell->InnerWidth << ":";
            for (Integer k = 0; k < cell->ItemCount(); ++k) o << cell->GetItemText(k) << ",";
          }
        }
      }
      o << "\n";
    }
    o << "checkpoints=" << V()->CheckpointCount;
    return o.str();
  }
  // The dump and the stream: equal states print the readable dump when they differ.
  struct TState {
    std::string Dump, Stream;
    bool operator==(const TState& o) const { return Dump == o.Dump && Stream == o.Stream; }
    bool operator!=(const TState& o) const { return !(*this == o); }
  };
  TState State() { return TState{Dump(), Stream()}; }

  TInForm* table = nullptr;
};

struct TPrimitiveCase {
  const char* Name;
  std::function<void(TDocValue&, TInForm*)> Apply;
};

TEST_F(UndoTest, EveryPrimitiveUndoesAndRedoesToTheExactStates) {
  bool nf = false;
  const TPrimitiveCase cases[] = {
      {"InsertText", [&](TDocValue& v, TInForm*) { v.InsertText(0, 3, "XYZ"); }},
      {"DeleteText", [&](TDocValue& v, TInForm*) { v.DeleteText(0, 2, 4); }},
      {"DeleteText to end", [&](TDocValue& v, TInForm*) { v.DeleteText(2, 3, -1); }},
      {"SetItemText", [&](TDocValue& v, TInForm*) { v.SetItemTextRecorded(0, "replaced"); }},
      {"InsertItem new paragraph in a line",
       [&](TDocValue& v, TInForm*) {
         AnsiString text = "new";
         TCusDocElement* item = CreateDocItem(0, &v);
         item->ParaNo = 1;
         v.InsertItem(2, text, nf, false, item);
       }},
      {"DeleteItem picture", [&](TDocValue& v, TInForm*) { v.DeleteItem(1, nf); }},
      {"DeleteItem table", [&](TDocValue& v, TInForm*) { v.DeleteItem(5, nf); }},
      {"DeleteItemRange", [&](TDocValue& v, TInForm*) { v.DeleteItemRange(1, 4, nf); }},
      {"SetParaRange", [&](TDocValue& v, TInForm*) { v.SetParaRange(0, 2, nf, 1); }},
      {"SetContinuesLine join", [&](TDocValue& v, TInForm*) { v.SetContinuesLine(6, true, nf, -1); }},
      {"SetContinuesLine split", [&](TDocValue& v, TInForm*) { v.SetContinuesLine(2, false, nf, 1); }},
      {"SetLineBreak", [&](TDocValue& v, TInForm*) {
         // On a continuing item it changes nothing; a paragraph start gets the break.
         EXPECT_FALSE(v.SetLineBreak(2, true, nf));
         EXPECT_TRUE(v.SetLineBreak(6, true, nf));
       }},
      {"SetPageBreak", [&](TDocValue& v, TInForm*) { v.SetPageBreak(6, true); }},
      {"SetTextItemStyle", [&](TDocValue& v, TInForm*) { v.SetTextItemStyle(0, 1); }},
      {"SetItemTag", [&](TDocValue& v, TInForm*) { v.SetItemTag(0, TkxTag(7), false); }},
      {"SetItemIntProp", [&](TDocValue& v, TInForm*) { v.SetItemIntProp(1, 2, 5); }},
      {"AddCheckpoint",
       [&](TDocValue& v, TInForm*) {
         auto* cp = new TkxExamFlag();
         cp->Name = "mark";
         v.AddCheckpoint(2, cp);
       }},
      {"MoveCheckpoint",
       [&](TDocValue& v, TInForm*) {
         auto* cp = new TkxExamFlag();
         cp->Name = "m2";
         v.AddCheckpoint(0, cp);
         v.MoveCheckpoint(0, 6);
       }},
      {"ReplaceItem",
       [&](TDocValue& v, TInForm*) {
         v.ReplaceItem(1, "pic2", TKxPictureEle::New(0, std::make_unique<TBitmap>(40, 30), &v));
       }},
      {"JoinWithNext", [&](TDocValue& v, TInForm*) { v.JoinWithNext(1 + 5); }},
      {"SetItemOrdProp",
       [&](TDocValue& v, TInForm*) { v.SetItemOrdProp(5, nullptr, "BorderWidth", 3, nullptr, true, true); }},
      {"SetItemOrdProps unchanged and changed",
       [&](TDocValue& v, TInForm* t) {
         v.SetItemOrdProps(5, nullptr, {{"BorderWidth", t->BorderWidth}, {"CellPadding", 4}},
                           nullptr, true, true);
       }},
      {"table merge", [&](TDocValue&, TInForm* t) { EXPECT_TRUE(t->MergeCellRange(0, 0, 2, 2, true)); }},
      {"table insert rows", [&](TDocValue&, TInForm* t) { t->InsertRowsAt(1, 2, false, 0); }},
      {"table delete column", [&](TDocValue&, TInForm* t) { t->DeleteColsAt(0, 1, true); }},
      {"table delete row", [&](TDocValue&, TInForm* t) { t->DeleteRowsAt(1, 1, true); }},
      {"table split column", [&](TDocValue&, TInForm* t) { t->SplitCellIntoCols(1, 1, 3); }},
  };
  for (const TPrimitiveCase& k : cases) {
    SCOPED_TRACE(k.Name);
    Build();
    const TState before = State();
    ASSERT_TRUE(V()->BeginUndoStep(kxukItemProps, false));
    k.Apply(*V(), table);
    Layout();
    const TState after = State();
    EXPECT_TRUE(after != before);
    ASSERT_TRUE(editor->UndoEnabled());
    editor->Undo();
    EXPECT_EQ(Dump(), before.Dump);
    EXPECT_TRUE(State() == before);
    EXPECT_FALSE(editor->UndoEnabled());
    ASSERT_TRUE(editor->RedoEnabled());
    editor->Redo();
    EXPECT_EQ(Dump(), after.Dump);
    EXPECT_TRUE(State() == after);
    editor->Undo();
    EXPECT_TRUE(State() == before);
    editor->ClearDocument();
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(UndoTest, RandomPrimitiveSequencesUndoToTheOriginalStream) {
  std::mt19937 rng(4711);
  auto pick = [&](Integer n) { return n <= 0 ? 0 : Integer(rng() % uint32_t(n)); };
  for (Integer round = 0; round < 3; ++round) {
    Build();
    const std::string original = Stream();
    bool nf = false;
    Integer steps = 0;
    for (Integer s = 0; s < 40; ++s) {
      TDocValue& v = *V();
      const Integer n = v.ItemCount();
      // A text item to work on.
      Integer textItem = -1;
      for (Integer tries = 0; tries < 10 && textItem < 0; ++tries) {
        Integer i = pick(n);
        if (v.IsTextItem(i)) textItem = i;
      }
      ASSERT_TRUE(v.BeginUndoStep(kxukItemProps, false));
      switch (pick(8)) {
        case 0:
          if (textItem >= 0) v.InsertText(textItem, 1 + pick(v.GetItemTextLength(textItem) + 1), "q");
          break;
        case 1:
          if (textItem >= 0 && v.GetItemTextLength(textItem) > 0)
            v.DeleteText(textItem, 1, 1 + pick(v.GetItemTextLength(textItem)));
          break;
        case 2: {
          AnsiString text = "ins";
          TCusDocElement* item = CreateDocItem(pick(2), &v);
          item->ParaNo = pick(2);
          v.InsertItem(pick(n + 1), text, nf, false, item);
          break;
        }
        case 3:
          if (n > 2) v.DeleteItem(pick(n), nf);
          break;
        case 4:
          if (n > 3) {
            const Integer a = pick(n - 2);
            v.DeleteItemRange(a, a + pick(2), nf);
          }
          break;
        case 5:
          v.SetParaRange(0, pick(n), nf, pick(2));
          break;
        case 6:
          if (textItem >= 0) v.SetTextItemStyle(textItem, pick(2));
          break;
        default:
          v.SetItemTag(pick(n), TkxTag(pick(100)), false);
          break;
      }
      Layout();
      ++steps;
    }
    const std::string end = Stream();
    while (editor->UndoEnabled()) editor->Undo();
    EXPECT_TRUE(Stream() == original) << round;
    while (editor->RedoEnabled()) editor->Redo();
    EXPECT_TRUE(Stream() == end) << round;
    editor->ClearDocument();
  }
}

TEST_F(UndoTest, StackRules) {
  Build();
  TDocValue& v = *V();
  // Limit 3: after four commands the first can no longer be undone.
  editor->SetUndoLimit(3);
  for (Integer i = 0; i < 4; ++i) {
    ASSERT_TRUE(v.BeginUndoStep(kxukItemProps, false));
    v.SetItemTag(0, TkxTag(i + 1), false);
  }
  EXPECT_EQ(v.UndoList->Count(), 3);
  // A limit lowered below the count drops nothing: the oldest step goes only when the stack
  // holds exactly the limit.
  editor->SetUndoLimit(2);
  ASSERT_TRUE(v.BeginUndoStep(kxukItemProps, false));
  v.SetItemTag(0, TkxTag(9), false);
  EXPECT_EQ(v.UndoList->Count(), 4);
  // Limit 0: nothing records, the change still happens.
  editor->SetUndoLimit(0);
  EXPECT_FALSE(v.BeginUndoStep(kxukItemProps, false));
  v.SetItemTag(0, TkxTag(11), false);
  EXPECT_EQ(v.GetItemTag(0).AsInteger(), 11);
  EXPECT_EQ(v.GetActiveUndoList(), nullptr);

  // Grouping: several steps inside a group are one step of the first kind.
  editor->SetUndoLimit(-1);
  v.UndoList->Clear();
  ASSERT_TRUE(v.BeginUndoStep(kxukDelete, false));
  v.NestUndoGroup(true);
  v.BeginUndoStep(kxukInsert, false);
  v.SetItemTag(0, TkxTag(1), false);
  v.BeginUndoStep(kxukItemProps, false);
  v.SetItemTag(2, TkxTag(1), false);
  v.NestUndoGroup(false);
  EXPECT_EQ(v.UndoList->Count(), 1);
  EXPECT_EQ(v.UndoList->GetLastStepKind(), kxukDelete);

  // An empty step is replaced by the next, which keeps its caret.
  v.UndoList->Clear();
  v.SetCaretAtItem(0, 3, false);
  ASSERT_TRUE(v.BeginUndoStep(kxukDelete, false));
  v.SetCaretAtItem(0, 5, false);
  ASSERT_TRUE(v.BeginUndoStep(kxukInsert, false));
  EXPECT_EQ(v.UndoList->Count(), 1);
  EXPECT_EQ(v.UndoList->Last()->CaretOffset, 3);
  EXPECT_EQ(v.UndoList->GetLastStepKind(), kxukInsert);
  v.UndoList->DropEmptyStep();
  EXPECT_EQ(v.UndoList->GetLastStepKind(), 0);

  // Recording into an empty stack or into a typing step is an internal error.
  v.UndoList->Clear();
  EXPECT_THROW(v.UndoList->AddRecord(std::make_unique<TkxUndoBY>()), EmyRichEditError);
  v.UndoList->AddTypedChar(0, 1, false);
  EXPECT_THROW(v.UndoList->AddRecord(std::make_unique<TkxUndoBY>()), EmyRichEditError);
  v.UndoList->Clear();
  EXPECT_THROW(v.UndoList->UndoLastStep(v), EmyRichEditError);
}

TEST_F(UndoTest, TypedCharactersMergeAndUndoOneAtATime) {
  Build();
  TDocValue& v = *V();
  // "abc" typed at the start of item 6 ("end"): one step; each undo takes the last character.
  for (Integer i = 0; i < 3; ++i) {
    AnsiString text = v.GetItemText(6);
    text.insert(size_t(i), 1, char('a' + i));
    v.SetItemText(6, text);
    v.UndoList->AddTypedChar(6, i + 1, false);
  }
  Layout();
  EXPECT_EQ(v.UndoList->Count(), 1);
  EXPECT_EQ(v.UndoList->GetLastStepKind(), kxukTyping);
  const char* expected[] = {"abend", "aend", "end"};
  for (const char* e : expected) {
    editor->Undo();
    EXPECT_EQ(v.GetItemText(6), e);
  }
  EXPECT_FALSE(editor->UndoEnabled());
  EXPECT_EQ(v.GetCurItemNo(), 6);
  EXPECT_EQ(v.GetCurItemOffset(), 1);
  EXPECT_EQ(v.RedoList->Count(), 1);
  const char* redone[] = {"aend", "abend", "abcend"};
  for (const char* e : redone) {
    editor->Redo();
    EXPECT_EQ(v.GetItemText(6), e);
  }
  EXPECT_EQ(v.UndoList->Count(), 1);
  // A character typed elsewhere opens a new step.
  v.UndoList->AddTypedChar(0, 1, false);
  EXPECT_EQ(v.UndoList->Count(), 2);
}

// A typing record of units: the last unit of its run goes back out; a record whose run lies
// before the item's text (left by an edit that lost its place) takes nothing and throws nothing.
TEST_F(UndoTest, ATypingRecordOfUnitsTakesOnlyUnitsOfTheText) {
  Build();
  TDocValue& v = *V();
  const struct {
    Integer Offset, Count;
    const char* Left;
  } cases[] = {{1, 1, "d"}, {0, 1, "end"}, {-1, 1, "end"}, {2, 1, "end"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Offset));
    v.SetItemText(6, "end");
    TkxUndoText rec;
    rec.ItemNo = 6;
    rec.Offset = c.Offset;
    rec.Count = c.Count;
    rec.Wide = true;
    EXPECT_NO_THROW(rec.Apply(v));
    EXPECT_EQ(v.GetItemText(6), c.Left);
  }
}

TEST_F(UndoTest, ACellEditorLimitOfZeroRecordsNoTableChange) {
  Build();
  editor->SetUndoLimit(0);
  const std::string before = Dump();
  table->MergeCellRange(0, 0, 1, 2, false);
  EXPECT_NE(Dump(), before);
  EXPECT_FALSE(editor->UndoEnabled());
}

TEST_F(UndoTest, TheEditorConstructsWithItsOptionsStateAndCaret) {
  EXPECT_EQ(editor->GetEditorOptions(), 0x52);
  EXPECT_EQ(V()->GetStateFlags(), 0x3600);
  EXPECT_EQ(editor->GetCursor(), crIBeam);
  EXPECT_EQ(editor->GetUndoLimit(), -1);
  EXPECT_FALSE(editor->GetKeyboardScroll());
  EXPECT_TRUE(TableEditorHooks().UndoRecorder);
  // The editor's document value records table changes and answers the print flag.
  editor->SetPrintingFlag(true);
  EXPECT_TRUE(TableEditorHooks().PrintInProgress(V()));
  editor->SetPrintingFlag(false);
  EXPECT_FALSE(TableEditorHooks().PrintInProgress(V()));

  // Events: OnChange after a change, OnCaretChange after a caret move.
  Build();
  Integer changes = 0, carets = 0;
  editor->OnChange = [&](TObject*) { ++changes; };
  editor->OnCaretChange = [&](TObject*) { ++carets; };
  V()->SetCaretAtItem(0, 3, false);
  EXPECT_GT(carets, 0);
  V()->NotifyChange(true);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(editor->GetModified());
  // The update counter of the root editor silences OnChange and OnChanging.
  bool asked = false;
  editor->OnChanging = [&](TCusPageWeaver*, bool&) { asked = true; };
  editor->UpdateCount = 1;
  EXPECT_TRUE(editor->CanChange(true));
  V()->NotifyChange(true);
  EXPECT_FALSE(asked);
  EXPECT_EQ(changes, 1);
  editor->UpdateCount = 0;
  // OnChanging may refuse; a read-only editor refuses.
  editor->OnChanging = [&](TCusPageWeaver*, bool& can) { can = false; };
  EXPECT_FALSE(editor->CanChange(true));
  editor->OnChanging = nullptr;
  editor->SetReadOnlyFlag(true);
  EXPECT_FALSE(editor->CanChange(true));
  editor->SetReadOnlyFlag(false);
}

TEST_F(UndoTest, FocusShowsAndHidesTheCaret) {
  TCusPageWeaver* e = editor;
  e->SetFocus();
  EXPECT_EQ(CaretState().Owner, e->GetHandle());
  EXPECT_TRUE(CaretState().Visible());
  EXPECT_GT(e->GetDocValue()->CaretHeight, 0);
  // Read-only with option $40 keeps the caret; without it none is shown.
  e->SetReadOnlyFlag(true);
  e->GetDocValue()->UpdateCaret(false, false, false);
  EXPECT_TRUE(CaretState().Visible());
  e->EditorOptions &= Word(~kxeoCaretWhenReadOnly);
  e->GetDocValue()->UpdateCaret(false, false, false);
  EXPECT_FALSE(CaretState().Visible());
  e->SetReadOnlyFlag(false);
  e->GetDocValue()->UpdateCaret(false, false, false);
  EXPECT_TRUE(CaretState().Visible());
  after->SetFocus();
  EXPECT_NE(CaretState().Owner, e->GetHandle());
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(UndoTest, ScrollingReportsTheCheckpointInView) {
  for (Integer i = 0; i < 60; ++i) Add("line " + std::to_string(i), 0, true);
  Layout();
  for (Integer item : {0, 30}) {
    auto* cp = new TkxExamFlag();
    cp->Name = "cp" + std::to_string(item);
    cp->RaiseEvent = 1;
    V()->AddCheckpoint(item, cp);
  }
  std::vector<std::string> reports;
  editor->OnItemNotify = [&](TObject*, TkxExamFlag* cp) { reports.push_back(cp ? cp->Name : "-"); };
  editor->HostByteSetting = 2;
  const Integer y30 = V()->Lines[V()->ItemFirstLine(30)]->Top;
  editor->VScrollTo(y30 / editor->GetVScrollUnit());
  editor->VScrollTo(y30 / editor->GetVScrollUnit());  // the same checkpoint: no report
  editor->VScrollTo(y30 / editor->GetVScrollUnit() + 1);  // above the view now: none in view
  editor->VScrollTo(0);
  EXPECT_EQ(reports, (std::vector<std::string>{"cp30", "-", "cp0"}));
  // Mode 1: the checkpoint in effect at the top of the view.
  reports.clear();
  editor->HostByteSetting = 1;
  editor->VScrollTo((y30 + 40) / editor->GetVScrollUnit());
  EXPECT_EQ(reports, (std::vector<std::string>{"cp30"}));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(UndoTest, ANestedStepKeepsItsCaretWhileItGivesBackItsSteps) {
  Build();
  TDocValue& v = *V();
  // A step whose record holds two nested steps (as a cell editor hands them over).
  auto mix = std::make_unique<TMixN>();
  mix->ItemNo = 0;
  mix->Nested = std::make_unique<TUndoInfor>(&v);
  for (Integer tag = 1; tag <= 2; ++tag) {
    mix->Nested->BeginStep(kxukItemProps, std::string(), 0, 1);
    auto rec = std::make_unique<TkxUndoEleEx>();
    rec->ItemNo = 0;
    rec->OldTag = TkxTag(tag);
    mix->Nested->AddRecord(std::move(rec));
  }
  ASSERT_TRUE(v.BeginUndoStep(kxukItemProps, false));
  v.UndoList->Last()->CaretItem = 0;
  v.UndoList->Last()->CaretOffset = 3;
  v.UndoList->AddRecord(std::move(mix));
  editor->Undo();
  // One nested step given back; the step stays with the caret where it put it.
  EXPECT_EQ(v.GetItemTag(0).AsInteger(), 2);
  ASSERT_EQ(v.UndoList->Count(), 1);
  EXPECT_EQ(v.UndoList->Last()->CaretOffset, 3);
  editor->Undo();
  EXPECT_EQ(v.GetItemTag(0).AsInteger(), 1);
  EXPECT_EQ(v.UndoList->Count(), 0);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(UndoTest, EnterInAListContinuesItAndLeavesItOnAnEmptyItem) {
  Build();
  TDocValue& v = *V();
  // The caret stands before or after a non-text item (the table at 5) as asked.
  for (Integer offset : {0, 1}) {
    v.SetCaretAtItem(5, offset, false);
    EXPECT_EQ(v.GetCurItemNo(), 5);
    EXPECT_EQ(v.GetCurItemOffset(), offset);
  }
  // Enter after the table makes an empty paragraph after it.
  editor->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(v.IsTextItem(6));
  EXPECT_EQ(v.GetItemTextLength(6), 0);
  editor->Undo();
  const std::string original = Stream();
  auto key = [&](Word vk) { editor->DeliverMessage(WM_KEYDOWN, vk, 0); };
  v.SetCaretAtItem(4, 9, false);  // the end of "item one", behind the list marker at 3
  key(VK_RETURN);
  ASSERT_EQ(v.GetItemStyle(5), kxsListMarker);
  EXPECT_TRUE(v.ItemStartsParagraph(5));
  EXPECT_TRUE(v.IsTextItem(6));
  EXPECT_EQ(v.GetItemTextLength(6), 0);
  EXPECT_EQ(v.GetCurItemNo(), 6);
  // Enter on the empty list item: the marker goes and a plain paragraph comes, one undo step.
  key(VK_RETURN);
  EXPECT_NE(v.GetItemStyle(5), kxsListMarker);
  EXPECT_EQ(v.UndoList->GetLastStepKind(), kxukEnter);
  EXPECT_EQ(v.UndoList->Count(), 2);
  // Backspace at the start of a list paragraph removes only its marker.
  v.SetCaretAtItem(4, 1, false);
  key(VK_BACK);
  EXPECT_EQ(v.GetItemText(3), "item one");
  EXPECT_TRUE(v.ItemStartsParagraph(3));
  while (editor->UndoEnabled()) editor->Undo();
  EXPECT_TRUE(Stream() == original);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Random keys over text, a picture, a list and a table: the document stays whole, and undoing
// every step gives back the original stream.
TEST_F(UndoTest, RandomKeysUndoToTheOriginalStream) {
  std::mt19937 rng(20261212);
  auto pick = [&](Integer n) { return Integer(rng() % uint32_t(n)); };
  const std::pair<Word, TShiftState> keys[] = {
      {VK_LEFT, 0},     {VK_RIGHT, 0},   {VK_UP, 0},        {VK_DOWN, 0},
      {VK_HOME, 0},     {VK_END, 0},     {VK_RIGHT, ssShift}, {VK_LEFT, ssShift},
      {VK_DOWN, ssShift}, {VK_BACK, 0},  {VK_DELETE, 0},    {VK_RETURN, 0},
      {VK_RETURN, ssShift}, {VK_BACK, ssCtrl}, {VK_RIGHT, ssCtrl}, {VK_END, ssCtrl},
  };
  for (Integer round = 0; round < 10; ++round) {
    Build();
    const std::string original = Stream();
    for (Integer k = 0; k < 200; ++k) {
      SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(k));
      if (pick(3) == 0) {
        editor->DeliverMessage(WM_CHAR, Byte('a' + pick(26)), 0);
      } else {
        auto [vk, shift] = keys[size_t(pick(Integer(std::size(keys))))];
        SetKeyboardShift(shift);
        editor->DeliverMessage(WM_KEYDOWN, vk, 0);
        editor->DeliverMessage(WM_KEYUP, vk, 0);
        SetKeyboardShift(0);
      }
      ASSERT_GT(V()->ItemCount(), 0);
      ASSERT_GE(V()->GetCurItemNo(), 0);
      ASSERT_TRUE(V()->ItemStartsParagraph(0));
    }
    while (editor->UndoEnabled()) editor->Undo();
    EXPECT_TRUE(Stream() == original) << round;
    editor->ClearDocument();
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kx
