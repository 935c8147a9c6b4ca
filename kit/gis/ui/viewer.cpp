#include "kit/gis/ui/viewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <chrono>
#include <thread>

#include "kit/gis/export.h"

namespace kit::gis {

struct viewer::job {
  view_transform vt;
  QSize size;
  int generation = 0;
  QColor background;
  std::thread thread;
  QImage image;
};

viewer::viewer(QWidget* parent)
    : QWidget(parent), m_map(std::make_unique<map>()), m_editor(std::make_unique<class editor>(*this)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_map->set_view_size(size());
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] { start_render(); });
}

viewer::~viewer() { stop_render(); }

// ---------------------------------------------------------------- view

extent viewer::full_extent() {
  stop_render();
  return m_map->full_extent();
}

void viewer::zoom_to_full() {
  extent e = full_extent();
  if (!e.empty()) set_visible_extent(e);
}

void viewer::set_visible_extent(const extent& e) {
  sync_size();
  m_map->set_visible_extent(e);
  if (!e.empty()) m_fit = e;
  view_changed();
}

void viewer::set_zoom(double z) {
  m_fit.reset();
  sync_size();
  // Zooming keeps the middle of the view in place.
  m_map->set_zoom(z);
  view_changed();
}

void viewer::zoom_by(double factor, QPointF anchor) {
  m_fit.reset();
  sync_size();
  m_map->zoom_by(factor, anchor);
  view_changed();
}

void viewer::center_on(point p) {
  m_fit.reset();
  sync_size();
  m_map->center_on(p);
  view_changed();
}

bool viewer::set_scale_text(QStringView text) {
  sync_size();
  if (!m_map->set_scale_text(text)) return false;
  m_fit.reset();
  view_changed();
  return true;
}

bool viewer::set_coord_system(int epsg) {
  std::optional<coord_system> cs;
  if (epsg != 0) {
    cs = coord_system::by_epsg(epsg);
    if (!cs) return false;
  }
  stop_render();
  m_map->set_cs(cs);
  m_map->recalc_extent();
  invalidate_whole_map();
  return true;
}

void viewer::view_changed() {
  Q_EMIT visible_extent_changed();
  request_render();
  update();
}

// ---------------------------------------------------------------- repaint control

void viewer::invalidate_whole_map() { request_render(); }
void viewer::invalidate_selection() { request_render(); }
void viewer::invalidate_topmost() { request_render(); }
void viewer::invalidate_editor() { update(); }  // the editor is drawn on every paint

void viewer::lock() {
  m_map->lock();
  stop_render();
}

void viewer::unlock() {
  if (!m_map->locked()) return;
  m_map->unlock();
  if (!m_map->locked()) request_render();
}

void viewer::unlock_all() {
  m_map->unlock_all();
  request_render();
}

void viewer::request_render() {
  ++m_generation;  // whatever runs now is stale
  m_pending = true;
  if (m_map->locked()) return;
  if (m_delay > 0)
    m_timer.start(m_delay);
  else
    start_render();
}

void viewer::start_render() {
  if (m_map->locked() || m_running || !m_pending) return;
  m_pending = false;
  if (width() <= 0 || height() <= 0) return;
  auto j = std::make_shared<job>();
  m_map->set_view_size(size());
  j->vt = m_map->view();
  j->size = size();
  j->generation = m_generation;
  j->background = m_map->background;
  m_job = j;
  m_running = true;
  Q_EMIT busy(true);
  const map* scene = m_map.get();
  const bool tiled = m_tiled;
  const int progressive = m_progressive;
  j->thread = std::thread([this, j, scene, tiled, progressive] {
    QImage img(j->size, QImage::Format_ARGB32_Premultiplied);
    img.fill(j->background);
    QElapsedTimer clock;
    clock.start();
    {
      QPainter p(&img);
      const int strip = tiled || progressive > 0 ? 256 : j->size.height();
      const bool pieces = strip < j->size.height();
      for (int y = 0; y < j->size.height(); y += strip) {
        if (m_generation != j->generation) break;  // a newer view is wanted
        render_scene(*scene, p, QRect(0, y, j->size.width(), std::min(strip, j->size.height() - y)), j->vt,
                     pieces ? render_part::without_labels : render_part::all);
        if (progressive > 0 && clock.elapsed() > progressive && y + strip < j->size.height()) {
          QImage part = img.copy();
          QMetaObject::invokeMethod(
              this,
              [this, j, part] {
                if (j->generation != m_generation) return;
                m_image = part;
                m_image_view = j->vt;
                m_has_image = true;
                update();
              },
              Qt::QueuedConnection);
        }
      }
      if (pieces && m_generation == j->generation)
        render_scene(*scene, p, QRect(QPoint(0, 0), j->size), j->vt, render_part::labels);
    }
    j->image = img;
    QMetaObject::invokeMethod(this, [this, j] { finish_render(j, false); }, Qt::QueuedConnection);
  });
}

