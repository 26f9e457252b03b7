#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TableHost.h"
#include "document/stream/StreamHelpers.h"
#include "platform/classes/Filer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

using namespace std::string_literals;
using test::AddAscii;
using test::CellText;
using test::LoadDoc;
using test::SaveDoc;
using test::SetCellText;
using test::TTableDoc;

std::string Short(const std::string& s) { return std::string(1, char(s.size())) + s; }

// The component stream of a new 1 x 1 table.
std::string OneByOne() {
  return "TPF0"s + Short("TInFormGS") + '\0' +                           //
         Short("T.TextRowSeparator") + "\x06\x02\r\n" +                  //
         Short("T.TextColSeparator") + "\x06\x02\r\n" +                  //
         Short("C") + "\x02\x01\x02\x01\x01\x02\x01\x02\x01" +           //
         Short("TD") + '\0' +                                            //
         Short("C.ReadOnly") + '\x08' +                                  //
         Short("C.BoderLineW") + "\x02\x55" +                            //
         Short("C.CellType") + '\x07' + Short("ctText") + "\0\0\0"s +    //
         "\0\0"s;
}

std::string Int32(Integer n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

TEST(TableStoredForm, NewOneByOneTableWritesTheExactRecordAndReadsBack) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(1, 1, AnsiString(), false);
  EXPECT_EQ(t->SaveComponent(), OneByOne());

  const std::string bytes = SaveDoc(doc);
  const std::string record = "-60 3 0 0 2 0 \r\n\r\n1\r\n" + Int32(Integer(OneByOne().size())) + OneByOne();
  EXPECT_NE(bytes.find(record), std::string::npos);

  // Hexadecimal body without binary blocks.
  doc.Native = 0xFF03;
  const std::string hex = SaveDoc(doc);
  EXPECT_NE(hex.find("-60 3 0 0 0 0 \r\n\r\n1\r\n" + StrToHex(OneByOne()) + "\r\n"),
            std::string::npos);

  for (const std::string& s : {bytes, hex}) {
    TTableDoc back;
    ASSERT_TRUE(LoadDoc(back, s));
    ASSERT_EQ(back.ItemCount(), 1);
    TInForm* r = back.Table(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->RowCount(), 1);
    EXPECT_EQ(r->ColCount(), 1);
    EXPECT_EQ(r->GetCell(0, 0)->ItemCount(), 1);
    EXPECT_EQ(r->SaveComponent(), OneByOne());
  }
}

// A table in a cell never has a number row: one whose first row reads "0 1" comes back from the
// stored record without one, inside a table that has one.
TEST(TableStoredForm, ATableInACellKeepsItsFirstRowThoughItReadsAsColumnNumbers) {
  TTableDoc doc;
  TInForm* holder = doc.AddTable(2, 2);
  holder->NumberRow = true;
  SetCellText(holder->GetCell(0, 0), "0");
  SetCellText(holder->GetCell(0, 1), "1");
  TInFormCell* host = holder->GetCell(1, 1);
  host->Clear();
  TInForm* inner = TInForm::CreateSized(2, 2, host, "inner");
  inner->ParaNo = 0;
  SetCellText(inner->GetCell(0, 0), "0");
  SetCellText(inner->GetCell(0, 1), "1");
  SetCellText(inner->GetCell(1, 0), "a");
  host->AddItem("", inner);
  const std::string bytes = SaveDoc(doc);
  TTableDoc back;
  ASSERT_TRUE(LoadDoc(back, bytes));
  EXPECT_TRUE(back.Table(0)->HasNumberRow());
  auto* innerBack = dynamic_cast<TInForm*>(back.Table(0)->GetCell(1, 1)->GetItem(0));
  ASSERT_NE(innerBack, nullptr);
  EXPECT_FALSE(innerBack->HasNumberRow());
  EXPECT_EQ(SaveDoc(back), bytes);
}

// Both separators start as CR LF: an empty one is written as an empty string, so that it does not
// read back as CR LF.
TEST(TableStoredForm, EmptySeparatorsReadBackEmpty) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(1, 1);
  t->TextColSeparator = "";
  EXPECT_NE(t->SaveComponent().find(Short("T.TextColSeparator") + "\x06\x00"s), std::string::npos);
  t->TextRowSeparator = "";
  const std::string first = SaveDoc(doc);
  TTableDoc back;
  ASSERT_TRUE(LoadDoc(back, first));
  EXPECT_EQ(back.Table(0)->TextColSeparator, "");
  EXPECT_EQ(back.Table(0)->TextRowSeparator, "");
  EXPECT_EQ(SaveDoc(back), first);
}

