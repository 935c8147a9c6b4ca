/*
 * Builds the change lists for divided parcels: trap holds a row per old parcel, trap3 the new
 * state, trap2 the lines of the lists and trap4 the notes on equalised areas. wzde_podzial resets
 * these tables, loads a new state from another project or a file if one is given, collects the old
 * parcels of the scope and, for scopes 4 and 5 or chosen contour layers, works out the new state
 * from map shapes. Only then are land uses loaded, areas equalised, lists cut to the wanted range
 * and the repeated texts filled in, since each step reads what the one before left in the tables.
 * Old parcels are tied to their lines by the row id, and a transitional copy carries the negated
 * id of its source. Errors return as texts for the surveyor, while warnings and progress go
 * through the callbacks in przebieg_wzde.
 */
#include "reports/wzde_podzial.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/gis/shape.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/opcje_wpisy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "reports/opcje_wpisy.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_inny_projekt.h"
#include "reports/wzde_przydzial.h"
#include "reports/wzde_stan_nowy.h"
#include "reports/wzde_uzytki.h"
#include "reports/wzde_wybor.h"
#include "reports/wzde_wyrownanie.h"
#include "reports/wzde_zapis.h"
#include "model/archiwum.h"

namespace dira {

namespace {

// Serves both as the object type in database queries and, in scope 5, as the name of the map layer
// taken for the new state.
constexpr const char* typ_dzialki = "EGB_DzialkaEwidencyjna";

// Clears the filter and index of the previous run before the columns are redefined, so that
// neither outlives the table it was set for. The table starts without an index; wzde_podzial sets
// one once the rows are in.
void otworz_trap(kit::mem::table& t) {
  t.set_filtered(false);
  t.set_filter("");
  t.close();
  t.set_index_name("");
  t.set_index_fields("");
  t.clear_definitions();
  auto pola = pola_trap_wzde();
  pola.push_back({"sort", kit::mem::ftype::text, 70});
  t.define(std::move(pola));
  t.create();
}

/// One old parcel into trap, its columns as the lists print them.
void dodaj_stary(const kontekst& k, kit::mem::table& trap, const kit::db::record& r, bool kw_dok_wl, double& suma) {
  const auto attr = kol_json(r, "Attr");
  const auto* a = wsk(attr);
  const auto dz = czytaj_rekord<dzialka_rek>(kodek(k), r);
  trap.append();
  trap.set("id", r.id);
  trap.set("gml_id", r["GML_Id"]);
  trap.set("idd", dz.idd);
  trap.set("ekw", dz.numer_ekw);
  trap.set("nkw", dz.numer_kw);
  trap.set("pew", dz.pole);
  trap.set("drp", dz.dokladnosc);
  trap.set("uom", dz.pole_uom);
  const std::string pow_ew = pow_txt(k, dz.pole, dz.dokladnosc, dz.pole_uom, true);
  trap.set("pow_ew", pow_ew);
  // The total adds the area as formatted for print, not the raw register value, so it agrees with
  // the sum of the printed figures. stan_dot_z_archiwum relies on this when it takes the same text
  // back out of the total.
  suma += txt_float(pow_ew);
  trap.set("obreb", obr_nazwa(dz.idd, k.Database));
  trap.set("nr_dz", id_dz_czesc(dz.idd, czesc_id::numer, k.ar_map));
  // Only the first register unit is listed. A parcel without one leaves jrsort unset, the leading
  // key when the lists are ordered by unit.
  if (!dz.jrg.empty()) {
    trap.set("jrg2", dz.jrg.front());
    const std::string jr = jrg_nr(k, dz.jrg.front());
    trap.set("jr", jr);
    trap.set("jrsort", klucz_sort_idd(jr));
  }
  std::string kw = kw_txt(a);
  // The second form of the land-register text is a fallback: it is built only when the first is
  // empty and the option is on.
  if (kw.empty() && kw_dok_wl) kw = kw_txt_opc(a, {true, true, uklad_kw::sredniki});
  trap.set("kw", kw);
  trap.set("jest", 1);
  // Starting value only: rozliczenie_automatyczne puts the proposed settlement here, and the
  // surveyor may then change it.
  trap.set("corobic", 0);
  trap.set("sort2", 1);
  trap.set("sort", klucz_sort_idd(dz.idd));
  trap.post();
}

/// What every line of a list repeats: its old parcel's land-register number and identifier,
/// the old and the new parcels' numbers and the new parcels with their areas.
void opisy_wykazow(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2) {
  // Groups the lines by old parcel in one pass, so trap2 must be unfiltered here or the hidden
  // lines would miss their texts.
  std::map<int64_t, std::vector<kit::mem::bookmark>> linie;
  for (trap2.first(); !trap2.eof(); trap2.next()) linie[trap2.as_int("id")].push_back(trap2.get_bookmark());
  const std::string jedn = k.opcje_usera.metry ? " m2" : " ha";
  for (trap.first(); !trap.eof(); trap.next()) {
    const auto& l = linie[trap.as_int("id")];
    std::string nowe, nowe_pow;
    for (const auto& b : l) {
      trap2.go_to(b);
      const std::string nr = trap2.as_text("nr_dz");
      // A line without a parcel number adds nothing to the texts but still receives them in the
      // loop below.
      if (nr.empty()) continue;
      nowe += (nowe.empty() ? "" : ", ") + nr;
      nowe_pow += (nowe_pow.empty() ? "" : ", ") + nr + " o pow. " + trap2.as_text("pew2") + jedn;
    }
    for (const auto& b : l) {
      trap2.go_to(b);
      trap2.edit();
      trap2.set("kw_all", trap.as_text("kw"));
      trap2.set("idd_all", trap.as_text("idd"));
      trap2.set("dz_dot", trap.as_text("nr_dz"));
      trap2.set("dz_nowe", nowe);
      trap2.set("dz_nowe_pow", nowe_pow);
      trap2.post();
    }
  }
}

// An extent far wider than map coordinates reach, used to fetch a layer's shapes without limiting
// them to a region.
constexpr zasieg_mapy caly_zasieg{-1e12, -1e12, 1e12, 1e12};

// A layer whose box is not ticked is passed as an empty name even when a name is still stored for
// it.
opcje_rozlicz_uz opcje_rozliczenia(const opcje_wzde_podzial& o) {
  opcje_rozlicz_uz r;
  r.warstwy = {o.nowe_uz_chk ? o.nowe_uz : std::string(), o.nowe_kl_chk ? o.nowe_kl : std::string()};
  r.prog_m2 = o.klu_ignore;
  r.war_dzialki = o.war_dzialki;
  r.ofu_proj = o.zmien_na_tp;
  return r;
}

// Keeps what stands before the first "|", so "A|B" gives "A". Without a "|" find returns npos and
// substr keeps the whole name.
std::string nazwa_warstwy(const std::string& w) { return w.substr(0, w.find('|')); }

/// The old state of the archive scope: the removed parcels' versions as the archive holds them,
/// their shapes and identifiers by archive row id. Nothing is copied into the project.
struct stan_archiwum {
  std::vector<kit::db::record> rekordy;
  // May be shorter than rekordy, since a version without a shape is left out; match the two by row
  // id, not by position.
  std::vector<ksztalt_warstwy> ksztalty;
  std::map<int64_t, std::string> idd;
};

/// For each GML id of a removed parcel its most recently closed version (the copies that close
/// a removal, zGML 5, 6 or 7); a parcel removed twice counts once, by its later removal.
stan_archiwum usuniete_z_archiwum(const kontekst& k) {
  const kodek_obj& kd = kodek(k);
  std::map<std::string, std::pair<std::string, kit::db::record>> po_gml;  // GML id: end of version, row
  for (auto& r : obj_lista(k.Database, "(typ=?) and ((zgml=5) or (zgml=6) or (zgml=7))",
                           {kit::value(std::string(typ_dzialki))}, "*", "ArchObj")) {
    // A row without a text GML id cannot be grouped with other versions of its parcel, so it is
    // passed over.
    const auto* g = std::get_if<std::string>(&r["GML_Id"]);
    if (!g || g->empty()) continue;
    std::string koniec = kd.txt(wsk(kol_json(r, "Attr")), czlon_rej::koniec_wersji);
    // Ends of versions are compared as texts, which follows time as long as they share one ISO
    // layout: of "2021-05-04" and "2023-02-01" the second is kept. On equal ends the row read
    // later wins.
    auto it = po_gml.find(*g);
    if (it == po_gml.end()) po_gml.emplace(*g, std::pair{std::move(koniec), std::move(r)});
    else if (koniec >= it->second.first) it->second = {std::move(koniec), std::move(r)};
  }
  stan_archiwum a;
  for (auto& [g, w] : po_gml) a.rekordy.push_back(std::move(w.second));
  // The map yields rows in GML id order; sorting brings back the archive's row order, in which
  // they then enter trap.
  std::sort(a.rekordy.begin(), a.rekordy.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
  for (const auto& r : a.rekordy) {
    a.idd[r.id] = kd.txt(wsk(kol_json(r, "Attr")), czlon_rej::id_dzialki);
    if (const auto ks = obj_to_shp(r)) a.ksztalty.push_back({r.id, ksztalt_z_gis(*ks)});
  }
  return a;
}

/// Scope 4 from the old parcels in trap to the new state in trap3: the new parcels of the layer
/// matched with their old parcels, the undivided old parcels gone, the proposals, the
/// surveyor's choices, the transitional states and the new parcels settled. Scope 5 the same
/// with the archive's removed parcels (`arch`) as the old state and the present parcels as the
/// new one.
std::expected<void, std::string> rozliczenie_automatyczne(const kontekst& k, stan_raportu& s,
                                                          const opcje_wzde_podzial& o, const przebieg_wzde& p,
                                                          const stan_archiwum* arch) {
  // No map, no chosen layer and a layer that cannot be read all end with the same request to point
  // out the new parcels' layer.
  mapa_warstwy* mapa = warstwy_mapy(k.mapa);
  const auto nowe = mapa && !o.war_nowe.empty() ? mapa->w_zasiegu(o.war_nowe, caly_zasieg) : std::nullopt;
  if (!nowe) return std::unexpected(std::string("Proszę wskazać warstwę zawierającą granice nowych działek!"));
  // The coordinate system is required because the areas compared below are reduced for the map
  // grid, and pow_zred_m2 takes it as input.
  if (o.epsg.empty()) return std::unexpected(std::string("Proszę wskazać układ odwzorowania mapy (menu \"Informacje\")."));
  if (auto b = sprawdz_warstwe_nowych_dz(k, o.war_nowe); !b.empty()) return std::unexpected(std::move(b));
  // The ticked and named layer comes first, otherwise the standard contour layer is checked. A
  // missing or empty one stops the run before anything in trap is changed.
  const std::string uz = nazwa_warstwy(o.nowe_uz_chk && !o.nowe_uz.empty() ? o.nowe_uz : "EGB_KonturUzytkuGruntowego");
  if (const auto kontury = mapa->w_zasiegu(uz, caly_zasieg); !kontury || kontury->empty())
    return std::unexpected(msg_brak_konturow_uzytkow());
  // True when old and new parcels are drawn in one layer. The old shapes are then passed as an
  // empty list along with this flag, and further down the transitional states take their shapes
  // from the new list instead.
  const bool ta_sama = !arch && o.war_nowe == o.war_dzialki;
  const auto stare = arch      ? std::optional<std::vector<ksztalt_warstwy>>(arch->ksztalty)
                     : ta_sama ? std::optional<std::vector<ksztalt_warstwy>>(std::vector<ksztalt_warstwy>())
                               : mapa->w_zasiegu(o.war_dzialki, caly_zasieg);
  if (!stare) return std::unexpected(msg_brak_warstwy(o.war_dzialki));
  auto w = przypisz_nowe_dzialki(k, *stare, *nowe, ta_sama, arch ? &arch->idd : nullptr);
  // Against the archive most present parcels come from no removed one: nothing to say of them.
  if (!arch && !w.bez_starej.empty() && p.ostrzezenie) {
    std::string t = "Nowe działki, których nie obejmuje żadna działka dotychczasowa (pominięte w wykazach):";
    for (const auto& b : w.bez_starej) t += "\n" + b;
    p.ostrzezenie(t);
  }

  // The divided old parcels stay, with their areas and the proposed settlement.
  auto& trap = s.trap;
  // Rows to drop are noted first and removed after the pass, so that the walk through trap is not
  // disturbed by deletions.
  std::vector<int64_t> niepodzielone;
  // Counts the new parcels assigned to each old identifier. With the divisions-only choice in the
  // archive scope, an old parcel with a count of 0 or 1 is dropped and one with 2 stays.
  std::map<std::string, int> nowych;
  for (const auto& n : w.nowe)
    if (n.wzde) ++nowych[n.idd_dot];
  for (trap.first(); !trap.eof(); trap.next()) {
    const auto d = w.stare.find(trap.as_int("id"));
    const std::string idd = trap.as_text("idd");
    // "tylko podziały": a removed parcel within one present parcel was not divided.
    if (d == w.stare.end() || (arch && o.arch == 1 && nowych[idd] < 2)) {
      niepodzielone.push_back(trap.as_int("id"));
      continue;
    }
    std::vector<double> nowe_m2;
    // The entries of w.nowe stand at the same positions as the shapes in nowe, so one index serves
    // both; neither list may be reordered in between.
    for (size_t j = 0; j < nowe->size() && j < w.nowe.size(); ++j)
      if (w.nowe[j].wzde && w.nowe[j].idd_dot == idd) {
        const auto ks = ksztalt_gis((*nowe)[j].ksztalt);
        const auto c = ks->centroid();
        nowe_m2.push_back(pow_zred_m2(o.epsg, {c.y, c.x, ks->area()}));
      }
    // Brings the register area to whole square metres whatever unit it is recorded in, so that it
    // can be set against the reduced area from the map.
    const int64_t ew = pow_ew_m2(trap.as_text("pew"), trap.as_text("uom"));
    const auto prop = proponuj_rozliczenie(ew, pow_zred_m2(o.epsg, d->second), o.nie_zmieniaj_pow_dz, nowe_m2);
    trap.edit();
    trap.set("sort2", int64_t{1});
    trap.set("xx", d->second.xx);
    trap.set("yy", d->second.yy);
    trap.set("pow_mat", d->second.pow_mat);
    trap.set("pow_ew_m2", std::to_string(ew));
    trap.set("pow_zred_m2", prop.pow_zred_m2);
    trap.set("dp", prop.dp);
    trap.set("corobic", int64_t{prop.corobic});
    trap.post();
  }
  for (const int64_t id : niepodzielone)
    if (trap.locate("id", {kit::value{id}})) trap.remove();
  // New parcels of old parcels out of scope are not settled.
  std::set<std::string> w_zakresie;
  // Read after the undivided parcels were removed, so the set holds just the old parcels that will
  // get lists.
  for (trap.first(); !trap.eof(); trap.next()) w_zakresie.insert(trap.as_text("idd"));
  for (auto& n : w.nowe)
    if (n.wzde && !w_zakresie.contains(n.idd_dot)) n.wzde = false;

  // The surveyor's choices come after the proposals are stored and before the transitional copies
  // are made, so the copies start from the chosen settlement. Refusing ends the run with an empty
  // text, which sets it apart from errors that carry a message.
  if (p.wybor && !p.wybor(trap)) return std::unexpected(std::string());

  const opcje_rozlicz_uz orz = opcje_rozliczenia(o);
  // The transitional states settle the old parcels' own shapes: archived ones are read there.
  opcje_rozlicz_uz orz_dot = orz;
  if (arch) orz_dot.tabela = "ArchObj";
  // Returns the row ids of the parcels that were copied. The copy of row 57 is looked up below as
  // row -57, while the shape and land uses are still found under 57.
  const auto zrodla = utworz_kopie_przejsciowe(trap);
  const int n = static_cast<int>(zrodla.size());
  if (p.etap) p.etap(msg_postep_przejsciowych(0, n), n / 10);
  // Holds pointers into the shape lists, so nowe and stare must stay unchanged until the loop is
  // done.
  std::map<int64_t, const ksztalt_warstwy*> ksztalty;
  for (const auto& st : ta_sama ? *nowe : *stare) ksztalty.emplace(st.id_obj, &st);
  int bez_numeru = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t id = zrodla[static_cast<size_t>(i)];
    if (i % 10 == 0) {
      if (p.opis) p.opis(msg_postep_przejsciowych(i, n));
      if (i > 0 && p.krok) p.krok();
    }
    const auto ks = ksztalty.find(id);
    if (ks == ksztalty.end() || !trap.locate("id", {kit::value{-id}})) continue;
    // A copy without a shape gets no land uses.
    rozlicz_uz(k, ks->second->ksztalt, id, trap.as_text("idd"), 1, orz_dot, o.epsg, bez_numeru, s.trap3);
  }
  if (p.etap) p.etap(msg_postep_rozliczenia(0, static_cast<int>(nowe->size()) - 1), static_cast<int>(nowe->size()) / 10);
  const std::string blad = ustaw_trap3(k, *nowe, w, orz, o.epsg, s.trap3, [&p](int i, int m) {
    if (p.opis) p.opis(msg_postep_rozliczenia(i, m));
    if (i > 0 && p.krok) p.krok();
  });
  // A text from ustaw_trap3 is only shown as a warning; the function still succeeds and the lists
  // are made from what trap3 holds.
  if (!blad.empty() && p.ostrzezenie) p.ostrzezenie(blad);
  return {};
}

/// Scopes 1 and 2 against contour layers: every old parcel's own shape is its new state.
std::expected<void, std::string> rozlicz_zaznaczone(const kontekst& k, stan_raportu& s, const opcje_wzde_podzial& o,
                                                    const przebieg_wzde& p) {
  mapa_warstwy* mapa = warstwy_mapy(k.mapa);
  const auto dzialki = mapa ? mapa->w_zasiegu(o.war_dzialki, caly_zasieg) : std::nullopt;
  if (!dzialki) return std::unexpected(msg_brak_warstwy(o.war_dzialki));
  // The layer holds parcels outside the scope as well; this set picks out the ones in trap. A
  // parcel in trap with no shape in the layer gets no new state here.
  std::set<int64_t> w_trap;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) w_trap.insert(s.trap.as_int("id"));
  const opcje_rozlicz_uz orz = opcje_rozliczenia(o);
  int bez_numeru = 0;
  for (const auto& d : *dzialki) {
    if (!w_trap.contains(d.id_obj)) continue;
    std::string b;
    const auto r = rozlicz_uz(k, d.ksztalt, d.id_obj, "", 1, orz, o.epsg, bez_numeru, s.trap3, &b);
    // A missing land-use layer would fail for every parcel, so it ends the run at once. Ambiguous
    // classes concern one parcel and only give a warning.
    if (r == wynik_rozliczenia::brak_warstwy_uz) return std::unexpected(msg_brak_warstwy(o.nowe_uz));
    if (r == wynik_rozliczenia::klasy_niejednoznaczne && p.ostrzezenie) p.ostrzezenie(b);
  }
  return {};
}

}  // namespace

