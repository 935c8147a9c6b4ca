// The map widget offscreen: view arithmetic, modes, background renders, hit testing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "kit/gis/ui/viewer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;

// Two parcels (red and blue) and a black road line, in EPSG:2180.
std::unique_ptr<vector_layer> small_scene() {
  auto l = std::make_unique<vector_layer>();
  l->name = "dzialki";
  l->add_field("kolor", field_type::number, 10);
  l->params().at(0).area.color.set_text("FIELD:kolor");
  // A twip is 1/1440 inch, so at the 96 dpi set by the fixture the outline is 30 * 96 / 1440 = 2
  // px wide.
  l->params().at(0).area.outline_width.set_text("SIZE:30 twips");
  auto a = shape::from_wkt("POLYGON((10 10,90 10,90 90,10 90,10 10),(40 40,60 40,60 60,40 60,40 40))");
  a->set_field("kolor", int64_t{0x0000FF});  // Windows order: red
  l->add_shape(*a);
  auto b = shape::from_wkt("POLYGON((110 10,190 10,190 90,110 90,110 10))");
  b->set_field("kolor", int64_t{0xFF0000});  // blue
  l->add_shape(*b);
  return l;
}

std::unique_ptr<vector_layer> road() {
  auto l = std::make_unique<vector_layer>();
  l->name = "drogi";
  l->params().at(0).line.width.set_text("SIZE:45 twips");
  l->add_shape(*shape::from_wkt("LINESTRING(0 50,200 50)"));
  return l;
}

// Gives each test its own 400 x 200 px viewer, so a box of 200 x 100 map units fits exactly at 2
// px per unit; many of the expected numbers rest on that ratio.
struct fixture : ::testing::Test {
  viewer v;
  void SetUp() override {
    v.resize(400, 200);
    v.scene().set_screen_dpi(96);
  }
  // Sends one synthetic mouse event to the viewer. As in real Qt events, a move names no changed
  // button but lists b as held, while a release names b and lists none as held.
  void mouse(QEvent::Type t, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(t, QPointF(at), QPointF(at), t == QEvent::MouseMove ? Qt::NoButton : b,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the view on the next line without
    // running an event loop.
    QCoreApplication::sendEvent(&v, &e);
  }
};

using viewer_view = fixture;

TEST_F(viewer_view, extent_zoom_and_scale_text) {
  v.set_visible_extent({0, 0, 200, 100});
  EXPECT_DOUBLE_EQ(v.zoom(), 2);
  extent e = v.visible_extent();
  EXPECT_NEAR(e.xmin, 0, 1e-9);
  EXPECT_NEAR(e.xmax, 200, 1e-9);
  EXPECT_NEAR(e.ymax, 100, 1e-9);
  // 2 px per metre at 96 dpi: 1 m of paper is 3779.5 px, so 1:1890.
  EXPECT_EQ(v.scale_text(), "1:1890");

  ASSERT_TRUE(v.set_scale_text(u"1:500"));
  EXPECT_EQ(v.scale_text(), "1:500");
  // 400 px are 400 * 0.0254 / 96 m of screen; times 500 that gives about 52.9 m of ground.
  EXPECT_NEAR(v.visible_extent().width(), 400 * 500 * 0.0254 / 96, 1e-9);
  EXPECT_NEAR(v.visible_extent().centre().x, 100, 1e-9);
  EXPECT_FALSE(v.set_scale_text(u"skala"));
  EXPECT_EQ(v.scale_text(), "1:500");

  v.set_visible_extent({0, 0, 200, 100});
  // Pixel (100, 50) is map point (50, 75), as screen y grows downwards; zooming about it must
  // leave that point under the same pixel.
  point before = v.screen_to_map(QPointF(100, 50));
  v.zoom_by(2.5, QPointF(100, 50));
  EXPECT_DOUBLE_EQ(v.zoom(), 5);
  point after = v.screen_to_map(QPointF(100, 50));
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  v.set_zoom(v.zoom() / 2);
  EXPECT_DOUBLE_EQ(v.zoom(), 2.5);
  EXPECT_DOUBLE_EQ(v.pixels_to_units(5), 2);
}

TEST_F(viewer_view, a_box_shown_whole_stays_whole_when_the_widget_grows_until_the_user_moves) {
  // The map of a project opened before its window had its final size.
  v.show();
  v.set_visible_extent({0, 0, 200, 100});
  v.resize(800, 400);
  EXPECT_DOUBLE_EQ(v.zoom(), 4);
  EXPECT_NEAR(v.visible_extent().xmin, 0, 1e-9);
  EXPECT_NEAR(v.visible_extent().xmax, 200, 1e-9);
  // Once zoomed, panned or set to a scale, a resize keeps the zoom.
  const struct {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"zoom_by", [&] { v.zoom_by(2, QPointF(10, 10)); }},
      {"set_zoom", [&] { v.set_zoom(3); }},
      {"center_on", [&] { v.center_on({50, 50}); }},
      {"set_scale_text", [&] { v.set_scale_text(u"1:500"); }},
  };
  for (const auto& c : cases) {
    v.resize(400, 200);
    v.set_visible_extent({0, 0, 200, 100});
    c.move();
    // Read after the move, because some moves change the zoom themselves; set_zoom(3), for one,
    // must stay 3 and not become the 4 that a refit would give.
    const double z = v.zoom();
    v.resize(800, 400);
    EXPECT_DOUBLE_EQ(v.zoom(), z) << c.what;
  }
}

