// Map pictures with their world files, the print picture rule, print frames, the title-block
// fields and variables, and whole prints checked on the rendered PDF page.
#include "map/druk_mapy.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/wms_obreb.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "kit/io/process.h"
#include "kit/report/export.h"
#include "map_service/obraz_mapy.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace gis = kit::gis;
using dira::test::temp_dir;

// Runs an outside tool with a limit of 120 seconds and hands back what it printed. The check is
// EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value; after a
// failed tool the caller goes on with whatever output there is.
std::string uruchom(const std::string& program, const std::vector<std::string>& args) {
  auto r = kit::io::run(program, args, std::chrono::seconds(120), true);
  EXPECT_EQ(r.exit_code, 0) << program << ": " << r.err;
  return r.out;
}

// The map takes ownership of the layer, so the returned pointer is borrowed and must not outlive
// the map. The cast down holds because the layer handed over was made as a vector_layer.
gis::vector_layer* dodaj_warstwe(gis::map& m, const char* nazwa) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromUtf8(nazwa);
  return static_cast<gis::vector_layer*>(m.add(std::move(l)));
}

// A map in metres with a red parcel and red ticks 10 m long about (cx, cy): two upright ones
// 100 m apart east to west, two level ones 100 m apart south to north.
struct mapa_testowa {
  gis::map m;
  // The centre lies thousands of metres from the parcel, so a print about it holds no red but the
  // ticks, and czerwone_kreski can count them.
  static constexpr double cx = 5050, cy = 7050;
  mapa_testowa() {
    auto* d = dodaj_warstwe(m, "dzialki");
    d->params().at(0).area.color.set_text("ARGB:FFFF0000");
    // The parcel's middle is (1100, 2050), which is also the middle of the extent that the first
    // picture test exports.
    d->add_shape(*gis::shape::from_wkt("POLYGON((1050 2025,1150 2025,1150 2075,1050 2075,1050 2025))"));
    auto* k = dodaj_warstwe(m, "kreski");
    k->params().at(0).line.color.set_text("ARGB:FFFF0000");
    k->params().at(0).line.width.set_text("SIZE:20 twips");  // 0.35 mm of paper
    const auto kreska = [k](double x1, double y1, double x2, double y2) {
      k->add_shape(*gis::shape::from_wkt("LINESTRING(" + std::to_string(x1) + " " + std::to_string(y1) + "," +
                                         std::to_string(x2) + " " + std::to_string(y2) + ")"));
    };
    // The upright ticks stand at x 5000 and 5100 and the level ones at y 7000 and 7100. The row
    // through cy therefore meets just the upright ticks, and the column through cx just the level
    // ones.
    for (double d : {-50, 50}) {
      kreska(cx + d, cy - 5, cx + d, cy + 5);
      kreska(cx - 5, cy + d, cx + 5, cy + d);
    }
    // wstaw_ramke stores its frames in this layer and fills both fields. It doesn't make the layer
    // itself: on a map without one it returns false.
    auto l = std::make_unique<gis::vector_layer>();
    l->name = dira::warstwa_ramek;
    l->add_field("id_sz", gis::field_type::number, 10);
    l->add_field("nazwa", gis::field_type::text, 100);
    m.add(std::move(l));
  }
  // Looks the layer up by name and dereferences the result at once, so it relies on the
  // constructor having added it.
  gis::vector_layer& ramki() { return static_cast<gis::vector_layer&>(*m.get(dira::warstwa_ramek)); }
};

