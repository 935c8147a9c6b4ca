/*
 * Turns the flat X, Y, Z and M arrays of an object into parts and runs of vertices, and puts a
 * polygon's first ring in clockwise order. read_geometry checks the header, takes a point or
 * circle from fixed positions, and walks a line or polygon entry by entry, adding to the last run
 * of the last part. orientuj_pierwszy_pierscien_obj works on the raw arrays and reverses the ring
 * in place.
 */
#include "model/obj_geometry.h"

#include <algorithm>
#include <cmath>

namespace dira {

namespace {

constexpr double arc_run_end = 1e15;

struct reader {
  std::span<const double> x, y, z, m;
  bool has_z, has_m;

  // Z and M may be shorter than X: a vertex past their end has no z or m.
  geom_vertex vertex(size_t i) const {
    geom_vertex v{x[i], y[i], {}, {}};
    if (has_z && i < z.size()) v.z = z[i];
    if (has_m && i < m.size()) v.m = m[i];
    return v;
  }
};

geom_kind kind_of_code(double code) {
  if (code == 0) return geom_kind::point;
  if (code == 1) return geom_kind::polygon;
  if (code == 2) return geom_kind::line;
  if (code == 5) return geom_kind::circle;
  return geom_kind::none;
}

}  // namespace

obj_geometry read_geometry(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                           std::span<const double> m) {
  obj_geometry g;
  if (x.size() <= 2 || y.size() != x.size() || !is_geom_marker(x[0])) return g;
  g.kind = kind_of_code(x[1]);
  if (g.kind == geom_kind::none) return g;
  g.has_z = z.size() >= 2;
  g.has_m = m.size() >= 2;
  const reader r{x, y, z, m, g.has_z, g.has_m};

  if (g.kind == geom_kind::point || g.kind == geom_kind::circle) {
    g.parts.push_back({{geom_run{false, {r.vertex(2)}}}});
    if (g.kind == geom_kind::circle) {
      if (x.size() < 4) return obj_geometry{};
      g.radius = x[3];
    }
    return g;
  }

  g.parts.emplace_back();
  g.parts.back().runs.emplace_back();
  for (size_t i = 2; i < x.size(); ++i) {
    if (!is_geom_marker(x[i])) {
      g.parts.back().runs.back().points.push_back(r.vertex(i));
      continue;
    }
    if (i + 1 >= x.size()) break;
    const double code = x[++i];
    // i is now the index of the code, so 5 means two vertices at 2 and 3 and the marker at 4.
    if (code == 9 && i >= 5) {
      g.parts.emplace_back();
      g.parts.back().runs.emplace_back();
    } else if (code == 3) {
      geom_run arcs{true, {}};
      while (i + 1 < x.size() && x[i + 1] < arc_run_end) arcs.points.push_back(r.vertex(++i));
      g.parts.back().runs.push_back(std::move(arcs));
      // Straight vertices after the arcs need a run of their own, as the loop adds to the last
      // one.
      g.parts.back().runs.emplace_back();
    }
    // Codes 1 and 2 (and a 9 too early to count) let the current run go on.
  }
  // Drop the empty runs the markers left behind.
  for (auto& p : g.parts) std::erase_if(p.runs, [](const geom_run& run) { return run.points.empty(); });
  std::erase_if(g.parts, [](const geom_part& p) { return p.runs.empty(); });
  if (g.parts.empty()) g.kind = geom_kind::none;
  return g;
}

void orientuj_pierwszy_pierscien_obj(std::vector<double>& X, std::vector<double>& Y) {
  if (X.size() < 6 || kind_of_code(std::round(X[1])) != geom_kind::polygon) return;
  size_t koniec = 2;
  while (koniec < X.size() && !is_geom_marker(X[koniec])) ++koniec;
  if (koniec - 2 < 2) return;
  std::vector<double> x(X.begin() + 2, X.begin() + static_cast<long>(koniec));
  std::vector<double> y(Y.begin() + 2, Y.begin() + static_cast<long>(koniec));
  // Only the copies are closed, so the sum takes in the last edge while the stored arrays keep
  // their length.
  if (std::abs(x.front() - x.back()) > 0.001 || std::abs(y.front() - y.back()) > 0.001) {
    x.push_back(x.front());
    y.push_back(y.front());
  }
  double s = 0;
  // Twice the signed area: (0,0), (10,0), (10,10), (0,10) gives 10 * 20 = 200, clockwise, so the
  // ring stays.
  for (size_t i = 0; i + 1 < x.size(); ++i) s += (y[i + 1] - y[i]) * (x[i + 1] + x[i]);
  if (s >= 0) return;
  std::reverse(X.begin() + 2, X.begin() + static_cast<long>(koniec));
  std::reverse(Y.begin() + 2, Y.begin() + static_cast<long>(koniec));
}

}  // namespace dira
