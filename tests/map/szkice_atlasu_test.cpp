// Location sketches: their sizes (template pictures, the single-object sizes, the 2:3 rule, the
// scale's ground), the web tiles of a recorded server on 127.0.0.1 (good, empty, broken and slow
// answers; the good ones from the cache the second time), and the county's five sheets each
// getting one sketch, replaced on a rerun and kept whole when the project refuses the new one.

#include "map/szkice_atlasu.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "../kit/net/local_server.h"
#include "../registers/projekt_gml.h"
#include "wmts_testowy.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "kit/gis/shape.h"
#include "map/ramki_atlasu.h"
#include "model/atlas.h"
#include "support/czekanie.h"

namespace {

using namespace dira;

kit::report::report_template szablon_ze_szkicem(const char* nazwa, double sz, double wy) {
  std::string xml = R"(<report format="report" version="1" name="A" units="mm"><band kind="report-title" name="b" height="290">)";
  xml += R"(<picture name="dodi_500" left="0" top="0" width="90" height="60"/>)";
  if (nazwa)
    xml += std::string(R"(<picture name=")") + nazwa + R"(" left="100" top="0" width=")" + std::to_string(sz) +
           R"(" height=")" + std::to_string(wy) + R"("/>)";
  xml += "</band></report>";
  auto t = kit::report::report_template::parse(xml);
  EXPECT_TRUE(t);
  return t ? std::move(*t) : kit::report::report_template{};
}

TEST(SzkiceAtlasu, SketchSizesAsOneTable) {
  // Pixels at 300 dpi counted by hand: side = Round(d / 25.4 mm × 300), height = Round(1.5 side)
  // (halves to even), the caption 30 px under a 7.5 cm disc.
  struct przypadek {
    const char* co;
    std::optional<kit::report::report_template> t;  // atlas mode (nothing: single object)
    int rozmiar;                                    // single-object item
    int bok, wys, podpis;
  };
  const std::vector<przypadek> tabela{
      {"no sketch picture: 0.1 x 0.12 m", szablon_ze_szkicem(nullptr, 0, 0), 0, 945, 1418, 40},
      {"szkic 60 x 100 mm: as wide as the picture", szablon_ze_szkicem("szkic", 60, 100), 0, 709, 1064, 30},
      {"Szkic_1 90 x 100 mm: two thirds of its height", szablon_ze_szkicem("Szkic_1", 90, 100), 0, 787, 1180, 30},
      {"5 cm", std::nullopt, 0, 591, 886, 30},
      {"7 cm", std::nullopt, 1, 827, 1240, 30},
      {"10 cm", std::nullopt, 2, 1181, 1772, 40},
  };
  test::temp_dir dir;
  for (const auto& p : tabela) {
    const double d = p.t ? dopasuj_pole(pole_z_szablonu(*p.t)).szer : srednica_rozmiaru(p.rozmiar);
    const int bok = bok_mapy_szkicu(d);
    EXPECT_EQ(bok, p.bok) << p.co;
    QImage mapa(bok, bok, QImage::Format_ARGB32);
    mapa.fill(Qt::green);
    const QImage s = kompozycja_szkicu(mapa, "Szkic 1:10000", wysokosc_podpisu(d));
    // The PNG as identify reads it.
    const auto plik = dir.path() / "szkic.png";
    ASSERT_TRUE(s.save(QString::fromStdString(plik.string()), "PNG"));
    const auto r = kit::io::run(*kit::io::find_program("identify"), {"-format", "%w %h", plik.string()},
                                std::chrono::minutes(1), true);
    EXPECT_EQ(r.out, std::to_string(p.bok) + " " + std::to_string(p.wys)) << p.co;
    EXPECT_EQ(wysokosc_podpisu(d), p.podpis) << p.co;
    // The disc holds the map; its corners outside the disc are transparent.
    const int c = (p.wys - p.bok) / 2 + static_cast<int>(std::nearbyint((p.wys - p.bok) / 12.0));
    EXPECT_EQ(s.pixel(p.bok / 4, c + p.bok / 2), QColor(Qt::green).rgba()) << p.co;
    EXPECT_EQ(qAlpha(s.pixel(2, c + 2)), 0) << p.co;
  }
  // 1:10000 over a disc of 8 cm is a square of 800 m; a scale text without a number reads 1:10000.
  const auto o = obszar_szkicu(7478000, 5792000, 0.08, mianownik_szkicu("1:10000"));
  EXPECT_DOUBLE_EQ(o.width(), 800);
  EXPECT_DOUBLE_EQ(o.xmin, 7477600);
  EXPECT_EQ(mianownik_szkicu(""), 10000);
  EXPECT_EQ(mianownik_szkicu("1:abc"), 10000);
  EXPECT_EQ(mianownik_szkicu("1:2500"), 2500);
  EXPECT_EQ(podpis_szkicu("Szkic", " 1:5000 ", true), "Szkic 1:5000");
  EXPECT_EQ(podpis_szkicu("Szkic", "1:5000", false), "Szkic");
}