void viewer::finish_render(std::shared_ptr<job> j, bool) {
  if (j->thread.joinable()) j->thread.join();
  if (j != m_job) return;
  m_job.reset();
  m_running = false;
  if (j->generation == m_generation) {
    m_image = j->image;
    m_image_view = j->vt;
    m_has_image = true;
    update();
    Q_EMIT rendered();
  }
  Q_EMIT busy(false);
  if (m_pending && !m_map->locked() && !m_timer.isActive()) start_render();
}

void viewer::stop_render() {
  // The picture still shows the layers as they are; it is taken when its event arrives.
  if (m_job && m_job->thread.joinable()) m_job->thread.join();
}

bool viewer::wait_for_render(int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (m_running || m_timer.isActive() || (m_pending && !m_map->locked() && width() > 0 && height() > 0)) {
    if (clock.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!m_running && m_pending && !m_timer.isActive()) start_render();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---------------------------------------------------------------- painting

void viewer::paintEvent(QPaintEvent*) {
  m_in_paint = true;
  QPainter p(this);
  p.fillRect(rect(), m_map->background);
  view_transform now = m_map->view();
  if (m_has_image) {
    // The last picture, moved and scaled to the current view until the new one is ready.
    QPointF tl = now.to_screen(m_image_view.to_map(QPointF(0, 0)));
    double s = now.zoom / m_image_view.zoom;
    if (m_dragging) tl += QPointF(m_last - m_press);
    QRectF target(tl, QSizeF(m_image.width() * s, m_image.height() * s));
    p.setRenderHint(QPainter::SmoothPixmapTransform, s != 1);
    p.drawImage(target, m_image);
  }
  if (m_banding) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(QColor(0, 0, 255, 30));
    p.drawRect(QRect(m_press, m_last).normalized());
  }
  if (!m_dragging) {
    p.setRenderHint(QPainter::Antialiasing);
    paint_marks(p, now);
    if (m_mode == mode::edit) m_editor->paint(p, now);
    if (paint_editor) paint_editor(p, now);
  }
  m_in_paint = false;
}

void viewer::paint_marks(QPainter& p, const view_transform& vt) {
  if (!m_preview.empty()) {
    p.setPen(QPen(m_preview_pen, m_preview_width));
    p.setBrush(Qt::NoBrush);
    for (const auto& s : m_preview)
      for (int part = 0; part < s->part_count(); ++part) {
        QPolygonF line;
        for (int i = 0; i < s->part_size(part); ++i) line << vt.to_screen(s->get_point(part, i));
        if (line.size() == 1) {
          p.drawEllipse(line.front(), 3, 3);
          continue;
        }
        if (s->type() == shape_type::polygon && line.size() > 2 && line.front() != line.back()) line << line.front();
        p.drawPolyline(line);
      }
  }
  if (m_band != band_kind::none) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(QColor(0, 0, 255, 30));
    if (m_band == band_kind::rectangle) {
      p.drawRect(QRect(m_band_from, m_band_to).normalized());
    } else {
      const QPoint d = m_band_to - m_band_from;
      const double r = std::hypot(d.x(), d.y());
      p.drawEllipse(QPointF(m_band_from), r, r);
    }
  }
}

void viewer::set_band(band_kind k, QPoint from, QPoint to) {
  m_band = k;
  m_band_from = from;
  m_band_to = to;
  update();
}

void viewer::set_preview(std::vector<std::unique_ptr<shape>> shapes, const QColor& pen, int width_px) {
  m_preview = std::move(shapes);
  m_preview_pen = pen;
  m_preview_width = width_px;
  update();
}

void viewer::set_3d(bool on) {
  if (!on && !m_3d) return;
  view_3d().setGeometry(rect());
  m_3d->setVisible(on);
  if (on) m_3d->raise();
}

bool viewer::is_3d() const { return m_3d && !m_3d->isHidden(); }

view3d& viewer::view_3d() {
  if (!m_3d) {
    m_3d = new view3d(this);
    m_3d->hide();
  }
  return *m_3d;
}

void viewer::resizeEvent(QResizeEvent*) {
  if (m_3d) m_3d->setGeometry(rect());
  m_map->set_view_size(size());
  // A box shown whole (the whole map, say, shown before the window had its size) stays whole.
  if (m_fit) m_map->set_visible_extent(*m_fit);
  view_changed();
}

