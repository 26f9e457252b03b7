#include "workbook/XlsReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/MetafileBytes.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Surrogates.h"
#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"
#include "workbook/XlsWriter.h"

namespace kx {

std::vector<TReadMergedRange>& ReadMergedRanges() {
  static std::vector<TReadMergedRange> ranges;
  return ranges;
}

namespace {

[[noreturn]] void Damaged(const char* what) {
  throw EXlsReadError(std::string("The workbook is damaged: ") + what);
}

// Largest range a shared or array formula is spread over, and largest merged range (a whole
// column).
constexpr Integer kMaxFormulaRange = 65536;
constexpr Integer kMaxRow = 65535;
constexpr Integer kMaxCol = 255;

double RkValue(Cardinal rk) {
  double v;
  if (rk & 2) {
    v = double(Integer(rk) >> 2);
  } else {
    UInt64 bits = UInt64(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  if (rk & 1) v /= 100;
  return v;
}

// A colour index of a file as a palette index: 8 to 63 are entries 0 to 55, 1 to 7 the first
// entries as well; 0 and the system colours are automatic.
Word PaletteIndexOfFile(Integer v) {
  if (v <= 0 || v >= 64) return ciAutomatic;
  if (v < 8) return Word(v);
  return Word(v - 8);
}

}  // namespace

// One record with its CONTINUE parts joined; PartEnds are the offsets in Data at which a part
// ends (the last is Data's size). Every read is checked against the data.
struct TKxExcelFileReader::TRecord {
  Word Id = 0;
  const Byte* Data = nullptr;
  size_t Size = 0;
  std::vector<Byte> Joined;
  std::vector<size_t> PartEnds;
  size_t Start = 0;  // stream offset of the record

  void Need(size_t at, size_t n) const {
    if (at > Size || n > Size - at) Damaged("a record is shorter than its content");
  }
  Byte U8(size_t at) const { Need(at, 1); return Data[at]; }
  Word U16(size_t at) const { Need(at, 2); return Word(Data[at] | Data[at + 1] << 8); }
  Cardinal U32(size_t at) const { return Cardinal(U16(at)) | Cardinal(U16(at + 2)) << 16; }
  double F64(size_t at) const {
    Need(at, 8);
    double v;
    std::memcpy(&v, Data + at, 8);
    return v;
  }
  // The first part end at or after At.
  size_t PartEnd(size_t at) const {
    auto it = std::lower_bound(PartEnds.begin(), PartEnds.end(), at);
    return it == PartEnds.end() ? Size : *it;
  }
  // A BIFF8 string with Count characters whose flags byte stands at Pos; Pos moves past it.
  // (Count counts UTF-16 units: a half of a surrogate pair alone comes back as "#".)
  // Characters continued in a CONTINUE record go on after a new flags byte. Extended data is
  // present only in the shared string table. An empty string at the record's end may lack its
  // flags byte.
  WideString String(size_t& pos, size_t count, bool sst) const {
    if (count == 0 && pos >= Size) return WideString();
    Byte flags = U8(pos++);
    size_t runs = 0, ext = 0;
    if (flags & 8) { runs = U16(pos); pos += 2; }
    if (sst && (flags & 4)) { ext = U32(pos); pos += 4; }
    WideString out;
    out.reserve(std::min<size_t>(count, Size));
    bool wide = flags & 1;
    size_t end = PartEnd(pos);
    while (out.size() < count) {
      if (pos >= end) {
        if (pos >= Size) Damaged("a string reaches beyond its record");
        wide = U8(pos++) != 0;
        end = PartEnd(pos);
        continue;
      }
      if (wide) {
        // A lone byte at a part's end (writers that leave one there) is skipped: the
        // characters go on in the next part, after its flags byte.
        if (end - pos < 2) {
          if (end >= Size) Damaged("a string character is cut");
          pos = end;
          continue;
        }
        out.push_back(WideChar(Data[pos] | Data[pos + 1] << 8));
        pos += 2;
      } else {
        out.push_back(WideChar(Data[pos]));  // 8-bit characters are Latin-1
        pos += 1;
      }
    }
    size_t skip = runs * 4 + ext;
    Need(pos, skip);
    pos += skip;
    // A half of a surrogate pair alone is "#", as every reader of outside text makes it.
    ReplaceLoneSurrogates(out);
    return out;
  }
};

TKxExcelFileReader::TKxExcelFileReader(TKxCustomBook& book)
    : book_(book), pixelsPerInch_(book.Measurer().PixelsPerInch()) {
  formulaReader_ = std::make_unique<TgsReader>(this);
  formulaReader_->SetSettings(book.Settings());
}

TKxExcelFileReader::~TKxExcelFileReader() = default;

TKxBook* TKxExcelFileReader::Sheet() const {
  return currentPage_ >= 0 ? book_.GetPage(currentPage_) : nullptr;
}

Integer TKxExcelFileReader::PageOfSheetIndex(Integer index) const {
  if (index < 0 || index >= Integer(sheets_.size())) return -1;
  return sheets_[size_t(index)].Page;
}

Word TKxExcelFileReader::FormatOfXF(Integer xf) const {
  return xf >= 0 && xf < Integer(xfs_.size()) ? xfs_[size_t(xf)].FormatId : 0;
}

Integer TKxExcelFileReader::SheetNameCount() { return book_.PageCount(); }

UTF8String TKxExcelFileReader::SheetName(Integer index) {
  TKxBook* page = book_.GetPage(index);
  return page ? page->Name() : UTF8String();
}

const TKxExcelFileReader::TExternSheet* TKxExcelFileReader::ExternSheet(Integer externIndex) const {
  if (externIndex < 0 || externIndex >= Integer(externSheets_.size())) return nullptr;
  const TExternSheet& e = externSheets_[size_t(externIndex)];
  // A book that writes no SUPBOOK refers to its own sheets.
  const bool own = e.Book < 0 || e.Book >= Integer(supBooks_.size()) || supBooks_[size_t(e.Book)].Own;
  return own || supBooks_.empty() ? &e : nullptr;
}

Integer TKxExcelFileReader::ExternSheetToSheet(Integer externIndex) {
  const TExternSheet* e = ExternSheet(externIndex);
  return e ? PageOfSheetIndex(e->First) : -1;
}

Integer TKxExcelFileReader::ExternSheetLast(Integer externIndex) {
  const TExternSheet* e = ExternSheet(externIndex);
  if (!e || e->First < 0 || e->Last < e->First) return -1;
  // Every sheet of the range must be in the book, one after the other.
  for (Integer s = e->First; s <= e->Last; ++s)
    if (PageOfSheetIndex(s) < 0 || PageOfSheetIndex(s) != PageOfSheetIndex(e->First) + (s - e->First)) return -1;
  return PageOfSheetIndex(e->Last);
}

UTF8String TKxExcelFileReader::ExternBook(Integer externIndex, UTF8String& sheet) {
  sheet.clear();
  if (externIndex < 0 || externIndex >= Integer(externSheets_.size())) return UTF8String();
  const TExternSheet& e = externSheets_[size_t(externIndex)];
  if (e.Book < 0 || e.Book >= Integer(supBooks_.size()) || supBooks_[size_t(e.Book)].Own) return UTF8String();
  const TSupBook& b = supBooks_[size_t(e.Book)];
  if (e.First >= 0 && e.First < Integer(b.Sheets.size())) sheet = b.Sheets[size_t(e.First)];
  return b.Name.empty() ? UTF8String("?") : b.Name;
}

void TKxExcelFileReader::ReadSupBook(TRecord& r) {
  TSupBook b;
  try {
    const Word sheets = r.U16(0), kind = r.U16(2);
    // 0x0401 marks this workbook, 0x3A01 add-in functions; any other value is the length of the
    // other workbook's encoded path.
    if (kind != 0x0401 && kind != 0x3A01) {
      b.Own = false;
      size_t pos = 4;
      const UTF8String path = RecordString(r, pos, kind);
      // The path's parts are separated by control characters (volume, folder): the file name is
      // the last part.
      size_t start = 0;
      for (size_t i = 0; i < path.size(); ++i)
        if (Byte(path[i]) < 0x20 || path[i] == '/' || path[i] == '\\') start = i + 1;
      b.Name = path.substr(start);
      for (Word i = 0; i < sheets && pos < r.Size; ++i) {
        const size_t count = r.U16(pos);
        pos += 2;
        b.Sheets.push_back(RecordString(r, pos, count));
      }
    }
  } catch (const EXlsReadError&) {
    // A damaged entry still stands for another book: its references keep the file's results.
  }
  supBooks_.push_back(std::move(b));
}

bool TKxExcelFileReader::IsOwnWriteAccess(const TRecord& r) {
  // The user name: 16-bit length, flags (bit 0: 16-bit characters), the characters; a damaged
  // record is no mark.
  const size_t length = sizeof XlsOwnWriterName - 1;
  if (r.Size < 3 || r.U16(0) != length || (r.U8(2) & 1)) return false;
  return r.Size >= 3 + length && std::memcmp(r.Data + 3, XlsOwnWriterName, length) == 0;
}

UTF8String TKxExcelFileReader::NameAt(Integer index) {
  return index >= 0 && index < Integer(names_.size()) ? names_[size_t(index)] : UTF8String();
}

void TKxExcelFileReader::ReadRecords(const Byte* data, size_t size) {
  data_ = data;
  size_ = size;
  reach_.clear();
  size_t pos = 0;
  bool globalsSeen = false;
  size_t globalsAt = 0;
  // A substream (the globals or a sheet) that the stream ends in without its EOF was cut off.
  bool open = false;
  std::ptrdiff_t sheetsRead = 0;
  while (pos + 4 <= size) {
    TRecord r;
    r.Start = pos;
    r.Id = Word(data[pos] | data[pos + 1] << 8);
    size_t len = size_t(data[pos + 2] | data[pos + 3] << 8);
    pos += 4;
    if (len > size - pos) Damaged("a record reaches beyond the stream");
    r.Data = data + pos;
    r.Size = len;
    pos += len;
    // Following CONTINUE records are joined (without their headers).
    while (pos + 4 <= size && (data[pos] | data[pos + 1] << 8) == 0x3C && r.Id != 0x3C) {
      size_t clen = size_t(data[pos + 2] | data[pos + 3] << 8);
      if (clen > size - pos - 4) Damaged("a CONTINUE record reaches beyond the stream");
      if (r.Joined.empty()) r.Joined.assign(r.Data, r.Data + r.Size);
      r.PartEnds.push_back(r.Joined.size());
      r.Joined.insert(r.Joined.end(), data + pos + 4, data + pos + 4 + clen);
      pos += 4 + clen;
    }
    if (!r.Joined.empty()) {
      r.Data = r.Joined.data();
      r.Size = r.Joined.size();
    }
    r.PartEnds.push_back(r.Size);

    if (r.Id == 0x809) {
      open = true;
      if (!globalsSeen) {
        globalsSeen = true;
        globalsAt = r.Start;
        // BIFF5 and BIFF7 writers give versions 0x500 to 0x5FF (0x580 too); BIFF8 is 0x600.
        const Word version = r.U16(0);
        biff5_ = version >= 0x500 && version < 0x600;
        continue;
      }
      Integer page = -1;
      bool named = false;
      for (TSheetEntry& e : sheets_)
        if (e.Offset == r.Start) {
          named = e.Taken = true;
          page = e.Page;
        }
      // A worksheet's BOF that no BOUNDSHEET names (writers that get the offsets wrong) is the
      // first sheet in their order whose offset names no BOF and that no substream took.
      if (!named && r.Size >= 4 && r.U16(2) == 0x10)
        for (TSheetEntry& e : sheets_) {
          const bool bof = e.Offset > globalsAt && e.Offset <= size - 4 &&
                           (data[e.Offset] | data[e.Offset + 1] << 8) == 0x809;
          if (e.Taken || bof) continue;
          e.Taken = true;
          page = e.Page;
          break;
        }
      if (page >= 0) {
        currentPage_ = page;
        standardWidth_ = false;
        sharedUsers_.clear();
        sharedTokens_.clear();
        pendingString_ = false;
        continue;
      }
      // A substream that is not loaded (a chart inside a sheet, a chart or hidden sheet, a
      // macro sheet): skipped to its EOF; the sheet around it goes on.
      Integer depth = 1;
      while (depth > 0 && pos + 4 <= size) {
        Word id = Word(data[pos] | data[pos + 1] << 8);
        size_t l = size_t(data[pos + 2] | data[pos + 3] << 8);
        if (l > size - pos - 4) Damaged("a record reaches beyond the stream");
        pos += 4 + l;
        if (id == 0x809) ++depth;
        if (id == 0x0A) --depth;
      }
      if (depth > 0) Damaged("the stream ends inside a substream");
      // Its EOF closed it: a chart or hidden sheet may be the stream's last substream; a chart
      // inside a sheet leaves the sheet open.
      open = currentPage_ >= 0;
      continue;
    }
    if (r.Id == 0x0A) {
      open = false;
      const bool sheetEnded = currentPage_ >= 0;
      currentPage_ = -1;
      if (!sheetEnded && ownWriter_)
        for (const auto& [page, area] : printAreas_)
          if (TKxBook* sheet = book_.GetPage(page)) sheet->PrintArea = area;
      // The walk ends with the last loaded sheet: programs leave bytes of no record (an older
      // save's) in the stream after it.
      if (sheetEnded && ++sheetsRead >= std::count_if(sheets_.begin(), sheets_.end(),
                                                       [](const TSheetEntry& e) { return e.Page >= 0; }))
        return;
      continue;
    }
    Dispatch(r);
  }
  if (open || !globalsSeen) Damaged("the stream ends before the end of its records");
}

void TKxExcelFileReader::Dispatch(TRecord& r) {
  // A STRING record belongs to the formula just before it; the SHRFMLA, ARRAY or TABLE record of
  // a shared, array or table formula's first cell stands between the two.
  if (r.Id != 0x207 && r.Id != 0x4BC && r.Id != 0x221 && r.Id != 0x236) pendingString_ = false;
  switch (r.Id) {
    case 0x22: date1904_ = r.U16(0) != 0; return;
    case 0x2F: throw EXlsProtectedError("The workbook is protected by a password");
    case 0x42: {
      // 1200 (UTF-16) in BIFF8, where strings carry their own form; Macintosh and Windows Latin
      // codes read as Windows Latin.
      const Word cp = r.U16(0);
      codePageNamed_ = true;
      codePage_ = cp == 1200 || cp >= 0x8000 ? 1252 : cp;
      try {
        AnsiToUtf8("\xC4", codePage_);
      } catch (const Exception&) {
        codePage_ = 1252;  // a code page this system cannot convert
      }
      return;
    }
    default: break;
  }
  // Formulas, names and sheet references of BIFF5 are tokens of another form: formula cells
  // keep their cached results.
  if (biff5_) {
    switch (r.Id) {
      case 0x17: case 0x18: case 0x4BC: case 0x221: case 0xFC: return;
      case 0xE0: ReadXF5(r); return;
      default: break;
    }
  }
  switch (r.Id) {
    case 0x17: {
      Word n = r.U16(0);
      r.Need(2, size_t(n) * 6);
      externSheets_.clear();
      for (Word i = 0; i < n; ++i) {
        const size_t at = 2 + size_t(i) * 6;
        // 0xFFFE and 0xFFFF (no sheet, a deleted one) read as no sheet of the book.
        auto sheet = [](Word v) { return v >= 0xFFFE ? Integer(-1) : Integer(v); };
        externSheets_.push_back({r.U16(at), sheet(r.U16(at + 2)), sheet(r.U16(at + 4))});
      }
      return;
    }
    case 0x1AE: ReadSupBook(r); return;
    case 0x5C: ownWriter_ = IsOwnWriteAccess(r); return;
    case 0x18: ReadName(r); return;
    case 0x31: ReadFont(r); return;
    case 0x85: ReadBoundSheet(r); return;
    case 0x92: ReadPalette(r); return;
    case 0xE0: ReadXF(r); return;
    case 0xFC: ReadSst(r); return;
    case 0x41E: ReadFormat(r); return;
    default: break;
  }
  if (!Sheet()) return;  // records that need a sheet wait for one
  WatchSize(r);
  // A value past the sheet's last column (IV) has no cell to go to: it is counted with the
  // damaged records, not dropped in silence (the values of a MULRK record within the sheet are
  // read).
  if (ValuePastTheGrid(r)) {
    NoteLoss(r, false);
    if (r.Id != 0xBD) return;
  }
  // A damaged record of a sheet (a cell, a row, a merged range) is skipped: the rest of the
  // sheet and of the book is read.
  try {
    DispatchSheetRecord(r);
  } catch (const EXlsReadError&) {
    pendingString_ = false;
    NoteLoss(r, false);
  }
}

void TKxExcelFileReader::NoteLoss(const TRecord& r, bool missingString) {
  TBookReadLosses& losses = book_.ReadLosses;
  Integer& count = missingString ? losses.MissingStrings : losses.DamagedRecords;
  std::vector<std::string>& places = missingString ? losses.MissingStringCells : losses.DamagedPlaces;
  ++count;
  if (places.size() >= TBookReadLosses::kMaxPlaces) return;
  std::string place = Sheet()->Name();
  // The records of one cell begin with its row and column.
  switch (r.Id) {
    case 0x06: case 0x406: case 0x201: case 0x203: case 0x27E: case 0xBD: case 0xBE:
    case 0x204: case 0xD6: case 0xFD: case 0x205:
      if (r.Size >= 4) place += "!" + TYYs::ColumnName(r.U16(2), false) + std::to_string(r.U16(0) + 1);
      break;
    default: break;
  }
  places.push_back(std::move(place));
}

std::pair<Integer, Integer> TKxExcelFileReader::ValueReach(Word id, const Byte* data, size_t size) const {
  const std::pair<Integer, Integer> none{0, 0};
  if (size < 6) return none;
  auto u16 = [data](size_t at) { return Integer(data[at] | data[at + 1] << 8); };
  auto u32 = [&](size_t at) { return Cardinal(u16(at)) | Cardinal(u16(at + 2)) << 16; };
  const Integer row = u16(0);
  // A cell past the sheet's grid is not read (SetText, SetNumber).
  auto at = [&](Integer col) {
    return col > kMaxCol || row > kMaxRow ? none : std::pair<Integer, Integer>{row + 1, col + 1};
  };
  // A number 0, an empty text and a number no double holds leave the cell without a value the
  // used range counts.
  auto number = [](double v) { return std::isfinite(v) && v != 0; };
  switch (id) {
    case 0x06: case 0x406: case 0x205: return at(u16(2));
    case 0x203: {
      if (size < 14) return none;
      double v;
      std::memcpy(&v, data + 6, 8);
      return number(v) ? at(u16(2)) : none;
    }
    case 0x27E: return size >= 10 && number(RkValue(u32(6))) ? at(u16(2)) : none;
    case 0xBD: {
      // Row, first column, a format and an RK value a column, last column.
      Integer last = -1;
      for (size_t p = 4, col = size_t(u16(2)); p + 6 <= size - 2 && col <= size_t(kMaxCol); p += 6, ++col)
        if (number(RkValue(u32(p + 2)))) last = Integer(col);
      return last >= 0 ? at(last) : none;
    }
    case 0xFD: return size >= 10 && u32(6) < sst_.size() && !sst_[u32(6)].empty() ? at(u16(2)) : none;
    case 0x204: case 0xD6: return size >= 8 && u16(6) > 0 ? at(u16(2)) : none;
    default: return none;
  }
}

bool TKxExcelFileReader::ValuePastTheGrid(const TRecord& r) const {
  if (r.Size < 6) return false;
  switch (r.Id) {
    case 0x06: case 0x406: case 0x203: case 0x27E: case 0xFD: case 0x204: case 0xD6: case 0x205:
      return r.U16(2) > kMaxCol;
    case 0xBD: return r.U16(r.Size - 2) > kMaxCol;
    default: return false;
  }
}

void TKxExcelFileReader::WatchSize(const TRecord& r) {
  if (!book_.ReadSizeCheck || currentPage_ < 0) return;
  if (reach_.size() <= size_t(currentPage_)) reach_.resize(size_t(currentPage_) + 1, {0, 0});
  std::pair<Integer, Integer>& reach = reach_[size_t(currentPage_)];
  auto ask = [&](Integer rows, Integer cols) {
    if (!book_.ReadSizeCheck(currentPage_, rows, cols))
      throw EXlsTooLarge("the sheet " + Sheet()->Name() + " (" + std::to_string(rows) + " rows, " +
                         std::to_string(cols) + " columns) is larger than its reader takes");
  };
  if (r.Id == 0x200) {
    if (r.Size < (biff5_ ? 8u : 12u)) return;
    const Integer rows = Integer(std::min<Int64>(biff5_ ? r.U16(2) : r.U32(4), kMaxRow + 1));
    const Integer cols = std::min<Integer>(biff5_ ? r.U16(6) : r.U16(10), kMaxCol + 1);
    if (book_.ReadSizeCheck(currentPage_, rows, cols)) return;
    // The claim counts only where the sheet's cells make it true: they are read ahead, to the
    // sheet's end, without being stored.
    Integer seenRows = reach.first, seenCols = reach.second;
    Integer depth = 0;
    for (size_t pos = r.Start + 4 + r.Size; pos + 4 <= size_;) {
      const Word id = Word(data_[pos] | data_[pos + 1] << 8);
      const size_t len = size_t(data_[pos + 2] | data_[pos + 3] << 8);
      if (len > size_ - pos - 4) break;
      const Byte* d = data_ + pos + 4;
      pos += 4 + len;
      if (id == 0x809) ++depth;
      if (id == 0x0A && depth-- == 0) break;
      if (depth > 0) continue;
      const auto [rr, cc] = ValueReach(id, d, len);
      seenRows = std::max(seenRows, rr);
      seenCols = std::max(seenCols, cc);
    }
    ask(seenRows, seenCols);
    return;
  }
  const auto [rows, cols] = ValueReach(r.Id, r.Data, r.Size);
  if (rows <= reach.first && cols <= reach.second) return;
  reach = {std::max(reach.first, rows), std::max(reach.second, cols)};
  ask(reach.first, reach.second);
}

void TKxExcelFileReader::DispatchSheetRecord(TRecord& r) {
  TKxBook* sheet = Sheet();
  const double scale = pixelsPerInch_ / 96.0;
  switch (r.Id) {
    case 0x55:
      // The width in whole characters, for programs that do not read STANDARDWIDTH: that one is
      // the sheet's default width, in whichever order the two come.
      if (standardWidth_) return;
      sheet->SetDefaultSize(0, Word(std::clamp<Int64>(Round(r.U16(0) * 8.38 * scale), 0, 0xFFFF)));
      return;
    case 0x99:
      standardWidth_ = true;
      sheet->SetDefaultSize(0, Word(std::clamp<Int64>(Round(r.U16(0) / 262.0 * 8.25 * scale), 0, 0xFFFF)));
      return;
    case 0x225:
      sheet->SetDefaultSize(1, Word(std::clamp<Int64>(Round((r.U16(2) & 0x7FFF) / 12.7), 0, 0xFFFF)));
      return;
    case 0x7D: {
      Integer first = r.U16(0), last = std::min<Integer>(r.U16(2), kMaxCol);
      Word width = Word(std::clamp<Int64>(Round(r.U16(4) / 36.6 * scale), 0, 0xFFFF));
      bool visible = !(r.U16(8) & 1);
      for (Integer c = first; c <= last; ++c) sheet->SetHeaderEntry(0, c, width, visible);
      return;
    }
    case 0x208: {
      Integer row = r.U16(0);
      Word h = Word(std::clamp<Int64>(Round((r.U16(6) & 0x7FFF) / 20.0 * 1.325 * scale), 0, 0xFFFF));
      sheet->SetHeaderEntry(1, row, h, !(r.U16(12) & 0x20));
      return;
    }
    case 0x200: {
      Int64 lastRow = biff5_ ? r.U16(2) : r.U32(4), lastCol = biff5_ ? r.U16(6) : r.U16(10);
      sheet->SetCapacity(Integer(std::min<Int64>(lastCol + 1, 50)),
                         Integer(std::min<Int64>(lastRow + 1, 50001)));
      return;
    }
    case 0x23E:
      sheet->SetDisplay(TRect{0, 0, 0, 0}, (r.U16(0) & 1) != 0, true, true);
      return;
    case 0x06: case 0x406: ReadFormula(r); return;
    case 0x4BC: ReadSharedFormula(r); return;
    case 0x221: ReadArray(r); return;
    case 0xE5: ReadMerged(r); return;
    case 0x207: {
      if (!pendingString_) return;
      pendingString_ = false;
      size_t pos = 2;
      SetText(pendingCell_.Col, pendingCell_.Row, -1, RecordString(r, pos, r.U16(0)));
      return;
    }
    default: ReadCellRecord(r); return;
  }
}

void TKxExcelFileReader::ReadBoundSheet(TRecord& r) {
  TSheetEntry e;
  e.Offset = r.U32(0);
  Byte hidden = r.U8(4), type = r.U8(5);
  size_t pos = 7;
  e.Name = RecordString(r, pos, r.U8(6));
  if (hidden == 0 && type == 0) {
    book_.AddPage(e.Name);
    e.Page = book_.PageCount() - 1;
  }
  sheets_.push_back(std::move(e));
}

void TKxExcelFileReader::ReadFont(TRecord& r) {
  auto f = std::make_unique<TFR>();
  Word height = r.U16(0), options = r.U16(2), colour = r.U16(4), weight = r.U16(6);
  Byte underline = r.U8(10), charset = r.U8(12);
  size_t pos = 15;
  f->Name = RecordString(r, pos, r.U8(14));
  Byte style = 0;
  if (weight != 400) style |= fsBold;
  if (options & 2) style |= fsItalic;
  if (underline) style |= fsUnderline;
  if (options & 8) style |= fsStrikeOut;
  f->Style = style;
  f->Size = ShortInt(std::clamp<Int64>(Round(height / 20.0), 1, 127));
  f->Charset = charset == 0 ? 1 : charset;
  f->Color = PaletteIndexOfFile(colour);
  // An older workbook that names no code page holds its texts in that of its default font's
  // character set (a Russian office's BIFF5 file: the Cyrillic set, CP1251); a CODEPAGE record
  // after it still decides.
  if (biff5_ && fonts_.empty() && !codePageNamed_) {
    const Integer set = mfbytes::CharsetCodePage(charset);
    const Integer cp = charset == 134 || (set != CP_ACP && charset != 0 && charset != 77) ? set : 1252;
    try {
      AnsiToUtf8("\xC4", cp);
      codePage_ = cp;
    } catch (const Exception&) {
    }
  }
  fonts_.push_back(std::move(f));
}

void TKxExcelFileReader::ReadFormat(TRecord& r) {
  Word id = r.U16(0);
  // Every id the file defines, a built-in one too: the file's string is what its cells show
  // (ReadXF). Kept in Unicode: the string goes back to files as it came ("[$¥-804]").
  size_t pos = biff5_ ? 3 : 4;
  try {
    formats_[id] = RecordString(r, pos, biff5_ ? r.U8(2) : r.U16(2));
  } catch (const EXlsReadError&) {
    // A format string cut short (programs write one character short): the record is skipped and
    // its cells show the built-in format of the id.
  }
}

void TKxExcelFileReader::ReadXF(TRecord& r) {
  r.Need(0, 20);
  TStyleRec rec;
  if (r.U8(8) & 0x10) rec.Flags |= 12;
  const Word lines = r.U16(10);
  auto line = [](Integer v) { return Byte(v > 13 ? 0 : v); };
  rec.Edges[0].Style = line(lines & 15);
  rec.Edges[2].Style = line((lines >> 4) & 15);
  rec.Edges[1].Style = line((lines >> 8) & 15);
  rec.Edges[3].Style = line((lines >> 12) & 15);
  const Word c1 = r.U16(12), c2 = r.U16(14);
  rec.Edges[0].Color = PaletteIndexOfFile(c1 & 0x7F);
  rec.Edges[2].Color = PaletteIndexOfFile((c1 >> 7) & 0x7F);
  rec.Edges[1].Color = PaletteIndexOfFile(c2 & 0x7F);
  rec.Edges[3].Color = PaletteIndexOfFile((c2 >> 7) & 0x7F);
  AddXF(rec, r.U16(0), r.U16(2), r.U8(6), r.U16(16) >> 10, r.U16(18));
}

void TKxExcelFileReader::AddXF(TStyleRec& rec, Integer font, Word format, Byte align, Integer pattern,
                               Word colours) {
  if (font > 3) --font;
  if (!fonts_.empty()) rec.Font = fonts_[size_t(std::min<Integer>(font, Integer(fonts_.size()) - 1))].get();
  auto it = formats_.find(format);
  rec.FormatId = it != formats_.end() ? FormatIdOfFileFormat(it->second, format) : FormatIdOfBuiltIn(format);
  Byte horz = align & 7;
  rec.HorzAlign = horz >= 6 ? Byte(haCENTER) : horz;
  rec.WordBreak = (align >> 3) & 1;
  rec.VertAlign = (align >> 4) & 7;
  const Word fore = PaletteIndexOfFile(colours & 0x7F), back = PaletteIndexOfFile((colours >> 7) & 0x7F);
  Byte style = 0;
  for (Byte i = 0; i < 18; ++i)
    if (XlsFillPatterns[i] == pattern) style = i;
  if (pattern == 0) {
    rec.FillStyle = 0;
    rec.FillFore = rec.FillBack = ciAutomatic;
  } else if (style == 0) {
    rec.FillStyle = 0;
    rec.FillBack = fore;
    rec.FillFore = back;
  } else {
    rec.FillStyle = style;
    rec.FillBack = back;
    rec.FillFore = fore;
  }
  xfs_.push_back(rec);
  if (xfs_.size() == 16 && rec.Font) book_.SetDefaultStyleRecord(rec);
}

UTF8String TKxExcelFileReader::ByteString(const TRecord& r, size_t& pos, size_t count) const {
  r.Need(pos, count);
  const std::string_view bytes(reinterpret_cast<const char*>(r.Data + pos), count);
  pos += count;
  return AnsiToUtf8(bytes, codePage_);
}

UTF8String TKxExcelFileReader::RecordString(const TRecord& r, size_t& pos, size_t count) const {
  return biff5_ ? ByteString(r, pos, count) : WideToUtf8(r.String(pos, count, false));
}

// The 16-byte XF of BIFF5: font, format, alignment and wrap as in BIFF8; the fill colours and
// pattern in the first 32-bit word after the alignment, bottom edge there too, the other edges in
// the second.
void TKxExcelFileReader::ReadXF5(TRecord& r) {
  r.Need(0, 16);
  TStyleRec rec;
  const Cardinal fill = r.U32(8), edges = r.U32(12);
  auto line = [](Cardinal v) { return Byte(v > 7 ? 0 : v); };
  rec.Edges[0].Style = line(edges >> 3 & 7);
  rec.Edges[2].Style = line(edges >> 6 & 7);
  rec.Edges[1].Style = line(edges & 7);
  rec.Edges[3].Style = line(fill >> 22 & 7);
  rec.Edges[0].Color = PaletteIndexOfFile(Integer(edges >> 16 & 0x7F));
  rec.Edges[2].Color = PaletteIndexOfFile(Integer(edges >> 23 & 0x7F));
  rec.Edges[1].Color = PaletteIndexOfFile(Integer(edges >> 9 & 0x7F));
  rec.Edges[3].Color = PaletteIndexOfFile(Integer(fill >> 25 & 0x7F));
  AddXF(rec, r.U16(0), r.U16(2), r.U8(6), Integer(fill >> 16 & 0x3F), Word(fill & 0x3FFF));
}

void TKxExcelFileReader::ReadPalette(TRecord& r) {
  Word n = r.U16(0);
  r.Need(2, size_t(n) * 4);
  TKxPalette p = DefaultPalette();
  for (Word i = 0; i < n && i < 56; ++i) p[i] = r.U32(2 + size_t(i) * 4) & 0x00FFFFFF;
  book_.SetPalette(p);
}

void TKxExcelFileReader::ReadSst(TRecord& r) {
  const Cardinal unique = r.U32(4);
  sst_.clear();
  // Room for the strings the record can hold (each takes at least three bytes), not for any
  // count a damaged file claims.
  sst_.reserve(std::min<size_t>(unique, r.Size / 3));
  size_t pos = 8;
  // The end of the part (the SST record or one of its CONTINUE records) that holds At.
  auto partEnd = [&r](size_t at) {
    auto it = std::upper_bound(r.PartEnds.begin(), r.PartEnds.end(), at);
    return it == r.PartEnds.end() ? r.Size : *it;
  };
  // A table that holds fewer strings than it counts keeps those it holds, and one that holds
  // more (programs write a count of 0) keeps them too; a damaged string ends the table with
  // the strings before it, and a cell naming a string beyond them is skipped.
  try {
    while (pos < r.Size) {
      // A string's count and flags never straddle two parts: bytes left over at a part's end
      // (fewer than those three) are no string.
      const size_t end = partEnd(pos);
      if (end - pos < 3 && end < r.Size) {
        pos = end;
        continue;
      }
      size_t count = r.U16(pos);
      pos += 2;
      sst_.push_back(WideToUtf8(r.String(pos, count, true)));
    }
  } catch (const EXlsReadError&) {
  }
}

void TKxExcelFileReader::ReadName(TRecord& r) {
  const Word options = r.U16(0);
  const size_t length = r.U8(3);
  const Word formulaLength = r.U16(4);
  size_t pos = 14;
  const Byte flags = r.U8(pos);
  const WideString wname = r.String(pos, length, false);
  const UTF8String name = WideToUtf8(wname);
  names_.push_back(name);
  (void)flags;
  // The built-in name 6 of a sheet, its print area: one area of that sheet, kept for the end of
  // the globals.
  if ((options & 0x0020) && wname.size() == 1 && wname[0] == 0x06 && formulaLength == 11 &&
      r.Size >= pos + 11 && r.U8(pos) == 0x3B) {
    const Integer itab = r.U16(8);
    const Integer page = itab >= 1 && itab <= Integer(sheets_.size()) ? sheets_[size_t(itab - 1)].Page : -1;
    const Integer top = r.U16(pos + 3), bottom = r.U16(pos + 5);
    const Integer left = r.U16(pos + 7) & 0x3FFF, right = r.U16(pos + 9) & 0x3FFF;
    if (page >= 0 && ExternSheetToSheet(r.U16(pos + 1)) == page && top <= bottom && left <= right)
      printAreas_.emplace_back(page, TRect{left, top, std::min<Integer>(right, kMaxCol), bottom});
    return;
  }
  if (formulaLength == 0 || options != 0) return;
  auto* formulas = dynamic_cast<TBookFormulas*>(book_.FormulaEngine());
  if (!formulas) return;
  const Byte token = r.U8(pos);
  const Integer here = currentPage_ >= 0 ? currentPage_ : 255;
  Integer sheet;
  TRect rect;
  // A name on one sheet of this book; a range of sheets or another book's sheet is no range here.
  auto sheetOfXti = [&](Integer xti) {
    const Integer first = ExternSheetToSheet(xti);
    return first >= 0 && ExternSheetLast(xti) == first ? first : Integer(-1);
  };
  switch (token) {
    case 0x24: case 0x44:
      sheet = here;
      rect.Top = rect.Bottom = r.U16(pos + 1);
      rect.Left = rect.Right = r.U16(pos + 3) & 0x3FFF;
      break;
    case 0x25: case 0x45:
      sheet = here;
      rect.Top = r.U16(pos + 1);
      rect.Bottom = r.U16(pos + 3);
      rect.Left = r.U16(pos + 5) & 0x3FFF;
      rect.Right = r.U16(pos + 7) & 0x3FFF;
      break;
    case 0x3A: case 0x5A:
      sheet = sheetOfXti(r.U16(pos + 1));
      rect.Top = rect.Bottom = r.U16(pos + 3);
      rect.Left = rect.Right = r.U16(pos + 5) & 0x3FFF;
      break;
    case 0x3B: case 0x5B:
      sheet = sheetOfXti(r.U16(pos + 1));
      rect.Top = r.U16(pos + 3);
      rect.Bottom = r.U16(pos + 5);
      rect.Left = r.U16(pos + 7) & 0x3FFF;
      rect.Right = r.U16(pos + 9) & 0x3FFF;
      break;
    default: return;
  }
  // A name on a sheet that is not loaded has nothing to point at.
  if (sheet < 0) return;
  formulas->Engine().AddName(name, sheet, true, rect);
}

void TKxExcelFileReader::ApplyStyle(Integer col, Integer row, Integer xf) {
  if (xf < 0 || xf >= Integer(xfs_.size()) || col > kMaxCol || row > kMaxRow) return;
  TKxBook* sheet = Sheet();
  auto cell = sheet->GetCell(col, row);
  cell->Style().ApplyRecord(xfs_[size_t(xf)], false);
}

void TKxExcelFileReader::SetText(Integer col, Integer row, Integer xf, const UTF8String& text,
                                 TCellKind kind) {
  if (col > kMaxCol || row > kMaxRow) return;
  ApplyStyle(col, row, xf);
  // Values from files are stored as they stand: no date, currency or formula recognition. A
  // text cell of the file is a text whatever it spells and whatever its format ("0012",
  // "110105194912310021" under "0", "TRUE", "#N/A"); an error keeps its mark; a truth value is
  // the text that reads as it.
  // An empty text of the file (a shared string "", a formula's result "") is a cell all the
  // same: formulas counting cells see it, and it replaces what the cell held.
  if (text.empty()) {
    Sheet()->Storage().SetCellValueText(col, row, ckString, text);
    return;
  }
  if (kind == ckText)
    Sheet()->Storage().SetCellText(col, row, false, false, text);
  else
    Sheet()->Storage().SetCellValueText(col, row, kind, text);
}

void TKxExcelFileReader::SetNumber(Integer col, Integer row, Integer xf, double value) {
  if (col > kMaxCol || row > kMaxRow) return;
  ApplyStyle(col, row, xf);
  if (!std::isfinite(value)) return;
  // A date of the 1904 system moves to the 1900 one; a time of day or an elapsed time ("[h]:mm")
  // is a length, not a day, and stays.
  if (date1904_ && IsDateTimeFormat(FormatOfXF(xf)) && !IsTimeOnlyFormat(FormatOfXF(xf))) value += 1462;
  Sheet()->Storage().SetCellNumber(col, row, value);
}

bool TKxExcelFileReader::SetFormula(Integer col, Integer row, Integer xf, const UTF8String& text) {
  if (col > kMaxCol || row > kMaxRow || text.empty()) return false;
  ApplyStyle(col, row, xf);
  TDataSave& st = Sheet()->Storage();
  TCellRec before;
  st.GetCell(col, row, before);
  st.SetCellText(col, row, false, true, text);
  TCellRec rec;
  st.GetCell(col, row, rec);
  if (rec.Kind == ckFormula && (rec.Value.AsFormula() || !book_.FormulaEngine())) return true;
  // Not compiled: the cell goes back to what it held (the file's result, when it was read).
  if (before.Kind == ckFormula) before = TCellRec{std::string(), before.Style, ckText, TCellValue()};
  st.PutCell(col, row, before);
  return false;
}

void TKxExcelFileReader::ReadFormula(TRecord& r) {
  const Integer row = r.U16(0), col = r.U16(2), xf = r.U16(4);
  // The tokens of a BIFF8 FORMULA record; a BIFF5 one and the older record id 0x406 are read as
  // their results.
  const bool tokensRead = r.Id == 0x06 && !biff5_;
  const Word length = tokensRead ? r.U16(20) : 0;
  if (tokensRead) r.Need(22, length);
  const Byte* tokens = tokensRead ? r.Data + 22 : nullptr;
  // The result the file holds, which the cell keeps when its formula is not compiled (an empty
  // text too: the cell does not show its formula text).
  if (r.U16(12) == 0xFFFF) {
    switch (r.U8(6)) {
      case 0:
        SetText(col, row, xf, UTF8String());
        pendingString_ = true;
        pendingCell_ = {col, row, xf};
        break;
      case 1: SetText(col, row, xf, r.U8(8) ? "TRUE" : "FALSE", ckText); break;
      case 2: SetText(col, row, xf, ErrorText(r.U8(8)), ckError); break;
      default: SetText(col, row, xf, UTF8String()); break;
    }
  } else {
    SetNumber(col, row, xf, r.F64(6));
  }
  if (!tokensRead) return;
  if (SetFormula(col, row, xf, formulaReader_->ToText(col, row, length, tokens))) {
    pendingString_ = false;
    return;
  }
  // A cell of a shared formula: it takes the shared tokens, now or when they come.
  if (length >= 5 && tokens[0] == ptgExp) {
    auto key = std::make_pair(Integer(tokens[1] | tokens[2] << 8), Integer(tokens[3] | tokens[4] << 8));
    auto it = sharedTokens_.find(key);
    if (it != sharedTokens_.end()) {
      const auto& t = it->second;
      if (SetFormula(col, row, xf, formulaReader_->ToText(col, row, Word(t.size()), t.data())))
        pendingString_ = false;
    } else if (sharedUsers_[key].size() < size_t(kMaxFormulaRange)) {
      sharedUsers_[key].push_back({col, row, xf});
    }
  }
}

void TKxExcelFileReader::ReadSharedFormula(TRecord& r) {
  const Integer firstRow = r.U16(0), lastRow = r.U16(2), firstCol = r.U8(4), lastCol = r.U8(5);
  const Word length = r.U16(8);
  r.Need(10, length);
  std::vector<Byte> tokens(r.Data + 10, r.Data + 10 + length);
  auto key = std::make_pair(firstRow, firstCol);
  for (const TPendingCell& c : sharedUsers_[key]) {
    if (c.Col < firstCol || c.Col > lastCol || c.Row < firstRow || c.Row > lastRow) continue;
    // A cell that became a formula computes its result; else its STRING record still gives it.
    if (SetFormula(c.Col, c.Row, -1, formulaReader_->ToText(c.Col, c.Row, length, tokens.data())) &&
        c.Col == pendingCell_.Col && c.Row == pendingCell_.Row)
      pendingString_ = false;
  }
  sharedUsers_.erase(key);
  sharedTokens_[key] = std::move(tokens);
}

void TKxExcelFileReader::ReadArray(TRecord& r) {
  // The engine computes no formula over arrays: the cells of an array formula keep the results
  // the file holds (their FORMULA records gave them), and the formula is not spread over them
  // as one of a single cell, which would compute something else.
  const Integer firstRow = r.U16(0), firstCol = r.U8(4);
  sharedUsers_.erase(std::make_pair(firstRow, firstCol));
}

void TKxExcelFileReader::ReadMerged(TRecord& r) {
  const Word n = r.U16(0);
  r.Need(2, size_t(n) * 8);
  for (Word i = 0; i < n; ++i) {
    const size_t at = 2 + size_t(i) * 8;
    const Integer top = r.U16(at), bottom = r.U16(at + 2), left = r.U16(at + 4), right = r.U16(at + 6);
    if (bottom < top || right < left || right > kMaxCol) continue;
    // Every cell of a range is marked: a range beyond a whole column is taken as damage.
    if (Int64(bottom - top + 1) * (right - left + 1) > kMaxFormulaRange) continue;
    Sheet()->MergeCells(TRect{left, top, right, bottom}, true);
    ReadMergedRanges().push_back({currentPage_, left, top, right, bottom});
  }
}

void TKxExcelFileReader::ReadCellRecord(TRecord& r) {
  switch (r.Id) {
    case 0x201: {
      Integer row = r.U16(0), col = r.U16(2);
      if (col <= kMaxCol && row <= kMaxRow) ApplyStyle(col, row, r.U16(4));
      return;
    }
    case 0x203: SetNumber(r.U16(2), r.U16(0), r.U16(4), r.F64(6)); return;
    case 0x27E: SetNumber(r.U16(2), r.U16(0), r.U16(4), RkValue(r.U32(6))); return;
    case 0xBD: {
      const Integer row = r.U16(0), first = r.U16(2);
      if (r.Size < 6) Damaged("a MULRK record is too short");
      const size_t n = (r.Size - 6) / 6;
      for (size_t i = 0; i < n; ++i)
        SetNumber(first + Integer(i), row, r.U16(4 + i * 6), RkValue(r.U32(6 + i * 6)));
      return;
    }
    case 0xBE: {
      const Integer row = r.U16(0), first = r.U16(2);
      if (r.Size < 6) Damaged("a MULBLANK record is too short");
      const size_t n = (r.Size - 6) / 2;
      for (size_t i = 0; i < n; ++i)
        if (first + Integer(i) <= kMaxCol && row <= kMaxRow) ApplyStyle(first + Integer(i), row, r.U16(4 + i * 2));
      return;
    }
    case 0x204:
    case 0xD6: {
      size_t pos = 8;
      const UTF8String s = RecordString(r, pos, r.U16(6));
      SetText(r.U16(2), r.U16(0), r.U16(4), s);
      return;
    }
    case 0xFD: {
      Cardinal index = r.U32(6);
      // A string the table does not hold (a damaged table, or a damaged index): the cell is
      // skipped and counted.
      if (index >= sst_.size()) return NoteLoss(r, true);
      SetText(r.U16(2), r.U16(0), r.U16(4), sst_[index]);
      return;
    }
    case 0x205: {
      Byte value = r.U8(6), error = r.U8(7);
      if (error)
        SetText(r.U16(2), r.U16(0), r.U16(4), ErrorText(value), ckError);
      else
        SetText(r.U16(2), r.U16(0), r.U16(4), value ? "TRUE" : "FALSE", ckText);
      return;
    }
    default: return;  // records without a handler change nothing
  }
}

void LoadWorkbookStream(TKxCustomBook& book, const Byte* data, size_t size) {
  TKxExcelFileReader reader(book);
  book.SetReadOnly(false);
  book.BeginUpdate();
  book.SetR1C1(false);
  book.SetLoading(true);
  auto* formulas = dynamic_cast<TBookFormulas*>(book.FormulaEngine());
  auto finish = [&]() {
    book.SetLoading(false);
    if (formulas) formulas->Engine().SetQuiet(false);
    book.EndUpdate();
  };
  book.ReadLosses = TBookReadLosses();
  book.FileFacts = TBookFileFacts();
  try {
    book.ClearPages();
    if (formulas) formulas->Engine().SetQuiet(true);
    book.SetPalette(DefaultPalette());
    reader.ReadRecords(data, size);
    book.FileFacts = reader.Facts();
    book.SetModified(false);
  } catch (const Exception& e) {
    try {
      book.ClearPages();
      book.AddPage(std::string());
      finish();
    } catch (...) {
    }
    if (dynamic_cast<const EXlsProtectedError*>(&e)) throw EXlsProtectedError(e.Message);
    if (dynamic_cast<const EXlsTooLarge*>(&e)) throw EXlsTooLarge(e.Message);
    book.ReadLosses = TBookReadLosses();
    throw EXlsReadError(e.Message);
  }
  finish();
}

std::string XlsReadLossesWarning(const TBookReadLosses& losses) {
  std::string text;
  auto add = [&text](Integer count, const char* one, const char* many, const std::vector<std::string>& places) {
    if (count <= 0) return;
    text += (text.empty() ? "" : "; ") + std::to_string(count) + (count == 1 ? one : many) + XlsCellList(places);
  };
  add(losses.DamagedRecords, " damaged record was not read: ", " damaged records were not read: ", losses.DamagedPlaces);
  add(losses.MissingStrings, " cell names a string the file's string table does not hold and was not read: ",
      " cells name a string the file's string table does not hold and were not read: ", losses.MissingStringCells);
  return text;
}

}  // namespace kx
