// The bound test of the program's limits: every path that can reach a limit is tried at the limit
// less one, at the limit and one past it. Up to the limit the path makes what it was asked; past
// it the path refuses or cuts and says so (a notice, a message, an error). Whatever the path made
// is then stored as a contract is stored and read back: the native reader takes it whole, says
// nothing, and writes it again as it was.
//
// Limits and the paths that reach them (the value is what the limit counts):
//   table rows, 32,767 with the number row    native read, Insert Rows, new table, split into
//                                             rows, undo and redo of Insert Rows, the number row
//                                             of a pasted table; paste and drop of the native
//                                             block; RTF import, RTF paste, XLS import (large)
//   table columns, 1,024                      native read, RTF import (cells of a row), Insert
//                                             Columns, new table, split into columns; paste of
//                                             the native block, paste and drop of RTF
//   table cells, 1,048,576 (1,024 columns)    native read, Insert Rows, the new-table dialog;
//                                             RTF import (large)
//   cells of an XLS import, 100,000            XLS import (the caller's lower bound; the program's
//                                             own in the large form)
//   sheet columns, 256; cell text, 32,767      XLS export, read back by the XLS import
//   characters; sheet name, 31 characters
//   cell text at 32,767 (255 in BIFF5)         RTF import, XLS import (BIFF8, BIFF5), the stored
//                                             form: no bound of their own, whole past it
//   a string of the table stream, 255 bytes    the short and the long form, code page and whole
//   RTF group depth, 1,000                     RTF import, paste of RTF
//   table nesting, 8                           RTF read (docconv, paste, drop), native stream
//   sheet columns of an import, 256 (IV)       XLS import of a file naming a cell past IV
//   picture side, 65,536 pixels (a PNG; past   RTF import, insert from file, a stored contract
//   32,768 averaged down as it is read);       opened, insert from file then RTF export read
//   32,768 (a progressive JPEG, a bitmap);     back (the JPEG of Huffman-coded scans: whole past
//   none of its own (a JPEG read at eighths)   32,768 through the same paths)
//   picture pixels, 256 M (a PNG; past 64 M    the same paths (large)
//   averaged down as it is read)
//   picture bytes, 64 MB (MaxGraphicBytes)     RTF import; insert from file, stored; insert from
//                                             file, RTF export read back (large); the steps of
//                                             the RTF writer's fitting: RtfPictureOutputTest
//   the document string's block, 256 MB       the contract's stored form (large)
// Out of reach: sheet rows (65,536; a table holds fewer); the template library's size fields (its
// records have none: fields are found by their markers, and a contract's content is its document
// string, bounded by its block); a string's length in the native stream (its lines have no
// length field, and its blocks' 32-bit counts are bounded by the document string's block) and in
// RTF (none). The large form (KX_BOUND_LARGE=1) adds the paths whose inputs cost minutes or
// hundreds of MB.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/BiffStream.h"
#include "../support/LargePictures.h"
#include "../support/TempDir.h"
#include "app/Startup.h"
#include "app/XlsExchange.h"
#include "app/dialogs/AddTable.h"
#include "core/Similarity.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/exchange/DocString.h"
#include "editor/value/DocValue.h"
#include "formats/rtf/RtfBuilder.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsWriter.h"

namespace kx {
namespace {

// What a path made of a request, and what it told the person.
struct TOutcome {
  bool Whole = false;  // nothing refused or left out
  std::string Said;
};

class LimitsBound : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    dialogs = &InstallRecordingServices().Dialogs;
    Fresh();
  }
  void TearDown() override {
    editor.reset();
    sheet.reset();
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  // A new empty contract in a new editor.
  void Fresh() {
    editor.reset();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Charset = 134;
    editor = std::make_unique<TCusPageWeaver>(nullptr);
    editor->SetStyle(sheet.get());
    editor->SetBounds(0, 0, 600, 400);
    editor->HandleNeeded();
    dialogs->Calls.clear();
  }
  TkxCustomValue* Doc() { return editor->GetValue(); }
  std::vector<TInForm*> Tables() {
    std::vector<TInForm*> tables;
    for (Integer i = 0; i < Doc()->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(Doc()->GetItem(i))) tables.push_back(t);
    return tables;
  }
  TInForm* OnlyTable() {
    const std::vector<TInForm*> tables = Tables();
    EXPECT_EQ(tables.size(), 1u);
    return tables.empty() ? nullptr : tables[0];
  }
  // The messages shown since the editor was made, one a line.
  std::string Messages() {
    std::string all;
    for (const auto& call : dialogs->Calls) all += (all.empty() ? "" : "\n") + call.Text;
    return all;
  }
  std::string Stream() {
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }
  // A table of Rows x Cols with its number row appended to the contract, as the program makes one.
  TInForm* AddTable(Integer rows, Integer cols) {
    TInForm* t = TInForm::CreateSized(rows, cols, Doc(), "form0");
    t->NumberRow = true;
    for (Integer c = 0; c < cols; ++c) {
      t->GetCell(0, c)->Clear();
      t->GetCell(0, c)->AddAnsiText(AnsiString(std::to_string(c)), 0, TkxTag(), 1);
    }
    Doc()->AppendItem("form0", t);
    return t;
  }
  // A table of Rows rows, each one cell merged across Cols columns, below a number row: many
  // positions, few cells.
  TInForm* AddMergedRowsTable(Integer rows, Integer cols) {
    TInForm* t = AddTable(2, cols);
    TInFormRows* first = t->Rows->GetRow(1);
    first->GetCell(0)->ColSpan = cols;
    for (Integer c = 1; c < cols; ++c) {
      delete first->GetCell(c);
      first->SetItem(c, nullptr);
    }
    for (Integer r = 2; r < rows; ++r) {
      TInFormRows* row = t->Rows->AddRow(1);
      row->GetCell(0)->ColSpan = cols;
      for (Integer c = 1; c < cols; ++c) row->Add(nullptr);
    }
    return t;
  }
  // The caret in the table's cell (Row, Col), as a click puts it.
  void SelectCell(Integer row, Integer col) { editor->SelectTableCell(TTableNo(0), TColNo(col), TRowNo(row)); }
  // The only table's rows and columns, the outcome Whole when they are Rows x Cols; Said is the
  // messages shown.
  TOutcome TableOf(Integer rows, Integer cols) {
    TInForm* t = OnlyTable();
    return {t && t->RowCount() == rows && t->ColCount() == cols, Messages()};
  }
  TOutcome Imported(bool ok, Integer rows, Integer cols) {
    if (!ok) return {false, editor->LastFileError};
    TOutcome o = TableOf(rows, cols);
    o.Said = editor->LastImportNotice;
    return o;
  }
  std::string File(const std::string& name) { return dir / name; }
  void Write(const std::string& name, const std::string& bytes) {
    TFileStream f(File(name), fmCreate);
    f.WriteBuffer(bytes.data(), Integer(bytes.size()));
  }
  // What the contract holds, stored and read back as a contract is: read whole, nothing said,
  // and stored again as it was.
  void ExpectStoredAndReadBack() {
    // A contract of nothing is stored as one empty paragraph, as the window keeps it.
    editor->GetDocValue()->EnsureFirstItem();
    const std::string stored = editor->SaveToString();
    TFormat backSheet(nullptr);
    TCusPageWeaver back(nullptr);
    back.SetStyle(&backSheet);
    back.SetBounds(0, 0, 600, 400);
    back.HandleNeeded();
    ASSERT_NO_THROW(back.LoadFromString(stored));
    EXPECT_EQ(back.ExtraOptions & kxrwLosses, 0) << ReadLossesText(back.ExtraOptions);
    TMemoryStream again, first;
    back.SaveNativeStream(again);
    editor->SaveNativeStream(first);
    EXPECT_TRUE(again.Bytes() == first.Bytes()) << "stored again as read";
  }

  using TTry = std::function<TOutcome(Integer value)>;
  struct TPath {
    const char* Name;
    TTry Try;
    // The words one of which says the limit past it.
    std::vector<std::string> Says = {"太大", "超过", "最多"};
  };
  // Each path at the limit At less one, at it and past it: whole up to the limit, refused or cut
  // past it, and stored and read back whole in every case.
  void ExpectBound(const char* limit, Integer at, const std::vector<TPath>& paths) {
    for (const TPath& p : paths)
      for (Integer value : {at - 1, at, at + 1}) {
        SCOPED_TRACE(std::string(limit) + ", " + p.Name + ", " + std::to_string(value));
        Fresh();
        const TOutcome o = p.Try(value);
        // Up to the limit the path makes what it is asked; past it, what it made may be less (a
        // path that refuses or cuts) or whole (a path that reads on in another way), and it says
        // the limit either way.
        if (value <= at) { EXPECT_TRUE(o.Whole) << o.Said; }
        if (!o.Whole) { EXPECT_FALSE(o.Said.empty()); }
        if (value > at) {
          EXPECT_TRUE(std::any_of(p.Says.begin(), p.Says.end(),
                                  [&](const std::string& word) { return o.Said.find(word) != std::string::npos; }))
              << o.Said;
        }
        ExpectStoredAndReadBack();
      }
  }

  // Paths shared by several limits.

  // A contract stored with a table of Rows x Cols (an earlier build could store one past the
  // limits), opened.
  TOutcome NativeRead(Integer rows, Integer cols, bool merged) {
    if (merged) AddMergedRowsTable(rows, cols);
    else AddTable(rows, cols);
    const std::string stored = editor->SaveToString();
    Fresh();
    editor->LoadFromString(stored);
    TOutcome o = TableOf(rows, cols);
    o.Said = ReadLossesText(Word(editor->ExtraOptions & kxrwLosses));
    // The window opens it read-only so that the stored form stays: what fits is what it holds.
    editor->ExtraOptions = 0;
    return o;
  }
  // The RTF file of a table, imported by the window's import.
  TOutcome RtfImport(const std::string& rows, Integer expectRows, Integer expectCols) {
    Write("in.rtf", "{\\rtf1\\ansi before\\par " + rows + "\\pard after\\par}");
    return Imported(editor->OpenFile(File("in.rtf"), false), expectRows, expectCols);
  }

  // The width of the document's picture that has pixels (0 for none).
  Integer ShownPictureWidth() {
    Integer shown = 0;
    for (Integer i = 0; i < Doc()->ItemCount(); ++i)
      if (auto* picture = dynamic_cast<TKxPictureEle*>(Doc()->GetItem(i));
          picture && picture->GetPicture() && !picture->GetPicture()->Empty())
        shown = picture->GetWidth();
    return shown;
  }
  // An RTF file of one paragraph holding a PNG file as a picture shown WidthTwips wide.
  static std::string Hex(const std::string& bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
      hex += "0123456789abcdef"[c >> 4];
      hex += "0123456789abcdef"[c & 15];
    }
    return hex;
  }
  void WriteRtfOfPng(const std::string& png, Integer widthTwips) {
    Write("in.rtf", "{\\rtf1\\ansi a{\\pict\\pngblip\\picwgoal" + std::to_string(widthTwips) + "\\pichgoal30 " + Hex(png) +
                        "}\\par}");
  }

