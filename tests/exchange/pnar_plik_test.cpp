// The mobile application's project file: the sort key, zoom classes and style codes as tables;
// a small map showing the rings stored open with their last side, the look of lines and the
// placing of texts; the county's map read back by sqlite3 (page size, tables, indexes, the
// twelve settings), its parcels' segments against shapely's edges of the same rings and the
// ends against cs2cs.

#include "exchange/pnar_plik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "../common/coords/proj_peer.h"
#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/connection.h"
#include "kit/gis/layer.h"
#include "kit/io/process.h"
#include "map/mapa_projektu.h"
#include "map_service/usluga_sceny.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace gis = kit::gis;

// These tables pin the pure functions the writer builds rows from: the sort key, the zoom class of
// a segment, the style code and the accepted coordinate systems. Tests further down reuse
// klucz_sort as the expected value, so a change of the key has to be settled here first.
TEST(PnarPlik, SortKeyZoomClassAndStyleCode) {
  const std::string s19(19, ' '), s20(20, ' '), s18(18, ' ');
  const struct {
    const char* nr;
    std::string klucz;
  } klucze[] = {
      {"P12a", s19 + "P" + s18 + "12" + "a" + s19},
      {"12", s20 + s18 + "12" + s20},
      {"A", s20 + s20 + "A" + s19},
      {"", s20 + s20 + s20},
      {"1/2", s18 + "1/" + s19 + "2" + s20},
      {"ABCDEFGHIJKLMNOPQRSTUVW7", "ABCDEFGHIJKLMNOPQRSTUVW" + std::string(19, ' ') + "7" + s20},
  };
  // The key has three parts, padded with spaces to 20 characters: text before the last run of
  // digits and the digits aligned right, the rest aligned left. Aligned digits make a text sort
  // put 7 before 12. "1/2" splits into "1/", "2" and nothing; "A" has no digits, so it lands in
  // the third part. The 23 letters before the 7 show that a part longer than 20 is kept whole,
  // giving a key of 63 characters.
  for (const auto& k : klucze) {
    SCOPED_TRACE(k.nr);
    EXPECT_EQ(klucz_sort(k.nr), k.klucz);
  }
  const struct {
    double d;
    int zoom;
  } zoomy[] = {{200, 0}, {128, 0}, {127.9, 10}, {64, 10}, {63.9, 11}, {31, 12}, {8, 13},
               {7.9, 14}, {3, 15},  {1, 16},   {0.99, 17}, {0.3, 18}, {0.25, 18}, {0.2, 19}, {0, 19}};
  // The class goes up by one as the length halves, and the lower bound belongs to the class: 64
  // gives 10 and 63.9 gives 11, 8 gives 13 and 7.9 gives 14. From 128 up the class is 0, and below
  // 0.25 it stays at 19, zero length included.
  for (const auto& z : zoomy) {
    SCOPED_TRACE(z.d);
    EXPECT_EQ(zoom_odcinka(z.d), z.zoom);
  }
  const struct {
    const char* styl;
    bool obrys;
    int kod;
  } style[] = {{"LINE:170T", false, 3}, {"LINE:137T", false, 2}, {"LINE:118T", true, 2},
               {"LINE:112T", true, 2},  {"LINE:112T", false, 0}, {"LINE:57T", false, 1},
               {"STOCK:SOLID", true, 0}, {"170T 57T", false, 3}};
  for (const auto& s : style) {
    SCOPED_TRACE(s.styl);
    EXPECT_EQ(kod_stylu(s.styl, s.obrys), s.kod);
  }
  // Zero and the geographic system 4326 are refused; the writer's answer to such a number is
  // checked in NoFileWithoutASystemTheFileCanBeMadeFrom.
  EXPECT_FALSE(uklad_pnar(0));
  EXPECT_FALSE(uklad_pnar(4326));
  for (int e : {3120, 2172, 2175, 2180, 2176, 2179}) EXPECT_TRUE(uklad_pnar(e)) << e;
}

