#include "kit/gis/ui/editor.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"

namespace kit::gis {

namespace {

double dist(point a, point b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// The point of segment ab nearest to c, and whether it is the perpendicular foot inside ab.
point nearest_on(point a, point b, point c) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return {a.x + t * dx, a.y + t * dy};
}

/// The foot of the perpendicular from c onto the line through a and b (a itself for a null segment).
point foot_on_line(point a, point b, point c) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  if (l2 <= 0) return a;
  const double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / l2;
  return {a.x + t * dx, a.y + t * dy};
}

std::optional<point> crossing(point a, point b, point c, point d) {
  const double r_x = b.x - a.x, r_y = b.y - a.y, s_x = d.x - c.x, s_y = d.y - c.y;
  const double den = r_x * s_y - r_y * s_x;
  if (den == 0) return std::nullopt;
  const double t = ((c.x - a.x) * s_y - (c.y - a.y) * s_x) / den;
  const double u = ((c.x - a.x) * r_y - (c.y - a.y) * r_x) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
  return point{a.x + t * r_x, a.y + t * r_y};
}

/// The best candidate of one kind: the nearest to the cursor.
struct best {
  std::optional<snap_hit> hit;
  double d = 0;
  void offer(const snap_hit& h, double dd) {
    if (!hit || dd < d) hit = h, d = dd;
  }
};

}  // namespace

editor::editor(viewer& v) : m_viewer(v) {}
editor::~editor() = default;

// ---------------------------------------------------------------- what is edited

void editor::begin(vector_layer& l, std::unique_ptr<shape> work, int64_t uid, int part, bool closed) {
  m_work = std::move(work);
  m_layer = &l;
  m_uid = uid;
  m_part = part;
  m_closed = closed;
  m_active = point_count() - 1;
  m_undo.clear();
  m_redo.clear();
  m_dragged = -1;
  m_hit.reset();
  m_viewer.set_mode(viewer::mode::edit);
  m_viewer.invalidate_editor();
}

void editor::edit_shape(vector_layer& l, int64_t uid, int part) {
  const shape* s = l.get_shape(uid);
  if (!s || part < 0 || part >= s->part_count()) return;
  if (s->type() != shape_type::line && s->type() != shape_type::polygon) return;
  auto work = std::make_unique<shape>(s->type());
  work->add_part();
  const int n = s->part_size(part);
  const point4* p = s->part_data(part);
  const bool closed = s->type() == shape_type::polygon && n > 1 && p[0].x == p[n - 1].x && p[0].y == p[n - 1].y;
  for (int i = 0; i < (closed ? n - 1 : n); ++i) work->add_point4(p[i]);
  begin(l, std::move(work), uid, part, closed);
}

void editor::start_new(vector_layer& l, shape_type t, point first) {
  auto work = std::make_unique<shape>(t == shape_type::polygon ? shape_type::polygon : shape_type::line);
  work->add_part();
  begin(l, std::move(work), 0, 0, t == shape_type::polygon);
  add_point(first);
  m_undo.clear();  // the first point is the drawing itself, not a step of it
}

