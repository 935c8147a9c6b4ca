/*
 * Gathers the rows of the point reports and answers the variables their templates ask for. The
 * points are loaded into `trap`, those of unwanted categories are dropped, and each remaining row
 * is given the previous state that a search of the archive and the register finds for its number.
 * A last pass blanks the side that a deleted or a new point does not have, so it has to follow the
 * search. The precinct identifiers collected on the way are returned to the caller, who hands them
 * back when asking for the variables of the administrative units.
 */
#include "points/punkty_raporty.h"

#include <algorithm>
#include <cmath>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/magazyn_opcji.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/opcje_wpisy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "points/punkty_import.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

constexpr double do_poprzedniego = 10;  // m: a previous state farther away is another point

// Only an array of three elements with 0 in the middle counts as a point; the coordinate is its
// last element.
std::optional<std::pair<double, double>> pozycja(const kit::db::record& r) {
  const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
  if (x.size() < 3 || y.size() < 3 || x[1] != 0) return std::nullopt;
  return std::pair{x[2], y[2]};
}

std::string numer_czesc(std::string_view id) { return id_dz_czesc(id, czesc_id::numer, false); }

/// A descriptive option of the project by its name.
std::string opcja(const kontekst& k, std::string_view nazwa) {
  return k.opcje ? std::string(k.opcje->czytaj(opc::informacja_projektu, nazwa)) : std::string();
}

}  // namespace

std::vector<std::string> kategorie_punktow(kit::db::store& db) {
  std::vector<std::string> out;
  // A missing KAT and an empty one fall into one group, "". A failed query gives an empty list.
  const auto t = db.execute_list("select ifnull(jsonget(attr,'KAT'),'') kat from obj where (typ=?) group by kat",
                                 {std::string(warstwa_punktow)});
  if (t)
    for (const auto& w : t->rows) out.push_back(var_txt(w[0]));
  return out;
}

std::optional<punkt_poprzedni> poprzedni_punkt(kit::db::store& db, const kodek_obj& schemat, std::string_view nr,
                                               double x, double y) {
  if (nr.empty()) return std::nullopt;
  const std::string id = schemat.sql(czlon_rej::id_punktu);
  // The leading dot keeps the match to a whole part. For "1128" the ending is ".1128", 5 long; in
  // an identifier of 20 characters the comparison starts at 20-5+1 = 16, where the last dot
  // stands. The length test is strict, so something must precede the dot.
  const std::string konc = "." + std::string(nr);
  const kit::value typ = std::string(klasa_pkt_gr), numer = std::string(nr), koncowka = konc,
                   dl = static_cast<int64_t>(konc.size());
  // The identifier's last dotted part is the number: compared as text, no pattern of it.
  const std::string na_koncu = "(length(" + id + ")>?) and (substr(" + id + ",length(" + id + ")-?+1)=?)";
  struct regula {
    const char* tabela;
    std::string warunek;
    kit::db::params p;
    bool najblizszy;
  };
  const regula reguly[] = {
      {"ArchObj", "(typ=?) and (" + id + "=?) and (zgml=0) order by id", {typ, numer}, false},
      {"ArchObj", "(typ=?) and " + na_koncu + " and (zgml=0) order by id", {typ, dl, dl, koncowka}, true},
      {"Obj", "(typ=?) and (" + id + "=?) order by id", {typ, numer}, false},
      {"Obj", "(typ=?) and " + na_koncu + " order by id", {typ, dl, dl, koncowka}, true},
  };
  // The first rule that yields a record with a position decides, and the later ones are not run.
  // Records without a point position are skipped, so a rule that finds nothing else counts as
  // having found nothing.
  for (const auto& r : reguly) {
    std::optional<punkt_poprzedni> best;
    auto kursor = db.fill_prepare(r.tabela, r.warunek, r.p, "id,x,y,xp,yp,attr,links");
    kit::db::record w;
    while (kursor.fill_one(w)) {
      const auto p = pozycja(w);
      if (!p) continue;
      const double d = odl_xyz(p->first, p->second, x, y, 0, 0, true);
      // Rules of one number: the last read wins; of an ending: the nearest.
      if (!r.najblizszy || !best || d < best->odl) best = punkt_poprzedni{w, d, p->first, p->second};
    }
    if (!best) continue;
    // Only the reported position moves to the previous geometry; `odl` remains the distance to the
    // record's own X and Y. A value of 1e20 marks a missing coordinate and leaves the own one in
    // place.
    const auto xp = tablica_obj(best->r, "Xp"), yp = tablica_obj(best->r, "Yp");
    if (xp.size() >= 3 && yp.size() >= 3) {
      if (xp[2] < 1e20) best->x = xp[2];
      if (yp[2] < 1e20) best->y = yp[2];
    }
    return best;
  }
  return std::nullopt;
}

