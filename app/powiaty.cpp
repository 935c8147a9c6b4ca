#include "app/powiaty.h"

#include "common/mem_json.h"
#include "common/opcje.h"

namespace dira {

bool zaladuj_teryt_csv(kit::mem::table& tabela) {
  const auto rekord = opc_srv_pobierz("teryt_csv", true);
  if (!rekord) return false;
  json_do_mem(tabela, rekord->opc(), kolumny_teryt_csv);
  return true;
}

}  // namespace dira
