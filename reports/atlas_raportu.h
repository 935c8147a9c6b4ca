#pragma once
// Pages of reports kept as documents of atlas sheets: the sheets of an atlas that show a
// parcel, and the sheet's document (kind 4) holding the page's picture and the report's
// prepared pages.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// The map ids (attribute "__idMapy") of the objects of type "ATLAS_<atlas>" whose
/// "idDzialki" is the parcel.
std::vector<int64_t> mapy_atlasu(kit::db::store& db, std::string_view atlas, std::string_view idd);

/// Stores the picture as the document of sheet `id_mapy`: the first Dok row of Typ 4 and that
/// Idd is updated, else one is added (Nazwa the parcel, Opis the prepared pages, Data now,
/// Rozmiar the file's size, Dir 1 with a server project). The row's id; 0 when the file
/// cannot be read or the row not written.
int64_t zapisz_arkusz_atlasu(kit::db::store& db, int64_t id_mapy, const std::filesystem::path& png,
                             std::string_view idd, std::string_view raport, bool serwer);

}  // namespace dira
