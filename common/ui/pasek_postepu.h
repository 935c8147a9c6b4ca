#pragma once
// The main window's progress bar with its "Przerwij" button. A long run of the UI thread takes
// the callback of start(): each report moves the bar, lets the window handle its events (the
// click included) and answers false once "Przerwij" was clicked, so the run stops there. The
// button only sets the session's cancel flag; logic sees nothing but its callback's answer.

#include <QWidget>

#include "kit/value.h"

class QProgressBar;
class QPushButton;

namespace dira {

class pasek_postepu : public QWidget {
 public:
  explicit pasek_postepu(QWidget* parent = nullptr);

  /// Clears the cancel flag, shows the bar and the button, and gives the run its callback.
  kit::progress start();
  /// The run ended (finished or stopped): the bar and the button hide.
  void koniec();

  QProgressBar* main_pb = nullptr;
  QPushButton* main_pb_cancel = nullptr;
};

}  // namespace dira
