#pragma once
// The program's four data folders, file-name cleaning, the file-in-use test and the folder
// of a survey work.
//
// On Linux the shell folders are: the per-user local data folder = the XDG data home
// ($XDG_DATA_HOME, else ~/.local/share); the common data folder = the XDG data home as well,
// since Linux has no data folder that every user may write and the options dialog writes
// teryt.dat there; the common documents folder = the XDG documents folder (XDG_DOCUMENTS_DIR
// from the environment or ~/.config/user-dirs.dirs, else ~/Documents).

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "kit/value.h"

namespace dira {

/// The folders, each ending with "/" once ustal_katalogi has run.
extern std::string dir_prog;    ///< the folder of the running executable
extern std::string dir_user;    ///< per-user data: opcje.ini, layout.ini, tmp/, styl/ ...
extern std::string dir_common;  ///< common data: teryt.dat, xsd/, pp/
extern std::string dir_docs;    ///< common documents: dxf_def.ini, ggg.bbb, koperty/, mpzp/ ...
/// The files the program ships (style sets, templates, schemas, the layer order file, conversion
/// tables): beside the executable in the build tree, <prefix>/share/dirak5/ once installed.
extern std::string dir_dane;

/// The system folders the data folders are made under; empty when unknown.
struct foldery_systemu {
  std::filesystem::path program;      ///< folder of the executable
  std::filesystem::path user_data;    ///< per-user local application data
  std::filesystem::path common_data;  ///< common application data
  std::filesystem::path common_docs;  ///< common documents
};

/// The system folders of this process and user.
foldery_systemu foldery_systemu_linux();

/// Where the program's shipped files lie for an executable in `program`: the folder itself when
/// it holds the style sets (the build tree, a folder copied whole), else ../share/dirak5 when
/// that holds them (the layout of cmake --install), else the folder itself.
std::filesystem::path folder_danych_programu(const std::filesystem::path& program);

/// The program's settings file, dirak5.ini, for an executable in `program`: beside the shipped
/// files in the build tree (or a folder copied whole); once installed it is configuration, kept
/// by an upgrade, in etc/dirak5/ of the prefix, the etc/ beside a prefix named usr (/usr/bin
/// reads /etc/dirak5/dirak5.ini).
std::filesystem::path plik_ustawien_programu(const std::filesystem::path& program);

/// Sets the four folders and dir_dane, creating "DODI_k5" under each shell folder when missing. With
/// "DODI_k5/dxf_def.ini" under the program folder, dir_common and dir_docs become that
/// "DODI_k5/" (the portable layout). Fails when a "DODI_k5" folder cannot be created.
kit::result<void> ustal_katalogi();
kit::result<void> ustal_katalogi(const foldery_systemu& system);

/// The working folders the main window needs: dir_user + "tmp/", dir_docs + "koperty/" and
/// dir_docs + "zwrotki/", created when missing (ustal_katalogi must have run). Fails naming the
/// first folder that cannot be created.
kit::result<void> utworz_katalogi_robocze();

/// True when the file does not exist, or it can be opened for writing and no other holder has
/// it locked; else false (the user may be told msg_brak_dostepu_do_pliku).
bool plik_dostepny(const std::filesystem::path& file);
/// "Brak dostępu do pliku "<file>"" and the advice to close it in the other program.
std::string msg_brak_dostepu_do_pliku(const std::filesystem::path& file);

/// Every tab, CR, LF and "*/:<>?@\| replaced by "_" (spaces and dots stay).
std::string plik_nazwa_popraw(std::string_view text);
/// A cleaned file name: unwanted characters and spaces become "_" (strict, dots included) or
/// one space followed by "_" (not strict, dots stay); leading and trailing blanks removed.
std::string plik_nazwa_czysta(std::string_view text, bool strict);

/// The attributes of a survey work that may name its folder levels.
struct dane_pracy {
  std::string wojewodztwo, powiat, gmina, obreb, id_pracy, teryt, dzialki, cel, numer, ulica;
};

/// The folder options of section [PRACE_DOK] of opcje.ini.
struct ustawienia_folderu_pracy {
  std::string dir_baza;           ///< base folder
  std::array<int, 5> dir_p{};     ///< what names levels 1..5 (1 voivodeship ... 11 street, 0 none)
  std::array<int, 5> dir_z{};     ///< separator after levels 1..5 (1 blank, 2 "_", 3 "-", else "/")
  bool dir_tak = true;            ///< make a new work's folder
  bool dir_copy_doc = true;       ///< copy each added file into the work's folder
  bool dir_gml = true;            ///< open a work's ".gml" files in this program
};

/// The settings read from dir_user + "opcje.ini".
ustawienia_folderu_pracy ustawienia_folderu_pracy_z_opcji();
/// The settings of that opcje.ini.
ustawienia_folderu_pracy ustawienia_folderu_pracy_z(const std::filesystem::path& opcje_ini);
/// Writes them there; false when the file cannot be written.
bool zapisz_ustawienia_folderu_pracy(const std::filesystem::path& opcje_ini, const ustawienia_folderu_pracy& u);

/// A work's folder, or why there is none.
struct folder_pracy_t {
  std::string folder;      ///< the full path (no trailing "/"); "" when there is none
  bool brak_bazy = false;  ///< the base folder is set but does not exist (msg_brak_bazy_folderu)
};
inline constexpr const char* msg_brak_bazy_folderu = "Brak bazowego katalogu do założenia folderu!";

/// The folder of a work, created level by level; none when the base is not set, does not
/// exist, or a folder cannot be made. Each level's text names one folder inside the base: its
/// separators ("/", "\\") and the characters of plik_nazwa_popraw become "_", and so do the dots
/// of a name of dots alone ("." or "..").
folder_pracy_t folder_pracy(const dane_pracy& praca);
folder_pracy_t folder_pracy(const dane_pracy& praca, const ustawienia_folderu_pracy& ustawienia);

/// The folder the program's save dialogs open in: the folder of the last file saved through
/// one (opcje.ini [opc] katalog_zapisu) while it exists and lies outside the per-user data
/// folder (hidden, the program's own files), else `domyslny` (the user's documents).
std::filesystem::path katalog_zapisu(const std::filesystem::path& opcje_ini, const std::filesystem::path& dir_user,
                                     const std::filesystem::path& domyslny);
/// Whether the folder lies in the per-user data folder (or is it).
bool w_katalogu_uzytkownika(const std::filesystem::path& katalog, const std::filesystem::path& dir_user);
/// Keeps the folder of a file just chosen in a save dialog for the next one (and the next start).
void zapamietaj_katalog_zapisu(const std::filesystem::path& opcje_ini, const std::filesystem::path& plik);

/// The program's major version number.
int wersja_glowna();
/// The program's build date, "yyyy-mm-dd", as crash reports carry it.
inline constexpr const char* datacomp = "2026-05-28";

}  // namespace dira
