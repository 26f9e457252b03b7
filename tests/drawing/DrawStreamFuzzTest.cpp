// Deterministic mutations of drawing object streams through the fuzz entry point.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "support/FuzzMutate.h"

// Defined in DrawStreamFuzz.cpp. C linkage gives it the name that libFuzzer looks for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx::test {
namespace {

TEST(DrawStreamFuzz, MutatedStreamsAreReadSafely) {
  RegisterDrawTestClasses();
  TMyList list(nullptr);
  // The vector owns the bars because the carrier only points to them, so it must outlive the
  // StreamBytes call below.
  std::vector<std::unique_ptr<TTestBar>> bars;
  for (int i = 0; i < 3; ++i) {
    bars.push_back(std::make_unique<TTestBar>(nullptr));
    bars.back()->Name = "bar" + std::to_string(i);
    bars.back()->Tag = i;
    bars.back()->Pen.SetStyle(TPenStyle(i));
    list.Add(bars.back().get());
  }
  TTestHolder holder(nullptr);
  auto items = std::make_unique<TUndoSaveComponentList>(nullptr);
  // A list inside a list makes the mutations reach the nested records of P and S.
  auto* nested = new TTxCollectFound(nullptr);
  nested->AddNew();
  items->Add(nested, true);
  items->Add(new TTestBar(nullptr), true);
  holder.Items = std::move(items);
  // The clipboard object with a block, a child set, a point and a closed figure.
  TMyList sets(nullptr);
  TTxBlock block(nullptr);
  block.SetFrameSize(10, 20);
  block.AddFigure(new TFigPoint(nullptr));
  auto* fill = new TTestBox(nullptr);
  fill->SetFillBlock(&block);
  block.AddFigure(fill);
  TChildFigureSet child(nullptr);
  child.Layers.AddObject("b=1", new TTxCollectFigure(&child));
  // The block is a local that also goes into the carrier itself, so the child set gets a clone of
  // its own. The page takes a clone of the child for the same reason.
  child.AddFigure(static_cast<TCustomFigure*>(block.Clone()));
  TTxFigureSet page(nullptr);
  page.AddFigure(static_cast<TCustomFigure*>(child.Clone()));
  for (TMyPersistent* f : std::initializer_list<TMyPersistent*>{&block, &child, &page}) sets.Add(f);
  // The three valid streams are the seeds for the mutations. A std::logic_error from the target
  // means that something read did not write back to the same bytes.
  RunFuzzMutations({StreamBytes(&list), StreamBytes(&holder), StreamBytes(&sets)}, 6000,
                   FuzzTarget(LLVMFuzzerTestOneInput));
  RunFuzzCorpus("draw_stream", FuzzTarget(LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx::test
