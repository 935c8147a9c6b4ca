// Map services: WMS GetMap over kit::net, WMTS and WCS through GDAL, XYZ/TMS tiles with a disk cache.

#include <QDateTime>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

#include "kit/gis/gdal_glue.h"
#include "kit/gis/sources.h"
#include "kit/net/http.h"
#include "kit/utf8.h"

namespace kit::gis {

namespace {

// Builds image layers from web map services; a factory function returns a layer, which is later
// asked to render a box of the map at a pixel size. The WMS layer takes its settings from the
// service address once, then sends one GetMap request per render. The tile layer picks a zoom
// level, gets the tiles through a disk cache, pastes them into a mosaic and scales or warps that
// to the view. WMTS and WCS go to raster_layer under a prefixed data source name. The WMS and tile
// render methods hold m_mutex for their whole run and return a null image when there is nothing to
// draw.
constexpr double k_merc_half = 20037508.342789244;  // half the EPSG:3857 world width in metres

// ---------------------------------------------------------------- WMS

class wms_source : public image_layer {
 public:
  wms_source(QString url, std::optional<int> forced) : m_url(std::move(url)), m_forced(forced) {}
  layer_kind kind() const override { return layer_kind::web; }

  // Must run before render(): it splits the address into m_base, the known WMS settings and
  // m_extra. On failure m_layers stays empty, which is what makes render() return a null image
  // later.
  bool prepare() {
    QUrl u(m_url);
    if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https")) {
      set_error("Niepoprawny adres usługi: " + m_url);
      return false;
    }
    // The query is taken apart because render() writes its own. Parameters that render() sets
    // itself are dropped here, otherwise they would appear twice in the request; unknown ones,
    // such as a map file name, are kept with their original spelling.
    QUrlQuery q(u);
    for (auto& [k, v] : q.queryItems(QUrl::FullyDecoded)) {
      QString key = k.toUpper();
      if (key == "LAYERS") m_layers = v;
      else if (key == "STYLES") m_styles = v;
      else if (key == "FORMAT") m_format = v;
      else if (key == "VERSION") m_version = v;
      else if (key != "SERVICE" && key != "REQUEST" && key != "BBOX" && key != "WIDTH" && key != "HEIGHT" &&
               key != "SRS" && key != "CRS" && key != "TRANSPARENT")
        m_extra.addQueryItem(k, v);
    }
    u.setQuery(QString());
    m_base = u;
    // An address that names its layers costs no request here; GetCapabilities is asked only when
    // LAYERS is absent or empty.
    if (!m_layers.isEmpty()) return true;
    // Every named layer of the capabilities.
    QUrl cap = m_base;
    QUrlQuery cq = m_extra;
    cq.addQueryItem("SERVICE", "WMS");
    cq.addQueryItem("REQUEST", "GetCapabilities");
    cap.setQuery(cq);
    auto r = kit::net::get(cap.toString(QUrl::FullyEncoded).toStdString(), std::chrono::seconds(20), kit::net::k_max_dokument);
    if (!r.ok()) {
      set_error(QString::fromStdString(r.error));
      return false;
    }
    QXmlStreamReader x(QByteArray::fromStdString(r.body));
    QStringList names;
    // Layer elements nest, so a counter is kept instead of a flag. A Name met at depth 0, such as
    // the one of the service itself, is not taken.
    int depth_in_layer = 0;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == QLatin1String("Layer")) ++depth_in_layer;
      else if (x.isEndElement() && x.name() == QLatin1String("Layer")) --depth_in_layer;
      else if (x.isStartElement() && x.name() == QLatin1String("Name") && depth_in_layer > 0)
        names << x.readElementText().trimmed();
    }
    // A document that breaks off or is not XML is refused even if some names were read before the
    // break, so a partial layer list is not used.
    if (x.hasError() || names.isEmpty()) {
      set_error("Usługa WMS nie podała warstw");
      return false;
    }
    m_layers = names.join(',');
    return true;
  }

  // Asks the service in the forced system if there is one, else in the map's. With a forced system
  // that differs from the map's, the box is transformed for the request and the picture is warped
  // back to the original box and size. With no map system the box is taken to be in the forced
  // system already.
  QImage render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) override {
    std::lock_guard g(m_mutex);
    if (m_layers.isEmpty() || size.isEmpty() || box.empty()) return {};
    std::optional<coord_system> req_cs = m_forced ? coord_system::by_epsg(*m_forced) : map_cs;
    if (!req_cs) return {};
    extent req = map_cs && !(*map_cs == *req_cs) ? transform_box(box, *map_cs, *req_cs) : box;
    if (req.empty()) return {};
    QUrl u = m_base;
    QUrlQuery q = m_extra;
    q.addQueryItem("SERVICE", "WMS");
    q.addQueryItem("REQUEST", "GetMap");
    q.addQueryItem("VERSION", m_version);
    q.addQueryItem("LAYERS", m_layers);
    q.addQueryItem("STYLES", m_styles);
    // 1.3.0 takes the EPSG axis order: northing (latitude) first for geographic and Polish grids.
    bool swap = m_version == "1.3.0" && axis_swapped(req_cs->epsg());
    q.addQueryItem(m_version == "1.3.0" ? "CRS" : "SRS", QString("EPSG:%1").arg(req_cs->epsg()));
    // Fixed notation matters: the default format of QString::number would write 5800000.5 as
    // 5.8e+06 and lose the position.
    auto n = [](double v) { return QString::number(v, 'f', 6); };
    // For longitudes 14 to 24 and latitudes 49 to 55 in EPSG:4326, version 1.3.0 sends 49,14,55,24
    // and version 1.1.1 sends 14,49,24,55 (each with six decimals).
    q.addQueryItem("BBOX", swap ? QStringList{n(req.ymin), n(req.xmin), n(req.ymax), n(req.xmax)}.join(',')
                                : QStringList{n(req.xmin), n(req.ymin), n(req.xmax), n(req.ymax)}.join(','));
    q.addQueryItem("WIDTH", QString::number(size.width()));
    q.addQueryItem("HEIGHT", QString::number(size.height()));
    q.addQueryItem("FORMAT", m_format);
    q.addQueryItem("TRANSPARENT", "TRUE");
    u.setQuery(q);
    auto r = kit::net::get(u.toString(QUrl::FullyEncoded).toStdString(), std::chrono::seconds(30));
    if (!r.ok()) {
      set_error(QString::fromStdString(r.error));
      return {};
    }
    QImage img = QImage::fromData(QByteArray::fromStdString(r.body));
    // A WMS can report an error as an XML text in an otherwise successful answer. Such a body does
    // not decode as an image, so its first 300 bytes go into the message.
    if (img.isNull()) {
      set_error("Usługa WMS zwróciła błąd zamiast obrazu: " + QString::fromStdString(r.body.substr(0, 300)));
      return {};
    }
    // Clears what an earlier failed render left behind, so the error describes the latest attempt.
    set_error({});
    if (map_cs && !(*map_cs == *req_cs)) return warp_image(img, req, req_cs->epsg(), box, size, map_cs->epsg());
    return img;
  }

 private:
  // Asks the EPSG definition itself for the axis order; the authority-compliant strategy keeps
  // GDAL from presenting the axes in x/y order. An unknown code counts as not swapped.
  static bool axis_swapped(int epsg) {
    auto srs = detail::srs_of(epsg);
    if (!srs) return false;
    srs->SetAxisMappingStrategy(OAMS_AUTHORITY_COMPLIANT);
    return srs->EPSGTreatsAsLatLong() || srs->EPSGTreatsAsNorthingEasting();
  }

  // The initial values apply when the address leaves out FORMAT or VERSION; empty styles are still
  // sent, as an empty STYLES parameter.
  QString m_url, m_layers, m_styles, m_format = "image/png", m_version = "1.1.1";
  QUrl m_base;
  QUrlQuery m_extra;
  std::optional<int> m_forced;
};

