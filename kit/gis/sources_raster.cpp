// Rasters through GDAL: the visible window read at the drawn size, and warping between systems.

#include <QPainter>
#include <algorithm>
#include <cmath>

#include <gdal_priv.h>
#include <gdalwarper.h>

#include "kit/gis/gdal_glue.h"
#include "kit/gis/map.h"
#include "kit/gis/sources.h"

namespace kit::gis {

using detail::gdal_quiet;
using detail::qs;

// ---------------------------------------------------------------- image_layer

QString image_layer::last_error() const {
  // The error state has its own mutex, apart from m_mutex: read_window() calls set_error() while
  // render() holds m_mutex, and locking that one a second time would deadlock.
  std::lock_guard g(m_error_mutex);
  return m_error;
}

bool image_layer::last_unreachable() const {
  std::lock_guard g(m_error_mutex);
  return m_unreachable;
}

// Text and flag change under one lock, so both describe the same failure; leaving out the second
// argument resets the flag.
void image_layer::set_error(QString text, bool unreachable) const {
  std::lock_guard g(m_error_mutex);
  m_error = std::move(text);
  m_unreachable = unreachable;
}

void paint_image_layer(QPainter& p, image_layer& l, const QRectF& target, const extent& box,
                       const std::optional<coord_system>& map_cs) {
  // Sizes round up and are at least one pixel: a target 100.2 wide asks for 101 columns, which
  // drawImage() then fits into the exact target.
  QSize size(std::max(1, static_cast<int>(std::ceil(target.width()))),
             std::max(1, static_cast<int>(std::ceil(target.height()))));
  QImage img = l.render(box, size, map_cs);
  if (img.isNull()) return;
  p.save();
  // The layer's percentage multiplies the opacity already set: a painter at 0.5 and a layer at 50
  // give 0.25.
  p.setOpacity(p.opacity() * std::clamp(l.opacity, 0, 100) / 100.0);
  p.drawImage(target, img);
  p.restore();
}

bool image_layer::paint_picture(QPainter& p, const QRect& target, const view_transform& vt,
                                const std::optional<coord_system>& map_cs) {
  // Written as !(zoom > 0) so that a NaN zoom is refused as well as zero and negative ones.
  if (target.isEmpty() || !(vt.zoom > 0) || !std::isfinite(vt.zoom)) return false;
  const QRectF t(target);
  extent box;
  // All four corners are needed because in a turned view any of them can hold an extreme; the
  // upright box then covers more than the target itself.
  for (QPointF q : {t.topLeft(), t.topRight(), t.bottomLeft(), t.bottomRight()}) box = box.united(vt.to_map(q));
  if (box.empty()) return false;
  if (vt.rotation == 0) {
    QImage img = render(box, target.size(), map_cs);
    if (img.isNull()) return false;
    p.drawImage(t, img);
    return true;
  }
  // The box is upright in map units, so its picture is turned onto the device with the view.
  constexpr double k_max_side = 8192;  // a request beyond this is drawn coarser rather than not at all
  // zoom is device pixels per map unit. A box of 16384 by 4096 pixels gives shrink 0.5 and a
  // request of 8192 by 2048, so the proportions stay.
  double w = box.width() * vt.zoom, h = box.height() * vt.zoom;
  double shrink = std::min(1.0, k_max_side / std::max(w, h));
  QSize size(std::max(1, static_cast<int>(std::ceil(w * shrink))), std::max(1, static_cast<int>(std::ceil(h * shrink))));
  QImage img = render(box, size, map_cs);
  if (img.isNull()) return false;
  // Picture pixels to device: its top-left, top-right and bottom-left corners go where the view puts them.
  QPointF o = vt.to_screen({box.xmin, box.ymax});
  // ex and ey are the device steps of one picture column and one row. Dividing by the picture's
  // real size undoes the shrink: an edge 1000 device pixels long with 500 columns gives steps of
  // length 2.
  QPointF ex = (vt.to_screen({box.xmax, box.ymax}) - o) / img.width();
  QPointF ey = (vt.to_screen({box.xmin, box.ymin}) - o) / img.height();
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The final true combines this matrix with the transform the painter already has instead of
  // replacing it.
  p.setTransform(QTransform(ex.x(), ex.y(), ey.x(), ey.y(), o.x(), o.y()), true);
  p.drawImage(QPointF(0, 0), img);
  p.restore();
  return true;
}

// Straight edges can bend in another system, so nine points along each edge are transformed, not
// just the corners. Points that fail are skipped; if all fail, the result stays empty.
extent transform_box(const extent& box, const coord_system& from, const coord_system& to) {
  if (from == to) return box;
  transformer t(from, to);
  if (!t.valid()) return {};
  extent out;
  const int n = 8;
  for (int i = 0; i <= n; ++i) {
    double fx = box.xmin + box.width() * i / n, fy = box.ymin + box.height() * i / n;
    for (point p : {point{fx, box.ymin}, point{fx, box.ymax}, point{box.xmin, fy}, point{box.xmax, fy}})
      if (auto q = t.forward(p)) out = out.united(*q);
  }
  return out;
}

namespace {

std::unique_ptr<GDALDataset> mem_dataset(int w, int h, int bands) {
  auto* drv = GetGDALDriverManager()->GetDriverByName("MEM");
  return std::unique_ptr<GDALDataset>(drv->Create("", w, h, bands, GDT_Byte, nullptr));
}

// Places the picture upright: the origin is the top-left corner and rows run down, hence the
// negative height. A box 0..100 by 0..50 at 200 x 100 pixels gives {0, 0.5, 0, 50, 0, -0.5}.
void set_box(GDALDataset& ds, const extent& box, int w, int h) {
  double gt[6] = {box.xmin, box.width() / w, 0, box.ymax, 0, -box.height() / h};
  ds.SetGeoTransform(gt);
}

}  // namespace

QImage warp_image(const QImage& src_in, const extent& src_box, int src_epsg, const extent& dst_box, QSize dst_size,
                  int dst_epsg) {
  detail::gdal_init();
  if (src_in.isNull() || dst_size.isEmpty() || src_box.empty() || dst_box.empty()) return {};
  auto src_srs = detail::srs_of(src_epsg), dst_srs = detail::srs_of(dst_epsg);
  if (!src_srs || !dst_srs) return {};
  QImage src = src_in.convertToFormat(QImage::Format_ARGB32);
  gdal_quiet quiet;
  // Bands 1..4 hold the bytes of each pixel in memory order (B, G, R, A on little-endian machines).
  auto in = mem_dataset(src.width(), src.height(), 4);
  auto out = mem_dataset(dst_size.width(), dst_size.height(), 4);
  if (!in || !out) return {};
  int bands[4] = {1, 2, 3, 4};
  // Spacings of 4 bytes per pixel, bytesPerLine() per row and 1 per band let GDAL read the
  // interleaved picture directly: band b of column x lies at byte 4 * x + b - 1 of its row.
  if (in->RasterIO(GF_Write, 0, 0, src.width(), src.height(), src.bits(), src.width(), src.height(), GDT_Byte, 4,
                   bands, 4, src.bytesPerLine(), 1, nullptr) != CE_None)
    return {};
  set_box(*in, src_box, src.width(), src.height());
  set_box(*out, dst_box, dst_size.width(), dst_size.height());
  const int alpha = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 4 : 1;
  in->GetRasterBand(alpha)->SetColorInterpretation(GCI_AlphaBand);
  out->GetRasterBand(alpha)->SetColorInterpretation(GCI_AlphaBand);
  char *src_wkt = nullptr, *dst_wkt = nullptr;
  src_srs->exportToWkt(&src_wkt);
  dst_srs->exportToWkt(&dst_wkt);
  // Alpha is named separately and kept out of the colour bands, so it acts as coverage while the
  // other three are warped: bands 1, 2, 3 on little-endian machines, 2, 3, 4 on big-endian ones.
  // The arrays come from CPLMalloc because GDALDestroyWarpOptions() frees them.
  GDALWarpOptions* wo = GDALCreateWarpOptions();
  wo->nBandCount = 3;
  wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * 3));
  wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * 3));
  for (int i = 0, k = 0; i < 4; ++i)
    if (i + 1 != alpha) wo->panSrcBands[k] = wo->panDstBands[k] = i + 1, ++k;
  wo->nSrcAlphaBand = alpha;
  wo->nDstAlphaBand = alpha;
  // The 0.125 lets GDAL approximate the transformation within an eighth of a pixel. Target pixels
  // the source does not reach keep the zero alpha of the new dataset.
  CPLErr err = GDALReprojectImage(in.get(), src_wkt, out.get(), dst_wkt, GRA_Bilinear, 0, 0.125, nullptr, nullptr, wo);
  GDALDestroyWarpOptions(wo);
  CPLFree(src_wkt);
  CPLFree(dst_wkt);
  if (err != CE_None) return {};
  QImage dst(dst_size, QImage::Format_ARGB32);
  if (out->RasterIO(GF_Read, 0, 0, dst.width(), dst.height(), dst.bits(), dst.width(), dst.height(), GDT_Byte, 4,
                    bands, 4, dst.bytesPerLine(), 1, nullptr) != CE_None)
    return {};
  return dst;
}

