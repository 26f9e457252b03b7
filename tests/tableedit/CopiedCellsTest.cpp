// Copying a block of table cells: the clipboard gets the cells' texts (each followed by a TAB,
// each row ended by CR LF) and no document; such a copy is not pasted into a single cell, while
// text copied inside one cell is. A copied whole table is not pasted into a cell, nor is RTF of
// another program that holds a table, pasted or dropped. Cutting a block
// copies it and empties the cells that may be emptied; a block of which none may be refuses.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CellEditorFixture.h"
#include "core/Similarity.h"
#include "document/settings/SizeNames.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"

namespace kx {
namespace {

class CopiedCellsTest : public test::CellEditorTest {
 public:
  using test::CellEditorTest::editor;
  using test::CellEditorTest::Key;
  using test::CellEditorTest::table;
  using test::CellEditorTest::CellCentre;
  void SetUp() override {
    TRecordingServices& services = InstallRecordingServices();
    clip = &services.Clipboard.Content;
    beeps = &services.Beep.Beeps;
    test::CellEditorTest::SetUp();
    RegisterKxClipboardFormats();
    editor->Options |= kxoCopyText | kxoCopyRaf | kxoCopyRtf;
    editor->OnPasteError = [this](TCusPageWeaver*, const AnsiString& message) { errors.push_back(message); };
  }
  std::map<Word, std::string>* clip = nullptr;
  std::vector<Cardinal>* beeps = nullptr;
  std::vector<std::string> errors;
};

TEST_F(CopiedCellsTest, ABlockGoesAsItsTextAndIsNotPastedIntoOneCell) {
  table->SelectCells(1, 0, 1, 1);  // rows 1-2, columns 0-1
  editor->CopyDef();
  EXPECT_FALSE(clip->count(CF_RAF) || clip->count(CF_RTF)) << "a block goes as text only";
  ASSERT_TRUE(clip->count(CF_TEXT));
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "a\tb\t\r\nd\te\t\r\n");
  EXPECT_FALSE(SharedSettings().CopyingCellBlock) << "cleared after the copy";

  ASSERT_TRUE(editor->EnterTableCell(table, 1, 2));
  const std::string before = Cells();
  editor->Paste();
  EXPECT_EQ(errors, std::vector<std::string>{"can not paste a form in a cell"});
  EXPECT_EQ(Cells(), before);

  // Text copied inside the edited cell goes into another cell.
  errors.clear();
  TCusPageWeaver* cellEditor = editor->GetInnermostEditor();
  cellEditor->SelectAll();
  cellEditor->CopyDef();
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "c");
  ASSERT_TRUE(editor->EnterTableCell(table, 2, 2));
  editor->Paste();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,cf");
}

// Whether a paste into a cell is refused is read from what the clipboard holds at the paste:
// once another program has put its text there, the earlier copy of a block of cells, or of a
// whole contract holding a table, no longer refuses it.
TEST_F(CopiedCellsTest, TextAnotherProgramPutAfterACopiedTablePastesIntoACell) {
  const std::function<void()> copies[] = {
      [&] {
        table->SelectCells(1, 0, 1, 1);
        editor->CopyDef();
      },
      [&] {
        editor->SelectAll();
        editor->CopyDef();
      },
  };
  for (size_t i = 0; i < std::size(copies); ++i) {
    SCOPED_TRACE(i == 0 ? "a block of cells" : "the whole contract");
    editor->FreeInplaceEditor();
    copies[i]();
    ASSERT_TRUE(editor->EnterTableCell(table, 1, 2));
    errors.clear();
    editor->Paste();
    EXPECT_EQ(errors, std::vector<std::string>{"can not paste a form in a cell"}) << "the copy itself";
    const std::string text = i == 0 ? "xyz" : "uvw";
    *clip = {{CF_TEXT, text + '\0'}};
    errors.clear();
    editor->Paste();
    EXPECT_TRUE(errors.empty());
    EXPECT_NE(Cells().find(text), std::string::npos) << Cells();
  }
}

