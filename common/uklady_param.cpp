#include "uklady_param.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>

namespace dira {
namespace {

using zespolona = std::complex<double>;

// Lines cut at "#", trimmed, empty ones dropped.
std::optional<std::vector<std::string>> wiersze_pliku(const std::filesystem::path& plik) {
  std::ifstream in(plik, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> w;
  std::string s;
  while (std::getline(in, s)) {
    if (auto h = s.find('#'); h != std::string::npos) s.erase(h);
    const auto a = s.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string::npos) continue;
    const auto b = s.find_last_not_of(" \t\r\n\f\v");
    w.push_back(s.substr(a, b - a + 1));
  }
  return w;
}

std::optional<double> liczba(std::string_view s) {
  double v = 0;
  auto [k, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || k != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<int> calkowita(std::string_view s) {
  int v = 0;
  auto [k, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || k != s.data() + s.size()) return std::nullopt;
  return v;
}

// Token k (from 1) of a line: runs of characters above code 32.
std::string_view token(std::string_view linia, int k) {
  std::size_t i = 0;
  for (int n = 1;; ++n) {
    while (i < linia.size() && static_cast<unsigned char>(linia[i]) <= 32) ++i;
    if (i >= linia.size()) return {};
    std::size_t j = i;
    while (j < linia.size() && static_cast<unsigned char>(linia[j]) > 32) ++j;
    if (n == k) return linia.substr(i, j - i);
    i = j;
  }
}

// A block of five numbers, a coefficient count and the pairs, starting at line s.
std::optional<Ttransf_uklad_l_param> blok_trf(const std::vector<std::string>& w, std::size_t s,
                                              std::size_t minimum_bez_par) {
  Ttransf_uklad_l_param p;
  double v[5];
  for (std::size_t i = 0; i < 5; ++i) {
    const auto l = liczba(w[s + i]);
    if (!l) return std::nullopt;
    v[i] = *l;
  }
  const auto c = calkowita(w[s + 5]);
  if (!c || *c < 0) return std::nullopt;
  if (w.size() < minimum_bez_par + 2 * static_cast<std::size_t>(*c)) return std::nullopt;
  for (std::size_t k = 0; k < static_cast<std::size_t>(*c); ++k) {
    const auto re = liczba(w[s + 6 + 2 * k]), im = liczba(w[s + 7 + 2 * k]);
    if (!re || !im) return std::nullopt;
    p.tab.push_back({*re, *im});
  }
  p.norm = v[0];
  p.normZ = {v[0], 0};
  p.pier = {v[1], v[2]};
  p.wtor = {v[3], v[4]};
  return p;
}

std::optional<Ttransf_uklad_l_param> blok_lok(const std::vector<std::string>& w, TPoint_d pier,
                                              TPoint_d wtor, std::size_t linia_norm, int d) {
  Ttransf_uklad_l_param p;
  const auto n = liczba(token(w[linia_norm], 1));
  if (!n) return std::nullopt;
  for (std::size_t k = 0; k <= static_cast<std::size_t>(d); ++k) {
    const auto& l = w[linia_norm + 1 + k];
    const auto re = liczba(token(l, 1)), im = liczba(token(l, 2));
    if (!re || !im) return std::nullopt;
    p.tab.push_back({*re, *im});
  }
  p.norm = *n;
  p.normZ = {*n, 0};
  p.pier = pier;
  p.wtor = wtor;
  return p;
}

std::optional<TPoint_d> para(const std::string& linia) {
  const auto x = liczba(token(linia, 1)), y = liczba(token(linia, 2));
  if (!x || !y) return std::nullopt;
  return TPoint_d{*x, *y};
}

// 80-bit x87 extended float, little-endian.
double z_extended(const unsigned char* b) {
  std::uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | b[i];
  const int se = b[8] | (b[9] << 8);
  const int e = se & 0x7fff;
  const double znak = (se & 0x8000) ? -1.0 : 1.0;
  if (e == 0x7fff) return znak * brak_wartosci;  // infinities and NaNs count as missing
  return znak * std::ldexp(static_cast<double>(m), (e == 0 ? 1 : e) - 16383 - 63);
}

void wczytaj_korH(Ttransf_uklad_l& u, const std::filesystem::path& plik) {
  auto k = plik;
  k += ".tkh";
  std::error_code ec;
  if (std::filesystem::exists(k, ec)) u.ustaw_korH(TkorHausbrandta::wczytaj(k));
}

bool blisko(TPoint_d a, TPoint_d b) { return std::hypot(a.x - b.x, a.y - b.y) < 100; }
bool rowne(TPoint_d a, TPoint_d b) { return a.x == b.x && a.y == b.y; }

}  // namespace

TPoint_d transf_param(TPoint_d p, const Ttransf_uklad_l_param& prm) {
  const zespolona z = (zespolona(p.x, p.y) - zespolona(prm.pier.x, prm.pier.y)) *
                      zespolona(prm.normZ.x, prm.normZ.y);
  zespolona w = 0, potega = 1;
  for (const TPoint_d& c : prm.tab) {
    w += zespolona(c.x, c.y) * potega;
    potega *= z;
  }
  return {w.real() + prm.wtor.x, w.imag() + prm.wtor.y};
}

// ---------------------------------------------------------------- Hausbrandt table

std::unique_ptr<TkorHausbrandta> TkorHausbrandta::wczytaj(const std::filesystem::path& plik) {
  std::ifstream in(plik, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 88 || std::string_view(reinterpret_cast<const char*>(b.data()), 4) != "TrfH")
    return nullptr;
  const std::int32_t n = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[4]) |
                                                   static_cast<std::uint32_t>(b[5]) << 8 |
                                                   static_cast<std::uint32_t>(b[6]) << 16 |
                                                   static_cast<std::uint32_t>(b[7]) << 24);
  if (n < 0 || b.size() != 8 + 40 * static_cast<std::size_t>(n)) return nullptr;
  std::vector<punkt> k(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < k.size(); ++i) {
    const unsigned char* r = b.data() + 8 + 40 * i;
    k[i] = {z_extended(r), z_extended(r + 10), z_extended(r + 20), z_extended(r + 30)};
  }
  return std::make_unique<TkorHausbrandta>(std::move(k));
}

TPoint_d TkorHausbrandta::korekta(TPoint_d p, bool odw) {
  m_last_dl = brak_wartosci;
  if (m_korekty.empty()) return p;
  double sw = 0, sx = 0, sy = 0;
  for (const punkt& k : m_korekty) {
    const double w = 1 / ((p.x - k.x0) * (p.x - k.x0) + (p.y - k.y0) * (p.y - k.y0) + 1e-9);
    sw += w;
    sx += w * k.dx;
    sy += w * k.dy;
  }
  const double dx = sx / sw, dy = sy / sw;
  const double znak = odw ? -1 : 1;
  m_last_dl = std::hypot(dx, dy);
  return {p.x + znak * dx, p.y + znak * dy};
}

// ---------------------------------------------------------------- the system

namespace {
parametry_ukladu parametry_l(double x, double y, double B, double L, double m, bool WGS84,
                             bool w_st, int test, bool h_geoidy) {
  parametry_ukladu p;
  p.x0 = x, p.y0 = y, p.B0 = B, p.L0 = L, p.m0 = m;
  p.WGS = WGS84, p.w_st = w_st, p.test = test, p.h_geoidy = h_geoidy;
  return p;
}
}  // namespace

Ttransf_uklad_l::Ttransf_uklad_l(double x, double y, double B, double L, double m, bool WGS84,
                                 bool w_st, int test, bool h_geoidy)
    : TPrzeliczenia(parametry_l(x, y, B, L, m, WGS84, w_st, test, h_geoidy)) {
  par.tab = {{0, 0}, {1, 0}};
  par_o.tab = {{0, 0}, {1, 0}};
}

TPoint_d Ttransf_uklad_l::lok_z_pl(TPoint_d p) {
  TPoint_d q = transf_param(p, par_o);
  if (m_korH) q = m_korH->korekta(q, true);
  return q;
}

TPoint_d Ttransf_uklad_l::pl_z_lok(TPoint_d p) {
  if (m_korH) p = m_korH->korekta(p, false);
  return transf_param(p, par);
}

TPoint_d Ttransf_uklad_l::plaskie_na_lokalne(TPoint_d p) {
  m_brak_korekty_65 = false;
  if (Fkor_65) p = popraw_65(p.x, p.y, false);
  return lok_z_pl(p);
}

TPoint_d Ttransf_uklad_l::lokalne_na_plaskie() {
  TPoint_d p = pl_z_lok(P_End);
  m_brak_korekty_65 = false;
  if (Fkor_65) p = popraw_65(p.x, p.y, true);
  return {(p.x - x0()) / m0(), (p.y - y0()) / m0()};
}

void Ttransf_uklad_l::gau_na_end() {
  P_End = plaskie_na_lokalne({m0() * P_Gau.xg + x0(), m0() * P_Gau.yg + y0()});
}

void Ttransf_uklad_l::qua_na_end() {
  P_End = plaskie_na_lokalne({m0() * P_Qua.xq + x0(), m0() * P_Qua.yq + y0()});
}

void Ttransf_uklad_l::end_na_qua() {
  const TPoint_d p = lokalne_na_plaskie();
  P_Qua = {p.x, p.y};
}

void Ttransf_uklad_l::end_na_gau() {
  const TPoint_d p = lokalne_na_plaskie();
  P_Gau = {p.x, p.y};
}

double Ttransf_uklad_l::wys_lok() const {
  if (par_h.n <= 0 || !jest_wartosc(P_End.x) || !jest_wartosc(P_End.y)) return 0;
  const double X = (P_End.x - par_h.pier.x) * par_h.norm, Y = (P_End.y - par_h.pier.y) * par_h.norm;
  double H = 0;
  std::size_t k = 0;
  for (int i = 0; i < par_h.n; ++i)
    for (int j = 0; j <= i && k < par_h.tab.size(); ++j, ++k)
      H += par_h.tab[k] * std::pow(X, i - j) * std::pow(Y, j);
  return H;
}

double Ttransf_uklad_l::z() const {
  const double z0 = TPrzeliczenia::z();
  return jest_wartosc(z0) ? wys_lok() + z0 : z0;
}

void Ttransf_uklad_l::set_z(double v) {
  TPrzeliczenia::set_z(jest_wartosc(v) ? v - wys_lok() : v);
}

double Ttransf_uklad_l::dl() const { return m_korH ? m_korH->last_dl() : brak_wartosci; }

bool Ttransf_uklad_l::test_range(double x, double y, double, bool) const {
  const double d = std::hypot(x - par.pier.x, y - par.pier.y);
  if (par.norm < 0.001) return d * par.norm < 2;
  return d < 50000;
}

TPoint_d_3D Ttransf_uklad_l::koryguj_range(TPoint_d_3D p, bool) const {
  const double r = (par.norm > 1e-20 && par.norm < 0.001) ? 1.4 / par.norm : 35000;
  p.x = std::clamp(p.x, par.pier.x - r, par.pier.x + r);
  p.y = std::clamp(p.y, par.pier.y - r, par.pier.y + r);
  return p;
}

int Ttransf_uklad_l::Empiryczny_65_Strefa() const {
  const bool ok =
      !WGS() && str_pol >= 0 && Fkor_65 && h_geoidy() && test() == 0 && !w_st() &&
      quasi_stereo() == (str_pol != 4) && rowne(par_o.pier, par.wtor) && rowne(par_o.wtor, par.pier) &&
      blisko(par.pier, par.wtor) && blisko(par_o.pier, par_o.wtor) && par.tab.size() == 2 &&
      par_o.tab.size() == 2 && par.tab[0].x == 0 && par.tab[0].y == 0 && par_o.tab[0].x == 0 &&
      par_o.tab[0].y == 0;
  return ok ? str_pol + 1 : 0;
}

std::unique_ptr<Ttransf_uklad_l> Ttransf_uklad_l::wczytaj_trf(const std::filesystem::path& plik) {
  const auto w = wiersze_pliku(plik);
  if (!w || w->size() < 20 || (*w)[0].empty()) return nullptr;
  bool wgs = false;
  if ((*w)[1] == "WGS-84") wgs = true;
  else if ((*w)[1] != "KRASOW") return nullptr;
  double v[5];
  for (std::size_t i = 0; i < 5; ++i) {
    const auto l = liczba((*w)[2 + i]);
    if (!l) return nullptr;
    v[i] = *l;
  }
  const auto strefa = calkowita((*w)[7]);
  if (!strefa || *strefa < 0 || *strefa > 5) return nullptr;
  const auto b1 = blok_trf(*w, 8, 20);
  if (!b1) return nullptr;
  const std::size_t s = 14 + 2 * b1->tab.size();
  if (w->size() < s + 6) return nullptr;
  const auto c2 = calkowita((*w)[s + 5]);
  if (!c2 || *c2 < 0) return nullptr;
  const auto b2 = blok_trf(*w, s, s + 6);
  if (!b2) return nullptr;

  const double B0 = jest_wartosc(v[0]) ? v[0] * std::numbers::pi / 180 : v[0];
  const double L0 = jest_wartosc(v[1]) ? v[1] * std::numbers::pi / 180 : v[1];
  auto u = std::make_unique<Ttransf_uklad_l>(v[3], v[4], B0, L0, v[2], wgs, false, 0, !wgs);
  u->Fkor_65 = *strefa != 0;
  u->str_pol = *strefa - 1;
  u->m_caption = (*w)[0];
  u->uklad = rodzaj_ukladu::z_pliku;
  u->par = *b1;
  u->par_o = *b2;

  const std::size_t t = s + 6 + 2 * b2->tab.size();
  if (w->size() >= t + 4) {
    Ttransf_uklad_l_param_h h;
    const auto norm = liczba((*w)[t]), px = liczba((*w)[t + 1]), py = liczba((*w)[t + 2]);
    const auto n = calkowita((*w)[t + 3]);
    if (!norm || !px || !py || !n || *n < 0) return u;
    const std::size_t ile = static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n + 1) / 2;
    if (w->size() < t + 4 + ile) return u;
    for (std::size_t k = 0; k < ile; ++k) {
      const auto c = liczba((*w)[t + 4 + k]);
      if (!c) return u;
      h.tab.push_back(*c);
    }
    h.n = *n;
    h.norm = *norm;
    h.pier = {*px, *py};
    u->par_h = std::move(h);
  }
  wczytaj_korH(*u, plik);
  return u;
}