TEST_F(viewer_view, coordinate_system_and_full_extent) {
  EXPECT_TRUE(v.set_coord_system(2180));
  EXPECT_EQ(v.coord_system_epsg(), 2180);
  EXPECT_FALSE(v.set_coord_system(999999));
  EXPECT_EQ(v.coord_system_epsg(), 2180);
  EXPECT_TRUE(v.set_coord_system(0));
  EXPECT_EQ(v.coord_system_epsg(), 0);
  v.scene().add(small_scene());
  v.zoom_to_full();
  extent e = v.visible_extent();
  EXPECT_NEAR(e.xmin, 10, 1e-9);
  EXPECT_NEAR(e.xmax, 190, 1e-9);
  // The parcels span 180 x 80 units. The width limits the zoom to 400 / 180, so the 200 px height
  // shows 90 units, more than the 80 needed; hence only bounds for y.
  EXPECT_LE(e.ymin, 10);
  EXPECT_GE(e.ymax, 90);
}

TEST_F(viewer_view, drag_pans_and_zoom_mode_zooms_to_the_rectangle) {
  v.set_visible_extent({0, 0, 200, 100});
  int changes = 0;
  QObject::connect(&v, &viewer::visible_extent_changed, [&] { ++changes; });
  std::vector<point> downs;
  QObject::connect(&v, &viewer::mouse_down, [&](QMouseEvent*, point p) { downs.push_back(p); });

  v.set_mode(viewer::mode::drag);
  mouse(QEvent::MouseButtonPress, {100, 100});
  mouse(QEvent::MouseMove, {140, 80});
  mouse(QEvent::MouseButtonRelease, {140, 80});
  // 40 px right and 20 px up move the map with the hand: the centre goes 20 m west, 10 m south.
  EXPECT_NEAR(v.visible_extent().centre().x, 100 - 20, 1e-9);
  EXPECT_NEAR(v.visible_extent().centre().y, 50 - 10, 1e-9);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_NEAR(downs[0].x, 50, 1e-9);
  EXPECT_NEAR(downs[0].y, 50, 1e-9);

  v.set_visible_extent({0, 0, 200, 100});
  v.set_mode(viewer::mode::zoom);
  mouse(QEvent::MouseButtonPress, {100, 50});
  mouse(QEvent::MouseMove, {200, 150});
  mouse(QEvent::MouseButtonRelease, {200, 150});
  // The 100 x 100 px rectangle is 50 x 50 m: it fills the 200 px height.
  EXPECT_DOUBLE_EQ(v.zoom(), 4);
  // The rectangle's middle is pixel (150, 100), which was map point (75, 50) at the old zoom of 2.
  EXPECT_NEAR(v.visible_extent().centre().x, 75, 1e-9);
  EXPECT_NEAR(v.visible_extent().centre().y, 50, 1e-9);
  // Another button does not drive the mode.
  double z = v.zoom();
  mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton);
  EXPECT_DOUBLE_EQ(v.zoom(), z);
  EXPECT_GE(changes, 2);
  // The select mode leaves the view to the caller.
  v.set_mode(viewer::mode::select);
  mouse(QEvent::MouseButtonPress, {10, 10});
  mouse(QEvent::MouseButtonRelease, {300, 150});
  EXPECT_DOUBLE_EQ(v.zoom(), z);
}