TEST(ObrazMapy, PictureHasTheAskedSizeAndDpiAndItsWorldFileGivesTheExtentBack) {
  mapa_testowa t;
  temp_dir dir;
  const fs::path png = dir / "mapa.png";
  ASSERT_TRUE(dira::exporttoimage(t.m, png, {1000, 2000, 1200, 2100}, 400, 200, 150));
  EXPECT_EQ(dira::plik_swiata(png), dir / "mapa.pgw");
  const std::string id = uruchom("identify", {"-units", "PixelsPerInch", "-format", "%w %h %x", png.string()});
  int w = 0, h = 0;
  double dpi = 0;
  ASSERT_EQ(std::sscanf(id.c_str(), "%d %d %lf", &w, &h, &dpi), 3) << id;
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  // PNG keeps whole pixels per metre, so the resolution can't come back exactly: 150 dpi is 5905.5
  // per metre, and 5906 reads as 150.01.
  EXPECT_NEAR(dpi, 150, 0.05);
  const std::string info = uruchom("gdalinfo", {png.string()});
  EXPECT_NE(info.find("Size is 400, 200"), std::string::npos) << info;
  // gdalinfo reports the outer corner of the picture, while a world file holds the centre of the
  // first pixel, here (1000.25, 2099.75). Writing the corner itself into the file would move this
  // origin by half a pixel, to 999.75 and 2100.25.
  EXPECT_NE(info.find("Origin = (1000.000000000000000,2100.000000000000000)"), std::string::npos) << info;
  // 200 m over 400 pixels is 0.5 m each. The height is negative because rows run down while
  // northings grow upwards.
  EXPECT_NE(info.find("Pixel Size = (0.500000000000000,-0.500000000000000)"), std::string::npos) << info;
  EXPECT_NE(info.find("Lower Right (    1200.000,    2000.000)"), std::string::npos) << info;
  QImage img(QString::fromStdString(png.string()));
  EXPECT_EQ(img.pixel(200, 100), qRgb(255, 0, 0));  // the parcel's middle
}

TEST(ObrazMapy, DegenerateExtentLeavesTheFileAndEqualSidesMakeTheExtentSquare) {
  mapa_testowa t;
  temp_dir dir;
  const fs::path png = dir / "mapa.png";
  // The old content shows that a refused export doesn't even truncate the target. The extent below
  // is half a millimetre wide, which already counts as no width.
  dira::test::write_file(png, "stary");
  EXPECT_FALSE(dira::exporttoimage(t.m, png, {1000, 2000, 1000.0005, 2100}, 100, 100, 96));
  EXPECT_EQ(dira::test::read_file(png), "stary");

  // With equal pixel sides the longer side of the extent stays and the shorter grows about the
  // centre: y from 0 to 50 has its middle at 25, so it becomes -25 to 75. A difference of a single
  // pixel, 1000 by 999, leaves the extent as it was.
  struct przypadek {
    int x, y;
    gis::extent ma_byc;
  } const przypadki[] = {
      {1000, 1000, {0, -25, 100, 75}},  // 100 × 50 becomes 100 × 100 about the same centre
      {1000, 999, {0, 0, 100, 50}},
      {10, 10, {-25, 0, 75, 100}},      // 50 × 100 grows in width
  };
  for (const auto& p : przypadki) {
    // The input isn't in the table: the row with 10 pixels takes the tall extent and the other two
    // the wide one.
    const gis::extent e = p.x == 10 ? gis::extent{0, 0, 50, 100} : gis::extent{0, 0, 100, 50};
    EXPECT_EQ(dira::zasieg_obrazu(e, p.x, p.y), p.ma_byc) << p.x << "x" << p.y;
  }
}

