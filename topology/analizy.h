#pragma once
// Adjacency analyses over the shapes of map layers: where the objects of one layer overlap or
// leave holes between them, and where one layer has a vertex on a straight stretch of a border
// that the other layer runs past as one edge. The layers are the map's as loaded; object ids are
// the shapes' "id_obj".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/gis/layer.h"
#include "kit/gis/shape.h"

namespace kit::db {
class store;
}

namespace dira {

struct kontekst;

/// Kinds of a found problem (the row's `typ`).
inline constexpr int typ_nakladanie = 0;  ///< two objects overlap
inline constexpr int typ_dziura = 1;      ///< a hole the layer's objects enclose
inline constexpr int typ_brak_na_2 = 0;   ///< a vertex of layer 1 is missing on layer 2
inline constexpr int typ_brak_na_1 = 1;   ///< a vertex of layer 2 is missing on layer 1

/// One row of an analysis with its shape: the common part of a pair, the hole's ring, or the vertex.
struct problem_topologii {
  int typ = 0;
  int64_t id1 = 0, id2 = 0;
  std::string ob1, ob2;  ///< GML_Id of the stored objects id1, id2; "" when none is stored
  std::string war;       ///< the layer that lacks the vertex (points on borders only)
  kit::gis::point p{};   ///< the vertex (points on borders only)
  kit::gis::extent zakres;
  std::unique_ptr<kit::gis::shape> ksztalt;
};

/// Overlaps larger than this many square metres count; an overlap of exactly this size does not.
inline constexpr double prog_nakladania = 0.1;

/// Overlaps of every pair of objects of `warstwa` (one row per unordered pair, the object met first
/// as id1), then the holes the union of the layer's objects encloses. With `tylko_zewnetrzne` an
/// object of several parts takes part in the hole search by its first part alone. `db` (may be
/// null) gives the GML_Ids.
std::vector<problem_topologii> analiza_nakladania(kit::gis::vector_layer* warstwa, bool tylko_zewnetrzne,
                                                   kit::db::store* db);

/// One pass of the border comparison: every vertex P of layer `a` lying within `tolerancja` metres
/// of the line through its neighbours, for which an object of layer `b` has the edge between those
/// neighbours without P. `typ` and `war` (the name of the layer lacking P) go into the rows. A
/// missing layer finds nothing.
std::vector<problem_topologii> analiza_punktow_na_liniach(kit::gis::vector_layer* a, kit::gis::vector_layer* b,
                                                          double tolerancja, int typ, const std::string& war,
                                                          kit::db::store* db);

/// Stores a found area as a new object of layer `typ` on the main map: empty attributes, the
/// geometry of `ksztalt`, its symbol code and a new GML identity, then its redaction on map
/// `mapa`. The new row's id; 0 when there is no project or it refused the row.
int64_t zapisz_obszar(const kontekst& k, const std::string& typ, const kit::gis::shape& ksztalt, int mapa);

/// The border comparison's tolerance when its option (opc::ana_max_odl_pkt) holds none.
inline constexpr double tolerancja_domyslna = 0.1;
/// The tolerance stored as text: "0.1" when missing or not a number ("." whatever the locale).
double tolerancja_z_opcji(const std::string& tekst);
/// The tolerance as it is stored: 3 decimals and ".".
std::string tolerancja_do_opcji(double d);

}  // namespace dira
