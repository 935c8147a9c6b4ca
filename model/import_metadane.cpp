/*
 * Keeps the project's import metadata as one JSON document in the "opc" row of the Opcje table.
 * Both public writers load that document, change it in memory through its root node and store it
 * whole, so a value not touched here survives a save. One writer records a finished import,
 * including administrative units looked up from the object rows, so those rows have to be in the
 * table first. The other stores only the coordinate system with its header values, for use before
 * the objects arrive.
 */
#include "model/import_metadane.h"

#include <cmath>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace dira {

namespace {

std::string opcja(kit::json::node& opc, std::string_view nazwa) { return kit::json::text_of(opc.find(nazwa)); }

void dopisz_bez_powtorzen(kit::json::node& opc, std::string_view nazwa, const std::string& wartosc) {
  std::string e = opcja(opc, nazwa);
  if (wartosc.empty() || e.find(wartosc) != std::string::npos) return;
  if (!e.empty()) e += ", ";
  opc.set_text(nazwa, e + wartosc);
}

// The newest parcel alone decides the units: the first 13 characters of its identifier are the
// code, and 2, 4 and 6 are passed on as the levels to name. With no parcel stored, every unit
// option stays as it was.
void jednostki(kit::db::store& db, kit::json::node& opc) {
  auto dz = db.execute_list(
      "select id, jsonget(attr,'" + kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki) +
          "') idd from obj where (typ='EGB_DzialkaEwidencyjna') order by id desc "
      "limit 1");
  if (!dz || dz->rows.empty()) return;
  const std::string r = kit::to_text(dz->rows[0][1]).substr(0, 13);
  std::string teryt = opcja(opc, opc::teryt.nazwa);
  if (teryt.find(r) == std::string::npos) opc.set_text(opc::teryt.nazwa, teryt.empty() ? r : teryt + ", " + r);
  const std::pair<const wpis_opcji<std::string_view>*, size_t> poziomy[] = {
      {&opc::wojewodztwo, 2}, {&opc::powiat, 4}, {&opc::gmina, 6}};
  for (const auto& [wpis, n] : poziomy)
    dopisz_bez_powtorzen(opc, wpis->nazwa, nazwa_jednostki(r, n, &db));
  auto obr = db.execute_list(
      "select id, jsonget(attr,'nazwaWlasna') idd from obj where (typ='EGB_ObrebEwidencyjny') order by jsonget(attr,'nazwaWlasna') collate POLISH");
  std::string nazwy;
  if (obr)
    for (size_t i = 0; i < obr->rows.size(); ++i) nazwy += (i ? ", " : "") + kit::to_text(obr->rows[i][1]);
  // Unlike the lists above, this one is rebuilt from all stored rows at each import, so it
  // replaces the old text.
  opc.set_text(opc::obreb.nazwa, nazwy);
}

// The "opc" row's id (0: none yet) and its options.
std::pair<int64_t, kit::json::doc> opcje_projektu(kit::db::store& db) {
  auto wiersz = db.retrieve("Opcje", "Nazwa=?", {std::string("opc")}, "ID,Opc");
  std::optional<kit::json::doc> d;
  if (wiersz) d = kit::json::doc::parse(kit::to_text((*wiersz)["Opc"]));
  // Text that does not parse counts as empty options, but the row's id is still returned, so
  // saving overwrites that row instead of adding a second.
  if (!d) d = kit::json::doc::object();
  return {wiersz ? wiersz->id : 0, std::move(*d)};
}

void naglowek_opcji(kit::json::node& opc, const std::string& epsg) {
  opc.set_int(opc::fix_shape.nazwa, 0);
  opc.set_int(opc::ver.nazwa, 8);
  if (!epsg.empty()) opc.set_text(opc::epsg.nazwa, epsg);
}

bool zapisz_opcje(kit::db::store& db, int64_t id, const kit::json::doc& d) {
  const std::string json = d.write();
  if (id != 0) return db.update_field("Opcje", id, "Opc", json);
  auto r = db.new_record("Opcje");
  r["Nazwa"] = std::string("opc");
  r["Opc"] = json;
  return db.add("Opcje", r) != 0;
}

}  // namespace

std::string iso_opcji(kit::date_time d) {
  if (kit::json::no_date(d)) return {};
  // Days are fractional: 45000.0 gives a date alone, 45000.5 a date with time. The tolerance,
  // under a tenth of a millisecond, absorbs rounding.
  const bool bez_czasu = std::abs(d.days - std::floor(d.days)) < 1e-9;
  return kit::json::format_iso8601(d, bez_czasu ? kit::json::iso_form::date : kit::json::iso_form::extended_seconds);
}

wynik_metadanych zapisz_metadane(kit::db::store& db, const metadane_importu& m) {
  wynik_metadanych w;
  auto [id, d] = opcje_projektu(db);
  auto opc = d.root();
  naglowek_opcji(opc, m.epsg);
  std::string lista = opcja(opc, opc::plik_gml.nazwa);
  // An empty file list marks the first import.
  if (!lista.empty()) {
    lista += "; ";
  } else {
    w.wsp_etykiet = txt_float(m.wsp_etykiet);
    opc.set_text(opc::wsp_etykiet_projektu.nazwa, m.wsp_etykiet);
  }
  const std::string teraz = iso_opcji(m.teraz);
  // After "a.gml", an ordinary import of "b.gml" leaves "a.gml; b.gml", a differential one just
  // "b.gml".
  if (m.roznicowy) {
    opc.set_text(opc::plik_gml.nazwa, m.plik);
    opc.set_text(opc::data_imp.nazwa, teraz);
  } else {
    opc.set_text(opc::plik_gml.nazwa, lista + m.plik);
    std::string daty = opcja(opc, opc::data_imp.nazwa);
    opc.set_text(opc::data_imp.nazwa, (daty.empty() ? daty : daty + "; ") + teraz);
  }
  // The range log grows in both modes: entries are parted by '|', their fields by ';'.
  std::string z = opcja(opc, opc::zakres_id.nazwa);
  if (!z.empty() && z.back() != '|') z += '|';
  z += teraz + ";" + m.plik + ";" + iso_opcji(m.data_utworzenia) + ";" + std::to_string(m.id_first) + ";" +
       std::to_string(m.id_last);
  opc.set_text(opc::zakres_id.nazwa, z);
  zapisz_schemat(opc, *m.schemat);
  jednostki(db, opc);

  w.ok = zapisz_opcje(db, id, d);
  return w;
}

bool zapisz_uklad(kit::db::store& db, const std::string& epsg) {
  auto [id, d] = opcje_projektu(db);
  auto opc = d.root();
  if (epsg.empty() || opcja(opc, opc::epsg.nazwa) == epsg) return true;
  // The same members in the same order as the import's final write, so the stored options are
  // the same text whichever wrote them first.
  naglowek_opcji(opc, epsg);
  if (!zapisz_opcje(db, id, d)) return false;
  // Read back: a served project's link holds a new row back until its next other statement,
  // and the system is to be there before the objects come.
  auto zapisane = opcje_projektu(db).second;
  auto z = zapisane.root();
  return opcja(z, opc::epsg.nazwa) == epsg;
}

}  // namespace dira