  // The width the file of the document's picture gives it (0 when it holds none with pixels).
  Integer PictureFileWidth() {
    Integer width = 0;
    // The style sheet's mark of a picture that could not be read.
    TPicture* mark = editor->GetStyle()->GetInvalidPicture();
    const TGraphic* invalid = mark ? mark->GetGraphic() : nullptr;
    for (Integer i = 0; i < Doc()->ItemCount(); ++i)
      if (auto* item = dynamic_cast<TKxPictureEle*>(Doc()->GetItem(i)); item && item->GetPicture()) {
        TGraphic* g = item->GetPicture();
        if (auto* png = dynamic_cast<TPNGObject*>(g); png && png->OriginalBytes().compare(0, 4, "\x89PNG") == 0) {
          const std::string& file = png->OriginalBytes();  // its header's width, big-endian
          width = 0;
          for (size_t k = 16; k < 20; ++k) width = width << 8 | Byte(file[k]);
        } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(g)) width = jpeg->FileWidth();
        else if (auto* bitmap = dynamic_cast<TBitmap*>(g); bitmap && bitmap != invalid) width = bitmap->GetWidth();
        else width = g->Empty() ? 0 : -1;  // a picture the file did not give
      }
    return width;
  }
  // The picture file Bytes inserted, the contract exported as RTF and the RTF imported: whole
  // when the picture comes back shown at the size it was inserted at, FileWidth pixels wide; Said
  // is what the export said (the insertion's message when it refused the file).
  TOutcome InsertedThenThroughRtf(const std::string& name, const std::string& bytes, Integer fileWidth) {
    Write(name, bytes);
    if (!editor->InsertPictureFile(File(name))) return TOutcome{false, Messages()};
    const Integer shown = ShownPictureWidth();
    if (!editor->ExportToRtf(File("out.rtf"))) return TOutcome{false, editor->LastFileError};
    const std::string said = editor->LastExportNotice;
    Fresh();
    if (!editor->OpenFile(File("out.rtf"), false)) return TOutcome{false, editor->LastFileError};
    EXPECT_EQ(editor->LastImportNotice, "");
    return TOutcome{shown > 0 && ShownPictureWidth() == shown && PictureFileWidth() == fileWidth, said};
  }
  // The paths that bring a picture file of a kind ("png", "jpeg", "bmp"): File(V) is a picture
  // WidthOf(V) pixels wide (V by default). What a path brought is whole when the contract holds the
  // file's picture at its width.
  std::vector<TPath> PicturePaths(const std::string& kind, std::function<std::string(Integer)> file,
                                  std::function<Integer(Integer)> widthOf = [](Integer v) { return v; }) {
    const std::string name = "in." + kind;
    // What an RTF picture holds of the file: a bitmap goes as its device-independent bitmap.
    const std::string keyword = kind == "bmp" ? "dibitmap0" : kind + "blip";
    const size_t skip = kind == "bmp" ? 14 : 0;
    const std::vector<std::string> refused = {"can not open the picture file"};
    return {
        {"RTF import",
         [=](Integer v) {
           const std::string bytes = file(v);
           // Shown a tenth of its size.
           const Integer width = widthOf(v);
           Write("in.rtf", "{\\rtf1\\ansi a{\\pict\\" + keyword + "\\picwgoal" + std::to_string(width * 15 / 10) +
                               "\\pichgoal30 " + Hex(bytes.substr(skip)) + "}\\par}");
           if (!editor->OpenFile(File("in.rtf"), false)) return TOutcome{false, editor->LastFileError};
           return TOutcome{PictureFileWidth() == width && std::abs(ShownPictureWidth() - width / 10) <= 1,
                           editor->LastImportNotice};
         }},
        {"insert from file",
         [=](Integer v) {
           Write(name, file(v));
           const bool inserted = editor->InsertPictureFile(File(name));
           return TOutcome{inserted && PictureFileWidth() == widthOf(v), Messages()};
         },
         refused},
        // An earlier build, or another program, may have stored a picture past the bound: a small
        // picture of the kind is stored and its file swapped for the one tried. The window opens a
        // contract it could not read whole read-only, so the stored form stays.
        {"stored contract, opened",
         [=](Integer v) {
           const std::string small = file(4);
           Write(name, small);
           if (!editor->InsertPictureFile(File(name))) return TOutcome{false, Messages()};
           TDocStringBlock block = ReadDocString(editor->SaveToString());
           std::string& native = block.NativeStream;
           const size_t at = native.find(small);
           EXPECT_TRUE(at != std::string::npos && at >= 4);
           if (at == std::string::npos || at < 4) return TOutcome{false, "no picture file stored"};
           const std::string bytes = file(v);
           const uint32_t count = uint32_t(bytes.size());
           native.replace(at - 4, small.size() + 4, std::string(reinterpret_cast<const char*>(&count), 4) + bytes);
           Fresh();
           editor->LoadFromString(MakeDocString(block.PageSetupText, native));
           TOutcome o{PictureFileWidth() == widthOf(v), ReadLossesText(Word(editor->ExtraOptions & kxrwLosses))};
           editor->ExtraOptions = 0;
           return o;
         },
         {"无法读出的图片"}},
        {"insert from file, RTF export, RTF import",
         [=](Integer v) { return InsertedThenThroughRtf(name, file(v), widthOf(v)); },
         refused},
    };
  }

  // Data of a clipboard format pasted into the contract, or dropped on it, as the window pastes
  // and drops; PasteSaid is what the paste's or drop's report said.
  void Listen() {
    pasteSaid.clear();
    editor->OnReadLosses = [&](TCusPageWeaver*, Word lost, const std::string& notice) {
      pasteSaid += notice + ReadLossesText(lost);
    };
    editor->OnPasteError = [&](TCusPageWeaver* sender, const AnsiString& message) {
      pasteSaid += message + ": " + sender->LastFileError;
    };
    editor->GetDocValue()->EnsureFirstItem();
    editor->Reformat();
  }
  void Paste(Word format, const std::string& data) {
    Listen();
    Services().Clipboard->SetContent({{format, data}});
    editor->Paste();
  }
  void Drop(Word format, const std::string& data) {
    Listen();
    editor->DropFormats |= 0x03;
    TDataObject object;
    object.Data[format] = data;
    ScriptDrop(*editor, object, 0, {TPoint{1, 1}, TPoint{4, 8}}, DROPEFFECT_COPY);
  }
  std::string pasteSaid;

  test::TempDir dir;
  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TCusPageWeaver> editor;
  TRecordingDialogService* dialogs = nullptr;
};

