#include "common/session.h"

#include "common/mapa_uslugi.h"
#include "common/uslugi_programu.h"

namespace dira {

uslugi_programu& uslugi_sesji() {
  static uslugi_programu uslugi;
  return uslugi;
}

session_state& session() {
  static session_state state = [] {
    session_state s;
    s.uslugi = &uslugi_sesji();
    return s;
  }();
  return state;
}

void toast(std::string_view text) {
  if (auto& t = session().toast) t(text);
}

// The registered main map is the session's: the shell hands it to logic in its context.
mapa_uslugi* mapa() { return session().mapa; }
void ustaw_mapa(mapa_uslugi* map) { session().mapa = map; }

}  // namespace dira
