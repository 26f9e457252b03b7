// Replace All in a generated contract of 17 and 169 pages (about 6 KB of GBK text a page, as the
// library's contracts hold it, the last of them about 1 MB): "甲方" about 48 times a page, in the
// text and in the cells of a table every ten pages, whose header cell is read-only. One run
// replaces every match through the replace dialog's "Replace All", then undoes it in one step and
// redoes it; each is timed on its own, and a run whose undo does not give back the contract
// exactly, or whose redo does not make the replacements again, fails. The editor stands on a shown
// window with the toolkit's real windows: "paints" counts the times it painted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/Startup.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/DocValue.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/qt/Platform.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"
#include "Smoke.h"

namespace {

using namespace kx;

class TReplaceBenchEditor {
 public:
  explicit TReplaceBenchEditor(Integer pages) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Real windows that paint, as in the program.
    InitPlatform();
    InitApplication();
    RegisterSystemClasses();
    InitPageSetupDefaults();
    InstallRecordingServices();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Unicode = false;
    // The editor on a shown window, as in the program: what it paints while it works counts.
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 1000, 900);
    form->Show();
    editor = new TCusPageWeaver(form.get());
    editor->SetParent(form.get());
    editor->SetBounds(0, 0, 980, 880);
    editor->SetVisible(true);
    editor->HandleNeeded();
    editor->SetStyle(sheet.get());
    // The page's margins and text width, as the main window shows a contract.
    editor->UpdatePageGeometry(true);
    const std::string clause =
        "甲方应于本合同签订之日起十五日内向乙方支付合同总价款的百分之三十，乙方收到款项后开具等额"
        "发票；甲方逾期付款的，每日按未付金额的万分之五向乙方支付违约金。甲方有权监督乙方的工作，"
        "乙方应按甲方的要求提交工作报告，甲方应在收到报告后五个工作日内给予答复。本条所称工作成果包括"
        "但不限于设计文件、图纸、计算书、技术说明、会议纪要及其电子文档，其知识产权的归属、使用范围"
        "和保密期限依照本合同附件的约定执行；附件与本条不一致的，以附件为准。双方在履行本合同过程中"
        "知悉的对方商业秘密，非经对方书面同意不得向任何第三人披露，合同终止后仍然有效。因不可抗力"
        "致使合同不能履行的，受影响的一方应在事件发生后十日内书面通知对方并提供有关证明，双方协商"
        "解决。本合同未尽事宜，由双方另行签订补充协议，补充协议与本合同具有同等法律效力。";
    for (Integer page = 0; page < pages; ++page) {
      Add("第 " + std::to_string(page + 1) + " 条  甲方与乙方的权利义务", false);
      for (Integer k = 0; k < 9; ++k) {
        Add(std::to_string(page + 1) + "." + std::to_string(k + 1) + " ", false);
        Add(clause, true);
      }
      if (page % 10 == 9) AddTable();
    }
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
    editor->OnPaintDocument = [this](TObject*, TCanvas*) { ++Paints; };
    // The window shows once the display has mapped it and it has painted.
    const auto start = std::chrono::steady_clock::now();
    while (Paints == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~TReplaceBenchEditor() {
    form.reset();
    sheet.reset();
    DoneApplication();
  }
  TDocValue* V() { return editor->GetDocValue(); }
  void Add(const std::string& utf8, bool continues) {
    TCusDocElement* item = CreateDocItem(0, V());
    item->ParaNo = continues ? -1 : 0;
    V()->AddItem(Utf8ToAnsi(utf8, 936), item);
  }
  // Four rows of three cells; the header row's first cell is read-only.
  void AddTable() {
    TInForm* table = TInForm::CreateSized(4, 3, V(), "t");
    table->ParaNo = 0;
    for (Integer r = 0; r < 4; ++r)
      for (Integer c = 0; c < 3; ++c) {
        TInFormCell* cell = table->GetCell(r, c);
        cell->Clear();
        TCusDocElement* item = CreateDocItem(0, cell);
        item->ParaNo = 0;
        cell->AddItem(Utf8ToAnsi(r == 0 && c == 0 ? "用工方（甲方）" : "甲方签章 甲方代表", 936), item);
      }
    table->GetCell(0, 0)->SetReadOnly(true);
    V()->AddItem("t", table);
  }
  std::string Stream() {
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }
  // Whether Replace All's message counts the replacements.
  std::string LastMessage() {
    auto& calls = static_cast<TRecordingDialogService*>(Services().Dialogs)->Calls;
    return calls.empty() ? std::string() : calls.back().Text;
  }

  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TForm> form;
  TCusPageWeaver* editor = nullptr;
  Integer Paints = 0;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ReplaceAllUndoRedo(benchmark::State& state) {
  TReplaceBenchEditor b(Integer(state.range(0)));
  TDocValue& v = *b.V();
  const std::string original = b.Stream();
  double replace = 0, undo = 0, redo = 0;
  for (auto _ : state) {
    v.SetCaretAtItem(0, 1, false);
    b.editor->ShowReplaceDialog();
    TReplaceDialog& d = *b.editor->GetReplaceDialog();
    d.FindText = Utf8ToWide("甲方");
    d.ReplaceText = Utf8ToWide("委托方");
    d.Options = frDown;
    auto start = std::chrono::steady_clock::now();
    d.DoReplace(true);
    Application->ProcessMessages();
    replace += Seconds(start);
    const std::string count = b.LastMessage();
    state.SetLabel(count);
    b.editor->FreeInplaceEditor();
    const std::string replaced = b.Stream();
    start = std::chrono::steady_clock::now();
    b.editor->Undo();
    Application->ProcessMessages();
    undo += Seconds(start);
    if (b.Stream() != original) state.SkipWithError("one undo did not give back the contract");
    start = std::chrono::steady_clock::now();
    b.editor->Redo();
    Application->ProcessMessages();
    redo += Seconds(start);
    if (b.Stream() != replaced) state.SkipWithError("one redo did not make the replacements again");
    b.editor->Undo();
    Application->ProcessMessages();
  }
  const double n = double(state.iterations());
  state.counters["replace_s"] = replace / n;
  state.counters["undo_s"] = undo / n;
  state.counters["redo_s"] = redo / n;
  state.counters["items"] = double(v.ItemCount());
  state.counters["paints"] = double(b.Paints);
  state.counters["text_MB"] = double(b.Stream().size()) / 1e6;
}
BENCHMARK(BM_ReplaceAllUndoRedo)->Apply(kx::bench::Args<2, 17, 169>)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