// ---------------------------------------------------------------- modes and input

void viewer::set_mode(mode m) {
  m_mode = m;
  m_dragging = m_banding = false;
  apply_cursor();
}

void viewer::set_mode_cursor(mode m, const QCursor& c) {
  m_cursors[m] = c;
  apply_cursor();
}

void viewer::apply_cursor() {
  auto it = m_cursors.find(m_mode);
  if (it != m_cursors.end())
    setCursor(it->second);
  else if (m_mode == mode::drag)
    setCursor(Qt::OpenHandCursor);
  else if (m_mode == mode::zoom)
    setCursor(Qt::CrossCursor);
  else
    unsetCursor();
}

void viewer::mousePressEvent(QMouseEvent* e) {
  // The editor takes a press on its vertex before the listeners see it.
  if (m_mode == mode::edit && e->button() == m_mode_button) m_editor->mouse_press(e->position(), e->modifiers());
  Q_EMIT mouse_down(e, screen_to_map(e->position()));
  if (e->button() != m_mode_button) return;
  m_press = m_last = e->position().toPoint();
  if (m_mode == mode::drag) m_dragging = true;
  if (m_mode == mode::zoom) m_banding = true;
}

void viewer::mouseMoveEvent(QMouseEvent* e) {
  if (m_mode == mode::edit) m_editor->mouse_move(e->position());
  Q_EMIT mouse_move(e, screen_to_map(e->position()));
  if (m_dragging || m_banding) {
    m_last = e->position().toPoint();
    update();
  }
}

void viewer::mouseReleaseEvent(QMouseEvent* e) {
  // The mode finishes its drag first: a listener may switch the mode back on this release.
  finish_mode(e);
  Q_EMIT mouse_up(e, screen_to_map(e->position()));
}

void viewer::finish_mode(QMouseEvent* e) {
  if (e->button() != m_mode_button) return;
  if (m_mode == mode::edit) {
    // A click adds a vertex to the shape being edited; with nothing edited the listeners act.
    m_editor->mouse_release(e->position());
    return;
  }
  QPoint at = e->position().toPoint();
  if (m_dragging) {
    m_dragging = false;
    QPoint d = at - m_press;
    if (!d.isNull()) {
      view_transform v = m_map->view();
      center_on(v.to_map(v.device_centre - QPointF(d)));
    } else {
      update();
    }
  } else if (m_banding) {
    m_banding = false;
    QRect r = QRect(m_press, at).normalized();
    if (r.width() > 4 && r.height() > 4) {
      extent box = extent{}.united(screen_to_map(m_press)).united(screen_to_map(at));
      set_visible_extent(box);
    } else {
      zoom_by(2, at);
    }
  }
}

void viewer::mouseDoubleClickEvent(QMouseEvent* e) { Q_EMIT double_click(e, screen_to_map(e->position())); }
void viewer::wheelEvent(QWheelEvent* e) { Q_EMIT wheel(e, screen_to_map(e->position())); }
void viewer::keyPressEvent(QKeyEvent* e) { Q_EMIT key_down(e); }
void viewer::keyReleaseEvent(QKeyEvent* e) { Q_EMIT key_up(e); }

// ---------------------------------------------------------------- hit testing

std::optional<viewer::hit> viewer::locate(QPointF screen, double tolerance_px) {
  stop_render();  // the layers' indexes are read here
  point p = screen_to_map(screen);
  double tol = tolerance_px / m_map->zoom();
  double denom = m_map->scale_denominator();
  // A service layer (WFS) keeps its shapes in vector sub-layers.
  const auto in_layer = [&](layer* l) -> std::optional<hit> {
    if (!l->active || !l->is_vector()) return std::nullopt;
    auto* vl = static_cast<vector_layer*>(l);
    if (shape* s = vl->locate(p, tol); s && !s->hidden()) return hit{vl, s};
    return std::nullopt;
  };
  for (layer* l : m_map->layers()) {
    if (!l->active || !l->fits_scale(denom)) continue;
    if (auto h = in_layer(l)) return h;
    for (layer* sub : l->sub_layers())
      if (auto h = in_layer(sub)) return h;
  }
  return std::nullopt;
}

void zoom_with_wheel(viewer& v) {
  QObject::connect(&v, &viewer::wheel, &v, [&v](QWheelEvent* e, point) {
    if (v.scene().is_empty()) return;
    v.zoom_by(e->angleDelta().y() > 0 ? 2.5 : 0.4, e->position());
    e->accept();
  });
}

}  // namespace kit::gis