// A layer counts only when it is both ticked and named. wzde_podzial asks this for scopes 1 and 2
// alone.
bool z_warstw_konturow(const opcje_wzde_podzial& o) {
  return (o.nowe_uz_chk && !o.nowe_uz.empty()) || (o.nowe_kl_chk && !o.nowe_kl.empty());
}

std::string msg_brak_konturow_uzytkow() {
  return "Brak warstwy z konturami użytków gruntowych. Rozliczenie automatyczne nie jest możliwe.\n"
         "Jeśli granice użytków pokrywają się z granicami działek, możesz wskazać w oknie raportu, warstwę "
         "\"EGB_DzialkaEwidencyjna\" jako kontury użytków/klasyfikacji gruntów.";
}

std::string msg_postep_przejsciowych(int i, int n) {
  return "Wykazy przejściowe (" + std::to_string(i) + "/" + std::to_string(n) + ")";
}

// Only kl_odjecie is read under the user's key. Settings such as war_dzialki, epsg, plik, obr_id,
// takiesame and wyr are not read here and keep their defaults until the caller sets them.
opcje_wzde_podzial czytaj_opcje_wzde_podzial(const magazyn_opcji& m, int user) {
  opcje_wzde_podzial o;
  const std::string u = std::to_string(user);
  o.war_nowe = m.czytaj(opc::rap_wzde_war_nowe);
  o.obr = m.czytaj(opc::rap_wzde_obr);
  o.nowe_uz = m.czytaj(opc::rap_wzde_nowe_uz);
  o.nowe_kl = m.czytaj(opc::rap_wzde_nowe_kl);
  o.nowe_uz_chk = m.czytaj(opc::rap_wzde_nowe_uz_chk);
  o.nowe_kl_chk = m.czytaj(opc::rap_wzde_nowe_kl_chk);
  const std::string prog = m.czytaj(opc::rap_wzde_klu_ignore);
  const double v = txt_float(prog);
  // The text is tested as well as the number so that a stored zero is kept: "0" and "0.00" give 0,
  // "2.5" gives 2.5, while "-3" falls back to 1.0.
  o.klu_ignore = v > 0 || prog == "0" || prog.starts_with("0.") ? v : 1.0;
  o.nie_zmieniaj_pow_dz = m.czytaj(opc::rap_wzde_nie_zmieniaj_pow_dz);
  o.nie_zmieniaj_1m = m.czytaj(opc::rap_wzde_nie_zmieniaj_1m);
  o.nie_zmieniaj_dok = m.czytaj(opc::rap_wzde_nie_zmieniaj_dok);
  o.zmien_na_tp = m.czytaj(opc::rap_wzde_tp);
  o.zak_wyk = m.czytaj(opc::rap_wzde_zak_wyk);
  o.arch = m.czytaj(opc::rap_wzde_arch);
  o.pyt = m.czytaj(opc::rap_wzde_pyt);
  o.kl_odjecie = m.czytaj(opc::rap_wzde_kl_odjecie, u);
  o.zakres = m.czytaj(opc::rap_wzde_zakres);
  o.sort = m.czytaj(opc::rap_wzde_sort);
  o.idd2 = m.czytaj(opc::rap_wzde_idd2);
  o.kw_dok_wl = m.czytaj(opc::rap_wzde_kw_dok_wl);
  o.dir_pdf = m.czytaj(opc::rap_wzde_exp_pdf_dir);
  o.plik_proj = m.czytaj(opc::rap_wzde_plik_proj);
  o.exp_pdf = m.czytaj(opc::rap_wzde_exp_pdf_chk);
  return o;
}

