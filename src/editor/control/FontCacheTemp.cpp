/*
 * Hands out one measured font entry per text style, each with its own canvas, built on first
 * request and reused until Clear.
 */
#include "editor/control/FontCacheTemp.h"

#include "document/styles/StyleSheet.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

bool FontTempAvailable() { return true; }

// The base destructor could no longer reach this override.
TKxFontTemp::~TKxFontTemp() { Clear(); }

void TKxFontTemp::Clear() {
  // Dropped first, since the entry it points to goes with the slots.
  current_ = nullptr;
  dcs_.clear();
  TFontMemMap::Clear();
}

TKxFontMemMapObject* TKxFontTemp::GetFontObject(Integer styleNo) {
  if (GetCount() == 0 && Styles) {
    // Slots again after a Clear.
    Integer n = Styles->kxTextFormats.GetCount();
    for (Integer i = 0; i < n; ++i) Add(nullptr);
  }
  const Integer slot = SlotOf(styleNo);
  TKxFontMemMapObject* entry = GetItem(slot);
  if (!entry) {
    auto dc = std::make_unique<TSlotDC>();
    TPixelSurface* base = Canvas ? Canvas->GetSurface() : nullptr;
    dc->Surface.SetSize(1, 1);
    // Resolution must be set before Measure uses the canvas.
    if (base) dc->Surface.SetDevice(base->DpiX(), base->DpiY(), base->IsPrinter());
    dc->Canvas = std::make_unique<TCanvas>(&dc->Surface);
    if (Canvas) dc->Canvas->Font()->PixelsPerInch = Canvas->Font()->PixelsPerInch;
    auto fresh = std::make_unique<TKxFontMemMapObject>();
    Measure(*fresh, styleNo, *dc->Canvas);
    // dcs_ starts empty, also after Clear: with 5 slots, a request for slot 3 grows it to 5.
    if (dcs_.size() < size_t(GetCount())) dcs_.resize(size_t(GetCount()));
    dcs_[size_t(slot)] = std::move(dc);
    entry = fresh.release();
    SetItem(slot, entry);
  } else if (entry->AppliedBiDi != BiDiMode) {
    Styles->kxTextFormats.GetItem(styleNo)->ApplyBiDiMode(*entry->Canvas, BiDiMode);
    entry->AppliedBiDi = BiDiMode;
  }
  // Repeated requests for one entry keep its font realised.
  if (current_ && current_ != entry) current_->Canvas->ReleaseDeviceFont();
  current_ = entry;
  return entry;
}

}  // namespace kx
