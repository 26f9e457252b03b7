// Program entry: only one instance runs; a second start brings the running main window to the
// front, maximised, and ends. The first starts the platform, creates the main window and runs
// the message loop until the main window closes.
//
// For the display check of the test suite, KX_SELFCHECK_REPORT names a file: once the main
// window is shown and painted, the program writes what the window shows there (one "key value"
// line each) and closes the window as the person would. For scripts that drive the program as a
// person does, KX_CONTROL_MAP names a file: while the main window is shown, the program keeps
// writing there where the controls of the active window are on the screen (app/ControlMap.h).
// KX_OFFICE_CONVERTER names the program that converts Word and HTML files in place of the
// office suite's, so that such a script can hold a conversion under way as long as it looks.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/ControlMap.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "document/settings/SizeNames.h"
#include "editor/control/PageWeaver.h"
#include "editor/exchange/Converter.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/qt/Platform.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Process.h"

namespace {

void WriteSelfCheckReport(kx::TFHTMB& form, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << "caption " << form.GetCaption() << "\n";
  out << "maximised " << (form.GetWindowState() == kx::wsMaximized ? 1 : 0) << "\n";
  kx::TTreeNodes& items = form.TreeMB->Items();
  out << "nodes " << items.Count() << "\n";
  for (kx::Integer i = 0; i < items.Count(); ++i) out << "node " << items.Item(i)->Text << "\n";
  kx::TTreeNode* selected = form.TreeMB->GetSelected();
  out << "selected " << (selected ? selected->AbsoluteIndex() : -1) << "\n";
  out << "page " << form.PageControl1->GetActivePageIndex() << "\n";
  out << "editor-showing " << (form.Rich->IsShowing() ? 1 : 0) << "\n";
  out << "editor-caption " << form.TabSheet2->GetCaption() << "\n";
  out << "editor-items " << form.Rich->GetItemCount() << "\n";
  for (kx::Integer i = 0; i < form.Rich->GetItemCount(); ++i)
    out << "editor-text " << kx::WideToUtf8(form.Rich->GetValue()->GetItemTextW(i)) << "\n";
  // What the screen shows of the editor: the share of its pixels that are not the page colour.
  kx::TRect r = form.Rich->GetClientRect();
  kx::TPoint origin = form.Rich->ClientToScreen(kx::TPoint{0, 0});
  kx::TScreenImage image;
  bool grabbed = kx::Services().ScreenGrab->Grab(
      kx::Bounds(origin.X, origin.Y, r.Width(), r.Height()), image);
  size_t ink = 0;
  if (grabbed && !image.Pixels.empty()) {
    uint32_t page = image.Pixels[image.Pixels.size() / 2];
    for (uint32_t p : image.Pixels) ink += (p & 0xFFFFFF) != 0xFFFFFF && p != page;
  }
  out << "screen-grabbed " << (grabbed ? 1 : 0) << "\n";
  out << "screen-ink " << ink << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  QApplication qtApp(argc, argv);
  kx::InitPlatform();
  kx::TApplication& app = kx::InitApplication();
  app.Title = "合同模板";
  if (!kx::Services().SingleInstance->Claim("TFHTMB", [&app] { app.BringMainFormToFront(); })) {
    kx::DoneApplication();
    return 0;
  }
  kx::RegisterSystemClasses();
  kx::SetAppPath(kx::ExecutableFolder());

  if (const char* converter = std::getenv("KX_OFFICE_CONVERTER"); converter && *converter)
    kx::SetOfficeConverterProgram(converter);
  auto* main = app.CreateForm<kx::TFHTMB>();
  // The tests of the real window shorten the minute after which the edits reach the library.
  const char* delay = std::getenv("KX_LIBRARY_WRITE_DELAY_MS");
  if (delay && *delay) main->LibraryTimer->SetInterval(kx::Cardinal(std::strtoul(delay, nullptr, 10)));
  const char* report = std::getenv("KX_SELFCHECK_REPORT");
  std::unique_ptr<kx::TTimer> check;
  if (report && *report) {
    std::string fileName = report;
    check = std::make_unique<kx::TTimer>(nullptr);
    check->SetInterval(50);
    kx::TTimer* timer = check.get();
    timer->SetOnTimer([timer, main, fileName](kx::TObject*) {
      if (!main->IsShowing()) return;
      timer->SetEnabled(false);
      kx::Application->ProcessMessages();
      WriteSelfCheckReport(*main, fileName);
      main->Close();
    });
  }
  const char* map = std::getenv("KX_CONTROL_MAP");
  std::unique_ptr<kx::TTimer> mapTimer;
  if (map && *map) {
    std::string fileName = map;
    mapTimer = std::make_unique<kx::TTimer>(nullptr);
    mapTimer->SetInterval(100);
    auto tick = std::make_shared<unsigned long>(0);
    mapTimer->SetOnTimer([main, fileName, tick](kx::TObject*) {
      if (!main->IsShowing()) return;
      kx::TForm* active = kx::Screen().ActiveForm();
      kx::WriteControlMap(active && active->IsShowing() ? *active : *main, fileName + ".part", ++*tick);
      std::rename((fileName + ".part").c_str(), fileName.c_str());
    });
  }
  app.Run();
  mapTimer.reset();
  check.reset();
  kx::FreeSharedHintWindow();
  kx::DoneApplication();
  return 0;
}
