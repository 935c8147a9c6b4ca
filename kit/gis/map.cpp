#include "kit/gis/map.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>

#include "kit/gis/line_program.h"
#include "kit/gis/symbols.h"

namespace kit::gis {

// ---------------------------------------------------------------- view transform

QPointF view_transform::to_screen(point p) const {
  double dx = p.x - centre.x, dy = p.y - centre.y;
  if (rotation != 0) {
    double c = std::cos(-rotation), s = std::sin(-rotation);
    double rx = dx * c - dy * s, ry = dx * s + dy * c;
    dx = rx;
    dy = ry;
  }
  return {device_centre.x() + dx * zoom, device_centre.y() - dy * zoom};
}

point view_transform::to_map(QPointF q) const {
  double dx = (q.x() - device_centre.x()) / zoom, dy = (device_centre.y() - q.y()) / zoom;
  if (rotation != 0) {
    double c = std::cos(rotation), s = std::sin(rotation);
    double rx = dx * c - dy * s, ry = dx * s + dy * c;
    dx = rx;
    dy = ry;
  }
  return {centre.x + dx, centre.y + dy};
}

// ---------------------------------------------------------------- layers

map::map() = default;
map::~map() {
  for (auto& e : m_layers) removing(e.l.get());
}

namespace {

bool same_name(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    QChar x = a[i], y = b[i];
    if (x.unicode() < 128) x = QChar(std::tolower(x.unicode()));
    if (y.unicode() < 128) y = QChar(std::tolower(y.unicode()));
    if (x != y) return false;
  }
  return true;
}

}  // namespace

layer* map::add(std::unique_ptr<layer> l) {
  if (!l) return nullptr;
  l->set_target_cs(m_cs);
  m_layers.push_back({std::move(l), m_seq++});
  return m_layers.back().l.get();
}

layer* map::get(QStringView name) const {
  qsizetype bar = name.indexOf(u'|');
  QStringView head = bar >= 0 ? name.left(bar) : name;
  for (auto& e : m_layers) {
    if (!same_name(e.l->name, head)) continue;
    if (bar < 0) return e.l.get();
    QStringView sub = name.mid(bar + 1);
    for (layer* s : e.l->sub_layers())
      if (same_name(s->name, sub)) return s;
    return nullptr;
  }
  return nullptr;
}

bool map::remove(QStringView name) {
  auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const entry& e) { return same_name(e.l->name, name); });
  if (it == m_layers.end()) return false;
  removing(it->l.get());
  // Found again: a watcher may not change the list, but the iterator is not trusted across it.
  it = std::find_if(m_layers.begin(), m_layers.end(), [&](const entry& e) { return same_name(e.l->name, name); });
  if (it != m_layers.end()) m_layers.erase(it);
  return true;
}

void map::close() {
  for (auto& e : m_layers) removing(e.l.get());
  m_layers.clear();
}

int map::watch_removals(std::function<void(layer*)> f) {
  m_watchers.emplace_back(m_next_watcher, std::move(f));
  return m_next_watcher++;
}

void map::unwatch_removals(int id) {
  std::erase_if(m_watchers, [id](const auto& w) { return w.first == id; });
}

void map::removing(layer* l) {
  const auto watchers = m_watchers;  // a watcher may unwatch
  for (const auto& [id, f] : watchers)
    if (f) f(l);
}

std::vector<layer*> map::layers() const {
  std::vector<const entry*> order;
  for (auto& e : m_layers) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const entry* a, const entry* b) {
    if (a->l->z_order != b->l->z_order) return a->l->z_order < b->l->z_order;
    return a->seq > b->seq;
  });
  std::vector<layer*> out;
  for (auto* e : order) out.push_back(e->l.get());
  return out;
}

void map::set_z_order(layer* l, int z) {
  if (l) l->z_order = z;
}

// ---------------------------------------------------------------- extents and scale

void map::set_cs(std::optional<coord_system> cs) {
  m_cs = std::move(cs);
  for (auto& e : m_layers) e.l->set_target_cs(m_cs);
}

extent map::full_extent() {
  extent e;
  for (auto& l : m_layers) e = e.united(l.l->projected_bounds());
  return e;
}

void map::recalc_extent() {
  for (auto& l : m_layers) l.l->recalc_extent();
}

