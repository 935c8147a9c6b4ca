#pragma once
// The project's information fields ("Informacje": the work's units, parcels, people) as the
// forms print them: the letters' inf_* fields, the operat's title page and contents. A field the
// surveyor left empty is taken from the project's own data, so that a form names the project's
// voivodeship, county, commune and precinct, never only their codes.

#include <string>
#include <string_view>

namespace kit::db {
class store;
}

namespace dira {

class magazyn_opcji;

/// The project option `klucz` of the "Informacje" dialog. Where it is empty: "teryt" is the
/// precinct of the project's first parcel; "woj", "pow", "gmi" and "obr" are the names
/// (nazwa_jednostki) of the units of "teryt"; "dzialka" the numbers of the project's parcels in
/// their order when it has at most `k_dzialek_informacji` of them. Every other key as stored.
std::string pole_informacji(const magazyn_opcji& m, kit::db::store* db, std::string_view klucz);

/// More parcels than this are a whole area, not the work's parcels: "dzialka" stays empty then.
inline constexpr int k_dzialek_informacji = 50;

}  // namespace dira
