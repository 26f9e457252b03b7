// The standing corpus of single words (tests/data/corpus/text/words, made by make.sh there from
// words.list): names, addresses and contract words of two to four characters as offices in Taiwan,
// Hong Kong and the mainland write them (Big5, Big5-HKSCS, GBK, GB18030), UTF-16 without a mark
// (one with a line end an 8-bit tool added) and UTF-8, one word to a file, each beside what
// LibreOffice reads from it in the encoding it was saved in. A word alone is the hardest text to
// tell the encoding of: the text import reads each as LibreOffice does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/TextRoutines.h"
#include "formats/text/PlainText.h"
#include "platform/rtl/CodePage.h"
#include "support/TempDir.h"

namespace kx {
namespace {

const std::string kWords = std::string(KX_TEST_DATA) + "/corpus/text/words";

// A reading as compared: no byte-order mark, no replacement character, no last line end.
std::u16string ComparedWord(std::u16string text) {
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  text.erase(std::remove(text.begin(), text.end(), char16_t(0xFFFD)), text.end());
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  return text;
}

// What the text import reads from a file's bytes: Unicode text by its encoding, else 8-bit text
// of the code page (GBK), which a GBK style takes as it is.
std::u16string ImportedWordText(const std::string& bytes) {
  AnsiString raw;
  if (TextBytesAsRawUnicode(bytes, raw)) return RawToWideString(raw);
  return AnsiToWide(bytes, CP_GBK);
}

TEST(TextWordCorpus, EveryWordReadsAsLibreOfficeReadsIt) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kWords))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 300u);
  std::map<std::string, std::pair<int, int>> byEncoding;  // read as written, of how many
  int right = 0;
  std::vector<std::string> noticed;
  for (const std::string& name : names) {
    const std::string bytes = test::ReadAll(kWords + "/" + name + ".txt");
    const std::u16string expected = ComparedWord(Utf8ToWide(test::ReadAll(kWords + "/" + name + ".libreoffice")));
    const std::u16string got = ComparedWord(ImportedWordText(bytes));
    if (!TextReadingNotice(TextBytesReading(bytes)).empty()) noticed.push_back(name);
    auto& [ok, all] = byEncoding[name.substr(name.rfind('.') + 1)];
    ++all;
    if (got == expected) {
      ++ok;
      ++right;
    }
    EXPECT_EQ(WideToUtf8(got), WideToUtf8(expected)) << name << " read as class " << DetectTextEncoding(bytes);
  }
  for (const auto& [encoding, counts] : byEncoding)
    std::printf("word corpus %s: %d of %d read as written\n", encoding.c_str(), counts.first, counts.second);
  std::printf("word corpus: %d of %d words read as written, %d with a notice\n", right, int(names.size()),
              int(noticed.size()));
  // Words read right that draw the notice all the same, as words no list knows whose bytes read
  // about as well otherwise (烧腊 and 鶯歌 in UTF-16BE are two Korean syllables of which one is
  // common, 징산 and 액멱, as the Korean words 직원 and 우편 are): no other word draws it.
  EXPECT_EQ(noticed, (std::vector<std::string>{"cn6-018.gbk", "cn6-019.gbk", "cn6-088.gbk", "cn6-142.gbk",
                                               "cn6-188.gbk", "tw6-143.big5", "tw6-165.big5"}));
}

}  // namespace
}  // namespace kx
