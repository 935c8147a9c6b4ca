#pragma once
// The two national look-ups of the map's point tools: the terrain height of a point (a plain
// number in metres) and the parcel under a point or of an identifier (a status line, then the
// parcel's TERYT identifier and its outline as WKT in EPSG 2180). Every answer is checked
// before it is used: a height must be a number a height can be, a parcel a valid polygon in
// the PL-1992 range; anything else is refused with a Polish reason. Blocking HTTP through
// kit/net; the addresses are settings. A parcel found is stored by zapisz_dzialke, for the
// map's parcel tool and the registers' parcels by identifier alike.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/gis/shape.h"

namespace dira {

/// The default addresses of the two services.
inline constexpr const char* adres_nmt_domyslny = "https://services.gugik.gov.pl";
inline constexpr const char* adres_uldk_domyslny = "https://uldk.gugik.gov.pl/";

// --- terrain height ---

/// The request for the height at (northing, easting) in EPSG 2180: the address, "/nmt/" and
/// "?request=GetHbyXY&x=" northing "&y=" easting, both with 2 decimals and ".".
std::string zapytanie_wysokosci(std::string_view adres, double polnoc, double wschod);

/// An answer read: the height, or why it is refused.
struct wysokosc_terenu {
  std::optional<double> h;
  std::string blad;  ///< "" when h holds a height
};
/// The answer's body: a decimal number (blanks around it allowed) between -100 and 3000 m.
wysokosc_terenu czytaj_wysokosc(std::string_view body);

/// The height at (easting, northing) of the project's system `epsg` (the project option
/// "EPSG"; empty or not a code: no height, no request).
wysokosc_terenu pobierz_wysokosc(std::string_view adres, std::string_view epsg, double wschod, double polnoc,
                                 std::chrono::milliseconds czas = std::chrono::milliseconds{20'000});

// --- parcels ---

/// The request by point ((northing x, easting y) in EPSG 2180, x > 1) or, otherwise, by the
/// identifier (percent-encoded).
std::string zapytanie_uldk(std::string_view adres, std::string_view identyfikator, double x, double y);

/// A parcel read from an answer, or why it is refused.
struct dzialka_uldk {
  std::unique_ptr<kit::gis::shape> ksztalt;  ///< EPSG 2180, x east
  std::string teryt;                         ///< the parcel's identifier (answers by point)
  std::string blad;                          ///< "" when ksztalt holds the parcel
};
/// The answer's body: the first line "0" (blanks around it allowed), then the payload
/// ["TERYT|"]["SRID=2180;"]WKT of a polygon or multipolygon that GEOS finds valid, with its
/// vertices within the PL-1992 range. A first line "-1..." or anything else is refused.
dzialka_uldk czytaj_uldk(std::string_view body);

/// One request to the service at `adres`.
dzialka_uldk pobierz_dzialke(std::string_view adres, std::string_view identyfikator, double x, double y,
                             std::chrono::milliseconds czas = std::chrono::milliseconds{20'000});

/// Stores a parcel found by a click: its outline (EPSG 2180) in the project's system `epsg`
/// ("" or 2180: as it is) as an "EGB_DzialkaEwidencyjna" with "idDzialki". 0 when it could not
/// be converted or stored.
int64_t zapisz_dzialke(const kontekst& k, const kit::gis::shape& ksztalt_2180, const std::string& teryt,
                       const std::string& epsg);

}  // namespace dira
