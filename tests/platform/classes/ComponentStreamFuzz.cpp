// Fuzz entry point of the component stream reader and the text converter. Built into this test
// program, where ComponentStreamFuzzTest feeds it deterministic mutations of the fixtures; with
// clang it can also be linked with -fsanitize=fuzzer. Only kx exceptions are expected: anything
// else (a crash, a sanitizer report, std::bad_alloc) is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FixtureClasses.h"
#include "platform/classes/ObjectText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  test::RegisterFixtureClasses();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    TMemoryStream in(bytes);
    std::unique_ptr<TComponent> c(ReadComponent(in, nullptr));
    TMemoryStream out;
    WriteComponent(out, c.get());
  } catch (const Exception&) {
  }
  try {
    test::TFixtureRoot root(nullptr);
    TMemoryStream in(bytes);
    ReadComponentRes(in, &root);
  } catch (const Exception&) {
  }
  try {
    TOwnedCollection items(nullptr, test::TFixtureItem::StaticClass());
    TMemoryStream in(bytes);
    ReadCollection(in, &items);
  } catch (const Exception&) {
  }
  try {
    TMemoryStream in(bytes), text, back;
    ObjectBinaryToText(in, text);
    text.SetPosition(0);
    ObjectTextToBinary(text, back);
  } catch (const Exception&) {
  }
  try {
    TMemoryStream in(bytes), out;
    ObjectTextToBinary(in, out);
  } catch (const Exception&) {
  }
  return 0;
}
