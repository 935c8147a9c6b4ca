/*
 * Reads and rewrites map sheets that have no table of their own: a sheet is the set of Obj rows
 * whose JSON Attr carries the same sheet id, and its map and documents hang on row ids through
 * Dira and Idd. Since the sheet id sits inside the JSON, wiersze_attr loads the candidate rows and
 * the functions filter them in C++. Commands made of several writes run as a lambda in
 * w_transakcji, where returning false rolls everything back. Deleting or moving a sheet lists its
 * rows before the transaction opens and then works from that list.
 */
#include "model/atlas.h"

#include <QDateTime>
#include <algorithm>
#include <span>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"

namespace dira {

namespace {

using kit::db::params;

// Local time to the second without a zone suffix, the form stored in Dok.Data.
std::string teraz_iso() { return QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(); }

/// The frame attributes of a row; an empty document for a row without them.
kit::json::doc atrybuty(const kit::value& v) {
  // Text that does not parse is treated like a missing document, so readers get their defaults
  // instead of an error.
  if (auto d = kit::json::doc::parse(var_txt(v))) return std::move(*d);
  return kit::json::doc::object();
}

ramka_atlasu ramka_z(int64_t id, const kit::json::doc& a) {
  ramka_atlasu r;
  r.id = id;
  r.id_sz = json_int(czl::id_szablonu, &a);
  r.nr_mapy = json_int(czl::nr_arkusza, &a);
  r.id_mapy = json_int(czl::id_mapy, &a);
  r.ramka = json_int(czl::ramka, &a);
  r.idd = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a);
  r.nr = json_txt(czl::numer, &a);
  // Number "12" gives the label "12" for frame 0 and "12_2" for frame 2. This suffix is the only
  // trace of the frame index in the table of zaladuj_tr.
  if (r.ramka > 0) r.nr += "_" + std::to_string(r.ramka);
  r.datamapy = json_txt(czl::data_mapy, &a);
  r.datamod = json_txt(czl::data_zmiany, &a);
  r.skala = json_float(czl::skala, &a).value_or(500);
  r.ozn_ramki = json_txt(czl::ozn_ramki, &a);
  return r;
}

/// The rows of a where clause (id and attributes).
std::vector<std::pair<int64_t, kit::json::doc>> wiersze_attr(kit::db::store& db, std::string_view where,
                                                             const params& p) {
  std::vector<std::pair<int64_t, kit::json::doc>> out;
  // The clause is pasted into the statement, so callers pass fixed text there and bind values
  // through p, in the order of the question marks.
  const auto t = db.execute_list("select id, attr from obj where " + std::string(where) + " order by id", p);
  // A failed query and one without hits look the same to the caller: an empty list.
  if (!t) return out;
  for (const auto& r : t->rows) out.emplace_back(var_int(r[0]), atrybuty(r[1]));
  return out;
}

/// Runs the writes in one transaction; false (and nothing changed) when one failed.
template <typename F>
bool w_transakcji(kit::db::store& db, F&& f) {
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return false;
  // A failed commit is handled like a failed statement. The rollback covers the database only:
  // variables that f set through its captures keep their values, so callers must look at the
  // result first.
  if (!f() || !tx.commit()) {
    tx.rollback();
    return false;
  }
  return true;
}

/// The frame and its map.
bool usun_ramke(kit::db::store& db, int64_t id) {
  // Map objects go before the frame they point to. The && stops at the first failure and leaves
  // the undoing to the caller's transaction.
  return db.execute("delete from obj where Dira=?", {id}) && db.execute("delete from obj where id=?", {id});
}

// Types 4 to 6 always go; type 7, the extract, goes only with z_wypisem. przenies_arkusz passes
// false because the extract outlives the old sheet.
bool usun_dokumenty(kit::db::store& db, int64_t id_mapy, bool z_wypisem) {
  return db.execute(z_wypisem ? "delete from dok where (typ in (4,5,6,7)) and (idd=?)"
                              : "delete from dok where (typ in (4,5,6)) and (idd=?)",
                    {id_mapy});
}

}  // namespace

// The prefix must stay six characters long: arkusz cuts it off with substr(6), and the queries
// across atlases compare substr(typ,1,6).
std::string typ_atlasu(std::string_view atlas) { return "ATLAS_" + std::string(atlas); }

