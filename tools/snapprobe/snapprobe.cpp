// Runs the screen capture on the real display, for checking it by hand or under Xvfb:
//   snapprobe [SECONDS]           the capture alone
//   snapprobe --insert [SECONDS]  an editor window whose screen-snap command inserts the region
// Waits for the screen to settle, shows the frozen screen and lets the person drag a rectangle
// (Escape cancels). Prints "captured W*H" or "nothing captured" (with --insert "inserted W*H" or
// "nothing inserted", the picture then shown in the editor), keeps the window for SECONDS
// (default 10) so that another program can photograph it, and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "app/Startup.h"
#include "document/model/PictureItems.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/dialogs/Snap.h"
#include "platform/controls/Forms.h"
#include "platform/qt/Platform.h"
#include "platform/rtl/Process.h"

namespace {

// The editor's command on a window of its own: the size of the picture it inserted, or false.
bool InsertIntoEditor(kx::Integer& width, kx::Integer& height) {
  using namespace kx;
  auto* form = new TForm(nullptr);
  form->SetCaption("snapprobe");
  form->SetBounds(40, 40, 560, 420);
  auto* editor = new TCusPageWeaver(form);
  editor->SetParent(form);
  editor->SetBounds(0, 0, 560, 420);
  editor->EnsureStyleSheet();
  form->Show();
  editor->InsertText("Screen snap: ");
  Application->ProcessMessages();
  editor->InsertScreenSnap();
  TDocValue* v = editor->GetDocValue();
  const Integer item = v->GetCurItemNo();
  auto* pic = item >= 0 ? dynamic_cast<TKxPictureEle*>(v->GetItem(item)) : nullptr;
  if (!pic || !pic->GetPicture()) return false;
  width = pic->GetPicture()->GetWidth();
  height = pic->GetPicture()->GetHeight();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  const bool insert = argc > 1 && std::strcmp(argv[1], "--insert") == 0;
  const int arg = insert ? 2 : 1;
  const int seconds = argc > arg ? std::atoi(argv[arg]) : 10;
  try {
    kx::InitPlatform();
    kx::RegisterSystemClasses();
    kx::InitApplication();
    bool done_ok = false;
    if (insert) {
      kx::Integer w = 0, h = 0;
      done_ok = InsertIntoEditor(w, h);
      if (done_ok)
        std::printf("inserted %d*%d\n", w, h);
      else
        std::printf("nothing inserted\n");
    } else {
      const std::unique_ptr<kx::TBitmap> picture = kx::CaptureScreenRegion(300);
      done_ok = picture != nullptr;
      if (done_ok)
        std::printf("captured %d*%d\n", picture->GetWidth(), picture->GetHeight());
      else
        std::printf("nothing captured\n");
    }
    std::fflush(stdout);
    bool done = false;
    kx::TTimer timer(nullptr);
    timer.SetInterval(kx::Cardinal(seconds > 0 ? seconds * 1000 : 1));
    timer.SetOnTimer([&done](kx::TObject*) { done = true; });
    while (!done) kx::Application->HandleMessage();
    kx::DoneApplication();
    return done_ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "snapprobe: %s\n", e.what());
    return 2;
  }
}
