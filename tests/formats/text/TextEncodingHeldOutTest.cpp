// Texts of the code pages other than the Chinese ones that the platform's converter holds
// (tests/data/corpus/text/heldout/texts.list: Japanese, Korean, Cyrillic, Western, Vietnamese,
// Thai, Arabic, Hebrew), written short and long, with and without line ends, as other programs
// write them. The text import reads each as written or says that it may be in another encoding:
// none is read garbled without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/TextRoutines.h"
#include "formats/text/PlainText.h"
#include "platform/rtl/CodePage.h"
#include "support/IconvBytes.h"

namespace kx {
namespace {

struct THeldOutText {
  std::string CodePage;  // as iconv names it
  std::string Text;      // UTF-8
  std::string Group;     // the first code page of its line: the language's own
};

std::vector<THeldOutText> HeldOutTexts(const std::string& list) {
  std::ifstream in(std::string(KX_TEST_DATA) + "/corpus/text/heldout/" + list);
  std::vector<THeldOutText> texts;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    // One code page, or several separated by commas: the text in each.
    const std::string group = line.substr(0, std::min(line.find(','), tab));
    for (size_t from = 0; from < tab;) {
      const size_t comma = std::min(line.find(',', from), tab);
      texts.push_back({line.substr(from, comma - from), line.substr(tab + 1), group});
      from = comma + 1;
    }
  }
  return texts;
}

// The text in the code page, as another program writes it (iconv by the code page's name).
std::string Encoded(const std::string& utf8, const std::string& codePage) {
  return test::IconvConverted(utf8, codePage.c_str(), "UTF-8");
}

// What the text import reads from a file's bytes: Unicode text by its encoding, else 8-bit text
// of the code page (GBK), which a GBK style takes as it is.
std::u16string ImportedText(const std::string& bytes) {
  AnsiString raw;
  std::u16string text = TextBytesAsRawUnicode(bytes, raw) ? RawToWideString(raw) : AnsiToWide(bytes, CP_GBK);
  // The reader skips a byte-order mark and swaps the bytes after a big-endian one.
  if (!text.empty() && text.front() == 0xFFFE) SwapBytes(text.data(), Integer(text.size()));
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  return text;
}

struct TOutcome {
  int Read = 0, ReadInDoubt = 0, Said = 0, Silent = 0;
};

// The texts of a list, each written as other programs write it, read by the text import: how
// each code page's texts came in (printed, by the language's own code page where a text is written
// in several), and those read wrong without a word. ChineseDoubted gets the Chinese texts read
// right with a notice all the same.
bool IsChineseCodePage(const std::string& codePage) {
  return codePage == "GBK" || codePage == "GB18030" || codePage.rfind("BIG5", 0) == 0;
}

std::set<std::string> SilentlyMisread(const std::string& list, std::set<std::string>* chineseDoubted = nullptr) {
  const std::vector<THeldOutText> texts = HeldOutTexts(list);
  EXPECT_GE(texts.size(), 60u);
  // Each text alone, with CR LF and with LF after it; UTF-16 also with its byte-order mark; and
  // each code page's texts together, twelve lines and some 100 KB.
  std::vector<THeldOutText> written;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> byCodePage;  // group, code page
  for (const THeldOutText& t : texts) {
    for (const char* end : {"", "\r\n", "\n"}) written.push_back({t.CodePage, t.Text + end, t.Group});
    byCodePage[{t.Group, t.CodePage}].push_back(t.Text);
  }
  for (const auto& [key, lines] : byCodePage) {
    std::string all;
    for (size_t k = 0; k < 12; ++k) all += lines[k % lines.size()] + "\r\n";
    written.push_back({key.second, all, key.first});
    // A long file, beyond what the guess weighs in other languages.
    while (all.size() < 100000) all += all;
    written.push_back({key.second, all, key.first});
  }
  std::map<std::string, TOutcome> outcomes;
  std::set<std::string> silent;
  for (const auto& [codePage, utf8, group] : written) {
    std::vector<std::string> forms{Encoded(utf8, codePage)};
    if (codePage.rfind("UTF-16", 0) == 0) forms.push_back(Encoded("\xEF\xBB\xBF" + utf8, codePage));
    for (const std::string& bytes : forms) {
      EXPECT_FALSE(bytes.empty()) << codePage << " " << utf8;
      std::u16string expected = Utf8ToWide(utf8);
      while (!expected.empty() && (expected.back() == u'\n' || expected.back() == u'\r')) expected.pop_back();
      const std::u16string got = ImportedText(bytes);
      const std::string notice = TextReadingNotice(TextBytesReading(bytes));
      const std::string label = group == codePage ? codePage : group + " as " + codePage;
      TOutcome& o = outcomes[label];
      if (got == expected) ++(notice.empty() ? o.Read : o.ReadInDoubt);
      else ++(notice.empty() ? o.Silent : o.Said);
      const std::string name = codePage + " " + utf8.substr(0, utf8.find_first_of("\r\n"));
      if (got != expected && notice.empty()) silent.insert(name);
      if (got == expected && !notice.empty() && chineseDoubted && IsChineseCodePage(group)) chineseDoubted->insert(name);
    }
  }
  for (const auto& [codePage, o] : outcomes)
    std::printf("%s %-20s read %2d  read, said in doubt %2d  misread, said %2d  garbled silently %2d\n", list.c_str(),
                codePage.c_str(), o.Read, o.ReadInDoubt, o.Said, o.Silent);
  return silent;
}

TEST(TextEncodingHeldOut, EveryTextReadsAsWrittenOrIsSaid) {
  EXPECT_EQ(SilentlyMisread("texts.list"), (std::set<std::string>{}));
  // The second set was written apart and never weighed by: it tells whether the guess holds.
  EXPECT_EQ(SilentlyMisread("second.list"), (std::set<std::string>{}));
  // The third set holds Chinese texts of the program's own code pages besides the others.
  EXPECT_EQ(SilentlyMisread("third.list"), (std::set<std::string>{}));
}

// Short texts of one to four words, each in every encoding the converter holds for its language,
// besides as many short Chinese texts: a short text that reads plausibly both ways is said, and a
// Chinese text is read without a notice.
TEST(TextEncodingHeldOut, ShortTextsOfEveryLanguageAreReadOrSaid) {
  std::set<std::string> doubted;
  // UTF-16 without a mark of two characters whose bytes read better otherwise ("주택" in UTF-16BE
  // is GBK's "赛休") is said where the UTF-16 reading is a known word.
  EXPECT_EQ(SilentlyMisread("fourth.list", &doubted), (std::set<std::string>{}));
  // Two characters in UTF-16 without a mark read about as well as 8-bit text.
  EXPECT_EQ(doubted, (std::set<std::string>{"UTF-16BE 楊佩珊", "UTF-16BE 郭敏", "UTF-16LE 吳俊傑",
                                            "UTF-16LE 梁爽", "UTF-16LE 郭敏"}));
}

// One line of a party's name or address and one word of a contract in every alphabet a contract
// may hold, in each code page its offices write it in, the guess's and others; short UTF-16 words
// without a mark; Chinese lines and words of Hong Kong with a line end.
TEST(TextEncodingHeldOut, OneLineAndOneWordOfEveryAlphabetAreReadOrSaid) {
  std::set<std::string> doubted;
  EXPECT_EQ(SilentlyMisread("fifth.list", &doubted), (std::set<std::string>{}));
  EXPECT_EQ(doubted, (std::set<std::string>{}));
}

}  // namespace
}  // namespace kx
