#include "reports/wzde_podzial.h"

#include <map>
#include <set>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/opcje_wpisy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_stan_nowy.h"
#include "reports/wzde_uzytki.h"

namespace dira {

namespace {

constexpr const char* typ_dzialki = "EGB_DzialkaEwidencyjna";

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
  const auto dz = czytaj_rekord<dzialka_rek>(kodek_obj(k.gml2021), r);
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
  suma += txt_float(pow_ew);
  trap.set("obreb", obr_nazwa(dz.idd, k.Database));
  trap.set("nr_dz", id_dz_czesc(dz.idd, czesc_id::numer, k.ar_map));
  if (!dz.jrg.empty()) {
    trap.set("jrg2", dz.jrg.front());
    const std::string jr = jrg_nr(k, dz.jrg.front());
    trap.set("jr", jr);
    trap.set("jrsort", klucz_sort_idd(jr));
  }
  std::string kw = kw_txt(a);
  if (kw.empty() && kw_dok_wl) kw = kw_txt_opc(a, {true, true, uklad_kw::sredniki});
  trap.set("kw", kw);
  trap.set("jest", 1);
  trap.set("corobic", 0);
  trap.set("sort2", 1);
  trap.set("sort", klucz_sort_idd(dz.idd));
  trap.post();
}

/// What every line of a list repeats: its old parcel's land-register number and identifier,
/// the old and the new parcels' numbers and the new parcels with their areas.
void opisy_wykazow(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2) {
  std::map<int64_t, std::vector<kit::mem::bookmark>> linie;
  for (trap2.first(); !trap2.eof(); trap2.next()) linie[trap2.as_int("id")].push_back(trap2.get_bookmark());
  const std::string jedn = k.opcje_usera.metry ? " m2" : " ha";
  for (trap.first(); !trap.eof(); trap.next()) {
    const auto& l = linie[trap.as_int("id")];
    std::string nowe, nowe_pow;
    for (const auto& b : l) {
      trap2.go_to(b);
      const std::string nr = trap2.as_text("nr_dz");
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

}  // namespace

opcje_wzde_podzial czytaj_opcje_wzde_podzial(const magazyn_opcji& m) {
  opcje_wzde_podzial o;
  o.zakres = m.czytaj(opc::rap_wzde_zakres);
  o.sort = m.czytaj(opc::rap_wzde_sort);
  o.idd2 = m.czytaj(opc::rap_wzde_idd2);
  o.kw_dok_wl = m.czytaj(opc::rap_wzde_kw_dok_wl);
  o.dir_pdf = m.czytaj(opc::rap_wzde_exp_pdf_dir);
  o.exp_pdf = m.czytaj(opc::rap_wzde_exp_pdf_chk);
  return o;
}

std::string zapisz_opcje_wzde_podzial(magazyn_opcji& m, const opcje_wzde_podzial& o) {
  // The user's options go to the account server only when they changed.
  if (m.czytaj(opc::rap_wzde_sort) != o.sort)
    if (auto u = m.ustaw(opc::rap_wzde_sort, o.sort); !u) return blad_zapisu_opcji(u);
  if (m.czytaj(opc::rap_wzde_kw_dok_wl) != o.kw_dok_wl)
    if (auto u = m.ustaw(opc::rap_wzde_kw_dok_wl, o.kw_dok_wl); !u) return blad_zapisu_opcji(u);
  const auto w = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_wzde_zakres, o.zakres);
    m.ustaw(opc::rap_wzde_idd2, o.idd2);
    m.ustaw(opc::rap_wzde_exp_pdf_dir, o.dir_pdf);
    m.ustaw(opc::rap_wzde_exp_pdf_chk, o.exp_pdf);
  });
  return w ? std::string() : blad_zapisu_opcji(w);
}

std::filesystem::path katalog_pdf_podzialu(const opcje_wzde_podzial& o) {
  if (!o.exp_pdf || o.dir_pdf.empty()) return {};
  std::error_code ec;
  const std::filesystem::path p(o.dir_pdf);
  return std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

std::expected<void, std::string> wzde_podzial(const kontekst& k, stan_raportu& s, const opcje_wzde_podzial& o,
                                              const dzialki_listy& d, int wersja, const przebieg_wzde& p) {
  if (!k.Database) return std::unexpected(std::string("Brak otwartego projektu."));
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

  // The new state first: the file's parcels are the scope of scope 3.
  bool z_pliku = false;
  if (!o.plik.empty()) {
    const auto n = czytaj_plik_stanu_nowego(o.plik, s.trap3, k.ar_map);
    if (!n) return std::unexpected(n.error());
    z_pliku = *n > 0;
  }
  if (o.zakres == 3 && s.trap3.record_count() == 0)
    return std::unexpected(std::string("Plik z danymi dla nowego stanu nie zawiera działek."));

  // The parcel pass: the old parcels in scope with their columns as printed.
  std::vector<kit::db::record> stare;
  if (o.zakres == 1 || o.zakres == 2) {
    std::vector<int64_t> ids = o.zakres == 1 ? std::vector<int64_t>{d.biezaca} : d.zaznaczone;
    std::set<int64_t> byly;
    for (const int64_t id : ids) {
      if (!byly.insert(id).second) continue;  // a parcel marked twice gets one list
      const auto r = k.Database->retrieve("Obj", "(id=?) and (typ=?)", {kit::value(id), kit::value(typ_dzialki)});
      if (r) stare.push_back(*r);
    }
  } else {
    std::set<std::string> w_pliku;
    const bool f = s.trap3.filtered();
    s.trap3.set_filtered(false);
    for (s.trap3.first(); !s.trap3.eof(); s.trap3.next()) w_pliku.insert(s.trap3.as_text("idd"));
    s.trap3.set_filtered(f);
    for (auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(typ_dzialki)}))
      if (w_pliku.contains(kodek_obj(k.gml2021).txt(wsk(kol_json(r, "Attr")), czlon_rej::id_dzialki)))
        stare.push_back(std::move(r));
  }
  const int n = static_cast<int>(stare.size());
  if (p.etap) p.etap("Przygotowanie danych - lista działek", n / 10);
  s.trap.disable_indexes();
  for (int i = 0; i < n; ++i) {
    dodaj_stary(k, s.trap, stare[static_cast<size_t>(i)], o.kw_dok_wl, s.suma_pow_ew);
    if ((i + 1) % 10 == 0 && p.krok) p.krok();
  }
  s.trap.enable_indexes();
  if (wersja == 2 || o.sort == 2)
    s.trap.set_index_fields("kw;sort;sort2");
  else if (o.sort == 3)
    s.trap.set_index_fields("jrsort;sort;sort2");
  else
    s.trap.set_index_fields("sort;sort2");

  if (p.etap) p.etap("Przygotowanie danych - klasoużytki", n / 10);
  if (auto w = wczytaj_uzytki_zadanie(k, s.trap, s.trap3, s.trap2, {z_pliku, false}, p.uzytki); !w)
    return std::unexpected(w.error());
  if (p.pozycja) p.pozycja(s.trap.record_count() / 10);

  if (o.takiesame) {
    if (p.etap) p.etap("Kontrola WZDE - wykazy które uległy zmianie", s.trap.record_count() / 10);
    usun_bez_zmian(s, p.krok);
    numeruj_wykazy(s);
    s.trap2.set_filtered(false);  // numbering leaves it on the last list
  }
  opisy_wykazow(k, s.trap, s.trap2);
  return {};
}

}  // namespace dira