// A cell's parameter and hint keep every letter in their own field: a text GBK holds is written
// as before (a String of GBK bytes, tag 6), any other as a UTF-8 String (tag 20), which a reader
// that takes every String as GBK narrows ("#" for each lost letter) without losing its place; a
// UTF-8 or UTF-16 value another writer put there is read whole.
TEST(TableStoredForm, CellParametersAndHintsKeepEveryLetter) {
  const std::string beyond = "同意𠀀 😀 Článek\r\n한";
  auto utf8Value = [](const std::string& utf8) { return "\x14"s + Int32(Integer(utf8.size())) + utf8; };
  TTableDoc doc;
  TInForm* t = doc.AddTable(1, 2);
  TInFormCell* plain = t->GetCell(0, 0);
  TInFormCell* whole = t->GetCell(0, 1);
  plain->Param = WholeTextFromUtf8("甲方\r\n乙方");
  plain->Hint = WholeTextFromUtf8("提示");
  EXPECT_EQ(plain->Param, Utf8ToAnsi("甲方\r\n乙方"));
  whole->Param = WholeTextFromUtf8(beyond);
  whole->Hint = WholeTextFromUtf8("提示😀");
  whole->CellType = ctCombo;
  const std::string bytes = t->SaveComponent();
  EXPECT_NE(bytes.find(Short("C.Param") + "\x06" + Short(Utf8ToAnsi("甲方\r\n乙方"))), std::string::npos);
  EXPECT_NE(bytes.find(Short("C.Hint") + "\x06" + Short(Utf8ToAnsi("提示"))), std::string::npos);
  EXPECT_NE(bytes.find(Short("C.Param") + utf8Value(beyond)), std::string::npos);
  EXPECT_NE(bytes.find(Short("C.Hint") + utf8Value("提示😀")), std::string::npos);

  const std::string first = SaveDoc(doc);
  TTableDoc back;
  ASSERT_TRUE(LoadDoc(back, first));
  ASSERT_NE(back.Table(0), nullptr);
  EXPECT_EQ(back.Table(0)->GetCell(0, 0)->Param, plain->Param);
  EXPECT_EQ(WholeTextToUtf8(back.Table(0)->GetCell(0, 1)->Param), beyond);
  EXPECT_EQ(WholeTextToUtf8(back.Table(0)->GetCell(0, 1)->Hint), "提示😀");
  EXPECT_EQ(back.Table(0)->GetCell(0, 1)->CellType, ctCombo);
  EXPECT_EQ(SaveDoc(back), first);

  // What a reader that knows only GBK strings makes of the value: the GBK form.
  TMemoryStream value(utf8Value(beyond));
  TReader older(value);
  EXPECT_EQ(older.ReadString(), Utf8ToAnsi(beyond));

  // Values of another writer: UTF-16 (tag 18) and UTF-8 (tag 20); GBK text comes in as GBK bytes.
  auto utf16Value = [](const std::u16string& w) {
    std::string v = "\x12"s + Int32(Integer(w.size()));
    for (char16_t c : w) v += std::string{char(c & 0xFF), char(c >> 8)};
    return v;
  };
  const struct {
    std::string Stored;
    std::string Param;  // UTF-8
    bool Whole;
  } others[] = {{utf16Value(u"Článek 𠀀"), "Článek 𠀀", true},
                {utf16Value(u"甲方"), "甲方", false},
                {utf8Value("乙方"), "乙方", false},
                {utf8Value("한국"), "한국", true}};
  for (const auto& c : others) {
    SCOPED_TRACE(c.Param);
    std::string record = OneByOne();
    const size_t at = record.find(Short("C.ReadOnly"));
    record.insert(at, Short("C.Param") + c.Stored + Short("C.Hint") + c.Stored);
    TTableDoc read;
    TInForm* r = read.AddTable(1, 1);
    ASSERT_TRUE(r->LoadComponent(record));
    EXPECT_EQ(WholeTextToUtf8(r->GetCell(0, 0)->Param), c.Param);
    EXPECT_EQ(WholeTextToUtf8(r->GetCell(0, 0)->Hint), c.Param);
    EXPECT_EQ(IsWholeTextUtf8(r->GetCell(0, 0)->Param), c.Whole);
  }
}

