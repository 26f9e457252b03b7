// The XLS writer and reader on Workbook streams (without the compound file around them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "support/BiffStream.h"
#include "support/CommaLocale.h"
#include "platform/rtl/CodePage.h"
#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {
namespace {

std::unique_ptr<TBook> NewBook() {
  auto book = TBook::Create();
  TBookFormulas::Install(*book);
  return book;
}

struct Rec {
  Word Id;
  std::vector<Byte> Data;
  Word U16(size_t at) const { return Word(Data.at(at) | Data.at(at + 1) << 8); }
};

std::vector<Rec> Records(const std::vector<Byte>& s) {
  std::vector<Rec> out;
  for (size_t p = 0; p + 4 <= s.size();) {
    Word id = Word(s[p] | s[p + 1] << 8), len = Word(s[p + 2] | s[p + 3] << 8);
    out.push_back({id, std::vector<Byte>(s.begin() + p + 4, s.begin() + p + 4 + len)});
    p += 4 + len;
  }
  return out;
}

std::vector<Rec> WithId(const std::vector<Rec>& recs, Word id) {
  std::vector<Rec> out;
  for (const Rec& r : recs)
    if (r.Id == id) out.push_back(r);
  return out;
}

// The record of the cell at (col, row).
const Rec* CellRecord(const std::vector<Rec>& recs, Integer col, Integer row) {
  for (const Rec& r : recs)
    if ((r.Id == 0x203 || r.Id == 0x204 || r.Id == 0xFD || r.Id == 0x06 || r.Id == 0x201 || r.Id == 0x205) &&
        r.U16(0) == row &&
        r.U16(2) == col)
      return &r;
  return nullptr;
}

void Load(TKxCustomBook& book, const std::vector<Byte>& bytes) {
  LoadWorkbookStream(book, bytes.data(), bytes.size());
}

// A text cell that a number format shows as typed is written as that number, also in a
// text-formatted cell (the export gives every cell the text format), so that sums count it; the
// number gets the number format that shows it as typed (grouped when it was typed grouped), and
// our sheet shows every digit of it back; a number typed with a "+" gets a format that shows the
// "+". Codes (digit strings of 11 digits or more, with a sign or not) and every other text stay
// texts: a "+" and a "-" are alike.
void ExpectTextsAsNumbers() {
  const struct {
    const char* Text;
    bool TextFormat;  // the cell is text-formatted, as an export's cells are
    double Number;    // the NUMBER written; NaN for a LABEL
    const char* Format;  // the number format of its cell format: "" General, else the string
  } cases[] = {
      {"42", false, 42, ""},
      {"42", true, 42, ""},
      {"12345678", true, 12345678, ""},
      {"123456789", true, 123456789, "0"},  // General shows 1.2345679E8
      {"1100153130", true, 1100153130, "0"},
      {"-12345678901", true, NAN, nullptr},         // a code with a sign is a code
      {"+12345678901", true, NAN, nullptr},
      {"-12345678901.00", true, -12345678901.0, "0.00"},
      {"-1234567890", true, -1234567890.0, "0"},
      {"+1234567890", false, 1234567890.0, "\\+0;\\-0;0"},
      {"+5", false, 5, "\\+0;\\-0;0"},
      {"+300", true, 300, "\\+0;\\-0;0"},
      {"+0.5", true, 0.5, "\\+0.0;\\-0.0;0.0"},
      {"+1.50", false, 1.5, "\\+0.00;\\-0.00;0.00"},
      {"+0", true, NAN, nullptr},
      {"1,234.50", true, 1234.5, "#,##0.00"},
      {"-1,234", true, -1234, "#,##0"},
      {"+1,234", false, 1234, "\\+#,##0;\\-#,##0;#,##0"},
      {"+1,234.50", true, 1234.5, "\\+#,##0.00;\\-#,##0.00;#,##0.00"},
      {"1,234,567.125", true, 1234567.125, "#,##0.000"},
      {"12,345,678,901", true, 12345678901.0, "#,##0"},  // grouped: an amount, not a code
      {"12,34", true, NAN, nullptr},
      {"1,2345", true, NAN, nullptr},
      {"1234,567", true, NAN, nullptr},
      {",123", true, NAN, nullptr},
      {"1,", true, NAN, nullptr},
      {"01,234", true, NAN, nullptr},
      {"-1.5", true, -1.5, "0.0"},
      {"12000.00", true, 12000, "0.00"},
      {"3.0", true, 3, "0.0"},
      {"0.250", true, 0.25, "0.000"},
      {"0.000001", true, 0.000001, "0.000000"},
      {"1234567.50", true, 1234567.5, "0.00"},
      {"12345678901.5", true, 12345678901.5, "0.0"},
      {"123456789012.345", true, 123456789012.345, "0.000"},
      {"13800138000", true, NAN, nullptr},          // a mobile phone number
      {"144031900000", true, NAN, nullptr},         // an invoice code
      {"110105710000000", true, NAN, nullptr},      // a 15-digit identity card number
      {"110105199003071234", true, NAN, nullptr},   // an 18-digit one
      {"13800138000", false, NAN, nullptr},
      {"042", true, NAN, nullptr},
      {"042", false, NAN, nullptr},
      {"00.50", true, NAN, nullptr},
      {"1234567890123456.00", true, NAN, nullptr},
      {"0.0000000000000001", true, NAN, nullptr},
      {"1e5", true, NAN, nullptr},
      {" 42", true, NAN, nullptr},
      {"5.", true, NAN, nullptr},
      {".5", true, NAN, nullptr},
      {"-", true, NAN, nullptr},
      {"-0", true, NAN, nullptr},
      {"-0.00", true, NAN, nullptr},
      {"abc", true, NAN, nullptr},
      // Other forms of numbers, under the codes that show them as typed.
      {"12.5%", true, 0.125, "0.0%"},
      {"-1,234.5%", false, -12.345, "#,##0.0%"},
      {"1.25%", true, 0.0125, "0.00%"},
      {"￥1,234.50", true, 1234.5, "\"￥\"#,##0.00"},
      {"-$5", true, -5, "\"$\"0"},
      {"￥-5.00", true, -5, "\"￥\"0.00;\"￥\"\\-0.00"},
      {"(￥5.00)", true, -5, "\"￥\"0.00;\\(\"￥\"0.00\\)"},
      {"12,800.00元", true, 12800, "#,##0.00\"元\""},
      {"1.25E+03", true, 1250, "0.00E+00"},
      {"1E+20", true, 1e20, ""},
      {"2024-01-03", true, 45294, "yyyy\\-mm\\-dd"},
      {"2024/1/3", false, 45294, "yyyy\\/m\\/d"},
      {"15-Jan-26", true, 46037, "[$-409]dd\\-mmm\\-yy"},
      {"2024年1月3日", true, 45294, "yyyy\"年\"m\"月\"d\"日\""},
      {"8:30", true, 8.5 / 24, "h:mm"},
      {"13:45:30", true, (13 * 3600 + 45 * 60 + 30) / 86400.0, "hh:mm:ss"},
      {"8:30 PM", true, 20.5 / 24, "h:mm AM/PM"},
      {"36:00:00", true, 1.5, "[hh]:mm:ss"},
      {"2024-01-03 08:30", true, 45294 + 8.5 / 24, "yyyy\\-mm\\-dd hh:mm"},
      // Not read back as typed under any code, or no date: texts.
      {"3/4", true, NAN, nullptr},
      {"2024-1", true, NAN, nullptr},
      {"25:61", true, NAN, nullptr},
      {"2024-13-01", true, NAN, nullptr},
      {"12.5 %", true, NAN, nullptr},
      {"1.25e+03", true, NAN, nullptr},
  };
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  Integer row = 0;
  for (const auto& k : cases) {
    auto c = s->GetCell(0, row++);
    if (k.TextFormat) c->Style().SetFormat(34);  // text
    c->SetText(k.Text);
  }
  const auto bytes = BuildWorkbookStream(*book);
  const auto recs = Records(bytes);
  const auto xfs = WithId(recs, 0xE0);
  std::map<Word, std::string> formats = {{0, ""}};
  for (Word id = 1; id < BuiltInFormatCount; ++id) formats[id] = BuiltInFormatString(id);
  for (const Rec& f : WithId(recs, 0x41E)) {
    const bool wide = f.Data.at(4) & 1;
    std::u16string text;
    for (size_t i = 5; i + (wide ? 1 : 0) < f.Data.size(); i += wide ? 2 : 1)
      text += char16_t(wide ? f.Data[i] | f.Data[i + 1] << 8 : f.Data[i]);
    formats[f.U16(0)] = WideToUtf8(text);
  }
  auto back = NewBook();
  Load(*back, bytes);
  row = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.Text) + (k.TextFormat ? " in a text cell" : ""));
    const Rec* r = CellRecord(recs, 0, row);
    ASSERT_TRUE(r);
    if (std::isnan(k.Number)) {
      EXPECT_EQ(r->Id, 0x204);
      EXPECT_EQ(back->GetPage(0)->Storage().GetCellText(0, row), k.Text);
    } else {
      ASSERT_EQ(r->Id, 0x203);
      double v;
      std::memcpy(&v, r->Data.data() + 6, 8);
      EXPECT_EQ(v, k.Number);
      EXPECT_EQ(formats.at(xfs.at(r->U16(4)).U16(2)), k.Format);
    }
    // A text cell shows what was typed, a "+" included.
    if (k.TextFormat || k.Text[0] == '+') {
      Integer colour = -1;
      bool number = false;
      EXPECT_EQ(back->GetPage(0)->ShownText(0, row, colour, number), k.Text);
    }
    ++row;
  }
}

