// Text files of known encodings from outside, listed in the file KX_TEXT_FILE_LIST names (a line
// "path<TAB>encodings<TAB>label": the iconv names of the file's encoding, separated by commas, the
// first that decodes the file whole being its text). Each is read by the text import as it is
// imported and counted by label: read right, read right but said in doubt, misread and said,
// misread in silence. Without the list the test is skipped: it measures, it does not decide.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/TextRoutines.h"
#include "formats/text/PlainText.h"
#include "platform/rtl/CodePage.h"
#include "support/IconvBytes.h"

namespace kx {
namespace {

// The bytes decoded in the code page iconv names; False when they are not wholly of it.
bool ListedFileDecoded(const std::string& bytes, const std::string& codePage, std::u16string& text) {
  const std::string out = test::IconvConverted(bytes, "UTF-16LE", codePage.c_str());
  if (out.empty() && !bytes.empty()) return false;
  text.assign(out.size() / 2, u'\0');
  for (size_t k = 0; k < text.size(); ++k) text[k] = char16_t(Byte(out[2 * k]) | Byte(out[2 * k + 1]) << 8);
  return true;
}

// The text the import reads: as TextEncodingHeldOutTest reads it.
std::u16string ListedFileImported(const std::string& bytes) {
  AnsiString raw;
  std::u16string text = TextBytesAsRawUnicode(bytes, raw) ? RawToWideString(raw) : AnsiToWide(bytes, CP_GBK);
  if (!text.empty() && text.front() == 0xFFFE) SwapBytes(text.data(), Integer(text.size()));
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  return text;
}

std::u16string ListedFileTrimmed(std::u16string text) {
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
  for (char16_t& c : text)
    if (c == 0) c = u'#';
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  return text;
}

TEST(TextEncodingFileList, EachFileIsReadOrSaid) {
  const char* list = std::getenv("KX_TEXT_FILE_LIST");
  if (!list) GTEST_SKIP() << "KX_TEXT_FILE_LIST names no list of files";
  std::ifstream in(list);
  struct TCount {
    int Read = 0, ReadInDoubt = 0, Said = 0, Silent = 0;
  };
  std::map<std::string, TCount> counts;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string path, names, label;
    if (!std::getline(fields, path, '\t') || !std::getline(fields, names, '\t') || !std::getline(fields, label)) continue;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string expected;
    bool decoded = false;
    for (size_t from = 0; from <= names.size() && !decoded;) {
      const size_t comma = std::min(names.find(',', from), names.size());
      decoded = ListedFileDecoded(bytes, names.substr(from, comma - from), expected);
      from = comma + 1;
    }
    if (!decoded) {
      std::printf("UNDECODED %s %s\n", label.c_str(), path.c_str());
      continue;
    }
    expected = ListedFileTrimmed(expected);
    const std::u16string got = ListedFileTrimmed(ListedFileImported(bytes));
    const TTextReading reading = TextBytesReading(bytes);
    const bool said = !TextReadingNotice(reading).empty();
    TCount& c = counts[label];
    const bool right = got == expected;
    ++(right ? (said ? c.ReadInDoubt : c.Read) : (said ? c.Said : c.Silent));
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    std::printf("FILE %-8s %-22s as %-12s%s%s %s", right ? "read" : said ? "said" : "SILENT", label.c_str(),
                reading.CodePage.c_str(), reading.Doubtful ? " doubt" : "",
                reading.Unconvertible ? (" bad " + std::to_string(reading.Unconvertible)).c_str() : "",
                path.c_str());
    if (!right)
      std::printf("  [%zu/%zu] %s | %s", at, expected.size(), WideToUtf8(expected.substr(at > 8 ? at - 8 : 0, 24)).c_str(),
                  WideToUtf8(got.substr(at > 8 ? at - 8 : 0, 24)).c_str());
    std::printf("\n");
  }
  for (const auto& [label, c] : counts)
    std::printf("SUM %-22s read %3d  read, said in doubt %3d  misread, said %3d  garbled silently %3d\n", label.c_str(),
                c.Read, c.ReadInDoubt, c.Said, c.Silent);
}

}  // namespace
}  // namespace kx