TEST(ObrazMapy, HiddenMarkersComeBackAndSelectionsStayCleared) {
  gis::map m;
  auto* krzyze = dodaj_warstwe(m, "siatka_krzyzy_500");
  krzyze->params().at(0).marker.style.set_text("STOCK:DIAGCROSS");
  krzyze->params().at(0).marker.size.set_text("SIZE:50 cm");
  auto* punkty = dodaj_warstwe(m, "punkty");
  punkty->params().at(0).marker.size.set_text("SIZE:120 twips");
  auto* s = punkty->add_shape(*gis::shape::from_wkt("POINT(1 1)"));
  s->set_selected(true);
  ASSERT_EQ(punkty->selected_uids().size(), 1u);

  // The memory holds the name and the old size text of the layer with diagonal crosses, each
  // closed by a bar. The layer punkty isn't in it and keeps its size throughout, but its selection
  // is cleared by the same call.
  const auto pamiec = dira::ukryj_markery(m);
  EXPECT_EQ(pamiec.tekst(), "siatka_krzyzy_500|SIZE:50 cm|");
  EXPECT_EQ(krzyze->params().at(0).marker.size.size_code(), 0);
  EXPECT_TRUE(punkty->selected_uids().empty());
  dira::przywroc_markery(m, pamiec);
  EXPECT_EQ(krzyze->params().at(0).marker.size.text(), "SIZE:50 cm");
  EXPECT_EQ(punkty->params().at(0).marker.size.text(), "SIZE:120 twips");
  // przywroc_markery brings back marker sizes and nothing else, so a selection lost on hiding is
  // lost for good.
  EXPECT_TRUE(punkty->selected_uids().empty());
}

TEST(DrukMapy, PicturePlanFollowsThePaperTheScaleAndTheResolutionRule) {
  // The plan takes just the centre from the view. Its 40 by 20 m have no part in the result, which
  // comes from the paper size times the scale: 190 mm at 1:500 is 95 m.
  const gis::extent widok{1000, 2000, 1040, 2020};  // centre (1020, 2010)
  struct przypadek {
    const char* opis;
    double szer_mm, wys_mm;
    int skala;
    double szer_m, wys_m;
    int dpi, roz_x, roz_y;
  } const przypadki[] = {
      {"190 x 250 mm at 1:500, 1165 dpi lowered to 500", 718.1 / 3.77953, 944.9 / 3.77953, 500, 95, 125, 500, 3740, 4921},
      {"1 m square at 1:500 prints at 254 dpi", 1000, 1000, 500, 500, 500, 254, 10000, 10000},
      {"1000 x 600 mm at 1:1000", 1000, 600, 1000, 1000, 600, 328, 12910, 7746},
  };
  // The expected numbers fit a budget of 100 million pixels with a ceiling of 500 dpi. 1000 x 600
  // mm is 930 square inches, and the root of 100 000 000 / 930 is 327.91 dpi. The pixels come from
  // that unrounded value, 39.37 * 327.91 = 12910, while dpi_calk is rounded to 328; computing them
  // from 328 would give 12913.
  for (const auto& p : przypadki) {
    const auto plan = dira::plan_obrazu_druku(widok, p.szer_mm, p.wys_mm, p.skala);
    ASSERT_TRUE(plan) << p.opis;
    EXPECT_NEAR(plan->zasieg.width(), p.szer_m, 0.01) << p.opis;
    EXPECT_NEAR(plan->zasieg.height(), p.wys_m, 0.01) << p.opis;
    EXPECT_NEAR(plan->zasieg.centre().x, 1020, 1e-9) << p.opis;
    EXPECT_NEAR(plan->zasieg.centre().y, 2010, 1e-9) << p.opis;
    EXPECT_EQ(plan->dpi_calk, p.dpi) << p.opis;
    EXPECT_EQ(plan->roz_x, p.roz_x) << p.opis;
    EXPECT_EQ(plan->roz_y, p.roz_y) << p.opis;
  }
  const gis::extent ramka{0, 0, 95, 125};
  // The frame has the size the plan would compute anyway, 95 by 125 m, but another centre, so
  // equality shows that a given frame replaces the extent taken from the view.
  EXPECT_EQ(dira::plan_obrazu_druku(widok, 190, 250, 500, ramka)->zasieg, ramka);
  EXPECT_FALSE(dira::plan_obrazu_druku(widok, 0, 250, 500));
}

