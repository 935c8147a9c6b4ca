#pragma once
// The hint of the GML open dialog: while a file is being chosen, the schema generation it
// announces, for users who switched it on (user option "hint_wer_gml" + user id).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dira {

/// The name the dialog's file field stands for: the text itself, or the first quoted name
/// when several files are chosen ("a.gml" "b.gml").
std::string pierwsza_nazwa_pliku(std::string_view pole);

struct podpowiedz_gml {
  std::string tytul;  ///< "Wersja GML: 2021" or "Wersja GML: 2015"
  std::string plik;   ///< the file name without its folder
};

/// The hint for the name chosen in `folder` (a full path in `pole` stands for itself);
/// nothing when the option is off, the file is not an existing ".gml" file.
std::optional<podpowiedz_gml> podpowiedz_wersji_gml(const std::filesystem::path& folder, std::string_view pole);

}  // namespace dira
