#pragma once
// The new state of a division given by the surveyor as a text file: for each old parcel (a
// "[identifier]" line) its new parcels with their areas and land uses, one line per new parcel
// ("129/1=5000;R;R;IIIa;3000;...") or one per land use ("129/1,5000,R,R,IIIa,3000"), read into
// `trap3`, one row per land use. The file comes in CP1250 or in UTF-8, told apart by its bytes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// The lines of the window that describes the file's format to the surveyor.
const std::vector<std::string>& opis_pliku_stanu_nowego();

/// Defines `trap3` (id ... kw, the indexes "idd", "nr_dz" and "sort", "sort" active) and opens
/// it empty.
void definiuj_trap3_wzde(kit::mem::table& trap3);

/// Appends the rows of the text (UTF-8) to `trap3`; returns how many. A line ending in ",a" or
/// ";a" gives areas to the are (dok 2), ",m" or ";m" and no marker to the square metre (dok 4).
/// Parcel numbers are taken from full identifiers with their map sheet when `ar_map`.
int czytaj_stan_nowy(std::string_view tekst, kit::mem::table& trap3, bool ar_map);

/// The file read as czytaj_stan_nowy reads a text, decoded from CP1250 or UTF-8; the message
/// the surveyor is shown when the file cannot be read.
std::expected<int, std::string> czytaj_plik_stanu_nowego(const std::filesystem::path& plik, kit::mem::table& trap3,
                                                         bool ar_map);

/// The planned land use (attribute OFU_PROJ) of the object row `id` of the project; "" when
/// there is no such row or attribute.
std::string get_ofu_proj(const kontekst& k, int64_t id);

}  // namespace dira
