#pragma once
// The frames of atlas sheets laid on the main map from a print template: the template's map
// windows ("dodi_<scale>" the sheet's frame 0, "dodi<k>_<scale>" its detail frames 1 … 9), each
// a rectangle of the window's paper size times the scale, one sheet at the view centre, per
// selected parcel, or for a sheet whose template changes. The frames are written to the project
// (the atlas stores of map/atlas.h); the map frame then rebuilds the atlas layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "common/kontekst.h"
#include "common/mapa_uslugi.h"
#include "kit/gis/shape.h"
#include "kit/report/template.h"
#include "kit/value.h"

namespace dira {

/// Where the frames go.
/// ("podzialy": one sheet per division or merger of parcels after a date.)
enum class tryb_ramek { srodek, dzialki, zmiana_szablonu, podzialy };
/// The scale of frame 0 of a parcel's sheet: the window's own, fitted to the parcel or to its
/// boundary points on the points tab (any, or the next of 1:500, 1:1000, 1:2000, 1:5000).
enum class typ_skali { szablon = 1, do_dzialki, do_punktow, do_dzialki_szereg, do_punktow_szereg };

/// A map window named in a template: its frame index and the scale its name gives.
struct nazwa_okna {
  int indeks = 0;
  int skala = 500;
};
/// "dodi" or "dodi<k>" (k 1 … 9) up to the first "_", then the scale up to a further "_"
/// (blanks dropped; 500 when it is no whole number above 0); nothing for any other name.
std::optional<nazwa_okna> okno_z_nazwy(const QString& nazwa);

/// A window found in a template: its picture's name and paper size.
struct okno_atlasu {
  QString nazwa;
  double szer_mm = 0, wys_mm = 0;
};
/// Window `indeks` of the template: the first band's match sets the scale when `skala` is below
/// 1; a match in a later band replaces the name and size. Nothing when the template has none.
std::optional<okno_atlasu> szukaj_okna(const kit::report::report_template& t, int indeks, double& skala);

/// The scale that shows extent `e` (map units) in a window of szer_mm × wys_mm with a tenth to
/// spare, rounded half to even, at least 500; with `szereg` the next of 500, 1000, 2000, 5000.
int skala_dopasowana(const kit::gis::extent& e, double szer_mm, double wys_mm, bool szereg);

/// A parcel selected for a sheet: its row id and identifier.
struct dzialka_ramki {
  int64_t id_obj = 0;
  std::string idd;
};

struct zlecenie_ramek {
  tryb_ramek tryb = tryb_ramek::srodek;
  std::string atlas;
  double skala = 0;  ///< frame 0's scale; below 1 the window's own
  int64_t id_sz = 0;
  int nr_start = 1;
  std::string przed_nr, przy_nr;
  int kolor = 255;
  punkt_mapy srodek;  ///< the view's centre (srodek), the old sheet's centre (zmiana_szablonu)
  typ_skali skala_typ = typ_skali::szablon;
  std::vector<dzialka_ramki> dzialki;  ///< in selection order
  std::vector<punkt_mapy> punkty;      ///< the points tab's points (fitting to boundary points)
  std::string war_nowe_dz = "EGB_DzialkaEwidencyjna";
  std::string teraz;  ///< "__dataMod" of every frame made, ISO 8601 to the second
  kit::date_time podzialy_od;  ///< the "podzialy" mode: the changes after this moment
};

struct wynik_ramek {
  int64_t id_mapy = -1;  ///< the sheet id of the last sheet made; -1 none
  int arkusze = 0, ramki = 0;
  bool brak_okna = false;  ///< the template has no window "dodi"
  bool blad = false;       ///< a write failed: nothing was stored
};

/// Lays the frames of an atlas into the project k.Database in one transaction. In the mode
/// "dzialki" each selected parcel with a shape gets a sheet numbered on from nr_start (a parcel
/// divided from another, attribute "idDzialkiDzielonej", stands for that one); a frame this
/// atlas has for the parcel and window already is not made again, and a new detail frame of a
/// parcel whose frame 0 exists joins that sheet. A detail frame of a parcel sits at the smallest
/// shape of layer war_nowe_dz within the parcel (k.mapa's layers), else at the parcel's centre.
/// In the mode "podzialy" each division or merger after z.podzialy_od (map/zmiany_dzialek.h)
/// gets a sheet around its anchor parcel, its detail frames at the smallest new parcel within
/// the anchor (a merger's at the anchor's centre); the project is only read for the changes.
wynik_ramek generuj_ramki(const kontekst& k, const kit::report::report_template& t, const zlecenie_ramek& z);

}  // namespace dira
