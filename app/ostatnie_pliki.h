#pragma once
// The recent-files list: last.ini in the per-user folder, [Files] "1".."16", "1" the newest;
// an empty value ends the list; all 16 keys are written every time.

#include <filesystem>
#include <string>
#include <vector>

namespace dira {

inline constexpr int ile_ostatnich = 16;

/// The paths up to the first empty entry.
std::vector<std::string> czytaj_last(const std::filesystem::path& dir_user);
/// Puts the file at the top: a listed file moves up from its place (the last match), the
/// others move down; a new one drops entry 16.
bool zapisz_last(const std::filesystem::path& dir_user, const std::string& plik);

}  // namespace dira
