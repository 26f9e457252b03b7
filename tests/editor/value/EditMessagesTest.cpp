// The editor's standard edit messages over the flat text of its document (selection as character
// positions, text ranges, text and length), the posted event records, WM_COPY with a cell editor
// open, and the context menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Similarity.h"
#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/FlatText.h"
#include "editor/control/PageWeaver.h"
#include "editor/control/PostedEvents.h"
#include "formats/rtf/RtfBuilder.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"

namespace kx {
namespace {

// A whole-line item holding nested documents, as a table holds its cells.
class TNestItem : public TKxBreakElement {
 public:
  std::vector<TkxCustomValue*> Docs;
  struct State : TKxSaveChildValue {
    size_t Next = 0;
  };
  TkxCustomValue* GetNextChild(TKxSaveChildValue*& state, Integer kind) override {
    if (kind == 0) {
      delete state;
      state = new State;
    }
    auto* s = static_cast<State*>(state);
    if (!s || s->Next >= Docs.size()) return nullptr;
    return Docs[s->Next++];
  }
};

// An editor whose copy is counted.
class TCopyCounter : public TCusPageWeaver {
 public:
  using TCusPageWeaver::TCusPageWeaver;
  Integer Copies = 0;
  void CopyDef() override { ++Copies; }
};

// A document whose in-place editor is a given control.
class TCellLikeValue : public TRichEditValue {
 public:
  using TRichEditValue::TRichEditValue;
  TWinControl* Editor = nullptr;
  TWinControl* GetCellEditor() override { return Editor; }
};

class EditMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    RegisterStyleSheetClasses();
    InstallStyleSectionHooks();
    RegisterDocItemKinds();
    RegisterTableClasses();
    RegisterKxClipboardFormats();
    InitPageSetupDefaults();
    PageGlobals() = TPageGlobals();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Unicode = false;
    editor = NewEditor();
  }
  void TearDown() override {
    while (DeliverPostedMessage()) {
    }
    editor.reset();
    extra.clear();
    sheet.reset();
    PageGlobals() = TPageGlobals();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  template <class E = TCusPageWeaver>
  std::unique_ptr<E> NewEditor() {
    auto e = std::make_unique<E>(nullptr);
    e->SetBorderStyle(bsNoBorder);
    e->SetBounds(0, 0, 300, 200);
    e->SetStyle(sheet.get());
    e->HandleNeeded();
    return e;
  }
  static void AddText(TkxCustomValue& v, const std::string& text, bool newPara = true) {
    TCusDocElement* item = CreateDocItem(0, &v);
    item->ParaNo = newPara ? 0 : -1;
    if (!newPara) item->ItemOptions = kxioSameAsPrev;
    v.AppendItem(text, item);
  }
  static void AddItem(TkxCustomValue& v, Integer styleNo, bool newPara = false) {
    TCusDocElement* item = CreateDocItem(styleNo, &v);
    item->ParaNo = newPara ? 0 : -1;
    if (!newPara) item->ItemOptions = kxioSameAsPrev;
    v.AppendItem("", item);
  }
  // A nested document of its own editor, holding the texts as paragraphs.
  TRichEditValue* NewNested(const std::vector<std::string>& paras) {
    extra.push_back(NewEditor());
    TRichEditValue* v = extra.back()->GetValue();
    for (const std::string& p : paras) AddText(*v, p);
    extra.back()->FormatTail();
    return v;
  }
  TNestItem* AddNest(TkxCustomValue& v, std::vector<TkxCustomValue*> docs) {
    auto* item = new TNestItem;
    item->Create(&v);
    item->ParaNo = 0;
    item->Docs = std::move(docs);
    v.AppendItem("", item);
    return item;
  }
  std::string Range(Integer min, Integer max) {
    std::string buffer(256, 'Z');
    TTextRange r{min, max, buffer.data()};
    LRESULT n = editor->Perform(EM_GETTEXTRANGE, 0, LPARAM(&r));
    EXPECT_EQ(buffer[size_t(n)], '\0');
    return buffer.substr(0, size_t(n));
  }
  std::pair<Integer, Integer> GetSel() {
    Integer a = -7, b = -7;
    LRESULT r = editor->Perform(EM_GETSEL, WPARAM(&a), LPARAM(&b));
    EXPECT_EQ(LoWord(uintptr_t(r)), Word(a));
    EXPECT_EQ(HiWord(uintptr_t(r)), Word(b));
    return {a, b};
  }
  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TCusPageWeaver> editor;
  std::vector<std::unique_ptr<TCusPageWeaver>> extra;
};

TEST_F(EditMessagesTest, OneParagraphSelectionAndText) {
  TRichEditValue* v = editor->GetValue();
  AddText(*v, "abc");
  editor->FormatTail();
  EXPECT_EQ(editor->Perform(WM_GETTEXTLENGTH), 3);
  v->SetSelectionBounds(0, 2, 0, 3);  // "b"
  EXPECT_EQ(GetSel(), std::make_pair(1, 2));
  // The caret before the anchor still reports the smaller end first.
  v->SetSelectionBounds(0, 4, 0, 1);
  EXPECT_EQ(GetSel(), std::make_pair(0, 3));
  // Either pointer may be nil.
  EXPECT_EQ(editor->Perform(EM_GETSEL, 0, 0), LRESULT(0 | (3 << 16)));

  editor->Perform(EM_SETSEL, 1, 3);
  Integer si, so, ei, eo;
  v->GetSelectionBounds(si, so, ei, eo, false);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), std::vector<Integer>({0, 2, 0, 4}));
}

