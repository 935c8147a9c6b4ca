/*
 * Moves a 3D point from one coordinate system to another, and holds the datum shift, the EPSG
 * lookup and a guess of the system from a bounding box. The transformer keeps a source and a
 * target pointer, which must both be set before a conversion. Forward and reverse conversion share
 * one routine that swaps the two systems and flips the sign of the height steps. That routine
 * writes the point into one system, carries it over as geodetic or geocentric coordinates, reads
 * it back from the other and then settles the height separately.
 */
#include "uklady_transform.h"

#include "geoida.h"
#include "uklady_param.h"

#include <cmath>
#include <sstream>
#include <typeinfo>

namespace dira {
namespace {

// Ellipsoid constants of the datum-shift routines.
constexpr double kras_a = 6378245, kras_b = 6356863.018773047, kras_ba = 0.9966476701307408,
                 kras_e2 = 0.006693421622965862;
constexpr double grs_a = 6378137, grs_b = 6356752.314140356, grs_ba = 0.9966471893188177,
                 grs_e2 = 0.006694380022900686;

// Written as a negated comparison so that NaN counts as missing too, along with infinities and the
// 1e20 marker.
bool brak(double v) { return !(std::fabs(v) < 1e19); }

}  // namespace

TPoint_d_3D przesun_kras_na_grs(const TPoint_d_3D& p) {
  const double X = p.x, Y = p.y, Z = p.z;
  return {X + (-8.4078048e-7 * X - 4.08959962e-6 * Y - 2.5614575e-7 * Z + 33.43032429455201),
          Y + (4.08960007e-6 * X - 8.4078196e-7 * Y + 1.73888389e-6 * Z - 146.57461927658295),
          Z + (2.5613864e-7 * X - 1.73888494e-6 * Y - 8.4077363e-7 * Z - 76.28624870782005)};
}

TPoint_d_3D przesun_grs_na_kras(const TPoint_d_3D& p) {
  const double X = p.x, Y = p.y, Z = p.z;
  return {X + (8.407644e-7 * X + 4.08960694e-6 * Y + 2.5613907e-7 * Z - 33.4297),
          Y + (-4.0896065e-6 * X + 8.4076292e-7 * Y - 1.73888787e-6 * Z + 146.5746),
          Z + (-2.5614618e-7 * X + 1.73888682e-6 * Y + 8.4077125e-7 * Z + 76.2865)};
}

TP_eli kras_na_grs(const TP_eli& p) {
  TP_eli w = kartezjanskie_na_geodezyjne(
      przesun_kras_na_grs(geodezyjne_na_kartezjanskie(p, kras_a, kras_b)), grs_a, grs_ba, grs_e2);
  // A missing height still goes through the cartesian arithmetic, so whatever comes out is
  // replaced by the marker.
  if (brak(p.h)) w.h = brak_wartosci;
  return w;
}

TP_eli grs_na_kras(const TP_eli& p) {
  TP_eli w = kartezjanskie_na_geodezyjne(
      przesun_grs_na_kras(geodezyjne_na_kartezjanskie(p, grs_a, grs_b)), kras_a, kras_ba, kras_e2);
  if (brak(p.h)) w.h = brak_wartosci;
  return w;
}

// Matches the bare number only; a prefix or a blank gives nullopt. The position in the table
// becomes the zero-based st_po, so "2177" yields u2000 with st_po 1.
std::optional<wybor_ukladu> uklad_z_epsg(std::string_view epsg) {
  static constexpr std::string_view u65[] = {"3120", "2172", "2173", "2174", "2175"};
  static constexpr std::string_view u2000[] = {"2176", "2177", "2178", "2179"};
  for (int i = 0; i < 5; ++i)
    if (epsg == u65[i]) return wybor_ukladu{rodzaj_ukladu::u1965, i, true};
  for (int i = 0; i < 4; ++i)
    if (epsg == u2000[i]) return wybor_ukladu{rodzaj_ukladu::u2000, i, false};
  if (epsg == "2180") return wybor_ukladu{rodzaj_ukladu::u1992, 0, false};
  if (epsg == "4326") return wybor_ukladu{rodzaj_ukladu::geograficzny, 0, false};
  return std::nullopt;
}

// ---------------------------------------------------------------- transformer

Ttransf_m_ukladami::Ttransf_m_ukladami(TGeoida_dat* g) : m_geoida(g ? g : &geoida()) {}

// Replacing the owned system frees the previous one, so pointers obtained earlier from pier() or
// wtor() for that side must not be kept.
bool Ttransf_m_ukladami::ustaw_uklad(strona_przeliczenia strona, rodzaj_ukladu ukl, int st_po) {
  const bool zrodlo = strona == strona_przeliczenia::zrodlo;
  auto& wlasny = zrodlo ? m_pier_wlasny : m_wtor_wlasny;
  auto& u = zrodlo ? m_pier : m_wtor;
  wlasny = utworz_uklad(ukl, st_po);
  u = wlasny.get();
  return u != nullptr;
}

// The owned system is freed before the pointer is stored, so ukl must not be the one this side
// already owns.
void Ttransf_m_ukladami::ustaw_uklad(strona_przeliczenia strona, TPrzeliczenia* ukl) {
  const bool zrodlo = strona == strona_przeliczenia::zrodlo;
  (zrodlo ? m_pier_wlasny : m_wtor_wlasny).reset();
  (zrodlo ? m_pier : m_wtor) = ukl;
}

void Ttransf_m_ukladami::set_kor_65(strona_przeliczenia strona, bool kor) {
  if (TPrzeliczenia* u = strona == strona_przeliczenia::zrodlo ? m_pier : m_wtor) u->set_kor_65(kor);
}

void Ttransf_m_ukladami::transf(bool kor, int zaok) {
  (void)zaok;
  if (!m_pier || !m_wtor) return;
  m_pier->set_kor_65(m_pier->uklad == rodzaj_ukladu::u1965 && kor);
  m_wtor->set_kor_65(m_wtor->uklad == rodzaj_ukladu::u1965 && kor);
}

void Ttransf_m_ukladami::ustaw_trf_h(Ttrf_h trf_h, double pop_v, std::string pop_n) {
  m_trf_h = trf_h;
  m_pop_v = pop_v;
  m_pop_n = std::move(pop_n);
}

TPrzeliczenia::nazwy Ttransf_m_ukladami::nazwa_ukladu(strona_przeliczenia strona) const {
  const TPrzeliczenia* u = strona == strona_przeliczenia::zrodlo ? m_pier : m_wtor;
  return u ? u->nazwa(strona) : TPrzeliczenia::nazwy{};
}

Ttransf_m_ukladami::nazwy_odniesienia Ttransf_m_ukladami::uklad_odniesienia() const {
  if (!m_wtor || m_wtor->test() == 6) return {};
  nazwy_odniesienia n;
  if (m_trf_h == Ttrf_h::trf_h_elips)
    n.n0 = "Przeliczenie wysokości nad geoidą do wysokości nad elipsoidą";
  else if (m_trf_h == Ttrf_h::trf_h_goida)
    n.n0 = "Przeliczenie wysokości nad elipsoidą do wysokości nad geoidą";
  n.n1 = m_pop_n;
  std::ostringstream s;
  // Default stream precision shows six significant digits (123.4567 reads "123.457"); the
  // conversion itself uses the full m_pop_v.
  s << m_pop_v;
  n.n2 = s.str();
  return n;
}

bool Ttransf_m_ukladami::z_popr_hausb() const {
  for (const TPrzeliczenia* u : {m_pier, m_wtor})
    if (const auto* l = dynamic_cast<const Ttransf_uklad_l*>(u); l && l->korH()) return true;
  return false;
}

// The result describes the point as it was passed in: it stays false even after p has been moved
// into range.
bool Ttransf_m_ukladami::sprawdz_zakres(strona_przeliczenia strona, TPoint_d_3D& p, poza_zakresem co) const {
  const TPrzeliczenia* u = strona == strona_przeliczenia::zrodlo ? m_pier : m_wtor;
  if (!u) return false;
  const bool ok = u->test_range(p.x, p.y, p.z, false);
  if (!ok && co == poza_zakresem::przesun) p = u->koryguj_range(p, false);
  return ok;
}

wynik_przeliczenia Ttransf_m_ukladami::przelicz(const TPoint_d_3D& d, bool z_parametrami) {
  if (!m_pier || !m_wtor) return {.w_zakresie = false};
  return przelicz_kierunek(*m_pier, *m_wtor, d, z_parametrami, false);
}

wynik_przeliczenia Ttransf_m_ukladami::przelicz_odw(const TPoint_d_3D& d, bool z_parametrami) {
  if (!m_pier || !m_wtor) return {.w_zakresie = false};
  return przelicz_kierunek(*m_wtor, *m_pier, d, z_parametrami, true);
}

wynik_przeliczenia Ttransf_m_ukladami::przelicz_kierunek(TPrzeliczenia& z, TPrzeliczenia& na,
                                                        const TPoint_d_3D& d, bool z_parametrami,
                                                        bool odwrotnie) {
  wynik_przeliczenia w;
  // Tested before anything is set, so a rejected point leaves both systems holding their previous
  // one.
  if (!z.test_range(d.x, d.y, d.z, false)) {
    w.w_zakresie = false;
    return w;
  }
  z.set_x_(d.x);
  z.set_y_(d.y);
  const bool rozne = z.WGS() != na.WGS();
  // On one ellipsoid the geodetic point is the same on both sides: it goes across as it is,
  // without the geocentric round trip and its iterated inverse. The systems of a parameter
  // file keep their own levels.
  const bool wprost = !rozne && typeid(z) == typeid(TPrzeliczenia) && typeid(na) == typeid(TPrzeliczenia) &&
                      na.test() <= 5 && z.do_geodezyjnych(d.z);
  // do_geodezyjnych stands last in the condition above, so it runs only when the other tests hold;
  // if it fails or is skipped, set_z supplies the height. Both rely on x and y being set already.
  if (!wprost) z.set_z(d.z);

  const bool plaski_cel = na.test() != 6;
  const bool potrzebne_N =
      plaski_cel && ((m_trf_h == Ttrf_h::trf_h_old && rozne) ||
                     (m_trf_h == Ttrf_h::trf_h_elips && !brak(d.z)) ||
                     (m_trf_h == Ttrf_h::trf_h_goida && !brak(d.z)));
  const TP_eli zrodlo{z.B(), z.L(), z.h()};
  // Filled in each case where it is dereferenced below: for the geoid lookup from a Krasovsky
  // source, and for f when the ellipsoids differ and the target is plane.
  std::optional<TP_eli> drugie;  // the source point on the other ellipsoid
  // On GRS 80 also for the geoid alone, whose model is there: a Krasovsky pair needs it too.
  if ((rozne && (potrzebne_N || plaski_cel)) || (potrzebne_N && !z.WGS()))
    drugie = z.WGS() ? grs_na_kras(zrodlo) : kras_na_grs(zrodlo);

  double N = 0;
  if (potrzebne_N) {
    const TP_eli& grs = z.WGS() ? zrodlo : *drugie;
    const auto n = m_geoida->delta_h(grs.B, grs.L);
    // An unknown separation does not stop the conversion: N becomes 0 and the flag tells the
    // caller.
    w.bez_geoidy = !n.has_value();
    N = n.value_or(0);
  }
  double f = 0;
  // Subtracting f cancels the change of ellipsoidal height and leaves only the separation. From
  // GRS 80 with h 100, Krasovsky h 66 and N 30, f is 66 - 100 + 30 = -4, so a target height of 66
  // becomes 70, which is 100 - 30.
  if (rozne && plaski_cel) f = drugie->h - zrodlo.h + (z.WGS() ? N : -N);

  if (wprost) {
    // The round trip read a height of 10 km or more (the marker of none included) as 0.
    na.z_geodezyjnych({zrodlo.B, zrodlo.L, std::fabs(zrodlo.h) < 10000 ? zrodlo.h : 0}, z.j_sfery());
  } else {
    TPoint_d_3D k{z.xk(), z.yk(), z.zk()};
    if (rozne) k = z.WGS() ? przesun_grs_na_kras(k) : przesun_kras_na_grs(k);
    na.set_xk_(k.x);
    na.set_yk_(k.y);
    na.set_zk(k.z);
  }
  w.p = {na.x(), na.y(), na.z()};

  if (plaski_cel) {
    // The reverse direction undoes the forward one. With trf_h_elips, N 30 and m_pop_v 0.1, 100
    // becomes 130.1 and returns to 100. trf_h_old needs no such sign for N, as f already takes it
    // from the source ellipsoid.
    const double znak = odwrotnie ? -1 : 1;
    switch (m_trf_h) {
      case Ttrf_h::trf_h_old: w.p.z = w.p.z - f; break;
      case Ttrf_h::trf_h_brak: w.p.z = brak_wartosci; break;
      case Ttrf_h::trf_h_rowny: w.p.z = d.z; break;
      case Ttrf_h::trf_h_elips: w.p.z = brak(d.z) ? brak_wartosci : d.z + znak * N; break;
      case Ttrf_h::trf_h_goida: w.p.z = brak(d.z) ? brak_wartosci : d.z - znak * N; break;
    }
    // A missing height gets no offset and stays missing.
    if (!brak(w.p.z)) w.p.z += znak * m_pop_v;
  }
  w.bez_korekty_65 = z.brak_korekty_65() || na.brak_korekty_65();
  if (z_parametrami) {
    w.gamma = na.gamma();
    w.sigma = na.sigma();
    // The target's correction length wins; the source's is reported only when the target has none.
    w.dl = brak(na.dl()) ? z.dl() : na.dl();
  }
  return w;
}

// ---------------------------------------------------------------- system guess

int jaki_uklad(double x1, double y1, double x2, double y2) {
  const double xmin = std::min(x1, x2), xmax = std::max(x1, x2);
  const double ymin = std::min(y1, y2), ymax = std::max(y1, y2);
  // The whole box must lie strictly inside the limits; touching an edge does not count.
  auto w = [&](double x0, double x9, double y0, double y9) {
    return xmin > x0 && xmax < x9 && ymin > y0 && ymax < y9;
  };
  int kod = 0;
  if (w(5429000, 6097000, 5100000, 9900000)) {
    kod = 0;
    for (int s = 0; s < 5; ++s) {
      const double b = 5100000.0 + s * 1000000.0;
      // Bands are 800 km wide with gaps between them, so a box reaching across two bands keeps 0.
      // Eastings 6500000 to 6510000 fall in s = 1 and give 2·16 + 4 = 36.
      if (ymin > b && ymax < b + 800000) kod = (s + 1) * 16 + 4;
    }
  }
  if (w(129000, 797000, 100000, 900000)) kod = 3;
  // A box that also fitted the previous test is ambiguous and falls back to 0, for example around
  // x 750000, y 300000.
  if (w(729000, 1397000, 0, 474000)) kod = kod == 0 ? 82 : 0;
  if (w(5017000, 6256000, 4153000, 5087000)) {
    int g = w(5017000, 5767000, 4187000, 5087000) ? 16 : 0;
    // Fitting both zones resets g to 0, so the result is 2, the same as fitting neither: x near
    // 5650000 with y near 4450000 does this. A box in the first zone alone gives 18, in the second
    // alone 34.
    if (w(5580000, 6256000, 4303000, 5053000)) g = g == 0 ? 32 : 0;
    kod = g + 2;
  }
  // Same scheme for the next two zones, giving 50 or 66 when just one fits. The easting limits do
  // not overlap those of the block above, so no earlier 1965 guess is overwritten.
  if (w(5177000, 6449000, 3051000, 4153000)) {
    int g = w(5699000, 6449000, 3051000, 3951000) ? 48 : 0;
    if (w(5177000, 5927000, 3253000, 4153000)) g = g == 0 ? 64 : 0;
    kod = g + 2;
  }
  return kod;
}

}  // namespace dira
