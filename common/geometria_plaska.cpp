#include "geometria_plaska.h"

#include "znieksztalcenia.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

namespace dira {
namespace {

// 10^n for the rounding rule: 1, 10, 100, 10^n; any negative n uses 10.
double skala(int n, bool dwa_miejsca) {
  if (n == 2 && dwa_miejsca) return 100;
  if (n <= 0) return n == 0 ? 1 : 10;
  return std::pow(10.0, n);
}

// Steps 3-5 of the rounding rule; nullopt when the scaled value does not fit 64 bits.
std::optional<double> zaokraglij_skala(double v, double s) {
  const double w = std::nearbyint(v * s * 100000);
  if (!(std::fabs(w) < 9.2e18)) return std::nullopt;
  const auto i = static_cast<long long>(w);
  const double j = std::nearbyint(static_cast<double>(i) / 100000);
  return j / s;
}

std::string stale(double v, int miejsca) {
  char buf[400];
  auto [k, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::max(miejsca, 0));
  if (ec != std::errc{}) return {};
  std::string s(buf, k);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.00"
  return s;
}

std::string do_prawej(std::string s, int width) {
  if (width > 0 && static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

double znieksztalcenie(std::string_view epsg, double x, double y) {
  return znieksztalcenie_epsg(epsg, x, y).value_or(0);
}

}  // namespace

double odl_xyz(double x1, double y1, double x2, double y2, double z1, double z2, bool only_2d) {
  if (x1 == brak_wartosci || y1 == brak_wartosci || x2 == brak_wartosci || y2 == brak_wartosci)
    return 0;
  const double dx = x1 - x2, dy = y1 - y2;
  if (!only_2d && z1 < brak_wartosci && z2 < brak_wartosci)
    return std::sqrt(dx * dx + dy * dy + (z1 - z2) * (z1 - z2));
  return std::sqrt(dx * dx + dy * dy);
}

double odl_pkt(TPoint_d p1, TPoint_d p2) { return std::hypot(p1.x - p2.x, p1.y - p2.y); }

double azymut(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  double a = 0;
  if (dx == 0) {
    a = dy > 0 ? 100 : 300;
  } else if (dy != 0) {
    a = std::atan(dy / dx) * 200 / std::numbers::pi;
  }
  if (dy < 0 && dx < 0) a += 200;
  else if (dy < 0 && dx > 0) a = 400 - std::fabs(a);
  else if (dy >= 0 && dx < 0) a = 200 - std::fabs(a);
  if (a >= 400) a -= 400;
  return a;
}

TPoint_d pkt_wzgl_linii(TPoint_d a, TPoint_d b, double c1, double c2, bool na_mape) {
  if (c1 > 1e15) c1 = 0;
  if (c2 > 1e15) c2 = 0;
  const double L = odl_pkt(a, b);
  const double ux = L > 0 ? (b.x - a.x) / L : 0, uy = L > 0 ? (b.y - a.y) / L : 0;
  if (na_mape) return {a.x + c1 * ux - c2 * uy, a.y + c1 * uy + c2 * ux};
  return {(c1 - a.x) * ux + (c2 - a.y) * uy, -(c1 - a.x) * uy + (c2 - a.y) * ux};
}

double zaokraglij(double v, int n) {
  if (n > 7 || !(std::fabs(v) < 1e15)) return v;
  return zaokraglij_skala(v, skala(n, true)).value_or(v);
}

double zaokraglij_fmt(double v, int n) { return zaokraglij(v, n); }

void wyrownaj_proporcjonalnie(std::vector<double>& pola, double cel, int miejsca) {
  double suma = 0;
  for (double p : pola) suma += p;
  if (suma == 0 || pola.empty()) return;
  const double czynnik = (cel - suma) / suma;
  size_t najwieksze = 0;
  double po = 0;
  for (size_t i = 0; i < pola.size(); ++i) {
    if (pola[i] > pola[najwieksze]) najwieksze = i;
    pola[i] += zaokraglij(pola[i] * czynnik, miejsca);
    po += pola[i];
  }
  if (std::fabs(po - cel) > 0.4 * std::pow(10.0, -miejsca)) pola[najwieksze] += cel - po;
}

std::string txt_zaokr(std::string_view s, int n) {
  if (n >= 8) return std::string(s);
  std::string t(s);
  if (auto p = t.find(','); p != std::string::npos) t[p] = '.';
  const auto a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
  if (a == std::string::npos) return std::string(s);
  const std::string_view liczba = std::string_view(t).substr(a, b - a + 1);
  double v = 0;
  auto [k, ec] = std::from_chars(liczba.data(), liczba.data() + liczba.size(), v);
  if (ec != std::errc{} || k != liczba.data() + liczba.size() || !(std::fabs(v) < 1e15))
    return std::string(s);
  const auto r = zaokraglij_skala(v, skala(n, false));
  if (!r) return std::string(s);
  return stale(*r, n);
}

std::string str_liczby(double v, int width, int decimals) {
  if (v > 1e13) return std::string(static_cast<std::size_t>(std::clamp(width, 0, 22)), ' ');
  return do_prawej(stale(zaokraglij_fmt(v, decimals), decimals), width);
}

std::string str_liczby_obc(double v, int decimals, int width) {
  if (v > 1e15) return std::string(static_cast<std::size_t>(std::clamp(width, 0, 37)), ' ');
  std::string s = do_prawej(stale(zaokraglij_fmt(v, decimals), decimals), width);
  if (width > 0 && static_cast<int>(s.size()) > width) s.resize(static_cast<std::size_t>(width));
  return s;
}

bool pkt_rowne(double x1, double y1, double x2, double y2) {
  return std::fabs(zaokraglij(x1, 2) - zaokraglij(x2, 2)) < 0.001 &&
         std::fabs(zaokraglij(y1, 2) - zaokraglij(y2, 2)) < 0.001;
}

double twipy_na_mm(int t) { return t * 0.017638888888888888; }

int mm_na_twipy(double mm) { return static_cast<int>(std::nearbyint(mm / 0.017638888888888888)); }

double dl_korekta(std::string_view epsg, double x, double y, double h, double length) {
  const double d = znieksztalcenie(epsg, x, y);
  if (h == 0) return length - length * d;
  constexpr double R = 6367650;
  return length * R / (R - (h - d * R + h * d));
}

double pole_korekta(std::string_view epsg, double area, double x, double y) {
  if (area == 0 || area == brak_wartosci) return 0;
  const double d = znieksztalcenie(epsg, x, y);
  return area - area / 100 * (2000000 * d) / 10000;
}

}  // namespace dira
