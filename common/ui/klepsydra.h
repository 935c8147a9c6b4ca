#pragma once
// The hour-glass cursor for the length of a scope (also when the scope is left by an exception).

#include <QApplication>

namespace dira {

struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
  klepsydra(const klepsydra&) = delete;
  klepsydra& operator=(const klepsydra&) = delete;
};

/// The hour-glass switched off and on again along a run (off for a question or the printing);
/// off when the scope ends.
struct klepsydra_przelaczana {
  bool aktywna = false;
  void wlacz() {
    if (!aktywna) QApplication::setOverrideCursor(Qt::WaitCursor);
    aktywna = true;
  }
  void wylacz() {
    if (aktywna) QApplication::restoreOverrideCursor();
    aktywna = false;
  }
  ~klepsydra_przelaczana() { wylacz(); }
};

}  // namespace dira
