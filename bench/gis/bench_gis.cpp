// Paints 100,000 generated parcels at full extent into a QImage and prints the time; when
// gdal_rasterize is installed, the same polygons are written as GeoJSON and rasterized to the
// same size for comparison.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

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

void write_geojson(const vector_layer& l, const std::string& file) {
  std::ofstream out(file);
  out.precision(10);
  out << "{\"type\":\"FeatureCollection\",\"features\":[\n";
  bool first = true;
  l.for_each([&](const shape& s) {
    out << (first ? "" : ",\n") << "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    first = false;
    for (int k = 0; k < s.part_size(0); ++k) {
      point p = s.get_point(0, k);
      out << (k ? "," : "") << '[' << p.x << ',' << p.y << ']';
    }
    out << "]]}}";
  });
  out << "\n]}\n";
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
  std::vector<double> runs;
  for (int i = 0; i < 4; ++i) {
    QPainter p(&img);
    auto t = clock_type::now();
    m.render(p, QRect(0, 0, width, height), box, 96);
    runs.push_back(ms_since(t));
  }
  std::sort(runs.begin(), runs.end());
  std::printf("render %dx%d px, full extent: first %.0f ms, median of the rest %.0f ms\n", width, height, runs.back(),
              runs[runs.size() / 2]);

  QString rasterize = QStandardPaths::findExecutable("gdal_rasterize");
  if (rasterize.isEmpty()) {
    std::printf("gdal_rasterize not found: no comparison\n");
    return 0;
  }
  QTemporaryDir dir;
  std::string json = dir.filePath("parcels.geojson").toStdString();
  write_geojson(l, json);
  QString tif = dir.filePath("parcels.tif");
  QProcess proc;
  auto t = clock_type::now();
  proc.start(rasterize, {"-q", "-burn", "255", "-ot", "Byte", "-ts", QString::number(width), QString::number(height),
                         QString::fromStdString(json), tif});
  proc.waitForFinished(-1);
  std::printf("gdal_rasterize %dx%d px of the same polygons (GeoJSON read included): %.0f ms (exit %d)\n", width, height,
              ms_since(t), proc.exitCode());
  return 0;
}
