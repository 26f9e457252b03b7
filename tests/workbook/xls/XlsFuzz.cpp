// Fuzz entry point of the XLS reader (whole files: the compound file and its Workbook stream),
// and the mutation run that feeds it damaged workbooks under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/FuzzMutate.h"
#include "support/TempDir.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "workbook/FormulaBook.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto book = kx::TBook::Create();
  kx::TBookFormulas::Install(*book);
  kx::TMemoryStream in(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    kx::LoadBookFromStream(*book, in, {});
  } catch (const kx::Exception&) {
  }
  return 0;
}

namespace kx {
namespace {

using test::TempDir;

// A small workbook with styles, shared strings, merged ranges, sizes and formulas.
std::string SeedWorkbook(bool large) {
  auto book = TBook::Create();
  TBookFormulas::Install(*book);
  book->AddPage("Second");
  TKxBook* s = book->GetPage(0);
  s->ColHeader().SetSize(1, 140);
  s->RowHeader().SetSize(2, 33);
  auto c = s->GetCellObject(0, 0);
  c->Style().Font().SetStyle(fsBold | fsItalic);
  c->Style().Brush().SetBC(5);
  c->Style().Borders().Left().SetStyle(yThin);
  c->SetText("head");
  c.reset();
  s->GetCell(1, 0)->SetText("3.25");
  s->GetCell(2, 0)->SetText("=B1*2+SUM(B1:B3)");
  s->GetCell(3, 0)->SetText("0042");
  s->MergeCells(TRect{0, 3, 2, 4}, true);
  book->GetPage(1)->GetCell(0, 0)->SetText("=Sheet1!B1&\"x\"");
  if (large)
    for (Integer r = 0; r < 120; ++r) s->GetCell(4, r)->SetText("text number " + std::to_string(r));
  TMemoryStream out;
  SaveBookToStream(*book, out);
  return out.Bytes();
}

TEST(XlsFuzz, MutatedWorkbooksNeverCrash) {
  test::RunFuzzMutations({SeedWorkbook(false), SeedWorkbook(true)}, 3000,
                         test::FuzzTarget(&LLVMFuzzerTestOneInput));
  test::RunFuzzCorpus("xls", test::FuzzTarget(&LLVMFuzzerTestOneInput));
}

TEST(XlsFuzz, DamagedFilesAreInvalidFiles) {
  TempDir dir;
  const std::string good = SeedWorkbook(false);
  std::vector<std::string> damaged;
  // Cut inside the header, inside the stream, and just before the last EOF record.
  const size_t start = good.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
  const size_t lastEof = good.rfind(std::string("\x0A\x00\x00\x00", 4));
  ASSERT_NE(start, std::string::npos);
  for (size_t cut : {size_t(100), start + 10, start + 700, (start + lastEof) / 2, lastEof})
    damaged.push_back(good.substr(0, cut));
  {
    // The first sheet's INDEX record made to reach past the stream.
    std::string d = good;
    size_t index = d.find(std::string("\x0B\x02\x10\x00", 4));
    ASSERT_NE(index, std::string::npos);
    d[index + 2] = char(0xF0);
    d[index + 3] = char(0x7F);
    damaged.push_back(d);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    WriteFileAtomic(dir / "bad.xls", damaged[i]);
    TExcelRW rw;
    std::vector<std::string> messages;
    rw.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    rw.OpenFile(dir / "bad.xls");
    EXPECT_EQ(messages, std::vector<std::string>{"invalid file"}) << i;
    EXPECT_EQ(rw.GetColCount(0), 0) << i;
  }
}

}  // namespace
}  // namespace kx