// A service layer that only carries its failure.
class failed_source : public image_layer {
 public:
  explicit failed_source(QString why, layer_kind k) : m_kind(k) { set_error(std::move(why)); }
  layer_kind kind() const override { return m_kind; }
  QImage render(const extent&, QSize, const std::optional<coord_system>&) override { return {}; }

 private:
  layer_kind m_kind;
};

}  // namespace

// The result of prepare() is deliberately not returned: the caller gets a layer even when the
// service failed, with the reason in its error and render() giving null images. An unknown forced
// code leaves cs as it was.
std::unique_ptr<image_layer> wms_layer(QString url, bool basemap, std::optional<int> forced_epsg) {
  detail::gdal_init();
  auto l = std::make_unique<wms_source>(url, forced_epsg);
  l->prepare();
  l->basemap = basemap;
  l->path = url;
  if (forced_epsg)
    if (auto c = coord_system::by_epsg(*forced_epsg)) l->cs = *c;
  return l;
}

// The prefix selects GDAL's WMTS driver, and a layer name is appended as ",layer=NAME"; without
// one the choice is left to the driver. The path is set to the plain address, without the prefix.
std::unique_ptr<image_layer> wmts_layer(QString capabilities_url, QString layer_name) {
  std::string ds = "WMTS:" + capabilities_url.toStdString();
  if (!layer_name.isEmpty()) ds += ",layer=" + layer_name.toStdString();
  auto l = raster_layer::open(ds, nullptr, true);
  l->path = capabilities_url;
  l->basemap = true;
  return l;
}

