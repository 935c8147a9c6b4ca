/*
 * Moves survey points between their stored objects and the memory table, and converts between a
 * coordinate and the array that stores it. A load rebuilds the table, reads the objects through a
 * cursor and then tries to return to the row that was current. When only chosen points are wanted,
 * they are first marked in the database in a transaction of its own and then selected by the mark,
 * so such a load also writes.
 */
#include "points/punkty_tabela.h"

#include <optional>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/znaczniki.h"

namespace dira {

namespace {

using kit::mem::ftype;

std::optional<double> liczba(const kit::value& v) {
  if (kit::is_null(v)) return std::nullopt;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return std::nullopt;
}

}  // namespace

bool oznacz_punkty(kit::db::store& db, const std::vector<int64_t>& ids, bool lokalnie) {
  // Declared before the transaction, so the guard is released only after the transaction has
  // ended.
  std::optional<kit::db::sync_guard> szybko;
  if (lokalnie) szybko.emplace(db);
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  // The old marks are cleared in the same transaction that sets the new ones. After the first
  // failure nothing more is set and nothing is committed.
  bool ok = tx.active() && wyczysc_znaczniki(db);
  for (const int64_t id : ids)
    if (ok) ok = ustaw_znacznik(db, id, 1);
  return ok && tx.commit();
}

void zaladuj_punkty(kit::db::store& db, kit::mem::table& tt, int typ, const std::vector<int64_t>* zaznaczone,
                    bool lokalnie) {
  // Read before make_tab_pkt rebuilds the table. It stays 0 for a closed or empty table.
  int64_t byl = 0;
  if (tt.active() && tt.record_count() > 0) byl = tt.as_int("id");
  kit::mem::controls_off b(tt);
  make_tab_pkt(tt, typ);
  tt.disable_indexes();
  std::string where = "(typ=?)";
  if (zaznaczone) {
    oznacz_punkty(db, *zaznaczone, lokalnie);
    where += " and " + sql_oznaczone(db);
  }
  auto kursor = db.fill_prepare("Obj", where, {std::string(warstwa_punktow)}, "id,x,y,kod,TagStr,attr,kolor");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto attr = kol_json(r, "Attr");
    const auto* a = wsk(attr);
    tt.append();
    tt.set("id", r.id);
    tt.set("kolor", r["Kolor"]);
    const std::string nr = json_txt(czl::numer, a);
    tt.set("nr", nr);
    tt.set("sort", klucz_sort_pkt(nr));
    if (const auto z = json_float(czl::wysokosc, a)) tt.set("z", *z);
    tt.set("kod", kol_txt(r, "Kod"));
    tt.set("uwagi", kol_txt(r, "TagStr"));
    for (const auto& [pole, czlon] : {std::pair{"data_mod", "Data_mod"},
                                      {"data", "Data"},
                                      {"isd", "ISD"},
                                      {"spd", "SPD"},
                                      {"stb", "STB"},
                                      {"operat", "Operat"},
                                      {"ozr", "OZR"},
                                      {"kat", "KAT"},
                                      {"dod", "DOD"}})
      tt.set(pole, json_txt(czlon, a));
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    // Fields not set here stay null, which punkt_z_tabeli turns into an empty optional; a point
    // without geometry is thus told apart from one at 0.
    if (x.size() >= 3) {
      if (const auto v = wsp_punktu(x)) tt.set("x", *v);
      if (const auto v = wsp_punktu(y)) tt.set("y", *v);
    }
    tt.post();
  }
  // The indexes are brought up to date once, after the last row, not at each post.
  tt.update_indexes();
  tt.enable_indexes();
  if (typ == tabela_porownania) tt.set_index_name("sort");
  if (byl > 0) tt.locate("id", {byl});
  if (tt.record_count() > 0 && (tt.eof() || tt.bof()) && byl <= 0) tt.first();
}

punkt_wiersz punkt_z_tabeli(const kit::mem::table& tt) {
  punkt_wiersz w;
  w.id = tt.is_null("id") ? 0 : tt.as_int("id");
  w.nr = tt.as_text("nr");
  w.kod = tt.as_text("kod");
  w.x = liczba(tt.get("x"));
  w.y = liczba(tt.get("y"));
  w.z = liczba(tt.get("z"));
  w.uwagi = tt.as_text("uwagi");
  w.isd = tt.as_text("isd");
  w.spd = tt.as_text("spd");
  w.stb = tt.as_text("stb");
  w.operat = tt.as_text("operat");
  w.ozr = tt.as_text("ozr");
  w.kat = tt.as_text("kat");
  w.dod = tt.as_text("dod");
  w.data = tt.as_text("data");
  w.data_mod = tt.as_text("data_mod");
  if (!tt.is_null("kolor")) w.kolor = tt.as_int("kolor");
  return w;
}

// The 0 in the middle is what the point reports test to accept an array as a point.
std::vector<double> tablica_punktu(double wsp) { return {1e20, 0, wsp}; }

// The limit lies a factor of ten below the 1e20 marker, so a marker that lost some digits is still
// refused. The negated comparison refuses NaN as well.
std::optional<double> wsp_punktu(const std::vector<double>& tablica) {
  if (tablica.size() < 3 || !(tablica[2] < 1e19)) return std::nullopt;
  return tablica[2];
}

std::string wysokosc_txt(double z) {
  std::string t = liczba_txt(z, 3);
  if (const auto p = t.find('.'); p != std::string::npos) t[p] = ',';
  return t;
}

}  // namespace dira
