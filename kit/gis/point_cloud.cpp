// LAS point clouds: the public header read field by field (little-endian), the point records in
// blocks, drawn into a picture of the view.

#include "kit/gis/point_cloud.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace kit::gis {

namespace {

template <class T>
T le(const unsigned char* p) {
  // The bytes are copied without swapping, which is right only on a little-endian machine; others
  // are stopped at compile time.
  static_assert(std::endian::native == std::endian::little);
  T v;
  // Header fields and records are not aligned for their types, as with the 16-bit value at offset
  // 105, so they are copied rather than read through a cast pointer.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The shortest record of each point format: a longer one carries extra bytes, which are skipped.
constexpr std::array<int, 11> k_min_record{20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

std::unexpected<error> failed(std::string why) { return std::unexpected(error{std::move(why)}); }

}  // namespace

// In LAS, 0 means never classified and 1 unassigned, so only a higher class shows that someone
// sorted the points. open() picks the colouring from this.
bool cloud_points::classified() const {
  return std::any_of(cls.begin(), cls.end(), [](uint8_t c) { return c > 1; });
}

// Checks the header against the real file size before reserving memory, then reads the records
// block by block. Any failure returns an error and no partial cloud.
result<cloud_points> read_las(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return failed("nie mogę czytać pliku");
  std::array<unsigned char, 375> h{};
  in.read(reinterpret_cast<char*>(h.data()), h.size());
  const auto got = static_cast<size_t>(in.gcount());
  // 227 bytes is the header of the older 1.x versions, and 375 that of 1.4. A short file may give
  // fewer than were asked for, so the count read decides which fields can be used.
  if (got < 227 || std::memcmp(h.data(), "LASF", 4) != 0) return failed("to nie jest plik LAS");
  cloud_points c;
  c.version_major = h[24];
  c.version_minor = h[25];
  const auto header_size = le<uint16_t>(&h[94]);
  const auto offset = le<uint32_t>(&h[96]);
  const int format_byte = h[104];
  const auto record = le<uint16_t>(&h[105]);
  // LAZ marks its compressed records by the high bits of the format.
  if (format_byte & 0xC0)
    return failed("plik jest skompresowany (LAZ) - program czyta chmury punktów tylko z plików LAS bez kompresji");
  c.format = format_byte;
  if (c.format >= static_cast<int>(k_min_record.size()))
    return failed("nieznany format punktów " + std::to_string(c.format));
  // This also guarantees a record of at least 20 bytes, so the division by record further down
  // never divides by zero.
  if (record < k_min_record[static_cast<size_t>(c.format)])
    return failed("rekord punktu krótszy niż wymaga jego format");
  c.declared = le<uint32_t>(&h[107]);
  // From 1.4 the count is 64-bit; the old field is 0 for clouds it cannot hold.
  if (c.version_major == 1 && c.version_minor >= 4 && header_size >= 375 && got >= 375) {
    const auto wide = le<uint64_t>(&h[247]);
    // Formats 6 and up rely on the 64-bit count even when it is 0; older formats keep the 32-bit
    // count unless the wide one is filled in.
    if (wide != 0 || c.format >= 6) c.declared = wide;
  }
  const double sx = le<double>(&h[131]), sy = le<double>(&h[139]), sz = le<double>(&h[147]);
  const double ox = le<double>(&h[155]), oy = le<double>(&h[163]), oz = le<double>(&h[171]);
  // An infinity or NaN in any of the six values makes the sum non-finite, so one test covers them
  // all. A zero scale would collapse an axis onto its offset.
  if (!(sx != 0 && sy != 0 && sz != 0) || !std::isfinite(sx + sy + sz + ox + oy + oz))
    return failed("nagłówek pliku ma niepoprawną skalę lub przesunięcie współrzędnych");

  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  if (ec) return failed("nie mogę czytać pliku");
  // offset is compared with bytes before the subtraction, which would wrap in unsigned arithmetic.
  // Dividing avoids overflow of declared * record: 3400 bytes of 34-byte records hold 100 points.
  if (offset < header_size || offset > bytes || (bytes - offset) / record < c.declared)
    return failed("plik jest krótszy niż zapowiada jego nagłówek (" + std::to_string(c.declared) + " punktów)");

  const size_t n = static_cast<size_t>(c.declared);
  c.x.reserve(n);
  c.y.reserve(n);
  c.z.reserve(n);
  c.cls.reserve(n);
  // The header read fails on a file shorter than 375 bytes and leaves the stream in a failed
  // state, in which the seek and later reads would do nothing.
  in.clear();
  in.seekg(offset);
  const size_t cls_at = c.format >= 6 ? 16 : 15;
  // For the older formats a byte of 0x42 gives class 2 once masked with 0x1F.
  const uint8_t cls_mask = c.format >= 6 ? 0xFF : 0x1F;  // the high bits of the old byte are flags
  constexpr size_t k_block = 4096;
  std::vector<unsigned char> buf(static_cast<size_t>(record) * k_block);
  c.zmin = std::numeric_limits<float>::max();
  c.zmax = std::numeric_limits<float>::lowest();
  for (size_t done = 0; done < n;) {
    const size_t take = std::min(k_block, n - done);
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(take * record));
    if (static_cast<size_t>(in.gcount()) != take * record) return failed("błąd odczytu punktów");
    for (size_t i = 0; i < take; ++i) {
      const unsigned char* r = buf.data() + i * record;
      // Stored integers become coordinates by scale and offset: 123456 * 0.01 + 500000 =
      // 501234.56. x and y stay double, since a float would lose centimetres at such sizes.
      c.x.push_back(le<int32_t>(r) * sx + ox);
      c.y.push_back(le<int32_t>(r + 4) * sy + oy);
      const auto z = static_cast<float>(le<int32_t>(r + 8) * sz + oz);
      c.z.push_back(z);
      c.zmin = std::min(c.zmin, z);
      c.zmax = std::max(c.zmax, z);
      c.cls.push_back(r[cls_at] & cls_mask);
    }
    done += take;
  }
  // Without points the extremes would still hold their starting values, with zmin above zmax.
  if (n == 0) c.zmin = c.zmax = 0;
  return c;
}

QRgb class_colour(uint8_t cls) {
  switch (cls) {
    case 2: return qRgb(170, 110, 40);   // ground
    case 3: return qRgb(150, 220, 110);  // low vegetation
    case 4: return qRgb(60, 170, 60);    // medium vegetation
    case 5: return qRgb(0, 100, 0);      // high vegetation
    case 6: return qRgb(220, 30, 30);    // building
    case 7: return qRgb(255, 0, 255);    // low point (noise)
    case 9: return qRgb(30, 90, 230);    // water
    case 10: return qRgb(120, 120, 120); // rail
    case 11: return qRgb(60, 60, 60);    // road surface
    case 13: case 14: case 15: return qRgb(250, 200, 0);  // wires and towers
    case 17: return qRgb(150, 80, 160);  // bridge deck
    case 18: return qRgb(255, 120, 255); // high noise
    default: return qRgb(160, 160, 160); // never classified, unassigned, others
  }
}

QRgb height_colour(float z, float zmin, float zmax) {
  // A flat cloud has no range to divide by, so its points take the middle of the scale, which is
  // green.
  const double t = zmax > zmin ? std::clamp((z - zmin) / static_cast<double>(zmax - zmin), 0.0, 1.0) : 0.5;
  // blue → cyan → green → yellow → red
  static constexpr std::array<std::array<int, 3>, 5> stops{{{0, 0, 255}, {0, 200, 255}, {0, 200, 0}, {255, 230, 0}, {230, 0, 0}}};
  const double s = t * 4;
  // The top height gives s = 4, past the last interval; clamping to 3 makes f = 1 and yields the
  // final stop. For t = 0.3, s = 1.2 lies a fifth of the way from cyan to green: (0, 200, 204).
  const auto i = std::min<size_t>(3, static_cast<size_t>(s));
  const double f = s - static_cast<double>(i);
  auto mix = [&](size_t k) { return static_cast<int>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f)); };
  return qRgb(mix(0), mix(1), mix(2));
}

