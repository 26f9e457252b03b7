#pragma once
// A canvas for tests that keeps the calls made on it (with the pen, brush and font in effect),
// and also draws them onto its own surface so pixels can be checked as well.
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace kx {

struct TRecordedCall {
  std::string Text;  // "TextOut(10,20,\"abc\")", "Rectangle(0,0,5,5)", ...
  TColor PenColor = clBlack;
  TPenStyle PenStyle = psSolid;
  TPenMode PenMode = pmCopy;
  TColor BrushColor = clWhite;
  TBrushStyle BrushStyle = bsSolid;
  std::string FontName;
  Integer FontHeight = 0;
  // The font's height on the device: FontHeight through the canvas's mapping (a page painted in
  // page pixels onto a printer's canvas).
  Integer DeviceFontHeight = 0;
  TColor FontColor = clBlack;
  TFontStyles FontStyle = 0;
  // The call's name: the text before "(".
  std::string Name() const { return Text.substr(0, Text.find('(')); }
};

class TRecordingCanvas : public TCanvas {
 public:
  explicit TRecordingCanvas(Integer width = 0, Integer height = 0);
  std::vector<TRecordedCall> Calls;
  // The calls with the given name, in order.
  std::vector<TRecordedCall> CallsNamed(const std::string& name) const;
  void Clear() { Calls.clear(); }
  TMemorySurface& Surface() { return surface_; }

 protected:
  void Note(const std::string& text) override;
  bool Recording() const override { return true; }

 private:
  TMemorySurface surface_;
};

}  // namespace kx