view_transform map::view() const {
  view_transform v;
  v.zoom = m_zoom;
  v.centre = m_centre;
  v.device_centre = QPointF(m_view_size.width() / 2.0, m_view_size.height() / 2.0);
  v.rotation = m_rotation;
  v.dpi = m_dpi;
  v.px_dpi = m_dpi;
  v.frame = QRectF(QPointF(0, 0), QSizeF(m_view_size));
  return v;
}

extent map::visible_extent() const {
  view_transform v = view();
  extent e;
  for (QPointF q : {QPointF(0, 0), QPointF(m_view_size.width(), 0), QPointF(0, m_view_size.height()),
                    QPointF(m_view_size.width(), m_view_size.height())})
    e = e.united(v.to_map(q));
  return e;
}

void map::set_visible_extent(const extent& e) {
  if (e.empty()) return;
  m_centre = e.centre();
  double w = std::max(e.width(), 1e-9), h = std::max(e.height(), 1e-9);
  m_zoom = std::min(m_view_size.width() / w, m_view_size.height() / h);
  if (!(m_zoom > 0) || !std::isfinite(m_zoom)) m_zoom = 1;
}

void map::set_zoom(double z) {
  if (z > 0 && std::isfinite(z)) m_zoom = z;
}

void map::zoom_by(double factor, QPointF anchor) {
  if (!(factor > 0)) return;
  point before = screen_to_map(anchor);
  m_zoom *= factor;
  point after = screen_to_map(anchor);
  m_centre.x += before.x - after.x;
  m_centre.y += before.y - after.y;
}

double map::scale_denominator() const { return m_dpi / (m_zoom * 0.0254); }

void map::set_scale_denominator(double d) {
  if (d > 0) m_zoom = m_dpi / (d * 0.0254);
}

QString map::scale_text() const { return QStringLiteral("1:%1").arg(std::llround(scale_denominator())); }

bool map::set_scale_text(QStringView text) {
  QStringView t = text.trimmed();
  qsizetype colon = t.indexOf(u':');
  bool ok = false;
  double d = (colon >= 0 ? t.mid(colon + 1) : t).trimmed().toString().replace(u' ', QString()).toDouble(&ok);
  if (colon >= 0 && ok) {
    double n = t.left(colon).trimmed().toString().toDouble(&ok);
    if (ok && n > 0) d /= n;
  }
  if (!ok || !(d > 0)) return false;
  set_scale_denominator(d);
  return true;
}

void map::set_rotation(double radians, point centre) {
  m_rotation = radians;
  m_centre = centre;
}

// ---------------------------------------------------------------- renderer

namespace {

Qt::BrushStyle brush_of(const std::string& stock) {
  if (stock == "SOLID" || stock.empty()) return Qt::SolidPattern;
  if (stock == "CLEAR" || stock == "TRANSPARENT") return Qt::NoBrush;
  if (stock == "CROSS") return Qt::CrossPattern;
  if (stock == "DIAGCROSS") return Qt::DiagCrossPattern;
  if (stock == "FDIAGONAL") return Qt::FDiagPattern;
  if (stock == "BDIAGONAL") return Qt::BDiagPattern;
  if (stock == "HORIZONTAL") return Qt::HorPattern;
  if (stock == "VERTICAL") return Qt::VerPattern;
  return Qt::SolidPattern;
}

Qt::PenStyle pen_of(const std::string& stock) {
  if (stock == "CLEAR" || stock == "TRANSPARENT") return Qt::NoPen;
  if (stock == "DASH") return Qt::DashLine;
  if (stock == "DOT") return Qt::DotLine;
  if (stock == "DASHDOT") return Qt::DashDotLine;
  if (stock == "DASHDOTDOT") return Qt::DashDotDotLine;
  return Qt::SolidLine;
}

struct placed_label {
  QRectF box;
};

/// The labels of each object drawn so far in one render, by the value of their group field:
/// where each stands on the device, its box turned as drawn.
using object_labels = std::unordered_map<std::string, std::vector<QPolygonF>>;

// Half a pixel inside the box: labels of one object set edge to edge (a building's number
// above its point, its function below) do not count as covering each other.
QPolygonF device_box(const QTransform& t, const QRectF& box) { return t.map(QPolygonF(box.adjusted(0.5, 0.5, -0.5, -0.5))); }

/// How far across its lines (y of the label's own frame, drawn through t) the box moves so that
/// it covers none of `others` and stays whole in `frame`: 0 when it covers none, the nearest
/// clear place within three heights of the box, first away from the label it covers; nullopt
/// when there is none (the map has no room: it stays).
std::optional<double> shift_apart(const QTransform& t, const QRectF& box, const std::vector<QPolygonF>& others,
                                  const QRectF& frame) {
  auto covers = [&](const QRectF& b) {
    const QPolygonF here = device_box(t, b);
    return std::find_if(others.begin(), others.end(), [&](const QPolygonF& o) { return here.intersects(o); });
  };
  const auto hit = covers(box);
  if (hit == others.end()) return 0.0;
  const double away = t.inverted().map(hit->boundingRect().center()).y() > box.center().y() ? -1 : 1;
  const double step = std::max(1.0, box.height() / 8);
  for (double d = step; d <= 3 * box.height(); d += step)
    for (double dir : {away, -away}) {
      const QRectF moved = box.translated(0, dir * d);
      if (frame.contains(t.mapRect(moved)) && covers(moved) == others.end()) return dir * d;
    }
  return std::nullopt;
}

class painter_job {
 public:
  painter_job(QPainter& p, const view_transform& vt, const map& m, const extent& box, std::vector<placed_label>& placed,
              object_labels& objects, QRectF frame, render_part part)
      : m_p(p), m_vt(vt), m_map(m), m_box(box), m_sizes(vt.sizes()), m_placed(placed), m_objects(objects), m_frame(frame),
        m_part(part) {
    m_prog_scale.px_per_twip = vt.dpi / 1440;
    m_prog_scale.px_per_pixel = vt.dpi / vt.px_dpi;
    m_fast = vt.rotation == 0;
  }