// Returns an empty text on success. The first three options are saved one by one, so when one of
// them fails, those before it are already stored and the project's options are not written.
std::string zapisz_opcje_wzde_podzial(magazyn_opcji& m, const opcje_wzde_podzial& o, int user) {
  const std::string u = std::to_string(user);
  // The user's options go to the account server only when they changed.
  if (m.czytaj(opc::rap_wzde_kl_odjecie, u) != o.kl_odjecie)
    if (auto w = m.ustaw(opc::rap_wzde_kl_odjecie, o.kl_odjecie, u); !w) return blad_zapisu_opcji(w);
  if (m.czytaj(opc::rap_wzde_sort) != o.sort)
    if (auto u = m.ustaw(opc::rap_wzde_sort, o.sort); !u) return blad_zapisu_opcji(u);
  if (m.czytaj(opc::rap_wzde_kw_dok_wl) != o.kw_dok_wl)
    if (auto u = m.ustaw(opc::rap_wzde_kw_dok_wl, o.kw_dok_wl); !u) return blad_zapisu_opcji(u);
  // The project's options are written as one group, and the outcome of the group decides the
  // result.
  const auto w = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_wzde_zakres, o.zakres);
    m.ustaw(opc::rap_wzde_idd2, o.idd2);
    m.ustaw(opc::rap_wzde_exp_pdf_dir, o.dir_pdf);
    m.ustaw(opc::rap_wzde_exp_pdf_chk, o.exp_pdf);
    m.ustaw(opc::rap_wzde_war_nowe, o.war_nowe);
    m.ustaw(opc::rap_wzde_obr, o.obr);
    m.ustaw(opc::rap_wzde_nowe_uz, o.nowe_uz);
    m.ustaw(opc::rap_wzde_nowe_kl, o.nowe_kl);
    m.ustaw(opc::rap_wzde_nowe_uz_chk, o.nowe_uz_chk);
    m.ustaw(opc::rap_wzde_nowe_kl_chk, o.nowe_kl_chk);
    // Stored with two decimals, so a finer threshold does not survive saving and reading back.
    m.ustaw(opc::rap_wzde_klu_ignore, liczba_txt(o.klu_ignore, 2));
    m.ustaw(opc::rap_wzde_nie_zmieniaj_pow_dz, o.nie_zmieniaj_pow_dz);
    m.ustaw(opc::rap_wzde_nie_zmieniaj_1m, o.nie_zmieniaj_1m);
    m.ustaw(opc::rap_wzde_nie_zmieniaj_dok, o.nie_zmieniaj_dok);
    m.ustaw(opc::rap_wzde_tp, o.zmien_na_tp);
    m.ustaw(opc::rap_wzde_zak_wyk, o.zak_wyk);
    m.ustaw(opc::rap_wzde_arch, o.arch);
    m.ustaw(opc::rap_wzde_pyt, o.pyt);
    m.ustaw(opc::rap_wzde_plik_proj, o.plik_proj);
  });
  return w ? std::string() : blad_zapisu_opcji(w);
}

