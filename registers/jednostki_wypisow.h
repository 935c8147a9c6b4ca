#pragma once
// The registration units whose extracts a run writes: every unit of the project or those the
// marked parcels belong to, in the order of their identifiers, each with the parcel its extract
// is gathered from. The marks come as row ids: nothing is written into the project.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "registers/wypisy_pdf.h"

namespace dira {

struct jednostka_wypisu {
  int64_t id = 0;       ///< the unit's row id
  std::string gml_id;
  std::string idd;      ///< idJednostkiRejestrowej
  int64_t dzialka = 0;  ///< its parcel of the lowest row id
};

/// The units of the project sorted by idJednostkiRejestrowej (then by row id), each with its
/// first parcel: of those whose link JRG2 names the unit's whole GML_Id as any of its elements,
/// the one of the lowest row id. A unit that no parcel names has no extract and is left out.
/// With `zaznaczone` only the units one of those parcels names (a parcel of two units brings
/// both).
std::vector<jednostka_wypisu> jednostki_wypisow(const kontekst& k, const std::vector<int64_t>* zaznaczone = nullptr);

/// The run over these units: each unit's parcel in `ids` beside the unit in `jednostki`.
void ustaw_jednostki(zadanie_wypisow& z, const std::vector<jednostka_wypisu>& jednostki);

}  // namespace dira