std::unique_ptr<image_layer> wcs_layer(QString url) {
  auto l = raster_layer::open("WCS:" + url.toStdString(), nullptr, true);
  l->path = url;
  return l;
}

// ---------------------------------------------------------------- tiles

web_tiles_layer::web_tiles_layer(tiles_definition def) : m_def(std::move(def)) {
  name = m_def.name;
  caption = m_def.caption.isEmpty() ? m_def.name : m_def.caption;
  if (auto c = coord_system::by_epsg(3857)) cs = *c;
  m_extent = extent{-k_merc_half, -k_merc_half, k_merc_half, k_merc_half};
}

// The server is chosen from the tile's own position, so a tile is asked of the same server on each
// call while neighbours are spread out: with three addresses, x=5 and y=3 give 8 % 3 = 2, the
// third one. An address lacking any of the three placeholders is treated as a folder and gets
// z/x/y.format appended.
QString web_tiles_layer::tile_url(int z, int x, int y) const {
  if (m_def.urls.isEmpty()) return {};
  QString u = m_def.urls.at((x + y) % m_def.urls.size());
  if (u.contains("{z}") && u.contains("{x}") && u.contains("{y}")) {
    u.replace("{z}", QString::number(z)).replace("{x}", QString::number(x)).replace("{y}", QString::number(y));
    return u;
  }
  if (!u.endsWith('/')) u += '/';
  return u + QString("%1/%2/%3.%4").arg(z).arg(x).arg(y).arg(m_def.format);
}

// The layout is folder/name/z/x/y.format, so two definitions with the same name and cache folder
// share their tiles.
fs::path web_tiles_layer::cache_path(int z, int x, int y) const {
  return m_def.cache_folder / m_def.name.toStdString() / std::to_string(z) / std::to_string(x) /
         (std::to_string(y) + "." + m_def.format.toStdString());
}

// Level 0 shows the world in one tile of 256 pixels and each further level doubles that. The whole
// world, about 40075017 m, on 1024 pixels needs 39136 m per pixel; the ratio is 4, its logarithm
// 2, so level 2 with its 4 x 4 tiles. Rounding takes the nearest level, finer or coarser, and the
// caller scales the rest.
int web_tiles_layer::level_for(double width_m, int width_px) const {
  if (width_m <= 0 || width_px <= 0) return 0;
  double res = width_m / width_px;  // metres per pixel wanted
  int z = static_cast<int>(std::lround(std::log2(2 * k_merc_half / (256 * res))));
  return std::clamp(z, 0, std::max(0, m_def.end_level));
}

namespace {

// Seconds a fetched tile stays fresh: Cache-Control max-age, else Expires, else a week.
std::chrono::seconds freshness(const kit::net::response& r) {
  // Cache-Control wins over Expires, and a ban on caching wins over max-age. Zero seconds does not
  // prevent the file from being written; it makes the tile stale at once, so the next call asks
  // the server again.
  if (auto cc = r.header("Cache-Control")) {
    std::string v = ascii_lower(*cc);
    if (v.find("no-cache") != std::string::npos || v.find("no-store") != std::string::npos)
      return std::chrono::seconds(0);
    auto p = v.find("max-age=");
    if (p != std::string::npos) return std::chrono::seconds(std::atol(v.c_str() + p + 8));
  }
  if (auto ex = r.header("Expires")) {
    QDateTime t = QDateTime::fromString(QString::fromStdString(*ex), Qt::RFC2822Date);
    if (t.isValid()) return std::chrono::seconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(t)));
  }
  return std::chrono::hours(24 * 7);
}

}  // namespace