// An empty path means that no PDF is to be written: export is off, no directory is named, or it
// does not exist. The error_code form of is_directory keeps an unreachable path from throwing.
std::filesystem::path katalog_pdf_podzialu(const opcje_wzde_podzial& o) {
  if (!o.exp_pdf || o.dir_pdf.empty()) return {};
  std::error_code ec;
  const std::filesystem::path p(o.dir_pdf);
  return std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

// Fills the report's tables for one run. On an error an empty text means that the surveyor
// withdrew, and the tables may be left partly filled, so they should not be printed.
std::expected<void, std::string> wzde_podzial(const kontekst& k, stan_raportu& s, const opcje_wzde_podzial& opcje,
                                              const dzialki_listy& d, int wersja, const przebieg_wzde& p) {
  opcje_wzde_podzial o = opcje;
  // The archive scope's new state is the present parcels.
  if (o.zakres == 5) o.war_nowe = typ_dzialki;
  const bool rozliczenie = o.zakres == 4 || o.zakres == 5;
  if (!k.Database) return std::unexpected(std::string("Brak otwartego projektu."));
  // Both checks stand before the tables are reset, so a refusal here leaves the previous report's
  // data in place.
  if (o.zakres == 1 && d.biezaca <= 0) return std::unexpected(std::string("Brak bieżącej działki na liście działek."));
  otworz_trap(s.trap);
  definiuj_trap3_wzde(s.trap3);
  definiuj_trap2_wzde(s.trap2);
  s.trap4.close();
  s.trap4.clear_definitions();
  s.trap4.define({{"id", kit::mem::ftype::autoinc, 0}, {"idd", kit::mem::ftype::text, 50},
                  {"opis", kit::mem::ftype::memo, 0}},
                 {{"idd", "idd"}});
  s.trap4.create();
  s.wzde_idd2 = o.idd2;
  s.drukuj_wyrownanie = false;
  s.suma_pow_ew = 0;

  // The new state first: the file's parcels are the scope of scopes 3 and 6.
  bool z_pliku = false;
  // Tells the land-use step whether trap3 holds a new state. It is set by scope 6, by a file with
  // rows, by the automatic settlement and by contour layers that gave rows; otherwise it stays
  // false.
  std::vector<std::string> nie_znalezione;
  if (o.zakres == 6) {
    auto n = stan_nowy_z_projektu(k, o.plik_proj, o.war_dzialki, s.trap3);
    if (!n) return std::unexpected(n.error());
    z_pliku = n->wierszy > 0;
    nie_znalezione = std::move(n->bez_starej);
    if (s.trap3.record_count() == 0) return std::unexpected(std::string(msg_brak_nowszych));
  }
  if (!o.plik.empty()) {
    const auto n = czytaj_plik_stanu_nowego(o.plik, s.trap3, k.ar_map);
    if (!n) return std::unexpected(n.error());
    z_pliku = *n > 0;
  }
  // Scope 3 picks its old parcels by the identifiers in the file, so an empty file leaves nothing
  // to list.
  if (o.zakres == 3 && s.trap3.record_count() == 0)
    return std::unexpected(std::string("Plik z danymi dla nowego stanu nie zawiera działek."));

  // The parcel pass: the old parcels in scope with their columns as printed.
  std::vector<kit::db::record> stare;
  std::optional<stan_archiwum> arch;
  if (o.zakres == 5) {
    arch = usuniete_z_archiwum(k);
    if (arch->rekordy.empty()) return std::unexpected(std::string(msg_brak_usunietych));
    // Copied rather than moved, because arch is used again for the shapes and identifiers in the
    // automatic settlement.
    stare = arch->rekordy;
  } else if (o.zakres == 1 || o.zakres == 2) {
    std::vector<int64_t> ids = o.zakres == 1 ? std::vector<int64_t>{d.biezaca} : d.zaznaczone;
    std::set<int64_t> byly;
    for (const int64_t id : ids) {
      if (!byly.insert(id).second) continue;  // a parcel marked twice gets one list
      // The type condition passes over an id that no longer exists or belongs to another kind of
      // object.
      const auto r = k.Database->retrieve("Obj", "(id=?) and (typ=?)", {kit::value(id), kit::value(typ_dzialki)});
      if (r) stare.push_back(*r);
    }
  } else if (o.zakres == 4) {
    // Every parcel of the precinct (or the marked ones) is an old parcel until the new
    // parcels show which of them are divided.
    std::set<int64_t> zaznaczone;
    // Marked parcels are taken without the precinct test. If none are marked the set stays empty
    // and the precinct decides.
    if (o.tylko_zaznaczone) zaznaczone.insert(d.zaznaczone.begin(), d.zaznaczone.end());
    for (auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(o.war_dzialki)})) {
      if (!zaznaczone.empty()) {
        if (zaznaczone.contains(r.id)) stare.push_back(std::move(r));
        continue;
      }
      // The precinct is matched as the beginning of the parcel identifier: "146501_1.0003" takes
      // in "146501_1.0003.12/4". An empty precinct takes every parcel of the layer.
      if (o.obr_id.empty() ||
          kodek(k).txt(wsk(kol_json(r, "Attr")), czlon_rej::id_dzialki).starts_with(o.obr_id))
        stare.push_back(std::move(r));
    }
  } else {
    std::set<std::string> w_pliku;
    // The new state has to be read whole to find its old parcels, so the filter is lifted for the
    // pass and then put back as it was.
    const bool f = s.trap3.filtered();
    s.trap3.set_filtered(false);
    for (s.trap3.first(); !s.trap3.eof(); s.trap3.next()) w_pliku.insert(s.trap3.as_text("idd"));
    s.trap3.set_filtered(f);
    for (auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(typ_dzialki)}))
      if (w_pliku.contains(kodek(k).txt(wsk(kol_json(r, "Attr")), czlon_rej::id_dzialki)))
        stare.push_back(std::move(r));
  }
  const int n = static_cast<int>(stare.size());
  if (p.etap) p.etap("Przygotowanie danych - lista działek", n / 10);
  // The indexes are off while rows are added and brought back once at the end, instead of being
  // kept up to date for each row.
  s.trap.disable_indexes();
  for (int i = 0; i < n; ++i) {
    dodaj_stary(k, s.trap, stare[static_cast<size_t>(i)], o.kw_dok_wl, s.suma_pow_ew);
    if ((i + 1) % 10 == 0 && p.krok) p.krok();
  }
  s.trap.enable_indexes();
  if (arch) {
    // Their land uses are the archived versions' too.
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
      s.trap.edit();
      // In this scope the row id already is an archive row id, so the row is its own archived
      // version. The other scopes look for a separate copy in stan_dot_z_archiwum.
      s.trap.set("id_arch", s.trap.as_int("id"));
      s.trap.post();
    }
  } else {
    stan_dot_z_archiwum(k, s.trap, s.suma_pow_ew);
  }
  // Version 2 is ordered by land-register number whatever sorting is chosen. In each order sort2
  // comes last, to settle rows of the same parcel key.
  if (wersja == 2 || o.sort == 2)
    s.trap.set_index_fields("kw;sort;sort2");
  else if (o.sort == 3)
    s.trap.set_index_fields("jrsort;sort;sort2");
  else
    s.trap.set_index_fields("sort;sort2");

  const bool z_warstw = (o.zakres == 1 || o.zakres == 2) && z_warstw_konturow(o);
  if (rozliczenie) {
    if (auto r = rozliczenie_automatyczne(k, s, o, p, arch ? &*arch : nullptr); !r) return r;
    z_pliku = true;
    // The settlement removed undivided parcels and added transitional copies, so the total
    // gathered while filling trap no longer fits and is summed anew from the printed areas.
    s.suma_pow_ew = 0;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) s.suma_pow_ew += txt_float(s.trap.as_text("pow_ew"));
  } else if (z_warstw) {
    if (auto r = rozlicz_zaznaczone(k, s, o, p); !r) return r;
    if (s.trap3.record_count() > 0) z_pliku = true;
  }

  if (p.etap) p.etap("Przygotowanie danych - klasoużytki", s.trap.record_count() / 10);
  if (auto w = wczytaj_uzytki_zadanie(k, s.trap, s.trap3, s.trap2, {z_pliku, o.nie_zmieniaj_pow_dz}, p.uzytki); !w)
    return std::unexpected(w.error());
  if (p.pozycja) p.pozycja(s.trap.record_count() / 10);

  const jedn_wykazu jedn = k.opcje_usera.metry ? jedn_wykazu::m2 : jedn_wykazu::ha;
  // Runs before the equalisation, which therefore works on the lines as this step leaves them.
  // Rounding to ares and the change of land use come after it, so they act on equalised areas.
  if (z_warstw && o.nie_zmieniaj_1m) nie_zmieniaj_1m2(s.trap, s.trap2, jedn);
  if (rozliczenie || z_warstw) {
    opcje_wyrownania_wykazow ow;
    ow.j = jedn;
    // Parcel areas are equalised in every automatic settlement, but with contour layers only when
    // the register area must be kept.
    ow.dzialki = rozliczenie || o.nie_zmieniaj_pow_dz;
    ow.odjecie = rozliczenie;
    ow.odjecie_uzytki = o.kl_odjecie == 1;
    std::vector<opis_wyrownania> opisy;
    std::vector<std::string> ostrzezenia;
    wyrownaj_wykazy(s.trap, s.trap2, ow, opisy, ostrzezenia);
    for (const auto& op : opisy) {
      s.trap4.append();
      s.trap4.set("idd", op.idd);
      s.trap4.set("opis", op.opis);
      s.trap4.post();
    }
    // The only place that can turn this print on; it was cleared at the start, so runs without
    // equalisation do not print it.
    s.drukuj_wyrownanie = o.wyr;
    if (p.ostrzezenie)
      for (const auto& t : ostrzezenia) p.ostrzezenie(t);
  }
  if (z_warstw && o.nie_zmieniaj_dok) zaokraglij_do_arow(s.trap, s.trap2, jedn);
  if (o.zmien_na_tp) zmien_na_tp(s.trap, s.trap2, jedn);

  if (o.takiesame) {
    if (p.etap) p.etap("Kontrola WZDE - wykazy które uległy zmianie", s.trap.record_count() / 10);
    // Dropping the unchanged lists leaves gaps in the numbering, hence the renumbering right
    // after.
    usun_bez_zmian(s, p.krok);
    numeruj_wykazy(s);
    s.trap2.set_filtered(false);  // numbering leaves it on the last list
  }
  zakres_wykazow(s, o.zak_wyk);
  if (rozliczenie && !o.war_nowe.empty()) {
    // Works on trap2 after the range was cut, so lists removed by zakres_wykazow are not part of
    // it. Parcels that could not be written are reported and the run goes on.
    const auto w = zapisz_pow_wyrownana(k, s.trap2, o.war_nowe, jedn, znacznik_czasu());
    if (!w.nieudane.empty() && p.ostrzezenie) p.ostrzezenie(msg_zapis_pow_nieudany(w.nieudane));
  }
  // Comes last because it copies numbers and areas into texts, which would not follow a later
  // change to the lines.
  opisy_wykazow(k, s.trap, s.trap2);
  if (!nie_znalezione.empty() && p.nie_znalezione) p.nie_znalezione(msg_nie_znalezione(nie_znalezione));
  return {};
}

