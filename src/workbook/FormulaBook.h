/*
 * Holds one engine and the book it serves. Calls from the book go to the engine, many of them
 * straight through; while the engine works, it calls back through the host methods, which look
 * cells up by sheet index. Install gives a book its engine and passes the ownership along.
 */
#pragma once
// The book's formula engine: TForSta working on the book's sheets. It is the book's
// IFormulaEngine (what the cells ask of formulas) and the engine's IFormulaHost (how formulas
// read the cells).
#include <memory>

#include "workbook/Book.h"
#include "workbook/FormulaEngine.h"

namespace kx {

class TBookFormulas : public IFormulaEngine, public IFormulaHost {
 public:
  explicit TBookFormulas(TKxCustomBook& book);
  // Creates the engine and hands it to the book.
  static TBookFormulas* Install(TKxCustomBook& book);

  TForSta& Engine() { return engine_; }

  // IFormulaEngine
  void CompileCell(TDataSave& storage, Integer col, Integer row) override;
  void ReleaseFormula(TFormulaRec* rec) override;
  std::string FormulaText(TFormulaRec* rec) override;
  std::string DisplayText(TFormulaRec* rec, bool formatted) override {
    return engine_.GetDisplayText(rec, formatted);
  }
  // TextReadsAsNumber is the answer for a formula without a result to go by, such as one that
  // failed or was not computed.
  bool ShowsNumber(TFormulaRec* rec, bool textReadsAsNumber) override;
  TFormulaRec* CopyFormula(TFormulaRec* rec, TDataSave& target, Integer col, Integer row) override;
  void Suspend() override { engine_.Suspend(true); }
  void Resume() override { engine_.Suspend(false); }
  void RecalculateAll() override { engine_.RecalculateAll(); }
  Integer RecordCount() const override { return engine_.RecordCount(); }
  bool IsReadingFile() const override { return engine_.GetQuiet(); }
  void Clear() override { engine_.Clear(); }
  void SheetDeleted(Integer index) override { engine_.SheetDeleted(index); }
  void CellsDeleted(TKxBook& sheet, const TRect& rect, TShiftKind kind) override;
  void CellsInserted(TKxBook& sheet, const TRect& rect, TShiftKind kind) override;

  // IFormulaHost
  Integer SheetCount() override;
  UTF8String SheetName(Integer index) override;
  TFormulaCell ReadCell(Integer sheet, Integer col, Integer row) override;
  void UsedExtent(Integer sheet, Integer& cols, Integer& rows) override;
  void WriteFormulaText(Integer sheet, Integer col, Integer row, const UTF8String& text) override;
  void ReplaceWithText(Integer sheet, Integer col, Integer row, const UTF8String& text) override;
  bool ShowFormulas() override { return book_.ShowFormulasDefault(); }
  const TRegionalSettings& Settings() override { return book_.Settings(); }
  UTF8String FormatNumber(Integer sheet, Integer col, Integer row, double value) override;
  UTF8String FormatText(Integer sheet, Integer col, Integer row, const UTF8String& text) override;
  void ShowMessage(const std::string& text) override;

 private:
  // Null when Sheet is below 0 or past the last page, so callers must test it.
  TDataSave* StorageOf(Integer sheet);

  // Must stay before engine_: members are built in the order declared, and the engine is given
  // this object as its host, whose methods use book_.
  TKxCustomBook& book_;
  TForSta engine_;
};

}  // namespace kx
