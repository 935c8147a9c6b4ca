#pragma once
// Location sketches of atlas sheets: a round cut-out of a web background (OpenStreetMap tiles or
// a geoportal WMTS) centred on the sheet's frame 0 (or its parcel) at a chosen scale, the outline
// drawn in red, set on an upright needle with a caption and the letter N; stored as the sheet's
// sketch document. Also the sheet table the sketch and PDF runs share. Main thread (the PDF run
// takes the table on its worker).

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/shape.h"
#include "kit/report/template.h"
#include "model/rekordy.h"

namespace dira {

/// One sheet in a run's scope: its frame 0 with the corners of the frame's box in the surveying
/// convention (x the northing, y the easting).
struct wiersz_arkusza {
  int64_t id = 0;  ///< frame 0's row id = the sheet id
  int64_t id_sz = 0, id_mapy = 0;
  std::string idd, nr, datamapy, datamod, ozn_ramki;
  double skala = 500;
  double xld = 0, yld = 0, xlg = 0, ylg = 0, xpd = 0, ypd = 0, xpg = 0, ypg = 0;
};

/// The sheets of an atlas in row order whose frame 0 `w_zakresie` keeps (unset: all); the
/// additional frames of a sheet are left out.
std::vector<wiersz_arkusza> arkusze_w_zakresie(kit::db::store& db, std::string_view atlas,
                                               const std::function<bool(int64_t id)>& w_zakresie);

/// The sketch's room on paper, metres: the disc's diameter and the height of the whole sketch.
struct pole_szkicu {
  double szer = 0.1, wys = 0.12;
};
/// The first picture named "szkic…" of each container (a later container's replaces it), or
/// nothing; then a disc wider than two thirds of the height is narrowed to them.
pole_szkicu pole_z_szablonu(const kit::report::report_template& t);
pole_szkicu dopasuj_pole(pole_szkicu p);
/// The diameter of the single-object mode's items "5 cm", "7 cm", "10 cm" (0, 1, 2).
double srednica_rozmiaru(int pozycja);

/// The sketch's pixels at 300 dpi: the square map picture's side and the whole sketch's height.
int bok_mapy_szkicu(double szer_m);
int wysokosc_szkicu(int bok);
/// "1:10000" → 10000; 10000 when the text gives no number after its first ":".
double mianownik_szkicu(std::string_view skala);
/// The square of ground the disc shows around (x easting, y northing).
kit::gis::extent obszar_szkicu(double x, double y, double szer_m, double mianownik);
/// The caption's height in pixels (30 for a disc under 7.5 cm, else 40).
int wysokosc_podpisu(double szer_m);

/// The sketch made of the square map picture: a disc of it under an upright needle with the
/// caption between and the letter N at its foot, W × Round(1.5 W), transparent where white.
QImage kompozycja_szkicu(const QImage& mapa, const QString& podpis, int wys_podpisu);

/// The backgrounds of the sketch, in the order of the dialog's list, and their captions.
enum class tlo_szkicu { osm = 0, orto, orto_hires, podkladowa, topo, bdot };
inline constexpr const char* podpisy_tla[] = {"OpenStreetMap",
                                             "Ortofotomapa",
                                             "Ortofotomapa HighRes",
                                             "Dira podkładowa BDOO i BDOT10k",
                                             "Dira topograficzna",
                                             "Baza Danych Obiektów Topograficznych (BDOT10k)"};
/// Where the backgrounds are fetched from (the program's settings; tests point them at
/// 127.0.0.1) and how long a tile may take.
struct hosty_szkicu {
  std::vector<std::string> osm;  ///< tile mirrors ("https://host/" or {z}/{x}/{y} templates)
  std::string geoportal;         ///< scheme and host of the national geoportal
  std::filesystem::path cache;   ///< the per-user tile cache folder
  std::chrono::milliseconds czas_kafla{15000};
};
/// The geoportal WMTS capabilities address of a background (not for OpenStreetMap).
std::string adres_tla(tlo_szkicu t, const std::string& geoportal);
/// The background layer; a service that cannot be read gives nothing and the reason, naming the
/// background by its caption, in *blad (the sketch is then made without a background).
/// OpenStreetMap tiles stay in the cache.
std::unique_ptr<kit::gis::layer> warstwa_tla_szkicu(tlo_szkicu t, const hosty_szkicu& h, QString* blad = nullptr);

/// The square map picture of the sketch: the background and the outlines (red, 28 twips) of an
/// extent, side × side pixels at 300 dpi, white where there is nothing. `tlo` may be null.
QImage mapa_szkicu(kit::gis::layer* tlo, const std::optional<kit::gis::coord_system>& cs,
                   const std::vector<const kit::gis::shape*>& zarysy, const kit::gis::extent& obszar, int bok);

/// The caption: the text, then the scale when it is to be printed.
QString podpis_szkicu(const QString& tekst, const QString& skala, bool druk_skali);

struct zlecenie_szkicow {
  std::vector<wiersz_arkusza> arkusze;
  std::string skala = "1:10000";
  QString tekst;
  bool druk_skali = true;
  bool obrys_dzialki = false;  ///< the parcel's outline and centre instead of the frame's
  bool serwer = false;         ///< a served project (Dir of the documents)
  /// The template of a sheet (for its sketch picture's size); nothing keeps the sizes before.
  std::function<std::optional<kit::report::report_template>(int64_t id_sz)> szablon;
  /// Before each sheet (k of n, from 1); true stops the run before that sheet.
  std::function<bool(int k, int n)> postep;
  /// Each sketch made, before it is stored (the dialog keeps the last in its temporary file).
  std::function<void(const QImage&)> szkic;
};
struct wynik_szkicow {
  int zapisane = 0, pominiete = 0;
  int bledy_zapisu = 0;  ///< sketches the project refused (the sheet keeps its previous one)
  bool przerwano = false;
};

/// The main map has no layer of the atlas: nothing was made (said rather than ending as a run
/// that finished).
QString msg_brak_warstwy_atlasu(const QString& warstwa);

/// A sheet's document the project refused.
inline constexpr const char* msg_blad_zapisu_dokumentu = "Błąd przy próbie zapisu dokumentu!";

/// The atlas run: one sketch per sheet, stored as the sheet's sketch document (kind 5).
wynik_szkicow generuj_szkice(kit::db::store& db, const kodek_obj& kodek, kit::gis::layer* tlo,
                             const std::optional<kit::gis::coord_system>& cs, const zlecenie_szkicow& z);

/// The single-object mode: a sketch around the given outlines (each line or polygon selected on
/// the main map), centred on the mean of their centroids, else on `srodek`, without an outline.
QImage szkic_obiektu(kit::gis::layer* tlo, const std::optional<kit::gis::coord_system>& cs,
                     const std::vector<const kit::gis::shape*>& zaznaczone, kit::gis::point srodek, double szer_m,
                     std::string_view skala, const QString& podpis);

}  // namespace dira
