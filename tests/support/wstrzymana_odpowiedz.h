#pragma once
// A test server's answer held back until the test lets it go (a server that does not answer):
// the handler waits on it with a bound, and the test lets it go before it stops the server,
// which waits for its handlers.

#include <chrono>
#include <future>

namespace dira::test {

class wstrzymana_odpowiedz {
 public:
  /// In the handler: waits until zwolnij() or the bound.
  void czekaj() const { m_czeka.wait_for(std::chrono::seconds(30)); }
  void zwolnij() {
    if (!m_zwolniona) m_koniec.set_value();
    m_zwolniona = true;
  }
  ~wstrzymana_odpowiedz() { zwolnij(); }

 private:
  bool m_zwolniona = false;
  std::promise<void> m_koniec;
  std::shared_future<void> m_czeka = m_koniec.get_future().share();
};

}  // namespace dira::test
