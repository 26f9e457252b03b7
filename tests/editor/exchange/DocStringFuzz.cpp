// Fuzz entry point of the editor document string. The input is the inflated block (length field,
// page-setup text, native stream), so that mutations reach the fields; it is compressed and
// loaded into an editor as a stored contract is. The raw input is also read as a document string.
// A document that loads must save and load again with the same item texts (std::logic_error
// otherwise); a refused string is an expected outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "support/FuzzMutate.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "editor/exchange/DocString.h"
#include "editor/control/FontCacheTemp.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/ZLib.h"

namespace {

struct TFuzzEditors {
  std::unique_ptr<kx::TFormat> Sheet;
  std::unique_ptr<kx::TCusPageWeaver> First, Second;
};

std::unique_ptr<kx::TCusPageWeaver> NewEditor(kx::TFormat* sheet) {
  auto e = std::make_unique<kx::TCusPageWeaver>(nullptr);
  e->SetBorderStyle(kx::bsNoBorder);
  e->SetBounds(0, 0, 300, 200);
  e->SetStyle(sheet);
  e->HandleNeeded();
  return e;
}

// The application is started on first use; the deterministic test ends it again.
bool docStringApplicationUp = false;
TFuzzEditors* editors = nullptr;

// Two new editors on a new style sheet, with the page settings at their defaults: each input is
// read in the state a freshly started editor has, so that a finding reproduces on its own.
TFuzzEditors& FreshEditors() {
  using namespace kx;
  if (!docStringApplicationUp) {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    docStringApplicationUp = true;
  }
  delete editors;
  InitPageSetupDefaults();
  PageGlobals() = TPageGlobals();
  SharedSettings().TableBorders = true;
  auto* ed = new TFuzzEditors;
  ed->Sheet = std::make_unique<TFormat>(nullptr);
  ed->Sheet->kxTextFormats.GetItem(0)->Unicode = false;
  ed->First = NewEditor(ed->Sheet.get());
  ed->Second = NewEditor(ed->Sheet.get());
  editors = ed;
  return *editors;
}

void ReleaseEditors() {
  delete editors;
  editors = nullptr;
  kx::InitPageSetupDefaults();
  kx::PageGlobals() = kx::TPageGlobals();
  kx::SetFixedMetricsFonts(false);
  kx::DoneApplication();
  docStringApplicationUp = false;
}

// The items' texts as characters (an ANSI item and a Unicode one with the same text are alike),
// each followed by "|".
std::u16string DocText(kx::TCusPageWeaverPare& e) {
  std::u16string s;
  for (kx::Integer i = 0; i < e.GetItemCount(); ++i) s += e.GetValue()->GetItemTextW(i) + u"|";
  return s;
}

// Whether DocText of the two editors is surely alike without converting their texts: the same
// number of items, each with the same stored text in the same form (for ANSI text, read through
// the same code page). Where this fails the texts are converted and compared.
bool SameStoredTexts(kx::TCusPageWeaverPare& a, kx::TCusPageWeaverPare& b) {
  kx::TRichEditValue& va = *a.GetValue();
  kx::TRichEditValue& vb = *b.GetValue();
  if (va.ItemCount() != vb.ItemCount()) return false;
  for (kx::Integer i = 0; i < va.ItemCount(); ++i) {
    const bool unicode = va.GetItem(i)->IsUnicode();
    if (unicode != vb.GetItem(i)->IsUnicode() || va.GetItemText(i) != vb.GetItemText(i))
      return false;
    if (!unicode &&
        va.GetStyleCodePage(va.GetItemStyle(i)) != vb.GetStyleCodePage(vb.GetItemStyle(i)))
      return false;
  }
  return true;
}

// Characters outside printable ASCII shown as \uXXXX, so that a report shows every one.
std::string Visible(const std::u16string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t c : s)
    if (c < 0x20 || c >= 0x7F)
      out += std::string("\\u") + kHex[(c >> 12) & 15] + kHex[(c >> 8) & 15] + kHex[(c >> 4) & 15] + kHex[c & 15];
    else
      out += char(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The raw read is capped at 64 KB (a few KB of input can inflate a thousandfold; filling the
  // full cap would spend the run in zlib): past it the read takes its "too large" path.
  try {
    ReadDocString(bytes, size_t(64) << 10);
  } catch (const Exception&) {
  }
  TFuzzEditors& ed = FreshEditors();
  // The editors go with the input that used them: what one input allocates it frees, so the
  // fuzzer's leak check runs only where something is kept.
  struct TDrop {
    ~TDrop() {
      delete editors;
      editors = nullptr;
    }
  } drop;
  try {
    ed.First->LoadFromString(ZCompress(bytes));
  } catch (const Exception&) {
    return 0;
  }
  std::string saved = ed.First->SaveToString();
  try {
    ed.Second->LoadFromString(saved);
  } catch (const Exception& e) {
    throw std::logic_error("a loaded document string does not load again once saved: " + e.Message);
  }
  if (SameStoredTexts(*ed.First, *ed.Second)) return 0;
  std::u16string before = DocText(*ed.First), after = DocText(*ed.Second);
  if (after != before)
    throw std::logic_error("a saved document reads back differently: \"" + Visible(before) + "\" as \"" +
                           Visible(after) + "\"");
  return 0;
}

namespace kx {
namespace {

TEST(DocStringFuzz, MutatedBlocksNeverCrashTheEditor) {
  TFuzzEditors& ed = FreshEditors();
  ed.First->LoadFromString(MakeDocString("9;1;2;3;4;1;-1;;", "-8 1 1\r\n"));
  for (const char* text : {"first line", "第二行", "third"}) {
    TCusDocElement* item = CreateDocItem(0, ed.First->GetValue());
    item->ParaNo = 0;
    ed.First->GetValue()->AppendItem(text, item);
  }
  std::vector<std::string> seeds = {InflateDocString(ed.First->SaveToString()),
                                    MakeDocStringBlock("9;250;200;150;200;1;-1;&p/&s &d;", "-8 1 1\r\n")};
  test::RunFuzzMutations(seeds, 1500, test::FuzzTarget(&LLVMFuzzerTestOneInput));
  test::RunFuzzCorpus("doc_string", test::FuzzTarget(&LLVMFuzzerTestOneInput));
  ReleaseEditors();
}

// The main window loads contract after contract into one editor. Each document string of the
// corpus is loaded after the one before, with the editor's state set as opening a contract sets
// it; it must show the background and colour a new editor shows for it (nothing carried from the
// contract before), and what it saves must load with the same texts into a new editor and, after
// the next contract, into the same editor again (a contract stored and reopened later).
TEST(DocStringFuzz, ContractsLoadedInSequenceInOneEditorSaveAndReload) {
  TFuzzEditors& ed = FreshEditors();
  const std::vector<std::string> inputs = test::FuzzCorpus("doc_string");
  TCusPageWeaver& main = *ed.First;
  std::string previousSaved;
  std::u16string previousText;
  for (size_t k = 0; k < inputs.size(); ++k) {
    SCOPED_TRACE(k);
    try {
      main.LoadFromString(ZCompress(inputs[k]));
    } catch (const Exception&) {
      continue;
    }
    main.SetModified(false);
    main.SetCaretLineColumn(0, 0);
    const std::u16string text = DocText(main);
    const std::string saved = main.SaveToString();
    TFormat sheet(nullptr);
    sheet.kxTextFormats.GetItem(0)->Unicode = false;
    std::unique_ptr<TCusPageWeaver> fresh = NewEditor(&sheet);
    try {
      std::unique_ptr<TCusPageWeaver> alone = NewEditor(&sheet);
      alone->LoadFromString(ZCompress(inputs[k]));
      EXPECT_EQ(main.GetColor(), alone->GetColor());
      EXPECT_EQ(main.GetBackgroundObject().Style, alone->GetBackgroundObject().Style);
      fresh->LoadFromString(saved);
      EXPECT_EQ(Visible(DocText(*fresh)), Visible(text));
      if (!previousSaved.empty()) {
        main.LoadFromString(previousSaved);
        EXPECT_EQ(Visible(DocText(main)), Visible(previousText));
        main.LoadFromString(saved);
      }
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message;
    }
    previousSaved = saved;
    previousText = text;
  }
  ReleaseEditors();
}

}  // namespace
}  // namespace kx