TEST_F(EditMessagesTest, ParagraphsTabsPicturesAndNestedDocuments) {
  TRichEditValue* v = editor->GetValue();
  AddText(*v, "ab");
  AddItem(*v, kxsTab);
  AddText(*v, "c", false);
  TRichEditValue* cell1 = NewNested({"x"});
  TRichEditValue* cell2 = NewNested({"yz", "w"});
  AddNest(*v, {cell1, cell2});
  AddText(*v, "cd");
  AddItem(*v, kxsPicture);
  editor->FormatTail();
  // "ab" TAB "c" | CR, CR "x", CR "yz" CR "w", CR | CR "cd" and a blank for the picture.
  const std::string flat = "ab\tc\r\rx\ryz\rw\r\rcd ";
  EXPECT_EQ(editor->Perform(WM_GETTEXTLENGTH), LRESULT(flat.size()));
  EXPECT_EQ(Range(0, -1), flat);
  struct Case {
    Integer Min, Max;
  } cases[] = {{0, 0}, {1, 5}, {6, 9}, {13, 100}, {17, -1}, {40, -1}, {5, 3}};
  for (const Case& k : cases) {
    std::string expected =
        k.Min >= Integer(flat.size()) || (k.Max >= 0 && k.Max <= k.Min)
            ? ""
            : flat.substr(size_t(k.Min), k.Max < 0 ? std::string::npos : size_t(k.Max - k.Min));
    EXPECT_EQ(Range(k.Min, k.Max), expected) << k.Min << ".." << k.Max;
  }

  // Flat positions resolve into the document that holds them.
  Integer si, so, ei, eo;
  editor->Perform(EM_SETSEL, 4, 4);  // after "c"
  v->GetSelectionBounds(si, so, ei, eo, false);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), std::vector<Integer>({2, 2, 2, 2}));
  editor->Perform(EM_SETSEL, 14, 16);  // "cd"
  v->GetSelectionBounds(si, so, ei, eo, false);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), std::vector<Integer>({4, 1, 4, 3}));
  editor->Perform(EM_SETSEL, 9, 10);  // "z" in the second nested document
  cell2->GetSelectionBounds(si, so, ei, eo, false);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), std::vector<Integer>({0, 2, 0, 3}));
  // Ends in two different documents select nothing new.
  editor->Perform(EM_SETSEL, 1, 10);
  v->GetSelectionBounds(si, so, ei, eo, false);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), std::vector<Integer>({4, 1, 4, 3}));

  // The selection of a nested document being edited in place counts from the root's start.
  cell2->SetSelectionBounds(1, 1, 0, 2);  // from before "w" back to before "z"
  editor->SetActiveInplaceValue(cell2);
  EXPECT_EQ(GetSel(), std::make_pair(9, 11));
  editor->SetActiveInplaceValue(nullptr);
}

