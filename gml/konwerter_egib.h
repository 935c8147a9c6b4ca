#pragma once
// Land-register features whose 2015 shape the 2021 schema changed beyond names and codes: what
// the 2015 file kept in separate features or on other features is moved where 2021 wants it.
// Each runs on the work table; the conversion rules say when.

#include "gml/konwerter_tabele.h"
#include "kit/db/store.h"

namespace dira {

/// An address ("EGB_Adres" serves both kinds in 2015) that only parties refer to becomes a
/// party's address, "EGB_AdresPodmiotu"; the others stay for the class row that makes them
/// property addresses.
bool adresy_podmiotow(kit::db::store& db);

/// Each land-use class a parcel refers to ("EGB_Klasouzytek" features) becomes an element
/// "klasouzytek" of that parcel in place of the reference; the classes so taken in are deleted.
/// A reference to a class the file does not hold stays as it was.
bool klasouzytki_w_dzialkach(kit::db::store& db);

/// A registration unit gets the 2021 register group ("grupaRejestrowa", translated through the
/// value dictionary) that its shares carry in 2015, when all of them that carry one agree.
bool grupy_rejestrowe(kit::db::store& db, const tabele_konwersji& tabele);

}  // namespace dira
