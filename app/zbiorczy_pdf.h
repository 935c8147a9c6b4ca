#pragma once
// The downloaded land-register pages joined into PDF files: all the listed pages into one
// file (saved where the surveyor chooses, or filed as one document of the survey
// documentation), or one file per KW number in a chosen folder. The pages' prints are written
// from the project into temporary files of the per-user tmp folder, joined in list order by
// kit/pdf and removed again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/listy_kw.h"

namespace kit::db {
class store;
}

namespace dira {

/// The distinct numbers of the pages in list order, each followed by "_" (a number equal to
/// one named before is not repeated; one that is only a part of another is).
std::string numery_stron(std::span<const strona_kw> strony);
/// The collective file's suggested name: the numbers without the last "_", made fit for a
/// file name ("/" becomes "_"), cut to 100 characters, with ".pdf".
std::string nazwa_pliku_zbiorczego(std::span<const strona_kw> strony);
/// The title of the survey-documentation item: "Badanie KW " and the numbers, without the
/// last "_".
std::string tytul_badania_kw(std::span<const strona_kw> strony);

inline constexpr const char* msg_zapis_pliku_pdf =
    "Wystąpił problem z zapisem pliku. Być może plik o podanej nazwie jest otwarty.";

enum class blad_pdf_kw {
  plik_tymczasowy,  ///< a temporary file could not be written (msg_zapis_pliku_pdf)
  odczyt,           ///< a page's print could not be read from the project
  laczenie,         ///< the prints could not be joined into the file
};

/// The prints of the pages `ids`, in that order, joined into `plik` (replaced); the temporary
/// files in `tmp` ("<id>.pdf") are removed when joined.
std::expected<void, blad_pdf_kw> polacz_strony_kw(kit::db::store& db, std::span<const int64_t> ids,
                                                  const std::filesystem::path& tmp, const std::filesystem::path& plik);
/// The pages `ids` of each number joined into its own file in `folder` ("<number>.pdf", made
/// fit for a file name), the numbers in list order; the files written. A failure stops there,
/// the files already written stay.
std::expected<std::vector<std::filesystem::path>, blad_pdf_kw> pdf_kazdego_kw(kit::db::store& db,
                                                                            std::span<const strona_kw> strony,
                                                                            const std::filesystem::path& tmp,
                                                                            const std::filesystem::path& folder);

}  // namespace dira
