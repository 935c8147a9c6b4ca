/*
 * Changes, deletes and colours parcels in bulk. Edits of register data share zmiana_dzialek, which
 * records, archives and writes each row, while the operation itself supplies only a function that
 * alters the record in memory. Deletion has its own loop in usun_obiekty, because the rows that go
 * with an object must be recorded as well. Both report failures to an operacja_wierszy, whose
 * zakoncz decides whether the run is kept; if not, the counts go back to zero. Colouring takes
 * neither undo records nor archive copies.
 */
#include "registers/dzialki_operacje.h"

#include <algorithm>
#include <array>

#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/cofnij.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/klasouzytki.h"
#include "model/nazwy_gml2021.h"
#include "model/rekordy.h"
#include "model/uzytki.h"
#include "registers/dzialki_lista.h"

namespace dira {

namespace {

/// Synchronous writes off for a local file while the operation runs.
struct bez_synchronizacji {
  // The guard is created only for a local file and lasts as long as this object; otherwise the
  // optional stays empty and the database's setting is untouched.
  bez_synchronizacji(kit::db::store& db, bool lokalnie) {
    if (lokalnie) m_guard.emplace(db);
  }
  std::optional<kit::db::sync_guard> m_guard;
};

/// The context of the queries: this project of that schema.
kontekst projekt(kit::db::store& db, const kodek_obj& schemat, bool lokalnie = true) {
  // The context keeps the addresses of the database and the schema, so both must outlive it.
  kontekst k;
  k.Database = &db;
  k.schemat = &schemat;
  k.lokalnie = lokalnie;
  return k;
}

/// Runs `zmien` on every parcel of `ids` that exists, each recorded for undo and its ending
/// version archived first, and writes the changed columns.
template <class F>
wynik_operacji zmiana_dzialek(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                              std::string_view nazwa, std::string_view znacznik, std::string_view pola, F&& zmien) {
  wynik_operacji w;
  operacja_wierszy op(db, nazwa, lokalnie);
  // The columns archiving changes in the live row go with the operation's own.
  const std::string kolumny = std::string(pola) + ",zGML,startWerObiekt,koniecWerObiekt";
  // The order inside the loop matters: the undo record and the archive copy are taken while the
  // record still holds its old values, and only then does `zmien` alter it. Ids that name no
  // parcel are skipped without failing the run.
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(klasa_dzialki)});
    if (!obj) continue;
    if (!op.grupa().przed("Obj", id) ||
        !archiwizuj_obj(db, schemat, *obj, rodzaj_wersji(*obj), tryb_archiwum::zmiana, znacznik)) {
      op.blad();
      break;
    }
    zmien(*obj);
    // A failed write is still counted here, but the next pass stops at op.ok() and the count is
    // cleared once the operation ends unsaved.
    if (!db.update("Obj", *obj, kolumny)) op.blad();
    ++w.zmienione;
  }
  w.zapisano = op.zakoncz();
  if (!w.zapisano) w.zmienione = 0;
  return w;
}

// Converts an area to hectares: 250 "a" gives 2.5 and 5000 "m2" gives 0.5. Any other unit, an
// empty one included, is taken as hectares already.
double ha(double wartosc, std::string_view jednostka) {
  if (jednostka == "a") return wartosc / 100;
  if (jednostka == "m2") return wartosc / 10000;
  return wartosc;
}

}  // namespace

// Attributes that cannot be parsed are replaced by an empty object, so the result then holds just
// the new class. The old classes are looked up by `id` and not taken from `attr`, so this has to
// run before the new document is written to the row. Classes of 0.5 ha and 1200 m2 give one "Tp"
// of 0.62 ha.
std::string attr_tp(kit::db::store& db, int64_t id, std::string_view attr, const kodek_obj& schemat) {
  auto doc = kit::json::doc::parse(attr);
  if (!doc) doc = kit::json::doc::object();
  // The sum in hectares: classes kept in other units are converted, not added as they stand.
  kit::mem::table klasy;
  dz_klu(projekt(db, schemat), static_cast<int>(id), klasy);
  double suma = 0;
  // A parcel without classes skips the loop and gets a "Tp" with a sum of 0.
  for (bool ok = klasy.first(); ok && !klasy.eof(); ok = klasy.next())
    suma += ha(klasy.as_float("PEW"), klasy.as_text("UOM"));

  const bool dokladnosc_2 = schemat.txt(&*doc, czlon_rej::dokladnosc_pola) == "2";
  const klasa_uzytku tp{.ofu = "Tp", .pole = suma};
  zapisz_klasouzytki(*doc, {&tp, 1}, {.pole = zapis_pola_klasy::wg_dokladnosci, .dokladnosc_2 = dokladnosc_2});
  return doc->write();
}

wynik_operacji klasouzytki_na_tp(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                                 std::string_view znacznik) {
  return zmiana_dzialek(db, ids, schemat, lokalnie, nazwa_tp, znacznik, "Attr", [&](kit::db::record& obj) {
    obj["Attr"] = attr_tp(db, obj.id, var_txt(obj["Attr"]), schemat);
  });
}

