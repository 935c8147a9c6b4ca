#pragma once
// Map layers written to files for CAD and GIS users: a DXF drawing of layers as the map draws
// them at 1:500 (colours, line types and weights, labels, the redaction drawn for each object,
// utility networks split by kind and status), and one layer as SHP (split by shape kind, with
// chosen attributes under short field names), MIF, KML or GML.
//
// The layers are copies of the map's (made on the UI thread); the project is read through the
// store given (a worker opens its own). The functions report progress, obey a stop flag and
// return an outcome; the dialogs and the batch run speak to the user.

#include "kit/db/store.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/magazyn_opcji.h"
#include "kit/gis/layer.h"

namespace dira {

// ---------------------------------------------------------------- attribute choice

/// One attribute of a layer's objects as the export offers it.
struct atrybut_eksportu {
  std::string nazwa;     ///< member name of Attr
  std::string naz;       ///< the name handed to the exporter (= nazwa)
  std::string nazwashp;  ///< field name in the SHP file (at most 10 characters)
  int roz = 0;           ///< field size in characters (0: as long as the longest value)
  bool wybrany = false;
};

/// Every member name of the Attr documents of the layer's objects (Typ = war), in the order
/// first met; objects whose Attr is empty or no object add nothing.
std::vector<atrybut_eksportu> atrybuty_warstwy(kit::db::store& db, const std::string& war);

/// A field name cleaned: tab, line feed, carriage return, blank and " # * / : < > ? @ \ | become
/// "_", then leading and trailing control characters go.
std::string oczysc_nazwe_pola(std::string_view nazwa);
/// The first 10 characters (letters, not bytes) of the name, cleaned.
std::string domyslna_nazwa_pola(std::string_view nazwa);

/// Fills each row's field name (the stored one, else the default) and choice from the user's
/// options of the layer (opc::pole_shp_nazwa, opc::pole_shp_wybrane). Default names that meet
/// get a number ("powierzc_1"), all but the one of the shortest name without "#"; with no
/// choice stored for the layer every row is chosen.
void przywroc_wybor(std::vector<atrybut_eksportu>& wiersze, const std::string& war, const magazyn_opcji& opcje);
/// Stores the choice of the rows with a field name into the user's options of the layer.
void zapisz_wybor(const std::vector<atrybut_eksportu>& wiersze, const std::string& war, magazyn_opcji& opcje);

/// Field names that two or more chosen rows share, each once, in order (names cleaned first).
std::vector<std::string> powtorzone_nazwy(const std::vector<atrybut_eksportu>& wiersze);

/// (attribute, field name) of the chosen rows, in row order.
using wybor_atrybutow = std::vector<std::pair<std::string, std::string>>;
wybor_atrybutow wybrane(const std::vector<atrybut_eksportu>& wiersze);
/// The choice as the exporter's text: attribute "|" field "|" for each.
std::string tekst_wyboru(const wybor_atrybutow& w);

/// The settings file of the dialog: CSV of id, nazwa, naz, nazwashp, roz (UTF-8).
bool zapisz_ustawienia_atrybutow(const std::filesystem::path& plik, const std::vector<atrybut_eksportu>& wiersze);
/// Rows read back (chosen: none); nullopt when the file cannot be read or has no such rows.
std::optional<std::vector<atrybut_eksportu>> wczytaj_ustawienia_atrybutow(const std::filesystem::path& plik);

// ---------------------------------------------------------------- outcomes

enum class blad_warstw {
  brak,
  przerwany,       ///< stopped: nothing written, old files left as they were
  brak_warstwy,    ///< the layer is not a vector layer of the map (plik: its name)
  rozszerzenie,    ///< the file's extension names no format we write (szczegoly: the extension)
  brak_katalogu,   ///< the target folder does not exist (plik)
  zapis,           ///< a file could not be written (plik, szczegoly: the writer's words)
  odczyt,          ///< the project could not be read
  pusta,           ///< nothing to write: the layer (or the chosen parcels) has no shapes
};

struct wynik_warstw {
  blad_warstw blad = blad_warstw::brak;
  std::filesystem::path plik;
  std::string szczegoly;
  std::vector<std::filesystem::path> pliki;  ///< files written
  int64_t obiekty = 0;                       ///< objects (shapes) written
  bool ok() const { return blad == blad_warstw::brak; }
};

/// (done, total) of the shapes; false stops.
using postep_warstw = std::function<void(int64_t done, int64_t total)>;

// ---------------------------------------------------------------- layer files

/// The map's presentation fields, removed from written SHP files.
inline constexpr const char* pola_prezentacji[] = {"id_obj", "just",  "linestyle", "style",   "rozmiar",
                                                    "pozycja", "obrot", "kolor",     "etykieta"};

struct zadanie_shp {
  std::filesystem::path plik;      ///< the chosen .shp (any letter case)
  wybor_atrybutow atrybuty;
  /// Only the parcels chosen in the parcel list (the parcel layer only).
  bool tylko_zaznaczone = false;
  std::set<int64_t> zaznaczone;    ///< object ids of the chosen parcels
  bool xy = false;                 ///< x (northing) and y (easting) of points as fields
  bool utf8 = false;               ///< UTF-8 texts, else Windows-1250
  bool grupa_rej = false;          ///< the parcel layer keeps grupa_rej (batch -grupyrej 1)
  int epsg = 0;                    ///< the coordinate system written (.prj); 0: the layer's
};

/// The files the SHP writer makes for the kinds present: base.shp for the first of polygon,
/// line, point, then base_L.shp and base_P.shp. The base is the file without a final ".shp"
/// (any case).
std::filesystem::path plik_rodzaju(const std::filesystem::path& plik, kit::gis::shape_type rodzaj, bool pierwszy);

/// Writes the layer as SHP files, one per shape kind that has shapes to write (multipoints are
/// left out), with the chosen attributes of each object's Attr (text fields as wide as their
/// longest value, or the size chosen), x and y of points when asked, the map's fields but the
/// presentation ones. Objects missing from the project are left out. A file of a kind that
/// ends up with no shapes is not made.
wynik_warstw eksportuj_shp(kit::db::store& db, const kit::gis::vector_layer& warstwa, const zadanie_shp& z,
                           const std::atomic<bool>& stop, const postep_warstw& postep = {});

/// MIF, KML (always WGS 84), GML or GeoJSON: the whole layer with all its fields in one file.
wynik_warstw eksportuj_plik_warstwy(const kit::gis::vector_layer& warstwa, const std::filesystem::path& plik,
                                    int epsg, const std::atomic<bool>& stop);

/// The format an extension names: "shp", "dxf", "mif", "kml", "gml"; "" for another.
std::string format_pliku(const std::filesystem::path& plik);

/// The SHP file of a batch export: the folder, and the layer's name made safe as a file name
/// (no folder can be named through it).
std::filesystem::path plik_wsadowy(const std::filesystem::path& katalog, const std::string& warstwa);

/// The layer of the project's main map as the map builds it (visible objects of that Typ,
/// with the map's fields), for exports without a map window.
std::unique_ptr<kit::gis::vector_layer> warstwa_z_projektu(kit::db::store& db, const std::string& typ, int epsg);

// ---------------------------------------------------------------- DXF

/// The copies of the map's layers a DXF export works on, in the map's order.
struct mapa_eksportu {
  std::vector<std::unique_ptr<kit::gis::vector_layer>> warstwy;
  const kit::gis::vector_layer* znajdz(const QString& nazwa) const;
};

struct zadanie_dxf {
  std::filesystem::path plik;
  std::vector<QString> warstwy;  ///< the layers to write, in this order
  bool dxf_red = false;          ///< redaction layers ("RED_") are written as layers too
};

/// The DXF drawing of the layers (see the header's comment); layers named RED_ are skipped
/// unless dxf_red. Written beside the target and renamed: a stop or a failure leaves the
/// old file.
wynik_warstw eksportuj_dxf(kit::db::store& db, const mapa_eksportu& mapa, const zadanie_dxf& z,
                           const std::atomic<bool>& stop, const postep_warstw& postep = {});

/// The entity thickness of a line width (tenths of a millimetre): twips as millimetres times
/// 10; 1.3 when the width is none.
double grubosc_linii(double twips);
/// The DXF layer of a utility object: the map layer, then "_" + the kind and "_" + the status
/// when they are not empty (lines: typPrzewodu, devices: rodzajSieci).
std::string warstwa_sieci(const std::string& warstwa, const std::string& attr_json);

}  // namespace dira
