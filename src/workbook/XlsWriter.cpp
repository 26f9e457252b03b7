#include "workbook/XlsWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"

namespace kx {

const Byte XlsFillPatterns[18] = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

namespace {

void Put8(std::vector<Byte>& out, Byte v) { out.push_back(v); }
void Put16(std::vector<Byte>& out, Word v) {
  out.push_back(Byte(v));
  out.push_back(Byte(v >> 8));
}
void Put32(std::vector<Byte>& out, Cardinal v) {
  Put16(out, Word(v));
  Put16(out, Word(v >> 16));
}
void PutDouble(std::vector<Byte>& out, double v) {
  UInt64 bits;
  std::memcpy(&bits, &v, 8);
  Put32(out, Cardinal(bits));
  Put32(out, Cardinal(bits >> 32));
}
void PutBytes(std::vector<Byte>& out, std::initializer_list<Byte> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void PutWide(std::vector<Byte>& out, const WideString& s) {
  for (WideChar c : s) Put16(out, Word(c));
}
void Set16(std::vector<Byte>& d, size_t at, Word v) {
  d[at] = Byte(v);
  d[at + 1] = Byte(v >> 8);
}
void Set32(std::vector<Byte>& d, size_t at, Cardinal v) {
  Set16(d, at, Word(v));
  Set16(d, at + 2, Word(v >> 16));
}

// One record; data beyond the longest record data goes on in CONTINUE records.
void Emit(std::vector<Byte>& out, Word id, const std::vector<Byte>& data) {
  size_t pos = 0;
  Word rid = id;
  do {
    size_t n = std::min(XlsMaxRecordData, data.size() - pos);
    Put16(out, rid);
    Put16(out, Word(n));
    out.insert(out.end(), data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + n));
    pos += n;
    rid = 0x3C;
  } while (pos < data.size());
}


const Byte kBofGlobals[16] = {0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D, 0xCC, 0x07,
                              0xC9, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
const Byte kWindow1[18] = {0xE0, 0x01, 0x69, 0x00, 0xCC, 0x42, 0x7F, 0x26, 0x38,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02};

std::vector<Byte> TemplateFont() {
  std::vector<Byte> d = {0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01};
  PutWide(d, u"Arial");
  return d;
}

std::vector<Byte> TemplateXF(Word font, Word format, bool style) {
  std::vector<Byte> d(20, 0);
  Set16(d, 0, font);
  Set16(d, 2, format);
  Set16(d, 4, style ? 0xFFF5 : 0x0001);
  d[6] = 0x20;
  d[9] = style ? 0xF4 : 0x00;
  d[18] = 0xC0;
  d[19] = 0x20;
  return d;
}

// The style formats every file begins with: 0 Normal, 1 to 14 the outline styles, 15 the
// default cell format, 16 to 20 the Comma, Comma [0], Currency, Currency [0] and Percent styles
// that the STYLE records name.
std::vector<std::vector<Byte>> TemplateXFs() {
  std::vector<std::vector<Byte>> xfs;
  xfs.push_back(TemplateXF(0, 0, true));
  xfs[0][9] = 0x00;
  for (int i = 1; i <= 14; ++i) xfs.push_back(TemplateXF(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true));
  xfs.push_back(TemplateXF(0, 0, false));
  const Word formats[5] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
  for (Word f : formats) {
    std::vector<Byte> d = TemplateXF(1, f, true);
    d[9] = 0xF8;
    xfs.push_back(d);
  }
  return xfs;
}

const Byte kStyles[6][4] = {{0x10, 0x80, 0x03, 0xFF}, {0x11, 0x80, 0x06, 0xFF},
                            {0x12, 0x80, 0x04, 0xFF}, {0x13, 0x80, 0x07, 0xFF},
                            {0x00, 0x80, 0x00, 0xFF}, {0x14, 0x80, 0x05, 0xFF}};

// The format index written for a cell format: the built-in formats, the two date formats of
// the globals, the fixed-decimal formats and the custom formats (the writer gives them a file
// index of their own); anything else is General.
Word FileFormatIndex(Word id) {
  if (id == fmtDayMonthYear || id == fmtDayLongMonthYear || IsAddedFixedFormat(id) ||
      IsCustomFormat(id))
    return id;
  if (id < BuiltInFormatCount && !BuiltInFormatString(id).empty()) return id;
  return 0;
}

Word EdgeColour(Word index) { return Word(std::min<Integer>(index + 8, 64)); }

// The first file index of the custom formats a save writes (after the fixed-decimal ones).
constexpr Word kFirstCustomFileFormat = fmtGroupedFixedFirst + MaxFixedDecimals;

// A FORMAT record: its id and the format string (UTF-8) as 8-bit characters when it is ASCII,
// else as UTF-16 ('yyyy"年"m"月"', '[$¥-804]#,##0.00'), at most 255 characters.
std::vector<Byte> FormatRecord(Word id, const std::string& format) {
  std::vector<Byte> d;
  Put16(d, id);
  const bool ascii = std::all_of(format.begin(), format.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    Put16(d, Word(std::min<size_t>(format.size(), 255)));
    Put8(d, 0);
    for (size_t i = 0; i < std::min<size_t>(format.size(), 255); ++i) Put8(d, Byte(format[i]));
    return d;
  }
  const WideString wide = Utf8ToWide(format);
  Put16(d, Word(std::min<size_t>(wide.size(), 255)));
  Put8(d, 1);
  for (size_t i = 0; i < std::min<size_t>(wide.size(), 255); ++i) Put16(d, Word(wide[i]));
  return d;
}

}  // namespace

// --- TKxStringTable -------------------------------------------------------------------------------

Integer TKxStringTable::Add(const WideString& text) {
  WideString t = text.size() > 32767 ? text.substr(0, 32767) : text;
  ++references_;
  auto it = index_.find(t);
  if (it != index_.end()) return it->second;
  Integer index = Integer(entries_.size());
  Append(t);
  index_.emplace(std::move(t), index);
  return index;
}

void TKxStringTable::Clear() {
  chunks_.clear();
  entries_.clear();
  index_.clear();
  references_ = 0;
}

void TKxStringTable::Append(const WideString& text) {
  if (chunks_.empty()) {
    chunks_.emplace_back();
    chunks_.back().Data.resize(8, 0);  // total and unique counts, set when written
  }
  if (chunks_.back().Data.size() > 8188) chunks_.emplace_back();
  entries_.push_back({chunks_.size() - 1, chunks_.back().Data.size()});
  std::vector<Byte>* d = &chunks_.back().Data;
  Put16(*d, Word(text.size()));
  Put8(*d, 1);
  size_t i = 0;
  for (;;) {
    while (i < text.size() && d->size() + 2 <= 8192) Put16(*d, Word(text[i++]));
    if (i >= text.size()) break;
    chunks_.emplace_back();
    d = &chunks_.back().Data;
    Put8(*d, 1);
  }
}

size_t TKxStringTable::TotalSize() const {
  if (entries_.empty()) return 0;
  size_t n = 0;
  for (const TChunk& c : chunks_) n += c.Data.size() + 4;
  return n + BuildExtSst(0).size() + 4;
}

std::vector<Byte> TKxStringTable::BuildExtSst(Cardinal sstOffset) const {
  const size_t count = entries_.size();
  size_t n = 1, per = 8;
  while (count > n * per) {
    per += 8;
    while (n < 127 && count > n * per) ++n;
  }
  while (n > 1 && count < (n - 1) * per) --n;
  // Stream offset of each chunk's record.
  std::vector<size_t> start(chunks_.size());
  size_t pos = sstOffset;
  for (size_t k = 0; k < chunks_.size(); ++k) {
    start[k] = pos;
    pos += chunks_[k].Data.size() + 4;
  }
  std::vector<Byte> d;
  Put16(d, Word(per));
  for (size_t b = 0; b < n; ++b) {
    size_t j = b * per;
    if (j < entries_.size()) {
      const TEntry& e = entries_[j];
      Put32(d, Cardinal(start[e.Chunk] + 4 + e.Offset));
      Put16(d, Word(e.Offset + 4));
    } else {
      Put32(d, 0);
      Put16(d, 0);
    }
    Put16(d, 0);
  }
  return d;
}

void TKxStringTable::WriteTo(std::vector<Byte>& out, Cardinal sstOffset) const {
  if (entries_.empty()) return;
  for (size_t k = 0; k < chunks_.size(); ++k) {
    std::vector<Byte> data = chunks_[k].Data;
    if (k == 0) {
      Set32(data, 0, references_);
      Set32(data, 4, Cardinal(entries_.size()));
    }
    Put16(out, k == 0 ? 0xFC : 0x3C);
    Put16(out, Word(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  std::vector<Byte> ext = BuildExtSst(sstOffset);
  Put16(out, 0xFF);
  Put16(out, Word(ext.size()));
  out.insert(out.end(), ext.begin(), ext.end());
}

// --- TKxExcelFileWriter ---------------------------------------------------------------------------

TKxExcelFileWriter::TKxExcelFileWriter(Integer pixelsPerInch)
    : pixelsPerInch_(pixelsPerInch > 0 ? pixelsPerInch : 96), palette_(DefaultPalette()) {}

void TKxExcelFileWriter::SetPalette(const TKxPalette& colours) { palette_ = colours; }

void TKxExcelFileWriter::SetProtect(Integer sheet, bool flag) {
  if (sheet < 0) protect_ = flag;
}

void TKxExcelFileWriter::SetDefaultStyle(const TStyleRec& rec) {
  defaultLocked_ = (rec.Flags & sfReadOnly) != 0;
}

TKxExcelFileWriter::TSheet& TKxExcelFileWriter::Sheet(Integer index) {
  if (index < 0 || index >= Integer(sheets_.size())) throw EXlsWriteError("No such sheet");
  return sheets_[size_t(index)];
}

Integer TKxExcelFileWriter::AddSheet(const WideString& name, bool gridLines, bool visible) {
  TSheet s;
  s.Name = name;
  s.GridLines = gridLines;
  s.Visible = visible;
  sheets_.push_back(std::move(s));
  return Integer(sheets_.size()) - 1;
}

void TKxExcelFileWriter::AddColInfo(Integer sheet, Integer col, bool hidden, Word width) {
  if (col < 0 || col > 255) return;
  const double f = pixelsPerInch_ / 96.0;
  std::vector<Byte> d;
  Put16(d, Word(col));
  Put16(d, Word(col));
  Put16(d, Word(std::clamp<Int64>(Round(width * 36.6 / f), 0, 0xFFFF)));
  Put16(d, XlsDefaultCellXF);
  Put16(d, hidden ? 1 : 0);
  // The record's last reserved byte is not written: 11 bytes.
  Put8(d, 0);
  Sheet(sheet).ColInfos.push_back({0x7D, std::move(d)});
}

void TKxExcelFileWriter::AddRow(Integer sheet, Integer row, bool hidden, Word height) {
  if (row < 0 || row > 65535) return;
  const double f = pixelsPerInch_ / 96.0;
  std::vector<Byte> d;
  Put16(d, Word(row));
  Put16(d, 0);
  Put16(d, 256);
  Put16(d, Word(std::clamp<Int64>(Round(height * 20 / (f * 1.325)), 0, 0x7FFF)));
  Put16(d, 0);
  Put16(d, 0);
  Put16(d, hidden ? 0x0160 : 0x0140);
  Put16(d, 0x0010);
  Sheet(sheet).Rows.push_back({0x208, std::move(d)});
}

Word TKxExcelFileWriter::AddFont(const TFR* font) {
  if (!font) return 0;
  auto it = fontIndex_.find(font);
  if (it != fontIndex_.end()) return it->second;
  std::vector<Byte> d;
  Put16(d, Word(std::clamp<Integer>(font->Size, 1, 409) * 20));
  Word options = 0;
  if (font->Style & fsItalic) options |= 0x0002;
  if (font->Style & fsStrikeOut) options |= 0x0008;
  Put16(d, options);
  Put16(d, font->Color + 8 > 64 ? 0x7FFF : Word(font->Color + 8));
  Put16(d, (font->Style & fsBold) ? 700 : 400);
  Put16(d, 0);
  Put8(d, (font->Style & fsUnderline) ? 1 : 0);
  Put8(d, 0);
  Put8(d, font->Charset == 1 ? 0 : font->Charset);
  Put8(d, 0);
  WideString name = Utf8ToWide(font->Name);
  if (name.size() > 255) name.resize(255);
  Put8(d, Byte(name.size()));
  Put8(d, 1);
  PutWide(d, name);
  // Font index 4 does not exist in the file format: the added fonts are 5, 6, ...
  Word index = Word(5 + fonts_.size());
  fonts_.push_back(std::move(d));
  fontIndex_[font] = index;
  return index;
}

void TKxExcelFileWriter::SetCellStyle(const TStyleRec* rec, Integer fileFormat) {
  if (!rec && fileFormat <= 0) {
    currentXF_ = XlsDefaultCellXF;
    return;
  }
  const auto key = std::make_pair(rec, fileFormat);
  auto it = xfIndex_.find(key);
  if (it != xfIndex_.end()) {
    currentXF_ = it->second;
    return;
  }
  std::vector<Byte> d = TemplateXF(0, 0, false);
  Word format = fileFormat >= 0 ? Word(fileFormat) : rec ? FileFormatIndex(rec->FormatId) : 0;
  if (IsAddedFixedFormat(format)) addedFormats_.insert(format);
  if (IsCustomFormat(format)) {
    auto custom = customFormats_.find(format);
    if (custom == customFormats_.end())
      custom = customFormats_.emplace(format, Word(kFirstCustomFileFormat + customFormats_.size())).first;
    format = custom->second;
  }
  if (!rec) {
    // The default cell format with a number format of its own.
    Set16(d, 2, format);
    Set16(d, 4, defaultLocked_ ? 1 : 0);
  } else {
    Set16(d, 0, AddFont(rec->Font));
    Set16(d, 2, format);
    Set16(d, 4, (rec->Flags & sfReadOnly) ? 1 : 0);
    d[6] = Byte((rec->HorzAlign & 7) | ((rec->WordBreak ? 1 : 0) << 3) | ((rec->VertAlign & 7) << 4));
    d[7] = 0;
    d[8] = (rec->Flags & sfMerged) ? 0x20 : 0x00;
    d[9] = 0xFC;
    auto line = [](Byte s) { return Word(s >= 14 ? 0 : s); };
    Set16(d, 10, Word(line(rec->Edges[0].Style) | line(rec->Edges[2].Style) << 4 |
                      line(rec->Edges[1].Style) << 8 | line(rec->Edges[3].Style) << 12));
    Cardinal colours = Cardinal(EdgeColour(rec->Edges[0].Color)) |
                       Cardinal(EdgeColour(rec->Edges[2].Color)) << 7 |
                       Cardinal(EdgeColour(rec->Edges[1].Color)) << 16 |
                       Cardinal(EdgeColour(rec->Edges[3].Color)) << 23;
    Set32(d, 12, colours);
    const Byte s = rec->FillStyle;
    const Word b = s != 0 ? rec->FillBack : rec->FillFore;
    const Word c = s != 0 ? rec->FillFore : rec->FillBack;
    const Word c2 = c == ciAutomatic ? 64 : Word(c + 8);
    if (s != 0 || (c2 != 64 && !((b == ciNone || b == ciAutomatic) && c2 == 9))) {
      Set16(d, 16, Word(XlsFillPatterns[s < 18 ? s : 0] << 10));
      Set16(d, 18, Word((c2 & 0x7F) | ((Word(b + 8) & 0x7F) << 7)));
    }
  }
  Word index = Word(XlsFirstCellXF + xfs_.size());
  xfs_.push_back(std::move(d));
  xfIndex_[key] = index;
  currentXF_ = index;
}

Word TKxExcelFileWriter::FixedFormat(Integer decimals, bool grouped) { return FixedFormatId(decimals, grouped); }

std::vector<Byte>& TKxExcelFileWriter::CellHead(Integer sheet, Integer col, Integer row) {
  TSheet& s = Sheet(sheet);
  s.LastCol = std::max(s.LastCol, col);
  s.LastRow = std::max(s.LastRow, row);
  std::vector<Byte>& d = cell_;
  d.clear();
  Put16(d, Word(row));
  Put16(d, Word(col));
  Put16(d, currentXF_);
  return d;
}

void TKxExcelFileWriter::AddCell(Integer sheet, Word id) {
  // A record goes whole into the last run, which never grows beyond the room it was given: a new
  // run takes the sheet's bytes so far (4 KiB to 1 MiB), so that no record is moved again.
  constexpr size_t kFirstRun = size_t(4) << 10, kLongestRun = size_t(1) << 20;
  TByteRuns& runs = Sheet(sheet).Cells;
  const size_t bytes = cell_.size() + 4 * (cell_.size() / XlsMaxRecordData + 1);
  if (runs.empty() || runs.back().capacity() - runs.back().size() < bytes) {
    size_t written = 0;
    for (const std::vector<Byte>& r : runs) written += r.size();
    runs.emplace_back();
    runs.back().reserve(std::max(bytes, std::clamp(written, kFirstRun, kLongestRun)));
  }
  Emit(runs.back(), id, cell_);
}

void TKxExcelFileWriter::WriteBlank(Integer sheet, Integer col, Integer row) {
  CellHead(sheet, col, row);
  AddCell(sheet, 0x201);
}

void TKxExcelFileWriter::WriteNumber(Integer sheet, Integer col, Integer row, double value) {
  PutDouble(CellHead(sheet, col, row), value);
  AddCell(sheet, 0x203);
}

void TKxExcelFileWriter::WriteText(Integer sheet, Integer col, Integer row, const WideString& whole,
                                   bool emptyText) {
  if (whole.empty() && emptyText) {
    // An empty text is a cell all the same: a shared string "", as spreadsheets write it.
    Put32(CellHead(sheet, col, row), Cardinal(sst_.Add(whole)));
    AddCell(sheet, 0xFD);
    return;
  }
  if (whole.empty()) {
    WriteBlank(sheet, col, row);
    return;
  }
  WideString cut;
  if (whole.size() > XlsMaxCellChars) {
    // The format holds no more: the rest is left out, and the cell reported.
    size_t n = XlsMaxCellChars;
    if (whole[n - 1] >= 0xD800 && whole[n - 1] <= 0xDBFF) --n;
    cut = whole.substr(0, n);
    cutTexts_.push_back({sheet, col, row});
  }
  const WideString& text = cut.empty() ? whole : cut;
  std::vector<Byte>& d = CellHead(sheet, col, row);
  if (text.size() <= XlsMaxLabelChars) {
    // A LABEL: the characters in the cell record itself.
    Put16(d, Word(text.size()));
    Put8(d, 1);
    for (char16_t ch : text) Put16(d, Word(ch));
    AddCell(sheet, 0x204);
    return;
  }
  Put32(d, Cardinal(sst_.Add(text)));
  AddCell(sheet, 0xFD);
}

void TKxExcelFileWriter::WriteBoolean(Integer sheet, Integer col, Integer row, bool value) {
  std::vector<Byte>& d = CellHead(sheet, col, row);
  Put8(d, value ? 1 : 0);
  Put8(d, 0);
  AddCell(sheet, 0x205);
}

void TKxExcelFileWriter::WriteError(Integer sheet, Integer col, Integer row, Byte code) {
  std::vector<Byte>& d = CellHead(sheet, col, row);
  Put8(d, code);
  Put8(d, 1);
  AddCell(sheet, 0x205);
}

void TKxExcelFileWriter::WriteFormula(Integer sheet, Integer col, Integer row, const TTokenBlock& tokens,
                                      const TFormulaValue& result) {
  std::vector<Byte>& d = CellHead(sheet, col, row);
  // The result: a number as it is; any other kind as a type byte (0 text, 1 truth value, 2 error,
  // 3 empty text) and its value in bytes 0 to 5, marked by 0xFFFF in bytes 6 and 7.
  WideString text;
  switch (result.Kind) {
    case TFormulaValue::fvNumber: PutDouble(d, result.Number); break;
    case TFormulaValue::fvBool: PutBytes(d, {1, 0, Byte(result.Bool ? 1 : 0), 0, 0, 0, 0xFF, 0xFF}); break;
    case TFormulaValue::fvError: {
      Byte code = 0x0F;  // #VALUE! for a code the file has none for
      for (Byte c : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A})
        if (ErrorCodeFromFile(c) == result.Error) code = c;
      PutBytes(d, {2, 0, code, 0, 0, 0, 0xFF, 0xFF});
      break;
    }
    case TFormulaValue::fvString:
      text = Utf8ToWide(result.Text);
      // One record holds it (a STRING continued takes flags of its own in each part).
      if (text.size() > (XlsMaxRecordData - 3) / 2) text.resize((XlsMaxRecordData - 3) / 2);
      if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
      PutBytes(d, {Byte(text.empty() ? 3 : 0), 0, 0, 0, 0, 0, 0xFF, 0xFF});
      break;
    default: PutBytes(d, {3, 0, 0, 0, 0, 0, 0xFF, 0xFF}); break;  // an empty cell's value
  }
  Put16(d, 3);  // always calculate, calculate on load
  Put32(d, 0);
  Put16(d, tokens.Length());
  d.insert(d.end(), tokens.Data.begin(), tokens.Data.end());
  AddCell(sheet, 0x06);
  if (text.empty()) return;
  // STRING: the text result.
  std::vector<Byte>& s = cell_;
  s.clear();
  Put16(s, Word(text.size()));
  Put8(s, 1);
  for (char16_t ch : text) Put16(s, Word(ch));
  AddCell(sheet, 0x207);
}

void TKxExcelFileWriter::WriteMerged(Integer sheet, const TRects& ranges) {
  TSheet& s = Sheet(sheet);
  for (const TRect& r : ranges) {
    if (r.Left < 0 || r.Top < 0 || r.Top > 65535 || r.Left > 255) continue;
    s.Merged.push_back(r);
  }
}

void TKxExcelFileWriter::SetPrintArea(Integer sheet, const TRect& area) {
  if (area.Left < 0 || area.Top < 0 || area.Right < area.Left || area.Bottom < area.Top) return;
  Sheet(sheet).PrintArea = {area.Left, area.Top, std::min<Integer>(area.Right, 255),
                            std::min<Integer>(area.Bottom, 65535)};
}

std::vector<Byte> JoinRuns(const TByteRuns& runs) {
  std::vector<Byte> whole;
  whole.reserve(RunsSize(runs));
  for (const std::vector<Byte>& r : runs) whole.insert(whole.end(), r.begin(), r.end());
  return whole;
}

size_t RunsSize(const TByteRuns& runs) {
  size_t size = 0;
  for (const std::vector<Byte>& r : runs) size += r.size();
  return size;
}

std::vector<Byte> TKxExcelFileWriter::StreamBytes() { return JoinRuns(StreamRuns()); }

TByteRuns TKxExcelFileWriter::StreamRuns() {
  const Integer n = Integer(sheets_.size());
  // The records the writer builds here go into Out; each sheet's cell records follow as the runs
  // they are. Done holds the runs before Out, and Before their bytes.
  TByteRuns done;
  size_t before = 0;
  std::vector<Byte> out;
  out.reserve(sst_.TotalSize() + 65536);
  auto emit = [&out](Word id, const std::vector<Byte>& data) { Emit(out, id, data); };
  // Globals.
  emit(0x809, std::vector<Byte>(kBofGlobals, kBofGlobals + 16));
  {
    // WRITEACCESS: the writer's name, 8-bit characters, padded with blanks to 112 bytes.
    const size_t length = sizeof XlsOwnWriterName - 1;
    std::vector<Byte> d;
    Put16(d, Word(length));
    Put8(d, 0);
    d.insert(d.end(), XlsOwnWriterName, XlsOwnWriterName + length);
    d.resize(112, 0x20);
    emit(0x5C, d);
  }
  {
    std::vector<Byte> tabid;
    for (Integer i = 0; i < n; ++i) Put16(tabid, Word(i + 1));
    emit(0x13D, tabid);
  }
  emit(0x3D, std::vector<Byte>(kWindow1, kWindow1 + 18));
  for (int i = 0; i < 4; ++i) emit(0x31, TemplateFont());
  for (const auto& f : fonts_) emit(0x31, f);
  emit(0x41E, FormatRecord(fmtDayMonthYear, "dd/mm/yy"));
  emit(0x41E, FormatRecord(fmtDayLongMonthYear, "dd\\.mmmm\\.yy"));
  for (Word id : addedFormats_) emit(0x41E, FormatRecord(id, BuiltInFormatString(id)));
  for (const auto& [id, fileId] : customFormats_) emit(0x41E, FormatRecord(fileId, CustomFormatString(id)));
  std::vector<std::vector<Byte>> xfs = TemplateXFs();
  if (defaultLocked_) xfs[XlsDefaultCellXF][4] |= 1; else xfs[XlsDefaultCellXF][4] &= Byte(~1);
  for (const auto& x : xfs) emit(0xE0, x);
  for (const auto& x : xfs_) emit(0xE0, x);
  {
    std::vector<Byte> pal;
    Put16(pal, 56);
    for (TKxColor c : palette_) Put32(pal, c & 0x00FFFFFF);
    emit(0x92, pal);
  }
  for (const auto& s : kStyles) emit(0x293, std::vector<Byte>(s, s + 4));
  std::vector<size_t> boundOffsets;
  for (const TSheet& s : sheets_) {
    std::vector<Byte> d;
    Put32(d, 0);
    Put8(d, s.Visible ? 0 : 1);
    Put8(d, 0);
    Put8(d, Byte(s.Name.size()));
    Put8(d, 1);
    PutWide(d, s.Name);
    boundOffsets.push_back(out.size() + 4);
    emit(0x85, d);
  }
  {
    std::vector<Byte> d;
    Put16(d, Word(n));
    PutBytes(d, {0x01, 0x04});
    emit(0x1AE, d);
    std::vector<Byte> x;
    Put16(x, Word(n));
    for (Integer i = 0; i < n; ++i) {
      Put16(x, 0);
      Put16(x, Word(i));
      Put16(x, Word(i));
    }
    emit(0x17, x);
  }
  // Each sheet's print area: the built-in name 6 (Print_Area) on that sheet, a 3-D area through
  // the sheet's EXTERNSHEET entry (the entries above are the sheets in order).
  for (Integer i = 0; i < n; ++i) {
    const TRect& a = sheets_[size_t(i)].PrintArea;
    if (a.Left < 0) continue;
    std::vector<Byte> d;
    Put16(d, 0x0020);  // a built-in name
    Put8(d, 0);        // no keyboard shortcut
    Put8(d, 1);        // the name's length: its one code
    Put16(d, 11);      // the formula's length
    Put16(d, 0);
    Put16(d, Word(i + 1));  // the sheet it belongs to, from 1
    PutBytes(d, {0, 0, 0, 0});
    PutBytes(d, {0, 0x06});  // the name, one byte a character: 6
    Put8(d, 0x3B);           // ptgArea3d
    Put16(d, Word(i));
    Put16(d, Word(a.Top));
    Put16(d, Word(a.Bottom));
    Put16(d, Word(a.Left));
    Put16(d, Word(a.Right));
    emit(0x18, d);
  }
  {
    std::vector<Byte> p;
    Put16(p, protect_ ? 1 : 0);
    emit(0x12, p);
  }
  sst_.WriteTo(out, Cardinal(out.size()));
  emit(0x0A, {});
  // Sheets.
  for (Integer i = 0; i < n; ++i) {
    TSheet& s = sheets_[size_t(i)];
    // The globals, with the sheets' offsets, are the first run (or Out still).
    Set32(done.empty() ? out : done.front(), boundOffsets[size_t(i)], Cardinal(before + out.size()));
    std::vector<Byte> bof(kBofGlobals, kBofGlobals + 16);
    bof[2] = 0x10;
    emit(0x809, bof);
    emit(0x20B, std::vector<Byte>(16, 0));
    for (const auto& r : s.ColInfos) emit(r.Id, r.Data);
    {
      std::vector<Byte> d;
      Put32(d, 0);
      Put32(d, Cardinal(s.LastRow + 1));
      Put16(d, 0);
      Put16(d, Word(s.LastCol + 1));
      Put16(d, 0);
      emit(0x200, d);
    }
    for (const auto& r : s.Rows) emit(r.Id, r.Data);
    if (!s.Cells.empty()) {
      before += out.size();
      done.push_back(std::move(out));
      out = std::vector<Byte>();
      for (std::vector<Byte>& r : s.Cells) {
        before += r.size();
        done.push_back(std::move(r));
      }
      s.Cells.clear();
    }
    {
      std::vector<Byte> d(18, 0);
      Word options = i == 0 ? 0x06B6 : 0x00B6;
      if (!s.GridLines) options &= Word(~0x0002);
      Set16(d, 0, options);
      emit(0x23E, d);
    }
    emit(0x0F, {0x01, 0x00});
    for (size_t first = 0; first < s.Merged.size(); first += XlsMaxMergedPerRecord) {
      size_t count = std::min(XlsMaxMergedPerRecord, s.Merged.size() - first);
      std::vector<Byte> d;
      Put16(d, Word(count));
      for (size_t k = first; k < first + count; ++k) {
        const TRect& r = s.Merged[k];
        Put16(d, Word(r.Top));
        Put16(d, Word(std::min<Integer>(r.Bottom, 65535)));
        Put16(d, Word(r.Left & 0xFF));
        Put16(d, Word(std::min<Integer>(r.Right, 255)));
      }
      emit(0xE5, d);
    }
    emit(0x0A, {});
  }
  done.push_back(std::move(out));
  return done;
}

// --- sheet names ----------------------------------------------------------------------------------

namespace {
WideString UpperAscii(WideString s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = WideChar(c - 32);
  return s;
}
WideString CutTo(const WideString& s, size_t n) {
  if (s.size() <= n) return s;
  size_t cut = n;
  if (cut > 0 && s[cut - 1] >= 0xD800 && s[cut - 1] <= 0xDBFF) --cut;  // keep surrogate pairs whole
  return s.substr(0, cut);
}
}  // namespace

std::vector<WideString> ValidSheetNames(const std::vector<WideString>& names) {
  std::vector<WideString> result;
  std::vector<WideString> taken;
  for (size_t i = 0; i < names.size(); ++i) {
    WideString name = names[i];
    for (auto& c : name)
      if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' ||
          c == u']' || c < 0x20)
        c = u'_';
    name = CutTo(name, 31);
    if (name.empty()) name = Utf8ToWide("Sheet" + std::to_string(i + 1));
    WideString candidate = name;
    for (int k = 2; std::find(taken.begin(), taken.end(), UpperAscii(candidate)) != taken.end(); ++k) {
      WideString suffix = Utf8ToWide("(" + std::to_string(k) + ")");
      candidate = CutTo(name, 31 - suffix.size()) + suffix;
    }
    taken.push_back(UpperAscii(candidate));
    result.push_back(candidate);
  }
  return result;
}

// --- the book's save ------------------------------------------------------------------------------

namespace {

// The file's code of an error value's text ("#N/A" 42); 0xFF for a text no error has.
Byte ErrorFileCode(const std::string& text) {
  for (Byte code : {0, 7, 15, 23, 29, 36, 42})
    if (ErrorText(code) == text) return code;
  return 0xFF;
}

// The formula's tokens in the file form; empty when it has none.
TTokenBlock FormulaFileTokens(TForSta& engine, TFormulaRec* rec) {
  if (!engine.HasRecord(rec) || rec->Failed) return TTokenBlock();
  try {
    return engine.ToFileTokens(rec);
  } catch (const Exception&) {
    return TTokenBlock();
  }
}

}  // namespace

std::string XlsCellList(const std::vector<std::string>& cells) {
  constexpr size_t kMost = 20;
  std::string list;
  for (size_t i = 0; i < cells.size() && i < kMost; ++i) list += (i ? ", " : "") + cells[i];
  if (cells.size() > kMost) list += ", ...";
  return list;
}

std::string XlsCutCellsWarning(const std::vector<std::string>& cells) {
  const std::string most = std::to_string(XlsMaxCellChars);
  return std::to_string(cells.size()) + (cells.size() == 1 ? " cell holds" : " cells hold") +
         " more than " + most + " characters, the most an XLS cell holds; only the first " + most +
         " were written: " + XlsCellList(cells);
}

std::vector<Byte> BuildWorkbookStream(TKxCustomBook& book, std::vector<std::string>* cutCells) {
  return JoinRuns(BuildWorkbookRuns(book, cutCells));
}

TByteRuns BuildWorkbookRuns(TKxCustomBook& book, std::vector<std::string>* cutCells) {
  if (book.PageCount() == 0) throw EXlsWriteError("The workbook has no sheet to save.");
  TKxExcelFileWriter w(book.Measurer().PixelsPerInch());
  w.SetPalette(book.Palette());
  w.SetProtect(-1, book.ReadOnly());
  w.SetDefaultStyle(*book.Cache().DefaultRecord());
  std::vector<WideString> names;
  for (Integer p = 0; p < book.PageCount(); ++p) names.push_back(Utf8ToWide(book.GetPage(p)->Name()));
  names = ValidSheetNames(names);
  auto* formulas = dynamic_cast<TBookFormulas*>(book.FormulaEngine());
  const TRegionalSettings& rs = book.Settings();
  const TStyleRec* defaultRec = book.Cache().DefaultRecord();
  for (Integer p = 0; p < book.PageCount(); ++p) {
    TKxBook* sheet = book.GetPage(p);
    const Integer si = w.AddSheet(names[size_t(p)], sheet->ShowGrid, true);
    for (Byte kind = 0; kind < 2; ++kind) {
      const TKxHeader& h = sheet->Storage().Header(kind);
      const Integer limit = kind == 0 ? 255 : 65535;
      for (Integer i = 0; i < std::min(h.Count(), limit); ++i) {
        THeaderEntry e = h.GetEntry(i);
        const bool hidden = (e.Flags & hfHidden) != 0;
        if (!hidden && (e.Flags & hfDefault)) continue;
        if (kind == 0)
          w.AddColInfo(si, i, hidden, e.Size);
        else
          w.AddRow(si, i, hidden, e.Size);
      }
    }
    TDataSave& st = sheet->Storage();
    for (int pass = 0; pass < 2; ++pass) {
      for (Integer col = 0; col < std::min<Integer>(st.UsedColumns(), 256); ++col) {
        for (Integer row = 0; row < std::min<Integer>(st.ColUsedRows(col), 65536); ++row) {
          const TCellRec& rec = st.CellAt(col, row);  // read in place: nothing here changes cells
          if ((rec.Kind == ckFormula) != (pass == 1)) continue;
          const bool plainStyle = !rec.Style || rec.Style == defaultRec;
          if (rec.Kind == ckText && rec.Text.empty() && plainStyle) continue;
          if (rec.Kind == ckObject) continue;
          const TStyleRec* style = plainStyle ? nullptr : rec.Style;
          const Word format = rec.Style ? rec.Style->FormatId : 0;
          const bool plainFormat = format == fmtGeneral || format == fmtText;
          TTextNumber number;
          // A typed text is what it is to the formulas too (TypedCellKind): a number goes as one, a
          // truth value or an error value as one; a text of a file (ckString) goes back as the
          // text it is. A general or text-formatted cell gets the number format that shows its
          // number as typed (a number left in the text format would turn into a text when
          // edited): its decimals and its grouping, every digit of a long integer, a "+" it was
          // typed with, its percent, currency symbol, date or time; a cell of another number
          // format keeps it. A truth value stands there under the code that shows it as one
          // (TruthFormatId), an error value under General.
          const TTypedKind typed = rec.Kind == ckText ? TypedCellKind(rec.Text, format, rs, number) : TTypedKind::Text;
          if (typed == TTypedKind::Number) {
            w.SetCellStyle(style, plainFormat ? Integer(TypedNumberFormat(number)) : -1);
            w.WriteNumber(si, col, row, number.Value);
            continue;
          }
          if (typed == TTypedKind::Truth) {
            w.SetCellStyle(style, plainFormat ? Integer(TruthFormatId()) : -1);
            w.WriteBoolean(si, col, row, rec.Text == "TRUE");
            continue;
          }
          if (typed == TTypedKind::Error) {
            w.SetCellStyle(style, plainFormat ? Integer(fmtGeneral) : -1);
            w.WriteError(si, col, row, ErrorFileCode(rec.Text));
            continue;
          }
          w.SetCellStyle(style);
          switch (rec.Kind) {
            case ckNumber: w.WriteNumber(si, col, row, rec.Value.AsNumber()); break;
            case ckError:
              // An error goes back as the error it is; a name no error has, as its text.
              if (ErrorFileCode(rec.Text) != 0xFF)
                w.WriteError(si, col, row, ErrorFileCode(rec.Text));
              else
                w.WriteText(si, col, row, Utf8ToWide(rec.Text));
              break;
            case ckFormula: {
              TFormulaRec* f = rec.Value.AsFormula();
              TTokenBlock tokens = formulas && f ? FormulaFileTokens(formulas->Engine(), f) : TTokenBlock();
              if (!tokens.Empty())
                w.WriteFormula(si, col, row, tokens, f->HasResult ? f->Result : TFormulaValue());
              else
                w.WriteText(si, col, row, Utf8ToWide(rec.Text));
              break;
            }
            default: w.WriteText(si, col, row, Utf8ToWide(rec.Text), rec.Kind == ckString);
          }
        }
      }
    }
    TRects ranges;
    st.Merged().GetRangesInclusive(ranges);
    w.WriteMerged(si, ranges);
    w.SetPrintArea(si, sheet->PrintArea);
  }
  if (cutCells)
    for (const TKxExcelFileWriter::TCell& c : w.CutTexts())
      cutCells->push_back(WideToUtf8(names[size_t(c.Sheet)]) + "!" + TYYs::ColumnName(c.Col, false) +
                          std::to_string(c.Row + 1));
  return w.StreamRuns();
}

}  // namespace kx
