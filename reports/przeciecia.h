#pragma once
// The intersection report: the parcels a line or area object of the map, or the objects of a
// map layer, cross, with the length and area of each crossing; or, without a crossing, the
// parcels selected in the parcel list. Each row carries the parcel's identifier, number,
// precinct, recorded area, land register, registration unit and address link.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_uslugi.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"

namespace dira {

enum class zakres_przeciecia {
  obiekt,              ///< parcels crossing the object selected on the map
  zaznaczone,          ///< the parcels selected in the parcel list
  warstwa,             ///< parcels crossing the objects of a layer
  warstwa_zaznaczone,  ///< the selected parcels crossing the objects of a layer
};

struct opcje_przeciecia {
  zakres_przeciecia zakres = zakres_przeciecia::obiekt;
  std::optional<ksztalt_mapy> obiekt;  ///< the selected object's shape
  std::string warstwa;                 ///< the layer of the layer scopes
  std::vector<int64_t> zaznaczone;     ///< the parcel list's selection (object ids)
  /// Crossed parcels whose crossing is shorter than 0.5 m and smaller than 0.5 m2 are left out.
  bool pomin_male = false;
};

enum class wynik_przeciecia {
  ok,
  brak_obiektu,   ///< no line or area object selected on the map: no report
  brak_warstwy,   ///< a layer scope without a layer chosen: no report
  blad_odczytu,   ///< the project could not be read
};
inline constexpr const char* msg_brak_obiektu_przeciecia =
    "Przed uruchomieniem tej opcji zaznacz obiekt liniowy lub powierzchniowy przecinający działki";
inline constexpr const char* msg_brak_wybranej_warstwy = "Brak wybranej warstwy!";

/// Fills s.trap (ordered by parcel number) and s.suma_pow_ew (the listed recorded areas, in the
/// user's unit). A layer or parcel layer the map lacks crosses nothing: the report is empty.
/// The user's settings are not changed (pow_ew_ha is always hectares).
wynik_przeciecia przeciecie_dzialek(const kontekst& k, stan_raportu& s, const opcje_przeciecia& o);

}  // namespace dira
