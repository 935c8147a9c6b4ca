#include "kit/gis/topology.h"

#include <algorithm>
#include <cmath>

#include <proj.h>

#include "kit/gis/geos_glue.h"

namespace kit::gis {

using detail::from_geos;
using detail::geom_ptr;
using detail::geos;
using detail::to_geos;

namespace {

// The result carries a's fields and state, b's geometry.
std::unique_ptr<shape> with_fields_of(const shape& a, std::unique_ptr<shape> g) {
  if (!g) return nullptr;
  auto out = a.copy(true);
  out->copy_geometry(*g);
  return out;
}

geom_ptr valid(geom_ptr g) {
  if (!g || GEOSisValid_r(geos(), g.get()) == 1) return g;
  return geom_ptr(GEOSMakeValid_r(geos(), g.get()));
}

}  // namespace

std::unique_ptr<shape> topology::combine(const shape& a, const shape& b, combine_op op) {
  geom_ptr ga = to_geos(a), gb = to_geos(b);
  if (!ga || !gb) return nullptr;
  if (force_fixing) {
    ga = valid(std::move(ga));
    gb = valid(std::move(gb));
    if (!ga || !gb) return nullptr;
  }
  auto ctx = geos();
  geom_ptr r;
  double grid = tolerance > 0 ? tolerance : -1;
  switch (op) {
    case combine_op::union_: r.reset(GEOSUnionPrec_r(ctx, ga.get(), gb.get(), grid)); break;
    case combine_op::intersection: r.reset(GEOSIntersectionPrec_r(ctx, ga.get(), gb.get(), grid)); break;
    case combine_op::difference: r.reset(GEOSDifferencePrec_r(ctx, ga.get(), gb.get(), grid)); break;
    case combine_op::sym_difference: r.reset(GEOSSymDifferencePrec_r(ctx, ga.get(), gb.get(), grid)); break;
  }
  if (!r) return nullptr;
  return with_fields_of(a, from_geos(r.get()));
}

std::unique_ptr<shape> topology::union_all(std::span<const shape* const> shapes) {
  if (shapes.empty()) return nullptr;
  auto ctx = geos();
  std::vector<GEOSGeometry*> parts;
  for (const shape* s : shapes) {
    geom_ptr g = to_geos(*s);
    if (g && force_fixing) g = valid(std::move(g));
    if (g) parts.push_back(g.release());
  }
  if (parts.empty()) return nullptr;
  geom_ptr all(GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size())));
  geom_ptr r(GEOSUnaryUnionPrec_r(ctx, all.get(), tolerance > 0 ? tolerance : -1));
  if (!r) return nullptr;
  return with_fields_of(*shapes[0], from_geos(r.get()));
}

std::vector<std::unique_ptr<shape>> topology::split_by_line(const shape& target, const shape& cutter, bool fix_input) {
  std::vector<std::unique_ptr<shape>> out;
  if (cutter.type() != shape_type::line || cutter.point_count() < 2) return out;
  if (target.type() != shape_type::polygon && target.type() != shape_type::line) return out;
  auto ctx = geos();
  geom_ptr gt = to_geos(target), gc = to_geos(cutter);
  if (!gt || !gc) return out;
  if (fix_input) gt = valid(std::move(gt));
  if (!gt) return out;
  if (target.type() == shape_type::polygon) {
    geom_ptr boundary(GEOSBoundary_r(ctx, gt.get()));
    if (!boundary) return out;
    GEOSGeometry* both[2] = {boundary.release(), GEOSGeom_clone_r(ctx, gc.get())};
    geom_ptr lines(GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, both, 2));
    geom_ptr noded(GEOSUnaryUnion_r(ctx, lines.get()));
    if (!noded) return out;
    const GEOSGeometry* in[1] = {noded.get()};
    geom_ptr faces(GEOSPolygonize_r(ctx, in, 1));
    if (!faces) return out;
    struct face {
      std::unique_ptr<shape> s;
      double area;
      bool left;
    };
    std::vector<face> kept;
    // probe: a point just left of the first cutter segment lying inside the target
    std::optional<point> probe;
    geom_ptr inner(GEOSIntersection_r(ctx, gc.get(), gt.get()));
    if (inner) {
      if (auto piece = from_geos(inner.get()); piece && piece->type() == shape_type::line && piece->part_size(0) >= 2) {
        point a = piece->get_point(0, 0), b = piece->get_point(0, 1);
        double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len > 0) {
          double e = std::min(len * 1e-3, 1e-4);
          point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
          probe = point{mid.x - (b.y - a.y) / len * e, mid.y + (b.x - a.x) / len * e};
        }
      }
    }
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, faces.get()); ++i) {
      const GEOSGeometry* f = GEOSGetGeometryN_r(ctx, faces.get(), i);
      geom_ptr inside(GEOSPointOnSurface_r(ctx, f));
      if (!inside || GEOSWithin_r(ctx, inside.get(), gt.get()) != 1) continue;
      auto s = from_geos(f);
      if (!s) continue;
      double area = s->area();
      bool left = probe && s->distance_to(*probe) == 0;
      kept.push_back({with_fields_of(target, std::move(s)), area, left});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const face& a, const face& b) {
      if (a.left != b.left) return a.left;
      return a.area > b.area;
    });
    for (auto& f : kept) out.push_back(std::move(f.s));
    return out;
  }
  if (target.type() == shape_type::line) {
    geom_ptr pieces(GEOSDifference_r(ctx, gt.get(), gc.get()));
    if (!pieces) return out;
    // the difference is noded at the crossings; put the fragments in order along the line
    struct frag {
      std::unique_ptr<shape> s;
      double at;
    };
    std::vector<frag> frags;
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, pieces.get()); ++i) {
      const GEOSGeometry* g = GEOSGetGeometryN_r(ctx, pieces.get(), i);
      auto s = from_geos(g);
      if (!s || s->type() != shape_type::line) continue;
      // where the fragment's first segment lies along the whole line
      point a = s->get_point(0, 0), b = s->get_point(0, 1);
      geom_ptr p(GEOSGeom_createPointFromXY_r(ctx, (a.x + b.x) / 2, (a.y + b.y) / 2));
      double at = GEOSProject_r(ctx, gt.get(), p.get());
      frags.push_back({with_fields_of(target, std::move(s)), at});
    }
    std::stable_sort(frags.begin(), frags.end(), [](const frag& a, const frag& b) { return a.at < b.at; });
    for (auto& f : frags) out.push_back(std::move(f.s));
  }
  return out;
}

