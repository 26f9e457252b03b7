/*
 * Connects a book's cells with the formula engine. Compiling reads a cell's text, hands it to the
 * engine and writes the record it gives back into the cell; in the other direction the engine
 * reads and rewrites cells by sheet index, column and row, which StorageOf turns into a page's
 * storage. Record pointers from outside are tested with HasRecord before their text, result,
 * tokens or copy is taken, so one the engine does not hold gives an empty answer. References are
 * shifted here for whole columns and rows.
 */
#include "workbook/BookFormulas.h"

namespace kx {

TBookFormulaEngine::TBookFormulaEngine(TKxCustomBook* book) : book_(book), engine_(this) {
  engine_.SetR1C1(book->R1C1());
}

TBookFormulaEngine::~TBookFormulaEngine() = default;

// The book owns the engine; the pointer returned is a plain view of it and dies when the book gets
// another engine.
TBookFormulaEngine* TBookFormulaEngine::Install(TKxCustomBook& book) {
  auto engine = std::make_unique<TBookFormulaEngine>(&book);
  TBookFormulaEngine* result = engine.get();
  book.SetFormulaEngine(std::move(engine));
  return result;
}

TDataSave* TBookFormulaEngine::StorageOf(Integer sheet) const {
  TKxBook* page = book_->GetPage(sheet);
  return page ? &page->Storage() : nullptr;
}

void TBookFormulaEngine::CompileCell(TDataSave& storage, Integer col, Integer row) {
  TCellRec rec;
  storage.GetCell(col, row, rec);
  AnsiString written;
  // The reference style is handed over before each compile, since the book's R1C1 setting may have
  // changed since the constructor passed it on.
  engine_.SetR1C1(book_->R1C1());
  TFormulaRec* f = engine_.SetCellFormula(storage.SheetIndex(), col, row, rec.Text, written);
  if (f) {
    rec.Kind = ckFormula;
    rec.Value = TCellValue::Formula(f);
    rec.Text = written;
  } else {
    // A text that does not compile stays in the cell as typed, "=" included, but as plain text
    // without a formula record.
    rec.Kind = ckText;
    rec.Value = TCellValue();
  }
  storage.PutCell(col, row, rec);
}

void TBookFormulaEngine::ReleaseFormula(TFormulaRec* rec) {
  if (rec) engine_.RemoveRecord(rec);
}

std::string TBookFormulaEngine::FormulaText(TFormulaRec* rec) {
  if (!engine_.HasRecord(rec)) return std::string();
  AnsiString text = engine_.FormulaText(rec);
  if (!text.empty() && text[0] == '=') text.erase(0, 1);
  return text;
}

TFormulaRec* TBookFormulaEngine::CopyFormula(TFormulaRec* rec, TDataSave& target, Integer col,
                                             Integer row) {
  if (!engine_.HasRecord(rec)) return nullptr;
  TFormulaRec* copy = engine_.CloneRecord(rec);
  // The clone still carries the source cell's position; it is moved to the target cell here, so
  // that the copy belongs to the cell that will hold it.
  copy->Sheet = target.SheetIndex();
  copy->Col = col;
  copy->Row = row;
  return copy;
}

void TBookFormulaEngine::RecalculateAll() { engine_.RecalculateAll(); }

void TBookFormulaEngine::CellsDeleted(TKxBook& sheet, const TRect& rect, TShiftKind kind) {
  if (kind != skColumns && kind != skRows) return;
  engine_.ShiftReferences(book_->IndexOfPage(&sheet), rect, kind == skColumns, true);
}

void TBookFormulaEngine::CellsInserted(TKxBook& sheet, const TRect& rect, TShiftKind kind) {
  if (kind != skColumns && kind != skRows) return;
  engine_.ShiftReferences(book_->IndexOfPage(&sheet), rect, kind == skColumns, false);
}

TFormulaValue TBookFormulaEngine::Result(TFormulaRec* rec) {
  if (!engine_.HasRecord(rec)) return TFormulaValue();
  // Calculates on demand: a record that already has a result, or has failed, is not calculated
  // again here. An exception ends in this method; State goes back to 0 and the caller gets
  // whatever ResultValue makes of the record as it stands.
  if (!rec->HasResult && !rec->Failed) {
    try {
      engine_.CalculateRecord(rec);
    } catch (const Exception&) {
      rec->State = 0;
    }
  }
  return TForSta::ResultValue(rec);
}

TTokenBlock TBookFormulaEngine::FileTokens(TFormulaRec* rec) {
  if (!engine_.HasRecord(rec) || rec->Failed) return TTokenBlock();
  try {
    return engine_.ToFileTokens(rec);
  } catch (const Exception&) {
    return TTokenBlock();
  }
}

Integer TBookFormulaEngine::SheetCount() { return book_->PageCount(); }

AnsiString TBookFormulaEngine::SheetName(Integer index) {
  TKxBook* page = book_->GetPage(index);
  return page ? page->Name() : AnsiString();
}

TFormulaCell TBookFormulaEngine::ReadCell(Integer sheet, Integer col, Integer row) {
  TFormulaCell cell;
  TDataSave* storage = StorageOf(sheet);
  if (!storage || col < 0 || row < 0) return cell;
  TCellRec rec;
  storage->GetCell(col, row, rec);
  cell.Text = rec.Text;
  // A formula cell hands over its record and leaves Value unset. A number cell gives its stored
  // number, and the other cells, a formula cell without a record too, are classified from their
  // text under the book's regional settings.
  if (rec.Kind == ckFormula && rec.Value.AsFormula()) {
    cell.Formula = rec.Value.AsFormula();
  } else if (rec.Kind == ckNumber) {
    cell.Value = TFormulaValue::Num(rec.Value.AsNumber());
  } else {
    cell.Value = ClassifyCellText(rec.Text, book_->Settings());
  }
  return cell;
}

void TBookFormulaEngine::WriteFormulaText(Integer sheet, Integer col, Integer row,
                                          const AnsiString& text) {
  TDataSave* storage = StorageOf(sheet);
  if (!storage) return;
  TCellRec rec;
  storage->GetCell(col, row, rec);
  // Kind and value stay as they are, so the cell keeps its formula record while its text changes.
  rec.Text = text;
  storage->PutCell(col, row, rec);
}

void TBookFormulaEngine::ReplaceWithText(Integer sheet, Integer col, Integer row,
                                         const AnsiString& text) {
  TDataSave* storage = StorageOf(sheet);
  if (!storage) return;
  TCellRec rec;
  storage->GetCell(col, row, rec);
  rec.Kind = ckText;
  rec.Value = TCellValue();
  rec.Text = text;
  storage->PutCell(col, row, rec);
}

void TBookFormulaEngine::ShowMessage(const std::string& text) {
  if (OnMessage) OnMessage(text);
}

}  // namespace kx
