// The XLS writer and reader on Workbook streams (without the compound file around them).
#include <gtest/gtest.h>

#include "workbook/BookFormulas.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {
namespace {

std::unique_ptr<TBook> NewBook() {
  auto book = TBook::Create();
  TBookFormulaEngine::Install(*book);
  return book;
}

TEST(XlsStream, RoundTripOfTextsNumbersAndFormulas) {
  auto book = NewBook();
  TKxBook* s = book->GetPage(0);
  s->GetCell(0, 0)->SetText("hello");
  s->GetCell(1, 0)->SetText("42");
  s->GetCell(2, 0)->SetText("=B1*2");
  auto bytes = BuildWorkbookStream(*book);
  auto back = NewBook();
  LoadWorkbookStream(*back, bytes.data(), bytes.size());
  ASSERT_EQ(back->PageCount(), 1);
  TDataSave& st = back->GetPage(0)->Storage();
  EXPECT_EQ(st.GetCellText(0, 0), "hello");
  EXPECT_EQ(st.GetCellText(1, 0), "42");
  EXPECT_EQ(st.GetCellText(2, 0), "=B1*2");
}

}  // namespace
}  // namespace kx
