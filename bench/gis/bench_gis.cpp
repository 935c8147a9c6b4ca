// Paints 100,000 generated parcels at full extent (fill and outline) into a QImage and prints
// the time, beside GDAL's rasteriser drawing the same polygons in-process into an RGB raster of
// the same pixels: the polygons filled, then their outlines burnt as lines, from geometries
// made beforehand, so neither side's figure holds any file reading. GDAL's rasteriser does not
// antialias, so the map is compared drawn without antialiasing too; its antialiased drawing
// (what the screen shows) is printed beside, not compared. For reference, the command line
// gdal_rasterize of a FlatGeobuf of the same polygons (reading and writing included).

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>

#include "kit/gis/map.h"

namespace {

using namespace kit::gis;
using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// Parcels in blocks of strips: a 400 x 250 grid of 20 m x 40 m cells with jittered corners and
// an extra vertex on the long sides now and then.
void build(vector_layer& l) {
  l.add_field("id_obj", field_type::number, 10);
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> j(-2, 2);
  const int cols = 400, rows = 250;
  std::vector<point> corner((cols + 1) * (rows + 1));
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) corner[r * (cols + 1) + c] = {500000 + c * 20.0 + j(rng), 480000 + r * 40.0 + j(rng)};
  shape s(shape_type::polygon);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      s.reset();
      auto at = [&](int rr, int cc) { return corner[rr * (cols + 1) + cc]; };
      point a = at(r, c), b = at(r, c + 1), d = at(r + 1, c + 1), e = at(r + 1, c);
      s.add_point(a);
      s.add_point(b);
      if (rng() % 3 == 0) s.add_point({(b.x + d.x) / 2 + j(rng) / 4, (b.y + d.y) / 2});
      s.add_point(d);
      s.add_point(e);
      if (rng() % 3 == 0) s.add_point({(e.x + a.x) / 2 + j(rng) / 4, (e.y + a.y) / 2});
      s.add_point(a);
      s.set_field("id_obj", int64_t{r * cols + c + 1});
      l.add_shape(s);
    }
}

// The polygons as OGR geometries, and their outer rings as lines.
struct geometrie_gdal {
  std::vector<OGRGeometryH> wielokaty, obrysy;
  ~geometrie_gdal() {
    for (auto* g : wielokaty) OGR_G_DestroyGeometry(g);
    for (auto* g : obrysy) OGR_G_DestroyGeometry(g);
  }
};

void do_gdal(const vector_layer& l, geometrie_gdal& g) {
  l.for_each([&](const shape& s) {
    auto* pierscien = new OGRLinearRing;
    auto* linia = new OGRLineString;
    for (int k = 0; k < s.part_size(0); ++k) {
      const point p = s.get_point(0, k);
      pierscien->addPoint(p.x, p.y);
      linia->addPoint(p.x, p.y);
    }
    auto* wielokat = new OGRPolygon;
    wielokat->addRingDirectly(pierscien);
    g.wielokaty.push_back(OGRGeometry::ToHandle(wielokat));
    g.obrysy.push_back(OGRGeometry::ToHandle(linia));
  });
}

// GDAL's rasteriser over the same extent and size: fill (255, 255, 192), then outlines black.
double rasteryzuj_gdal(const geometrie_gdal& g, const extent& box, int width, int height) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH ds = GDALCreate(mem, "", width, height, 3, GDT_Byte, nullptr);
  const double sx = (box.xmax - box.xmin) / width, sy = (box.ymax - box.ymin) / height;
  const double s = std::max(sx, sy);  // one scale for both axes, as the map draws
  double gt[6] = {box.xmin, s, 0, box.ymax, 0, -s};
  GDALSetGeoTransform(ds, gt);
  int pasma[3] = {1, 2, 3};
  double wypelnienie[3] = {255, 255, 192}, obrys[3] = {0, 0, 0};
  std::vector<double> kolory_w, kolory_o;
  for (size_t i = 0; i < g.wielokaty.size(); ++i) kolory_w.insert(kolory_w.end(), wypelnienie, wypelnienie + 3);
  for (size_t i = 0; i < g.obrysy.size(); ++i) kolory_o.insert(kolory_o.end(), obrys, obrys + 3);
  const auto t = clock_type::now();
  GDALRasterizeGeometries(ds, 3, pasma, static_cast<int>(g.wielokaty.size()),
                          const_cast<OGRGeometryH*>(g.wielokaty.data()), nullptr, nullptr, kolory_w.data(), nullptr,
                          nullptr, nullptr);
  GDALRasterizeGeometries(ds, 3, pasma, static_cast<int>(g.obrysy.size()), const_cast<OGRGeometryH*>(g.obrysy.data()),
                          nullptr, nullptr, kolory_o.data(), nullptr, nullptr, nullptr);
  const double ms = ms_since(t);
  GDALClose(ds);
  return ms;
}