bool Large() {
  const char* v = std::getenv("KX_BOUND_LARGE");
  return v && *v && std::string(v) != "0";
}

// RTF rows of one cell each, Count of them.
std::string RtfRows(Integer count) {
  std::string rows;
  rows.reserve(size_t(count) * 40);
  for (Integer r = 0; r < count; ++r) rows += "\\trowd\\cellx900\\pard\\intbl " + std::to_string(r) + "\\cell\\row ";
  return rows;
}

TEST_F(LimitsBound, TableRows) {
  ExpectBound(
      "table rows", kMaxTableRows,
      {
          {"native read", [&](Integer v) { return NativeRead(v, 1, false); }},
          {"Insert Rows",
           [&](Integer v) {
             AddTable(v - 1, 1);
             editor->Reformat();
             SelectCell(v - 2, 0);
             editor->InsertRows(1, false);
             return TableOf(v, 1);
           }},
          {"undo and redo of Insert Rows",
           [&](Integer v) {
             AddTable(v - 1, 1);
             editor->Reformat();
             SelectCell(v - 2, 0);
             editor->InsertRows(1, false);
             editor->Undo();
             Application->ProcessMessages();
             editor->Redo();
             Application->ProcessMessages();
             return TableOf(v, 1);
           }},
          {"split into rows",
           [&](Integer v) {
             AddTable(v - 1, 1);
             editor->Reformat();
             SelectCell(1, 0);
             editor->SplitSelectedCells(2, 1);
             return TableOf(v, 1);
           }},
          {"new table",
           [&](Integer v) {
             editor->InsertTable(TRowCount(v), TColCount(1), TRowHeight(20), TColWidth(60), "form0");
             TOutcome o{Tables().size() == 1 && Tables()[0]->RowCount() == v, Messages()};
             const TNewTableLimit dialog = CheckNewTableLimits(v, 1, 5, 20);
             EXPECT_EQ(dialog.Text.empty(), o.Whole) << dialog.Text;
             return o;
           }},
          {"number row of a pasted table",
           [&](Integer v) {
             // A table without its number row, as an earlier build pasted one, comes in again.
             TInForm* t = AddTable(v - 1, 1);
             t->NumberRow = false;
             t->GetCell(0, 0)->Clear();
             t->GetCell(0, 0)->AddAnsiText("head", 0, TkxTag(), 1);
             TMemoryStream pasted;
             editor->SaveNativeStream(pasted);
             Fresh();
             editor->GetDocValue()->EnsureFirstItem();
             pasted.SetPosition(0);
             std::string notice;
             editor->InsertNativeStream(pasted);
             // What the paste's report would say when the paste is over.
             Word lost = 0;
             editor->TakeReadLossesReport(lost, notice);
             TOutcome o = TableOf(v, 1);
             o.Said = notice;
             return o;
           }},
      });
}

// The imports of as many rows (the RTF reader's room for the number row, the XLS import's bound:
// RtfTables and XlsExchangeTest hold them too) take a minute under the sanitizers.
TEST_F(LimitsBound, TableRowsThroughTheImports) {
  if (!Large()) GTEST_SKIP() << "KX_BOUND_LARGE=1 runs the imports of tables of 32,767 rows";
  ExpectBound("table rows", kMaxTableRows,
              {
                  {"RTF import", [&](Integer v) { return RtfImport(RtfRows(v - 1), v, 1); }},
                  {"XLS import",
                   [&](Integer v) {
                     TExcelRW rw;
                     rw.AddSheet("S");
                     rw.GetCell(0, v - 2).SetText("x");
                     rw.SaveToFile(File("in.xls"));
                     return Imported(editor->ImportXls(File("in.xls"), false), v, 1);
                   }},
              });
}

// RTF cells of one row, Count of them, each Width twips wide.
std::string RtfRowOf(Integer count, Integer width = 20) {
  std::string row = "\\trowd";
  for (Integer c = 1; c <= count; ++c) row += "\\cellx" + std::to_string(c * width);
  row += "\\pard\\intbl ";
  for (Integer c = 0; c < count; ++c) row += "x\\cell ";
  return row + "\\row ";
}

TEST_F(LimitsBound, TableColumns) {
  ExpectBound("table columns", kMaxTableCols,
              {
                  {"native read", [&](Integer v) { return NativeRead(2, v, false); }},
                  {"Insert Columns",
                   [&](Integer v) {
                     AddTable(2, v - 1);
                     editor->Reformat();
                     SelectCell(1, v - 2);
                     editor->InsertCols(1, false);
                     return TableOf(2, v);
                   }},
                  {"split into columns",
                   [&](Integer v) {
                     AddTable(2, v - 1);
                     editor->Reformat();
                     SelectCell(1, 0);
                     editor->SplitSelectedCells(1, 2);
                     return TableOf(2, v);
                   }},
                  {"new table",
                   [&](Integer v) {
                     editor->InsertTable(TRowCount(2), TColCount(v), TRowHeight(20), TColWidth(10), "form0");
                     TOutcome o{Tables().size() == 1 && Tables()[0]->ColCount() == v, Messages()};
                     EXPECT_EQ(CheckNewTableLimits(2, v, 5, 5).Text.empty(), o.Whole);
                     return o;
                   }},
                  {"RTF import", [&](Integer v) { return RtfImport(RtfRowOf(v), 2, v); }},
              });
}

