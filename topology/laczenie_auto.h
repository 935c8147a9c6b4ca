#pragma once
// Merging by KW number: among the chosen parcels, those of one KW number that share a stretch
// of boundary (not only a corner) make a group; each group ticked for merging becomes one new
// parcel with its label, built by the shared steps of topology/laczenie.h, and its members
// end. All groups are one operation: one transaction and one undo group that holds the new
// parcels, labels and class objects as well as the removals. The KW numbers are compared in
// memory, never written into a query; no mark of other objects is touched.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/gis/shape.h"
#include "topology/laczenie.h"

namespace dira {

struct kontekst;

inline constexpr const char* nazwa_grupy_laczenia_auto = "Łączenie działek - usunięcie łączonych działek";

/// One group of parcels of one KW number.
struct grupa_laczenia {
  std::vector<int64_t> ids;        ///< members, in the order of their identifiers
  std::vector<std::string> idd;
  std::string kw;
  std::string nowa;                ///< the new parcel's number ("X1" until edited)
  bool lacz = true;                ///< merge this group
  std::unique_ptr<kit::gis::shape> ksztalt;  ///< the merged outline
  /// The identifier of the new parcel: the first member's up to its last dot, then `nowa`.
  std::string idd_nowej() const;
};

/// The groups of the chosen parcels, in the order of their first members' identifiers; a
/// parcel without a KW number or a geometry, or with no neighbour of its number, is in none.
/// Provisional numbers "X1", "X2", ... skip those whose identifier a live parcel of the project
/// already has.
std::vector<grupa_laczenia> grupuj_po_kw(const kontekst& k, const std::vector<int64_t>& ids);

/// The groups of parcels already read (no project needed): the grouping itself.
std::vector<grupa_laczenia> grupuj_po_kw(std::vector<dzialka_laczona> dzialki);

struct wynik_laczenia_auto {
  bool zapisano = false;
  std::vector<int64_t> nowe;     ///< the new parcels, per ticked group
  std::vector<int64_t> etykiety; ///< their labels
  std::vector<int64_t> usuniete; ///< the merged parcels
  std::string warstwy;           ///< "class|" of the classes to rebuild
  std::string grupa_cofania;     ///< the key of its undo group
  /// New identifiers refused: taken by a live parcel or given to two groups (nothing stored).
  std::vector<std::string> zajete;
};
/// Stores a new parcel and its label per ticked group and ends the members; one operation.
wynik_laczenia_auto polacz_grupy(const kontekst& k, const std::vector<grupa_laczenia>& grupy);

}  // namespace dira
