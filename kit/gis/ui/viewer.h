#pragma once
// The map widget: shows a map scene rendered on a worker thread into a picture, so panning and
// zooming stay smooth (the last picture is moved and scaled until the new one is ready).
//
// Threads: a render reads the layers on a worker. Code that changes layers or shapes does so between
// lock() and unlock() (lock waits for a running render), or calls stop_render() first; then one of
// the invalidate_* calls asks for a new picture.

#include <QCursor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kit/gis/map.h"
#include "kit/gis/ui/editor.h"
#include "kit/gis/ui/view3d.h"

namespace kit::gis {

class viewer : public QWidget {
  Q_OBJECT

 public:
  explicit viewer(QWidget* parent = nullptr);
  ~viewer() override;

  map& scene() { return *m_map; }
  const map& scene() const { return *m_map; }

  // --- view ---
  extent full_extent();
  /// Shows the whole map.
  void zoom_to_full();
  extent visible_extent() const {
    sync_size();
    return m_map->visible_extent();
  }
  /// Shows the box whole; it stays whole when the widget is resized, until the view is zoomed,
  /// panned or given a scale.
  void set_visible_extent(const extent& e);
  double zoom() const { return m_map->zoom(); }
  void set_zoom(double px_per_unit);
  void zoom_by(double factor, QPointF screen_anchor);
  void center_on(point p);
  double scale_denominator() const { return m_map->scale_denominator(); }
  QString scale_text() const { return m_map->scale_text(); }
  bool set_scale_text(QStringView text);
  /// The map's coordinate system by EPSG code (0 clears it); false when the code is unknown.
  bool set_coord_system(int epsg);
  int coord_system_epsg() const { return m_map->cs() ? m_map->cs()->epsg() : 0; }
  point screen_to_map(QPointF q) const {
    sync_size();
    return m_map->screen_to_map(q);
  }
  QPointF map_to_screen(point p) const {
    sync_size();
    return m_map->map_to_screen(p);
  }
  /// Map units covered by a number of screen pixels.
  double pixels_to_units(double px) const { return px / m_map->zoom(); }

