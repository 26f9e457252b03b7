// Layout of a generated contract: numbered clauses of mixed Chinese and Latin text in UTF-16,
// headings in a second style, justified body paragraphs, about 50 lines a page on a 600-pixel
// text width. Run with two sizes to see the cost grow linearly with the pages.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/layout/RichValue.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace {

using namespace kx;

class TBenchDoc : public TkxCusRichValue {
 public:
  TBenchDoc() : surface_(10, 10) {
    SetFixedMetricsFonts(true);
    canvas_ = std::make_unique<TCanvas>(&surface_);
    // The sheet starts with one text style and two paragraph styles.
    TFontEx* heading = Sheet.kxTextFormats.Add();
    heading->FontHeight = -16;
    heading->DocuFormat = fsBold;
    TParagra* body = Sheet.kxSegFormats.GetItem(0);
    body->Alignment = phaDefault;
    body->FirstIndent = 28;
    TParagra* head = Sheet.kxSegFormats.GetItem(1);
    head->Alignment = phaLeft;
    head->kxGapBefore = 8;
    head->SpaceAfter = 4;
  }
  ~TBenchDoc() override { Destroy(); }
  Word GetStateFlags() override { return kxesWrapSpaces; }
  void SetStateFlags(Word) override {}
  Integer GetOptions() override { return 0; }
  TFormat* GetStyle() override { return &Sheet; }
  Integer GetAreaWidth() override { return 640; }
  Integer GetAreaHeight() override { return 900; }
  Integer GetLeftMargin() override { return 20; }
  Integer GetRightMargin() override { return 20; }
  Integer GetTopMargin() override { return 20; }
  Integer GetBottomMargin() override { return 20; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  Integer GetClientWidth() override { return 640; }
  Integer GetClientHeight() override { return 900; }
  void UpdateScrollRange(Integer, Integer, bool) override {}
  void AdjustScrollStep() override {}
  void SetVScrollPos(Integer, bool) override {}
  void SetHScrollPos(Integer) override {}
  Integer GetVScrollUnit() override { return 1; }
  TBackground* GetBackground() override { return nullptr; }
  TCanvas* GetCanvas() override { return canvas_.get(); }
  TColor GetBackgroundColor() override { return clWhite; }

  void AddText(const std::string& utf8, Integer style, Integer para, bool continues) {
    auto* item = new TDocStringEle();
    item->Create(this);
    item->StyleNo = style;
    item->ParaNo = continues ? -1 : para;
    item->ItemOptions |= kxioUnicode;
    WideString w = Utf8ToWide(utf8);
    AnsiString raw;
    for (char16_t c : w) {
      raw.push_back(char(c & 0xFF));
      raw.push_back(char(c >> 8));
    }
    AddItem(raw, item);
  }

  TFormat Sheet;

 private:
  TMemorySurface surface_;
  std::unique_ptr<TCanvas> canvas_;
};

// About 50 lines a page: a heading and four clauses of three to four lines each.
void BuildContract(TBenchDoc& doc, Integer pages) {
  const char* clause =
      "甲方应于本合同签订之日起十五日内向乙方支付合同总价款的百分之三十，即人民币 128,000.00 "
      "元 (RMB one hundred twenty-eight thousand)，乙方收到款项后开具等额发票。";
  const char* tail = "任何一方违反本条约定的，应按未付金额的 0.05% 每日向守约方支付违约金。";
  for (Integer page = 0; page < pages; ++page) {
    doc.AddText("第 " + std::to_string(page + 1) + " 条  付款方式与期限", 1, 1, false);
    for (Integer k = 0; k < 4; ++k) {
      doc.AddText(std::to_string(page + 1) + "." + std::to_string(k + 1) + " ", 0, 0, false);
      doc.AddText(clause, 0, 0, true);
      doc.AddText(tail, 0, 0, true);
    }
  }
}

void BM_LayoutContract(benchmark::State& state) {
  TBenchDoc doc;
  BuildContract(doc, Integer(state.range(0)));
  for (auto _ : state) {
    doc.FormatAll(nullptr);
    benchmark::DoNotOptimize(doc.DocHeight);
  }
  state.counters["lines"] = double(doc.Lines.Count());
  state.counters["pages"] = double(state.range(0));
  state.SetComplexityN(state.range(0));
}
// One long paragraph per page (a schedule pasted as running text): the cost must stay linear in
// the paragraph's length too.
void BM_LayoutLongParagraphs(benchmark::State& state) {
  TBenchDoc doc;
  std::string text;
  for (Integer k = 0; k < 60; ++k) text += "附件清单第 " + std::to_string(k) + " 项 materials list; ";
  for (Integer page = 0; page < state.range(0); ++page) doc.AddText(text, 0, 1, false);
  for (auto _ : state) {
    doc.FormatAll(nullptr);
    benchmark::DoNotOptimize(doc.DocHeight);
  }
  state.counters["lines"] = double(doc.Lines.Count());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutLongParagraphs)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK(BM_LayoutContract)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