TEST(XlsWriter, TextsThatShowAsNumbersAreNumbers) { ExpectTextsAsNumbers(); }

// A typed truth value or error value as a sheet shows it is that value to the file: a BOOLERR
// record (a truth value under LibreOffice's code for truth values, an error under General); spelt
// otherwise, a text.
TEST(XlsWriter, TypedTruthValuesAndErrorsAreThoseValues) {
  const struct {
    const char* Text;
    Integer Value;  // the record's value byte; -1 for a LABEL
    bool Error;
  } cases[] = {{"TRUE", 1, false}, {"FALSE", 0, false}, {"#N/A", 42, true},  {"#DIV/0!", 7, true},
               {"#NULL!", 0, true}, {"true", -1, false}, {"#N/A ", -1, false}, {"#n/a", -1, false}};
  auto book = NewBook();
  Integer row = 0;
  for (const auto& k : cases) {
    auto c = book->GetPage(0)->GetCell(0, row++);
    c->Style().SetFormat(34);  // text, as an export's cells are
    c->SetText(k.Text);
  }
  const auto recs = Records(BuildWorkbookStream(*book));
  std::map<Word, std::string> formats;
  for (const Rec& f : WithId(recs, 0x41E)) formats[f.U16(0)] = std::string(f.Data.begin() + 5, f.Data.end());
  const auto xfs = WithId(recs, 0xE0);
  row = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Text);
    const Rec* r = CellRecord(recs, 0, row++);
    ASSERT_TRUE(r);
    if (k.Value < 0) {
      EXPECT_EQ(r->Id, 0x204);
      continue;
    }
    ASSERT_EQ(r->Id, 0x205);
    EXPECT_EQ(r->Data.at(6), k.Value);
    EXPECT_EQ(r->Data.at(7), k.Error ? 1 : 0);
    const Word format = xfs.at(r->U16(4)).U16(2);
    EXPECT_EQ(k.Error ? std::to_string(format) : formats[format], k.Error ? "0" : "\"TRUE\";\"TRUE\";\"FALSE\"");
  }
}

// The window takes the C library's locale from the environment: under one whose decimal
// separator is a comma the same texts are the same numbers.
TEST(XlsWriter, TextsAsNumbersDoNotFollowTheCLibrarysLocale) {
  test::TCommaDecimalLocale comma;
  ASSERT_TRUE(comma.Active()) << "no comma-decimal locale could be made";
  ExpectTextsAsNumbers();
}

// Up to 250 characters a text is a LABEL record of its own; a longer one is a shared string,
// stored once however many cells hold it.
TEST(XlsWriter, ShortTextsAreLabelsLongOnesSharedStrings) {
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  const std::string at = std::string(249, 'a') + "中";
  const std::string longer = std::string(251, 'b');
  s->GetCell(0, 0)->SetText(at);
  s->GetCell(0, 1)->SetText(longer);
  s->GetCell(1, 1)->SetText(longer);
  auto bytes = BuildWorkbookStream(*book);
  auto recs = Records(bytes);
  const Rec* label = CellRecord(recs, 0, 0);
  ASSERT_EQ(label->Id, 0x204);
  EXPECT_EQ(label->U16(6), 250);
  EXPECT_EQ(label->Data[8], 1);
  EXPECT_EQ(label->Data.size(), 9u + 2 * 250);
  EXPECT_EQ(CellRecord(recs, 0, 1)->Id, 0xFD);
  EXPECT_EQ(CellRecord(recs, 1, 1)->Id, 0xFD);
  auto sst = WithId(recs, 0xFC);
  ASSERT_EQ(sst.size(), 1u);
  EXPECT_EQ(sst[0].U16(0), 2);  // references
  EXPECT_EQ(sst[0].U16(4), 1);  // unique strings
  auto back = NewBook();
  Load(*back, bytes);
  TDataSave& st = back->GetPage(0)->Storage();
  EXPECT_EQ(st.GetCellText(0, 0), at);
  EXPECT_EQ(st.GetCellText(1, 1), longer);
}

