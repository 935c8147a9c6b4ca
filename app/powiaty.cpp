#include "app/powiaty.h"

#include "common/mem_json.h"
#include "common/session.h"
#include "model/opcje.h"

namespace dira {

bool zaladuj_teryt_csv(kit::mem::table& tabela) {
  auto* srv = session().db_srv;
  if (!srv) return false;
  const auto rekord = opc_srv_pobierz(*srv, "teryt_csv", true);
  if (!rekord) {
    toast(komunikat(rekord.error()));
    return false;
  }
  json_do_mem(tabela, rekord->opc(), kolumny_teryt_csv);
  return true;
}

}  // namespace dira