// A table with merged cells, read-only cells, diagonal borders, a hidden side, a background
// picture, a cell picture, text, row alignment and page breaks, and a nested table.
void BuildRich(TTableDoc& doc) {
  test::AddAscii(doc, "before");
  TInForm* t = doc.AddTable(4, 3, "rich");
  t->FileName = "t.html";
  t->HeadingRowCount = 1;
  t->BorderWidth = 2;
  t->Color = 0x123456;
  t->VisibleBorders()->Bottom = false;
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 1, 2, 2, false, true));
  SetCellText(t->GetCell(0, 0), "head");
  SetCellText(t->GetCell(1, 1), "merged");
  t->GetCell(0, 1)->SetReadOnly(true);
  t->GetCell(0, 2)->SetReadOnly(true);
  t->GetCell(0, 2)->SetReadOnly(false);
  t->GetCell(1, 0)->VisibleBorders()->TopToBottomBias = true;
  t->GetCell(1, 0)->VisibleBorders()->zhg2 = true;
  t->GetCell(2, 0)->VisibleBorders()->Left = false;
  t->GetCell(2, 0)->VAlign = vaBottom;
  t->GetCell(3, 2)->InnerWidth = -30;
  t->GetCell(3, 2)->Param = "a\r\nb";
  t->GetCell(3, 2)->CellType = ctCombo;
  t->GetCell(3, 1)->BoderLineW = 0xE4;
  t->Rows->GetRow(2)->RowVAlign = vaCenter;
  t->Rows->GetRow(3)->RowPageBreakBefore = true;
  TBitmap pic(3, 2);
  t->SetBackgroundImage(&pic);
  t->SetBackgroundStyle(csTiled);
  TBitmap cellPic(2, 2);
  t->GetCell(3, 0)->SetBackgroundImage(&cellPic);
  t->GetCell(3, 0)->SetBackgroundStyle(csStretched);
  // A nested 2 x 1 table in cell (3, 1).
  TInFormCell* host = t->GetCell(3, 1);
  host->Clear();
  TInForm* inner = TInForm::CreateSized(2, 1, host, "inner");
  inner->ParaNo = 0;
  host->AddItem("", inner);
  SetCellText(inner->GetCell(1, 0), "deep");
  test::AddAscii(doc, "after");
}

TEST(TableStoredForm, RichTableRoundTripsByteIdentical) {
  for (Integer native : {0xFF43, 0xFF03}) {
    SCOPED_TRACE(native);
    TTableDoc doc;
    doc.Native = native;
    BuildRich(doc);
    const std::string first = SaveDoc(doc);
    TTableDoc back;
    back.Native = native;
    ASSERT_TRUE(LoadDoc(back, first));
    EXPECT_EQ(SaveDoc(back), first);

    ASSERT_EQ(back.ItemCount(), 3);
    TInForm* t = back.Table(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint, "rich");
    EXPECT_EQ(t->FileName, "t.html");
    EXPECT_EQ(t->Color, 0x123456);
    EXPECT_FALSE(t->VisibleBorders()->Bottom);
    EXPECT_EQ(t->GetCell(1, 1)->RowSpan, 2);
    EXPECT_EQ(t->GetCell(1, 1)->ColSpan, 2);
    EXPECT_EQ(t->GetCell(2, 2), nullptr);
    EXPECT_EQ(CellText(t->GetCell(1, 1)), "merged");
    EXPECT_TRUE(t->GetCell(0, 1)->GetReadOnly());
    EXPECT_EQ(t->GetCell(0, 1)->Color, clBtnFace);
    EXPECT_EQ(t->GetCell(0, 2)->Color, clWhite);
    EXPECT_TRUE(t->GetCell(1, 0)->VisibleBorders()->TopToBottomBias);
    EXPECT_TRUE(t->GetCell(1, 0)->VisibleBorders()->zhg2);
    EXPECT_EQ(t->GetCell(3, 1)->BoderLineW, 0xE4);
    EXPECT_EQ(t->GetCell(3, 2)->Param, "a\r\nb");
    EXPECT_EQ(t->Rows->GetRow(2)->RowVAlign, vaCenter);
    EXPECT_TRUE(t->Rows->GetRow(3)->RowPageBreakBefore);
    ASSERT_NE(t->GetBackgroundImage(), nullptr);
    EXPECT_EQ(t->GetBackgroundImage()->GetWidth(), 3);
    EXPECT_EQ(t->GetBackgroundStyle(), csTiled);
    ASSERT_NE(t->GetCell(3, 0)->GetBackgroundImage(), nullptr);
    auto* inner = dynamic_cast<TInForm*>(t->GetCell(3, 1)->GetItem(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Hint, "inner");
    EXPECT_EQ(CellText(inner->GetCell(1, 0)), "deep");
  }
}

TEST(TableStoredForm, ColoursAndRowAlignmentAreWrittenAsSpecified) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 2);
  t->GetCell(0, 0)->SetReadOnly(true);
  t->GetCell(0, 0)->SetReadOnly(false);
  t->GetCell(0, 1)->Color = 0x123456;
  t->GetCell(1, 0)->VAlign = vaBottom;
  const std::string c = t->SaveComponent();
  EXPECT_NE(c.find(Short("C.Color") + '\x07' + Short("clWhite")), std::string::npos);
  EXPECT_NE(c.find(Short("C.Color") + '\x04' + Int32(0x123456)), std::string::npos);
  EXPECT_EQ(c.find("RowVAlign"), std::string::npos);
  EXPECT_EQ(c.find("RowPageBreakBefore"), std::string::npos);
  // A non-empty text item, or an empty one in another style, is content.
  EXPECT_EQ(c.find("C.Data"), std::string::npos);
  SetCellText(t->GetCell(1, 1), "", 1);
  EXPECT_NE(t->SaveComponent().find("C.Data"), std::string::npos);
}