wynik_operacji rozlicz_klasouzytki(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                                   std::string_view znacznik, std::string_view epsg, mapa_uslugi* mapa) {
  auto k = projekt(db, schemat, lokalnie);
  k.mapa = mapa;
  // Only Attr and the archiving columns are written back, so whatever these two calls set
  // elsewhere in the record does not reach the database.
  return zmiana_dzialek(db, ids, schemat, lokalnie, nazwa_rozliczenia, znacznik, "Attr", [&](kit::db::record& obj) {
    dz_rozlicz_klu(k, obj, true, epsg);
    dz_pow_z_geometrii(schemat, obj, "m2", epsg);
  });
}

wynik_operacji usun_geometrie(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie,
                              std::string_view znacznik) {
  // Naming just X and Y leaves the descriptive columns alone. The empty values are set after the
  // archiving step, which still sees the geometry.
  return zmiana_dzialek(db, ids, schemat, lokalnie, nazwa_usuniecia_geometrii, znacznik, "X,Y",
                        [](kit::db::record& obj) {
                          obj["X"] = kit::value{};
                          obj["Y"] = kit::value{};
                        });
}

wynik_operacji usun_dzialki(kit::db::store& db, const std::vector<int64_t>& ids, const kodek_obj& schemat, bool lokalnie) {
  return usun_obiekty(db, ids, klasa_dzialki, nazwa_usuniecia, schemat, lokalnie);
}

wynik_operacji usun_obiekty(kit::db::store& db, const std::vector<int64_t>& ids, std::string_view klasa,
                            std::string_view nazwa, const kodek_obj& schemat, bool lokalnie) {
  wynik_operacji w;
  const auto kt = projekt(db, schemat, lokalnie);
  operacja_wierszy op(db, nazwa, lokalnie);
  for (const int64_t id : ids) {
    if (!op.ok()) break;
    const auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(klasa)}, "id,GML_Id");
    if (!obj) continue;
    // The rows deleted with the object (its redaction, labels and leaders) come back with it.
    std::vector<int64_t> wiersze{id};
    // Gathers the ids of dependent rows while they still exist, since they could not be found
    // after the deletion. The object's own id is left out because it already heads the list.
    auto zbierz = [&](std::string_view where, const kit::value& v) {
      auto kursor = db.fill_prepare("Obj", where, {v}, "id");
      kit::db::record r;
      while (kursor.fill_one(r))
        if (r.id != id) wiersze.push_back(r.id);
    };
    zbierz("redakcja=?", id);
    // Without a GML id this search is skipped; an empty value would match unrelated rows whose ref
    // is empty too.
    if (const std::string gml = var_txt((*obj)["GML_Id"]); !gml.empty()) zbierz("(ref=?)", gml);
    for (const int64_t z : wiersze)
      if (!op.grupa().przed("Obj", z)) op.blad();
    // The deletion runs only if every row was recorded for undo. Otherwise an empty result stands
    // in for it and the check below ends the loop as a failure.
    const auto usuniecie = op.ok() ? usun_obj_red(kt, id, w.warstwy) : wynik_usuniecia{};
    if (!usuniecie || usuniecie.archiwum_nieudane) {
      op.blad();
      break;
    }
    ++w.zmienione;
  }
  w.zapisano = op.zakoncz();
  // The caller is told of no removed classes when the deletion was not kept, just as the count is
  // reset.
  if (!w.zapisano) {
    w.zmienione = 0;
    w.warstwy.clear();
  }
  return w;
}

int koloruj_dzialki(kit::db::store& db, const std::vector<int64_t>& ids, int kolor, bool lokalnie) {
  // Declared before the batch and therefore destroyed after it, so the guard also covers the
  // sending.
  bez_synchronizacji s(db, lokalnie);
  auto paczka = db.start_batch("Obj", 16384);
  int n = 0;
  for (const int64_t id : ids) {
    auto obj = db.retrieve("Obj", "(id=?) and (typ=?)", {id, std::string(klasa_dzialki)}, "id,Kolor");
    if (!obj) continue;
    (*obj)["Kolor"] = int64_t{kolor};
    paczka.update(*obj, "Kolor");
    ++n;
  }
  // The count is of parcels found, and it is reported only when the batch went through; 0 means
  // either a failure or no parcel among the ids.
  return paczka.send() ? n : 0;
}

bool usun_kolorowanie(kit::db::store& db) {
  // Works on the whole class in one statement, whichever parcels are marked.
  return db.execute("update obj set kolor=? where typ=?", {int64_t{bez_koloru}, std::string(klasa_dzialki)});
}

std::optional<idd_dzialki> idd_po_edycji(kit::db::store& db, int64_t id) {
  const auto obj = db.retrieve("Obj", "(id=?)", {id}, "id,attr");
  if (!obj) return std::nullopt;
  const auto attr = kit::json::doc::parse(var_txt((*obj)["Attr"]));
  idd_dzialki d;
  // Reads the identifier under the same 2021 attribute name as zaladuj_dzialki, so the refreshed
  // row agrees with the loaded ones.
  d.idd = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), attr ? &*attr : nullptr);
  d.klucz = klucz_sort_listy(d.idd);
  return d;
}

}  // namespace dira
