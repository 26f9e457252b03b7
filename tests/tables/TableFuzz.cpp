// Damaged table streams inside a native document stream: the reader answers, never crashes,
// never reads past its data; what it accepts lays out, paints, saves, and reads back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "../support/FuzzMutate.h"
#include "TableHost.h"
#include "platform/graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  test::TTableDoc doc(120, 80);
  if (test::LoadDoc(doc, std::string(reinterpret_cast<const char*>(data), size))) {
    doc.Layout();
    TRect clip{0, 0, 120, 80};
    doc.PaintLines(*doc.Canvas, clip);
    // What it saves loads again and saves the same.
    const std::string once = test::SaveDoc(doc);
    test::TTableDoc again(120, 80);
    if (!test::LoadDoc(again, once)) throw std::logic_error("a saved table document does not load again");
    again.Layout();
    if (test::SaveDoc(again) != once) throw std::logic_error("a saved table document reads back differently");
  }
  return 0;
}

namespace kx {
namespace {

std::string Seed(Integer native) {
  test::TTableDoc doc;
  doc.Native = native;
  TInForm* t = doc.AddTable(3, 3, "seed");
  t->HeadingRowCount = 1;
  t->Rows->MergeCellBlock(1, 1, 2, 2, false, true);
  test::SetCellText(t->GetCell(1, 1), "merged");
  t->GetCell(0, 1)->SetReadOnly(true);
  t->GetCell(1, 0)->VisibleBorders()->TopToBottomBias = true;
  t->GetCell(2, 0)->VisibleBorders()->Left = false;
  t->Rows->GetRow(2)->RowVAlign = vaBottom;
  t->Rows->GetRow(1)->RowPageBreakBefore = true;
  TBitmap pic(2, 1);
  t->GetCell(0, 2)->SetBackgroundImage(&pic);
  TInFormCell* host = t->GetCell(0, 0);
  host->Clear();
  TInForm* inner = TInForm::CreateSized(1, 2, host, "");
  inner->ParaNo = 0;
  host->AddItem("", inner);
  return test::SaveDoc(doc);
}

TEST(TableFuzz, MutatedTableStreamsNeverCrashTheReader) {
  test::RunFuzzMutations({Seed(0xFF43), Seed(0xFF03)}, 4000,
                         test::FuzzTarget(LLVMFuzzerTestOneInput));
  test::RunFuzzCorpus("table_stream", test::FuzzTarget(LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx
