/*
 * Measures raw text, finds caret positions in it and paints parts of it on a canvas. The flags
 * decide whether the bytes are handled as UTF-16 or as ANSI text. Caret lookup and range drawing
 * both start from Place, which asks the canvas for a character placement and rejects it when its
 * size disagrees with the caller's expected width. They then walk the glyph slots from left to
 * right, summing advances, so right-to-left text comes out in visual order.
 */
#include "core/TextMeasure.h"

#include <cstdlib>

#include "core/TextRoutines.h"
#include "platform/graphics/Canvas.h"

namespace kx {

void WideTextExtent(TCanvas& canvas, const WideChar* text, Integer count, TSize& size) {
  // A negative count must become zero first, since converting it to size_t would give a huge
  // length.
  size = canvas.TextExtent(WideString(text, size_t(count < 0 ? 0 : count)));
}

Integer RawTextWidth(std::string_view text, TCanvas& canvas, Integer flags) {
  if (RawIsUnicode(flags)) return canvas.TextExtent(RawToWideString(text)).cx;
  return canvas.TextExtent(AnsiString(text)).cx;
}

// Sets fit to the number of leading characters whose total width stays within maxExtent. Empty
// text returns early with fit 0 and leaves the extents vector as the caller passed it.
void RawTextFit(TCanvas& canvas, std::string_view text, Integer maxExtent, Integer flags,
                std::vector<Integer>* extents, Integer& fit) {
  Integer n = RawTextLength(text, flags);
  fit = 0;
  if (n == 0) return;
  if (extents) extents->assign(size_t(n), 0);
  Integer* dx = extents ? extents->data() : nullptr;
  if (!RawIsUnicode(flags)) {
    canvas.GetTextExtentExPoint(AnsiString(text), maxExtent, &fit, dx);
    return;
  }
  WideString w = RawToWideString(text);
  if (kxIsWindowsNT) {
    canvas.GetTextExtentExPoint(w, maxExtent, &fit, dx);
    return;
  }
  // Without the NT call, each prefix is measured in turn. Prefix widths 5, 12, 16 with maxExtent
  // 12 give fit 2 and extents 5, 12, 0.
  for (Integer i = 0; i < n; ++i) {
    Integer e = canvas.TextExtent(w.substr(0, size_t(i + 1))).cx;
    if (e > maxExtent) {
      fit = i;
      return;
    }
    if (dx) dx[i] = e;
  }
  fit = n;
}

namespace {
// The character placement of a run: order, inverse order, classes and advances, and whether its
// size matches the expected width.
struct TPlacement {
  TGcpResults Gcp;
  // Maps a visual slot to its character index, or -1 where no character claims the slot.
  std::vector<Integer> Inverse;
  bool Usable = false;
  bool GlyphWithoutChar = false;
};

bool Place(TCanvas& canvas, std::string_view text, Integer flags, Integer expectedWidth,
           TPlacement& p) {
  Integer n = RawTextLength(text, flags);
  bool unicode = RawIsUnicode(flags);
  WideString w;
  AnsiString a;
  if (unicode)
    w = RawToWideString(text);
  else
    a = AnsiString(text);
  auto call = [&](Cardinal gcpFlags) -> Cardinal {
    p.Gcp = TGcpResults();
    return unicode ? canvas.GetCharacterPlacement(w, 0, p.Gcp, gcpFlags)
                   : canvas.GetCharacterPlacement(a, 0, p.Gcp, gcpFlags);
  };
  Cardinal size;
  // Reordering is attempted for UTF-16 text; ANSI text is placed as it stands.
  if (unicode) {
    size = call(GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC);
    // The call resets p.Gcp, so the order, classes and advances come from this pass without
    // ligatures, while the size checked below is still the one measured with them.
    call(GCP_REORDER | GCP_GLYPHSHAPE | GCP_DIACRITIC);
  } else {
    size = call(GCP_REORDER | GCP_GLYPHSHAPE | GCP_DIACRITIC);
  }
  // The result packs width in the low 16 bits and height in the high ones: 0x0010002A is 42 wide
  // and 16 high. A zero result fails the height test, even when the expected width is 0.
  Integer width = Integer(size & 0xFFFF);
  Integer height = Integer(size >> 16);
  p.Usable = std::abs(width - expectedWidth) <= 1 && height >= 1;
  // Padding to n lets callers index by any character; the -1 entries are skipped when the inverse
  // is built.
  p.Gcp.Order.resize(size_t(n), -1);
  p.Gcp.Dx.resize(size_t(n), 0);
  p.Gcp.Class.resize(size_t(n), 0);
  p.Inverse.assign(size_t(n), -1);
  for (Integer i = 0; i < n; ++i) {
    Integer o = p.Gcp.Order[size_t(i)];
    if (o >= 0 && o < n) p.Inverse[size_t(o)] = i;
  }
  return p.Usable;
}
}  // namespace

// Fills n + 1 positions, where entry c + 1 is the caret after character c. If placement fails,
// they all stay -1.
bool GetTextCaretPositions(TCanvas& canvas, std::string_view text, std::vector<Integer>& positions,
                           Integer expectedWidth, Integer flags) {
  Integer n = RawTextLength(text, flags);
  positions.assign(size_t(n) + 1, -1);
  TPlacement p;
  if (!Place(canvas, text, flags, expectedWidth, p)) return false;
  Integer sum = 0;
  bool missing = false;
  for (Integer g = 0; g < n; ++g) {
    Integer c = p.Inverse[size_t(g)];
    if (c < 0) {
      missing = true;
      continue;
    }
    Integer advance = p.Gcp.Dx[size_t(c)];
    // A right-to-left character ends at its left edge. Two such characters with advances 5 and 7
    // give positions 12, 7, 0; left-to-right ones give 0, 6, 13.
    if (p.Gcp.Class[size_t(c)] == GCPCLASS_HEBREW) {
      positions[size_t(c) + 1] = sum;
      if (c == 0) positions[0] = advance + sum;
    } else {
      positions[size_t(c) + 1] = advance + sum + 1;
      if (c == 0) positions[0] = sum;
    }
    sum += advance;
  }
  // Characters without a slot inherit the preceding caret position, so no -1 remains on success.
  if (missing)
    for (size_t i = 0; i < positions.size(); ++i)
      if (positions[i] == -1) positions[i] = i == 0 ? 0 : positions[i - 1];
  return true;
}

// firstChar and lastChar are 1-based and inclusive, and parts outside the text are ignored. True
// means the placement was usable, even if nothing was painted.
bool DrawCharRange(Integer x, Integer y, Integer expectedWidth, Integer flags, Integer lastChar,
                   Integer firstChar, TCanvas& canvas, std::string_view text, Integer height) {
  TPlacement p;
  if (!Place(canvas, text, flags, expectedWidth, p)) return false;
  Integer n = RawTextLength(text, flags);
  std::vector<bool> toDraw(size_t(n), false);
  Integer left = 0;
  for (Integer c = firstChar - 1; c <= lastChar - 1; ++c)
    if (c >= 0 && c < n) {
      toDraw[size_t(c)] = true;
      ++left;
    }
  bool unicode = RawIsUnicode(flags);
  WideString w = unicode ? RawToWideString(text) : WideString();
  AnsiString a = unicode ? AnsiString() : AnsiString(text);
  auto charOf = [&](Integer g) { return g >= 0 && g < n ? p.Inverse[size_t(g)] : -1; };
  auto advanceOf = [&](Integer g) {
    Integer c = charOf(g);
    return c >= 0 ? p.Gcp.Dx[size_t(c)] : 0;
  };
  auto pending = [&](Integer c) { return c >= 0 && toDraw[size_t(c)]; };
  // Each pass paints one visual run, clears its characters and rescans from the left, because a
  // logical range can be split into several visual pieces.
  while (left > 0) {
    bool drew = false;
    Integer runX = 0;
    for (Integer g = 0; g < n; ++g) {
      Integer c = charOf(g);
      if (!pending(c)) {
        runX += advanceOf(g);
        continue;
      }
      // The visual run around the glyph: neighbours whose characters continue in logical order.
      Integer first = g, last = g;
      while (first > 0 && pending(charOf(first - 1)) &&
             std::abs(charOf(first - 1) - charOf(first)) == 1)
        --first;
      while (last + 1 < n && pending(charOf(last + 1)) &&
             std::abs(charOf(last + 1) - charOf(last)) == 1)
        ++last;
      Integer start = runX;
      for (Integer k = first; k < g; ++k) start -= advanceOf(k);
      Integer width = 0;
      for (Integer k = first; k <= last; ++k) {
        width += advanceOf(k);
        toDraw[size_t(charOf(k))] = false;
        --left;
      }
      // The whole string is drawn at x and clipped to the run, so glyphs keep their place and
      // shaping. With advances 5, 7, 4 and range 2 to 3, the clip spans x + 5 to x + 16.
      TRect clip{x + start, y, x + start + width, y + height};
      if (unicode)
        canvas.ExtTextOut(x, y, ETO_CLIPPED | ETO_OPAQUE, &clip, w, nullptr);
      else
        canvas.ExtTextOut(x, y, ETO_CLIPPED | ETO_OPAQUE, &clip, a, nullptr);
      drew = true;
      break;
    }
    // Requested characters that have no slot never bring left to zero, so this exit prevents an
    // endless loop.
    if (!drew) break;
  }
  return true;
}

bool DrawCharRangeIf(Integer x, Integer y, Integer expectedWidth, bool enabled, Integer flags,
                     Integer lastChar, Integer firstChar, TCanvas& canvas, std::string_view text,
                     Integer height) {
  // False covers both a disabled call and an unusable placement; nothing is painted in either
  // case.
  if (!enabled) return false;
  return DrawCharRange(x, y, expectedWidth, flags, lastChar, firstChar, canvas, text, height);
}

Integer FindWideBreakPosition(std::string_view, Integer) { return -1; }

}  // namespace kx
