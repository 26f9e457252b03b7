#pragma once
// The mouse pointer as an X display server shows it: the name of a standard cursor of the
// toolkit's cursor theme ("text", "col-resize"), or the size and hot spot of a cursor made from
// an image (the program's own). Read through the XFixes extension.
#include <string>

namespace kx::test {

struct TPointerShape {
  bool Known = false;  // False when the display could not be asked
  std::string Name;    // empty for a cursor made from an image
  int Width = 0, Height = 0, HotX = 0, HotY = 0;
};

TPointerShape ReadPointerShape(const std::string& display);

}  // namespace kx::test
