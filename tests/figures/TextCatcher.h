#pragma once
// A y-up canvas of 300 x 300 pixels (logical y = 300 - row) that notes each text written: its
// place, its font's escapement and height, and the text.
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

struct TCatcherSurface {
  TCatcherSurface() { surface.SetSize(300, 300, 0xFFFFFFFFu); }
  TMemorySurface surface;
};

struct TTextCatcher : TCatcherSurface, TCanvas {
  TTextCatcher() : TCanvas(&surface) {
    SetMapMode(MM_ANISOTROPIC);
    SetWindowExtEx(1, 1);
    SetViewportExtEx(1, -1);
    SetViewportOrgEx(0, 300);
  }
  struct Call {
    Integer X, Y, Escapement, Height;
    std::string Text;
  };
  std::vector<Call> Calls;
  void TextOut(Integer x, Integer y, const WideString& t) override {
    Calls.push_back({x, y, Font()->GetOrientation(), Font()->GetHeight(), WideToUtf8(t)});
    TCanvas::TextOut(x, y, t);
  }
  TColor At(Integer x, Integer y) const { return GetPixel(x, y); }
};

}  // namespace kx::test
