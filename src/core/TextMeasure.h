#pragma once
// Measuring, fitting and drawing raw text (ANSI bytes, or UTF-16 with flag 8) through the canvas,
// and caret placement inside text that the font may reorder.
#include <string_view>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TCanvas;

// The system is of the NT family: UTF-16 text is measured in one call.
constexpr bool kxIsWindowsNT = true;

void WideTextExtent(TCanvas& canvas, const WideChar* text, Integer count, TSize& size);
Integer RawTextWidth(std::string_view text, TCanvas& canvas, Integer flags);
// How many characters fit into MaxExtent; Extents (when given) receives the width up to and
// including each character.
void RawTextFit(TCanvas& canvas, std::string_view text, Integer maxExtent, Integer flags,
                std::vector<Integer>* extents, Integer& fit);
// Caret positions of the characters + 1 boundaries, from the font's character placement. False
// (and every position -1) when the placement's width differs from ExpectedWidth by more than 1.
bool GetTextCaretPositions(TCanvas& canvas, std::string_view text, std::vector<Integer>& positions,
                           Integer expectedWidth, Integer flags);
// Draws characters FirstChar to LastChar (1-based) of a run that may be reordered, each visual
// piece clipped from the whole text drawn at (X, Y). False when the placement is unusable.
bool DrawCharRange(Integer x, Integer y, Integer expectedWidth, Integer flags, Integer lastChar,
                   Integer firstChar, TCanvas& canvas, std::string_view text, Integer height);
bool DrawCharRangeIf(Integer x, Integer y, Integer expectedWidth, bool enabled, Integer flags,
                     Integer lastChar, Integer firstChar, TCanvas& canvas, std::string_view text,
                     Integer height);
// The break-position search for UTF-16 text: it reports no position (-1) for every input.
Integer FindWideBreakPosition(std::string_view raw, Integer fit);

}  // namespace kx