TEST(DrukMapy, FailedPictureUnlocksTheViewerAndPutsTheMapBack) {
  mapa_testowa t;
  auto* krzyze = dodaj_warstwe(t.m, "siatka");
  krzyze->params().at(0).marker.style.set_text("STOCK:DIAGCROSS");
  krzyze->params().at(0).marker.size.set_text("SIZE:50 cm");
  temp_dir dir;
  // A file where the folder of working files should be: nothing can be written there.
  dira::test::write_file(dir / "user", "plik");
  // A running balance: a lock adds one and an unlock takes one away, so zero at the end means that
  // each lock was followed by its unlock, on the failing path too.
  int blokady = 0;
  const auto plan = dira::plan_obrazu_druku({0, 0, 10, 10}, 50, 50, 500);
  EXPECT_FALSE(dira::obraz_druku(t.m, *plan, dir / "user", [&](bool b) { blokady += b ? 1 : -1; }));
  EXPECT_EQ(blokady, 0);
  EXPECT_FALSE(t.m.locked());
  EXPECT_TRUE(t.ramki().active);
  EXPECT_EQ(krzyze->params().at(0).marker.size.text(), "SIZE:50 cm");

  // Made without the frame layer's outline, which is active again afterwards.
  dira::wstaw_ramke(t.m, 7, "A4", 40, 40, 500);
  // The folder "ok" isn't made by the test, so finding the picture in its "tmp" subfolder shows
  // that obraz_druku creates the folders on the way. The lock callback is left out here: it is
  // optional.
  const auto obraz = dira::obraz_druku(t.m, *dira::plan_obrazu_druku(t.m.visible_extent(), 50, 50, 500), dir / "ok");
  ASSERT_TRUE(obraz);
  EXPECT_TRUE(fs::exists(dir / "ok" / "tmp" / "rys_druk_tmp.png"));
  EXPECT_TRUE(t.ramki().active);
  EXPECT_FALSE(t.m.locked());
}

TEST(DrukMapy, PrintFrameOfATemplateIsReplacedAndSizedByItsMapWindow) {
  mapa_testowa t;
  t.m.set_view_size({400, 400});
  t.m.set_visible_extent({0, 0, 100, 100});
  EXPECT_TRUE(dira::wstaw_ramke(t.m, 12, "Mapa A4", 190, 240, 500));
  // The second frame for template 12 is laid about this new centre and must take the place of the
  // first, which lay about (50, 50). Template 13 then adds its own, so two frames remain and not
  // three.
  t.m.center_on({500, 600});
  EXPECT_TRUE(dira::wstaw_ramke(t.m, 12, "Mapa A4", 190, 240, 500));
  EXPECT_TRUE(dira::wstaw_ramke(t.m, 13, "Mapa A3", 400, 240, 1000));
  EXPECT_EQ(t.ramki().count(), 2u);
  const auto r = dira::zasieg_ramki(t.m, 12);
  ASSERT_TRUE(r);
  // 190 mm at 1:500 is 95 m and 240 mm is 120 m, half to each side of (500, 600).
  EXPECT_EQ(*r, (gis::extent{452.5, 540, 547.5, 660}));
  EXPECT_NEAR(dira::zasieg_ramki(t.m, 13)->width(), 400, 1e-9);
  EXPECT_FALSE(dira::zasieg_ramki(t.m, 14));
  const gis::shape* s = t.ramki().find_first({.where = "id_sz=12"});
  ASSERT_TRUE(s);
  // The frame is a closed line and not a polygon: four corners, with the first repeated as the
  // fifth point.
  EXPECT_EQ(s->type(), gis::shape_type::line);
  EXPECT_EQ(s->point_count(), 5);
  EXPECT_EQ(s->get_field("nazwa"), kit::value(std::string("Mapa A4")));

  gis::map bez;
  EXPECT_FALSE(dira::wstaw_ramke(bez, 12, "Mapa A4", 190, 240, 500));

  // The map window is the last picture named exactly "dodi..."; a capital D does not size it.
  auto tpl = kit::report::report_template::parse(R"(<report format="report" version="1" units="mm">
    <band kind="report-title" height="200">
      <picture name="dodi" left="0" top="0" width="100" height="80"/>
      <picture name="dodi2" left="0" top="0" width="120" height="90"/>
      <picture name="Dodi3" left="0" top="0" width="10" height="10"/>
      <picture name="mapa" left="0" top="0" width="20" height="20"/>
    </band></report>)");
  ASSERT_TRUE(tpl);
  // "dodi2" wins over "dodi" because it comes later. The two pictures after it don't count, so
  // being last in the band isn't enough.
  EXPECT_EQ(dira::okno_mapy(*tpl), (std::pair<double, double>{120, 90}));
  // Only the first picture is kept, and renamed with a capital it no longer counts. With no map
  // window the result is a pair of zeros, not an error, and plan_obrazu_druku makes no plan for a
  // zero width.
  tpl->bands[0].objects.resize(1);
  tpl->bands[0].objects[0].name = "Dodi";
  EXPECT_EQ(dira::okno_mapy(*tpl), (std::pair<double, double>{0, 0}));
}

