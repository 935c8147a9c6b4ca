#pragma once
// The geometry blocks of SWDE records ("GL" ... "GX"): vertices by coordinates or by reference
// to a point record, arcs ("OAM"/"OAD" with a signed radius) replaced by chords through
// points of their circle. One block is one part of the object's polygon.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/swde_plik.h"

namespace dira::swde {

/// A vertex as the object arrays keep it: x the northing, y the easting.
struct punkt {
  double x = 0, y = 0;
  bool operator==(const punkt&) const = default;
};

/// The point records of a file (the first SWDE coordinate is the northing).
class tabela_punktow {
 public:
  void dodaj(std::string_view idd, std::string_view idr, punkt p);
  const punkt* po_idd(std::string_view idd) const;
  const punkt* po_idr(std::string_view idr) const;

 private:
  std::vector<punkt> m_punkty;
  slownik m_idd, m_idr;
};

/// An object's polygon, one part per geometry block; or a single point.
struct geometria {
  std::vector<std::vector<punkt>> czesci;
  bool punktowa = false;
};

/// Reads the block that follows a "GL" line into a new part of g, from the record's next
/// lines up to "GX" (or the record's end). pierwszy gets the block's first vertex when it
/// holds none yet (the run's first vertex decides the coordinate system). A vertex or a radius
/// that is no number (NaN, an infinity, past the range of coordinates) stops the block: false,
/// and zla_linia gets its line.
bool wczytaj_geometrie(linie_rekordu& linie, const tabela_punktow& tp, geometria& g, std::optional<punkt>& pierwszy,
                       std::string_view* zla_linia = nullptr);

/// Appends to the part the points of the arc from p1 to p2 strictly between them: the shorter
/// arc of the circle of radius |r| through both, its centre on the right of the way from p1
/// to p2 as the map shows it (easting to the right, northing up) when r > 0, on the left when
/// r < 0; as many chords as the chord p1p2 has whole metres, at least 6 when that is under 4,
/// at most 20. Nothing when the points coincide or the radius cannot reach (a straight edge).
void zageszczenie_luku(std::vector<punkt>& czesc, punkt p1, punkt p2, double r);

/// The object arrays: each part after 1e20 and the code 1 (first) or 9, closed; a point after
/// 1e20 and 0.
void na_tablice(const geometria& g, std::vector<double>& X, std::vector<double>& Y);

}  // namespace dira::swde
