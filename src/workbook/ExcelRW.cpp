/*
 * Lets a caller read or build a workbook cell by cell and load or save it as a whole. The first
 * write puts off recalculation of the book; reading a text, kind, format code or number, opening a
 * file or saving ends that, so runs of writes followed by runs of reads cost least. Cell accessors
 * work on the book's active page, while pending sizes, the print area and merged ranges go by
 * currentSheet_; SetActiveSheet sets both together. A sheet has to come from AddSheet or a load
 * before cells can be used.
 */
#include "workbook/ExcelRW.h"

#include <algorithm>

#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {

namespace {

// The text the import takes of a cell: what the sheet shows, a number in its format
// ("000042", "12,800.00元", "12.35%", "2026-01-15") and a text under a text section
// ("张三 先生"), except that a formula comes as its formula text. A General cell, most of a
// sheet, takes the short path: its edit text, the record read in place.
UTF8String ImportText(const TDataSave& storage, const TCellRec& rec) {
  const Word format = rec.Style ? rec.Style->FormatId : 0;
  const bool text = rec.Kind == ckText || rec.Kind == ckString;
  // A formula fails this test under any format, so it comes by CellText; a text under a format
  // without a text section does too, as that format would not change what it shows.
  if (format == fmtGeneral || !(rec.Kind == ckNumber || (text && HasTextSection(format))))
    return storage.CellText(rec);
  // ShownText needs both variables to write to; the import uses neither result.
  Integer colour = -1;
  bool number = false;
  return storage.ShownText(rec, colour, number);
}

}  // namespace

// --- TExcelRW -------------------------------------------------------------------------------------

TExcelRW::TExcelRW(const TRegionalSettings& settings, const ITextMeasurer* measurer) {
  book_ = TBook::Create(settings, measurer);
  TBookFormulas::Install(*book_);
  cell_ = std::make_unique<TCellObject>(this);
  // The book starts without pages, so the accessors throw or return 0 until a sheet is added or
  // read. The list of merged ranges lives outside the facade, and creating a facade empties it.
  book_->ClearPages();
  ReadMergedRanges().clear();
}

TExcelRW::~TExcelRW() = default;

// The flag pairs one BeginUpdate with one EndUpdate however many writes come between, so every
// writer can call this without counting.
void TExcelRW::HoldUpdate() {
  if (updateHeld_) return;
  book_->BeginUpdate();
  updateHeld_ = true;
}

void TExcelRW::ReleaseUpdate() {
  if (!updateHeld_) return;
  // Cleared before EndUpdate, so that a call arriving while the book recalculates returns at once
  // instead of ending the update twice.
  updateHeld_ = false;
  book_->EndUpdate();
}

// Without a handler the message is dropped; for a failed load or save the reason still stays in
// lastError_.
void TExcelRW::Message(const std::string& text) const {
  if (OnMessage) OnMessage(text);
}

void TExcelRW::OpenFile(const std::string& fileName) {
  Open([&](const TBookMessage& message, std::string* reason) {
    LoadBookFromFile(*book_, fileName, message, reason);
  }, fileName);
}

void TExcelRW::OpenStream(TStream& stream) {
  Open([&](const TBookMessage& message, std::string* reason) {
    LoadBookFromStream(*book_, stream, message, reason);
  }, std::string());
}

// Shared by OpenFile and OpenStream, which differ only in the loader they pass. An Exception ends
// here as text in lastError_ and a message, so callers have to look at LastError(). The loader
// also gets lastError_ itself and can give a reason without throwing. The handlers for particular
// errors stand before the one for Exception, because the first that matches is taken.
void TExcelRW::Open(const std::function<void(const TBookMessage&, std::string*)>& load,
                    const std::string& name) {
  ReleaseUpdate();
  lastError_.clear();
  try {
    load([this](const std::string& m) { Message(m); }, &lastError_);
  } catch (const EXlsTooLarge& e) {
    // A sound book that its reader's ReadSizeCheck stopped.
    lastError_ = (name.empty() ? std::string("The workbook") : "\"" + name + "\"") + ": " + e.what();
    Message("invalid file");
    return;
  } catch (const EXlsProtectedError&) {
    // Encrypted records: the book is sound, only not readable without its password.
    lastError_ = (name.empty() ? std::string("The workbook") : "\"" + name + "\"") +
                 " is protected by a password and cannot be read";
    Message("invalid file");
    return;
  } catch (const Exception& e) {
    lastError_ = (name.empty() ? std::string("The workbook") : "\"" + name + "\"") +
                 " is a damaged workbook: " + e.what();
    Message("invalid file");
    return;
  }
  // Reached only when the loader did not throw; it points currentSheet_ and the header pointers at
  // the pages just read.
  SetActiveSheet(0);
}

