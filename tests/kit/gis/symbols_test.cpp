// SVG marker symbols: files by name, drawing (size, turn, colour), the plain marker when a symbol is missing.
#include <QImage>
#include <QPainter>
#include <numbers>

#include <gtest/gtest.h>

#include "kit/gis/map.h"
#include "kit/gis/symbols.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kit::gis;

const fs::path k_symbols = fs::path(DIRA_SOURCE_DIR) / "tests/data/kit/gis/symbols";

TEST(symbol_files, names_map_to_files_inside_the_folder) {
  set_symbols_folder("/dane/symbols");
  struct item {
    const char* text;
    const char* file;  // "" = refused
  };
  const item cases[] = {
      {"SYMBOL:LIBSVG:m_zas:egbp04_3", "/dane/symbols/m_zas/egbp04_3.svg"},
      {"LIBSVG:m_zas:egbp04_3", "/dane/symbols/m_zas/egbp04_3.svg"},
      {"symbol:libsvg:g:n", "/dane/symbols/g/n.svg"},
      {"SYMBOL:LIBBMP:g:n", ""},
      {"SYMBOL:LIBSVG:g", ""},
      {"SYMBOL:LIBSVG:..:n", ""},
      {"SYMBOL:LIBSVG:g:..", ""},
      {"SYMBOL:LIBSVG:g:../../etc/passwd", ""},
      {"SYMBOL:LIBSVG:g:a\\b", ""},
      {"SYMBOL:LIBSVG::n", ""},
      {"SYMBOL:LIBSVG:g:a:b", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto f = symbol_file(c.text);
    if (*c.file)
      EXPECT_EQ(f, fs::path(c.file));
    else
      EXPECT_FALSE(f);
  }
}

// A 200 x 100 px picture of the box (0 0, 200 100) with one point at its middle.
class symbol_scene : public ::testing::Test {
 protected:
  void SetUp() override {
    set_symbols_folder(k_symbols);
    auto l = std::make_unique<vector_layer>();
    l->name = "points";
    sec = &l->params().at(0);
    sec->marker.color.set_text("ARGB:FF0000FF");
    sec->marker.size.set_text("SIZE:40 px");
    l->add_shape(*shape::from_wkt("POINT (100 50)"));
    m.add(std::move(l));
  }
  QImage render() const {
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.render(p, QRect(0, 0, 200, 100), extent{0, 0, 200, 100}, 96);
    return img;
  }
  map m;
  section* sec = nullptr;
  static constexpr QRgb blue = 0xFF0000FF, white = 0xFFFFFFFF, red = 0xFFFF0000;
};

TEST_F(symbol_scene, a_symbol_is_drawn_at_the_marker_size_turn_and_colour) {
  // an arrow pointing up, 40 px high: the head over the point, the shaft below it
  sec->marker.symbol.set_text("SYMBOL:LIBSVG:test:strzalka");
  QImage img = render();
  EXPECT_EQ(img.pixel(100, 36), blue);   // head
  EXPECT_EQ(img.pixel(100, 64), blue);   // shaft
  EXPECT_EQ(img.pixel(86, 64), white);   // beside the shaft
  EXPECT_EQ(img.pixel(114, 50), white);
  EXPECT_EQ(img.pixel(100, 25), white);  // above the 40 px
  // turned a quarter counter-clockwise: it points left, the shaft to the right
  sec->marker.rotate.set_text("90");
  img = render();
  EXPECT_EQ(img.pixel(86, 50), blue);
  EXPECT_EQ(img.pixel(114, 50), blue);
  EXPECT_EQ(img.pixel(100, 64), white);
  // a turned view turns the symbol with the map
  m.set_rotation(std::numbers::pi / 2, {100, 50});
  img = render();
  EXPECT_EQ(img.pixel(100, 36), blue);
  EXPECT_EQ(img.pixel(100, 64), blue);
  EXPECT_EQ(img.pixel(114, 50), white);
  m.set_rotation(0, {100, 50});
  // the colour follows the marker; the symbol may also stand in the style
  sec->marker.rotate.set_text("0");
  sec->marker.symbol.set_text("");
  sec->marker.style.set_text("SYMBOL:LIBSVG:test:strzalka");
  sec->marker.color.set_text("ARGB:FF00FF00");
  EXPECT_EQ(render().pixel(100, 36), 0xFF00FF00u);
}

TEST_F(symbol_scene, fixed_colours_of_a_symbol_stay) {
  sec->marker.symbol.set_text("SYMBOL:LIBSVG:test:czerwony");
  QImage img = render();
  EXPECT_EQ(img.pixel(100, 50), red);
  EXPECT_EQ(img.pixel(85, 35), red);   // a 40 px square
  EXPECT_EQ(img.pixel(100, 25), white);
}

TEST_F(symbol_scene, a_symbol_that_cannot_be_read_draws_the_plain_marker_and_is_noted_once) {
  clear_symbol_cache();
  const char* bad[] = {"SYMBOL:LIBSVG:test:brak", "SYMBOL:LIBSVG:test:uszkodzony", "SYMBOL:LIBSVG:..:test"};
  sec->marker.style.set_text("STOCK:CIRCLE");
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    sec->marker.symbol.set_text(b);
    QImage img = render();
    EXPECT_EQ(img.pixel(100, 50), blue);
    EXPECT_EQ(img.pixel(115, 50), blue);   // inside the 40 px circle
    EXPECT_EQ(img.pixel(84, 34), white);   // its corner stays empty
    render();
  }
  EXPECT_EQ(missing_symbols(), std::vector<std::string>(std::begin(bad), std::end(bad)));
}

TEST_F(symbol_scene, the_cache_is_dropped_on_request) {
  dira::test::temp_dir dir;
  set_symbols_folder(dir.path());
  sec->marker.symbol.set_text("SYMBOL:LIBSVG:nowe:czerwony");
  EXPECT_EQ(render().pixel(100, 50), blue);  // not there yet: the plain box
  fs::create_directories(dir / "nowe");
  fs::copy_file(k_symbols / "test/czerwony.svg", dir / "nowe/czerwony.svg");
  EXPECT_EQ(render().pixel(100, 50), blue);  // the note stands until the cache is dropped
  clear_symbol_cache();
  EXPECT_EQ(render().pixel(100, 50), red);
}

TEST(symbol_style, the_marker_turn_is_kept_in_the_style_document_only_when_set) {
  params_list plain;
  EXPECT_EQ(plain.save().find("\"rotate\""), plain.save().rfind("\"rotate\""));  // the label's only
  params_list turned;
  turned.at(0).marker.symbol.set_text("SYMBOL:LIBSVG:m_zas:egbp04_3");
  turned.at(0).marker.rotate.set_text("FIELD:kat:1 deg");
  params_list back;
  ASSERT_TRUE(back.load(turned.save()));
  EXPECT_EQ(back.at(0).marker.rotate.text(), "FIELD:kat:1 deg");
  EXPECT_EQ(back.at(0).marker.symbol.text(), "SYMBOL:LIBSVG:m_zas:egbp04_3");
  back.at(0).marker.rotate.set_text("0");
  params_list again;
  ASSERT_TRUE(again.load(back.save()));
  EXPECT_EQ(again.at(0).marker.rotate.text(), "0");
}

}  // namespace