// A formula goes without a result, to be calculated when the file is loaded.
// A cell holds at most 32767 characters in the format: a longer text is cut to that and its
// cell reported by name; the cut never splits a surrogate pair.
TEST(XlsWriter, TextsLongerThanACellHoldsAreCutAndNamed) {
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  s->GetCell(0, 0)->SetText(std::string(XlsMaxCellChars, 'y'));
  s->GetCell(1, 2)->SetText(std::string(40000, 'x'));
  std::vector<std::string> cut;
  const auto bytes = BuildWorkbookStream(*book, &cut);
  EXPECT_EQ(cut, std::vector<std::string>{"Sheet1!B3"});
  auto back = NewBook();
  Load(*back, bytes);
  EXPECT_EQ(back->GetPage(0)->Storage().GetCellText(0, 0), std::string(XlsMaxCellChars, 'y'));
  EXPECT_EQ(back->GetPage(0)->Storage().GetCellText(1, 2), std::string(XlsMaxCellChars, 'x'));

  TKxExcelFileWriter w;
  w.AddSheet(u"S", true, true);
  w.WriteText(0, 0, 0, std::u16string(XlsMaxCellChars - 1, u'a') + u"\U00020000");
  ASSERT_EQ(w.CutTexts().size(), 1u);
  auto pair = NewBook();
  Load(*pair, w.StreamBytes());
  EXPECT_EQ(pair->GetPage(0)->Storage().GetCellText(0, 0), std::string(XlsMaxCellChars - 1, 'a'));
}

TEST(XlsWriter, FormulasHoldTheirValuesAndAreCalculatedOnLoad) {
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  s->GetCell(0, 0)->SetText("=1+2");
  s->GetCell(1, 0)->SetText("=\"ab\"&\"cd\"");
  book->Recalculate();
  auto bytes = BuildWorkbookStream(*book);
  auto recs = Records(bytes);
  // Each holds its value (3; a text, in the STRING record after it) and is calculated on load.
  const double three = 3;
  std::vector<Byte> three8(8);
  std::memcpy(three8.data(), &three, 8);
  const std::vector<Byte> text = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  for (Integer col = 0; col < 2; ++col) {
    const Rec* f = CellRecord(recs, col, 0);
    ASSERT_TRUE(f && f->Id == 0x06);
    EXPECT_EQ(std::vector<Byte>(f->Data.begin() + 6, f->Data.begin() + 14), col == 0 ? three8 : text);
    EXPECT_EQ(f->U16(14), 3);  // always calculate, calculate on load
  }
  ASSERT_EQ(WithId(recs, 0x207).size(), 1u);
  EXPECT_EQ(WithId(recs, 0x207)[0].Data, (std::vector<Byte>{4, 0, 1, 'a', 0, 'b', 0, 'c', 0, 'd', 0}));
  auto back = NewBook();
  Load(*back, bytes);
  back->Recalculate();
  Integer colour;
  bool number;
  EXPECT_EQ(back->GetPage(0)->ShownText(0, 0, colour, number), "3");
  EXPECT_EQ(back->GetPage(0)->ShownText(1, 0, colour, number), "abcd");
}

TEST(XlsWriter, StyleRecordsNameStyleFormatsAndCellsUseCellFormats) {
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  auto c = s->GetCell(1, 1);
  c->Style().Font().SetStyle(fsBold);
  c->SetText("x");
  c.reset();
  s->GetCell(2, 2)->SetText("y");
  s->ColHeader().SetSize(3, 120);
  auto recs = Records(BuildWorkbookStream(*book));
  auto xfs = WithId(recs, 0xE0);
  auto isStyle = [&](size_t i) { return (xfs.at(i).U16(4) & 4) != 0; };
  for (const Rec& st : WithId(recs, 0x293)) EXPECT_TRUE(isStyle(st.U16(0) & 0xFFF));
  for (const Rec& r : recs) {
    if (r.Id == 0x204 || r.Id == 0xFD || r.Id == 0x203 || r.Id == 0x201) {
      EXPECT_FALSE(isStyle(r.U16(4)));
    }
  }
  auto col = WithId(recs, 0x7D);
  ASSERT_EQ(col.size(), 1u);
  ASSERT_EQ(col[0].Data.size(), 11u);
  EXPECT_EQ(col[0].U16(0), 3);
  EXPECT_FALSE(isStyle(col[0].U16(6)));
}

TEST(XlsWriter, LongMergedListsAreSplit) {
  TKxExcelFileWriter w;
  w.AddSheet(u"S", true, true);
  TRects merged;
  for (Integer i = 0; i < 1100; ++i) merged.push_back(TRect{0, 2 * i + 1, 1, 2 * i + 1});
  w.WriteMerged(0, merged);
  auto recs = Records(w.StreamBytes());
  for (const Rec& r : recs) EXPECT_LE(r.Data.size(), XlsMaxRecordData);
  auto mergedRecs = WithId(recs, 0xE5);
  ASSERT_EQ(mergedRecs.size(), 2u);
  EXPECT_EQ(mergedRecs[0].U16(0) + mergedRecs[1].U16(0), 1100);
}

TEST(XlsWriter, SheetNamesAreMadeValid) {
  auto names = ValidSheetNames({u"a:b/c?d*[e]\\", std::u16string(40, u'x'), u"Data", u"DATA",
                                u"", std::u16string(31, u'x')});
  EXPECT_EQ(names[0], u"a_b_c_d__e__");
  EXPECT_EQ(names[1], std::u16string(31, u'x'));
  EXPECT_EQ(names[2], u"Data");
  EXPECT_EQ(names[3], u"DATA(2)");
  EXPECT_EQ(names[4], u"Sheet5");
  EXPECT_EQ(names[5], std::u16string(28, u'x') + u"(2)");
}

TEST(XlsWriter, BookWithoutSheetsIsNotWritten) {
  auto book = NewBook();
  book->ClearPages();
  EXPECT_THROW(BuildWorkbookStream(*book), EXlsWriteError);
}

TEST(XlsWriter, SharedStringsAcrossContinueRecordsReadBack) {
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  // Enough long texts to fill several CONTINUE records, one of them longer than a record.
  for (Integer row = 0; row < 60; ++row)
    s->GetCell(0, row)->SetText(std::string(300 + row, char('a' + row % 26)));
  s->GetCell(1, 0)->SetText(std::string(9000, 'z'));
  auto bytes = BuildWorkbookStream(*book);
  EXPECT_GE(WithId(Records(bytes), 0x3C).size(), 2u);
  auto back = NewBook();
  Load(*back, bytes);
  TDataSave& st = back->GetPage(0)->Storage();
  for (Integer row = 0; row < 60; ++row)
    EXPECT_EQ(st.GetCellText(0, row), std::string(300 + row, char('a' + row % 26)));
  EXPECT_EQ(st.GetCellText(1, 0), std::string(9000, 'z'));
}

// --- reader ---------------------------------------------------------------------------------------

using test::Biff;

TEST(XlsReader, StringsAreStoredVerbatimAnd8BitStringsAreLatin1) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof();
  b.Bof(0x10, 0).Label8(0, 0, "2024-01-05").Label8(0, 1, "12%").Label8(0, 2, "=1+2");
  b.Label8(0, 3, "caf\xE9").Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  TDataSave& st = book->GetPage(0)->Storage();
  EXPECT_EQ(st.GetCellText(0, 0), "2024-01-05");
  EXPECT_EQ(st.GetCellText(0, 1), "12%");
  EXPECT_EQ(st.GetCellText(0, 2), "=1+2");
  EXPECT_EQ(st.GetCellText(0, 3), "café");
  TCellRec rec;
  st.GetCell(0, 2, rec);
  EXPECT_EQ(rec.Kind, ckString);
  EXPECT_EQ(rec.Style->FormatId, 0);
}

