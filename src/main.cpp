// Program entry: starts the platform and the application object and shows the main window.
#include <QApplication>

#include "app/Startup.h"
#include "document/SizeNames.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/qt/Platform.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  kx::InitPlatform();
  kx::RegisterSystemClasses();
  kx::TApplication& app = kx::InitApplication();
  app.Title = "合同模板";

  auto* main = app.CreateForm<kx::TForm>();
  main->SetName("FHTMB");
  main->WindowClassName = "TFHTMB";
  main->SetCaption("合同模板");
  main->SetBounds(0, 0, 800, 600);
  main->SetMenu(new kx::TMainMenu(main));
  auto* toolBar = new kx::TToolBar(main);
  toolBar->SetParent(main);
  auto* statusBar = new kx::TStatusBar(main);
  statusBar->SetParent(main);
  main->SetWindowState(kx::wsMaximized);
  app.Run();
  kx::FreeSharedHintWindow();
  kx::DoneApplication();
  return 0;
}