// ---------------------------------------------------------------- raster_layer

raster_layer::~raster_layer() {
  if (m_ds) GDALClose(static_cast<GDALDatasetH>(m_ds));
}

std::unique_ptr<raster_layer> raster_layer::open(const std::string& dataset, const coord_system* cs, bool web) {
  detail::gdal_init();
  std::unique_ptr<raster_layer> l(new raster_layer);
  l->m_web = web;
  gdal_quiet quiet;
  auto* ds = static_cast<GDALDataset*>(GDALOpenEx(dataset.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr,
                                                  nullptr, nullptr));
  if (!ds) {
    l->set_error(qs(gdal_quiet::last().empty() ? "cannot open " + dataset : gdal_quiet::last()));
    return l;
  }
  // The dataset is closed by hand here because m_ds is not set yet, so the destructor would not
  // release it.
  if (ds->GetRasterCount() < 1) {
    GDALClose(ds);
    l->set_error(qs("no raster bands in " + dataset));
    return l;
  }
  l->m_ds = ds;
  l->m_size = QSize(ds->GetRasterXSize(), ds->GetRasterYSize());
  double gt[6];
  // Without a geotransform the raster lies on its own pixel grid: with 200 rows, the top edge is y
  // = 200 and the bottom edge y = 0.
  if (ds->GetGeoTransform(gt) == CE_None)
    std::copy(gt, gt + 6, l->m_gt.begin());
  else
    l->m_gt = {0, 1, 0, static_cast<double>(l->m_size.height()), 0, -1};  // pixel coordinates, y up
  // A system given by the caller wins over the one in the dataset; when neither yields a known
  // EPSG code, cs keeps its default.
  if (cs)
    l->cs = *cs;
  else if (int code = detail::epsg_of(ds->GetSpatialRef()))
    if (auto c = coord_system::by_epsg(code)) l->cs = *c;
  auto* b1 = ds->GetRasterBand(1);
  // TRUE accepts approximate limits, which spares a scan of the full raster. If the call fails,
  // the stretch stays 0..255.
  if (ds->GetRasterCount() == 1 && b1->GetRasterDataType() != GDT_Byte) {
    double mm[2] = {0, 255};
    if (b1->ComputeRasterMinMax(TRUE, mm) == CE_None) l->m_min = mm[0], l->m_max = mm[1];
  }
  // Bounds of the four corners.
  extent b;
  // Corners are pixel edges, so column = width and row = height count. With geotransform {100, 2,
  // 0, 500, 0, -2} and 10 x 20 pixels, the bounds are x 100..120 and y 460..500.
  for (auto [c, r] : {std::pair{0, 0}, {l->m_size.width(), 0}, {0, l->m_size.height()},
                      {l->m_size.width(), l->m_size.height()}})
    b = b.united(point{l->m_gt[0] + c * l->m_gt[1] + r * l->m_gt[2], l->m_gt[3] + c * l->m_gt[4] + r * l->m_gt[5]});
  l->m_extent = b;
  return l;
}

