#pragma once
// Pictures placed on the map: a raster (a photo, a scanned sketch, a rendered report page)
// stored as an object of the layer "Grafika" with the code "GRAFIKA", whose polygon frames the
// picture on the map, and a document row (kind 2, Idd = the object) holding the picture itself.
// The map paints the picture inside the frame. Anything that has a picture to put on the map
// (the map's picture tool, a report) goes through wstaw_obraz.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/shape.h"

namespace dira {

/// The frame of a picture drawn as the rectangle `r` (map units, x east): the top edge and the
/// width are the rectangle's, the height follows the picture's physical aspect ratio (pixels
/// over dots per inch; a size that comes out 0 counts as 1). Five points, the ring closed:
/// upper left, upper right, lower right, lower left, upper left.
std::vector<kit::gis::point> ramka_obrazu(const kit::gis::extent& r, const QImage& img);

/// The picture's bytes in the format the file name's extension names (PNG, JPG, TIF, BMP ...);
/// PNG for a name whose extension names no format the program writes. Empty for a null image.
QByteArray obraz_w_formacie(const QImage& img, const QString& plik);

/// What wstaw_obraz stored.
struct wynik_obrazu {
  int64_t id_obj = 0;  ///< the picture object; 0 when nothing was stored
  int64_t id_dok = 0;  ///< its document row
  std::string grupa;   ///< the key of its undo group
};

/// Stores the picture `img` framed by `r` (see ramka_obrazu) in the project k.Database as one
/// operation with its undo group ("Wstawienie obrazu"): the object row (class "Grafika", code
/// "GRAFIKA", white outline 1, width 0, `Dira` = `dodi` on an atlas sheet) and the document row
/// named `plik` with the picture re-encoded as its extension says. Values are bound. Nothing is
/// stored for a null or empty picture, an empty rectangle or without a project; a failed write
/// leaves the project as it was. Undoing the group removes the object (its document row stays
/// behind, so a redo shows the picture again).
wynik_obrazu wstaw_obraz(const kontekst& k, const QImage& img, const QString& plik, const kit::gis::extent& r,
                         int dodi = 0);

}  // namespace dira
