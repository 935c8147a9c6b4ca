/*
 * Makes one trap row per KW number found in the project, then sets the parcels each KW lists
 * against the register parcels that carry its number. badanie_kw has to finish trap first, since
 * porownanie reads those rows back and writes trap2 from them; the scope filters then cut down
 * what is there. The two tables are tied by trap2.idr, which holds the id of the trap row. Memo
 * columns such as nr_dz, idd and pow_ew are parallel lists, one line per parcel, and are taken
 * apart in step.
 */
#include "reports/protokol_kw.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/udzialy.h"
#include "reports/dane_raportu.h"
#include "reports/strony_kw.h"

namespace dira {

namespace {

using kit::mem::ftype;

/// A register parcel as the comparison uses it.
struct dzialka_rej {
  // The object's id: it goes to trap2 as idob and is compared with the ids chosen on the parcel
  // list.
  int64_t id = 0;
  // idd is the full identifier, pew the area text as stored in the attributes, jrg the first
  // linked registration unit, empty when the parcel has none.
  std::string idd, pew, jrg;
  std::vector<std::string> kw;  ///< its electronic and older numbers
};

// Reads the parcels in one query so that matching against many KWs runs in memory. Each call reads
// the project again.
std::vector<dzialka_rej> dzialki_projektu(const kontekst& k) {
  std::vector<dzialka_rej> w;
  for (const auto& r : obj_lista(k.Database, "typ=?", {std::string("EGB_DzialkaEwidencyjna")}, "id,attr,links")) {
    const auto attr = kol_json(r, "Attr");
    dzialka_rej d;
    d.id = r.id;
    d.idd = json_txt(kodek(k).nazwa(czlon_rej::id_dzialki), wsk(attr));
    d.pew = json_txt(kodek(k).nazwa(czlon_rej::pole_ewidencyjne), wsk(attr));
    d.kw = kw_numery(wsk(attr)).wszystkie();
    // Links may be absent, not an object or without the member; jrg then stays empty and osoby
    // returns no persons for the parcel. Of several targets the first is taken.
    if (auto l = kol_json(r, "Links"); l && l->root().type() == kit::json::kind::object)
      if (const auto jrg = l->root().find(kodek(k).nazwa(czlon_rej::jrg_dzialki));
          jrg && jrg->type() == kit::json::kind::array && jrg->size() > 0)
        d.jrg = kit::json::text_of(jrg->at(0));
    w.push_back(std::move(d));
  }
  return w;
}

/// The next line of a list (cut at its line break).
std::string nastepny(std::string& lista) {
  // Without a break p is npos, so substr takes the whole text and the list becomes empty.
  // "12\r\n13" gives "12" and leaves "13"; the next call gives "13" and leaves "". An empty list
  // gives "", so a list shorter than its neighbours yields blanks.
  const auto p = lista.find("\r\n");
  std::string w = lista.substr(0, p);
  lista = p == std::string::npos ? std::string() : lista.substr(p + 2);
  return w;
}

std::string osoby(const kontekst& k, stan_raportu& s, const std::string& jrg, bool wlasciciele) {
  if (jrg.empty()) return {};
  kit::mem::table& t = wlasciciele ? s.t_wl : s.t_wd;
  opcje_udzialow o;
  o.wlasciciele = wlasciciele;
  o.z_adresami = true;
  jr_wl_wd(k, jrg, o, t);
  std::string w;
  for (bool b = t.first(); b; b = t.next()) w += (w.empty() ? "" : "\r\n") + t.as_text("ud") + " " + t.as_text("nazwa");
  return w;
}

// Writes into the trap2 row being appended: the caller must have called append and must still call
// post.
void dane_rejestru(const kontekst& k, stan_raportu& s, const dzialka_rej& d) {
  s.trap2.set("jr", id_dz_czesc(jrg_nr(k, d.jrg), czesc_id::numer, false));
  s.trap2.set("nr_dz_egib", id_dz_czesc(d.idd, czesc_id::numer, k.ar_map));
  s.trap2.set("pow_ew_egib", d.pew);
  s.trap2.set("wlasc_egib", osoby(k, s, d.jrg, true));
  s.trap2.set("wlad_egib", osoby(k, s, d.jrg, false));
}

// A KW contributes to trap2 in one of two ways: kind 2 gives a single row with no matching, any
// other kind gives a row per parcel it lists and, with egib, a row per register parcel left
// unmatched.
void porownanie(const kontekst& k, stan_raportu& s, const opcje_badania_kw& o) {
  const auto dzialki = dzialki_projektu(k);
  struct wiersz {
    int64_t id;
    std::optional<int64_t> rodzaj;
    std::string kw, nr_dz, idd, pow_ew, pol, uz, rodzaj_opis, pow_nier, polozenie, wlasc, podstawa, dzial3;
  };
  // The rows are copied out because nastepny eats the lists while matching; trap must keep the
  // full texts for the report.
  std::vector<wiersz> kw;
  for (bool b = s.trap.first(); b; b = s.trap.next())
    kw.push_back({s.trap.as_int("id"), s.trap.is_null("rodzaj_kw") ? std::nullopt : std::optional(s.trap.as_int("rodzaj_kw")),
                  s.trap.as_text("kw"), s.trap.as_text("nr_dz"), s.trap.as_text("idd"), s.trap.as_text("pow_ew"),
                  s.trap.as_text("polozenie_all"), s.trap.as_text("sposob_korz"), s.trap.as_text("rodzaj"),
                  s.trap.as_text("pow_nier"), s.trap.as_text("polozenie"), s.trap.as_text("wlasc"), s.trap.as_text("podstawa"),
                  s.trap.as_text("dzial3")});
  for (auto& w : kw) {
    // An optional without a value never equals 2, so a KW whose kind is null is handled as one
    // that lists parcels.
    if (w.rodzaj == 2) {
      s.trap2.append();
      s.trap2.set("idr", w.id);
      for (const auto& [kol, v] : {std::pair{"idd", &w.idd}, {"kw", &w.kw}, {"pow_nier", &w.pow_nier}, {"pow_ew", &w.pow_ew},
                                   {"polozenie", &w.polozenie}, {"wlasc", &w.wlasc}, {"podstawa", &w.podstawa},
                                   {"dzial3", &w.dzial3}})
        s.trap2.set(kol, *v);
      s.trap2.post();
      continue;
    }
    // Register parcels that carry this KW number and are still unmatched. The pointers refer into
    // dzialki, which must not change during the loop.
    std::vector<const dzialka_rej*> kandydaci;
    for (const auto& d : dzialki)
      if (std::ranges::count(d.kw, w.kw) > 0) kandydaci.push_back(&d);
    // nr_dz drives the loop, one pass per line. A KW that lists no parcel skips it, and its
    // candidates all remain for the part below.
    while (!w.nr_dz.empty()) {
      const std::string nr = nastepny(w.nr_dz), idd = nastepny(w.idd), pow = nastepny(w.pow_ew), pol = nastepny(w.pol),
                        uz = nastepny(w.uz), rodzaj = nastepny(w.rodzaj_opis);
      s.trap2.append();
      s.trap2.set("idr", w.id);
      s.trap2.set("idd", idd);
      s.trap2.set("nr_dz", nr);
      s.trap2.set("pow_ew", pow);
      s.trap2.set("kw", w.kw);
      s.trap2.set("pow_nier", w.pow_nier);
      s.trap2.set("polozenie1", pol);
      s.trap2.set("sposob_korz1", uz);
      s.trap2.set("rodzaj", rodzaj);
      s.trap2.set("polozenie", pol + "\r\n" + uz);
      // The prefix comes from the KW's identifier and the number from its own column, joined with
      // nothing between, so the prefix has to reach right up to the parcel number for the
      // comparison to succeed.
      const std::string szukany = id_dz_czesc(idd, czesc_id::prefiks, false) + nr;
      const auto it = std::ranges::find_if(kandydaci, [&](const dzialka_rej* d) { return d->idd == szukany; });
      if (it != kandydaci.end()) {
        s.trap2.set("idob", (*it)->id);
        if (o.egib) dane_rejestru(k, s, **it);
        // A matched parcel leaves the candidates, so it is neither matched twice nor listed again
        // as one the KW omits. The erase comes last because it invalidates the iterator used
        // above.
        kandydaci.erase(it);
      }
      s.trap2.post();
    }
    if (!o.egib) continue;
    // The register's parcels carrying the number that the KW does not list.
    for (const auto* d : kandydaci) {
      s.trap2.append();
      s.trap2.set("idr", w.id);
      s.trap2.set("idd", d->idd);
      s.trap2.set("idob", d->id);
      s.trap2.set("kw", w.kw);
      s.trap2.set("pow_nier", w.pow_nier);
      dane_rejestru(k, s, *d);
      s.trap2.post();
    }
  }
}

/// Keeps the trap2 rows whose parcel satisfies the rule; with `kw_bez_wierszy`, the trap rows
/// left without a parcel row go as well.
template <class F>
void zostaw(stan_raportu& s, F&& zostaje, bool kw_bez_wierszy) {
  for (bool b = s.trap2.first(); b;) {
    if (zostaje()) {
      b = s.trap2.next();
    } else {
      // Removal brings the cursor to the following row, so calling next() here would skip one;
      // eof() tells whether a row is left.
      s.trap2.remove();
      b = !s.trap2.eof();
    }
  }
  if (!kw_bez_wierszy) return;
  // Collected after the first pass, so it holds just the KWs that still have a surviving parcel
  // row.
  std::set<int64_t> z_wierszami;
  for (bool b = s.trap2.first(); b; b = s.trap2.next()) z_wierszami.insert(s.trap2.as_int("idr"));
  for (bool b = s.trap.first(); b;) {
    if (z_wierszami.contains(s.trap.as_int("id"))) {
      b = s.trap.next();
    } else {
      s.trap.remove();
      b = !s.trap.eof();
    }
  }
}

}  // namespace

// The old layout is closed and cleared first, so a table used by an earlier report can be laid out
// again. The column names are those that badanie_kw and porownanie pass to set(), so a rename has
// to be made in each place.
void uklad_tabeli_kw(kit::mem::table& t) {
  t.close();
  t.clear_definitions();
  std::vector<kit::mem::field_def> f = {{"id", ftype::autoinc}, {"idr", ftype::int32}, {"idob", ftype::int32},
                                        {"rodzaj_kw", ftype::int32}, {"idd", ftype::memo}, {"kw", ftype::text, 80},
                                        {"jr", ftype::text, 80}, {"jrg2", ftype::text, 100}, {"pow_nier", ftype::text, 80},
                                        {"ulica", ftype::text, 50}, {"nr_bud", ftype::text, 50}, {"nr_lok", ftype::text, 50},
                                        {"przezn_lok", ftype::text, 200}, {"opis_lok", ftype::text, 200},
                                        {"opis_pom_przyn", ftype::text, 200}, {"kondygnacja", ftype::text, 10}};
  for (const char* m : {"nr_dz", "pow_ew", "nr_dz_egib", "pow_ew_egib", "polozenie", "polozenie_all", "nr_kw_dawnej",
                        "sposob_korz", "sposob_korz1", "polozenie1", "rodzaj", "rodzaj1", "wlasc", "wlasc_egib", "wlad_egib",
                        "podstawa", "podstawa1", "podstawa1sp", "podstawa2", "podstawa3", "podstawa4", "podstawa1_pelna",
                        "podstawa1sp_pelna", "podstawa2_pelna", "podstawa3_pelna", "podstawa4_pelna", "dzial3",
                        "dzial3_bez_podstawy", "dzial4", "dzial4_bez_podstawy", "dzial1sp", "dzial4_rodzaj"})
    f.push_back({m, ftype::memo});
  t.define(std::move(f));
  t.create();
}

wynik_badania_kw badanie_kw(const kontekst& k, stan_raportu& s, const opcje_badania_kw& o) {
  wynik_badania_kw wynik;
  s.nazwa_raportu = "Protokół badania KW";
  // Done before the database check, so the report finds three laid out, empty tables even when no
  // project is open.
  for (auto* t : {&s.trap3, &s.trap2, &s.trap}) uklad_tabeli_kw(*t);
  if (!k.Database) return wynik;
  std::vector<std::string> numery;
  // Grouping gives each number once, however many documents of type 3 bear it. If the query fails
  // the list stays empty and the result counts zero registers.
  if (const auto r = k.Database->execute_list("select nazwa from dok where (typ=3) group by nazwa order by nazwa"))
    for (const auto& w : r->rows) numery.push_back(var_txt(w[0]));
  for (const auto& kw : numery) {
    const wiersz_trap_kw w = czytaj_kw(*k.Database, kw, o.dz);
    s.trap.append();
    s.trap.set("kw", w.kw);
    // An unknown kind is left null rather than 0, and porownanie reads it back with is_null.
    if (w.rodzaj_kw) s.trap.set("rodzaj_kw", int64_t{*w.rodzaj_kw});
    const std::pair<const char*, const std::string*> kolumny[] = {
        {"idd", &w.idd}, {"pow_nier", &w.pow_nier}, {"ulica", &w.ulica}, {"nr_bud", &w.nr_bud}, {"nr_lok", &w.nr_lok},
        {"przezn_lok", &w.przezn_lok}, {"opis_lok", &w.opis_lok}, {"opis_pom_przyn", &w.opis_pom_przyn},
        {"kondygnacja", &w.kondygnacja}, {"nr_dz", &w.nr_dz}, {"pow_ew", &w.pow_ew}, {"polozenie", &w.polozenie},
        {"polozenie_all", &w.polozenie_all}, {"nr_kw_dawnej", &w.nr_kw_dawnej}, {"sposob_korz", &w.sposob_korz},
        {"rodzaj", &w.rodzaj}, {"wlasc", &w.wlasc}, {"podstawa", &w.podstawa}, {"podstawa1", &w.podstawa1},
        {"podstawa1sp", &w.podstawa1sp}, {"podstawa2", &w.podstawa2}, {"podstawa3", &w.podstawa3},
        {"podstawa4", &w.podstawa4}, {"podstawa1_pelna", &w.podstawa1_pelna}, {"podstawa1sp_pelna", &w.podstawa1sp_pelna},
        {"podstawa2_pelna", &w.podstawa2_pelna}, {"podstawa3_pelna", &w.podstawa3_pelna},
        {"podstawa4_pelna", &w.podstawa4_pelna}, {"dzial3", &w.dzial3}, {"dzial3_bez_podstawy", &w.dzial3_bez_podstawy},
        {"dzial4", &w.dzial4}, {"dzial4_bez_podstawy", &w.dzial4_bez_podstawy}, {"dzial1sp", &w.dzial1sp},
        {"dzial4_rodzaj", &w.dzial4_rodzaj}};
    for (const auto& [kol, v] : kolumny) s.trap.set(kol, *v);
    s.trap.post();
  }
  wynik.ksiegi = static_cast<int>(numery.size());
  // Without the parcel protocol trap2 stays empty and the scope options below have no effect.
  if (!o.dz) return wynik;
  porownanie(k, s, o);
  if (o.tylko_zaznaczone) {
    // The chosen parcels' identifiers; a row stays when its parcel (by the KW's number or the
    // register's) is one of them.
    std::set<std::string> wybrane;
    // Chosen parcels none of whose KW numbers was read above; they get a trap row of their own
    // after the filtering.
    std::vector<dzialka_rej> bez_kw;
    const std::set<int64_t> ids(o.zaznaczone.begin(), o.zaznaczone.end());
    for (auto& d : dzialki_projektu(k))
      if (ids.contains(d.id)) {
        // The identifier is copied before d may be moved into bez_kw. none_of also holds for an
        // empty list, so a parcel with no KW number at all lands there too and is shown with
        // "brak".
        wybrane.insert(d.idd);
        if (std::ranges::none_of(d.kw, [&](const std::string& n) { return std::ranges::count(numery, n) > 0; }))
          bez_kw.push_back(std::move(d));
      }
    zostaw(s, [&] {
      // A row that comes from the register alone has no nr_dz and can match only by nr_dz_egib.
      // That number is tested for emptiness first, so that a bare prefix is not looked up for it.
      const std::string przed = id_dz_czesc(s.trap2.as_text("idd"), czesc_id::prefiks, false);
      const std::string egib = s.trap2.as_text("nr_dz_egib");
      return wybrane.contains(przed + s.trap2.as_text("nr_dz")) || (!egib.empty() && wybrane.contains(przed + egib));
    }, false);
    // The chosen parcels whose KW was not downloaded.
    for (const auto& d : bez_kw) {
      s.trap.append();
      s.trap.set("idd", d.idd);
      std::string kw;
      for (const auto& n : d.kw) kw += (kw.empty() ? "" : "; ") + n;
      s.trap.set("kw", kw.empty() ? std::string("brak") : kw);
      s.trap.post();
      wynik.bez_strony.push_back(id_dz_czesc(d.idd, czesc_id::numer, k.ar_map) +
                                 (kw.empty() ? std::string(" (bez numeru KW)") : " (KW " + kw + ")"));
    }
  }
  if (!o.idobr.empty()) {
    // Taken before the filter runs. If there were no parcel rows to begin with, trap is left
    // alone; otherwise each KW would count as left without a row and be removed.
    const bool byly = s.trap2.record_count() > 0;
    zostaw(s, [&] { return id_dz_czesc(s.trap2.as_text("idd"), czesc_id::prefiks, false).find(o.idobr) != std::string::npos; },
           byly);
  }
  return wynik;
}

std::string msg_badania_kw(const wynik_badania_kw& w) {
  // Tested first, because with no pages stored the chosen parcels would all be in bez_strony and
  // one general message covers them.
  if (w.ksiegi == 0)
    return "Projekt nie ma zapisanych stron ksiąg wieczystych - protokół nie ma z czym porównać działek. Pobierz "
           "strony KW na zakładce WWW (\"Pobierz PDF\"), a potem utwórz protokół.";
  if (w.bez_strony.empty()) return {};
  std::string lista;
  for (const auto& d : w.bez_strony) lista += (lista.empty() ? "" : ", ") + d;
  return "Projekt nie ma zapisanych stron ksiąg wieczystych zaznaczonych działek: " + lista +
         ". Protokół podaje je bez danych z księgi - pobierz ich strony na zakładce WWW.";
}

}  // namespace dira
