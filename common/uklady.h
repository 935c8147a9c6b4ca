#pragma once
// One national coordinate system (1942, 1965, 1992, 2000, UTM, geographic, geocentric) holding
// one point in seven levels: 0 final plane x/y, 1 quasi-stereographic, 2 Gauss-Krüger,
// 3 spherical transverse Mercator, 4 conformal sphere, 5 geodetic, 6 geocentric cartesian.
// Writing the point at the system's level computes every level down to cartesian; writing
// the cartesian point computes every level up. Not thread-safe: one instance, one thread.

#include "uklady_typy.h"

#include <optional>
#include <string>

namespace dira {

/// The kind of a system; the numbers are those of the settings files and of jaki_uklad.
enum class rodzaj_ukladu {
  u1942 = 0,
  u1965 = 1,
  u1992 = 2,
  u2000 = 3,
  geograficzny = 4,  ///< geographic or geocentric cartesian
  z_pliku = 5,       ///< read from a parameter file (uklady_param)
  utm = 6,
};

/// The side of a transformation a system stands on.
enum class strona_przeliczenia { zrodlo, cel };

/// Constructor arguments of a system; B0 = 1e20 selects Gauss-Krüger, otherwise the
/// quasi-stereographic projection with origin (B0, L0). Angles in radians.
struct parametry_ukladu {
  double x0 = brak_wartosci;  // false northing
  double y0 = brak_wartosci;  // false easting
  double B0 = brak_wartosci;
  double L0 = brak_wartosci;
  double m0 = brak_wartosci;
  bool WGS = true;  // GRS 80 (true) or Krasovsky
  bool w_st = false;  // level 5 read and written in degrees (only with test = 5)
  int test = 0;
  bool h_geoidy = false;
  double pas_dy = 0;  // zone width in degrees of longitude
  std::string nazwa_p, nazwa_w, nazwa_2;
};

struct TP_sfe {
  double j = brak_wartosci;  // latitude on the conformal sphere
  double l = brak_wartosci;  // longitude from the central meridian
};
struct TP_Lam {
  double Xl = brak_wartosci, Yl = brak_wartosci;
};
struct TP_Gau {
  double xg = brak_wartosci, yg = brak_wartosci;
};
struct TP_Qua {
  double xq = brak_wartosci, yq = brak_wartosci;
};

class TPrzeliczenia {
 public:
  explicit TPrzeliczenia(const parametry_ukladu& p);
  virtual ~TPrzeliczenia() = default;
  TPrzeliczenia(const TPrzeliczenia&) = default;
  TPrzeliczenia& operator=(const TPrzeliczenia&) = default;

  // --- the point at level `test` (x northing, y easting; degrees at level 5 with w_st) ---
  double x() const;
  double y() const;
  void set_x(double v);  // store, then convert down when x and y are both present
  void set_y(double v);
  void set_x_(double v);  // store only
  void set_y_(double v);
  virtual double z() const;
  virtual void set_z(double v);

  // --- geodetic (radians) ---
  double B() const { return P_eli.B; }
  double L() const { return P_eli.L; }
  double h() const { return P_eli.h; }
  void set_B(double v);
  void set_L(double v);
  void set_B_(double v) { P_eli.B = v; }
  void set_L_(double v) { P_eli.L = v; }

  // --- one ellipsoid ---
  /// The point at the system's level (as set_x_ and set_y_ left it) down to geodetic, with
  /// the height h, the cartesian level left unset (1e20): all a transformation to a system on
  /// the same ellipsoid needs. false (nothing done) for a cartesian system or an incomplete point.
  bool do_geodezyjnych(double h);
  /// A geodetic point of this system's ellipsoid up to the system's level, the cartesian
  /// level left unset. The latitude on the conformal sphere depends on the ellipsoid alone:
  /// given (from a system on the same ellipsoid that holds the point), it is not computed again.
  void z_geodezyjnych(const TP_eli& g, std::optional<double> j_sfery = std::nullopt);
  /// The latitude on the conformal sphere of the point, when the system's levels reach it.
  std::optional<double> j_sfery() const {
    return m_test <= 4 ? std::optional<double>(P_sfe.j) : std::nullopt;
  }

  // --- geocentric cartesian (metres) ---
  double xk() const { return P_kar.x; }
  double yk() const { return P_kar.y; }
  double zk() const { return P_kar.z; }
  void set_xk(double v);
  void set_yk(double v);
  void set_zk(double v);
  void set_xk_(double v) { P_kar.x = v; }
  void set_yk_(double v) { P_kar.y = v; }

  // --- 1965 correction ---
  bool kor_65() const { return Fkor_65; }
  virtual void set_kor_65(bool v) { Fkor_65 = v; }
  /// The correction was asked for the last point but its coefficients are not installed.
  bool brak_korekty_65() const { return m_brak_korekty_65; }

