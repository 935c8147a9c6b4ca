#pragma once
// One computed value written into a named attribute of every object of a map layer: the area
// reduced for the grid's distortion or the length, to a number of decimals, or consecutive
// numbers with a prefix and a suffix, in the layer's shape order. One operation with its undo
// group; each changed object's ending version is archived first.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"

namespace dira {

enum class wartosc_warstwy { powierzchnia, dlugosc, numer };

struct wartosci_warstwy {
  std::string atrybut;                       ///< the member written
  wartosc_warstwy co = wartosc_warstwy::powierzchnia;
  int miejsc = 2;                            ///< decimals of an area or length (below 0: 0)
  std::string przedrostek, przyrostek;       ///< around a number
  int od = 1;                                ///< the first number
};

struct wynik_wartosci {
  bool ok = false;          ///< committed (false: the project is as it was)
  int64_t zapisanych = 0;   ///< objects written
  std::string grupa;        ///< the undo group's key
};

/// The value of one shape: its area reduced at a point of the shape for the grid of `epsg`
/// ("2178"; another code reduces nothing) or its length, as text with a point; "" for a number.
std::string wartosc_ksztaltu(const ksztalt_mapy& k, const wartosci_warstwy& u, std::string_view epsg);

/// Writes the value into every object of the layer's shapes (`ksztalty`, in the layer's order):
/// a shape whose object is gone is skipped and takes no number; an object without attributes
/// gets no value but takes its number. Nothing with no attribute name.
wynik_wartosci wpisz_wartosci(const kontekst& k, const std::vector<ksztalt_warstwy>& ksztalty,
                              const wartosci_warstwy& u);

}  // namespace dira
