#include "common/session.h"

#include "common/opcje.h"

namespace dira {

session_state& session() {
  static session_state state;
  return state;
}

void ustaw_projekt_sesji(kit::db::store* projekt) {
  session().Database = projekt;
  opc_ustaw_projekt(projekt);
}

void ustaw_serwer_sesji(kit::db::rest_client* serwer) {
  session().db_srv = serwer;
  opc_ustaw_serwer(serwer);
}

void toast(std::string_view text) {
  if (auto& t = session().toast) t(text);
}

}  // namespace dira
