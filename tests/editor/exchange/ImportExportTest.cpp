// The editor's import and export commands: RTF and foreign documents through the text converter
// (chosen by extension, run in a private folder with a time limit, its output checked block by
// block), the import normalisation on the imported part only, text files, and the HTML, text,
// RTF and BMP exports that leave the tables as they were. Foreign documents and our RTF are
// checked against LibreOffice, our BMP against the desktop's image loader.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/EditorOnForm.h"
#include "support/Gbk.h"
#include "support/LargePictures.h"
#include "support/Office.h"
#include "support/OfficeCorpus.h"
#include "core/TextRoutines.h"
#include "support/Paragraphs.h"
#include "support/Photos.h"
#include "support/TempDir.h"
#include "support/ZipFile.h"
#include "document/model/DocItem.h"
#include "document/model/LinkHint.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/output/HtmlOutput.h"
#include "editor/exchange/Converter.h"
#include "editor/value/DocValue.h"
#include "formats/DocumentWriters.h"
#include "formats/html/HtmlWriter.h"
#include "formats/rtf/RtfReader.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Zip.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

using test::Gbk;
std::string Utf8(const AnsiString& gbk) { return AnsiToUtf8(gbk, 936); }

// RTF text: the UTF-8 text in code page 936 with every byte above 127 escaped.
std::string RtfText(const std::string& utf8) {
  std::string out;
  char buf[8];
  for (char c : Gbk(utf8)) {
    if (Byte(c) < 0x80) {
      out += c;
    } else {
      std::snprintf(buf, sizeof buf, "\\'%02x", Byte(c));
      out += buf;
    }
  }
  return out;
}

// A contract as another program writes it: a heading, a paragraph with a bottom border, a page
// break, a bullet, a 2 x 3 table and a closing paragraph.
std::string ForeignRtf() {
  return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fcharset134 SimSun;}}\n" +
         RtfText("\\pard 购房合同\\par\n") +
         RtfText("\\pard\\brdrb\\brdrs\\brdrw10 有边框的段落\\par\n") + "\\page\n" +
         RtfText("{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb *}}\\pard 付款方式\\par\n") +
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\n" + RtfText("\\pard\\intbl 项目\\cell 金额\\cell 备注\\cell\\row\n") +
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\n" + RtfText("\\pard\\intbl 房款\\cell 100\\cell 无\\cell\\row\n") +
         RtfText("\\pard 结束\\par}");
}

class ImportExportTest : public test::EditorOnFormTest {
 protected:
  void SetUp() override {
    SetUpForm(500, 300, [](TFormat& s) { s.kxTextFormats.GetItem(0)->Charset = 134; });
    InstallDocumentWriterHooks();
    SetOfficeConverterProgram("/usr/bin/soffice");
  }
  void TearDown() override {
    InstallProcessService(nullptr);
    SetOfficeConverterProgram("/usr/bin/soffice");
    EditorOnFormTest::TearDown();
  }

  void AddText(TkxCustomValue* doc, const std::string& utf8, Byte options = 0) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    item->ItemOptions = options;
    doc->AppendItem(Gbk(utf8), item);
  }
  TInForm* AddTable(TkxCustomValue* doc, Integer rows, Integer cols, const std::string& name) {
    TInForm* t = TInForm::CreateSized(rows, cols, doc, Gbk(name));
    doc->AppendItem(Gbk(name), t);
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TInFormCell* cell = t->GetCell(r, c);
        cell->Clear();
        AddText(cell, std::to_string(r) + "-" + std::to_string(c));
      }
    return t;
  }
  // The existing contract: a paragraph, one with a page break before it, and a table of its own
  // look and name.
  TInForm* ExistingContract() {
    AddText(Value(), "原有合同");
    AddText(Value(), "第二页", kxioPageBreakBefore);
    TInForm* t = AddTable(Value(), 2, 2, "form0");
    t->CellBorderWidth = 3;
    t->BorderColor = clRed;
    t->CellVSpacing = 2;
    AddText(Value(), "原有结尾");
    editor->Reformat();
    return t;
  }
  std::string Stream() {
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }
  std::string Text() {
    std::string s;
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      if (Value()->IsTextItem(i)) s += Utf8(WideToAnsi(Value()->GetItemTextW(i), 936)) + "|";
    return s;
  }
  // Each item as it shows: its kind, text, font, size and paragraph alignment (style numbers
  // aside: an import adds its styles to the sheet, and Undo leaves them there unused).
  std::vector<std::string> Looks() {
    std::vector<std::string> looks;
    for (Integer i = 0; i < editor->GetItemCount(); ++i) {
      TCusDocElement* item = Value()->GetItem(i);
      std::string look = std::to_string(Value()->GetItemStyle(i) < 0 ? Value()->GetItemStyle(i) : 0) + "|" +
                         std::to_string(item->ItemOptions) + "|" +
                         std::to_string(sheet->kxSegFormats.GetItem(item->ParaNo)->Alignment);
      if (Value()->IsTextItem(i)) {
        const TFontEx* font = sheet->kxTextFormats.GetItem(item->StyleNo);
        look += "|" + Utf8(WideToAnsi(Value()->GetItemTextW(i), 936)) + "|" + Utf8(font->FontName) + "|" +
                std::to_string(font->Size);
      }
      looks.push_back(look);
    }
    return looks;
  }
  std::vector<TInForm*> Tables() {
    std::vector<TInForm*> tables;
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(Value()->GetItem(i))) tables.push_back(t);
    return tables;
  }
  std::string TableName(TInForm* t) {
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      if (Value()->GetItem(i) == t) return Utf8(Value()->GetItemText(i));
    return "";
  }
  static std::string CellText(TInFormCell* cell) {
    std::string s;
    for (Integer i = 0; i < cell->ItemCount(); ++i)
      if (cell->IsTextItem(i)) s += Utf8(WideToAnsi(cell->GetItemTextW(i), 936));
    return s;
  }
  static std::string RowText(TInForm* t, Integer row) {
    std::string s;
    for (Integer c = 0; c < t->Rows->GetRow(row)->Count(); ++c)
      if (TInFormCell* cell = t->GetCell(row, c)) s += CellText(cell) + ",";
    return s;
  }
  // A program in the test folder that stands in for the converter.
  std::string FakeConverter(const TempDir& dir, const std::string& script) {
    const std::string path = dir / "fake-soffice";
    WriteAll(path, "#!/bin/sh\n" + script + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(ImportExportTest, AnRtfImportReplacesTheContractInTheShapeOfATemplate) {
  ExistingContract();
  TempDir dir;
  WriteAll(dir / "contract.rtf", ForeignRtf());
  ASSERT_TRUE(editor->OpenFile(dir / "contract.rtf", false)) << editor->LastFileError;
  const std::string text = Text();
  EXPECT_EQ(text.find("原有合同"), std::string::npos) << text;
  for (const char* part : {"购房合同", "有边框的段落", "付款方式", "结束"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  EXPECT_TRUE(editor->GetModified());
  // The replacement is one step: Undo brings the whole contract back, Redo the import (the undo
  // path of both is the subject of AReplacingImportUndoesAndRedoesAsOneStep).
  EXPECT_TRUE(editor->UndoEnabled());
  for (Integer i = 0; i < editor->GetItemCount(); ++i) {
    SCOPED_TRACE(i);
    TCusDocElement* item = Value()->GetItem(i);
    // No page breaks, no special items, no paragraph borders.
    EXPECT_FALSE(item->GetPageBreakBefore());
    const Integer kind = Value()->GetItemStyle(i);
    EXPECT_TRUE(kind >= 0 || kind == kxsTable || kind == kxsPicture) << kind;
    TBoderVisible* sides = sheet->kxSegFormats.GetItem(item->ParaNo)->GetBorder()->VisibleBorders();
    EXPECT_FALSE(sides->Top || sides->Left || sides->Right || sides->Bottom);
  }
  // The 2 x 3 table has become 3 x 3 with its column numbers in the new row 0, the plain look
  // and the name form0.
  ASSERT_EQ(Tables().size(), 1u);
  TInForm* t = Tables()[0];
  EXPECT_EQ(TableName(t), "form0");
  ASSERT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->ColCount(), 3);
  EXPECT_EQ(RowText(t, 0), "0,1,2,");
  EXPECT_EQ(RowText(t, 1), "项目,金额,备注,");
  EXPECT_EQ(RowText(t, 2), "房款,100,无,");
  EXPECT_EQ(t->GetCell(0, 1)->VAlign, vaCenter);
  const TFontEx* number = sheet->kxTextFormats.GetItem(t->GetCell(0, 1)->GetItem(0)->StyleNo);
  EXPECT_EQ(Utf8(number->FontName), "宋体");
  EXPECT_EQ(number->Size, 11);
  EXPECT_EQ(t->BorderColor, clNone);
  EXPECT_EQ(t->CellBorderWidth, 1);
  EXPECT_EQ(t->CellVSpacing, 0);
  EXPECT_EQ(t->Color, TColor(0xFFFFFF));
  EXPECT_GT(t->GetCell(1, 0)->InnerWidth, 0);
}

// On a fixed text width the tables are laid out alone for the cells' widths of the column
// numbers: the document comes out as from a whole layout (the same text width, reached through
// the minimum alone, takes that path).
TEST_F(ImportExportTest, NumberRowsOnAFixedTextWidthComeOutAsAfterAWholeLayout) {
  auto fill = [&](TCusPageWeaver& e, Integer maxWidth) {
    e.SetBounds(0, 0, 150, 120);  // narrower than the text: the client width never sets it
    e.MinTextWidth = 600;
    e.MaxTextWidth = maxWidth;
    TkxCustomValue* doc = e.GetValue();
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    AddText(doc, "开头");
    TInForm* spans = AddTable(doc, 3, 4, "form0");
    spans->MergeCellRange(1, 0, 1, 3, true);
    spans->MergeCellRange(2, 2, 1, 2, true);
    AddText(doc, words);
    TInForm* percent = AddTable(doc, 2, 3, "form1");
    percent->InnerWidth = -60;
    percent->GetCell(1, 1)->Clear();
    AddText(percent->GetCell(1, 1), words);
    AddText(doc, words);
    TInForm* fixed = AddTable(doc, 2, 2, "form2");
    fixed->GetCell(0, 0)->InnerWidth = 50;
    fixed->GetCell(1, 1)->InnerWidth = 120;
    AddText(doc, "结束");
    e.Reformat();
    e.AddTableNumberRows();
  };
  auto* whole = new TCusPageWeaver(form.get());
  whole->SetParent(form.get());
  whole->SetStyle(sheet.get());
  fill(*whole, 0);
  fill(*editor, 600);
  EXPECT_TRUE(Value()->LayOutItemsAlone([](Integer) { return false; }));
  EXPECT_FALSE(whole->GetValue()->LayOutItemsAlone([](Integer) { return false; }));
  // The fixed cells may take more than the minimum: both are laid out on the fixed width.
  whole->MaxTextWidth = 600;
  whole->Reformat();

  TRichEditValue* a = Value();
  TRichEditValue* b = whole->GetValue();
  ASSERT_EQ(a->ItemCount(), b->ItemCount());
  EXPECT_EQ(a->DocWidth, b->DocWidth);
  EXPECT_EQ(a->DocHeight, b->DocHeight);
  ASSERT_EQ(a->Lines.Count(), b->Lines.Count());
  for (Integer i = 0; i < a->Lines.Count(); ++i) {
    SCOPED_TRACE(i);
    const TCanvasLine& x = *a->Lines[i];
    const TCanvasLine& y = *b->Lines[i];
    EXPECT_EQ(std::vector<Integer>({x.ItemNo, x.Left, x.Top, x.Width, x.Height}),
              std::vector<Integer>({y.ItemNo, y.Left, y.Top, y.Width, y.Height}));
  }
  Integer tables = 0;
  for (Integer i = 0; i < a->ItemCount(); ++i) {
    auto* ta = dynamic_cast<TInForm*>(a->GetItem(i));
    auto* tb = dynamic_cast<TInForm*>(b->GetItem(i));
    ASSERT_EQ(ta == nullptr, tb == nullptr);
    if (!ta) continue;
    ++tables;
    ASSERT_EQ(ta->RowCount(), tb->RowCount());
    EXPECT_EQ(RowText(ta, 0), RowText(tb, 0));
    for (Integer r = 0; r < ta->RowCount(); ++r)
      for (Integer c = 0; c < ta->Rows->GetRow(r)->Count(); ++c) {
        SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(r) + "," + std::to_string(c));
        TInFormCell* x = ta->GetCell(r, c);
        TInFormCell* y = tb->GetCell(r, c);
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (!x) continue;
        EXPECT_GT(x->InnerWidth, 0);
        EXPECT_EQ(std::vector<Integer>({x->Width, x->InnerWidth, x->Left, x->Top, x->Height,
                                        x->DocHeight, x->ColSpan, x->RowSpan}),
                  std::vector<Integer>({y->Width, y->InnerWidth, y->Left, y->Top, y->Height,
                                        y->DocHeight, y->ColSpan, y->RowSpan}));
      }
  }
  EXPECT_EQ(tables, 3);
}

TEST_F(ImportExportTest, AnAppendedImportIsNormalisedAloneAndUndoesAsOneStep) {
  TInForm* own = ExistingContract();
  const std::string before = Text();
  const Integer itemsBefore = editor->GetItemCount();
  // The caret at the end of the document.
  const Integer last = editor->GetItemCount() - 1;
  editor->SetSelectionBounds(last, Value()->GetItemEndOffset(last), last, Value()->GetItemEndOffset(last));
  TempDir dir;
  WriteAll(dir / "contract.rtf", ForeignRtf());
  ASSERT_TRUE(editor->OpenFile(dir / "contract.rtf", true)) << editor->LastFileError;
  // The existing contract keeps its page break, its table's look and its table's name.
  EXPECT_TRUE(Value()->GetItem(1)->GetPageBreakBefore());
  std::vector<TInForm*> tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], own);
  EXPECT_EQ(TableName(own), "form0");
  EXPECT_EQ(own->CellBorderWidth, 3);
  EXPECT_EQ(own->BorderColor, clRed);
  EXPECT_EQ(own->RowCount(), 2);
  // The inserted table takes the next free name.
  EXPECT_EQ(TableName(tables[1]), "form1");
  EXPECT_EQ(RowText(tables[1], 0), "0,1,2,");
  const std::string text = Text();
  EXPECT_NE(text.find("原有合同"), std::string::npos);
  EXPECT_NE(text.find("购房合同"), std::string::npos);
  EXPECT_TRUE(editor->UndoEnabled());
  editor->Undo();
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(editor->GetItemCount(), itemsBefore);
  EXPECT_EQ(Tables().size(), 1u);
}