using test::png;

TEST(SzkiceAtlasu, RecordedTilesEmptyBrokenAndSlowOnesLeaveBlankParts) {
  constexpr int z = 10, x0 = 570, y0 = 330;
  test::local_server srv;
  std::atomic<int> dobre{0};
  std::mutex m;
  std::condition_variable cv;
  bool puszczony = false;
  srv.server().Get(R"(/osm/(\d+)/(\d+)/(\d+)\.png)", [&](const httplib::Request& req, httplib::Response& res) {
    const int x = std::stoi(req.matches[2]), y = std::stoi(req.matches[3]);
    if (x == x0 && y == y0) {
      ++dobre;
      res.set_content(png(qRgb(20, 160, 60)), "image/png");
    } else if (x == x0 + 1 && y == y0) {
      res.set_content("", "image/png");  // empty
    } else if (x == x0 && y == y0 + 1) {
      res.set_content("\x89PNG\r\n\x1a\nnot a picture", "image/png");  // broken
    } else {
      // Slow: answered only after the test has its sketch.
      std::unique_lock l(m);
      cv.wait(l, [&] { return puszczony; });
      res.set_content(png(qRgb(200, 0, 0)), "image/png");
    }
  });
  srv.start();
  test::temp_dir dir;
  hosty_szkicu h;
  h.osm = {srv.url("/osm/{z}/{x}/{y}.png")};
  h.cache = dir.path() / "tile_cache";
  h.czas_kafla = std::chrono::milliseconds(1500);
  auto tlo = warstwa_tla_szkicu(tlo_szkicu::osm, h);
  ASSERT_TRUE(tlo);
  const double k = 20037508.342789244, span = 2 * k / (1 << z);
  const kit::gis::extent box{-k + x0 * span, k - (y0 + 2) * span, -k + (x0 + 2) * span, k - y0 * span};
  const auto cs = kit::gis::coord_system::by_epsg(3857);
  const QImage a = mapa_szkicu(tlo.get(), cs, {}, box, 512);
  ASSERT_EQ(a.size(), QSize(512, 512));
  EXPECT_EQ(a.pixel(128, 128), qRgb(20, 160, 60));  // the good tile
  EXPECT_EQ(a.pixel(384, 128), qRgb(255, 255, 255));  // empty
  EXPECT_EQ(a.pixel(128, 384), qRgb(255, 255, 255));  // broken
  EXPECT_EQ(a.pixel(384, 384), qRgb(255, 255, 255));  // slow
  EXPECT_EQ(dobre, 1);
  EXPECT_TRUE(std::filesystem::exists(h.cache / "OSM_WEB" / "10" / "570" / "330.png"));
  // Drawn again, the good tile comes from the cache.
  const QImage b = mapa_szkicu(tlo.get(), cs, {}, box, 512);
  EXPECT_EQ(b.pixel(128, 128), qRgb(20, 160, 60));
  EXPECT_EQ(dobre, 1);
  {
    std::lock_guard l(m);
    puszczony = true;
  }
  cv.notify_all();
  // A geoportal service out of reach is told by the caption the surveyor chose.
  h.geoportal = "http://127.0.0.1:1";  // no server there
  QString blad;
  EXPECT_FALSE(warstwa_tla_szkicu(tlo_szkicu::podkladowa, h, &blad));
  EXPECT_TRUE(blad.contains(QString::fromUtf8("Dira podkładowa BDOO i BDOT10k"))) << blad.toStdString();
  srv.stop();
}

