#pragma once
// The transaction list of the price register: one row per transaction of the working file,
// oldest document first, with the codes and the price taken out of its attributes and the
// names of its precinct, commune and county from the TERYT base.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

struct wiersz_transakcji {
  int64_t id = 0;
  std::string idt, teryt;
  kit::date_time data;
  double x = 0, y = 0;   ///< northing and easting in PL-1992; 100 or less: no location
  std::optional<double> cena;
  std::string rr, rt, sk, sp, vatk;
  std::string idd;       ///< the parcel identifiers of its properties joined by ", " (100 characters at most)
  std::string obreb, gmina, powiat;  ///< "" when the TERYT base does not know the precinct
  /// A project's register: the 2015 agreement date, right, share and VAT rate; a valuation's
  /// purpose, approach, value kind and state date (its value in cena, its date in data).
  std::string data_umowy, rp, ud, stawka_vat;
  std::string cel, podejscie, rodzaj_wartosci, data_stanu;
  bool ma_polozenie() const { return x > 100; }
};

/// Every transaction of the working file ordered by its document date (then by its row).
/// An attribute text that is no JSON leaves the columns read from it empty. An error when the
/// file cannot be read.
kit::result<std::vector<wiersz_transakcji>> lista_transakcji(kit::db::store& plik);

}  // namespace dira
