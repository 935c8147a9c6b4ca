#pragma once
// A map extent rendered to a picture: in memory, as PNG, or as a georeferenced GeoTIFF.
// Also the scene painter shared with the viewer.

#include <QImage>
#include <QRect>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "kit/gis/map.h"

class QPainter;

namespace kit::gis {

struct image_request {
  extent box;
  int width_px = 0, height_px = 0;
  int dpi = 96;
};

struct geotiff_options {
  bool rgb = true;        // three bands (else four, with alpha)
  bool lzw = true;        // LZW; false: JPEG at jpeg_quality
  int jpeg_quality = 90;
};

/// Draws the scene: the map's renderer, which draws picture and vector layers together in drawing
/// order (map::render). Safe on a worker thread under the same terms.
void render_scene(const map& m, QPainter& p, const QRect& target, const view_transform& vt,
                  render_part part = render_part::all);

/// The picture of an extent, drawn in tiles of 2048 px (800 px when the width is 800) and its
/// labels then over the whole picture: a label is whole on it or not there.
/// nullopt when the extent is narrower than 0.001 or the size is not positive. When width and
/// height are equal the extent is first made square about its centre.
std::optional<QImage> render_image(const map& m, image_request r);
/// The view transform render_image uses for the request (after the square rule).
view_transform export_view(image_request r);

/// A sheet of paper showing an extent: the extent is fitted about its centre to width_mm ×
/// height_mm at the scale denominator `scale` (0: the scale at which the whole extent just fits),
/// and drawn at `dpi` into round(mm / 25.4 · dpi) pixels each way. The picture carries its dpi.
struct sheet_request {
  extent box;
  double width_mm = 0, height_mm = 0;
  double scale = 0;
  int dpi = 300;
};
/// The extent a sheet shows (after fitting); empty when the sheet or the extent is empty.
extent sheet_extent(const sheet_request& r);
/// The scale denominator at which the extent just fits the sheet.
double sheet_fit_scale(const extent& box, double width_mm, double height_mm);
std::optional<QImage> render_sheet(const map& m, const sheet_request& r);

/// RGB PNG at zlib level 9. False (the file untouched) for an extent narrower than 0.001; else an
/// existing file is deleted first.
bool export_png(const map& m, const std::filesystem::path& file, image_request r);
/// Told after each block of a GeoTIFF with the pixels done and all of them; false stops the export.
using raster_progress = std::function<bool(int64_t done, int64_t total)>;

/// GeoTIFF with the georeference and the map's coordinate system. One of width_px/height_px may be 0:
/// it is derived from the extent's aspect. The picture is drawn and written block by block, so a
/// raster of any size needs the memory of one block; a failed or stopped export leaves no file.
bool export_geotiff(const map& m, const std::filesystem::path& file, image_request r, geotiff_options o = {},
                    const raster_progress& progress = {});

}  // namespace kit::gis