// Names are compared byte for byte. A clash is reported by message and false, and the active sheet
// stays as it was; on success the new sheet becomes the active one, so sizes and cells set next
// belong to it.
bool TExcelRW::AddSheet(const UTF8String& name) {
  for (Integer i = 0; i < book_->PageCount(); ++i)
    if (book_->GetPage(i)->Name() == name) {
      Message("A sheet named " + name + " already exists");
      return false;
    }
  book_->AddPage(name);
  SetActiveSheet(book_->PageCount() - 1);
  TKxBook* sheet = book_->ActivePage();
  colHeader_ = &sheet->ColHeader();
  rowHeader_ = &sheet->RowHeader();
  return true;
}

// Keeps one entry for each sheet and index: setting column 3 to 80 and later to 120 leaves a
// single entry of 120.
void TExcelRW::Record(std::vector<TPendingSize>& list, Integer index, Word size) {
  for (TPendingSize& p : list)
    if (p.Sheet == currentSheet_ && p.Index == index) {
      p.Size = size;
      return;
    }
  list.push_back({currentSheet_, index, size});
}

void TExcelRW::SetColWidths(Integer first, Integer last, Word width) {
  // There is no header until a sheet has become active, and sizes set before that are ignored. The
  // range includes last, and one with last below first does nothing.
  if (!colHeader_) return;
  for (Integer c = first; c <= last; ++c) {
    colHeader_->SetSize(c, width);
    Record(colWidths_, c, width);
  }
}

void TExcelRW::SetRowHeights(Integer first, Integer last, Word height) {
  if (!rowHeader_) return;
  for (Integer r = first; r <= last; ++r) {
    rowHeader_->SetSize(r, height);
    Record(rowHeights_, r, height);
  }
}

// Writes the recorded sizes to their sheets once more, just before a save. The first pass takes
// the columns and the second the rows. An entry whose sheet no longer exists is skipped, and the
// lists are kept, so a later save applies them again.
void TExcelRW::ApplyPendingSizes() {
  for (int kind = 0; kind < 2; ++kind)
    for (const TPendingSize& p : kind == 0 ? colWidths_ : rowHeights_) {
      TKxBook* sheet = book_->GetPage(p.Sheet);
      if (!sheet) continue;
      if (book_->ActivePageIndex() != p.Sheet) book_->SetActivePage(p.Sheet);
      (kind == 0 ? sheet->ColHeader() : sheet->RowHeader()).SetSize(p.Index, p.Size);
    }
}

void TExcelRW::SaveToFile(const std::string& fileName) {
  ReleaseUpdate();
  ApplyPendingSizes();
  TXlsSaveReport report;
  lastError_.clear();
  // Emptied before the attempt, so a failed save does not show the cut cells of an earlier one.
  cutCells_.clear();
  try {
    SaveBookToFile(*book_, fileName, [this](const std::string& m) { Message(m); }, &report);
  } catch (...) {
    // Unlike a failed load, a failed save reaches the caller as an exception; the reason is copied
    // first because the report is gone once the exception leaves.
    lastError_ = report.Failure;
    throw;
  }
  cutCells_ = std::move(report.CutCells);
}

Integer TExcelRW::GetSheetCount() const { return book_->PageCount(); }

void TExcelRW::SetActiveSheet(Integer index) {
  currentSheet_ = index;
  book_->SetActivePage(index);
  // Sizes set from now on are the active sheet's.
  if (TKxBook* sheet = book_->GetPage(index)) {
    colHeader_ = &sheet->ColHeader();
    rowHeader_ = &sheet->RowHeader();
  }
}

Integer TExcelRW::GetColCount(Integer sheetIndex) const {
  TKxBook* sheet = book_->GetPage(sheetIndex);
  // A sheet with 300 used columns counts as 256 here; an index without a sheet gives 0.
  return sheet ? std::min<Integer>(sheet->UsedColCount(), 256) : 0;
}

Integer TExcelRW::GetRowCount(Integer sheetIndex) const {
  TKxBook* sheet = book_->GetPage(sheetIndex);
  return sheet ? sheet->UsedRowCount() : 0;
}

void TExcelRW::SetPrintArea(const TRect& area) {
  if (TKxBook* sheet = book_->GetPage(currentSheet_)) sheet->PrintArea = area;
}

