// Two tables one after the other, with nothing between them (a workbook of two sheets taken in:
// a table a sheet), stay two through RTF: our reader, LibreOffice's reading of our RTF and the
// sheets of the next XLS export each find two, and the sample contracts taken in from XLS come
// back through RTF with every table they had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "TripCheck.h"
#include "app/TemplateLibrary.h"

namespace kx::test {
namespace {

// The tables LibreOffice reads from each file, counted in its flat document text.
std::vector<int> LibreOfficeTableCounts(const TempDir& dir, const std::vector<std::string>& files) {
  std::string args = "--convert-to fodt --outdir counted";
  for (const std::string& f : files) args += " '" + f + "'";
  Soffice(dir, args);
  std::vector<int> counts;
  for (const std::string& f : files) {
    const std::string flat =
        ReadAll(dir / ("counted/" + std::filesystem::path(f).stem().string() + ".fodt"));
    int n = 0;
    for (size_t at = flat.find("<table:table "); at != std::string::npos; at = flat.find("<table:table ", at + 1))
      ++n;
    counts.push_back(flat.empty() ? -1 : n);
  }
  return counts;
}

int TopTables(TTripEditor& e) {
  int n = 0;
  for (Integer i = 0; i < e.V().ItemCount(); ++i) n += e.V().GetItemStyle(i) == kxsTable;
  return n;
}

int Sheets(const std::string& xls, const TempDir& dir, const std::string& name) {
  TTripEditor e;
  WriteAll(dir / name, xls);
  return e.E().ImportXls(dir / name, false) ? TopTables(e) : -1;
}

class TablesOneAfterAnother : public ::testing::Test {
 protected:
  TTripCheck check;
  const TTripCheck::TPair& Pair(const std::string& name) {
    for (const auto& p : check.Pairs())
      if (name == p.Name) return p;
    throw std::runtime_error("no pair " + name);
  }
};

// The sample contracts with tables, written to XLS and taken in again (a table a sheet, one after
// the other), then written as RTF by docconv's writer, the export and the clipboard: each RTF
// holds as many tables as the workbook had sheets, for our reader, for LibreOffice and for the
// XLS export after it.
TEST_F(TablesOneAfterAnother, SampleContractsTakenInFromXlsKeepTheirTablesThroughRtf) {
  TTemplateLibrary library;
  library.LoadLibraryFile(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk");
  TempDir dir;
  std::vector<std::string> rtfFiles;
  std::vector<int> expected;
  for (const char* name : {"商品买卖合同", "房屋租赁合同"}) {
    SCOPED_TRACE(name);
    Integer node = -1;
    for (Integer i = 0; i < library.NodeCount() && node < 0; ++i)
      if (AnsiToUtf8(library.GetNode(i).Caption, 936) == name) node = i;
    ASSERT_GE(node, 0);
    TTripEditor contract;
    contract.E().LoadFromString(GetRecordContent(library.GetRecord(node)));
    const int tables = TopTables(contract);
    ASSERT_GE(tables, 2) << "the contract holds tables";
    const std::string xls = Pair("XLS").Write(contract, dir);
    TTripEditor taken;
    ASSERT_TRUE(Pair("XLS").Read(taken, xls, dir));
    ASSERT_EQ(TopTables(taken), tables);
    for (const char* pairName : {"RTF", "window RTF", "clipboard RTF"}) {
      SCOPED_TRACE(pairName);
      const TTripCheck::TPair& pair = Pair(pairName);
      const std::string rtf = pair.Write(taken, dir);
      TTripEditor back;
      ASSERT_TRUE(pair.Read(back, rtf, dir));
      EXPECT_EQ(TopTables(back), tables);
      EXPECT_EQ(Sheets(Pair("XLS").Write(back, dir), dir, "again.xls"), tables);
      const std::string file = dir / (std::string("c") + std::to_string(rtfFiles.size()) + ".rtf");
      WriteAll(file, rtf);
      rtfFiles.push_back(file);
      expected.push_back(tables);
    }
  }
  if (!SofficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
  EXPECT_EQ(LibreOfficeTableCounts(dir, rtfFiles), expected);
}

// Two tables right after each other in the body and in a cell, and a table after a paragraph
// (which needs no paragraph end of its own): each RTF reads back with the same tables and items,
// and writes again as it was.
TEST_F(TablesOneAfterAnother, EveryWayOfMeetingStaysAsItWas) {
  TTripDocument d;
  TTripRandom random(uint64_t(7));
  TTripGenerator g(random);
  d.Blocks.push_back(g.Paragraph({g.Run("before")}));
  d.Blocks.push_back(g.Table(2, 2));
  d.Blocks.push_back(g.Table(1, 3));
  d.Blocks.back().Joined = true;
  TTripBlock outer = g.Table(1, 1);
  TTripBlock inner1 = g.Table(1, 2), inner2 = g.Table(2, 1);
  for (TTripBlock* t : {&inner1, &inner2})
    for (TTripRow& row : t->Rows)
      for (TTripCell& c : row.Cells) c.Right /= 3;
  inner2.Joined = true;
  outer.Rows[0].Cells[0].Right = 6000;
  outer.Rows[0].Cells[0].Blocks = {inner1, inner2};
  d.Blocks.push_back(outer);
  d.Blocks.push_back(g.Paragraph({g.Run("after")}));
  std::unique_ptr<TTripEditor> model = check.Model(d);
  ASSERT_TRUE(model);
  std::string body;
  for (Integer i = 0; i < model->V().ItemCount(); ++i)
    body += model->V().GetItemStyle(i) == kxsTable ? std::string("T") : "p'" + WideToUtf8(model->V().GetItemTextW(i)) + "'";
  ASSERT_NE(body.find("'TTp"), std::string::npos) << "two tables meet in the body: " << body;
  TInForm* holder = nullptr;
  for (Integer i = 0; i < model->V().ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(model->V().GetItem(i))) holder = t;
  ASSERT_TRUE(holder);
  TInFormCell* cell = holder->GetCell(holder->FirstWrittenRow(), 0);
  std::string kinds;
  for (Integer i = 0; i < cell->ItemCount(); ++i) kinds += cell->GetItemStyle(i) == kxsTable ? "T" : "p";
  ASSERT_EQ(kinds.substr(0, 2), "TT") << "two tables meet in the cell: " << kinds;
  // The shapes it holds, so that the faults known for them (their reasons in the trip check's list)
  // are told from new ones.
  d.Shapes = {"nested table", "two tables one after the other"};
  for (const TTripFault& f : check.CheckModel(d, *model))
    if (!f.Known) ADD_FAILURE() << "[" << f.Pair << "] " << f.Property << ": " << f.Message;
}

}  // namespace
}  // namespace kx::test
