// Fuzz entry point of the plain-text readers (ANSI and UTF-16 text files are outside input), and
// the test that feeds it deterministic mutations of a few texts under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../support/FuzzMutate.h"
#include "../../tables/TableHost.h"
#include "../WriterTestSupport.h"
#include "../rtf/RtfTestSupport.h"

extern "C" int PlainTextFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TFormat sheet;
  test::MakeWriterSheet(sheet);
  // UTF-16 into text style 0, ANSI (GBK) into text style 1; lines as paragraphs or as line
  // breaks of one paragraph.
  for (int mode = 0; mode < 4; ++mode) {
    const bool wide = mode < 2;
    const bool oneParagraph = mode % 2 == 1;
    test::TWriterValue doc(&sheet);
    doc.RecordActions = false;
    TMemoryStream in(bytes);
    const bool read = wide ? doc.LoadTextWFromStream(in, 0, 0, oneParagraph)
                           : doc.LoadTextFromStream(in, 1, 0, oneParagraph);
    if (!read) continue;
    // Whatever was read writes as text again, both encodings.
    for (bool unicode : {false, true}) {
      TMemoryStream out;
      if (!doc.SaveTextToStream("", out, 80, false, false, unicode, unicode)) {
        std::fprintf(stderr, "Text read from a file does not save as text (mode %d)\n", mode);
        std::abort();
      }
    }
    // And saves in the native stream, which reopens with the same items and text.
    const std::string expected = test::Dump(doc);
    test::TWriterValue back(&sheet);
    back.RecordActions = false;
    if (!test::LoadDoc(back, test::SaveDoc(doc)) || test::Dump(back) != expected) {
      std::fprintf(stderr, "Text read from a file does not reopen the same (mode %d)\n", mode);
      std::abort();
    }
  }
  return 0;
}

namespace kx::test {
namespace {

// A literal with its NUL bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

TEST(PlainTextFuzz, MutatedTextFilesNeverCrash) {
  const std::vector<std::string> seeds = {
      Bytes("a\r\nb\n\rc\rd\n\ne"),
      Bytes("\xcb\xce\xcc\xe5\t\xb0\xa1" "x\0y\r\n"),
      Bytes("\xFF\xFE" "a\0\r\0\n\0\x29\x20" "b\0\x28\x20\0\0\x00\xd8"),
      Bytes("\xFF\xFE\x3d\xd8\x00\xde\t\0z\0"),
  };
  RunFuzzMutations(seeds, 2000, FuzzTarget(PlainTextFuzzOneInput));
  RunFuzzCorpus("plain_text", FuzzTarget(PlainTextFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