// The sheet id is tested as text, so what counts is that the attribute is there, not its value.
std::vector<ramka_atlasu> ramki_atlasu(kit::db::store& db, std::string_view atlas) {
  std::vector<ramka_atlasu> out;
  for (const auto& [id, a] : wiersze_attr(db, "typ=?", {typ_atlasu(atlas)}))
    if (!json_txt(czl::id_mapy, &a).empty()) out.push_back(ramka_z(id, a));
  return out;
}

void zaladuj_tr(kit::mem::table& tr, kit::db::store& db, std::string_view atlas) {
  using kit::mem::ftype;
  // Closing comes before the test for an empty name, so a table filled for another atlas does not
  // stay open with its old rows.
  tr.close();
  if (atlas.empty()) return;
  // The active index is dropped before the definitions are cleared, and chosen again once the rows
  // are in.
  tr.set_index_name("");
  tr.clear_definitions();
  tr.define({{"id", ftype::int64},
             {"id_sz", ftype::int64},
             {"nr_mapy", ftype::int64},
             {"id_mapy", ftype::int64},
             {"idd", ftype::text, 60},
             {"nr", ftype::text, 60},
             {"datamapy", ftype::text, 50},
             {"datamod", ftype::text, 50},
             {"skala", ftype::float64},
             {"ozn_ramki", ftype::text, 150}},
            {{.name = "id", .fields = "id", .unique = true, .primary = true}});
  tr.create();
  for (const auto& r : ramki_atlasu(db, atlas)) {
    tr.append();
    tr.set("id", r.id);
    tr.set("id_sz", r.id_sz);
    tr.set("nr_mapy", int64_t{r.nr_mapy});
    tr.set("id_mapy", r.id_mapy);
    tr.set("idd", r.idd);
    tr.set("nr", r.nr);
    tr.set("datamapy", r.datamapy);
    tr.set("datamod", r.datamod);
    tr.set("skala", r.skala);
    tr.set("ozn_ramki", r.ozn_ramki);
    tr.post();
  }
  tr.set_index_name("id");
  // With the index on id active, the cursor ends on the lowest row id.
  tr.first();
}

// Gaps are not filled: sheets 1, 2 and 5 give 6.
int nastepny_numer(const std::vector<ramka_atlasu>& ramki) {
  int n = 0;
  for (const auto& r : ramki) n = std::max(n, r.nr_mapy);
  return n + 1;
}

int64_t zapisz_dokument_arkusza(kit::db::store& db, int64_t id_mapy, dokument_arkusza typ, std::string_view bajty,
                                std::string_view nazwa, std::string_view opis, bool serwer) {
  const int64_t t = static_cast<int64_t>(typ);
  int64_t id = 0;
  const bool ok = w_transakcji(db, [&] {
    // Should there be several rows of one kind for a sheet, the oldest is rewritten. dokument uses
    // the same order, so it reads back the row written here.
    const auto jest = db.execute_list("select id from dok where (typ=?) and (idd=?) order by id limit 1", {t, id_mapy});
    if (!jest) return false;
    const params p{teraz_iso(), static_cast<int64_t>(bajty.size()), int64_t{serwer ? 1 : 0}, std::string(nazwa),
                   std::string(opis)};
    if (!jest->rows.empty()) {
      id = var_int(jest->rows[0][0]);
      // The five shared values come first in both statements, so only the trailing parameters
      // differ: the row id here, kind and sheet id for the insert.
      auto q = p;
      q.push_back(id);
      if (!db.execute("update dok set Data=?, Rozmiar=?, Dir=?, Nazwa=?, Opis=? where id=?", q)) return false;
    } else {
      auto q = p;
      q.push_back(t);
      q.push_back(id_mapy);
      if (!db.execute("insert into dok (Data, Rozmiar, Dir, Nazwa, Opis, Typ, Idd) values (?,?,?,?,?,?,?)", q))
        return false;
      // Must be read before any other insert on this connection, or the content would land in a
      // different row.
      id = db.db().last_insert_id();
    }
    const auto* b = reinterpret_cast<const std::byte*>(bajty.data());
    // The content is written by row id, so the row has to exist first. If this write fails, the
    // new or changed row is rolled back with it.
    return id > 0 && db.update_blob("Dok", id, "Dok", std::span<const std::byte>(b, bajty.size()));
  });
  // id may already be set when the transaction fails, so it is passed on only after success.
  return ok ? id : 0;
}

