// Runs the screen capture on the real display, for checking it by hand or under Xvfb:
//   snapprobe [SECONDS]
// Waits for the screen to settle, shows the frozen screen and lets the person drag a rectangle
// (Escape cancels). Prints "captured W*H" or "nothing captured", then keeps the clipboard for
// SECONDS (default 10) so that another program can read the picture, and ends.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/Startup.h"
#include "editor/dialogs/Snap.h"
#include "platform/controls/Forms.h"
#include "platform/qt/Platform.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  try {
    kx::InitPlatform();
    kx::RegisterSystemClasses();
    kx::InitApplication();
    const bool captured = kx::CaptureScreenRegion(0, 300);
    kx::TBitmap picture;
    if (captured && kx::Clipboard().GetAsBitmap(picture))
      std::printf("captured %d*%d\n", picture.GetWidth(), picture.GetHeight());
    else
      std::printf("nothing captured\n");
    std::fflush(stdout);
    bool done = false;
    kx::TTimer timer(nullptr);
    timer.SetInterval(kx::Cardinal(seconds > 0 ? seconds * 1000 : 1));
    timer.SetOnTimer([&done](kx::TObject*) { done = true; });
    while (!done) kx::Application->HandleMessage();
    kx::DoneApplication();
    return captured ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "snapprobe: %s\n", e.what());
    return 2;
  }
}