// A half of a surrogate pair that stands alone in a cell's UTF-16 text (a LABEL's, a shared
// string's) is "#", as the text import, the clipboard and RTF read it; a whole pair stays the
// letter it is.
TEST(XlsReader, AHalfOfASurrogatePairAloneIsAHash) {
  const auto utf16 = [](std::vector<Byte>& d, const std::u16string& text) {
    Biff::P16(d, Word(text.size()));
    d.push_back(1);
    for (char16_t c : text) Biff::P16(d, Word(c));
  };
  Biff b;
  b.Bof(5).Styles().BoundSheet("S", 0, 0);
  std::vector<Byte> sst;
  Biff::P32(sst, 1);
  Biff::P32(sst, 1);
  utf16(sst, u"\xDC00x\U0001F600");
  b.Add(0xFC, sst).Eof();
  std::vector<Byte> label = Biff::Cell(0, 0, 15);
  utf16(label, u"a\xD800" u"b");
  std::vector<Byte> shared = Biff::Cell(0, 1, 15);
  Biff::P32(shared, 0);
  b.Bof(0x10, 0).Add(0x204, label).Add(0xFD, shared).Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  TDataSave& st = book->GetPage(0)->Storage();
  EXPECT_EQ(st.GetCellText(0, 0), "a#b");
  EXPECT_EQ(st.GetCellText(0, 1), "#x\xF0\x9F\x98\x80");
}

TEST(XlsReader, Date1904IsApplied) {
  Biff b;
  b.Bof(5).Add(0x22, {1, 0}).Styles().BoundSheet("S", 0, 0).Eof();
  b.Bof(0x10, 0).Number(0, 0, 16, 0.0).Number(1, 0, 15, 5.0).Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  TCellRec rec;
  book->GetPage(0)->Storage().GetCell(0, 0, rec);
  EXPECT_EQ(rec.Value.AsNumber(), 1462.0);  // 1 January 1904
  book->GetPage(0)->Storage().GetCell(1, 0, rec);
  EXPECT_EQ(rec.Value.AsNumber(), 5.0);  // not a date
}

TEST(XlsReader, ChartInsideSheetIsSkippedAndHiddenSheetsAreNotLoaded) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("Hidden", 1, 0).BoundSheet("Shown", 0, 0).Eof();
  b.Bof(0x10, 0).Label8(0, 0, "hidden").Eof();
  b.Bof(0x10, 1).Label8(0, 0, "before");
  b.Bof(0x20).Label8(5, 5, "chart").Bof(0x20).Eof().Eof();  // an embedded chart, nested
  b.Label8(0, 1, "after").Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  ASSERT_EQ(book->PageCount(), 1);
  TDataSave& st = book->GetPage(0)->Storage();
  EXPECT_EQ(book->GetPage(0)->Name(), "Shown");
  EXPECT_EQ(st.GetCellText(0, 0), "before");
  EXPECT_EQ(st.GetCellText(0, 1), "after");
  EXPECT_EQ(st.GetCellText(5, 5), "");
}

TEST(XlsReader, NameSheetIndicesMapThroughTheSheetList) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("Hidden", 1, 0).BoundSheet("Shown", 0, 0);
  b.Add(0x1AE, {2, 0, 1, 4});
  b.Add(0x17, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});  // entries: sheet 0, sheet 1
  std::vector<Byte> name = {0, 0, 0, 4, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 'e', 'a'};
  // ptgArea3d on extern sheet 1 (the shown sheet): rows 1..2, columns 0..3
  std::vector<Byte> tokens = {0x3B, 1, 0, 1, 0, 2, 0, 0, 0, 3, 0};
  name.insert(name.end(), tokens.begin(), tokens.end());
  b.Add(0x18, name).Eof();
  b.Bof(0x10, 0).Eof().Bof(0x10, 1).Number(0, 0, 15, 1).Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  auto& engine = dynamic_cast<TBookFormulas*>(book->FormulaEngine())->Engine();
  ASSERT_EQ(engine.Names().size(), 1u);
  EXPECT_EQ(engine.Names()[0].Sheet, 0);  // the loaded sheet's index, not the file's
  EXPECT_EQ(engine.Names()[0].LastCol, 3);
  EXPECT_EQ(engine.Names()[0].LastRow, 2);
}

TEST(XlsReader, UnconvertibleFormulaKeepsItsCachedValue) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof();
  b.Bof(0x10, 0);
  auto formula = [&](Word col, std::vector<Byte> result, std::vector<Byte> tokens) { b.Formula(col, 0, result, 3, tokens); };
  double v = 7.5;
  std::vector<Byte> num(8);
  std::memcpy(num.data(), &v, 8);
  formula(0, num, {0xFF});  // a token nobody knows
  formula(1, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0xFF});
  b.Add(0x207, {3, 0, 0, 'x', 'y', 'z'});
  formula(2, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, {0xFF});
  formula(3, num, {0x1E, 5, 0, 0x1E, 6, 0, 0x03});  // 5+6: converts
  b.Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  TDataSave& st = book->GetPage(0)->Storage();
  EXPECT_EQ(st.GetCellText(0, 0), "7.5");
  EXPECT_EQ(st.GetCellText(1, 0), "xyz");
  EXPECT_EQ(st.GetCellText(2, 0), "TRUE");
  EXPECT_EQ(st.GetCellText(3, 0), "=5+6");
}

