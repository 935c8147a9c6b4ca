// A map sheet's content is cut by its frame: the pieces inside, and for areas their outlines
// without the stretches along the frame, so a sheet never draws a border where the frame cut.
// The pieces of the county's parcels, buildings, precincts and water pipes are those GDAL's
// clip gives (ogr2ogr -clipsrc), for an upright and a turned frame.

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogrsf_frmts.h>
#include <gtest/gtest.h>

#include "kit/gis/clip.h"
#include "kit/gis/gdal_glue.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "support/test_support.h"

namespace {

using namespace kit::gis;

// A text that does not parse is recorded as a failure, yet an empty shape comes back instead of
// null, so callers may dereference the result at once and the test goes on to its other rows.
std::unique_ptr<shape> wkt(std::string_view text) {
  auto s = shape::from_wkt(text);
  EXPECT_TRUE(s) << text;
  return s ? std::move(s) : std::make_unique<shape>();
}

/// A sheet frame of w × h metres about c, turned by `deg` degrees.
std::unique_ptr<shape> frame(point c, double w, double h, double deg) {
  // Each corner is an offset from the centre, turned counter-clockwise and then moved to c. With w
  // 20, h 30 and 30 degrees the corner (10, -15) goes to about (16.16, -7.99).
  const double a = deg * std::numbers::pi / 180, co = std::cos(a), si = std::sin(a);
  auto f = std::make_unique<shape>(shape_type::polygon);
  f->add_part();
  // The first corner comes again at the end: distance_to_outline copies these points into a line,
  // which would lack the left side if the ring were left open.
  for (auto [dx, dy] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}, {-w / 2, -h / 2}})
    f->add_point({c.x + dx * co - dy * si, c.y + dx * si + dy * co});
  return f;
}

// The distance to an area is 0 everywhere inside it, so the ring is copied into a line first and
// measured from both sides alike. Only part 0 is read, which is enough for a frame without holes.
double distance_to_outline(point p, const shape& area) {
  auto ring = std::make_unique<shape>(shape_type::line);
  ring->add_part();
  for (int i = 0; i < area.part_size(0); ++i) ring->add_point(area.get_point(0, i));
  return ring->distance_to(p);
}

/// No stretch of any edge line lies on the frame: the middle of each of its segments is off it.
void expect_no_edge_along(const area_clip& c, const shape& f, const std::string& what) {
  // Middles are measured, not ends, because a kept edge rightly ends on the frame. The side from
  // (5, 2) to (10, 2) ends on x = 10, but its middle (7.5, 2) is 2 away from the nearest side.
  for (const auto& e : c.edges) {
    ASSERT_EQ(e->type(), shape_type::line) << what;
    for (int i = 0; i + 1 < e->part_size(0); ++i) {
      const point a = e->get_point(0, i), b = e->get_point(0, i + 1);
      EXPECT_GT(distance_to_outline({(a.x + b.x) / 2, (a.y + b.y) / 2}, f), 1e-4) << what << " segment " << i;
    }
  }
}

double total_area(const std::vector<std::unique_ptr<shape>>& v) {
  double s = 0;
  for (const auto& p : v) s += p->area();
  return s;
}

// For areas this adds up whole outlines, the rings of holes included.
double total_length(const std::vector<std::unique_ptr<shape>>& v) {
  double s = 0;
  for (const auto& p : v) s += p->length();
  return s;
}

