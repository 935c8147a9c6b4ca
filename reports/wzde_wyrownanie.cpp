#include "reports/wzde_wyrownanie.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

#include "common/konwersje.h"

namespace dira {

namespace {

/// num / den rounded to a whole number, ties to even, exactly (den > 0).
int64_t dziel_parzyscie(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  if (r < 0) {
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && (q % 2 != 0))) ++q;
  return q;
}

int64_t do_arow(int64_t m2) { return dziel_parzyscie(m2, 100) * 100; }

struct wiersz {
  kit::mem::bookmark zakladka{};
  std::string idd, nr_dz, pew2, ofu2, ozu2, ozk2, ofu, ozu, ozk, kl_pew, suma_pew;
  int64_t kl_pew2 = 0;
  int dzialka = -1;  ///< index of its new parcel; -1 before the first pew2
};

struct dzialka {
  std::string nr;
  int64_t pole = 0;
  size_t od = 0, do_ = 0;  ///< its rows [od, do_)
};

struct grupa {
  std::vector<wiersz> w;
  std::vector<dzialka> d;
};

grupa czytaj(kit::mem::table& t, jedn_wykazu j) {
  grupa g;
  for (t.first(); !t.eof(); t.next()) {
    wiersz r;
    r.zakladka = t.get_bookmark();
    r.idd = t.as_text("idd");
    r.nr_dz = t.as_text("nr_dz");
    r.pew2 = t.as_text("pew2");
    r.ofu2 = t.as_text("ofu2");
    r.ozu2 = t.as_text("ozu2");
    r.ozk2 = t.as_text("ozk2");
    r.ofu = t.as_text("ofu");
    r.ozu = t.as_text("ozu");
    r.ozk = t.as_text("ozk");
    r.kl_pew = t.as_text("kl_pew");
    r.suma_pew = t.as_text("suma_pew");
    r.kl_pew2 = m2_wykazu(t.as_text("kl_pew2"), j);
    if (!r.pew2.empty()) {
      if (!g.d.empty()) g.d.back().do_ = g.w.size();
      g.d.push_back({r.nr_dz, m2_wykazu(r.pew2, j), g.w.size(), 0});
    }
    r.dzialka = static_cast<int>(g.d.size()) - 1;
    g.w.push_back(std::move(r));
  }
  if (!g.d.empty()) g.d.back().do_ = g.w.size();
  return g;
}

/// The first new parcel of the greatest area (a later one must be strictly greater).
size_t najwieksza(const grupa& g) {
  size_t n = 0;
  for (size_t i = 1; i < g.d.size(); ++i)
    if (g.d[i].pole > g.d[n].pole) n = i;
  return n;
}

void ustaw(kit::mem::table& t, const wiersz& r, std::string_view pole, const std::string& wartosc) {
  t.go_to(r.zakladka);
  t.edit();
  t.set(pole, wartosc);
  t.post();
}

std::string liczba_opisu(int64_t m2, jedn_wykazu j) {
  return j == jedn_wykazu::ha ? liczba_txt(static_cast<double>(m2) / 10000.0, 4) : std::to_string(m2);
}

}  // namespace

int64_t m2_wykazu(std::string_view tekst, jedn_wykazu j) {
  const double v = txt_float(tekst);
  return std::llround(j == jedn_wykazu::ha ? v * 10000.0 : v);
}

std::string tekst_wykazu(int64_t m2, jedn_wykazu j, bool ary) {
  if (ary) m2 = do_arow(m2);
  if (j == jedn_wykazu::m2) return std::to_string(m2);
  return liczba_txt(static_cast<double>(m2) / 10000.0, ary ? 2 : 4);
}

