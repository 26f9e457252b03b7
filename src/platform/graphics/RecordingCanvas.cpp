/*
 * Stores each noted call with the pen, brush and font in effect at that moment, so calls can be
 * read back later, whole or by name.
 */
#include "platform/graphics/RecordingCanvas.h"

#include <cstdlib>

namespace kx {

TRecordingCanvas::TRecordingCanvas(Integer width, Integer height) : surface_(width, height) {
  SetSurface(&surface_);
}

void TRecordingCanvas::Note(const std::string& text) {
  TRecordedCall c;
  c.Text = text;
  c.PenColor = Pen()->GetColor();
  c.PenStyle = Pen()->GetStyle();
  c.PenMode = Pen()->GetMode();
  c.BrushColor = Brush()->GetColor();
  c.BrushStyle = Brush()->GetStyle();
  c.FontName = Font()->GetName();
  c.FontHeight = Font()->GetHeight();
  // Only the magnitude goes through the mapping; the sign is put back afterwards, so a negative
  // FontHeight stays negative in device units.
  const Integer device = GetMapping().LenYToDP(std::abs(c.FontHeight));
  c.DeviceFontHeight = c.FontHeight < 0 ? -device : device;
  c.FontColor = Font()->GetColor();
  c.FontStyle = Font()->GetStyle();
  Calls.push_back(std::move(c));
}

std::vector<TRecordedCall> TRecordingCanvas::CallsNamed(const std::string& name) const {
  std::vector<TRecordedCall> r;
  for (const auto& c : Calls)
    if (c.Name() == name) r.push_back(c);
  return r;
}

}  // namespace kx
