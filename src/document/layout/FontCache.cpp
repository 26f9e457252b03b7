/*
 * Entries are created on first request and kept in a slot per text style, with one extra slot
 * shared by indexes outside the sheet. Later requests reuse the measurements but may have to
 * select the font again. Callers set BiDiMode and LastStyle before asking, as nothing here updates
 * LastStyle.
 */
#include "document/layout/FontCache.h"

#include "document/styles/StyleSheet.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

TFontMemMap::TFontMemMap(TkxCusRichValue* owner, Byte applyFlag, TCanvas* canvas, TFormat* styles)
    : Canvas(canvas), Styles(styles), ApplyFlag(applyFlag), Owner(owner) {
  Integer n = styles ? styles->kxTextFormats.GetCount() : 0;
  SetCapacity(n);
  for (Integer i = 0; i < n; ++i) Add(nullptr);
}

Integer TFontMemMap::SlotOf(Integer styleNo) {
  const Integer n = Styles ? Styles->kxTextFormats.GetCount() : GetCount();
  if (styleNo >= 0 && styleNo < n) return styleNo;
  while (GetCount() <= n) Add(nullptr);
  // With 5 styles, index 9 gets slot 5 and the list grows to 6.
  return n;
}

void TFontMemMap::Measure(TKxFontMemMapObject& entry, Integer styleNo, TCanvas& canvas) {
  entry.Canvas = &canvas;
  entry.Style = Styles->kxTextFormats.GetItem(styleNo);
  // Must precede the measuring calls, which read the font selected in the canvas.
  Styles->ApplyStyle(canvas, styleNo, BiDiMode, ApplyFlag != 0);
  entry.AppliedBiDi = BiDiMode;
  entry.Metrics = canvas.GetTextMetrics();
  entry.VShiftPixels = MulDiv(entry.Metrics.tmHeight, entry.Style->VShift, 100);
  TSize hyphen = canvas.TextExtent(AnsiString("-"));
  entry.HyphenHeight = hyphen.cy;
  entry.HyphenWidth = hyphen.cx;
}

TKxFontMemMapObject* TkxFontAssist::GetFontObject(Integer styleNo) {
  const Integer slot = SlotOf(styleNo);
  TKxFontMemMapObject* entry = GetItem(slot);
  if (!entry) {
    auto fresh = std::make_unique<TKxFontMemMapObject>();
    Measure(*fresh, styleNo, *Canvas);
    entry = fresh.release();
    SetItem(slot, entry);
  } else if (LastStyle != styleNo || entry->AppliedBiDi != BiDiMode) {
    // The shared canvas may hold another style's font or reading order: select this one again.
    Styles->ApplyStyle(*Canvas, styleNo, BiDiMode, ApplyFlag != 0);
    entry->AppliedBiDi = BiDiMode;
  }
  return entry;
}

}  // namespace kx