dane_raportu_pkt zbierz_dane_raportu(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                                     const opcje_raportu_pkt& o, const std::vector<int64_t>* zaznaczone) {
  dane_raportu_pkt d;
  auto& db = *k.Database;
  // Without `wszystkie` a null `zaznaczone` also loads every point. A given selection is marked in
  // the database by the load.
  zaladuj_punkty(db, trap, tabela_porownania, o.wszystkie ? nullptr : zaznaczone, k.lokalnie);
  trap.disable_indexes();
  // The bars are taken out so that the text can be compared with `kategorie_pkt` and the ticked
  // names.
  const auto kat_wiersza = [&trap] {
    std::string kat = trap.as_text("kat");
    std::erase(kat, '|');
    return kat;
  };
  if (o.kategorie) {
    // No next() after a removal: remove() is relied on to leave the table on the following row,
    // which would otherwise go untested. A failed removal ends the loop.
    for (bool ok = trap.first(); ok && !trap.eof();) {
      const std::string kat = kat_wiersza();
      if (!o.kategorie->contains(kat.empty() ? std::string(kategoria_pusta) : kat)) ok = trap.remove() && !trap.eof();
      else ok = trap.next();
    }
  }
  std::vector<std::string> kategorie;
  const auto& kod = kodek(k);
  for (bool ok = trap.first(); ok && !trap.eof(); ok = trap.next()) {
    trap.edit();
    const std::string nr = trap.as_text("nr"), kat = kat_wiersza();
    trap.set("nr_nowy", numer_czesc(nr));
    if (std::find(kategorie.begin(), kategorie.end(), kat) == kategorie.end()) kategorie.push_back(kat);
    std::string operat = trap.as_text("operat");
    // The longer separator goes first, or the space after a comma would begin the next line: "P.1,
    // P.2,P.3" becomes three lines, each starting with "P".
    for (const auto* s : {", ", ","})
      for (size_t p = 0; (p = operat.find(s, p)) != std::string::npos;) operat.replace(p, std::string_view(s).size(), "\r\n");
    trap.set("operat", operat);
    const double x = trap.is_null("x") ? 0 : trap.as_float("x"), y = trap.is_null("y") ? 0 : trap.as_float("y");
    // Three outcomes: a record nearer than `do_poprzedniego` fills the previous state; one at that
    // distance or farther leaves those fields as loaded; no record at all makes the point its own
    // previous state.
    const auto pop = poprzedni_punkt(db, kod, nr, x, y);
    if (pop && pop->odl < do_poprzedniego) {
      const auto a = kol_json(pop->r, "Attr");
      const std::string id = kod.txt(wsk(a), czlon_rej::id_punktu);
      // In "D.143204_2.0033.1128" the character at index 15 is the dot before the number, and the
      // 13 characters from index 2 are the precinct "143204_2.0033". Identifiers of another shape
      // add nothing, and a precinct is listed once.
      if (id.size() > 16 && id[15] == '.') {
        const std::string obreb = id.substr(2, 13) + ";";
        if (d.rap_teryt.find(obreb) == std::string::npos) d.rap_teryt += obreb;
      }
      const auto operaty = [&] { return kod.operat_punktu(get_kerg(k, pop->r, false, true), wsk(a)); };
      if (kat != kategorie_pkt[2]) {
        trap.set("id_dot", id);
        trap.set("nr_dot", numer_czesc(id));
        if (pop->x && pop->y) {
          trap.set("x_dot", *pop->x);
          trap.set("y_dot", *pop->y);
          if (!trap.is_null("x") && !trap.is_null("y")) {
            trap.set("dl", odl_xyz(*pop->x, *pop->y, x, y, 0, 0, true));
            trap.set("dx", x - *pop->x);
            trap.set("dy", y - *pop->y);
          }
        }
        trap.set("zrd_dot", kod.txt(wsk(a), czlon_rej::zrodlo_danych));
        trap.set("bpp_dot", kod.txt(wsk(a), czlon_rej::blad_polozenia));
        trap.set("rzg_dot", kod.txt(wsk(a), czlon_rej::rzad_granicy));
        trap.set("spd_dot", pkt_spd_wl(k, wsk(a)));
        trap.set("isd_dot", pkt_isd_wl(k, wsk(a)));
        trap.set("stb_dot", pkt_stb_wl(k, wsk(a)));
        trap.set("ozr_dot", pkt_ozr_wl(k, wsk(a)));
        trap.set("operat_dot", operaty());
      }
      if (kat == kategorie_pkt[0] && trap.as_text("operat").empty()) trap.set("operat", operaty());
    } else if (!pop) {
      // The point stands for its own previous state.
      trap.set("id_dot", nr);
      trap.set("nr_dot", numer_czesc(nr));
      for (const char* c : {"spd", "isd", "stb", "ozr"}) trap.set(std::string(c) + "_dot", trap.as_text(c));
      if (!trap.is_null("x")) trap.set("x_dot", x);
      if (!trap.is_null("y")) trap.set("y_dot", y);
    }
    if (o.id_dot && o.ui == "1" && kat == kategorie_pkt[2]) trap.set("id_dot", nr);
    trap.post();
  }
  // A deleted point loses its current values and a new one its previous values, including the
  // copies of its own data made above when no record was found. Numbers become null and texts
  // empty.
  if (o.uzywa_dot)
    for (bool ok = trap.first(); ok && !trap.eof(); ok = trap.next()) {
      const std::string kat = kat_wiersza();
      const bool usuniety = kat == kategorie_pkt[3], nowy = kat == kategorie_pkt[2];
      if (!usuniety && !nowy) continue;
      trap.edit();
      for (const char* c : {"dx", "dy", "dl"}) trap.set(c, kit::value{});
      if (usuniety) {
        for (const char* c : {"x", "y"}) trap.set(c, kit::value{});
        for (const char* c : {"isd", "spd", "stb", "operat", "ozr"}) trap.set(c, std::string());
      } else {
        for (const char* c : {"x_dot", "y_dot"}) trap.set(c, kit::value{});
        for (const char* c : {"isd_dot", "spd_dot", "stb_dot", "operat_dot", "ozr_dot", "id_dot", "nr_dot"})
          trap.set(c, std::string());
      }
      trap.post();
    }
  trap.enable_indexes();
  trap.update_indexes();
  trap.first();
  if (o.ui == "2") {
    trap2.close();
    trap2.clear_definitions();
    trap2.define({{"id", kit::mem::ftype::autoinc}, {"kat", kit::mem::ftype::text, 100}},
                 {{.name = "", .fields = "id", .unique = true, .primary = true}});
    trap2.create();
    // The list was collected after the category filter, so no group is without rows.
    for (const auto& kat : kategorie) {
      trap2.append();
      trap2.set("kat", kat);
      trap2.post();
    }
    trap2.first();
  }
  return d;
}

