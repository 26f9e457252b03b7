#include <gtest/gtest.h>

#include <random>

#include "FormulaTestHost.h"
#include "workbook/FormulaFunctions.h"
#include "workbook/FormulaReader.h"

using namespace kx;
using kx::test::TFormulaTestHost;

namespace {

// The XLS reader's side for tests: the host's sheets and the engine's names.
class TSource : public IFormulaFileSource {
 public:
  explicit TSource(TFormulaTestHost& h) : H(h) {}
  Integer SheetNameCount() override { return H.SheetCount(); }
  AnsiString SheetName(Integer index) override { return H.SheetName(index); }
  Integer ExternSheetToSheet(Integer externIndex) override { return externIndex; }
  Integer NameCount() override { return Integer(H.Engine.Names().size()); }
  AnsiString NameAt(Integer index) override { return H.Engine.Names()[size_t(index)].Name; }
  TFormulaTestHost& H;
};

std::vector<Byte> Bytes(std::initializer_list<int> v) {
  std::vector<Byte> b;
  for (int x : v) b.push_back(Byte(x));
  return b;
}

std::vector<Byte> NumToken(double v) {
  std::vector<Byte> b{ptgNum};
  PutDoubleLE(b, v);
  return b;
}

std::vector<Byte> Cat(std::initializer_list<std::vector<Byte>> parts) {
  std::vector<Byte> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

std::string Read(TgsReader& r, const std::vector<Byte>& t, Integer col = 0, Integer row = 0) {
  return r.ToText(col, row, Word(t.size()), t.empty() ? nullptr : t.data());
}

// Random formula text in the Chinese notation.
class TGenerator {
 public:
  explicit TGenerator(unsigned seed) : R(seed) {}
  std::string Expr(int depth) {
    int k = Pick(depth <= 0 ? 7 : 12);
    switch (k) {
      case 0: return Choose({"0", "1", "2.5", "10", "123.25", "1E+20", "0.001", "65536"});
      case 1: return Choose({"\"\"", "\"a\"", "\"x\"\"y\"", "\"中文\"", "\"a b\"", "\"(1,2)\""});
      case 2: return Choose({"TRUE", "FALSE"});
      case 3: return Ref();
      case 4: return Ref() + ":" + Ref();
      case 5: return Choose({"Sheet2!", "'My Sheet'!", "Sheet1!"}) + Ref() + (Pick(2) ? ":" + Ref() : "");
      case 6: return "Price";
      case 7: case 8: {
        Integer f = Integer(Pick(FunctionCount));
        const TFunc& d = FunctionAt(f);
        int n = d.MinArgs + Pick(std::min(3, int(d.MaxArgs)) - d.MinArgs + 1);
        std::string s = std::string(d.Name) + "(";
        for (int i = 0; i < n; ++i) s += (i ? "," : "") + Expr(depth - 1);
        return s + ")";
      }
      case 9: return "(" + Expr(depth - 1) + ")";
      case 10: return Choose({"-", "+"}) + Operand(depth - 1) + (Pick(3) == 0 ? "%" : "");
      default:
        return Operand(depth - 1) + Choose({"+", "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">="}) +
               Operand(depth - 1);
    }
  }

 private:
  std::string Operand(int depth) {
    std::string e = Expr(depth);
    return "(" + e + ")";
  }
  std::string Ref() {
    std::string s;
    if (Pick(2)) s += "$";
    s += FormulaColumnName(Integer(Pick(40)));
    if (Pick(2)) s += "$";
    return s + std::to_string(1 + Pick(60));
  }
  int Pick(int n) { return n <= 1 ? 0 : int(R() % unsigned(n)); }
  std::string Choose(std::initializer_list<const char*> v) { return *(v.begin() + Pick(int(v.size()))); }
  std::mt19937 R;
};

}  // namespace

TEST(FormulaReader, TokensBecomeText) {
  TFormulaTestHost h;
  TSource src(h);
  TgsReader r(&src);
  struct Case {
    std::vector<Byte> tokens;
    const char* text;
  } cases[] = {
      {Bytes({0x24, 0, 0, 2, 0xC0}), "=C1"},
      {Bytes({0x24, 0, 0, 2, 0x00}), "=$C$1"},
      {Bytes({0x44, 4, 0, 1, 0x40}), "=B$5"},
      {Bytes({0x1E, 5, 0, 0x1E, 3, 0, 0x05}), "=5*3"},
      {Bytes({0x1E, 0x40, 0x9C}), "=40000"},
      {Cat({NumToken(1.5), Bytes({0x13})}), "=-1.5"},
      {Cat({NumToken(50), Bytes({0x14})}), "=50%"},
      {Bytes({0x44, 0, 0, 0, 0xC0, 0x44, 0, 0, 1, 0xC0, 0x22, 2, 4, 0}), "=SUM(A1,B1)"},
      {Bytes({0x25, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0}), "=SUM(A1:A3)"},
      {Bytes({0x1D, 1, 0x1E, 1, 0, 0x03}), "=TRUE+1"},
      // IF as files hold it: jump attributes around the branches, a space attribute, volatile.
      {Bytes({0x19, 0x01, 0, 0, 0x44, 0, 0, 0, 0xC0, 0x19, 0x02, 4, 0, 0x1E, 1, 0, 0x19, 0x08, 7, 0,
              0x19, 0x40, 0, 1, 0x1E, 2, 0, 0x19, 0x08, 3, 0, 0x42, 3, 1, 0}),
       "=IF(A1,1,2)"},
      {Bytes({0x17, 3, 1, 'a', 0, '"', 0, 'b', 0}), "=\"a\"\"b\""},
      {Bytes({0x17, 2, 0, 'a', 'b', 0x15}), "=(\"ab\")"},
      {Bytes({0x5A, 2, 0, 0, 0, 0, 0xC0}), "='My Sheet'!A1"},
      {Bytes({0x3B, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}), "=Sheet2!$A$1:$B$2"},
      {Bytes({0x21, 0x18, 0, 0x21, 0x13, 0}), ""},  // ABS without an argument on the stack
      {Bytes({0x1E, 4, 0, 0x41, 0x18, 0}), "=ABS(4)"},
      {Bytes({0x1E, 4, 0, 0x42, 1, 0xFF, 0}), ""},  // a function outside the library
      {Bytes({0x01, 0, 0, 0, 0}), ""},              // shared formula
      {Bytes({0x02, 0, 0, 0, 0}), ""},              // data table
      {Bytes({0x1C, 0x07}), "=#DIV/0!"},
      {Bytes({0x16}), ""},                          // no handler
      {Bytes({0x1E, 1, 0, 0x16, 0x03}), ""},
      {Bytes({0x03}), ""},                          // operator without operands
      {Bytes({0x1E, 1, 0, 0x1E, 2, 0}), ""},        // two operands left
      {Bytes({0x43, 1, 0, 0, 0}), ""},              // no names read
      {Bytes({0x1F, 0, 0}), ""},                    // truncated number
      {Bytes({0x17, 9, 1, 'a', 0}), ""},            // truncated string
      {Bytes({0x19, 0x04, 5, 0, 0, 0}), ""},        // choose table beyond the end
      {Bytes({0x3A, 9, 0, 0, 0, 0, 0}), "=##REF!3D!$A$1"},  // a sheet beyond the names
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(r, c.tokens), c.text);
  }
  // Relative tokens are taken from the formula cell.
  EXPECT_EQ(Read(r, Bytes({0x2C, 0xFF, 0xFF, 0xFF, 0xC0}), 2, 5), "=B5");
  // Names are 1-based.
  h.Engine.AddName("Price", 0, true, Rect(0, 0, 0, 0));
  EXPECT_EQ(Read(r, Bytes({0x43, 1, 0, 0, 0, 0x1E, 2, 0, 0x05})), "=Price*2");
  // A name that spells a cell would compile as that cell where the book lacks it: the formula
  // keeps the file's result. One past column IV is a name like any other.
  h.Engine.AddName("AB12", 0, true, Rect(0, 0, 0, 0));
  h.Engine.AddName("On2", 0, true, Rect(0, 0, 0, 0));
  EXPECT_EQ(Read(r, Bytes({0x43, 2, 0, 0, 0})), "");
  EXPECT_EQ(Read(r, Bytes({0x43, 3, 0, 0, 0})), "=On2");
  // The list separator follows the profile.
  TgsReader de(&src);
  de.SetSettings(TRegionalSettings::German());
  EXPECT_EQ(Read(de, Cat({Bytes({0x44, 0, 0, 0, 0xC0}), NumToken(1.5), Bytes({0x22, 2, 4, 0})})), "=SUM(A1;1,5)");
}

TEST(FormulaReader, GeneratedExpressionsComeBackAsTheSameTokens) {
  TFormulaTestHost h;
  h.Engine.AddName("Price", 1, true, Rect(0, 0, 1, 1));
  TSource src(h);
  TgsReader reader(&src);
  TGenerator gen(20261212);
  int checked = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string text = "=" + gen.Expr(4);
    SCOPED_TRACE(text);
    ASSERT_TRUE(h.Set(0, 3, 4, text));
    TFormulaRec* rec = h.Rec(0, 3, 4);
    const std::vector<Byte> tokens = rec->Tokens.Data;
    const AnsiString written = h.Text(0, 3, 4);
    // Text -> compile -> text is a fixed point.
    ASSERT_TRUE(h.Set(0, 3, 4, written));
    EXPECT_EQ(h.Text(0, 3, 4), written);
    const std::vector<Byte> again = h.Rec(0, 3, 4)->Tokens.Data;
    // Engine tokens -> file tokens -> file formula reader -> compile gives the same tokens.
    TTokenBlock file = h.Engine.ToFileTokens(h.Rec(0, 3, 4));
    std::string read = reader.ToText(3, 4, file.Length(), file.Data.data());
    ASSERT_FALSE(read.empty());
    ASSERT_TRUE(h.Set(0, 3, 4, read));
    EXPECT_EQ(h.Rec(0, 3, 4)->Tokens.Data, again);
    // Every cut of the file tokens is read without harm.
    for (size_t cut = 0; cut < file.Data.size(); ++cut) reader.ToText(3, 4, Word(cut), file.Data.data());
    (void)tokens;
    ++checked;
  }
  EXPECT_EQ(checked, 1500);
  EXPECT_TRUE(h.Messages.empty());
}

// A file's sheet names come back as a typed formula names them, and compile to that sheet: a
// name that begins with a digit, holds an apostrophe or a blank, or spells a cell is quoted.
TEST(FormulaReader, SheetNamesAsFormulasWriteThem) {
  TFormulaTestHost h;
  h.SheetNames = {"Sheet1", "2008", "Bob's", "销售表", "AB12", "My Sheet"};
  TSource src(h);
  TgsReader r(&src);
  const char* expected[] = {"=Sheet1!B3", "='2008'!B3", "='Bob''s'!B3", "=销售表!B3", "='AB12'!B3", "='My Sheet'!B3"};
  for (int s = 0; s < 6; ++s) {
    SCOPED_TRACE(expected[s]);
    const std::string text = Read(r, Bytes({0x3A, s, 0, 2, 0, 1, 0xC0}));
    EXPECT_EQ(text, expected[s]);
    ASSERT_TRUE(h.Set(0, 0, 0, text));
    EXPECT_EQ(h.Text(0, 0, 0), text);
  }
}
