// Fuzz entry point of the RTF reader and builder, and the test that feeds it deterministic
// mutations and truncations of the RTF fixtures under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "../../support/FuzzMutate.h"
#include "RtfTestSupport.h"
#include "document/styles/StyleSheet.h"
#include "formats/DocumentWriters.h"

namespace {
// A document that takes the styles of a stream it opens, as the editor's does.
class TReopenDoc : public kx::test::TRtfDoc {
 public:
  TReopenDoc() : TRtfDoc(false) {}
  kx::Integer GetStyleModeA() override { return 2; }
  kx::Integer GetStyleModeB() override { return 2; }
};
}  // namespace

namespace {

// The RTF read in one of two modes (the reader's defaults, or the editor's settings without tab
// spaces) and laid out.
void ReadAndLayout(kx::test::TRtfDoc& doc, const std::string& bytes, int mode) {
  if (mode == 1) {
    doc.EditorModes();
    doc.Sheet.SpacesInTab = 0;
  }
  doc.Read(bytes);
  // Whatever was read lays out.
  doc.Layout();
}

// Every table of a document, those in cells too, written with all its rows: a table read back
// from the native stream takes its row 0 as its number row (a stored table has one), one read
// from RTF has none yet, and the comparison is of every row that was read.
void WriteEveryRow(kx::TkxCustomValue& v) {
  for (kx::Integer i = 0; i < v.ItemCount(); ++i) {
    auto* t = dynamic_cast<kx::TInForm*>(v.GetItem(i));
    if (!t) continue;
    t->NumberRow = false;
    for (kx::Integer r = 0; r < t->RowCount(); ++r)
      for (kx::Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
        if (kx::TInFormCell* cell = t->GetCell(r, c)) WriteEveryRow(*cell);
  }
}

// What was read saves in each of the given native forms and reopens with the same items and the
// same text.
void Reopen(kx::test::TRtfDoc& doc, int mode, std::initializer_list<kx::Integer> natives) {
  using namespace kx;
  InstallDocumentWriterHooks();
  InstallStyleSectionHooks();
  auto text = [](TkxCustomValue& v) {
    WriteEveryRow(v);
    TMemoryStream ms;
    v.SaveTextToStream("", ms, 80, false, false, true, false);
    return test::Dump(v) + "\n--\n" + ms.Bytes();
  };
  const std::string expected = text(doc);
  doc.SetStateFlags(Word(doc.GetStateFlags() | 0x400));  // the stream carries the styles
  for (Integer native : natives) {
    doc.Native = native;
    TReopenDoc back;
    back.Native = native;
    const std::string saved = test::SaveDoc(doc);
    const bool loaded = test::LoadDoc(back, saved);
    const std::string got = loaded ? text(back) : std::string();
    if (!loaded || got != expected) {
      std::fprintf(stderr, "The document read from RTF does not reopen the same (mode %d, native %x)\n", mode,
                   unsigned(native));
      if (loaded)
        std::fprintf(stderr, "read:\n%s\nreopened:\n%s\n", expected.c_str(), got.c_str());
      else
        std::fprintf(stderr, "what it saved (%zu bytes) does not load\n", saved.size());
      std::abort();
    }
  }
}

// Every mode and native form, as the tests run each input.
int ReadAndReopenEveryWay(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode < 2; ++mode) {
    // Laid out and saved, never painted: the documents measure on a one-pixel surface.
    kx::test::TRtfDoc doc(false);
    ReadAndLayout(doc, bytes, mode);
    Reopen(doc, mode, {0xFF03, 0xFF43});
  }
  return 0;
}

// The fuzz programs run one mode (and one native form) an input, chosen by a hash of the input's
// bytes, so that a finding reproduces from them alone.
uint32_t InputHash(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

}  // namespace

// Fuzz program rtf: the reader and the layout of what it read.
extern "C" int RtfFuzzOneInput(const uint8_t* data, size_t size) {
  kx::test::TRtfDoc doc(false);
  ReadAndLayout(doc, std::string(reinterpret_cast<const char*>(data), size), int(InputHash(data, size) & 1));
  return 0;
}

// Fuzz program rtf_native: the same, then the native round trip of what was read (the document
// writer and reader on documents only the RTF reader makes).
extern "C" int RtfNativeFuzzOneInput(const uint8_t* data, size_t size) {
  const uint32_t hash = InputHash(data, size);
  const int mode = int(hash & 1);
  kx::test::TRtfDoc doc(false);
  ReadAndLayout(doc, std::string(reinterpret_cast<const char*>(data), size), mode);
  Reopen(doc, mode, {(hash & 2) ? 0xFF43 : 0xFF03});
  return 0;
}

namespace kx::test {
namespace {

TEST(RtfFuzz, MutatedAndTruncatedRtfNeverCrashes) {
  std::vector<std::string> seeds;
  for (const char* name : {"text.rtf", "gbk.rtf", "lists.rtf", "tables.rtf", "fields.rtf", "pictures.rtf",
                           "libreoffice.rtf"}) {
    std::string s = Fixture(name);
    ASSERT_FALSE(s.empty()) << name;
    seeds.push_back(s);
  }
  RunFuzzMutations(seeds, 1500, FuzzTarget(ReadAndReopenEveryWay));
  RunFuzzCorpus("rtf", FuzzTarget(ReadAndReopenEveryWay));
}

}  // namespace
}  // namespace kx::test
