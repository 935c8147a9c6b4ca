/*
 * Makes the areas on the new side of a change list agree with the old side, by proportional
 * correction or by subtracting the other parcels from the old area, and then tidies the rows.
 * Areas are read from text into whole square metres, computed as integers and written back as text
 * in the list's unit. A list's rows are first gathered into a group of rows and new parcels, and
 * bookmarks lead each result back to its row. The four sums belong on the last row of a list, so
 * whatever changes an area or removes rows has to keep them there. The functions taking both
 * tables go through trap and filter trap2 to one list at a time, so the cursors and the filter of
 * both are shared state.
 */
#include "reports/wzde_wyrownanie.h"

#include <algorithm>
#include <array>
#include <set>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

#include "common/konwersje.h"
#include "reports/wzde_dane.h"

namespace dira {

namespace {

/// num / den rounded to a whole number, ties to even, exactly (den > 0).
int64_t dziel_parzyscie(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  // Division in C++ truncates toward zero, so a negative remainder is moved into [0, den) and the
  // quotient to the floor. For -7 / 2 this turns q = -3, r = -1 into q = -4, r = 1; the tie then
  // stays at the even -4.
  if (r < 0) {
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && (q % 2 != 0))) ++q;
  return q;
}

// Ties go to the even are: 1250 m2 becomes 1200, but 1350 m2 becomes 1400.
int64_t do_arow(int64_t m2) { return dziel_parzyscie(m2, 100) * 100; }

// One list row held in memory. The bookmark is the way back to the table row; areas stay as text
// except kl_pew2, which the calculations need in square metres.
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

// Rows and new parcels of one list, where the parcels refer to rows by index. d is empty when no
// row has a pew2.
struct grupa {
  std::vector<wiersz> w;
  std::vector<dzialka> d;
};

// Reads just the rows the table shows, so it must already be filtered to one list. A non-empty
// pew2 opens a new parcel and closes the one before: pew2 of "500", "", "300" gives the row ranges
// [0, 2) and [2, 3).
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
  // A group without parcels also gives 0, so callers check g.d before using the index.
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
  // Rounding absorbs the binary error of the product, so "0.1234" ha is exactly 1234 m2.
  return std::llround(j == jedn_wykazu::ha ? v * 10000.0 : v);
}

std::string tekst_wykazu(int64_t m2, jedn_wykazu j, bool ary) {
  // Rounding comes before the unit is chosen, so 1250 m2 in ares reads "1200" in square metres and
  // 0.12 in hectares.
  if (ary) m2 = do_arow(m2);
  if (j == jedn_wykazu::m2) return std::to_string(m2);
  return liczba_txt(static_cast<double>(m2) / 10000.0, ary ? 2 : 4);
}