int64_t wyrownaj_uzytki(kit::mem::table& t, jedn_wykazu j, bool ary, std::vector<opis_wyrownania>& opisy) {
  grupa g = czytaj(t, j);
  if (g.d.empty()) return 0;
  const size_t naj = najwieksza(g);
  std::vector<int64_t> y(g.w.size());
  int64_t wynik = 0;
  for (size_t n = 0; n < g.d.size(); ++n) {
    const auto& d = g.d[n];
    int64_t s = 0;
    std::optional<size_t> naj_uz;
    for (size_t i = d.od; i < d.do_; ++i) {
      s += g.w[i].kl_pew2;
      if (!naj_uz || g.w[i].kl_pew2 > g.w[*naj_uz].kl_pew2) naj_uz = i;
    }
    int64_t suma = 0;
    for (size_t i = d.od; i < d.do_; ++i) {
      // The share of the difference; a parcel whose land uses sum to 0 has none to share.
      y[i] = g.w[i].kl_pew2 + (s > 0 ? dziel_parzyscie(g.w[i].kl_pew2 * (d.pole - s), s) : 0);
      if (ary && n == naj) y[i] = do_arow(y[i]);
      suma += y[i];
    }
    if (suma != d.pole && naj_uz) {
      y[*naj_uz] += d.pole - suma;
      suma = d.pole;
    }
    wynik += suma;
  }
  for (size_t i = 0; i < g.w.size(); ++i) {
    const auto& r = g.w[i];
    if (r.dzialka < 0) continue;
    const bool ary_tu = ary && static_cast<size_t>(r.dzialka) == naj;
    const int64_t wyr = std::max<int64_t>(y[i], 0);
    // An equalised area of nothing is written too: the land use is gone from the new parcel.
    if (wyr != r.kl_pew2) ustaw(t, r, "kl_pew2", tekst_wykazu(wyr, j, ary_tu));
    else if (ary_tu) ustaw(t, r, "kl_pew2", tekst_wykazu(wyr, j, true));
    if (wyr != r.kl_pew2)
      opisy.push_back({r.idd, "Działka: " + g.d[static_cast<size_t>(r.dzialka)].nr + "; użytek: " + r.ofu2 + " " +
                                  r.ozu2 + " " + r.ozk2 + "; pow. zred.: " + liczba_opisu(r.kl_pew2, j) +
                                  "; poprawka: " + liczba_opisu(wyr - r.kl_pew2, j) +
                                  "; pow. wyrównana: " + liczba_opisu(wyr, j)});
  }
  ustaw(t, g.w.back(), "suma_kl_pew2", tekst_wykazu(wynik, j, ary));
  return wynik;
}

std::string msg_ponad_tercje(std::string_view idd) {
  return "Działka " + std::string(idd) +
         " ma ustawione rozliczenie 33%, ale suma nowych działek jest większa niż 1/3. Zmień rodzaj rozliczenia dla "
         "tej działki!";
}

