#pragma once
// The X/Y arrays of one feature as the GML reader fills them: parts opened by the geometry
// elements, positions from "pos"/"posList" texts, the first ring turned clockwise at the end.
// Layout as model/obj_geometry.h reads it (X northing, Y easting, 1e20 + kind per part).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

struct opcje_wspolrzednych {
  bool zaokraglaj = false;  ///< round both numbers to 2 decimals
  bool zamien = false;      ///< swap the two numbers of each position
};

class geometria_obiektu {
 public:
  std::vector<double> X, Y;

  /// A geometry property begins: no multi-curve seen yet in it.
  void nowa_wlasciwosc() { m_multicurve = false; }
  /// Acts on one element inside a geometry property (the property element included).
  void element(std::string_view qname);
  /// Appends the positions of a "pos" or "posList" text. With pomin_zera, a position with a
  /// 0 coordinate is skipped (a presentation's own geometry). Numbers are read two at a time.
  /// The first token that is no coordinate (nastepna_liczba) stops it and is handed back. With
  /// wymiar 3 the third number of each position (the height) is read and left out.
  std::optional<std::string> pozycje(std::string_view text, const opcje_wspolrzednych& o, bool pomin_zera = false,
                                     int wymiar = 2);
  /// The first ring runs clockwise as seen on the map (X north, Y east); nothing when the
  /// geometry is not a polygon or the ring is too short.
  void orientuj_pierwszy_pierscien();
  /// A presentation's own geometry: open line for the slope codes, no empty part at the end.
  void popraw_prezentacje(std::string_view kod);
  void wyczysc();

 private:
  void kontynuuj();
  void otworz(int rodzaj);
  bool ostatni_rozny(double v) const;
  bool m_multicurve = false;
};

/// The EPSG code at the end of an srsName ("urn:ogc:def:crs:EPSG::2178", ".../EPSG/0/10675");
/// "" when the name does not end in digits.
std::string epsg_z_srs(std::string_view srs_name);

/// Largest magnitude of a coordinate: no system of the program comes near it, and the object
/// arrays use 1e20 to mark their parts.
inline constexpr double max_wspolrzedna = 1e10;

enum class liczba { koniec, ok, zla };
/// Splits whitespace-separated numbers one by one. A token is a number only when it is a
/// finite decimal in the standard notation ("5796303.81", "-1.5e3", "+7") below
/// max_wspolrzedna; anything else ("NaN", "INF", "1e400", "5796303,81", "abc") is zla, and
/// the token is left in *zly.
liczba nastepna_liczba(std::string_view& text, double& out, std::string_view* zly = nullptr);

/// The message of a coordinate that is no number: the object and the line of the file.
std::string msg_zla_wspolrzedna(std::string_view token, std::string_view obiekt, int64_t wiersz);

/// The count of whitespace-separated tokens of a text.
size_t liczba_tokenow(std::string_view text);
/// The message of a coordinate list whose count of numbers does not fit its dimension
/// (srsDimension, 2 when not given): one number left out would shift every later vertex.
std::string msg_zla_liczba_wspolrzednych(size_t ile, int wymiar, std::string_view obiekt, int64_t wiersz);
/// The message of an srsDimension the import cannot read (only 2 and 3 are).
std::string msg_zly_wymiar(std::string_view wartosc, std::string_view obiekt, int64_t wiersz);

}  // namespace dira