TEST_F(viewer_view, a_temporary_drag_pans_before_its_listener_restores_the_mode) {
  // The map frame pans with the middle button: drag mode on the press, back to select on the release.
  v.set_visible_extent({0, 0, 200, 100});
  // This listener relies on the viewer emitting mouse_down before it looks at its mode, so that
  // the press which switches to drag also starts the pan.
  QObject::connect(&v, &viewer::mouse_down, [&](QMouseEvent* e, point) {
    if (e->button() != Qt::MiddleButton) return;
    v.set_mode_button(Qt::MiddleButton);
    v.set_mode(viewer::mode::drag);
  });
  std::vector<point> ups;
  // The listener leaves drag mode during the release. The pan has to be in place before mouse_up
  // is emitted, or the release would be handled in select mode.
  QObject::connect(&v, &viewer::mouse_up, [&](QMouseEvent*, point p) {
    ups.push_back(p);
    v.set_mode_button(Qt::LeftButton);
    v.set_mode(viewer::mode::select);
  });
  mouse(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton);
  mouse(QEvent::MouseMove, {140, 80}, Qt::MiddleButton);
  mouse(QEvent::MouseButtonRelease, {140, 80}, Qt::MiddleButton);
  EXPECT_NEAR(v.visible_extent().centre().x, 100 - 20, 1e-9);
  EXPECT_NEAR(v.visible_extent().centre().y, 50 - 10, 1e-9);
  EXPECT_EQ(v.current_mode(), viewer::mode::select);
  // The release point is read in the panned view: the ground under the hand did not move.
  ASSERT_EQ(ups.size(), 1u);
  // With the centre now at (80, 40), pixel (140, 80) is 80 - 60 / 2 = 50 across and 40 + 20 / 2 =
  // 50 up, the same ground as at the press.
  EXPECT_NEAR(ups[0].x, 50, 1e-9);
  EXPECT_NEAR(ups[0].y, 50, 1e-9);
}

TEST_F(viewer_view, locate_finds_the_top_shape_within_the_tolerance) {
  v.scene().add(small_scene());
  // Added after the parcels, the road lies on top. The scene owns the layer; the pointer is kept
  // to switch it off later.
  auto* r = v.scene().add(road());
  v.set_visible_extent({0, 0, 200, 100});  // 2 px per metre
  struct item {
    const char* name;
    QPointF at;
    const char* layer;
    int64_t uid;
  };
  // map_to_screen is evaluated here, so the view must be set before this table. The hole case is 5
  // units, or 10 px, from both the road and the hole's edges, beyond the 5 px tolerance; y = 52 is
  // 2 units, or 4 px, off the road.
  const item cases[] = {
      {"on the road over the parcel", v.map_to_screen({30, 50}), "drogi", 1},
      {"4 px beside the road", v.map_to_screen({30, 52}), "drogi", 1},
      {"inside the second parcel", v.map_to_screen({150, 20}), "dzialki", 2},
      {"in the hole, away from the road", v.map_to_screen({45, 45}), "", 0},
      {"between the parcels", v.map_to_screen({100, 20}), "", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = v.locate(c.at, 5);
    if (!*c.layer) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h->layer->name.toStdString(), c.layer);
    EXPECT_EQ(h->item->uid(), c.uid);
  }
  r->active = false;
  auto h = v.locate(v.map_to_screen({30, 50}), 5);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->layer->name, "dzialki");
}

// A service layer (as WFS is) that keeps its shapes in a vector sub-layer.
struct service_layer : layer {
  // Owned here; sub_layers hands out a plain pointer that is valid only as long as this layer
  // lives.
  std::unique_ptr<vector_layer> features = road();
  std::vector<layer*> sub_layers() override { return {features.get()}; }
};

TEST_F(viewer_view, locate_looks_into_sub_layers) {
  auto service = std::make_unique<service_layer>();
  service->name = "wfs";
  auto* s = v.scene().add(std::move(service));
  v.set_visible_extent({0, 0, 200, 100});
  auto h = v.locate(v.map_to_screen({30, 50}), 5);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->layer->name.toStdString(), "drogi");
  s->active = false;  // a switched-off service hides its features from clicks too
  EXPECT_FALSE(v.locate(v.map_to_screen({30, 50}), 5));
}

using viewer_render = fixture;

// Share of pixels whose channels differ by more than 48.
double difference(const QImage& a, const QImage& b) {
  // Different sizes count as wholly different, which also keeps the loop below from reading
  // outside y.
  if (a.size() != b.size()) return 1;
  QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  long bad = 0;
  for (int j = 0; j < x.height(); ++j)
    for (int i = 0; i < x.width(); ++i) {
      QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 || std::abs(qBlue(p) - qBlue(q)) > 48)
        ++bad;
    }
  return double(bad) / (x.width() * x.height());
}

