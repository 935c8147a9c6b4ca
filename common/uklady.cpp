/*
 * Carries a point along a chain of levels: final plane coordinates (P_End), quasi-stereographic
 * plane (P_Qua), Gauss-Krüger plane (P_Gau), the sphere's transverse Mercator plane (P_Lam),
 * sphere (P_sfe), geodetic (P_eli) and Cartesian (P_kar). Each step method reads one level's field
 * and writes the neighbouring one. m_test names the level at which x, y and z are seen from
 * outside: w_dol goes from it to the geodetic level and w_gore comes back. gamma and sigma use
 * what these chains left in the fields, so a point has to be set first. utworz_uklad builds the
 * ready-made systems from their parameters.
 */
#include "uklady.h"

#include "uklady_korekta_65.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace dira {
namespace {

constexpr double pi = std::numbers::pi;
using zespolona = std::complex<double>;

// Σ c[k]·sin(2(k+1)·w) for complex w = (a, b) by Clenshaw's recurrence (four terms), written
// out in real arithmetic: std::complex's multiply goes through the slow NaN-safe library call.
zespolona suma_sinusow(const double (&c)[4], double a, double b) {
  const double s2a = std::sin(2 * a), c2a = std::cos(2 * a);
  // sinh and cosh of one exponential (expm1 keeps sinh exact near 0).
  const double em1 = std::expm1(2 * b), e = em1 + 1;
  const double sh = em1 * (e + 1) / (2 * e), ch = (e + 1 / e) / 2;
  const double sr = s2a * ch, si = c2a * sh;         // sin 2w
  const double kr = 2 * c2a * ch, ki = -2 * s2a * sh;  // 2 cos 2w
  // b1 and b2 hold the two previous partial sums as real and imaginary parts. The loop runs from
  // the highest term down, and for a sum of sines the result is the last b1 times sin 2w.
  double b1r = 0, b1i = 0, b2r = 0, b2i = 0;
  for (int k = 3; k >= 0; --k) {
    const double b0r = c[k] + kr * b1r - ki * b1i - b2r;
    const double b0i = kr * b1i + ki * b1r - b2i;
    b2r = b1r, b2i = b1i;
    b1r = b0r, b1i = b0i;
  }
  return {b1r * sr - b1i * si, b1r * si + b1i * sr};
}

// A missing value passes through unscaled, so that jest_wartosc still recognises it afterwards.
double do_stopni(double r) { return jest_wartosc(r) ? r * 180 / pi : r; }
double z_stopni(double s) { return jest_wartosc(s) ? s * pi / 180 : s; }

}  // namespace

// 50° 37' 30" is 50.625°, about 0.883573 rad. The three parts are simply added, so for a negative
// angle all of them must carry the minus.
double stopnie_na_radiany(double st, double min, double sek) {
  return (st + min / 60 + sek / 3600) * pi / 180;
}

// The members set in the body depend on each other: the flattening gives n, n gives the radius and
// the series, and ustaw_quasi needs all of these.
TPrzeliczenia::TPrzeliczenia(const parametry_ukladu& p)
    : m_WGS(p.WGS),
      m_w_st(p.test == 5 && p.w_st),
      m_test(p.test),
      m_h_geoidy(p.h_geoidy),
      m_m0(p.m0),
      m_x0(p.x0),
      m_y0(p.y0),
      m_pas_dy(p.pas_dy),
      m_nazwa_p(p.nazwa_p),
      m_nazwa_w(p.nazwa_w),
      m_nazwa_2(p.nazwa_2) {
  m_a = p.WGS ? 6378137.0 : 6378245.0;
  m_alfa = p.WGS ? 1 / 298.257222101 : 1 / 298.3;
  // The third flattening, a small number in which the series below converge fast: for 1/298.3 it
  // is 1/595.6, about 0.001679.
  const double n = m_alfa / (2 - m_alfa);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  m_n = n;
  // m_e holds the squared eccentricity and m_e2 the eccentricity itself: for 1/298.3 about
  // 0.006693 and 0.0818.
  m_e = (2 - m_alfa) * m_alfa;
  m_e2 = std::sqrt(m_e);
  // The radius of the sphere whose meridian is as long as the ellipsoid's, so lengths along the
  // central meridian are kept before m0 is applied.
  m_R = m_a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n4 * n2 / 256 + 25 * n4 * n4 / 16384);
  // Series in n up to its fourth power: m_W leads from the sphere's plane to Gauss-Krüger, m_v
  // leads back, and m_k turns the sphere's latitude into the geodetic one.
  m_W[0] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180;
  m_W[1] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440;
  m_W[2] = 61 * n3 / 240 - 103 * n4 / 140;
  m_W[3] = 49561 * n4 / 161280;
  m_v[0] = -n / 2 + 2 * n2 / 3 - 37 * n3 / 96 + n4 / 360;
  m_v[1] = -n2 / 48 - n3 / 15 + 437 * n4 / 1440;
  m_v[2] = -17 * n3 / 480 + 37 * n4 / 840;
  m_v[3] = -4397 * n4 / 161280;
  m_k[0] = 2 * n - 2 * n2 / 3 - 2 * n3 + 116 * n4 / 45;
  m_k[1] = 7 * n2 / 3 - 8 * n3 / 5 - 227 * n4 / 45;
  m_k[2] = 56 * n3 / 15 - 136 * n4 / 35;
  m_k[3] = 4279 * n4 / 630;
  // A given B0 is what makes the system quasi-stereographic; without it the latitude of the origin
  // stays 0 and the P_Qua level is skipped.
  m_quasi_stereo = jest_wartosc(p.B0);
  m_P0 = {0, p.L0, 0};
  m_R0 = m_a;
  m_xg0 = 0;
  if (m_quasi_stereo) {
    m_P0.B = p.B0;
    ustaw_quasi();
  }
}