TEST(DrukMapy, TitleBlockFieldsAndTemplateVariables) {
  auto tpl = kit::report::report_template::parse(R"(<report format="report" version="1" units="mm">
    <band kind="report-title" height="50">
      <text tag-text="Obręb" left="0" top="0" width="50" height="5">Obręb [obr], działka [nr_dz]</text>
      <text tag-text="Obręb 2" left="0" top="5" width="50" height="5">[obr]</text>
      <text tag-text="Wykonawca" left="0" top="10" width="50" height="5">[wykonawca]</text>
      <text left="0" top="15" width="50" height="5">[woj] [skala]</text>
    </band></report>)");
  ASSERT_TRUE(tpl);
  auto pola = dira::pola_opisu(*tpl);
  // Four tagged places name three different variables. [obr] stands in two texts but gives one
  // field, labelled by the first of them, and the text without a tag gives none for [woj] and
  // [skala].
  ASSERT_EQ(pola.size(), 3u);
  EXPECT_EQ(pola[0].cc, "Obręb");
  EXPECT_EQ(pola[0].ff, "obr");
  EXPECT_EQ(pola[1].ff, "nr_dz");
  EXPECT_EQ(pola[2].ff, "wykonawca");

  // The transparent comparator std::less<> lets find take a string_view directly, without building
  // a string for each lookup.
  const std::map<std::string, std::string, std::less<>> teryt{
      {"14", "MAZOWIECKIE"}, {"1465", "Warszawa"}, {"146501", "Warszawa (gm)"}, {"30", "WIELKOPOLSKIE"}};
  dira::zrodla_opisu z;
  // The unit is found by the first n characters of a longer code, so one parcel id serves several
  // levels: "14" gives the voivodeship and "1465" the county. An unknown code gives an empty text.
  z.nazwa_jednostki = [&](std::string_view k, size_t n) {
    auto it = teryt.find(k.substr(0, n));
    return it == teryt.end() ? std::string() : it->second;
  };
  // Knows only precinct 0001. A parcel of 0002 gets an empty name, which is what drives the
  // fallback to the parcel id in the table below.
  z.obr_nazwa = [](std::string_view id) { return id.starts_with("146501_1.0001") ? std::string("Obręb 1") : std::string(); };
  z.woj = "opcja woj";
  z.obr = "opcja obr";
  z.wykonawca = "Geodeta Sp. z o.o.";

  // The dialog: the options first; what was typed last time wins.
  dira::wypelnij_pola(pola, z, [](std::string_view ff) { return ff == "wykonawca" ? std::string("Jan Nowak") : std::string(); });
  EXPECT_EQ(pola[0].tt, "opcja obr");
  EXPECT_EQ(pola[1].tt, "");
  EXPECT_EQ(pola[2].tt, "Jan Nowak");

  // The rows walk down an order of sources: the parcel id, then the TERYT option, then the
  // option's own text. "3064011" gives WIELKOPOLSKIE by its first two digits, and "12/3" is the
  // part of the parcel id behind the precinct.
  struct przypadek {
    const char* opis;
    std::string idd, teryt, zmienna, wartosc;
  } const przypadki[] = {
      {"a parcel's voivodeship wins over the option", "146501_1.0001.12/3", "", "woj", "MAZOWIECKIE"},
      {"the TERYT option serves without a parcel", "", "3064011", "wjd", "WIELKOPOLSKIE"},
      {"with neither the option woj", "", "", "woj", "opcja woj"},
      {"county", "146501_1.0001.12/3", "", "pow", "Warszawa"},
      {"jew has no option step", "", "", "jew", ""},
      {"precinct by the parcel", "146501_1.0001.12/3", "", "obreb", "Obręb 1"},
      {"precinct without a name gives the parcel id", "146501_1.0002.5", "", "obreb", "146501_1.0002.5"},
      {"precinct with neither the option obr", "", "", "obreb", "opcja obr"},
      {"parcel number", "146501_1.0001.12/3", "", "nr_dz", "12/3"},
      {"no parcel, no number", "", "", "nr_dz", ""},
      {"contractor", "", "", "wykonawca", "Geodeta Sp. z o.o."},
      {"scale", "", "", "skala", "500"},
      {"other names print empty", "", "", "cokolwiek", ""},
  };
  for (const auto& p : przypadki) {
    // Each row changes a copy, so a parcel id or TERYT code from one row can't answer for the
    // next.
    dira::zrodla_opisu zz = z;
    zz.idd = p.idd;
    zz.teryt = p.teryt;
    EXPECT_EQ(dira::zmienna_druku(p.zmienna, {}, zz), p.wartosc) << p.opis;
  }
  // A value typed in the dialog wins over every computed one; an empty one does not.
  dira::zrodla_opisu zz = z;
  zz.idd = "146501_1.0001.12/3";
  EXPECT_EQ(dira::zmienna_druku("woj", {{1, "Województwo", "woj", "typed"}}, zz), "typed");
  EXPECT_EQ(dira::zmienna_druku("woj", {{1, "Województwo", "woj", ""}}, zz), "MAZOWIECKIE");
}