// The contract an import replaces is not lost: one Undo brings it back whole (its text, its
// table with its own look and name, its page break), one Redo the import; the same again after a
// text import, and an import of nothing leaves both stacks as they were.
TEST_F(ImportExportTest, AReplacingImportUndoesAndRedoesAsOneStep) {
  ExistingContract();
  const std::vector<std::string> before = Looks();
  const std::string beforeText = Text();
  TempDir dir;
  WriteAll(dir / "contract.rtf", ForeignRtf());
  WriteAll(dir / "u8.txt", "甲方：张三\n乙方：李四\n");
  WriteAll(dir / "blank.txt", "  \n");
  auto checkOldContract = [&] {
    EXPECT_EQ(Text(), beforeText);
    ASSERT_EQ(Tables().size(), 1u);
    TInForm* t = Tables()[0];
    EXPECT_EQ(TableName(t), "form0");
    EXPECT_EQ(t->CellBorderWidth, 3);
    EXPECT_EQ(t->BorderColor, clRed);
    EXPECT_EQ(RowText(t, 1), "1-0,1-1,");
    EXPECT_TRUE(Value()->GetItem(1)->GetPageBreakBefore());
  };
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "rtf");
    ASSERT_TRUE(text ? editor->LoadTextFile(dir / "u8.txt", false)
                     : editor->OpenFile(dir / "contract.rtf", false))
        << editor->LastFileError;
    const std::vector<std::string> imported = Looks();
    const std::string importedText = Text();
    EXPECT_EQ(importedText.find("原有合同"), std::string::npos);
    ASSERT_TRUE(editor->UndoEnabled());
    editor->Undo();
    checkOldContract();
    EXPECT_FALSE(editor->UndoEnabled());
    ASSERT_TRUE(editor->RedoEnabled());
    editor->Redo();
    EXPECT_EQ(Text(), importedText);
    EXPECT_EQ(Tables().size(), text ? 0u : 1u);
    EXPECT_EQ(Looks(), imported);
    editor->Undo();
    checkOldContract();
    EXPECT_EQ(Looks(), before);
  }
  // Nothing to import: the contract, its undo and its redo as they were.
  const std::string stream = Stream();
  EXPECT_FALSE(editor->LoadTextFile(dir / "blank.txt", false));
  EXPECT_TRUE(Stream() == stream);
  EXPECT_TRUE(editor->RedoEnabled());
}

// A table in a table cell, and one in a cell of that, come in as their text: paragraphs of the
// outer cell in reading order, in place of the table, row by row and left to right; the import
// says so. Opened or inserted alike.
TEST_F(ImportExportTest, TablesInsideCellsComeInAsTheirText) {
  TempDir dir;
  const std::string nestProps = "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}";
  WriteAll(dir / "nested.rtf",
           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard before\\par"
           "\\pard\\intbl outer A\\par"
           "\\pard\\intbl\\itap2 in1\\par"
           "\\pard\\intbl\\itap3 deepA\\nestcell deepB\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx900\\nestrow}"
           "{\\nonesttables\\par}\\pard\\intbl\\itap2 \\nestcell in2\\nestcell" + nestProps +
           "\\pard\\intbl\\itap2 in3\\nestcell in4\\nestcell" + nestProps +
           "\\pard\\intbl after\\cell outer B\\cell\\trowd\\cellx3000\\cellx6000\\row\\pard tail\\par}");
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "inserted" : "opened");
    editor->ClearDocument();
    ASSERT_TRUE(editor->OpenFile(dir / "nested.rtf", insert)) << editor->LastFileError;
    EXPECT_NE(editor->LastImportNotice.find("2 个单元格中的表格的文字作为段落导入"), std::string::npos)
        << editor->LastImportNotice;
    ASSERT_EQ(Tables().size(), 1u);
    TInForm* t = Tables()[0];
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
        if (TInFormCell* cell = t->GetCell(r, c)) {
          ASSERT_GT(cell->ItemCount(), 0);
          for (Integer i = 0; i < cell->ItemCount(); ++i) EXPECT_NE(cell->GetItemStyle(i), kxsTable);
        }
    // Row 0 is the number row the import adds.
    TInFormCell* holder = t->GetCell(1, 0);
    std::vector<std::string> paragraphs;
    for (Integer i = 0; i < holder->ItemCount(); ++i)
      if (holder->IsTextItem(i) && !holder->GetItemText(i).empty()) {
        EXPECT_TRUE(holder->ItemStartsParagraph(i)) << i;
        paragraphs.push_back(Utf8(WideToAnsi(holder->GetItemTextW(i), 936)));
      }
    EXPECT_EQ(paragraphs, (std::vector<std::string>{"outer A", "in1", "deepA", "deepB", "in2", "in3", "in4", "after"}));
    EXPECT_EQ(CellText(t->GetCell(1, 1)), "outer B");
    EXPECT_NE(Text().find("tail"), std::string::npos);
  }
}

