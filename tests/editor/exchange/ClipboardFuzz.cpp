// Fuzz entry point of the native clipboard block, with the libFuzzer signature under its own name
// (this test program holds other entry points). The input is a clipboard "RAF" block (123, the
// stream length + 4, the native stream); it is pasted into an editor and, read as the drag form
// (the stream length, the stream), dropped into it. A refused or damaged block is an expected
// outcome; a crash, a sanitizer report or a layout that no longer shows the items is a finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/Similarity.h"
#include "document/model/ItemKinds.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/exchange/DragDrop.h"
#include "editor/control/PageWeaver.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicClasses.h"
#include "support/FuzzMutate.h"
#include "tables/InForm.h"

namespace {

bool clipboardApplicationUp = false;

struct TFuzzEditor {
  std::unique_ptr<kx::TFormat> Sheet;
  std::unique_ptr<kx::TCusPageWeaver> Editor;
};

// A new editor on a new style sheet holding "ab" / "cd" with the caret inside "ab".
std::unique_ptr<TFuzzEditor> FreshEditor() {
  using namespace kx;
  if (!clipboardApplicationUp) {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    RegisterDocItemKinds();
    RegisterTableClasses();
    RegisterKxClipboardFormats();
    InstallDocumentWriterHooks();
    InstallRecordingServices();
    clipboardApplicationUp = true;
  }
  auto f = std::make_unique<TFuzzEditor>();
  f->Sheet = std::make_unique<TFormat>(nullptr);
  f->Sheet->kxTextFormats.GetItem(0)->Unicode = false;
  f->Editor = std::make_unique<TCusPageWeaver>(nullptr);
  f->Editor->SetBounds(0, 0, 300, 200);
  f->Editor->SetStyle(f->Sheet.get());
  f->Editor->HandleNeeded();
  f->Editor->AddTextBlock("ab\r\ncd", 0, 0, 0);
  f->Editor->FormatTail();
  f->Editor->GetDocValue()->SetCaretAtItem(0, 2, false);
  return f;
}

// Every draw line shows an existing item.
void CheckLayout(kx::TDocValue& v) {
  for (kx::Integer l = 0; l < v.Lines.Count(); ++l)
    if (v.Lines[l]->ItemNo < 0 || v.Lines[l]->ItemNo >= v.ItemCount())
      throw std::logic_error("a draw line shows no item");
}

}  // namespace

extern "C" int ClipboardBlockFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  const std::string block(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TFuzzEditor> f = FreshEditor();
  Services().Clipboard->SetContent({{CF_RAF, block}});
  f->Editor->Paste();
  CheckLayout(*f->Editor->GetDocValue());
  // The same bytes as a drag's native block.
  std::string stream;
  if (DropNativeStream(block, stream)) {
    TMemoryStream s(stream);
    f->Editor->InsertStream(s);
    CheckLayout(*f->Editor->GetDocValue());
  }
  f->Editor->Undo();
  return 0;
}

namespace kx {
namespace {

TEST(ClipboardFuzz, MutatedClipboardBlocksNeverCrash) {
  std::vector<std::string> seeds;
  {
    std::unique_ptr<TFuzzEditor> f = FreshEditor();
    f->Editor->Options |= kxoCopyRaf;
    f->Editor->AddTextBlock("x\ty", 0, 0, 0);
    f->Editor->FormatTail();
    f->Editor->SelectAll();
    f->Editor->CopyDef();
    std::string block;
    Services().Clipboard->GetData(CF_RAF, block);
    ASSERT_GT(block.size(), 8u);
    seeds.push_back(block);
    seeds.push_back(block.substr(0, 4) + std::string("\x08\0\0\0", 4) + "abcd");
  }
  test::RunFuzzMutations(seeds, 1500, test::FuzzTarget(&ClipboardBlockFuzzOneInput));
  test::RunFuzzCorpus("clipboard_block", test::FuzzTarget(&ClipboardBlockFuzzOneInput));
  SetFixedMetricsFonts(false);
  DoneApplication();
  clipboardApplicationUp = false;
}

}  // namespace
}  // namespace kx
