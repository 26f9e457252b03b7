/*
 * Cuts a picture or control into page slices, measured in screen pixels and converted to device
 * pixels. StartSlices must come first, as it makes the one slice that covers the whole item; each
 * successful SplitAt then cuts the last slice in two.
 */
#include "document/layout/PrintSlices.h"

#include "core/KxErrors.h"

namespace kx {

TKxGrasPrintC::TKxGrasPrintC(TSquareEle* item, const TDeviceScale& scale)
    : Scale(scale), Item(item) {
  Width = ScreenToDeviceX(item->GetBoxWidth(), scale);
  Height = ScreenToDeviceY(item->GetBoxHeight(), scale);
}

TGraphicPrintRect* TKxGrasPrintC::GetSlice(Integer index) const {
  if (index < 0 || index >= Slices.Count()) return nullptr;
  return dynamic_cast<TGraphicPrintRect*>(Slices.GetItem(index));
}

bool TKxGrasPrintC::StartSlices() {
  if (Item->MinHeightOnPage == 0) return false;
  auto* r = new TGraphicPrintRect();
  r->Offset = 0;
  r->ScreenHeight = Item->GetHeight(nullptr);
  r->DeviceHeight = ScreenToDeviceY(r->ScreenHeight, Scale);
  Slices.Add(r);
  return true;
}

// Changes nothing and measures against the whole item's height, where SplitAt measures against the
// last slice.
bool TKxGrasPrintC::CanSplitAt(Integer devicePos) {
  Integer p = DeviceToScreenY(devicePos, Scale);
  Integer min = Item->MinHeightOnPage;
  if (p <= 0 || !Item->QueryFlagEx(0, nullptr) || min <= 0 || p < min) return false;
  Integer h = Item->GetHeight(nullptr);
  return h - p >= min || h < p;
}

// The position counts from the last slice's top: a height of 300 split at 120, then at 100, gives
// offsets 0, 120 and 220.
bool TKxGrasPrintC::SplitAt(Integer devicePos) {
  Integer min = Item->MinHeightOnPage;
  if (min <= 0) return false;
  if (Slices.Count() == 0) RaiseInnerError();
  TGraphicPrintRect* last = GetSlice(Slices.Count() - 1);
  if (!last) RaiseInnerError();
  Integer h = last->ScreenHeight;
  Integer p = DeviceToScreenY(devicePos, Scale);
  // Both parts must keep the minimum: with h 300 and min 50, p may run from 50 to 250.
  if (h <= min || p < min || h - p < min) return false;
  auto* next = new TGraphicPrintRect();
  next->Offset = last->Offset + p;
  next->ScreenHeight = h - p;
  next->DeviceHeight = ScreenToDeviceY(next->ScreenHeight, Scale);
  last->ScreenHeight = p;
  last->DeviceHeight = ScreenToDeviceY(p, Scale);
  Slices.Add(next);
  return true;
}

}  // namespace kx
