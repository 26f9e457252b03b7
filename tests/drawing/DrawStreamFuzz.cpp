// Fuzz entry point of the drawing object stream: a component stream holding drawing objects,
// read as a figure carrier (the clipboard object) or into an owned list. Only kx exceptions are
// expected; anything read must write, read and write again to the same bytes (std::logic_error
// otherwise). Built into this test program, where DrawStreamFuzzTest feeds it deterministic
// mutations; with clang it can also be linked with -fsanitize=fuzzer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "DrawTestClasses.h"

namespace {

void CheckStable(kx::TComponent* c) {
  std::string once = kx::test::StreamBytes(c);
  kx::TMemoryStream m(once);
  std::unique_ptr<kx::TComponent> again(kx::ReadComponent(m, nullptr));
  std::string twice = kx::test::StreamBytes(again.get());
  if (auto* list = dynamic_cast<kx::TMyList*>(again.get())) list->FreeFigures();
  if (once != twice) throw std::logic_error("drawing objects read back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  test::RegisterDrawTestClasses();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    TMemoryStream m(bytes);
    std::unique_ptr<TComponent> c(ReadComponent(m, nullptr));
    if (auto* list = dynamic_cast<TMyList*>(c.get())) {
      try {
        CheckStable(list);
      } catch (...) {
        list->FreeFigures();
        throw;
      }
      list->FreeFigures();
    }
  } catch (const Exception&) {
  }
  try {
    test::TTestHolder holder(nullptr);
    holder.Items = std::make_unique<TUndoSaveComponentList>(nullptr);
    TMemoryStream m(bytes);
    ReadComponent(m, &holder);
    std::string once = test::StreamBytes(&holder);
    if (test::Rewritten(once, [] { return std::unique_ptr<TMyPersistent>(new TUndoSaveComponentList(nullptr)); }) != once)
      throw std::logic_error("owned list read back differently");
  } catch (const Exception&) {
  }
  return 0;
}
