#include "kit/gis/export.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include <gdal_priv.h>

#include "kit/gis/gdal_glue.h"

namespace kit::gis {

namespace fs = std::filesystem;

void render_scene(const map& m, QPainter& p, const QRect& target, const view_transform& vt) {
  m.render(p, target, vt);
}

view_transform export_view(image_request r) {
  extent b = r.box;
  if (r.width_px == r.height_px && b.width() > 0 && b.height() > 0) {
    double w = b.width(), h = b.height();
    if (h / w < 1) {
      b.ymin -= (w - h) / 2;
      b.ymax += (w - h) / 2;
    } else {
      b.xmin -= (h - w) / 2;
      b.xmax += (h - w) / 2;
    }
  }
  if (r.width_px <= 0 && r.height_px > 0 && b.height() > 0)
    r.width_px = std::max(1, static_cast<int>(std::lround(r.height_px * b.width() / b.height())));
  if (r.height_px <= 0 && r.width_px > 0 && b.width() > 0)
    r.height_px = std::max(1, static_cast<int>(std::lround(r.width_px * b.height() / b.width())));
  view_transform vt;
  double w = std::max(b.width(), 1e-12), h = std::max(b.height(), 1e-12);
  vt.zoom = std::min(r.width_px / w, r.height_px / h);
  vt.centre = b.centre();
  vt.device_centre = QPointF(r.width_px / 2.0, r.height_px / 2.0);
  vt.dpi = r.dpi > 0 ? r.dpi : 96;
  vt.px_dpi = 96;
  return vt;
}

namespace {

bool usable(const image_request& r) { return !r.box.empty() && std::abs(r.box.xmax - r.box.xmin) >= 0.001; }

// Width and height after deriving a missing one from the aspect.
QSize size_of(image_request r) {
  if (r.width_px <= 0 && r.height_px > 0 && r.box.height() > 0)
    r.width_px = std::max(1, static_cast<int>(std::lround(r.height_px * r.box.width() / r.box.height())));
  if (r.height_px <= 0 && r.width_px > 0 && r.box.width() > 0)
    r.height_px = std::max(1, static_cast<int>(std::lround(r.width_px * r.box.height() / r.box.width())));
  return QSize(r.width_px, r.height_px);
}

}  // namespace

std::optional<QImage> render_image(const map& m, image_request r) {
  if (!usable(r)) return std::nullopt;
  QSize size = size_of(r);
  if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
  r.width_px = size.width();
  r.height_px = size.height();
  view_transform vt = export_view(r);
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return std::nullopt;
  img.setDotsPerMeterX(static_cast<int>(std::lround(vt.dpi / 0.0254)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(vt.dpi / 0.0254)));
  img.fill(m.background);
  const int tile = size.width() == 800 ? 800 : 2048;
  QPainter p(&img);
  for (int y = 0; y < size.height(); y += tile)
    for (int x = 0; x < size.width(); x += tile)
      render_scene(m, p, QRect(x, y, std::min(tile, size.width() - x), std::min(tile, size.height() - y)), vt);
  p.end();
  return img;
}

double sheet_fit_scale(const extent& box, double width_mm, double height_mm) {
  if (width_mm <= 0 || height_mm <= 0) return 0;
  return std::max(box.width() / (width_mm / 1000), box.height() / (height_mm / 1000));
}

extent sheet_extent(const sheet_request& r) {
  if (r.box.empty() || r.width_mm <= 0 || r.height_mm <= 0) return {};
  const double s = r.scale > 0 ? r.scale : sheet_fit_scale(r.box, r.width_mm, r.height_mm);
  const double w = r.width_mm / 1000 * s / 2, h = r.height_mm / 1000 * s / 2;
  const point c = r.box.centre();
  return extent{c.x - w, c.y - h, c.x + w, c.y + h};
}

std::optional<QImage> render_sheet(const map& m, const sheet_request& r) {
  const extent box = sheet_extent(r);
  if (box.empty() || r.dpi <= 0) return std::nullopt;
  const int w = static_cast<int>(std::lrint(r.width_mm / 25.4 * r.dpi));
  const int h = static_cast<int>(std::lrint(r.height_mm / 25.4 * r.dpi));
  if (w <= 0 || h <= 0) return std::nullopt;
  return render_image(m, {box, w, h, r.dpi});
}

bool export_png(const map& m, const fs::path& file, image_request r) {
  if (!usable(r)) return false;
  std::error_code ec;
  fs::remove(file, ec);
  auto img = render_image(m, r);
  if (!img) return false;
  // Quality 0 is zlib's strongest compression.
  return img->convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(file.string()), "PNG", 0);
}

bool export_geotiff(const map& m, const fs::path& file, image_request r, geotiff_options o) {
  if (!usable(r)) return false;
  detail::gdal_init();
  std::error_code ec;
  fs::remove(file, ec);
  QSize size = size_of(r);
  r.width_px = size.width();
  r.height_px = size.height();
  auto img = render_image(m, r);
  if (!img) return false;
  QImage argb = img->convertToFormat(QImage::Format_ARGB32);
  view_transform vt = export_view(r);
  const int w = argb.width(), h = argb.height();
  const int bands = o.rgb ? 3 : 4;
  detail::gdal_quiet quiet;
  auto* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  std::unique_ptr<GDALDataset> ds(mem->Create("", w, h, bands, GDT_Byte, nullptr));
  if (!ds) return false;
  int band_map[4] = {1, 2, 3, 4};
  std::vector<uint8_t> planes(static_cast<size_t>(w) * h * bands);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x, n = static_cast<size_t>(w) * h;
      planes[i] = static_cast<uint8_t>(qRed(line[x]));
      planes[n + i] = static_cast<uint8_t>(qGreen(line[x]));
      planes[2 * n + i] = static_cast<uint8_t>(qBlue(line[x]));
      if (bands == 4) planes[3 * n + i] = static_cast<uint8_t>(qAlpha(line[x]));
    }
  }
  if (ds->RasterIO(GF_Write, 0, 0, w, h, planes.data(), w, h, GDT_Byte, bands, band_map, 0, 0, 0, nullptr) != CE_None)
    return false;
  if (bands == 4) ds->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
  point tl = vt.to_map(QPointF(0, 0));
  double gt[6] = {tl.x, 1 / vt.zoom, 0, tl.y, 0, -1 / vt.zoom};
  ds->SetGeoTransform(gt);
  if (m.cs())
    if (auto srs = detail::srs_of(m.cs()->epsg())) ds->SetSpatialRef(srs.get());
  auto* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (!gtiff) return false;
  std::string quality = "JPEG_QUALITY=" + std::to_string(o.jpeg_quality);
  std::vector<const char*> opts{o.lzw ? "COMPRESS=LZW" : "COMPRESS=JPEG", "PHOTOMETRIC=RGB"};
  if (!o.lzw) opts.push_back(quality.c_str());
  if (bands == 4) opts.push_back("ALPHA=YES");
  opts.push_back(nullptr);
  std::unique_ptr<GDALDataset> out(gtiff->CreateCopy(file.string().c_str(), ds.get(), FALSE,
                                                     const_cast<char**>(opts.data()), nullptr, nullptr));
  if (!out) {
    fs::remove(file, ec);
    return false;
  }
  out.reset();
  return fs::is_regular_file(file, ec);
}

}  // namespace kit::gis
