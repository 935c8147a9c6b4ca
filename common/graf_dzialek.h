#pragma once
// The undirected graph of parcel states: each old parcel is linked to every new parcel it
// overlaps, and each connected group is one change (attribute change, division, merger,
// or both), told apart by its counts of old and new parcels.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

class TParcelGraph {
 public:
  /// Links node "OLD_" + old id with node "NEW_" + new id (ids trimmed of characters of code
  /// 32 and below); a neighbour already listed (ignoring letter case) is not added again.
  void AddEdge(std::string_view OldParcelID, std::string_view NewParcelID);

  /// One list of node keys per connected component: each begins with the key that opened it
  /// (keys in the map's order) and goes on in depth-first order. Empty for a graph without
  /// edges.
  std::vector<std::vector<std::string>> GetConnectedComponents() const;

 private:
  std::map<std::string, std::vector<std::string>> FAdjList;
};

}  // namespace dira
