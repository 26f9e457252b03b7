#pragma once
// Colours for output: HTML and CSS colour strings, grey levels, colour modes, and the CSS form of
// a font.
#include <string>

#include "platform/graphics/Graphics.h"

namespace kx {

// "" for clNone; clWindowText counts as black; otherwise "#rrggbb" (lower-case, system colours
// resolved), in double quotes when Quoted.
AnsiString ColorToHtml(TColor color, bool quoted);
// "transparent" for clNone, else ColorToHtml without quotes.
AnsiString ColorToCss(TColor color);
Integer ColorToGrayLevel(TColor color);
TColor ColorToGray(TColor color);
// The few system colours the writers know by value; anything else unchanged.
TColor ResolveSystemColor(TColor color);
// Mode 0 unchanged, 1 system colours resolved, 2 grey, 3 and above black (white stays white) for
// text and white for backgrounds; clNone always stays.
TColor ApplyColorMode(TColor color, Integer mode);
TColor ApplyBackColorMode(TColor color, Integer mode);

// CSS declarations of a font, joined by blanks; the family is written for a page in CodePage (0:
// the ANSI code page, as CssFontNameString takes it).
AnsiString CssFontDescription(const TFont& font, bool withFamily, Integer codePage = 0);

}  // namespace kx
