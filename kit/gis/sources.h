#pragma once
// Layers from files and services: vector files read into memory through OGR, rasters through GDAL,
// WMS (own GetMap requests), WMTS and WCS (GDAL's drivers), WFS (own GetFeature requests), XYZ/TMS
// tiles with a disk cache, and vector layers written through OGR.
//
// A service that fails gives a layer that draws nothing and tells why through last_error().

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/gis/layer.h"

class QPainter;

namespace kit::gis {

namespace fs = std::filesystem;

/// A layer drawn as a picture: rasters, map services and tiles.
class image_layer : public layer {
 public:
  /// The picture of `box` at `size` pixels. `box` is in `map_cs`; without a map system the layer's own
  /// coordinates are taken. Transparent where the layer has nothing; a null image when nothing at all.
  /// Safe to call from a worker thread (one call at a time per layer).
  virtual QImage render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) = 0;
  /// render()'s picture of the view over `target`. In a turned view the upright box around the target
  /// is rendered at the view's resolution and drawn turned. The painter's opacity is left as it is.
  bool paint_picture(QPainter& p, const QRect& target, const view_transform& vt,
                     const std::optional<coord_system>& map_cs) override;
  /// The last failure (opening, a request, a tile); "" when none.
  QString last_error() const;
  /// The last failure was that no server answered (kit::net::response::unreachable).
  bool last_unreachable() const;

 protected:
  void set_error(QString text, bool unreachable = false) const;
  mutable std::mutex m_mutex;  // one render at a time; GDAL handles are not shared between threads

 private:
  mutable std::mutex m_error_mutex;
  mutable QString m_error;
  mutable bool m_unreachable = false;
};

/// Draws an image layer into `target` (device pixels) for the map box, with the layer's opacity.
/// (The map's renderer draws picture layers itself, in drawing order; this is for drawing one alone.)
void paint_image_layer(QPainter& p, image_layer& l, const QRectF& target, const extent& box,
                       const std::optional<coord_system>& map_cs);

/// A raster read through GDAL: a file (GeoTIFF, JPEG or PNG with a world file, ASCII grid ...) or a
/// service dataset ("WMTS:<url>", "WCS:<url>"). Only the visible window is read, through the
/// overviews when zoomed out.
class raster_layer : public image_layer {
 public:
  ~raster_layer() override;
  /// Never null; a layer that could not be opened draws nothing and has last_error().
  static std::unique_ptr<raster_layer> open(const std::string& dataset, const coord_system* cs = nullptr,
                                            bool web = false);
  layer_kind kind() const override { return m_web ? layer_kind::web : layer_kind::raster; }
  bool valid() const { return m_ds != nullptr; }
  /// Raster size in pixels.
  QSize pixel_size() const { return m_size; }
  /// GDAL geotransform: x = g0 + col*g1 + row*g2, y = g3 + col*g4 + row*g5.
  const std::array<double, 6>& geotransform() const { return m_gt; }
  QImage render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) override;

 private:
  raster_layer() = default;
  QImage read_window(const extent& box, QSize size);  // box in the raster's own system
  void* m_ds = nullptr;
  bool m_web = false;
  QSize m_size;
  std::array<double, 6> m_gt{0, 1, 0, 0, 0, -1};
  double m_min = 0, m_max = 255;  // stretch of one-band non-byte rasters
};

/// Vector files by extension: shp dxf geojson json mif tab kml gml gpkg → vector_layer in memory with
/// their fields (DXF shapes get DXF_LAYER, DXF_COLOR (ACI), DXF_WEIGHT (1/100 mm), DXF_LABEL,
/// DXF_LABEL_HEIGHT, DXF_LABEL_ANGLE (degrees), DXF_LABEL_ANCHOR (the text's point: 1-3 and 10-12
/// its foot (baseline, bottom), 4-6 its middle, 7-9 its top, each left, centre, right), DXF_LINETYPE (the line type's
/// name) and DXF_PATTERN (its dash and gap lengths in drawing units, blank-separated));
/// tif tiff jpg jpeg png asc ecw mbtiles → raster_layer.
/// The layer's name is the file name without its folder, its path the full path. nullptr when the
/// file cannot be read (the reason in *error when given).
std::unique_ptr<layer> open_layer(const fs::path& file, const coord_system* cs = nullptr, QString* error = nullptr);