TEST(SzkiceAtlasu, TheGeoportalBackgroundsAreTheirWmtsServicesByPath) {
  // The paths of the national geoportal's services, each asked for its capabilities.
  struct przypadek {
    tlo_szkicu t;
    const char* sciezka;
  };
  for (const auto& p : std::vector<przypadek>{
           {tlo_szkicu::orto, "/wss/service/PZGIK/ORTO/WMTS/StandardResolution"},
           {tlo_szkicu::orto_hires, "/wss/service/PZGIK/ORTO/WMTS/HighResolution"},
           {tlo_szkicu::podkladowa, "/wss/service/WMTS/guest/wmts/G2_MOBILE_500"},
           {tlo_szkicu::topo, "/wss/service/WMTS/guest/wmts/TOPO"},
           {tlo_szkicu::bdot, "/wss/service/WMTS/guest/wmts/BDOT10k"}})
    EXPECT_EQ(adres_tla(p.t, "https://g.example"),
              std::string("https://g.example") + p.sciezka + "?request=GetCapabilities&service=wmts");
  // One of them answered by a recorded service: the sketch's map has its tiles.
  test::local_server srv;
  srv.server().Get("/wss/service/WMTS/guest/wmts/TOPO", [&](const httplib::Request&, httplib::Response& res) {
    std::string t = test::wmts;
    t.replace(t.find("{URL}"), 5, srv.url(""));
    res.set_content(t, "application/xml");
  });
  srv.server().Get("/wmts", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(png(qRgb(200, 30, 40)), "image/png");
  });
  srv.start();
  test::temp_dir dir;
  // GDAL's tile cache must not land in the folder the test was started from.
  const auto start = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  hosty_szkicu h;
  h.geoportal = srv.url("");
  QString blad;
  auto tlo = warstwa_tla_szkicu(tlo_szkicu::topo, h, &blad);
  ASSERT_TRUE(tlo) << blad.toStdString();
  EXPECT_EQ(tlo->name, "dodi_topo");
  const QImage m = mapa_szkicu(tlo.get(), kit::gis::coord_system::by_epsg(3857), {}, {-2000000, 5000000, 3000000, 8000000}, 64);
  EXPECT_EQ(m.pixel(32, 32), qRgb(200, 30, 40));
  std::filesystem::current_path(start);
}

class SzkicePowiatu : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = szablon_ze_szkicem(nullptr, 0, 0);
    zlecenie_ramek z;
    z.tryb = tryb_ramek::dzialki;
    z.atlas = "Gmina";
    z.id_sz = 7;
    const auto ids = p.db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id limit 5");
    for (const auto& r : ids->rows) z.dzialki.push_back({var_int(r[0]), ""});
    ASSERT_EQ(generuj_ramki(p.k(), t, z).arkusze, 5);
    zl.arkusze = arkusze_w_zakresie(p.db(), "Gmina", {});
    zl.szablon = [t](int64_t id) -> std::optional<kit::report::report_template> {
      EXPECT_EQ(id, 7);
      return t;
    };
  }
  std::vector<std::vector<kit::value>> wiersze() {
    const auto r = p.db().execute_list("select id, Idd, Rozmiar, Data from Dok where Typ=5 order by Idd");
    return r ? r->rows : std::vector<std::vector<kit::value>>{};
  }
  test::projekt_gml p{{test::powiat()}};
  zlecenie_szkicow zl;
};