// Looks in the cache first, then asks the server, and falls back to an expired copy if that fails.
// It runs on several threads at once and must not lock m_mutex: render() holds it while waiting
// for the results, so that would deadlock.
QImage web_tiles_layer::tile(int z, int x, int y) {
  fs::path file = cache_path(z, x, y);
  std::error_code ec;
  bool cached = m_def.file_cache && fs::is_regular_file(file, ec);
  // A cached tile's modification time is set to the moment it expires.
  if (cached && (m_def.no_expiration || fs::last_write_time(file, ec) > fs::file_time_type::clock::now())) {
    QImage img(QString::fromStdString(file.string()));
    // A cached file that cannot be decoded is not returned; control falls through to a new
    // download.
    if (!img.isNull()) return img;
  }
  kit::net::request req;
  req.url = tile_url(z, x, y).toStdString();
  req.timeout = m_def.timeout;
  req.max_body = kit::net::k_max_dokument;  // one tile of 256 pixels is tens of kilobytes
  if (m_def.file_cache) {
    fs::create_directories(file.parent_path(), ec);
    req.save_to = file;
  }
  auto r = kit::net::send(req);
  if (!r.ok()) {
    set_error(QString::fromStdString(r.error), r.unreachable);
    if (cached) return QImage(QString::fromStdString(file.string()));  // stale beats nothing
    return {};
  }
  if (!m_def.file_cache) return QImage::fromData(QByteArray::fromStdString(r.body));
  // The expiry moment is stored as the file's modification time: max-age=3600 puts it an hour
  // ahead. That keeps freshness across program runs without a separate index.
  auto until = fs::file_time_type::clock::now() + freshness(r);
  fs::last_write_time(file, until, ec);
  QImage img(QString::fromStdString(file.string()));
  if (img.isNull()) fs::remove(file, ec);  // an error page saved as a tile would stay forever
  return img;
}

QImage web_tiles_layer::render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) {
  std::lock_guard g(m_mutex);
  if (size.isEmpty() || box.empty() || m_def.urls.isEmpty()) return {};
  bool same = !map_cs || map_cs->epsg() == 3857;
  // Tiles exist in EPSG:3857 only, so a view in another system is first expressed there. The
  // clipping that follows keeps the part inside the square world; a view wholly outside it gives
  // no image.
  extent merc = same ? box : transform_box(box, *map_cs, cs);
  if (merc.empty()) return {};
  merc = extent{std::max(merc.xmin, -k_merc_half), std::max(merc.ymin, -k_merc_half),
                std::min(merc.xmax, k_merc_half), std::min(merc.ymax, k_merc_half)};
  if (merc.empty()) return {};
  int z = level_for(merc.width(), size.width());
  int n = 1 << z;
  double span = 2 * k_merc_half / n;
  // Columns count from the west edge and rows from the north edge, which is why ymax gives the
  // first row. At level 1 the span is 20037508 m, so x=0 falls in column 1; the east edge would
  // give column 2 and is clamped to 1.
  auto col = [&](double mx) { return std::clamp(static_cast<int>(std::floor((mx + k_merc_half) / span)), 0, n - 1); };
  auto row = [&](double my) { return std::clamp(static_cast<int>(std::floor((k_merc_half - my) / span)), 0, n - 1); };
  int x0 = col(merc.xmin), x1 = col(merc.xmax), y0 = row(merc.ymax), y1 = row(merc.ymin);
  // A runaway request (a huge view at a deep level) is cut down to a sane number of tiles.
  while ((x1 - x0 + 1) * (y1 - y0 + 1) > 400 && z > 0) {
    // One level up halves the columns and rows, so 40 x 20 = 800 tiles become about 20 x 10. The
    // span and the four indices depend on z and have to be recomputed together.
    --z, n = 1 << z, span = 2 * k_merc_half / n;
    x0 = col(merc.xmin), x1 = col(merc.xmax), y0 = row(merc.ymax), y1 = row(merc.ymin);
  }
  QImage mosaic((x1 - x0 + 1) * 256, (y1 - y0 + 1) * 256, QImage::Format_ARGB32);
  mosaic.fill(Qt::transparent);
  std::vector<std::pair<int, int>> wanted;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) wanted.emplace_back(x, y);
  std::vector<std::future<QImage>> jobs;
  QPainter p(&mosaic);
  bool any = false;
  // A few requests at a time.
  for (size_t i = 0; i < wanted.size(); i += 6) {
    jobs.clear();
    for (size_t k = i; k < std::min(wanted.size(), i + 6); ++k)
      jobs.push_back(std::async(std::launch::async, [this, z, t = wanted[k]] { return tile(z, t.first, t.second); }));
    // Waiting for the whole group before starting the next keeps at most six requests running. The
    // painter is used on this thread alone; the workers just return images. A missing tile leaves
    // its square transparent.
    for (size_t k = 0; k < jobs.size(); ++k) {
      QImage t = jobs[k].get();
      if (t.isNull()) continue;
      auto [x, y] = wanted[i + k];
      p.drawImage(QRect((x - x0) * 256, (y - y0) * 256, 256, 256), t);
      any = true;
    }
  }
  p.end();
  if (!any) return {};
  // The mosaic covers whole tiles, so its box is usually larger than the view. The row below y1
  // gives the south edge: at level 1 a lone tile x=1, y=0 spans 0 to k_merc_half both ways.
  extent mosaic_box{-k_merc_half + x0 * span, k_merc_half - (y1 + 1) * span, -k_merc_half + (x1 + 1) * span,
                    k_merc_half - y0 * span};
  if (same) {
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter q(&out);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    // Pixels per metre of the view, applied to the offset between the two boxes. The target may
    // start at negative coordinates; the painter cuts off what lies outside the picture.
    double sx = size.width() / box.width(), sy = size.height() / box.height();
    QRectF target((mosaic_box.xmin - box.xmin) * sx, (box.ymax - mosaic_box.ymax) * sy, mosaic_box.width() * sx,
                  mosaic_box.height() * sy);
    q.drawImage(target, mosaic);
    return out;
  }
  return warp_image(mosaic, mosaic_box, 3857, box, size, map_cs->epsg());
}