// The same object is returned each time and only moved to the new position. A reference kept from
// GetCell(0, 0) therefore works on column 2, row 5 after GetCell(2, 5), so finish with one cell
// before asking for the next. The font accessor has its own position and has to move along.
TCellObject& TExcelRW::GetCell(Integer col, Integer row) {
  if (cell_->Col != col || cell_->Row != row) {
    cell_->Col = col;
    cell_->Row = row;
    cell_->Font().Col = col;
    cell_->Font().Row = row;
  }
  return *cell_;
}

Integer TExcelRW::GetColWidth(Integer col) const {
  TKxBook* sheet = book_->ActivePage();
  // A header size of 80 is given as 90, while GetRowHeight returns the header's size unchanged.
  return sheet ? sheet->ColHeader().GetSize(col) + 10 : 0;
}

Integer TExcelRW::GetRowHeight(Integer row) const {
  TKxBook* sheet = book_->ActivePage();
  return sheet ? sheet->RowHeader().GetSize(row) : 0;
}

Word TExcelRW::ColorToPaletteIndex(TColor color) const {
  const Cardinal rgb = Cardinal(ColorToRGB(color));
  const TKxPalette& palette = book_->Palette();
  // The first entry of that colour; else the nearest one, so that a colour the palette lacks
  // (a light shade, a colour a pixel off) keeps its hue rather than turning black.
  Word nearest = 0;
  // Below zero means that no entry has been measured yet, so the first one is taken whatever its
  // distance.
  long best = -1;
  for (Word i = 0; i < palette.size(); ++i) {
    const Cardinal entry = palette[i] & 0x00FFFFFF;
    if (entry == rgb) return i;
    // For 0xFAFAFA against an entry 0xFFFFFF each channel differs by 5, which makes 25 + 25 + 25 =
    // 75. On equal distances the lower index stays, since only a smaller one replaces it.
    long distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const long d = long((entry >> shift) & 0xFF) - long((rgb >> shift) & 0xFF);
      distance += d * d;
    }
    if (best < 0 || distance < best) best = distance, nearest = i;
  }
  return nearest;
}

TColor TExcelRW::PaletteIndexToColor(Word index) const {
  if (Byte(index) >= 56 || index >= 56) return 0;
  return TColor(book_->Palette()[index] & 0x00FFFFFF);
}

// --- TCellObject ----------------------------------------------------------------------------------

TCellObject::TCellObject(TExcelRW* rw) : rw_(rw), font_(std::make_unique<TKxCellFont>(this, rw)) {}

// Makes a new cell object on each call, owned by the caller. It holds the update even when the
// caller only reads, as the alignment and border getters do.
std::unique_ptr<TKxDYGObj> TCellObject::Cell() {
  rw_->HoldUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  return sheet->GetCellObject(Col, Row);
}

UTF8String TCellObject::GetText() {
  rw_->ReleaseUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  const TDataSave& storage = sheet->Storage();
  return ImportText(storage, storage.CellAt(Col, Row));
}

void TCellObject::SetText(const UTF8String& text) {
  auto cell = Cell();
  // A text is stored as typed (text format), unless it is a formula.
  if (cell->Style().GetFormat() != 34 && (text.empty() || text[0] != '='))
    cell->Style().SetFormat(34);
  cell->SetText(text);
}

// Tries the readings in a fixed order: formula, number, text under a format that shows texts, then
// plain text. Each step returns once it has stored the cell, so a later one sees only what the
// earlier ones turned down.
void TCellObject::SetShownText(const UTF8String& text, const std::string& code, const double* kept) {
  const Word id = FormatIdOfCode(code);
  // A text beginning with "=" is a formula but under the text format, as a sheet takes it typed.
  if (!text.empty() && text[0] == '=' && id != fmtText) {
    SetText(text);
    // Set after SetText, which leaves the format of a formula cell alone.
    if (id != fmtGeneral) Cell()->Style().SetFormatId(id);
    return;
  }
  TDataSave& storage = rw_->book_->ActivePage()->Storage();
  double value = 0;
  // Under a code of texts alone ("@"), only the number the cell held is a number.
  if ((id != fmtGeneral || kept) && (!IsTextFormat(id) || kept) &&
      ShownNumber(text, id, kept, rw_->book_->Settings(), value)) {
    // The value goes straight into the storage, past the cell object, so this call is also what
    // holds the update for the write.
    Cell()->Style().SetFormatId(id);
    storage.SetCellNumber(Col, Row, value);
    return;
  }
  // A text of a sheet under a code that shows texts (the text format too): the text it showed
  // so, a text whatever it spells, also an empty one or one of blanks.
  std::string held;
  if ((IsTextFormat(id) || HasTextSection(id)) && ShownTextOfFormat(text, id, held)) {
    Cell()->Style().SetFormatId(id);
    storage.SetCellValueText(Col, Row, ckString, held);
    return;
  }
  // The cast makes the bytes of a UTF-8 character such as "张" count as above a blank even where
  // char is signed. An empty text finds no such byte, and the cell is left untouched.
  if (std::any_of(text.begin(), text.end(), [](char c) { return Byte(c) > ' '; })) SetText(text);
}