// Other programs get every letter of a copied block: cells holding text that the code page
// lacks (in a Unicode style, as text from outside is kept) reach the Unicode text whole.
TEST_F(CopiedCellsTest, ABlockKeepsEveryLetterInItsUnicodeText) {
  TFontEx like(nullptr);
  like.Assign(V()->GetStyle()->kxTextFormats.GetItem(0));
  like.Unicode = true;
  const Integer unicode = V()->GetStyle()->kxTextFormats.FindOrAdd(0, like);
  const std::u16string texts[] = {u"Stra\u00dfe \u00ab net \u00bb", u"\ud55c\uad6d \U0001F389"};
  for (Integer c = 0; c < 2; ++c) {
    TInFormCell* cell = table->GetCell(1, c);
    cell->Clear();
    cell->AddTextW(texts[c], unicode, TkxTag(), 0);
  }
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  editor->Options |= kxoCopyUnicode;
  table->SelectCells(1, 0, 1, 1);
  editor->CopyDef();
  ASSERT_TRUE(clip->count(CF_UNICODETEXT));
  EXPECT_EQ(Clipboard().GetAsWideText(), texts[0] + u"\t" + texts[1] + u"\t\r\nd\te\t\r\n");
}

// A selection that holds a whole table is not pasted into a cell either, with or without text
// around the table, nor is a copied block that carries a table; text alone from the same
// document still is.
TEST_F(CopiedCellsTest, AWholeTableIsNotPastedIntoOneCell) {
  struct TCase {
    const char* Name;
    Integer StartItem, StartOffset, EndItem, EndOffset;
    bool Refused;
  } cases[] = {
      {"the table alone", 1, 0, 1, 1, true},
      {"text, table and text", 0, 3, 2, 3, true},
      // A selection that ends right before the table holds none of it (as deleting it leaves
      // the table): its text goes into the cell.
      {"text before the table, up to it", 0, 1, 1, 0, false},
      {"text before the table", 0, 1, 0, 4, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    errors.clear();
    editor->FreeInplaceEditor();
    V()->SetSelectionBounds(c.StartItem, c.StartOffset, c.EndItem, c.EndOffset);
    editor->CopyDef();
    ASSERT_TRUE(clip->count(CF_RAF));
    ASSERT_TRUE(editor->EnterTableCell(table, 2, 1));
    const std::string before = Cells();
    editor->Paste();
    if (c.Refused) {
      EXPECT_EQ(errors, std::vector<std::string>{"can not paste a form in a cell"});
      EXPECT_EQ(Cells(), before);
      EXPECT_EQ(editor->GetInnermostEditor()->GetDocValue()->ItemCount(), 1);
    } else {
      EXPECT_TRUE(errors.empty());
      EXPECT_NE(Cells(), before);
      TDocValue* cell = editor->GetInnermostEditor()->GetDocValue();
      for (Integer i = 0; i < cell->ItemCount(); ++i) EXPECT_NE(cell->GetItemStyle(i), kxsTable);
    }
  }
}

// A table copied and pasted through the native stream keeps its cells' parameters and hints whole.
TEST_F(CopiedCellsTest, ACopiedTableKeepsItsCellParametersWhole) {
  table->GetCell(1, 0)->CellType = ctCombo;
  table->GetCell(1, 0)->Param = WholeTextFromUtf8("𠀀公司\r\n乙方");
  table->GetCell(1, 1)->Hint = WholeTextFromUtf8("提示😀");
  table->GetCell(2, 0)->Param = WholeTextFromUtf8("甲方");
  editor->FreeInplaceEditor();
  V()->SetSelectionBounds(1, 0, 1, 1);
  editor->CopyDef();
  ASSERT_TRUE(clip->count(CF_RAF));
  V()->SetSelectionBounds(2, 6, 2, 6);
  editor->Paste();
  TInForm* pasted = nullptr;
  for (Integer i = 0; i < V()->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(V()->GetItem(i)); t && t != table) pasted = t;
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->GetCell(1, 0)->CellType, ctCombo);
  EXPECT_EQ(WholeTextToUtf8(pasted->GetCell(1, 0)->Param), "𠀀公司\r\n乙方");
  EXPECT_EQ(WholeTextToUtf8(pasted->GetCell(1, 1)->Hint), "提示😀");
  EXPECT_EQ(pasted->GetCell(2, 0)->Param, Utf8ToAnsi("甲方"));
}

