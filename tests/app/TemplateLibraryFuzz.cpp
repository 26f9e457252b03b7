// Fuzz entry point of the template library reader. Built into this test program, where
// TemplateLibraryTest feeds it deterministic mutations of the fixture; with clang it can also be
// linked with -fsanitize=fuzzer. Only kx exceptions are expected; a broken invariant (a node not
// in tree order, a written library that reads back differently) throws std::logic_error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "app/TemplateLibrary.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::logic_error(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TTemplateLibrary lib;
  try {
    lib.LoadFromBytes(bytes, "fuzz.zlk");
  } catch (const Exception&) {
  }
  Check(lib.NodeCount() <= lib.RecordCount(), "more nodes than records");
  if (lib.GetState() == TLibraryState::Loaded)
    Check(lib.NodeCount() == lib.RecordCount(), "a loaded library lacks nodes");
  if (lib.GetState() == TLibraryState::Damaged)
    Check(lib.NodeCount() < lib.RecordCount(), "a damaged library has every node");
  if (lib.GetState() == TLibraryState::Cut)
    Check(lib.NodeCount() == lib.RecordCount() &&
              (bytes.rfind("nsetu") + 5 == bytes.size() || bytes.rfind("nsetu\r") + 6 == bytes.size()),
          "a library taken as cut does not end at a record's end");
  if (lib.GetState() == TLibraryState::Unreadable)
    Check(lib.RecordCount() == 0, "a refused library holds records");
  // What would be written keeps every byte from the first record on: only CR and LF after a
  // record's end may change.
  if (lib.CanSave()) {
    auto withoutLineBreaks = [](std::string s) {
      s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }),
              s.end());
      return s;
    };
    const size_t first = bytes.find("nqxV3");
    Check(first != std::string::npos, "a library without a record marker");
    Check(withoutLineBreaks(lib.FileBytes()) == withoutLineBreaks(bytes.substr(first)),
          "written bytes differ from those read");
  }
  // Node i follows node i - 1 in a pre-order walk: its parent is node i - 1 or an ancestor of it.
  for (kx::Integer i = 0; i < lib.NodeCount(); ++i) {
    const TLibraryNode& n = lib.GetNode(i);
    Check(n.Parent < i, "parent after child");
    Check(n.Parent < 0 ? n.Level == 0 : lib.GetNode(n.Parent).Level == n.Level - 1, "bad depth");
    kx::Integer a = i - 1;
    while (a >= 0 && a != n.Parent) a = lib.GetNode(a).Parent;
    Check(a == n.Parent, "node out of tree order");
  }
  if (!lib.CanSave()) return 0;
  // A contract stored back.
  for (kx::Integer i = 0; i < lib.NodeCount(); ++i)
    if (lib.IsContract(i)) {
      lib.ReplaceRecordContent(i, bytes.substr(0, 40).find("nsetu") == std::string::npos &&
                                          bytes.substr(0, 40).find("nqxV3") == std::string::npos
                                      ? bytes.substr(0, 40)
                                      : std::string("x"));
      break;
    }
  TTemplateLibrary again;
  try {
    again.LoadFromBytes(lib.FileBytes(), "fuzz.zlk");
  } catch (const Exception&) {
  }
  // A contract that does not decode is told, but the library stays whole.
  Check(lib.GetState() != TLibraryState::Loaded || again.GetState() == TLibraryState::Loaded,
        "a loaded library writes a damaged one");
  Check(again.Records() == lib.Records(), "written library reads back differently");
  return 0;
}
