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
// spaces), laid out, then saved in each of the given native forms and reopened.
void ReadAndReopen(const std::string& bytes, int mode, std::initializer_list<kx::Integer> natives) {
  using namespace kx;
  // Laid out and saved, never painted: the documents measure on a one-pixel surface.
  test::TRtfDoc doc(false);
  if (mode == 1) {
    doc.EditorModes();
    doc.Sheet.SpacesInTab = 0;
  }
  doc.Read(bytes);
  // Whatever was read lays out.
  doc.Layout();
  // Whatever was read saves in the native stream (text and binary forms) and reopens with the
  // same items and the same text.
  InstallDocumentWriterHooks();
  InstallStyleSectionHooks();
  auto text = [](TkxCustomValue& v) {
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
    if (!loaded || text(back) != expected) {
      std::fprintf(stderr, "The document read from RTF does not reopen the same (mode %d, native %x)\n", mode,
                   unsigned(native));
      std::abort();
    }
  }
}

// Every mode and native form, as the tests run each input.
int ReadAndReopenEveryWay(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode < 2; ++mode) ReadAndReopen(bytes, mode, {0xFF03, 0xFF43});
  return 0;
}

}  // namespace

// The fuzzer runs one mode and one native form an input, chosen by the input's bytes (so that a
// finding reproduces from them alone): each input costs a quarter of the round trips, and the
// fuzzer tries four times as many inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  ReadAndReopen(std::string(reinterpret_cast<const char*>(data), size), int(hash & 1),
                {(hash & 2) ? 0xFF43 : 0xFF03});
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
