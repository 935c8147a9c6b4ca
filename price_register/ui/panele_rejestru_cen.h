#pragma once
// The price register's places in the main window: the tab "Rejestr cen " of the full program
// and, in the price-register configuration, its own tab shown alone with its frame.

#include <filesystem>

namespace dira {

class rejestr_ramek;

/// In the price-register configuration the tab's frame takes its working file in `dir_user`.
void dodaj_panele_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& dir_user);

}  // namespace dira
