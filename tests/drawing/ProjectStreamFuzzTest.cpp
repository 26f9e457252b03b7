// Deterministic mutations of escaped drawing streams through the project stream's fuzz entry.
#include <gtest/gtest.h>

#include "ToolTestFigures.h"
#include "drawing/project/FiguresDoc.h"
#include "support/FuzzMutate.h"

extern "C" int ProjectStreamFuzzOneInput(const uint8_t* data, size_t size);

namespace kx::test {
namespace {

// Builds a project with one drawing and returns its stream in escaped form, the form the fuzz
// entry expects. AddNew has to come before fill, because fill is handed Document(0).
std::string EscapedProject(void (*fill)(TFiguresDoc&)) {
  TTxProjectFile file(nullptr);
  file.GetTxProject()->GetTxSpaces()->AddNew();
  fill(*file.GetTxProject()->GetTxSpaces()->Document(0));
  TMemoryStream m;
  WriteProjectStream(m, &file);
  return EscapeDrawingStream(m.Bytes());
}

TEST(ProjectStreamFuzz, MutatedDrawingTextsAreReadSafely) {
  RegisterToolTestFigures();
  const std::string empty = EscapedProject([](TFiguresDoc&) {});
  const std::string figures = EscapedProject([](TFiguresDoc& doc) {
    doc.Page->Width = 100;
    auto* box = new TmyRectangle(nullptr);
    box->CX = -3.5;
    doc.InsertItem(box, Point(0, 0), nullptr);
    auto* block = new TTxBlock(nullptr);
    block->AddFigure(new TFigPoint(nullptr));
    doc.InsertItem(block, Point(0, 0), nullptr);
    // The state 3 lies outside the values 0 to 2 that the page tests give their layers.
    doc.Page->Layers.AddObject("x=3", new TTxCollectFigure(doc.Page));
  });
  // The entry catches kx exceptions itself, so a mutated text that is merely refused passes. A
  // std::logic_error, such as for a changed round trip, gets out of it.
  RunFuzzMutations({empty, figures}, 4000, FuzzTarget(ProjectStreamFuzzOneInput));
  RunFuzzCorpus("project_stream", FuzzTarget(ProjectStreamFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
