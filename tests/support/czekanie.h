#pragma once
// Waiting for a condition in a test: until it holds, with a bound only a hang reaches, never a
// time sized to a fast machine (the tests run on loaded machines too).

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#if __has_include(<QCoreApplication>)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#endif

namespace dira::test {

/// What a test waits at most for something that must happen.
inline constexpr std::chrono::milliseconds do_zawieszenia{std::chrono::seconds(60)};

/// How many looks `co_ms` apart fill that bound (for a test that looks again by a timer).
constexpr int proby_co(int co_ms) { return static_cast<int>(do_zawieszenia.count() / co_ms); }

/// Whether `warunek` came to hold within `limit`, looked at again every few milliseconds
/// (for conditions other threads bring about, without an event loop).
template <class F>
bool czekaj_na(F&& warunek, std::chrono::milliseconds limit = do_zawieszenia) {
  const auto koniec = std::chrono::steady_clock::now() + limit;
  while (!warunek()) {
    if (std::chrono::steady_clock::now() > koniec) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the interval of looking, not a wait
  }
  return true;
}

/// Waits until the wall clock has passed the next millisecond: stamps of milliseconds taken
/// before and after differ clearly, however fast the machine.
inline void po_milisekundach() {
  using namespace std::chrono;
  const auto teraz = floor<milliseconds>(system_clock::now());
  czekaj_na([&] { return floor<milliseconds>(system_clock::now()) > teraz + milliseconds(1); });
}

/// For a child process that stands where its parent kills it: waits for the signal without
/// end, and ends with the parent should the parent end first.
[[noreturn]] inline void czekaj_na_zabicie() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;) ::pause();
}

#if __has_include(<QCoreApplication>)
/// Runs the event loop until `warunek` holds; whether it came to hold within `limit`. A timer
/// wakes the loop to look again when the condition is another thread's doing.
template <class F>
bool czekaj_az(F&& warunek, std::chrono::milliseconds limit = do_zawieszenia) {
  if (warunek()) return true;
  const QDeadlineTimer koniec(limit);
  QTimer budzik;
  budzik.start(5);
  while (!warunek()) {
    if (koniec.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

/// Runs the events already due, and those they post at once, without waiting for any timer.
inline void zdarzenia_biezace() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}
#endif

}  // namespace dira::test