TEST(TableStoredForm, MergedBlockWritesOneCell) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 2);
  // The whole-line test refuses this block; the reader's merge skips the test.
  EXPECT_FALSE(t->Rows->MergeCellBlock(0, 0, 2, 2, false, true));
  ASSERT_TRUE(t->Rows->MergeCellBlock(0, 0, 2, 2, true, true));
  const std::string c = t->SaveComponent();
  EXPECT_NE(c.find(Short("C") + "\x02\x02\x02\x02\x01\x02\x02\x02\x02" + Short("TD")),
            std::string::npos);
  TTableDoc back;
  ASSERT_TRUE(LoadDoc(back, SaveDoc(doc)));
  TInForm* r = back.Table(0);
  EXPECT_EQ(r->GetCell(0, 0)->RowSpan, 2);
  EXPECT_EQ(r->GetCell(0, 0)->ColSpan, 2);
  EXPECT_EQ(r->GetCell(0, 1), nullptr);
  EXPECT_EQ(r->GetCell(1, 0), nullptr);
  EXPECT_EQ(r->GetCell(1, 1), nullptr);
}

TEST(TableStoredForm, PartialSaveWritesHeadingRowsAndTheSlice) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(20, 2);
  t->HeadingRowCount = 2;
  for (Integer r = 0; r < 20; ++r) SetCellText(t->GetCell(r, 0), "r" + std::to_string(r));
  TMemoryStream ms;
  t->SaveSliceToStream(ms, &doc, "", 0, 10, 10);
  EXPECT_EQ(t->PartialSave, 0);
  // The record as the only item of a stream.
  const std::string stream = "-8 1 1\r\n" + ms.Bytes();
  TTableDoc back;
  ASSERT_TRUE(LoadDoc(back, stream));
  TInForm* r = back.Table(0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->RowCount(), 12);
  EXPECT_EQ(CellText(r->GetCell(0, 0)), "r0");
  EXPECT_EQ(CellText(r->GetCell(1, 0)), "r1");
  EXPECT_EQ(CellText(r->GetCell(2, 0)), "r10");
  EXPECT_EQ(CellText(r->GetCell(11, 0)), "r19");
  // A full save afterwards writes every row again.
  TTableDoc again;
  ASSERT_TRUE(LoadDoc(again, SaveDoc(doc)));
  EXPECT_EQ(again.Table(0)->RowCount(), 20);
}

// Replaces the first occurrence of From in S.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// The native stream of a document holding one table whose component is C.
std::string StreamWith(const std::string& c) {
  return "-8 1 1\r\n-60 3 0 0 2 0 \r\n\r\n1\r\n" + Int32(Integer(c.size())) + c;
}

