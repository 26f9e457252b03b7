#pragma once
// A y-up canvas of 300 x 300 pixels (logical y = 300 - row) that notes each text written: its
// place, its font's escapement and height, and the text.
#include <functional>
#include <string>
#include <vector>

#include "drawing/Environment.h"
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

// The escapement of the first text Paint writes on the screen, on a raster printer, and on a
// raster printer with the environment's PrinterAngleMode set (left set afterwards).
inline std::vector<Integer> EscapementsOnScreenAndPrinters(const std::function<void(TDrawContext&)>& paint) {
  std::vector<Integer> escapements;
  for (const auto& [printer, keep] : {std::pair{false, 0}, {true, 0}, {true, 1}}) {
    Environment().PrinterAngleMode = keep;
    TTextCatcher canvas;
    canvas.surface.SetDevice(96, 96, printer);
    TDrawContext ctx;
    ctx.Canvas = &canvas;
    paint(ctx);
    escapements.push_back(canvas.Calls.empty() ? -1 : canvas.Calls[0].Escapement);
  }
  return escapements;
}

}  // namespace kx::test
