#pragma once
// The lists of changes of cadastral data for divided parcels: the old parcels in scope (the
// parcel list's current parcel, its marked parcels, or those the new-state file names) into
// `trap` with their land-register numbers, units and areas as printed, the new state read
// from the surveyor's file into `trap3`, and the lines of the lists into `trap2`.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "reports/dane_raportu.h"
#include "reports/wzde_uzytki.h"

namespace dira {

struct opcje_wzde_podzial {
  int zakres = 1;          ///< 1 the current parcel, 2 the marked ones, 3 those of the new-state file
  int sort = 1;            ///< 1 parcel number, 2 land-register number, 3 registration unit
  bool idd2 = false;       ///< new parcels printed by their full identifier
  bool kw_dok_wl = true;   ///< the ownership document of a parcel without a land-register number
  std::string plik;        ///< the new-state file; "" for none
  bool exp_pdf = false;    ///< one PDF per list in dir_pdf
  std::string dir_pdf;
  /// No list for a parcel whose every line has the same old and new land use and areas.
  bool takiesame = false;
};

/// The stored options (the sort and the ownership document the user's, the rest the project's).
opcje_wzde_podzial czytaj_opcje_wzde_podzial(const magazyn_opcji& m);
/// Stores them; "" when stored, else the message the user is shown.
std::string zapisz_opcje_wzde_podzial(magazyn_opcji& m, const opcje_wzde_podzial& o);
/// The folder of the run's PDFs: the dialog's folder when asked for and it exists, else none.
std::filesystem::path katalog_pdf_podzialu(const opcje_wzde_podzial& o);

/// The parcels of the parcel list the run is given.
struct dzialki_listy {
  int64_t biezaca = 0;               ///< the current row's object id; 0 without one
  std::vector<int64_t> zaznaczone;   ///< the marked rows' object ids
};

/// What a run tells of its progress and how its land-use step waits; all on the caller's thread
/// but `uzytki.krok`, which the land-use task calls on its own.
struct przebieg_wzde {
  /// A step begins: its label and the bar's maximum, the bar at 0.
  std::function<void(const std::string& etykieta, int maksimum)> etap;
  /// The bar by one (every 10 parcels of a step).
  std::function<void()> krok;
  /// The bar at a position (the land-use step's end).
  std::function<void(int pozycja)> pozycja;
  zadanie_uzytkow uzytki;
};

/// Builds trap, trap2, trap3 and an empty trap4 for `wersja` (0 one list per parcel, 1 combined,
/// 2 combined by land-register number, whatever the sort): the old parcels in scope, the land
/// uses beside their new state as a task of its own, the unchanged lists dropped when asked.
/// The message the surveyor is shown when the run cannot go on.
std::expected<void, std::string> wzde_podzial(const kontekst& k, stan_raportu& s, const opcje_wzde_podzial& o,
                                              const dzialki_listy& d, int wersja, const przebieg_wzde& p = {});

}  // namespace dira
