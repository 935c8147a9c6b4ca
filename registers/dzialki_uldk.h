#pragma once
// Parcel outlines from the national parcel-identification service (ULDK) stored in the project:
// one request per line - a parcel identifier, or a point "X,Y" (northing, easting) of the
// project's system, sent in PL-1992 - each answer checked before it is used (map_service/geoportal.h),
// the parcels found stored as "EGB_DzialkaEwidencyjna" objects in the project's system in one
// operation with one undo group. Every line that found nothing is named with its reason. The
// service is reached over verified TLS; an address of plain HTTP is taken only on the loopback
// host (a local service of the tests).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "map_service/geoportal.h"

namespace dira {

struct zlecenie_uldk {
  std::string adres = adres_uldk_domyslny;
  std::vector<std::string> linie;
  bool punkty = false;  ///< the lines are points "X,Y" instead of identifiers
  std::string epsg;     ///< the project's system ("" or "2180": PL-1992)
  std::chrono::milliseconds czas{20'000};  ///< per request
};

struct linia_bez_dzialki {
  std::string linia;
  std::string powod;
};

struct wynik_uldk {
  bool zapisano = false;        ///< the parcels found were committed (false: nothing stored)
  std::vector<int64_t> dodane;  ///< their rows, in the order of the lines
  std::vector<linia_bez_dzialki> bez_dzialki;
  bool przerwano = false;
  std::string blad;  ///< why nothing was asked (the address refused)
};

/// "https://..." always; "http://" only to 127.0.0.1 or localhost.
bool adres_uldk_dozwolony(std::string_view adres);

/// A point line "X,Y" (blanks around allowed, "." before the decimals): northing and easting.
std::optional<std::pair<double, double>> punkt_linii(std::string_view linia);

/// Asks the service for each non-empty line in turn; `postep` (done, all) is asked before each
/// request and stops the run with false (what was found is stored all the same).
wynik_uldk pobierz_dzialki_uldk(const kontekst& k, const zlecenie_uldk& z,
                                const std::function<bool(int, int)>& postep = {});

/// What the user is told of the lines that found nothing ("" when each found its parcel).
std::string opis_bez_dzialki(const wynik_uldk& w);

}  // namespace dira