TEST(TableStoredForm, DamagedComponentsFailTheItemCleanly) {
  const std::string good = OneByOne();
  const std::string cellEntry = "\x02\x01\x02\x01"s + Short("TD") + '\0' + Short("C.ReadOnly") +
                                '\x08' + "\0\0"s;
  struct Case {
    const char* name;
    std::string component;
  } cases[] = {
      {"bad signature", Replace(good, "TPF0", "TPF1")},
      {"one cell too few", Replace(good, "\x02\x01\x02\x01\x01\x02\x01\x02\x01"s,
                                   "\x02\x01\x02\x02\x01\x02\x01\x02\x01"s)},
      {"one cell too many", Replace(good, "\0\0\0\0\0"s, "\0\0"s + cellEntry + "\0\0\0"s)},
      {"unknown property", Replace(good, "C.ReadOnly", "C.ReadOnlz")},
      {"wrong value type", Replace(good, Short("C.ReadOnly") + '\x08', Short("C.ReadOnly") + '\x02' + '\x01')},
      {"too many rows", Replace(good, Short("C") + "\x02\x01", Short("C") + '\x04' + Int32(40000))},
      {"too many columns",
       Replace(good, Short("C") + "\x02\x01\x02\x01", Short("C") + "\x02\x01\x04" + Int32(5000))},
      {"columns beyond the data", Replace(good, Short("C") + "\x02\x01\x02\x01",
                                          Short("C") + "\x03\xE8\x03\x03\xE8\x03")},
      {"cut", good.substr(0, good.size() - 7)},
      {"children in the root", good.substr(0, good.size() - 1) + Short("TD") + '\0' + "\0\0\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTableDoc doc;
    EXPECT_FALSE(LoadDoc(doc, StreamWith(c.component)));
    EXPECT_EQ(doc.ItemCount(), 0);
  }
  TTableDoc ok;
  EXPECT_TRUE(LoadDoc(ok, StreamWith(good)));
}

TEST(TableStoredForm, PicturesOfUnregisteredClassesAreRefused) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(1, 1);
  TBitmap pic(2, 2);
  t->SetBackgroundImage(&pic);
  std::string c = t->SaveComponent();
  ASSERT_NE(c.find("TBitmap"), std::string::npos);
  TTableDoc good;
  EXPECT_TRUE(LoadDoc(good, StreamWith(c)));
  TTableDoc bad;
  EXPECT_FALSE(LoadDoc(bad, StreamWith(Replace(c, "TBitmap", "TBitmaq"))));
  // A picture count past the end of the block.
  const size_t at = c.find("TBitmap") + 7;
  std::string cut = c;
  cut.replace(at, 4, Int32(0x7FFFFFF0));
  TTableDoc bad2;
  EXPECT_FALSE(LoadDoc(bad2, StreamWith(cut)));
}

// Appends Rows rows of Cols positions to the table, each row one cell merged across all of them:
// a grid of many positions and few cells, made without the cells a merge would first make.
void AddMergedRows(TInForm& t, Integer rows, Integer cols) {
  for (Integer r = 0; r < rows; ++r) {
    TInFormRows* row = t.Rows->AddRow(1);
    row->GetCell(0)->ColSpan = cols;
    for (Integer k = 1; k < cols; ++k) row->Add(nullptr);
  }
}