TEST_F(EditMessagesTest, GetTextServesTheDocumentOnlyUnderTheStateFlag) {
  TRichEditValue* v = editor->GetValue();
  char buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), 'Z');
  EXPECT_EQ(editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer)), 0);  // empty document
  EXPECT_EQ(editor->Perform(WM_GETTEXTLENGTH), 0);
  AddText(*v, "hello");
  AddText(*v, "world");
  editor->FormatTail();
  EXPECT_EQ(editor->Perform(WM_GETTEXT, 4, LPARAM(buffer)), 3);
  EXPECT_STREQ(buffer, "hel");
  EXPECT_EQ(editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer)), 11);
  EXPECT_STREQ(buffer, "hello\rworld");
  EXPECT_EQ(editor->Perform(WM_GETTEXT, 0, LPARAM(buffer)), 0);
  TTextRange noBuffer{0, 3, nullptr};
  EXPECT_EQ(editor->Perform(EM_GETTEXTRANGE, 0, LPARAM(&noBuffer)), 0);
  // Without the flag the control's own caption answers.
  editor->StateFlags &= Word(~kxesDocumentText);
  editor->SetText("cap");
  EXPECT_EQ(editor->Perform(WM_GETTEXTLENGTH), 0);
  EXPECT_EQ(editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer)), 3);
}

TEST_F(EditMessagesTest, SetTextReplacesTheDocument) {
  TRichEditValue* v = editor->GetValue();
  AddText(*v, "old");
  editor->FormatTail();
  const char text[] = "ab\r\ncd\tef";
  EXPECT_EQ(editor->Perform(WM_SETTEXT, sizeof text, LPARAM(text)), 1);
  EXPECT_GT(v->Lines.Count(), 0);  // laid out
  char buffer[32];
  editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer));
  EXPECT_STREQ(buffer, "ab\rcd\tef");
  AnsiString plain;
  editor->GetPlainText(plain);
  EXPECT_EQ(plain, "ab\r\ncd\tef");
  // WParam counts the characters taken, the terminating zero included.
  EXPECT_EQ(editor->Perform(WM_SETTEXT, 3, LPARAM("xyz")), 1);
  editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer));
  EXPECT_STREQ(buffer, "xy");
  // A length past the text's own zero stops at the zero.
  EXPECT_EQ(editor->Perform(WM_SETTEXT, 100, LPARAM("pq")), 1);
  editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer));
  EXPECT_STREQ(buffer, "pq");
  EXPECT_EQ(editor->Perform(WM_SETTEXT, 0, LPARAM("zz")), 0);
  EXPECT_EQ(editor->Perform(WM_SETTEXT, 5, 0), 0);
  editor->Perform(WM_GETTEXT, sizeof buffer, LPARAM(buffer));
  EXPECT_STREQ(buffer, "pq");
}

