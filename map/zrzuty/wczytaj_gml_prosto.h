#pragma once
// A small reader of GML features into Obj rows: class, gml:id, first geometry (points, lines,
// polygons with holes as posList or pos runs) and the few attributes the map labels need.
// It stands in for the full import when pictures of a map are made without it.

#include "kit/db/store.h"

#include <filesystem>
#include <string>

namespace dira {

/// Adds one visible Obj row per feature with geometry; the number of rows added.
int wczytaj_gml_prosto(const std::filesystem::path& gml, kit::db::store& db);

}  // namespace dira
