#pragma once
// Layers: the base of every map layer, and vector layers in memory with typed fields, a spatial
// index, selection and queries by extent, attribute filter and DE-9IM relation.
//
// Attribute filter grammar:
//   where := term { ("and" | "or") term }        term := ["not"] ( "(" where ")" | cmp )
//   cmp   := ident op literal | ident "like" 'pattern'     op := = <> < > <= >=
//   ident := field name (ASCII-case-insensitive) or GIS_SELECTED
//   literal := number | 'text' ('' is one quote) | True | False
// "and" binds tighter than "or". A missing field makes a comparison false; a NULL value compares as
// 0 (number fields) or '' (text fields).

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gis/params.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"

class QPainter;
class QRect;

namespace kit::gis {

enum class field_type { text, number /* integer or fixed decimals */, floating, boolean, date };
struct field_info {
  std::string name;
  field_type type = field_type::text;
  int width = 0, decimals = 0;
};

enum class layer_kind { vector, raster, web, other };

struct paint_ctx;
struct drawn_params;
struct view_transform;

class layer {
 public:
  layer() = default;
  virtual ~layer();
  layer(const layer&) = delete;
  layer& operator=(const layer&) = delete;

  QString name, caption, path;
  int tag = 0;
  bool active = true, hide_from_legend = false, basemap = false, cached_paint = true, topmost = false;
  int opacity = 100;              // percent
  int z_order = 0;                // smaller draws on top
  double min_scale = 0, max_scale = 0;  // ratios; 0 = no limit
  coord_system cs;                // epsg() == 0: the map's own

  virtual layer_kind kind() const { return layer_kind::other; }
  bool is_vector() const { return kind() == layer_kind::vector; }
  virtual extent bounds() { return m_extent; }
  /// Bounds in the map's coordinate system (set by the map when it has one).
  extent projected_bounds();
  virtual void recalc_extent() {}
  virtual std::vector<layer*> sub_layers() { return {}; }
  layer* parent() { return m_parent; }
  void set_parent(layer* p) { m_parent = p; }
  /// The map's coordinate system, for projected_bounds().
  void set_target_cs(const std::optional<coord_system>& cs) { m_target_cs = cs; }
  const std::optional<coord_system>& target_cs() const { return m_target_cs; }

  /// Counted; batch changes while locked do not request repaints.
  void lock() { ++m_lock; }
  void unlock() {
    if (m_lock > 0) --m_lock;
  }
  bool locked() const { return m_lock > 0; }

  params_list& params() { return m_params; }
  const params_list& params() const { return m_params; }
  virtual std::unique_ptr<layer> clone(QString new_name) const;
  /// The layer's scale limits, and those of its style document, hold at this denominator.
  bool fits_scale(double scale_denominator) const;

  /// Layers that are pictures (rasters, services, tiles) draw the part of `target` they cover for the
  /// view `vt`, whose map units are in `map_cs` (nullopt: the layer's own). The map's renderer calls
  /// it in drawing order among the vector layers, with the painter clipped to `target` and its opacity
  /// already set to the layer's; it may run on a worker thread. False when nothing was drawn (always,
  /// for layers that are not pictures).
  virtual bool paint_picture(QPainter& /*p*/, const QRect& /*target*/, const view_transform& /*vt*/,
                             const std::optional<coord_system>& /*map_cs*/) {
    return false;
  }

  /// Called by the map's renderer before the sub-layers of a layer that has them are drawn, with the
  /// view's box in `map_cs` (nullopt: no map system): a feature service fetches what the view needs
  /// here, on the render's thread.
  virtual void prepare_view(const extent& /*box*/, const std::optional<coord_system>& /*map_cs*/) {}

  /// Called before each shape is drawn with a copy of the section it will be drawn with; false skips it.
  std::function<bool(paint_ctx&, const shape&, section&)> paint_shape;

 protected:
  void copy_base_to(layer& dst, QString new_name) const;
  extent m_extent;
  params_list m_params;

 private:
  layer* m_parent = nullptr;
  int m_lock = 0;
  std::optional<coord_system> m_target_cs;
};

/// Shape types accepted by import_layer: a bit set, empty = all.
struct shape_filter {
  unsigned bits = 0;
  static shape_filter of(std::initializer_list<shape_type> types);
  bool accepts(shape_type t) const { return bits == 0 || (bits & (1u << static_cast<unsigned>(t))) != 0; }
};

struct shape_query {
  std::optional<extent> box;                // shape bounds meet the box (touching counts)
  std::string where;                        // attribute filter
  const shape* relation_shape = nullptr;    // relate(relation_shape, pattern)
  std::string pattern = "T";
};

/// A parsed attribute filter; reusable for many shapes.
class filter {
 public:
  /// nullopt with the reason on a syntax error; an empty text gives a filter that matches everything.
  static result<filter> parse(std::string_view where);
  bool matches(const shape& s) const;
  bool empty() const { return !m_root; }
  struct node;