  void vector(vector_layer& l, std::vector<std::function<void(QPainter&)>>& labels) {
    double denom = m_vt.scale_denominator();
    // sections that apply at this scale, with their filters parsed once
    struct active {
      const section* s;
      std::optional<filter> f;
    };
    std::vector<active> secs;
    for (size_t i = 0; i < l.params().count(); ++i) {
      const section& s = l.params().at(i);
      if (!s.visible || !s.fits_scale(denom)) continue;
      std::optional<filter> f;
      if (!s.query.empty()) {
        auto parsed = filter::parse(s.query);
        if (!parsed) continue;
        f = std::move(*parsed);
      }
      secs.push_back({&s, std::move(f)});
    }
    std::vector<shape*> shapes = l.query({.box = m_box});
    paint_ctx ctx{m_p, m_vt, l};
    std::unordered_set<std::string> seen_texts;
    for (shape* s : shapes) {
      if (s->hidden()) continue;
      // a layer in another system is drawn through its shapes' transformed copies
      const shape* g = l.map_geometry(*s);
      if (!g) continue;
      const bool shapes_too = m_part != render_part::labels, labels_too = m_part != render_part::without_labels;
      auto draw_with = [&](const section& sec) {
        if (l.paint_shape) {
          section copy = sec;
          m_p.save();
          // For the labels alone the hook only sets the section: what it draws goes nowhere.
          if (!shapes_too) m_p.setClipRegion(QRegion());
          bool go = l.paint_shape(ctx, *s, copy);
          m_p.restore();
          if (!go) return;
          if (shapes_too) draw(*s, *g, copy);
          if (labels_too) label(*s, *g, copy, labels, seen_texts);
        } else {
          if (shapes_too) draw(*s, *g, sec);
          if (labels_too) label(*s, *g, sec, labels, seen_texts);
        }
      };
      if (const section* own = s->own_params_if_any()) {
        draw_with(*own);
        continue;
      }
      for (auto& a : secs)
        if (!a.f || a.f->matches(*s)) draw_with(*a.s);
    }
    if (m_part == render_part::labels) return;
    // the selection over the layer's shapes
    const selection_style& sel = m_map.selection;
    QColor c = sel.color;
    QPen pen(c, std::max(1.0, sel.width * m_vt.dpi / 1440));
    pen.setJoinStyle(Qt::RoundJoin);
    for (shape* sel_shape : shapes) {
      if (!sel_shape->selected() || sel_shape->hidden()) continue;
      const shape* s = l.map_geometry(*sel_shape);
      if (!s) continue;
      m_p.setPen(pen);
      if (s->type() == shape_type::polygon && !sel.outline_only) {
        QColor f = c;
        f.setAlphaF(f.alphaF() * sel.opacity / 100.0);
        m_p.setBrush(f);
      } else {
        m_p.setBrush(Qt::NoBrush);
      }
      if (s->type() == shape_type::polygon)
        m_p.drawPath(polygon_path(*s));
      else if (s->type() == shape_type::line)
        for (int i = 0; i < s->part_count(); ++i) m_p.drawPolyline(part(*s, i, false));
      else
        for (int i = 0; i < s->part_count(); ++i)
          for (int k = 0; k < s->part_size(i); ++k) {
            QPointF q = m_vt.to_screen(s->get_point(i, k));
            double r = pen.widthF() * 2;
            m_p.drawEllipse(q, r, r);
          }
    }
  }