// Measures are worked out by hand on a 10 × 10 frame. The tolerance of 1e-9 leaves room for
// rounding only, so a piece cut in the wrong place fails even when the counts agree.
TEST(ClipToArea, PiecesAndCutEdgesOfSmallShapes) {
  const auto upright = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  struct row {
    const char* what;
    const char* shape;
    size_t pieces;
    double area_or_length;  // of the pieces
    size_t edges;
    double edge_length;
    // True when the frame takes anything away, also when it takes the whole shape and no piece is
    // left.
    bool cut;
  };
  // In the first row x 5 to 10 by y 2 to 8 stays, an area of 30, with edges 5 + 6 + 5 = 16. The
  // ring starts at (5, 2), in the middle of that stretch, so the single line expected also shows
  // that edges are joined across the ring's start.
  const row rows[] = {
      {"a square half out: three sides kept as one line", "POLYGON ((5 2, 15 2, 15 8, 5 8, 5 2))", 1, 30, 1, 16, true},
      {"wholly inside: itself, no edges of its own", "POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))", 1, 36, 0, 0, false},
      {"touching a side from outside: nothing", "POLYGON ((10 2, 14 2, 14 8, 10 8, 10 2))", 0, 0, 0, 0, true},
      {"a U whose arms leave: two pieces", "POLYGON ((2 8, 2 12, 8 12, 8 8, 6 8, 6 11, 4 11, 4 8, 2 8))", 2, 8, 2, 12,
       true},
      {"a hole kept whole inside a cut ring", "POLYGON ((-5 1, 9 1, 9 9, -5 9, -5 1), (3 3, 5 3, 5 5, 3 5, 3 3))", 1,
       72 - 4, 2, 26 + 8, true},
      {"a line in, out and in again", "LINESTRING (-1 5, 5 5, 5 12, 7 12, 7 5, 12 5)", 2, 5 + 5 + 5 + 3, 0, 0, true},
      {"a line along the frame's side is inside", "LINESTRING (0 2, 0 8)", 1, 6, 0, 0, false},
      {"a point on the frame is not inside", "POINT (10 5)", 0, 0, 0, 0, true},
      {"a point inside", "POINT (3 3)", 1, 0, 0, 0, false},
  };
  for (const auto& r : rows) {
    const auto s = wkt(r.shape);
    const auto c = clip_to_area(*s, *upright);
    EXPECT_EQ(c.pieces.size(), r.pieces) << r.what;
    // Points take the area branch and measure 0, so for them the number of pieces and the cut flag
    // do the checking.
    const double m = s->type() == shape_type::line ? total_length(c.pieces) : total_area(c.pieces);
    EXPECT_NEAR(m, r.area_or_length, 1e-9) << r.what;
    EXPECT_EQ(c.edges.size(), r.edges) << r.what;
    EXPECT_NEAR(total_length(c.edges), r.edge_length, 1e-9) << r.what;
    EXPECT_EQ(c.cut, r.cut) << r.what;
    expect_no_edge_along(c, *upright, r.what);
  }
}

TEST(ClipToArea, ATurnedFrameCutsAlongItsOwnSides) {
  // The frame's corners are about 18.03 from its centre, so the square reaching 20 each way covers
  // it at any angle.
  const auto f = frame({0, 0}, 20, 30, 30);
  const auto square = wkt("POLYGON ((-20 -20, 20 -20, 20 20, -20 20, -20 -20))");
  const auto c = clip_to_area(*square, *f);
  ASSERT_EQ(c.pieces.size(), 1u);
  EXPECT_NEAR(c.pieces[0]->area(), 600, 1e-9) << "the whole frame";
  EXPECT_TRUE(c.edges.empty()) << "every edge of the piece is the frame's";
  // The side x = 0 runs through the frame's centre and halves its 600; the other sides are 40 away
  // and never reach it.
  const auto half = wkt("POLYGON ((0 -40, 40 -40, 40 40, 0 40, 0 -40))");
  const auto h = clip_to_area(*half, *f);
  ASSERT_EQ(h.pieces.size(), 1u);
  EXPECT_NEAR(h.pieces[0]->area(), 300, 1e-9);
  ASSERT_EQ(h.edges.size(), 1u) << "the cutting side x = 0 alone";
  // A width of 0 shows that the one edge is upright, so no slanted side of the frame has been
  // joined to it.
  EXPECT_NEAR(h.edges[0]->bounds().width(), 0, 1e-9);
  expect_no_edge_along(h, *f, "half");
}

/// Each feature's clipped measure by its gml_id, as GDAL's own clip gives it.
std::map<std::string, double> gdal_clip(const std::filesystem::path& src, const std::string& layer, const shape& f,
                                        const std::filesystem::path& out) {
  // The result is dereferenced unchecked, so a caller must first make sure that the program is
  // installed.
  const auto ogr2ogr = kit::io::find_program("ogr2ogr");
  // One output file serves all layers and sheets: -overwrite replaces what an earlier call left
  // under this name, and -nln fixes the name looked up below.
  const auto r = kit::io::run(*ogr2ogr, {"-f", "GPKG", "-overwrite", out.string(), src.string(), layer, "-clipsrc",
                                         f.to_wkt(), "-nln", layer},
                              std::chrono::minutes(1), true);
  // ASSERT cannot be used in a function that returns a value. After a failure the map may stay
  // empty, which the caller reports as well.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, double> m;
  GDALDatasetUniquePtr ds(GDALDataset::Open(out.string().c_str(), GDAL_OF_VECTOR));
  if (!ds) return m;
  auto* l = ds->GetLayerByName(layer.c_str());
  if (!l) return m;
  for (auto& feat : *l) {
    std::vector<std::unique_ptr<shape>> parts;
    detail::shapes_of(feat->GetGeometryRef(), parts);
    double v = 0;
    for (const auto& p : parts) v += p->type() == shape_type::line ? p->length() : p->area();
    // Features of no measure get no entry. The caller filters its own results in the same way, or
    // the two maps could not be compared by size.
    if (v > 0) m[feat->GetFieldAsString("gml_id")] += v;
  }
  return m;
}