// A block selected with the mouse keeps the cell it started in open for editing: the block is
// still what is copied, also from the cell's editor.
TEST_F(CopiedCellsTest, ABlockIsCopiedWhileItsFirstCellIsEdited) {
  ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
  table->SelectCells(1, 1, 1, 0);  // row 1, columns 1-2
  editor->GetInnermostEditor()->CopyDef();
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "b\tc\t\r\n");
  clip->clear();
  editor->CopyDef();
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "b\tc\t\r\n");
}

// Text selected in the cell being edited is what the window's copy and cut (its menu, its tool
// buttons, Ctrl+X) take, though they are the commands of the editor around the table: the copy
// holds the selected letters, and the cut takes them out of the cell, as one undo step.
TEST_F(CopiedCellsTest, TheWindowsCutAndCopyTakeTheTextSelectedInTheEditedCell) {
  ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
  TCusPageWeaver* cell = editor->GetInnermostEditor();
  ASSERT_NE(cell, editor);
  cell->SelectAll();
  editor->CopyDef();
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "b");
  clip->clear();
  editor->CutToClipboard();
  EXPECT_EQ(Clipboard().GetAsAnsiText(), "b");
  EXPECT_TRUE(beeps->empty());
  EXPECT_EQ(Cells(), "0,1,2|a,,c|d,e,f");
  editor->Undo();
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
}

// Nothing is pasted over a block of cells, whatever the clipboard holds, and the person is told
// why, as for a table pasted into one cell: with the block alone and while the cell it started in
// is edited.
TEST_F(CopiedCellsTest, APasteOverABlockSaysWhyNothingCameIn) {
  TBitmap picture(2, 2);
  const std::string dib = picture.SaveToBytes().substr(14);
  const std::map<Word, std::string> clipboards[] = {
      {{Word(CF_TEXT), std::string("text")}},
      {{CF_RTF, "{\\rtf1\\ansi\\trowd\\cellx1000\\pard\\intbl x\\cell\\row\\pard\\par}"}},
      {{CF_RTF, "{\\rtf1\\ansi rich\\par}"}},
      {{Word(CF_DIB), dib}},
  };
  for (bool edited : {false, true}) {
    for (const auto& content : clipboards) {
      SCOPED_TRACE(std::string(edited ? "first cell edited, " : "block alone, ") + content.begin()->second);
      editor->FreeInplaceEditor();
      if (edited) {
        ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
      }
      table->SelectCells(1, 1, 1, 0);  // row 1, columns 1-2
      *clip = content;
      errors.clear();
      const std::string before = Cells();
      editor->Paste();
      EXPECT_EQ(errors, std::vector<std::string>{"can not paste over selected cells"});
      EXPECT_EQ(Cells(), before);
    }
  }
}