wynik_odjecia pow_dz_przez_odjecie(kit::mem::table& t, const opcje_odjecia& o, std::vector<opis_wyrownania>& opisy,
                                   int64_t& suma_nowych) {
  grupa g = czytaj(t, o.j);
  if (g.w.empty()) return wynik_odjecia::ponad_tercje;
  const int64_t a = m2_wykazu(g.w.back().suma_pew, o.j);
  const size_t naj = g.d.empty() ? 0 : najwieksza(g);
  int64_t s = 0;
  for (size_t n = 0; n < g.d.size(); ++n)
    if (n != naj) s += g.d[n].pole;
  if (3 * s > a) return wynik_odjecia::ponad_tercje;
  if (!o.zastosuj) return wynik_odjecia::odjeto;
  if (g.d.empty()) {
    suma_nowych = 0;
    return wynik_odjecia::odjeto;
  }
  const auto& dn = g.d[naj];
  // To ares the others count rounded, so the largest's are is what the old parcel's leaves.
  const int64_t pole_naj = o.ary ? do_arow(a - do_arow(s)) : a - s;
  ustaw(t, g.w[dn.od], "pew2", tekst_wykazu(pole_naj, o.j, o.ary));
  const int64_t suma = s + pole_naj;

  if (o.uzytki) {
    using klucz = std::tuple<std::string, std::string, std::string>;
    std::map<klucz, int64_t> inne;
    std::map<klucz, int64_t> stare;  // the first entry of a class counts
    for (size_t i = 0; i < g.w.size(); ++i) {
      const auto& r = g.w[i];
      if (r.dzialka >= 0 && static_cast<size_t>(r.dzialka) != naj) inne[{r.ofu2, r.ozu2, r.ozk2}] += r.kl_pew2;
      if (!r.ofu.empty() || !r.ozu.empty() || !r.ozk.empty() || !r.kl_pew.empty())
        stare.emplace(klucz{r.ofu, r.ozu, r.ozk}, m2_wykazu(r.kl_pew, o.j));
    }
    const size_t klas_naj = dn.do_ - dn.od;
    int64_t suma_kl = 0;
    for (size_t i = 0; i < g.w.size(); ++i) {
      auto& r = g.w[i];
      if (static_cast<size_t>(r.dzialka) == naj && r.dzialka >= 0) {
        const klucz kl{r.ofu2, r.ozu2, r.ozk2};
        const auto st = stare.find(kl);
        if (st != stare.end()) {
          const auto in = inne.find(kl);
          const int64_t pole =
              in != inne.end() ? st->second - in->second : (klas_naj == 1 ? pole_naj : st->second);
          // A class the subtraction would leave with nothing keeps its measured area.
          if (pole > 0) {
            r.kl_pew2 = o.ary ? do_arow(pole) : pole;
            t.go_to(r.zakladka);
            t.edit();
            t.set("kl_pew2", tekst_wykazu(pole, o.j, o.ary));
            t.set("bylo_odjecie_uz", int64_t{1});
            t.post();
          }
        }
      }
      if (r.dzialka >= 0) suma_kl += r.kl_pew2;
    }
    ustaw(t, g.w.back(), "suma_kl_pew2", tekst_wykazu(suma_kl, o.j, o.ary));
  }

  const std::string poczatek = "Działka: " + dn.nr + ";";
  std::erase_if(opisy, [&](const opis_wyrownania& op) {
    return op.opis.starts_with(poczatek) &&
           std::any_of(g.w.begin(), g.w.end(), [&](const wiersz& r) { return r.idd == op.idd; });
  });
  ustaw(t, g.w.back(), "suma_pew2", tekst_wykazu(suma, o.j, o.ary));
  suma_nowych = suma;
  return wynik_odjecia::odjeto;
}

int64_t wyrownaj_pow_dzialek(kit::mem::table& t, jedn_wykazu j, std::vector<opis_wyrownania>& opisy) {
  grupa g = czytaj(t, j);
  int64_t n = 0;
  for (const auto& d : g.d) n += d.pole;
  if (g.w.size() < 2 || n == 0) return n;
  const int64_t a = m2_wykazu(g.w.back().suma_pew, j);
  std::vector<int64_t> pop(g.d.size());
  int64_t suma = 0;
  for (size_t i = 0; i < g.d.size(); ++i) {
    pop[i] = dziel_parzyscie(g.d[i].pole * (a - n), n);
    suma += g.d[i].pole + pop[i];
  }
  if (suma != a) {
    // A square metre each to the largest parcels first; what is left over goes to the largest.
    std::vector<size_t> kolej(g.d.size());
    std::iota(kolej.begin(), kolej.end(), size_t{0});
    std::stable_sort(kolej.begin(), kolej.end(), [&](size_t x, size_t y) { return g.d[x].pole > g.d[y].pole; });
    const int64_t krok = a > suma ? 1 : -1;
    const int64_t krokow = std::llabs(a - suma);
    for (int64_t k = 0; k < krokow; ++k) pop[kolej[k < static_cast<int64_t>(kolej.size()) ? k : 0]] += krok;
    suma = a;
  }
  for (size_t i = 0; i < g.d.size(); ++i) {
    const auto& d = g.d[i];
    const int64_t wyr = d.pole + pop[i];
    ustaw(t, g.w[d.od], "pew2", tekst_wykazu(wyr, j));
    if (pop[i] != 0)
      opisy.push_back({g.w[d.od].idd, "Działka: " + d.nr + "; pow. zred.: " + liczba_opisu(d.pole, j) +
                                          "; poprawka: " + liczba_opisu(pop[i], j) +
                                          "; pow. wyrównana: " + liczba_opisu(wyr, j)});
  }
  ustaw(t, g.w.back(), "suma_pew2", tekst_wykazu(suma, j));
  return suma;
}