/// Rows of a query on the written file, each as text cells joined by '|'.
std::vector<std::string> wiersze(const std::filesystem::path& plik, const std::string& sql) {
  // The connection is read-only and must not create the file, so a writer that left nothing behind
  // shows up as a failure here and not as an empty database.
  auto c = kit::db::connection::open(plik, {.create = false, .read_only = true});
  // A function that returns a value cannot use ASSERT, so a failed open is recorded here and the
  // empty list is returned below.
  EXPECT_TRUE(c);
  std::vector<std::string> w;
  if (!c) return w;
  auto st = (*c)->prepare(sql);
  while (st.step() == kit::db::step_result::row) {
    std::string r;
    // An empty cell still leaves its separator, so the position of a column in the split row
    // holds.
    for (int i = 0; i < st.column_count(); ++i) r += (i ? "|" : "") + kit::to_text(st.column(i));
    w.push_back(r);
  }
  return w;
}

// A map of one layer over an empty project store. Tests put shapes in the layer with dodaj and,
// where the writer needs them, records in the store; zapisz writes both to m_plik and wiersze
// reads the result back. The layer's drawn look is fixed in SetUp, so expected widths and colours
// follow from it unless a shape's own fields override them.
class PnarMalaMapa : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(m_dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    m_db = std::move(*s);
    auto l = std::make_unique<gis::vector_layer>();
    l->name = "Test";
    // A shape with a non-zero style field is written by these fields; with style 0 the layer's
    // drawn look counts.
    for (const char* f : {"id_obj", "style", "linestyle", "rozmiar", "kolor"})
      l->add_field(f, gis::field_type::number, 10);
    l->add_field("kod", gis::field_type::text, 20);
    l->add_field("etykieta", gis::field_type::text, 20);
    // The two widths differ so that rows of lines and of outlines can be told apart: 25 twips come
    // out as width 2, 7 twips as width 1.
    l->params().at(0).line.width.set_text("SIZE:25 twips");
    l->params().at(0).area.outline_width.set_text("SIZE:7 twips");
    // Red 0x10, green 0x20 and blue 0x30 are the 16, 32 and 48 expected in the rows of lines drawn
    // by the layer.
    l->params().at(0).line.color.set_text("ARGB:FF102030");
    // The map owns the layer from here on; m_l is a plain pointer into it and is valid as long as
    // the map keeps the layer.
    m_l = static_cast<gis::vector_layer*>(m_map.add(std::move(l)));
    m_map.set_cs(gis::coord_system::by_epsg(2178));
  }
  // Points are added just as given, x the easting and y the northing. No closing point is added,
  // which is what lets a test store a ring open.
  gis::shape* dodaj(gis::shape_type t, std::vector<gis::point> p) {
    auto* s = m_l->create_shape(t);
    for (auto q : p) s->add_point(q);
    return s;
  }
  // The scene service is made anew for a call, over the map as the test has set it up by then. The
  // target is the same m_plik, so a second call in a test replaces the first result.
  wynik_pnar zapisz(const opcje_pnar& o = {.epsg = 2178}) {
    usluga_sceny mapa(&m_map);
    return zapisz_pnar(m_plik, *m_db, mapa, o);
  }

  // Keep this member first: m_plik is initialised from it, and being destroyed last it outlives
  // the store opened in its directory.
  test::temp_dir m_dir;
  std::filesystem::path m_plik = m_dir / "m.pnar";
  std::unique_ptr<kit::db::store> m_db;
  gis::map m_map;
  gis::vector_layer* m_l = nullptr;
  const double E = 7500000, N = 5800000;
};