UTF8String TCellObject::GetTypedValue() {
  rw_->ReleaseUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  const TCellRec& rec = sheet->Storage().CellAt(Col, Row);
  // The apostrophe keeps the two kinds apart: the text TRUE comes back as "'TRUE", the truth value
  // as "TRUE".
  if (rec.Kind == ckString) return "'" + rec.Text;
  if (rec.Kind == ckText && (rec.Text == "TRUE" || rec.Text == "FALSE")) return rec.Text;
  return UTF8String();
}

void TCellObject::SetTypedValue(const UTF8String& typed, const std::string& code) {
  if (typed.empty()) return;
  Cell()->Style().SetFormatId(FormatIdOfCode(code));
  TDataSave& storage = rw_->book_->ActivePage()->Storage();
  if (typed[0] == '\'')
    storage.SetCellValueText(Col, Row, ckString, typed.substr(1));
  else
    storage.SetCellText(Col, Row, false, false, typed);
}

TCellKind TCellObject::GetKind() {
  rw_->ReleaseUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  return sheet->Storage().CellAt(Col, Row).Kind;
}

std::string TCellObject::GetFormatCode() {
  rw_->ReleaseUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  const TCellRec& rec = sheet->Storage().CellAt(Col, Row);
  return FormatCodeOfId(rec.Style ? rec.Style->FormatId : fmtGeneral);
}

// When the result is false, value is left as the caller had it.
bool TCellObject::GetNumber(double& value) {
  rw_->ReleaseUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  const TCellRec& rec = sheet->Storage().CellAt(Col, Row);
  if (rec.Kind == ckNumber) {
    value = rec.Value.AsNumber();
    return true;
  }
  if (rec.Kind != ckFormula) return false;
  // A formula's number result.
  const TFormulaRec* f = rec.Value.AsFormula();
  // A formula not yet computed, or one whose result is not a number, counts as having none.
  if (!f || !f->HasResult || f->Result.Kind != TFormulaValue::fvNumber) return false;
  value = f->Result.Number;
  return true;
}

Byte TCellObject::GetHorzAlign() { return Cell()->Style().GetHorzTextAlign(); }
void TCellObject::SetHorzAlign(Byte align) { Cell()->Style().SetHorzTextAlign(align); }
Byte TCellObject::GetVertAlign() { return Cell()->Style().GetVertTextAlign(); }
void TCellObject::SetVertAlign(Byte align) { Cell()->Style().SetVertTextAlign(align); }
Byte TCellObject::GetLeftBorderStyle() { return Cell()->Style().Borders().Left().GetStyle(); }

void TCellObject::SetBorderStyle(Integer index, Byte style) {
  Cell()->Style().Borders().Edge(index).SetStyle(style);
}

void TCellObject::SetFillColor(TColor color) {
  auto cell = Cell();
  // Black (palette entry 0), and any colour the palette does not hold, is stored as white.
  cell->Style().Brush().SetBC(rw_->ColorToPaletteIndex(color));
  // ColorToPaletteIndex gives the nearest entry for a colour the palette lacks, so such a colour
  // becomes entry 1 only when the nearest is entry 0, as for one close to black.
  if (cell->Style().Brush().GetBC() == 0) cell->Style().Brush().SetBC(1);
}

void TCellObject::SetWordBreak(bool on) { Cell()->Style().SetWordBreak(on); }

void TCellObject::MergeTo(Integer lastCol, Integer lastRow) {
  rw_->HoldUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  // Without a sheet, or in a read-only book, the merge is skipped silently, where the other cell
  // accessors throw for a missing sheet.
  if (!sheet || rw_->book_->ReadOnly()) return;
  sheet->MergeCells(TRect{Col, Row, lastCol, lastRow}, true);
}

