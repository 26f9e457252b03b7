// Fuzz entry points of the clipboard, with the libFuzzer signature under their own names (this
// test program holds other entry points).
// The native clipboard block: the input is a clipboard "RAF" block (123, the stream length + 4,
// the native stream); it is pasted into an editor and, read as the drag form (the stream length,
// the stream), dropped into it. A refused or damaged block is an expected outcome; a crash, a
// sanitizer report or a layout that no longer shows the items is a finding.
// The clipboard's text: the input is text another program offered, as bytes without a charset
// (one character a byte, which the paste may read as UTF-8 again) and as UTF-16 with its ANSI
// form; each is pasted into an 8-bit style, where what the style cannot hold goes into a style
// that holds it. A crash, a sanitizer report, a layout that no longer shows the items, or bytes
// taken for UTF-8 that are not well-formed UTF-8 are findings.
// The clipboard's RTF: pasted at the caret or into a table's cell (ClipboardRtfFuzzOneInput).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "document/model/ItemKinds.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/exchange/DragDrop.h"
#include "editor/control/PageWeaver.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/CodePage.h"
#include "support/DocumentLetters.h"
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

extern "C" int ClipboardTextFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Bytes taken for UTF-8 text are well-formed UTF-8 without zero bytes.
  if (IsUtf8Text(bytes) && !IsMultiByteUtf8(bytes)) throw std::logic_error("malformed bytes taken for UTF-8");
  DetectTextEncoding(bytes);
  std::unique_ptr<TFuzzEditor> f = FreshEditor();
  auto& clipboard = static_cast<TRecordingClipboardService&>(*Services().Clipboard);
  auto utf16 = [](const WideString& text) { return WideToRawString(text) + std::string(2, '\0'); };
  // Offered without a charset: a character a byte.
  WideString asBytes;
  for (char c : bytes) asBytes.push_back(char16_t(Byte(c)));
  clipboard.SetContent({{CF_UNICODETEXT, utf16(asBytes)}, {CF_TEXT, WideToAnsi(asBytes) + '\0'}});
  clipboard.OfferedWithoutCharset = true;
  f->Editor->Paste();
  CheckLayout(*f->Editor->GetDocValue());
  // No control but tab and the line ends, and no non-character, comes in.
  if (test::ForeignLetterIn(*f->Editor->GetDocValue()) >= 0) throw std::logic_error("a pasted control came in");
  // The same bytes as UTF-16 text offered with a charset, and its ANSI form.
  clipboard.OfferedWithoutCharset = false;
  const WideString wide = RawToWideString(std::string_view(bytes).substr(0, size & ~size_t(1)));
  clipboard.SetContent({{CF_UNICODETEXT, utf16(wide)}, {CF_TEXT, WideToAnsi(wide) + '\0'}});
  f->Editor->Paste();
  CheckLayout(*f->Editor->GetDocValue());
  if (test::ForeignLetterIn(*f->Editor->GetDocValue()) >= 0) throw std::logic_error("a pasted control came in");
  f->Editor->Undo();
  f->Editor->Undo();
  return 0;
}

// The clipboard's RTF, as another program or a browser offers it: the first byte says where it
// goes and what comes with it, the rest is the RTF. Bit 0: the caret is in a cell of a new table
// (the paste runs on the cell's editor); bit 1: a "HURL" names the page the RTF was copied from;
// bit 2: text is offered beside it, which comes in when the RTF does not read. The paste is undone
// again. A crash, a sanitizer report or a layout that no longer shows the items is a finding.
extern "C" int ClipboardRtfFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  if (size == 0) return 0;
  const Byte how = data[0];
  std::unique_ptr<TFuzzEditor> f = FreshEditor();
  if (how & 1) f->Editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(60), "t");
  std::map<Word, std::string> content = {{CF_RTF, std::string(reinterpret_cast<const char*>(data + 1), size - 1)}};
  if (how & 2) content[RegisterClipboardFormat("HURL")] = "Version:1.0\r\nSourceURL:file:///nowhere/page.html\r\n";
  if (how & 4) content[CF_TEXT] = std::string("T\0", 2);
  Services().Clipboard->SetContent(content);
  f->Editor->Paste();
  CheckLayout(*f->Editor->GetDocValue());
  f->Editor->Undo();
  CheckLayout(*f->Editor->GetDocValue());
  return 0;
}

namespace kx {
namespace {

TEST(ClipboardFuzz, MutatedClipboardTextsNeverCrash) {
  const std::vector<std::string> seeds = {
      "\xe7\x94\xb2\xe6\x96\xb9\xef\xbc\x9a\xe5\xbc\xa0\xe4\xb8\x89\r\n\xc2\xa5" "500",  // 甲方：张三, ¥500
      "M\xc3\xbcller \xe2\x80\x93 \xc2\xab" "B\xc3\xbcro\xc2\xbb\t\xf0\x9f\x8e\x89",         // Müller – «Büro», 🎉
      "3\xc2\xa5",                                                                // 3楼 in GBK
      "Gr\xfc\xdf" "e \xff",                                                       // Latin-1, a stray byte
  };
  test::RunFuzzMutations(seeds, 2000, test::FuzzTarget(&ClipboardTextFuzzOneInput));
  test::RunFuzzCorpus("clipboard_text", test::FuzzTarget(&ClipboardTextFuzzOneInput));
  SetFixedMetricsFonts(false);
  DoneApplication();
  clipboardApplicationUp = false;
}

TEST(ClipboardFuzz, MutatedClipboardRtfNeverCrashes) {
  test::RunFuzzMutations(test::FuzzCorpus("clipboard_rtf"), 1000, test::FuzzTarget(&ClipboardRtfFuzzOneInput));
  test::RunFuzzCorpus("clipboard_rtf", test::FuzzTarget(&ClipboardRtfFuzzOneInput));
  SetFixedMetricsFonts(false);
  DoneApplication();
  clipboardApplicationUp = false;
}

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
