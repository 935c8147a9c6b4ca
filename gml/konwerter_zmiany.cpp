#include "gml/konwerter_zmiany.h"

#include <functional>
#include <sstream>

#include "gml/konwerter_egib.h"
#include "gml/konwerter_odczyt.h"
#include "kit/json/doc.h"
#include "model/rekordy.h"

namespace dira {

namespace {

struct warunek {
  std::string nazwa, wartosc;
};

std::vector<std::string> podziel(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t a = 0;
  while (a <= s.size()) {
    const auto b = s.find(sep, a);
    out.emplace_back(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
    if (b == std::string_view::npos) break;
    a = b + 1;
  }
  return out;
}

std::vector<warunek> warunki(std::string_view atr) {
  std::vector<warunek> out;
  for (const auto& pozycja : podziel(atr, '|')) {
    if (pozycja.empty()) continue;
    const auto r = pozycja.find('=');
    out.push_back({pozycja.substr(0, r), r == std::string::npos ? std::string() : pozycja.substr(r + 1)});
  }
  return out;
}

std::string tekst(const kit::value& v) { return kit::to_text(v); }

bool zapisz(kit::db::store& db, kit::db::record& r, const lista_czlonow& attr, int64_t tag) {
  r["Attr"] = attr.json();
  r["Tag"] = tag;
  return db.update(k_tabela_1521, r);
}

// The rules of one class-table row applied to a working copy of the stored member list.
int64_t zastosuj_reguly(const wiersz_tt& m, const lista_czlonow& zapisana, lista_czlonow& kopia,
                        const tabele_konwersji& t, int64_t tag) {
  for (const auto& pozycja : podziel(m.atr, '|')) {
    const auto r = pozycja.find('=');
    const std::string nazwa = pozycja.substr(0, r);
    if (nazwa.empty()) continue;
    const std::string wartosc = r == std::string::npos ? std::string() : podziel(pozycja.substr(r + 1), '=').front();
    const std::string s = wartosc.empty() ? std::string() : wartosc.substr(1);
    if (!wartosc.empty() && wartosc.front() == '?') {
      for (const auto& c : zapisana.czlony()) {
        if (!kit::json::same_name(c.nazwa, "v_" + s)) continue;
        const wiersz_ts* w = t.ts_znajdz(nazwa, c.wartosc);
        if (w == nullptr || w->v21.empty()) continue;
        kopia.ustaw_element(nazwa, w->v21, "", s == nazwa);
        tag = 1;
      }
    } else if (!wartosc.empty() && wartosc.front() == '!') {
      if (s == nazwa) continue;
      const auto& cz = zapisana.czlony();
      for (size_t i = 0; i < cz.size(); ++i) {
        if (!kit::json::same_name(cz[i].nazwa, "s_" + s)) continue;
        const bool ma_tekst = i + 2 < cz.size() && cz[i + 2].nazwa.starts_with('v');
        kopia.ustaw_element(nazwa, ma_tekst ? cz[i + 2].wartosc : std::string(), cz[i].wartosc, false);
        tag = 1;
      }
    } else {
      kopia.ustaw_element(nazwa, wartosc, "", true);
      tag = 1;
    }
  }
  return tag;
}

// Two points of a line given in the opposite order in the 2015 model.
void zamien_punkty(lista_czlonow& attr) {
  const std::string poslist = attr.wartosc("v_posList");
  if (poslist.empty()) return;
  std::istringstream in(poslist);
  std::vector<std::string> liczby;
  for (std::string x; liczby.size() < 4 && in >> x;) liczby.push_back(x);
  if (liczby.size() < 4) return;
  attr.ustaw_wartosc("v_posList", liczby[2] + " " + liczby[3] + " " + liczby[0] + " " + liczby[1]);
}

struct przebieg {
  kit::db::store& db;
  const tabele_konwersji& tabele;
  bool reczny;
};

// A row takes the 2021 class and the attribute rules of its class-table row.
bool przenies(przebieg& p, const wiersz_tt& m, std::string_view kod, kit::db::record& r) {
  const auto zapisana = lista_czlonow::z_json(tekst(r["Attr"])).value_or(lista_czlonow{});
  int64_t tag = std::get_if<int64_t>(&r["Tag"]) ? std::get<int64_t>(r["Tag"]) : 0;
  if (tekst(r["Typ"]) != m.war21) tag = 1;
  r["Typ"] = m.war21;
  lista_czlonow kopia = zapisana;
  tag = zastosuj_reguly(m, zapisana, kopia, p.tabele, tag);
  if (m.war21 == "GES_Rzedna" && !kopia.wartosc("v_rzednaDolu").empty() && !kopia.wartosc("v_rzednaGory").empty()) {
    kopia.ustaw_wartosc("v_rzedna", "");
  }
  if (kod == "KTOK02" || kod == "KTOK04") zamien_punkty(kopia);
  if (p.reczny) kopia.ustaw_wartosc("v_lokalnyId", "*" + zapisana.wartosc("v_lokalnyId"));
  return zapisz(p.db, r, kopia, tag);
}

bool w_2021(kit::db::record& r) { return tekst(r["War"]).find("2021") != std::string::npos; }

// One row of the work table under one code-table row; false on a database error.
bool konwertuj_wiersz(przebieg& p, int nr_przebiegu, const wiersz_tk& k, kit::db::record& r) {
  if (w_2021(r)) return true;
  if (rodzaj_geometrii(lista_czlonow::z_json(tekst(r["Attr"])).value_or(lista_czlonow{})) != k.geo) {
    if (nr_przebiegu == 1 || !p.tabele.tt_ma_war15(k.war)) return true;
  }
  const wiersz_tt* m = p.tabele.tt_kod15(k.kod);
  if (m == nullptr) return true;
  return przenies(p, *m, k.kod, r);
}

// The rows of one code-table row, in ID order: a row converted in this visit (Tag 1) is not
// selected again, one left unchanged is not visited twice.
bool przejdz_kod(przebieg& p, int nr_przebiegu, const wiersz_tk& k) {
  std::string where = "(typ=?) and (tag<>1)";
  kit::db::params par{k.war};
  if (nr_przebiegu < 3) {
    for (const auto& w : warunki(k.atr)) {
      where += " AND (jsonget(attr,?)=?)";
      par.emplace_back("v_" + w.nazwa);
      par.emplace_back(w.wartosc);
    }
  }
  return kazdy_wiersz(p.db, where, par, [&](kit::db::record& r) { return konwertuj_wiersz(p, nr_przebiegu, k, r); });
}

// Features of a class that no code converted (the land register has no codes) take the rules
// of the class row.
bool przejdz_klase(przebieg& p, const wiersz_tt& m) {
  return kazdy_wiersz(p.db, "(typ=?) and (tag<>1)", {m.war15},
                      [&](kit::db::record& r) { return w_2021(r) || przenies(p, m, {}, r); });
}

// The nested owner record of the 2015 utility model becomes one text element.
bool wlasciciel(kit::db::store& db, kit::db::record& r) {
  const auto attr = lista_czlonow::z_json(tekst(r["Attr"]));
  if (!attr) return true;
  static const std::string_view usuwane[] = {"GES_DaneOsoby", kodek_obj::wspolna(czlon_rej::nazwa_pelna), "nazwaSkrocona", "adres"};
  std::string n, a, tekst_wl, prefiks;
  bool wewnatrz = false;
  lista_czlonow nowa;
  for (const auto& c : attr->czlony()) {
    if (c.nazwa == "s_wladajacy") wewnatrz = true;
    if (c.nazwa == "e_wladajacy") wewnatrz = false;
    bool usun = false;
    if (wewnatrz) {
      if (c.nazwa == "v_nazwaPelna") {
        n = c.wartosc;
        tekst_wl += (tekst_wl.empty() ? "" : ", ") + n;
      } else if (c.nazwa == "v_adres") {
        a = c.wartosc;
        tekst_wl += (tekst_wl.empty() ? "" : "; ") + a;
      } else if (c.nazwa == "p_adres" || c.nazwa == "p_nazwaPelna") {
        prefiks = c.wartosc;
      }
      const std::string_view reszta = c.nazwa.size() > 2 ? std::string_view(c.nazwa).substr(2) : "";
      const bool rodzaj = c.nazwa.size() > 2 && c.nazwa[1] == '_' && std::string_view("spve").find(c.nazwa[0]) != std::string_view::npos;
      for (const auto u : usuwane) usun = usun || (rodzaj && reszta == u);
    }
    if (!usun) nowa.dodaj(c.nazwa, c.wartosc);
  }
  if (tekst_wl.empty()) return true;
  for (const char* m : {"s_wladajacy", "p_wladajacy", "v_wladajacy", "e_wladajacy"}) nowa.usun_pierwszy(m);
  nowa.dodaj("s_wladajacy", "");
  nowa.dodaj("p_wladajacy", prefiks);
  nowa.dodaj("v_wladajacy", n + "; " + a);
  nowa.dodaj("e_wladajacy", "");
  r["Attr"] = nowa.json();
  return db.update(k_tabela_1521, r);
}

bool wlasciciele(kit::db::store& db) {
  return kazdy_wiersz(db, "(jsonget(attr,'v_nazwaPelna')<>'') or (jsonget(attr,'v_adres')<>'')", {},
                      [&](kit::db::record& r) { return wlasciciel(db, r); });
}

}  // namespace

std::string rodzaj_geometrii(const lista_czlonow& attr) {
  if (attr.znajdz("s_exterior") >= 0 || attr.znajdz("s_Ring") >= 0) return "A";
  if (attr.znajdz("s_Point") >= 0) return "P";
  if (attr.znajdz("s_ArcString") >= 0 || attr.znajdz("s_Arc") >= 0) return "E";
  return "L";
}

kit::result<void> zmiany2(kit::db::store& db, const tabele_konwersji& tabele, bool reczny,
                          const kit::progress& postep) {
  przebieg p{db, tabele, reczny};
  const auto& tk = tabele.tk();
  const auto klasy = tabele.tt_klas();
  const int64_t kroki = 3 * static_cast<int64_t>(tk.size()) + 3 + static_cast<int64_t>(klasy.size()) + 1;
  int64_t krok = 0;
  // One transaction per step keeps the journal small on large files.
  const auto krok_w_transakcji = [&](const std::function<bool()>& f) -> kit::result<void> {
    if (postep && !postep(krok, kroki)) return std::unexpected(kit::error{"cancelled"});
    ++krok;
    auto tx = db.db().begin();
    if (!f() || !tx.commit()) return std::unexpected(kit::error{db.db().last_error()});
    return {};
  };
  for (int nr = 1; nr <= 3; ++nr) {
    for (auto it = tk.rbegin(); it != tk.rend(); ++it) {
      if (auto k = krok_w_transakcji([&] { return przejdz_kod(p, nr, *it); }); !k) return k;
    }
  }
  // An address's class follows from who names it; the class rows then convert it.
  if (auto k = krok_w_transakcji([&] { return adresy_podmiotow(db); }); !k) return k;
  for (const wiersz_tt* m : klasy) {
    if (auto k = krok_w_transakcji([&] { return przejdz_klase(p, *m); }); !k) return k;
  }
  if (auto k = krok_w_transakcji([&] { return klasouzytki_w_dzialkach(db); }); !k) return k;
  if (auto k = krok_w_transakcji([&] { return grupy_rejestrowe(db, tabele); }); !k) return k;
  if (auto k = krok_w_transakcji([&] { return wlasciciele(db); }); !k) return k;
  if (postep) postep(kroki, kroki);
  return {};
}

}  // namespace dira