// A table pasted or dropped, as the program's own form (the native block) or as RTF: the number
// row a pasted table gets counts, and what does not fit is cut or left out, said, as the paste's
// and the drop's report (OnReadLosses, OnPasteError) says it.
TEST_F(LimitsBound, PastedAndDroppedTables) {
  // The native stream of a table of Rows x Cols (without its number row when Numbered is false,
  // as an earlier build or a table made so copies it), made in a contract of its own.
  const auto block = [&](Integer rows, Integer cols, bool numbered) {
    TInForm* t = AddTable(rows, cols);
    t->NumberRow = numbered;
    if (!numbered) {
      t->GetCell(0, 0)->Clear();
      t->GetCell(0, 0)->AddAnsiText("head", 0, TkxTag(), 1);
    }
    TMemoryStream native;
    editor->SaveNativeStream(native);
    Fresh();
    return native.Bytes();
  };
  const auto le32 = [](uint32_t n) { return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; };
  // The clipboard's block leads the stream with a mark and its length and 4, a drag's block with
  // its length.
  const auto clipped = [&](const std::string& stream) { return le32(123) + le32(uint32_t(stream.size() + 4)) + stream; };
  const auto dragged = [&](const std::string& stream) { return le32(uint32_t(stream.size())) + stream; };
  const auto rtf = [](const std::string& rows) { return "{\\rtf1\\ansi " + rows + "\\pard\\par}"; };
  const auto outcome = [&](Integer rows, Integer cols) {
    TOutcome o = TableOf(rows, cols);
    o.Said = pasteSaid;
    return o;
  };
  ExpectBound("table rows (paste, drop)", kMaxTableRows,
              {
                  {"paste of the native block",
                   [&](Integer v) {
                     Paste(CF_RAF, clipped(block(v - 1, 1, false)));
                     return outcome(v, 1);
                   }},
                  {"drop of the native block",
                   [&](Integer v) {
                     Drop(CF_RAF, dragged(block(v - 1, 1, false)));
                     return outcome(v, 1);
                   }},
              });
  ExpectBound("table columns (paste, drop)", kMaxTableCols,
              {
                  {"paste of the native block",
                   [&](Integer v) {
                     Paste(CF_RAF, clipped(block(2, v, true)));
                     return outcome(2, v);
                   }},
                  {"paste of RTF",
                   [&](Integer v) {
                     Paste(CF_RTF, rtf(RtfRowOf(v)));
                     return outcome(2, v);
                   }},
                  {"drop of RTF",
                   [&](Integer v) {
                     Drop(CF_RTF, rtf(RtfRowOf(v)));
                     return outcome(2, v);
                   }},
              });
  // The RTF of as many rows takes a minute under the sanitizers.
  if (!Large()) return;
  ExpectBound("table rows (paste, drop)", kMaxTableRows,
              {
                  {"paste of RTF",
                   [&](Integer v) {
                     Paste(CF_RTF, rtf(RtfRows(v - 1)));
                     return outcome(v, 1);
                   }},
              });
}

// Cells: a table as wide as a table may be, its rows one merged cell each.
TEST_F(LimitsBound, TableCells) {
  const Integer cols = kMaxTableCols, rows = kMaxTablePositions / cols;
  ExpectBound("table cells (rows of 1,024 columns)", rows,
              {
                  {"native read", [&](Integer v) { return NativeRead(v, cols, true); }},
                  {"Insert Rows",
                   [&](Integer v) {
                     AddMergedRowsTable(v - 1, cols);
                     editor->Reformat();
                     SelectCell(v - 2, 0);
                     editor->InsertRows(1, false);
                     return TableOf(v, cols);
                   }},
                  {"new-table dialog",
                   [&](Integer v) {
                     const TNewTableLimit dialog = CheckNewTableLimits(v, cols, 5, 5);
                     return TOutcome{dialog.Text.empty(), dialog.Text};
                   }},
              });
  // The RTF import of as many cells takes minutes under the sanitizers.
  if (!Large()) return;
  ExpectBound("table cells (rows of 1,024 columns)", rows,
              {
                  {"RTF import",
                   [&](Integer v) {
                     std::string rtf = RtfRowOf(cols);
                     for (Integer r = 2; r < v; ++r) rtf += "\\trowd\\cellx" + std::to_string(cols * 20) + "\\pard\\intbl y\\cell\\row ";
                     return RtfImport(rtf, v, cols);
                   }},
              });
}

// The cells of an XLS import over all its sheets, number rows included, under a caller's bound
// (the program's own, 100,000, in the large form).
TEST_F(LimitsBound, CellsOfAnImport) {
  const Integer bound = Large() ? kMaxImportPositions : 1000;
  // Two sheets of ten columns; the second's rows make the cells Value in all.
  ExpectBound("cells of an XLS import", bound,
              {
                  {"XLS import",
                   [&](Integer v) {
                     // A sheet of ten columns and one of a column: (rows + 1) x columns each.
                     const Integer tens = (v - 2) / 10, ones = v - tens * 10;
                     TExcelRW rw;
                     rw.AddSheet("A");
                     rw.GetCell(9, tens - 2).SetText("a");
                     rw.AddSheet("B");
                     rw.GetCell(0, ones - 2).SetText("b");
                     rw.SaveToFile(File("in.xls"));
                     TFileStream file(File("in.xls"), fmOpenRead);
                     std::string error;
                     const bool ok = ImportXlsTables(*editor, file, "in.xls", error, bound);
                     Integer cells = 0;
                     for (TInForm* t : Tables()) cells += t->RowCount() * t->ColCount();
                     return TOutcome{ok && cells == v, error};
                   }},
              });
}

// A value in a sheet's column Value (1-based) of a workbook: the sheet ends at IV (256); a file
// that names a cell past it is read without that cell, which is named with the damaged records.
TEST_F(LimitsBound, SheetColumnsOfAnImport) {
  ExpectBound("sheet columns (XLS import)", 256,
              {{"XLS import",
                [&](Integer v) {
                  test::Biff b;
                  b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof();
                  b.Bof(0x10, 0).Number(0, 0, 15, 1.0).Number(Word(v - 1), 0, 15, 2.0).Eof();
                  const std::vector<Byte> stream = b.Bytes();
                  Write("in.xls", TCompoundFileWriter::Build("Workbook", std::string(stream.begin(), stream.end())));
                  return Imported(editor->ImportXls(File("in.xls"), false), 2, v);
                },
                {"损坏的记录没有读入: S!IW1"}}});
}

