#pragma once
// The project file of the mobile field application P-Nar (".pnar"): one SQLite database of
// page size 4096 holding what the main map shows - the survey points, every straight segment
// of the lines and outlines, the map's texts - in WGS 84 degrees, with the colours, widths and
// style codes reduced from the map's look at 1:500, and twelve named settings of the project.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "map_service/usluga_mapy.h"
#include "kit/gis/topology.h"

namespace dira {

/// Which survey points go into the file.
enum class punkty_pnar { wszystkie = 1, zaznaczone = 2, brak = 3 };

struct opcje_pnar {
  std::string teryt, powiat, gmina, obreb;  ///< the project's options teryt, pow, gmi, obr
  int epsg = 0;                             ///< the project's coordinate system
  punkty_pnar punkty = punkty_pnar::wszystkie;
  std::set<int64_t> zaznaczone_punkty;      ///< object ids chosen in the point list ("zaznaczone")
};

/// The map's system for the codes the application's file can be made from (the 1965 zones,
/// 1992, the 2000 zones); nothing for any other code.
std::optional<kit::gis::coord_system> uklad_pnar(int epsg);

/// The key the application sorts point numbers by: prefix and digits right-aligned in 20
/// characters each, then the suffix padded to 20 ("P12a": 19 spaces, P, 18 spaces, 12, a,
/// 19 spaces); a part longer than 20 is kept whole.
std::string klucz_sort(std::string_view nr);
/// The detail class of a segment of this length in map units: 0 from 128 up, then 10 below
/// 128 to 19 below 0.25, one class per halving.
int zoom_odcinka(double d);
/// The style code of a drawn line style (obrys: an area's outline, where "112T" also counts as
/// dashed): 3 for "170T", 2 for the dashed ones, 1 for "57T", else 0.
int kod_stylu(std::string_view styl, bool obrys);

enum class blad_pnar {
  brak,
  uklad,          ///< the project has no system the file can be made from
  transformacja,  ///< the map's corner cannot be brought to WGS 84
  zapis,          ///< the file could not be written (tekst)
};
inline const QString msg_pnar_uklad = QStringLiteral("Proszę ustawić układ odwzorowania mapy (menu \"Informacje\")!");
inline const QString msg_pnar_transformacja = QStringLiteral(
    "Nie mogę wykonać transformacji na układ WGS84. Sprawdź współrzędne i ustawiony układ dla mapy (menu "
    "\"Informacje\").");

struct wynik_pnar {
  blad_pnar blad = blad_pnar::brak;
  std::string tekst;  ///< the database's reason for blad_pnar::zapis
  int64_t punkty = 0, odcinki = 0, napisy = 0;
  bool ok() const { return blad == blad_pnar::brak; }
};

/// What the writer tells as it goes: the label's text, and the bar's position and maximum.
struct postep_pnar {
  std::function<void(const QString&)> etykieta;
  std::function<void(int pozycja, int maksimum)> pasek;
};

/// Writes the file of the map's active vector layers (their shapes, in layer order) and of the
/// project's texts. The system is checked first, on the lower-left corner of the extent in view:
/// on blad_pnar::uklad or transformacja no file is made. A file at the path is replaced. The
/// map's scale is not touched: the look is resolved at 1:500 directly. The caller keeps the
/// viewer from drawing meanwhile.
wynik_pnar zapisz_pnar(const std::filesystem::path& plik, kit::db::store& db, usluga_mapy& mapa,
                       const opcje_pnar& opcje, const postep_pnar& postep = {});

}  // namespace dira
