#pragma once
// What the maker's administrators keep for every user: the styles of a style set written from
// the styled main map, a style package read onto the map, and the field and dictionary lists
// of the sibling product's register template stored as the shared records of the account
// server.
//
// A style file is named after its layer, but a layer's name is no path: a name that could
// reach outside the style folder (a separator, "..", a control character, a leading dot) gets
// no file. Packages are unpacked checked (kit::io::zip_extract_all, a bound on their entries)
// into the per-user staging folder only; exported sets go to a folder the administrator
// chose and to the per-user style folder, never into the program's own folders.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "model/nazwy_pol_szablonu.h"

namespace kit::db {
class rest_client;
}
namespace kit::gis {
class layer;
}

namespace dira {

/// "<layer>.style.json"; nothing for a name that is no plain file name.
std::optional<std::string> plik_stylu_warstwy(std::string_view warstwa);

/// The style set of an item of "Zapisz params" by its tag: 2 "Dira", 1 "Dira - etykiety
/// automatyczne", 3 "Rcw", any other "Dira z kolorowaniem".
std::string zestaw_params(int tag);

struct wynik_zapisu_stylow {
  bool ok = false;
  std::string blad;                      ///< why nothing was written (Polish)
  std::vector<std::string> zapisane;     ///< the layers written, in the project's order of types
  std::vector<std::string> pominiete;    ///< shown types whose layer name gets no file
};

/// The style of every layer of the map (`warstwy`) named after a type the project shows
/// (cartographic texts and presentations aside) into `cel`/<set>/<file> and
/// `folder_usera`/<file>, each replaced. A type without a layer writes nothing.
wynik_zapisu_stylow zapisz_params(kit::db::store& db, const std::vector<kit::gis::layer*>& warstwy, std::string_view zestaw,
                                  const std::filesystem::path& cel, const std::filesystem::path& folder_usera);

/// A style package holds one file per layer: more entries than this is no style package.
inline constexpr uint64_t max_plikow_pakietu_stylow = 4096;

struct wynik_stylow_zip {
  bool ok = false;
  std::string blad;                  ///< why the package was refused (Polish)
  std::vector<std::string> warstwy;  ///< the layers restyled, in the map's order
};
inline constexpr const char* msg_pakiet_stylow_odrzucony =
    "Plik ZIP nie został wczytany - zawiera pliki spoza folderu stylów, dowiązania lub zbyt wiele plików.";
inline constexpr const char* msg_pakiet_stylow_nieczytelny = "Nie udało się odczytać pliku ZIP ze stylami.";

/// Empties `styl2` (the per-user staging folder), unpacks the package there (refused whole when
/// unsafe) and gives each layer of the map (`warstwy`) the style of its file: the name before "_ATLAS"
/// (an atlas copy takes its layer's style), "edtlayer" left alone, layers without a file kept.
wynik_stylow_zip wczytaj_styl_zip(const std::filesystem::path& zip, const std::filesystem::path& styl2,
                                  const std::vector<kit::gis::layer*>& warstwy);

/// "ustaw vis 1" (`widoczne`): every label object shown; "ustaw vis 0": every object that refers
/// to a parcel hidden (the parcels' labels and leader lines). The rows changed; -1 when the
/// write failed (nothing changed).
int64_t ustaw_widocznosc_etykiet(kit::db::store& db, bool widoczne);

/// The lists of a register template of the sibling product.
struct listy_szablonu {
  std::string grop_fields;           ///< JSON array of {"obj","naz","t","c","r","s"}
  std::string grop_slow;             ///< JSON array of {"s","v","n"}
  std::vector<std::string> nazwy25;  ///< the field names cut at 25 characters, each once
};
inline constexpr const char* msg_brak_slownikow = "Brak slowniki.ini";

/// Reads the template `sz` and "slowniki.ini" beside it; msg_brak_slownikow when that is
/// missing. The 25-character names are written into the template ([25] s25, separated by ","
/// on one line) only by zapisz_nazwy25.
std::expected<listy_szablonu, std::string> czytaj_szablon_tvex(const std::filesystem::path& sz);
bool zapisz_nazwy25(const std::filesystem::path& sz, const std::vector<std::string>& nazwy25);

/// Stores both lists as the shared records of kinds "grop_fields" and "grop_slow" (replacing
/// those there); false when the server refused either.
bool zapisz_szablon_na_serwer(kit::db::rest_client& srv, const listy_szablonu& l);

}  // namespace dira
