// Fuzz entry point of the native stream reader, and the test that feeds it deterministic
// mutations of the golden streams under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "../../support/FuzzMutate.h"
#include "../StreamTestValue.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/CodePage.h"

namespace {

// The items' texts as characters (an ANSI item and a Unicode one with the same text are alike).
std::u16string Texts(kx::TkxCustomValue& v) {
  std::u16string s;
  for (kx::Integer i = 0; i < v.ItemCount(); ++i) s += v.GetItemTextW(i) + u"|";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  static TFormat* sheet = [] {
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    auto* s = new TFormat();
    s->kxTextFormats.Clear();
    s->kxTextFormats.Add()->Unicode = false;
    s->kxTextFormats.Add()->Unicode = true;
    s->kxSegFormats.Clear();
    s->kxSegFormats.Add();
    // Names that narrow alike, for streams that name their styles.
    s->kxTextFormats.GetItem(0)->SetStyleName(u"레이어");
    s->kxTextFormats.GetItem(1)->SetStyleName(u"레이저");
    s->kxSegFormats.GetItem(0)->SetStyleName(u"😀");
    return s;
  }();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (kx::Integer native : {0xFF43 | 0xA200, 0xFF13 | 0x80}) {
    test::TStreamValue v(sheet, native);
    TDocInfoEx layout;
    TColor color = 0;
    const bool read = test::Load(v, bytes, nullptr, &layout, &color);
    // Whatever was read writes out again; a document that read whole reads back with the same
    // texts.
    const std::string saved = test::Save(v);
    if (!read) continue;
    test::TStreamValue again(sheet, native);
    if (!test::Load(again, saved)) throw std::logic_error("a saved stream does not load again");
    if (Texts(again) != Texts(v)) throw std::logic_error("a saved stream reads back with other texts");
  }
  return 0;
}

namespace kx {
namespace {

TEST(NativeStreamFuzz, MutatedAndTruncatedStreamsNeverCrash) {
  const std::string V = "-8 1 1\r\n";
  std::vector<std::string> seeds = {
      V + "0 1 0 0 0 0\r\nHello\r\n1 1 -1 9 0 0\r\n" + std::string("\x16\x4e\x4c\x75\x29\x20", 6) +
          "0 1 0 4 0 0\r\nLine\r\n-2 1 0 0 0 0 1 0\r\ncp\r\n0 2 0 2 0 0 \"h\"\r\np1\r\np2\r\n",
      V + "1 1 0 8 3 0\r\n164E4C75\r\n-9 2 0 0 0 0 5\r\na\r\nb\r\n-9 2 0 0 2 0 3\r\n\r\n" +
          std::string("\x21\x00\x00\x00\x00\x00\x00\x00\x19\x00\x00\x00", 12) + std::string(25, '\1') +
          "-9 2 0 0 0 0 1\r\nsheet\r\n0E00\r\n",
      V + "-7 2 0 0 0 0 1 255\r\nTBitmap\r\n424D\r\n-50 2 0 0 2 0\r\nx\r\n" +
          std::string("\x02\x00\x00\x00zz", 6) + "0 1 -1 0 0 0\r\nend\r\n",
  };
  // Streams the writer makes, with real style collections in both forms.
  for (kx::Integer native : {0xFF43, 0xFF03}) {
    TFormat sheet;
    test::TStreamValue v(&sheet, native);
    for (int i = 0; i < 3; ++i) {
      TCusDocElement* item = CreateDocItem(i % 2, &v);
      item->ItemOptions = i % 2 ? (kxioSameAsPrev | kxioUnicode) : 0;
      item->Hint = i == 2 ? "h" : "";
      v.AppendItem(i % 2 ? std::string("A\0", 2) : std::string("b"), item);
    }
    seeds.push_back(test::Save(v));
  }
  test::RunFuzzMutations(seeds, 6000, test::FuzzTarget(LLVMFuzzerTestOneInput));
  test::RunFuzzCorpus("native_stream", test::FuzzTarget(LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx
