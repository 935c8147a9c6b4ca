#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "kit/gis/export.h"
#include "kit/gis/map.h"

namespace {

using namespace kit::gis;

// A 200 x 100 px picture of the box (0 0, 200 100): one map unit per pixel, y up.
class scene : public ::testing::Test {
 protected:
  vector_layer* add_layer(const char* name, int z) {
    auto l = std::make_unique<vector_layer>();
    l->name = name;
    l->z_order = z;
    return static_cast<vector_layer*>(m.add(std::move(l)));
  }
  static shape* add(vector_layer* l, const char* wkt) {
    auto s = shape::from_wkt(wkt);
    return l->add_shape(*s);
  }
  QImage render(int dpi = 96, int w = 200, int h = 100) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.render(p, QRect(0, 0, w, h), extent{0, 0, 200, 100}, dpi);
    return img;
  }
  static QRgb at(const QImage& img, double x, double y) { return img.pixel(static_cast<int>(x), static_cast<int>(100 - y)) | 0xFF000000u; }
  map m;
};

TEST_F(scene, areas_lines_markers_and_z_order) {
  vector_layer* areas = add_layer("areas", 10);
  section& a = areas->params().at(0);
  a.area.color.set_text("ARGB:FFFF0000");
  a.area.outline_style.set_text("STOCK:CLEAR");
  add(areas, "POLYGON ((10 10, 90 10, 90 90, 10 90, 10 10), (40 40, 60 40, 60 60, 40 60, 40 40))");
  vector_layer* lines = add_layer("lines", 5);  // above the areas
  section& l = lines->params().at(0);
  l.line.color.set_text("ARGB:FF0000FF");
  l.line.width.set_text("SIZE:4 px");
  add(lines, "LINESTRING (0 20, 200 20)");
  vector_layer* points = add_layer("points", 1);
  section& p = points->params().at(0);
  p.marker.color.set_text("ARGB:FF00FF00");
  p.marker.size.set_text("SIZE:10 px");
  add(points, "POINT (150 70)");
  QImage img = render();
  EXPECT_EQ(at(img, 20, 70), 0xFFFF0000u);   // fill
  EXPECT_EQ(at(img, 50, 50), 0xFFFFFFFFu);   // the hole shows the background
  EXPECT_EQ(at(img, 120, 70), 0xFFFFFFFFu);  // outside
  EXPECT_EQ(at(img, 30, 20.5), 0xFF0000FFu); // the line over the area
  EXPECT_EQ(at(img, 150, 70), 0xFF00FF00u);  // the marker
  EXPECT_EQ(at(img, 150, 80), 0xFFFFFFFFu);  // beyond the 10 px box
  // the areas brought to the top cover the line
  m.set_z_order(areas, 0);
  img = render();
  EXPECT_EQ(at(img, 30, 20.5), 0xFFFF0000u);
  // an inactive layer is not drawn
  areas->active = false;
  EXPECT_EQ(at(render(), 20, 70), 0xFFFFFFFFu);
}

TEST_F(scene, edges_are_smoothed_unless_antialiasing_is_off) {
  vector_layer* areas = add_layer("areas", 10);
  section& a = areas->params().at(0);
  a.area.color.set_text("ARGB:FFFF0000");
  a.area.outline_color.set_text("ARGB:FF0000FF");
  add(areas, "POLYGON ((10 10, 190 30, 100 90, 10 10))");  // slanted edges only
  const auto kolory = [](const QImage& img) {
    std::set<QRgb> k;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) k.insert(img.pixel(x, y) | 0xFF000000u);
    return k;
  };
  EXPECT_GT(kolory(render()).size(), 3u);  // blends of fill, outline and background
  m.antialiased = false;
  EXPECT_EQ(kolory(render()), (std::set<QRgb>{0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu}));
}

TEST_F(scene, sections_by_query_and_scale_opacity_selection_and_hooks) {
  vector_layer* l = add_layer("parcels", 10);
  l->add_field("kolor", field_type::number, 10);
  section& base = l->params().at(0);
  base.area.color.set_text("ARGB:FF808080");
  base.area.outline_style.set_text("STOCK:CLEAR");
  section& colour = l->params().add();
  colour.query = "kolor<>536870911";
  colour.area.color.set_text("FIELD:kolor");
  colour.area.outline_style.set_text("STOCK:CLEAR");
  section& far = l->params().add();
  far.max_scale = 1.0 / 10000;  // only when zoomed out past 1:10000
  far.area.color.set_text("ARGB:FFFFFF00");
  shape* a = add(l, "POLYGON ((10 10, 50 10, 50 50, 10 50, 10 10))");
  shape* b = add(l, "POLYGON ((60 10, 100 10, 100 50, 60 50, 60 10))");
  a->set_field("kolor", int64_t{0x00FF00});  // Windows order: green
  b->set_field("kolor", int64_t{536870911});
  QImage img = render();
  EXPECT_EQ(at(img, 30, 30), 0xFF00FF00u);
  EXPECT_EQ(at(img, 80, 30), 0xFF808080u);

  // a shape's own style replaces the sections
  b->own_params().area.color.set_text("ARGB:FF0000FF");
  EXPECT_EQ(at(render(), 80, 30), 0xFF0000FFu);
  b->revert_params();

  // the hook edits a copy of the section, or skips the shape
  l->paint_shape = [](paint_ctx&, const shape& s, section& sec) {
    if (s.uid() == 1) return false;
    sec.area.color.set_text("ARGB:FF969696");
    return true;
  };
  img = render();
  EXPECT_EQ(at(img, 30, 30), 0xFFFFFFFFu);
  EXPECT_EQ(at(img, 80, 30), 0xFF969696u);
  EXPECT_EQ(l->params().at(0).area.color.text(), "ARGB:FF808080");
  l->paint_shape = nullptr;

  // half opacity over white
  l->opacity = 50;
  QRgb faint = at(render(), 80, 30);
  EXPECT_NEAR(qRed(faint), (128 + 255) / 2, 2);
  l->opacity = 100;

  // selection: outline in the selection colour
  b->set_selected(true);
  m.selection.outline_only = true;
  m.selection.color = QColor(255, 0, 255);
  img = render();
  EXPECT_EQ(at(img, 60, 30), 0xFFFF00FFu);
  EXPECT_EQ(at(img, 80, 30), 0xFF808080u);

  // paint_extra draws over everything, in map coordinates through the transform
  m.paint_extra = [](QPainter& p, const view_transform& vt) {
    p.fillRect(QRectF(vt.to_screen({150, 90}), QSizeF(10, 10)), Qt::black);
    return true;
  };
  EXPECT_EQ(at(render(), 155, 85), 0xFF000000u);
}

TEST_F(scene, the_scale_range_of_a_style_document_limits_its_layer) {
  // One map unit per pixel at 96 dpi: about 1:3780.
  vector_layer* l = add_layer("points", 10);
  add(l, "POINT (100 50)");
  const auto styled = [&](const char* min_scale, const char* max_scale) {
    ASSERT_TRUE(l->params().load(std::string(R"({"format":"layer-style","min_scale":)") + min_scale +
                                 R"(,"max_scale":)" + max_scale +
                                 R"(,"sections":[{"marker":{"size":"SIZE:10 px","color":"ARGB:FF00FF00"}}]})"));
  };
  const struct {
    const char *min_scale, *max_scale;
    bool drawn;
  } cases[] = {
      {"0", "0", true},
      {"0.001", "0", false},   // from 1:1000 on: too far out
      {"0.0002", "0", true},   // from 1:5000 on
      {"0", "0.0002", false},  // up to 1:5000 only: too close
  };
  for (const auto& c : cases) {
    styled(c.min_scale, c.max_scale);
    EXPECT_EQ(l->fits_scale(3780), c.drawn) << c.min_scale << " " << c.max_scale;
    EXPECT_EQ(at(render(), 100, 50), c.drawn ? 0xFF00FF00u : 0xFFFFFFFFu) << c.min_scale << " " << c.max_scale;
  }
}

TEST_F(scene, line_program_dashes_follow_the_dpi) {
  vector_layer* l = add_layer("boundaries", 10);
  section& s = l->params().at(0);
  s.line.color.set_text("ARGB:FF000000");
  s.line.width.set_text("SIZE:60 twips");
  s.line.style.set_text("CODE:&FOR(100%)LINE(57T)MOVE(57T 0)END()");
  add(l, "LINESTRING (0 50, 200 50)");
  // at 1440 dpi a twip is a pixel: dashes on 0..57, 114..171
  QImage img = render(1440);
  for (double x : {5.0, 50.0, 120.0, 165.0}) EXPECT_EQ(at(img, x, 50), 0xFF000000u) << x;
  for (double x : {62.0, 100.0, 176.0, 190.0}) EXPECT_EQ(at(img, x, 50), 0xFFFFFFFFu) << x;
  // a parallel 60 twips to the left (north) of the line
  l->get_shape(1)->transform({0, 0}, affine{1, 0, 0, 1, 0, -30});
  s.line.style.set_text("CODE:&MOVE(10% 60T)LINE(80%)");
  img = render(1440);
  EXPECT_EQ(at(img, 100, 80), 0xFF000000u);
  EXPECT_EQ(at(img, 100, 20), 0xFFFFFFFFu);
  EXPECT_EQ(at(img, 10, 80), 0xFFFFFFFFu);  // the first 10 % stays empty
}

TEST_F(scene, labels_are_placed_by_position) {
  vector_layer* l = add_layer("labels", 10);
  l->add_field("nr", field_type::text, 10);
  section& s = l->params().at(0);
  s.marker.size.set_text("0");
  s.labels.visible = true;
  s.labels.field = "nr";
  s.labels.font_size.set_text("SIZE:20 px");
  s.labels.font_color.set_text("ARGB:FF000000");
  s.labels.position.set_text("UPRIGHT");
  add(l, "POINT (100 50)")->set_field("nr", std::string("WWW"));
  QImage img = render();
  auto dark_in = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
  };
  // device y grows downwards: up-right of (100, 50) is x > 100, y < 50
  EXPECT_GT(dark_in(100, 20, 160, 50), 20);
  EXPECT_EQ(dark_in(40, 20, 99, 80), 0);
  EXPECT_EQ(dark_in(100, 51, 160, 80), 0);
}

// A label the file turns by more than a right angle (a house number at 180° + its wall's
// direction) would read upside down: it is drawn half round, its box mirrored about the point,
// so the picture is the one of the label turned the other way with the opposite anchor. Upright
// (vertical) ones stay as they are.
TEST_F(scene, labels_never_stand_upside_down) {
  vector_layer* l = add_layer("labels", 10);
  l->add_field("nr", field_type::text, 10);
  l->add_field("obrot", field_type::number, 10);
  l->add_field("pos", field_type::text, 20);
  section& s = l->params().at(0);
  s.marker.size.set_text("0");
  s.labels.visible = true;
  s.labels.field = "nr";
  s.labels.font_size.set_text("SIZE:24 px");
  s.labels.font_color.set_text("ARGB:FF000000");
  s.labels.rotate.set_text("FIELD:obrot:1 rad");
  s.labels.position.set_text("FIELD:pos");
  m.antialiased = false;
  constexpr double pi = std::numbers::pi;
  auto picture = [&](double obrot, const char* pos) {
    l->clear_shapes();
    shape* sh = add(l, "POINT (100 50)");
    sh->set_field("nr", std::string("213/1"));
    sh->set_field("obrot", obrot);
    sh->set_field("pos", std::string(pos));
    return render();
  };
  auto dark = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 100;
    return n;
  };
  auto differ = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += (qGray(a.pixel(x, y)) < 100) != (qGray(b.pixel(x, y)) < 100);
    return n;
  };
  struct przypadek {
    double obrot;
    const char* pos;
    double jak_obrot;  // drawn as this turn ...
    const char* jak_pos;  // ... with this anchor
  };
  for (const auto& c : {przypadek{0.2366 + pi, "MIDDLECENTER", 0.2366, "MIDDLECENTER"},
                        przypadek{0.2366 + pi, "UPRIGHT", 0.2366, "DOWNLEFT"},
                        przypadek{-0.5 - pi, "MIDDLELEFT", -0.5, "MIDDLERIGHT"},
                        przypadek{pi, "UPCENTER", 0, "DOWNCENTER"}}) {
    SCOPED_TRACE(std::to_string(c.obrot) + " " + c.pos);
    const QImage got = picture(c.obrot, c.pos), want = picture(c.jak_obrot, c.jak_pos);
    ASSERT_GT(dark(want), 100);
    // Text and its upside-down copy share almost no pixels; a rounding of the turn a few.
    EXPECT_LT(differ(got, want), dark(want) / 20);
  }
  // Standing text is left as the file turns it: up the picture or down it.
  const QImage up = picture(pi / 2, "MIDDLECENTER"), down = picture(-pi / 2, "MIDDLECENTER");
  EXPECT_GT(differ(up, down), dark(up) / 2);
}

// A picture of 2148 x 100 px is drawn in two tiles (2048 px): a label across the seam is whole
// on both sides of it, and one at the picture's edge, which would lose its first or last
// characters ("242/3" printed as "42/3"), is not drawn at all; the direct render of a piece
// keeps the same rule against its frame.
TEST_F(scene, a_label_is_whole_on_the_picture_or_not_there) {
  vector_layer* l = add_layer("labels", 10);
  l->add_field("nr", field_type::text, 10);
  section& s = l->params().at(0);
  s.marker.size.set_text("0");
  s.labels.visible = true;
  s.labels.field = "nr";
  s.labels.font_size.set_text("SIZE:20 px");
  s.labels.font_color.set_text("ARGB:FF000000");
  s.labels.position.set_text("MIDDLECENTER");
  for (const char* wkt : {"POINT (5 50)", "POINT (2040 50)", "POINT (2143 50)", "POINT (1000 50)"})
    add(l, wkt)->set_field("nr", std::string("242/3"));
  const auto img = render_image(m, {extent{0, 0, 2148, 100}, 2148, 100, 96});
  ASSERT_TRUE(img);
  auto dark_in = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img->height(); ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(img->pixel(x, y)) < 100) ++n;
    return n;
  };
  EXPECT_GT(dark_in(980, 1020), 20);   // one far from every edge
  EXPECT_EQ(dark_in(0, 60), 0);        // at the left edge: none of it
  EXPECT_EQ(dark_in(2090, 2148), 0);   // at the right edge: none of it
  // Across the seam (its point in the first tile) both halves are there, the whole label.
  EXPECT_GT(dark_in(2012, 2048), 10);
  EXPECT_GT(dark_in(2048, 2068), 10);
  EXPECT_EQ(dark_in(2002, 2078), dark_in(962, 1038));
}

// Labels of one object, each a shape of its own as the county file gives them: a building's
// number set above its point and its function below a point a little further north, so that
// the function covers the number's lower part. Red is the label drawn first, blue the second;
// H is the height of a line of the font (Qt's own measure), every place below counted from it.
TEST_F(scene, labels_of_one_object_are_moved_off_each_other_where_the_picture_has_room) {
  vector_layer* l = add_layer("labels", 10);
  l->add_field("nr", field_type::text, 10);
  l->add_field("obj", field_type::text, 10);
  l->add_field("pos", field_type::text, 20);
  l->add_field("kolor", field_type::number, 10);
  section& s = l->params().at(0);
  s.marker.size.set_text("0");
  s.labels.visible = true;
  s.labels.field = "nr";
  s.labels.font_size.set_text("SIZE:16 px");
  s.labels.font_color.set_text("FIELD:kolor");
  s.labels.position.set_text("FIELD:pos");
  m.antialiased = false;
  QFont f(QString::fromStdString(s.labels.font_name));
  f.setPixelSize(16);
  const double H = QFontMetricsF(f).boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, "213/2;1").height();
  ASSERT_GT(H, 12);
  ASSERT_LT(H, 24);
  constexpr QRgb red = 0xFFFF0000u, blue = 0xFF0000FFu;
  struct etykieta {
    const char* nr;
    const char* obj;
    double y;  // of the point, in rows of the picture from its top
    const char* pos;
  };
  struct wiersze {
    int od = 1 << 20, ponad = -1;  // first and last row of the colour
  };
  // The picture is 200 px wide and `wys` high, one map unit a pixel; the points stand at x 100.
  auto narysuj = [&](const std::vector<etykieta>& e, int wys, const std::string& grupa) {
    l->clear_shapes();
    s.labels.group = grupa;
    const int bgr[] = {0x0000FF, 0xFF0000};
    for (size_t i = 0; i < e.size(); ++i) {
      auto* sh = add(l, ("POINT (100 " + std::to_string(wys - e[i].y) + ")").c_str());
      sh->set_field("nr", std::string(e[i].nr));
      sh->set_field("obj", std::string(e[i].obj));
      sh->set_field("pos", std::string(e[i].pos));
      sh->set_field("kolor", int64_t{bgr[i]});
    }
    QImage img(200, wys, QImage::Format_ARGB32);
    QPainter p(&img);
    m.render(p, QRect(0, 0, 200, wys), extent{0, 0, 200, static_cast<double>(wys)}, 96);
    return img;
  };
  auto rows = [](const QImage& img, QRgb c) {
    wiersze w;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) | 0xFF000000u) == c) {
          w.od = std::min(w.od, y);
          w.ponad = std::max(w.ponad, y);
        }
    return w;
  };
  {
    SCOPED_TRACE("one object, the function over the number's lower part: the function moves below the number");
    const std::vector<etykieta> e{{"213/2;1", "B1", 50, "UPCENTER"}, {"m2", "B1", 40, "DOWNCENTER"}};
    const QImage sam = narysuj(e, 100, "");
    ASSERT_GT(rows(sam, blue).ponad, 40);
    ASSERT_LT(rows(sam, blue).od, 50) << "without the group the fixture has its collision";
    const QImage img = narysuj(e, 100, "obj");
    const wiersze r = rows(img, red), b = rows(img, blue);
    EXPECT_GE(r.od, 50 - H - 1);  // the number stays above its point
    EXPECT_LT(r.ponad, 50);
    EXPECT_GE(b.od, 50);  // the function wholly below the number's box
    // moved 10 rows (the overlap) and at most one step of H/8 more: its box ends by 40 + H + 10 + H/8
    EXPECT_LT(b.ponad, 40 + H + 10 + H / 8 + 1);
  }
  {
    SCOPED_TRACE("labels of two objects keep the file's places, covering or not");
    const QImage img = narysuj({{"213/2;1", "B1", 50, "UPCENTER"}, {"m2", "B2", 40, "DOWNCENTER"}}, 100, "obj");
    EXPECT_LT(rows(img, blue).od, 50);
  }
  {
    SCOPED_TRACE("one object, number above and function below one point: edge to edge, neither moves");
    const std::vector<etykieta> e{{"214/2;3", "B1", 50, "UPCENTER"}, {"i", "B1", 50, "DOWNCENTER"}};
    EXPECT_EQ(narysuj(e, 100, "obj"), narysuj(e, 100, ""));
  }
  {
    // The number's box ends at row 19 and the picture is 2H - 2 high: below it the function
    // would stand out of the picture, above it there is no room at all.
    SCOPED_TRACE("no room on the picture: the function stays where the file puts it");
    const int wys = static_cast<int>(2 * H - 2);
    const std::vector<etykieta> e{{"213/2;1", "B1", std::ceil(H) + 0.5, "UPCENTER"}, {"m2", "B1", H - 4, "DOWNCENTER"}};
    EXPECT_EQ(narysuj(e, wys, "obj"), narysuj(e, wys, ""));
    EXPECT_GE(rows(narysuj(e, wys, "obj"), blue).ponad, 0) << "drawn";
  }
}

TEST(gis_map, view_state_and_layer_lookup) {
  map m;
  m.set_view_size(QSize(400, 200));
  m.set_visible_extent(extent{0, 0, 100, 100});
  EXPECT_DOUBLE_EQ(m.zoom(), 2);
  extent v = m.visible_extent();
  EXPECT_DOUBLE_EQ(v.xmin, -50);
  EXPECT_DOUBLE_EQ(v.ymax, 100);
  QPointF s = m.map_to_screen({0, 100});
  EXPECT_DOUBLE_EQ(s.x(), 100);
  EXPECT_DOUBLE_EQ(s.y(), 0);
  point back = m.screen_to_map(QPointF(100, 0));
  EXPECT_DOUBLE_EQ(back.x, 0);
  m.zoom_by(2, QPointF(100, 0));
  EXPECT_NEAR(m.screen_to_map(QPointF(100, 0)).x, 0, 1e-12);
  EXPECT_NEAR(m.screen_to_map(QPointF(100, 0)).y, 100, 1e-12);
  ASSERT_TRUE(m.set_scale_text(u"1:500"));
  EXPECT_EQ(m.scale_text(), "1:500");
  EXPECT_FALSE(m.set_scale_text(u"1:abc"));
  m.set_rotation(M_PI / 2, {0, 0});
  QPointF r = m.map_to_screen({10, 0});  // a quarter turn: east points down the screen... or up
  point rb = m.screen_to_map(r);
  EXPECT_NEAR(rb.x, 10, 1e-9);
  EXPECT_NEAR(rb.y, 0, 1e-9);

  auto a = std::make_unique<vector_layer>();
  a->name = "EGB_Dzialka";
  auto b = std::make_unique<vector_layer>();
  b->name = "Etykieta";
  m.add(std::move(a));
  m.add(std::move(b));
  EXPECT_TRUE(m.get(u"egb_dzialka"));
  EXPECT_FALSE(m.get(u"egb"));
  auto order = m.layers();
  EXPECT_EQ(order[0]->name, "Etykieta");  // same z: the later one on top
  EXPECT_TRUE(m.remove(u"ETYKIETA"));
  EXPECT_FALSE(m.remove(u"ETYKIETA"));
  m.lock();
  m.lock();
  m.unlock();
  EXPECT_TRUE(m.locked());
  m.unlock_all();
  EXPECT_FALSE(m.locked());
}

}  // namespace
