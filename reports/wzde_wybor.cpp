/*
 * Keeps settlement choices as JSON text in rows of the project's "Opcje" table and carries them to
 * and from the corobic column of a list table. A map from idd to choice stands between the two:
 * tables are read into it, sets are merged in it, and it is what gets stored. One fixed key holds
 * the remembered set, while named sets share a key prefix. Functions that walk or search a table
 * move its cursor, so a caller must not count on its position afterwards.
 */
#include "reports/wzde_wybor.h"

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

constexpr const char* spec_wyboru = "idd,w#i";

}  // namespace

// A missing row and text that does not parse both give an empty set, so the caller cannot tell
// them apart.
wybor_rozliczenia czytaj_wybor(kit::db::store& db, std::string_view klucz) {
  wybor_rozliczenia w;
  const auto r = db.retrieve("Opcje", "nazwa=?", {std::string(klucz)}, "id,nazwa,opc");
  if (!r) return w;
  auto doc = kit::json::doc::parse(var_txt((*r)["Opc"]));
  if (!doc) return w;
  kit::mem::table t;
  json_do_mem(t, doc->root(), spec_wyboru);
  for (t.first(); !t.eof(); t.next()) w[t.as_text("idd")] = static_cast<int>(t.as_int("w"));
  return w;
}

bool zapisz_wybor(kit::db::store& db, std::string_view klucz, const wybor_rozliczenia& w) {
  kit::mem::table t;
  json_do_mem(t, std::nullopt, spec_wyboru);
  for (const auto& [idd, c] : w) {
    t.append();
    t.set("idd", idd);
    t.set("w", int64_t{c});
    t.post();
  }
  const std::string json = mem_do_json(t).write();
  // An existing row is updated in place, so a set saved again keeps its id and with it its place
  // in nazwy_zestawow_wyboru, which orders by id.
  if (auto r = db.retrieve("Opcje", "nazwa=?", {std::string(klucz)}, "id,nazwa,opc")) {
    (*r)["Opc"] = json;
    return db.update("Opcje", *r, "opc");
  }
  auto nowy = db.new_record("Opcje");
  nowy["Nazwa"] = std::string(klucz);
  nowy["Opc"] = json;
  return db.add("Opcje", nowy) > 0;
}

wybor_rozliczenia wybor_z_tabeli(kit::mem::table& trap) {
  wybor_rozliczenia w;
  for (trap.first(); !trap.eof(); trap.next()) w[trap.as_text("idd")] = static_cast<int>(trap.as_int("corobic"));
  return w;
}

void zastosuj_wybor(kit::mem::table& trap, const wybor_rozliczenia& w) {
  for (trap.first(); !trap.eof(); trap.next()) {
    const auto it = w.find(trap.as_text("idd"));
    if (it == w.end() || trap.as_int("corobic") == it->second) continue;
    trap.edit();
    trap.set("corobic", int64_t{it->second});
    trap.post();
  }
}

bool zapamietaj_wybor(kit::db::store& db, kit::mem::table& trap) {
  // The list wins over what was remembered: {A:1, B:2} merged with a list holding B:3 is stored as
  // {A:1, B:3}.
  auto w = czytaj_wybor(db, klucz_wyboru_pamietanego);
  for (const auto& [idd, c] : wybor_z_tabeli(trap)) w[idd] = c;
  return zapisz_wybor(db, klucz_wyboru_pamietanego, w);
}

wynik_zapisu_wyboru zapisz_zestaw_wyboru(kit::db::store& db, std::string_view nazwa, kit::mem::table& trap,
                                         bool nadpisz) {
  // An empty name would make the bare prefix the key, so it is refused before the store is
  // touched.
  if (nazwa.empty()) return wynik_zapisu_wyboru::pusta_nazwa;
  const std::string klucz = prefiks_zestawu_wyboru + std::string(nazwa);
  if (!nadpisz && db.retrieve("Opcje", "nazwa=?", {klucz}, "id")) return wynik_zapisu_wyboru::istnieje;
  return zapisz_wybor(db, klucz, wybor_z_tabeli(trap)) ? wynik_zapisu_wyboru::zapisano : wynik_zapisu_wyboru::blad;
}

std::vector<std::string> nazwy_zestawow_wyboru(kit::db::store& db) {
  std::vector<std::string> out;
  const std::string prefiks = prefiks_zestawu_wyboru;
  auto c = db.fill_prepare("Opcje", "nazwa like ? order by id", {prefiks + "%"}, "id,nazwa");
  kit::db::record r;
  while (c.fill_one(r)) {
    const std::string n = var_txt(r["Nazwa"]);
    // LIKE takes "_" for any character: the prefix itself is compared here.
    if (n.starts_with(prefiks)) out.push_back(n.substr(prefiks.size()));
  }
  return out;
}

void ustaw_wybor(kit::mem::table& trap, const std::vector<int64_t>& id, int polecenie) {
  for (const int64_t i : id) {
    if (!trap.locate("id", {kit::value{i}})) continue;
    const int64_t c = trap.as_int("corobic");
    // Command 5 changes a row only from 2 to 3; a row at 1 or 4 stays as it is.
    const int64_t nowy = polecenie == 5 ? (c == 2 ? 3 : c) : polecenie;
    if (nowy == c) continue;
    trap.edit();
    trap.set("corobic", nowy);
    trap.post();
  }
}

void usun_wykazy_przejsciowe(kit::mem::table& trap) {
  for (trap.first(); !trap.eof(); trap.next())
    if (trap.as_int("corobic") == 2) {
      trap.edit();
      trap.set("corobic", int64_t{3});
      trap.post();
    }
}

std::vector<int64_t> utworz_kopie_przejsciowe(kit::mem::table& trap) {
  // The source ids are gathered before any row is appended, so the walk does not run over a table
  // that is growing. Requiring id > 0 keeps copies, whose ids are negative, from being copied
  // themselves.
  std::vector<int64_t> zrodla;
  for (trap.first(); !trap.eof(); trap.next()) {
    const int64_t c = trap.as_int("corobic");
    if ((c == 2 || c == 3) && trap.as_int("id") > 0) zrodla.push_back(trap.as_int("id"));
  }
  for (const int64_t id : zrodla) {
    if (!trap.locate("id", {kit::value{id}})) continue;
    // The values are taken before drp is changed, so the copy keeps the old drp and only the
    // source shows "4".
    std::vector<kit::value> wiersz;
    for (int f = 0; f < trap.field_count(); ++f) wiersz.push_back(trap.get(f));
    trap.edit();
    trap.set("drp", std::string("4"));
    trap.post();
    trap.append();
    for (int f = 0; f < trap.field_count(); ++f)
      if (trap.field(f).type != kit::mem::ftype::autoinc) trap.set(f, wiersz[static_cast<size_t>(f)]);
    trap.set("idd", trap.as_text("idd") + "P");
    trap.set("sort2", int64_t{0});
    // The negated id ties the copy to its source: row 7 with idd "12" gets a copy with id -7 and
    // idd "12P".
    trap.set("id", -id);
    trap.post();
  }
  return zrodla;
}

}  // namespace dira