// A table larger than a table may be (an earlier build let Insert Rows and Insert Columns grow
// one past the limit and stored it, and its reader then refused the whole contract) opens with
// the rows and columns that fit: a merged cell across the edge is cut there, what follows the
// table is read, and the document is told, so that the window opens it read-only and says so.
TEST(TableStoredForm, ATableLargerThanATableMayBeOpensWithWhatFits) {
  struct TCase {
    const char* name;
    Integer keptRows, keptCols;
    std::function<TInForm*(TTableDoc&)> make;
    std::function<void(TInForm&)> check;
  } cases[] = {
      {"rows", kMaxTableRows, 1,
       [](TTableDoc& doc) {
         TInForm* t = doc.AddTable(kMaxTableRows + 2, 1);
         SetCellText(t->GetCell(kMaxTableRows - 1, 0), "last");
         // Row lists hold every stored row: one kept, one left out.
         t->Rows->GetRow(kMaxTableRows - 1)->RowVAlign = vaBottom;
         t->Rows->GetRow(kMaxTableRows + 1)->RowVAlign = vaCenter;
         t->Rows->GetRow(kMaxTableRows + 1)->RowPageBreakBefore = true;
         EXPECT_TRUE(t->Rows->MergeCellBlock(kMaxTableRows - 1, 0, 2, 1, true, true));
         return t;
       },
       [](TInForm& t) {
         EXPECT_EQ(CellText(t.GetCell(kMaxTableRows - 1, 0)), "last");
         EXPECT_EQ(t.GetCell(kMaxTableRows - 1, 0)->RowSpan, 1);
         EXPECT_EQ(t.Rows->GetRow(kMaxTableRows - 1)->RowVAlign, vaBottom);
       }},
      {"columns", 2, kMaxTableCols,
       [](TTableDoc& doc) {
         TInForm* t = doc.AddTable(2, kMaxTableCols + 3);
         SetCellText(t->GetCell(1, kMaxTableCols - 2), "edge");
         EXPECT_TRUE(t->Rows->MergeCellBlock(1, kMaxTableCols - 2, 1, 4, true, true));
         return t;
       },
       [](TInForm& t) {
         EXPECT_EQ(CellText(t.GetCell(1, kMaxTableCols - 2)), "edge");
         EXPECT_EQ(t.GetCell(1, kMaxTableCols - 2)->ColSpan, 2);
       }},
      {"positions", kMaxTablePositions / kMaxTableCols, kMaxTableCols,
       [](TTableDoc& doc) {
         TInForm* t = doc.AddTable(1, 1);
         t->Rows->Reset(0, 0);
         AddMergedRows(*t, kMaxTablePositions / kMaxTableCols + 1, kMaxTableCols);
         return t;
       },
       [](TInForm& t) { EXPECT_EQ(t.GetCell(3, 0)->ColSpan, kMaxTableCols); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTableDoc doc;
    c.make(doc);
    AddAscii(doc, "after");
    TTableDoc back;
    ASSERT_TRUE(LoadDoc(back, SaveDoc(doc)));
    ASSERT_EQ(back.ItemCount(), 2);
    TInForm* t = back.Table(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RowCount(), c.keptRows);
    EXPECT_EQ(t->ColCount(), c.keptCols);
    EXPECT_EQ(back.GetItemTextW(1), u"after");
    EXPECT_EQ(back.ReadWarnings, kxrwTableCut);
    EXPECT_NE(ReadLossesText(back.ReadWarnings).find("超过表格大小的表格"), std::string::npos);
    c.check(*t);
    // What was read is a table that may be: stored and read again, it is what it was.
    TTableDoc again;
    const std::string stored = SaveDoc(back);
    ASSERT_TRUE(LoadDoc(again, stored));
    EXPECT_EQ(again.ReadWarnings, 0);
    EXPECT_EQ(SaveDoc(again), stored);
  }
}

// A table of few cells over many positions (a column merged down thousands of rows, read from an
// RTF file) is read back as it was stored: the reader asks no more of the stream than the cells
// it holds, and makes no cell for a position a merged cell covers.
TEST(TableStoredForm, ATableOfLargeMergedCellsReadsBackAsStored) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 10);
  for (Integer c = 0; c < 10; ++c) t->GetCell(1, c)->RowSpan = 29999;
  for (Integer r = 2; r < 30000; ++r) {
    TInFormRows* row = t->Rows->AddRow(0, true);
    for (Integer c = 0; c < 10; ++c) row->Add(nullptr);
  }
  SetCellText(t->GetCell(1, 9), "merged");
  const std::string stored = SaveDoc(doc);
  TTableDoc back;
  ASSERT_TRUE(LoadDoc(back, stored));
  ASSERT_NE(back.Table(0), nullptr);
  EXPECT_EQ(back.Table(0)->RowCount(), 30000);
  EXPECT_EQ(back.Table(0)->GetCell(1, 9)->RowSpan, 29999);
  EXPECT_EQ(CellText(back.Table(0)->GetCell(1, 9)), "merged");
  EXPECT_EQ(back.ReadWarnings, 0);
  EXPECT_EQ(SaveDoc(back), stored);
}

