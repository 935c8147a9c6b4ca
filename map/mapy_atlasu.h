#pragma once
// The maps of atlas sheets: each chosen frame's own map built anew from the main map's layers -
// the objects in the frame copied and cut at the frame (areas without their cut edges, so no
// border runs along the frame), the classes shown at the frame's scale only, their labels and
// leader lines (a cut area's label moved into its piece), the redaction symbols tied to their
// copied objects and enlarged to the frame's scale, and the frame's own drawings. Every frame map is written in
// a transaction of its own: a failure keeps that frame's old map and ends the run. Main thread.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/mapa_uslugi.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"
#include "model/rekordy.h"

namespace dira {

/// Which frames of the atlas a run builds.
enum class zakres_map_atlasu {
  wszystkie = 1,
  zaznaczone_na_mapie = 2,  ///< their shapes selected on the main map
  nieaktualne = 3,          ///< never built, or moved or rescaled since
  zaznaczone_na_liscie = 4, ///< ticked in the tab's sheet list (`wybrane`)
  biezaca = 5,              ///< the tab's current frame (`wybrane`)
};

/// What a sheet map is cut to.
enum class przyciecie_mapy { do_ramki, do_dzialki, do_sasiednich };

/// One overhead line of a frame map whose symbols are to be made again at the frame's scale.
struct linia_do_redakcji {
  int64_t id = 0;        ///< the line's row on the frame map
  std::string kod;       ///< its symbol code ("SUEPN" ...)
  double skala = 500;    ///< the frame's scale denominator
  int64_t mapa = 0;      ///< the frame map (Dira of the new symbols)
  const kodek_obj* schemat = &kodek_obj::schemat_2015();  ///< the project's schema
};

/// The generator's choices (the dialog's check boxes and groups).
struct opcje_map_atlasu {
  bool siatka = true;         ///< the cross grid
  bool opis_krzyza = true;    ///< one cross described by its coordinates
  bool polnoc = false;        ///< the north arrow
  bool obwodka = false;       ///< the outline of the frame's parcel
  bool wypelnienie = false;   ///< the red fill of the frame's parcel
  bool ramka = false;         ///< the frame line drawn as "Ramka_ATLAS"
  bool nr_przekr = true;      ///< the frame's own parcel's number shown crossed out ("|" before it)
  // A frame made for a divided or merged parcel: the change's own content.
  bool nr_nowe_dz = true;     ///< new parcels in red numbers, the old ones from the archive
  bool pow_nowe_dz = false;   ///< the new numbers with their equalised areas
  bool pow_dot_dz = false;    ///< the frame's old parcel's number with its register area
  bool pkt_gra = true;        ///< the division lines' new boundary points
  const kodek_obj* schemat = &kodek_obj::schemat_2015();  ///< the project's schema (the register area's member name)
  bool pkt_adr = false;       ///< address numbers at 1:1000 too
  bool bud_ciecie = false;    ///< a building the frame cuts is kept whole
  bool linia_podz = true;     ///< division lines drawn from `podzial_war` (not copied)
  std::string podzial_war;    ///< the layer of the division lines
  std::string war_nowe_dz = "EGB_DzialkaEwidencyjna";  ///< the layer of the new parcels
  przyciecie_mapy przyciecie = przyciecie_mapy::do_ramki;
  double bufor = 0;           ///< metres around the parcel (or parcels) cut to
  /// The map redaction of one overhead line (its ticks are spaced by the scale), run for the
  /// lines of a frame not at 1:500 once their copied symbols are gone; false fails the frame.
  /// The shell sets it, which owns the GML side; unset, the lines keep the main map's symbols.
  std::function<bool(kit::db::store& db, const linia_do_redakcji& l)> redakcja_linii;
};

struct zlecenie_map_atlasu {
  std::string atlas;
  zakres_map_atlasu zakres = zakres_map_atlasu::nieaktualne;
  std::set<int64_t> wybrane;  ///< frame row ids for the list and current-frame ranges
  std::string teraz;          ///< "__dataMapy" of every frame built, ISO 8601 to the second
  bool lokalnie = true;       ///< a project file: synchronous writes off for the run, FULL after
  /// Before each frame in range is built (k of n, from 1); true asks to stop: that frame is
  /// still built and the run ends before the next, as a click on "Przerwij" does.
  std::function<bool(int k, int n)> postep;
};

struct wynik_map_atlasu {
  int w_zakresie = 0;  ///< frames in the range
  int zbudowane = 0;   ///< frames whose map was rebuilt (or dropped, without a picture name)
  bool przerwano = false;
  bool blad = false;   ///< a write failed: that frame keeps its old map, the run stopped
  bool brak_warstwy = false;  ///< the main map has no layer of the atlas
};

/// Builds the maps of the atlas's frames in range from the main map `glowna` (its active
/// layers, as the surveyor shows them) into the project: each frame's old map (Dira = the
/// frame's row id) goes, its new one is written and the frame is stamped "__dataMapy". A frame
/// without a picture name ("__oznRamki") loses its old map, gets none and no stamp.
wynik_map_atlasu generuj_mapy_atlasu(kit::db::store& db, kit::gis::map& glowna, const zlecenie_map_atlasu& z,
                                     const opcje_map_atlasu& o);

/// A class (and its symbol code) shows on a sheet of that scale denominator: every class up to
/// 1:750; above, the scale table's answer for listed classes and codes; an unlisted class always;
/// a listed class with an unlisted code only below 1:1500. Address numbers at 751-1499 with
/// `pkt_adr`.
bool widoczny_w_skali(std::string_view typ, std::string_view kod, double skala, bool pkt_adr);

/// The cross grid of a frame: crosses every 10 cm on paper (s × 0.1 m) from the frame's
/// south-west, arms 5 mm each side of the centre, cut at the frame; the first cross (lowest
/// row, then westmost) with both arms whole and its centre north and east of the frame's least
/// northing and easting described "X=" and "Y=" in whole metres, 0.5 mm north-east (Align 1)
/// and south-east (Align 7) of it.
struct ramie_krzyza {
  punkt_mapy a, b;  ///< the piece inside the frame
};
struct opis_krzyza {
  std::string tekst;
  punkt_mapy p;
  int align = 1;
};
struct siatka_ramki {
  std::vector<ramie_krzyza> ramiona;
  std::vector<opis_krzyza> opisy;
};
siatka_ramki siatka_krzyzy(double skala, const kit::gis::shape& obszar_ramki, bool z_opisem);

/// The north arrow of a frame whose picture is `wys_mm` high, below its northmost vertex (the
/// first of `rogi` with the greatest northing): a tenth of the picture's height (at most 3 cm
/// on paper) long, a fifth of that wide, 1 cm on paper below the vertex, its west edge where a
/// segment of its width first fits inside the frame from two widths west of the vertex. Two
/// parts: the arrow and the letter N at its foot.
std::vector<std::vector<punkt_mapy>> strzalka_polnocy(double skala, double wys_mm, const std::vector<punkt_mapy>& rogi,
                                                      const kit::gis::shape& obszar_ramki);

/// "Skala" and the like read as the generator reads them: the leading number of the text (with
/// "." as separator), 0 for none; `caly` tells whether the whole text was that number.
double liczba_wiodaca(std::string_view tekst, bool* caly = nullptr);

}  // namespace dira
