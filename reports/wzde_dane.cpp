/*
 * Builds the two in-memory tables of a change list and fills them from the parcels' object rows.
 * dodaj_zmiane drives it: it appends the header to `trap`, reads the parcels of both states one by
 * one and hands them to wypelnij_wykaz, which writes the lines to `trap2`. Lines belong to a
 * header only through the shared "id" value, and the current row of `trap` tells which list is
 * being filled. utworz_tabele_wykazu has to run before the first list, because it defines the
 * columns the others write to.
 */
#include "reports/wzde_dane.h"

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "model/uzytki.h"

namespace dira {

namespace {

using kit::mem::field_def;
using kit::mem::ftype;

field_def txt(const char* n, int size) { return {n, ftype::text, size}; }
field_def memo(const char* n) { return {n, ftype::memo, 0}; }
field_def num(const char* n) { return {n, ftype::int32, 0}; }
field_def num64(const char* n) { return {n, ftype::int64, 0}; }
field_def flt(const char* n) { return {n, ftype::float64, 0}; }

/// The integers of a comma list in order; blank and non-numeric tokens are passed over.
std::vector<int64_t> ids_listy(std::string_view lista) {
  std::vector<int64_t> ids;
  // wytnij_token shortens the string it reads from, so the walk uses a copy and ends when nothing
  // is left. "12, x,15," gives 12 and 15, and an empty list gives no ids.
  std::string reszta(lista);
  while (!reszta.empty()) {
    const std::string t = obetnij_spacje(wytnij_token(reszta, ','));
    if (txt_jest_int(t)) ids.push_back(txt_int(t));
  }
  return ids;
}

/// A state's precision code stays "1" once a parcel had it, else follows the last parcel.
struct kod_stanu {
  std::string drp;
  void dodaj(const dzialka_wykazu& d) {
    // Codes "2", "1", "2" in turn end as "1", while "1" never seen leaves the code of the last
    // parcel, even an empty one. The result formats the sums of one side.
    if (drp != "1") drp = d.drp;
  }
};

/// One class row of the new state; idd and area only on a parcel's first class.
struct wpis_nowy {
  // An empty pew marks a row that continues the parcel above it, so its area is not added again.
  // The unit is filled on every row.
  std::string idd, pew, uom, ofu, ozu, ozk, kl_pew;
};

/// A stored register area in hectares, by its own unit.
double w_hektarach(std::string_view pew, std::string_view uom) {
  // 250 a gives 2.5 and 12500 m2 gives 1.25. A unit other than these two, an empty one included,
  // leaves the number as it is, taken as hectares.
  const double v = txt_float(pew);
  if (uom == "a") return v / 100;
  if (uom == "m2") return v / 10000;
  return v;
}

}  // namespace

// Returned by value so that a caller can append columns of its own before defining the table, as
// utworz_tabele_wykazu does.
std::vector<field_def> pola_trap_wzde() {
  return {num64("id"),       txt("gml_id", 250),   memo("links"),         txt("idd", 250),   txt("ekw", 250),
          txt("dok_wl", 250), txt("nkw", 250),     txt("pew", 250),       txt("drp", 250),   txt("uom", 250),
          txt("adr_dz", 250), txt("kw", 70),       txt("jr", 40),         txt("jrsort", 70), txt("jrg2", 100),
          txt("obreb", 40),   txt("pow_ew", 20),   txt("nr_dz", 20),      num("jest"),       txt("pow_ew_m2", 20),
          flt("pow_zred_m2"), flt("pow_mat"),      flt("dp"),             flt("xx"),         flt("yy"),
          num("corobic"),     num("sort2"),        num64("id_arch"),      txt("idd_arch", 50), txt("pew_arch", 20),
          txt("drp_arch", 2), txt("uom_arch", 5),  txt("kom_kw", 90)};
}

// The filter stays on after the call, so later walks of `trap2` see this list alone until
// bez_filtra_list is called.
void filtruj_liste(kit::mem::table& trap2, int64_t id) {
  trap2.set_filter("id=" + std::to_string(id));
  trap2.set_filtered(true);
  trap2.first();
}

void bez_filtra_list(kit::mem::table& trap2) {
  trap2.set_filtered(false);
  trap2.set_filter("");
}

// The table may still carry the filter, index and columns of an earlier run, so these are dropped
// before the new definition is given. Rows already in it are lost.
void definiuj_trap2_wzde(kit::mem::table& t) {
  t.set_filtered(false);
  t.set_filter("");
  t.close();
  t.set_index_name("");
  t.set_index_fields("");
  t.clear_definitions();
  t.define({{"i", ftype::autoinc, 0}, num64("id"),       num64("id_obj"),        num("sort"),
            txt("lp", 10),              txt("obreb", 50),  txt("kw", 150),         txt("kw_all", 150),
            txt("jr", 50),              txt("jrg2", 250),  txt("idd", 50),         txt("idd_all", 50),
            txt("idd2", 50),            txt("pew", 50),    txt("suma_pew", 50),    txt("ofu", 10),
            txt("ozu", 10),             txt("ozk", 10),    txt("kl_pew", 50),      txt("suma_kl_pew", 50),
            txt("nr_dz", 50),           txt("pew2", 50),   txt("suma_pew2", 50),   txt("ofu2", 10),
            txt("ozu2", 10),            txt("ozk2", 10),   txt("kl_pew2", 50),     txt("suma_kl_pew2", 50),
            txt("ofu_proj", 10),        memo("wzde_wlasciciel"), memo("wzde_wladajacy"), memo("dz_dot"),
            memo("dz_nowe"),            memo("dz_nowe_pow"), num("corobic"),       txt("idd_arch", 50),
            num("bylo_odjecie_uz")},
           {{"id", "id"}, {"sort", "sort"}});
  t.create();
}

void utworz_tabele_wykazu(kit::mem::table& trap, kit::mem::table& trap2) {
  trap.set_filtered(false);
  trap.set_filter("");
  trap.close();
  trap.set_index_name("");
  trap.set_index_fields("");
  trap.clear_definitions();
  // The three extra columns carry what sortowanie_wzde and the list kinds need: the sort text, the
  // group number and the printed kind of change.
  auto pola = pola_trap_wzde();
  pola.push_back(txt("idd_sort", 50));
  pola.push_back(num("id_grupy"));
  pola.push_back(txt("typ_zmiany", 90));
  trap.define(std::move(pola));
  trap.create();
  definiuj_trap2_wzde(trap2);
}

std::string idd_obiektu(const kontekst& k, int64_t id) {
  if (!k.Database) return {};
  // Just two columns are fetched, as the identifier is read from the attributes alone. Without a
  // project database the result is "" as well.
  const auto r = k.Database->retrieve("Obj", "(id=?)", {kit::value(id)}, "id,attr");
  if (!r) return {};
  const auto attr = kol_json(*r, "Attr");
  return kodek(k).txt(wsk(attr), czlon_rej::id_dzialki);
}

std::optional<dzialka_wykazu> czytaj_dzialke_wykazu(const kontekst& k, int64_t id, const opcje_wykazu& o) {
  if (!k.Database) return std::nullopt;
  const auto r = k.Database->retrieve("Obj", id);
  if (!r) return std::nullopt;
  const auto attr = kol_json(*r, "Attr");
  const auto* a = wsk(attr);
  // The area under the project schema's own names: the codec reads a 2015 parcel's as well.
  const auto dz = czytaj_rekord<dzialka_rek>(kodek(k), *r);
  dzialka_wykazu d;
  d.idd = dz.idd;
  d.pew = dz.pole;
  d.drp = dz.dokladnosc;
  d.uom = dz.pole_uom;
  d.kw = kw_txt(a);
  // The ownership documents are tried only when the KW text came out empty, so a parcel that has a
  // number never shows them.
  if (d.kw.empty() && o.kw_dok_wl) d.kw = kw_txt_opc(a, {true, true, uklad_kw::sredniki});
  // A parcel may name several registration units; the first one alone is shown, and with none jr
  // stays empty.
  if (!dz.jrg.empty()) d.jr = jrg_nr(k, dz.jrg.front());
  d.obreb = obr_nazwa(d.idd, k.Database);
  kit::mem::table t_kl;
  // dz_klu supplies the land-use rows, and their order is kept in klasy. Each class area is turned
  // into text here with its own precision and unit, so later steps add up printed values.
  dz_klu(k, static_cast<int>(id), t_kl);
  for (t_kl.first(); !t_kl.eof(); t_kl.next())
    d.klasy.push_back({t_kl.as_text("OFU"), t_kl.as_text("OZU"), t_kl.as_text("OZK"),
                       pow_txt(k, t_kl.as_text("PEW_STR"), t_kl.as_text("DZP"), t_kl.as_text("UOM"), true)});
  return d;
}

// `trap` must stand on the header of the list, already posted. The old side is written first and
// leaves a bookmark for each row; the new side then goes back over those rows by position. Two old
// and three new classes therefore make three rows, the third with an empty old side.
void wypelnij_wykaz(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                    const std::vector<dzialka_wykazu>& dot, const std::vector<dzialka_wykazu>& nowe,
                    const opcje_wykazu& o) {
  const int64_t id = trap.as_int("id");
  const kit::mem::bookmark naglowek = trap.get_bookmark();
  kod_stanu kod_dot, kod_nowy;
  double suma_pew = 0, suma_kl = 0, suma_pew2 = 0, suma_kl2 = 0;
  // The rows of this list, in order: the new state is set beside them by position.
  std::vector<kit::mem::bookmark> wiersze;
  std::string ostatni_idd;

  for (const auto& d : dot) {
    // The precision code counts even for a parcel without classes, although such a parcel gets no
    // row and its area does not enter the sum.
    kod_dot.dodaj(d);
    for (size_t i = 0; i < d.klasy.size(); ++i) {
      const auto& kl = d.klasy[i];
      trap2.append();
      trap2.set("id", id);
      trap2.set("bylo_odjecie_uz", 0);
      // Parcel data goes on the first class row only, so a parcel with three classes shows its
      // area once and adds it once to the sum.
      if (i == 0) {
        trap2.set("obreb", d.obreb);
        trap2.set("kw", d.kw);
        trap2.set("jr", d.jr);
        trap2.set("idd", d.idd);
        trap2.set("pew", d.pew);
        suma_pew += w_hektarach(d.pew, d.uom);
        // Each old parcel with a class overwrites the header's kw, so the header ends with that of
        // the last one.
        if (trap.go_to(naglowek)) {
          trap.edit();
          trap.set("kw", d.kw);
          trap.post();
        }
      }
      // Unlike kw and idd, these two are repeated on every class row, so a continuation row still
      // tells its parcel.
      trap2.set("kw_all", d.kw);
      trap2.set("idd_all", d.idd);
      trap2.set("ofu", kl.ofu);
      trap2.set("ozu", kl.ozu);
      trap2.set("ozk", kl.ozk);
      trap2.set("kl_pew", kl.pew);
      suma_kl += txt_float(kl.pew);
      trap2.post();
      wiersze.push_back(trap2.get_bookmark());
      ostatni_idd = d.idd;
    }
  }

  std::vector<wpis_nowy> wpisy;
  for (const auto& d : nowe) {
    kod_nowy.dodaj(d);
    for (size_t i = 0; i < d.klasy.size(); ++i) {
      const auto& kl = d.klasy[i];
      wpisy.push_back({i == 0 ? d.idd : std::string(), i == 0 ? d.pew : std::string(), d.uom, kl.ofu, kl.ozu, kl.ozk, kl.pew});
    }
  }
  // Writes into the row that is open at the moment, so the caller must have called edit or append
  // before and must post after. It also adds to the two sums of the new side.
  const auto strona_nowa = [&](const wpis_nowy& w) {
    trap2.set("idd2", w.idd);
    // An empty identifier is passed through as it is, so continuation rows are not cut into parts.
    trap2.set("nr_dz", o.idd2 || w.idd.empty() ? w.idd : id_dz_czesc(w.idd, czesc_id::numer, k.ar_map));
    trap2.set("pew2", w.pew);
    if (!w.pew.empty()) suma_pew2 += w_hektarach(w.pew, w.uom);
    trap2.set("ofu2", w.ofu);
    trap2.set("ozu2", w.ozu);
    trap2.set("ozk2", w.ozk);
    trap2.set("kl_pew2", w.kl_pew);
    if (!w.kl_pew.empty()) suma_kl2 += txt_float(w.kl_pew);
  };
  for (size_t i = 0; i < wpisy.size(); ++i) {
    if (i < wiersze.size()) {
      if (!trap2.go_to(wiersze[i])) continue;
      trap2.edit();
    } else {
      trap2.append();
      // A surplus row has no old class of its own and takes the identifier of the last old parcel
      // written, or "" when the old side has no rows.
      trap2.set("idd_all", ostatni_idd);
      trap2.set("id", id);
    }
    strona_nowa(wpisy[i]);
    trap2.post();
    // Surplus rows are remembered too, so the last bookmark is the list's last line, where the
    // sums go.
    if (i >= wiersze.size()) wiersze.push_back(trap2.get_bookmark());
  }

  // With no rows there is no line to hold the sums. Four decimals of a hectare keep the sums to
  // one square metre, 0.0001 ha.
  if (trap.go_to(naglowek) && !wiersze.empty() && trap2.go_to(wiersze.back())) {
    // The register areas are summed in hectares, each by its own unit. The class texts are
    // printed values: hectares, or square metres when the user asks for them, whatever unit
    // the parcels' areas are stored in.
    const std::string jedn_kl = k.opcje_usera.metry ? "m2" : "ha";
    trap2.edit();
    trap2.set("suma_pew", pow_txt(k, liczba_txt(suma_pew, 4), kod_dot.drp, "ha", true));
    trap2.set("suma_kl_pew", pow_txt(k, liczba_txt(suma_kl, 4), kod_dot.drp, jedn_kl, true));
    trap2.set("suma_pew2", pow_txt(k, liczba_txt(suma_pew2, 4), kod_nowy.drp, "ha", true));
    trap2.set("suma_kl_pew2", pow_txt(k, liczba_txt(suma_kl2, 4), kod_nowy.drp, jedn_kl, true));
    trap2.post();
  }
  // The caller finds `trap` on the header again, as it was on entry.
  trap.go_to(naglowek);
}

void dodaj_zmiane(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2, const opcje_wykazu& o,
                  std::string_view ids_dot, std::string_view ids_nowe, bool przejsciowy, int grupa,
                  std::string_view typ_zmiany) {
  const auto dot_ids = ids_listy(ids_dot);
  const auto nowe_ids = ids_listy(ids_nowe);
  // A list without old parcels gets the id 0, in the header and in its lines.
  const int64_t pierwszy = dot_ids.empty() ? 0 : dot_ids.front();
  const std::string idd = idd_obiektu(k, pierwszy);
  trap.append();
  trap.set("id", pierwszy);
  trap.set("idd", idd);
  trap.set("id_grupy", grupa);
  trap.set("typ_zmiany", std::string(typ_zmiany));
  // As text "#A" comes before "#B", which puts transitional lists ahead of the others.
  // sortowanie_wzde later keeps these two characters and rewrites the rest.
  trap.set("idd_sort", std::string(przejsciowy ? "#A" : "#B") + idd);
  // The header is posted first because wypelnij_wykaz takes its id and bookmark from the current
  // row.
  trap.post();

  std::vector<dzialka_wykazu> dot, nowe;
  for (const auto id : dot_ids)
    if (auto d = czytaj_dzialke_wykazu(k, id, o)) dot.push_back(std::move(*d));
  for (const auto id : nowe_ids)
    if (auto d = czytaj_dzialke_wykazu(k, id, o)) nowe.push_back(std::move(*d));
  wypelnij_wykaz(k, trap, trap2, dot, nowe, o);
}

}  // namespace dira
