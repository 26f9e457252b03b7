// What an XLS file's formulas read as: references to another workbook and over several sheets,
// formulas the engine does not compile (they keep the result the file holds), and the books of
// other writers' habits (an empty shared string, an older FORMULA record, a BIFF5 version of its
// own, a format string cut short, encrypted records), the values FORMULA records are written with
// and the facade's one recalculation for a bulk write.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/BiffStream.h"
#include "workbook/ExcelRW.h"
#include "workbook/FormulaBook.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {
// A namespace of its own: the test files of a batch share one anonymous namespace.
namespace file_results {

using test::Biff;

std::unique_ptr<TBook> NewBook() {
  auto book = TBook::Create();
  TBookFormulas::Install(*book);
  return book;
}

std::vector<Byte> Num(double v) {
  std::vector<Byte> d(8);
  std::memcpy(d.data(), &v, 8);
  return d;
}
// The cached results of other kinds.
const std::vector<Byte> kString = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
const std::vector<Byte> kEmpty = {3, 0, 0, 0, 0, 0, 0xFF, 0xFF};
std::vector<Byte> Bool(bool v) { return {1, 0, Byte(v), 0, 0, 0, 0xFF, 0xFF}; }
std::vector<Byte> Error(Byte code) { return {2, 0, code, 0, 0, 0, 0xFF, 0xFF}; }

// ptgRef3d to $A$1 through external-sheet entry Xti.
std::vector<Byte> Ref3d(Byte xti) { return {0x3A, xti, 0, 0, 0, 0, 0}; }
std::vector<Byte> Join(std::vector<Byte> a, const std::vector<Byte>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<Byte> kSum1 = {0x22, 1, 4, 0};  // SUM of one argument
const std::vector<Byte> kPlus1 = {0x1E, 1, 0, 0x03};

// A STRING record (8-bit characters).
std::vector<Byte> StringRecord(const std::string& s) {
  std::vector<Byte> d;
  Biff::P16(d, Word(s.size()));
  d.push_back(0);
  d.insert(d.end(), s.begin(), s.end());
  return d;
}

// Three sheets S1, S2, S3 whose A1 hold 11, 22 and 33, and another workbook "other.xls" with a
// sheet "Data". External-sheet entries: 0 = S1:S3, 1 = [other.xls]Data, 2 = S2. Cells fills
// sheet S1 after its A1.
std::vector<Byte> ThreeSheets(const std::function<void(Biff&)>& cells) {
  Biff b;
  b.Bof(5).Styles().BoundSheet("S1", 0, 0).BoundSheet("S2", 0, 0).BoundSheet("S3", 0, 0);
  b.Add(0x1AE, {3, 0, 1, 4});
  std::vector<Byte> other = {1, 0};
  const std::string path = "\x01" "C\x03" "books\x03" "other.xls";
  Biff::P16(other, Word(path.size()));
  other.push_back(0);
  other.insert(other.end(), path.begin(), path.end());
  Biff::P16(other, 4);
  other.push_back(0);
  for (char c : std::string("Data")) other.push_back(Byte(c));
  b.Add(0x1AE, other);
  b.Add(0x17, {3, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
  b.Eof();
  for (Integer s = 0; s < 3; ++s) {
    b.Bof(0x10, s).Number(0, 0, 15, 11.0 * (s + 1));
    if (s == 0) cells(b);
    b.Eof();
  }
  return b.Bytes();
}

struct TLoaded {
  std::unique_ptr<TBook> Book = NewBook();
  std::string Shown(Integer col, Integer row, Integer sheet = 0) {
    Integer colour = -1;
    bool number = false;
    return Book->GetPage(sheet)->ShownText(col, row, colour, number);
  }
  bool IsFormula(Integer col, Integer row) {
    const TCellRec& rec = Book->GetPage(0)->Storage().CellAt(col, row);
    return rec.Kind == ckFormula && rec.Value.AsFormula();
  }
};

TLoaded Load(const std::vector<Byte>& bytes) {
  TLoaded l;
  LoadWorkbookStream(*l.Book, bytes.data(), bytes.size());
  return l;
}

// A 3-D reference over S1:S3 is summed over all three sheets where a function lists it; in any
// other place, and a reference to another workbook, the cell keeps the result the file holds.
// The reference to S2 alone reads S2, not the sheet of the same number in another book.
TEST(XlsFileResults, ThreeDimensionalAndExternalReferences) {
  auto l = Load(ThreeSheets([](Biff& b) {
    b.Formula(1, 0, Num(66), 0, Join(Ref3d(0), kSum1));                  // B1 =SUM(S1:S3!A1)
    b.Formula(1, 1, Num(66), 0, Join(Ref3d(0), {0x19, 0x10, 0, 0}));     // B2 the same with tAttrSum
    b.Formula(1, 2, Num(12), 0, Join(Ref3d(0), kPlus1));                 // B3 =S1:S3!A1+1
    b.Formula(1, 3, Num(35), 0, Ref3d(1));                               // B4 =[other.xls]Data!A1
    b.Formula(1, 4, Num(23), 0, Join(Ref3d(2), kPlus1));                 // B5 =S2!A1+1
    b.Formula(1, 5, kString, 0, Ref3d(1)).Add(0x207, StringRecord(""));  // B6 another book's ""
  }));
  const struct {
    Integer Row;
    bool Formula;
    const char* Shown;
  } cases[] = {{0, true, "66"}, {1, true, "66"}, {2, false, "12"}, {3, false, "35"}, {4, true, "23"}, {5, false, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(l.IsFormula(1, c.Row), c.Formula) << c.Row;
    EXPECT_EQ(l.Shown(1, c.Row), c.Shown) << c.Row;
  }
  EXPECT_EQ(l.Book->GetPage(0)->Storage().GetCellText(1, 0), "=SUM('S1'!$A$1,'S2'!$A$1,'S3'!$A$1)");
  EXPECT_EQ(l.Book->GetPage(0)->Storage().GetCellText(1, 5), "");
}

// The formula text of another workbook's reference names that book.
TEST(XlsFileResults, ReferenceToAnotherBookNamesIt) {
  struct TSource : IFormulaFileSource {
    Integer SheetNameCount() override { return 1; }
    UTF8String SheetName(Integer) override { return "Data"; }
    Integer ExternSheetToSheet(Integer) override { return -1; }
    UTF8String ExternBook(Integer, UTF8String& sheet) override {
      sheet = "Data";
      return "other.xls";
    }
    Integer NameCount() override { return 0; }
    UTF8String NameAt(Integer) override { return {}; }
  } source;
  TgsReader reader(&source);
  const std::vector<Byte> tokens = Join(Ref3d(0), kPlus1);
  EXPECT_EQ(reader.ToText(0, 0, Word(tokens.size()), tokens.data()), "='[other.xls]Data'!$A$1+1");
}

// A formula the engine does not compile (here one naming another workbook), a shared formula's
// cell whose shared tokens it does not compile and the cells of an array formula keep the results
// the file holds, of every kind: an empty text too, never the formula's own text.
TEST(XlsFileResults, FormulasNotCompiledKeepTheFileResult) {
  const std::vector<Byte> exp = {0x01, 0, 0, 2, 0};  // ptgExp to C1
  auto l = Load(ThreeSheets([&](Biff& b) {
    b.Formula(1, 0, Num(7.5), 0, Ref3d(1));
    b.Formula(1, 1, kString, 0, Ref3d(1)).Add(0x207, StringRecord("abc"));
    b.Formula(1, 2, kString, 0, Ref3d(1)).Add(0x207, StringRecord(""));
    b.Formula(1, 3, kEmpty, 0, Ref3d(1));
    b.Formula(1, 4, Bool(true), 0, Ref3d(1));
    b.Formula(1, 5, Error(0x07), 0, Ref3d(1));
    b.Formula(1, 6, Num(4), 0, {0x16});  // a token without a reading
    // C1:C2 an array formula {=SUM(S2!A1)+1} cached 5 and 6; the engine would compute 23.
    std::vector<Byte> array = {0, 0, 1, 0, 2, 2, 0, 0, 0, 0, 0, 0};
    const std::vector<Byte> tokens = Join(Join(Ref3d(2), kSum1), kPlus1);
    Biff::P16(array, Word(tokens.size()));
    array.insert(array.end(), tokens.begin(), tokens.end());
    b.Formula(2, 0, Num(5), 0, exp).Add(0x221, array);
    b.Formula(2, 1, Num(6), 0, exp);
    // D1 a shared formula naming another book, cached 9.
    b.Formula(3, 0, Num(9), 0, {0x01, 0, 0, 3, 0});
    std::vector<Byte> shared = {0, 0, 0, 0, 3, 3, 0, 1};
    Biff::P16(shared, 7);
    const std::vector<Byte> ext = Ref3d(1);
    shared.insert(shared.end(), ext.begin(), ext.end());
    b.Add(0x4BC, shared);
  }));
  const char* shown[] = {"7.5", "abc", "", "", "TRUE", "#DIV/0!", "4"};
  for (Integer row = 0; row < 7; ++row) {
    EXPECT_FALSE(l.IsFormula(1, row)) << row;
    EXPECT_EQ(l.Shown(1, row), shown[row]) << row;
    EXPECT_EQ(l.Book->GetPage(0)->Storage().GetCellText(1, row).find('='), std::string::npos) << row;
  }
  EXPECT_EQ(l.Shown(2, 0), "5");
  EXPECT_EQ(l.Shown(2, 1), "6");
  EXPECT_EQ(l.Shown(3, 0), "9");
}

// Other writers' habits: an empty shared string is a text cell (not blank), a FORMULA record of
// the older id 0x406 gives its result, a format string one character short is skipped (its cells
// show the built-in format), and encrypted records say that the book is protected.
TEST(XlsFileResults, OtherWritersHabits) {
  Biff b;
  b.Bof(5).Add(0x41E, {0xA4, 0, 5, 0, 0, '0', '.', '0', '0'}).Styles().BoundSheet("S", 0, 0);
  b.Add(0xFC, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}).Eof();  // SST: ""
  b.Bof(0x10, 0).Add(0xFD, {0, 0, 0, 0, 15, 0, 0, 0, 0, 0});
  std::vector<Byte> old = Biff::Cell(0, 1, 15);
  const std::vector<Byte> value = Num(8.25);
  old.insert(old.end(), value.begin(), value.end());
  old.insert(old.end(), {0, 0, 1, 0, 0x16});
  b.Add(0x406, old);
  b.Formula(0, 2, Bool(false), 0, {0x24, 0, 0, 0, 0xC0, 0x41, 127, 0});  // =ISTEXT(A1)
  b.Eof();
  auto l = Load(b.Bytes());
  EXPECT_EQ(l.Book->GetPage(0)->Storage().CellAt(0, 0).Kind, ckString);
  EXPECT_EQ(l.Shown(0, 1), "8.25");
  EXPECT_EQ(l.Shown(0, 2), "TRUE");

  Biff e;
  e.Bof(5).Add(0x2F, {1, 0, 1, 0, 1, 0}).Styles().BoundSheet("S", 0, 0).Eof();
  auto book = NewBook();
  const std::vector<Byte> bytes = e.Bytes();
  EXPECT_THROW(LoadWorkbookStream(*book, bytes.data(), bytes.size()), EXlsProtectedError);
}

// A BIFF5 book whose BOF gives version 0x580 reads its strings as bytes of its code page.
TEST(XlsFileResults, Biff5VersionOfItsOwn) {
  Biff b;
  b.Add(0x809, {0x80, 5, 5, 0, 0xBB, 0x0D, 0xCC, 0x07});
  b.Styles();
  std::vector<Byte> bound = {0, 0, 0, 0, 0, 0, 3, 'O', 'n', 'e'};
  const size_t at = b.Size() + 4;
  b.Add(0x85, bound).Eof();
  std::vector<Byte> s = b.Bytes();
  const Cardinal offset = Cardinal(s.size());
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = Byte(offset >> (8 * i));
  Biff sheet;
  sheet.Add(0x809, {0x80, 5, 0x10, 0, 0xBB, 0x0D, 0xCC, 0x07});
  std::vector<Byte> label = Biff::Cell(0, 0, 15);
  label.insert(label.end(), {2, 0, 'h', 'i'});
  sheet.Add(0x204, label).Eof();
  const std::vector<Byte> body = sheet.Bytes();
  s.insert(s.end(), body.begin(), body.end());
  auto l = Load(s);
  EXPECT_EQ(l.Book->GetPage(0)->Name(), "One");
  EXPECT_EQ(l.Shown(0, 0), "hi");
}

// Writes through the facade's cell accessor compute the book once, when a result is read.
TEST(XlsFileResults, FacadeWritesRecalculateOnce) {
  TExcelRW rw;
  rw.AddSheet("S");
  int calculations = 0;
  rw.Book().Events.OnCalculated = [&](TKxCustomBook*) { ++calculations; };
  for (Integer r = 0; r < 40; ++r) {
    rw.GetCell(0, r).SetText("=" + std::to_string(r + 1));
    rw.GetCell(1, r).SetText("=SUM(A$1:A" + std::to_string(r + 1) + ")");
  }
  EXPECT_EQ(calculations, 0);
  EXPECT_EQ(rw.GetCell(1, 39).GetText(), "=SUM(A$1:A40)");
  EXPECT_EQ(calculations, 1);
  Integer colour = -1;
  bool number = false;
  EXPECT_EQ(rw.Book().GetPage(0)->ShownText(1, 39, colour, number), "820");
}

// Each FORMULA record written holds the value the formula has (a number, a truth value, an error,
// a text in a STRING record after it), so that readers that show stored results show it.
TEST(XlsFileResults, FormulaRecordsHoldTheirValues) {
  auto book = NewBook();
  book->ClearPages();
  book->AddPage("S");
  TDataSave& st = book->GetPage(0)->Storage();
  const char* formulas[] = {"=2*3", "=\"a\"&\"b\"", "=1/0", "=1>0", "=\"\""};
  for (Integer row = 0; row < 5; ++row) st.SetCellText(0, row, false, true, formulas[row]);
  book->Update();
  const std::vector<Byte> s = BuildWorkbookStream(*book);
  std::vector<std::vector<Byte>> results;  // each FORMULA's result bytes, a STRING's text after it
  std::vector<std::string> strings;
  for (size_t p = 0; p + 4 <= s.size();) {
    const Word id = Word(s[p] | s[p + 1] << 8), len = Word(s[p + 2] | s[p + 3] << 8);
    if (id == 0x06) results.emplace_back(s.begin() + std::ptrdiff_t(p + 10), s.begin() + std::ptrdiff_t(p + 18));
    if (id == 0x207) {
      std::string t;
      for (size_t k = p + 7; k + 1 < p + 4 + len; k += 2) t += char(s[k]);
      strings.push_back(t);
    }
    p += 4 + len;
  }
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[0], Num(6));
  EXPECT_EQ(results[1], kString);
  EXPECT_EQ(results[2], Error(0x07));
  EXPECT_EQ(results[3], Bool(true));
  EXPECT_EQ(results[4], kEmpty);
  EXPECT_EQ(strings, std::vector<std::string>{"ab"});
  // Our reader computes them again, alike.
  auto back = Load(s);
  EXPECT_EQ(back.Shown(0, 1), "ab");
  EXPECT_TRUE(back.IsFormula(0, 1));
}

}  // namespace file_results
}  // namespace kx
