#pragma once
// The converter's work table and the reading pass that fills it: one row per GML feature, the
// feature's content flattened into a member list (gml/konwerter_czlony.h) in document order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

inline constexpr std::string_view k_tabela_1521 = "obj1521";

/// The model of the work database: the one table obj1521 (iid, Created, Time, Typ, War, Atr,
/// Attr, Param, Links, GML_Id, Tag) with indexes on iid, Typ and Tag. An empty root gives "root".
kit::db::model model_obj1521(std::string_view root = {});

/// Rows per transaction while the reading pass fills the table.
inline constexpr int k_wiersze_transakcji = 1000;

/// Reads the GML file into the work table: the collection as the first row (Typ
/// "FeatureCollection", Tag 1), then one row per "gml:featureMember" in document order (Typ the
/// feature's local name, War its prefix, Attr its member list, Tag 0). Memory holds one feature
/// at a time; rows go in batches. link_urn, when 0, becomes 1 or 2 from the first "egb:"
/// element with a URN or "PL." reference. progress gets (bytes read, file size); false stops.
/// Returns the number of rows written, or the parser's or the database's error text.
kit::result<int64_t> konwersja(const std::filesystem::path& plik15, kit::db::store& db, int& link_urn,
                               const kit::progress& postep = {}, size_t max_tekst = size_t{64} << 20);

/// Calls fn for every row of the work table chosen by where (a condition, no order), in ID
/// order, a portion at a time so that memory does not grow with the table; fn may write the row
/// back. A row fn changes so that it no longer meets the condition is not met again. false from
/// fn, or a database error, stops and gives false.
bool kazdy_wiersz(kit::db::store& db, std::string_view where, kit::db::params par,
                  const std::function<bool(kit::db::record&)>& fn);

}  // namespace dira
