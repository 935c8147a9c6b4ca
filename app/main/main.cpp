#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DIRA.k5"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("DIRA.k5"));
  window.resize(1200, 800);
  window.show();
  return QApplication::exec();
}