TEST_F(EditMessagesTest, RtfLoadsThroughTheEditorsReadingOptions) {
  EXPECT_FALSE(TCusPageWeaverPare::CallHasRtfReadOptions(editor.get()));
  TMemoryStream rtf(std::string("{\\rtf1\\ansi hello\\par world\\par}"));
  EXPECT_TRUE(editor->LoadRTFFromStream(rtf));
  EXPECT_TRUE(TCusPageWeaverPare::CallHasRtfReadOptions(editor.get()));
  AnsiString flat;
  GetFlatTextRange(*editor, 0, -1, flat);
  EXPECT_EQ(flat.substr(0, 11), "hello\rworld");
  TMemoryStream bad(std::string("{\\rtf1 {{{"));
  EXPECT_FALSE(editor->LoadRTFFromStream(bad));

  // Every request sets the modes again; options set from elsewhere are copied; nil drops them.
  TWordSOpener* own = editor->GetRtfReadOptions();
  own->TextStyleMode = daOld;
  own->IgnorePictures = true;
  EXPECT_EQ(editor->GetRtfReadOptions()->TextStyleMode, dakyNew);
  EXPECT_EQ(editor->GetRtfReadOptions()->UnicodeMode, lcOtherL);
  EXPECT_EQ(editor->GetValue()->GetRtfReader(), own);
  TWordSOpener other;
  other.IgnoreTables = true;
  editor->SetRtfReadOptions(&other);
  EXPECT_EQ(editor->GetRtfReadOptions(), own);
  EXPECT_TRUE(own->IgnoreTables);
  EXPECT_FALSE(own->IgnorePictures);
  editor->SetRtfReadOptions(nullptr);
  EXPECT_FALSE(TCusPageWeaverPare::CallHasRtfReadOptions(editor.get()));
}