// Cut, Delete and the editor's delete command over a block selected with the mouse: a read-only
// cell keeps its text while the others are emptied, as one undo step; when no cell of the block
// may be emptied (all read-only, or content that may not be deleted) nothing changes and the
// editor beeps. A cut copies the block first, refused or not.
TEST_F(CopiedCellsTest, CuttingABlockEmptiesWhatMayBeEmptiedOrRefuses) {
  const struct {
    const char* Name;
    std::function<void(CopiedCellsTest&)> Prepare;
    std::function<void(CopiedCellsTest&)> Command;
    const char* After;
  } cases[] = {
      {"cut, one cell read-only", [](CopiedCellsTest& t) { t.table->GetCell(2, 1)->SetReadOnly(true); },
       [](CopiedCellsTest& t) { t.editor->CutToClipboard(); }, "0,1,2|,,c|,e,f"},
      {"cut, every cell read-only",
       [](CopiedCellsTest& t) {
         for (Integer r : {1, 2})
           for (Integer c : {0, 1}) t.table->GetCell(r, c)->SetReadOnly(true);
       },
       [](CopiedCellsTest& t) { t.editor->CutToClipboard(); }, "0,1,2|a,b,c|d,e,f"},
      {"cut, a cell whose text may not be deleted",
       [](CopiedCellsTest& t) {
         TFontEx* f = t.editor->GetStyle()->kxTextFormats.Add();
         f->Protection = doKillDelete;
         t.table->GetCell(1, 1)->GetItem(0)->StyleNo = t.editor->GetStyle()->kxTextFormats.Count() - 1;
       },
       [](CopiedCellsTest& t) { t.editor->CutToClipboard(); }, "0,1,2|a,b,c|d,e,f"},
      {"Delete, every cell read-only",
       [](CopiedCellsTest& t) {
         for (Integer r : {1, 2})
           for (Integer c : {0, 1}) t.table->GetCell(r, c)->SetReadOnly(true);
       },
       [](CopiedCellsTest& t) { t.Key(VK_DELETE); }, "0,1,2|a,b,c|d,e,f"},
      {"the delete command, one cell read-only",
       [](CopiedCellsTest& t) { t.table->GetCell(1, 0)->SetReadOnly(true); },
       [](CopiedCellsTest& t) { t.editor->DeleteSelection(); }, "0,1,2|a,,c|,,f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    editor->FreeInplaceEditor();
    editor->ClearDocument();
    Build();
    c.Prepare(*this);
    const std::string original = Stream();
    SelectBlock(1, 0, 2, 1);
    clip->clear();
    beeps->clear();
    c.Command(*this);
    EXPECT_EQ(Cells(), c.After);
    const bool refused = std::string(c.After) == "0,1,2|a,b,c|d,e,f";
    EXPECT_EQ(!beeps->empty(), refused);
    if (std::string(c.Name).rfind("cut", 0) == 0) {
      EXPECT_EQ(Clipboard().GetAsAnsiText(), "a\tb\t\r\nd\te\t\r\n");
    }
    if (refused) {
      EXPECT_EQ(Stream(), original);
      continue;
    }
    UndoOnce();
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
    EXPECT_EQ(Stream(), original);
  }
}

// RTF from another program that holds a table (a table copied in LibreOffice Writer) is refused
// in a cell, pasted or dropped, as data or as a file: the table would stand nested in the cell,
// where it widens the outer table past the margin and does not print. The reason is told and the
// contract stays as it was; the same program's RTF without a table still goes into the cell.
TEST_F(CopiedCellsTest, OutsideRtfWithATableIsRefusedInOneCell) {
  const std::string dir = std::string(KX_TEST_DATA) + "/rtf/";
  const std::string withTable = dir + "libreoffice-table.rtf", text = dir + "libreoffice-text.rtf";
  auto drop = [&](const std::string& file, bool asFile) {
    TDataObject data;
    if (asFile) data.Files = {file};
    else data.Data = {{CF_RTF, ReadFileBytes(file)}, {CF_TEXT, std::string("plain\0", 6)}};
    // A cell editor that takes RTF and files (by default it takes their text only).
    Cell()->DropFormats |= 0x02 | 0x100;
    return ScriptDrop(*Cell(), data, 0, {TPoint{3, 3}}, DROPEFFECT_COPY);
  };
  auto cellText = [&] {
    std::u16string t;
    for (Integer i = 0; i < Cell()->GetDocValue()->ItemCount(); ++i)
      t += Cell()->GetDocValue()->GetItemTextW(i);
    return WideToUtf8(t);
  };
  const struct {
    const char* Name;
    const char* Message;
    std::function<void(const std::string& file)> Put;
  } ways[] = {
      {"paste", "can not paste a form in a cell",
       [&](const std::string& file) {
         *clip = {{CF_RTF, ReadFileBytes(file)}, {CF_TEXT, "plain"}};
         editor->Paste();
       }},
      {"drop", "can not drop a form in a cell",
       [&](const std::string& file) { EXPECT_EQ(drop(file, false) != DROPEFFECT_NONE, file == text); }},
      {"dropped file", "can not drop a form in a cell",
       [&](const std::string& file) { EXPECT_EQ(drop(file, true) != DROPEFFECT_NONE, file == text); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.Name);
    editor->FreeInplaceEditor();
    editor->ClearDocument();
    Build();
    ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
    const std::string stream = Stream();
    errors.clear();
    w.Put(withTable);
    Pump();
    EXPECT_EQ(errors, std::vector<std::string>{w.Message});
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
    EXPECT_EQ(Stream(), stream);
    EXPECT_EQ(V()->UndoList->Count(), 0);
    EXPECT_FALSE(editor->GetModified());
    ASSERT_NE(Cell(), nullptr) << "the cell stays open";

    w.Put(text);
    Pump();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_NE(cellText().find("Plain bold 文字"), std::string::npos) << cellText();
    for (Integer i = 0; i < Cell()->GetDocValue()->ItemCount(); ++i)
      EXPECT_NE(Cell()->GetDocValue()->GetItemStyle(i), kxsTable);
  }
  // Files dropped together: the one with a table is left out and said once, the other goes in.
  {
    SCOPED_TRACE("dropped files, one with a table");
    editor->FreeInplaceEditor();
    editor->ClearDocument();
    Build();
    ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
    errors.clear();
    TDataObject data;
    data.Files = {withTable, text, withTable};
    Cell()->DropFormats |= 0x02 | 0x100;
    EXPECT_EQ(ScriptDrop(*Cell(), data, 0, {TPoint{3, 3}}, DROPEFFECT_COPY), DROPEFFECT_COPY);
    Pump();
    EXPECT_EQ(errors, std::vector<std::string>{"can not drop a form in a cell"});
    EXPECT_NE(cellText().find("Plain bold 文字"), std::string::npos) << cellText();
    for (Integer i = 0; i < Cell()->GetDocValue()->ItemCount(); ++i)
      EXPECT_NE(Cell()->GetDocValue()->GetItemStyle(i), kxsTable);
    EXPECT_EQ(editor->GetTableCount(), 1);
  }
  // A cell editor that takes only text (as it does unless told otherwise): the same RTF with the
  // text beside it is refused as well, and the text alone still goes in.
  for (const bool withTable : {true, false}) {
    SCOPED_TRACE(withTable ? "a cell that takes text, RTF with a table" : "a cell that takes text, text alone");
    editor->FreeInplaceEditor();
    editor->ClearDocument();
    Build();
    ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
    const std::string stream = Stream();
    errors.clear();
    TDataObject data;
    data.Data = {{CF_TEXT, std::string("plain\0", 6)}};
    if (withTable) data.Data[CF_RTF] = ReadFileBytes(dir + "libreoffice-table.rtf");
    const Integer effect = ScriptDrop(*Cell(), data, 0, {TPoint{3, 3}}, DROPEFFECT_COPY);
    Pump();
    EXPECT_EQ(effect != DROPEFFECT_NONE, !withTable);
    EXPECT_EQ(errors, withTable ? std::vector<std::string>{"can not drop a form in a cell"} : std::vector<std::string>{});
    if (withTable) {
      EXPECT_EQ(Stream(), stream);
    } else {
      EXPECT_NE(cellText().find("plain"), std::string::npos) << cellText();
    }
  }
  // The contract's own table dragged onto a cell being edited (the cell editor takes the native
  // block) is refused the same way.
  editor->FreeInplaceEditor();
  editor->ClearDocument();
  Build();
  V()->SetSelectionBounds(0, 3, 2, 3);
  Integer effects = 0;
  const TDataObject dragged = *V()->GetDragSource(effects);
  V()->ReleaseDragSource(false);
  ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
  const std::string stream = Stream();
  errors.clear();
  EXPECT_EQ(ScriptDrop(*Cell(), dragged, 0, {TPoint{3, 3}}, DROPEFFECT_COPY), DROPEFFECT_NONE);
  EXPECT_EQ(errors, std::vector<std::string>{"can not drop a form in a cell"});
  EXPECT_EQ(Stream(), stream);
}

}  // namespace
}  // namespace kx