// A text cell of a file is a text whatever it spells and whatever its number format: an ID
// number and a phone number kept as texts under "0", "TRUE", "#N/A" and "12" under General. An
// error cell is the error. Formulas, the cells shown, the import's texts and the file written
// again all keep them so.
TEST(XlsReader, TextCellsAreTextsWhateverTheirFormatAndErrorsStayErrors) {
  Biff b;
  b.Bof(5).Styles().Xf(1).BoundSheet("S", 0, 0).Eof();  // XF 17: the format "0"
  b.Bof(0x10, 0);
  auto label = [&](Word row, Word xf, const std::string& text) {
    auto d = Biff::Cell(0, row, xf);
    Biff::P16(d, Word(text.size()));
    d.push_back(0);
    d.insert(d.end(), text.begin(), text.end());
    b.Add(0x204, d);
  };
  label(0, 17, "110105194912310021");
  label(1, 17, "01087654321");
  label(2, 15, "TRUE");
  label(3, 15, "#N/A");
  label(4, 15, "12");
  auto boolErr = [&](Word row, Byte value, Byte error) {
    auto d = Biff::Cell(0, row, 15);
    d.push_back(value);
    d.push_back(error);
    b.Add(0x205, d);
  };
  boolErr(5, 42, 1);  // #N/A
  boolErr(6, 1, 0);   // TRUE
  b.Number(0, 7, 17, 42);
  b.Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  TDataSave& st = book->GetPage(0)->Storage();
  const struct {
    const char* Formula;
    const char* Shown;
  } cases[] = {
      {"=MID(A1,7,8)", "19491231"},   {"=LEN(A1)", "18"},         {"=LEN(A2)", "11"},
      {"=LEFT(A2,3)", "010"},         {"=ISTEXT(A3)", "TRUE"},    {"=ISLOGICAL(A3)", "FALSE"},
      {"=ISTEXT(A4)", "TRUE"},        {"=LEN(A4)", "4"},          {"=A4&\"x\"", "#N/Ax"},
      {"=ISNA(A4)", "FALSE"},         {"=ISTEXT(A5)", "TRUE"},    {"=A5+1", "13"},
      {"=SUM(A5,A8)", "42"},          {"=ISNA(A6)", "TRUE"},      {"=A6&\"x\"", "#N/A"},
      {"=ISLOGICAL(A7)", "TRUE"},     {"=COUNTA(A1:A8)", "8"},    {"=COUNT(A1:A8)", "1"},
  };
  book->BeginUpdate();
  for (size_t i = 0; i < std::size(cases); ++i) st.SetCellTextParsed(1, Integer(i), cases[i].Formula);
  book->EndUpdate();
  Integer colour = -1;
  bool number = false;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(book->GetPage(0)->ShownText(1, Integer(i), colour, number), cases[i].Shown) << cases[i].Formula;
  const char* const kept[] = {"110105194912310021", "01087654321", "TRUE", "#N/A", "12", "#N/A", "TRUE", "42"};
  auto expectCells = [&](TKxCustomBook& b) {
    for (Integer row = 0; row < Integer(std::size(kept)); ++row) {
      EXPECT_EQ(b.GetPage(0)->ShownText(0, row, colour, number), kept[row]) << row;
      EXPECT_EQ(b.GetPage(0)->Storage().GetCellText(0, row), kept[row]) << row;
    }
  };
  expectCells(*book);
  // Written again: the texts are LABELs, the error a BOOLERR error, the number a NUMBER.
  const std::vector<Byte> once = BuildWorkbookStream(*book);
  const std::vector<Rec> recs = Records(once);
  for (Integer row = 0; row < 5; ++row) {
    const Rec* r = CellRecord(recs, 0, row);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Id == 0x204 || r->Id == 0xFD) << row;
  }
  const Rec* error = CellRecord(recs, 0, 5);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Id, 0x205);
  EXPECT_EQ(error->Data[6], 42);
  EXPECT_EQ(error->Data[7], 1);
  auto back = NewBook();
  Load(*back, once);
  expectCells(*back);
  TCellRec rec;
  back->GetPage(0)->Storage().GetCell(0, 0, rec);
  EXPECT_EQ(rec.Kind, ckString);
  EXPECT_EQ(rec.Style->FormatId, 1);
  back->GetPage(0)->Storage().GetCell(0, 5, rec);
  EXPECT_EQ(rec.Kind, ckError);
}

// A file's own FORMAT record for a built-in id is what its cells show: a Chinese office's 7 puts
// the minus after the yen, an English office's 5 shows dollars in parentheses. A record that
// spells the engine's string for its id, and an id without a record, keep the built-in format.
// Our writer writes the file's strings back: the book read again shows the same cells and writes
// the same bytes.
TEST(XlsReader, AFilesOwnFormatForABuiltInIdIsWhatItsCellsShow) {
  auto book = NewBook();
  Load(*book, test::BuiltInIdsWithTheirOwnStrings());
  const TRegionalSettings& rs = book->Settings();
  Integer colour = -1;
  auto shown = [&](TKxCustomBook& b, Integer col, Integer row) {
    bool number = false;
    return b.GetPage(0)->ShownText(col, row, colour, number);
  };
  auto formatOf = [](TKxCustomBook& b, Integer col) {
    TCellRec rec;
    b.GetPage(0)->Storage().GetCell(col, 0, rec);
    return rec.Style ? Integer(rec.Style->FormatId) : -1;
  };
  const std::vector<std::vector<std::string>> want = {
      {"￥1,234.50", "$1,235 ", "123450%", TYYs::FormatValue(8, 2, colour, 1234.5, rs), "1903年5月18日"},
      {"￥-1,234.50", "($1,235)", "-123450%", TYYs::FormatValue(8, 2, colour, -1234.5, rs), "1896年8月12日"},
  };
  for (Integer row = 0; row < 2; ++row)
    for (Integer col = 0; col < 5; ++col) EXPECT_EQ(shown(*book, col, row), want[size_t(row)][size_t(col)]) << col << "," << row;
  EXPECT_TRUE(IsCustomFormat(formatOf(*book, 0)));
  EXPECT_TRUE(IsCustomFormat(formatOf(*book, 1)));
  EXPECT_EQ(formatOf(*book, 2), 9);
  EXPECT_EQ(formatOf(*book, 3), 8);
  EXPECT_TRUE(IsCustomFormat(formatOf(*book, 4)));
  const std::vector<Byte> once = BuildWorkbookStream(*book);
  std::vector<std::string> written;
  for (const Rec& r : WithId(Records(once), 0x41E)) {
    if (r.Data.size() < 5 || r.Data[4] != 1) continue;  // an 8-bit string: ASCII
    std::u16string text;
    for (size_t i = 5; i + 1 < r.Data.size(); i += 2) text += char16_t(r.U16(i));
    written.push_back(WideToUtf8(text));
  }
  EXPECT_NE(std::find(written.begin(), written.end(), "\"￥\"#,##0.00;\"￥\"\\-#,##0.00"), written.end());
  auto back = NewBook();
  Load(*back, once);
  for (Integer row = 0; row < 2; ++row)
    for (Integer col = 0; col < 5; ++col) EXPECT_EQ(shown(*back, col, row), want[size_t(row)][size_t(col)]) << col << "," << row;
  EXPECT_EQ(BuildWorkbookStream(*back), once);
}

TEST(XlsReader, PaletteRecordReplacesTheDefaultPalette) {
  Biff b;
  std::vector<Byte> pal;
  Biff::P16(pal, 56);
  for (int i = 0; i < 56; ++i) Biff::P32(pal, i == 2 ? 0x00123456u : DefaultPalette()[size_t(i)]);
  b.Bof(5).Styles().Add(0x92, pal).BoundSheet("S", 0, 0).Eof().Bof(0x10, 0).Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  EXPECT_EQ(book->Palette()[2], 0x00123456u);
  EXPECT_EQ(book->Palette()[3], DefaultPalette()[3]);
}

// A workbook whose last substream is one the reader skips (a hidden sheet, a chart sheet, a
// macro sheet) loads: the skipped substream's EOF ends it.
TEST(XlsReader, ASkippedLastSubstreamEndsTheWorkbook) {
  for (const auto& [hidden, type] : {std::pair<Byte, Byte>{1, 0}, {2, 0}, {0, 2}, {0, 1}}) {
    Biff b;
    b.Bof(5).Styles().BoundSheet("Shown", 0, 0).BoundSheet("Last", hidden, type).Eof();
    b.Bof(0x10, 0).Label8(0, 0, "shown").Eof();
    b.Bof(type == 2 ? 0x20 : type == 1 ? 0x40 : 0x10, 1).Label8(0, 0, "skipped").Eof();
    auto book = NewBook();
    Load(*book, b.Bytes());
    ASSERT_EQ(book->PageCount(), 1) << int(hidden) << "/" << int(type);
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), "shown");
  }
}

