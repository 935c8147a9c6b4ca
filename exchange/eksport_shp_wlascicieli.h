#pragma once
// Parcels and buildings of the main map as shapefiles with their parties: a parcel (or a
// building) is written once for every owner, holder and lessee, each record carrying its
// geometry, its identifier, precinct and area and one party's data, the columns chosen by a
// variant. Counties and planners read these into their GIS.
//
// The shapes come from a copy of the map's layer (made on the UI thread, or built from the
// project for a batch run); the project is read through the store given (a worker opens its
// own). The functions report progress, obey a stop flag and return an outcome; the dialogs
// and the batch run speak to the user.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/layer.h"

namespace kit::db {
class store;
}

namespace dira {

/// The captions of the parcel variants (item index = variant) and of the building ones.
extern const std::vector<std::string> warianty_shp_dzialek;
extern const std::vector<std::string> warianty_shp_budynkow;

/// What the parcel or building export writes.
struct zadanie_shp_wlascicieli {
  std::filesystem::path plik;
  int wariant = 0;
  /// Only parcels (buildings) whose identifier starts with this precinct key ("" all).
  std::string obreb;
  /// Parcels: only these identifiers. Buildings: only those standing on these parcels (object
  /// ids). nullopt: no such limit.
  std::optional<std::set<std::string>> zaznaczone_dzialki;
  std::optional<std::set<int64_t>> zaznaczone_id_dzialek;
  bool wlasciciele = true, wladajacy = true, dzierzawcy = true;
  bool przecinek = false;   ///< marriages' and groups' members joined by ", " instead of CR LF
  bool grupa_rej = false;   ///< parcels keep the map's register group (batch -grupyrej 1)
  int epsg = 0;             ///< the coordinate system written (.prj); 0: the layer's
  /// The user's settings as the run starts, a worker's copy; its project is the store the run
  /// is given.
  kontekst_watku ustawienia;
  /// The shares, leases and buildings of every parcel found from one pass over their links;
  /// false: a query per parcel, the slow way to the same files.
  bool indeks_linkow = true;
};

enum class blad_shp_wlascicieli {
  brak,
  przerwany,      ///< stopped: nothing written, an old file left as it was
  brak_warstwy,   ///< the map has no layer of parcels (buildings)
  brak_katalogu,  ///< the target folder does not exist (plik)
  zapis,          ///< the file could not be written (plik, szczegoly)
  odczyt,         ///< the project could not be read (szczegoly)
};

struct wynik_shp_wlascicieli {
  blad_shp_wlascicieli blad = blad_shp_wlascicieli::brak;
  std::filesystem::path plik;
  std::string szczegoly;
  int obiekty = 0;   ///< parcels (buildings) written
  int rekordy = 0;   ///< records written
  bool ok() const { return blad == blad_shp_wlascicieli::brak; }
};

/// (done, maximum) in steps of 100 objects: first (0, objects / 100), then one step per 100.
using postep_shp_wlascicieli = std::function<void(int krok, int maksimum)>;

/// Parcels: the layer is the map's "EGB_DzialkaEwidencyjna" (shapes with id_obj and, for
/// -grupyrej, grupa_rej). The file is written only when the run ends whole.
wynik_shp_wlascicieli eksportuj_dzialki_shp(kit::db::store& db, const kit::gis::vector_layer* warstwa,
                                            const zadanie_shp_wlascicieli& z, const std::atomic<bool>& stop,
                                            const postep_shp_wlascicieli& postep = {});

/// Buildings: the layer is the map's "EGB_Budynek"; owners and holders of the building's
/// registration unit, else of the unit of the first parcel under it that has one.
wynik_shp_wlascicieli eksportuj_budynki_shp(kit::db::store& db, const kit::gis::vector_layer* warstwa,
                                            const zadanie_shp_wlascicieli& z, const std::atomic<bool>& stop,
                                            const postep_shp_wlascicieli& postep = {});

/// The file of the batch run "-exp SHP": dzialki_shp.shp in the folder.
std::filesystem::path plik_shp_wsadu(const std::filesystem::path& katalog);

/// The marriage numbers of one party table: spouses of one marriage (the same marriage id)
/// share an odd number, the next marriage getting the next odd number after `licznik`, which
/// runs on over the file; 0 for other rows. A marriage whose second spouse is missing takes
/// its number alone.
class numery_malzenstw {
 public:
  /// The row's number; `malzenstwo` the marriage's object id (0 for no spouse row).
  int numer(int64_t malzenstwo);
  /// A new party table begins (a marriage of the next table gets a new number).
  void nowa_tabela() { m_tabela.clear(); }

 private:
  int m_licznik = 0;
  std::vector<std::pair<int64_t, int>> m_tabela;
};

/// "przecinek": every CR LF in the value becomes ", "; otherwise the value is unchanged.
std::string separator_malzenstw(std::string tekst, bool przecinek);

/// KOD_OBR of an identifier: its first two dot-separated parts joined by "."; without a
/// second dot, all that follows the first.
std::string kod_obrebu(std::string_view idd);

}  // namespace dira