int64_t editor::end_edit(bool keep) {
  int64_t out = 0;
  if (keep && m_work && m_layer && point_count() > 0) {
    m_viewer.stop_render();  // the layer is written below; a render on the worker may be reading it
    std::vector<point4> pts(m_work->part_data(0), m_work->part_data(0) + point_count());
    if (m_closed && pts.size() > 1 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
      pts.push_back(pts.front());
    if (m_uid != 0) {
      if (shape* s = m_layer->get_shape(m_uid)) {
        // The shape is rebuilt part by part with the edited part in its place.
        auto old = s->copy(false);
        s->reset();
        for (int p = 0; p < old->part_count(); ++p) {
          s->add_part();
          if (p == m_part) {
            for (const auto& q : pts) s->add_point4(q);
          } else {
            for (int i = 0; i < old->part_size(p); ++i) s->add_point4(old->get_point4(p, i));
          }
        }
        out = m_uid;
      }
    } else {
      shape fresh(m_work->type());
      fresh.add_part();
      for (const auto& q : pts) fresh.add_point4(q);
      if (shape* s = m_layer->add_shape(fresh, false)) out = s->uid();
    }
  }
  m_work.reset();
  m_layer = nullptr;
  m_uid = 0;
  m_active = -1;
  m_dragged = -1;
  m_undo.clear();
  m_redo.clear();
  m_hit.reset();
  m_viewer.invalidate_editor();
  return out;
}

void editor::delete_shape() {
  m_work.reset();
  m_active = -1;
  m_dragged = -1;
  m_viewer.invalidate_editor();
}

int editor::point_count() const { return m_work && m_work->part_count() > 0 ? m_work->part_size(0) : 0; }

point editor::point_at(int i) const {
  if (i < 0 || i >= point_count()) return {};
  return m_work->get_point(0, i);
}

// ---------------------------------------------------------------- steps

editor::step editor::state() const {
  step s;
  if (m_work) s.points.assign(m_work->part_data(0), m_work->part_data(0) + point_count());
  s.active = m_active;
  return s;
}

void editor::restore(const step& s) {
  if (!m_work) return;
  m_work->reset();
  m_work->add_part();
  for (const auto& p : s.points) m_work->add_point4(p);
  m_active = s.active;
  m_viewer.invalidate_editor();
}

void editor::remember() {
  m_undo.push_back(state());
  m_redo.clear();
}

bool editor::undo() {
  if (m_undo.empty() || !m_work) return false;
  m_redo.push_back(state());
  restore(m_undo.back());
  m_undo.pop_back();
  return true;
}

bool editor::redo() {
  if (m_redo.empty() || !m_work) return false;
  m_undo.push_back(state());
  restore(m_redo.back());
  m_redo.pop_back();
  return true;
}

bool editor::change(edit_op op, int index, point& p) {
  if (on_point_change) on_point_change(op, index, p);
  return true;
}

void editor::move_point(int i, point p) {
  if (!m_work || i < 0 || i >= point_count()) return;
  change(edit_op::move, i, p);
  remember();
  point4 q = m_work->get_point4(0, i);
  q.x = p.x;
  q.y = p.y;
  m_work->set_point4(0, i, q);
  m_active = i;
  m_viewer.invalidate_editor();
}

void editor::add_point(point p) {
  if (!m_work) return;
  const int n = point_count();
  const int at = n == 0 ? 0 : m_insert == insert_mode::after_active ? m_active + 1 : std::max(0, m_active);
  change(edit_op::add, at, p);
  remember();
  std::vector<point4> pts(m_work->part_data(0), m_work->part_data(0) + n);
  pts.insert(pts.begin() + at, point4{p.x, p.y});
  step s{std::move(pts), at};
  restore(s);
}

void editor::remove_point(int i) {
  if (!m_work || i < 0 || i >= point_count()) return;
  point p = point_at(i);
  change(edit_op::remove, i, p);
  remember();
  std::vector<point4> pts(m_work->part_data(0), m_work->part_data(0) + point_count());
  pts.erase(pts.begin() + i);
  const int active = std::min(i, static_cast<int>(pts.size()) - 1);
  restore({std::move(pts), active});
}

// ---------------------------------------------------------------- snapping

void editor::set_snap(snap_type t, int margin_px, bool to_intersections) {
  m_snap = t;
  m_margin = std::max(0, margin_px);
  m_intersections = to_intersections;
}

std::optional<snap_hit> editor::snap_at(QPointF screen) const {
  if ((m_snap == snap_type::none && !m_intersections) || m_margin <= 0) return std::nullopt;
  m_viewer.stop_render();  // the layers' indexes are built on first use, also by a render on the worker
  const point c = m_viewer.screen_to_map(screen);
  const double tol = m_viewer.pixels_to_units(m_margin);
  const extent box = extent{c.x, c.y, c.x, c.y}.grown(tol);
  const std::optional<point> prev = m_work && m_active >= 0 ? std::optional(point_at(m_active)) : std::nullopt;
  best vertex, edge, mid, end, perp, cross;
  struct seg {
    point a, b;
    vector_layer* l;
    int64_t uid;
  };
  std::vector<seg> near;
  for (vector_layer* l : m_snap_layers) {
    if (!l) continue;
    for (shape* s : l->query({.box = box})) {
      if (s->hidden()) continue;
      const shape* g = l->map_geometry(*s);
      if (!g) continue;
      const int64_t uid = s->uid();
      for (int part = 0; part < g->part_count(); ++part) {
        const int n = g->part_size(part);
        for (int i = 0; i < n; ++i) {
          const point p = g->get_point(part, i);
          const double d = dist(p, c);
          if (d > tol) continue;
          vertex.offer({snap_hit::kind::vertex, p, l, uid}, d);
          const bool is_end = g->type() == shape_type::point || g->type() == shape_type::multipoint || i == 0 ||
                              (g->type() == shape_type::line && i == n - 1);
          if (is_end) end.offer({snap_hit::kind::vertex, p, l, uid}, d);
        }
        if (g->type() != shape_type::line && g->type() != shape_type::polygon) continue;
        for (int i = 0; i + 1 < n; ++i) {
          const point a = g->get_point(part, i), b = g->get_point(part, i + 1);
          const point q = nearest_on(a, b, c);
          const double d = dist(q, c);
          if (d > tol) continue;
          near.push_back({a, b, l, uid});
          edge.offer({snap_hit::kind::edge, q, l, uid}, d);
          const point m{(a.x + b.x) / 2, (a.y + b.y) / 2};
          if (dist(m, c) <= tol) mid.offer({snap_hit::kind::midpoint, m, l, uid}, dist(m, c));
          if (prev) {
            const point f = foot_on_line(a, b, *prev);
            perp.offer({snap_hit::kind::perpendicular, f, l, uid}, d);
          }
        }
      }
    }
  }
  if (m_intersections)
    for (size_t i = 0; i < near.size(); ++i)
      for (size_t j = i + 1; j < near.size(); ++j)
        if (auto x = crossing(near[i].a, near[i].b, near[j].a, near[j].b); x && dist(*x, c) <= tol)
          cross.offer({snap_hit::kind::intersection, *x, near[i].l, near[i].uid}, dist(*x, c));
  if (cross.hit) return cross.hit;
  switch (m_snap) {
    case snap_type::none: return std::nullopt;
    case snap_type::point: return vertex.hit;
    case snap_type::line: return edge.hit;
    case snap_type::point_over_line: return vertex.hit ? vertex.hit : edge.hit;
    case snap_type::midpoint: return mid.hit;
    case snap_type::endpoint: return end.hit;
    case snap_type::perpendicular: return perp.hit;
  }
  return std::nullopt;
}

point editor::snapped(QPointF screen) const {
  if (auto h = snap_at(screen)) return h->at;
  return m_viewer.screen_to_map(screen);
}

// ---------------------------------------------------------------- input

int editor::vertex_at(QPointF screen) const {
  const double reach = style.active_px / 2.0 + 2;
  int found = -1;
  double found_d = 0;
  for (int i = 0; i < point_count(); ++i) {
    const QPointF q = m_viewer.map_to_screen(point_at(i));
    const double d = std::hypot(q.x() - screen.x(), q.y() - screen.y());
    if (d <= reach && (found < 0 || d < found_d)) found = i, found_d = d;
  }
  return found;
}

bool editor::mouse_press(QPointF screen, Qt::KeyboardModifiers mods) {
  if (!m_work) return false;
  const int v = vertex_at(screen);
  if (v < 0) return false;
  if (mods & Qt::ControlModifier) {
    remove_point(v);
    m_dragged = -2;  // the release that follows adds nothing
    return true;
  }
  point p = point_at(v);
  change(edit_op::locate, v, p);
  m_active = v;
  m_dragged = v;
  m_moved = false;
  m_viewer.invalidate_editor();
  return true;
}

bool editor::mouse_move(QPointF screen) {
  m_cursor = screen;
  m_hit = snap_at(screen);
  m_viewer.invalidate_editor();
  if (!m_work) return false;
  if (m_dragged >= 0) {
    point p = m_hit ? m_hit->at : m_viewer.screen_to_map(screen);
    change(edit_op::move, m_dragged, p);
    if (!m_moved) remember();  // one step for the whole drag
    m_moved = true;
    point4 q = m_work->get_point4(0, m_dragged);
    q.x = p.x;
    q.y = p.y;
    m_work->set_point4(0, m_dragged, q);
  }
  m_viewer.invalidate_editor();
  return m_dragged >= 0;
}

bool editor::mouse_release(QPointF screen) {
  if (!m_work) return false;
  if (m_dragged != -1) {
    m_dragged = -1;
    return true;
  }
  const point p = snapped(screen);
  // A double click adds no second vertex on the first.
  if (point_count() > 0 && m_active >= 0 && point_at(m_active) == p) return true;
  add_point(p);
  return true;
}

// ---------------------------------------------------------------- painting

void editor::paint(QPainter& p, const view_transform& vt) const {
  p.save();
  if (m_work && point_count() > 0) {
    QPolygonF line;
    for (int i = 0; i < point_count(); ++i) line << vt.to_screen(point_at(i));
    if (m_closed && line.size() > 2) line << line.front();
    p.setPen(QPen(style.edge, style.edge_px));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    if (m_tracking && m_cursor && m_active >= 0 && m_dragged < 0) {
      p.setPen(QPen(style.edge, 1, Qt::DashLine));
      const QPointF to = m_hit ? vt.to_screen(m_hit->at) : *m_cursor;
      p.drawLine(vt.to_screen(point_at(m_active)), to);
    }
    for (int i = 0; i < point_count(); ++i) {
      const bool act = i == m_active;
      const double r = (act ? style.active_px : style.vertex_px) / 2.0;
      const QPointF q = vt.to_screen(point_at(i));
      p.fillRect(QRectF(q.x() - r, q.y() - r, 2 * r, 2 * r), act ? style.active : style.vertex);
    }
  }
  if (m_hit) {
    p.setPen(QPen(style.snap, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(vt.to_screen(m_hit->at), 6, 6);
  }
  p.restore();
}

}  // namespace kit::gis
