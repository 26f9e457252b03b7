/*
 * Links a book's sheets with the formula engine in both directions. A typed cell text is compiled
 * into a formula record, which is kept as the cell's value and can be read back as text, copied or
 * released. The engine in turn names a sheet by its page index, which StorageOf turns into the
 * sheet's storage; a sheet that is not there gives a blank cell, an extent of 0 or no write. Cells
 * are changed by reading a TCellRec, altering it and putting it back.
 */
#include "workbook/FormulaBook.h"

#include "workbook/NumberFormats.h"

namespace kx {

TBookFormulas::TBookFormulas(TKxCustomBook& book) : book_(book), engine_(this) {}

// The raw pointer is taken before the move, as the unique_ptr is empty afterwards. Ownership goes
// to the book, so the caller must not delete the result.
TBookFormulas* TBookFormulas::Install(TKxCustomBook& book) {
  auto engine = std::make_unique<TBookFormulas>(book);
  TBookFormulas* p = engine.get();
  book.SetFormulaEngine(std::move(engine));
  return p;
}

TDataSave* TBookFormulas::StorageOf(Integer sheet) {
  TKxBook* page = sheet >= 0 && sheet < book_.PageCount() ? book_.GetPage(sheet) : nullptr;
  return page ? &page->Storage() : nullptr;
}

// The reference style is set first, since the compiler reads the same text differently under it:
// R1C1 is a cell in R1C1 style and no cell in A1 style. A null record from the engine makes the
// cell a plain text and clears the old formula value.
void TBookFormulas::CompileCell(TDataSave& storage, Integer col, Integer row) {
  engine_.SetR1C1(book_.R1C1());
  TCellRec rec;
  storage.GetCell(col, row, rec);
  UTF8String written;
  TFormulaRec* f = engine_.SetCellFormula(storage.SheetIndex(), col, row, rec.Text, written);
  if (f) {
    rec.Text = written;
    rec.Kind = ckFormula;
    rec.Value = TCellValue::Formula(f);
  } else {
    rec.Kind = ckText;
    rec.Value = TCellValue();
  }
  storage.PutCell(col, row, rec);
}

void TBookFormulas::ReleaseFormula(TFormulaRec* rec) { engine_.RemoveRecord(rec); }

// The engine's text begins with "=", which is cut off here. The empty text of a formula that
// cannot be written has nothing to cut, and substr(1) would throw on it.
std::string TBookFormulas::FormulaText(TFormulaRec* rec) {
  engine_.SetR1C1(book_.R1C1());
  UTF8String s = engine_.FormulaText(rec);
  return s.empty() ? s : s.substr(1);
}

// The shift is target minus source: a formula of C3 copied to E4 is offset by 2 columns and 1 row.
// Offset and move are applied to the clone, not to rec.
TFormulaRec* TBookFormulas::CopyFormula(TFormulaRec* rec, TDataSave& target, Integer col, Integer row) {
  if (!rec) return nullptr;
  TFormulaRec* copy = engine_.CloneRecord(rec);
  engine_.OffsetRecord(copy, col - rec->Col, row - rec->Row);
  engine_.MoveRecord(copy, target.SheetIndex(), col, row);
  return copy;
}

void TBookFormulas::CellsDeleted(TKxBook& sheet, const TRect& rect, TShiftKind kind) {
  if (kind == skColumns || kind == skRows)
    engine_.ShiftReferences(book_.IndexOfPage(&sheet), rect, kind == skColumns, true);
}

void TBookFormulas::CellsInserted(TKxBook& sheet, const TRect& rect, TShiftKind kind) {
  if (kind == skColumns || kind == skRows)
    engine_.ShiftReferences(book_.IndexOfPage(&sheet), rect, kind == skColumns, false);
}

Integer TBookFormulas::SheetCount() { return book_.PageCount(); }

UTF8String TBookFormulas::SheetName(Integer index) {
  TDataSave* s = StorageOf(index);
  return s ? s->Name() : UTF8String();
}

TFormulaCell TBookFormulas::ReadCell(Integer sheet, Integer col, Integer row) {
  TFormulaCell cell;
  TDataSave* s = StorageOf(sheet);
  if (!s) return cell;
  TCellRec rec;
  s->GetCell(col, row, rec);
  cell.Text = rec.Text;
  switch (rec.Kind) {
    case ckFormula:
      cell.Formula = rec.Value.AsFormula();
      break;
    case ckNumber:
      cell.Value = TFormulaValue::Num(rec.Value.AsNumber());
      break;
    case ckString:
      // A file's text cell, "" too (a shared string "" is a cell that is not blank).
      cell.Value = TFormulaValue::Str(rec.Text);
      break;
    case ckError: {
      const Byte code = ErrorCodeOfText(rec.Text);
      // An error cell whose text names no known error still counts as an error, #VALUE!, so that
      // formulas do not take it for a text.
      cell.Value = TFormulaValue::Err(code ? code : Byte(feValue));
      break;
    }
    default: {
      // A typed text: what it is to the file too (TypedCellKind), so that what the formulas
      // compute is what the file's cells give.
      TTextNumber number;
      switch (TypedCellKind(rec.Text, rec.Style ? rec.Style->FormatId : fmtGeneral, book_.Settings(), number)) {
        case TTypedKind::Number: cell.Value = TFormulaValue::Num(number.Value); break;
        case TTypedKind::Truth: cell.Value = TFormulaValue::Boolean(rec.Text == "TRUE"); break;
        case TTypedKind::Error: cell.Value = TFormulaValue::Err(ErrorCodeOfText(rec.Text)); break;
        default: cell.Value = rec.Text.empty() ? TFormulaValue() : TFormulaValue::Str(rec.Text); break;
      }
      break;
    }
  }
  return cell;
}

void TBookFormulas::UsedExtent(Integer sheet, Integer& cols, Integer& rows) {
  TDataSave* s = StorageOf(sheet);
  cols = s ? s->UsedColumns() : 0;
  rows = s ? s->UsedRows() : 0;
}

void TBookFormulas::WriteFormulaText(Integer sheet, Integer col, Integer row, const UTF8String& text) {
  TDataSave* s = StorageOf(sheet);
  if (!s) return;
  TCellRec rec;
  s->GetCell(col, row, rec);
  rec.Text = text;
  s->PutCell(col, row, rec);
}

// The kind follows the text: an error's text makes an error cell, which ReadCell then gives to
// other formulas as an error and not as a text.
void TBookFormulas::ReplaceWithText(Integer sheet, Integer col, Integer row, const UTF8String& text) {
  TDataSave* s = StorageOf(sheet);
  if (!s) return;
  TCellRec rec;
  s->GetCell(col, row, rec);
  rec.Text = text;
  rec.Kind = ErrorCodeOfText(text) ? ckError : ckText;
  rec.Value = TCellValue();
  s->PutCell(col, row, rec);
}

UTF8String TBookFormulas::FormatNumber(Integer sheet, Integer col, Integer row, double value) {
  TDataSave* s = StorageOf(sheet);
  if (!s) return DecimalText(value, book_.Settings());
  TCellRec rec;
  s->GetCell(col, row, rec);
  Integer color = -1;
  return TYYs::FormatValue(rec.Style ? rec.Style->FormatId : 0, book_.GeneralDigits(), color, value,
                           book_.Settings());
}

// HasRecord comes first, so that the fields of a record the engine does not hold are not read.
bool TBookFormulas::ShowsNumber(TFormulaRec* rec, bool textReadsAsNumber) {
  // A formula that does not compute shows its cell's text; shown formulas are texts.
  if (!engine_.HasRecord(rec) || rec->Failed || !rec->HasResult) return textReadsAsNumber;
  return !ShowFormulas() && rec->Result.Kind == TFormulaValue::fvNumber;
}

UTF8String TBookFormulas::FormatText(Integer sheet, Integer col, Integer row, const UTF8String& text) {
  TDataSave* s = StorageOf(sheet);
  if (!s) return text;
  const TCellRec& rec = s->CellAt(col, row);
  return rec.Style ? TextUnderFormat(rec.Style->FormatId, text) : text;
}

void TBookFormulas::ShowMessage(const std::string& text) {
  if (book_.Events.OnRefusal) book_.Events.OnRefusal(text);
}

}  // namespace kx
