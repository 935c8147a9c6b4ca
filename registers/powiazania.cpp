/*
 * Turns the JSON links stored with an object into rows for display, and finds the object that a
 * link points to. Each target text is looked up by GML id in the project, without its leading "#",
 * and the object found supplies the description. The stored text itself stays in the row
 * unchanged, so it can be passed on to the lookup as it is.
 */
#include "registers/powiazania.h"

#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/opisy_obiektow.h"

namespace dira {

namespace {

std::string opis_celu(kit::db::store& db, const std::string& cel) {
  std::string gml(cel);
  if (!gml.empty() && gml.front() == '#') gml.erase(0, 1);
  // An empty id is not looked up; it ends as a missing object, like an id that has no row.
  const auto r = gml.empty() ? std::nullopt : db.retrieve("Obj", "(gml_id=?)", {gml}, "id,typ,attr,links");
  if (!r) return cel + " (brak obiektu w projekcie)";
  const std::string typ = var_txt((*r)["Typ"]);
  const std::string opis = opis_obiektu(db, *r);
  return opis.empty() ? typ + ": " + cel : typ + ": " + opis;
}

}  // namespace

std::optional<linki_obiektu> linki(kit::db::store& db, int64_t id, bool wszystkie) {
  const auto v = db.one_field_value("Obj", "Links", "id=?", {id});
  const std::string tekst = v ? var_txt(*v) : std::string();
  if (tekst.empty()) return std::nullopt;
  linki_obiektu l;
  auto doc = kit::json::doc::parse(tekst);
  if (!doc || doc->root().type() != kit::json::kind::object) return l;
  auto root = doc->root();
  for (size_t i = 0; i < root.size(); ++i) {
    const auto wartosc = root.value(i);
    const std::string nazwa(root.name(i));
    if (wartosc.type() == kit::json::kind::string) {
      const std::string cel = kit::json::text_of(wartosc);
      l.wiersze.push_back({nazwa, cel, opis_celu(db, cel)});
      continue;
    }
    if (wartosc.type() != kit::json::kind::array) continue;
    // The cut applies to each association separately: with 250 targets, 100 rows are made and the
    // flag is set. It also bounds the work, as each row costs a lookup of its target.
    size_t n = wartosc.size();
    if (!wszystkie && n > limit_linkow) {
      n = limit_linkow;
      l.obciete = true;
    }
    for (size_t j = 0; j < n; ++j) {
      const std::string cel = kit::json::text_of(wartosc.at(j));
      l.wiersze.push_back({nazwa, cel, opis_celu(db, cel)});
    }
  }
  return l;
}

int64_t obiekt_linku(kit::db::store& db, std::string_view cel) {
  std::string gml(cel);
  if (!gml.empty() && gml.front() == '#') gml.erase(0, 1);
  if (gml.empty()) return 0;
  const auto r = db.retrieve("Obj", "(gml_id=?)", {gml}, "id");
  return r ? r->id : 0;
}

}  // namespace dira
