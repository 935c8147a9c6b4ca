#pragma once
// The vertex editor of a viewer: draws a new line or polygon point by point, or edits the vertices
// of one part of a layer's shape, on a working copy that reaches the layer only at end_edit(true).
// The cursor is pulled to points and lines of the snap layers. The viewer owns one editor and
// hands it the left button in mode::edit; everything runs on the UI thread.

#include <QColor>
#include <QPointF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/gis/layer.h"
#include "kit/gis/shape.h"

class QPainter;

namespace kit::gis {

class viewer;
struct view_transform;

enum class snap_type { none, point, line, point_over_line, midpoint, endpoint, perpendicular };
enum class insert_mode { after_active, before_active };
enum class edit_op { move, add, remove, locate };

/// Where the cursor was pulled to.
struct snap_hit {
  enum class kind { vertex, edge, intersection, midpoint, perpendicular };
  kind what = kind::vertex;
  point at;
  vector_layer* layer = nullptr;
  int64_t uid = 0;
};

/// Pens of the editor's marks, pixel sizes.
struct editor_style {
  QColor vertex{0x00, 0xCE, 0x00}, active{0xF4, 0x0F, 0x4E}, edge{0xFF, 0x9F, 0xFF}, snap{0x00, 0x00, 0xFF};
  int vertex_px = 7, active_px = 10, edge_px = 3;
};

class editor {
 public:
  explicit editor(viewer& v);
  ~editor();
  editor(const editor&) = delete;
  editor& operator=(const editor&) = delete;

  // --- what is edited ---
  /// Edits part `part` of the layer's shape; the viewer switches to mode::edit. Nothing happens for
  /// a missing shape or part, or a shape that is neither a line nor a polygon.
  void edit_shape(vector_layer& l, int64_t uid, int part = 0);
  /// Starts a new line or polygon on the layer at `first`; the viewer switches to mode::edit.
  void start_new(vector_layer& l, shape_type t, point first);
  /// Ends the edit. With keep the edited shape takes the working part (a polygon ring closed again)
  /// or the new shape joins the layer; otherwise the layer stays as it was. The uid kept or added;
  /// 0 when nothing reached the layer.
  int64_t end_edit(bool keep);
  /// Drops the working shape: the edit goes on with nothing to edit until end_edit.
  void delete_shape();
  bool active() const { return m_work != nullptr; }
  /// The working copy (one part, a polygon's ring open); nullptr while nothing is edited.
  shape* current() const { return m_work.get(); }
  vector_layer* layer() const { return m_layer; }
  /// Whether a new shape is being drawn (not an existing one edited).
  bool drawing() const { return m_uid == 0; }
  int point_count() const;
  int current_point() const { return m_active; }
  point point_at(int i) const;

  // --- steps ---
  bool undo();
  bool redo();
  bool can_undo() const { return !m_undo.empty(); }
  bool can_redo() const { return !m_redo.empty(); }
  void set_insert_mode(insert_mode m) { m_insert = m; }
  /// Moves vertex i (a step that undo takes back).
  void move_point(int i, point p);
  /// Adds a vertex after (or before) the active one, which it becomes.
  void add_point(point p);
  /// Removes vertex i (a step).
  void remove_point(int i);

  // --- snapping ---
  void set_snap(snap_type t, int margin_px, bool to_intersections);
  snap_type snap() const { return m_snap; }
  int snap_margin() const { return m_margin; }
  bool snaps_to_intersections() const { return m_intersections; }
  void set_snap_layers(std::vector<vector_layer*> layers) { m_snap_layers = std::move(layers); }
  const std::vector<vector_layer*>& snap_layers() const { return m_snap_layers; }
  /// The point the cursor is pulled to within the margin (an intersection first when asked for,
  /// then the snap type's kind, the nearest); nothing when none lies within it.
  std::optional<snap_hit> snap_at(QPointF screen) const;
  /// The map point of a screen point after snapping.
  point snapped(QPointF screen) const;
  /// Shows a line from the active vertex to the cursor.
  void set_tracking_line(bool on) { m_tracking = on; }

  /// Called before each change of a vertex; may adjust p.
  std::function<void(edit_op, int index, point& p)> on_point_change;
  editor_style style;

  // --- input from the viewer (mode::edit, the mode button) ---
  /// A press on a vertex takes it (Ctrl: removes it); true when the editor used the press.
  bool mouse_press(QPointF screen, Qt::KeyboardModifiers mods);
  /// Drags the taken vertex, or follows the cursor for the tracking line and the snap mark.
  bool mouse_move(QPointF screen);
  /// Ends a drag, or adds a vertex at the snapped point; true when the editor used the release.
  bool mouse_release(QPointF screen);
  /// Draws the working shape, its vertices, the tracking line and the snap mark.
  void paint(QPainter& p, const view_transform& vt) const;

 private:
  struct step {
    std::vector<point4> points;
    int active = -1;
  };
  void begin(vector_layer& l, std::unique_ptr<shape> work, int64_t uid, int part, bool closed);
  void remember();
  step state() const;
  void restore(const step& s);
  int vertex_at(QPointF screen) const;
  bool change(edit_op op, int index, point& p);

  viewer& m_viewer;
  std::unique_ptr<shape> m_work;
  vector_layer* m_layer = nullptr;
  int64_t m_uid = 0;
  int m_part = 0;
  bool m_closed = false;  // the edited ring repeated its first vertex at the end
  int m_active = -1;
  insert_mode m_insert = insert_mode::after_active;
  std::vector<step> m_undo, m_redo;

  snap_type m_snap = snap_type::point;
  int m_margin = 8;
  bool m_intersections = false;
  std::vector<vector_layer*> m_snap_layers;
  bool m_tracking = false;

  int m_dragged = -1;
  bool m_moved = false;
  std::optional<QPointF> m_cursor;
  std::optional<snap_hit> m_hit;
};

}  // namespace kit::gis
