#pragma once
// The main window's progress bar with its "Przerwij" button. A long run of the UI thread takes
// the callback of start(): each report moves the bar, lets the window handle its events (the
// click included) and answers false once "Przerwij" was clicked, so the run stops there. The
// button only sets the session's cancel flag; logic sees nothing but its callback's answer.

#include <QEventLoop>
#include <QWidget>
#include <atomic>
#include <memory>

#include "kit/value.h"

class QObject;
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

  /// The main window's bar: the window names it while it lives (nullptr clears it).
  static void ustaw_glowny(pasek_postepu* pasek);
  static pasek_postepu* glowny();
};

/// One run of the UI thread reporting to the main window's bar: from its creation the bar and
/// "Przerwij" show and the cancel flag is clear; its end hides them again. While it runs, the
/// events its reports let through reach "Przerwij" only: a click or key elsewhere (closing the
/// project or the window under the run) is swallowed. Without a main bar (no window yet, a
/// batch run) the callback only answers the flag.
class bieg_paska {
 public:
  bieg_paska();
  ~bieg_paska();
  bieg_paska(const bieg_paska&) = delete;
  bieg_paska& operator=(const bieg_paska&) = delete;

  /// The run's report: moves the bar, lets the click through, false once "Przerwij" was clicked.
  bool operator()(int64_t done, int64_t total) const { return m_postep(done, total); }
  const kit::progress& postep() const { return m_postep; }

 private:
  kit::progress m_postep;
  std::unique_ptr<QObject> m_blokada;
};

/// While what it returns lives, the user's input reaches only `przerwij` (nothing with null) and
/// a window opened modally meanwhile; no other window closes. For a run of the UI thread that
/// lets events through to hear its stop button.
std::unique_ptr<QObject> blokuj_wejscie(QPushButton* przerwij);

/// The UI thread waiting for a worker: the calls the worker queues to it run and the windows
/// repaint, but the user's input is not dispatched - the system's clicks and keys wait until
/// the end, input sent meanwhile is swallowed and no window closes under the worker.
class czekanie_na_watek {
 public:
  czekanie_na_watek() = default;
  czekanie_na_watek(const czekanie_na_watek&) = delete;
  czekanie_na_watek& operator=(const czekanie_na_watek&) = delete;

  /// Returns once koniec() was called (at once when it already was).
  void czekaj();
  /// From any thread, the worker's last act.
  void koniec();

 private:
  QEventLoop m_petla;
  std::atomic<bool> m_koniec{false};
};

}  // namespace dira