TEST_F(ImportExportTest, FailedImportsSayWhyAndLeaveTheContractAsItWas) {
  ExistingContract();
  const std::string before = Stream();
  TempDir dir;
  WriteAll(dir / "damaged.rtf", std::string("{\\rtf1 \\trowd\\cellx") + std::string(64, '\xff'));
  WriteAll(dir / "damaged.xls", "not a workbook");
  WriteAll(dir / "contract.docx", test::MinimalDocx());
  WriteAll(dir / "notes.zzz", "plain");
  WriteAll(dir / "empty.docx", "");
  WriteAll(dir / "empty.txt", "");
  // Bytes that are not what the name says never reach the converter.
  std::string random(3000, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  WriteAll(dir / "x.docx", random);
  WriteAll(dir / "picture.rtf", ReadAll(std::string(KX_TEST_DATA) + "/graphics/pic.png"));
  // RTF that holds nothing to show: empty paragraphs, blanks and a drawing without text.
  WriteAll(dir / "blank.rtf", "{\\rtf1\\ansi \\par \\par  \\tab \\par{\\shp{\\*\\shpinst\\shpleft0}}\\par}");
  struct TCase {
    std::string File;
    std::string Program;  // the converter in place
    std::function<bool()> Import;
  };
  const std::vector<TCase> cases = {
      {"missing.rtf", "/usr/bin/soffice", [&] { return editor->OpenFile(dir / "missing.rtf", false); }},
      {"damaged.rtf", "/usr/bin/soffice", [&] { return editor->OpenFile(dir / "damaged.rtf", true); }},
      {"contract.docx (no converter)", "/nonexistent/soffice",
       [&] { return editor->OpenFile(dir / "contract.docx", false); }},
      {"notes.zzz (no converter takes it)", "/bin/true",
       [&] { return editor->ImportForeignFile(dir / "notes.zzz", false); }},
      {"damaged.xls (no XLS hooks here)", "/usr/bin/soffice",
       [&] { return editor->ImportXls(dir / "damaged.xls", false); }},
      // Files that hold nothing do not empty the contract, nor insert nothing silently.
      {"empty.docx (0 bytes)", "/usr/bin/soffice", [&] { return editor->OpenFile(dir / "empty.docx", false); }},
      {"empty.docx (0 bytes, HTML entry)", "/usr/bin/soffice",
       [&] { return editor->ImportForeignFile(dir / "empty.docx", false); }},
      {"x.docx (random bytes)", "/bin/true", [&] { return editor->OpenFile(dir / "x.docx", false); }},
      {"x.docx (random bytes, HTML entry)", "/bin/true",
       [&] { return editor->ImportForeignFile(dir / "x.docx", true); }},
      {"picture.rtf", "/bin/true", [&] { return editor->OpenFile(dir / "picture.rtf", false); }},
      {"blank.rtf", "/usr/bin/soffice", [&] { return editor->OpenFile(dir / "blank.rtf", false); }},
      {"blank.rtf inserted", "/usr/bin/soffice", [&] { return editor->OpenFile(dir / "blank.rtf", true); }},
      {"empty.txt", "/usr/bin/soffice", [&] { return editor->LoadTextFile(dir / "empty.txt", false); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    SetOfficeConverterProgram(c.Program);
    editor->LastFileError.clear();
    EXPECT_FALSE(c.Import());
    EXPECT_FALSE(editor->LastFileError.empty());
    EXPECT_EQ(Stream(), before);
  }
  EXPECT_FALSE(editor->OpenFile(dir / "empty.docx", false));
  EXPECT_NE(editor->LastFileError.find("empty.docx 是空的"), std::string::npos) << editor->LastFileError;
  EXPECT_FALSE(editor->OpenFile(dir / "blank.rtf", false));
  EXPECT_NE(editor->LastFileError.find("blank.rtf 中没有可以导入的内容"), std::string::npos) << editor->LastFileError;
  SetOfficeConverterProgram("/bin/true");
  TRecordingProcessService runner;
  InstallProcessService(&runner);
  EXPECT_FALSE(editor->OpenFile(dir / "x.docx", false));
  EXPECT_EQ(editor->LastFileError, "文件 x.docx 不是有效的 Word 文件");
  EXPECT_FALSE(editor->OpenFile(dir / "picture.rtf", false));
  EXPECT_EQ(editor->LastFileError, "文件 picture.rtf 不是有效的 RTF 文件");
  WriteAll(dir / "locked.docx", TCompoundFileWriter::Build("EncryptedPackage", std::string(700, 'e')));
  EXPECT_FALSE(editor->OpenFile(dir / "locked.docx", false));
  EXPECT_EQ(editor->LastFileError, "文件 locked.docx 有密码保护 (已加密), 不能导入");
  // Word, OpenDocument and Excel files that LibreOffice saved with a password are told at once,
  // before a converter or the workbook reader sees them.
  TEditorXlsHooks& xls = EditorXlsHooks();
  const auto oldXlsImport = xls.Import;
  bool xlsRead = false;
  xls.Import = [&xlsRead](TCusPageWeaver&, const std::string&, std::string&, std::string&) { return xlsRead = true, false; };
  const std::string corpus = std::string(KX_TEST_DATA) + "/fuzz/file_kind/";
  EXPECT_FALSE(editor->OpenFile(corpus + "locked.doc", false));
  EXPECT_EQ(editor->LastFileError, "文件 locked.doc 有密码保护 (已加密), 不能导入");
  EXPECT_FALSE(editor->ImportForeignFile(corpus + "locked.odt", true));
  EXPECT_EQ(editor->LastFileError, "文件 locked.odt 有密码保护 (已加密), 不能导入");
  EXPECT_FALSE(editor->ImportXls(corpus + "locked.xls", false));
  EXPECT_EQ(editor->LastFileError, "文件 locked.xls 有密码保护 (已加密), 不能导入");
  EXPECT_FALSE(xlsRead);
  xls.Import = oldXlsImport;
  EXPECT_TRUE(runner.Requests.empty());
  InstallProcessService(nullptr);
  SetOfficeConverterProgram("/nonexistent/soffice");
  EXPECT_FALSE(editor->OpenFile(dir / "contract.docx", false));
  EXPECT_EQ(editor->LastFileError, MissingConverterText());
  // RTF that our reader refuses, with no converter to try: the message says the reader's reason,
  // in Chinese.
  EXPECT_FALSE(editor->OpenFile(std::string(KX_TEST_DATA) + "/rtf/never-closes.rtf", false));
  EXPECT_NE(editor->LastFileError.find("不是可读的 RTF 文件: " + RtfResultMessage(rtfUnexpectedEnd)),
            std::string::npos)
      << editor->LastFileError;
  EXPECT_EQ(editor->LastFileError.find("RTF error"), std::string::npos) << editor->LastFileError;
  EXPECT_EQ(Stream(), before);
}

TEST_F(ImportExportTest, AConverterThatHangsIsKilledAtItsTimeLimit) {
  ExistingContract();
  const std::string before = Stream();
  TempDir dir;
  SetOfficeConverterProgram(FakeConverter(dir, "sleep 60"));
  WriteAll(dir / "contract.doc", TCompoundFileWriter::Build("WordDocument", "doc"));
  editor->ConverterTimeoutMs = 400;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(editor->OpenFile(dir / "contract.doc", false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_NE(editor->LastFileError.find("终止"), std::string::npos) << editor->LastFileError;
  EXPECT_EQ(Stream(), before);
}

// A Word package of 3 MB whose document part inflates to a gigabyte: the import refuses it by
// its zip directory, with the reason, before any converter runs. Converted all the same (as one
// whose directory declares less would be), the converter ends at its bounds of memory and file
// size, where it would take gigabytes of both, by itself and not at its time limit, and leaves
// no temporary folder.
TEST_F(ImportExportTest, APackageThatInflatesToGigabytesIsRefusedAndItsConversionBounded) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ExistingContract();
  const std::string before = Stream();
  TempDir dir, temp;
  WriteAll(dir / "bomb.docx", test::ParagraphBombDocx(1024));
  TRecordingProcessService runner;
  InstallProcessService(&runner);
  EXPECT_FALSE(editor->OpenFile(dir / "bomb.docx", false));
  EXPECT_EQ(editor->LastFileError, "文件 bomb.docx 解压后有 1024 MB, 超过可以导入的 512 MB");
  EXPECT_TRUE(runner.Requests.empty());
  InstallProcessService(nullptr);
  EXPECT_EQ(Stream(), before);

  // The converter itself, its private folder made in a folder of the test's own.
  const char* tmp = std::getenv("TMPDIR");
  const std::string oldTmp = tmp ? tmp : "";
  ::setenv("TMPDIR", temp.Path().c_str(), 1);
  TFileToFile converter(nullptr);
  const Integer index = converter.GetConverters().FindForFile("bomb.docx");
  ASSERT_GE(index, 0);
  EXPECT_FALSE(converter.RunConverter(dir / "bomb.docx", index));
  EXPECT_NE(converter.LastResult, kxcvTimedOut) << converter.LastError;
  if (tmp)
    ::setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  struct rusage used {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &used), 0);
  EXPECT_LE(Int64(used.ru_maxrss) * 1024, converter.MaxMemoryBytes);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

// A converter that meets its bound of memory or of file size and copes (its allocation or its
// write fails, it writes what it has and ends with 0) is not taken at its word: the conversion
// fails with the bound, in words, and hands over nothing. What it starts is watched as well.
TEST_F(ImportExportTest, AConversionThatMetABoundFailsWhateverTheConverterSays) {
  TempDir dir;
  WriteAll(dir / "contract.doc", TCompoundFileWriter::Build("WordDocument", "doc"));
  const std::string writeRtf =
      "while [ \"$1\" != --outdir ]; do shift; done; out=$2\n"
      "printf '{\\\\rtf1 first paragraph\\\\par}' > \"$out/input.rtf\"\n";
  struct TCase {
    std::string Bound, Script, Reason;
  };
  const std::vector<TCase> cases = {
      {"memory", "(dd if=/dev/zero bs=300M count=50 of=/dev/null 2>/dev/null)\n" + writeRtf + "exit 0",
       "转换 contract.doc 用到的内存超过 200 MB 的上限, 已被终止"},
      {"file size", writeRtf + "(dd if=/dev/zero bs=1M count=3 of=\"$out/lu1.tmp\" 2>/dev/null)\nexit 0",
       "转换 contract.doc 写出的文件达到 1 MB 的上限, 结果不完整"},
      {"none", writeRtf + "exit 0", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bound);
    SetOfficeConverterProgram(FakeConverter(dir, c.Script));
    TFileToFile converter(nullptr);
    converter.MaxMemoryBytes = Int64(200) << 20;
    converter.MaxFileBytes = Int64(1) << 20;
    const bool ok = converter.RunConverter(dir / "contract.doc", converter.GetConverters().FindForFile("x.doc"));
    EXPECT_EQ(ok, c.Reason.empty());
    EXPECT_EQ(converter.LastError, c.Reason);
    EXPECT_EQ(converter.LastResult, c.Reason.empty() ? kxcvOk : kxcvOverBound);
    EXPECT_EQ(converter.Output().Bytes(), ok ? "{\\rtf1 first paragraph\\par}" : "");
  }
}

// A Word document of two paragraphs with 500 MB of blanks between them (its parts declare less
// than the 512 MB the import takes): the converter needs more memory than its bound and would
// write the first paragraph only; the import fails with that reason and the contract stays.
TEST_F(ImportExportTest, AWordDocumentThatTakesTheConvertersMemoryIsRefused) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ExistingContract();
  const std::string before = Stream();
  TempDir dir;
  WriteAll(dir / "blanks.docx", test::BlanksBetweenParagraphsDocx(500));
  SetOfficeConverterProgram("/usr/bin/soffice");
  EXPECT_FALSE(editor->OpenFile(dir / "blanks.docx", false));
  EXPECT_EQ(editor->LastFileError, "转换 blanks.docx 用到的内存超过 1536 MB 的上限, 已被终止");
  EXPECT_EQ(Stream(), before);
}

// Photos in a Word document that LibreOffice wrote: the converter writes each picture of its RTF
// a second time as an uncompressed metafile (about 150 MB for a 12-megapixel photo). A picture
// of more than 256 KB goes to it as a small placeholder, so that its RTF holds little more than
// the photos once, and each photo comes in whole, at its own size; a small picture goes as it is.
TEST_F(ImportExportTest, PhotosInAWordDocumentComeInWholeThroughASmallConversion) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  const std::vector<std::string> photos = {test::NoisePhoto(900, 600, 1), test::NoisePhoto(600, 900, 2),
                                           test::NoisePhoto(40, 30, 3)};
  ASSERT_GT(photos[0].size(), 256u * 1024);
  ASSERT_GT(photos[1].size(), 256u * 1024);
  WriteAll(dir / "photos.odt", test::PhotosOdt(photos));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' photos.odt"));
  SetOfficeConverterProgram("/usr/bin/soffice");
  TFileToFile converter(nullptr);
  ASSERT_TRUE(converter.RunConverter(dir / "photos.docx", converter.GetConverters().FindForFile("x.docx")))
      << converter.LastError;
  const Int64 once = 2 * Int64(photos[0].size() + photos[1].size() + photos[2].size());
  EXPECT_LT(converter.Output().GetSize(), once + 200 * 1024);  // each metafile copy alone: 3 MB

  converter.Output().SetPosition(0);
  ASSERT_TRUE(editor->LoadRTFFromStream(converter.Output()));
  std::vector<std::pair<Integer, Integer>> sizes;
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (auto* picture = dynamic_cast<TKxPictureEle*>(Value()->GetItem(i)); picture && picture->Graphic)
      sizes.push_back({picture->Graphic->GetWidth(), picture->Graphic->GetHeight()});
  const std::vector<std::pair<Integer, Integer>> expected = {{900, 600}, {600, 900}, {40, 30}};
  EXPECT_EQ(sizes, expected);
}

// A phone photo beyond the bounds of the graphic classes (40000 x 200 pixels, a side past them)
// comes in as the photo, scaled down within them, and the import says nothing; a picture that
// cannot come in is named in the import's notice, which the window shows.
TEST_F(ImportExportTest, APhotoBeyondTheBoundsInAWordDocumentComesInAsThePhoto) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  const std::string photo = test::LargeJpeg(40000, 200, [](Integer x, Integer y) {
    const uint32_t noise = uint32_t(x * 2654435761u ^ y * 40503u) >> 24;
    return 0xFF000000u | uint32_t(x * 255 / 40000) << 16 | (noise & 0x7F) << 8 | 0x40u;
  });
  ASSERT_GT(photo.size(), 256u * 1024);  // set aside as a placeholder for the converter
  WriteAll(dir / "photo.odt", test::PhotosOdt({photo}));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' photo.odt"));
  SetOfficeConverterProgram("/usr/bin/soffice");
  ASSERT_TRUE(editor->OpenFile(dir / "photo.docx", false)) << editor->LastFileError;
  TGraphic* shown = nullptr;
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (auto* picture = dynamic_cast<TKxPictureEle*>(Value()->GetItem(i))) shown = picture->Graphic.get();
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown->ClassName(), "TJPEGImage");
  EXPECT_EQ(shown->GetWidth(), 30000);
  EXPECT_EQ(shown->GetHeight(), 150);
  EXPECT_EQ(editor->LastImportNotice, "");

  const std::string huge = test::LargePng(MaxGraphicDimension + 1, 8, [](uint32_t, uint32_t) { return 0xFFFF0000u; }, true);
  std::string hex;
  for (unsigned char c : huge) hex += std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
  WriteAll(dir / "scan.rtf", "{\\rtf1 scan{\\pict\\pngblip " + hex + "}\\par}");
  ASSERT_TRUE(editor->OpenFile(dir / "scan.rtf", false)) << editor->LastFileError;
  EXPECT_EQ(editor->LastImportNotice, "第 1 个图片 (PNG, 32769 x 8 像素) 太大, 没有导入");
}

