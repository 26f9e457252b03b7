#include "document/settings/PageSetup.h"

#include <algorithm>
#include <cstdlib>

#include "document/settings/SizeNames.h"
#include "platform/graphics/Printer.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

constexpr char kEscape = '\x1F';

AnsiString EscapeHeader(std::string_view header) {
  AnsiString out;
  out.reserve(header.size());
  for (char c : header) {
    if (c == ';') {
      out += kEscape;
      out += 'a';
    } else if (c == kEscape) {
      out += kEscape;
      out += 'b';
    } else {
      out += c;
    }
  }
  return out;
}

AnsiString UnescapeHeader(std::string_view header) {
  AnsiString out;
  out.reserve(header.size());
  for (size_t i = 0; i < header.size(); ++i) {
    char c = header[i];
    if (c == kEscape && i + 1 < header.size() && (header[i + 1] == 'a' || header[i + 1] == 'b')) {
      out += header[i + 1] == 'a' ? ';' : kEscape;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TPageSetupRec& PageSetupRec() {
  static TPageSetupRec rec;
  return rec;
}

AnsiString& PageHeaderText() { return SharedSettings().PageHeader; }

AnsiString& PageFooterText() {
  static AnsiString footer;
  return footer;
}

void InitPageSetupDefaults() {
  PageSetupRec() = TPageSetupRec();
  PageHeaderText() = TSharedSettings().PageHeader;
  PageFooterText().clear();
  // The page values the editor worked out from the record it replaces go with it: a body height
  // left from an earlier page would make the next editor's scroll range a number of pages of a
  // page it never laid out.
  PageGlobals() = TPageGlobals();
}

TPageGlobals& PageGlobals() {
  static TPageGlobals globals;
  return globals;
}

Integer PageTenthsToPixels(Integer tenths) { return RoundToInt(tenths / 2.54 * 0.96); }

Integer PaperLengthTenths(const TPageSetupRec& rec) {
  return rec.Orientation == 1 ? rec.PaperHeight : rec.PaperWidth;
}

TPageGeometry PageGeometryOf(const TPageSetupRec& rec) {
  TPageGeometry g;
  const Integer across = rec.Orientation == 1 ? rec.PaperWidth : rec.PaperHeight;
  g.PaperWidth = PageTenthsToPixels(across);
  g.PaperHeight = PageTenthsToPixels(PaperLengthTenths(rec));
  g.Left = PageTenthsToPixels(rec.LeftMargin);
  g.Top = PageTenthsToPixels(rec.TopMargin);
  g.Right = PageTenthsToPixels(rec.RightMargin);
  g.Bottom = PageTenthsToPixels(rec.BottomMargin);
  g.TextWidth = PageTenthsToPixels(across - rec.LeftMargin - rec.RightMargin);
  g.BodyHeight = g.PaperHeight - g.Top - g.Bottom;
  return g;
}

namespace {

// The size of a paper that its code does not name rides above the code (16 bits) and the
// orientation (8 bits): the width in the code's number, the height in the orientation's. A size
// beyond these numbers' room is not carried.
constexpr Integer kMaxCarriedWidth = 0x7FFF, kMaxCarriedHeight = 0x7FFFFF;

bool CarriesPaperSize(const TPageSetupText& f) {
  Integer w = 0, h = 0;
  return !PaperSizeOfCode(f.PaperCode, w, h) && f.PaperWidth > 0 && f.PaperHeight > 0 &&
         f.PaperWidth <= kMaxCarriedWidth && f.PaperHeight <= kMaxCarriedHeight;
}

}  // namespace

AnsiString BuildPageSetupText(const TPageSetupText& f) {
  const bool size = CarriesPaperSize(f);
  AnsiString t = IntToStr(size ? Integer(f.PaperCode) | f.PaperWidth << 16 : Integer(f.PaperCode));
  for (Integer v : {f.LeftMargin, f.TopMargin, f.RightMargin, f.BottomMargin})
    t += ";" + IntToStr(v);
  t += ";" + IntToStr(size ? Integer(f.Orientation) | f.PaperHeight << 8 : Integer(f.Orientation));
  t += ";" + BoolToStr(f.TableBorders);
  t += ";" + EscapeHeader(f.Header);
  t += ";" + f.Footer;
  return t;
}

AnsiString BuildPageSetupText() {
  const TPageSetupRec& rec = PageSetupRec();
  TPageSetupText f;
  f.PaperCode = rec.PaperCode;
  f.LeftMargin = rec.LeftMargin;
  f.TopMargin = rec.TopMargin;
  f.RightMargin = rec.RightMargin;
  f.BottomMargin = rec.BottomMargin;
  f.Orientation = rec.Orientation;
  f.PaperWidth = rec.PaperWidth;
  f.PaperHeight = rec.PaperHeight;
  f.TableBorders = SharedSettings().TableBorders;
  f.Header = PageHeaderText();
  f.Footer = PageFooterText();
  return BuildPageSetupText(f);
}

TPageSetupText ParsePageSetupText(std::string_view text) {
  // Cuts the next field at ";"; the last field takes the rest of the text.
  size_t pos = 0;
  auto next = [&](bool last) {
    if (pos > text.size()) return std::string_view();
    if (last) {
      std::string_view rest = text.substr(pos);
      pos = text.size() + 1;
      return rest;
    }
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(pos, end - pos);
    pos = end + 1;
    return field;
  };
  TPageSetupText f;
  const Integer code = StrToInt(next(false));
  f.PaperCode = Word(code);
  f.LeftMargin = StrToInt(next(false));
  f.TopMargin = StrToInt(next(false));
  f.RightMargin = StrToInt(next(false));
  f.BottomMargin = StrToInt(next(false));
  const Integer orientation = StrToInt(next(false));
  f.Orientation = Byte(orientation);
  if (code > 0xFFFF && orientation > 0xFF) {
    f.PaperWidth = code >> 16;
    f.PaperHeight = orientation >> 8;
  }
  f.TableBorders = StrToBool(next(false));
  f.Header = UnescapeHeader(next(false));
  f.Footer = AnsiString(next(true));
  return f;
}

void ApplyPageSetupFields(const TPageSetupText& f) {
  TPageSetupRec& rec = PageSetupRec();
  rec.PaperCode = f.PaperCode;
  // A known paper brings its size with its code; another paper (without a Windows paper number,
  // or of user-defined size) takes the size the text carries, or, in a text written without it,
  // keeps the size the record has.
  Integer width = 0, height = 0;
  if (PaperSizeOfCode(f.PaperCode, width, height)) {
    rec.PaperWidth = width;
    rec.PaperHeight = height;
  } else if (f.PaperWidth > 0 && f.PaperHeight > 0) {
    rec.PaperWidth = f.PaperWidth;
    rec.PaperHeight = f.PaperHeight;
  }
  rec.LeftMargin = f.LeftMargin;
  rec.TopMargin = f.TopMargin;
  rec.RightMargin = f.RightMargin;
  rec.BottomMargin = f.BottomMargin;
  rec.Orientation = f.Orientation;
  SharedSettings().TableBorders = f.TableBorders;
  PageHeaderText() = f.Header;
  PageFooterText() = f.Footer;
}

bool SetPaperOfTwips(TPageSetupRec& rec, Integer width, Integer height) {
  constexpr Integer kMaxTwips = 5000 * 1440 / 254;  // 5 m
  if (width <= 0 || height <= 0 || width > kMaxTwips || height > kMaxTwips) return false;
  const bool landscape = width > height;
  // Tenths of a millimetre, portrait sense.
  const Integer across = RoundToInt(std::min(width, height) * 254.0 / 1440.0);
  const Integer along = RoundToInt(std::max(width, height) * 254.0 / 1440.0);
  rec.PaperCode = 256;
  rec.PaperWidth = across;
  rec.PaperHeight = along;
  for (const TPaperInfo& p : BuiltInPapers())
    if (std::abs(p.Width - across) <= 10 && std::abs(p.Height - along) <= 10) {
      rec.PaperCode = Word(p.Code);
      rec.PaperWidth = p.Width;
      rec.PaperHeight = p.Height;
      break;
    }
  rec.Orientation = landscape ? 2 : 1;
  return true;
}

void ApplyPageSetupText(std::string_view text) { ApplyPageSetupFields(ParsePageSetupText(text)); }

}  // namespace kx
