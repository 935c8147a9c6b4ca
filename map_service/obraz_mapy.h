#pragma once
// Pictures of the map: an extent of a map drawn into a PNG of a given pixel size and
// resolution, georeferenced by a world file beside it; and the hiding of the diagonal-cross
// markers and of the selection that printed pictures are made without.

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/gis/map.h"

namespace dira {

class usluga_mapy;

/// The extent a picture of roz_x × roz_y pixels shows: a square picture gets the extent made
/// square about its centre (the shorter side grown to the longer one); otherwise it stays.
kit::gis::extent zasieg_obrazu(const kit::gis::extent& ex, int roz_x, int roz_y);

/// The world file that belongs beside a picture: ".png" → ".pgw", ".tif" → ".tfw", ".jpg" → ".jgw".
std::filesystem::path plik_swiata(const std::filesystem::path& obraz);

/// The map over extent `ex` as an RGB PNG of roz_x × roz_y pixels drawn at `dpi`, the dpi
/// written into the file, and its world file beside it. An extent narrower than 0.001 does
/// nothing (an existing file stays); otherwise an existing file is deleted first. False when
/// nothing was written (the degenerate extent, a size that is not positive, a file that
/// cannot be written).
bool exporttoimage(const kit::gis::map& m, const std::filesystem::path& f, const kit::gis::extent& ex, int roz_x,
                   int roz_y, int dpi);

/// The marker sizes the hiding changed: one entry per layer whose point marker is the diagonal
/// cross, in layer order.
struct pamiec_markerow {
  struct wpis {
    QString warstwa;
    std::vector<std::string> rozmiary;  ///< the marker size of each style section
  };
  std::vector<wpis> wpisy;
  /// "name|size|" per entry (the size of the first section).
  std::string tekst() const;
};
/// Clears the selection of every vector layer and sets the marker size of the layers drawn
/// with diagonal crosses to 0.
pamiec_markerow ukryj_markery(usluga_mapy& m);
pamiec_markerow ukryj_markery(kit::gis::map& m);
/// Gives the layers their marker sizes back (selections are not restored).
void przywroc_markery(usluga_mapy& m, const pamiec_markerow& p);
void przywroc_markery(kit::gis::map& m, const pamiec_markerow& p);

}  // namespace dira
