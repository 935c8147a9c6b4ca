#pragma once
// The map scene: a list of layers with view state (no widget), and the QPainter renderer.
// Drawing order: ascending z_order is top first; on a tie the later-added layer is on top.

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/gis/layer.h"

class QPainter;

namespace kit::gis {

/// Map units to device pixels: a view box fitted into a device rectangle, optionally rotated.
struct view_transform {
  double zoom = 1;           // device pixels per map unit
  point centre;              // map point at the middle of the device rectangle
  QPointF device_centre;     // its device position
  double rotation = 0;       // radians, counter-clockwise; the view turns about centre
  double dpi = 96;
  double px_dpi = 96;        // dpi of a "px" size unit (the screen's own pixels, 96 in exports)
  /// The whole picture's device area, of which a render's target may be one piece: a label is
  /// drawn only where it fits whole inside it. Empty: the target.
  QRectF frame;

  QPointF to_screen(point p) const;
  point to_map(QPointF q) const;
  double scale_denominator() const { return dpi / (zoom * 0.0254); }
  size_ctx sizes() const { return {dpi, px_dpi, scale_denominator()}; }
};

struct selection_style {
  QColor color = QColor(255, 0, 0);
  int width = 60;           // twips
  bool outline_only = false;
  int opacity = 100;        // percent, for the fill when not outline_only
};

/// What one render() call draws. A picture drawn in pieces (tiles, strips) draws every piece
/// without_labels and then the labels once over the whole picture, so that no label is cut at a
/// seam (the layers' paint_shape hooks run again for the labels, drawing nothing).
enum class render_part { all, without_labels, labels };

/// What a paint_shape hook gets: the painter, the view, the layer being drawn.
struct paint_ctx {
  QPainter& painter;
  const view_transform& view;
  layer& lyr;
};

class map {
 public:
  map();
  ~map();
  map(const map&) = delete;
  map& operator=(const map&) = delete;

  // --- layers ---
  layer* add(std::unique_ptr<layer> l);
  /// ASCII-case-insensitive; "layer|sub" addresses a sub-layer; nullptr when absent.
  layer* get(QStringView name) const;
  bool remove(QStringView name);
  void close();
  /// f is called with each layer remove(), close() or the map's end is about to free (its sub-layers go with
  /// it), so that whoever keeps its pointer (a legend) lets go of it first. The id unwatches.
  int watch_removals(std::function<void(layer*)> f);
  void unwatch_removals(int id);
  /// Drawing order, top first.
  std::vector<layer*> layers() const;
  bool is_empty() const { return m_layers.empty(); }
  void set_z_order(layer* l, int z);

  // --- coordinate system and extents ---
  void set_cs(std::optional<coord_system> cs);
  const std::optional<coord_system>& cs() const { return m_cs; }
  extent full_extent();
  void recalc_extent();
  /// The device area of the view (the viewer sets it on resize).
  void set_view_size(QSize s) { m_view_size = s; }
  QSize view_size() const { return m_view_size; }
  void set_screen_dpi(double dpi) { m_dpi = dpi; }
  extent visible_extent() const;
  /// Fits the whole box into the view (keeping the aspect).
  void set_visible_extent(const extent& e);
  double zoom() const { return m_zoom; }
  void set_zoom(double px_per_unit);
  /// Zooms keeping the map point under the anchor in place.
  void zoom_by(double factor, QPointF screen_anchor);
  void center_on(point p) { m_centre = p; }
  point centre() const { return m_centre; }
  double scale_denominator() const;
  void set_scale_denominator(double d);
  QString scale_text() const;
  bool set_scale_text(QStringView text);
  void set_rotation(double radians, point centre);
  double rotation() const { return m_rotation; }
  point screen_to_map(QPointF q) const { return view().to_map(q); }
  QPointF map_to_screen(point p) const { return view().to_screen(p); }
  /// The transform of the current view.
  view_transform view() const;

  // --- look ---
  QColor background = Qt::white;
  selection_style selection;
  bool labels_on_top = false;
  /// Edges and text smoothed; off, every pixel is either in a shape or not (as a plain
  /// rasteriser burns it).
  bool antialiased = true;

  // --- repaint control (counted) ---
  void lock() { ++m_lock; }
  void unlock() {
    if (m_lock > 0) --m_lock;
  }
  bool locked() const { return m_lock > 0; }
  void unlock_all() { m_lock = 0; }
  /// Drawn over the layers, also in exports.
  std::function<bool(QPainter&, const view_transform&)> paint_extra;

  /// Draws every visible layer: the box fitted into target (keeping its aspect), sizes at dpi.
  /// Vector and picture layers (layer::paint_picture) are drawn in one pass in drawing order, each at its
  /// opacity, in the view's rotation. Threads: render changes nothing in the map, so it may run on a
  /// worker thread while the owner's thread only reads the map; layers and shapes must not change
  /// during a render (the viewer's lock() waits for it). Picture layers take one request at a time.
  void render(QPainter& p, const QRect& target, const extent& box, int dpi) const;
  /// Draws with a ready transform (the viewer's own view).
  void render(QPainter& p, const QRect& target, const view_transform& vt, render_part part = render_part::all) const;

 private:
  struct entry {
    std::unique_ptr<layer> l;
    long seq;
  };
  void removing(layer* l);
  std::vector<entry> m_layers;
  long m_seq = 0;
  std::vector<std::pair<int, std::function<void(layer*)>>> m_watchers;
  int m_next_watcher = 1;
  std::optional<coord_system> m_cs;
  QSize m_view_size{800, 600};
  double m_dpi = 96;
  double m_zoom = 1;
  point m_centre;
  double m_rotation = 0;
  int m_lock = 0;
};

}  // namespace kit::gis