TEST_F(PnarMalaMapa, RingsStoredOpenKeepTheirLastSideLinesDoNot) {
  // A 10 m square stored open, the same square stored closed, a line of three sides.
  dodaj(gis::shape_type::polygon, {{E, N}, {E + 10, N}, {E + 10, N + 10}, {E, N + 10}});
  // Five points, the last equal to the first: four sides are expected, so closing must not add a
  // fifth side of zero length.
  dodaj(gis::shape_type::polygon, {{E + 20, N}, {E + 30, N}, {E + 30, N + 10}, {E + 20, N + 10}, {E + 20, N}});
  dodaj(gis::shape_type::line, {{E, N + 20}, {E + 10, N + 20}, {E + 10, N + 30}, {E, N + 30}});
  ASSERT_TRUE(zapisz().ok());
  gis::transformer t(*gis::coord_system::by_epsg(2178), *gis::coord_system::by_epsg(4326));
  auto ll = [&](double e, double n) {
    // The transformer returns the longitude as x and the latitude as y. The pair is turned round
    // because the file keeps the latitude in x1 and x2, the longitude in y1 and y2.
    const auto p = t.forward(gis::point{e, n});
    return std::pair{p->y, p->x};
  };
  const auto w = wiersze(m_plik, "select x1,y1,x2,y2,zoom,width from lines order by id");
  ASSERT_EQ(w.size(), 11u);  // 4 + 4 + 3
  // the open square's last row is its closing side, from its fourth corner back to the first
  std::istringstream r(w[3]);
  double x1, y1, x2, y2;
  char sep;
  // The cells are joined by '|', and reading a char between the numbers swallows it.
  r >> x1 >> sep >> y1 >> sep >> x2 >> sep >> y2;
  EXPECT_NEAR(x1, ll(E, N + 10).first, 1e-9);
  EXPECT_NEAR(y1, ll(E, N + 10).second, 1e-9);
  EXPECT_NEAR(x2, ll(E, N).first, 1e-9);
  EXPECT_NEAR(y2, ll(E, N).second, 1e-9);
  // 10 m sides: zoom 13; the outline's drawn 7 twips give width 1, the line's 25 give 2
  EXPECT_EQ(w[3].substr(w[3].rfind('|') - 2), "13|1");
  EXPECT_EQ(w[10].substr(w[10].rfind('|') - 2), "13|2");
  // The ten-metre sides share zoom 13, so the colour makes the difference: just the three sides of
  // the line carry the line's colour, the outlines do not.
  EXPECT_EQ(wiersze(m_plik, "select count(*) from lines where zoom=13 and r=16 and g=32 and b=48")[0], "3");
}

TEST_F(PnarMalaMapa, TheLookOfLinesByTheirFieldsOrAsDrawn) {
  const struct {
    const char* nazwa;
    int style, linestyle, rozmiar, kolor;
    const char* kod;
    const char* styl_rysowany;
    const char* wiersz;  // style|width|r|g|b, or "" for no row
  } przypadki[] = {
      {"own style, linestyle 3", 2, 3, 25, 0x0000FF, "", "", "2|2|255|0|0"},
      {"own style, linestyle 6 out of range", 2, 6, 40, 0xFF0000, "", "", "0|4|0|0|255"},
      {"own style, linestyle 0", 1, 0, 5, 0x00FF00, "", "", "0|1|0|255|0"},
      {"own style of width 0: nothing", 1, 2, 0, 0, "", "", ""},
      {"drawn 170T", 0, 0, 0, 0, "", "LINE:170T", "3|2|16|32|48"},
      {"drawn invisible, SUPE_01", 0, 0, 0, 0, "SUPE_01", "STOCK:CLEAR", "0|2|16|32|48"},
      {"drawn invisible, another code", 0, 0, 0, 0, "SUTA_01", "STOCK:CLEAR", ""},
  };
  // The first four cases have a non-zero style. Their linestyle 3 becomes code 2, while 0 and the
  // out-of-range 6 become 0. The colour keeps red in its lowest byte, so 0x0000FF is 255|0|0.
  // Sizes 25, 40 and 5 give widths 2, 4 and 1, and size 0 gives no row. The other cases use the
  // drawn look, where an invisible line is written for the code SUPE_01 and dropped for SUTA_01.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // The shape of the previous case must go, as one row at most is expected from a case.
    m_l->clear_shapes();
    // The drawn style stays on the layer between cases, so a case without one sets it back to
    // solid.
    m_l->params().at(0).line.style.set_text(*p.styl_rysowany ? p.styl_rysowany : "STOCK:SOLID");
    auto* s = dodaj(gis::shape_type::line, {{E, N}, {E + 100, N}});
    s->set_field("style", int64_t{p.style});
    s->set_field("linestyle", int64_t{p.linestyle});
    s->set_field("rozmiar", int64_t{p.rozmiar});
    s->set_field("kolor", int64_t{p.kolor});
    s->set_field("kod", std::string(p.kod));
    ASSERT_TRUE(zapisz().ok());
    const auto w = wiersze(m_plik, "select style,width,r,g,b,zoom,type from lines");
    if (!*p.wiersz) {
      EXPECT_TRUE(w.empty());
      continue;
    }
    ASSERT_EQ(w.size(), 1u);
    // The line is 100 m long, between 64 and 128, hence zoom 10; the last cell is the type, 0.
    EXPECT_EQ(w[0], std::string(p.wiersz) + "|10|0");
  }
}

