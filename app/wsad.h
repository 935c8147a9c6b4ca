#pragma once
// The batch run (-exp): its argument checks, the project it works in, the import of the
// source and the outcome that becomes the exit code. The program runs it without a window
// (wykonaj_wsad), the user interface lending only the map's part of an import; the rules live
// here and are tested without a window.

#include <filesystem>
#include <functional>
#include <string>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "app/wiersz_polecen.h"
#include "exchange/eksport_rejestru.h"
#include "model/opcje.h"

namespace kit::db {
class rest_client;
class store;
}

namespace dira {

/// What a batch run came to; every outcome but ok ends the program with exit code 1.
enum class stan_wsadu {
  ok,
  brak_zrodla,       ///< -s names no file
  brak_katalogu,     ///< -d names no folder
  nieznany_eksport,  ///< -exp names no export (plik: the value)
  eksport_poza_wsadem,  ///< -exp names an export the program has but a batch run does not do (plik: the value)
  haslo_domyslne,    ///< the account still has its default password (a batch run cannot change it)
  projekt_istnieje,  ///< -p names an existing file the program did not make, or one in use
  brak_dostepu,      ///< the project could not be opened
  blad_importu,      ///< the import failed; the project is left as it was
  blad_eksportu,     ///< the export failed or could not replace the old files (szczegoly)
};

struct wynik_wsadu {
  stan_wsadu stan = stan_wsadu::ok;
  std::filesystem::path plik;  ///< the file the outcome is about (source, folder or project)
  std::string szczegoly;       ///< blad_importu: the import's own message; brak_dostepu: why the project did not open
  std::string uwagi;           ///< what a run that succeeded still tells (texts cut to their fields)
  int kod_wyjscia() const { return stan == stan_wsadu::ok ? 0 : 1; }
};

/// The message of an outcome as the batch run prints it ("" for ok).
std::string komunikat_wsadu(const wynik_wsadu& w);

/// The exports a batch run does: "-exp" DBF, XLS, SHP, SHP2 (any letter case).
inline constexpr const char* eksporty_wsadu = "DBF, XLS, SHP, SHP2";

/// The argument checks before anything else: -s must name a file, -d a folder, and -exp one of
/// the batch run's exports when it is given (ok or the first that fails).
wynik_wsadu sprawdz_argumenty_wsadu(const przelaczniki& p);

/// A project the program made itself: "exp_tmp<n>.kk5" or "beznazwy<n>.kk5" in dir_user.
bool wlasny_plik_tymczasowy(const std::filesystem::path& plik, const std::filesystem::path& dir_user);

/// Whether the file is a project an earlier -p batch run built (read without changing it).
bool projekt_z_wsadu(const std::filesystem::path& plik);

/// The first "exp_tmp<n>.kk5" of dir_user (n from 1) that is missing or that an earlier run
/// left behind (deleted here); a file another run still holds is passed over. "" when none of
/// 9999 names is free.
std::filesystem::path projekt_tymczasowy_wsadu(const std::filesystem::path& dir_user);

/// What the window does for a batch run.
struct srodowisko_wsadu {
  std::filesystem::path dir_user;
  /// The account server for the default-password check; nullptr: no check.
  kit::db::rest_client* serwer = nullptr;
  /// Opens the project quietly (db_open without messages): otwarty, or why not.
  std::function<wynik_otwarcia(const std::filesystem::path& plik)> otworz;
  /// Imports into the open project (wczytaj_gml with the map's part).
  std::function<wynik_importu(const zadanie_importu& zadanie)> importuj;
  /// The open project, for the exports.
  std::function<kit::db::store*()> projekt;
  /// Closes the open project (a batch run saves nothing).
  std::function<void()> zamknij;
  /// The option stores the run reads and writes, whose clients are the project that `otworz`
  /// opens and the account server: the shell's, unless the run brings its own.
  magazyn_sesji* opcje = &opcje_sesji();
};

/// The run after the sign-in: the argument checks, the server's options into the option
/// store, the default-password refusal, then the work. A source that is a project (".kk5")
/// is just opened; a GML source is imported into the -p project (an existing file only when
/// the program made it, as a temporary or an earlier -p project, and nobody holds it; it is
/// deleted first, and the new one is marked as built by a batch run), else the -t project,
/// else a temporary project. Then "-exp DBF" or "XLS" (in any case) writes the register export
/// into the -d folder on this thread, with the code page stored in opcje.ini [DBF], replacing
/// the old files without asking; the folder is stored as [DBF] Path whatever the outcome.
/// "-exp SHP2" writes each layer of -war (";" between names) as SHP files named after it in
/// the -d folder, with the user's last attribute choice for it and the x/y and UTF-8 choices
/// of opcje.ini [opc]; names that are no layer are passed over, and nothing written at all
/// is a failure. "-exp SHP" writes the parcels with their parties as dzialki_shp.shp in the -d
/// folder in the variant and with the separator the user last chose (with -grupyrej 1 the
/// parcels' register groups are worked out first and kept); a project without parcels fails.
/// "-exp DBF" with -rudivi 1 also writes the parcel layer as egb_dzialki.shp. Other values
/// are refused by the argument checks. A project file the run made is closed and deleted again
/// when its import fails.
wynik_wsadu uruchom_wsad(const przelaczniki& p, const srodowisko_wsadu& s);

/// The task of "-exp DBF" / "XLS": the -d folder, the code page of opcje.ini [DBF] in the
/// per-user folder, and the worker's copy of the session's context made as the export's dialog
/// makes it, so both run with the same user flags; its options are a copy of `opcje`, the store
/// the run reads.
zadanie_eksportu_rejestru zadanie_rejestru_wsadu(const przelaczniki& p, const std::filesystem::path& dir_user,
                                                 magazyn_opcji& opcje = opcje_sesji());

/// The batch run as the program starts it after the sign-in, with no window: the per-user
/// "tmp" folder emptied, then uruchom_wsad in a project of its own that loads neither map nor
/// frames (nothing is shown, and the exports read the project), with the import's map part
/// that ustaw_mape_importu set; the outcome and the run's notes go to standard error, and so
/// does why a project could not be opened. With -rudivi 1 it works in its project file as
/// without it (a served project the settings name is not its source). The exit code.
int wykonaj_wsad(const przelaczniki& p, const std::filesystem::path& dir_user);

}  // namespace dira