TEST_F(viewer_render, small_scene_matches_the_reference_picture) {
  v.scene().add(small_scene());
  v.scene().add(road());
  v.set_visible_extent({0, 0, 200, 100});
  ASSERT_TRUE(v.wait_for_render());
  QImage img = v.current_image();
  ASSERT_EQ(img.size(), QSize(400, 200));
  // The mask drops the alpha byte. At 2 px per unit pixel (50, 50) is map point (25, 75), and
  // (100, 112) is (50, 44), inside the hole and 12 px below the road.
  EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0xFF0000u);   // red parcel
  EXPECT_EQ(img.pixel(300, 50) & 0xFFFFFF, 0x0000FFu);  // blue parcel
  EXPECT_EQ(img.pixel(100, 112) & 0xFFFFFF, 0xFFFFFFu); // the hole
  EXPECT_EQ(img.pixel(200, 100) & 0xFFFFFF, 0x000000u); // the road

  fs::path ref = fs::path(DIRA_SOURCE_DIR) / "tests/data/kit/gis/viewer_scene.png";
  // With the variable set, the current picture becomes the reference and is then compared with
  // itself, so such a run proves only the pixel checks above.
  if (std::getenv("DIRA_UPDATE_REFERENCES")) {
    fs::create_directories(ref.parent_path());
    img.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(ref.string()));
  }
  QImage expected(QString::fromStdString(ref.string()));
  ASSERT_FALSE(expected.isNull()) << ref;
  EXPECT_LT(difference(img, expected), 0.01);
}

TEST_F(viewer_render, locked_viewer_draws_after_the_last_unlock) {
  v.scene().add(small_scene());
  v.set_visible_extent({0, 0, 200, 100});
  ASSERT_TRUE(v.wait_for_render());
  int renders = 0;
  QObject::connect(&v, &viewer::rendered, [&] { ++renders; });
  v.lock();
  v.lock();
  // Switching off the only layer makes a new picture easy to tell: the red pixel turns white once
  // it is drawn.
  v.scene().get(u"dzialki")->active = false;
  v.invalidate_whole_map();
  ASSERT_TRUE(v.wait_for_render());
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(v.current_image().pixel(50, 50) & 0xFFFFFF, 0xFF0000u);  // the old picture
  EXPECT_TRUE(v.locked());
  v.unlock();
  EXPECT_TRUE(v.locked()) << "one lock still held";
  ASSERT_TRUE(v.wait_for_render());
  EXPECT_EQ(renders, 0);
  v.unlock();
  EXPECT_FALSE(v.locked());
  ASSERT_TRUE(v.wait_for_render());
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(v.current_image().pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(viewer_render, delayed_and_progressive_updates_end_in_the_latest_view) {
  v.scene().add(small_scene());
  v.set_delayed_update(100);
  v.set_progressive_update(1);
  v.set_tiled_paint(true);
  v.resize(400, 600);
  // None of these views is waited for; each is replaced before the test asks for a finished
  // picture, and only the last may decide the result.
  for (int i = 0; i < 5; ++i) v.set_visible_extent({0, 0, 200.0 + i, 100});
  v.set_visible_extent({100, 0, 200, 300});  // only the blue parcel on the left
  ASSERT_TRUE(v.wait_for_render());
  QImage img = v.current_image();
  ASSERT_EQ(img.size(), QSize(400, 600));
  // Box and widget differ in shape: the height limits the zoom to 600 / 300 = 2, so the widget
  // shows more than the box's width. map_to_screen gives the right pixel without working out that
  // margin.
  QPointF blue = v.map_to_screen({150, 50});
  EXPECT_EQ(img.pixel(blue.toPoint()) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(viewer_render, hundred_thousand_parcels_render_offscreen) {
  auto l = std::make_unique<vector_layer>();
  l->name = "dzialki";
  l->lock();
  for (int i = 0; i < 100'000; ++i) {
    // A grid of 316 columns with 10 units between origins. 100,000 / 316 leaves 316 full rows and
    // a last one of 144 parcels; each is 9 units wide with a gap of 1.
    double x = (i % 316) * 10.0, y = (i / 316) * 10.0;
    auto s = std::make_unique<shape>(shape_type::polygon);
    for (point p : {point{x, y}, point{x + 9, y}, point{x + 9, y + 9}, point{x, y + 9}, point{x, y}}) s->add_point(p);
    l->add_shape(*s);
  }
  l->unlock();
  v.scene().add(std::move(l));
  v.resize(600, 600);
  v.zoom_to_full();
  ASSERT_TRUE(v.wait_for_render(600'000));
  QImage img = v.current_image();
  long drawn = 0;
  // Every third pixel both ways gives 40,000 samples. The check asks only that over 1000 are not
  // white, so it shows that parcels were drawn, not that they are right.
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) drawn += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(drawn, 1000);
}

}  // namespace
