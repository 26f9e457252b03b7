// Fuzz entry point of the drawing stream as a document's text holds it: the escaped text is
// unescaped and read into a project file. Only kx exceptions are expected; a project that reads
// must write, read and write again to the same bytes (std::logic_error otherwise), and the
// escaping must give back what it was given, and a figure added to each drawing's current layer
// must be there when the written project is read again. Built into this test program, where
// ProjectStreamFuzzTest feeds it deterministic mutations; with clang it can also be linked with
// -fsanitize=fuzzer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "ToolTestFigures.h"
#include "drawing/FigurePoint.h"
#include "drawing/project/FiguresDoc.h"

namespace {

std::string Written(kx::TTxProjectFile& file) {
  kx::TMemoryStream m;
  kx::WriteProjectStream(m, &file);
  return m.Bytes();
}

// The figures of every layer of every drawing of the project.
kx::Integer FigureCount(kx::TTxProjectFile& file) {
  kx::Integer n = 0;
  kx::TTxCollectTxSpace* spaces = file.GetTxProject()->GetTxSpaces();
  for (kx::Integer d = 0; d < spaces->GetCount(); ++d)
    if (kx::TFiguresDoc* doc = spaces->Document(d))
      for (kx::Integer i = 0; i < doc->Page->LayerCount(); ++i) n += doc->Page->LayerList(i)->GetCount();
  return n;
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
    // What a person adds to a drawing read from outside data is kept.
    const Integer before = FigureCount(again);
    TTxCollectTxSpace* spaces = again.GetTxProject()->GetTxSpaces();
    Integer drawings = 0;
    for (Integer d = 0; d < spaces->GetCount(); ++d)
      if (TFiguresDoc* doc = spaces->Document(d)) {
        doc->Page->AddFigure(new TFigPoint(nullptr));
        ++drawings;
      }
    TTxProjectFile added(nullptr);
    TMemoryStream m3(Written(again));
    ReadProjectStream(m3, &added);
    if (FigureCount(added) != before + drawings) throw std::logic_error("an added figure was not stored");
  } catch (const Exception&) {
  }
  if (ReadingFileVersion != 3.01) throw std::logic_error("stream version left changed");
  return 0;
}