// A sheet's default column width is its STANDARDWIDTH (20 characters here), also when the
// DEFCOLWIDTH of whole characters (8) comes after it.
TEST(XlsReader, StandardWidthIsTheDefaultWidthInEitherOrder) {
  for (bool standardFirst : {true, false}) {
    Biff b;
    b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof().Bof(0x10, 0);
    if (standardFirst) b.Add(0x99, {0, 20});
    b.Add(0x55, {8, 0});
    if (!standardFirst) b.Add(0x99, {0, 20});
    b.Label8(0, 0, "a").Eof();
    auto book = NewBook();
    Load(*book, b.Bytes());
    const Integer pixelsPerInch = book->Measurer().PixelsPerInch();
    EXPECT_EQ(book->GetPage(0)->ColHeader().GetSize(3), Integer(std::lround(20 * 256 / 262.0 * 8.25 * pixelsPerInch / 96)))
        << standardFirst;
  }
}

// Bytes of no record after the last loaded sheet's EOF (an older save's, left in the stream) are
// not read: the walk ends with that sheet.
TEST(XlsReader, BytesAfterTheLastSheetAreNotRead) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("S", 0, 0).BoundSheet("Chart", 0, 2).Eof();
  b.Bof(0x10, 0).Label8(0, 0, "a").Eof();
  std::vector<Byte> s = b.Bytes();
  for (int i = 0; i < 300; ++i) s.push_back(Byte(i * 37 + 11));
  auto book = NewBook();
  Load(*book, s);
  ASSERT_EQ(book->PageCount(), 1);
  EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), "a");
}

// The first cell of a shared or an array formula: its FORMULA record, the SHRFMLA or ARRAY
// record, then its STRING. A formula the engine cannot take keeps that string result; one it
// takes stays a formula (its result computed), the cached string does not replace it.
TEST(XlsReader, StringResultsAfterSharedAndArrayFormulasReachTheirCell) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof();
  b.Bof(0x10, 0).Number(0, 0, 15, 3.0);
  auto formula = [&](Word col, Word row, Word firstCol) {  // a string result, ptgExp to (0, FirstCol)
    b.Formula(col, row, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 8, {0x01, 0, 0, Byte(firstCol), 0});
  };
  auto tail = [](std::vector<Byte> head, std::vector<Byte> tokens) {
    Biff::P16(head, Word(tokens.size()));
    head.insert(head.end(), tokens.begin(), tokens.end());
    return head;
  };
  const std::vector<Byte> rept = {0x17, 1, 0, 'x', 0x1E, 2, 0, 0x41, 30, 0};  // REPT("x",2)
  const std::vector<Byte> upper = {0x17, 1, 0, 'y', 0x41, 113, 0};            // UPPER("y")
  formula(1, 0, 1);  // B1:B2 shared REPT
  b.Add(0x4BC, tail({0, 0, 1, 0, 1, 1, 0, 2}, rept)).Add(0x207, {2, 0, 0, 'x', 'x'});
  formula(1, 1, 1);
  b.Add(0x207, {2, 0, 0, 'x', 'x'});
  formula(2, 0, 2);  // C1 array REPT
  b.Add(0x221, tail({0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0}, rept)).Add(0x207, {2, 0, 0, 'x', 'x'});
  formula(3, 0, 3);  // D1 shared UPPER, which the engine computes
  b.Add(0x4BC, tail({0, 0, 0, 0, 3, 3, 0, 1}, upper)).Add(0x207, {3, 0, 0, 'o', 'l', 'd'});
  b.Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  const struct {
    Integer Col, Row;
    const char* Text;
  } cells[] = {{1, 0, "xx"}, {1, 1, "xx"}, {2, 0, "xx"}, {3, 0, "=UPPER(\"y\")"}};
  for (const auto& c : cells) EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(c.Col, c.Row), c.Text) << c.Col;
  Integer colour = -1;
  bool number = false;
  EXPECT_EQ(book->GetPage(0)->ShownText(3, 0, colour, number), "Y");
}

// A BIFF5 workbook (the Book stream of older programs) of code page 936: sheet names, labels,
// rich strings, fonts and formats are GBK bytes; formulas keep their cached results; a hidden
// sheet is skipped as in BIFF8.
TEST(XlsReader, Biff5WorkbookReadsItsCodePage) {
  const std::vector<Byte> s = test::Biff5BookInCodePage936();
  auto book = NewBook();
  Load(*book, s);
  ASSERT_EQ(book->PageCount(), 1);
  EXPECT_EQ(book->GetPage(0)->Name(), "汇总");
  TDataSave& st = book->GetPage(0)->Storage();
  EXPECT_EQ(st.GetCellText(0, 0), "金额");
  EXPECT_EQ(st.GetCellText(0, 1), "富文本");
  EXPECT_EQ(st.GetCellText(1, 1), "乙方");
  Integer colour = -1;
  bool number = false;
  EXPECT_EQ(book->GetPage(0)->ShownText(1, 0, colour, number), "1250.00元");
  TCellRec rec;
  st.GetCell(0, 0, rec);
  ASSERT_TRUE(rec.Style && rec.Style->Font);
  EXPECT_EQ(rec.Style->Font->Name, "黑体");
}

// A shared string table that counts more strings than it holds keeps those it holds; a cell
// naming one beyond them is damage (below).
TEST(XlsReader, SharedStringTableShorterThanItsCountKeepsItsStrings) {
  Biff b;
  b.Bof(5).Styles().Add(0xFC, {9, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 'a', 2, 0, 0, 'b', 'c'}).BoundSheet("S", 0, 0).Eof();
  auto d = Biff::Cell(0, 0, 15);
  Biff::P32(d, 1);
  b.Bof(0x10, 0).Add(0xFD, d).Eof();
  auto book = NewBook();
  Load(*book, b.Bytes());
  EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), "bc");
}

// A sheet's print area (the built-in name 6) is taken only from a book whose WRITEACCESS names
// our writer, as every book it writes does, before or after the name: another program's print
// area may reach over formatted empty cells beyond its data. Another user's name, a longer name
// that begins with ours, no WRITEACCESS or a damaged one leave the sheet without a print area,
// and the book is read.
TEST(XlsReader, APrintAreaIsTakenOnlyFromABookOfOurWriter) {
  const std::string own = XlsOwnWriterName;
  auto access = [](const std::string& user, size_t claimed) {
    std::vector<Byte> d;
    Biff::P16(d, Word(claimed));
    d.push_back(0);
    d.insert(d.end(), user.begin(), user.end());
    d.resize(112, 0x20);
    return d;
  };
  const struct {
    const char* What;
    std::vector<Byte> Access;
    bool AfterTheName, Taken;
  } cases[] = {
      {"ours", access(own, own.size()), false, true},
      {"ours after the name", access(own, own.size()), true, true},
      {"another user's", access("Jane Smith", 10), false, false},
      {"longer, beginning with ours", access(own + "s", own.size() + 1), false, false},
      {"none", {}, false, false},
      {"a name beyond its record", access(own, 200), false, false},
      {"too short", {Byte(own.size())}, false, false},
  };
  for (const auto& c : cases) {
    Biff b;
    b.Bof(5).Styles().BoundSheet("S", 0, 0);
    if (!c.Access.empty() && !c.AfterTheName) b.Add(0x5C, c.Access);
    b.Add(0x1AE, {1, 0, 1, 4}).Add(0x17, {1, 0, 0, 0, 0, 0, 0, 0});
    // Print_Area of sheet 1: rows 0..4, columns 0..2 through extern sheet 0.
    b.Add(0x18, {0x20, 0, 0, 1, 11, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x06, 0x3B, 0, 0, 0, 0, 4, 0, 0, 0, 2, 0});
    if (!c.Access.empty() && c.AfterTheName) b.Add(0x5C, c.Access);
    b.Eof().Bof(0x10, 0).Label8(0, 0, "a").Eof();
    auto book = NewBook();
    ASSERT_NO_THROW(Load(*book, b.Bytes())) << c.What;
    ASSERT_EQ(book->PageCount(), 1) << c.What;
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), "a") << c.What;
    EXPECT_EQ(book->GetPage(0)->PrintArea, (c.Taken ? TRect{0, 0, 2, 4} : TRect{-1, -1, -1, -1})) << c.What;
  }
  // What our writer writes comes back.
  auto book = NewBook();
  book->GetPage(0)->GetCell(0, 0)->SetText("a");
  book->GetPage(0)->PrintArea = TRect{0, 0, 3, 6};
  auto again = NewBook();
  Load(*again, BuildWorkbookStream(*book));
  EXPECT_EQ(again->GetPage(0)->PrintArea, (TRect{0, 0, 3, 6}));
}