std::unique_ptr<Ttransf_uklad_l> Ttransf_uklad_l::wczytaj_lok(const std::filesystem::path& plik) {
  const auto w = wiersze_pliku(plik);
  if (!w || w->size() < 9 || (*w)[0].empty()) return nullptr;
  const auto strefa = calkowita(token((*w)[1], 1));
  const auto d = calkowita(token((*w)[2], 1));
  if (!strefa || *strefa < 1 || *strefa > 5 || !d || *d < 0) return nullptr;
  if (w->size() < 2 * static_cast<std::size_t>(*d) + 9) return nullptr;
  const auto c65 = para((*w)[3]), clok = para((*w)[4]);
  if (!c65 || !clok) return nullptr;
  const auto wprost = blok_lok(*w, *c65, *clok, 5, *d);
  const auto odwrotny = blok_lok(*w, *clok, *c65, 7 + static_cast<std::size_t>(*d), *d);
  if (!wprost || !odwrotny) return nullptr;

  const parametry_ukladu p = parametry_1965(*strefa);
  auto u = std::make_unique<Ttransf_uklad_l>(p.x0, p.y0, p.B0, p.L0, p.m0, false, false, 0, true);
  u->Fkor_65 = true;
  u->str_pol = *strefa - 1;
  u->m_caption = (*w)[0];
  u->uklad = rodzaj_ukladu::z_pliku;
  u->par_o = *wprost;
  u->par = *odwrotny;
  wczytaj_korH(*u, plik);
  return u;
}