 private:
  QPolygonF part(const shape& s, int i, bool close) const {
    int n = s.part_size(i);
    const point4* pts = s.part_data(i);
    QPolygonF poly;
    poly.reserve(n + 1);
    if (m_fast) {
      double z = m_vt.zoom, cx = m_vt.centre.x, cy = m_vt.centre.y, dx = m_vt.device_centre.x(),
             dy = m_vt.device_centre.y();
      for (int k = 0; k < n; ++k) poly.append(QPointF(dx + (pts[k].x - cx) * z, dy - (pts[k].y - cy) * z));
    } else {
      for (int k = 0; k < n; ++k) poly.append(m_vt.to_screen({pts[k].x, pts[k].y}));
    }
    if (close && n > 1 && poly.front() != poly.back()) poly.append(poly.front());
    return poly;
  }

  QPainterPath polygon_path(const shape& s) const {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (int i = 0; i < s.part_count(); ++i)
      if (s.part_size(i) > 0) path.addPolygon(part(s, i, true));
    return path;
  }

  QPen stroke_pen(QRgb color, const prop& width, const shape& s) const {
    auto w = width.resolve_px(&s, m_sizes);
    QPen pen(QColor::fromRgba(color), w ? std::max(*w, 1.0) : 1.0);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
  }

  // outline or line: a stock style or a line program along each part
  // s gives the values, g the geometry (s itself, or its copy in the map's system)
  void stroke(const shape& s, const shape& g, const prop& style, QRgb color, const prop& width, bool rings) {
    if (qAlpha(color) == 0) return;
    if (!width.resolve_px(&s, m_sizes) && !width.is_field()) return;
    QPen pen = stroke_pen(color, width, s);
    if (auto prog = style.program()) {
      for (int i = 0; i < g.part_count(); ++i) {
        QPolygonF poly = part(g, i, rings);
        run_line_program(m_p, *prog, std::span<const QPointF>(poly.constData(), poly.size()), pen, m_prog_scale);
      }
      return;
    }
    Qt::PenStyle ps = pen_of(style.stock());
    if (ps == Qt::NoPen) return;
    pen.setStyle(ps);
    m_p.setPen(pen);
    m_p.setBrush(Qt::NoBrush);
    for (int i = 0; i < g.part_count(); ++i) {
      if (rings)
        m_p.drawPolygon(part(g, i, false));
      else
        m_p.drawPolyline(part(g, i, false));
    }
  }