TEST(XlsReader, DamagedStreamsFailWithOneEmptySheet) {
  auto good = [] {
    Biff b;
    b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof().Bof(0x10, 0).Label8(0, 0, "text").Eof();
    return b;
  };
  std::vector<std::vector<Byte>> cases;
  {  // a record longer than the stream
    auto d = good().Bytes();
    d.resize(d.size() - 6);
    cases.push_back(d);
  }
  {  // a sheet that ends with a chart inside it, without its own EOF
    Biff b;
    b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof().Bof(0x10, 0).Label8(0, 0, "text");
    b.Bof(0x20).Eof();
    cases.push_back(b.Bytes());
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    auto book = NewBook();
    EXPECT_THROW(Load(*book, cases[i]), EXlsReadError) << i;
    EXPECT_EQ(book->PageCount(), 1) << i;
    EXPECT_EQ(book->GetPage(0)->UsedColCount(), 0) << i;
  }
}

// A damaged piece of a sheet is skipped and the rest of the book is read: a label whose count
// reaches beyond its record, a cell naming a shared string beyond the table, a shared string
// whose count reaches beyond the table (the strings before it stay). A shared string table
// counts its strings wrongly (0) or leaves bytes of no string at a part's end: its strings are
// read all the same, as are the characters of a string whose part ends with a lone byte. Each
// book holds "ok" in B1 besides. The book counts and names what was left out, and nothing else.
TEST(XlsReader, ADamagedPieceOfASheetIsSkipped) {
  auto sst = [](Cardinal unique, std::vector<Byte> strings) {
    std::vector<Byte> d;
    Biff::P32(d, unique);
    Biff::P32(d, unique);
    d.insert(d.end(), strings.begin(), strings.end());
    return d;
  };
  auto labelSst = [](Word col, Cardinal index) {
    auto d = Biff::Cell(col, 0, 15);
    Biff::P32(d, index);
    return d;
  };
  const struct {
    const char* What;
    std::vector<Byte> Sst, Continue;  // the globals' SST and a CONTINUE after it
    std::vector<std::pair<Word, std::vector<Byte>>> Cells;
    const char* A1;
    std::vector<std::string> Damaged, Missing;  // the places left out
  } cases[] = {
      {"a label beyond its record", {}, {}, {{0x204, {0, 0, 0, 0, 15, 0, 0xF4, 1, 0, 'a'}}}, "", {"S!A1"}, {}},
      {"a string index beyond the table", sst(1, {1, 0, 0, 'a'}), {}, {{0xFD, labelSst(0, 7)}}, "", {}, {"S!A1"}},
      // The string "b" is cut: a cell naming it is left out.
      {"a string beyond the table", sst(2, {1, 0, 0, 'a', 9, 0, 0, 'b'}), {},
       {{0xFD, labelSst(0, 0)}, {0xFD, labelSst(2, 1)}}, "a", {}, {"S!C1"}},
      // A merged range whose count reaches beyond its record names no cell, only its sheet.
      {"a count of 0", sst(0, {1, 0, 0, 'a', 2, 0, 0, 'b', 'c'}), {}, {{0xFD, labelSst(0, 1)}, {0xE5, {9, 0}}}, "bc", {"S"}, {}},
      // "ab" ends with one byte left in the SST record; "cd" begins the CONTINUE.
      {"a byte left at a part's end", sst(2, {2, 0, 0, 'a', 'b', 0}), {2, 0, 0, 'c', 'd'}, {{0xFD, labelSst(0, 1)}}, "cd", {}, {}},
      // "abc" in 16-bit characters, whose first part ends with a lone byte after "ab".
      {"a lone byte inside a string", sst(1, {3, 0, 1, 'a', 0, 'b', 0, 'x'}), {1, 'c', 0}, {{0xFD, labelSst(0, 0)}}, "abc", {}, {}},
  };
  for (const auto& c : cases) {
    Biff b;
    b.Bof(5).Styles();
    b.Add(0xFC, c.Sst.empty() ? sst(1, {2, 0, 0, 'o', 'k'}) : c.Sst);
    if (!c.Continue.empty()) b.Add(0x3C, c.Continue);
    b.BoundSheet("S", 0, 0).Eof().Bof(0x10, 0);
    for (const auto& [id, data] : c.Cells) b.Add(id, data);
    b.Label8(1, 0, "ok").Eof();
    auto book = NewBook();
    ASSERT_NO_THROW(Load(*book, b.Bytes())) << c.What;
    ASSERT_EQ(book->PageCount(), 1) << c.What;
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), c.A1) << c.What;
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(1, 0), "ok") << c.What;
    const TBookReadLosses& lost = book->ReadLosses;
    EXPECT_EQ(lost.DamagedRecords, Integer(c.Damaged.size())) << c.What;
    EXPECT_EQ(lost.DamagedPlaces, c.Damaged) << c.What;
    EXPECT_EQ(lost.MissingStrings, Integer(c.Missing.size())) << c.What;
    EXPECT_EQ(lost.MissingStringCells, c.Missing) << c.What;
    // The next read starts afresh.
    ASSERT_NO_THROW(Load(*book, Biff().Bof(5).Styles().BoundSheet("S", 0, 0).Eof().Bof(0x10, 0).Eof().Bytes()));
    EXPECT_FALSE(book->ReadLosses.Any()) << c.What;
  }
}