TEST_F(PnarMalaMapa, TextsPlacedByAlignmentInOneOrTwoRowsWhiteAsBlack) {
  // Without ref the record is a free text, which belongs to the layer when its Typ is the layer's
  // name; with ref it goes with the object of that GML_Id.
  auto napis = [&](const std::string& typ, const std::string& tekst, int align, int kolor, std::string ref = {}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Etykieta"] = tekst;
    r["Align"] = int64_t{align};
    r["Size"] = int64_t{40};  // h = 2
    // The record holds radians, the file degrees: this is the 90 expected below.
    r["Angle"] = std::numbers::pi / 2;
    r["Kolor"] = int64_t{kolor};
    if (!ref.empty()) r["Ref"] = ref;
    // X takes the northing and Y the easting. The third element is the position the expected rows
    // are worked out from.
    ustaw_tablice_obj(r, "X", {1e20, 0, N});
    ustaw_tablice_obj(r, "Y", {1e20, 0, E});
    return m_db->add("Obj", r);
  };
  // a parcel of the layer with a text referring to it, and free texts of the layer
  auto obj = m_db->new_record("Obj");
  obj["Typ"] = std::string("Test");
  obj["GML_Id"] = std::string("PL.1");
  const int64_t id = m_db->add("Obj", obj);
  auto* s = dodaj(gis::shape_type::polygon, {{E, N}, {E + 1, N}, {E + 1, N + 1}});
  // This ties the shape to its record, whose GML_Id "PL.1" is what the label's Ref names.
  s->set_field("id_obj", id);
  s->set_field("style", int64_t{1});
  s->set_field("rozmiar", int64_t{0});  // no segments, only the texts
  napis("Etykieta", "12/3", 2, 0xFFFFFF, "PL.1");
  // Three lines make two rows: the first line alone, the remaining two together. The colour has
  // red in the low byte, so 0x102030 is read as 48|32|16.
  napis("Test", "abc\r\ndef\r\nghi", 5, 0x102030);
  napis("Test", "", 1, 0);            // empty: no row
  napis("Test", "on other", 1, 0, "PL.9");  // refers to something: not a free text of the layer
  ASSERT_TRUE(zapisz().ok());
  gis::transformer t(*gis::coord_system::by_epsg(2178), *gis::coord_system::by_epsg(4326));
  // angle 90 degrees, h 2: c = cos(-A) = 0, s = sin(-A) = -1
  auto ll = [&](double n, double e) {
    const auto p = t.forward(gis::point{e, n});
    return std::pair{p->y, p->x};
  };
  // With c = 0 and s = -1 the offsets fall on the easting alone: "abc" goes to E - 2.25 and the
  // other two lines to E + 0.25.
  const struct {
    const char* t;
    std::pair<double, double> at;
    int align;
    const char* rgb;
  } oczekiwane[] = {
      {"12/3", ll(N, E), 1, "0|0|0"},                 // Align 2, one line at P0; white as black
      {"abc", ll(N, E + 2.25 * -1), 1, "48|32|16"},  // Align 5: P1 = (x + 0.25c, y + 2.25s)
      {"def\r\nghi", ll(N, E - 0.25 * -1), 1, "48|32|16"},  // P2 = (x - 2.25c, y - 0.25s)
  };
  const auto w = wiersze(m_plik, "select t,x,y,h,angle,align,r,g,b from txt order by id");
  // Three rows also prove that the empty text and the one referring to "PL.9" were left out.
  ASSERT_EQ(w.size(), std::size(oczekiwane));
  for (size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(oczekiwane[i].t);
    std::vector<std::string> c;
    std::string cell;
    for (std::istringstream r(w[i]); std::getline(r, cell, '|');) c.push_back(cell);
    ASSERT_GE(c.size(), 9u);
    // the text ends where its cells do: a row of "def\r\nghi" keeps its inner line break
    EXPECT_EQ(c[0], oczekiwane[i].t);
    EXPECT_NEAR(std::stod(c[1]), oczekiwane[i].at.first, 1e-10);
    EXPECT_NEAR(std::stod(c[2]), oczekiwane[i].at.second, 1e-10);
    EXPECT_DOUBLE_EQ(std::stod(c[3]), 2);
    EXPECT_NEAR(std::stod(c[4]), 90, 1e-9);
    EXPECT_EQ(std::stoi(c[5]), oczekiwane[i].align);
    EXPECT_EQ(c[6] + "|" + c[7] + "|" + c[8], oczekiwane[i].rgb);
  }
}