  // --- figures at the current point ---
  /// Meridian convergence in grads, 1e20 where no formula applies.
  double gamma() const;
  /// Scale distortion in cm/km ((scale - 1)·1e5), 1e20 where no formula applies.
  double sigma() const;
  /// Length of the last post-transformation correction (1e20: none).
  virtual double dl() const { return brak_wartosci; }

  // --- domain ---
  /// Whether (x, y) at level `test` lies in the system's area; tylko_pl narrows it to Poland.
  virtual bool test_range(double x, double y, double z, bool tylko_pl) const;
  /// The point moved into the accepted area (unchanged unless test = 0).
  virtual TPoint_d_3D koryguj_range(TPoint_d_3D p, bool tylko_pl) const;
  struct nazwy {
    std::string n1, n2;
  };
  /// Display names: the "from" form on the source side, else the "into" form; the zone text.
  virtual nazwy nazwa(strona_przeliczenia strona) const;

  // --- identity ---
  bool WGS() const { return m_WGS; }
  int test() const { return m_test; }
  bool w_st() const { return m_w_st; }
  bool h_geoidy() const { return m_h_geoidy; }
  bool quasi_stereo() const { return m_quasi_stereo; }
  rodzaj_ukladu uklad = rodzaj_ukladu::u1942;
  int str_pol = 0;  // zone argument; the 1965 correction zone is str_pol + 1
  double m0() const { return m_m0; }
  double x0() const { return m_x0; }
  double y0() const { return m_y0; }
  const TP_eli& P0() const { return m_P0; }
  double a() const { return m_a; }
  double alfa() const { return m_alfa; }

  // --- levels, read only (for tests and the parameter-file systems) ---
  const TPoint_d& P_End_() const { return P_End; }
  const TP_Gau& P_Gau_() const { return P_Gau; }
  const TP_Qua& P_Qua_() const { return P_Qua; }

 protected:
  virtual void gau_na_end();
  virtual void qua_na_end();
  virtual void end_na_qua();
  virtual void end_na_gau();
  /// The 1965 correction of the system's zone, noting when its tables are missing.
  TPoint_d popraw_65(double x, double y, bool odwrotna);
  bool poziom_kompletny() const;
  void w_dol(bool do_kartezjanskich);
  void w_gore();
  void w_gore_od_sfery();

  TPoint_d_3D P_kar;
  TP_eli P_eli;
  TP_sfe P_sfe;
  TP_Lam P_Lam;
  TP_Gau P_Gau;
  TP_Qua P_Qua;
  TPoint_d P_End;
  bool Fkor_65 = false;
  bool m_brak_korekty_65 = false;

 private:
  void eli_na_kar();
  void kar_na_eli();
  void eli_na_sfe();
  void sfe_na_lam();
  void lam_na_gau();
  void gau_na_qua();
  void qua_na_gau();
  void gau_na_lam();
  void lam_na_sfe();
  void sfe_na_eli();
  void ustaw_quasi();

  bool m_WGS = true;
  bool m_w_st = false;
  int m_test = 0;
  bool m_h_geoidy = false;
  bool m_quasi_stereo = false;
  double m_a = 0, m_alfa = 0, m_n = 0, m_e = 0, m_e2 = 0, m_R = 0;
  double m_W[4] = {}, m_v[4] = {}, m_k[4] = {};
  TP_eli m_P0;
  double m_m0 = 1, m_x0 = 0, m_y0 = 0, m_R0 = 0, m_xg0 = 0, m_pas_dy = 0;
  std::string m_nazwa_p, m_nazwa_w, m_nazwa_2;
};

}  // namespace dira

#include <memory>

namespace dira {

/// Geocentric cartesian of a geodetic point on the ellipsoid (a, b); a height of 10 km or more
/// (the marker included) counts as 0.
TPoint_d_3D geodezyjne_na_kartezjanskie(const TP_eli& g, double a, double b);
/// Geodetic of a geocentric point on the ellipsoid with semi-major axis a, ratio ba = b/a and
/// first eccentricity squared e2.
TP_eli kartezjanskie_na_geodezyjne(const TPoint_d_3D& k, double a, double ba, double e2);

/// Degrees, minutes and seconds to radians.
double stopnie_na_radiany(double st, double min = 0, double sek = 0);

/// Constructor arguments of the 1965 zone 1-5 (Krasovsky, test 0, heights above the geoid).
parametry_ukladu parametry_1965(int strefa);

/// A built-in system by kind and zone argument: 1942 (st_po 0-3 the 3° zones 5-8, 4-5 the 6°
/// zones 3-4), 1965 (st_po 0-4), 1992, 2000 (st_po 0-3 = zones 5-8), geographic/cartesian
/// (st_po 0-5), UTM (zone |st_po|, south when negative). nullptr for any other choice (a
/// parameter-file system included). The system gets `uklad` = ukl and `str_pol` = st_po (UTM:
/// |st_po|).
std::unique_ptr<TPrzeliczenia> utworz_uklad(rodzaj_ukladu ukl, int st_po);

}  // namespace dira
