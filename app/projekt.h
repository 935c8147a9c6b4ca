#pragma once
// The open project: at most one local project file at a time, reached by every subsystem
// through session().Database. Opening checks access, opens the file with exclusive locking
// (a missing file becomes an empty project), checks and stamps the format version and lets
// the frames load; closing lets them save first.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kit::db {
class store;
}

namespace dira {

/// The project format version this program writes; projects from 9 on are refused, those
/// below 6 are offered the conversion first.
inline constexpr int wersja_formatu = 8;
inline constexpr int wersja_konwersji = 6;
inline constexpr int wersja_nowsza = 9;

enum class wynik_otwarcia {
  otwarty,
  brak_dostepu,         ///< held by another program (or another window of this one)
  nowsza_wersja,        ///< refused: the project is of a newer format; no project is open
  blad_wczytywania,     ///< the frames could not load it; closed again, no project is open
  nie_projekt,          ///< the file is no SQLite database (a text file named .kk5, say)
  brak_zapisu,          ///< the file may not be written
  brak_zapisu_folderu,  ///< the project's folder may not be written (SQLite keeps its journal there)
  blad_otwarcia,        ///< the database could not be opened for another reason
};

/// A project served by a map server (the -rudivi mode's serwer_dodi) is not opened.
inline constexpr const char* msg_serwer_map =
    "Projekty udostępniane przez serwer map nie są obsługiwane przez tę wersję programu.";

/// The message of a failed opening ("" for otwarty), as the user sees it.
std::string komunikat_otwarcia(wynik_otwarcia wynik, const std::filesystem::path& plik);

/// What the shell does around opening and closing; each may be empty.
struct zdarzenia_projektu {
  /// Before the project closes: the map and the frames save what they hold.
  std::function<void()> zamykanie;
  /// A project below version 6 that holds objects: the database conversion.
  std::function<void()> konwersja;
  /// After the version check: the map loads and every frame reloads (init_framy); false
  /// when the project could only be loaded in part.
  std::function<bool()> wczytanie;
};

class projekt {
 public:
  explicit projekt(zdarzenia_projektu zdarzenia = {});
  ~projekt();
  projekt(const projekt&) = delete;
  projekt& operator=(const projekt&) = delete;

  /// db_open: on failure the project that was open stays open only when the access test
  /// failed; in every other case no project is open afterwards.
  wynik_otwarcia db_open(const std::filesystem::path& plik);
  /// new_ui: lets the frames save, then closes; nothing when no project is open.
  void new_ui();

  bool otwarty() const { return m_db != nullptr; }
  kit::db::store* Database() const { return m_db.get(); }
  /// The open (or last opened) project file.
  const std::filesystem::path& plik() const { return m_plik; }
  /// Whether the open file existed before it was opened (a new one was created).
  bool istnial() const { return m_istnial; }

 private:
  zdarzenia_projektu m_zdarzenia;
  std::unique_ptr<kit::db::store> m_db;
  std::filesystem::path m_plik;
  bool m_istnial = false;
};

/// The window title for the open project: the file name, or for a temporary project
/// ("beznazwy...") the imported GML names (project option plik_gml), followed by
/// " - DIRA.k5"; just the base title with no project.
std::string tytul_programu(const projekt& p, const std::string& tytul_bazowy);

}  // namespace dira
