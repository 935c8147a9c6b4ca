#pragma once
// Memory tables described by a column specification, and their JSON forms.
//
// A specification is a comma list of items "[@]name[!size][#type]": "@" gives the column an
// index of its own, "!" a text size (100 when missing or not a number), "#" a type letter
// (m memo, d date, b Boolean, i integer, f float; anything else text). At most 255 items.
//
// The flat JSON form keeps a whole table in one object: member "<column><row>" (naz1, link1,
// naz2 ...) holds a cell. The array form is a JSON array of row objects.

#include <optional>
#include <string_view>

#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

/// One item of a column specification, taken apart.
struct kolumna_spec {
  std::string name;
  std::string type;  ///< the text after "#"; "s" when there is none
  int size = 100;    ///< the number after "!" (json_do_mem only)
  bool indexed = false;
};

/// Splits a specification into its items (at most 255); `with_sizes` false keeps "!n" in names.
std::vector<kolumna_spec> czytaj_spec(std::string_view spec, bool with_sizes = true);

/// Rebuilds `table` from `spec` (an auto-increment `id` with a primary unique index comes
/// first) and loads the rows of a flat JSON object; nullopt, null or not an object gives an
/// empty table.
void json_do_mem(kit::mem::table& table, std::optional<kit::json::node> document, std::string_view spec);

/// The table in the flat form. The cursor ends after the last row; the rows are unchanged.
/// A row whose cells are all empty keeps one empty member, so that reading the document back
/// keeps the row; a column whose name ends in a character below ":" gets "~" after its name
/// (read back by json_do_mem), so that the row number cannot run into the name.
kit::json::doc mem_do_json(kit::mem::table& table);

/// Rebuilds `table` from `spec` (no automatic `id`; texts of 200 characters; dates with time)
/// and loads one row per element of a JSON array of row objects, members matched to columns
/// ASCII-case-insensitively. A text that is not an array loads no row; a member an element
/// lacks leaves the cell NULL.
void json_tab_do_mem(kit::mem::table& table, std::string_view json_text, std::string_view spec);

}  // namespace dira