QImage raster_layer::read_window(const extent& box, QSize size) {
  auto* ds = static_cast<GDALDataset*>(m_ds);
  const auto& g = m_gt;
  if (g[2] != 0 || g[4] != 0 || g[1] == 0 || g[5] == 0) {
    // A turned raster: warp the whole of it at a moderate size.
    set_error("turned rasters are not drawn");
    return {};
  }
  // Pixel window of the box (fractional), clipped to the raster.
  double c0 = (box.xmin - g[0]) / g[1], c1 = (box.xmax - g[0]) / g[1];
  // Rows count down from the top, so ymax gives the first row: with g[3] = 500 and g[5] = -2, a
  // ymax of 480 is row 10.
  double r0 = (box.ymax - g[3]) / g[5], r1 = (box.ymin - g[3]) / g[5];
  if (c0 > c1) std::swap(c0, c1);
  if (r0 > r1) std::swap(r0, r1);
  double cc0 = std::max(c0, 0.0), cc1 = std::min(c1, double(m_size.width()));
  double rr0 = std::max(r0, 0.0), rr1 = std::min(r1, double(m_size.height()));
  if (cc1 <= cc0 || rr1 <= rr0) return {};
  // Where that window lands in the output.
  double sx = size.width() / (c1 - c0), sy = size.height() / (r1 - r0);
  // Rounded outwards so that partly covered output pixels are included. A 100-column raster seen
  // through columns -50..150 at 400 pixels has sx = 2 and lands in output columns 100 to 300.
  int dx0 = static_cast<int>(std::floor((cc0 - c0) * sx)), dx1 = static_cast<int>(std::ceil((cc1 - c0) * sx));
  int dy0 = static_cast<int>(std::floor((rr0 - r0) * sy)), dy1 = static_cast<int>(std::ceil((rr1 - r0) * sy));
  dx1 = std::min(dx1, size.width()), dy1 = std::min(dy1, size.height());
  int bw = std::max(1, dx1 - dx0), bh = std::max(1, dy1 - dy0);
  // The window matching exactly the output pixels taken.
  double wx0 = c0 + dx0 / sx, wy0 = r0 + dy0 / sy, ww = bw / sx, wh = bh / sy;
  // RasterIO takes a whole-pixel window, so this one encloses the fractional window, which is
  // passed on through extra.
  int ix0 = std::max(0, static_cast<int>(std::floor(wx0))), iy0 = std::max(0, static_cast<int>(std::floor(wy0)));
  int ix1 = std::min(m_size.width(), static_cast<int>(std::ceil(wx0 + ww)));
  int iy1 = std::min(m_size.height(), static_cast<int>(std::ceil(wy0 + wh)));
  if (ix1 <= ix0 || iy1 <= iy0) return {};
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  // Shrinking blends neighbouring pixels; at full size or enlarged, each raster pixel keeps its
  // plain value.
  extra.eResampleAlg = sx < 1 ? GRIORA_Bilinear : GRIORA_NearestNeighbour;
  // Makes GDAL honour the fractional window below. With whole pixels alone, the picture would
  // shift against the map when zoomed in far.
  extra.bFloatingPointWindowValidity = TRUE;
  extra.dfXOff = std::max(0.0, wx0);
  extra.dfYOff = std::max(0.0, wy0);
  extra.dfXSize = std::min(double(m_size.width()) - extra.dfXOff, ww);
  extra.dfYSize = std::min(double(m_size.height()) - extra.dfYOff, wh);

  int nb = ds->GetRasterCount();
  auto* b1 = ds->GetRasterBand(1);
  QImage out(size, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  gdal_quiet quiet;
  const int npx = bw * bh;
  // Reads one band's window scaled to bw x bh values, packed without gaps. Every band goes through
  // the same window, so the channels line up.
  auto read = [&](GDALRasterBand* b, GDALDataType t, void* buf) {
    return b->RasterIO(GF_Read, ix0, iy0, ix1 - ix0, iy1 - iy0, buf, bw, bh, t, 0, 0, &extra) == CE_None;
  };
  // Zero is fully transparent, so pixels skipped below need no further handling.
  std::vector<QRgb> px(npx, 0);
  // The first three bands are taken as red, green and blue; alpha is found by its colour
  // interpretation, not by its position.
  if (nb >= 3) {
    std::vector<uint8_t> ch[4];
    int alpha_band = 0;
    for (int i = 1; i <= nb; ++i)
      if (ds->GetRasterBand(i)->GetColorInterpretation() == GCI_AlphaBand) alpha_band = i;
    for (int i = 0; i < 3; ++i) {
      ch[i].resize(npx);
      if (!read(ds->GetRasterBand(i + 1), GDT_Byte, ch[i].data())) return set_error(qs(gdal_quiet::last())), QImage();
    }
    if (alpha_band) {
      ch[3].resize(npx);
      if (!read(ds->GetRasterBand(alpha_band), GDT_Byte, ch[3].data())) return {};
    }
    for (int i = 0; i < npx; ++i) px[i] = qRgba(ch[0][i], ch[1][i], ch[2][i], alpha_band ? ch[3][i] : 255);
  } else {
    // With one or two bands only the first is drawn. Doubles let the nodata comparison and the
    // stretch work on unrounded values.
    std::vector<double> v(npx);
    if (!read(b1, GDT_Float64, v.data())) return set_error(qs(gdal_quiet::last())), QImage();
    int has_nodata = 0;
    double nodata = b1->GetNoDataValue(&has_nodata);
    auto* ct = b1->GetColorTable();
    bool byte = b1->GetRasterDataType() == GDT_Byte;
    // A raster with a single value would divide by zero, so its range becomes 1.
    double range = m_max > m_min ? m_max - m_min : 1;
    for (int i = 0; i < npx; ++i) {
      if (has_nodata && v[i] == nodata) continue;
      if (ct && b1->GetColorInterpretation() == GCI_PaletteIndex) {
        if (auto* e = ct->GetColorEntry(static_cast<int>(v[i]))) px[i] = qRgba(e->c1, e->c2, e->c3, e->c4);
      } else {
        // With limits 100 and 300, the value 200 becomes 127.5, rounded to 128. The clamp below
        // catches values outside the approximate limits.
        int gr = byte ? static_cast<int>(v[i]) : static_cast<int>(std::lround((v[i] - m_min) / range * 255));
        gr = std::clamp(gr, 0, 255);
        px[i] = qRgb(gr, gr, gr);
      }
    }
  }
  // This image only wraps px without copying it, so px must live until the drawing is done.
  QImage part(reinterpret_cast<const uchar*>(px.data()), bw, bh, bw * 4, QImage::Format_ARGB32);
  QPainter p(&out);
  // Source mode copies the pixels with their alpha instead of blending them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(dx0, dy0), part);
  p.end();
  return out;
}

QImage raster_layer::render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) {
  std::lock_guard g(m_mutex);
  if (!m_ds || size.isEmpty() || box.empty()) return {};
  // No warp is needed, or possible, when either system is unknown; the box is then taken as the
  // raster's own coordinates.
  if (!map_cs || cs.epsg() == 0 || *map_cs == cs) return read_window(box, size);
  // Read the covering window in the raster's own system, then warp it into the map's.
  extent own = transform_box(box, *map_cs, cs);
  if (own.empty() || !own.meets(m_extent)) return {};
  // The picture spans the whole of own, with transparent margins beyond the raster, so own is also
  // the right source box for the warp.
  QImage src = read_window(own, size);
  if (src.isNull()) return {};
  return warp_image(src, own, cs.epsg(), box, size, map_cs->epsg());
}

}  // namespace kit::gis