namespace {

void na_liste(kit::mem::table& trap2, int64_t id) {
  trap2.set_filter("id=" + std::to_string(id));
  trap2.set_filtered(true);
  trap2.first();
}

bool przejsciowa(std::string_view idd) { return !idd.empty() && idd.back() == 'P'; }

/// The rows of one list (filtered) that are empty zero rows; the sums of a last such row go to
/// the row before it.
std::vector<int64_t> puste_wiersze(kit::mem::table& trap2) {
  std::vector<int64_t> puste;
  if (trap2.record_count() < 2) return puste;
  std::vector<kit::mem::bookmark> wiersze;
  for (trap2.first(); !trap2.eof(); trap2.next()) wiersze.push_back(trap2.get_bookmark());
  for (size_t n = 0; n < wiersze.size(); ++n) {
    trap2.go_to(wiersze[n]);
    const std::string kl = trap2.as_text("kl_pew2");
    if (kl != "0.00" && kl != "0.0000") continue;
    bool pusty = true;
    for (const char* f : {"pew", "pew2", "ofu", "ozu", "ozk"})
      if (!trap2.as_text(f).empty()) pusty = false;
    if (!pusty) continue;
    puste.push_back(trap2.as_int("i"));
    if (n + 1 == wiersze.size() && n > 0) {
      std::vector<std::pair<const char*, std::string>> sumy;
      for (const char* f : {"suma_pew", "suma_kl_pew", "suma_pew2", "suma_kl_pew2"}) sumy.emplace_back(f, trap2.as_text(f));
      trap2.go_to(wiersze[n - 1]);
      trap2.edit();
      for (const auto& [f, v] : sumy) trap2.set(f, v);
      trap2.post();
    }
  }
  return puste;
}

}  // namespace

void wyrownaj_wykazy(kit::mem::table& trap, kit::mem::table& trap2, const opcje_wyrownania_wykazow& o,
                     std::vector<opis_wyrownania>& opisy, std::vector<std::string>& ostrzezenia) {
  std::vector<int64_t> puste;
  for (trap.first(); !trap.eof(); trap.next()) {
    const int64_t id = trap.as_int("id");
    const std::string idd = trap.as_text("idd");
    na_liste(trap2, id);
    if (trap2.record_count() == 0) continue;
    trap2.last();
    const int64_t stara = m2_wykazu(trap2.as_text("suma_pew"), o.j);
    const int64_t nowa = m2_wykazu(trap2.as_text("suma_pew2"), o.j);
    opcje_odjecia od{o.j, trap.as_text("drp") == "2", o.odjecie_uzytki, false};
    bool odjecie = false;
    if (o.odjecie && trap.as_int("corobic") == 4) {
      int64_t s = 0;
      odjecie = pow_dz_przez_odjecie(trap2, od, opisy, s) == wynik_odjecia::odjeto;
      if (!odjecie) ostrzezenia.push_back(msg_ponad_tercje(idd));
    }
    if (!przejsciowa(idd) && stara != nowa && !odjecie && o.dzialki) wyrownaj_pow_dzialek(trap2, o.j, opisy);
    if (odjecie) {
      int64_t s = 0;
      od.zastosuj = true;
      pow_dz_przez_odjecie(trap2, od, opisy, s);
    }
    if (o.uzytki) wyrownaj_uzytki(trap2, o.j, odjecie && od.ary, opisy);
    if (!przejsciowa(idd)) {
      na_liste(trap2, id);
      const auto p = puste_wiersze(trap2);
      puste.insert(puste.end(), p.begin(), p.end());
    }
  }
  trap2.set_filtered(false);
  trap2.set_filter("");
  for (const int64_t i : puste)
    if (trap2.locate("i", {kit::value{i}})) trap2.remove();
  trap.first();
}

}  // namespace dira
