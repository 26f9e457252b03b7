// Fuzz entry point of the two HTML writers: whatever the RTF reader makes of the bytes is written
// as HTML with font elements and with style sheet classes, its pictures into a folder of the
// process's own. A document the reader took is always written: no picture or other item fails a
// whole page. The test feeds it deterministic mutations of its corpus under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "../../support/FuzzMutate.h"
#include "../rtf/RtfTestSupport.h"
#include "document/output/HtmlOutput.h"
#include "formats/DocumentWriters.h"

namespace {

// A folder for the pictures, made once a process and removed at its end; each input's pictures
// go again with the input.
struct TPictureFolder {
  std::string Path;
  TPictureFolder() {
    char name[] = "/tmp/kx-html-fuzz-XXXXXX";
    const char* made = ::mkdtemp(name);
    Path = made ? made : "/tmp";
  }
  ~TPictureFolder() { ::rmdir(Path.c_str()); }
};

const std::string& PictureFolder() {
  static const TPictureFolder folder;
  return folder.Path;
}

void WriteOrAbort(const char* writer, bool ok, const std::string& error) {
  if (ok) return;
  std::fprintf(stderr, "The %s writer failed on a document the reader took: %s\n", writer, error.c_str());
  std::abort();
}

}  // namespace

extern "C" int HtmlWritersFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  InstallDocumentWriterHooks();
  test::TRtfDoc doc(false);
  doc.Read(std::string(reinterpret_cast<const char*>(data), size));
  doc.Layout();
  // The picture files are removed again when the run ends: it is not kept.
  THtmlExportFiles run;
  // Options from the input, so that a finding reproduces from its bytes alone.
  const Integer options = size > 0 ? Integer(data[size - 1] & (kxhoImageSize | kxhoNoBorder)) : 0;
  {
    TMemoryStream out;
    Integer counter = 0;
    const bool ok = doc.SaveHTMLToStream(out, PictureFolder(), "t", "img", options, clNone, counter,
                                         nullptr, nullptr);
    WriteOrAbort("HTML", ok, ok ? std::string() : run.WriterError());
  }
  {
    TMemoryStream out;
    Integer counter = 0, current = clNone;
    const bool ok = doc.SaveHTMLCssToStream(out, PictureFolder(), "t", "img", "", "", "a", options,
                                            clNone, current, counter, 0, 0, 0, 0, nullptr, nullptr);
    WriteOrAbort("CSS", ok, ok ? std::string() : run.WriterError());
  }
  return 0;
}

namespace kx::test {
namespace {

TEST(HtmlWritersFuzz, MutatedDocumentsAreAlwaysWritten) {
  std::vector<std::string> seeds;
  for (const char* name : {"text.rtf", "tables.rtf", "pictures.rtf", "lists.rtf"}) {
    std::string s = Fixture(name);
    ASSERT_FALSE(s.empty()) << name;
    seeds.push_back(s);
  }
  RunFuzzMutations(seeds, 400, FuzzTarget(&HtmlWritersFuzzOneInput));
  RunFuzzCorpus("html_writers", FuzzTarget(&HtmlWritersFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