struct save_options {
  std::optional<coord_system> cs;  // written as the file's system; default: the layer's
  QString layer_name;              // name inside the file; default: the file name's stem
  std::optional<shape_type> empty_type;  // a SHP's type when the layer has no shapes
};
/// shp (with shx, dbf, prj and a cpg of "UTF-8" or "1250" after the layer's code_page), mif, kml, gml,
/// geojson. A SHP holds one geometry type: the first shape's; other shapes are left out (callers
/// split by type). The files are made in a private folder and moved into place, so a failure leaves
/// neither temporary files nor half-written output beside the target.
bool save_layer(const vector_layer& l, const fs::path& file, const save_options& options = {},
                QString* error = nullptr);

/// WMS GetMap layer. `url` is the service address with or without query; the LAYERS, STYLES, FORMAT and
/// VERSION given in it are kept; without LAYERS every named layer of the capabilities is drawn.
/// Requests go in `forced_epsg`, else in the map's system.
std::unique_ptr<image_layer> wms_layer(QString url, bool basemap = true, std::optional<int> forced_epsg = {});
/// WMTS through GDAL; the capabilities are read now (a failure gives last_error()).
std::unique_ptr<image_layer> wmts_layer(QString capabilities_url, QString layer_name = {});
/// WCS through GDAL.
std::unique_ptr<image_layer> wcs_layer(QString url);

/// One layer a WMS or WMTS service offers, as GDAL lists it (a subdataset of the capabilities).
struct service_layer_info {
  QString name;        ///< WMS: the layer's Name; WMTS: the layer's identifier
  QString title;       ///< GDAL's description of the entry
  QString matrix_set;  ///< WMTS: the tile matrix set of this entry ("" for WMS)
  QString dataset;     ///< the GDAL dataset name of the entry
};
/// The layers of a service of `kind` "WMS" or "WMTS" by its capabilities, read through GDAL (a
/// WMTS layer once per tile matrix set). The capabilities are fetched first so that an HTTP
/// error status, an exception report or an unreachable server give an error text; an
/// unreachable server's error has the code service_unreachable.
result<std::vector<service_layer_info>> service_layers(QString kind, QString capabilities_url);
inline constexpr int service_unreachable = 1;

struct wfs_options {
  bool paging = false;        // pages of page_size features (STARTINDEX and COUNT) until a short page
  int page_size = 500;
  bool bbox_ignored = false;  // every feature of the types at once, not only the view's
  bool text_fields = false;   // every field a text as the answer gives it (codes keep their leading zeros)
};

/// A WFS service: one vector sub-layer per feature type, named by the type, filled by GetFeature
/// requests (GML read through OGR). The features of a view are fetched when the map first draws it
/// (prepare_view) or by load(); with bbox_ignored all of them, once. Features already held (by
/// gml_id) stay as they are, so selections and shape pointers survive later loads. Coordinates come
/// in the map's system when it has one: asked for by srsName, and transformed here when the server
/// answers in another. A failure leaves what was loaded and tells why through last_error().
class wfs_service_layer : public layer {
 public:
  wfs_service_layer(QString service_url, QStringList type_names, wfs_options options);
  ~wfs_service_layer() override;
  layer_kind kind() const override { return layer_kind::web; }
  std::vector<layer*> sub_layers() override;
  extent bounds() override;
  void recalc_extent() override;
  void prepare_view(const extent& box, const std::optional<coord_system>& map_cs) override;
  /// Fetches the features of `box` (in `box_cs`; nullopt: the service's own system), or all of them
  /// with bbox_ignored. False when a request failed (last_error()).
  bool load(const extent& box, const std::optional<coord_system>& box_cs);
  const wfs_options& options() const { return m_options; }
  QStringList type_names() const { return m_types; }
  /// The GetFeature address of one page; no BBOX when `box` is null.
  QString request_url(const QString& type_name, const extent* box, const std::optional<coord_system>& cs,
                      int start_index) const;
  QString last_error() const;

