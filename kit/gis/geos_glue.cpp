#include "kit/gis/geos_glue.h"

#include <cstdarg>
#include <vector>

namespace kit::gis::detail {

namespace {

void geos_message(const char*, void*) {}

struct handle {
  GEOSContextHandle_t h = GEOS_init_r();
  handle() {
    GEOSContext_setNoticeMessageHandler_r(h, geos_message, nullptr);
    GEOSContext_setErrorMessageHandler_r(h, geos_message, nullptr);
  }
  ~handle() { GEOS_finish_r(h); }
};

GEOSCoordSequence* sequence(const shape& s, int part, bool close) {
  int n = s.part_size(part);
  const point4* p = s.part_data(part);
  bool add = close && n > 0 && (p[0].x != p[n - 1].x || p[0].y != p[n - 1].y);
  std::vector<double> xy;
  xy.reserve(2 * (n + 1));
  for (int k = 0; k < n; ++k) xy.push_back(p[k].x), xy.push_back(p[k].y);
  if (add) xy.push_back(p[0].x), xy.push_back(p[0].y);
  return GEOSCoordSeq_copyFromBuffer_r(geos(), xy.data(), xy.size() / 2, 0, 0);
}

GEOSGeometry* ring(const shape& s, int part) {
  int n = s.part_size(part);
  if (n < 3) return nullptr;
  GEOSCoordSequence* cs = sequence(s, part, true);
  unsigned size = 0;
  GEOSCoordSeq_getSize_r(geos(), cs, &size);
  if (size < 4) {
    GEOSCoordSeq_destroy_r(geos(), cs);
    return nullptr;
  }
  return GEOSGeom_createLinearRing_r(geos(), cs);
}

void read_sequence(const GEOSCoordSequence* cs, shape& out) {
  unsigned n = 0;
  GEOSCoordSeq_getSize_r(geos(), cs, &n);
  std::vector<double> xy(2 * static_cast<size_t>(n));
  if (n) GEOSCoordSeq_copyToBuffer_r(geos(), cs, xy.data(), 0, 0);
  out.add_part();
  for (unsigned k = 0; k < n; ++k) out.add_point({xy[2 * k], xy[2 * k + 1]});
}

int dimension(const GEOSGeometry* g) {
  int t = GEOSGeomTypeId_r(geos(), g);
  switch (t) {
    case GEOS_POINT:
    case GEOS_MULTIPOINT: return 0;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
    case GEOS_MULTILINESTRING: return 1;
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON: return 2;
    default: {
      int d = -1;
      for (int i = 0; i < GEOSGetNumGeometries_r(geos(), g); ++i)
        d = std::max(d, dimension(GEOSGetGeometryN_r(geos(), g, i)));
      return d;
    }
  }
}

void append(const GEOSGeometry* g, int dim, shape& out) {
  if (GEOSisEmpty_r(geos(), g)) return;
  int t = GEOSGeomTypeId_r(geos(), g);
  switch (t) {
    case GEOS_POINT:
      if (dim == 0) {
        double x, y;
        GEOSGeomGetX_r(geos(), g, &x);
        GEOSGeomGetY_r(geos(), g, &y);
        if (out.part_count() == 0) out.add_part();
        out.add_point({x, y});
      }
      return;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
      if (dim == 1) read_sequence(GEOSGeom_getCoordSeq_r(geos(), g), out);
      return;
    case GEOS_POLYGON:
      if (dim == 2) {
        read_sequence(GEOSGeom_getCoordSeq_r(geos(), GEOSGetExteriorRing_r(geos(), g)), out);
        for (int i = 0; i < GEOSGetNumInteriorRings_r(geos(), g); ++i)
          read_sequence(GEOSGeom_getCoordSeq_r(geos(), GEOSGetInteriorRingN_r(geos(), g, i)), out);
      }
      return;
    default:
      for (int i = 0; i < GEOSGetNumGeometries_r(geos(), g); ++i) append(GEOSGetGeometryN_r(geos(), g, i), dim, out);
  }
}

}  // namespace

GEOSContextHandle_t geos() {
  thread_local handle h;
  return h.h;
}

geom_ptr to_geos(const shape& s) {
  auto ctx = geos();
  switch (s.type()) {
    case shape_type::point:
    case shape_type::multipoint: {
      std::vector<GEOSGeometry*> pts;
      for (int i = 0; i < s.part_count(); ++i)
        for (int k = 0; k < s.part_size(i); ++k) {
          point p = s.get_point(i, k);
          pts.push_back(GEOSGeom_createPointFromXY_r(ctx, p.x, p.y));
        }
      if (s.type() == shape_type::point) {
        if (pts.empty()) return geom_ptr(GEOSGeom_createEmptyPoint_r(ctx));
        for (size_t i = 1; i < pts.size(); ++i) GEOSGeom_destroy_r(ctx, pts[i]);
        return geom_ptr(pts[0]);
      }
      return geom_ptr(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOINT, pts.data(), static_cast<unsigned>(pts.size())));
    }
    case shape_type::line: {
      std::vector<GEOSGeometry*> lines;
      for (int i = 0; i < s.part_count(); ++i)
        if (s.part_size(i) >= 2) lines.push_back(GEOSGeom_createLineString_r(ctx, sequence(s, i, false)));
      if (lines.size() == 1) return geom_ptr(lines[0]);
      return geom_ptr(
          GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size())));
    }
    case shape_type::polygon: {
      std::vector<GEOSGeometry*> polys;
      for (auto& g : ring_groups(s)) {
        GEOSGeometry* shell = ring(s, g[0]);
        if (!shell) continue;
        std::vector<GEOSGeometry*> holes;
        for (size_t k = 1; k < g.size(); ++k)
          if (GEOSGeometry* h = ring(s, g[k])) holes.push_back(h);
        polys.push_back(GEOSGeom_createPolygon_r(ctx, shell, holes.data(), static_cast<unsigned>(holes.size())));
      }
      if (polys.size() == 1) return geom_ptr(polys[0]);
      return geom_ptr(
          GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polys.data(), static_cast<unsigned>(polys.size())));
    }
  }
  return nullptr;
}

std::unique_ptr<shape> from_geos(const GEOSGeometry* g) {
  if (!g || GEOSisEmpty_r(geos(), g)) return nullptr;
  int dim = dimension(g);
  shape_type t = dim == 2 ? shape_type::polygon : dim == 1 ? shape_type::line : shape_type::point;
  if (dim == 0 && GEOSGetNumGeometries_r(geos(), g) > 1) t = shape_type::multipoint;
  if (dim == 0 && GEOSGeomTypeId_r(geos(), g) == GEOS_MULTIPOINT) t = shape_type::multipoint;
  auto s = std::make_unique<shape>(t);
  append(g, dim, *s);
  if (s->point_count() == 0) return nullptr;
  return s;
}

}  // namespace kit::gis::detail