// Sends the projection's origin through the ordinary steps to learn its distance along the
// meridian, m_xg0, from which gau_na_qua measures. The point fields serve as scratch space and are
// reset at the end, so the origin isn't left behind as a point.
void TPrzeliczenia::ustaw_quasi() {
  const double s = std::sin(m_P0.B);
  // The mean radius of curvature of the ellipsoid at the origin, √(M·N).
  m_R0 = m_a * std::sqrt(1 - m_e) / (1 - m_e * s * s);
  P_eli = m_P0;
  eli_na_sfe();
  sfe_na_lam();
  lam_na_gau();
  m_xg0 = P_Gau.xg;
  P_eli = {};
  P_sfe = {};
  P_Lam = {};
  P_Gau = {};
}

// ---------------------------------------------------------------- level steps

TPoint_d_3D geodezyjne_na_kartezjanskie(const TP_eli& g, double a, double b) {
  const double sB = std::sin(g.B), cB = std::cos(g.B);
  // a² / W is the prime vertical radius N, so p is N·cos B. At the equator W equals a, giving p =
  // a and Z = 0.
  const double W = std::sqrt(a * a * cB * cB + b * b * sB * sB);
  double Z = b * b * sB / W, p = a * a * cB / W;
  if (std::fabs(g.h) < 10000) {  // the marker and absurd heights count as 0
    Z += g.h * sB;
    p += g.h * cB;
  }
  return {p * std::cos(g.L), p * std::sin(g.L), Z};
}

// ba is the ratio b / a, not the semi-axis b that the opposite function takes, and e2 is the
// squared eccentricity. A point on the equator shows the edge case: Z = 0 starts at t = a, where
// s, f and g are all 0, so the step is 0 and the result is B = 0, h = p - a.
TP_eli kartezjanskie_na_geodezyjne(const TPoint_d_3D& k, double a, double ba, double e2) {
  // The foot point's distance t from the axis solves f(t) = 0; Newton's steps with the true
  // derivative of f. Solved for |Z| so that the southern half works too (f has no root there).
  const double a2 = a * a;
  const double p = std::hypot(k.x, k.y);
  const double Z = std::fabs(k.z);
  auto s_od = [&](double t) {
    // Rounding can push t a hair above a; the clamp keeps the square root's argument from going
    // negative.
    const double tc = std::min(t, a);
    return std::sqrt(a2 - tc * tc);
  };
  auto krok = [&](double t) {
    const double s = s_od(t);
    const double f = s * (p - e2 * t) - ba * Z * t;
    const double g = -ba * Z - e2 * s - (s > 0 ? t * (p - e2 * t) / s : 0);
    return g != 0 ? f / g : 0.0;
  };
  // Start where the line from the centre meets the ellipse (t = p would start beyond a for
  // points near the equator above the surface, where f has no slope); steps that leave
  // [0, a] are halved back into it.
  auto nastepny = [&](double t) {
    const double n = t - krok(t);
    if (n > a) return (t + a) / 2;
    if (n < 0) return t / 2;
    return n;
  };
  double t = p > 0 ? a * p / std::hypot(p, Z / ba) : 0;
  for (int i = 0; i < 100; ++i) {
    const double n = nastepny(t);
    const double d = n - t;
    t = n;
    if (std::fabs(d) < 1e-5) break;
  }
  // The loop stops at changes below 1e-5; three more steps bring t to about the limit of double
  // precision.
  for (int i = 0; i < 3; ++i) t = nastepny(t);
  const double zf = ba * s_od(t);
  TP_eli w;
  w.L = std::atan2(k.y, k.x);
  // tan B equals s / (t·ba), and the sign of the original z puts the point back into its own
  // hemisphere.
  w.B = std::copysign(std::atan2(zf / ba, t * ba), k.z);
  // Away from the axis the height is (p - t) / cos B. Close to it that would divide by nearly
  // nothing, so the height is taken along Z: at the pole t = 0, zf = b and h = |Z| - b.
  w.h = t > 1 ? (p - t) * std::sqrt(a2 / (t * t) - e2) / ba : Z - zf;
  return w;
}