TEST_F(SzkicePowiatu, FiveSheetsGetOneSketchEachReplacedOnARerunAndKeptWhenTheProjectRefusesANew) {
  ASSERT_EQ(zl.arkusze.size(), 5u);
  auto w = generuj_szkice(p.db(), kodek(p.k()), nullptr, std::nullopt, zl);
  EXPECT_EQ(w.zapisane, 5);
  const auto pierwsze = wiersze();
  ASSERT_EQ(pierwsze.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(var_int(pierwsze[i][1]), zl.arkusze[i].id);
    const auto b = p.db().retrieve_blob("Dok", var_int(pierwsze[i][0]), "Dok");
    ASSERT_TRUE(b);
    EXPECT_EQ(static_cast<int64_t>(b->size()), var_int(pierwsze[i][2]));
    QImage s;
    ASSERT_TRUE(s.loadFromData(reinterpret_cast<const uchar*>(b->data()), static_cast<int>(b->size()), "PNG"));
    EXPECT_EQ(s.size(), QSize(945, 1418));
    // The frame's red outline crosses the disc's middle row (the frame is 90 m wide of 800).
    bool czerwony = false;
    const int c = (1418 - 945) / 2 + 39;
    for (int x = 0; x < 945; ++x)
      if (qRed(s.pixel(x, c + 472)) > 200 && qGreen(s.pixel(x, c + 472)) < 60) czerwony = true;
    EXPECT_TRUE(czerwony) << i;
  }
  // A rerun replaces the rows in place.
  w = generuj_szkice(p.db(), kodek(p.k()), nullptr, std::nullopt, zl);
  EXPECT_EQ(w.zapisane, 5);
  const auto drugie = wiersze();
  ASSERT_EQ(drugie.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(var_int(drugie[i][0]), var_int(pierwsze[i][0]));

  // The project refuses the new content: the row keeps its size, date and content.
  const auto stara = p.db().retrieve_blob("Dok", var_int(drugie[0][0]), "Dok");
  p.db().execute("update Dok set Data='2020-01-01T00:00:00' where Typ=5");
  ASSERT_TRUE(p.db().db().exec("create trigger odmowa before update of Dok on Dok begin select raise(abort, 'pełny dysk'); end"));
  zl.tekst = "inny podpis";
  w = generuj_szkice(p.db(), kodek(p.k()), nullptr, std::nullopt, zl);
  EXPECT_EQ(w.zapisane, 0);
  EXPECT_EQ(w.bledy_zapisu, 5);
  const auto po = wiersze();
  ASSERT_EQ(po.size(), 5u);
  EXPECT_EQ(var_txt(po[0][3]), "2020-01-01T00:00:00");
  EXPECT_EQ(var_int(po[0][2]), var_int(drugie[0][2]));
  const auto teraz = p.db().retrieve_blob("Dok", var_int(po[0][0]), "Dok");
  ASSERT_TRUE(stara && teraz);
  EXPECT_EQ(*teraz, *stara);
}

TEST_F(SzkicePowiatu, PrzerwijStopsBeforeTheNextSheetAndAFrameWithoutASheetIdIsPassedOver) {
  int wolane = 0;
  zl.postep = [&](int k, int n) {
    EXPECT_EQ(n, 5);
    ++wolane;
    return k == 3;  // "Przerwij" heard before the third
  };
  const auto w = generuj_szkice(p.db(), kodek(p.k()), nullptr, std::nullopt, zl);
  EXPECT_TRUE(w.przerwano);
  EXPECT_EQ(w.zapisane, 2);
  EXPECT_EQ(wolane, 3);
  EXPECT_EQ(wiersze().size(), 2u);
  zl.postep = {};
  // A frame that lost its sheet id gets no sketch; the run goes on.
  p.db().execute("update Obj set Attr=json_remove(Attr, '$.__idMapy') where id=?", {zl.arkusze[4].id});
  const auto w2 = generuj_szkice(p.db(), kodek(p.k()), nullptr, std::nullopt, zl);
  EXPECT_EQ(w2.zapisane, 4);
  EXPECT_EQ(w2.pominiete, 1);
}

}  // namespace
