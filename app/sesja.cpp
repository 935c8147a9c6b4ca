#include "app/sesja.h"

#include "common/session.h"
#include "model/opcje.h"

namespace dira {

void ustaw_projekt_sesji(kit::db::store* projekt) {
  session().Database = projekt;
  session().opcje = &opcje_sesji();
  opcje_sesji().ustaw_projekt(projekt);
}

void ustaw_serwer_sesji(kit::db::rest_client* serwer) {
  session().db_srv = serwer;
  session().opcje = &opcje_sesji();
  opcje_sesji().ustaw_serwer(serwer);
}

}  // namespace dira
