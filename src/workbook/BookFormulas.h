#pragma once
// The book's formula engine: the formula engine (TForSta) plugged into a book. It compiles the
// formula texts of cells into records, gives their text and results back, and lets the engine
// read the book's cells.
#include <functional>
#include <memory>
#include <string>

#include "workbook/Book.h"
#include "workbook/FormulaEngine.h"

namespace kx {

class TBookFormulaEngine : public IFormulaEngine, private IFormulaHost {
 public:
  explicit TBookFormulaEngine(TKxCustomBook* book);
  ~TBookFormulaEngine() override;

  // Creates the engine and hands it to the book.
  static TBookFormulaEngine* Install(TKxCustomBook& book);

  void CompileCell(TDataSave& storage, Integer col, Integer row) override;
  void ReleaseFormula(TFormulaRec* rec) override;
  std::string FormulaText(TFormulaRec* rec) override;
  TFormulaRec* CopyFormula(TFormulaRec* rec, TDataSave& target, Integer col, Integer row) override;
  void Suspend() override { engine_.Suspend(true); }
  void Resume() override { engine_.Suspend(false); }
  void RecalculateAll() override;
  Integer RecordCount() const override { return engine_.RecordCount(); }
  bool IsReadingFile() const override { return engine_.GetQuiet(); }
  void Clear() override { engine_.Clear(); }
  void SheetDeleted(Integer index) override { engine_.SheetDeleted(index); }
  void CellsDeleted(TKxBook& sheet, const TRect& rect, TShiftKind kind) override;
  void CellsInserted(TKxBook& sheet, const TRect& rect, TShiftKind kind) override;

  TForSta& Engine() { return engine_; }
  // The formula's current result (calculated first when it has none).
  TFormulaValue Result(TFormulaRec* rec);
  // The formula's tokens in the file form; empty when it has none.
  TTokenBlock FileTokens(TFormulaRec* rec);
  // Messages of the engine (circular references, refusals); nothing when unset.
  std::function<void(const std::string&)> OnMessage;

 private:
  Integer SheetCount() override;
  AnsiString SheetName(Integer index) override;
  TFormulaCell ReadCell(Integer sheet, Integer col, Integer row) override;
  void WriteFormulaText(Integer sheet, Integer col, Integer row, const AnsiString& text) override;
  void ReplaceWithText(Integer sheet, Integer col, Integer row, const AnsiString& text) override;
  const TRegionalSettings& Settings() override { return book_->Settings(); }
  void ShowMessage(const std::string& text) override;
  TDataSave* StorageOf(Integer sheet) const;

  TKxCustomBook* book_;
  TForSta engine_;
};

}  // namespace kx