  void draw(const shape& s, const shape& g, const section& sec) {
    switch (s.type()) {
      case shape_type::polygon: {
        const area_params& a = sec.area;
        QRgb fill = a.color.resolve_color(&s);
        Qt::BrushStyle bs = brush_of(a.pattern.stock());
        if (bs != Qt::NoBrush && qAlpha(fill) != 0) {
          m_p.setPen(Qt::NoPen);
          m_p.setBrush(QBrush(QColor::fromRgba(fill), bs));
          if (g.part_count() == 1)
            m_p.drawPolygon(part(g, 0, false));
          else
            m_p.drawPath(polygon_path(g));
        }
        stroke(s, g, a.outline_style, a.outline_color.resolve_color(&s), a.outline_width, true);
        break;
      }
      case shape_type::line:
        stroke(s, g, sec.line.style, sec.line.color.resolve_color(&s), sec.line.width, false);
        break;
      case shape_type::point:
      case shape_type::multipoint: {
        const marker_params& mk = sec.marker;
        auto size = mk.size.resolve_px(&s, m_sizes);
        if (!size) break;
        QRgb fill = mk.color.resolve_color(&s);
        auto ow = mk.outline_width.resolve_px(&s, m_sizes);
        QPen pen = ow ? QPen(QColor::fromRgba(mk.outline_color.resolve_color(&s)), *ow) : QPen(Qt::NoPen);
        std::string st = mk.style.stock();
        std::string symbol = mk.symbol.parsed().type == notation::kind::symbol  ? mk.symbol.parsed().name
                             : mk.style.parsed().type == notation::kind::symbol ? mk.style.parsed().name
                                                                                : std::string();
        double angle = symbol.empty() ? 0 : mk.rotate.resolve_angle(&s) - m_vt.rotation;
        for (int i = 0; i < g.part_count(); ++i)
          for (int k = 0; k < g.part_size(i); ++k) {
            QPointF at = m_vt.to_screen(g.get_point(i, k));
            // a symbol that cannot be read falls back to the plain marker
            if (symbol.empty() || !paint_symbol(m_p, symbol, at, *size, angle, fill)) marker(at, *size, st, fill, pen);
          }
        break;
      }
    }
  }

