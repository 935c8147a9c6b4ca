#pragma once
// Selection marks: the objects chosen in the parcel list, the survey-points list or on the
// map are handed to reports and bulk edits by the surveyor's own marks (model/znaczniki.h: 0
// not marked, 1 marked, 1, 2, 3 ... for boundary points marked in order). Every marking but
// the two of one object clears all marks first; marks stay until the next marking.

#include <cstdint>
#include <functional>
#include <vector>

#include "common/kontekst.h"
#include "common/uslugi_programu.h"
#include "kit/value.h"

namespace kit::db {
class store;
}

namespace dira {

// The list selections come from the service the program lends (k.uslugi->zaznaczenia,
// common/uslugi_programu.h): without it no row is selected.

/// True when a row selected in the parcel list holds that object id.
bool dz_zaznaczona(const kontekst& k, int64_t id);

/// The object ids of the rows selected in the parcel list, in the list's order: what a run
/// over the selection takes instead of marking the project.
std::vector<int64_t> zaznaczone_dz(const kontekst& k);

// The marks are written into the project k.Database (nothing without one).

/// Clears all marks and marks with 1 the objects selected in the parcel list.
void taguj_zaz_dz(const kontekst& k);
/// Clears all marks and marks with 1 the objects selected in the survey-points list.
void taguj_zaz_pkt(const kontekst& k);

/// Marks with 1 the boundary points of one parcel, registration unit or precinct: those its
/// Links name, else (no Links, or none of the three boundary-point links) those lying on the
/// vertices of its map shape within 0.01. Does not clear.
void taguj_pkt_gran_obj(const kontekst& k, int64_t id);
/// The same, numbering the points from `licznik` when it is 1 or more and advancing it; a
/// point reached again gets the later number.
void taguj_pkt_gran_licz(const kontekst& k, int64_t id, int& licznik);
/// The same on a given project, with the shapes of map `map` (nullptr: Links only).
void taguj_pkt_gran_licz(kit::db::store& db, mapa_uslugi* map, int64_t id, int& licznik);
/// The ids of the boundary points taguj_pkt_gran_obj would mark, each once, in the order met;
/// no mark is written.
std::vector<int64_t> pkt_gran_obj(kit::db::store& db, mapa_uslugi* map, int64_t id);
/// Clears all marks, then marks the boundary points of every parcel selected in the list,
/// numbered from 1 when `numerowane`.
void taguj_pkt_zaz_dz(const kontekst& k, bool numerowane);
/// As taguj_pkt_zaz_dz for the shapes selected on the map in the layers of parcels,
/// registration units and precincts, layer by layer.
void taguj_pkt_zaz_dodi(const kontekst& k, bool numerowane);

}  // namespace dira
