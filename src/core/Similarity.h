#pragma once
// Scores with which the style sheet and the RTF reader find the closest existing style to a
// wanted one, and the clipboard formats of the editor.
#include "platform/rtl/Types.h"

namespace kx {

// Weight for equal values, falling as B moves away from A relative to A's size (may go below 0).
// A of 0: (1 - |B|) x Weight in integers.
Integer ValueSimilarity(Integer a, Integer b, Integer weight);

// Similarity of two colours: Bonus + 3 x Weight for two clNone, 0 for one; otherwise each RGB
// channel difference takes off |d| x Weight div 255, and Bonus is added when both colours or
// neither have a channel above 64.
Integer ColorSimilarity(Integer color1, Integer color2, Integer weight, Integer bonus);

// The editor's clipboard formats, process-wide; 0 until RegisterKxClipboardFormats has run.
extern Word CF_RAF;   // "RAF": the native document stream of a copied selection
extern Word CF_RTF;   // "Rich Text Format"
extern Word CF_URL;   // "URL"
extern Word CF_HURL;  // "HURL": the source address of RTF copied from a browser
// Registers the four formats once, in this order; start-up calls it before any editor exists.
void RegisterKxClipboardFormats();

}  // namespace kx