 private:
  bool load_type(size_t i, const extent* box, const std::optional<coord_system>& cs);
  void set_error(QString text);

  QString m_version = "2.0.0";
  QString m_base;                                        // the service address without its query
  std::vector<std::pair<QString, QString>> m_extra;      // query items of the address kept as given
  QStringList m_types;
  wfs_options m_options;
  std::vector<std::unique_ptr<vector_layer>> m_subs;
  std::vector<std::unordered_set<std::string>> m_ids;   // gml_id (or geometry) of each sub-layer's features
  std::vector<std::pair<int, extent>> m_tried;           // boxes already asked for, by EPSG code
  bool m_all_tried = false;
  std::mutex m_load_mutex;
  mutable std::mutex m_error_mutex;
  QString m_error;
};

/// A WFS layer of one or more feature types (`type_name` may list several, comma-separated). The
/// address may carry TYPENAME(S), VERSION (2.0.0 when absent), and the switches PagingEnabled,
/// PageSize and BBoxIgnored, which add to `options`; other query items are kept in every request.
std::unique_ptr<wfs_service_layer> wfs_layer(QString service_url, QString type_name, wfs_options options = {});
/// The feature type names of a WFS service in the order its capabilities list them. The address
/// gets SERVICE=WFS&REQUEST=GetCapabilities when it names no request.
result<std::vector<QString>> wfs_feature_types(QString capabilities_url);

struct tiles_definition {
  QString name, caption;
  QStringList urls;  // url1..url4; a URL with {z} {x} {y} is a template, else z/x/y.<format> is appended
  QString format = "png";
  QString scheme = "xyz";  // "tms" or "xyz": both number rows from the top, as the OSM servers do
  fs::path cache_folder;
  bool file_cache = true, no_expiration = false;
  int end_level = 19;
  QString attribution;
  std::chrono::milliseconds timeout{15000};  // one tile's request
};

/// XYZ tiles in EPSG:3857, reprojected to the map's system; cached under
/// cache_folder/<name>/<z>/<x>/<y>.<format>.
class web_tiles_layer : public image_layer {
 public:
  explicit web_tiles_layer(tiles_definition def);
  layer_kind kind() const override { return layer_kind::web; }
  const tiles_definition& definition() const { return m_def; }
  /// Address of a tile: template or appended z/x/y, mirror (x + y) % n.
  QString tile_url(int z, int x, int y) const;
  fs::path cache_path(int z, int x, int y) const;
  /// The tile's picture: the cache when fresh, else the server (stored in the cache); null when neither.
  QImage tile(int z, int x, int y);
  /// The zoom level used for a box of EPSG:3857 metres drawn `width_px` wide.
  int level_for(double width_m, int width_px) const;
  QImage render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) override;

 private:
  tiles_definition m_def;
};

std::unique_ptr<image_layer> tiles_layer(const tiles_definition& def);
/// The definition text ("[any section]" with Storage, Type, Name, Caption, Url1..Url4, Format,
/// CacheFolder, FileCache, NoExpiration, EndLevel, Copyright; keys case-insensitive, CR LF or LF).
std::optional<tiles_definition> parse_tiles_definition(std::string_view ini_text);
/// A layer from a definition text; nullptr when its Storage is not WEBTILES.
std::unique_ptr<layer> layer_from_definition(std::string_view ini_text);

/// Warps a picture of `src_box` in EPSG src_epsg into `dst_box` in dst_epsg at `dst_size` (GDAL warper).
QImage warp_image(const QImage& src, const extent& src_box, int src_epsg, const extent& dst_box, QSize dst_size,
                  int dst_epsg);
/// The box in `to` covering `box` in `from` (edges sampled); empty when the transformation fails.
extent transform_box(const extent& box, const coord_system& from, const coord_system& to);

/// The AutoCAD colour index nearest to an RGB colour (1..255).
int aci_from_rgb(QRgb c);

}  // namespace kit::gis
