/*
 * Reads the archive rows of one GML id, highest row id first, and takes the version id and its
 * dates from each row's JSON attributes.
 */
#include "editor/wersje_obiektu.h"

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/rekordy.h"

namespace dira {

std::vector<wersja_archiwalna> wersje_archiwalne(kit::db::store& db, std::string_view gml_id) {
  std::vector<wersja_archiwalna> out;
  if (gml_id.empty() || gml_id == "_") return out;
  auto c = db.fill_prepare("ArchObj", "(gml_id=?) order by id desc", {std::string(gml_id)}, "id,attr,zgml");
  kit::db::record r;
  while (c.fill_one(r)) {
    auto a = kit::json::doc::parse(var_txt(r["Attr"]));
    // A row whose attributes do not parse is still listed, with a null document passed on.
    const kit::json::doc* d = a ? &*a : nullptr;
    out.push_back({r.id, json_txt(kodek_obj::wspolna(czlon_rej::wersja_id), d), json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), d), json_txt(kodek_obj::wspolna(czlon_rej::koniec_wersji), d),
                   var_int(r["zGML"])});
  }
  return out;
}

}  // namespace dira
