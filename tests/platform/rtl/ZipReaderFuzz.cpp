// Fuzz entry point of the zip reader, fed deterministic mutations of small archives here: the
// directory read, the layout checked, and each entry inflated and read with a bound. No entry
// hands on more than it declares, one read whole is exactly its declared size, a bounded read
// refuses an entry that declares more, and an archive whose layout is sound has no two entries
// over the same bytes. Besides crashes and sanitizer reports, a broken rule is a finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FuzzMutate.h"
#include "support/ZipFile.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Zip.h"

extern "C" int ZipReaderFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  TMemoryView archive(std::string_view(reinterpret_cast<const char*>(data), size));
  TZipReader zip(archive);
  if (!zip.ReadDirectory()) return 0;
  const bool sound = zip.CheckLayout() == TZipFault::None;
  std::set<UInt64> headers;
  constexpr size_t kBound = 1 << 20;
  for (const TZipEntryInfo& entry : zip.Entries()) {
    if (sound && !headers.insert(entry.HeaderAt).second)
      throw std::logic_error("a sound layout with two records over one entry");
    UInt64 handed = 0;
    const TZipFault fault = zip.Inflate(entry, [&handed](const char*, size_t count) { handed += count; });
    if (handed > entry.Size) throw std::logic_error("an entry handed on more than it declares");
    if (fault == TZipFault::None && handed != entry.Size)
      throw std::logic_error("an entry read whole is not its declared size");
    std::string out;
    const TZipFault read = zip.Read(entry, kBound, out);
    if (entry.Size > kBound && read != TZipFault::TooLarge)
      throw std::logic_error("a bounded read took an entry that declares more");
    if (read != TZipFault::None ? !out.empty() : out.size() != entry.Size)
      throw std::logic_error("a read's bytes do not match its answer");
  }
  return 0;
}

namespace kx {
namespace {

TEST(ZipReaderFuzz, MutatedArchivesKeepToWhatTheyDeclare) {
  using test::TZipEntry;
  const std::string text = "<?xml version=\"1.0\"?><w:document><w:body>合同 text</w:body></w:document>";
  const TZipEntry deflated = test::DeflatedEntry("word/document.xml", text);
  const std::vector<std::string> seeds = {
      test::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", text}}),
      test::ZipOf({{"[Content_Types].xml", "<Types/>", test::Crc32("<Types/>"), 8}, deflated}),
      // A record over the bytes of the entry before it, and one whose size is a lie.
      test::ZipOf({deflated, {"word/media/image1.jpeg", "", deflated.Crc, deflated.Size, true, 0}}),
      test::ZipOf({{deflated.Name, deflated.Bytes, deflated.Crc, 20, true}}),
      test::RepeatedPartDocx("", std::string(4096, 'x'), 3, ""),
  };
  test::RunFuzzMutations(seeds, 3000, test::FuzzTarget(&ZipReaderFuzzOneInput));
  test::RunFuzzCorpus("zip_reader", test::FuzzTarget(&ZipReaderFuzzOneInput));
}

}  // namespace
}  // namespace kx
