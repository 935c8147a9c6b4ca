#include "uklady_korekta_65.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace dira {
namespace {

struct normalizacja {
  double s, cx, cy, ox, oy;
};

// [zone - 1][inverse]
constexpr normalizacja normy[5][2] = {
    {{3.16701285208058e-06, 5517488.50603, 4598889.1111, 5517488.53158, 4598889.14168},
     {3.16700906695084e-06, 5517488.53158, 4598889.14168, 5517488.50603, 4598889.1111}},
    {{3.66728860991941e-06, 5796241.28401, 4559496.86327, 5796241.21486, 4559496.99075},
     {3.66728281183833e-06, 5796241.21486, 4559496.99075, 5796241.28401, 4559496.86327}},
    {{3.76506426727652e-06, 5970419.49328, 3548547.30784, 5970419.3611, 3548547.29359},
     {3.76507921820784e-06, 5970419.3611, 3548547.29359, 5970419.49328, 3548547.30784}},
    {{3.38504778871894e-06, 5619707.60717, 3751470.35185, 5619707.74836, 3751470.26874},
     {3.38505646756076e-06, 5619707.74836, 3751470.26874, 5619707.60717, 3751470.35185}},
    {{4.68604484483043e-06, 908669.91787, 244104.09992, 908670.18005, 244104.06678},
     {4.6860488749539e-06, 908670.18005, 244104.06678, 908669.91787, 244104.09992}},
};

int stopien_plus_1(int strefa) { return strefa == 5 ? 13 : 17; }

// Sum over i = 0..n-1 (power of u) and j = 0..n-1-i (power of v), coefficients in that order.
double wielomian(const std::vector<double>& a, int n, double u, double v) {
  double suma = 0, ui = 1;
  std::size_t k = 0;
  for (int i = 0; i < n; ++i) {
    const int m = n - i;  // terms j = 0..m-1
    double w = 0;
    for (int j = m - 1; j >= 0; --j) w = w * v + a[k + static_cast<std::size_t>(j)];
    suma += w * ui;
    k += static_cast<std::size_t>(m);
    ui *= u;
  }
  return suma;
}

std::atomic<std::shared_ptr<const tablice_korekty_65>>& zainstalowane() {
  static std::atomic<std::shared_ptr<const tablice_korekty_65>> t;
  return t;
}

kit::error blad(int linia, const std::string& tekst) {
  return {"korekta_65: wiersz " + std::to_string(linia) + ": " + tekst, linia};
}

}  // namespace

int tablice_korekty_65::liczba_wspolczynnikow(int strefa) {
  const int n = stopien_plus_1(strefa);
  return n * (n + 1) / 2;
}

bool tablice_korekty_65::ma_strefe(int strefa, bool odwrotna) const {
  if (strefa < 1 || strefa > 5) return false;
  const auto& w = m_wektory[static_cast<std::size_t>(strefa - 1)][odwrotna ? 1 : 0];
  return !w.ax.empty() && !w.ay.empty();
}

TPoint_d tablice_korekty_65::popraw(int strefa, bool odwrotna, TPoint_d p) const {
  if (!ma_strefe(strefa, odwrotna)) return p;
  const normalizacja& nr = normy[strefa - 1][odwrotna ? 1 : 0];
  const double u = (p.x - nr.cx) * nr.s;
  const double v = (p.y - nr.cy) * nr.s;
  if (std::fabs(u) > 1 || std::fabs(v) > 1) return p;
  const auto& w = m_wektory[static_cast<std::size_t>(strefa - 1)][odwrotna ? 1 : 0];
  const int n = stopien_plus_1(strefa);
  return {nr.ox + wielomian(w.ax, n, u, v), nr.oy + wielomian(w.ay, n, u, v)};
}

kit::result<tablice_korekty_65> tablice_korekty_65::z_tekstu(std::string_view tekst) {
  tablice_korekty_65 t;
  std::vector<double>* biezacy = nullptr;
  std::size_t oczekiwane = 0;
  int linia_naglowka = 0;
  std::istringstream in{std::string(tekst)};
  std::string linia;
  int nr = 0;
  auto zamknij = [&]() -> bool { return biezacy == nullptr || biezacy->size() == oczekiwane; };
  while (std::getline(in, linia)) {
    ++nr;
    if (auto h = linia.find('#'); h != std::string::npos) linia.erase(h);
    std::istringstream slowa(linia);
    std::string slowo;
    if (!(slowa >> slowo)) continue;
    if (slowo == "strefa") {
      if (!zamknij()) return std::unexpected(blad(linia_naglowka, "zła liczba współczynników"));
      int strefa = 0;
      std::string kierunek, os;
      if (!(slowa >> strefa >> kierunek >> os) || strefa < 1 || strefa > 5 ||
          (kierunek != "wprost" && kierunek != "odwrotnie") || (os != "x" && os != "y"))
        return std::unexpected(blad(nr, "zły nagłówek"));
      auto& w = t.m_wektory[static_cast<std::size_t>(strefa - 1)][kierunek == "odwrotnie" ? 1 : 0];
      biezacy = os == "x" ? &w.ax : &w.ay;
      if (!biezacy->empty()) return std::unexpected(blad(nr, "powtórzony wektor"));
      oczekiwane = static_cast<std::size_t>(liczba_wspolczynnikow(strefa));
      linia_naglowka = nr;
      continue;
    }
    if (biezacy == nullptr) return std::unexpected(blad(nr, "liczba przed nagłówkiem"));
    do {
      double v = 0;
      auto [koniec, ec] = std::from_chars(slowo.data(), slowo.data() + slowo.size(), v);
      if (ec != std::errc{} || koniec != slowo.data() + slowo.size())
        return std::unexpected(blad(nr, "to nie liczba: " + slowo));
      if (biezacy->size() == oczekiwane) return std::unexpected(blad(nr, "za dużo współczynników"));
      biezacy->push_back(v);
    } while (slowa >> slowo);
  }
  if (!zamknij()) return std::unexpected(blad(linia_naglowka, "zła liczba współczynników"));
  return t;
}

kit::result<tablice_korekty_65> tablice_korekty_65::wczytaj(const std::filesystem::path& plik) {
  std::ifstream in(plik, std::ios::binary);
  if (!in) return std::unexpected(kit::error{"brak pliku " + plik.string(), 0});
  std::ostringstream s;
  s << in.rdbuf();
  auto t = z_tekstu(s.str());
  if (!t) t.error().text = plik.string() + ": " + t.error().text;
  return t;
}

void ustaw_korekte_65(std::shared_ptr<const tablice_korekty_65> tablice) {
  zainstalowane().store(std::move(tablice));
}

std::shared_ptr<const tablice_korekty_65> korekta_65_tablice() { return zainstalowane().load(); }

kit::result<void> wczytaj_korekte_65(const std::filesystem::path& folder_danych) {
  auto t = tablice_korekty_65::wczytaj(folder_danych / plik_korekty_65);
  if (!t) return std::unexpected(t.error());
  ustaw_korekte_65(std::make_shared<const tablice_korekty_65>(std::move(*t)));
  return {};
}

wynik_korekty_65 korekta_65(double x, double y, int strefa, bool odwrotna) {
  if (strefa < 1 || strefa > 5) return {{x, y}, false};
  const auto t = korekta_65_tablice();
  if (!t || !t->ma_strefe(strefa, odwrotna)) return {{x, y}, true};
  return {t->popraw(strefa, odwrotna, {x, y}), false};
}

}  // namespace dira
