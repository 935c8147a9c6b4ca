#pragma once
// What an import leaves in the project's option store: format version, coordinate system,
// the list of imported files with their dates and id ranges, the schema generation and the
// units the data covers. Written straight into the project's "opc" row inside the run's
// transaction, so a failed import records nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/value.h"
#include "model/rekordy.h"

namespace kit::db {
class store;
}

namespace dira {

struct metadane_importu {
  std::string plik;  ///< name part of the imported file
  bool roznicowy = false;
  std::string epsg;
  kit::date_time data_utworzenia{};
  kit::date_time teraz{};
  int64_t id_first = 0, id_last = 0;
  const kodek_obj* schemat = &kodek_obj::schemat_2021();  ///< the imported data's schema
  /// The user's label scale factor as text ("1.15"), written at the first import only.
  std::string wsp_etykiet = "1.15";
};

/// Writes the options. Returns the label factor when this was the project's first import
/// (the caller hands it to the user's settings), nothing otherwise; false in ok on a write error.
struct wynik_metadanych {
  bool ok = false;
  std::optional<double> wsp_etykiet;
};
wynik_metadanych zapisz_metadane(kit::db::store& db, const metadane_importu& m);
/// The coordinate system alone, as zapisz_metadane writes it (nothing when the options hold it
/// already); false on a write error.
bool zapisz_uklad(kit::db::store& db, const std::string& epsg);

/// ISO 8601 as the options keep it: date alone without a time of day, "" for no date.
std::string iso_opcji(kit::date_time d);

}  // namespace dira