// A Word document whose photo lies about its size (its header says 4000 x 3000 pixels, its data
// is that of a small picture): the converter writes the photo as it is and, for readers without
// shapes, a copy of about 70 MB, past what the RTF reader keeps for one picture. The photo cannot
// be read and its copy stays out: the picture is named, and the document's text comes in.
TEST_F(ImportExportTest, AWordPhotoThatLiesAboutItsSizeStaysOutAndTheTextComesIn) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  std::string photo = test::NoisePhoto(64, 48, 7);
  // The frame header's height and width (after its marker, length and precision).
  const size_t frame = photo.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  photo[frame + 5] = char(3000 >> 8);
  photo[frame + 6] = char(3000 & 0xFF);
  photo[frame + 7] = char(4000 >> 8);
  photo[frame + 8] = char(4000 & 0xFF);
  WriteAll(dir / "lying.docx", test::PictureDocx("照片之前的段落", test::DeflatedEntry("word/media/image1.jpeg", photo)));
  // The converter's RTF, as the import reads it.
  TFileToFile converter(nullptr);
  ASSERT_TRUE(converter.RunConverter(dir / "lying.docx", converter.GetConverters().FindForFile("x.docx")))
      << converter.LastError;
  ASSERT_GT(converter.Output().GetSize(), 2 * kMaxRtfPictureBytes);
  converter.Output().SaveToFile(dir / "lying.rtf");
  ASSERT_TRUE(editor->OpenFile(dir / "lying.rtf", false)) << editor->LastFileError;
  std::string text;
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (Value()->IsTextItem(i)) text += WideToUtf8(Value()->GetItemTextW(i));
  EXPECT_NE(text.find("照片之前的段落"), std::string::npos) << text;
  EXPECT_EQ(editor->LastImportNotice, "第 1 个图片 (JPEG) 已损坏, 没有导入");
}

// A converter that does not hand a photo's placeholder on as it was written (here: one that
// writes no picture at all) gets the document again as it is, and that RTF is taken.
TEST_F(ImportExportTest, APlaceholderThatDoesNotComeBackConvertsTheDocumentAsItIs) {
  TempDir dir;
  const std::string docx = test::PhotosDocx({test::NoisePhoto(900, 600, 4)});
  WriteAll(dir / "photo.docx", docx);
  // The RTF says the size of the package the converter read; each run leaves a line in runs.txt.
  SetOfficeConverterProgram(FakeConverter(
      dir, "while [ \"$1\" != --outdir ]; do shift; done\necho run >> '" + dir / "runs.txt" +
               "'\nprintf '{\\\\rtf1 %s\\\\par}' $(wc -c < \"$3\") > \"$2/input.rtf\""));
  TFileToFile converter(nullptr);
  ASSERT_TRUE(converter.RunConverter(dir / "photo.docx", converter.GetConverters().FindForFile("x.docx")))
      << converter.LastError;
  EXPECT_EQ(ReadAll(dir / "runs.txt"), "run\nrun\n");
  EXPECT_EQ(converter.Output().Bytes(), "{\\rtf1 " + std::to_string(docx.size()) + "\\par}");
}

// Packages the photo rewrite gives up on go to the converter once, byte for byte as they are: one
// whose entry after the photo has its local header elsewhere than its record says (the rewrite
// gives up partway), one whose photo declares 300,000 bytes and inflates to 8 MB, one with 1,000
// records over the photo's bytes. A sound one goes rewritten, once, when its placeholder comes back.
TEST_F(ImportExportTest, APackageThePhotoRewriteGivesUpOnIsConvertedOnceAsItIs) {
  TempDir dir;
  const std::string photo = test::NoisePhoto(900, 600, 5);
  ASSERT_GT(photo.size(), 256u * 1024);
  // The 32-bit field at Offset of the last directory record, changed.
  const auto lastRecord = [](std::string zip, size_t offset, uint32_t value, bool add) {
    const size_t at = zip.rfind("PK\x01\x02") + offset;
    uint32_t was = 0;
    for (int i = 3; i >= 0; --i) was = was << 8 | uint8_t(zip[at + size_t(i)]);
    value = add ? was + value : value;
    for (int i = 0; i < 4; ++i) zip[at + size_t(i)] = char(value >> (8 * i));
    return zip;
  };
  std::vector<test::TZipEntry> same;
  for (int i = 0; i < 1000; ++i)
    same.push_back({"word/media/copy" + std::to_string(i) + ".jpeg", "", test::Crc32(photo), photo.size(), false, 4});
  const test::TZipEntry styles = test::DeflatedEntry("word/styles.xml", "<w:styles/>");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"damaged offset", lastRecord(test::PhotosDocx({photo}, {styles}), 42, uint32_t(-7), true)},
      {"inflates past its size",
       lastRecord(test::PhotosDocx({"\xFF\xD8\xFF" + std::string(8u << 20, '\0')}), 24, 300000, false)},
      {"records over the photo", test::PhotosDocx({photo}, same)},
      {"sound", test::PhotosDocx({photo})},
  };
  // The converter says whether it read the package as it is, and writes the photo's entry of what
  // it read as a picture when it holds a placeholder.
  SetOfficeConverterProgram(FakeConverter(
      dir, "while [ \"$1\" != --outdir ]; do shift; done\n"
           "if cmp -s \"$3\" '" + dir / "package.docx" + "'; then echo as-it-is; else echo rewritten; fi >> '" +
               dir / "runs.txt" + "'\n" + R"(python3 - "$3" "$2/input.rtf" <<'EOF'
import sys, zipfile
out = '{\\rtf1 '
try:
    data = zipfile.ZipFile(sys.argv[1]).read('word/media/image1.jpeg')
    if b'kx-photo-' in data:
        out += '{\\pict\\jpegblip ' + data.hex() + '}'
except Exception:
    pass
open(sys.argv[2], 'w').write(out + '}')
EOF)"));
  for (const auto& [name, package] : cases) {
    SCOPED_TRACE(name);
    EXPECT_LT(package.size(), 1u << 20);
    WriteAll(dir / "package.docx", package);
    std::filesystem::remove(dir / "runs.txt");
    TFileToFile converter(nullptr);
    ASSERT_TRUE(converter.RunConverter(dir / "package.docx", converter.GetConverters().FindForFile("x.docx")))
        << converter.LastError;
    EXPECT_EQ(ReadAll(dir / "runs.txt"), name == "sound" ? "rewritten\n" : "as-it-is\n");
    // The photo came back in place of its placeholder.
    if (name == "sound") {
      EXPECT_EQ(converter.Output().GetSize(), Int64(25 + 2 * photo.size() + 2 * ((photo.size() - 1) / 64)));
    }
  }
}

// A Word document and an OpenDocument text that LibreOffice wrote with two photos, with a large
// JPEG that no part shows and a large thumbnail that the package's own relationships name: only
// the photos shown need to come back, and the document is converted once, every photo arriving.
TEST_F(ImportExportTest, OnlyThePhotosTheDocumentShowsNeedToComeBack) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  const std::vector<std::string> photos = {test::NoisePhoto(900, 600, 1), test::NoisePhoto(600, 900, 2)};
  const std::string unused = test::NoisePhoto(800, 800, 6);
  ASSERT_GT(unused.size(), 256u * 1024);
  WriteAll(dir / "made.odt", test::PhotosOdt(photos));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' made.odt"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to odt --outdir odt made.docx"));
  // The packages again, with the unused picture and the thumbnail added.
  const auto withUnused = [&](const std::string& package, const std::string& unusedName, const std::string& thumbnail) {
    TMemoryView in(package);
    TZipReader zip(in);
    EXPECT_TRUE(zip.ReadDirectory());
    TMemoryStream out;
    TZipWriter writer(out);
    for (const TZipEntryInfo& e : zip.Entries()) {
      // The Word package's own relationships name the thumbnail; the OpenDocument manifest lists
      // both pictures (LibreOffice takes a package with files it does not list as damaged).
      if (e.Name == "_rels/.rels" || e.Name == "META-INF/manifest.xml") {
        std::string part;
        EXPECT_EQ(zip.Read(e, 1u << 20, part), TZipFault::None);
        if (e.Name == "_rels/.rels")
          part.replace(part.rfind("</Relationships>"), std::string::npos,
                       "<Relationship Id=\"rIdThumb\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships/metadata/thumbnail\" Target=\"" + thumbnail + "\"/></Relationships>");
        else
          for (const std::string& name : {unusedName, thumbnail})
            part.replace(part.rfind("</manifest:manifest>"), std::string::npos,
                         "<manifest:file-entry manifest:full-path=\"" + name +
                             "\" manifest:media-type=\"image/jpeg\"/></manifest:manifest>");
        const test::TZipEntry changed = test::DeflatedEntry(e.Name, part);
        writer.Add({e.Name, 0, 8, changed.Crc, 0, changed.Size, 0}, changed.Bytes);
        continue;
      }
      EXPECT_TRUE(writer.BeginEntry(e));
      EXPECT_EQ(zip.CopyStored(e, [&out](const char* d, size_t n) { out.WriteBuffer(d, Integer(n)); }), TZipFault::None);
    }
    for (const std::string& name : {unusedName, thumbnail}) {
      const test::TZipEntry entry = test::DeflatedEntry(name, unused);
      writer.Add({name, 0, 8, entry.Crc, 0, entry.Size, 0}, entry.Bytes);
    }
    writer.Finish();
    return out.Bytes();
  };
  WriteAll(dir / "photos.docx", withUnused(ReadAll(dir / "made.docx"), "word/media/unused.jpeg", "docProps/thumbnail.jpeg"));
  WriteAll(dir / "photos.odt", withUnused(ReadAll(dir / "odt/made.odt"), "Pictures/unused.jpg", "Thumbnails/thumbnail.jpg"));
  // The converter as it is, each run leaving a line.
  SetOfficeConverterProgram(FakeConverter(dir, "echo run >> '" + dir / "runs.txt" + "'\nexec /usr/bin/soffice \"$@\""));
  for (const char* name : {"photos.docx", "photos.odt"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir / "runs.txt");
    TFileToFile converter(nullptr);
    ASSERT_TRUE(converter.RunConverter(dir / name, converter.GetConverters().FindForFile(name))) << converter.LastError;
    EXPECT_EQ(ReadAll(dir / "runs.txt"), "run\n");
    EXPECT_LT(converter.Output().GetSize(), 2 * Int64(photos[0].size() + photos[1].size()) + 200 * 1024);
    converter.Output().SetPosition(0);
    editor->ClearDocument();
    ASSERT_TRUE(editor->LoadRTFFromStream(converter.Output()));
    std::vector<std::pair<Integer, Integer>> sizes;
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      if (auto* picture = dynamic_cast<TKxPictureEle*>(Value()->GetItem(i)); picture && picture->Graphic)
        sizes.push_back({picture->Graphic->GetWidth(), picture->Graphic->GetHeight()});
    EXPECT_EQ(sizes, (std::vector<std::pair<Integer, Integer>>{{900, 600}, {600, 900}}));
  }
}