TEST_F(PnarMalaMapa, SurveyPointsOfThePointLayerByThePointsOptionWhereCs2csPutsThem) {
  if (!test::cs2cs_zainstalowany()) GTEST_SKIP() << "cs2cs";
  // The layer takes the name that the point records below carry as their Typ.
  m_l->name = "Punkty";
  auto punkt = [&](const std::string& attr, double e, double n, const std::string& etykieta = {}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("Punkty");
    r["Attr"] = attr;
    r["Kod"] = std::string("K1");
    const int64_t id = m_db->add("Obj", r);
    auto* s = dodaj(gis::shape_type::point, {{e, n}});
    // The writer gets from the shape to the number, code and height in the record by this id.
    s->set_field("id_obj", id);
    s->set_field("etykieta", etykieta);
    return id;
  };
  const int64_t a = punkt(R"({"Numer":"P12a","H":101.25})", E + 1.5, N + 2.25);
  const int64_t b = punkt(R"({"Numer":"7"})", E + 30, N + 40);
  punkt(R"({"Numer":"label"})", E, N, "a label's point");  // a point with a label: skipped
  // EPSG:2178 has the northing as its first axis, so cs2cs takes (N, E) and answers latitude, then
  // longitude.
  const auto ref = test::cs2cs("EPSG:2178", "EPSG:4326", {{N + 2.25, E + 1.5, 0}, {N + 40, E + 30, 0}});
  ASSERT_TRUE(ref);
  // Asking for the selected points with an empty selection gives no points, not the whole layer,
  // and the option for none wins over a selection that is filled.
  const struct {
    punkty_pnar opcja;
    std::set<int64_t> zaznaczone;
    std::vector<int> ktore;  // of a, b
  } przypadki[] = {
      {punkty_pnar::wszystkie, {}, {0, 1}},
      {punkty_pnar::zaznaczone, {b}, {1}},
      {punkty_pnar::zaznaczone, {}, {}},
      {punkty_pnar::brak, {a, b}, {}},
  };
  const std::string nr[] = {"P12a", "7"}, h[] = {"101.25", ""};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(static_cast<int>(p.opcja));
    ASSERT_TRUE(zapisz({.epsg = 2178, .punkty = p.opcja, .zaznaczone_punkty = p.zaznaczone}).ok());
    const auto w = wiersze(m_plik, "select nr,code,x,y,h,lat,lon,tg,sort,id from points order by id");
    ASSERT_EQ(w.size(), p.ktore.size());
    for (size_t i = 0; i < w.size(); ++i) {
      const int k = p.ktore[i];
      std::vector<std::string> c;
      std::string cell;
      for (std::istringstream r(w[i]); std::getline(r, cell, '|');) c.push_back(cell);
      // Padding a short row keeps the indexes up to 9 valid, so a missing cell fails a comparison
      // instead of reading past the end.
      c.resize(10);
      EXPECT_EQ(c[0], nr[k]);
      EXPECT_EQ(c[1], "K1");
      EXPECT_DOUBLE_EQ(std::stod(c[2]), k ? N + 40 : N + 2.25);  // x the northing
      EXPECT_DOUBLE_EQ(std::stod(c[3]), k ? E + 30 : E + 1.5);
      // to_string gives "101.250000", cut to the six characters "101.25". The point without H must
      // have an empty cell, not a zero.
      EXPECT_EQ(c[4].empty() ? "" : std::to_string(std::stod(c[4])).substr(0, 6), h[k]);
      // 1e-7 of a degree is about a centimetre on the ground.
      EXPECT_NEAR(std::stod(c[5]), (*ref)[k][0], 1e-7);
      EXPECT_NEAR(std::stod(c[6]), (*ref)[k][1], 1e-7);
      EXPECT_EQ(c[7], "0");
      EXPECT_EQ(c[8], klucz_sort(nr[k]));
      // Ids count the rows written: when b alone is selected it gets 1, whatever its id in the
      // project.
      EXPECT_EQ(c[9], std::to_string(i + 1));
    }
  }
}

