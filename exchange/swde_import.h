#pragma once
// One SWDE import into a project, start to end: the file read and decoded, its records turned
// into objects of the 2021 EGiB model (points, land-use classes, parcels, then the other kinds
// in a fixed order), written with the identity and version rules of the GML import, the map
// redaction of the new objects, the import's metadata and the coordinate system guessed from
// the first vertex. Everything that changes the project runs in one transaction: the import
// lands whole or leaves the project as it was.
//
// Runs on the caller's thread with the caller's store (a worker opens its own store on the
// project file); the user interface hears of it only through zdarzenia_swd, on that thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kit/io/codepage.h"

namespace kit::db {
class store;
}

namespace dira {

class mapa_importu;

struct ustawienia_swd {
  bool lokalnie = true;          ///< a local project file: held exclusively, its journal synced, during the run
  bool bez_redakcji = false;     ///< the user's "imp_gml_redakcja": no map redaction
  std::string wsp_etykiet = "1.15";  ///< the user's label scale, written at the project's first import
  mapa_importu* mapa = nullptr;  ///< the redaction of the new objects; none without a map
  /// Where the scratch file of the records goes while the import runs (the per-user data
  /// folder; it is gone when the run ends); empty: the system's temporary folder.
  std::filesystem::path katalog_tmp;
};

struct zdarzenia_swd {
  /// The status line ("Linia: ...", "Odczyt danych DZE 100", "Redakcja mapy ...").
  std::function<void(const std::string& tekst)> krok;
  /// Polled between records; true stops the import (nothing is kept).
  std::function<bool()> przerwij;
};

enum class blad_swd { brak, plik, model_2015, zapis, przerwano };

struct wynik_swd {
  bool ok = false;
  blad_swd blad = blad_swd::brak;
  std::string komunikat;    ///< what went wrong, in Polish
  std::string tekst_konca;  ///< the status line at the end
  kit::io::codepage strona_kodowa = kit::io::codepage::utf8;
  int epsg = 0;
  /// Objects per class: added, replaced by a newer version, left as they were (same version,
  /// or changed in the program since).
  std::map<std::string, int> dodane;
  int nowe_wersje = 0, bez_zmian = 0, zmienione_w_programie = 0;
  std::optional<double> wsp_etykiet;  ///< set when this was the project's first import
  std::chrono::milliseconds czas{0};
};

/// Imports the SWDE file into the project db.
wynik_swd importuj_swd(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_swd& u,
                       const zdarzenia_swd& z = {});

/// The EPSG code of the Polish system a point (northing n, easting e) lies in: the PL-2000
/// zone by the easting's first digit, the PL-1965 zones by their boxes, PL-1992 below an
/// easting of 1,000,000; 0 when it cannot tell.
int epsg_z_wspolrzednych(double n, double e);

inline constexpr const char* msg_model_2015 =
    "Projekt zawiera dane w modelu GML 2015, a import SWD zapisuje obiekty modelu 2021. Wczytaj plik SWD do "
    "nowego projektu.";

}  // namespace dira
