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

}  // namespace dira
