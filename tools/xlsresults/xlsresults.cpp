// xlsresults [-v] [-x] FILE.xls...: for every FORMULA record of each workbook, compares the
// result the writing program cached in the record with what the cell holds after our import. One
// summary line per file ("FILE read|refused formulas=N equal=N kept=N differ=N") and, with -v, one
// line per formula that differs: sheet!cell, the cached result, ours, and our formula text.
// "kept" counts cells that keep the file's result (a formula the engine does not compile);
// numbers are equal within 1e-9 relative, or with -x only when they are the same double. A book
// that counts its dates from 1904 has its date results compared in the 1900 system our reader
// moves its dates to, and an older BIFF5 book's text results in its code page.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/Streams.h"
#include "workbook/CompoundFile.h"
#include "workbook/ExcelRW.h"
#include "workbook/FormulaEngine.h"
#include "workbook/NumberFormats.h"

namespace {

using kx::Byte;

struct TCached {
  int Sheet, Col, Row;
  kx::TFormulaValue Value;
};

unsigned U16(const Byte* p) { return unsigned(p[0] | p[1] << 8); }
unsigned U32(const Byte* p) { return U16(p) | U16(p + 2) << 16; }

// The cached results of the FORMULA records of the visible worksheets, with their sheet's
// position among those sheets (the book's page index). An older BIFF5 workbook's texts are in
// the code page Facts names, as our reader took them.
std::vector<TCached> CachedResults(const Byte* d, size_t n, const kx::TBookFileFacts& facts) {
  std::vector<TCached> out;
  std::vector<std::pair<unsigned, int>> sheets;  // BOF offset, page
  int page = -1, pages = 0;
  bool biff5 = false, pendingString = false;
  for (size_t pos = 0; pos + 4 <= n;) {
    const unsigned id = U16(d + pos), len = U16(d + pos + 2);
    const Byte* r = d + pos + 4;
    if (len > n - pos - 4) break;
    if (id == 0x809) {
      if (pos == 0) biff5 = len >= 2 && U16(r) == 0x500;
      page = -1;
      for (auto& s : sheets)
        if (s.first == pos) page = s.second;
    } else if (id == 0x85 && len >= 6) {
      if (r[4] == 0 && r[5] == 0) sheets.push_back({U32(r), pages++});
    } else if (id == 0x06 && page >= 0 && len >= 20) {
      TCached c{page, int(U16(r + 2)), int(U16(r)), {}};
      pendingString = false;
      if (U16(r + 12) == 0xFFFF) {
        switch (r[6]) {
          case 0: pendingString = true; c.Value = kx::TFormulaValue::Str(""); break;
          case 1: c.Value = kx::TFormulaValue::Boolean(r[8] != 0); break;
          case 2: c.Value = kx::TFormulaValue::Err(r[8]); break;
          default: c.Value = kx::TFormulaValue::Str(""); break;
        }
      } else {
        double v;
        std::memcpy(&v, r + 6, 8);
        c.Value = kx::TFormulaValue::Num(v);
      }
      out.push_back(c);
    } else if (id == 0x207 && pendingString && !out.empty() && len >= 2) {
      const unsigned count = U16(r);
      std::string s;
      if (biff5) {
        std::string bytes;
        for (unsigned k = 0; k < count && 2 + k < len; ++k) bytes += char(r[2 + k]);
        try {
          s = kx::AnsiToUtf8(bytes, facts.ByteCodePage);
        } catch (const std::exception&) {
          s = bytes;
        }
      } else if (len >= 3) {
        const bool wide = r[2] & 1;
        std::u16string w;
        for (unsigned k = 0; k < count; ++k) {
          const size_t at = 3 + (wide ? 2 * k : k);
          if (at + (wide ? 2 : 1) > len) break;
          w += char16_t(wide ? U16(r + at) : r[at]);
        }
        s = kx::WideToUtf8(w);
      }
      out.back().Value.Text = s;
      pendingString = false;
    } else if (id != 0x4BC && id != 0x221 && id != 0x236) {
      pendingString = false;
    }
    pos += 4 + len;
  }
  return out;
}

std::string Show(const kx::TFormulaValue& v) {
  switch (v.Kind) {
    case kx::TFormulaValue::fvNumber: {
      char b[40];
      std::snprintf(b, sizeof b, "%.17g", v.Number);
      return b;
    }
    case kx::TFormulaValue::fvString: return "\"" + v.Text + "\"";
    case kx::TFormulaValue::fvBool: return v.Bool ? "TRUE" : "FALSE";
    case kx::TFormulaValue::fvError: return "error " + std::to_string(v.Error);
    default: return "empty";
  }
}

bool gExact = false;

bool Equal(const kx::TFormulaValue& file, const kx::TFormulaValue& ours) {
  using V = kx::TFormulaValue;
  if (file.Kind == V::fvNumber && ours.Kind == V::fvNumber)
    return file.Number == ours.Number ||
           (!gExact && std::fabs(file.Number - ours.Number) <=
                           1e-9 * std::max(std::fabs(file.Number), std::fabs(ours.Number)));
  if (file.Kind == V::fvString && file.Text.empty()) return ours.Kind == V::fvEmpty || (ours.Kind == V::fvString && ours.Text.empty());
  if (file.Kind == V::fvString && ours.Kind == V::fvString) return file.Text == ours.Text;
  if (file.Kind == V::fvBool && ours.Kind == V::fvBool) return file.Bool == ours.Bool;
  if (file.Kind == V::fvBool && ours.Kind == V::fvString) return ours.Text == (file.Bool ? "TRUE" : "FALSE");
  if (file.Kind == V::fvError && ours.Kind == V::fvError)
    return kx::ErrorText(file.Error) == kx::FormulaErrorText(ours.Error);
  if (file.Kind == V::fvError && ours.Kind == V::fvString) return ours.Text == kx::ErrorText(file.Error);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  int first = 1;
  bool verbose = false;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] && !argv[first][2]; ++first) {
    if (argv[first][1] == 'v') verbose = true;
    else if (argv[first][1] == 'x') gExact = true;
  }
  for (int a = first; a < argc; ++a) {
    const char* file = argv[a];
    kx::TExcelRW rw;
    std::string failure;
    rw.OnMessage = [&](const std::string& t) { if (failure.empty()) failure = t; };
    rw.OpenFile(file);
    const kx::TBookFileFacts facts = rw.Book().FileFacts;
    std::vector<TCached> cached;
    try {
      kx::TFileStream fs(file, kx::fmOpenRead | kx::fmShareDenyNone);
      kx::TKxWorkBookReader container(fs);
      if (container.Data()) cached = CachedResults(container.Data(), size_t(container.StreamSize()), facts);
    } catch (const std::exception&) {
    }
    if (!failure.empty()) {
      std::printf("%s refused formulas=%zu (%s)\n", file, cached.size(),
                  rw.LastError().empty() ? failure.c_str() : rw.LastError().c_str());
      continue;
    }
    size_t equal = 0, kept = 0, differ = 0;
    for (const TCached& c : cached) {
      kx::TKxBook* sheet = rw.Book().GetPage(c.Sheet);
      if (!sheet) { ++differ; continue; }
      const kx::TCellRec& rec = sheet->Storage().CellAt(c.Col, c.Row);
      kx::TFormulaRec* f = rec.Kind == kx::ckFormula ? rec.Value.AsFormula() : nullptr;
      // A date of a 1904 book: our reader counts it in the 1900 system, 1,462 days more, as it
      // moves a date cell's number.
      kx::TFormulaValue file = c.Value;
      const kx::Word format = rec.Style ? rec.Style->FormatId : kx::fmtGeneral;
      if (facts.Date1904 && file.Kind == kx::TFormulaValue::fvNumber && kx::IsDateTimeFormat(format) &&
          !kx::IsTimeOnlyFormat(format))
        file.Number += 1462;
      kx::TFormulaValue ours;
      if (f) {
        if (f->HasResult) ours = f->Result;
      } else {
        // A kept result: the stored value of the cell.
        if (rec.Kind == kx::ckNumber) ours = kx::TFormulaValue::Num(rec.Value.AsNumber());
        else if (rec.Kind == kx::ckError) ours = kx::TFormulaValue::Str(rec.Text);
        else if (!rec.Text.empty()) ours = kx::TFormulaValue::Str(rec.Text);
      }
      const bool same = Equal(file, ours);
      if (same && !f) ++kept;
      else if (same) ++equal;
      else ++differ;
      if (!same && verbose)
        std::printf("  %s!%s%d file=%s ours=%s %s %s\n", sheet->Name().c_str(),
                    kx::FormulaColumnName(c.Col).c_str(), c.Row + 1, Show(file).c_str(),
                    Show(ours).c_str(), f ? "formula" : "value", rec.Text.c_str());
    }
    std::printf("%s read formulas=%zu equal=%zu kept=%zu differ=%zu\n", file, cached.size(), equal, kept, differ);
  }
  return 0;
}