TEST_F(ImportExportTest, TheConverterOfTheExtensionRunsOnAPrivateCopyWithAnArgumentVector) {
  TempDir dir;
  SetOfficeConverterProgram("/bin/true");  // installed, never run: the recording runner answers
  TRecordingProcessService runner;
  std::string seenInput;
  runner.Script = [&](const TProcessRequest& r) {
    TProcessResult result;
    result.Started = true;
    result.ExitCode = 0;
    const auto outdir = std::find(r.Args.begin(), r.Args.end(), "--outdir");
    seenInput = r.Args.back();
    if (outdir != r.Args.end())
      WriteAll(*(outdir + 1) + "/input.rtf", "{\\rtf1\\ansi\\ansicpg936 " + RtfText("转换后的文字") + "\\par}");
    return result;
  };
  InstallProcessService(&runner);
  // A name that a shell would take apart, and an extension in capitals.
  const std::string odd = dir / "-x; rm -rf ~ 'a'.DOCX";
  WriteAll(odd, test::MinimalDocx());
  // The host follows the conversion: 0 when it starts, 100 when the RTF is handed over.
  std::vector<Integer> percents;
  editor->OnConvertProgress = [&](TObject* sender, Integer p) {
    EXPECT_EQ(sender, editor);
    percents.push_back(p);
  };
  ASSERT_TRUE(editor->OpenFile(odd, false)) << editor->LastFileError;
  editor->OnConvertProgress = nullptr;
  ASSERT_GE(percents.size(), 2u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_NE(Text().find("转换后的文字"), std::string::npos);
  ASSERT_EQ(runner.Requests.size(), 1u);
  const TProcessRequest& r = runner.Requests[0];
  EXPECT_EQ(r.Program, "/bin/true");
  const std::vector<std::string>& a = r.Args;
  EXPECT_NE(std::find(a.begin(), a.end(), "--headless"), a.end());
  ASSERT_NE(std::find(a.begin(), a.end(), "--convert-to"), a.end());
  EXPECT_EQ(*(std::find(a.begin(), a.end(), "--convert-to") + 1), "rtf");
  const auto profile = std::find_if(a.begin(), a.end(), [](const std::string& s) {
    return s.rfind("-env:UserInstallation=file:///", 0) == 0;
  });
  ASSERT_NE(profile, a.end());
  // The converter reads a copy under a plain name in its private folder, which is gone afterwards.
  EXPECT_EQ(ExtractFileName(seenInput), "input.docx");
  EXPECT_NE(seenInput.find("/kx-convert-"), std::string::npos);
  EXPECT_FALSE(FileExists(seenInput));
  EXPECT_FALSE(std::filesystem::exists(ExtractFileDir(seenInput)));
  EXPECT_EQ(r.WorkDir.rfind(ExtractFileDir(seenInput), 0), 0u);
  EXPECT_GT(r.TimeoutMs, 0);

  // HTML goes to the converter's HTML entry with its import filter.
  WriteAll(dir / "page.htm", "<p>x</p>");
  ASSERT_TRUE(editor->ImportForeignFile(dir / "page.htm", true)) << editor->LastFileError;
  ASSERT_EQ(runner.Requests.size(), 2u);
  const auto& b = runner.Requests[1].Args;
  EXPECT_NE(std::find(b.begin(), b.end(), "--infilter=HTML (StarWriter)"), b.end());
  EXPECT_EQ(ExtractFileName(b.back()), "input.htm");

  // A converter that ends with an error, or writes no RTF, fails the import.
  runner.Script = nullptr;
  runner.Answer.Started = true;
  runner.Answer.ExitCode = 1;
  EXPECT_FALSE(editor->OpenFile(odd, false));
  runner.Answer.ExitCode = 0;
  EXPECT_FALSE(editor->OpenFile(odd, false));
}

TEST_F(ImportExportTest, ConverterOutputComesInCheckedBlocksWithProgress) {
  TFileToFile owner(nullptr);
  std::vector<Integer> percents;
  owner.DoMak = [&](TObject*, Integer p) { percents.push_back(p); };
  TConverList& list = owner.GetConverters();
  auto& block = list.OutputBlock();
  std::fill(block.begin(), block.end(), 'a');
  EXPECT_EQ(list.TakeOutput(10, 50), 0);
  std::fill(block.begin(), block.end(), 'b');
  EXPECT_EQ(list.TakeOutput(TConverList::kOutputBlockSize, 100), 0);
  // A count past the block is refused and nothing of it is taken.
  EXPECT_NE(list.TakeOutput(TConverList::kOutputBlockSize + 1, 100), 0);
  EXPECT_NE(list.TakeOutput(1 << 30, 100), 0);
  EXPECT_EQ(list.TakeOutput(0, 100), 0);
  EXPECT_EQ(owner.Output().Bytes(),
            std::string(10, 'a') + std::string(size_t(TConverList::kOutputBlockSize), 'b'));
  EXPECT_EQ(percents, (std::vector<Integer>{50, 100, 100, 100, 100}));

  // A whole conversion reports 0 when it starts and while the converter runs (here: twice),
  // then hands over a 10000-byte result in order, with rising progress.
  TempDir dir;
  SetOfficeConverterProgram("/bin/true");
  TRecordingProcessService runner;
  std::string rtf = "{\\rtf1\\ansi ";
  for (Integer i = 0; rtf.size() < 9990; ++i) rtf += "w" + std::to_string(i) + " ";
  rtf += "\\par}";
  runner.Script = [&](const TProcessRequest& r) {
    for (int tick = 0; tick < 2; ++tick)
      if (r.WhileWaiting) r.WhileWaiting();
    WriteAll(*(std::find(r.Args.begin(), r.Args.end(), "--outdir") + 1) + "/input.rtf", rtf);
    TProcessResult result;
    result.Started = true;
    result.ExitCode = 0;
    return result;
  };
  InstallProcessService(&runner);
  WriteAll(dir / "a.odt", "odt");
  TFileToFile converter(nullptr);
  percents.clear();
  converter.DoMak = [&](TObject*, Integer p) { percents.push_back(p); };
  const Integer index = converter.GetConverters().FindForFile(dir / "a.odt");
  ASSERT_GE(index, 0);
  EXPECT_EQ(converter.GetConverters().GetItem(index)->Name, "OpenDocument");
  ASSERT_TRUE(converter.RunConverter(dir / "a.odt", index)) << converter.LastError;
  EXPECT_EQ(converter.Output().Bytes(), rtf);
  ASSERT_EQ(percents.size(), 6u);
  EXPECT_EQ(percents[2], 0);
  EXPECT_GT(percents[3], 0);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  // The HTML converter is left out when asked.
  TFileToFile noHtml(nullptr);
  noHtml.EnableTake = true;
  EXPECT_LT(noHtml.GetConverters().FindForFile("a.html"), 0);
  EXPECT_GE(noHtml.GetConverters().FindForFile("a.doc"), 0);
  EXPECT_GE(converter.GetConverters().FindForFile("a.HTML"), 0);
}

TEST_F(ImportExportTest, TextFilesLoadByTheirEncodingInTheCurrentStyles) {
  TempDir dir;
  const WideString wide = Utf8ToWide("甲乙\r\n丙");
  std::string utf16 = "\xFF\xFE";
  for (char16_t ch : wide) {
    utf16 += char(ch & 0xFF);
    utf16 += char(ch >> 8);
  }
  WriteAll(dir / "wide.txt", utf16);
  WriteAll(dir / "gbk.txt", Gbk("丁戊\r\n己"));
  ExistingContract();
  ASSERT_TRUE(editor->LoadTextFile(dir / "wide.txt", false)) << editor->LastFileError;
  EXPECT_EQ(Text(), "甲乙|丙|");
  const Integer last = editor->GetItemCount() - 1;
  editor->SetSelectionBounds(last, Value()->GetItemEndOffset(last), last, Value()->GetItemEndOffset(last));
  ASSERT_TRUE(editor->LoadTextFile(dir / "gbk.txt", true)) << editor->LastFileError;
  EXPECT_EQ(Text(), "甲乙|丙丁戊|己|");
  // A file that begins with the UTF-8 byte order mark is UTF-8 text.
  WriteAll(dir / "utf8.txt", "\xEF\xBB\xBF" + std::string("庚辛\r\n壬"));
  const Integer end = editor->GetItemCount() - 1;
  editor->SetSelectionBounds(end, Value()->GetItemEndOffset(end), end, Value()->GetItemEndOffset(end));
  ASSERT_TRUE(editor->LoadTextFile(dir / "utf8.txt", true)) << editor->LastFileError;
  EXPECT_EQ(Text(), "甲乙|丙丁戊|己庚辛|壬|");
  EXPECT_FALSE(editor->LoadTextFile(dir / "none.txt", true));
  // UTF-8 without the mark, the usual form on this system, is UTF-8 text too; text that is not
  // well-formed UTF-8 stays in the code page.
  WriteAll(dir / "u8.txt", "甲方：张三\n乙方：李四");
  ASSERT_TRUE(editor->LoadTextFile(dir / "u8.txt", false)) << editor->LastFileError;
  EXPECT_EQ(Text(), "甲方：张三|乙方：李四|");
  WriteAll(dir / "gbk2.txt", Gbk("甲方：张三"));
  ASSERT_TRUE(editor->LoadTextFile(dir / "gbk2.txt", false)) << editor->LastFileError;
  EXPECT_EQ(Text(), "甲方：张三|");
}

// A text the import could not read whole is said: which code page it took, how many characters
// it could not read. Hong Kong's characters in Big5 and GB18030's euro sign come in whole and
// say nothing; a Big5 pair of no character is one "#", and the next import that reads whole
// leaves no notice behind.
TEST_F(ImportExportTest, ATextFileReadWithUnconvertiblePairsSaysItsCodePage) {
  TempDir dir;
  const std::string lease = WideToAnsi(Utf8ToWide("房屋租賃契約書\r\n第一條 租賃標的位於臺北市信義區松仁路100號5樓。"), CP_BIG5);
  WriteAll(dir / "hk.txt", lease + "\xCA\x5C\x92\x5D\x9D\xEF");  // 佢哋嘅
  WriteAll(dir / "bad.txt", lease + "\xA3\xC0]");
  WriteAll(dir / "euro.txt", WideToAnsi(Utf8ToWide("单价：€25/件"), CP_GB18030));
  ExistingContract();
  ASSERT_TRUE(editor->LoadTextFile(dir / "hk.txt", false)) << editor->LastFileError;
  EXPECT_EQ(Text(), "房屋租賃契約書|第一條 租賃標的位於臺北市信義區松仁路100號5樓。佢哋嘅|");
  EXPECT_EQ(editor->LastImportNotice, "");
  ASSERT_TRUE(editor->LoadTextFile(dir / "bad.txt", false)) << editor->LastFileError;
  EXPECT_EQ(Text(), "房屋租賃契約書|第一條 租賃標的位於臺北市信義區松仁路100號5樓。#]|");
  EXPECT_EQ(editor->LastImportNotice, "文件按 Big5 编码读入, 其中 1 个字符不能识别, 显示为 \"#\"");
  ASSERT_TRUE(editor->LoadTextFile(dir / "euro.txt", false)) << editor->LastFileError;
  EXPECT_EQ(Text(), "单价：€25/件|");
  EXPECT_EQ(editor->LastImportNotice, "");
}

// A Word file that LibreOffice wrote with its text in "WenQuanYi Micro Hei" of a Western
// character set, and a GBK text file inserted at its end ("插入" > "文件"): the file's characters
// arrive as they are, not as the Latin letters its bytes make in the imported style, and so are
// stored.
TEST_F(ImportExportTest, GbkTextInsertedAfterAWordImportKeepsItsCharacters) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/WesternFontLease.docx", dir / "lease.docx");
  WriteAll(dir / "gbk.txt", Gbk("房屋租赁合同\r\n第一条 租金"));
  ExistingContract();
  ASSERT_TRUE(editor->OpenFile(dir / "lease.docx", false)) << editor->LastFileError;
  ASSERT_EQ(Text(), "房屋租赁合同 Lease|甲方：张三|");
  const Integer last = editor->GetItemCount() - 1;
  editor->SetSelectionBounds(last, Value()->GetItemEndOffset(last), last, Value()->GetItemEndOffset(last));
  ASSERT_TRUE(editor->LoadTextFile(dir / "gbk.txt", true)) << editor->LastFileError;
  EXPECT_EQ(Text(), "房屋租赁合同 Lease|甲方：张三房屋租赁合同|第一条 租金|");
  // Stored and read back the same.
  TMemoryStream stored;
  editor->SaveNativeStream(stored);
  stored.SetPosition(0);
  editor->ClearDocument();
  ASSERT_TRUE(editor->LoadNativeStream(stored));
  EXPECT_EQ(Text(), "房屋租赁合同 Lease|甲方：张三房屋租赁合同|第一条 租金|");
}

// Word and Word 97 files that LibreOffice wrote, numbered "第1章" and "第1条", read through the
// converter: its RTF holds the level texts in a single-byte code page ("?1?"), the numbered
// paragraphs' own number texts hold the characters, and the numbers arrive whole. (A contract
// import then keeps them as text, AnImportKeepsTheNumbersOfNumberedParagraphsAsText.)
TEST_F(ImportExportTest, ChineseListNumbersOfWordFilesArriveWhole) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  for (const char* name : {"ChineseListNumbers.docx", "ChineseListNumbers.doc"}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/" + name, dir / name);
    editor->ClearDocument();
    TFileToFile converter(nullptr);
    ASSERT_TRUE(converter.ConvertByExtension(dir / name, editor)) << converter.LastError;
    std::vector<std::string> numbers;
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      if (auto* marker = dynamic_cast<TFlager*>(Value()->GetItem(i))) numbers.push_back(Utf8(marker->MarkerText));
    EXPECT_EQ(numbers, (std::vector<std::string>{"第1章", "第1条", "第2条"}));
    EXPECT_EQ(Text(), "总则|租金|押金|");
  }
}