std::string msg_nie_znalezione(const std::vector<std::string>& idd) {
  std::string t = "Następujące działki nie zostały odnalezione w stanie dotychczasowym:\r\n";
  for (size_t i = 0; i < idd.size(); ++i) t += (i ? "," : "") + idd[i];
  return t;
}

// Replaces the old parcels' areas by those of their archived copies and corrects the total to
// match. Without a project, or for a parcel without such a copy, the row and the total stay as
// they were.
void stan_dot_z_archiwum(const kontekst& k, kit::mem::table& trap, double& suma) {
  if (!k.Database) return;
  const auto kopie = k.Database->execute_list("select id, gml_id from archobj where zgml=0 order by id");
  if (!kopie || kopie->rows.empty()) return;
  std::map<std::string, int64_t> po_gml;
  // Rows arrive by ascending id and try_emplace keeps the first, so of copies 12 and 40 of one
  // parcel the one with id 12 is used.
  for (const auto& w : kopie->rows)
    if (w.size() == 2 && std::holds_alternative<int64_t>(w[0]) && std::holds_alternative<std::string>(w[1]))
      po_gml.try_emplace(std::get<std::string>(w[1]), std::get<int64_t>(w[0]));
  const kodek_obj& kd = kodek(k);
  trap.disable_indexes();
  for (trap.first(); !trap.eof(); trap.next()) {
    const auto id = po_gml.find(trap.as_text("gml_id"));
    if (id == po_gml.end()) continue;
    const auto r = k.Database->retrieve("ArchObj", id->second, "id,Attr");
    if (!r) continue;
    const auto attr = kol_json(*r, "Attr");
    const auto* a = wsk(attr);
    const std::string pew = kd.txt(a, czlon_rej::pole_ewidencyjne), drp = kd.txt(a, czlon_rej::dokladnosc_pola),
                      uom = kd.txt(a, czlon_rej::pole_ewidencyjne_uom);
    // Swaps the parcel's share in the total: with a total of 1.2000, a printed area of 0.5000 and
    // an archived one of 0.5100, the result is 1.2100. It has to precede the change of pow_ew,
    // which still holds the old share.
    suma -= txt_float(trap.as_text("pow_ew"));
    const std::string pow_ew = pow_txt(k, pew, drp, uom, true);
    suma += txt_float(pow_ew);
    trap.edit();
    // The archived identifier goes only into idd_arch and idd is kept, whereas the area, its
    // precision and its unit replace the current values too.
    trap.set("idd_arch", kd.txt(a, czlon_rej::id_dzialki));
    trap.set("pew_arch", pew);
    trap.set("drp_arch", drp);
    trap.set("uom_arch", uom);
    trap.set("id_arch", id->second);
    trap.set("pew", pew);
    trap.set("drp", drp);
    trap.set("uom", uom);
    trap.set("pow_ew", pow_ew);
    trap.post();
  }
  trap.enable_indexes();
}

