#pragma once
// Division of one polygon to a given area: a straight line parallel or perpendicular to the
// line through two points, or turned about one point, placed so that the first part has the
// area asked for. Areas are the grid's, reduced for its distortion at the shape's centroid.
// Points are map points: x the easting, y the northing.

#include <memory>
#include <optional>
#include <string>

#include "kit/gis/shape.h"

namespace kit::gis {
class topology;
}

namespace dira {

/// How the division line runs ("Linia podziału:").
enum class linia_podzialu_pow {
  rownolegla,   ///< parallel to point 1 -> point 2; the first part on its right-hand side
  prostopadla,  ///< perpendicular to it; the first part on the side point 2 -> point 1 points to
  przez_punkt,  ///< through point 1, turned about it
};

struct zadanie_podzialu_pow {
  double pow_ha = 0;       ///< the area asked for, hectares
  bool odwrotnie = false;  ///< the area is the second part's
  linia_podzialu_pow linia = linia_podzialu_pow::rownolegla;
  std::optional<kit::gis::point> p1, p2;
  std::string epsg;        ///< the project's grid; empty: planar areas
};

struct wynik_podzialu_pow {
  std::unique_ptr<kit::gis::shape> czesc1, czesc2;
  double pow1 = 0, pow2 = 0;  ///< reduced areas, m²
};

/// What a computation came to: the division, or why there is none.
enum class stan_podzialu_pow {
  podzielono,
  brak_danych,     ///< no area (under 0.0001 ha), no point 1, or no point 2 for a line mode
  nieosiagalna,    ///< no line position gives the area
};

struct obliczenie_podzialu_pow {
  stan_podzialu_pow stan = stan_podzialu_pow::brak_danych;
  std::optional<wynik_podzialu_pow> wynik;  ///< only when podzielono
  /// The search square of the line modes at its start (shown while searching), else null.
  std::unique_ptr<kit::gis::shape> kwadrat;
};

/// The shape's area reduced for the grid at its centroid (not rounded), m².
double pole_podzialu(const kit::gis::shape& s, const std::string& epsg);

/// Divides `dzialka` as asked. The first part's area differs from the target by under 0.1 m².
obliczenie_podzialu_pow podziel_na_powierzchnie(const kit::gis::shape& dzialka, const zadanie_podzialu_pow& z,
                                                kit::gis::topology& topo);

}  // namespace dira
