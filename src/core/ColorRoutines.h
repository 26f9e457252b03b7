#pragma once
// Colours for output: HTML and CSS colour strings, grey levels, colour modes, and the HTML and CSS
// forms of fonts and text styles.
#include <string>

#include "platform/graphics/Graphics.h"

namespace kx {

class TFontEx;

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

// CSS declarations of a font, joined by blanks.
AnsiString CssFontDescription(const TFont& font, bool withFamily);
// The font element and style elements that open (and close) a run of a text style, absolutely or
// relative to Base.
AnsiString HtmlFontOpenTags(const TFontEx& style, const TFontEx& base, bool relative,
                            Integer options);
AnsiString HtmlFontCloseTags(const TFontEx& style, const TFontEx& base, bool relative);

}  // namespace kx
