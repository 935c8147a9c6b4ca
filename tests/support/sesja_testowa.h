#pragma once
// The shell's session for the life of one test: the whole session is kept when the guard is
// made and put back when it goes, so a test of app/ or of a ui/ library changes what it needs
// and leaves nothing behind. Logic tests need no session: they hand a kontekst to the code.

#include "common/kontekst.h"
#include "common/session.h"

namespace dira::test {

class sesja_testowa {
 public:
  sesja_testowa() : m_stara(session()) {}
  /// The session's context replaced by `k` (the shell's own fields stay, and so do its
  /// services unless `k` brings its own).
  explicit sesja_testowa(const kontekst& k) : sesja_testowa() {
    static_cast<kontekst&>(session()) = k;
    if (!k.uslugi) session().uslugi = m_stara.uslugi;
  }
  ~sesja_testowa() { session() = m_stara; }
  sesja_testowa(const sesja_testowa&) = delete;
  sesja_testowa& operator=(const sesja_testowa&) = delete;

 private:
  session_state m_stara;
};

}  // namespace dira::test