// With 1 all lists are kept, with 2 only the transitional ones, with other values only the rest.
// Rows are cut from trap and trap2 together, so that no line is left without its parcel.
void zakres_wykazow(stan_raportu& s, int zak_wyk) {
  if (zak_wyk == 1) return;
  auto& trap = s.trap;
  auto& trap2 = s.trap2;
  // locate has to reach the lines of every parcel, so the filter is lifted before the removal.
  trap2.set_filtered(false);
  trap2.set_filter("");
  std::vector<int64_t> usuwane;
  for (trap.first(); !trap.eof(); trap.next()) {
    const std::string idd = trap.as_text("idd");
    const bool przejsciowa = !idd.empty() && idd.back() == 'P';
    // An identifier ending in "P" marks a transitional state. With 2, "12/4P" gives true on both
    // sides and stays while "12/4" is removed; with 0 it is the other way round.
    if (przejsciowa != (zak_wyk == 2)) usuwane.push_back(trap.as_int("id"));
  }
  for (const int64_t id : usuwane) {
    if (trap.locate("id", {kit::value{id}})) trap.remove();
    while (trap2.locate("id", {kit::value{id}})) trap2.remove();
  }
  // The removed lists left gaps in the numbers. Numbering also leaves trap2 filtered to one list,
  // so the filter is cleared again for the steps that follow.
  numeruj_wykazy(s);
  trap2.set_filtered(false);
  trap2.set_filter("");
  trap.first();
}

}  // namespace dira
