// Fuzz entry point of the drawing stream as a document's text holds it: the escaped text is
// unescaped and read into a project file. Only kx exceptions are expected; a project that reads
// must write, read and write again to the same bytes (std::logic_error otherwise), and the
// escaping must give back what it was given. Built into this test program, where
// ProjectStreamFuzzTest feeds it deterministic mutations; with clang it can also be linked with
// -fsanitize=fuzzer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "ToolTestFigures.h"
#include "drawing/project/FiguresDoc.h"

namespace {

std::string Written(kx::TTxProjectFile& file) {
  kx::TMemoryStream m;
  kx::WriteProjectStream(m, &file);
  return m.Bytes();
}

}  // namespace


extern "C" int ProjectStreamFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  test::RegisterToolTestFigures();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TTxProjectFile file(nullptr);
    TMemoryStream m(UnescapeDrawingStream(text));
    ReadProjectStream(m, &file);
    const std::string once = Written(file);
    if (UnescapeDrawingStream(EscapeDrawingStream(once)) != once) throw std::logic_error("escaping lost bytes");
    TTxProjectFile again(nullptr);
    TMemoryStream m2(once);
    ReadProjectStream(m2, &again);
    if (Written(again) != once) throw std::logic_error("drawing read back differently");
  } catch (const Exception&) {
  }
  if (ReadingFileVersion != 3.01) throw std::logic_error("stream version left changed");
  return 0;
}