std::optional<std::string> zmienna_raportu_pkt(const kontekst& k, const kit::mem::table& trap, int lp,
                                               const std::string& rap_teryt, std::string_view nazwa,
                                               const std::function<std::string(std::string_view nazwa)>& pole_uzytkownika) {
  if (nazwa == "lp") return std::to_string(lp);
  if (nazwa.starts_with("inf_u_")) return pole_uzytkownika ? pole_uzytkownika(nazwa.substr(6, 256)) : std::string();
  const auto wpis = [&k](const wpis_opcji<std::string_view>& w) {
    return k.opcje ? std::string(k.opcje->czytaj(w)) : std::string();
  };
  if (nazwa == "wykonawca") return wpis(opc::wykonawca);
  if (nazwa == "kierownik") return wpis(opc::kierownik);
  if (nazwa == "id_pracy") return wpis(opc::id_pracy);
  // The project option "sporzadzajacy", whatever the variable is called.
  if (nazwa == "sporzadzil") return wpis(opc::sporzadzajacy);
  if (nazwa.starts_with("info_")) return opcja(k, nazwa.substr(5, 100));
  // From "143204_2.0033;143204_2.0034;" the unit is the first 8 characters, "143204_2", and the
  // precinct the first 13. With several precincts only the first is reported.
  const std::string teryt = rap_teryt.empty() ? wpis(opc::teryt) : rap_teryt;
  if (nazwa == "id_jew") return teryt.substr(0, std::min<size_t>(8, teryt.size()));
  if (nazwa == "jew") return teryt_nazwa(teryt.substr(0, std::min<size_t>(8, teryt.size())));
  if (nazwa == "id_obreb") return teryt.substr(0, std::min<size_t>(13, teryt.size()));
  if (nazwa == "obreb") return obr_nazwa(teryt.substr(0, std::min(teryt.find(';'), teryt.size())), k.Database);
  if (nazwa == "status") {
    const std::string kat = trap.as_text("kat");
    if (kat == kategorie_pkt[3]) return std::string("do usunięcia");
    if (kat == kategorie_pkt[2]) return std::string("nowy");
    return std::string();
  }
  if (nazwa == "kod") {
    const std::string kod = trap.as_text("kod");
    return kod == "EGPGS" || kod == "EGPGN" ? std::string("EGPG") : kod;
  }
  // nullopt means an unknown name; a known variable without a value gives "".
  return std::nullopt;
}

}  // namespace dira
