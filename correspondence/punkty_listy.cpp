/*
 * Holds lists of point identifiers in a memory table and keeps each one as JSON in the Opc column
 * of an Opcje row found by its Nazwa. Loading and saving move the whole table at once. The import
 * functions only append rows to a table already laid out, so nowa_lista_punktow or
 * wczytaj_punkty_listy comes first, and nothing reaches the database until zapisz_punkty_listy
 * runs.
 */
#include "correspondence/punkty_listy.h"

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "correspondence/teksty.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

void nowa_lista_punktow(kit::mem::table& tt) { json_do_mem(tt, std::nullopt, pola_punktow_listy); }

void wczytaj_punkty_listy(kit::db::store& db, std::string_view nazwa, kit::mem::table& tt) {
  const auto r = db.retrieve("Opcje", "nazwa=?", {std::string(nazwa)}, "id,nazwa,opc");
  // A missing row and an Opc text that does not parse both end as nullopt, so either way tt is
  // laid out as an empty list.
  auto doc = r ? kit::json::doc::parse(var_txt((*r)["Opc"])) : std::nullopt;
  json_do_mem(tt, doc ? std::optional<kit::json::node>(doc->root()) : std::nullopt, pola_punktow_listy);
}

bool zapisz_punkty_listy(kit::db::store& db, std::string_view nazwa, kit::mem::table& tt) {
  const std::string json = mem_do_json(tt).write();
  if (auto r = db.retrieve("Opcje", "nazwa=?", {std::string(nazwa)}, "id,nazwa,opc")) {
    (*r)["Opc"] = json;
    // Names only opc as the column to write; the row's name stays as it was found.
    return db.update("Opcje", *r, "opc");
  }
  auto n = db.new_record("Opcje");
  n["Nazwa"] = std::string(nazwa);
  n["Opc"] = json;
  return db.add("Opcje", n) > 0;
}

namespace {

// Walks the table from its first row and so moves its cursor; callers run it before append(), not
// between append() and post(). The comparison is exact, including case.
bool jest_na_liscie(kit::mem::table& tt, const std::string& idd) {
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next())
    if (tt.as_text("idd") == idd) return true;
  return false;
}

// A date as the lists hold it: dd-mm-yyyy or yyyy-mm-dd with hyphens, and a real day.
bool data_punktu_ok(const std::string& d) {
  if (d.size() != 10) return false;
  // The size check above makes these fixed positions valid: "2020-05-12" has hyphens at 4 and 7,
  // "12-05-2020" at 2 and 5.
  const bool rok_pierwszy = d[4] == '-' && d[7] == '-';
  const bool dzien_pierwszy = d[2] == '-' && d[5] == '-';
  if (!rok_pierwszy && !dzien_pierwszy) return false;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] != '-' && (d[i] < '0' || d[i] > '9')) return false;
  return data_txt_ok(d);
}

char separator_linii(std::string_view l) {
  // The order of this list decides, not the position in the line: "12 3;7" gives ';' although the
  // blank comes first.
  for (char c : {';', ',', '\t', ' '})
    if (l.find(c) != std::string_view::npos) return c;
  return 0;
}

}  // namespace

int importuj_linie_punktow(kit::mem::table& tt, const std::vector<std::string>& linie) {
  int n = 0;
  char sep = 0;
  for (const auto& linia : linie) {
    std::string l = obetnij_crlf(linia);
    if (obetnij_spacje(l).empty()) continue;
    if (!sep) sep = separator_linii(l);
    std::string idd, d, nr;
    if (sep) {
      // Each call takes the next field off l, so the order matters: "101;12-05-2020;7" gives idd
      // 101, d 12-05-2020 and nr 7.
      idd = obetnij_spacje(wytnij_token(l, sep));
      d = obetnij_spacje(wytnij_token(l, sep));
      nr = obetnij_spacje(wytnij_token(l, sep));
    } else {
      idd = przed_znakiem(obetnij_spacje(l), ' ');
    }
    // Rows posted earlier in this loop are in tt already, so an identifier repeated within the
    // input is passed over too.
    if (idd.empty() || jest_na_liscie(tt, idd)) continue;
    if (!data_punktu_ok(d)) d.clear();
    tt.append();
    tt.set("idd", idd);
    tt.set("d", d);
    tt.set("nr", nr);
    if (tt.post()) ++n;
  }
  return n;
}

int dodaj_identyfikatory_punktow(kit::mem::table& tt, const std::vector<std::string>& identyfikatory) {
  int n = 0;
  for (const auto& i : identyfikatory) {
    const std::string idd = obetnij_spacje(i);
    if (idd.empty() || jest_na_liscie(tt, idd)) continue;
    tt.append();
    tt.set("idd", idd);
    if (tt.post()) ++n;
  }
  return n;
}

std::optional<int> importuj_plik_punktow(kit::mem::table& tt, const std::filesystem::path& plik) {
  const auto linie = linie_pliku_ansi(plik);
  // nullopt means an unreadable file, while 0 means a file that was read but added no rows.
  if (!linie) return std::nullopt;
  return importuj_linie_punktow(tt, *linie);
}

}  // namespace dira