// Where red ticks cross a row (or a column) of a rendered page: the centres of the red runs in
// pixels.
std::vector<double> czerwone_kreski(const QImage& img, int linia, bool wiersz) {
  std::vector<double> srodki;
  int poczatek = -1;
  const int n = wiersz ? img.width() : img.height();
  // The loop goes one step past the end, where a white pixel is made up, so that a run touching
  // the edge is closed as well. The test for x == n must come before the pixel is read.
  for (int x = 0; x <= n; ++x) {
    const QRgb c = x == n ? qRgb(255, 255, 255) : wiersz ? img.pixel(x, linia) : img.pixel(linia, x);
    // Pixels blended half with white, about (255, 128, 128), are left out. A smoothed edge thus
    // narrows a run on both sides and hardly moves its centre.
    const bool czerwony = qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
    if (czerwony && poczatek < 0) poczatek = x;
    if (!czerwony && poczatek >= 0) {
      // x is already the first pixel after the run: pixels 10 to 13 end at x = 14 and give (10 +
      // 13) / 2 = 11.5.
      srodki.push_back((poczatek + x - 1) / 2.0);
      poczatek = -1;
    }
  }
  return srodki;
}

TEST(DrukMapy, CountyMapAt500PrintsAtTrueScaleOnA4AndA3) {
  struct przypadek {
    const char* szablon;
    const char* papier;  // pdfinfo's paper name and size in points
    double szer_pt, wys_pt;
    bool poziomo;  // 200 mm fit across the map window too (A4 upright has 190 mm)
  } const przypadki[] = {
      {"mapa_a4.rpt.xml", "A4", 595.276, 841.89, false},
      {"mapa_a3.rpt.xml", "A3", 1190.55, 841.89, true},
  };
  for (const auto& p : przypadki) {
    mapa_testowa t;
    auto tpl = kit::report::report_template::load(fs::path(DIRA_SOURCE_DIR) / "data" / "raporty" / p.szablon);
    ASSERT_TRUE(tpl) << p.szablon;
    temp_dir dir;
    kit::report::prepared_document doc;
    dira::zlecenie_druku z;
    z.mapa = &t.m;
    // The view is only 20 m high and leaves out the level ticks 50 m from the centre. They still
    // have to appear on paper, because the window is filled at the asked scale about the view's
    // centre.
    z.widok = {t.cx - 60, t.cy - 10, t.cx + 60, t.cy + 10};
    z.skala = 500;
    z.folder_uzytkownika = dir.path();
    dira::zrodla_opisu zr;
    zr.skala = 500;
    ASSERT_TRUE(dira::przygotuj_druk(*tpl, doc, z, {{1, "Tytuł", "tytul", "Mapa do celów projektowych"}}, zr));
    ASSERT_EQ(doc.page_count(), 1);
    EXPECT_TRUE(doc.texts().contains("Skala 1:500"));
    EXPECT_TRUE(doc.texts().contains("Mapa do celów projektowych"));
    const fs::path pdf = dir / "mapa.pdf";
    ASSERT_TRUE(kit::report::export_pdf(doc, pdf));
    const std::string info = uruchom("pdfinfo", {pdf.string()});
    double w = 0, h = 0;
    char nazwa[8] = {};
    const auto poz = info.find("Page size:");
    ASSERT_NE(poz, std::string::npos) << info;
    // The width 7 leaves room for the closing zero in nazwa. A page whose size has no name in
    // brackets gives two values instead of three and stops the test here.
    ASSERT_EQ(std::sscanf(info.c_str() + poz, "Page size: %lf x %lf pts (%7[^)])", &w, &h, nazwa), 3) << info;
    EXPECT_STREQ(nazwa, p.papier) << p.szablon;
    // Whole points: within half a point (0.18 mm) of the paper.
    EXPECT_NEAR(w, p.szer_pt, 0.5) << p.szablon;
    EXPECT_NEAR(h, p.wys_pt, 0.5) << p.szablon;

    // Drawn at 254 dpi the page has 10 pixels to the millimetre: 100 m at 1:500 is 200 mm.
    uruchom("pdftoppm", {"-r", "254", "-png", "-singlefile", pdf.string(), (dir / "strona").string()});
    QImage strona(QString::fromStdString((dir / "strona.png").string()));
    ASSERT_FALSE(strona.isNull());
    // The map window's middle row and column cross the ticks; the middle of the view is the
    // middle of the window.
    const auto okno = dira::okno_mapy(*tpl);
    // The window starts 10 mm from the edges of the page: on A4 its width of 190 mm puts the
    // middle at 10 + 95 = 105 mm, half of 210.
    const double srodek_x = 10 + okno.first / 2, srodek_y = 10 + okno.second / 2;
    const auto pion = czerwone_kreski(strona, static_cast<int>(std::lround(srodek_x * 10)), false);
    ASSERT_EQ(pion.size(), 2u) << p.szablon;
    // Half a millimetre is 5 pixels here, or 0.25 m on the ground. The next check divides by 20,
    // that is by 2 for the mean and by 10 for pixels to the millimetre.
    EXPECT_NEAR((pion[1] - pion[0]) / 10.0, 200.0, 0.5) << p.szablon;
    EXPECT_NEAR((pion[0] + pion[1]) / 20.0, srodek_y, 0.5) << p.szablon;
    // The A4 window shows 95 m across at 1:500, so the upright ticks 100 m apart fall outside it
    // and there is nothing to measure in the row.
    if (p.poziomo) {
      const auto poziom = czerwone_kreski(strona, static_cast<int>(std::lround(srodek_y * 10)), true);
      ASSERT_EQ(poziom.size(), 2u) << p.szablon;
      EXPECT_NEAR((poziom[1] - poziom[0]) / 10.0, 200.0, 0.5) << p.szablon;
      EXPECT_NEAR((poziom[0] + poziom[1]) / 20.0, srodek_x, 0.5) << p.szablon;
    }
  }
}

