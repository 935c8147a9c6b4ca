// The viewer's vertex editor offscreen: drawing by clicks, snapping kinds, dragging and removing
// vertices, steps back and forth, and the tool marks drawn over the picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "kit/gis/ui/viewer.h"

namespace {

using namespace kit::gis;

struct editor_fixture : ::testing::Test {
  viewer v;
  vector_layer* target = nullptr;
  vector_layer* snaps = nullptr;

  void SetUp() override {
    v.resize(400, 400);
    auto t = std::make_unique<vector_layer>();
    t->name = "cel";
    target = static_cast<vector_layer*>(v.scene().add(std::move(t)));
    auto s = std::make_unique<vector_layer>();
    s->name = "granice";
    snaps = static_cast<vector_layer*>(v.scene().add(std::move(s)));
    // A square 100..200 and a line crossing its top edge.
    snaps->add_shape(*shape::from_wkt("POLYGON ((100 100, 200 100, 200 200, 100 200, 100 100))"));
    snaps->add_shape(*shape::from_wkt("LINESTRING (150 150, 150 300)"));
    v.edit().set_snap_layers({snaps});
    // 1 px per metre, the map's origin at the lower left corner; set last, as it starts a render
    // that reads the layers.
    v.set_visible_extent({0, 0, 400, 400});
  }
  QPointF at(double x, double y) { return v.map_to_screen({x, y}); }
  void click(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent d(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, mods);
    QMouseEvent u(QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(&v, &d);
    QCoreApplication::sendEvent(&v, &u);
  }
  void drag(QPointF from, QPointF to) {
    QMouseEvent d(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent m(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent u(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &d);
    QCoreApplication::sendEvent(&v, &m);
    QCoreApplication::sendEvent(&v, &u);
  }
  std::vector<point> vertices() {
    std::vector<point> out;
    for (int i = 0; i < v.edit().point_count(); ++i) out.push_back(v.edit().point_at(i));
    return out;
  }
};

TEST_F(editor_fixture, clicks_draw_a_polygon_snapped_to_the_vertices_and_end_edit_closes_its_ring) {
  auto& e = v.edit();
  e.set_snap(snap_type::point, 8, false);
  e.start_new(*target, shape_type::polygon, {100, 100});
  EXPECT_EQ(v.current_mode(), viewer::mode::edit);
  click(at(203, 98));   // 3 px from the corner (200, 100): pulled onto it
  click(at(250, 250));  // nothing within 8 px
  click(at(250, 250));  // the second click of a double click adds nothing
  EXPECT_EQ(vertices(), (std::vector<point>{{100, 100}, {200, 100}, {250, 250}}));
  EXPECT_TRUE(target->count() == 0) << "the layer is untouched until the edit ends";

  ASSERT_TRUE(e.undo());
  EXPECT_EQ(vertices().size(), 2u);
  ASSERT_TRUE(e.redo());
  EXPECT_EQ(vertices().size(), 3u);

  const int64_t uid = e.end_edit(true);
  ASSERT_GT(uid, 0);
  EXPECT_FALSE(e.active());
  EXPECT_EQ(target->get_shape(uid)->to_wkt(), "POLYGON ((100 100, 200 100, 250 250, 100 100))");
}

TEST_F(editor_fixture, snap_kinds_pull_the_cursor_to_what_they_name) {
  auto& e = v.edit();
  e.start_new(*target, shape_type::line, {150, 50});  // the previous point for the perpendicular
  struct row {
    const char* name;
    snap_type type;
    bool intersections;
    point cursor;
    std::optional<point> expected;
  };
  const row rows[] = {
      {"a vertex within the margin", snap_type::point, false, {196, 196}, point{200, 200}},
      {"no vertex within the margin", snap_type::point, false, {180, 196}, std::nullopt},
      {"the nearest point of an edge", snap_type::line, false, {180, 196}, point{180, 200}},
      {"a vertex before an edge", snap_type::point_over_line, false, {104, 196}, point{100, 200}},
      {"an edge when no vertex is near", snap_type::point_over_line, false, {130, 196}, point{130, 200}},
      {"the middle of an edge", snap_type::midpoint, false, {146, 97}, point{150, 100}},
      {"the end of a line", snap_type::endpoint, false, {153, 296}, point{150, 300}},
      {"a polygon's first vertex is an end too", snap_type::endpoint, false, {103, 103}, point{100, 100}},
      {"the foot of the perpendicular from the last point", snap_type::perpendicular, false, {195, 130},
       point{200, 50}},
      {"where two edges cross, before the kind", snap_type::line, true, {153, 197}, point{150, 200}},
      {"nothing at all", snap_type::none, false, {200, 200}, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    e.set_snap(r.type, 8, r.intersections);
    const auto hit = e.snap_at(at(r.cursor.x, r.cursor.y));
    ASSERT_EQ(hit.has_value(), r.expected.has_value());
    if (!hit) continue;
    EXPECT_NEAR(hit->at.x, r.expected->x, 1e-9);
    EXPECT_NEAR(hit->at.y, r.expected->y, 1e-9);
    EXPECT_EQ(hit->layer, snaps);
  }
  e.set_snap(snap_type::point, 0, false);
  EXPECT_FALSE(e.snap_at(at(200, 200))) << "a margin of 0 snaps to nothing";
}

TEST_F(editor_fixture, a_vertex_edit_drags_and_removes_vertices_and_writes_back_only_when_kept) {
  auto* s = target->add_shape(*shape::from_wkt("POLYGON ((0 0, 50 0, 50 50, 0 50, 0 0))"));
  auto& e = v.edit();
  e.set_snap(snap_type::point, 8, false);
  std::vector<edit_op> ops;
  e.on_point_change = [&](edit_op op, int, point&) { ops.push_back(op); };

  e.edit_shape(*target, s->uid());
  EXPECT_EQ(vertices().size(), 4u) << "the ring's closing vertex is not edited twice";
  drag(at(50, 50), at(102, 102));  // dropped near (100, 100): snapped onto it
  click(at(0, 50), Qt::ControlModifier);
  EXPECT_EQ(vertices(), (std::vector<point>{{0, 0}, {50, 0}, {100, 100}}));
  EXPECT_EQ(ops, (std::vector<edit_op>{edit_op::locate, edit_op::move, edit_op::remove}));
  EXPECT_EQ(s->to_wkt(), "POLYGON ((0 0, 50 0, 50 50, 0 50, 0 0))") << "not yet written";

  e.end_edit(false);
  EXPECT_EQ(s->to_wkt(), "POLYGON ((0 0, 50 0, 50 50, 0 50, 0 0))") << "cancelled";

  e.edit_shape(*target, s->uid());
  drag(at(50, 50), at(102, 102));
  EXPECT_EQ(e.end_edit(true), s->uid());
  EXPECT_EQ(s->to_wkt(), "POLYGON ((0 0, 50 0, 100 100, 0 50, 0 0))");
}

TEST_F(editor_fixture, the_band_and_the_preview_are_drawn_over_the_picture_without_a_render) {
  ASSERT_TRUE(v.wait_for_render());
  std::vector<std::unique_ptr<shape>> p;
  p.push_back(shape::from_wkt("LINESTRING (10 390, 390 390)"));
  v.set_preview(std::move(p), Qt::red, 3);
  v.set_band(viewer::band_kind::rectangle, QPoint(50, 50), QPoint(150, 150));
  QImage img(v.size(), QImage::Format_ARGB32);
  v.render(&img);
  EXPECT_EQ(img.pixelColor(v.map_to_screen({200, 390}).toPoint()), QColor(Qt::red)) << "the preview line";
  const QColor inside = img.pixelColor(100, 100), outside = img.pixelColor(200, 300);
  EXPECT_EQ(outside, QColor(Qt::white));
  EXPECT_GT(inside.blue(), inside.red()) << "the band's tint";
  v.set_preview({});
  v.set_band(viewer::band_kind::none);
  img.fill(Qt::white);
  v.render(&img);
  EXPECT_NE(img.pixelColor(v.map_to_screen({200, 390}).toPoint()), QColor(Qt::red));
}

}  // namespace
