// An editor on a form with a style sheet made for editing tests, and a picture language for its
// documents: "ab/cd" two paragraphs, "|" a new item on the same line, "\" a line break inside the
// paragraph; "{1}" before an item gives it text style 1, "<2>" paragraph style 2; "[pic]" a 20 x 10
// picture, "[hr]" a horizontal rule, "[tab]" a tab, "[L1.0]" a list marker of list style 1 at
// level 0. Doc() renders the document back in the same language, so cases read as before and
// after pictures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorOnForm.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "editor/value/DocValue.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "support/MarkerTexts.h"
#include "tables/InForm.h"

namespace kx::test {

class EditingTest;

// One case of a table: (document, selection or caret, command) -> (document, caret, undo kind,
// beep). A caret of nullptr is not checked.
struct TEditCase {
  const char* Name;
  const char* Doc;
  Integer Si, So, Ei, Eo;  // a selection, or the caret at (Si, So) when Ei < 0
  std::function<void(EditingTest&)> Command;
  const char* After;
  const char* Caret;
  Byte UndoKind;  // 0: nothing to undo
  bool Beep;
};

class EditingTest : public EditorOnFormTest {
 public:
  // Text styles: 0 plain, 1 bold, 2 protected inside (doTexting), 3 Unicode, 4 may not be
  // inserted beside (doInsSegment). Paragraph styles: 0, 1 plain, 2 read-only. List styles:
  // 0 a bullet, 1 numbered with three levels.
  static void PrepareSheet(TFormat& s) {
    auto addText = [&](auto change) {
      TFontEx* f = s.kxTextFormats.Add();
      f->Assign(s.kxTextFormats.GetItem(0));
      change(*f);
    };
    addText([](TFontEx& f) { f.DocuFormat = fsBold; });
    addText([](TFontEx& f) { f.Protection = doTexting; });
    addText([](TFontEx& f) { f.Unicode = true; });
    addText([](TFontEx& f) { f.Protection = doInsSegment; });
    s.kxSegFormats.Add()->kxDocOptions = saNoE;
    s.kxListFormats.Add()->Levels()->Add();
    TCusDataList* numbered = s.kxListFormats.Add();
    for (Integer i = 0; i < 3; ++i) {
      TNodeLevel* level = numbered->Levels()->Add();
      level->ListType = rtOne;
      level->FormatString = "%0:s.";
    }
  }
  void SetUp() override {
    beeps = &InstallRecordingServices().Beep.Beeps;
    SetUpForm(400, 300, &PrepareSheet);
    editor->SetFocus();
  }
  // The editor gets a new style sheet made as at the start.
  void FreshSheet() {
    auto s = std::make_unique<TFormat>(nullptr);
    s->kxTextFormats.GetItem(0)->Unicode = false;
    PrepareSheet(*s);
    editor->SetStyle(s.get());
    sheet = std::move(s);
  }
  TDocValue* V() { return editor->GetDocValue(); }
  TCusPageWeaver* Ed() { return editor; }