check_result topology::check(const shape& s) const {
  int min_size = s.type() == shape_type::polygon ? 4 : s.type() == shape_type::line ? 2 : 1;
  if (s.part_count() == 0) return check_result::too_few_points;
  for (int i = 0; i < s.part_count(); ++i)
    if (s.part_size(i) < min_size) return check_result::too_few_points;
  if (s.type() == shape_type::polygon)
    for (int i = 0; i < s.part_count(); ++i)
      if (s.get_point(i, 0) != s.get_point(i, s.part_size(i) - 1)) return check_result::ring_not_closed;
  if (s.type() == shape_type::polygon || s.type() == shape_type::line) {
    geom_ptr g = to_geos(s);
    if (!g) return check_result::too_few_points;
    if (s.type() == shape_type::polygon) {
      if (GEOSisValid_r(geos(), g.get()) != 1) return check_result::self_intersection;
    } else if (GEOSisSimple_r(geos(), g.get()) != 1) {
      return check_result::self_intersection;
    }
  }
  return check_result::ok;
}

std::unique_ptr<shape> topology::fix(const shape& s, bool* changed) {
  if (changed) *changed = false;
  // Only flat lines and polygons are repaired: GEOS would drop the heights of a 3-D shape.
  if (s.type() == shape_type::point || s.type() == shape_type::multipoint || s.has_z()) return s.copy(true);
  geom_ptr g = to_geos(s);
  if (!g || GEOSisValid_r(geos(), g.get()) == 1) return s.copy(true);
  geom_ptr r(GEOSMakeValid_r(geos(), g.get()));
  auto out = with_fields_of(s, from_geos(r.get()));
  // A polygon that collapses to a line (or a line to a point) is no repair of the object.
  if (!out || out->type() != s.type()) return s.copy(true);
  if (changed) *changed = true;
  return out;
}

bool topology::fix_in_place(shape& s) {
  bool changed = false;
  auto r = fix(s, &changed);
  if (changed) s.copy_geometry(*r);
  return changed;
}

std::unique_ptr<shape> topology::buffer(const shape& s, double d, int quadrant_segments, bool fix_input) {
  geom_ptr g = to_geos(s);
  if (fix_input) g = valid(std::move(g));
  if (!g) return nullptr;
  geom_ptr r(GEOSBuffer_r(geos(), g.get(), d, quadrant_segments));
  if (!r) return nullptr;
  auto out = with_fields_of(s, from_geos(r.get()));
  return out;
}

std::unique_ptr<shape> topology::offset_line(const shape& line, double d, join_style join) {
  if (line.type() != shape_type::line || line.part_count() == 0 || line.part_size(0) < 2) return nullptr;
  shape first(shape_type::line);
  first.add_part();
  for (int k = 0; k < line.part_size(0); ++k) first.add_point4(line.get_point4(0, k));
  geom_ptr g = to_geos(first);
  if (!g) return nullptr;
  int js = join == join_style::round ? GEOSBUF_JOIN_ROUND : join == join_style::mitre ? GEOSBUF_JOIN_MITRE : GEOSBUF_JOIN_BEVEL;
  geom_ptr r(GEOSOffsetCurve_r(geos(), g.get(), d, 8, js, 5.0));
  if (!r) return nullptr;
  return with_fields_of(line, from_geos(r.get()));
}

