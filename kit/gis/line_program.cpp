#include "kit/gis/line_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

namespace kit::gis {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct verb {
  const char* name;
  line_program::op o;
};
constexpr verb verbs[] = {{"FOR", line_program::op::for_},   {"F", line_program::op::for_},
                          {"END", line_program::op::end},    {"E", line_program::op::end},
                          {"LINE", line_program::op::line},  {"L", line_program::op::line},
                          {"MOVE", line_program::op::move},  {"M", line_program::op::move},
                          {"GOTO", line_program::op::go_to}, {"G", line_program::op::go_to},
                          {"DRAW", line_program::op::draw},  {"FILL", line_program::op::fill},
                          {"I", line_program::op::poly},     {"COLOR", line_program::op::color},
                          {"COLOUR", line_program::op::color}, {"WIDTH", line_program::op::width}};

}  // namespace

std::optional<line_program> line_program::parse(std::string_view code) {
  line_program p;
  std::vector<int> open;
  size_t i = 0;
  auto blanks = [&] {
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
  };
  while (true) {
    blanks();
    if (i >= code.size()) break;
    std::string name;
    while (i < code.size() && std::isalpha(static_cast<unsigned char>(code[i]))) name += upper(code[i++]);
    blanks();
    if (name.empty() || i >= code.size() || code[i] != '(') return std::nullopt;
    ++i;
    cmd c;
    bool known = false;
    for (auto& v : verbs)
      if (name == v.name) c.o = v.o, known = true;
    if (!known) return std::nullopt;
    // arguments: numbers with an optional unit, separated by blanks or commas
    while (true) {
      while (i < code.size() && (code[i] == ' ' || code[i] == ',' || code[i] == '\t')) ++i;
      if (i >= code.size()) return std::nullopt;
      if (code[i] == ')') {
        ++i;
        break;
      }
      if (code[i] == '+') ++i;
      double v;
      auto r = std::from_chars(code.data() + i, code.data() + code.size(), v);
      if (r.ec != std::errc()) return std::nullopt;
      i = static_cast<size_t>(r.ptr - code.data());
      arg a{v, len_unit::twips};
      if (i < code.size()) {
        char u = upper(code[i]);
        if (u == 'T') a.u = len_unit::twips, ++i;
        else if (u == 'S') a.u = len_unit::pixels, ++i;
        else if (u == '%') a.u = len_unit::percent, ++i;
      }
      c.args.push_back(a);
    }
    int idx = static_cast<int>(p.cmds.size());
    if (c.o == op::for_) open.push_back(idx);
    if (c.o == op::end) {
      if (open.empty()) return std::nullopt;
      c.jump = open.back();
      p.cmds[open.back()].jump = idx;
      open.pop_back();
    }
    p.cmds.push_back(std::move(c));
  }
  if (!open.empty()) return std::nullopt;
  return p;
}

namespace {

struct walker {
  std::span<const QPointF> pts;
  std::vector<double> cum;  // cumulative length at each vertex
  double total = 0;

  explicit walker(std::span<const QPointF> p) : pts(p) {
    cum.resize(p.size());
    for (size_t i = 1; i < p.size(); ++i) cum[i] = cum[i - 1] + std::hypot(p[i].x() - p[i - 1].x(), p[i].y() - p[i - 1].y());
    total = p.empty() ? 0 : cum.back();
  }
  // segment index holding s
  size_t seg(double s) const {
    if (pts.size() < 2) return 0;
    auto it = std::upper_bound(cum.begin(), cum.end(), s);
    size_t k = it == cum.begin() ? 0 : static_cast<size_t>(it - cum.begin()) - 1;
    return std::min(k, pts.size() - 2);
  }
  QPointF dir(size_t k) const {
    QPointF d = pts[k + 1] - pts[k];
    double l = std::hypot(d.x(), d.y());
    return l > 0 ? d / l : QPointF(1, 0);
  }
  // left of travel on the map, with the device's y pointing down
  static QPointF left(QPointF t) { return {t.y(), -t.x()}; }
  QPointF at(double s, double d, QPointF* tangent = nullptr) const {
    if (pts.empty()) return {};
    if (pts.size() == 1) return pts[0];
    size_t k = seg(s);
    QPointF t = dir(k);
    if (tangent) *tangent = t;
    return pts[k] + t * (s - cum[k]) + left(t) * d;
  }
  // the stroke from s1 to s2 at offset d, following the vertices
  QPolygonF stretch(double s1, double s2, double d) const {
    QPolygonF out;
    if (pts.size() < 2) return out;
    bool back = s2 < s1;
    double a = std::clamp(std::min(s1, s2), 0.0, total), b = std::clamp(std::max(s1, s2), 0.0, total);
    if (b <= a) return out;
    out << at(a, d);
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
      if (cum[k] <= a || cum[k] >= b) continue;
      QPointF n1 = left(dir(k - 1)), n2 = left(dir(k));
      QPointF n = n1 + n2;
      double l = std::hypot(n.x(), n.y());
      double cosh = l / 2;  // cosine of half the turn
      n = l > 1e-9 ? n / l : n1;
      out << pts[k] + n * (cosh > 0.2 ? d / cosh : d);
    }
    out << at(b, d);
    if (back) std::reverse(out.begin(), out.end());
    return out;
  }
};

}  // namespace

