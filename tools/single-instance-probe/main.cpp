// Starts as one process of a window class under the single-instance service: the first prints
// "first" and waits (at most ten seconds) for a later start to ask it forward, then prints
// "activated" and ends with 0; a later start prints "second" and ends with 0 at once.
// Used by the single-instance test.
#include <cstdio>
#include <string>

#include "platform/controls/Forms.h"
#include "platform/qt/Platform.h"
#include "platform/rtl/Process.h"

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  if (argc < 2) {
    std::fprintf(stderr, "usage: single-instance-probe WINDOWCLASS\n");
    return 2;
  }
  kx::InitQtControlsBackend();
  kx::TApplication& app = kx::InitApplication();
  bool activated = false;
  bool first = kx::Services().SingleInstance->Claim(argv[1], [&] {
    activated = true;
    std::printf("activated\n");
    std::fflush(stdout);
    app.Terminate();
  });
  if (!first) {
    std::printf("second\n");
    return 0;
  }
  std::printf("first\n");
  std::fflush(stdout);
  kx::TTimer timeout(&app);
  timeout.SetInterval(10000);
  timeout.SetOnTimer([&](kx::TObject*) { app.Terminate(); });
  app.Run();
  return activated ? 0 : 3;
}
