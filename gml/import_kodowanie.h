#pragma once
// Symbol codes after the reading pass: codes, angles and colours copied from the file's
// presentation rows onto the objects they present, and for 2021 projects the codes of
// utility, building and topographic objects derived from their attributes.

#include <cstdint>

namespace kit::db {
class store;
}

namespace dira {

/// The colour value meaning "no colour of its own".
inline constexpr int kolor_brak = 0x1FFFFFFF;

/// Presentation rows with an id above id_karto_przed (those of this run) onto their objects.
bool kodowanie_obiektow(kit::db::store& db, int64_t id_karto_przed);
/// Codes of the 2021 classes from their attributes, over the whole project.
bool kodowanie_symboli(kit::db::store& db);

}  // namespace dira