TEST_F(PnarMalaMapa, AMapWithoutActiveLayersGivesEmptyTablesAndTheTwelveSettings) {
  dodaj(gis::shape_type::line, {{E, N}, {E + 1, N}});
  // The shape stays in the layer, so empty tables can come only from the layer being switched off.
  m_l->active = false;
  const auto w = zapisz({.teryt = "1432", .epsg = 2180});
  ASSERT_TRUE(w.ok()) << w.tekst;
  for (const char* t : {"tiles", "points", "lines", "txt"})
    EXPECT_EQ(wiersze(m_plik, std::string("select count(*) from ") + t), std::vector<std::string>{"0"}) << t;
  // The county's name was not given, yet its row exists and holds an empty text. A null would make
  // the whole concatenation null and lose the "powiat=".
  EXPECT_EQ(wiersze(m_plik, "select name || '=' || v_str from params where name in ('teryt','powiat') order by rowid"),
            (std::vector<std::string>{"teryt=1432", "powiat="}));
  EXPECT_EQ(wiersze(m_plik, "select count(*) from params"), std::vector<std::string>{"12"});
  EXPECT_EQ(wiersze(m_plik, "select v_int from params where name='epsg'"), std::vector<std::string>{"2180"});
}

TEST_F(PnarMalaMapa, NoFileWithoutASystemTheFileCanBeMadeFrom) {
  dodaj(gis::shape_type::line, {{E, N}, {E + 1, N}});
  for (int epsg : {0, 4326, 2100}) {
    SCOPED_TRACE(epsg);
    // Nothing was written earlier in this test, so a missing file shows that the refusal leaves
    // nothing behind.
    EXPECT_EQ(zapisz({.epsg = epsg}).blad, blad_pnar::uklad);
    EXPECT_FALSE(std::filesystem::exists(m_plik));
  }
  // a view far outside the zone's reach cannot be brought to WGS 84
  m_map.set_view_size({100, 100});
  // Near 1e17 neighbouring doubles are 16 apart, so adding 100 moves the corner by 96; a much
  // smaller size would round away and leave an empty extent.
  m_map.set_visible_extent({1e17, 1e17, 1e17 + 100, 1e17 + 100});
  // The default 2178 passes the check of the system, so this failure comes from the later step.
  EXPECT_EQ(zapisz().blad, blad_pnar::transformacja);
  EXPECT_FALSE(std::filesystem::exists(m_plik));
}

