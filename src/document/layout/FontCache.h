#pragma once
// The font metric cache of one layout pass: one entry per text style of the style sheet, filled on
// first use with the style selected into a canvas and the measurements the layout needs (text
// metrics, vertical shift in pixels, the size of a hyphen). TFontMemMap leaves filling an entry to
// its kinds; TkxFontAssist measures every style on the one canvas it was given and selects the
// style's font again whenever another style or reading order is asked for.
#include "core/KxLists.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Types.h"

namespace kx {

class TFormat;
class TFontEx;
class TkxCusRichValue;

class TKxFontMemMapObject {
 public:
  Byte AppliedBiDi = 0;
  TCanvas* Canvas = nullptr;
  TTextMetric Metrics;
  TFontEx* Style = nullptr;
  Integer VShiftPixels = 0;
  Integer HyphenHeight = 0;
  Integer HyphenWidth = 0;
};

class TFontMemMap : public TKxList<TKxFontMemMapObject> {
 public:
  // One empty slot per text style of the sheet.
  TFontMemMap(TkxCusRichValue* owner, Byte applyFlag, TCanvas* canvas, TFormat* styles);

  TCanvas* Canvas;
  TFormat* Styles;
  Byte ApplyFlag;
  TkxCusRichValue* Owner;
  Byte BiDiMode = 0;
  Integer LastStyle = -1;

  // The entry of a text style, measured on first use, its font selected for the current BiDiMode.
  // An index outside the sheet's text styles gets the collection's fallback style.
  virtual TKxFontMemMapObject* GetFontObject(Integer styleNo) = 0;

 protected:
  // The slot of a text style: its own, or for an index outside the sheet's text styles one slot
  // after them, which holds the fallback style.
  Integer SlotOf(Integer styleNo);
  // Fills a new entry: the style applied to Canvas, its metrics, shift and hyphen size.
  void Measure(TKxFontMemMapObject& entry, Integer styleNo, TCanvas& canvas);
};

class TkxFontAssist : public TFontMemMap {
 public:
  using TFontMemMap::TFontMemMap;
  TKxFontMemMapObject* GetFontObject(Integer styleNo) override;
};

}  // namespace kx
