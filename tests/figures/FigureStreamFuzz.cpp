// Fuzz entry point of a drawing stream with the program's own figure kinds (the text figures and
// their texts beyond GBK among them): the escaped text is unescaped and read into a project file.
// Only kx exceptions are expected; a project that reads must write, read and write again to the
// same bytes (std::logic_error otherwise). Built into this test program, where FigureStreamFuzz
// feeds it deterministic mutations; with clang it can also be linked with -fsanitize=fuzzer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "drawing/project/FiguresDoc.h"
#include "figures/FigureKind.h"

namespace {

std::string WrittenFigures(kx::TTxProjectFile& file) {
  kx::TMemoryStream m;
  kx::WriteProjectStream(m, &file);
  return m.Bytes();
}

}  // namespace

extern "C" int FigureStreamFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  RegisterFigureClasses();
  RegisterProjectClasses();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TTxProjectFile file(nullptr);
    TMemoryStream m(UnescapeDrawingStream(text));
    ReadProjectStream(m, &file);
    const std::string once = WrittenFigures(file);
    TTxProjectFile again(nullptr);
    TMemoryStream m2(once);
    ReadProjectStream(m2, &again);
    if (WrittenFigures(again) != once) throw std::logic_error("drawing read back differently");
  } catch (const Exception&) {
  }
  if (ReadingFileVersion != 3.01) throw std::logic_error("stream version left changed");
  return 0;
}
