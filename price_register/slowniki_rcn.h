#pragma once
// The price register's code lists: the short codes of transactions, properties, parcels,
// buildings, premises and valuations shown as words, and a property's or parcel's area in the
// user's unit.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dira {

enum class slownik_rcn {
  rodzaj_rynku,          ///< rr
  rodzaj_prawa,          ///< rp
  strona,                ///< ss, sk: the selling and the buying party
  rodzaj_transakcji,     ///< rt
  rodzaj_uzytku,         ///< a 2015 property's land use
  sposob_uzytkowania,    ///< su
  rodzaj_nieruchomosci,  ///< ro: read as a whole number
  przeznaczenie_mpzp,    ///< pz of a parcel: an unknown code shows as itself
  uzbrojenie_dzialki,
  uzbrojenie_budynku,
  rodzaj_obciazenia,
  funkcja_lokalu,        ///< fu
  cel_wyceny,
  rodzaj_budynku,        ///< rb
  rodzaj_wartosci,
  podejscie,
};

/// The code's words; "" for a code not in the list (codes compare as whole texts, except the
/// property kind, read as a number; an unknown plan purpose comes back as it is).
std::string opis_kodu(slownik_rcn s, std::string_view kod);

/// The codes and their words in the list's order, for the lists the grid and the download's
/// filters offer.
const std::vector<std::pair<std::string, std::string>>& kody(slownik_rcn s);

/// The area in the user's unit: whole square metres (`metry`) or hectares with 4 decimals, from
/// the value in its unit ("ha" when empty, "a", "m2"); a value already in the user's unit or not
/// wholly a number comes back as it is.
std::string pow_jednostka(std::string_view wartosc, std::string_view jednostka, bool metry);

}  // namespace dira
