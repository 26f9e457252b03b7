#pragma once
// The HTML elements of a text style: the font element and the style elements that open and close a
// run in that style.
#include "platform/rtl/Types.h"

namespace kx {

class TFontEx;
class TFont;

// The font element and style elements that open (and close) a run of a text style, absolutely or
// relative to Base.
AnsiString HtmlFontOpenTags(const TFontEx& style, const TFontEx& base, bool relative,
                            Integer options);
AnsiString HtmlFontCloseTags(const TFontEx& style, const TFontEx& base, bool relative);
// The same for a font object (a list level's font) compared with a text style, without
// subscript and superscript; the face is compared only when CompareFace is set, otherwise a
// relative font element always names it.
AnsiString HtmlFontOpenTags(const TFont& font, const TFontEx& reference, bool relative,
                            bool compareFace, Integer options);
AnsiString HtmlFontCloseTags(const TFont& font, const TFontEx& reference, bool relative,
                             bool compareFace);

}  // namespace kx
