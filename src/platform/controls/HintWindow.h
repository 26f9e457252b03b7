#pragma once
// THintWindow: a small top-level window without frame or focus that shows one line of hint text
// over a screen rectangle (tooltips of items and size hints of tables).
#include <string>

#include "platform/controls/Controls.h"

namespace kx {

class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows Hint over Rect (screen coordinates), which becomes the window's bounds.
  virtual void ActivateHint(const TRect& rect, const std::string& hint);
  // Takes the window off the screen.
  void ReleaseHandle();
  // The window is on the screen.
  bool IsActive() const { return GetVisible(); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

// Where the mouse cursor stands on the screen: the toolkit's cursor, or (without a toolkit) the
// last position set.
TPoint GetCursorPos();
void SetCursorPos(Integer x, Integer y);

}  // namespace kx