TCellLook TCellObject::GetLook(const TCellLook* previous) {
  rw_->ReleaseUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  const TDataSave& storage = sheet->Storage();
  // The text first: the cell object made below may store a record in the cell's place.
  const TCellRec& rec = storage.CellAt(Col, Row);
  UTF8String text = ImportText(storage, rec);
  // Taken while rec is still valid, and kept as the key of the look, so the next cell is compared
  // with the record as the storage held it.
  const TStyleRec* styleRecord = rec.Style;
  TCellLook look;
  // Two cells without a style record match as well, both being null. A look that was never filled
  // has a null Sheet and so matches no cell.
  if (previous && previous->Sheet == sheet && previous->StyleRecord == styleRecord) {
    look = *previous;
  } else {
    auto cell = sheet->GetCellObject(Col, Row);
    TKxCellStyle& style = cell->Style();
    look.HorzAlign = style.GetHorzTextAlign();
    look.VertAlign = style.GetVertTextAlign();
    look.LeftBorderStyle = style.Borders().Left().GetStyle();
    TKxFont& font = style.Font();
    look.FontName = font.GetName();
    look.FontSize = font.GetSize();
    look.Charset = font.GetCharset();
    look.FontColor = rw_->PaletteIndexToColor(font.GetFontColor());
    look.FontStyle = font.GetStyle();
    look.Sheet = sheet;
    look.StyleRecord = styleRecord;
  }
  // Replaces the text that came along when the previous look was copied.
  look.Text = std::move(text);
  return look;
}

// Only the top left cell of a merged range finds it: with columns 1 to 3 merged, column 1 of the
// first row gives 3, while column 2 gives 2, its own index. A cell outside any range also gives
// its own column.
Integer TCellObject::GetMergeLastCol() {
  Integer result = Col;
  for (const TReadMergedRange& m : ReadMergedRanges())
    if (m.Sheet == rw_->currentSheet_ && m.FirstCol == Col && m.FirstRow == Row) result = m.LastCol;
  return result;
}

Integer TCellObject::GetMergeLastRow() {
  Integer result = Row;
  for (const TReadMergedRange& m : ReadMergedRanges())
    if (m.Sheet == rw_->currentSheet_ && m.FirstCol == Col && m.FirstRow == Row) result = m.LastRow;
  return result;
}

// --- TKxCellFont ----------------------------------------------------------------------------------

template <class F>
auto TKxCellFont::WithFont(F f) {
  rw_->HoldUpdate();
  TKxBook* sheet = rw_->book_->ActivePage();
  if (!sheet) throw Exception("The workbook has no sheet");
  auto cell = sheet->GetCellObject(Col, Row);
  return f(cell->Style().Font());
}

AnsiString TKxCellFont::GetName() { return WithFont([](TKxFont& f) { return f.GetName(); }); }
void TKxCellFont::SetName(const AnsiString& name) {
  WithFont([&](TKxFont& f) { f.SetName(name); return 0; });
}
Integer TKxCellFont::GetSize() { return WithFont([](TKxFont& f) { return f.GetSize(); }); }
void TKxCellFont::SetSize(Integer size) {
  WithFont([&](TKxFont& f) { f.SetSize(size); return 0; });
}
Byte TKxCellFont::GetCharset() { return WithFont([](TKxFont& f) { return f.GetCharset(); }); }
void TKxCellFont::SetCharset(Byte charset) {
  WithFont([&](TKxFont& f) { f.SetCharset(charset); return 0; });
}
TColor TKxCellFont::GetColor() {
  Word index = WithFont([](TKxFont& f) { return f.GetFontColor(); });
  return rw_->PaletteIndexToColor(index);
}
void TKxCellFont::SetColor(TColor color) {
  // The font stores a palette index and not the colour, so GetColor may return the nearest palette
  // colour instead of the one set here.
  Word index = rw_->ColorToPaletteIndex(color);
  WithFont([&](TKxFont& f) { f.SetFontColor(index); return 0; });
}
bool TKxCellFont::GetStyleBit(Byte bit) {
  return WithFont([&](TKxFont& f) { return (f.GetStyle() & bit) != 0; });
}
void TKxCellFont::SetStyleBit(Byte bit, bool on) {
  WithFont([&](TKxFont& f) {
    Byte s = f.GetStyle();
    // Changes one bit and keeps the others: with s = 5 and bit = 4, switching off gives 1 and
    // switching on leaves 5.
    f.SetStyle(on ? Byte(s | bit) : Byte(s & ~bit));
    return 0;
  });
}

}  // namespace kx
