#pragma once
// Workbook streams (BIFF8) built record by record, for the readers' tests: a file's records as
// another program writes them, damaged ones too.
#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx::test {

// Builds Workbook streams record by record.
class Biff {
 public:
  Biff& Add(Word id, std::vector<Byte> data) {
    starts_.push_back(out_.size());
    P16(out_, id);
    P16(out_, Word(data.size()));
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
  }
  static void P16(std::vector<Byte>& d, Word v) {
    d.push_back(Byte(v));
    d.push_back(Byte(v >> 8));
  }
  static void P16Into(std::vector<Byte>& d, size_t at, Word v) {
    d[at] = Byte(v);
    d[at + 1] = Byte(v >> 8);
  }
  static void P32(std::vector<Byte>& d, Cardinal v) {
    P16(d, Word(v));
    P16(d, Word(v >> 16));
  }
  static std::vector<Byte> Cell(Word col, Word row, Word xf) {
    std::vector<Byte> d;
    P16(d, row);
    P16(d, col);
    P16(d, xf);
    return d;
  }
  // BOUNDSHEET with an 8-bit name; its offset is patched by Bof.
  Biff& BoundSheet(const std::string& name, Byte hidden, Byte type) {
    std::vector<Byte> d;
    P32(d, 0);
    d.push_back(hidden);
    d.push_back(type);
    d.push_back(Byte(name.size()));
    d.push_back(0);
    d.insert(d.end(), name.begin(), name.end());
    bound_.push_back(out_.size() + 4);
    return Add(0x85, d);
  }
  Biff& Bof(Word type, Integer boundIndex = -1) {
    if (boundIndex >= 0) {
      size_t at = bound_[size_t(boundIndex)];
      Cardinal off = Cardinal(out_.size());
      for (int i = 0; i < 4; ++i) out_[at + size_t(i)] = Byte(off >> (8 * i));
    }
    return Add(0x809, {0x00, 0x06, Byte(type), Byte(type >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0});
  }
  Biff& Eof() { return Add(0x0A, {}); }
  Biff& Number(Word col, Word row, Word xf, double v) {
    auto d = Cell(col, row, xf);
    Byte b[8];
    std::memcpy(b, &v, 8);
    d.insert(d.end(), b, b + 8);
    return Add(0x203, d);
  }
  // A FORMULA record: the cached Result (8 bytes), the option flags, the tokens.
  Biff& Formula(Word col, Word row, const std::vector<Byte>& result, Word flags, const std::vector<Byte>& tokens) {
    auto d = Cell(col, row, 15);
    d.insert(d.end(), result.begin(), result.end());
    P16(d, flags);
    P32(d, 0);
    P16(d, Word(tokens.size()));
    d.insert(d.end(), tokens.begin(), tokens.end());
    return Add(0x06, d);
  }
  Biff& Label8(Word col, Word row, const std::string& text) {
    auto d = Cell(col, row, 15);
    P16(d, Word(text.size()));
    d.push_back(0);
    d.insert(d.end(), text.begin(), text.end());
    return Add(0x204, d);
  }
  // A FORMAT record: the format string Text (UTF-16) under file id Id.
  Biff& Format(Word id, const std::u16string& text) {
    std::vector<Byte> d;
    P16(d, id);
    P16(d, Word(text.size()));
    d.push_back(1);
    for (char16_t c : text) P16(d, Word(c));
    return Add(0x41E, d);
  }
  // A cell format (XF) of the first font under file format Format, after Styles' seventeen.
  Biff& Xf(Word format) {
    std::vector<Byte> xf(20, 0);
    P16Into(xf, 2, format);
    xf[4] = 1;
    xf[18] = 0xC0;
    xf[19] = 0x20;
    return Add(0xE0, xf);
  }
  // Sixteen style formats and one date-formatted cell format (XF 16, format 14).
  Biff& Styles() {
    std::vector<Byte> font = {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0};
    for (char ch : std::string("Arial")) font.push_back(Byte(ch));
    for (int i = 0; i < 4; ++i) Add(0x31, font);
    for (int i = 0; i < 17; ++i) {
      std::vector<Byte> xf(20, 0);
      xf[4] = i == 15 || i == 16 ? 1 : 0xF5;
      xf[5] = i == 15 || i == 16 ? 0 : 0xFF;
      if (i == 16) xf[2] = 14;
      xf[18] = 0xC0;
      xf[19] = 0x20;
      Add(0xE0, xf);
    }
    return *this;
  }
  std::vector<Byte> Bytes() const { return out_; }
  size_t Size() const { return out_.size(); }

 private:
  std::vector<Byte> out_;
  std::vector<size_t> starts_;
  std::vector<size_t> bound_;
};

// A sheet "S" of numbers under built-in format ids with FORMAT records of the file's own: a
// Chinese office's 7 ('"￥"#,##0.00;"￥"\-#,##0.00'), an English office's 5 and 9 as the engine
// spells it in columns A to C, 8 without a record in column D, and a Chinese office's date
// format 57 ('yyyy"年"m"月"d"日"') in column E; row 1 holds 1234.5, row 2 -1234.5.
inline std::vector<Byte> BuiltInIdsWithTheirOwnStrings() {
  Biff b;
  b.Bof(5).Format(7, u"\"\uFFE5\"#,##0.00;\"\uFFE5\"\\-#,##0.00").Format(5, u"\"$\"#,##0_);\\(\"$\"#,##0\\)");
  b.Format(9, u"0%").Format(57, u"yyyy\"\u5E74\"m\"\u6708\"d\"\u65E5\"").Styles();
  b.Xf(7).Xf(5).Xf(9).Xf(8).Xf(57).BoundSheet("S", 0, 0).Eof();  // XF 17 to 21
  b.Bof(0x10, 0).Add(0x200, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 5, 0, 0, 0});  // DIMENSIONS: A1:E2
  for (Word col = 0; col < 5; ++col) b.Number(col, 0, Word(17 + col), 1234.5).Number(col, 1, Word(17 + col), -1234.5);
  return b.Eof().Bytes();
}

