// Fuzz entry point of the plain-text readers (ANSI and UTF-16 text files are outside input), and
// the test that feeds it deterministic mutations of a few texts under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../../support/DocumentLetters.h"
#include "../../support/FuzzMutate.h"
#include "../../tables/TableHost.h"
#include "../WriterTestSupport.h"
#include "../rtf/RtfTestSupport.h"
#include "formats/text/PlainText.h"

namespace {

// The style sheet the documents read into. The readers take their styles from it and never
// change it (the native stream written here carries no style sections), so it is made once: an
// input is read as into a fresh sheet, and its two styles are checked to be still there.
kx::TFormat& WriterSheet() {
  static kx::TFormat* sheet = [] {
    auto* s = new kx::TFormat;
    kx::test::MakeWriterSheet(*s);
    return s;
  }();
  if (sheet->kxTextFormats.GetCount() != 2 || sheet->kxSegFormats.GetCount() != 1) {
    std::fprintf(stderr, "Reading text changed the style sheet\n");
    std::abort();
  }
  return *sheet;
}

// Whether B holds A's items with the same styles, options and stored texts: then their dumps
// are the same too. Only where this finds a difference are the dumps (which compare texts as
// characters) made and compared.
bool SameItems(kx::TkxCustomValue& a, kx::TkxCustomValue& b) {
  if (a.ItemCount() != b.ItemCount()) return false;
  for (kx::Integer i = 0; i < a.ItemCount(); ++i) {
    const kx::TCusDocElement* x = a.GetItem(i);
    const kx::TCusDocElement* y = b.GetItem(i);
    if (x->StyleNo != y->StyleNo || x->ItemOptions != y->ItemOptions ||
        (x->StyleNo < 0 && x->StyleNo != kx::kxsTab) || a.GetItemText(i) != b.GetItemText(i))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int PlainTextFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  TFormat& sheet = WriterSheet();
  TMemoryStream in(std::string_view(reinterpret_cast<const char*>(data), size));
  TMemoryStream out;  // every output in turn, its memory kept between them
  // UTF-16 into text style 0, ANSI (GBK) into text style 1; lines as paragraphs or as line
  // breaks of one paragraph; last, by the encoding class of the bytes (UTF-8 among them).
  for (int mode = 0; mode < 5; ++mode) {
    const bool wide = mode < 2;
    const bool oneParagraph = mode % 2 == 1;
    test::TWriterValue doc(&sheet);
    doc.RecordActions = false;
    in.SetPosition(0);
    const bool read =
        mode == 4 ? LoadTextBytes(doc, std::string_view(reinterpret_cast<const char*>(data), size), 0, 0, false)
        : wide    ? doc.LoadTextWFromStream(in, 0, 0, oneParagraph)
                  : doc.LoadTextFromStream(in, 1, 0, oneParagraph);
    if (!read) continue;
    // No control but tab and the line ends, and no non-character, comes in.
    if (const int64_t letter = test::ForeignLetterIn(doc); letter >= 0) {
      std::fprintf(stderr, "Text read from a file holds U+%04X (mode %d)\n", unsigned(letter), mode);
      std::abort();
    }
    // Whatever was read writes as text again, both encodings.
    for (bool unicode : {false, true}) {
      out.Clear();
      if (!doc.SaveTextToStream("", out, 80, false, false, unicode, unicode)) {
        std::fprintf(stderr, "Text read from a file does not save as text (mode %d)\n", mode);
        std::abort();
      }
    }
    // And saves in the native stream, which reopens with the same items and text.
    out.Clear();
    SaveToStream(doc, out, false, clNone, nullptr, nullptr);
    out.SetPosition(0);
    test::TWriterValue back(&sheet);
    back.RecordActions = false;
    TColor color = clNone;
    const bool loaded = LoadFromStream(back, out, color, nullptr, nullptr);
    if (!loaded || (!SameItems(doc, back) && test::Dump(back) != test::Dump(doc))) {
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
      Bytes("\xe7\x94\xb2\xe6\x96\xb9\xef\xbc\x9a\xf0\x9f\x98\x80\r\n\t\xc3\xa9"),
      Bytes("\xEF\xBB\xBF" "a\0b\xe4\xb8"),
  };
  RunFuzzMutations(seeds, 2000, FuzzTarget(PlainTextFuzzOneInput));
  RunFuzzCorpus("plain_text", FuzzTarget(PlainTextFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