void TPrzeliczenia::eli_na_kar() { P_kar = geodezyjne_na_kartezjanskie(P_eli, m_a, m_a * (1 - m_alfa)); }

void TPrzeliczenia::kar_na_eli() { P_eli = kartezjanskie_na_geodezyjne(P_kar, m_a, 1 - m_alfa, m_e); }

// Maps the ellipsoid conformally onto the sphere. The exponential of the logarithm is ((1 - s) /
// (1 + s)) to the power e / 2, and the longitude is counted from the central meridian from here
// on.
void TPrzeliczenia::eli_na_sfe() {
  // tan(π/4 + B/2) = (1 + sin B) / cos B: one sine and cosine for both terms.
  const double sB = std::sin(P_eli.B), cB = std::cos(P_eli.B);
  const double s = m_e2 * sB;
  P_sfe.j = 2 * std::atan((1 + sB) / cB * std::exp((m_e2 / 2) * std::log((1 - s) / (1 + s)))) - pi / 2;
  P_sfe.l = P_eli.L - m_P0.L;
}

void TPrzeliczenia::sfe_na_lam() {
  const double sl = std::sin(P_sfe.l), cl = std::cos(P_sfe.l), sj = std::sin(P_sfe.j), cj = std::cos(P_sfe.j);
  const double sc = sl * cj;
  // atan2(tan j, cos l) with cos j > 0 taken into the second argument.
  P_Lam.Xl = m_R * std::atan2(sj, cj * cl);
  // This is R·atanh(sin l · cos j). It is 0 on the central meridian and grows without bound
  // towards l = ±90° on the equator, so points must stay well inside that.
  P_Lam.Yl = m_R / 2 * std::log((1 + sc) / (1 - sc));
}

void TPrzeliczenia::lam_na_gau() {
  // The plane point is treated as one complex number in units of the radius, which keeps the
  // correction conformal.
  const zespolona g = m_R * suma_sinusow(m_W, P_Lam.Xl / m_R, P_Lam.Yl / m_R);
  P_Gau = {P_Lam.Xl + g.real(), P_Lam.Yl + g.imag()};
}

void TPrzeliczenia::gau_na_lam() {
  // The coefficients in m_v carry the opposite sign already, so the correction is added here too.
  const zespolona g = m_R * suma_sinusow(m_v, P_Gau.xg / m_R, P_Gau.yg / m_R);
  P_Lam = {P_Gau.xg + g.real(), P_Gau.yg + g.imag()};
}

// With z = u + iw this is 2·R0·tan(z / 2), split into real and imaginary parts; the origin, where
// u = w = 0, goes to (0, 0).
void TPrzeliczenia::gau_na_qua() {
  const double u = (P_Gau.xg - m_xg0) / m_R0, w = P_Gau.yg / m_R0;
  const double D = std::cos(u) + std::cosh(w);
  P_Qua = {2 * m_R0 * std::sin(u) / D, 2 * m_R0 * std::sinh(w) / D};
}

void TPrzeliczenia::qua_na_gau() {
  // c must stay below m_R0, that is, the point must lie within 2·m_R0 of the origin, for atan to
  // give the right branch.
  const double c = (P_Qua.xq * P_Qua.xq + P_Qua.yq * P_Qua.yq) / (4 * m_R0);
  P_Gau.xg = m_xg0 + m_R0 * std::atan(P_Qua.xq / (m_R0 - c));
  P_Gau.yg = m_R0 * std::atanh(P_Qua.yq / (m_R0 + c));
}

void TPrzeliczenia::lam_na_sfe() {
  // The Gudermannian g of y = Yl / R has cos g = 1 / cosh y and tan g = sinh y: one exponential
  // for both (expm1 keeps sinh exact near 0), and cos² g - sin² c = (sinh² y + cos² c) cos² g.
  const double c = P_Lam.Xl / m_R;
  const double em1 = std::expm1(P_Lam.Yl / m_R), e = em1 + 1;
  const double sh = em1 * (e + 1) / (2 * e);
  const double sc = std::sin(c), cc = std::cos(c);
  P_sfe.j = std::atan(sc / std::sqrt(sh * sh + cc * cc));
  // The plain atan keeps the longitude within 90° of the central meridian.
  P_sfe.l = std::atan(sh / cc);
}