TEST_F(ImportExportTest, ExportsLeaveTheTablesAsTheyWereAlsoWhenTheyFail) {
  TInForm* t = ExistingContract();
  t->BorderWidth = 4;
  t->BorderHSpacing = 3;
  t->GetCell(0, 0)->InnerWidth = 77;
  editor->Reformat();
  const std::string before = Stream();
  TempDir dir;
  struct TCase {
    const char* Name;
    std::function<bool(const std::string&)> Export;
  };
  const std::vector<TCase> cases = {
      {"rtf", [&](const std::string& f) { return editor->ExportToRtf(f); }},
      {"html", [&](const std::string& f) { return editor->ExportToHtml(f, "PageWeaver"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Export(dir / (std::string("out.") + c.Name))) << editor->LastFileError;
    EXPECT_EQ(Stream(), before);
    EXPECT_EQ(t->CellBorderWidth, 3);
    EXPECT_EQ(t->BorderWidth, 4);
    EXPECT_EQ(t->BorderHSpacing, 3);
    EXPECT_EQ(t->CellVSpacing, 2);
    EXPECT_EQ(t->GetCell(0, 0)->InnerWidth, 77);
    EXPECT_FALSE(c.Export(dir / "no/such/folder/out.x"));
    EXPECT_FALSE(editor->LastFileError.empty());
    EXPECT_EQ(Stream(), before);
  }
  EXPECT_FALSE(editor->GetModified());
  ASSERT_TRUE(editor->ExportToText(dir / "out.txt")) << editor->LastFileError;
  const std::string text = Utf8(ReadAll(dir / "out.txt"));
  EXPECT_NE(text.find("原有合同"), std::string::npos);
  EXPECT_NE(text.find("1-1"), std::string::npos);
}

// A disk that fills up part-way (here a file size limit): the HTML export with pictures stops
// with the system's reason and leaves neither the picture files written so far nor a temporary
// file behind; a file that was in the folder before stays.
TEST_F(ImportExportTest, AFailedHtmlExportSaysWhyAndRemovesWhatItWrote) {
  AddText(Value(), "图片");
  editor->Reformat();
  ASSERT_TRUE(editor->InsertPicture("small", std::make_unique<TBitmap>(8, 8), 0));
  // Noise does not compress: this picture's file is far past the limit.
  auto noise = std::make_unique<TBitmap>(300, 300);
  uint32_t seed = 12345;
  for (Integer y = 0; y < 300; ++y)
    for (Integer x = 0; x < 300; ++x) {
      seed = seed * 1103515245u + 12345u;
      noise->ScanLine(y)[x] = 0xFF000000u | (seed >> 8);
    }
  ASSERT_TRUE(editor->InsertPicture("noise", std::move(noise), 0));
  TempDir dir;
  WriteAll(dir / "keep.txt", "the user's");
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old;
  limit.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool ok = editor->ExportToHtml(dir / "out.html", "PageWeaver");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(editor->LastFileError.find("File too large"), std::string::npos) << editor->LastFileError;
  EXPECT_EQ(files(), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(ReadAll(dir / "keep.txt"), "the user's");
  // Without the limit the same export writes the page and both pictures.
  ASSERT_TRUE(editor->ExportToHtml(dir / "out.html", "PageWeaver")) << editor->LastFileError;
  EXPECT_EQ(files().size(), 4u);
}

// A picture whose records fail to draw (as a damaged metafile's may).
class TUndrawablePicture : public TGraphic {
 public:
  const char* ClassName() const override { return "TMetafile"; }
  bool Empty() const override { return false; }
  Integer GetWidth() const override { return 40; }
  Integer GetHeight() const override { return 30; }
  void Draw(TCanvas&, const TRect&) override { throw EInvalidGraphic("damaged records"); }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TUndrawablePicture>(); }
};

// A 34-byte metafile that declares 9000 x 8000 (an RTF picture without \picw and \pich) is drawn
// bounded, and shown at its size by the page, by both writers; a picture that cannot be drawn
// leaves its alternative text in its place, the rest of the contract is written and the export
// says which picture went and why.
TEST_F(ImportExportTest, APictureIsDrawnBoundedAndOneThatCannotBeDrawnLeavesItsAlternativeText) {
  ASSERT_TRUE(editor->LoadRTFFromFile(std::string(KX_TEST_DATA) + "/fuzz/html_writers/metafile-9000x8000.rtf"));
  editor->Reformat();
  TKxPictureEle* metafile = nullptr;
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (auto* p = dynamic_cast<TKxPictureEle*>(Value()->GetItem(i))) metafile = p;
  ASSERT_NE(metafile, nullptr);
  ASSERT_EQ(metafile->GetWidth(), 9000);
  ASSERT_EQ(metafile->GetHeight(), 8000);
  TempDir dir;
  const auto drawnSize = [&](const std::string& file) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(dir / file);
    return std::make_pair(jpeg.GetWidth(), jpeg.GetHeight());
  };
  ASSERT_TRUE(editor->ExportToHtml(dir / "page.html", "t")) << editor->LastFileError;
  std::string html = ReadAll(dir / "page.html");
  EXPECT_NE(html.find("Before the picture"), std::string::npos);
  EXPECT_NE(html.find("After the picture"), std::string::npos);
  EXPECT_NE(html.find("width=9000 height=8000"), std::string::npos) << html;
  auto [w, h] = drawnSize("image1.jpg");
  EXPECT_LE(Int64(w) * h, kMaxHtmlPicturePixels);
  EXPECT_NEAR(double(w) / h, 9000.0 / 8000.0, 0.01);
  EXPECT_EQ(editor->LastExportNotice, "");
  std::string error;
  ASSERT_TRUE(WriteHtmlFile(dir / "css.html", &error, [&](TStream& s) {
    Integer counter = 0, current = clNone;
    return Value()->SaveHTMLCssToStream(s, dir.Path(), "t", "css", "", "", "a", 0, clNone, current,
                                        counter, 0, 0, 0, 0, nullptr, nullptr);
  })) << error;
  EXPECT_NE(ReadAll(dir / "css.html").find("9000"), std::string::npos);
  std::tie(w, h) = drawnSize("css1.jpg");
  EXPECT_LE(Int64(w) * h, kMaxHtmlPicturePixels);

  // A picture that cannot be drawn, with its alternative text, after the metafile.
  ASSERT_TRUE(editor->InsertPicture("seal", std::make_unique<TUndrawablePicture>(), 0));
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (auto* p = dynamic_cast<TKxPictureEle*>(Value()->GetItem(i)); p && p != metafile) p->Alt = Gbk("印章 <图>");
  ASSERT_TRUE(editor->ExportToHtml(dir / "left.html", "t")) << editor->LastFileError;
  html = ReadAll(dir / "left.html");
  EXPECT_NE(html.find(Gbk("印章 &lt;图&gt;")), std::string::npos) << html;
  EXPECT_NE(html.find("After the picture"), std::string::npos);
  EXPECT_NE(html.find("<img"), std::string::npos);  // the metafile's
  EXPECT_NE(editor->LastExportNotice.find("1 个图片不能画出"), std::string::npos) << editor->LastExportNotice;
  EXPECT_NE(editor->LastExportNotice.find("damaged records"), std::string::npos) << editor->LastExportNotice;
}

// Python's HTML parser reads the export: one table of 2 x 2 cells whose elements all close, and
// the document's text in the charset the page declares.
TEST_F(ImportExportTest, TheHtmlExportReadsInPythonsHtmlParser) {
  ExistingContract();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToHtml(dir / "out.html", "PageWeaver")) << editor->LastFileError;
  WriteAll(dir / "check.py", R"(import re, sys
from html.parser import HTMLParser
raw = open(sys.argv[1], 'rb').read()
charset = re.search(rb'charset=([-\w]+)', raw).group(1).decode()
class Check(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack, self.tables, self.cells, self.bad, self.text = [], 0, 0, 0, ''
    def handle_starttag(self, tag, attrs):
        if tag in ('table', 'tr', 'td'):
            self.stack.append(tag)
        self.tables += tag == 'table'
        self.cells += tag == 'td'
    def handle_endtag(self, tag):
        if tag in ('table', 'tr', 'td') and (not self.stack or self.stack.pop() != tag):
            self.bad += 1
    def handle_data(self, data):
        self.text += data
c = Check()
c.feed(raw.decode(charset))
c.close()
sys.stdout.buffer.write(('%d %d %d %d\n%s' % (c.tables, c.cells, c.bad, len(c.stack), c.text)).encode('utf-8'))
)");
  const std::string check = "python3 '" + dir / "check.py" + "' '" + dir / "out.html" + "' > '" +
                            dir / "result.txt" + "' 2>&1";
  ASSERT_EQ(std::system(check.c_str()), 0) << ReadAll(dir / "result.txt");
  const std::string result = ReadAll(dir / "result.txt");
  EXPECT_EQ(result.substr(0, result.find('\n')), "1 4 0 0");
  for (const char* part : {"原有合同", "第二页", "1-1", "原有结尾"})
    EXPECT_NE(result.find(part), std::string::npos) << part << " in " << result;
}

// The BMP export is the contract as printed: the table's number row, 12 pixels high on screen,
// takes no room and shows nothing (the first row of the table's own begins where the table
// does), and the screen keeps its layout with the number row afterwards.
TEST_F(ImportExportTest, TheBmpExportIsAPictureTheDesktopImageLoaderReads) {
  if (std::system("command -v gdk-pixbuf-pixdata >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gdk-pixbuf-pixdata is not installed";
  TInForm* table = ExistingContract();
  ASSERT_TRUE(editor->AddTableNumberRows());
  for (Integer c = 0; c < 2; ++c) table->GetCell(1, c)->Color = clRed;
  editor->LeftMargin = editor->RightMargin = 10;
  editor->Reformat();
  ASSERT_EQ(table->LayoutState->RowHeights.at(0), 12);
  const Integer screenHeight = Value()->DocHeight;
  // The first row painted red, on screen and in the picture.
  auto redTop = [](TBitmap& b) {
    for (Integer y = 0; y < b.GetHeight(); ++y)
      for (Integer x = 0; x < b.GetWidth(); ++x)
        if ((b.ScanLine(y)[x] & 0xFFFFFF) == 0xFF0000) return y;
    return Integer(-1);
  };
  TBitmap screen(Value()->DocWidth + 20, screenHeight);
  screen.Canvas()->Brush()->SetColor(clWindow);
  screen.Canvas()->FillRect(TRect{0, 0, screen.GetWidth(), screen.GetHeight()});
  Value()->PaintLines(*screen.Canvas(), TRect{0, 0, screen.GetWidth(), screen.GetHeight()});
  const Integer screenRed = redTop(screen);
  ASSERT_GT(screenRed, 12);
  TempDir dir;
  ASSERT_TRUE(editor->ExportToBmp(dir / "out.bmp")) << editor->LastFileError;
  TBitmap picture;
  picture.LoadFromBytes(ReadAll(dir / "out.bmp"));
  EXPECT_EQ(picture.GetHeight(), screenHeight - 12);
  EXPECT_EQ(redTop(picture), screenRed - 12);
  EXPECT_EQ(table->LayoutState->RowHeights.at(0), 12);
  EXPECT_EQ(Value()->DocHeight, screenHeight);
  // Nothing of the number row shows: without its numbers the picture is the same.
  for (Integer c = 0; c < 2; ++c) table->GetCell(0, c)->Clear();
  table->MarkChanged();
  editor->Reformat();
  ASSERT_TRUE(editor->ExportToBmp(dir / "unnumbered.bmp")) << editor->LastFileError;
  EXPECT_TRUE(ReadAll(dir / "unnumbered.bmp") == ReadAll(dir / "out.bmp")) << "the numbers show";
  EXPECT_EQ(ReadAll(dir / "out.bmp").substr(0, 2), "BM");
  const std::string convert = "gdk-pixbuf-pixdata '" + dir / "out.bmp" + "' '" + dir / "out.pd" + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  const std::string pd = ReadAll(dir / "out.pd");
  ASSERT_GT(pd.size(), 24u);
  auto be32 = [&](size_t at) {
    return Integer((Byte(pd[at]) << 24) | (Byte(pd[at + 1]) << 16) | (Byte(pd[at + 2]) << 8) | Byte(pd[at + 3]));
  };
  EXPECT_EQ(pd.substr(0, 4), "GdkP");
  const Integer rowstride = be32(12), width = be32(16), height = be32(20);
  EXPECT_EQ(width, Value()->DocWidth + 20);
  EXPECT_EQ(height, Value()->DocHeight - 12);
  // Text and table borders are painted on the white page.
  Integer dark = 0;
  const Integer channels = rowstride >= width * 4 ? 4 : 3;
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) {
      const size_t at = 24 + size_t(y) * size_t(rowstride) + size_t(x) * size_t(channels);
      if (at + 2 < pd.size() && Byte(pd[at]) < 128 && Byte(pd[at + 1]) < 128 && Byte(pd[at + 2]) < 128) ++dark;
    }
  EXPECT_GT(dark, 50);
  EXPECT_FALSE(editor->ExportToBmp(dir / "no/such/folder/out.bmp"));
}

// The star the screen shows over a link is no part of the contract as printed: the BMP export
// of a contract with a link is the one of the same contract without it, while the screen shows
// the star.
TEST_F(ImportExportTest, TheBmpExportShowsNoLinkStar) {
  ExistingContract();
  TempDir dir;
  auto screen = [&] {
    TBitmap b(Value()->DocWidth + 20, Value()->DocHeight);
    b.Canvas()->Brush()->SetColor(clWindow);
    b.Canvas()->FillRect(TRect{0, 0, b.GetWidth(), b.GetHeight()});
    Value()->PaintLines(*b.Canvas(), TRect{0, 0, b.GetWidth(), b.GetHeight()});
    return b.SaveToBytes();
  };
  const std::string plainScreen = screen();
  ASSERT_TRUE(editor->ExportToBmp(dir / "plain.bmp")) << editor->LastFileError;
  Value()->GetItem(0)->Hint = MakeLinkHint("http://x.example/");
  editor->Reformat();
  EXPECT_NE(screen(), plainScreen) << "the screen shows the star";
  ASSERT_TRUE(editor->ExportToBmp(dir / "link.bmp")) << editor->LastFileError;
  EXPECT_TRUE(ReadAll(dir / "link.bmp") == ReadAll(dir / "plain.bmp")) << "the picture shows the star";
}

TEST_F(ImportExportTest, LibreOfficeReadsTheRtfExportWithItsTableGrid) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ExistingContract();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToRtf(dir / "out.rtf")) << editor->LastFileError;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to fodt --outdir conv out.rtf"));
  const std::string xml = ReadAll(dir / "conv/out.fodt");
  for (const char* part : {"原有合同", "第二页", "原有结尾", "0-0", "1-1"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  auto count = [&](const std::string& tag) {
    size_t n = 0;
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<table:table "), 1u);
  EXPECT_EQ(count("<table:table-row"), 2u);
  EXPECT_EQ(count("<table:table-cell "), 4u);
}

// A contract's table goes out as printed, without its number row (the column numbers), and a
// trip through our RTF, or our HTML through the converter, brings back the rows it had: the
// import's number row takes the place of the one left out. The text export holds no number row
// either, and LibreOffice reads the RTF table with its two printed rows.
TEST_F(ImportExportTest, ATripThroughOurFormatsAddsNoRowToATable) {
  ExistingContract();
  ASSERT_TRUE(editor->AddTableNumberRows());
  auto rows = [&] {
    std::string s;
    TInForm* t = Tables().at(0);
    for (Integer r = 0; r < t->RowCount(); ++r) s += RowText(t, r) + "\n";
    return s;
  };
  const std::string before = rows();
  ASSERT_EQ(before, "0,1,\n0-0,0-1,\n1-0,1-1,\n");
  TempDir dir;
  ASSERT_TRUE(editor->ExportToText(dir / "out.txt")) << editor->LastFileError;
  const std::string text = ReadAll(dir / "out.txt");
  EXPECT_NE(text.find("0-0"), std::string::npos) << text;
  EXPECT_EQ(text.find("0\r\n1\r\n"), std::string::npos) << text;
  const bool office = test::SofficeAvailable();
  for (const char* file : {"trip.rtf", "trip.html"}) {
    const bool html = std::string(file) == "trip.html";
    if (html && !office) continue;
    for (int trip = 0; trip < 2; ++trip) {
      ASSERT_TRUE(html ? editor->ExportToHtml(dir / file, "trip") : editor->ExportToRtf(dir / file))
          << editor->LastFileError;
      ASSERT_TRUE(html ? editor->ImportForeignFile(dir / file, false) : editor->OpenFile(dir / file, false))
          << file << ": " << editor->LastFileError;
      EXPECT_EQ(rows(), before) << file << " trip " << trip;
    }
  }
  if (!office) return;
  ASSERT_TRUE(editor->ExportToRtf(dir / "out.rtf")) << editor->LastFileError;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to fodt --outdir conv out.rtf"));
  const std::string xml = ReadAll(dir / "conv/out.fodt");
  size_t count = 0;
  for (size_t at = xml.find("<table:table-row"); at != std::string::npos; at = xml.find("<table:table-row", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << xml;
}

// Word documents as LibreOffice writes them, from a contract with headings, lists and a table.
TEST_F(ImportExportTest, WordDocumentsImportThroughTheConverterWithTextAndTableGrid) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  WriteAll(dir / "contract.html",
           "<html><head><meta charset=\"utf-8\"></head><body>"
           "<h1>购房合同</h1><h2>第一条 双方</h2><p>甲方: 张三</p>"
           "<ol><li>付款方式</li><li>交房日期</li></ol><ul><li>附件一</li></ul>"
           "<table border=\"1\"><tr><td>项目</td><td>金额</td><td>备注</td></tr>"
           "<tr><td>房款</td><td>100</td><td>无</td></tr></table><p>结束</p></body></html>");
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' contract.html"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'doc:MS Word 97' contract.docx"));
  for (const char* file : {"contract.docx", "contract.doc"}) {
    SCOPED_TRACE(file);
    editor->ClearDocument();
    ASSERT_TRUE(editor->OpenFile(dir / file, false)) << editor->LastFileError;
    // Chinese and Latin characters of a paragraph may stand in items of their own (each in
    // its script's font): the paragraphs' text is looked for without the item bounds.
    std::string text = Text();
    text.erase(std::remove(text.begin(), text.end(), '|'), text.end());
    for (const char* part : {"购房合同", "第一条 双方", "甲方: 张三", "付款方式", "交房日期", "附件一", "结束"})
      EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      EXPECT_NE(Value()->GetItemStyle(i), kxsListMarker);
    ASSERT_EQ(Tables().size(), 1u);
    TInForm* t = Tables()[0];
    EXPECT_EQ(TableName(t), "form0");
    ASSERT_EQ(t->RowCount(), 3);
    EXPECT_EQ(RowText(t, 0), "0,1,2,");
    EXPECT_EQ(RowText(t, 1), "项目,金额,备注,");
    EXPECT_EQ(RowText(t, 2), "房款,100,无,");
  }
}

// A Word file inserted in a contract's paragraph ("插入" > "文件") comes in as paragraphs of its
// own: the contract's paragraph keeps its alignment, the file's paragraphs keep theirs, and
// the insertion undoes as one step.
TEST_F(ImportExportTest, AnInsertedDocumentKeepsItsParagraphFormatsApartFromTheContracts) {
  TempDir dir;
  WriteAll(dir / "attachment.rtf",
           "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}" +
               RtfText("\\pard\\qr 附件编号\\par\\pard\\qc 附件一\\par\\pard 约定\\par}"));
  const std::vector<std::string> inserted = {"R:附件编号", "C:附件一", "L:约定"};
  struct TCase {
    const char* Name;
    Integer Offset;  // the caret in "签订地点：____" (bytes from 1); 0: in the empty paragraph after it
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      {"at the paragraph's end", 15, {"L:签订地点：____", "R:附件编号", "C:附件一", "L:约定", "L:"}},
      {"at its start", 1, {"R:附件编号", "C:附件一", "L:约定", "L:签订地点：____", "L:"}},
      {"inside it", 11, {"L:签订地点：", "R:附件编号", "C:附件一", "L:约定", "L:____", "L:"}},
      {"in an empty paragraph", 0, {"L:签订地点：____", "R:附件编号", "C:附件一", "L:约定"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    editor->ClearDocument();
    AddText(Value(), "签订地点：____");
    AddText(Value(), "");
    editor->Reformat();
    const std::vector<std::string> before = test::AlignedParagraphs(*Value(), *sheet);
    const Integer item = c.Offset == 0 ? 1 : 0, offset = c.Offset == 0 ? 1 : c.Offset;
    editor->SetSelectionBounds(item, offset, item, offset);
    ASSERT_TRUE(editor->OpenFile(dir / "attachment.rtf", true)) << editor->LastFileError;
    EXPECT_EQ(test::AlignedParagraphs(*Value(), *sheet), c.Expected);
    editor->Undo();
    EXPECT_EQ(test::AlignedParagraphs(*Value(), *sheet), before);
  }
}

// Importing a document of lists (LibreOffice's, its numbers kept as text), exporting it as RTF
// and importing that again adds no style that nothing uses: the import brings only the styles its
// text uses, and the host's own list styles come back as themselves, not as copies beside them.
// The list style of the contract's numbered clause stays for the undo that brings the clause back.
TEST_F(ImportExportTest, ImportAndExportTripsAddNoStyleThatNothingUses) {
  TCusDataList* numbered = sheet->kxListFormats.Add();
  TNodeLevel* level = numbered->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  AddText(Value(), "第六条");
  editor->Reformat();
  editor->SetSelectionBounds(0, 1, 0, 1);
  editor->ApplyListStyle(sheet->kxListFormats.Count() - 1, 0, true, 6);
  auto counts = [&] {
    return std::vector<Integer>{sheet->kxTextFormats.Count(), sheet->kxSegFormats.Count(), sheet->kxListFormats.Count()};
  };
  auto streamSize = [&] {
    TMemoryStream stream;
    editor->SaveNativeStream(stream);
    return stream.GetSize();
  };
  const std::vector<Integer> before = counts();
  ASSERT_TRUE(editor->OpenFile(std::string(KX_TEST_DATA) + "/corpus/documents/lists.rtf", false))
      << editor->LastFileError;
  const std::vector<Integer> imported = counts();
  EXPECT_EQ(imported[2], before[2]);
  const Int64 size = streamSize();
  TempDir dir;
  std::string file = std::string(KX_TEST_DATA) + "/corpus/documents/lists.rtf";
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE(trip);
    file = dir / ("trip" + std::to_string(trip) + ".rtf");
    ASSERT_TRUE(Value()->SaveRTFToFile(file, false, clWindow));
    ASSERT_TRUE(editor->OpenFile(file, false)) << editor->LastFileError;
    EXPECT_EQ(counts(), imported);
    EXPECT_LE(streamSize(), size);
  }
  for (int trip = 0; trip < 3; ++trip) editor->Undo();
  ASSERT_EQ(editor->GetItemCount(), 2);
  auto* marker = dynamic_cast<TFlager*>(Value()->GetItem(0));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->ListNo, before[2] - 1);
  EXPECT_EQ(marker->MarkerText, "6.");
}

// A document inserted after a numbered clause keeps its own list state: its title does not take
// the clause's list (as the paragraph Enter makes would) and the clause after it keeps its
// number; a page header the document had is told, not dropped in silence. One Undo takes it all
// out.
TEST_F(ImportExportTest, AnInsertedDocumentAfterANumberedClauseIsNotNumbered) {
  TCusDataList* numbered = sheet->kxListFormats.Add();
  TNodeLevel* level = numbered->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  const Integer listNo = sheet->kxListFormats.Count() - 1;
  AddText(Value(), "第六条");
  AddText(Value(), "第七条");
  editor->Reformat();
  editor->SetSelectionBounds(0, 1, 1, 2);
  editor->ApplyListStyle(listNo, 0, true, 6);
  // Paragraphs with "#" for a list marker and the marker's number.
  auto paragraphs = [&] {
    std::vector<std::string> out;
    for (Integer i = 0; i < editor->GetItemCount(); ++i) {
      TCusDocElement* item = Value()->GetItem(i);
      if (out.empty() || item->StartsParagraph()) out.emplace_back();
      if (auto* marker = dynamic_cast<TFlager*>(item)) out.back() += "#" + std::to_string(marker->Counter);
      if (Value()->IsTextItem(i)) out.back() += Utf8(WideToAnsi(Value()->GetItemTextW(i), 936));
    }
    return out;
  };
  const std::vector<std::string> before = paragraphs();
  ASSERT_EQ(before, (std::vector<std::string>{"#6第六条", "#7第七条"}));
  TempDir dir;
  WriteAll(dir / "attachment.rtf", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}" +
                                       RtfText("{\\header\\pard 页眉：附件\\par}\\pard 附件一\\par\\pard 约定\\par}"));
  // The caret at the end of the sixth clause.
  const Integer clause = 1;
  ASSERT_TRUE(Value()->IsTextItem(clause));
  editor->SetSelectionBounds(clause, Value()->GetItemEndOffset(clause), clause, Value()->GetItemEndOffset(clause));
  ASSERT_TRUE(editor->OpenFile(dir / "attachment.rtf", true)) << editor->LastFileError;
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"#6第六条", "附件一", "约定", "#7第七条"}));
  EXPECT_NE(editor->LastImportNotice.find("1 个页眉或页脚"), std::string::npos) << editor->LastImportNotice;
  editor->Undo();
  EXPECT_EQ(paragraphs(), before);
}

