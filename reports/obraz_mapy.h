#pragma once
// The map pictures of reports (picture objects whose names begin with "dodi"): the project's
// map around the current parcel at the first standard scale that holds it, with a grid of
// crosses every 10 cm on paper and the coordinates of one node. The grid is drawn over the
// picture; nothing is written to the project.

#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/gis/shape.h"
#include "map_service/obraz_mapy.h"

namespace dira {

class usluga_mapy;

/// The first of 250, 500, 1000, 2000, 5000 at which the extent fits (strictly) into a picture
/// of szer_m × wys_m metres on paper; 10000 otherwise.
double skala_obrazu(const kit::gis::extent& e, double szer_m, double wys_m);
/// The extent widened about its centre to exactly szer_m × skala by wys_m × skala.
kit::gis::extent zasieg_obrazu(const kit::gis::extent& e, double szer_m, double wys_m, double skala);
/// sqrt(1e8 / (w_in · h_in)), at most 500.
double dpi_obrazu(double szer_m, double wys_m);

/// The grid of crosses for the scale over the widened extent (x easting, y northing): a node
/// every skala × 0.1 m, from the multiple below the extent's corner to one step beyond its far
/// side; the coordinates are written at the first node inside the extent.
struct siatka_krzyzy {
  double krok = 0, ramie = 0, odsuniecie = 0;  ///< metres: 10 cm, 5 mm and 0.5 mm on paper
  std::vector<kit::gis::point> wezly;          ///< x = easting, y = northing
  std::optional<kit::gis::point> opisany;      ///< the node whose coordinates are written
};
siatka_krzyzy siatka(double skala, const kit::gis::extent& e);

/// What a report's map picture is drawn without, for as long as the object lives: the viewer
/// locked (`blokada`, else the map's own lock), the print frame layer and "Punkty" switched
/// off, the labels of "Etykieta" at every scale, every selection cleared and the markers of
/// diagonal-cross layers hidden. All of it but the selections is put back when it goes, also
/// after a drawing that failed or threw.
class bez_zaznaczen_na_obrazie {
 public:
  explicit bez_zaznaczen_na_obrazie(usluga_mapy& m, std::function<void(bool)> blokada = {});
  ~bez_zaznaczen_na_obrazie();
  bez_zaznaczen_na_obrazie(const bez_zaznaczen_na_obrazie&) = delete;
  bez_zaznaczen_na_obrazie& operator=(const bez_zaznaczen_na_obrazie&) = delete;

 private:
  usluga_mapy& m_mapa;
  std::function<void(bool)> m_blokada;
  std::optional<bool> m_ramka, m_punkty;
  std::optional<double> m_etykieta_skala;
  std::vector<std::string> m_etykieta_czcionka;
  pamiec_markerow m_markery;
};

/// The picture of a frame szer_mm × wys_mm: the map around `srodek` (the parcel's extent, made
/// 1 % larger like a zoom to it; or, for nothing, the view `widok`) at skala_obrazu with the
/// cross grid; `skala` gets the scale. Nothing for an empty frame or extent.
std::optional<QImage> obraz_dodi(usluga_mapy& m, const std::optional<kit::gis::extent>& srodek,
                                 const kit::gis::extent& widok, double szer_mm, double wys_mm, double* skala = nullptr);

}  // namespace dira
