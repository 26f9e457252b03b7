// Program entry: starts the application object and shows the main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setObjectName("TFHTMB");
  window.setWindowTitle(QString::fromUtf8("合同模板"));
  window.showMaximized();
  return app.exec();
}
