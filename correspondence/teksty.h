#pragma once
// Small text helpers of the address list and the point lists.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

/// The items of a list joined by `sep` (blanks around each trimmed, empty items dropped).
std::vector<std::string> elementy_listy(std::string_view lista, char sep = ',');
/// Whether `element` is a whole item of the list, not just a part of one.
bool jest_elementem(std::string_view lista, std::string_view element, char sep = ',');

/// The lines of a text file read in Windows-1250, or UTF-8 when it begins with a UTF-8
/// byte-order mark (UTF-16 when with one of those); CR LF, LF and CR all end lines, the ends
/// are not kept. Nothing when the file cannot be read.
std::optional<std::vector<std::string>> linie_pliku_ansi(const std::filesystem::path& plik);
/// The lines of a text (CR LF, LF or CR).
std::vector<std::string> linie_tekstu(std::string_view tekst);

}  // namespace dira