// The same polygons as a FlatGeobuf file, for the command-line reference.
bool zapisz_fgb(const geometrie_gdal& g, const std::string& plik) {
  GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
  if (!drv) return false;
  GDALDatasetH ds = GDALCreate(drv, plik.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!ds) return false;
  OGRLayerH l = GDALDatasetCreateLayer(ds, "parcels", nullptr, wkbPolygon, nullptr);
  bool ok = l != nullptr;
  for (size_t i = 0; ok && i < g.wielokaty.size(); ++i) {
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(l));
    ok = OGR_F_SetGeometry(f, g.wielokaty[i]) == OGRERR_NONE && OGR_L_CreateFeature(l, f) == OGRERR_NONE;
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int width = 2000, height = 2000;

  auto t0 = clock_type::now();
  map m;
  auto owned = std::make_unique<vector_layer>();
  vector_layer& l = *owned;
  build(l);
  l.name = "parcels";
  section& s = l.params().at(0);
  s.area.color.set_text("ARGB:FFFFFFC0");
  s.area.outline_color.set_text("ARGB:FF000000");
  m.add(std::move(owned));
  std::printf("build %zu polygons: %.0f ms\n", l.count(), ms_since(t0));

  extent box = m.full_extent();
  QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
  // Median of three after a first run.
  const auto rysuj = [&](bool antialiased) {
    m.antialiased = antialiased;
    std::vector<double> runs;
    for (int i = 0; i < 4; ++i) {
      QPainter p(&img);
      auto t = clock_type::now();
      m.render(p, QRect(0, 0, width, height), box, 96);
      runs.push_back(ms_since(t));
    }
    const double first = runs.front();
    std::sort(runs.begin() + 1, runs.end());
    std::printf("render %dx%d px, full extent, %s: first %.0f ms, median of the rest %.0f ms\n", width, height,
                antialiased ? "antialiased" : "not antialiased", first, runs[2]);
    return runs[2];
  };
  rysuj(true);
  const double bez_wygladzania = rysuj(false);

  GDALAllRegister();
  geometrie_gdal g;
  do_gdal(l, g);
  std::vector<double> gdal;
  for (int i = 0; i < 4; ++i) gdal.push_back(rasteryzuj_gdal(g, box, width, height));
  const double gdal_first = gdal.front();
  std::sort(gdal.begin() + 1, gdal.end());
  std::printf("GDAL rasteriser in-process (no antialiasing), %dx%d px, fill and outline of the same polygons: first "
              "%.0f ms, median of the rest %.0f ms\n",
              width, height, gdal_first, gdal[2]);
  std::printf("both not antialiased: map / GDAL (median) = %.2f\n", bez_wygladzania / gdal[2]);

  QString rasterize = QStandardPaths::findExecutable("gdal_rasterize");
  if (rasterize.isEmpty()) return 0;
  QTemporaryDir dir;
  const std::string fgb = dir.filePath("parcels.fgb").toStdString();
  if (!zapisz_fgb(g, fgb)) return 0;
  QString tif = dir.filePath("parcels.tif");
  QProcess proc;
  auto t = clock_type::now();
  proc.start(rasterize, {"-q", "-burn", "255", "-ot", "Byte", "-ts", QString::number(width), QString::number(height),
                         QString::fromStdString(fgb), tif});
  proc.waitForFinished(-1);
  std::printf("(reference) gdal_rasterize command of a FlatGeobuf, fill only, file reading and writing included: "
              "%.0f ms (exit %d)\n",
              ms_since(t), proc.exitCode());
  return 0;
}