std::optional<std::string> dokument(kit::db::store& db, int64_t id_mapy, dokument_arkusza typ) {
  const auto jest = db.execute_list("select id from dok where (typ=?) and (idd=?) order by id limit 1",
                                    {static_cast<int64_t>(typ), id_mapy});
  if (!jest || jest->rows.empty()) return std::nullopt;
  const auto b = db.retrieve_blob("Dok", var_int(jest->rows[0][0]), "Dok");
  // A row whose content cannot be read gives an empty text; nullopt is kept for a sheet without
  // such a row.
  if (!b) return std::string();
  return std::string(reinterpret_cast<const char*>(b->data()), b->size());
}

bool usun_arkusz(kit::db::store& db, int64_t id_mapy) {
  if (id_mapy <= 0) return false;
  // All atlases are searched, because the sheet id alone identifies a sheet.
  const auto ramki = wiersze_attr(db, "substr(typ,1,6)='ATLAS_'", {});
  return w_transakcji(db, [&] {
    for (const auto& [id, a] : ramki)
      if (json_int(czl::id_mapy, &a) == id_mapy && !usun_ramke(db, id)) return false;
    return usun_dokumenty(db, id_mapy, true);
  });
}

bool usun_atlas(kit::db::store& db, std::string_view atlas) {
  const std::string typ = typ_atlasu(atlas);
  const auto ramki = wiersze_attr(db, "typ=?", {typ});
  return w_transakcji(db, [&] {
    for (const auto& [id, a] : ramki) {
      // Rows without a positive sheet id are skipped here; the last statement below removes them
      // with the rest of the layer.
      if (json_int(czl::id_mapy, &a) < 1) continue;
      if (!db.execute("delete from obj where Dira=?", {id})) return false;
      // The sheet id is the row id of frame 0, so the documents are deleted once per sheet, at
      // that frame. The frame rows themselves stay until the layer is deleted.
      if (json_int(czl::ramka, &a) == 0 && !usun_dokumenty(db, id, true)) return false;
    }
    // The layer's labels and leader lines first, while their owners are there.
    return db.execute("delete from obj as o1 where (ref<>'') and (ifnull(Dira,0)=0) and "
                      "((select o2.typ from obj as o2 where (o2.gml_id=o1.ref))=?)",
                      {typ}) &&
           db.execute("delete from obj where (typ=?) and (ifnull(Dira,0)=0)", {typ});
  });
}

bool ma_mape(kit::db::store& db, int64_t id_ramki) {
  const auto t = db.execute_list("select count(*) from obj where Dira=?", {id_ramki});
  return t && !t->rows.empty() && var_int(t->rows[0][0]) > 0;
}

wynik_kopii kopiuj_mape_ramki(kit::db::store& db, int64_t zrodlo, int64_t cel) {
  // Checked first because the copy starts by deleting the target's map, which here would be the
  // source.
  if (zrodlo == cel) return wynik_kopii::ta_sama;
  auto z = db.retrieve("Obj", zrodlo);
  auto c = db.retrieve("Obj", cel);
  if (!z || !c) return wynik_kopii::brak_ramki;
  const bool ok = w_transakcji(db, [&] {
    if (!db.execute("delete from obj where Dira=?", {cel})) return false;
    // The source rows are all read into memory before the first insert, so the cursor does not run
    // over a table being changed.
    auto kursor = db.fill_prepare("Obj", "Dira=?", {zrodlo});
    std::vector<kit::db::record> kopie;
    kit::db::record r;
    while (kursor.fill_one(r)) kopie.push_back(r);
    for (auto& k : kopie) {
      // The id is cleared so that the copy is added as a row of its own, and Dira then ties it to
      // the target frame.
      k.id = 0;
      k["Dira"] = cel;
      if (db.add("Obj", k) <= 0) return false;
    }
    (*c)["X"] = (*z)["X"];
    (*c)["Y"] = (*z)["Y"];
    auto az = atrybuty((*z)["Attr"]);
    auto ac = atrybuty((*c)["Attr"]);
    // The target now lies where the source lies and shows the source's map: its stamps and
    // rotation are the source's, or a moved frame would count its copied map as current.
    for (const char* n : {"__dataMod", "__dataMapy", "__obrot"}) {
      // A stamp the source lacks is removed from the target too; otherwise the old value would
      // describe a map that is gone.
      if (!az.root().present(n)) {
        ac.root().remove(n);
        continue;
      }
      json_ustaw(n, &ac, kit::value(json_txt(n, &az)));
    }
    (*c)["Attr"] = kit::value(ac.write());
    // Only these columns are written, and of Attr only the three members above changed, so the
    // target keeps its sheet, number and parcel.
    return db.update("Obj", *c, "X,Y,Attr");
  });
  return ok ? wynik_kopii::skopiowano : wynik_kopii::blad;
}

