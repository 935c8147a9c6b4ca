#pragma once
// The drawings of a spatial plan: objects "RysunekAktuPlanowaniaPrzestrzennego" whose
// attribute "lacze" links the georeferenced raster of the plan's sheet. Each is downloaded once
// into the download folder and shown as a raster layer. The folder keeps a list of what this
// program downloaded into it ("pobrane.txt": link, tab, file name), so that a sheet the server
// named otherwise is found again on the next import and "Wyczyść zawartość katalogu" deletes
// only those files. Names come from the link's last segment or the server's answer, made plain
// names inside the folder; an error answer is never kept as a drawing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

inline constexpr std::string_view klasa_rysunku_planu = "RysunekAktuPlanowaniaPrzestrzennego";
inline constexpr std::string_view klasa_dokumentu_planu = "DokumentFormalny";
inline constexpr const char* plik_pobranych = "pobrane.txt";

/// The drawing objects of the row ids id_first..id_last with a link.
struct rysunek_planu {
  int64_t id = 0;
  std::string lacze;
};
std::vector<rysunek_planu> rysunki_planu(kit::db::store& db, int64_t id_first, int64_t id_last);
/// Whether the rows of the range hold objects of a spatial-plan act (an act, a drawing, a
/// document or a zone): the import of a plan then fetches its drawings.
bool plan_w_zakresie(kit::db::store& db, int64_t id_first, int64_t id_last);

/// The file name a link gives: its path's last segment (no query, no fragment), a plain name;
/// "" when it gives none.
std::string nazwa_z_lacza(std::string_view lacze);

/// The download folder: the user's choice when set, else `dir_docs` + "mpzp"; ends with "/".
std::filesystem::path katalog_rysunkow(std::string_view mpzp_dir, const std::filesystem::path& dir_docs);

class pobrane_rysunki {
 public:
  explicit pobrane_rysunki(std::filesystem::path folder);
  /// The file of a link: the one recorded for it, else the link's own name; nothing when
  /// neither exists in the folder.
  std::optional<std::filesystem::path> plik(std::string_view lacze) const;
  /// The file of the link, downloaded when it is not in the folder yet (recorded in the list);
  /// nothing when the download failed (no answer, an error answer, the folder not writable).
  std::optional<std::filesystem::path> pobierz(const std::string& lacze);
  /// Deletes the files of the list that are in the folder and empties the list; the count.
  int usun_pobrane();
  const std::filesystem::path& folder() const { return m_folder; }

 private:
  std::filesystem::path m_folder;
};

/// The "*.tif" files of a folder (any case of the extension).
int policz_tif(const std::filesystem::path& folder);

/// The links of a field holding several, each followed by "|": the web links among them.
std::vector<std::string> linki_www(std::string_view pole);

}  // namespace dira
