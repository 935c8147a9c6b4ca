#pragma once
// Closes every modal window that opens while it lives and keeps what it said (a message box's
// text, another window's title after "okno: "), so that a run expected to say nothing fails
// instead of waiting offscreen for a click.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace dira::test {

class komunikaty {
 public:
  komunikaty() {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      auto* box = qobject_cast<QMessageBox*>(w);
      teksty.push_back(box ? box->text() : "okno: " + w->windowTitle());
      w->close();
    });
    m_timer.start();
  }
  QStringList teksty;

 private:
  QTimer m_timer;
};

}  // namespace dira::test