/// sqlite3's own view of the file: one answer per command, lines joined by ';'.
std::string sqlite3(const std::filesystem::path& plik, const std::string& polecenie) {
  // A separate program reads the file, so the checks do not rest on the library that wrote it.
  const auto r = kit::io::run("/usr/bin/sqlite3", {plik.string(), polecenie}, std::chrono::seconds(30), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  for (auto& c : out)
    if (c == '\n') c = ';';
  return out;
}

// The county project loaded into a map as the writer meets it in use. SetUp passes the database to
// the context and fills the map through m_mapa; the scene service looks at the same map. The store
// is a plain pointer the fixture does not own. m_map must stay declared before m_mapa and
// m_usluga, which are built on its address.
class PnarPowiat : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db = test::projekt_powiatu();
    ASSERT_TRUE(m_db);
    m_k.Database = m_db;
    m_mapa.wczytaj_mape(m_k, 0);
  }
  test::cache_projektu m_cache;
  kit::db::store* m_db = nullptr;
  kontekst m_k;
  gis::map m_map;
  mapa_projektu m_mapa{m_map};
  usluga_sceny m_usluga{&m_map};
  test::temp_dir m_dir;
};

TEST_F(PnarPowiat, TheCountyFileAsSqlite3ReadsIt) {
  const auto plik = m_dir / "Powiat.pnar";
  // The target already holds text that is no database, so the write has to replace the file and
  // not open it.
  std::ofstream(plik) << "an older file";
  const auto w = zapisz_pnar(plik, *m_db, m_usluga,
                             {.teryt = "0201", .powiat = "Powiat", .gmina = "Gmina", .obreb = "Obręb", .epsg = 2178});
  ASSERT_TRUE(w.ok()) << w.tekst;
  EXPECT_GT(w.odcinki, 1000);
  EXPECT_EQ(sqlite3(plik, "PRAGMA page_size;"), "4096");
  // The order of rowid is the order of creation. The filter drops SQLite's own entries, such as
  // the sequence table that AUTOINCREMENT brings.
  EXPECT_EQ(sqlite3(plik, "select type || ' ' || name || ' ' || tbl_name from sqlite_master "
                          "where name not like 'sqlite_%' order by rowid;"),
            "table tiles tiles;index xyz tiles;table points points;index inr points;index ilatlon points;"
            "table lines lines;index ixy lines;index izoom lines;table txt txt;index itxtxy txt;"
            "table params params;index iname params");
  EXPECT_EQ(sqlite3(plik, "select sql from sqlite_master where name='lines';"),
            "CREATE TABLE lines (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"x1\" real, \"y1\" real, \"x2\" real, "
            "\"y2\" real, r integer, g integer, b integer, zoom integer, width integer, type integer, style integer)");
  EXPECT_EQ(sqlite3(plik, "select count(*) from tiles;"), "0");
  // The four settings of the extent start with 'l' and are compared with cs2cs below; the eight
  // listed here and those four make the twelve.
  EXPECT_EQ(sqlite3(plik, "select name || '|' || quote(v_str) || '|' || typeof(v_float) || '|' || v_int from params "
                          "where name not like 'l%' order by rowid;"),
            "teryt|'0201'|real|0;powiat|'Powiat'|real|0;gmina|'Gmina'|real|0;obreb|'Obręb'|real|0;"
            "version|''|real|2;dxy|''|real|2;dh|''|real|3;epsg|''|real|2178");
  EXPECT_EQ(sqlite3(plik, "select count(*) from params;"), "12");
  // Ids running from 1 to the reported count without gaps show that the result's number agrees
  // with the table.
  EXPECT_EQ(sqlite3(plik, "select min(id) || ' ' || max(id) || ' ' || count(*) from lines;"),
            "1 " + std::to_string(w.odcinki) + " " + std::to_string(w.odcinki));
  EXPECT_EQ(sqlite3(plik, "select count(*) from lines where x1 is null or y2 is null or width < 1 or type <> 0;"), "0");
  // the extent's corners where cs2cs puts the map's full extent
  const auto e = m_map.full_extent();
  const auto ref = test::cs2cs("EPSG:2178", "EPSG:4326", {{e.ymin, e.xmin, 0}, {e.ymax, e.xmax, 0}});
  ASSERT_TRUE(ref);
  const std::string rogi = sqlite3(plik, "select v_float from params where name like 'l%' order by rowid;");
  double lon_min, lon_max, lat_min, lat_max;
  char sep;
  // The settings come in the order written: both longitudes first, then both latitudes.
  std::istringstream(rogi) >> lon_min >> sep >> lon_max >> sep >> lat_min >> sep >> lat_max;
  EXPECT_NEAR(lat_min, (*ref)[0][0], 1e-7);
  EXPECT_NEAR(lon_min, (*ref)[0][1], 1e-7);
  EXPECT_NEAR(lat_max, (*ref)[1][0], 1e-7);
  EXPECT_NEAR(lon_max, (*ref)[1][1], 1e-7);
}