// Habits of other writers: BOUNDSHEET offsets that name no BOF (each sheet is then the next
// worksheet substream in order), an empty label without its flags byte, an older book's 8-bit
// texts in its default font's code page, and in a book of the 1904 date system an elapsed time
// that is no date.
TEST(XlsReader, OtherWritersHabitsAreRead) {
  // Sheets A, a hidden one and B whose BOUNDSHEET offsets are 0 (the globals' own BOF) or lie 20
  // bytes after their BOFs.
  for (Cardinal shift : {Cardinal(0), Cardinal(20)}) {
    Biff b;
    b.Bof(5).Styles().BoundSheet("A", 0, 0).BoundSheet("Hidden", 1, 0).BoundSheet("B", 0, 0).Eof();
    b.Bof(0x10, 0).Label8(0, 0, "a").Eof().Bof(0x10, 1).Label8(0, 0, "hidden").Eof();
    b.Bof(0x10, 2).Label8(0, 0, "b").Eof();
    std::vector<Byte> d = b.Bytes();
    for (size_t p = 0; p + 4 <= d.size(); p += 4 + size_t(d[p + 2] | d[p + 3] << 8)) {
      if ((d[p] | d[p + 1] << 8) != 0x85) continue;
      Cardinal offset = 0;
      for (int i = 0; i < 4; ++i) offset |= Cardinal(d[p + 4 + size_t(i)]) << (8 * i);
      offset = shift ? offset + shift : 0;
      for (int i = 0; i < 4; ++i) d[p + 4 + size_t(i)] = Byte(offset >> (8 * i));
    }
    auto book = NewBook();
    ASSERT_NO_THROW(Load(*book, d)) << shift;
    ASSERT_EQ(book->PageCount(), 2) << shift;
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), "a") << shift;
    EXPECT_EQ(book->GetPage(1)->Storage().GetCellText(0, 0), "b") << shift;
  }
  {
    // An empty label without its flags byte, before a label.
    Biff b;
    b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof();
    b.Bof(0x10, 0).Add(0x204, {0, 0, 0, 0, 15, 0, 0, 0}).Label8(1, 0, "b").Eof();
    auto book = NewBook();
    ASSERT_NO_THROW(Load(*book, b.Bytes()));
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), "");
    EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(1, 0), "b");
  }
  {
    // A BIFF5 book without CODEPAGE reads its 8-bit texts in the code page of its default font's
    // character set (Cyrillic: CP1251); the ANSI set, or a CODEPAGE record, gives Latin.
    const struct {
      Byte Charset;
      bool Named;  // CODEPAGE 1252 after the fonts
      const char* Text;
    } cases[] = {
        {204, false, "\xD0\x9F\xD1\x80\xD0\xB8"},  // "При"
        {0, false, "\xC3\x8F\xC3\xB0\xC3\xA8"},    // "Ïðè"
        {204, true, "\xC3\x8F\xC3\xB0\xC3\xA8"},
    };
    for (const auto& c : cases) {
      const std::vector<Byte> bof5 = {0x00, 0x05, 0x05, 0x00, 0, 0, 0, 0};
      std::vector<Byte> sheetBof = bof5;
      sheetBof[2] = 0x10;
      Biff b;
      b.Add(0x809, bof5);
      for (int i = 0; i < 4; ++i)
        b.Add(0x31, {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, c.Charset, 0, 5, 'A', 'r', 'i', 'a', 'l'});
      if (c.Named) b.Add(0x42, {0xE4, 0x04});
      // BOUNDSHEET "S" at offset 0, which names no sheet's BOF.
      b.Add(0x85, {0, 0, 0, 0, 0, 0, 1, 'S'}).Eof();
      b.Add(0x809, sheetBof).Add(0x204, {0, 0, 0, 0, 15, 0, 3, 0, 0xCF, 0xF0, 0xE8}).Eof();
      auto book = NewBook();
      ASSERT_NO_THROW(Load(*book, b.Bytes())) << int(c.Charset);
      ASSERT_EQ(book->PageCount(), 1);
      EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, 0), c.Text) << int(c.Charset) << c.Named;
    }
  }
  {
    // 1904 system: a date moves by 1462 days, an elapsed time and a time of day stay.
    Biff b;
    b.Bof(5).Add(0x22, {1, 0}).Format(170, u"[h]:mm:ss").Format(171, u"h:mm").Styles().Xf(170).Xf(171);
    b.BoundSheet("S", 0, 0).Eof();
    b.Bof(0x10, 0).Number(0, 0, 16, 0.0).Number(1, 0, 17, 10.5).Number(2, 0, 18, 1.75).Eof();
    auto book = NewBook();
    ASSERT_NO_THROW(Load(*book, b.Bytes()));
    Integer colour = -1;
    bool number = false;
    TKxBook& sheet = *book->GetPage(0);
    EXPECT_NE(sheet.ShownText(0, 0, colour, number).find("1904"), std::string::npos) << sheet.ShownText(0, 0, colour, number);
    EXPECT_EQ(sheet.ShownText(1, 0, colour, number), "252:00:00");
    EXPECT_EQ(sheet.ShownText(2, 0, colour, number), "18:00");
  }
}

// A DIMENSIONS record claiming Rows x Cols.
std::vector<Byte> Dimensions(Cardinal rows, Word cols) {
  std::vector<Byte> d;
  Biff::P32(d, 0);
  Biff::P32(d, rows);
  Biff::P16(d, 0);
  Biff::P16(d, cols);
  Biff::P16(d, 0);
  return d;
}

// A book's reader asks the book's ReadSizeCheck as a sheet's cells reach further, and stops at
// the first cell past what the check takes: a workbook too large for its import is refused
// before it is read whole. A sheet's DIMENSIONS record is asked first, and a claim past the bound
// is read ahead in the sheet's cells before it counts: a claim too small is caught as the cells
// come, a claim too large that the cells do not make true reads whole. Cells without a value the
// used range counts (a number 0, an empty text) reach nowhere.
TEST(XlsReader, ASheetPastTheReadersBoundIsStoppedAtTheFirstCellPastIt) {
  struct TCase {
    const char* name;
    Cardinal claimedRows;
    Integer lastRow;  // cells in rows 0 .. lastRow of column 0
    bool refused;
    Integer lastAsked;  // the rows of the last question
  } cases[] = {
      {"an honest claim is refused before any cell is read", 1000, 999, true, 1000},
      {"a claim too small is caught at the first cell past the bound", 10, 999, true, 101},
      {"a claim too large that the cells do not make true", 65536, 9, false, 10},
      {"within the bound", 100, 99, false, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Biff b;
    b.Bof(5).Styles().BoundSheet("S", 0, 0).Eof();
    b.Bof(0x10, 0).Add(0x200, Dimensions(c.claimedRows, 1));
    for (Integer r = 0; r <= c.lastRow; ++r) b.Number(0, Word(r), 15, r + 1.0);
    // Past the bound, but no value the used range counts.
    b.Number(0, 5000, 15, 0.0).Label8(0, 6000, "").Eof();
    auto book = NewBook();
    std::vector<std::pair<Integer, Integer>> asked;
    book->ReadSizeCheck = [&](Integer sheet, Integer rows, Integer cols) {
      EXPECT_EQ(sheet, 0);
      asked.emplace_back(rows, cols);
      return rows <= 100;
    };
    bool refused = false;
    try {
      Load(*book, b.Bytes());
    } catch (const EXlsTooLarge&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(c.lastAsked, Integer(1)));
    // Each question a cell asked was about a row further down: no cell past the stop was read.
    EXPECT_LE(asked.size(), size_t(103));
    if (!c.refused) { EXPECT_EQ(book->GetPage(0)->Storage().GetCellText(0, c.lastRow), std::to_string(c.lastRow + 1)); }
  }
}

}  // namespace
}  // namespace kx
