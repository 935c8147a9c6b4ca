#pragma once
// The Polish order of texts people read in order (names, streets, places, precincts, parcel and
// unit numbers): the letters by the Polish alphabet (a < ą < b < c < ć ... z < ź < ż), case
// only breaking ties, and every run of digits by its value, so that "G4" < "G10" < "G106".
// ICU's own data, so it holds whatever locales the system has generated. Any thread.

#include <string_view>

namespace kit {

/// -1, 0 or 1. Texts the collation holds equal (they differ only in what it ignores) are
/// ordered by their bytes, so that the order is total and 0 means the same bytes.
int compare_pl(std::string_view a, std::string_view b);

/// compare_pl as a "less" for std::sort, std::map and the like.
struct less_pl {
  bool operator()(std::string_view a, std::string_view b) const { return compare_pl(a, b) < 0; }
};

}  // namespace kit