std::unique_ptr<shape> topology::line_merge(const shape& lines) {
  geom_ptr g = to_geos(lines);
  if (!g) return nullptr;
  geom_ptr r(GEOSLineMerge_r(geos(), g.get()));
  if (!r) return nullptr;
  return with_fields_of(lines, from_geos(r.get()));
}

// ---------------------------------------------------------------- PROJ

namespace {

struct proj_ctx {
  PJ_CONTEXT* c = proj_context_create();
  proj_ctx() { proj_log_level(c, PJ_LOG_NONE); }
  ~proj_ctx() { proj_context_destroy(c); }
};

PJ_CONTEXT* thread_proj() {
  thread_local proj_ctx ctx;
  return ctx.c;
}

std::string epsg_text(int code) { return "EPSG:" + std::to_string(code); }

}  // namespace

std::optional<coord_system> coord_system::by_epsg(int code) {
  if (code <= 0) return std::nullopt;
  PJ_CONTEXT* ctx = thread_proj();
  std::string id = std::to_string(code);
  PJ* crs = proj_create_from_database(ctx, "EPSG", id.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
  if (!crs) return std::nullopt;
  coord_system cs;
  cs.m_epsg = code;
  PJ_TYPE t = proj_get_type(crs);
  cs.m_geographic = t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS;
  if (const char* n = proj_get_name(crs)) cs.m_name = n;
  proj_destroy(crs);
  return cs;
}

transformer::transformer(const coord_system& from, const coord_system& to) {
  PJ_CONTEXT* ctx = proj_context_create();
  proj_log_level(ctx, PJ_LOG_NONE);
  m_ctx = ctx;
  PJ* p = proj_create_crs_to_crs(ctx, epsg_text(from.epsg()).c_str(), epsg_text(to.epsg()).c_str(), nullptr);
  if (!p) return;
  PJ* n = proj_normalize_for_visualization(ctx, p);
  proj_destroy(p);
  m_pj = n;
}

transformer::~transformer() {
  if (m_pj) proj_destroy(static_cast<PJ*>(m_pj));
  if (m_ctx) proj_context_destroy(static_cast<PJ_CONTEXT*>(m_ctx));
}

namespace {

std::optional<point> trans(void* pj, PJ_DIRECTION dir, point p) {
  if (!pj) return std::nullopt;
  PJ* P = static_cast<PJ*>(pj);
  proj_errno_reset(P);
  PJ_COORD c = proj_trans(P, dir, proj_coord(p.x, p.y, 0, 0));
  if (proj_errno(P) != 0 || !std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL) return std::nullopt;
  return point{c.xy.x, c.xy.y};
}

}  // namespace

std::optional<point> transformer::forward(point p) const { return trans(m_pj, PJ_FWD, p); }
std::optional<point> transformer::inverse(point p) const { return trans(m_pj, PJ_INV, p); }

bool transformer::forward(shape& s) const {
  std::vector<point> out;
  out.reserve(s.point_count());
  for (int i = 0; i < s.part_count(); ++i)
    for (int k = 0; k < s.part_size(i); ++k) {
      auto p = forward(s.get_point(i, k));
      if (!p) return false;
      out.push_back(*p);
    }
  size_t n = 0;
  for (int i = 0; i < s.part_count(); ++i)
    for (int k = 0; k < s.part_size(i); ++k) s.set_point(i, k, out[n++]);
  return true;
}

std::optional<scale_factors> factors_at(const coord_system& cs, point p) {
  if (cs.geographic() || cs.epsg() <= 0) return std::nullopt;
  PJ_CONTEXT* ctx = thread_proj();
  PJ* crs = proj_create(ctx, epsg_text(cs.epsg()).c_str());
  if (!crs) return std::nullopt;
  std::optional<scale_factors> out;
  // the projection as a classic operation: its inverse gives radians, which proj_factors takes
  std::string def;
  if (const char* d = proj_as_proj_string(ctx, crs, PJ_PROJ_5, nullptr)) def = d;
  if (auto at = def.find(" +type=crs"); at != std::string::npos) def.erase(at, 10);
  PJ* op = def.empty() ? nullptr : proj_create(ctx, def.c_str());
  if (op) {
    PJ_COORD lp = proj_trans(op, PJ_INV, proj_coord(p.x, p.y, 0, 0));
    if (proj_errno(op) == 0 && std::isfinite(lp.lp.lam) && lp.lp.lam != HUGE_VAL) {
      PJ_FACTORS f = proj_factors(op, lp);
      if (proj_errno(op) == 0 && f.meridional_scale > 0)
        out = scale_factors{f.meridional_scale, f.parallel_scale, f.areal_scale};
    }
    proj_destroy(op);
  }
  proj_destroy(crs);
  return out;
}

}  // namespace kit::gis
