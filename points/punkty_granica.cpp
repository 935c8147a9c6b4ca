#include "points/punkty_granica.h"

#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/utf8.h"
#include "model/etykiety.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "points/punkty_tabela.h"

namespace dira {

std::optional<kit::db::record> pkt_gran(kit::db::store& db, std::string_view nr, std::string_view ozr) {
  if (!nr.empty())
    return db.retrieve("Obj", "(typ=?) and (" + sql_attr(czlon_rej::id_punktu, true) + "=?)",
                       {std::string(klasa_pkt_gr), std::string(nr)});
  if (!ozr.empty())
    return db.retrieve("Obj", "(typ=?) and (" + sql_attr(czlon_rej::ozn_w_materiale, true) + "=?)",
                       {std::string(klasa_pkt_gr), std::string(ozr)});
  return std::nullopt;
}

std::string kod_punktu(std::string_view spd, std::string_view isd, std::string_view stb, bool gml2021) {
  if (stb.empty()) return {};
  if (gml2021) return pkt_gr_znak(stb);
  const bool s34 = stb == "3" || stb == "4", s12 = stb == "1" || stb == "2";
  if (spd == "1" && isd == "1") return s34 ? "EGBP04_02" : s12 ? "EGBP04_03" : "";
  if (spd == "2" && isd == "2") return s34 ? "EGBP04_2a" : s12 ? "EGBP04_3a" : "";
  return {};
}

void ustaw_atrybuty_gran(kit::db::record& pkt, const atrybuty_gran& a) {
  auto doc = kol_json(pkt, "Attr");
  if (!doc || doc->root().type() != kit::json::kind::object) doc = kit::json::doc::object();
  json_ustaw("sposobPozyskania", &*doc, a.spd);
  json_ustaw("spelnienieWarunkowDokl", &*doc, a.isd);
  json_ustaw(nazwa_rej(czlon_rej::stabilizacja, true), &*doc, a.stb);
  json_ustaw(nazwa_rej(czlon_rej::ozn_w_materiale, true), &*doc, a.ozr);
  json_ustaw("numerOperatuTechnicznego", &*doc, a.operat);
  json_ustaw("dodatkoweInformacje", &*doc, a.dod);
  pkt["Attr"] = doc->write();
}

bool redakcja_w_operacji(const kontekst& k, operacja_wierszy& op, int64_t id, const std::string& kod) {
  auto* db = k.Database;
  if (!db) return false;
  // The rows the regeneration deletes: the object's redaction symbols on the main map.
  std::vector<int64_t> stare;
  {
    auto kursor = db->fill_prepare("Obj", "(redakcja=?) and (ifnull(Dira,0)=0)", {id}, "id,typ");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const std::string typ = var_txt(r["Typ"]);
      if (typ.size() >= 4 && kit::same_name(std::string_view(typ).substr(0, 4), "RED_")) stare.push_back(r.id);
    }
  }
  for (const int64_t s : stare)
    if (!op.grupa().przed("Obj", s)) return false;
  if (!op.grupa().przed("Obj", id)) return false;
  redakcja_obj_odswiez(k, id, kod, 0);
  return true;
}

}  // namespace dira