 private:
  std::shared_ptr<const node> m_root;
};

/// Section values resolved for one shape at one scale.
struct drawn_params {
  QRgb area_color = 0, area_outline_color = 0, line_color = 0, marker_color = 0, marker_outline_color = 0,
       font_color = 0;
  double area_outline_width_twips = 0, line_width_twips = 0, marker_size_twips = 0;
  double label_height = 0;                  // map units
  std::string area_pattern, marker_style;
  // the texts as set
  std::string line_style, line_width, area_outline_style, area_outline_width;
};

class vector_layer : public layer {
 public:
  vector_layer();
  ~vector_layer() override;
  layer_kind kind() const override { return layer_kind::vector; }

  // --- fields ---
  /// Index of the field; an existing name keeps its definition.
  int add_field(std::string name, field_type type, int width, int decimals = 0);
  int find_field(std::string_view name) const;
  const std::vector<field_info>& fields() const { return m_fields; }
  bool delete_field(std::string_view name);
  bool rename_field(std::string_view from, std::string to, int width);
  void import_structure(const vector_layer& src);

  // --- shapes ---
  /// Adds missing fields (when copying fields) and copies the values; the new shape gets the next uid.
  shape* add_shape(const shape& src, bool copy_fields = true);
  shape* create_shape(shape_type t);
  shape* get_shape(int64_t uid);
  const shape* get_shape(int64_t uid) const;
  bool delete_shape(int64_t uid);
  /// Removes every shape; uids start again at 1, as in a new layer. The layer itself (fields,
  /// look, state) stays, so that whoever holds it still holds a live layer.
  void clear_shapes();
  size_t count() const { return m_count; }
  /// Every shape in ascending uid order.
  template <class F>
  void for_each(F&& f) const {
    for (auto& s : m_shapes)
      if (s) f(*s);
  }

  /// Results in ascending uid order. A bad filter gives no shapes. In a reprojected layer the box and
  /// the relation shape are in the map's system (see reprojected()).
  std::vector<shape*> query(const shape_query& q);
  /// Cursor over the same ordered result.
  shape* find_first(const shape_query& q);
  shape* find_next();
  /// Nearest shape whose distance is at most tolerance; ties: the lowest uid. In a reprojected layer p
  /// and the tolerance are in the map's system.
  shape* locate(point p, double tolerance);

  /// The layer has a coordinate system of its own that is not the map's (target_cs()): it is drawn,
  /// queried and located in the map's system through transformed copies of its shapes, each kept
  /// until its shape changes.
  bool reprojected() const;
  /// The shape's geometry in the map's system: the shape itself when the layer is not reprojected;
  /// nullptr when a vertex cannot be transformed. `s` belongs to this layer.
  const shape* map_geometry(const shape& s);

  void deselect_all();
  std::vector<int64_t> selected_uids() const;

  /// revert_shapes() restores the shapes and fields as they were at the last commit() (nothing happens
  /// before the first commit).
  void commit();
  void revert_shapes();

  /// Copies the fields and the shapes of src meeting the box, of the accepted types, matching where.
  bool import_layer(const layer& src, const extent& box, shape_filter types = {}, std::string_view where = {});

  QString code_page = "UTF-8";

  /// The last matching visible section for the shape at this scale, resolved.
  drawn_params params_as_drawn(const shape& s, double scale_denominator) const;

  extent bounds() override;
  void recalc_extent() override;
  std::unique_ptr<layer> clone(QString new_name) const override;

 private:
  friend class shape;
  struct index;
  void shape_changed(const shape& s);
  void candidates(const extent& box, std::vector<int64_t>& out);
  std::unique_ptr<shape> raw_copy(const shape& s) const;  // values kept by field index
  shape* adopt(std::unique_ptr<shape> s, int64_t uid);

  std::vector<field_info> m_fields;
  std::vector<std::unique_ptr<shape>> m_shapes;  // by uid - 1; null = deleted
  size_t m_count = 0;
  int64_t m_next_uid = 1;
  bool m_extent_stale = false;
  std::unique_ptr<index> m_index;
  std::vector<shape*> m_cursor;
  size_t m_cursor_pos = 0;
  struct snapshot;
  std::unique_ptr<snapshot> m_committed;
  struct projection;
  std::unique_ptr<projection> m_proj;
  /// The layer's shapes in the map's system under the same uids (geometry only); nullptr when the
  /// layer is not reprojected.
  vector_layer* projected();
  void mark_projected(int64_t uid);
};

}  // namespace kit::gis