TEST(TableStoredForm, NestingDeeperThanTheCapIsRefused) {
  // Tables nested one in a cell of the other, deeper and deeper.
  auto build = [](Integer depth) {
    TTableDoc doc;
    TInForm* t = doc.AddTable(1, 1);
    for (Integer d = 1; d < depth; ++d) {
      TInFormCell* cell = t->GetCell(0, 0);
      cell->Clear();
      TInForm* inner = TInForm::CreateSized(1, 1, cell, "");
      inner->ParaNo = 0;
      cell->AddItem("", inner);
      t = inner;
    }
    return SaveDoc(doc);
  };
  TTableDoc ok;
  EXPECT_TRUE(LoadDoc(ok, build(kMaxTableNesting)));
  TTableDoc deep;
  EXPECT_FALSE(LoadDoc(deep, build(kMaxTableNesting + 1)));
}

TEST(TableStoredForm, CopyingATableItemCopiesPropertiesGridAndCells) {
  TTableDoc doc;
  BuildRich(doc);
  TInForm* src = doc.Table(1);
  ASSERT_NE(src, nullptr);
  src->CellVSpacing = 7;
  src->Unremovable = 1;

  TTableDoc other;
  std::unique_ptr<TCusDocElement> copy(CloneDocItem(*src, &other, false));
  auto* t = dynamic_cast<TInForm*>(copy.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->SaveComponent(), src->SaveComponent());
  EXPECT_EQ(t->Hint, "rich");
  EXPECT_EQ(t->FileName, "t.html");
  EXPECT_EQ(t->Unremovable, 1);
  EXPECT_EQ(t->GetDocument(), &other);
  EXPECT_NE(t->GetCell(1, 1), src->GetCell(1, 1));
  EXPECT_EQ(CellText(t->GetCell(1, 1)), "merged");
  EXPECT_EQ(t->GetCell(1, 1)->GetTable(), t);

  // Assigning over a table whose properties differ gives the source's, defaults included.
  std::unique_ptr<TInForm> fresh(TInForm::CreateSized(1, 1, &other, ""));
  t->AssignItem(*fresh);
  EXPECT_EQ(t->SaveComponent(), fresh->SaveComponent());
  EXPECT_EQ(t->Color, clWindow);
  EXPECT_EQ(t->CellVSpacing, 2);
  EXPECT_TRUE(t->VisibleBorders()->Bottom);
  EXPECT_EQ(t->GetBackgroundImage(), nullptr);
  EXPECT_EQ(t->GetBackgroundStyle(), csNone);
  EXPECT_EQ(t->RowCount(), 1);
}


// Whether row 0 is the number row travels with the stored table. A record says it in a
// "numberrow" line only where its row 0 alone would tell the reader otherwise, so that the
// records of earlier builds (which never say it) read for what their row 0 is, and every other
// record keeps the bytes they had.
TEST(TableStoredForm, TheNumberRowIsReadFromTheRecordOrFromWhatRowZeroIs) {
  struct Case {
    const char* what;
    std::vector<std::string> rowZero;  // one text a column
    bool numberRow;                    // the table's fact when written
    const char* line;                  // the record's "numberrow" line, or none
  };
  const Case cases[] = {
      {"column numbers, a number row", {"0", "1", "2"}, true, nullptr},
      {"a heading, no number row", {"Name", "Qty", "Price"}, false, nullptr},
      {"a first row of its own reading 0 1 2", {"0", "1", "2"}, false, "numberrow=0"},
      {"a number row that reads otherwise", {"0", "", "7"}, true, "numberrow=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTableDoc doc;
    TInForm* t = doc.AddTable(2, 3);
    for (Integer col = 0; col < 3; ++col) {
      SetCellText(t->GetCell(0, col), c.rowZero[size_t(col)]);
      SetCellText(t->GetCell(1, col), "v" + std::to_string(col));
    }
    t->NumberRow = c.numberRow;
    const std::string bytes = SaveDoc(doc);
    EXPECT_EQ(bytes.find("numberrow=") != std::string::npos, c.line != nullptr);
    if (c.line) {
      EXPECT_NE(bytes.find("-60 4 0 0 2 0 \r\n\r\n" + std::string(c.line) + "\r\n1\r\n"), std::string::npos);
    }
    TTableDoc back;
    ASSERT_TRUE(LoadDoc(back, bytes));
    EXPECT_EQ(back.Table(0)->HasNumberRow(), c.numberRow);
    EXPECT_EQ(SaveDoc(back), bytes);
  }
}

}  // namespace
}  // namespace kx
