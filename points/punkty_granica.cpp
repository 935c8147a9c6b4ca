/*
 * Finds a boundary point, sets its attributes and regenerates its map symbols as part of an
 * operation. pkt_gran returns a record and ustaw_atrybuty_gran alters such a record in memory,
 * leaving the storing to the caller. redakcja_w_operacji works by object id on the database
 * instead.
 */
#include "points/punkty_granica.h"

#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/utf8.h"
#include "model/cofnij_wiersze.h"
#include "model/etykiety.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "points/punkty_tabela.h"

namespace dira {

std::optional<kit::db::record> pkt_gran(kit::db::store& db, std::string_view nr, std::string_view ozr) {
  // The number takes precedence: when it is given but not found, `ozr` is not tried. With both
  // empty there is no query.
  if (!nr.empty())
    return db.retrieve("Obj", "(typ=?) and (" + kodek_obj::schemat_2021().sql(czlon_rej::id_punktu) + "=?)",
                       {std::string(klasa_pkt_gr), std::string(nr)});
  if (!ozr.empty())
    return db.retrieve("Obj", "(typ=?) and (" + kodek_obj::schemat_2021().sql(czlon_rej::ozn_w_materiale) + "=?)",
                       {std::string(klasa_pkt_gr), std::string(ozr)});
  return std::nullopt;
}

void ustaw_atrybuty_gran(kit::db::record& pkt, const atrybuty_gran& a) {
  auto doc = kol_json(pkt, "Attr");
  // Attribute text that is missing or is not a JSON object is replaced by an empty object;
  // otherwise members not set below are kept.
  if (!doc || doc->root().type() != kit::json::kind::object) doc = kit::json::doc::object();
  json_ustaw(kodek_obj::wspolna(czlon_rej::sposob_pozyskania), &*doc, a.spd);
  json_ustaw(kodek_obj::wspolna(czlon_rej::spelnienie_warunkow), &*doc, a.isd);
  json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::stabilizacja), &*doc, a.stb);
  json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::ozn_w_materiale), &*doc, a.ozr);
  json_ustaw(kodek_obj::wspolna(czlon_rej::numer_operatu), &*doc, a.operat);
  json_ustaw(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), &*doc, a.dod);
  pkt["Attr"] = doc->write();
}

bool redakcja_w_operacji(const kontekst& k, operacja_wierszy& op, int64_t id, const std::string& kod) {
  auto* db = k.Database;
  // The rows the regeneration deletes (the object's redaction symbols on the main map), then the
  // object, whose marks it clears.
  if (!db || !zapamietaj_redakcje(*db, op, id, 0) || !op.grupa().przed("Obj", id)) return false;
  // Runs only after both saves above succeeded, because it changes the very rows they record.
  redakcja_obj_odswiez(k, id, kod, 0);
  return true;
}

}  // namespace dira