  void marker(QPointF c, double size, const std::string& style, QRgb fill, const QPen& outline) {
    double h = size / 2;
    QColor col = QColor::fromRgba(fill);
    if (style == "CROSS" || style == "DIAGCROSS") {
      QPen pen(col, std::max(1.0, size / 8));
      m_p.setPen(pen);
      if (style == "CROSS") {
        m_p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y()));
        m_p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
      } else {
        m_p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
        m_p.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
      }
      return;
    }
    m_p.setPen(outline);
    m_p.setBrush(qAlpha(fill) ? QBrush(col) : QBrush(Qt::NoBrush));
    if (style == "CIRCLE") {
      m_p.drawEllipse(c, h, h);
    } else if (style.rfind("TRIANGLE", 0) == 0) {
      QPolygonF t;
      if (style == "TRIANGLEDOWN")
        t << QPointF(c.x() - h, c.y() - h) << QPointF(c.x() + h, c.y() - h) << QPointF(c.x(), c.y() + h);
      else if (style == "TRIANGLELEFT")
        t << QPointF(c.x() + h, c.y() - h) << QPointF(c.x() + h, c.y() + h) << QPointF(c.x() - h, c.y());
      else if (style == "TRIANGLERIGHT")
        t << QPointF(c.x() - h, c.y() - h) << QPointF(c.x() - h, c.y() + h) << QPointF(c.x() + h, c.y());
      else
        t << QPointF(c.x() - h, c.y() + h) << QPointF(c.x() + h, c.y() + h) << QPointF(c.x(), c.y() - h);
      m_p.drawPolygon(t);
    } else {
      m_p.drawRect(QRectF(c.x() - h, c.y() - h, size, size));
    }
  }

  point anchor_of(const shape& s) const {
    switch (s.type()) {
      case shape_type::point:
      case shape_type::multipoint: return s.get_point(0, 0);
      case shape_type::line: {
        // the middle of the first part by length
        double total = 0;
        int n = s.part_size(0);
        for (int k = 1; k < n; ++k) total += std::hypot(s.get_point(0, k).x - s.get_point(0, k - 1).x,
                                                        s.get_point(0, k).y - s.get_point(0, k - 1).y);
        double half = total / 2, run = 0;
        for (int k = 1; k < n; ++k) {
          point a = s.get_point(0, k - 1), b = s.get_point(0, k);
          double d = std::hypot(b.x - a.x, b.y - a.y);
          if (run + d >= half && d > 0) {
            double t = (half - run) / d;
            return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
          }
          run += d;
        }
        return s.get_point(0, 0);
      }
      case shape_type::polygon: {
        point c = s.centroid();
        return s.distance_to(c) == 0 ? c : s.point_on_shape();
      }
    }
    return {};
  }

  void label(const shape& s, const shape& g, const section& sec, std::vector<std::function<void(QPainter&)>>& out,
             std::unordered_set<std::string>& seen) {
    const label_params& lp = sec.labels;
    if (!lp.visible || s.point_count() == 0) return;
    std::string text = lp.text_for(s);
    if (text.empty()) return;
    if (!lp.duplicates && !seen.insert(text).second) return;
    auto size = lp.font_size.resolve_px(&s, m_sizes);
    if (!size || *size < 1) return;
    QString qt = QString::fromStdString(text);
    qt.replace(QLatin1String("<BR>"), QLatin1String("\n"), Qt::CaseInsensitive).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QFont font(QString::fromStdString(lp.font_name));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(*size))));
    QPointF at = m_vt.to_screen(anchor_of(g));
    double angle = lp.rotate.resolve_angle(&s) - m_vt.rotation;
    // Text that would stand upside down on the picture (a label turned by more than a right
    // angle either way, as files give house numbers at 180° + the wall's direction) is turned
    // half round and its box mirrored about the point: the same place, read from below.
    const bool flip = std::cos(angle) < -1e-9;
    if (flip) angle = std::remainder(angle + std::numbers::pi, 2 * std::numbers::pi);
    int positions = lp.positions_for(&s);
    double gap = lp.outline_width.resolve_px(&s, m_sizes).value_or(0);
    QRgb font_color = lp.font_color.resolve_color(&s);
    QRgb box_color = lp.color.resolve_color(&s);
    Qt::BrushStyle box_brush = brush_of(lp.pattern.stock());
    Qt::PenStyle frame = pen_of(lp.outline_style.stock());
    bool allocate = lp.allocator;
    const std::string object = lp.group.empty() ? std::string() : to_text(s.get_field(lp.group));
    out.push_back([=, this](QPainter& pp) {
      QFontMetricsF fm(font);
      QRectF r = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, qt);
      r.moveTo(0, 0);
      int order[] = {middle_center, up_right, up_left, down_right, down_left, up_center, down_center, middle_right,
                     middle_left};
      std::vector<int> tries;
      for (int b : order)
        if (positions & b) tries.push_back(b);
      if (positions & flow)
        for (int b : order)
          if (!(positions & b)) tries.push_back(b);
      for (int pos : tries) {
        QRectF box = r;
        double w = r.width(), h = r.height();
        double x = pos & (up_left | middle_left | down_left) ? -w - gap : pos & (up_right | middle_right | down_right) ? gap : -w / 2;
        double y = pos & (up_left | up_center | up_right) ? -h - gap : pos & (down_left | down_center | down_right) ? gap : -h / 2;
        box.moveTo(flip ? -x - w : x, flip ? -y - h : y);
        QTransform t;
        t.translate(at.x(), at.y());
        t.rotateRadians(-angle);
        if (!object.empty())
          if (auto d = shift_apart(t, box, m_objects[object], m_frame)) box.translate(0, *d);
        QRectF on_device = t.mapRect(box);
        // A label is whole on the picture or not there: one at the frame would lose its ends.
        if (!m_frame.contains(on_device)) continue;
        if (allocate) {
          bool clash = false;
          for (auto& pl : m_placed)
            if (pl.box.intersects(on_device)) clash = true;
          if (clash) continue;
          m_placed.push_back({on_device});
        }
        if (!object.empty()) m_objects[object].push_back(device_box(t, box));
        pp.save();
        pp.setTransform(t, true);
        if (box_brush != Qt::NoBrush && qAlpha(box_color)) pp.fillRect(box, QBrush(QColor::fromRgba(box_color), box_brush));
        if (frame != Qt::NoPen) {
          pp.setPen(QPen(QColor::fromRgba(font_color), 1, frame));
          pp.setBrush(Qt::NoBrush);
          pp.drawRect(box);
        }
        pp.setFont(font);
        pp.setPen(QColor::fromRgba(font_color));
        pp.drawText(box, Qt::AlignLeft | Qt::AlignTop, qt);
        pp.restore();
        return;
      }
    });
  }

  QPainter& m_p;
  const view_transform& m_vt;
  const map& m_map;
  extent m_box;
  size_ctx m_sizes;
  program_scale m_prog_scale;
  bool m_fast = true;
  std::vector<placed_label>& m_placed;
  object_labels& m_objects;
  QRectF m_frame;
  render_part m_part;
};

}  // namespace

