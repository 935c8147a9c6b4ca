#pragma once
// What the server download asks for: a location, a date range and the transaction's kinds as a
// structured filter. The program sends it as JSON and the server builds its own condition with
// parameters from it, so no SQL text ever travels and a quoted identifier is only a value.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

/// At most this many transactions are downloaded at once.
inline constexpr int64_t limit_pobierania = 100'000;

struct filtr_rcn {
  std::string woj, pow, gmi, obreb;  ///< TERYT keys: 2, 4 and 6 digits, the precinct's 13 characters
  std::string data_od, data_do;      ///< "yyyy-mm-dd", "" for none
  std::string rr, rt, sk, ss;        ///< codes, "" for any
  std::string tid;                   ///< the transaction's identifier, "" for any
  friend bool operator==(const filtr_rcn&, const filtr_rcn&) = default;
};

std::string filtr_do_json(const filtr_rcn& f);
/// The filter the server was sent; an error for a document that is none, a member of another
/// type, a voivodeship that is missing or not two digits, a county, commune or precinct that
/// is not of the voivodeship (or county, commune) before it, a date that is none, or a code
/// that is not a whole number.
kit::result<filtr_rcn> filtr_z_json(std::string_view json);

/// The condition over ObjRCN: the most precise location chosen, the dates, the codes in the
/// attributes and the identifier, joined by "and", each value a parameter.
struct warunek_rcn {
  std::string sql;
  kit::db::params p;
};
warunek_rcn warunek(const filtr_rcn& f);

/// "Brak wybranego województwa. ..." when the filter names no voivodeship.
inline constexpr const char* msg_brak_wojewodztwa =
    "Brak wybranego województwa. Przynajmniej to pole musi być ustalone.";
/// Why a count above limit_pobierania is not downloaded.
std::string msg_za_duzo_danych(int64_t liczba);

}  // namespace dira
