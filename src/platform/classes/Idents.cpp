/*
 * Translates between integer values and identifier names, in both directions, by searching
 * constant tables from front to back. The colour, charset and cursor tables are each wrapped in a
 * map of pointer and count, built on first use and handed out by reference. The paired conversion
 * functions pass that map to one of two shared searches, so a row added to a table works both
 * ways. A value or name without a row is reported by false, and the caller's output variable keeps
 * what it held.
 */
#include "platform/classes/Idents.h"

#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The OR is done unsigned and the result turned back into Integer, so with a 32-bit Integer these
// colours are negative: Sys(5) is 0xFF000005, which is -16777211.
constexpr Integer Sys(Integer index) { return Integer(0xFF000000u | Cardinal(index)); }

// No value occurs twice, so the order of the rows does not change the result of a lookup. Index 25
// has no row, so Sys(25) has no name.
const TIdentMapEntry kColors[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {Sys(0), "clScrollBar"},
    {Sys(1), "clBackground"},
    {Sys(2), "clActiveCaption"},
    {Sys(3), "clInactiveCaption"},
    {Sys(4), "clMenu"},
    {Sys(5), "clWindow"},
    {Sys(6), "clWindowFrame"},
    {Sys(7), "clMenuText"},
    {Sys(8), "clWindowText"},
    {Sys(9), "clCaptionText"},
    {Sys(10), "clActiveBorder"},
    {Sys(11), "clInactiveBorder"},
    {Sys(12), "clAppWorkSpace"},
    {Sys(13), "clHighlight"},
    {Sys(14), "clHighlightText"},
    {Sys(15), "clBtnFace"},
    {Sys(16), "clBtnShadow"},
    {Sys(17), "clGrayText"},
    {Sys(18), "clBtnText"},
    {Sys(19), "clInactiveCaptionText"},
    {Sys(20), "clBtnHighlight"},
    {Sys(21), "cl3DDkShadow"},
    {Sys(22), "cl3DLight"},
    {Sys(23), "clInfoText"},
    {Sys(24), "clInfoBk"},
    {Sys(26), "clHotLight"},
    {Sys(27), "clGradientActiveCaption"},
    {Sys(28), "clGradientInactiveCaption"},
    {Sys(29), "clMenuHighlight"},
    {Sys(30), "clMenuBar"},
};

// The values have gaps (3 has no name, for instance), so they cannot serve as array indexes and
// are searched for instead.
const TIdentMapEntry kCharsets[] = {
    {0, "ANSI_CHARSET"},         {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},         {128, "SHIFTJIS_CHARSET"},   {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},      {134, "GB2312_CHARSET"},     {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"},    {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},     {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},    {222, "THAI_CHARSET"},       {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};

// There is no row for -5: crSizeAll stands in its place in the list but has the value -22.
const TIdentMapEntry kCursors[] = {
    {0, "crDefault"},      {-1, "crNone"},       {-2, "crArrow"},     {-3, "crCross"},
    {-4, "crIBeam"},       {-22, "crSizeAll"},   {-6, "crSizeNESW"},  {-7, "crSizeNS"},
    {-8, "crSizeNWSE"},    {-9, "crSizeWE"},     {-10, "crUpArrow"},  {-11, "crHourGlass"},
    {-12, "crDrag"},       {-13, "crNoDrop"},    {-14, "crHSplit"},   {-15, "crVSplit"},
    {-16, "crMultiDrag"},  {-17, "crSQLWait"},   {-18, "crNo"},       {-19, "crAppStart"},
    {-20, "crHelp"},       {-21, "crHandPoint"},
};

// N is deduced from the array, so Count follows the table when rows are added. The map keeps just
// a pointer, so the array must outlive it, as the namespace-level tables do.
template <size_t N>
TIdentMap MapOf(const TIdentMapEntry (&entries)[N]) {
  return TIdentMap{entries, N};
}

}  // namespace

bool IntToIdent(Integer value, std::string& ident, const TIdentMap& map) {
  for (size_t i = 0; i < map.Count; ++i) {
    if (map.Entries[i].Value == value) {
      ident = map.Entries[i].Name;
      return true;
    }
  }
  return false;
}

bool IdentToInt(std::string_view ident, Integer& value, const TIdentMap& map) {
  for (size_t i = 0; i < map.Count; ++i) {
    // The name is matched without regard to case, so "CLRED" gives 0x0000FF just as "clRed" does.
    if (SameText(ident, map.Entries[i].Name)) {
      value = map.Entries[i].Value;
      return true;
    }
  }
  return false;
}

const TIdentMap& ColorIdentMap() {
  // A function-local static is initialised once, even if several threads make the first call
  // together, and the returned reference stays valid until the program exits.
  static const TIdentMap map = MapOf(kColors);
  return map;
}
bool ColorToIdent(Integer color, std::string& ident) { return IntToIdent(color, ident, ColorIdentMap()); }
bool IdentToColor(std::string_view ident, Integer& color) { return IdentToInt(ident, color, ColorIdentMap()); }

const TIdentMap& CharsetIdentMap() {
  static const TIdentMap map = MapOf(kCharsets);
  return map;
}
bool CharsetToIdent(Integer charset, std::string& ident) {
  return IntToIdent(charset, ident, CharsetIdentMap());
}
bool IdentToCharset(std::string_view ident, Integer& charset) {
  return IdentToInt(ident, charset, CharsetIdentMap());
}

const TIdentMap& CursorIdentMap() {
  static const TIdentMap map = MapOf(kCursors);
  return map;
}
bool CursorToIdent(Integer cursor, std::string& ident) { return IntToIdent(cursor, ident, CursorIdentMap()); }
bool IdentToCursor(std::string_view ident, Integer& cursor) {
  return IdentToInt(ident, cursor, CursorIdentMap());
}

}  // namespace kx
