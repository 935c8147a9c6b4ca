#pragma once
// The price register's places in the main window: the tab "Rejestr cen " of the full program
// and, in the price-register configuration, its own tab shown alone with its frame.

#include <filesystem>

#include "price_register/czytanie_gml.h"

namespace dira {

class rejestr_ramek;

/// In the price-register configuration the tab's frame takes its working file in `dir_user` and
/// reads GML files with the import the shell lends (`czytaj_gml`).
void dodaj_panele_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& dir_user, czytanie_gml czytaj_gml);

}  // namespace dira