void run_line_program(QPainter& painter, const line_program& prog, std::span<const QPointF> pts, const QPen& base,
                      const program_scale& sc) {
  walker w(pts);
  if (w.total <= 0) return;
  QPen pen = base;
  pen.setCapStyle(Qt::FlatCap);
  double s = 0, d = 0;
  auto len = [&](const line_program::arg& a) {
    switch (a.u) {
      case line_program::len_unit::percent: return a.v / 100 * w.total;
      case line_program::len_unit::pixels: return a.v * sc.px_per_pixel;
      case line_program::len_unit::twips: return a.v * sc.px_per_twip;
    }
    return 0.0;
  };
  auto arg = [&](const line_program::cmd& c, size_t i) { return i < c.args.size() ? len(c.args[i]) : 0.0; };
  std::vector<double> block_start(prog.cmds.size(), 0), pass_start(prog.cmds.size(), 0);
  // a safety net against programs that never advance
  long budget = 200000;
  for (size_t pc = 0; pc < prog.cmds.size() && budget > 0; ++pc, --budget) {
    const auto& c = prog.cmds[pc];
    switch (c.o) {
      case line_program::op::for_: block_start[pc] = pass_start[pc] = s; break;
      case line_program::op::end: {
        size_t f = static_cast<size_t>(c.jump);
        double goal = block_start[f] + arg(prog.cmds[f], 0);
        // repeat while there is length left and the block advanced (a block that does not move stops)
        if (s < goal - 1e-9 && s < w.total && s > pass_start[f] + 1e-9) {
          pass_start[f] = s;
          pc = f;  // the loop's ++pc goes on after FOR, so the goal stays measured from the first pass
          continue;
        }
        break;
      }
      case line_program::op::line: {
        double l = arg(c, 0);
        QPolygonF stroke = w.stretch(s, s + l, d);
        if (stroke.size() >= 2) {
          painter.setPen(pen);
          painter.setBrush(Qt::NoBrush);
          painter.drawPolyline(stroke);
        }
        s += l;
        break;
      }
      case line_program::op::move:
        s += arg(c, 0);
        d += arg(c, 1);
        break;
      case line_program::op::go_to:
        s = arg(c, 0);
        d = 0;
        break;
      case line_program::op::draw: {
        QPointF t;
        QPointF from = w.at(std::clamp(s, 0.0, w.total), d, &t);
        double a = arg(c, 0), b = arg(c, 1);
        QPointF to = from + t * a + walker::left(t) * b;
        painter.setPen(pen);
        painter.drawLine(from, to);
        s += a;
        d += b;
        break;
      }
      case line_program::op::fill:
      case line_program::op::poly: {
        QPointF t;
        QPointF cur = w.at(std::clamp(s, 0.0, w.total), d, &t);
        QPolygonF poly;
        poly << cur;
        for (size_t i = 0; i + 1 < c.args.size(); i += 2) {
          cur += t * len(c.args[i]) + walker::left(t) * len(c.args[i + 1]);
          poly << cur;
        }
        if (c.o == line_program::op::fill) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(pen.color());
          painter.drawPolygon(poly);
        } else {
          painter.setPen(pen);
          painter.setBrush(Qt::NoBrush);
          painter.drawPolyline(poly);
        }
        break;
      }
      case line_program::op::color:
        if (c.args.size() >= 3)
          pen.setColor(QColor(std::clamp(static_cast<int>(c.args[0].v), 0, 255),
                              std::clamp(static_cast<int>(c.args[1].v), 0, 255),
                              std::clamp(static_cast<int>(c.args[2].v), 0, 255)));
        break;
      case line_program::op::width: pen.setWidthF(std::max(0.0, arg(c, 0))); break;
    }
  }
}

}  // namespace kit::gis
