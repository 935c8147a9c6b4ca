/*
 * Compares the boundary points of two project states and writes each pair as one row, the old
 * values in columns ending in "_dot" beside the new ones. raport_zmian_pkt has the objects paired
 * by paruj_stany, which calls back with an old id, a new id or both; wypelnij_stan_pkt then fills
 * one side of the row at a time. The old side must be filled first, because the new side computes
 * the shift from it.
 */
#include "reports/zmiany_punktow.h"

#include <cmath>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/tabela_punktow.h"
#include "reports/stany_zmian.h"

namespace dira {

namespace {

constexpr const char* klasa = "EGB_PunktGraniczny";

/// The coordinate a point's array holds: its element 2.
std::optional<double> wsp(const std::vector<double>& t) {
  return t.size() >= 3 ? std::optional(t[2]) : std::nullopt;
}

void wypelnij_stan_pkt(const kontekst& k, bool nowy, const kit::db::record& o, kit::mem::table& t) {
  const std::string s = nowy ? "" : "_dot";
  const kodek_obj& kod = kodek(k);
  const auto attr = kol_json(o, "Attr");
  const auto* a = wsk(attr);
  const std::string nr = kod.txt(a, czlon_rej::id_punktu);
  t.set("nr" + s, nr);
  // Only a dot in second place marks a prefix to cut: "5.123" gives "123", while "12.3" stays
  // whole. This column and "sort" have no old twin, so the new state's value replaces the old one.
  t.set("idd", nr.size() > 1 && nr[1] == '.' ? nr.substr(nr.find('.') + 1) : nr);
  if (!nr.empty()) t.set("sort", klucz_sort_idd(nr));
  t.set("isd" + s, pkt_isd(k, a));
  t.set("spd" + s, pkt_spd(k, a));
  t.set("stb" + s, pkt_stb(k, a));
  t.set("ozr" + s, pkt_ozr(k, a));
  const auto x = wsp(tablica_obj(o, "X")), y = wsp(tablica_obj(o, "Y"));
  if (x && y) {
    t.set("x" + s, *x);
    t.set("y" + s, *y);
    // The shift needs both positions; a point without old coordinates keeps dl, dx and dy unset.
    if (nowy && !t.is_null("x_dot") && !t.is_null("y_dot")) {
      const double xd = t.as_float("x_dot"), yd = t.as_float("y_dot");
      t.set("dl", odl_xyz(xd, yd, *x, *y, 0, 0, true));
      t.set("dx", *x - xd);
      t.set("dy", *y - yd);
    }
  }
  t.set("operat" + s, operaty_txt(k, o, false));
}

// Each axis is tested alone and strictly: 0.004 m on both axes is no change, 0.006 m on one is.
bool zmieniony_pkt(const kit::mem::table& t) {
  if (t.as_text("nr") != t.as_text("nr_dot")) return true;
  // A missing coordinate counts as 0.
  if (std::abs(t.as_float("x") - t.as_float("x_dot")) > tolerancja_przesuniecia ||
      std::abs(t.as_float("y") - t.as_float("y_dot")) > tolerancja_przesuniecia)
    return true;
  for (const char* k : {"isd", "spd", "stb", "ozr", "operat"})
    if (t.as_text(k) != t.as_text(std::string(k) + "_dot")) return true;
  return false;
}

}  // namespace

bool raport_zmian_pkt(const kontekst& k, kit::db::store& stary_db, kit::db::store& nowy_db, bool tylko_zmiany,
                      kit::mem::table& trap) {
  make_tab_pkt(trap, tabela_porownania);
  // Each state's codes (its survey points) and documents are its own project's.
  kontekst ks = k, kn = k;
  ks.Database = &stary_db;
  kn.Database = &nowy_db;

  auto dodaj_wiersz = [&](std::optional<int64_t> id_stary, std::optional<int64_t> id_nowy) {
    trap.append();
    if (id_stary)
      if (auto s = stary_db.retrieve("Obj", *id_stary)) wypelnij_stan_pkt(ks, false, *s, trap);
    if (id_nowy)
      if (auto n = nowy_db.retrieve("Obj", *id_nowy)) wypelnij_stan_pkt(kn, true, *n, trap);
    // The row is judged only once both sides are filled, and an unchanged one is dropped before it
    // is posted.
    if (!tylko_zmiany || zmieniony_pkt(trap)) trap.post();
    else trap.cancel();
  };

  trap.disable_indexes();
  if (!paruj_stany(stary_db, nowy_db, klasa, !tylko_zmiany, nullptr, dodaj_wiersz)) {
    trap.enable_indexes();
    return false;
  }
  // Rows were added with the indexes off, so these are brought up to date before "sort" is chosen
  // as the order.
  trap.update_indexes();
  trap.enable_indexes();
  trap.set_index_name("sort");
  trap.first();
  return true;
}

}  // namespace dira
