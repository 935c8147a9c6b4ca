#include "kit/gis/export.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include <gdal_priv.h>

#include "kit/gis/gdal_glue.h"

namespace kit::gis {

namespace fs = std::filesystem;

void render_scene(const map& m, QPainter& p, const QRect& target, const view_transform& vt, render_part part) {
  m.render(p, target, vt, part);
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
  vt.frame = QRectF(0, 0, r.width_px, r.height_px);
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
  const bool pieces = size.width() > tile || size.height() > tile;
  for (int y = 0; y < size.height(); y += tile)
    for (int x = 0; x < size.width(); x += tile)
      render_scene(m, p, QRect(x, y, std::min(tile, size.width() - x), std::min(tile, size.height() - y)), vt,
                   pieces ? render_part::without_labels : render_part::all);
  if (pieces) render_scene(m, p, QRect(QPoint(0, 0), size), vt, render_part::labels);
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

bool export_geotiff(const map& m, const fs::path& file, image_request r, geotiff_options o,
                    const raster_progress& progress) {
  if (!usable(r)) return false;
  detail::gdal_init();
  std::error_code ec;
  fs::remove(file, ec);
  const QSize size = size_of(r);
  if (size.width() <= 0 || size.height() <= 0) return false;
  r.width_px = size.width();
  r.height_px = size.height();
  const view_transform vt = export_view(r);
  const int w = size.width(), h = size.height();
  const int bands = o.rgb ? 3 : 4;
  detail::gdal_quiet quiet;
  auto* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (!gtiff) return false;
  // Tiled, so that each drawn block goes to the file as it is and no whole picture is held.
  const std::string quality = "JPEG_QUALITY=" + std::to_string(o.jpeg_quality);
  std::vector<const char*> opts{o.lzw ? "COMPRESS=LZW" : "COMPRESS=JPEG", "PHOTOMETRIC=RGB", "TILED=YES",
                                "BLOCKXSIZE=512", "BLOCKYSIZE=512", "BIGTIFF=IF_SAFER"};
  if (!o.lzw) opts.push_back(quality.c_str());
  if (bands == 4) opts.push_back("ALPHA=YES");
  opts.push_back(nullptr);
  std::unique_ptr<GDALDataset> ds(
      gtiff->Create(file.string().c_str(), w, h, bands, GDT_Byte, const_cast<char**>(opts.data())));
  if (!ds) {
    fs::remove(file, ec);
    return false;
  }
  const point tl = vt.to_map(QPointF(0, 0));
  double gt[6] = {tl.x, 1 / vt.zoom, 0, tl.y, 0, -1 / vt.zoom};
  ds->SetGeoTransform(gt);
  if (m.cs())
    if (auto srs = detail::srs_of(m.cs()->epsg())) ds->SetSpatialRef(srs.get());
  if (bands == 4) ds->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);

  constexpr int blok = 1024;
  int band_map[4] = {1, 2, 3, 4};
  std::vector<uint8_t> planes;
  const int64_t wszystkie = static_cast<int64_t>(w) * h;
  int64_t zrobione = 0;
  bool ok = true;
  for (int y = 0; ok && y < h; y += blok) {
    for (int x = 0; ok && x < w; x += blok) {
      const int bw = std::min(blok, w - x), bh = std::min(blok, h - y);
      QImage img(bw, bh, QImage::Format_ARGB32_Premultiplied);
      if (img.isNull()) {
        ok = false;
        break;
      }
      img.setDotsPerMeterX(static_cast<int>(std::lround(vt.dpi / 0.0254)));
      img.setDotsPerMeterY(static_cast<int>(std::lround(vt.dpi / 0.0254)));
      img.fill(m.background);
      {
        // The block is the part of the whole picture at (x, y): the same view, moved.
        QPainter p(&img);
        p.translate(-x, -y);
        render_scene(m, p, QRect(x, y, bw, bh), vt);
      }
      const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
      const size_t n = static_cast<size_t>(bw) * bh;
      planes.resize(n * bands);
      for (int yy = 0; yy < bh; ++yy) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(yy));
        for (int xx = 0; xx < bw; ++xx) {
          const size_t i = static_cast<size_t>(yy) * bw + xx;
          planes[i] = static_cast<uint8_t>(qRed(line[xx]));
          planes[n + i] = static_cast<uint8_t>(qGreen(line[xx]));
          planes[2 * n + i] = static_cast<uint8_t>(qBlue(line[xx]));
          if (bands == 4) planes[3 * n + i] = static_cast<uint8_t>(qAlpha(line[xx]));
        }
      }
      ok = ds->RasterIO(GF_Write, x, y, bw, bh, planes.data(), bw, bh, GDT_Byte, bands, band_map, 0, 0, 0, nullptr) ==
           CE_None;
      zrobione += static_cast<int64_t>(bw) * bh;
      if (ok && progress && !progress(zrobione, wszystkie)) ok = false;
    }
    // A finished band of blocks goes to the file, so the cache does not grow with the width.
    if (ok) ds->FlushCache();
  }
  // Closing writes what the block cache still holds; a failure there is only told as the last error.
  CPLErrorReset();
  ds.reset();
  ok = ok && CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
  if (!ok) {
    fs::remove(file, ec);
    return false;
  }
  return fs::is_regular_file(file, ec);
}

}  // namespace kit::gis
