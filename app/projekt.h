#pragma once
// The open project: at most one at a time, reached by every subsystem through
// session().Database: a local project file or a project served by the office's PostgreSQL.
// Opening a file checks access, opens it with exclusive locking (a missing file becomes an
// empty project); opening a served project signs in as the surveyor's role. Then both check
// and stamp the format version and let the frames load; closing lets them save first.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ustawienia.h"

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
  // A served project:
  brak_polaczenia,      ///< the server did not answer, or its certificate is not trusted
  potrzebne_haslo,      ///< the server asks for a password that neither the caller nor ~/.pgpass gave
  bledne_haslo,         ///< the server refused the role or its password
  blad_logowania_mapy,  ///< the role lacks the project's grants
  brak_projektu,        ///< no such database or project (schema) on the server
  konwersja_nieudana,   ///< the conversion of an older project failed; it is left as it was
};

inline constexpr const char* msg_brak_polaczenia_mapy = "Nie mogę połączyć się z serwerem!";
inline constexpr const char* msg_logowanie_mapy = "Wystąpił problem z logowaniem do mapy.";

/// The message of a failed opening ("" for otwarty), as the user sees it.
std::string komunikat_otwarcia(wynik_otwarcia wynik, const std::filesystem::path& plik);
/// The same for a served project, naming the project and the server where it helps.
std::string komunikat_otwarcia(wynik_otwarcia wynik, const adres_serwera& serwer);

/// libpq's conninfo of a served project: host, port, database, role, and TLS - verify-full
/// with SSL set or a CA named (the server's certificate checked against its name), an
/// explicit SSLMode as it says, else kit/db's rule (verified for any host but the loopback).
/// An empty password leaves it to ~/.pgpass. The password is never kept in a file.
std::string conninfo_projektu(const adres_serwera& serwer, const std::string& haslo);
/// Whether the server of a served project answers at all (a refused sign-in is an answer).
bool serwer_odpowiada(const adres_serwera& serwer);
/// "projekt na adres:port/baza", as titles and messages name a served project.
std::string nazwa_projektu_serwera(const adres_serwera& serwer);

/// What the shell does around opening and closing; each may be empty.
struct zdarzenia_projektu {
  /// Before the project closes: the map and the frames save what they hold.
  std::function<void()> zamykanie;
  /// A project below version 6 that holds objects: the database conversion; false when it
  /// failed (the project is then not opened and keeps its format version, so the next opening
  /// converts it again).
  std::function<bool()> konwersja;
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
  /// db_open of a served project: signs in with haslo ("" for ~/.pgpass) and opens the
  /// project's schema; on failure no project is open (nor is any file made).
  wynik_otwarcia db_open(const adres_serwera& serwer, const std::string& haslo);
  /// new_ui: lets the frames save, then closes; nothing when no project is open.
  void new_ui();

  bool otwarty() const { return m_db != nullptr; }
  kit::db::store* Database() const { return m_db.get(); }
  /// The open (or last opened) project file.
  const std::filesystem::path& plik() const { return m_plik; }
  /// Whether the open file existed before it was opened (a new one was created).
  bool istnial() const { return m_istnial; }
  /// The server of the open project when it is served, else nullopt.
  const std::optional<adres_serwera>& serwer() const { return m_serwer; }

 private:
  zdarzenia_projektu m_zdarzenia;
  std::unique_ptr<kit::db::store> m_db;
  std::filesystem::path m_plik;
  std::optional<adres_serwera> m_serwer;
  bool m_istnial = false;
  /// The steps after the store is open, the same for a file and a served project.
  wynik_otwarcia po_otwarciu_bazy();
};

/// The window title for the open project: the file name, or for a temporary project
/// ("beznazwy...") the imported GML names (project option plik_gml), followed by
/// " - DIRA.k5"; a served project " - DIRA.k5" alone; just the base title with no project.
std::string tytul_programu(const projekt& p, const std::string& tytul_bazowy);

}  // namespace dira