result<std::unique_ptr<point_cloud_layer>> point_cloud_layer::open(const std::filesystem::path& file) {
  auto pts = read_las(file);
  if (!pts) return std::unexpected(pts.error());
  std::unique_ptr<point_cloud_layer> l(new point_cloud_layer);
  l->m_points = std::move(*pts);
  l->name = QString::fromStdString(file.filename().string());
  l->path = QString::fromStdString(file.string());
  // A cloud without classes would be all grey by class, so it starts coloured by height.
  l->colours = l->m_points.classified() ? cloud_colours::by_class : cloud_colours::by_height;
  extent e;
  for (size_t i = 0; i < l->m_points.size(); ++i) e = e.united(point{l->m_points.x[i], l->m_points.y[i]});
  l->m_extent = e;
  return l;
}

QImage point_cloud_layer::render(const extent& box, QSize size, const std::optional<coord_system>& /*map_cs*/) {
  // The cloud's coordinates are taken as the map's: LAS files of a survey are in the work's system.
  std::lock_guard g(m_mutex);
  // A null image tells the caller there is nothing to draw. The test also keeps the divisions by
  // the box's width and height below from meeting an empty box.
  if (size.isEmpty() || box.empty() || !m_extent.meets(box)) return {};
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  const double kx = size.width() / box.width(), ky = size.height() / box.height();
  const int d = std::max(1, point_size);
  const int w = size.width(), h = size.height();
  const auto& p = m_points;
  for (size_t i = 0; i < p.size(); ++i) {
    // Image rows grow downwards while map y grows upwards, so rows are measured from ymax.
    const double px = (p.x[i] - box.xmin) * kx, py = (box.ymax - p.y[i]) * ky;
    // The margin of d keeps points whose square only partly reaches into the picture. Written as a
    // negation it also drops NaN, and it bounds the values before they are cast to int.
    if (!(px >= -d && py >= -d && px < w + d && py < h + d)) continue;
    const QRgb c = colours == cloud_colours::by_class ? class_colour(p.cls[i]) : height_colour(p.z[i], p.zmin, p.zmax);
    // The square centred on the point.
    const int x0 = static_cast<int>(std::floor(px - d / 2.0 + 0.5)), y0 = static_cast<int>(std::floor(py - d / 2.0 + 0.5));
    for (int yy = std::max(0, y0); yy < std::min(h, y0 + d); ++yy) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
      // Pixels outside the image are clipped by the loop bounds. Later points overwrite earlier
      // ones, so file order decides what is on top, not height. The colours are opaque, so they
      // need no premultiplying.
      for (int xx = std::max(0, x0); xx < std::min(w, x0 + d); ++xx) line[xx] = c;
    }
  }
  return img;
}

}  // namespace kit::gis
