#pragma once
// Layers brought into the project: the shapes of a vector layer (a SHP, DXF, GeoJSON or MIF
// file read by the map kit, a service's layer, a layer a tool computed) stored as objects, and
// the objects of one type copied from another project file, which is opened read-only.
//
// The functions write through the store given (a worker opens its own) in one transaction:
// a stop or a failure leaves the project as it was. They report progress and return an
// outcome; the dialogs speak to the user.

#include "kit/db/store.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gis/layer.h"

namespace dira {

struct zadanie_importu_warstwy {
  std::string typ;            ///< Typ of the new objects; "" the layer's name
  bool nadaj_gml_id = false;  ///< each new object gets a new GUID as GML_Id
  /// Parcel mode (with typ "EGB_DzialkaEwidencyjna" and a field "idDzialki"): a shape whose
  /// idDzialki names a parcel of the project gives that parcel its geometry.
  bool kontr_dz = false;
  bool lokalnie = true;       ///< a local project file: synchronous writes off meanwhile
};

enum class blad_importu_warstwy {
  brak,
  przerwany,  ///< stopped: the project is as it was
  zapis,      ///< the project could not be written (szczegoly)
  odczyt,     ///< the other project could not be opened or read (szczegoly)
  wspolrzedna,  ///< a shape has a coordinate that is no place (szczegoly names it): nothing written
};

struct wynik_importu_warstwy {
  blad_importu_warstwy blad = blad_importu_warstwy::brak;
  std::string szczegoly;
  int64_t pierwszy = -1;          ///< id of the first object added; -1 when none
  std::vector<int64_t> dodane;    ///< ids of the objects added, in order
  std::vector<int64_t> uzupelnione;  ///< parcels that got their geometry (parcel mode)
  bool ok() const { return blad == blad_importu_warstwy::brak; }
};

using postep_importu_warstwy = std::function<void(int64_t done, int64_t total)>;

/// Stores every shape of the layer, in its order, as an object: Typ, GML_Id, Visible, Kolor
/// (the drawn colour of the kind, a DXF colour index when that is black), for DXF layers
/// Size, Align and Angle and the LineStyle of their line types, Kod from a field KOD, Attr
/// from the other fields (null values left out, floats of pole*/pow* fields as texts with 4 decimals), and the repaired geometry
/// (1e20 and the kind before each part: 2 line, 1 first ring, 9 further ring, 0 point; X the
/// northing). In parcel mode a matched parcel's geometry is replaced by the import's (all
/// shapes of that parcel in this import), so an import run again does not double its parts.
wynik_importu_warstwy importuj_warstwe(kit::db::store& db, const kit::gis::vector_layer& warstwa,
                                       const zadanie_importu_warstwy& z, const std::atomic<bool>& stop,
                                       const postep_importu_warstwy& postep = {});

/// The map's line style (1 solid; 2, 3, 4 dashes one, two, three times their gap) of a DXF
/// line type: our own L_1X1, L_2X1, L_3X1 by name, another by its pattern's first dash and
/// gap; 1 for a continuous line.
int styl_linii_dxf(std::string_view typ, std::string_view wzor);
/// The label position number (1 UPRIGHT ... 9 DOWNLEFT) of a DXF text's anchor as the map kit
/// reads it (1-3 and 10-12 its foot, 4-6 its middle, 7-9 its top; left, centre, right).
int wyrownanie_dxf(int64_t kotwica);

/// Windows colour of an AutoCAD colour index as the import takes it for black DXF shapes; 0
/// for an index not in its table.
int kolor_dxf(int64_t aci);

/// The other project opened for reading only: nothing of it is changed, not even its schema.
kit::result<std::unique_ptr<kit::db::store>> otworz_inny_projekt(const std::filesystem::path& plik);

/// The distinct Typ of the visible objects of a project, ascending.
std::vector<std::string> typy_projektu(kit::db::store& db);

/// Copies every object of type `typ_zrodla` of the other project into `db` as a new object
/// of type `typ_celu`, every other column (GML_Id too) as it was.
wynik_importu_warstwy importuj_z_projektu(kit::db::store& db, kit::db::store& inny, const std::string& typ_zrodla,
                                          const std::string& typ_celu, const std::atomic<bool>& stop,
                                          const postep_importu_warstwy& postep = {}, bool lokalnie = true);

}  // namespace dira
