#pragma once
// What the registration-unit finder lists: the project's land registration units by their
// identifier, and the parcels of one unit. A parcel belongs to the unit its link names by the
// unit's whole GML id, so a unit whose id is part of another's lists none of the other's parcels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"

namespace dira {

/// A unit or a parcel of the finder: its row id, GML id and identifier.
struct pozycja_wyboru {
  int64_t id = 0;
  std::string gml_id, idd;
};

/// The land registration units of the project ordered by idJednostkiRejestrowej (byte order);
/// empty without a project.
std::vector<pozycja_wyboru> jednostki_gruntow(const kontekst& k);
/// The parcels of the land unit of that GML id, ordered by idDzialki; empty for an empty id.
std::vector<pozycja_wyboru> dzialki_jednostki(const kontekst& k, std::string_view jednostka_gml_id);

}  // namespace dira