std::unique_ptr<image_layer> tiles_layer(const tiles_definition& def) {
  detail::gdal_init();
  auto l = std::make_unique<web_tiles_layer>(def);
  l->basemap = true;
  return l;
}

// Reads key=value lines, with keys in either letter case; section headers, lines starting with a
// semicolon and unknown keys are skipped. The result is empty unless the storage key says
// WEBTILES.
std::optional<tiles_definition> parse_tiles_definition(std::string_view text) {
  tiles_definition d;
  std::string storage;
  QString urls[4];
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    QString line = QString::fromUtf8(text.data() + pos, static_cast<qsizetype>(end - pos)).trimmed();
    pos = end + 1;
    if (line.isEmpty() || line.startsWith('[') || line.startsWith(';')) continue;
    // The split is at the first equals sign, so a value may contain more of them: url1=a?b=c gives
    // a?b=c. A line without one, or with nothing before it, is ignored.
    qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    QString key = line.left(eq).trimmed().toLower(), v = line.mid(eq + 1).trimmed();
    auto yes = [&] { return v.compare("true", Qt::CaseInsensitive) == 0 || v == "1"; };
    if (key == "storage") storage = v.toUpper().toStdString();
    else if (key == "type") d.scheme = v.toLower();
    else if (key == "name") d.name = v;
    else if (key == "caption") d.caption = v;
    else if (key.size() == 4 && key.startsWith("url") && key[3] >= '1' && key[3] <= '4') urls[key[3].digitValue() - 1] = v;
    else if (key == "format") d.format = v;
    else if (key == "cachefolder") d.cache_folder = fs::path(v.toStdString());
    else if (key == "filecache") d.file_cache = yes();
    else if (key == "noexpiration") d.no_expiration = yes();
    else if (key == "endlevel") d.end_level = v.toInt();
    else if (key == "copyright") d.attribution = v;
  }
  if (storage != "WEBTILES") return std::nullopt;
  // Addresses are collected by their number, not by their order in the text, and gaps are closed:
  // url3 and url1 alone give a list of two, with url1 first.
  for (auto& u : urls)
    if (!u.isEmpty()) d.urls << u;
  return d;
}

// The path of such a layer holds the whole definition text, not an address or file name. Text that
// is no tile definition gives a null pointer.
std::unique_ptr<layer> layer_from_definition(std::string_view ini_text) {
  auto d = parse_tiles_definition(ini_text);
  if (!d) return nullptr;
  auto l = tiles_layer(*d);
  l->path = QString::fromUtf8(ini_text.data(), static_cast<qsizetype>(ini_text.size()));
  return l;
}

}  // namespace kit::gis