TEST_F(PnarPowiat, ParcelSegmentsAreShapelysEdgesWhereCs2csPutsThem) {
  if (!test::cs2cs_zainstalowany()) GTEST_SKIP() << "cs2cs";
  // The cast gives null for a missing layer as well as for one of another kind, and the next line
  // stops the test on either.
  auto* dzialki = dynamic_cast<gis::vector_layer*>(m_map.get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(dzialki);
  // With the other layers off, the lines table holds parcel sides alone and can be matched row by
  // row.
  for (auto* l : m_map.layers()) l->active = l == dzialki;
  // the parcels as drawn: each line the WKT of one, in the layer's order
  const auto wkt = m_dir / "dzialki.wkt";
  {
    std::ofstream o(wkt);
    dzialki->for_each([&](const gis::shape& s) { o << s.to_wkt() << '\n'; });
  }
  const auto plik = m_dir / "d.pnar";
  ASSERT_TRUE(zapisz_pnar(plik, *m_db, m_usluga, {.epsg = 2178}).ok());
  // Consecutive coordinates are paired, so a closed ring of five coordinates gives four edges. The
  // outer ring goes before the holes, and multipart shapes are taken part by part, the order the
  // rows must follow. Northing is printed first for cs2cs. Rounding to a millimetre shifts an end
  // by less than 1e-8 of a degree, well within the tolerance below.
  static const char* const skrypt = R"(
import sys
from shapely import wkt
for line in open(sys.argv[1]):
    g = wkt.loads(line)
    for p in getattr(g, 'geoms', [g]):
        for ring in [p.exterior] + list(p.interiors):
            c = list(ring.coords)
            for a, b in zip(c, c[1:]):
                print('%.3f %.3f %.3f %.3f' % (a[1], a[0], b[1], b[0]))
)";
  const auto r = kit::io::run("/usr/bin/python3", {"-c", skrypt, wkt.string()}, std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::array<double, 3>> konce;
  std::istringstream s(r.out);
  for (double n1, e1, n2, e2; s >> n1 >> e1 >> n2 >> e2;) {
    // Both ends go in one after the other, so edge i has its ends at 2i and 2i + 1, and a single
    // run of cs2cs converts them together.
    konce.push_back({n1, e1, 0});
    konce.push_back({n2, e2, 0});
  }
  ASSERT_GT(konce.size(), 400u);
  const auto ref = test::cs2cs("EPSG:2178", "EPSG:4326", konce);
  ASSERT_TRUE(ref);
  const auto w = wiersze(plik, "select x1,y1,x2,y2 from lines order by id");
  // This has to stop the test on a mismatch, because the loop indexes the reference by the number
  // of rows.
  ASSERT_EQ(w.size() * 2, ref->size());
  int zle = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double x1, y1, x2, y2;
    char sep;
    std::istringstream(w[i]) >> x1 >> sep >> y1 >> sep >> x2 >> sep >> y2;
    const auto& a = (*ref)[2 * i];
    const auto& b = (*ref)[2 * i + 1];
    const bool zgodne = std::abs(x1 - a[0]) < 1e-7 && std::abs(y1 - a[1]) < 1e-7 && std::abs(x2 - b[0]) < 1e-7 &&
                        std::abs(y2 - b[1]) < 1e-7;
    // The counter goes up for each bad segment but the message is given for the first three, so a
    // general shift does not flood the log; the final check shows the total.
    if (!zgodne && ++zle <= 3) ADD_FAILURE() << "segment " << i + 1 << ": " << w[i];
  }
  EXPECT_EQ(zle, 0);
}

}  // namespace
}  // namespace dira