void map::render(QPainter& p, const QRect& target, const extent& box, int dpi) const {
  if (box.empty() || target.isEmpty()) return;
  view_transform vt;
  double w = std::max(box.width(), 1e-12), h = std::max(box.height(), 1e-12);
  vt.zoom = std::min(target.width() / w, target.height() / h);
  vt.centre = box.centre();
  vt.device_centre = QRectF(target).center();
  vt.rotation = m_rotation;
  vt.dpi = dpi;
  vt.px_dpi = dpi == static_cast<int>(m_dpi) ? m_dpi : 96;
  vt.frame = QRectF(target);
  render(p, target, vt);
}

void map::render(QPainter& p, const QRect& target, const view_transform& vt, render_part part) const {
  const QRectF frame = vt.frame.isEmpty() ? QRectF(target) : vt.frame;
  p.save();
  p.setClipRect(target);
  if (part != render_part::labels) p.fillRect(target, background);
  p.setRenderHint(QPainter::Antialiasing, antialiased);
  p.setRenderHint(QPainter::TextAntialiasing, antialiased);
  extent view_box;
  for (QPointF q : {QPointF(target.left(), target.top()), QPointF(target.right() + 1, target.top()),
                    QPointF(target.left(), target.bottom() + 1), QPointF(target.right() + 1, target.bottom() + 1)})
    view_box = view_box.united(vt.to_map(q));
  double denom = vt.scale_denominator();
  std::vector<layer*> order = layers();
  // label drawers refer to their jobs, which therefore live until the end
  std::vector<std::unique_ptr<painter_job>> jobs;
  std::vector<placed_label> placed;
  object_labels objects;
  std::vector<std::function<void(QPainter&)>> top_labels;
  auto draw_layer = [&](layer* l) {
    if (!l->is_vector() && part == render_part::labels) return;
    if (!l->is_vector()) {
      // Pictures are drawn straight at the layer's opacity: they have no overlapping parts of their own.
      p.save();
      p.setOpacity(p.opacity() * std::clamp(l->opacity, 0, 100) / 100.0);
      l->paint_picture(p, target, vt, m_cs);
      p.restore();
      return;
    }
    auto* vl = static_cast<vector_layer*>(l);
    std::vector<std::function<void(QPainter&)>> labels;
    if (part == render_part::labels && l->opacity < 100) {
      // The layer's labels at its opacity (a whole faint layer is laid over as one picture).
      jobs.push_back(std::make_unique<painter_job>(p, vt, *this, view_box, placed, objects, frame, part));
      jobs.back()->vector(*vl, labels);
      if (!labels_on_top) {
        p.save();
        p.setOpacity(p.opacity() * std::max(0, l->opacity) / 100.0);
        for (auto& f : labels) f(p);
        p.restore();
        labels.clear();
      }
    } else if (l->opacity >= 100) {
      jobs.push_back(std::make_unique<painter_job>(p, vt, *this, view_box, placed, objects, frame, part));
      jobs.back()->vector(*vl, labels);
    } else {
      // a faint layer is drawn whole, then laid over the others at its opacity
      QImage buffer(target.size(), QImage::Format_ARGB32_Premultiplied);
      buffer.fill(Qt::transparent);
      {
        QPainter bp(&buffer);
        bp.setRenderHints(p.renderHints());
        bp.translate(-target.topLeft());
        jobs.push_back(std::make_unique<painter_job>(bp, vt, *this, view_box, placed, objects, frame, part));
        jobs.back()->vector(*vl, labels);
        if (!labels_on_top) {
          for (auto& f : labels) f(bp);
          labels.clear();
        }
      }
      p.save();
      p.setOpacity(std::max(0, l->opacity) / 100.0);
      p.drawImage(target.topLeft(), buffer);
      p.restore();
    }
    for (auto& f : labels) {
      if (labels_on_top)
        top_labels.push_back(std::move(f));
      else
        f(p);
    }
  };
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    layer* l = *it;
    if (!l->active || !l->fits_scale(denom)) continue;
    std::vector<layer*> subs = l->sub_layers();
    if (subs.empty()) {
      draw_layer(l);
      continue;
    }
    // a layer of sub-layers (a feature service) first gathers what the view needs, then draws them in order
    l->prepare_view(view_box, m_cs);
    for (layer* sub : l->sub_layers())
      if (sub->active && sub->fits_scale(denom)) draw_layer(sub);
  }
  for (auto& f : top_labels) f(p);
  if (paint_extra && part != render_part::labels) {
    p.save();
    paint_extra(p, vt);
    p.restore();
  }
  p.restore();
}

}  // namespace kit::gis