// Fits the land uses of each new parcel to that parcel's pew2 and returns the sum written on the
// last row. Areas are all computed into y before anything is written. Without new parcels it
// returns 0 and leaves the table alone.
int64_t wyrownaj_uzytki(kit::mem::table& t, jedn_wykazu j, bool ary, std::vector<opis_wyrownania>& opisy) {
  grupa g = czytaj(t, j);
  if (g.d.empty()) return 0;
  const size_t naj = najwieksza(g);
  std::vector<int64_t> y(g.w.size());
  int64_t wynik = 0;
  for (size_t n = 0; n < g.d.size(); ++n) {
    const auto& d = g.d[n];
    int64_t s = 0;
    // The first of equally large land uses is chosen; it takes what rounding leaves over.
    std::optional<size_t> naj_uz;
    for (size_t i = d.od; i < d.do_; ++i) {
      s += g.w[i].kl_pew2;
      if (!naj_uz || g.w[i].kl_pew2 > g.w[*naj_uz].kl_pew2) naj_uz = i;
    }
    int64_t suma = 0;
    for (size_t i = d.od; i < d.do_; ++i) {
      // The share of the difference; a parcel whose land uses sum to 0 has none to share.
      y[i] = g.w[i].kl_pew2 + (s > 0 ? dziel_parzyscie(g.w[i].kl_pew2 * (d.pole - s), s) : 0);
      // Ares apply to the largest parcel alone, the one whose area pow_dz_przez_odjecie writes in
      // ares; the others keep whole square metres.
      if (ary && n == naj) y[i] = do_arow(y[i]);
      suma += y[i];
    }
    // Shares are rounded one by one and may miss the parcel's area. With 100 m2 and three uses of
    // 33, each share of the missing 1 m2 rounds to 0, so the first use becomes 34. Where the uses
    // sum to 0, the first takes the whole area.
    if (suma != d.pole && naj_uz) {
      y[*naj_uz] += d.pole - suma;
      suma = d.pole;
    }
    wynik += suma;
  }
  for (size_t i = 0; i < g.w.size(); ++i) {
    const auto& r = g.w[i];
    // Rows before the first pew2 belong to no new parcel and have no computed area.
    if (r.dzialka < 0) continue;
    const bool ary_tu = ary && static_cast<size_t>(r.dzialka) == naj;
    // A negative remainder can exceed the land use that takes it; the area written stops at 0.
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

// Gives the largest new parcel what the others leave of the old area. With zastosuj false it only
// tests whether that is allowed and writes nothing, which lets wyrownaj_wykazy decide before it
// changes the list. suma_nowych is set only when the subtraction is applied.
wynik_odjecia pow_dz_przez_odjecie(kit::mem::table& t, const opcje_odjecia& o, std::vector<opis_wyrownania>& opisy,
                                   int64_t& suma_nowych) {
  grupa g = czytaj(t, o.j);
  // An empty list has no old area to subtract from, so it is answered like a refusal.
  if (g.w.empty()) return wynik_odjecia::ponad_tercje;
  const int64_t a = m2_wykazu(g.w.back().suma_pew, o.j);
  const size_t naj = g.d.empty() ? 0 : najwieksza(g);
  int64_t s = 0;
  for (size_t n = 0; n < g.d.size(); ++n)
    if (n != naj) s += g.d[n].pole;
  // Multiplying instead of dividing keeps the test exact. For an old area of 900 the other parcels
  // may reach 300, since 900 > 900 is false; 301 is refused.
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
    // Area of each land-use class in the new parcels other than the largest, summed over all of
    // them.
    std::map<klucz, int64_t> inne;
    std::map<klucz, int64_t> stare;  // the first entry of a class counts
    for (size_t i = 0; i < g.w.size(); ++i) {
      const auto& r = g.w[i];
      if (r.dzialka >= 0 && static_cast<size_t>(r.dzialka) != naj) inne[{r.ofu2, r.ozu2, r.ozk2}] += r.kl_pew2;
      if (!r.ofu.empty() || !r.ozu.empty() || !r.ozk.empty() || !r.kl_pew.empty())
        stare.emplace(klucz{r.ofu, r.ozu, r.ozk}, m2_wykazu(r.kl_pew, o.j));
    }
    // Number of rows of the largest parcel; 1 means that a single land use fills it.
    const size_t klas_naj = dn.do_ - dn.od;
    int64_t suma_kl = 0;
    for (size_t i = 0; i < g.w.size(); ++i) {
      auto& r = g.w[i];
      if (static_cast<size_t>(r.dzialka) == naj && r.dzialka >= 0) {
        const klucz kl{r.ofu2, r.ozu2, r.ozk2};
        const auto st = stare.find(kl);
        if (st != stare.end()) {
          const auto in = inne.find(kl);
          // A class also found in other parcels gets its old area less theirs: 5000 old and 1200
          // elsewhere leave 3800. A class found nowhere else gets the whole parcel if it is the
          // parcel's only row, otherwise its full old area.
          const int64_t pole =
              in != inne.end() ? st->second - in->second : (klas_naj == 1 ? pole_naj : st->second);
          // A class the subtraction would leave with nothing keeps its measured area.
          if (pole > 0) {
            // The row in memory is updated as well, because suma_kl below adds up these values and
            // not the table's text.
            r.kl_pew2 = o.ary ? do_arow(pole) : pole;
            t.go_to(r.zakladka);
            t.edit();
            t.set("kl_pew2", tekst_wykazu(pole, o.j, o.ary));
            t.set("bylo_odjecie_uz", int64_t{1});
            t.post();
          }
        }
      }
      // Added after the possible subtraction and for rows of every new parcel, so the sum matches
      // the areas now in the list.
      if (r.dzialka >= 0) suma_kl += r.kl_pew2;
    }
    ustaw(t, g.w.back(), "suma_kl_pew2", tekst_wykazu(suma_kl, o.j, o.ary));
  }

  // The closing semicolon keeps parcel 12/1 from matching 12/10. Earlier corrections of the
  // largest parcel no longer hold once its area comes from subtraction; comparing idd limits the
  // removal to this list.
  const std::string poczatek = "Działka: " + dn.nr + ";";
  std::erase_if(opisy, [&](const opis_wyrownania& op) {
    return op.opis.starts_with(poczatek) &&
           std::any_of(g.w.begin(), g.w.end(), [&](const wiersz& r) { return r.idd == op.idd; });
  });
  ustaw(t, g.w.back(), "suma_pew2", tekst_wykazu(suma, o.j, o.ary));
  suma_nowych = suma;
  return wynik_odjecia::odjeto;
}

// Spreads the difference between the old area and the sum of the new parcels in proportion to
// their areas. A list of one row, or with new areas summing to 0, is left unwritten, since there
// would be nothing to divide by.
int64_t wyrownaj_pow_dzialek(kit::mem::table& t, jedn_wykazu j, std::vector<opis_wyrownania>& opisy) {
  grupa g = czytaj(t, j);
  int64_t n = 0;
  for (const auto& d : g.d) n += d.pole;
  if (g.w.size() < 2 || n == 0) return n;
  const int64_t a = m2_wykazu(g.w.back().suma_pew, j);
  std::vector<int64_t> pop(g.d.size());
  int64_t suma = 0;
  for (size_t i = 0; i < g.d.size(); ++i) {
    // The correction is rounded by itself: for three parcels of 333 against 1000, each gets 333 *
    // 1 / 999, rounded to 0, and the missing metre is handed out below.
    pop[i] = dziel_parzyscie(g.d[i].pole * (a - n), n);
    suma += g.d[i].pole + pop[i];
  }
  if (suma != a) {
    // A square metre each to the largest parcels first; what is left over goes to the largest.
    std::vector<size_t> kolej(g.d.size());
    std::iota(kolej.begin(), kolej.end(), size_t{0});
    // The stable sort keeps parcels of equal area in list order, so the result is repeatable.
    std::stable_sort(kolej.begin(), kolej.end(), [&](size_t x, size_t y) { return g.d[x].pole > g.d[y].pole; });
    const int64_t krok = a > suma ? 1 : -1;
    const int64_t krokow = std::llabs(a - suma);
    // Once every parcel has had its metre, further steps go to the largest: 5 steps over 3 parcels
    // give it 3 and the other two 1 each.
    for (int64_t k = 0; k < krokow; ++k) pop[kolej[k < static_cast<int64_t>(kolej.size()) ? k : 0]] += krok;
    suma = a;
  }
  for (size_t i = 0; i < g.d.size(); ++i) {
    const auto& d = g.d[i];
    const int64_t wyr = d.pole + pop[i];
    // Written even without a correction, which brings the text to the list's format; a description
    // is added only for a real change.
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

// The suffix is the one utworz_kopie_przejsciowe puts on the idd of a transitional copy.
bool przejsciowa(std::string_view idd) { return !idd.empty() && idd.back() == 'P'; }

/// The rows of a list, in order (trap2 is left filtered to it).
std::vector<kit::mem::bookmark> wiersze_listy(kit::mem::table& trap2, int64_t id) {
  filtruj_liste(trap2, id);
  // Collecting bookmarks first lets callers edit and move about in the list without disturbing a
  // walk over it.
  std::vector<kit::mem::bookmark> w;
  for (trap2.first(); !trap2.eof() && trap2.record_count() > 0; trap2.next()) w.push_back(trap2.get_bookmark());
  return w;
}

bool pusta_strona_stara(const kit::mem::table& t) {
  for (const char* f : {"pew", "ofu", "ozu", "ozk", "kl_pew"})
    if (!t.as_text(f).empty()) return false;
  return true;
}

constexpr std::array<const char*, 4> pola_sum{"suma_pew", "suma_kl_pew", "suma_pew2", "suma_kl_pew2"};

/// Deletes the rows of `usuwane` (row keys) from a list whose rows are `wiersze`, its sums
/// moved first to the last row that stays. trap2 is left unfiltered.
void usun_wiersze_listy(kit::mem::table& trap2, const std::vector<kit::mem::bookmark>& wiersze,
                        const std::set<int64_t>& usuwane) {
  if (usuwane.empty()) return;
  // Keys run parallel to wiersze, so the search for the last remaining row can compare by index
  // without moving the cursor.
  std::vector<int64_t> klucze;
  for (const auto& b : wiersze) {
    trap2.go_to(b);
    klucze.push_back(trap2.as_int("i"));
  }
  trap2.go_to(wiersze.back());
  std::array<std::string, 4> sumy;
  for (size_t f = 0; f < pola_sum.size(); ++f) sumy[f] = trap2.as_text(pola_sum[f]);
  // Searched from the end. If the last row itself stays, the sums are already in place; if no row
  // stays, they go with the list.
  for (size_t n = wiersze.size(); n-- > 0;)
    if (!usuwane.contains(klucze[n])) {
      if (n + 1 != wiersze.size()) {
        trap2.go_to(wiersze[n]);
        trap2.edit();
        for (size_t f = 0; f < pola_sum.size(); ++f) trap2.set(pola_sum[f], sumy[f]);
        trap2.post();
      }
      break;
    }
  bez_filtra_list(trap2);
  for (const int64_t i : usuwane)
    if (trap2.locate("i", {kit::value{i}})) trap2.remove();
}

/// The new side of a list row, as it moves between rows.
struct strona_nowa {
  std::string nr_dz, pew2, ofu2, ozu2, ozk2, kl_pew2, ofu_proj;
  // A row carrying only nr_dz, kl_pew2 or ofu_proj counts as empty too.
  bool pusta() const { return pew2.empty() && ofu2.empty() && ozu2.empty() && ozk2.empty(); }
};

strona_nowa czytaj_nowa(const kit::mem::table& t) {
  return {t.as_text("nr_dz"), t.as_text("pew2"), t.as_text("ofu2"), t.as_text("ozu2"),
          t.as_text("ozk2"), t.as_text("kl_pew2"), t.as_text("ofu_proj")};
}

void pisz_nowa(kit::mem::table& t, const strona_nowa& n) {
  t.edit();
  t.set("nr_dz", n.nr_dz);
  t.set("pew2", n.pew2);
  t.set("ofu2", n.ofu2);
  t.set("ozu2", n.ozu2);
  t.set("ozk2", n.ozk2);
  t.set("kl_pew2", n.kl_pew2);
  t.set("ofu_proj", n.ofu_proj);
  t.post();
}

}  // namespace

// For each list the subtraction is first tested, then parcel areas are settled by one of the two
// methods, and land uses are fitted last. Empty rows are removed after all lists are done, as
// equalising can bring land uses to 0.
void wyrownaj_wykazy(kit::mem::table& trap, kit::mem::table& trap2, const opcje_wyrownania_wykazow& o,
                     std::vector<opis_wyrownania>& opisy, std::vector<std::string>& ostrzezenia) {
  for (trap.first(); !trap.eof(); trap.next()) {
    const int64_t id = trap.as_int("id");
    const std::string idd = trap.as_text("idd");
    filtruj_liste(trap2, id);
    if (trap2.record_count() == 0) continue;
    trap2.last();
    // The old and new sums are read from the last row before any step rewrites them.
    const int64_t stara = m2_wykazu(trap2.as_text("suma_pew"), o.j);
    const int64_t nowa = m2_wykazu(trap2.as_text("suma_pew2"), o.j);
    opcje_odjecia od{o.j, trap.as_text("drp") == "2", o.odjecie_uzytki, false};
    bool odjecie = false;
    if (o.odjecie && trap.as_int("corobic") == 4) {
      int64_t s = 0;
      // A refused subtraction leaves odjecie false, so besides the warning the list falls back to
      // proportional equalisation if o.dzialki asks for it.
      odjecie = pow_dz_przez_odjecie(trap2, od, opisy, s) == wynik_odjecia::odjeto;
      if (!odjecie) ostrzezenia.push_back(msg_ponad_tercje(idd));
    }
    // Transitional lists keep their parcel areas here, though their land uses are still equalised
    // below.
    if (!przejsciowa(idd) && stara != nowa && !odjecie && o.dzialki) wyrownaj_pow_dzialek(trap2, o.j, opisy);
    if (odjecie) {
      int64_t s = 0;
      od.zastosuj = true;
      pow_dz_przez_odjecie(trap2, od, opisy, s);
    }
    // Has to follow the parcel step, since it reads the pew2 just written. Ares are used only
    // where the subtraction took place and drp is "2".
    if (o.uzytki) wyrownaj_uzytki(trap2, o.j, odjecie && od.ary, opisy);
  }
  usun_puste_wiersze(trap, trap2, o.j);
}

void usun_puste_wiersze(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j) {
  for (trap.first(); !trap.eof(); trap.next()) {
    if (przejsciowa(trap.as_text("idd"))) continue;
    const auto w = wiersze_listy(trap2, trap.as_int("id"));
    // A list of one row keeps it even if empty, because its sums stand there.
    if (w.size() < 2) continue;
    std::set<int64_t> puste;
    for (const auto& b : w) {
      trap2.go_to(b);
      // Zero in either unit of the list ("0.00", "0.0000", "0"); an empty area is no zero.
      const std::string kl = trap2.as_text("kl_pew2");
      if (kl.empty() || m2_wykazu(kl, j) != 0) continue;
      bool pusty = true;
      // A zero land use stays if its row also opens a new parcel or shows anything of the old
      // side. The new class in ofu2 is not looked at: a vanished land use goes although it still
      // has a name.
      for (const char* f : {"pew", "pew2", "ofu", "ozu", "ozk"})
        if (!trap2.as_text(f).empty()) pusty = false;
      if (pusty) puste.insert(trap2.as_int("i"));
    }
    // A list all of whose rows are empty keeps its first, which holds the sums.
    if (puste.size() == w.size()) {
      trap2.go_to(w.front());
      puste.erase(trap2.as_int("i"));
    }
    usun_wiersze_listy(trap2, w, puste);
  }
  bez_filtra_list(trap2);
  trap.first();
}

void nie_zmieniaj_1m2(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j) {
  for (trap.first(); !trap.eof(); trap.next()) {
    if (trap.as_text("idd").empty()) continue;
    const bool ary = trap.as_text("drp") == "2";
    const auto w = wiersze_listy(trap2, trap.as_int("id"));
    if (w.empty()) continue;
    int64_t suma_dz = 0, suma_uz = 0;
    // One side of a row: the old area kept when the new differs from it by one square metre.
    auto strona = [&](const char* stare, const char* nowe, int64_t& suma) {
      const std::string b_txt = trap2.as_text(nowe);
      if (b_txt.empty()) return;
      const int64_t a = m2_wykazu(trap2.as_text(stare), j), b = m2_wykazu(b_txt, j);
      // An old 1200 against a new 1201 is written back as 1200, while 1202 stays. The sum takes
      // the value the row ends up with, rounded to ares when the list is in ares.
      if (std::llabs(a - b) == 1) {
        trap2.edit();
        trap2.set(nowe, tekst_wykazu(a, j, ary));
        trap2.post();
        suma += ary ? do_arow(a) : a;
      } else {
        suma += b;
      }
    };
    for (const auto& b : w) {
      trap2.go_to(b);
      strona("pew", "pew2", suma_dz);
      strona("kl_pew", "kl_pew2", suma_uz);
    }
    // Both sums are rebuilt from the rows, so they follow any area put back above.
    trap2.go_to(w.back());
    trap2.edit();
    trap2.set("suma_kl_pew2", tekst_wykazu(suma_uz, j));
    trap2.set("suma_pew2", tekst_wykazu(suma_dz, j));
    trap2.post();
  }
  bez_filtra_list(trap2);
  trap.first();
}

// Rounds lists with drp "2" in three steps: every part, then the totals on the last row, then the
// largest part, which absorbs the difference. Three parts of 1240 with a total of 3720 become 1200
// each against 3700, so the first ends as 1300.
void zaokraglij_do_arow(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j) {
  for (trap.first(); !trap.eof(); trap.next()) {
    if (trap.as_text("drp") != "2" || przejsciowa(trap.as_text("idd"))) continue;
    const auto w = wiersze_listy(trap2, trap.as_int("id"));
    if (w.empty()) continue;
    struct czesc {
      // Starts below any area, and wiersz is an index into w that stays empty when the column has
      // no parts.
      int64_t suma = 0, naj = -1;
      std::optional<size_t> wiersz;
    } dz, uz;
    auto zaokraglij = [&](size_t n, const char* pole, czesc& c) {
      const std::string t = trap2.as_text(pole);
      if (t.empty()) return;
      const int64_t v = do_arow(m2_wykazu(t, j));
      trap2.set(pole, tekst_wykazu(v, j, true));
      c.suma += v;
      // The first of equal largest parts takes the difference.
      if (!c.wiersz || v > c.naj) {
        c.naj = v;
        c.wiersz = n;
      }
    };
    for (size_t n = 0; n < w.size(); ++n) {
      trap2.go_to(w[n]);
      // zaokraglij only sets fields, so both calls must lie between this edit and the post.
      trap2.edit();
      zaokraglij(n, "pew2", dz);
      zaokraglij(n, "kl_pew2", uz);
      trap2.post();
    }
    trap2.go_to(w.back());
    std::array<int64_t, 2> sumy{};
    trap2.edit();
    for (size_t f = 0; f < 2; ++f) {
      const char* pole = f == 0 ? "suma_pew2" : "suma_kl_pew2";
      const std::string t = trap2.as_text(pole);
      // The stored total is rounded itself; adding up rounded parts would carry their rounding
      // errors into it.
      sumy[f] = do_arow(m2_wykazu(t, j));
      if (!t.empty()) trap2.set(pole, tekst_wykazu(sumy[f], j, true));
    }
    trap2.post();
    for (size_t f = 0; f < 2; ++f) {
      const czesc& c = f == 0 ? dz : uz;
      const char* pole = f == 0 ? "pew2" : "kl_pew2";
      if (!c.wiersz || sumy[f] == c.suma) continue;
      trap2.go_to(w[*c.wiersz]);
      trap2.edit();
      trap2.set(pole, tekst_wykazu(c.naj + sumy[f] - c.suma, j, true));
      trap2.post();
    }
  }
  // Rounding can turn a small land use into nothing, such as 40 m2 into 0, so the rows emptied
  // that way are removed.
  usun_puste_wiersze(trap, trap2, j);
}

// Takes the new sides off the list, merges land uses where a parcel has an ofu_proj, and lays them
// back from the top. The old sides stay on their rows, so the two sides of a row may pair
// differently afterwards.
void zmien_na_tp(kit::mem::table& trap, kit::mem::table& trap2, jedn_wykazu j) {
  for (trap.first(); !trap.eof(); trap.next()) {
    if (przejsciowa(trap.as_text("idd"))) continue;
    const auto w = wiersze_listy(trap2, trap.as_int("id"));
    if (w.empty()) continue;
    // The new sides in order, each new parcel's land uses made one where it has an OFU_PROJ.
    std::vector<strona_nowa> nowe;
    bool aktywny = false;
    std::optional<size_t> scalony;  // the parcel's land use that takes the others
    int64_t suma = 0;
    // Writes the total into the merged land use and resets for the next parcel. It must run at
    // each new parcel and once more after the last row, or the final parcel would keep only its
    // first area.
    auto zamknij = [&] {
      if (scalony) nowe[*scalony].kl_pew2 = tekst_wykazu(suma, j);
      scalony.reset();
      suma = 0;
    };
    for (const auto& b : w) {
      trap2.go_to(b);
      strona_nowa n = czytaj_nowa(trap2);
      if (!n.pew2.empty()) {
        zamknij();
        aktywny = !n.ofu_proj.empty();
      }
      if (aktywny && !n.ofu2.empty()) {
        suma += m2_wykazu(n.kl_pew2, j);
        // Its area is already in suma, so the row's new side is dropped: uses of 300, 200 and 100
        // become one line of 600.
        if (scalony) continue;  // merged into the parcel's first land use
        n.ofu2 = n.ofu_proj;
        n.ozu2.clear();
        n.ozk2.clear();
        scalony = nowe.size();
      }
      // Empty new sides are not carried over, which closes gaps on the right-hand side.
      if (!n.pusta()) nowe.push_back(std::move(n));
    }
    zamknij();
    // Laid onto the rows from the top; a row left with neither side goes.
    std::set<int64_t> usuwane;
    for (size_t m = 0; m < w.size(); ++m) {
      trap2.go_to(w[m]);
      // At most one new side is kept per row, so nowe always fits. Rows past its end get an empty
      // new side, clearing what was moved up.
      pisz_nowa(trap2, m < nowe.size() ? nowe[m] : strona_nowa{});
      if (m >= nowe.size() && pusta_strona_stara(trap2)) usuwane.insert(trap2.as_int("i"));
    }
    usun_wiersze_listy(trap2, w, usuwane);
  }
  bez_filtra_list(trap2);
  trap.first();
}

}  // namespace dira
