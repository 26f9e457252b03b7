#pragma once
// The HTML elements of a text style: the font element and the style elements that open and close a
// run in that style.
#include "platform/rtl/Types.h"

namespace kx {

class TFontEx;
class TFont;
class TFormat;

// The code page of the text of an HTML page written with the style sheet: UTF-8 (CP_UTF8) when
// Utf8, else that of text style 0's charset when HTML has a name for it, else the sheet's code
// page (0: the ANSI one). The page declares the charset of this code page.
Integer HtmlPageCodePage(TFormat& sheet, bool utf8);

// The font element and style elements that open (and close) a run of a text style, absolutely or
// relative to Base, on a page in CodePage (HtmlPageCodePage).
AnsiString HtmlFontOpenTags(const TFontEx& style, const TFontEx& base, bool relative,
                            Integer options, Integer codePage);
AnsiString HtmlFontCloseTags(const TFontEx& style, const TFontEx& base, bool relative);
// The same for a font object (a list level's font) compared with a text style, without
// subscript and superscript; the face is compared only when CompareFace is set, otherwise a
// relative font element always names it.
AnsiString HtmlFontOpenTags(const TFont& font, const TFontEx& reference, bool relative,
                            bool compareFace, Integer options, Integer codePage);
AnsiString HtmlFontCloseTags(const TFont& font, const TFontEx& reference, bool relative,
                             bool compareFace);

}  // namespace kx