// An import keeps the numbers of numbered paragraphs as text at their starts ("第1条 甲方"), as
// the text export writes them, also in a paragraph of Western text and in an empty one; bullets
// go with the other special items. The same when the file is inserted into a contract.
TEST_F(ImportExportTest, AnImportKeepsTheNumbersOfNumberedParagraphsAsText) {
  TempDir dir;
  WriteAll(dir / "clauses.rtf",
           "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset0 Arial;}}"
           "{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'03\\u31532 ?"
           "\\'00\\u26465 ?;}{\\levelnumbers\\'02;}\\fi-360\\li720}}}"
           "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}" +
               RtfText("\\pard\\ls1\\f0 甲方\\par\\pard\\ls1\\f1 Lease\\par\\pard\\ls1\\f0\\par") +
               RtfText("{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb *}}\\pard\\f0 付款方式\\par") +
               RtfText("\\pard 结束\\par}"));
  const std::vector<std::string> clauses = {"L:第1条 甲方", "L:第2条 Lease", "L:第3条 ", "L:付款方式", "L:结束"};
  ExistingContract();
  ASSERT_TRUE(editor->OpenFile(dir / "clauses.rtf", false)) << editor->LastFileError;
  EXPECT_EQ(test::AlignedParagraphs(*Value(), *sheet), clauses);
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    EXPECT_GE(Value()->GetItemStyle(i), 0) << i;
  // Inserted at the end of a contract's paragraph: the file's paragraphs follow it.
  editor->ClearDocument();
  AddText(Value(), "原有合同");
  editor->Reformat();
  editor->SetSelectionBounds(0, Value()->GetItemEndOffset(0), 0, Value()->GetItemEndOffset(0));
  ASSERT_TRUE(editor->OpenFile(dir / "clauses.rtf", true)) << editor->LastFileError;
  std::vector<std::string> inserted = {"L:原有合同"};
  inserted.insert(inserted.end(), clauses.begin(), clauses.end());
  EXPECT_EQ(test::AlignedParagraphs(*Value(), *sheet), inserted);
}

