#pragma once
// The price register's places in the main window: the tab "Rejestr cen " of the full program
// (its panel "RCiWN" holding the register's frame over a working file of its own) and, in the
// price-register configuration, its own tab shown alone with the same frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "price_register/czytanie_gml.h"

namespace dira {

class rejestr_ramek;

/// The national parcel service asked for the parcels (identifiers) by the shell's dialog: the
/// project's object it stored, -1 for none.
using pobieranie_uldk = std::function<int64_t(const std::vector<std::string>& identyfikatory)>;

/// The tab's frame takes its working file in `dir_user` and reads GML files with the import
/// the shell lends (`czytaj_gml`). The full program's tab also holds the panel "Rejestr cen"
/// over the open project's own transactions, which asks the parcel service through `uldk`.
void dodaj_panele_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& dir_user, czytanie_gml czytaj_gml,
                               pobieranie_uldk uldk = {});

/// An RCN GML file (the command line's "-rcn 1 FILE.gml") read into the register's working
/// file, its tab brought to the front; the open project is not touched. False when the window
/// has no register frame or the file could not be read (told by the frame).
bool importuj_do_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& gml);

}  // namespace dira