// What an XLS sheet holds: the export of a table, read back by the import.
TEST_F(LimitsBound, WhatASheetHolds) {
  auto trip = [&](TOutcome& o) {
    ASSERT_TRUE(editor->ExportToXls(File("out.xls"))) << editor->LastFileError;
    o.Said = editor->LastExportNotice;
    Fresh();
    ASSERT_TRUE(editor->ImportXls(File("out.xls"), false)) << editor->LastFileError;
  };
  ExpectBound("sheet columns", 256,
              {{"XLS export",
                [&](Integer v) {
                  AddTable(2, v);
                  editor->Reformat();
                  TOutcome o;
                  trip(o);
                  o.Whole = OnlyTable() && OnlyTable()->ColCount() == v;
                  return o;
                }}});
  ExpectBound("text of a cell", Integer(XlsMaxCellChars),
              {{"XLS export",
                [&](Integer v) {
                  TInForm* t = AddTable(2, 1);
                  t->GetCell(1, 0)->Clear();
                  t->GetCell(1, 0)->AddAnsiText(AnsiString(size_t(v), 'x'), 0, TkxTag(), 1);
                  editor->Reformat();
                  TOutcome o;
                  trip(o);
                  TInForm* back = OnlyTable();
                  std::u16string text;
                  for (Integer i = 0; back && i < back->GetCell(1, 0)->ItemCount(); ++i) text += back->GetCell(1, 0)->GetItemTextW(i);
                  o.Whole = text == std::u16string(size_t(v), u'x');
                  return o;
                }}});
  ExpectBound("sheet name", 31,
              {{"XLS export",
                [&](Integer v) {
                  const AnsiString name(size_t(v), 'n');
                  Doc()->SetItemText(AddTable(2, 1)->GetItemIndex(), name);
                  editor->Reformat();
                  TOutcome o;
                  trip(o);
                  o.Whole = OnlyTable() && Doc()->GetItemText(OnlyTable()->GetItemIndex()) == name;
                  return o;
                }}});
}

// The text of a cell at the most characters an XLS cell holds (32,767; 255 in BIFF5): the readers
// and the contract's stored form hold no bound of their own there, so each takes the text whole
// one past it too, and the stored form keeps it (the XLS export cuts it, said: WhatASheetHolds).
TEST_F(LimitsBound, TextOfACellThroughTheReaders) {
  auto cellText = [&](Integer row) {
    std::u16string text;
    TInForm* t = OnlyTable();
    for (Integer i = 0; t && i < t->GetCell(row, 0)->ItemCount(); ++i) text += t->GetCell(row, 0)->GetItemTextW(i);
    return text;
  };
  // A workbook stream of one sheet whose cell A1 holds Text (8-bit): BIFF8, or BIFF5 as its
  // writers give it (no flag byte before a string).
  auto book = [&](const std::string& text, bool biff5) {
    test::Biff b;
    const Byte version = biff5 ? 5 : 6;
    const std::vector<Byte> bof = {0x00, version, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0};
    b.Add(0x809, bof).Styles();
    std::vector<Byte> sheet = {0, 0, 0, 0, 0, 0, 1};
    if (!biff5) sheet.push_back(0);
    sheet.push_back('S');
    b.Add(0x85, sheet).Eof();
    std::vector<Byte> stream = b.Bytes();
    const Cardinal at = Cardinal(stream.size());
    // The sheet's BOF begins where the stream is now: its offset goes into BOUNDSHEET, before EOF.
    const size_t offset = stream.size() - 4 - sheet.size();
    for (int i = 0; i < 4; ++i) stream[offset + size_t(i)] = Byte(at >> (8 * i));
    test::Biff s;
    std::vector<Byte> sheetBof = bof;
    sheetBof[2] = 0x10;
    s.Add(0x809, sheetBof);
    std::vector<Byte> label = test::Biff::Cell(0, 0, 15);
    test::Biff::P16(label, Word(text.size()));
    if (!biff5) label.push_back(0);
    label.insert(label.end(), text.begin(), text.end());
    s.Add(0x204, label).Eof();
    const std::vector<Byte> rest = s.Bytes();
    stream.insert(stream.end(), rest.begin(), rest.end());
    return std::string(stream.begin(), stream.end());
  };
  struct TWay {
    const char* Name;
    Integer At;
    std::function<bool(Integer value)> Read;  // reads a cell of Value letters "x"; false when it failed
    Integer Row;                               // the row of the table that holds the cell
  };
  const std::vector<TWay> ways = {
      {"RTF import", Integer(XlsMaxCellChars),
       [&](Integer v) {
         Write("in.rtf", "{\\rtf1\\ansi \\trowd\\cellx900\\pard\\intbl " + std::string(size_t(v), 'x') + "\\cell\\row \\pard\\par}");
         return editor->OpenFile(File("in.rtf"), false);
       },
       1},
      {"XLS import (BIFF8)", Integer(XlsMaxCellChars),
       [&](Integer v) {
         Write("in.xls", TCompoundFileWriter::Build("Workbook", book(std::string(size_t(v), 'x'), false)));
         return editor->ImportXls(File("in.xls"), false);
       },
       1},
      {"XLS import (BIFF5)", 255,
       [&](Integer v) {
         Write("in.xls", TCompoundFileWriter::Build("Book", book(std::string(size_t(v), 'x'), true)));
         return editor->ImportXls(File("in.xls"), false);
       },
       1},
  };
  for (const TWay& way : ways)
    for (Integer value : {way.At - 1, way.At, way.At + 1}) {
      SCOPED_TRACE(std::string(way.Name) + ", " + std::to_string(value));
      Fresh();
      ASSERT_TRUE(way.Read(value)) << editor->LastFileError;
      EXPECT_EQ(cellText(way.Row), std::u16string(size_t(value), u'x'));
      EXPECT_EQ(editor->LastImportNotice, "");
      ExpectStoredAndReadBack();
    }
  // A string of the table's stored form at the most its short form holds (255 bytes, a length
  // byte) and past it (the long form, a 32-bit length): a cell's hint, in the code page, and its
  // sheet format in the whole form (a letter GBK lacks).
  for (Integer value : {254, 255, 256}) {
    SCOPED_TRACE("table stream string, " + std::to_string(value));
    Fresh();
    TInForm* t = AddTable(2, 1);
    const AnsiString hint(size_t(value), 'h');
    const AnsiString whole = WholeTextFromUtf8(std::string(size_t(value - 1), 'f') + "\xED\x95\x9C");
    t->GetCell(1, 0)->Hint = hint;
    t->GetCell(1, 0)->SheetFormat = whole;
    const std::string stored = editor->SaveToString();
    Fresh();
    editor->LoadFromString(stored);
    ASSERT_NE(OnlyTable(), nullptr);
    EXPECT_EQ(OnlyTable()->GetCell(1, 0)->Hint, hint);
    EXPECT_EQ(OnlyTable()->GetCell(1, 0)->SheetFormat, whole);
    EXPECT_EQ(editor->ExtraOptions & kxrwLosses, 0) << ReadLossesText(editor->ExtraOptions);
  }
}