TEST_F(EditMessagesTest, PostedEventRecordsRunWhenDelivered) {
  std::vector<std::string> log;
  editor->OnItemDblClick = [&](TObject* s, const AnsiString& word, Integer style) {
    EXPECT_EQ(s, editor.get());
    log.push_back("dbl " + word + " " + std::to_string(style));
  };
  editor->OnJump = [&](TObject*, Integer id) { log.push_back("jump " + std::to_string(id)); };
  editor->OnItemMouse = [&](TObject*, Integer button, Integer shift, Integer x, Integer y,
                            Integer item) {
    log.push_back("mouse " + std::to_string(button) + " " + std::to_string(shift) + " " +
                  std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(item));
  };
  editor->OnClick = [&](TObject*) { log.push_back("click"); };
  editor->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  editor->OnDragDrop = [&](TObject*, TObject* source, Integer x, Integer y) {
    log.push_back("drop " + std::to_string(source == editor.get()) + " " + std::to_string(x) +
                  "," + std::to_string(y));
  };
  editor->OnEndDrag = [&](TObject*, TObject* target, Integer x, Integer y) {
    log.push_back("enddrag " + std::to_string(target == nullptr) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  };
  ASSERT_TRUE(PostEditorEvent(editor.get(), std::make_unique<TControlDbl>("word", 3)));
  PostEditorEvent(editor.get(), std::make_unique<TURL>(17));
  PostEditorEvent(editor.get(),
                  std::make_unique<TSelfMouseUDMessage>(kxpeItemMouse, 5, 6, 2, ssShift, mbRight));
  PostEditorEvent(editor.get(), std::make_unique<TControlClick>(kxpeClick));
  PostEditorEvent(editor.get(), std::make_unique<TControlClick>(kxpeDblClickCtl));
  PostEditorEvent(editor.get(), std::make_unique<TCusDragD>(kxpeDragDrop, 8, 9, editor.get()));
  PostEditorEvent(editor.get(), std::make_unique<TInformationE>(kxpeNone));
  PostEditorEvent(editor.get(), std::make_unique<TInformationE>(42));
  PostEditorEvent(editor.get(), std::make_unique<TCusDragD>(kxpeEndDrag, 1, 2, nullptr));
  EXPECT_TRUE(log.empty());  // nothing runs before the loop delivers
  while (DeliverPostedMessage()) {
  }
  // Kind 5 runs the editor's whole double click: its event, then the document's word handling.
  EXPECT_EQ(log, (std::vector<std::string>{"dbl word 3", "jump 17", "mouse 1 1 5,6 2", "click",
                                           "dblclick", "dbl  0", "drop 1 8,9", "enddrag 1 1,2"}));
  // An editor without a window takes no records (and frees them).
  auto headless = std::make_unique<TCusPageWeaver>(nullptr);
  EXPECT_FALSE(PostEditorEvent(headless.get(), std::make_unique<TURL>(1)));
}

TEST_F(EditMessagesTest, CopyGoesToTheCellEditorWhenOneIsOpen) {
  auto outer = NewEditor<TCopyCounter>();
  auto inner = NewEditor<TCopyCounter>();
  TCellLikeValue cell(inner.get());
  outer->Perform(WM_COPY);
  EXPECT_EQ(outer->Copies, 1);
  cell.Editor = inner.get();
  outer->SetActiveInplaceValue(&cell);
  EXPECT_EQ(outer->GetInplaceEditor(), inner.get());
  outer->Perform(WM_COPY);
  EXPECT_EQ(inner->Copies, 0);  // posted: after the current message
  while (DeliverPostedMessage()) {
  }
  EXPECT_EQ(inner->Copies, 1);
  EXPECT_EQ(outer->Copies, 1);
  // Ctrl+C asks the same way; with Alt it does not.
  outer->SetActiveInplaceValue(nullptr);
  EXPECT_EQ(outer->GetInplaceEditor(), nullptr);
  SetKeyboardShift(ssCtrl);
  outer->DeliverMessage(WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(outer->Copies, 2);
  SetKeyboardShift(ssCtrl | ssAlt);
  outer->DeliverMessage(WM_KEYDOWN, 'C', 0);
  EXPECT_EQ(outer->Copies, 2);
  SetKeyboardShift(0);
}

TEST_F(EditMessagesTest, TheContextMenuShowsAtTheRightButtonRelease) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  editor->SetParent(&form);
  TPopupMenu own(nullptr), parentMenu(nullptr);
  std::vector<std::string> shown;
  own.OnPopup = [&](TObject*) { shown.push_back("own"); };
  parentMenu.OnPopup = [&](TObject*) { shown.push_back("parent"); };
  form.PopupMenu = &parentMenu;
  AddText(*editor->GetValue(), "text");
  editor->FormatTail();
  auto rightClick = [&](Integer x, Integer y) {
    editor->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(Word(x), Word(y)));
    editor->DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(Word(x), Word(y)));
  };
  rightClick(20, 10);
  EXPECT_EQ(shown, std::vector<std::string>{"parent"});
  EXPECT_EQ(parentMenu.PopupComponent, editor.get());
  editor->PopupMenu = &own;
  rightClick(20, 10);
  EXPECT_EQ(shown, (std::vector<std::string>{"parent", "own"}));
  EXPECT_EQ(own.PopupComponent, editor.get());
  // The host's context-popup handling may take the request.
  TPoint seen{-5, -5};
  editor->OnContextPopup = [&](TObject*, TPoint p, bool& handled) {
    seen = p;
    handled = true;
  };
  rightClick(30, 12);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(seen.X, 30);
  EXPECT_EQ(seen.Y, 12);
  editor->OnContextPopup = nullptr;
  // AutoPopup off: nothing.
  own.AutoPopup = false;
  rightClick(20, 10);
  EXPECT_EQ(shown.size(), 2u);
  own.AutoPopup = true;
  // A keyboard request goes to the framework: the menu shows once.
  editor->Perform(WM_CONTEXTMENU, 0, -1);
  EXPECT_EQ(shown.size(), 3u);
  // A mouse request over an embedded control with another menu is the framework's; over the
  // document it is ignored (the release showed the menu already).
  TButton child(nullptr);
  child.SetParent(editor.get());
  child.SetBounds(100, 50, 40, 20);
  TPoint inChild = editor->ClientToScreen(Point(110, 55));
  TPoint onText = editor->ClientToScreen(Point(20, 10));
  editor->Perform(WM_CONTEXTMENU, 0, MakeLParam(Word(onText.X), Word(onText.Y)));
  EXPECT_EQ(shown.size(), 3u);
  editor->Perform(WM_CONTEXTMENU, 0, MakeLParam(Word(inChild.X), Word(inChild.Y)));
  EXPECT_EQ(shown.size(), 4u);
  child.SetParent(nullptr);
  editor->SetParent(nullptr);
}

}  // namespace
}  // namespace kx
