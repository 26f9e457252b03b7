#pragma once
// Helpers shared by the workbook tests: the style cache's reference-count invariant and a formula
// engine that records what the cells ask of it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "workbook/Book.h"

namespace kx::testing {

// Every style record other than the default one is held exactly by the cells that point at it,
// and every cell points at a record of the cache.
inline ::testing::AssertionResult StyleCountsHold(TKxCustomBook& book) {
  TMODECache& cache = book.Cache();
  std::map<const TStyleRec*, Integer> held;
  for (Integer p = 0; p < book.PageCount(); ++p) {
    TDataSave& st = book.GetPage(p)->Storage();
    for (Integer c = 0; c < st.UsedColumns(); ++c)
      for (Integer r = 0; r < st.ColUsedRows(c); ++r) {
        TCellRec rec;
        st.GetCell(c, r, rec);
        if (cache.IndexOf(rec.Style) < 0)
          return ::testing::AssertionFailure() << "cell " << c << "," << r << " has a stray style";
        ++held[rec.Style];
      }
  }
  for (Integer i = 1; i < cache.RecordCount(); ++i) {
    const TStyleRec* rec = cache.GetRecord(i);
    if (rec->RefCount != held[rec])
      return ::testing::AssertionFailure() << "record " << i << " counts " << rec->RefCount
                                           << " but " << held[rec] << " cells hold it";
    for (Integer j = 0; j < i; ++j)
      if (cache.GetRecord(j)->SameStyle(*rec) && j != 0)
        return ::testing::AssertionFailure() << "records " << j << " and " << i << " are equal";
  }
  return ::testing::AssertionSuccess();
}

class TFormulaRecStub;

// Compiles every formula into a record that keeps the text; counts the calls.
class TRecordingFormulaEngine : public IFormulaEngine {
 public:
  struct Rec {
    std::string Text;
  };
  void CompileCell(TDataSave& storage, Integer col, Integer row) override {
    ++Compiled;
    TCellRec rec;
    storage.GetCell(col, row, rec);
    auto* f = new Rec{rec.Text.substr(1)};
    Live[f] = true;
    rec.Kind = ckFormula;
    rec.Value = TCellValue::Formula(reinterpret_cast<TFormulaRec*>(f));
    storage.PutCell(col, row, rec);
  }
  void ReleaseFormula(TFormulaRec* rec) override {
    auto* f = reinterpret_cast<Rec*>(rec);
    Live.erase(f);
    delete f;
    ++Released;
  }
  std::string FormulaText(TFormulaRec* rec) override {
    return "UPPER(" + reinterpret_cast<Rec*>(rec)->Text + ")";
  }
  TFormulaRec* CopyFormula(TFormulaRec* rec, TDataSave&, Integer, Integer) override {
    auto* f = new Rec{reinterpret_cast<Rec*>(rec)->Text};
    Live[f] = true;
    return reinterpret_cast<TFormulaRec*>(f);
  }
  void Suspend() override { ++Suspended; }
  void Resume() override { --Suspended; }
  void RecalculateAll() override { ++Recalculations; }
  Integer RecordCount() const override { return Integer(Live.size()); }
  bool IsReadingFile() const override { return Reading; }
  void Clear() override {}
  void SheetDeleted(Integer) override {}
  void CellsDeleted(TKxBook&, const TRect&, TShiftKind) override { ++Adjusted; }
  void CellsInserted(TKxBook&, const TRect&, TShiftKind) override { ++Adjusted; }
  ~TRecordingFormulaEngine() override {
    for (auto& [f, live] : Live) delete f;
  }

  std::map<Rec*, bool> Live;
  int Compiled = 0, Released = 0, Suspended = 0, Recalculations = 0, Adjusted = 0;
  bool Reading = false;
};

}  // namespace kx::testing
