#pragma once
// Transformation of 3D points between two national systems: across the ellipsoids through
// geocentric cartesian coordinates with the Krasovsky <-> GRS 80 datum shift, on one ellipsoid
// by its geodetic point (and conformal latitude) alone; with the height modes. Not
// thread-safe: both systems hold the last point.

#include "uklady.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dira {

class TGeoida_dat;

/// Height mode of a transformation.
enum class Ttrf_h {
  trf_h_old = 0,    // keep the height, geoid separation added/removed across ellipsoids
  trf_h_brak = 1,   // no output height
  trf_h_rowny = 2,  // output height = input height
  trf_h_elips = 3,  // height above the geoid to height above the ellipsoid
  trf_h_goida = 4,  // height above the ellipsoid to height above the geoid
};

/// Datum shift of geocentric coordinates (metres), linearised seven-parameter form.
TPoint_d_3D przesun_kras_na_grs(const TPoint_d_3D& p);
TPoint_d_3D przesun_grs_na_kras(const TPoint_d_3D& p);
/// Geodetic (B, L radians, h metres) on Krasovsky to GRS 80 and back; h 1e20 stays 1e20.
TP_eli kras_na_grs(const TP_eli& p);
TP_eli grs_na_kras(const TP_eli& p);

struct wynik_przeliczenia {
  TPoint_d_3D p;                 // 1e20 coordinates when the input lies outside the system
  double gamma = brak_wartosci;  // meridian convergence at the result (grads)
  double sigma = brak_wartosci;  // scale distortion at the result (cm/km)
  double dl = brak_wartosci;     // length of the post-transformation correction
  bool w_zakresie = true;
  bool bez_geoidy = false;      // the geoid separation was needed but unknown: N = 0 was used
  bool bez_korekty_65 = false;  // a 1965 correction was asked for but its tables are missing
};

/// System choice for a project's EPSG code ("2180", "2176".."2179", "3120", "2172".."2175",
/// "4326" for geographic WGS 84 in degrees).
struct wybor_ukladu {
  rodzaj_ukladu ukl = rodzaj_ukladu::u1942;
  int st_po = 0;
  bool kor_65 = false;
};
std::optional<wybor_ukladu> uklad_z_epsg(std::string_view epsg);

class Ttransf_m_ukladami {
 public:
  /// Without systems; uses the program's geoid model unless one is given.
  explicit Ttransf_m_ukladami(TGeoida_dat* geoida = nullptr);

  // --- systems ---
  /// Builds a system by kind and zone (see utworz_uklad) on one side; false and that side
  /// empty for an invalid choice.
  bool ustaw_uklad(strona_przeliczenia strona, rodzaj_ukladu ukl, int st_po);
  /// Installs a ready-made system, not owned (it must outlive the transformer's use of it).
  void ustaw_uklad(strona_przeliczenia strona, TPrzeliczenia* ukl);
  TPrzeliczenia* pier() const { return m_pier; }
  TPrzeliczenia* wtor() const { return m_wtor; }
  void set_kor_65(strona_przeliczenia strona, bool kor);
  /// Both sides get kor_65 := kor when they are 1965 systems, else false.
  void transf(bool kor, int zaok);

  // --- heights ---
  void ustaw_trf_h(Ttrf_h trf_h, double pop_v, std::string pop_n);
  Ttrf_h trf_h() const { return m_trf_h; }

  // --- names ---
  TPrzeliczenia::nazwy nazwa_ukladu(strona_przeliczenia strona) const;
  struct nazwy_odniesienia {
    std::string n0, n1, n2;
  };
  /// Height reference texts for display; the target must be set.
  nazwy_odniesienia uklad_odniesienia() const;
  /// Either side is a parameter-file system carrying a Hausbrandt correction table.
  bool z_popr_hausb() const;

  // --- points ---
  /// What sprawdz_zakres does with a point outside the system.
  enum class poza_zakresem { zostaw, przesun };
  /// Whether p lies in that side's system (false when the side is empty); when not, p is
  /// moved into range if asked.
  bool sprawdz_zakres(strona_przeliczenia strona, TPoint_d_3D& p, poza_zakresem co) const;
  /// Source to target; both sides must be set. With z_parametrami gamma, sigma, dl are filled.
  wynik_przeliczenia przelicz(const TPoint_d_3D& d, bool z_parametrami = false);
  /// Target to source.
  wynik_przeliczenia przelicz_odw(const TPoint_d_3D& d, bool z_parametrami = false);

 private:
  wynik_przeliczenia przelicz_kierunek(TPrzeliczenia& z, TPrzeliczenia& na, const TPoint_d_3D& d,
                                       bool z_parametrami, bool odwrotnie);

  std::unique_ptr<TPrzeliczenia> m_pier_wlasny, m_wtor_wlasny;
  TPrzeliczenia* m_pier = nullptr;
  TPrzeliczenia* m_wtor = nullptr;
  Ttrf_h m_trf_h = Ttrf_h::trf_h_old;
  double m_pop_v = 0;
  std::string m_pop_n;
  TGeoida_dat* m_geoida = nullptr;
};

/// Guess of the system of plane coordinates from a bounding box (x northing, y easting):
/// (st_po + 1)·16 + (ukl + 1), 2 for a 1965 system of undecided zone, 0 when nothing fits.
int jaki_uklad(double x1, double y1, double x2, double y2);

}  // namespace dira
