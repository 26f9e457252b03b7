// Fuzz entry point of the workbook's private cell block on the clipboard (outside data: another
// copy of the program, or any program, may put bytes there), and the mutation run that feeds it
// damaged blocks under the sanitizers. Each input is pasted into a fresh sheet at B2.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/controls/Services.h"
#include "support/FuzzMutate.h"
#include "workbook/view/BookControl.h"

namespace {

std::unique_ptr<kx::TKxBookControl> NewBlockControl() {
  static const bool installed = [] {
    kx::InstallRecordingServices();
    return true;
  }();
  (void)installed;
  auto control = std::make_unique<kx::TKxBookControl>(nullptr, kx::TRegionalSettings::Chinese());
  control->SetBounds(0, 0, 200, 150);
  return control;
}

}  // namespace

extern "C" int CellBlockFuzzOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<kx::TKxBookControl> control = NewBlockControl();
  kx::TKxViewBook& book = control->Book();
  kx::TRect written;
  book.PasteBlock(*book.ActiveSheet(), kx::Rect(1, 1, 1, 1),
                  std::string(reinterpret_cast<const char*>(data), size), written);
  return 0;
}

namespace kx {
namespace {

TEST(CellBlockFuzz, MutatedBlocksNeverCrash) {
  // Seeds: blocks the program writes, with faces GBK holds and lacks, a merged range, a number, a
  // formula and texts.
  std::vector<std::string> seeds;
  {
    const std::unique_ptr<TKxBookControl> control = NewBlockControl();
    TKxViewBook& book = control->Book();
    TKxViewSheet& sheet = *book.ActiveSheet();
    const char* const faces[] = {"맑은 고딕", "宋体", "Arial", "図形😀"};
    for (Integer i = 0; i < 4; ++i) {
      auto cell = sheet.GetCellObject(i % 2, i / 2);
      cell->SetText(i == 1 ? "12.5" : i == 2 ? "=A1*2" : "甲方😀");
      cell->Style().Font().SetName(faces[i]);
    }
    sheet.MergeCells(Rect(0, 2, 1, 2), true);
    for (const TRect& r : {Rect(0, 0, 0, 0), Rect(0, 0, 1, 1), Rect(0, 0, 1, 2)}) {
      std::string block;
      book.CopyBlock(sheet, r, block);
      seeds.push_back(block);
    }
  }
  test::RunFuzzMutations(seeds, 1500, test::FuzzTarget(&CellBlockFuzzOneInput));
  test::RunFuzzCorpus("cell_block", test::FuzzTarget(&CellBlockFuzzOneInput));
}

}  // namespace
}  // namespace kx
