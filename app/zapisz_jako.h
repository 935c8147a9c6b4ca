#pragma once
// "Zapisz jako ...": a copy of the open project under another name. The copy is made by the
// database's online backup into a temporary file beside the target, checked, and only then
// renamed over the target: an existing target stays as it was until a sound copy can take
// its place, and the open project is only read.

#include <filesystem>
#include <string>

namespace kit::db {
class store;
}

namespace dira {

enum class wynik_kopii {
  zrobiona,
  ten_sam_plik,  ///< the target is the open project itself
  blad_kopii,    ///< the backup failed (no space, a folder that may not be written ...)
  uszkodzona,    ///< the copy failed its integrity check
  blad_zamiany,  ///< the checked copy could not take the target's place
};

/// Copies the project open in `db` to `cel`.
wynik_kopii zapisz_kopie_projektu(kit::db::store& db, const std::filesystem::path& cel);

/// The message the user is shown ("" for zrobiona).
std::string komunikat_kopii(wynik_kopii w, const std::filesystem::path& cel);

}  // namespace dira
