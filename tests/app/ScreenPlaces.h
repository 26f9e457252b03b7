#pragma once
// Places on the screen of a session with the real program: the box of a colour the contract
// gives a place, and a window's place as the display tells it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "../support/Session.h"

namespace kx::test {

// The box around the pixels of one colour ($RRGGBB) inside an area of the screen; W = 0 when none.
inline TScreenRect ColourBox(const TFrame& f, uint32_t rgb, const TScreenRect& area) {
  int left = area.X + area.W, top = area.Y + area.H, right = -1, bottom = -1;
  for (int y = std::max(area.Y, 0); y < std::min(area.Y + area.H, f.Height); ++y)
    for (int x = std::max(area.X, 0); x < std::min(area.X + area.W, f.Width); ++x)
      if ((f.At(x, y) & 0xFFFFFF) == rgb) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// A window's place from what "xdotool getwindowgeometry --shell" printed.
inline TScreenRect ShellGeometry(const std::string& shell) {
  TScreenRect r;
  std::stringstream in(shell);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") r.X = value;
    if (key == "Y") r.Y = value;
    if (key == "WIDTH") r.W = value;
    if (key == "HEIGHT") r.H = value;
  }
  return r;
}

}  // namespace kx::test