  void Build(const std::string& spec) {
    editor->ClearDocument();
    size_t i = 0;
    char sep = '/';
    while (i <= spec.size()) {
      Integer style = 0, para = 0;
      while (i < spec.size() && (spec[i] == '{' || spec[i] == '<')) {
        const char close = spec[i] == '{' ? '}' : '>';
        const size_t e = spec.find(close, i);
        (spec[i] == '{' ? style : para) = std::stoi(spec.substr(i + 1, e - i - 1));
        i = e + 1;
      }
      size_t j = i;
      while (j < spec.size() && spec[j] != '/' && spec[j] != '|' && spec[j] != '\\') ++j;
      const std::string body = spec.substr(i, j - i);
      TCusDocElement* item = nullptr;
      AnsiString text;
      if (body == "[pic]") {
        item = TKxPictureEle::New(0, std::make_unique<TBitmap>(20, 10), V());
      } else if (body == "[hr]") {
        item = CreateDocItem(kxsBreak, V());
      } else if (body == "[tab]") {
        item = CreateDocItem(kxsTab, V());
      } else if (body.rfind("[L", 0) == 0) {
        auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, V()));
        m->Init(V(), false, 1, std::stoi(body.substr(body.find('.') + 1)),
                std::stoi(body.substr(2)));
        item = m;
      } else {
        item = CreateDocItem(style, V());
        if (style == 3) {
          item->ItemOptions |= kxioUnicode;
          text = WideToRawString(Utf8ToWide(body));
        } else {
          text = Utf8ToAnsi(body);
        }
      }
      if (sep == '/')
        item->ParaNo = para;
      else if (sep == '|')
        item->ParaNo = -1;
      else {
        item->ParaNo = para;
        item->SetLineBreakBefore(true);
      }
      V()->AddItem(text, item);
      V()->AddMarkerToList(V()->ItemCount() - 1);
      if (j >= spec.size()) break;
      sep = spec[j];
      i = j + 1;
    }
    editor->FormatTail();
    V()->UndoList->Clear();
    V()->RedoList->Clear();
    V()->RecordingMode = 0;  // what a test does to the document now is not recorded
    beeps->clear();
  }

  // A 2 x 2 table named "t" inserted as item At, the document laid out again; the table.
  TInForm* InsertTableItem(Integer at) {
    auto* table = TInForm::CreateSized(2, 2, V(), "t");
    table->ParaNo = 0;
    AnsiString name = "t";
    bool full = false;
    V()->InsertItem(at, name, full, false, table);
    V()->FormatAll(nullptr);
    return table;
  }

  std::string Item(Integer i) {
    TCusDocElement* it = V()->GetItem(i);
    std::string s;
    if (it->StartsParagraph() && it->ParaNo != 0) s += "<" + std::to_string(it->ParaNo) + ">";
    switch (it->StyleNo) {
      case kxsPicture: return s + "[pic]";
      case kxsBreak: return s + "[hr]";
      case kxsTab: return s + "[tab]";
      case kxsListMarker: {
        auto* m = static_cast<TFlager*>(it);
        return s + "[L" + std::to_string(m->ListNo) + "." + std::to_string(m->Level) + "]";
      }
      default: break;
    }
    if (it->StyleNo < 0) return s + "[" + std::to_string(it->StyleNo) + "]";
    if (it->StyleNo != 0) s += "{" + std::to_string(it->StyleNo) + "}";
    return s +
           (it->IsUnicode() ? WideToUtf8(V()->GetItemTextW(i)) : AnsiToUtf8(V()->GetItemText(i)));
  }
  std::string Doc() {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i) {
      TCusDocElement* it = V()->GetItem(i);
      if (i > 0) s += it->GetContinuesPrev() ? "|" : it->GetLineBreakBefore() ? "\\" : "/";
      s += Item(i);
    }
    return s;
  }
  std::string Caret() {
    return std::to_string(V()->GetCurItemNo()) + "," + std::to_string(V()->GetCurItemOffset());
  }
  void Caret(Integer item, Integer offset) { V()->SetCaretAtItem(item, offset, false); }
  // A key as the person presses it, with the Shift and Ctrl state held meanwhile.
  void Key(Word vk, TShiftState shift = 0) {
    SetKeyboardShift(shift);
    editor->DeliverMessage(WM_KEYDOWN, vk, 0);
    editor->DeliverMessage(WM_KEYUP, vk, 0);
    SetKeyboardShift(0);
  }
  // The selected text in UTF-8.
  std::string Selected() {
    AnsiString raw;
    V()->GetSelectedText(true, raw);
    return WideToUtf8(RawToWideString(raw));
  }
  void Select(Integer si, Integer so, Integer ei, Integer eo) {
    V()->SetSelectionBounds(si, so, ei, eo);
  }
  // Every draw line shows an existing item, and the lines show every item in order: no stale
  // layout after an edit.
  void ExpectLayoutCurrent() {
    Integer next = 0;
    for (Integer l = 0; l < V()->Lines.Count(); ++l) {
      const Integer item = V()->Lines[l]->ItemNo;
      ASSERT_LT(item, V()->ItemCount()) << "line " << l;
      ASSERT_TRUE(item == next || item == next - 1) << "line " << l << " shows item " << item;
      next = item + 1;
    }
    EXPECT_EQ(next, V()->ItemCount());
  }
  // Undo gives Before back, redo After, both laid out.
  void ExpectUndoRedo(const std::string& before, const std::string& after) {
    editor->Undo();
    EXPECT_EQ(Doc(), before) << "undone";
    ExpectLayoutCurrent();
    editor->Redo();
    EXPECT_EQ(Doc(), after) << "redone";
    ExpectLayoutCurrent();
  }

  // Runs each case on its document; a changed document is undone and redone.
  void RunCases(const std::vector<TEditCase>& cases) {
    for (const TEditCase& c : cases) {
      SCOPED_TRACE(c.Name);
      Build(c.Doc);
      if (c.Ei < 0)
        Caret(c.Si, c.So);
      else
        Select(c.Si, c.So, c.Ei, c.Eo);
      c.Command(*this);
      EXPECT_EQ(Doc(), c.After);
      if (c.Caret) { EXPECT_EQ(Caret(), c.Caret); }
      EXPECT_EQ(editor->GetUndoKind(), c.UndoKind);
      // Every command lowers the undo group it raised, on every path: a group left raised would
      // take the later edits into this step.
      EXPECT_EQ(V()->UndoList->GroupDepth, 0);
      EXPECT_EQ(!beeps->empty(), c.Beep);
      ExpectLayoutCurrent();
      if (c.UndoKind && c.After != std::string(c.Doc)) ExpectUndoRedo(c.Doc, c.After);
    }
  }

  // The number texts of the list markers (table cells included) of the document stored in the
  // native form and opened again in an editor of its own.
  std::vector<std::string> MarkerTextsReadAgain() {
    TFormat otherSheet(nullptr);
    otherSheet.kxTextFormats.GetItem(0)->Unicode = false;
    PrepareSheet(otherSheet);
    auto* other = new TCusPageWeaver(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 30, 400, 300);
    other->SetStyle(&otherSheet);
    other->LoadFromString(editor->SaveToString());
    std::vector<std::string> texts = MarkerTexts(*other->GetValue());
    delete other;
    return texts;
  }

  std::vector<Cardinal>* beeps = nullptr;
};

}  // namespace kx::test