void TPrzeliczenia::sfe_na_eli() {
  // Σ k[i]·sin(2(i+1)j) by Clenshaw's recurrence: one sine and cosine for the four terms.
  const double j = P_sfe.j;
  const double s2 = std::sin(2 * j), c2 = 2 * std::cos(2 * j);
  double b1 = 0, b2 = 0;
  for (int i = 3; i >= 0; --i) {
    const double b0 = m_k[i] + c2 * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  P_eli.B = j + b1 * s2;
  P_eli.L = P_sfe.l + m_P0.L;
  // Plane coordinates say nothing about height. Callers that know it must write P_eli.h after this
  // step, or it is lost.
  P_eli.h = brak_wartosci;
}

TPoint_d TPrzeliczenia::popraw_65(double x, double y, bool odwrotna) {
  // str_pol counts zones from 0 while the correction counts them from 1. Whether correction data
  // were lacking is kept in m_brak_korekty_65 for the caller.
  const wynik_korekty_65 k = korekta_65(x, y, str_pol + 1, odwrotna);
  m_brak_korekty_65 = k.brak_danych;
  return k.p;
}

void TPrzeliczenia::gau_na_end() {
  // Scale and shift come before the correction, which works on final coordinates: in zone 4 of
  // 1965, xq = 10000 gives 0.9998 · 10000 + 5627000 = 5636998.
  P_End = {m_m0 * P_Gau.xg + m_x0, m_m0 * P_Gau.yg + m_y0};
  m_brak_korekty_65 = false;
  if (Fkor_65) P_End = popraw_65(P_End.x, P_End.y, false);
}

void TPrzeliczenia::qua_na_end() {
  P_End = {m_m0 * P_Qua.xq + m_x0, m_m0 * P_Qua.yq + m_y0};
  m_brak_korekty_65 = false;
  if (Fkor_65) P_End = popraw_65(P_End.x, P_End.y, false);
}

void TPrzeliczenia::end_na_qua() {
  TPoint_d p = P_End;
  m_brak_korekty_65 = false;
  // The correction was the last thing applied on the way up, so it is the first undone here. P_End
  // itself keeps the value that was set.
  if (Fkor_65) p = popraw_65(p.x, p.y, true);
  P_Qua = {(p.x - m_x0) / m_m0, (p.y - m_y0) / m_m0};
}

void TPrzeliczenia::end_na_gau() {
  TPoint_d p = P_End;
  m_brak_korekty_65 = false;
  if (Fkor_65) p = popraw_65(p.x, p.y, true);
  P_Gau = {(p.x - m_x0) / m_m0, (p.y - m_y0) / m_m0};
}

// ---------------------------------------------------------------- chains

bool TPrzeliczenia::poziom_kompletny() const {
  // Only the fields of the level m_test names are looked at. The geodetic level doesn't ask for a
  // height, whereas the Cartesian one needs all three values.
  switch (m_test) {
    case 0: return jest_wartosc(P_End.x) && jest_wartosc(P_End.y);
    case 1:
      return m_quasi_stereo ? jest_wartosc(P_Qua.xq) && jest_wartosc(P_Qua.yq)
                            : jest_wartosc(P_End.x) && jest_wartosc(P_End.y);
    case 2: return jest_wartosc(P_Gau.xg) && jest_wartosc(P_Gau.yg);
    case 3: return jest_wartosc(P_Lam.Xl) && jest_wartosc(P_Lam.Yl);
    case 4: return jest_wartosc(P_sfe.j) && jest_wartosc(P_sfe.l);
    case 5: return jest_wartosc(P_eli.B) && jest_wartosc(P_eli.L);
    case 6: return jest_wartosc(P_kar.x) && jest_wartosc(P_kar.y) && jest_wartosc(P_kar.z);
    default: return false;
  }
}

// Enters the chain at m_test and runs every later step: 2 gives gau_na_lam, lam_na_sfe,
// sfe_na_eli. Passing false stops before the Cartesian level, so that a caller can put a height
// into P_eli first.
void TPrzeliczenia::w_dol(bool do_kartezjanskich) {
  if (m_test <= 1) {
    if (m_quasi_stereo) {
      if (m_test == 0) end_na_qua();
      qua_na_gau();
    } else {
      end_na_gau();
    }
  }
  if (m_test <= 2) gau_na_lam();
  if (m_test <= 3) lam_na_sfe();
  if (m_test <= 4) sfe_na_eli();
  if (m_test <= 5 && do_kartezjanskich) eli_na_kar();
}

// The way back, ending at the level m_test: for 2 it runs eli_na_sfe, sfe_na_lam, lam_na_gau. At
// level 5 or 6 nothing is left to do.
void TPrzeliczenia::w_gore() {
  if (m_test <= 4) eli_na_sfe();
  w_gore_od_sfery();
}

void TPrzeliczenia::w_gore_od_sfery() {
  if (m_test <= 3) sfe_na_lam();
  if (m_test <= 2) lam_na_gau();
  if (m_test <= 1) {
    if (m_quasi_stereo) {
      gau_na_qua();
      if (m_test == 0) qua_na_end();
    } else {
      gau_na_end();
    }
  }
}

// ---------------------------------------------------------------- properties

double TPrzeliczenia::x() const {
  switch (m_test) {
    case 0: return P_End.x;
    case 1: return m_quasi_stereo ? P_Qua.xq : P_End.x;
    case 2: return P_Gau.xg;
    case 3: return P_Lam.Xl;
    case 4: return P_sfe.j;
    case 5: return m_w_st ? do_stopni(P_eli.B) : P_eli.B;
    case 6: return P_kar.x;
    default: return brak_wartosci;
  }
}

double TPrzeliczenia::y() const {
  switch (m_test) {
    case 0: return P_End.y;
    case 1: return m_quasi_stereo ? P_Qua.yq : P_End.y;
    case 2: return P_Gau.yg;
    case 3: return P_Lam.Yl;
    case 4: return P_sfe.l;
    case 5: return m_w_st ? do_stopni(P_eli.L) : P_eli.L;
    case 6: return P_kar.y;
    default: return brak_wartosci;
  }
}

void TPrzeliczenia::set_x_(double v) {
  // Stores the value without converting, in the field that x reads, and turns degrees into the
  // radians kept inside.
  switch (m_test) {
    case 0: P_End.x = v; break;
    case 1: (m_quasi_stereo ? P_Qua.xq : P_End.x) = v; break;
    case 2: P_Gau.xg = v; break;
    case 3: P_Lam.Xl = v; break;
    case 4: P_sfe.j = v; break;
    case 5: P_eli.B = m_w_st ? z_stopni(v) : v; break;
    case 6: P_kar.x = v; break;
    default: break;
  }
}

void TPrzeliczenia::set_y_(double v) {
  switch (m_test) {
    case 0: P_End.y = v; break;
    case 1: (m_quasi_stereo ? P_Qua.yq : P_End.y) = v; break;
    case 2: P_Gau.yg = v; break;
    case 3: P_Lam.Yl = v; break;
    case 4: P_sfe.l = v; break;
    case 5: P_eli.L = m_w_st ? z_stopni(v) : v; break;
    case 6: P_kar.y = v; break;
    default: break;
  }
}

void TPrzeliczenia::set_x(double v) {
  set_x_(v);
  // The conversion starts once both x and y are present. For a second point the first of the two
  // calls therefore still converts with the other value of the old point; results are valid after
  // both. The Cartesian level waits for set_z.
  if (poziom_kompletny() && m_test < 6) w_dol(true);
}

void TPrzeliczenia::set_y(double v) {
  set_y_(v);
  if (poziom_kompletny() && m_test < 6) w_dol(true);
}

double TPrzeliczenia::z() const {
  if (m_test >= 0 && m_test <= 5) return P_eli.h;
  if (m_test == 6) return P_kar.z;
  return brak_wartosci;
}

void TPrzeliczenia::set_z(double v) {
  if (m_test == 6) {
    P_kar.z = v;
    if (poziom_kompletny()) kar_na_eli();
    return;
  }
  // x and y have to be set before the height: with either missing, the value isn't stored.
  if (m_test < 0 || m_test > 6 || !poziom_kompletny()) return;
  // The order matters, because below level 5 w_dol ends by marking the height missing; the height
  // goes in next, and the Cartesian values are made from it.
  w_dol(false);
  P_eli.h = v;
  eli_na_kar();
}

bool TPrzeliczenia::do_geodezyjnych(double h) {
  if (m_test < 0 || m_test > 5 || !poziom_kompletny()) return false;
  w_dol(false);
  P_eli.h = h;
  // The Cartesian values aren't computed here, so they are marked missing instead of keeping those
  // of an earlier point.
  P_kar = {brak_wartosci, brak_wartosci, brak_wartosci};
  return true;
}

void TPrzeliczenia::z_geodezyjnych(const TP_eli& g, std::optional<double> j_sfery) {
  P_eli = g;
  P_kar = {brak_wartosci, brak_wartosci, brak_wartosci};
  if (m_test > 4) return;
  // A latitude on the sphere that is already known saves the costly part of eli_na_sfe. It has to
  // come from the same ellipsoid; the longitude is still taken from this system's own central
  // meridian.
  if (j_sfery) P_sfe = {*j_sfery, P_eli.L - m_P0.L};
  else eli_na_sfe();
  w_gore_od_sfery();
}

// Takes radians even where x speaks degrees, and fills the levels above once L is present as well.
void TPrzeliczenia::set_B(double v) {
  P_eli.B = v;
  if (jest_wartosc(P_eli.B) && jest_wartosc(P_eli.L)) w_gore();
}

void TPrzeliczenia::set_L(double v) {
  P_eli.L = v;
  if (jest_wartosc(P_eli.B) && jest_wartosc(P_eli.L)) w_gore();
}

void TPrzeliczenia::set_xk(double v) {
  P_kar.x = v;
  // Passing the present z back in lets the three Cartesian values arrive in any order; set_zk
  // converts when the last one is there.
  set_zk(P_kar.z);
}

void TPrzeliczenia::set_yk(double v) {
  P_kar.y = v;
  set_zk(P_kar.z);
}

void TPrzeliczenia::set_zk(double v) {
  P_kar.z = v;
  if (!jest_wartosc(P_kar.x) || !jest_wartosc(P_kar.y) || !jest_wartosc(P_kar.z)) return;
  if (m_test > 5) return;
  kar_na_eli();
  w_gore();
}

// ---------------------------------------------------------------- figures

namespace {

struct wiersz6 {
  double c[6];
};
struct wiersz3 {
  double d[3];
};

// A cubic that is even in v. gamma multiplies it by v, so the result is 0 on the axis and changes
// sign from one side to the other.
double P1(const wiersz6& w, double u, double v) {
  return w.c[0] + w.c[1] * u + w.c[2] * u * u + w.c[3] * v * v + w.c[4] * u * u * u +
         w.c[5] * u * v * v;
}
double P2(const wiersz3& w, double u, double v) {
  return w.d[0] * u * u * u * u + w.d[1] * u * u * v * v + w.d[2] * v * v * v * v;
}

constexpr wiersz6 c_grs{{-64504.24842, -10441.46422, -1055.97391, 351.99361, -128.4745, 128.46755}};
constexpr wiersz3 d_grs{{-15.15744, 30.33108, -3.03646}};
constexpr wiersz3 d_grs_P3{{-1.76737, 6.04719, -1.85831}};
constexpr wiersz3 d_grs_P4{{-0.20424, 1.02464, -0.59364}};
constexpr wiersz6 c_65[5] = {
    {{-40467.0078, -3440.9144, -245.7226, 81.9102, -17.968, 18.0686}},
    {{-44068.8494, -3918.7169, -300.7324, 100.2353, -23.4666, 23.5581}},
    {{-45010.5188, -4050.3661, -316.4656, 105.4885, -25.0869, 25.1755}},
    {{-42005.1782, -3639.9597, -268.2202, 89.4104, -20.1865, 20.2616}},
    {{-29766.1533, -2368.6915, -110.4977, 36.8316, -6.3846, 6.3937}}};
constexpr wiersz3 d_65[5] = {{{-1.2983, 2.5818, -0.2463}},
                             {{-1.8983, 3.7848, -0.3679}},
                             {{-1.9742, 3.9454, -0.386}},
                             {{-1.4895, 2.9674, -0.2875}},
                             {{-0.3632, 0.7245, -0.0688}}};

}  // namespace

double TPrzeliczenia::gamma() const {
  if (m_quasi_stereo) {
    if (m_WGS) return brak_wartosci;
    int strefa = 0;
    for (int s : {4, 3, 2, 1}) {
      const parametry_ukladu p = parametry_1965(s);
      // Exact comparison works because both sides come from the same computation in
      // parametry_1965. The zone found picks the row of the coefficient tables.
      if (p.B0 == m_P0.B && p.m0 == m_m0) {
        strefa = s;
        break;
      }
    }
    if (strefa == 0) return brak_wartosci;
    // Scales metres to small arguments for the polynomial: 100 km gives 0.9998 · 100000 · 3e-6 =
    // 0.29994.
    const double u = m_m0 * P_Qua.xq * 3e-6, v = m_m0 * P_Qua.yq * 3e-6;
    return -(P1(c_65[strefa - 1], u, v) + P2(d_65[strefa - 1], u, v)) * v * 1e-4;
  }
  if (m_WGS) {
    const double u = (P_Gau.xg - 5800000) * 2e-6, v = P_Gau.yg * 2e-6;
    // The last two quartics are multiplied by u and u², which extends the polynomial to degrees
    // five and six.
    return -(P1(c_grs, u, v) + P2(d_grs, u, v) + P2(d_grs_P3, u, v) * u +
             P2(d_grs_P4, u, v) * u * u) *
           v * 1e-4;
  }
  if (m_P0.B == 0 && m_test == 0 && m_m0 == 0.999983) {
    const double u = m_m0 * (P_Gau.xg - 5550000) * 4e-6, v = m_m0 * P_Gau.yg * 4e-6;
    return -(P1(c_65[4], u, v) + P2(d_65[4], u, v)) * v * 1e-4;
  }
  return brak_wartosci;
}

double TPrzeliczenia::sigma() const {
  if (m_quasi_stereo) {
    const double u = m_m0 * P_Qua.xq * 3e-6, v = m_m0 * P_Qua.yq * 3e-6;
    const double rA = m_R0 * 0.0001293170831411, rC = m_R0 * 3.06497816047101e-5;
    const double A = std::trunc(1363258.3055985 - rA * rA) * 1e-4;
    const double C = std::trunc(39208.4797761427 - rC * rC) * -1e-4;
    // Parts in 100000, or centimetres per kilometre. At the origin only -20 is left, which matches
    // the scale 0.9998.
    return -20 + A * (u * u + v * v) + C * u * v * v;
  }
  if (m_WGS) {
    const double u = (P_Gau.xg - 5800000) * 2e-6, v = P_Gau.yg * 2e-6;
    // The first term is the distortion on the central meridian: a scale of 0.9993 gives -70. The
    // rest grows with the square of the distance from it.
    return (m_m0 - 1) * 100000 +
           m_m0 * v * v * (306.752873 - 0.312616 * u + 0.006382 * u * u + 0.158591 * v * v);
  }
  if (m_P0.B == 0 && m_test == 0 && m_m0 == 0.999983) {
    const double u = (P_Gau.xg - 5550000) * m_m0 * 4e-6, v = P_Gau.yg * m_m0 * 4e-6;
    return v * v * (76.72646 - 0.03981 * u) - 1.7;
  }
  return brak_wartosci;
}

// ---------------------------------------------------------------- domain and names

bool TPrzeliczenia::test_range(double x, double y, double z, bool tylko_pl) const {
  (void)z;
  if (m_test == 0) {
    if (m_quasi_stereo) return std::hypot(x - m_x0, y - m_y0) <= 400000;
    // About 66.7 km on either side for each degree of zone width: 3 gives 200 km and 12 gives 800
    // km. Without a width the limit is 1000 km.
    const double d = m_pas_dy > 0 ? m_pas_dy * 66666.66666 : 1000000;
    // Written as a negated comparison so that a NaN is refused too.
    if (!(std::fabs(y - m_y0) <= d)) return false;
    // The limits are distances from the equator, so x0 is taken off first: with x0 = -5300000 the
    // accepted x runs from 100000 to 900000.
    return !tylko_pl || (x - m_x0 >= 5400000 && x - m_x0 <= 6200000);
  }
  if (m_test == 5) {
    const double B = m_w_st ? z_stopni(x) : x, L = m_w_st ? z_stopni(y) : y;
    // In degrees roughly 48.4 to 55.3 north and 13.8 to 24.6 east.
    if (tylko_pl) return B >= 0.845 && B <= 0.965 && L >= 0.24 && L <= 0.43;
    return B >= -pi / 2 && B <= pi / 2 && L >= -2 * pi && L <= 2 * pi;
  }
  // Cartesian points are accepted whatever their values, and the intermediate levels are refused.
  return m_test == 6;
}

// Pulls a point to limits slightly inside those of test_range, so that the result passes it. In
// the quasi-stereographic case the corner of the 280 km square lies about 396 km from the centre,
// under the 400 km allowed there.
TPoint_d_3D TPrzeliczenia::koryguj_range(TPoint_d_3D p, bool tylko_pl) const {
  if (m_test != 0) return p;
  if (m_quasi_stereo) {
    p.x = std::clamp(p.x, m_x0 - 280000, m_x0 + 280000);
    p.y = std::clamp(p.y, m_y0 - 280000, m_y0 + 280000);
    return p;
  }
  const double d = m_pas_dy > 0 ? m_pas_dy * 66000 : 990000;
  if (p.y >= m_y0 + d) p.y = m_y0 + d;
  if (p.y <= m_y0 - d) p.y = m_y0 - d;
  if (tylko_pl) {
    if (p.x <= m_x0 + 5410000) p.x = m_x0 + 5410000;
    if (p.x >= m_x0 + 6190000) p.x = m_x0 + 6190000;
  }
  return p;
}

TPrzeliczenia::nazwy TPrzeliczenia::nazwa(strona_przeliczenia strona) const {
  return {strona == strona_przeliczenia::zrodlo ? m_nazwa_p : m_nazwa_w, m_nazwa_2};
}

// ---------------------------------------------------------------- built-in systems

parametry_ukladu parametry_1965(int strefa) {
  // Zones 1 to 4 share one scale and set B0, which makes them quasi-stereographic. Any other
  // number gets the parameters of zone 5, which sets no B0.
  parametry_ukladu p;
  p.WGS = false;
  p.h_geoidy = true;
  p.m0 = 0.9998;
  p.nazwa_p = "SZUkAdu1";
  p.nazwa_w = "SWUkAd1";
  p.nazwa_2 = "Strefa: " + std::to_string(strefa);
  switch (strefa) {
    case 1:
      p.x0 = 5467000, p.y0 = 4637000;
      p.B0 = stopnie_na_radiany(50, 37, 30), p.L0 = stopnie_na_radiany(21, 5, 0);
      break;
    case 2:
      p.x0 = 5806000, p.y0 = 4603000;
      p.B0 = stopnie_na_radiany(53, 0, 7), p.L0 = stopnie_na_radiany(21, 30, 10);
      break;
    case 3:
      p.x0 = 5999000, p.y0 = 3501000;
      p.B0 = stopnie_na_radiany(53, 35, 0), p.L0 = stopnie_na_radiany(17, 0, 30);
      break;
    case 4:
      p.x0 = 5627000, p.y0 = 3703000;
      p.B0 = stopnie_na_radiany(51, 40, 15), p.L0 = stopnie_na_radiany(16, 40, 20);
      break;
    default:  // zone 5: Gauss-Krüger
      p.x0 = -4700000, p.y0 = 237000;
      p.L0 = stopnie_na_radiany(18, 57, 30);
      p.m0 = 0.999983;
      p.pas_dy = 3;
      break;
  }
  return p;
}

namespace {

// Fills a Gauss-Krüger system by leaving B0 unset; the central meridian is given in degrees.
parametry_ukladu gk(bool wgs, double x0, double y0, double L0_st, double m0, double pas) {
  parametry_ukladu p;
  p.WGS = wgs;
  p.h_geoidy = !wgs;
  p.x0 = x0, p.y0 = y0, p.L0 = stopnie_na_radiany(L0_st), p.m0 = m0, p.pas_dy = pas;
  return p;
}

std::unique_ptr<TPrzeliczenia> uklad_1942(int st_po) {
  // 0 to 3 become the 3° zones 5 to 8 with meridians 15, 18, 21 and 24; 4 and 5 become the 6°
  // zones 3 and 4 with meridians 15 and 21. The zone number leads the y coordinate, so zone 5 has
  // y0 = 5500000.
  const int a = st_po < 4 ? st_po + 5 : st_po - 1;
  if (a < 3 || a > 8) return nullptr;
  const bool szesc = a <= 4;
  const double L0 = szesc ? 15.0 + 6 * (a - 3) : 15.0 + 3 * (a - 5);
  parametry_ukladu p = gk(false, 0, a * 1000000.0 + 500000, L0, 1, szesc ? 6 : 3);
  p.nazwa_p = "SZUkAdu";
  p.nazwa_w = "SWUkAd";
  p.nazwa_2 = "SPoUdnikOsiowy7" + std::to_string(static_cast<int>(L0)) + (szesc ? "°(6)" : "°");
  return std::make_unique<TPrzeliczenia>(p);
}

std::unique_ptr<TPrzeliczenia> uklad_geograficzny(int st_po) {
  if (st_po < 0 || st_po > 5) return nullptr;
  parametry_ukladu p;
  // Even numbers use the WGS ellipsoid and odd ones the other. 0 and 1 are geodetic in degrees, 2
  // and 3 Cartesian, 4 and 5 geodetic in radians.
  p.WGS = st_po % 2 == 0;
  p.h_geoidy = !p.WGS;
  p.test = (st_po == 2 || st_po == 3) ? 6 : 5;
  p.w_st = st_po <= 1;
  const bool kart = p.test == 6;
  const std::string k = p.WGS ? "" : "1";
  p.nazwa_p = std::string("SZUkAdu") + (kart ? "Kartezjansk" : "Geograficzn") + k;
  p.nazwa_w = std::string("SWUkAd") + (kart ? "Kartezjanski" : "Geograficzny") + k;
  return std::make_unique<TPrzeliczenia>(p);
}

}  // namespace

// Returns null for a zone number that the 1942, 1965, 2000 or geographic branch refuses and for
// z_pliku, so callers must check the result.
std::unique_ptr<TPrzeliczenia> utworz_uklad(rodzaj_ukladu ukl, int st_po) {
  std::unique_ptr<TPrzeliczenia> u;
  switch (ukl) {
    case rodzaj_ukladu::u1942: u = uklad_1942(st_po); break;
    case rodzaj_ukladu::u1965:
      if (st_po >= 0 && st_po <= 4) u = std::make_unique<TPrzeliczenia>(parametry_1965(st_po + 1));
      break;
    case rodzaj_ukladu::u1992: {
      parametry_ukladu p = gk(true, -5300000, 500000, 19, 0.9993, 12);
      p.nazwa_p = "SZUkAdu2";
      p.nazwa_w = "SWUkAd2";
      u = std::make_unique<TPrzeliczenia>(p);
      break;
    }
    case rodzaj_ukladu::u2000:
      if (st_po >= 0 && st_po <= 3) {
        // 0 to 3 stand for zones 5 to 8, whose meridian is three times the number: zone 7 has 21°
        // and y0 = 7500000.
        const int strefa = st_po + 5;
        parametry_ukladu p = gk(true, 0, strefa * 1000000.0 + 500000, 3.0 * strefa, 0.999923, 3);
        p.nazwa_p = "SZUkAdu3";
        p.nazwa_w = "SWUkAd3";
        p.nazwa_2 = "SPoUdnikOsiowy7" + std::to_string(3 * strefa) + "°";
        u = std::make_unique<TPrzeliczenia>(p);
      }
      break;
    case rodzaj_ukladu::geograficzny: u = uklad_geograficzny(st_po); break;
    case rodzaj_ukladu::utm: {
      const int z = std::abs(st_po);
      // A negative number means the southern hemisphere, where x0 keeps coordinates positive.
      // Zones 34 and -34 share the meridian 6 · 34 - 183 = 21°.
      parametry_ukladu p = gk(true, st_po < 0 ? 10000000 : 0, 500000, 6.0 * z - 183, 0.9996, 6);
      p.h_geoidy = false;
      const std::string s = std::to_string(z) + (st_po < 0 ? "S" : "N");
      p.nazwa_p = "z układu UTM" + s;
      p.nazwa_w = "w układ UTM" + s;
      u = std::make_unique<TPrzeliczenia>(p);
      break;
    }
    case rodzaj_ukladu::z_pliku: break;
  }
  if (u) {
    u->uklad = ukl;
    // popraw_65 reads this zone index later. For UTM only the zone number is kept; the hemisphere
    // remains in x0 and the names.
    u->str_pol = ukl == rodzaj_ukladu::utm ? std::abs(st_po) : st_po;
  }
  return u;
}

}  // namespace dira
