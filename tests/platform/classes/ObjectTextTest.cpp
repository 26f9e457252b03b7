// The text form: fixtures print as the framework's text and convert back to the same bytes;
// tools/compdump does the same from the command line.
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdio>
#include <fstream>

#include "FixtureClasses.h"
#include "platform/classes/ObjectText.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

// A bare collection stream does not begin with the TPF0 signature, so the caller has to say which
// of the two converters applies.
std::string ToText(const std::string& bytes, bool collection = false) {
  TMemoryStream in(bytes), out;
  if (collection)
    CollectionBinaryToText(in, out);
  else
    ObjectBinaryToText(in, out);
  return out.Bytes();
}

// One converter takes both forms, since the text itself tells them apart: a collection starts with
// "<" and an object with a keyword.
std::string ToBinary(const std::string& text) {
  TMemoryStream in(text), out;
  ObjectTextToBinary(in, out);
  return out.Bytes();
}

// Checks chosen lines of the text first, so that a failure names the line, then the whole way
// back. Comparing bytes also catches a change of type or length encoding that the text would not
// show.
TEST(ObjectText, FixturesConvertToTextAndBackToTheSameBytes) {
  std::string bytes = ReadFixture("fpc/component.bin");
  std::string text = ToText(bytes);
  for (const char* line : {"object Fixture: TFixtureRoot\r\n", "  Caption = 'Hello ''world'''\r\n",
                           "  Options = [foBold, foStrike]\r\n", "  EmptyOptions = []\r\n", "  Ratio = 1234.5625\r\n",
                           "  Items = <\r\n    item\r\n      Caption = 'first'\r\n",
                           "    item\r\n    end\r\n", "  Numbers = (\r\n    -1\r\n    128\r\n    -40000)\r\n",
                           "  Blob = {\r\n    000102FF62696E617279}\r\n", "  object ChildB: TFixtureChild\r\n    Peer = ChildA\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(ToBinary(text), bytes);

  std::string coll = ReadFixture("fpc/collection.bin");
  std::string collText = ToText(coll, true);
  EXPECT_EQ(collText.substr(0, 3), "<\r\n");
  EXPECT_EQ(ToBinary(collText), coll);
}

TEST(ObjectText, ValuesOfEveryTypeRoundTrip) {
  RegisterFixtureClasses();
  TAllKinds a(nullptr);
  // The name goes into the stream and then into the object line of the text.
  a.SetName("A");
  a.Int = 1;
  a.Ext = 0.1;
  // Must print as 0.3, not as the longer decimal expansion that the nearest Single has when
  // widened to Double.
  a.Sgl = 0.3f;
  a.Money = -123456;  // -12.3456
  a.When = 45000.5;
  // The first four bytes are GBK for the two characters expected below as UTF-8. Bytes that form
  // no character are printed as numbers, #1 and #128, so that they survive the way back.
  a.Text = "\xba\xcf\xcd\xac" "\x01\x80";  // two GBK characters, a control byte, a lone byte
  // The euro sign is 8364 and is written by code; the quote is doubled inside its own pair of
  // quotes, which gives four in a row.
  a.Wide = u"x\u20ac'";
  a.Color = -16777201;  // clBtnFace
  // 2 to the power 40 does not fit in 32 bits, so the value needs the Int64 form.
  a.Huge = Int64(1) << 40;
  TMemoryStream m;
  WriteComponent(m, &a);
  std::string text = ToText(m.Bytes());
  // The suffixes s, c and d keep the number types apart. Without them the parser could not choose
  // the same type byte again, and the byte comparison at the end would fail.
  EXPECT_NE(text.find("  Sgl = 0.3s\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Money = -12.3456c\r\n"), std::string::npos);
  EXPECT_NE(text.find("  When = 45000.5d\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Text = '\xe5\x90\x88\xe5\x90\x8c'#1#128\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Wide = 'x'#8364''''\r\n"), std::string::npos);
  EXPECT_NE(text.find("  Color = clBtnFace\r\n"), std::string::npos);
  EXPECT_EQ(ToBinary(text), m.Bytes());
}

TEST(ObjectText, ParserAcceptsTheFrameworkSyntax) {
  std::string text =
      "inline Frame: TFrame [2]\n"
      "  S = 'a' +\n    'b'#65\n"
      "  H = $10\n"
      "  L = ()\n"
      "  C = <\n    item [3]\n    end>\n"
      "  inherited TChild\n  end\n"
      "end\n";
  // The prefix f6 joins the flags for inline (4) and a child position (2), and 02 02 is that
  // position. The class name comes before the object name, the reverse of the text. The string
  // parts become abA, $10 becomes 02 10, and the item's [3] becomes 02 03 in front of its list. f1
  // marks the inherited child, whose missing name is an empty string.
  std::string expected = "TPF0\xf6\x02\x02\x06TFrame\x05" "Frame\x01S\x06\x03" "abA\x01H\x02\x10\x01L\x01\x00"
                         "\x01" "C\x0e\x02\x03\x01\x00\x00\x00\xf1\x06TChild\x00\x00\x00\x00"s;
  EXPECT_EQ(ToBinary(text), expected);
  // In turn: no name, no value, an open string, an odd number of hex digits, text after the end,
  // and a collection that is never closed.
  for (const char* bad : {"object", "object A: T\n X = \nend", "object A: T\n X = 'open\nend",
                          "object A: T\n X = {ABC}\nend", "object A: T\nend extra", "<item"}) {
    EXPECT_THROW(ToBinary(bad), EParserError) << bad;
  }
}

TEST(ObjectText, CompdumpPrintsAndConvertsBack) {
  std::string tool = std::string(KX_BINARY_DIR) + "/bin/compdump";
  // The tool is a separate program, so the test is skipped when it has not been built.
  if (!std::ifstream(tool)) GTEST_SKIP() << "compdump not built";
  std::string fixtures = std::string(KX_TEST_DATA) + "/classes/fpc/";
  kx::test::TempDir tempDir;
  const std::string& dir = tempDir.Path();
  auto run = [](const std::string& cmd) { return std::system(cmd.c_str()); };
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  struct Case {
    const char* file;
    const char* options;
  } cases[] = {{"component.bin", ""}, {"collection.bin", "--collection"}, {"resource.bin", "--resource"}};
  for (const Case& c : cases) {
    std::string txt = dir + "/compdump.txt", bin = dir + "/compdump.bin";
    ASSERT_EQ(run(tool + " " + c.options + " " + fixtures + c.file + " > " + txt), 0) << c.file;
    // Plain text has no resource header, so the way back must be told the resource's name.
    std::string to = std::string(c.options) == "--resource" ? " --resource TFixtureRoot " : " ";
    ASSERT_EQ(run(tool + " --to-binary" + to + txt + " " + bin), 0) << c.file;
    std::string expected = slurp(fixtures + c.file);
    // The name starts after the three bytes ff 0a 00 and is 12 characters long. The tool writes it
    // in upper case, so the expected bytes are adjusted before comparing.
    if (std::string(c.options) == "--resource") expected.replace(3, 12, "TFIXTUREROOT");
    EXPECT_EQ(slurp(bin), expected) << c.file;
  }
  // --hex: the same bytes as hexadecimal text.
  std::string bytes = slurp(fixtures + "collection.bin"), hex;
  for (unsigned char ch : bytes) {
    // Two digits and the terminating zero. The loop variable is unsigned char, so a byte such as
    // ff prints as two digits and is not sign-extended.
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", ch);
    hex += buf;
  }
  std::ofstream(dir + "/hex.txt") << hex << "\n";
  EXPECT_EQ(run(tool + " --collection --hex " + dir + "/hex.txt > " + dir + "/hexout.txt"), 0);
  EXPECT_EQ(slurp(dir + "/hexout.txt"), ToText(bytes, true));
  EXPECT_NE(run(tool + " " + fixtures + "collection.bin > /dev/null 2>&1"), 0);  // not a TPF0 stream
}

}  // namespace
}  // namespace kx::test
