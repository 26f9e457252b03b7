/*
 * Turns colours and fonts into output text or simplified colours, keeping no state between calls.
 * System colours are resolved first, so the channel arithmetic and hex formatting work on plain
 * RGB values. The two colour-mode functions share the fixed table in ResolveSystemColor and the
 * grey conversion, and differ only from mode 3 up. clNone has to be caught before any RGB
 * conversion, since it means no colour.
 */
#include "core/ColorRoutines.h"

#include <cstdio>

#include "core/ExportRoutines.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

AnsiString ColorToHtml(TColor color, bool quoted) {
  if (color == clNone) return AnsiString();
  if (color == clWindowText) color = clBlack;
  TColor c = ColorToRGB(color);
  // Exactly fits "#rrggbb": seven characters and the terminating zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return quoted ? "\"" + AnsiString(buf) + "\"" : AnsiString(buf);
}

AnsiString ColorToCss(TColor color) {
  return color == clNone ? AnsiString("transparent") : ColorToHtml(color, false);
}

Integer ColorToGrayLevel(TColor color) {
  TColor c = ColorToRGB(color);
  // The weights add up to 1, so greys keep their level; pure green gives 0.59 * 255 = 150.45,
  // rounded to 150.
  return Integer(Round(0.3 * GetRValue(c) + 0.59 * GetGValue(c) + 0.11 * GetBValue(c)));
}

TColor ColorToGray(TColor color) {
  if (color == clNone) return color;
  Integer level = ColorToGrayLevel(color);
  if (level > 255) level = 255;
  return RGB(Byte(level), Byte(level), Byte(level));
}

TColor ResolveSystemColor(TColor color) {
  if (color == clScrollBar || color == clBtnFace) return 0xC0C0C0;
  if (color == clWindow || color == clBtnHighlight) return 0xFFFFFF;
  if (color == clWindowText) return 0x000000;
  if (color == clBtnShadow) return 0x808080;
  return color;
}

TColor ApplyColorMode(TColor color, Integer mode) {
  if (color == clNone || mode <= 0) return color;
  // Resolving through the fixed table first makes clWindow count as white in mode 3, whatever
  // ColorToRGB would return for it.
  TColor c = ResolveSystemColor(color);
  if (mode == 1) return c;
  if (mode == 2) return ColorToGray(c);
  return ColorToRGB(c) == clWhite ? clWhite : clBlack;
}

TColor ApplyBackColorMode(TColor color, Integer mode) {
  if (color == clNone || mode <= 0) return color;
  TColor c = ResolveSystemColor(color);
  if (mode == 1) return c;
  if (mode == 2) return ColorToGray(c);
  return clWhite;
}

AnsiString CssFontDescription(const TFont& font, bool withFamily, Integer codePage) {
  AnsiString s;
  if (font.GetStyle() & fsBold) AppendWithSpace(s, "font-weight: bold;");
  if (font.GetStyle() & fsItalic) AppendWithSpace(s, "font-style: italic;");
  // A size below 1 can't serve as points, so the height is written in pixels instead.
  if (font.GetSize() >= 1)
    AppendWithSpace(s, "font-size: " + std::to_string(font.GetSize()) + "pt;");
  else
    AppendWithSpace(s, "font-size: " + std::to_string(font.GetHeight()) + "px;");
  if (withFamily) {
    const std::string& name = font.GetName();
    if (name == "Symbol" || name == "Wingdings")
      AppendWithSpace(s, "font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial';");
    else
      AppendWithSpace(s, "font-family: " + CssFontNameString(name, codePage) + ";");
  }
  // Both lines must share one declaration, because a second text-decoration would override the
  // first in CSS.
  if (font.GetStyle() & (fsUnderline | fsStrikeOut)) {
    AnsiString deco;
    if (font.GetStyle() & fsUnderline) AppendWithSpace(deco, "underline");
    if (font.GetStyle() & fsStrikeOut) AppendWithSpace(deco, "line-through");
    AppendWithSpace(s, "text-decoration: " + deco + ";");
  }
  AppendWithSpace(s, "color: " + ColorToHtml(font.GetColor(), false) + ";");
  return s;
}

}  // namespace kx
