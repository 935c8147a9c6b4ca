#pragma once
// Parcels read twice - once from a file of the register's descriptive data without geometry,
// once from a file of their graphics - joined into one object each: the descriptive parcel
// keeps its identity and attributes and takes the graphic parcel's geometry, label text, colour
// and links; the graphic parcel goes, and what referred to it (labels, leader lines) refers to
// the descriptive parcel from then on.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/json/doc.h"

namespace dira {

class odczyty_obiektow;

/// The graphic parcel's links added to the descriptive parcel's: each non-empty identifier of
/// each list appended to the list of the same name (made when missing), unless that list
/// already holds it. Text members and empty lists of the graphic parcel add nothing.
void polacz_linki(kit::json::doc& opisowe, const kit::json::doc& graficzne);

struct wynik_laczenia_dzialek {
  bool ok = false;
  int polaczone = 0;                   ///< descriptive parcels that took a geometry
  std::vector<int64_t> usuniete;       ///< the graphic parcels deleted, each once
  int przepiete = 0;                   ///< rows whose Ref now names the descriptive parcel
  int64_t zmieniony = 0;  ///< refused: a parcel to join stored by someone else since it was read
  explicit operator bool() const { return ok; }
};

/// Joins every descriptive parcel (no coordinates) with the first graphic parcel of the same
/// parcel identifier not yet joined, so that each graphic parcel is joined once; a descriptive
/// parcel without identifier or partner stays as it is. One operation with its undo group
/// ("Połączenie działek opisowych i graficznych"), the graphic parcels archived as removed and
/// the descriptive ones copied into the archive before they change (projects whose objects are
/// archived); nothing changed when a write failed. A parcel to join that someone else stored or
/// deleted since it was read - by the map, by the stamps `odczyty`, or else by this join's own
/// reading - refuses the whole join (wynik.zmieniony), nothing changed.
wynik_laczenia_dzialek polacz_dzialki_opis_graf(const kontekst& k, const odczyty_obiektow* odczyty = nullptr);

}  // namespace dira
