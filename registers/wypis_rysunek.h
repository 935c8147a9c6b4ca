#pragma once
// Pictures of a parcel for extracts and letters: the outline sketch (PNG, or SVG where a vector
// picture is wanted) and a map of the parcel's surroundings at a scale, each sized for the
// picture frame it fills by the resolution rule.

#include <QImage>
#include <QPoint>
#include <filesystem>
#include <optional>
#include <vector>

#include "kit/gis/shape.h"

namespace dira {

class usluga_mapy;

/// The resolution rule of report pictures: dpi = sqrt(1e8 / (w_in · h_in)), at most 400; the
/// picture measures nint(w_in · dpi) × nint(h_in · dpi) pixels and is drawn at nint(dpi).
struct rozdzielczosc {
  double dpi = 0;
  int dpi_calk = 0;
  int szer_px = 0, wys_px = 0;
};
rozdzielczosc rozdzielczosc_rysunku(double szer_mm, double wys_mm);

/// The outline of a shape laid out in drawing units: a drawing of at most szer × wys units,
/// north up, inside a picture 60 units wider and 20 taller.
struct zarys {
  int szer = 0, wys = 0;
  int plik_szer = 0, plik_wys = 0;
  double skala = 0, dx = 0, dy = 0;
  std::vector<std::vector<QPoint>> czesci;
};
/// Nothing for a shape without points.
std::optional<zarys> przygotuj_zarys(const kit::gis::shape& s, int szer = 440, int wys = 360);
/// The outline drawn k pixels per drawing unit (white ground, black lines).
QImage zarys_obraz(const zarys& z, double k);
/// The outline as a picture filling a frame of the size in mm by the resolution rule.
std::optional<QImage> zarys_do_ramki(const kit::gis::shape& s, double szer_mm, double wys_mm);
bool zapisz_zarys_png(const zarys& z, const std::filesystem::path& plik, double k = 1);
bool zapisz_zarys_svg(const zarys& z, const std::filesystem::path& plik);

/// The map around an extent on a sheet of the size in mm: at the scale denominator, or (0) at
/// the scale that fits the extent grown by `margines` metres on every side; by the resolution
/// rule, or at `dpi` when given.
std::optional<QImage> mapa_do_ramki(usluga_mapy& m, const kit::gis::extent& box, double szer_mm, double wys_mm,
                                    double skala, double margines, int dpi = 0);

/// The map picture of a parcel for letters ("rys_tmp2.png"): the parcel's extent grown by 10 m
/// on every side, fitted at the scale that shows it whole to a sheet of szer × wys metres, drawn
/// by the resolution rule and written as PNG. The file is deleted first; false, and no file,
/// without a shape or for an empty sheet.
bool make_rys_dodi(usluga_mapy& m, const kit::gis::shape* dzialka, double szer_m, double wys_m,
                   const std::filesystem::path& plik);

}  // namespace dira