// A group of the RTF nested Depth deep holds bold text: read as the file gives it up to the depth
// the reader follows; deeper, read in the look of that depth, said.
TEST_F(LimitsBound, RtfGroupDepth) {
  // The RTF of a group Depth deep (the document's own group the first).
  const auto rtf = [](Integer v) {
    const std::string open(size_t(v - 2), '{'), close(size_t(v - 2), '}');
    return "{\\rtf1\\ansi before\\par " + open + "{\\b deep}tail" + close + "\\par}";
  };
  // The look of the text's items: "deep" bold, "tail" (after the group ends) not.
  const auto read = [&](Integer v, const std::string& said) {
    std::string looks;
    for (Integer i = 0; i < Doc()->ItemCount(); ++i)
      if (const std::string text = WideToUtf8(Doc()->GetItemTextW(i)); Doc()->IsTextItem(i) && !text.empty() && text != "before") {
        const bool bold = editor->GetStyle()->kxTextFormats.GetItem(Doc()->GetItemStyle(i))->DocuFormat & fsBold;
        looks += text + (bold ? "(b) " : " ");
      }
    if (v <= kMaxRtfGroupDepth) { EXPECT_EQ(looks, "deep(b) tail "); }
    return TOutcome{looks == "deep(b) tail ", said};
  };
  ExpectBound("RTF group depth", kMaxRtfGroupDepth,
              {{"RTF import",
                [&](Integer v) {
                  Write("in.rtf", rtf(v));
                  if (!editor->OpenFile(File("in.rtf"), false)) return TOutcome{false, editor->LastFileError};
                  return read(v, editor->LastImportNotice);
                }},
               {"paste of RTF",
                [&](Integer v) {
                  Paste(CF_RTF, rtf(v));
                  return read(v, pasteSaid);
                }}});
}

// Tables nested Depth deep in an RTF file, read as docconv, a paste and a drop read it (the
// window's import makes a cell's table its paragraphs, and says so): the depth the native stream
// takes, past it read as rows of the deepest table, said.
TEST_F(LimitsBound, TableNesting) {
  ExpectBound("table nesting (RTF, then the native stream)", kMaxRtfTableNesting,
              {{"RTF read",
                [&](Integer v) {
                  std::string rtf = "{\\rtf1\\ansi before\\par \\pard\\intbl\\itap" + std::to_string(v) +
                                    " leaf\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}{\\nonesttables\\par}";
                  for (Integer k = v - 1; k > 1; --k)
                    rtf += "\\pard\\intbl\\itap" + std::to_string(k) + " \\nestcell{\\*\\nesttableprops\\trowd\\cellx" +
                           std::to_string(1000 * (v - k + 1)) + "\\nestrow}{\\nonesttables\\par}";
                  rtf += "\\pard\\intbl\\itap1 \\cell\\trowd\\cellx" + std::to_string(1000 * v + 1000) + "\\row\\pard after\\par}";
                  Write("in.rtf", rtf);
                  if (!editor->LoadRTFFromFile(File("in.rtf"))) return TOutcome{false, "not read"};
                  // The outer table gets its number row, as docconv gives it.
                  editor->AddTableNumberRows();
                  Integer depth = 0;
                  for (TkxCustomValue* doc = Doc(); doc;) {
                    TInForm* t = nullptr;
                    for (Integer i = 0; i < doc->ItemCount() && !t; ++i) t = dynamic_cast<TInForm*>(doc->GetItem(i));
                    if (!t) break;
                    ++depth;
                    doc = t->GetCell(t->NumberRow ? 1 : 0, 0);
                  }
                  return TOutcome{depth == v, RtfReadNotice(*editor->GetRtfReadOptions())};
                }}});
}

