#pragma once
// The shell's entry points of the GML import: one file into the open project (wczytaj_gml)
// or into a fresh temporary project (wczytaj_gml_bezposrednio). The import itself belongs to
// gml/; the shell gathers its settings from the options, runs it through the importer in
// force and takes over what it changed in the project (options, schema generation, label
// scale).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gml/import_gml.h"
#include "price_register/czytanie_gml.h"

namespace kit::db {
class store;
}

namespace dira {

class projekt;

struct zadanie_importu {
  std::filesystem::path plik;
  bool rcw = false;        ///< price-register import
  bool roznicowy = false;  ///< differential import
  bool zamien_xy = false;  ///< -xy 1
  bool wlacz_rcn = false;  ///< -rcn 1: the import turns the price-register configuration on
};

/// Runs one import into the open project (the main window: through the import window, whose
/// worker opens its own connection to the project file).
using importer_gml =
    std::function<wynik_importu(kit::db::store& projekt, const std::filesystem::path& plik, const ustawienia_importu& u)>;

/// Without an importer (batch runs, tests) the import runs on the caller's thread over the
/// project connection.
void ustaw_importer_gml(importer_gml importer);
bool jest_importer_gml();

/// The map's part of the shell's imports (label rules, redaction of the new objects): the main
/// window sets it, since the map belongs to the user interface. It puts its services into the
/// settings and returns the object they point to, which wczytaj_gml keeps until the import has
/// returned. Unset: the import runs without label rules and without redaction.
using mapa_dla_importu = std::function<std::unique_ptr<mapa_importu>(ustawienia_importu& u)>;
void ustaw_mape_importu(mapa_dla_importu mapa);

/// The import's settings: the task's switches, the project option imp_gml_zamien_xy, the
/// signed-in user's options imp_gml_zaok_xy, imp_gml_xml, imp_gml_arch, imp_gml_redakcja and
/// wsp_etykiet, the label scale in force, the per-user folder for a converted copy and the
/// program folder for the conversion tables.
ustawienia_importu ustawienia_z_opcji(const zadanie_importu& zadanie);

/// The price register's reading of a GML file: the price-register import into the new project
/// file `folder`/`nazwa`.kk5 (which also holds its converted copy, if any).
gml_w_projekcie czytaj_gml_rcn(const std::filesystem::path& gml, const std::filesystem::path& folder,
                               const std::string& nazwa);

/// While it lives a second connection of this process may use the project file (the import
/// window's worker): the project connection leaves its exclusive locking mode and lets its
/// lock go, and takes both back at the end.
class udostepniony_projekt {
 public:
  explicit udostepniony_projekt(kit::db::store& db);
  ~udostepniony_projekt();
  udostepniony_projekt(const udostepniony_projekt&) = delete;
  udostepniony_projekt& operator=(const udostepniony_projekt&) = delete;

 private:
  kit::db::store& m_db;
  bool m_wylaczny = false;
};

/// What wczytaj_gml needs from the user interface.
struct interfejs_importu {
  std::function<bool(const std::string& pytanie)> potwierdz;  ///< Yes/No
  std::function<void()> po_imporcie;                           ///< map, styles, init_framy
  /// After po_imporcie, with the row ids the import added: a spatial plan's drawings fetched.
  std::function<void(int64_t id_first, int64_t id_last)> po_imporcie_planu;
};

/// Why the price-register objects were not all brought into PL-1992 after an import.
std::string msg_rcn_nie_przeliczone(const std::string& epsg, int poza_ukladem);

/// The question asked when the file's name is already in the project option plik_gml.
std::string pytanie_duplikat(const std::string& nazwa);
/// Why a repeated file was not imported when there was nobody to ask.
std::string msg_plik_juz_wczytany(const std::string& nazwa, const std::filesystem::path& projekt);

/// Imports into the open project. Not ok when none is open (blad plik), the user declined a
/// repeated file (blad odmowa, no message; without ui.potwierdz it is declined with
/// msg_plik_juz_wczytany) or the import failed (its message). After a
/// successful import the project options are read again, the schema generation of the file
/// and a label scale the import set become the session's. In the price-register configuration
/// (on already, or turned on by wlacz_rcn) the price-register objects are then brought from the
/// project's EPSG system into PL-1992 and nothing else follows; otherwise the project option
/// RCW is set and ui.po_imporcie runs.
wynik_importu wczytaj_gml(projekt& p, zadanie_importu zadanie, const interfejs_importu& ui);

/// Imports the file into a new temporary project "beznazwy<n>.kk5" (the first free name) of
/// the folder. Only when that succeeded are the other temporary projects of the folder that
/// are not in use deleted and the new one opened in place of the open project; a failed
/// import leaves no new file and changes nothing.
wynik_importu wczytaj_gml_bezposrednio(projekt& p, const std::filesystem::path& dir_user, zadanie_importu zadanie,
                              const interfejs_importu& ui);

/// The GML schema generation a file announces before its first feature member: 2015 when a
/// line holds "egb_ogolnyobiekt" or "rejestrceniwartoscinieruchomosci", 2021 otherwise and
/// whenever a line holds "rejestrcennieruchomosci"; 0 when the file is not a readable .gml.
int wersja_gml_pliku(const std::filesystem::path& plik);

/// A price-register file: its first feature is of a price-register class ("RCN_..." of 2021,
/// "RCW_..." of 2015, whatever the namespace prefix). Such a file belongs in the register's own working file, not in a
/// project; false for any other file and for one that cannot be read.
bool plik_rejestru_cen(const std::filesystem::path& plik);

}  // namespace dira
