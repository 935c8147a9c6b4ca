#pragma once
// The map as a georeferenced TIFF: what the map shows over an extent, drawn as it would be
// printed at 1:500 with the chosen dots per inch, in the map's coordinate system, LZW
// compressed. Selections and the diagonal-cross markers of point layers are left out of the
// picture and are back on the map afterwards.

#include <filesystem>
#include <string>

#include "kit/gis/export.h"

namespace dira {

class usluga_mapy;

/// The raster's size: whole inches of paper at 1:500 (12.7 m of ground) times the dpi, each
/// way; an extent narrower than half an inch still gets one inch, one without width or height
/// none.
struct rozmiar_rastra {
  int szerokosc = 0, wysokosc = 0;
};
rozmiar_rastra rozmiar_tiff(const kit::gis::extent& zakres, int dpi);

enum class blad_tiff {
  brak,
  pusty_zakres,  ///< the extent has no width or height
  zapis,         ///< the file could not be written (plik)
  przerwany,     ///< stopped by the caller; no file is left
};

struct wynik_tiff {
  blad_tiff blad = blad_tiff::brak;
  std::filesystem::path plik;
  int szerokosc = 0, wysokosc = 0;  ///< of the written raster
  bool ok() const { return blad == blad_tiff::brak; }
};

/// Draws the map over `zakres` into the file. The smaller of the two sizes is kept and the
/// other follows from the extent (equal sizes keep the height), so the raster covers the extent
/// exactly. The caller holds the map still (no render of a viewer runs meanwhile). `postep` is
/// told the pixels done after each block; its false stops the export.
wynik_tiff eksportuj_tiff(usluga_mapy& mapa, const std::filesystem::path& plik, const kit::gis::extent& zakres,
                          int dpi, const kit::gis::raster_progress& postep = {});

}  // namespace dira