// Documents whose text stands in text boxes (as LibreOffice writes text frames to Word files and
// reads them back): the boxes' text comes in as paragraphs, and the person learns what was left
// out (the boxes' frames, a drawing).
TEST_F(ImportExportTest, AWordDocumentWithItsTextInTextBoxesImportsThatText) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/TextBoxes.docx", dir / "boxes.docx");
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'doc:MS Word 97' boxes.docx"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to rtf boxes.docx"));
  for (const char* file : {"boxes.docx", "boxes.doc", "boxes.rtf"}) {
    SCOPED_TRACE(file);
    ExistingContract();
    ASSERT_TRUE(editor->OpenFile(dir / file, false)) << editor->LastFileError;
    std::string text = Text();
    text.erase(std::remove(text.begin(), text.end(), '|'), text.end());
    for (const char* part : {"文本框中的合同条款", "第二段 Second paragraph", "另一个文本框"})
      EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(text.find("原有合同"), std::string::npos) << text;
    EXPECT_NE(editor->LastImportNotice.find("2 个文本框"), std::string::npos) << editor->LastImportNotice;
    EXPECT_NE(editor->LastImportNotice.find("1 个图形"), std::string::npos) << editor->LastImportNotice;
  }
  // A document that needs nothing left out says nothing.
  WriteAll(dir / "plain.rtf", "{\\rtf1\\ansi plain\\par}");
  ASSERT_TRUE(editor->OpenFile(dir / "plain.rtf", false));
  EXPECT_EQ(editor->LastImportNotice, "");
}

// Documents of installed packages whose text stands in text boxes only: the font comparison
// document of the UMing fonts and LibreOffice's business-card template, saved as Word files.
TEST_F(ImportExportTest, InstalledDocumentsWithTheirTextInTextBoxesImportIt) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  struct TReal {
    std::string Path, Copy, Expected;
  } const real[] = {
      {"/usr/share/doc/fonts-arphic-uming/Font_Comparison_ShanHeiSun_UMing.odt", "uming.odt", "文鼎公眾授權書"},
      {"/usr/lib/libreoffice/share/template/common/offimisc/Businesscard-with-logo.ott", "card.ott", "Designed by"},
  };
  TempDir dir;
  Integer tried = 0;
  for (const TReal& r : real) {
    if (!FileExists(r.Path)) continue;
    SCOPED_TRACE(r.Path);
    ++tried;
    std::filesystem::copy_file(r.Path, dir / r.Copy);
    ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' " + r.Copy));
    const std::string docx = dir / (r.Copy.substr(0, r.Copy.find('.')) + ".docx");
    ExistingContract();
    ASSERT_TRUE(editor->OpenFile(docx, false)) << editor->LastFileError;
    std::string text = Text();
    text.erase(std::remove(text.begin(), text.end(), '|'), text.end());
    EXPECT_NE(text.find(r.Expected), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(editor->LastImportNotice.find("个文本框"), std::string::npos) << editor->LastImportNotice;
  }
  if (tried == 0) GTEST_SKIP() << "neither document is installed";
}

// A contract's title in 18 pt bold 黑体, exported as RTF, made a Word document by LibreOffice and
// imported again, is still 18 pt bold 黑体: LibreOffice writes it as East Asian text with its
// associated size and bold, in a font it lists under the Japanese charset.
TEST_F(ImportExportTest, ATitleKeepsItsChineseFontSizeAndBoldThroughAWordDocument) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TFontEx* title = sheet->kxTextFormats.Add();
  title->FontName = Gbk("黑体");
  title->Charset = 134;
  title->Size = 18;
  title->DocuFormat = fsBold;
  title->Unicode = false;
  const Integer titleStyle = sheet->kxTextFormats.GetCount() - 1;
  TCusDocElement* item = CreateDocItem(titleStyle, Value());
  item->ParaNo = 0;
  Value()->AppendItem(Gbk("商品买卖合同"), item);
  AddText(Value(), "合同编号：____");
  editor->Reformat();
  TempDir dir;
  ASSERT_TRUE(editor->ExportToRtf(dir / "contract.rtf")) << editor->LastFileError;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' contract.rtf"));
  ASSERT_TRUE(editor->OpenFile(dir / "contract.docx", false)) << editor->LastFileError;
  ASSERT_GT(editor->GetItemCount(), 0);
  ASSERT_EQ(Utf8(WideToAnsi(Value()->GetItemTextW(0), 936)), "商品买卖合同");
  const TFontEx* read = sheet->kxTextFormats.GetItem(Value()->GetItem(0)->StyleNo);
  EXPECT_EQ(Utf8(read->FontName), "黑体");
  EXPECT_EQ(read->Size, 18);
  EXPECT_EQ(read->DocuFormat, fsBold);
}

// Text files from outside put into a contract and exported as text keep every letter: what the
// document's GBK code page holds is written as GBK, as before (the bytes of a plain Chinese
// contract are unchanged), anything else as UTF-8 with its byte-order mark, which our reader
// and LibreOffice both read back letter for letter.
TEST_F(ImportExportTest, TheTextExportKeepsEveryLetter) {
  const struct {
    const char* Name;
    const char* Text;  // UTF-8, lines separated by CR LF
    bool Gbk;          // the whole text fits the GBK code page
  } cases[] = {
      {"german", "gem\u00e4\u00df \u00a7 5\r\nStra\u00dfe, Gr\u00fc\u00dfe", false},
      {"french", "\u00ab net \u00bb, \u00c7a, c\u0153ur", false},
      {"korean", "\uacc4\uc57d\uc11c \uc81c1\uc870", false},
      {"emoji", "\u5408\u540c \U0001F389\r\n\u2705 done", false},
      {"mixed", "\u623f\u5c4b\u79df\u8d41\u5408\u540c\r\n\u0434\u043e\u0433\u043e\u0432\u043e\u0440 "
                "\u00ab\u00e9t\u00e9\u00bb", false},
      {"cyrillic", "\u0434\u043e\u0433\u043e\u0432\u043e\u0440 \u0430\u0440\u0435\u043d\u0434\u044b", true},
      {"japanese", "\u3053\u3093\u306b\u3061\u306f\u3001\u5951\u7d04\u66f8", true},
      {"chinese", "\u623f\u5c4b\u79df\u8d41\u5408\u540c\r\n\u7b2c\u4e00\u6761 \u4ed8\u6b3e", true},
  };
  TempDir dir;
  std::vector<std::string> unicodeFiles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    WriteAll(dir / (name + ".in.txt"), c.Text);
    ASSERT_TRUE(editor->LoadTextFile(dir / (name + ".in.txt"), false)) << editor->LastFileError;
    ASSERT_TRUE(editor->ExportToText(dir / (name + ".txt"))) << editor->LastFileError;
    const std::string bytes = ReadAll(dir / (name + ".txt"));
    EXPECT_EQ(bytes, c.Gbk ? Gbk(c.Text) : "\xEF\xBB\xBF" + std::string(c.Text));
    if (!c.Gbk) unicodeFiles.push_back(name + ".txt");
    // Our reader brings every letter back.
    ASSERT_TRUE(editor->LoadTextFile(dir / (name + ".txt"), false)) << editor->LastFileError;
    TMemoryStream wide;
    ASSERT_TRUE(Value()->SaveTextToStream("", wide, 80, false, false, true, false));
    EXPECT_EQ(WideToUtf8(RawToWideString(wide.Bytes())), c.Text);
  }
  if (!test::SofficeAvailable()) return;
  const auto readings = test::LibreOfficeReadings(dir, unicodeFiles);
  for (const auto& c : cases) {
    if (c.Gbk) continue;
    SCOPED_TRACE(c.Name);
    const auto it = readings.find(std::string(c.Name) + ".txt");
    ASSERT_NE(it, readings.end());
    EXPECT_EQ(it->second, test::TextLines(c.Text));
  }
}

}  // namespace
}  // namespace kx