std::optional<arkusz_atlasu> arkusz(kit::db::store& db, int64_t id_mapy) {
  for (const auto& [id, a] : wiersze_attr(db, "substr(typ,1,6)='ATLAS_'", {})) {
    // Both tests are needed: the other frames of the sheet carry the same sheet id.
    if (json_int(czl::id_mapy, &a) != id_mapy || json_int(czl::ramka, &a) != 0) continue;
    const auto o = db.retrieve("Obj", id, "id,typ,x,y,kolor");
    if (!o) return std::nullopt;
    arkusz_atlasu w;
    w.id_ramki0 = id;
    w.atlas = var_txt((*o)["Typ"]).substr(6);
    w.nr = json_int(czl::nr_arkusza, &a);
    w.numer = json_txt(czl::numer, &a);
    w.idd = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a);
    w.kolor = static_cast<int>(int_or0((*o)["Kolor"]));
    // Without a usable shape the centre stays 0, 0 and the sheet is still returned.
    if (const auto s = obj_to_shp(*o)) {
      const auto e = s->bounds();
      // The middle of the bounding box, not a centroid: x from 100 to 300 gives 200.
      w.xc = (e.xmin + e.xmax) / 2;
      w.yc = (e.ymin + e.ymax) / 2;
    }
    return w;
  }
  return std::nullopt;
}

bool przenies_arkusz(kit::db::store& db, const arkusz_atlasu& stary, int64_t stare_id_mapy, int64_t nowe_id_mapy) {
  if (stare_id_mapy == nowe_id_mapy || nowe_id_mapy <= 0) return false;
  // Only the atlas named in stary is searched, so the new sheet's frames must already be stored in
  // it.
  auto wszystkie = wiersze_attr(db, "typ=?", {typ_atlasu(stary.atlas)});
  const std::string idd = kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki);
  return w_transakcji(db, [&] {
    for (auto& [id, a] : wszystkie) {
      const int64_t m = json_int(czl::id_mapy, &a);
      // Frames of the new sheet are relabelled, those of the old one deleted with their maps, and
      // other sheets pass untouched. Etykieta gets the plain number, without the frame suffix.
      if (m == nowe_id_mapy) {
        json_ustaw(czl::nr_arkusza, &a, kit::value(int64_t{stary.nr}));
        json_ustaw(czl::numer, &a, kit::value(stary.numer));
        json_ustaw(idd, &a, kit::value(stary.idd));
        if (!db.execute("update obj set Attr=?, Etykieta=? where id=?", {a.write(), stary.numer, id})) return false;
      } else if (m == stare_id_mapy && !usun_ramke(db, id)) {
        return false;
      }
    }
    // The extract shows the parcel, which the new sheet keeps: it goes over with it.
    return db.execute("update dok set Idd=? where (typ=7) and (idd=?)", {nowe_id_mapy, stare_id_mapy}) &&
           usun_dokumenty(db, stare_id_mapy, false);
  });
}

std::string pytanie_usuniecia_arkusza(int nr_mapy) {
  return "Na pewno usunąć mapę nr \"" + std::to_string(nr_mapy) + "\" i wszystkie dokumenty (WZDE, szkic, PDF)?";
}

std::string pytanie_usuniecia_atlasu(std::string_view atlas) {
  return "Na pewno chcesz usunąć atlas \"" + std::string(atlas) +
         "\"?\r\n(usunięta zostanie również warstwa ramek z głównej mapy)";
}

std::string msg_atlas_istnieje(std::string_view atlas) {
  return "Atlas o nazwie \"" + std::string(atlas) + "\" jest już założony!";
}

}  // namespace dira
