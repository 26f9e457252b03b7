#pragma once
// Where a line of text may break, one rule for every text that is wrapped (the document's items
// of the code page and of UTF-16 on the screen and on paper, a canvas's word-broken text, a sheet
// cell's wrapped text): after a space, and before or after a character of a script written
// without spaces between its words (Chinese, Japanese, Korean, full-width forms); never inside a
// word of letters, digits and signs (Latin, Greek, Cyrillic...), so that an English name, address
// or clause amid Chinese text wraps whole. A word wider than the whole line is its wrapper's to
// cut.
#include "platform/rtl/Types.h"

namespace kx {

// A character after which and before which a line may always break.
bool BreaksAnywhere(char32_t c);

// Whether a line may break between Before and After (two characters that follow one another).
bool LineMayBreakBetween(char32_t before, char32_t after);

}  // namespace kx