  // --- repaint control ---
  void invalidate_whole_map();
  void invalidate_selection();
  void invalidate_editor();
  void invalidate_topmost();
  /// A render starts this many ms after the last request (0, 100, 200, 700).
  void set_delayed_update(int ms) { m_delay = std::max(0, ms); }
  /// A render running longer than this shows its finished strips (0 = off).
  void set_progressive_update(int ms) { m_progressive = std::max(0, ms); }
  /// Renders in horizontal strips (a stale render stops between strips).
  void set_tiled_paint(bool on) { m_tiled = on; }
  /// Counted; while locked no render starts. lock() waits for a running render to end.
  void lock();
  void unlock();
  bool locked() const { return m_map->locked(); }
  void unlock_all();
  /// Waits for a running render (none starts until the next request).
  void stop_render();
  /// Waits until no render is running or due; false on timeout. For tests and exports.
  bool wait_for_render(int timeout_ms = 30'000);
  /// The last finished picture and the view it was drawn for.
  QImage current_image() const { return m_image; }
  bool in_paint() const { return m_in_paint || m_running; }

  // --- modes ---
  enum class mode { select, zoom, drag, edit };
  void set_mode(mode m);
  mode current_mode() const { return m_mode; }
  /// The button that drives the mode (left by default; right or middle for temporary drags).
  void set_mode_button(Qt::MouseButton b) { m_mode_button = b; }
  Qt::MouseButton mode_button() const { return m_mode_button; }
  void set_mode_cursor(mode m, const QCursor& c);
  int tag = 0;

  // --- 3D ---
  /// Shows the 3D view over the plan (on) or the plan again; the view's blocks are the caller's.
  void set_3d(bool on);
  bool is_3d() const;
  /// The 3D view (made at the first call) and its settings.
  view3d& view_3d();

  // --- hit testing ---
  struct hit {
    vector_layer* layer = nullptr;
    shape* item = nullptr;
  };
  /// The shape under a screen point within `tolerance_px`, top layer first (active, visible at this
  /// scale, not hidden); nullopt when none.
  std::optional<hit> locate(QPointF screen, double tolerance_px = 5);

  /// Drawn over the picture on every paint (the editor's vertices, tracking lines); runs on the UI
  /// thread, so it may read the edited shape.
  std::function<void(QPainter&, const view_transform&)> paint_editor;

  // --- tool marks (drawn over the picture on the UI thread: moving them renders nothing) ---
  /// The vertex editor; it gets the mode button's presses, moves and releases in mode::edit.
  class editor& edit() { return *m_editor; }
  /// A rubber band of a selection: a rectangle between two screen points, or a circle about the
  /// first through the second.
  enum class band_kind { none, rectangle, circle };
  void set_band(band_kind k, QPoint from = {}, QPoint to = {});
  band_kind band() const { return m_band; }
  /// Shapes in map units drawn with a pen while a tool drags them (the outline of a move, the
  /// figure being drawn); replaces the earlier ones. An empty list clears them.
  void set_preview(std::vector<std::unique_ptr<shape>> shapes, const QColor& pen = Qt::black, int width_px = 1);
  const std::vector<std::unique_ptr<shape>>& preview() const { return m_preview; }
  /// The first preview shape, for a tool that changes it in place (then invalidate_editor()).
  shape* preview_shape() { return m_preview.empty() ? nullptr : m_preview.front().get(); }

 Q_SIGNALS:
  void mouse_down(QMouseEvent* e, kit::gis::point p);
  void mouse_move(QMouseEvent* e, kit::gis::point p);
  void mouse_up(QMouseEvent* e, kit::gis::point p);
  void double_click(QMouseEvent* e, kit::gis::point p);
  void wheel(QWheelEvent* e, kit::gis::point p);
  void key_down(QKeyEvent* e);
  void key_up(QKeyEvent* e);
  void visible_extent_changed();
  void busy(bool on);
  /// A new picture is on screen.
  void rendered();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;

 private:
  struct job;
  /// A hidden widget gets no resize events: the scene follows the widget's size on every use.
  void sync_size() const { m_map->set_view_size(size()); }
  void view_changed();
  void request_render();
  void start_render();
  void finish_render(std::shared_ptr<job> j, bool partial);
  void apply_cursor();
  void paint_marks(QPainter& p, const view_transform& vt);
  void finish_mode(QMouseEvent* e);

  std::unique_ptr<map> m_map;
  QImage m_image;               // the last picture
  view_transform m_image_view;  // the view it shows
  bool m_has_image = false;
  QTimer m_timer;
  int m_delay = 0, m_progressive = 0;
  bool m_tiled = false;
  bool m_pending = false;       // a render is wanted once the running one ends
  bool m_running = false;
  bool m_in_paint = false;
  std::shared_ptr<job> m_job;
  std::atomic<int> m_generation{0};

  mode m_mode = mode::select;
  Qt::MouseButton m_mode_button = Qt::LeftButton;
  std::map<mode, QCursor> m_cursors;
  bool m_dragging = false, m_banding = false;
  std::unique_ptr<class editor> m_editor;
  band_kind m_band = band_kind::none;
  QPoint m_band_from, m_band_to;
  std::vector<std::unique_ptr<shape>> m_preview;
  QColor m_preview_pen = Qt::black;
  int m_preview_width = 1;
  std::optional<extent> m_fit;  // the box to keep whole on a resize
  QPoint m_press, m_last;
  view3d* m_3d = nullptr;
};

/// The wheel zooms the view about the cursor, 2.5 times in or out, while the view shows anything
/// (the small maps of the dialogs and panels take it so).
void zoom_with_wheel(viewer& v);

}  // namespace kit::gis