// Damages the LABEL record of the text cell at (Col, Row) in a workbook file's bytes, as our
// writer writes it: its count made to reach beyond the record, or, with BeyondTable, the record
// made a LABELSST naming a string the table does not hold. False when the record is not found.
inline bool DamageTextCell(std::string& file, Word col, Word row, bool beyondTable) {
  const std::string cell = {char(row), char(row >> 8), char(col), char(col >> 8)};
  for (size_t at = file.find("\x04\x02"); at != std::string::npos; at = file.find("\x04\x02", at + 1)) {
    if (at + 13 > file.size() || file.compare(at + 4, 4, cell) != 0 || Byte(file[at + 2]) < 10) continue;
    if (beyondTable) {
      file[at] = '\xFD';
      file[at + 1] = 0;
      file.replace(at + 10, 4, "\xFF\xFF\xFF\x7F");
    } else {
      file.replace(at + 10, 2, "\xFF\xFF");
    }
    return true;
  }
  return false;
}

// A BIFF5 workbook (the Book stream of older programs) of code page 936: a sheet "汇总" whose
// texts, fonts and formats are GBK bytes (金额 in A1, 1250 under 0.00"元" in B1, a rich 富文本 in
// A2, a formula with the cached text result 乙方 in B2) and a hidden sheet "底稿".
inline std::vector<Byte> Biff5BookInCodePage936() {
  Biff b;
  auto bytes = [](std::vector<Byte> head, const std::string& text, Integer countBytes) {
    if (countBytes == 1) head.push_back(Byte(text.size()));
    else Biff::P16(head, Word(text.size()));
    head.insert(head.end(), text.begin(), text.end());
    return head;
  };
  const std::string sheet = "\xBB\xE3\xD7\xDC", hidden = "\xB5\xD7\xB8\xE5";  // 汇总, 底稿
  b.Add(0x809, {0, 5, 5, 0, 0xBB, 0x0D, 0xCC, 0x07}).Add(0x42, {0xA8, 0x03});  // BIFF5, CODEPAGE 936
  for (int i = 0; i < 5; ++i)
    b.Add(0x31, bytes({0xF0, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0x86, 0}, "\xBA\xDA\xCC\xE5", 1));  // 黑体
  b.Add(0x41E, bytes({0xA4, 0}, "0.00\"\xD4\xAA\"", 1));  // 0.00"元" as format 164
  for (int i = 0; i < 17; ++i)
    b.Add(0xE0, {0, 0, Byte(i == 16 ? 0xA4 : 0), 0, Byte(i < 15 ? 0xF5 : 1), Byte(i < 15 ? 0xFF : 0), 0x20, 0,
                 0xC0, 0x20, 0, 0, 0, 0, 0, 0});
  const size_t firstBound = b.Size();
  b.Add(0x85, bytes({0, 0, 0, 0, 0, 0}, sheet, 1)).Add(0x85, bytes({0, 0, 0, 0, 1, 0}, hidden, 1)).Eof();
  std::vector<Byte> s = b.Bytes();
  Biff body;
  auto bof5 = [&] { body.Add(0x809, {0, 5, 0x10, 0, 0xBB, 0x0D, 0xCC, 0x07}); };
  const size_t sheetAt = s.size();
  bof5();
  body.Add(0x200, {0, 0, 3, 0, 0, 0, 2, 0, 0, 0});
  body.Add(0x204, bytes(Biff::Cell(0, 0, 15), "\xBD\xF0\xB6\xEE", 2));  // 金额
  body.Number(1, 0, 16, 1250);
  body.Add(0xD6, bytes(Biff::Cell(0, 1, 15), "\xB8\xBB\xCE\xC4\xB1\xBE", 2));  // 富文本
  auto d = Biff::Cell(1, 1, 15);
  for (Byte v : {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 3, 0, 0x44, 0, 0}) d.push_back(v);
  body.Add(0x06, d).Add(0x207, bytes({}, "\xD2\xD2\xB7\xBD", 2));  // a cached 乙方
  body.Eof();
  const size_t hiddenAt = sheetAt + body.Size();
  bof5();
  body.Add(0x204, bytes(Biff::Cell(0, 0, 15), "h", 2)).Eof();
  const std::vector<Byte> sheets = body.Bytes();
  s.insert(s.end(), sheets.begin(), sheets.end());
  for (size_t k = 0; k < 2; ++k) {
    const size_t at = firstBound + 4 + k * (4 + 6 + 1 + 4);
    const Cardinal offset = Cardinal(k == 0 ? sheetAt : hiddenAt);
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = Byte(offset >> (8 * i));
  }
  return s;
}

}  // namespace kx::test
