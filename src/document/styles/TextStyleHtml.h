#pragma once
// The HTML elements of a text style: the font element and the style elements that open and close a
// run in that style.
#include "platform/rtl/Types.h"

namespace kx {

class TFontEx;

// The font element and style elements that open (and close) a run of a text style, absolutely or
// relative to Base.
AnsiString HtmlFontOpenTags(const TFontEx& style, const TFontEx& base, bool relative,
                            Integer options);
AnsiString HtmlFontCloseTags(const TFontEx& style, const TFontEx& base, bool relative);

}  // namespace kx
