/*
 * Asks the display for its current cursor over a connection opened for each call; built without
 * XFixes, it returns the default shape, Known false.
 */
#include "PointerShape.h"

#ifdef KX_HAVE_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace kx::test {

TPointerShape ReadPointerShape(const std::string& display) {
  TPointerShape shape;
#ifdef KX_HAVE_XFIXES
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return shape;
  if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
    shape.Known = true;
    // A null name must not reach std::string.
    shape.Name = image->name ? image->name : "";
    shape.Width = image->width;
    shape.Height = image->height;
    shape.HotX = image->xhot;
    shape.HotY = image->yhot;
    // Frees the name too, so it was copied first.
    XFree(image);
  }
  XCloseDisplay(d);
#else
  (void)display;
#endif
  return shape;
}

}  // namespace kx::test

#ifdef KX_HAVE_XFIXES
#include "DisplayMacrosEnd.h"
#endif
