/*
 * Lists, deletes and restores the archived copies of objects kept as ArchObj rows. Both listing
 * calls end in one converter that turns rows into wersja_z_archiwum values; a single object is
 * first resolved to its GML id, the key that ties archived rows to it. Restoring archives the live
 * Obj row, copies the archived columns over it and clears its end marks, with one commit at the
 * end.
 */
#include "registers/wersje_archiwalne.h"

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/archiwum.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

std::optional<std::string> gml_wersji(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", id, "id,gml_id,redakcja");
  if (!r) return std::nullopt;
  // A positive Redakcja is the id of the source object. If that row cannot be found, the object's
  // own GML id is used.
  if (const int64_t zrodlo = var_int((*r)["Redakcja"]); zrodlo > 0)
    if (const auto z = db.retrieve("Obj", zrodlo, "id,gml_id")) return kol_txt(*z, "GML_Id");
  return kol_txt(*r, "GML_Id");
}

namespace {

std::vector<wersja_z_archiwum> wersje(const std::vector<kit::db::record>& wiersze) {
  std::vector<wersja_z_archiwum> out;
  const kodek_obj& kod = kodek_obj::schemat_2015();
  for (const auto& r : wiersze) {
    const auto a = kol_json(r, "Attr");
    wersja_z_archiwum w;
    w.id = r.id;
    w.typ = kol_txt(r, "Typ");
    w.gml_id = kol_txt(r, "GML_Id");
    // A null zGML leaves the optional empty, so it cannot be mistaken for a stored 0.
    if (!kit::is_null(r["zGML"])) w.zgml = var_int(r["zGML"]);
    w.wersja_id = json_txt(kodek_obj::wspolna(czlon_rej::wersja_id), wsk(a));
    w.start_obiekt = json_txt(kodek_obj::wspolna(czlon_rej::start_obiekt), wsk(a));
    w.koniec_obiekt = json_txt(kodek_obj::wspolna(czlon_rej::koniec_obiekt), wsk(a));
    w.start_wersji = json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), wsk(a));
    w.koniec_wersji = json_txt(kodek_obj::wspolna(czlon_rej::koniec_wersji), wsk(a));
    for (const auto c : {czlon_rej::id_dzialki, czlon_rej::id_budynku, czlon_rej::id_punktu, czlon_rej::id_lokalu})
      w.inne += kod.txt(wsk(a), c);
    w.inne += json_txt(kodek_obj::wspolna(czlon_rej::id_uzytku), wsk(a)) + json_txt(kodek_obj::wspolna(czlon_rej::id_konturu), wsk(a));
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace

std::vector<wersja_z_archiwum> wersje_archiwalne(kit::db::store& db, int64_t id, bool wszystkie) {
  if (wszystkie) return wersje(obj_lista(&db, "1=1 order by id", {}, "id,typ,gml_id,attr,zgml", "ArchObj"));
  const auto g = gml_wersji(db, id);
  // An empty id would otherwise match the archived rows whose gml_id is empty text.
  if (!g || g->empty()) return {};
  return wersje_gml(db, *g);
}

std::vector<wersja_z_archiwum> wersje_gml(kit::db::store& db, std::string_view gml_id) {
  return wersje(obj_lista(&db, "(gml_id=?) order by id", {kit::value(std::string(gml_id))}, "id,typ,gml_id,attr,zgml",
                          "ArchObj"));
}

bool usun_wersje(kit::db::store& db, int64_t arch_id) {
  if (!db.retrieve("ArchObj", arch_id, "id")) return false;
  return db.remove("ArchObj", arch_id);
}

wynik_przywrocenia przywroc_wersje(const kontekst& k, int64_t arch_id, std::string_view czas) {
  wynik_przywrocenia w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  const auto arch = db.retrieve("ArchObj", arch_id);
  if (!arch) return w;
  const std::string gml = kol_txt(*arch, "GML_Id");
  auto zywy = db.retrieve("Obj", "(gml_id=?) and (ifnull(dira,0)=0) order by id", {kit::value(gml)});
  kit::db::transaction tx = db.db().begin(kit::db::tx_kind::immediate);
  kit::db::record r = zywy ? *zywy : db.new_record("Obj");
  if (zywy && !archiwizuj_obj(db, kodek(k), r, rodzaj_wersji(r), tryb_archiwum::zmiana, czas)) return w;
  // Columns that Obj lacks are passed over, and r keeps its values where the archive has no such
  // column.
  if (arch->def)
    for (const auto& c : arch->def->columns)
      if (r.index_of(c.name) >= 0) r[c.name] = (*arch)[c.name];
  auto attr = kol_json(r, "Attr");
  if (attr) {
    // The end marks sit both in the Attr document and in columns of their own; clearing just one
    // place would leave the two disagreeing.
    json_ustaw(kodek_obj::wspolna(czlon_rej::koniec_wersji), &*attr, kit::value(std::string()));
    json_ustaw(kodek_obj::wspolna(czlon_rej::koniec_obiekt), &*attr, kit::value(std::string()));
    r["Attr"] = kit::value(attr->write());
  }
  r["koniecObiekt"] = kit::value();
  r["koniecWerObiekt"] = kit::value();
  if (zywy) {
    // Set again after the column copy so that the update hits the live row.
    r.id = zywy->id;
    if (!db.update("Obj", r)) return w;
    w.id = zywy->id;
  } else {
    w.id = db.add("Obj", r);
    if (w.id <= 0) return w;
    w.nowy = true;
  }
  // w already carries id and nowy, so a failed commit answers with a fresh, empty result.
  if (!tx.commit()) return {};
  w.przywrocono = true;
  w.typ = kol_txt(r, "Typ");
  return w;
}

}  // namespace dira