// A picture as wide as a picture may come in, through each path that brings one: up to the
// picture classes' side (32,768) as it is, a PNG up to twice that averaged down as it is read
// (shown at the size the file gives it all the same, and stored as its file), past that not at
// all, said. A progressive JPEG (held whole while it is decoded) and a bitmap are read up to the
// side, not past it.
TEST_F(LimitsBound, PictureSide) {
  const auto png = [](Integer v) {
    return test::LargePng(uint32_t(v), 2, [](uint32_t, uint32_t) { return 0xFF336699u; });
  };
  ExpectBound("picture side (PNG)", 2 * MaxGraphicDimension, PicturePaths("png", png));
  ExpectBound("picture side (progressive JPEG)", MaxGraphicDimension,
              PicturePaths("jpeg", [](Integer v) { return test::ProgressiveJpeg(v, 8); }));
  ExpectBound("picture side (bitmap)", MaxGraphicDimension, PicturePaths("bmp", [](Integer v) {
                const auto le32 = [](uint32_t n) { return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; };
                // Two rows of 24-bit pixels, each padded to whole 32-bit words.
                const uint32_t rows = uint32_t(2 * ((v * 3 + 3) / 4 * 4));
                const std::string info = le32(40) + le32(uint32_t(v)) + le32(2) + std::string{1, 0, 24, 0} + le32(0) +
                                         le32(rows) + le32(2835) + le32(2835) + le32(0) + le32(0);
                return "BM" + le32(54 + rows) + le32(0) + le32(54) + info + std::string(rows, '\x60');
              }));
  // A JPEG of Huffman-coded scans is read at the largest of its eighths the classes hold, whatever
  // its side (the format's own bound, 65,500, is the encoder's): whole past the classes' side.
  for (const TPath& p : PicturePaths("jpeg", [](Integer v) {
         return test::LargeJpeg(v, 8, [](Integer x, Integer) { return 0xFF000000u | uint32_t(x * 7); });
       }))
    for (Integer value : {MaxGraphicDimension, MaxGraphicDimension + 1, Integer(JPEG_MAX_DIMENSION)}) {
      SCOPED_TRACE(std::string("picture side (JPEG), ") + p.Name + ", " + std::to_string(value));
      Fresh();
      const TOutcome o = p.Try(value);
      EXPECT_TRUE(o.Whole) << o.Said;
      EXPECT_EQ(o.Said, "");
      ExpectStoredAndReadBack();
    }
}

// A PNG file of Width x Height opaque pixels, each 0xRRGGBB from Pixel(x, y), deflated a row at a
// time: a picture of hundreds of millions of pixels is made without its rows in memory.
std::string StreamedPng(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
  z_stream z{};
  deflateInit(&z, 6);
  std::string packed, row(size_t(width) * 3 + 1, '\0');
  std::vector<Bytef> out(1 << 20);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      row[1 + size_t(x) * 3] = char(p >> 16);
      row[2 + size_t(x) * 3] = char(p >> 8);
      row[3 + size_t(x) * 3] = char(p);
    }
    z.next_in = reinterpret_cast<Bytef*>(&row[0]);
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      packed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const std::string header = test::PngBe32(width) + test::PngBe32(height) + std::string{8, 2, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + test::PngChunk("IHDR", header) + test::PngChunk("IDAT", packed) +
         test::PngChunk("IEND", "");
}

// The pixels of a picture: a PNG up to four times what the picture classes hold (256 M pixels)
// averaged down as it is read, past that refused, said; its inputs are hundreds of MB of rows.
TEST_F(LimitsBound, PicturePixels) {
  if (!Large()) GTEST_SKIP() << "KX_BOUND_LARGE=1 runs the PNG of 256 M pixels";
  const uint32_t side = 16384;
  ASSERT_EQ(Int64(side) * side, 4 * MaxGraphicPixels);
  // Rows of 16,384 pixels, one more or less: runs of 256 pixels of a colour each.
  ExpectBound("picture pixels (PNG rows of 16,384)", Integer(side),
              PicturePaths("png", [&](Integer rows) {
                // The small picture the stored-contract path swaps is of four rows.
                return StreamedPng(rows == 4 ? 4 : side, uint32_t(rows), [](uint32_t x, uint32_t y) {
                  return (x / 256 * 2654435761u) ^ (y * 40503u);
                });
              },
              [&](Integer rows) { return rows == 4 ? 4 : Integer(side); }));
}

// The paths whose inputs cost hundreds of MB: picture bytes and the document string's block.
TEST_F(LimitsBound, LargeInputs) {
  if (!Large()) GTEST_SKIP() << "KX_BOUND_LARGE=1 runs the paths of inputs of hundreds of MB";
  // Picture bytes: a PNG file of 4 x 4 pixels padded by a private chunk to the bytes tried. The
  // RTF reader takes a picture's data up to the bound and leaves a larger one out, said. A picture
  // file larger than that is inserted whole (the contract keeps its file); the RTF writer writes it
  // from its pixels, said, so that the RTF reads back with the picture.
  const auto pngOfBytes = [](Integer bytes) {
    std::string png = test::LargePng(4, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 40 + y * 9000); });
    const size_t end = png.size() - 12;  // the IEND chunk
    png.insert(end, test::PngChunk("kxPd", std::string(size_t(bytes) - png.size() - 12, '\0')));
    return png;
  };
  ExpectBound("picture bytes", Integer(MaxGraphicBytes),
              {{"RTF import",
                [&](Integer v) {
                  WriteRtfOfPng(pngOfBytes(v), 600);
                  if (!editor->OpenFile(File("in.rtf"), false)) return TOutcome{false, editor->LastFileError};
                  return TOutcome{ShownPictureWidth() == 40, editor->LastImportNotice};
                }},
               // The contract keeps a picture file past the bound as it is: nothing to say.
               {"insert from file, native stream",
                [&](Integer v) {
                  Write("in.png", pngOfBytes(v));
                  const bool inserted = editor->InsertPictureFile(File("in.png"));
                  return TOutcome{inserted && ShownPictureWidth() > 0, Messages()};
                },
                {""}},
               {"insert from file, RTF export, RTF import",
                [&](Integer v) { return InsertedThenThroughRtf("in.png", pngOfBytes(v), 4); }}});
  // The document string's block: a contract is never stored past what its reader takes.
  for (const size_t size : {kMaxDocStringBlock - 4, kMaxDocStringBlock - 3}) {
    SCOPED_TRACE(size);
    const std::string native(size, 'x');
    if (size + 4 <= kMaxDocStringBlock) {
      const std::string s = MakeDocString("", native);
      EXPECT_EQ(ReadDocString(s).NativeStream.size(), size);
    } else {
      EXPECT_THROW(MakeDocString("", native), EDocStringError);
    }
  }
}

}  // namespace
}  // namespace kx