// ---------------------------------------------------------------- registry

void rejestr_ukladow_l::rejestruj_uklad_l(std::shared_ptr<Ttransf_uklad_l> u) {
  if (!u) return;
  int i = u->Empiryczny_65_Strefa();
  if (i < 0 || i > 5) i = 0;
  auto& l = m_listy[i];
  if (l.empty() && i > 0) l.push_back({"---", nullptr});
  l.push_back({u->Caption(), std::move(u)});
}

const std::vector<rejestr_ukladow_l::wpis>& rejestr_ukladow_l::lista(int indeks) const {
  static const std::vector<wpis> pusta;
  return indeks >= 0 && indeks < 6 ? m_listy[indeks] : pusta;
}

rejestr_ukladow_l wczytaj_uklady_l(const std::filesystem::path& folder_trf) {
  rejestr_ukladow_l r;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_trf, ec)) return r;
  std::vector<std::filesystem::path> trf, lok;
  for (const auto& e : std::filesystem::directory_iterator(folder_trf, ec)) {
    if (!e.is_regular_file(ec)) continue;
    if (e.path().extension() == ".trf") trf.push_back(e.path());
    if (e.path().extension() == ".lok") lok.push_back(e.path());
  }
  std::sort(trf.begin(), trf.end());
  std::sort(lok.begin(), lok.end());
  for (const auto& f : trf) r.rejestruj_uklad_l(Ttransf_uklad_l::wczytaj_trf(f));
  for (const auto& f : lok) r.rejestruj_uklad_l(Ttransf_uklad_l::wczytaj_lok(f));
  return r;
}

}  // namespace dira