TEST(ClipToArea, TheCountysObjectsClipAsGdalClipsThem) {
  if (!kit::io::find_program("ogr2ogr")) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
  detail::gdal_init();
  dira::test::temp_dir dir;
  // Curves made straight once, so both clips work on the same vertices.
  const auto src = dir / "powiat.gpkg";
  const std::vector<std::string> layers = {"EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_ObrebEwidencyjny",
                                           "GES_PrzewodWodociagowy"};
  std::vector<std::string> args = {"-f", "GPKG", src.string(), dira::test::shared_data("gml/county-2015/poprawiony.gml").string()};
  args.insert(args.end(), layers.begin(), layers.end());
  args.insert(args.end(), {"-nlt", "CONVERT_TO_LINEAR"});
  const auto r = kit::io::run(*kit::io::find_program("ogr2ogr"), args, std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  GDALDatasetUniquePtr ds(GDALDataset::Open(src.string().c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(ds);
  topology topo;
  // Sheets at 1:500 and 1:1000 (90 × 135 and 180 × 270 m), one of them turned.
  struct arkusz {
    double w, h, deg;
  };
  for (const auto [w, h, deg] : {arkusz{90, 135, 0}, arkusz{180, 270, 0}, arkusz{180, 270, 17.5}}) {
    const auto f = frame({7478580, 5792250}, w, h, deg);
    const std::string sheet = std::to_string(int(w)) + "x" + std::to_string(int(h)) + "@" + std::to_string(deg);
    // Counts shapes that were cut but not lost, so that a frame which happens to cut nothing
    // cannot pass for a good result.
    size_t cut = 0;
    for (const auto& name : layers) {
      const auto gdal = gdal_clip(src, name, *f, dir / "clip.gpkg");
      std::map<std::string, double> ours;
      auto* l = ds->GetLayerByName(name.c_str());
      ASSERT_TRUE(l) << name;
      l->ResetReading();
      for (auto& feat : *l) {
        std::vector<std::unique_ptr<shape>> parts;
        detail::shapes_of(feat->GetGeometryRef(), parts);
        for (const auto& p : parts) {
          const auto c = clip_to_area(*p, *f);
          const bool line = p->type() == shape_type::line;
          const double v = line ? total_length(c.pieces) : total_area(c.pieces);
          if (v > 0) ours[feat->GetFieldAsString("gml_id")] += v;
          if (c.cut && !c.pieces.empty()) ++cut;
          expect_no_edge_along(c, *f, sheet + " " + feat->GetFieldAsString("gml_id"));
          // Uncut areas are left out because they come back without edges, and the sum below would
          // not hold for them.
          if (!line && !c.pieces.empty() && c.cut) {
            // The edges kept are the pieces' outlines less what lies on the frame.
            double perimeter = 0;
            for (const auto& piece : c.pieces) perimeter += piece->length();
            auto ring = std::make_unique<shape>(shape_type::line);
            ring->add_part();
            for (int i = 0; i < f->part_size(0); ++i) ring->add_point(f->get_point(0, i));
            double shared = 0;
            for (const auto& piece : c.pieces) {
              // The outline is taken as a line, holes included, because perimeter counts them too
              // and the overlay must give lengths, not areas.
              auto b = std::make_unique<shape>(shape_type::line);
              for (int pp = 0; pp < piece->part_count(); ++pp) {
                b->add_part();
                for (int i = 0; i < piece->part_size(pp); ++i) b->add_point(piece->get_point(pp, i));
              }
              // The frame is widened to a band of 1e-5, since rounded points on a turned side need
              // not lie exactly on it. No common stretch gives a null result, which adds nothing.
              if (auto s = topo.combine(*b, *topo.buffer(*ring, 1e-5), combine_op::intersection)) shared += s->length();
            }
            // The band also swallows a little of each edge that runs into the frame, hence the
            // wider tolerance.
            EXPECT_NEAR(total_length(c.edges), perimeter - shared, 0.01) << sheet << " " << feat->GetFieldAsString("gml_id");
          }
        }
      }
      // With nothing from GDAL the loop below would compare nothing and pass.
      EXPECT_FALSE(gdal.empty()) << sheet << " " << name;
      EXPECT_EQ(ours.size(), gdal.size()) << sheet << " " << name;
      for (const auto& [id, v] : gdal) {
        // Equal sizes and every GDAL id found mean the same set of objects. Stopping here also
        // keeps ours[id] from adding a zero entry for a missing one.
        ASSERT_TRUE(ours.contains(id)) << sheet << " " << name << " " << id;
        EXPECT_NEAR(ours[id], v, 0.01) << sheet << " " << name << " " << id;
      }
    }
    EXPECT_GT(cut, 5u) << sheet << ": the frame cuts objects";
  }
}

}  // namespace
