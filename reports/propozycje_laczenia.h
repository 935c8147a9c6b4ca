#pragma once
// Parcel merging proposals: within the scope, parcels of one land-register number that share a
// piece of boundary are merged into one polygon; each polygon is a proposal X1, X2 ... listed
// with its parcels and their areas, the buildings on them, the accuracy and source codes of the
// boundary points at their vertices and at the merged outline's, and the merged area reduced
// for the grid's distortion. The merged polygons may be stored as a layer of the projected
// state, each object carrying its proposal number as idDzialki.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/shape.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"

namespace dira {

struct zakres_laczenia {
  std::string obreb;  ///< a precinct's name from tobr; "" for every precinct
  /// nullopt: every parcel; else the parcels of these object ids (the list's selection).
  std::optional<std::vector<int64_t>> zaznaczone;
  std::string epsg;  ///< the project's coordinate system ("2178"), for the distortion of areas
};

/// One merged polygon: its proposal number ("X1"), the KW number and the outline.
struct wielobok_laczenia {
  std::string nr, kw;
  std::unique_ptr<kit::gis::shape> ksztalt;
};

enum class wynik_laczenia {
  ok,
  brak_warstwy,  ///< the map has no parcel layer: trap is filled, no proposal
  blad_odczytu,  ///< the project could not be read
  przerwano,
};

/// Fills s.trap (the parcels in scope by number), s.trap2 (one row per parcel of each
/// proposal, the proposal's figures on its first row), an empty s.trap3 and s.suma_pow_ew;
/// the merged polygons go to `wieloboki` in proposal order. No object mark is written.
wynik_laczenia propozycje_laczenia(const kontekst& k, stan_raportu& s, const zakres_laczenia& z,
                                   std::vector<wielobok_laczenia>& wieloboki, const kit::progress& postep = {});

/// The codes of the points as the proposals list them: each non-empty code once, ascending
/// (numbers by value), joined by ", ".
std::string lista_kodow(std::vector<std::string> kody);

/// What storing the projected state came to.
struct wynik_stanu_projektowanego {
  bool ok = false;  ///< false: the project is as it was
  int64_t usuniete = 0, dodane = 0;
  std::string grupa;  ///< the undo group of the change
  explicit operator bool() const { return ok; }
};
inline constexpr const char* msg_stan_niezapisany =
    "Nie udało się zapisać warstwy w projekcie. Projekt pozostał bez zmian.";

/// Stores every merged polygon as an object of class `typ` with idDzialki its proposal number,
/// removing first every object of that class when `zastap`; one undo step, all or nothing.
wynik_stanu_projektowanego zapisz_stan_projektowany(const kontekst& k, const std::string& typ, bool zastap,
                                                    const std::vector<wielobok_laczenia>& wieloboki);

}  // namespace dira
