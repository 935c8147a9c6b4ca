#include "reports/baza_obiektow.h"

#include "common/sql_mem.h"

namespace dira {

bool zaladuj_baze(kit::db::store* db, kit::mem::table& t) {
  return sql_do_mem(db, t,
                    "select id, typ, gml_id, kod, jsonget(attr,'idMaterialu') idm, "
                    "coalesce(jsonget(attr,'startObiekt'),'') start_ob, "
                    "coalesce(jsonget(attr,'startWersjaObiekt'),'') verstart, "
                    "coalesce(jsonget(attr,'koniecObiekt'),'') koniec_ob, "
                    "coalesce(jsonget(attr,'koniecWersjaObiekt'),'') verkoniec "
                    "from obj where typ not in ('Etykieta','Odnosnik') order by typ")
      .ok;
}

}  // namespace dira