TEST(DrukMapy, ProgramTemplatesAreTheMapPrintKind) {
  const auto s = dira::szablony_wlasne(fs::path(DIRA_SOURCE_DIR) / "data");
  // The list is read from the source tree's data folder, and its order is part of the check: A3
  // comes before A4.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].id, -101);
  EXPECT_EQ(s[1].id, -102);
  EXPECT_EQ(s[0].nazwa, "Mapa A3 (pozioma)");
  EXPECT_EQ(s[1].nazwa, "Mapa A4 (pionowa)");
}

// The precinct under the view's centre: the centre goes to the cadastral WMS in EPSG:2180,
// converted from the view's coordinate system; nothing is asked without one.
TEST(druk_mapy, precinct_under_the_view_centre_from_the_cadastral_wms) {
  kit::net::set_defaults({});
  dira::test::local_server srv;
  std::vector<std::string> bboxy;
  // Answers any path with the same stored reply, so the returned precinct says nothing about the
  // place asked for. The recorded BBOX values carry that check.
  srv.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    bboxy.push_back(req.get_param_value("BBOX"));
    res.set_content(dira::test::read_file(std::string(DIRA_SOURCE_DIR) + "/tests/data/common/wms_obreb_odpowiedz.xml"),
                    "text/xml");
  });
  srv.start();
  const std::string saved = dira::wms_kieg_adres;
  // The port is known only once the server has started. The address is shared by the whole
  // program, so the old one is kept and put back at the end.
  dira::wms_kieg_adres = "http://127.0.0.1:" + std::to_string(srv.port());

  const auto u2180 = gis::coord_system::by_epsg(2180);
  const auto u2177 = gis::coord_system::by_epsg(2177);
  ASSERT_TRUE(u2180 && u2177);
  // Already in EPSG:2180: the centre itself.
  EXPECT_EQ(dira::obreb_srodka_widoku({637000.25, 485000.5, 638000.25, 487000.5}, u2180), "141201_1.0001");
  ASSERT_EQ(bboxy.size(), 1u);
  // The box asked for is one millimetre wide and high, with the centre as its lower left corner:
  // (637000.25 + 638000.25) / 2 = 637500.25.
  EXPECT_EQ(bboxy[0], "637500.250,486000.500,637500.251,486000.501");
  // PL-2000 zone 6: the centre converted, it lands where the same point lies in EPSG:2180.
  const gis::point c{6'500'000.0, 5'800'000.0};
  EXPECT_EQ(dira::obreb_srodka_widoku({c.x - 50, c.y - 20, c.x + 50, c.y + 20}, u2177), "141201_1.0001");
  ASSERT_EQ(bboxy.size(), 2u);
  const auto w = gis::transformer(*u2177, *u2180).forward(c);
  ASSERT_TRUE(w);
  double e = 0, n = 0;
  ASSERT_EQ(std::sscanf(bboxy[1].c_str(), "%lf,%lf", &e, &n), 2);
  // The tolerance of a millimetre matches the three decimals written into BBOX.
  EXPECT_NEAR(e, w->x, 0.001);
  EXPECT_NEAR(n, w->y, 0.001);
  EXPECT_GT(std::abs(e - c.x), 1000.0);  // really converted, not passed through
  // No coordinate system or no view: nothing asked.
  EXPECT_EQ(dira::obreb_srodka_widoku({0, 0, 10, 10}, std::nullopt), "");
  EXPECT_EQ(dira::obreb_srodka_widoku({}, u2180), "");
  // The count still stands at 2, so the empty answers above came without a request and not from a
  // failed one.
  EXPECT_EQ(bboxy.size(), 2u);
  // The handler writes to bboxy, which is destroyed before srv, so the server is stopped while the
  // vector still exists.
  srv.stop();
  dira::wms_kieg_adres = saved;
}

}  // namespace
