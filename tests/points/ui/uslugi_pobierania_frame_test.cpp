// The tab "Usługi pobierania" and the main map's "Pobierz punkty osnowy" going through it: the
// service grid, and the control points of a WFS on 127.0.0.1 (recorded answers) stored as survey
// points, drawn on the map and listed in the tab "Punkty"; an HTTP error changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/layer.h"
#include "kit/net/local_server.h"
#include "kit/ui/grid_view.h"
#include "map/ui/osnowa_menu.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/punkty_ramki.h"
#include "points/ui/uslugi_dialogi.h"
#include "points/ui/uslugi_pobierania_frame.h"
#include "kit/gis/map.h"
#include "kit/gis/sources.h"
#include "kit/gis/ui/viewer.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Reads a recorded answer from the source tree, so the tests do not depend on the directory they
// are started from.
std::string fixture(const std::string& name) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/points/wfs" / name);
}

// Capabilities of a one-layer tile service. {URL} is filled in by the /wmts handler, because the
// server's address is not known until it runs. The one tile matrix is a single 256 px tile in
// EPSG:3857, a different system from the project's 2180.
constexpr const char* wmts = R"(<?xml version="1.0" encoding="UTF-8"?>
<Capabilities xmlns="http://www.opengis.net/wmts/1.0" xmlns:ows="http://www.opengis.net/ows/1.1"
  xmlns:xlink="http://www.w3.org/1999/xlink" version="1.0.0">
 <ows:OperationsMetadata><ows:Operation name="GetTile"><ows:DCP><ows:HTTP>
  <ows:Get xlink:href="{URL}/wmts?"><ows:Constraint name="GetEncoding"><ows:AllowedValues>
   <ows:Value>KVP</ows:Value></ows:AllowedValues></ows:Constraint></ows:Get>
 </ows:HTTP></ows:DCP></ows:Operation></ows:OperationsMetadata>
 <Contents>
  <Layer><ows:Title>Ortofotomapa</ows:Title><ows:Identifier>orto</ows:Identifier>
   <Style isDefault="true"><ows:Identifier>default</ows:Identifier></Style><Format>image/png</Format>
   <TileMatrixSetLink><TileMatrixSet>merc</TileMatrixSet></TileMatrixSetLink></Layer>
  <TileMatrixSet><ows:Identifier>merc</ows:Identifier>
   <ows:SupportedCRS>urn:ogc:def:crs:EPSG::3857</ows:SupportedCRS>
   <TileMatrix><ows:Identifier>0</ows:Identifier><ScaleDenominator>559082264.0287178</ScaleDenominator>
    <TopLeftCorner>-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>
    <TileHeight>256</TileHeight><MatrixWidth>1</MatrixWidth><MatrixHeight>1</MatrixHeight></TileMatrix>
  </TileMatrixSet>
 </Contents>
</Capabilities>)";

// Puts together a local server, a project database, the main map and the two tabs under test.
// Dialogs, questions and messages are replaced by functions the tests set, so nothing waits for a
// user and each message can be compared as text.
class UslugiPobierania : public ::testing::Test {
 protected:
  // The order matters: handlers are registered before the server starts, the project options are
  // set before the map and the tabs are initialised, and the message recorders are in place before
  // the tabs' init, which already reports something.
  void SetUp() override {
    // The first part of the path names the service, so one handler plays several. "awaria" differs
    // from the rest in one answer: its height control type fails. A type that is neither parcels
    // nor horizontal control gets the height file.
    srv.server().Get(R"(/(\w+)/wfs)", [](const httplib::Request& req, httplib::Response& res) {
      const bool awaria = req.matches[1] == "awaria";
      if (req.get_param_value("REQUEST") == "GetCapabilities") {
        res.set_content(fixture("capabilities.xml"), "text/xml");
      } else if (awaria && req.get_param_value("TYPENAMES") == "ms:osnowa_wysokosciowa") {
        // Capabilities and the horizontal type of this service still answer normally, so a
        // download of both kinds fails half way and not at the start.
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
      } else if (req.get_param_value("TYPENAMES") == "ms:dzialki") {
        res.set_content(fixture("dzialki.xml"), "text/xml");
      } else {
        const bool poz = req.get_param_value("TYPENAMES") == "ms:osnowa_pozioma";
        res.set_content(fixture(poz ? "osnowa_pozioma.xml" : "osnowa_wysokosciowa.xml"), "text/xml");
      }
    });
    // Tile requests get 404 and anything else gets the capabilities. Adding a background must
    // therefore work without a single tile image arriving.
    srv.server().Get("/wmts", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("request") == "GetTile") {
        res.status = 404;
        return;
      }
      // Works on a copy, since the template is a constant. The 5 is the length of "{URL}", which
      // occurs once in the text.
      std::string t = wmts;
      t.replace(t.find("{URL}"), 5, srv.url(""));
      res.set_content(t, "application/xml");
    });
    // An address that cannot be read as a background; the toggle test uses it for the error
    // message.
    srv.server().Get("/blad", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("Service Unavailable", "text/plain");
    });
    srv.start();
    // The session options are global to the process. They are tied here to this test's database
    // and cut loose again in TearDown.
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", "2180");
    // A commune's code. Its first four digits, 0201, are the county whose service lista() puts on
    // the list.
    opcje_sesji().ustaw_str(miejsce_opcji::projekt, "teryt", "0201052");
    mapa.resize(900, 700);
    mapa.show();
    // Lets Qt deliver the show and resize events, so that the map has its real size before init
    // and the first extent calculations.
    QApplication::processEvents();
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    pkt = dodaj_ramke_punktow(ramki, {.dir_user = p.folder().path()});
    ASSERT_NE(pkt, nullptr);
    // The test never adds this tab itself: dodaj_ramke_punktow registers it together with the
    // points tab, and the lookup by name proves it.
    f = ramki.znajdz<Tpkt_wms_frame>("fwfs");
    ASSERT_NE(f, nullptr);
    // Both recorders have to be set before ramki.init below, because the failed reading of the
    // service list is reported during init and checked right after it.
    f->informacja = [this](const QString& t) { informacje.push_back(t); };
    f->powiadom = [this](const std::string& t) { toasty.push_back(t); };
    ramki.init("fpkt", p.db());
    ramki.init("fwfs", p.db());
    // No account server here: the list could not be read.
    EXPECT_EQ(toasty, std::vector<std::string>{"Błąd połączenia z serwerem (dok_list)"});
    // Drops the message of the failed list, so that each test compares just the messages it
    // caused.
    toasty.clear();
  }
  // Runs before the members are destroyed: the tabs are closed while the database and the map
  // still exist, and the global options let go of the database before it disappears.
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  // Fills the list directly, in place of the account server. Entry 7 is county 0201 and points at
  // the local service named by `usluga`; entry 8 is another county whose link "x" no test opens.
  // The address is put together at run time because it comes from the running server.
  void lista(const std::string& usluga) {
    json_tab_do_mem(f->tt,
                    R"([{"id":7,"nazwa":"0201;Powiat bolesławiecki;Osnowa","nazwapliku":"1.1;o","link":")" +
                        srv.url("/" + usluga + "/wfs") +
                        R"("},{"id":8,"nazwa":"0202;Powiat dzierżoniowski;Budynki","nazwapliku":"2.1;b","link":"x"}])",
                    kolumny_uslug_pobierania);
  }
  /// Opens the county's service with the types `typy` ticked in the chooser.
  void otworz(std::vector<QString> typy) {
    // Answers in place of the modal chooser. `typy` is captured by value because the function
    // stays in the tab after this helper has returned and may be called by a later opening.
    f->wykonaj_wybor = [this, typy](Tgis_war_multi_dlg& d) {
      ++wybory;
      // Ticks the wanted types and leaves the others as the dialog set them, so a type ticked by
      // default would show up in the expected layer names.
      for (int i = 0; i < d.cx_1->count(); ++i)
        if (std::find(typy.begin(), typy.end(), d.cx_1->item(i)->text()) != typy.end())
          d.cx_1->item(i)->setCheckState(Qt::Checked);
      return true;
    };
    // btn_drukClick takes no argument and works on the current row of the list, so entry 7 has to
    // be made current first.
    ASSERT_TRUE(f->tt.locate("id", {kit::value(int64_t{7})}));
    f->btn_drukClick();
  }
  /// The names of the tab map's layers in their order.
  std::vector<std::string> warstwy_podgladu() {
    // The names are sorted, so the expected lists are alphabetical and do not depend on the
    // drawing order.
    std::vector<std::string> w;
    for (auto* l : f->gis->scene().layers()) w.push_back(l->name.toStdString());
    std::sort(w.begin(), w.end());
    return w;
  }
  /// Fetches the features of the service's layers as drawing the map would.
  void pobierz_obiekty() {
    // Layers that are not service layers, such as "draw" and the selection layers, fail the cast
    // and are skipped. Tests that never show the tab need this call, since no painting loads the
    // features for them.
    for (auto* l : f->gis->scene().layers())
      if (auto* w = dynamic_cast<kit::gis::wfs_service_layer*>(l)) ASSERT_TRUE(w->load({}, f->gis->scene().cs()));
  }
  // Counts in the database and not on the map, so it shows what was really stored for one type.
  int obiektow(const char* typ) {
    return static_cast<int>(
        var_int(p.db().execute_list("select count(*) from obj where typ=?", {std::string(typ)})->rows[0][0]));
  }
  // Triggers the menu action by its object name, so the whole path from the main map's menu to the
  // tab is tested. Of the tags used here, 3 and 13 ask for both kinds of control points and 12 for
  // the height ones.
  void pobierz(int tag) {
    auto* a = mapa.findChild<QAction*>(QStringLiteral("mnu_osn_%1").arg(tag));
    ASSERT_NE(a, nullptr);
    a->trigger();
  }
  // A scene without the layer "Punkty" counts as 0 points, so the helper also works before
  // anything was stored.
  size_t na_mapie() {
    auto* l = dynamic_cast<kit::gis::vector_layer*>(mapa.mapa().scena().get(u"Punkty"));
    return l ? l->count() : 0;
  }

  // Members are destroyed in reverse order: the registry goes first, then the parent widget of the
  // tabs, then the map, and the database and the server last, after everything that uses them.
  test::local_server srv;
  test::projekt_gml p{{}};
  Tgis_frame mapa;
  QWidget miejsce;
  // The registry hands over a widget to be placed in a window. Here it just gets `miejsce` as its
  // parent, so Qt deletes it together with that widget; returning true reports the placing as
  // done.
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  // Borrowed pointers, set in SetUp and valid as long as the registered tabs live; the fixture
  // must not delete them.
  Tpunkty_frame* pkt = nullptr;
  Tpkt_wms_frame* f = nullptr;
  // Collects the messages the user would have to confirm; `toasty` below collects the passing
  // notices. Tests check both, since a failure must land in the first and a success in the second.
  std::vector<QString> informacje;
  std::vector<std::string> toasty;
  int wybory = 0;
};

// The grid shows one column and hides its header, yet the model still carries the caption "Nazwa".
// The whole semicolon-separated name is displayed, not just the county's part.
TEST_F(UslugiPobierania, the_grid_lists_the_services_by_name_with_a_find_panel) {
  lista("powiat");
  auto& v = *f->view;
  ASSERT_EQ(v.shown_count(), 2);
  EXPECT_EQ(v.view()->model()->columnCount(), 1);
  EXPECT_EQ(v.view()->model()->headerData(0, Qt::Horizontal).toString(), "Nazwa");
  EXPECT_TRUE(v.view()->horizontalHeader()->isHidden());
  EXPECT_EQ(v.display_text(v.display_order_rows()[0], "nazwa"), "0201;Powiat bolesławiecki;Osnowa");
  // The text occurs in the second name alone, so one of two rows remains. The navigator then
  // counts the filtered rows: it ends in "z 1", not "z 2".
  v.set_find_text("dzierżoniowski");
  EXPECT_EQ(v.shown_count(), 1);
  EXPECT_TRUE(v.navigator_text().endsWith(" z 1")) << v.navigator_text().toStdString();
}

TEST_F(UslugiPobierania, the_visible_parts_control_points_come_onto_the_map_and_into_the_points_tab) {
  lista("powiat");
  // The view holds four of the five points of the service.
  mapa.widgety().GIS->set_visible_extent({636600, 483400, 636800, 483600});
  // Both kinds within the visible extent: three horizontal points and one height point make 4. The
  // fifth point of the service lies outside and must not be stored.
  pobierz(13);
  // The streamed front() is evaluated when the check fails, that is when the list has an element,
  // so it never touches an empty vector.
  EXPECT_TRUE(informacje.empty()) << informacje.front().toStdString();
  EXPECT_EQ(toasty, std::vector<std::string>{"Pobrano punktów osnowy: 4"});
  EXPECT_EQ(na_mapie(), 4u);
  // The points tab was not refreshed by the test; the download itself has to bring its grid up to
  // date.
  EXPECT_EQ(pkt->view->shown_count(), 4);
  // The list was read once: a second download over the same view adds the points again.
  pobierz(12);
  // Tag 12 takes the height points alone, and one of them is in view: 4 + 1 = 5. Existing points
  // are neither recognised nor replaced.
  EXPECT_EQ(na_mapie(), 5u);
}

// Two different failures follow one another in the same project: first a server error during the
// download, then a county that is not on the list. Each gives one message, and the database stays
// empty after both.
TEST_F(UslugiPobierania, an_http_error_or_a_county_without_service_changes_nothing) {
  lista("awaria");
  mapa.widgety().GIS->set_visible_extent({636600, 483400, 636800, 483600});
  // The horizontal points arrive correctly and the height type answers 500. The good half must not
  // be stored either.
  pobierz(13);
  ASSERT_EQ(informacje.size(), 1u);
  // Compares the beginning up to the line break; the text after it describes the particular error
  // and is left free.
  EXPECT_TRUE(informacje[0].startsWith("Nie udało się pobrać punktów osnowy; projekt nie został zmieniony.\n"));
  EXPECT_EQ(na_mapie(), 0u);
  EXPECT_EQ(pkt->view->shown_count(), 0);
  // No entry of the list starts with 0299. The message names the county, so the user can tell a
  // missing service from a failed one.
  opcje_sesji().ustaw_str(miejsce_opcji::projekt, "teryt", "0299");
  pobierz(3);
  ASSERT_EQ(informacje.size(), 2u);
  EXPECT_EQ(informacje[1], "Na liście usług pobierania nie ma usługi powiatu 0299.");
  EXPECT_TRUE(toasty.empty());
  // Counts objects of every type, not just points, so a partial store under another type would be
  // noticed too.
  EXPECT_EQ(var_int(p.db().execute_list("select count(*) from obj")->rows[0][0]), 0);
}


// Opening builds the layers anew each time: those of the previous opening go away, even when the
// new choice names other types of the same service.
TEST_F(UslugiPobierania, opening_the_same_service_again_replaces_its_layers) {
  lista("powiat");
  otworz({"ms:dzialki", "ms:osnowa_pozioma"});
  EXPECT_EQ(wybory, 1);
  using v = std::vector<std::string>;
  // The prefix 0201 is the part of the service's name before the first semicolon. The three layers
  // without a prefix come with the opening and are used for drawing and selecting.
  EXPECT_EQ(warstwy_podgladu(), (v{"0201_ms:dzialki", "0201_ms:osnowa_pozioma", "draw", "select_b", "select_p"}));
  auto* w = dynamic_cast<kit::gis::wfs_service_layer*>(f->gis->scene().get(u"0201_ms:dzialki"));
  ASSERT_NE(w, nullptr);
  // The service is asked for all features of a type and not for the visible part. Paging is off
  // because its box has not been ticked yet.
  EXPECT_TRUE(w->options().bbox_ignored);
  EXPECT_FALSE(w->options().paging);
  EXPECT_EQ(f->gis->coord_system_epsg(), 2180);
  EXPECT_FALSE(f->legenda->isHidden());
  // Paging ticked; the second opening leaves one layer of each kind.
  f->cx_str->setChecked(true);
  otworz({"ms:osnowa_wysokosciowa"});
  EXPECT_EQ(warstwy_podgladu(), (v{"0201_ms:osnowa_wysokosciowa", "draw", "select_b", "select_p"}));
  w = dynamic_cast<kit::gis::wfs_service_layer*>(f->gis->scene().get(u"0201_ms:osnowa_wysokosciowa"));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->options().paging);
  // "Anuluj" in the chooser changes nothing.
  f->wykonaj_wybor = [](Tgis_war_multi_dlg&) { return false; };
  f->btn_drukClick();
  EXPECT_EQ(warstwy_podgladu(), (v{"0201_ms:osnowa_wysokosciowa", "draw", "select_b", "select_p"}));
  // Closing takes the helper layers away together with the service's own, leaving an empty map.
  f->btn_closeClick();
  EXPECT_TRUE(warstwy_podgladu().empty());
}

// An EPSG of "0" counts as no system at all. Without one the service's layers could not be placed,
// so the opening has to settle it first.
TEST_F(UslugiPobierania, a_project_without_a_system_asks_and_takes_2180) {
  lista("powiat");
  opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", "0");
  std::vector<QString> pytania;
  // The question is answered with false, and the opening still goes on with 2180. The vector is
  // captured by reference and outlives every call made in this test.
  f->pytanie = [&](const QString& t) {
    pytania.push_back(t);
    return false;
  };
  otworz({"ms:dzialki"});
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_TRUE(pytania[0].startsWith("W bieżącym projekcie brak ustawionego układu odniesienia współrzędnych."));
  // The choice is written to the project's options and applied to both maps, the tab's and the
  // main one, so that they keep showing the same system.
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "EPSG", ""), "2180");
  EXPECT_EQ(f->gis->coord_system_epsg(), 2180);
  EXPECT_EQ(mapa.widgety().GIS->coord_system_epsg(), 2180);
  // Asked no more once it has one.
  otworz({"ms:dzialki"});
  EXPECT_EQ(pytania.size(), 1u);
}

// dodaj_podklad works as a switch: a first call with a name adds the background, a second call
// with the same name removes it. It returns an empty text on success and the message for the user
// on failure.
TEST_F(UslugiPobierania, backgrounds_toggle_and_stay_when_the_service_closes) {
  lista("powiat");
  const std::string adres = srv.url("/wmts?request=GetCapabilities&service=wmts");
  EXPECT_TRUE(f->dodaj_podklad("Ortofotomapa", adres).isEmpty());
  auto* o = f->gis->scene().get(u"Ortofotomapa");
  ASSERT_NE(o, nullptr);
  // The high order value sets the background apart from the service's layers in the drawing order.
  EXPECT_EQ(o->z_order, 99999);
  otworz({"ms:dzialki"});
  f->btn_closeClick();
  // Closing the service removes its layers and the helper layers but not the background, which
  // belongs to the tab and not to the service.
  EXPECT_EQ(warstwy_podgladu(), std::vector<std::string>{"Ortofotomapa"});
  EXPECT_TRUE(f->dodaj_podklad("Ortofotomapa", adres).isEmpty());
  EXPECT_EQ(f->gis->scene().get(u"Ortofotomapa"), nullptr);
  // A background that cannot be read is told and adds nothing.
  EXPECT_TRUE(f->dodaj_podklad("BDOT", srv.url("/blad")).startsWith("Nie udało się włączyć podkładu \"BDOT\"."));
  // Nothing is left at all: the service is closed, the orthophoto was switched off, and the failed
  // background must not leave a half-made layer behind.
  EXPECT_TRUE(f->gis->scene().is_empty());
}

// Goes through the import dialog three times: accepted as proposed, accepted with one target
// cleared, and cancelled. Objects are never replaced, so the counts grow from one accepted import
// to the next.
TEST_F(UslugiPobierania, import_all_with_the_proposed_layers_and_a_cleared_one) {
  lista("powiat");
  // Nothing opened: nothing to import.
  f->import_wfs(tryb_importu::wszystko);
  ASSERT_EQ(informacje, std::vector<QString>{"Brak obiektów do importu."});
  otworz({"ms:dzialki", "ms:osnowa_pozioma"});
  pobierz_obiekty();
  std::vector<std::pair<std::string, std::string>> wiersze;
  // Answers in place of the mapping dialog and copies its rows before accepting, so the proposals
  // are seen exactly as the user would get them.
  f->wykonaj_mapowanie = [&](Tpkt_wmsf_imp_dlg& d) {
    for (d.tt.first(); !d.tt.eof(); d.tt.next()) wiersze.emplace_back(d.tt.as_text("naz"), d.tt.as_text("k5"));
    return true;
  };
  f->import_wfs(tryb_importu::wszystko);
  std::sort(wiersze.begin(), wiersze.end());  // in the map's drawing order
  EXPECT_EQ(wiersze, (std::vector<std::pair<std::string, std::string>>{{"ms:dzialki", "EGB_DzialkaEwidencyjna"},
                                                                       {"ms:osnowa_pozioma", "Punkty"}}));
  EXPECT_EQ(toasty, std::vector<std::string>{"Import zakończony"});
  // Three horizontal control points and two parcels. The same three points must then be on the
  // main map and in the points tab without a refresh by the test.
  EXPECT_EQ(obiektow("Punkty"), 3);
  EXPECT_EQ(obiektow("EGB_DzialkaEwidencyjna"), 2);
  EXPECT_EQ(na_mapie(), 3u);
  EXPECT_EQ(pkt->view->shown_count(), 3);
  // The first parcel lists two: each keeps its first one.
  auto r = p.db().execute_list(
      "select jsonget(attr,'idDzialki') from obj where typ='EGB_DzialkaEwidencyjna' order by id");
  EXPECT_EQ(var_txt(r->rows[0][0]), "020105_2.0001.12");
  EXPECT_EQ(var_txt(r->rows[1][0]), "020105_2.0001.14");
  // The progress bar is back at its start after the import, ready for the next one.
  EXPECT_EQ(f->pb1->value(), 0);
  // A cleared target skips its sub-layer; "Anuluj" stores nothing.
  f->wykonaj_mapowanie = [](Tpkt_wmsf_imp_dlg& d) {
    // Finds the parcels' row and empties its target between edit and post, as a user would in the
    // grid. The points' row keeps its proposal.
    EXPECT_TRUE(d.tt.locate("naz", {kit::value(std::string("ms:dzialki"))}));
    d.tt.edit();
    d.tt.set("k5", kit::value(std::string()));
    d.tt.post();
    return true;
  };
  f->import_wfs(tryb_importu::wszystko);
  // Three more points make 6, while the parcels stay at 2 because their sub-layer was skipped.
  EXPECT_EQ(obiektow("Punkty"), 6);
  EXPECT_EQ(obiektow("EGB_DzialkaEwidencyjna"), 2);
  f->wykonaj_mapowanie = [](Tpkt_wmsf_imp_dlg&) { return false; };
  f->import_wfs(tryb_importu::wszystko);
  EXPECT_EQ(obiektow("Punkty"), 6);
  // The range mode without a polygon clicked on the main map finds nothing and says nothing.
  informacje.clear();
  f->import_wfs(tryb_importu::w_zakresie);
  EXPECT_TRUE(informacje.empty());
}

// The polygon clicked on the main map is copied to the tab as the layer "Zakres" when a service is
// opened, and the range mode then imports what lies in it.
TEST_F(UslugiPobierania, the_polygon_clicked_on_the_main_map_is_the_range_of_the_import) {
  lista("powiat");
  // The first parcel of the service, as the main map holds it.
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->name = "Zaznaczona";
  auto wielokat = kit::gis::shape::from_wkt("POLYGON((636600 483400,636600 483450,636650 483450,636650 483400,636600 483400))");
  auto* s = l->add_shape(*wielokat, false);
  // Selected on purpose: the copy in the tab must not inherit the selection, or the range itself
  // would look like a selected feature.
  s->set_selected(true);
  // The click is kept as a layer name and a shape's uid, not as a pointer. The layer therefore has
  // to be on the main map under this name before the service is opened.
  mapa.ustaw_klikniety(Tgis_frame::klikniety_ksztalt{"Zaznaczona", s->uid()});
  mapa.mapa().scena().add(std::move(l));
  otworz({"ms:dzialki", "ms:osnowa_pozioma"});
  auto* zakres = dynamic_cast<kit::gis::vector_layer*>(f->gis->scene().get(u"Zakres"));
  ASSERT_NE(zakres, nullptr);
  EXPECT_FALSE(zakres->hide_from_legend);
  EXPECT_EQ(zakres->count(), 1u);
  EXPECT_TRUE(zakres->selected_uids().empty());
  ASSERT_NE(f->shp_zakres, nullptr);
  pobierz_obiekty();
  f->wykonaj_mapowanie = [](Tpkt_wmsf_imp_dlg&) { return true; };
  // The range runs from 636600 to 636650 and from 483400 to 483450. Point 6523-1001 at 636640.47,
  // 483432.20 is inside, while 6523-1002 at 636700 is not. Touching along an edge is not enough
  // for a parcel.
  f->import_wfs(tryb_importu::w_zakresie);
  // The parcel itself and the control point on it; the parcel beside it only touches the range.
  EXPECT_EQ(obiektow("EGB_DzialkaEwidencyjna"), 1);
  EXPECT_EQ(obiektow("Punkty"), 1);
  // A later opening with nothing clicked has no range.
  mapa.ustaw_klikniety(std::nullopt);
  otworz({"ms:dzialki"});
  EXPECT_EQ(f->gis->scene().get(u"Zakres"), nullptr);
  EXPECT_EQ(f->shp_zakres, nullptr);
}

// Clicks are sent to klik directly with a computed position. That position may even lie outside
// the visible part of the map, as it does for the second parcel.
TEST_F(UslugiPobierania, clicks_go_round_a_point_on_a_parcel_and_a_rectangle_selects_for_the_import) {
  lista("powiat");
  f->resize(1200, 800);
  f->show();
  otworz({"ms:dzialki", "ms:osnowa_pozioma"});
  pobierz_obiekty();
  QApplication::processEvents();
  // About 20 px a metre: the click's square (5 px) reaches no other parcel.
  f->gis->set_visible_extent({636620, 483420, 636660, 483445});
  f->ustaw_tool(Tpkt_wms_frame::narzedzie::zaznaczanie);
  // Control point 6523-1001 lies on the first parcel.
  const QPointF tu = f->gis->scene().view().to_screen({636640.47, 483432.20});
  // Lists the selection as "layer#uid ", taken from the sub-layers of the service; shapes on the
  // tab's own top layers do not count.
  auto wybrany = [this]() -> std::string {
    std::string w;
    for (auto* l : f->gis->scene().layers())
      for (auto* s : l->sub_layers())
        for (auto uid : static_cast<kit::gis::vector_layer*>(s)->selected_uids()) w += s->name.toStdString() + "#" + std::to_string(uid) + " ";
    return w;
  };
  std::vector<std::string> po_kliknieciach;
  // Three clicks on one spot, with two features under it. The point outranks the parcel and is
  // selected first, the second click moves on to the parcel, and the third starts again at the
  // point.
  for (int i = 0; i < 3; ++i) {
    f->klik(tu, false);
    po_kliknieciach.push_back(wybrany());
  }
  EXPECT_EQ(po_kliknieciach, (std::vector<std::string>{"ms:osnowa_pozioma#1 ", "ms:dzialki#1 ", "ms:osnowa_pozioma#1 "}));
  // Ctrl adds; a click on empty map with Ctrl keeps the selection, without it clears it.
  f->klik(f->gis->scene().view().to_screen({636625, 483475}), true);
  EXPECT_EQ(wybrany(), "ms:osnowa_pozioma#1 ms:dzialki#2 ");
  f->klik(f->gis->scene().view().to_screen({636710, 483510}), true);
  EXPECT_EQ(wybrany(), "ms:osnowa_pozioma#1 ms:dzialki#2 ");
  f->klik(f->gis->scene().view().to_screen({636710, 483510}), false);
  EXPECT_EQ(wybrany(), "");
  // A rectangle over the second parcel only; the import takes what is selected.
  auto obszar = kit::gis::shape::from_wkt("POLYGON((636610 483460,636610 483490,636640 483490,636640 483460,636610 483460))");
  // Replaces nothing here, as the selection was just cleared. The rectangle encloses the second
  // parcel and stays clear of the first, which ends at 483450.
  f->zaznacz_w_obszarze(*obszar);
  EXPECT_EQ(wybrany(), "ms:dzialki#2 ");
  // Accepts when exactly one sub-layer is offered. If layers without selected features were listed
  // too, the dialog would count as cancelled and the import below would store nothing.
  f->wykonaj_mapowanie = [](Tpkt_wmsf_imp_dlg& d) { return d.tt.record_count() == 1; };
  f->btn_import->click();
  EXPECT_EQ(obiektow("EGB_DzialkaEwidencyjna"), 1);
  EXPECT_EQ(obiektow("Punkty"), 0);
  // Nothing selected: said so.
  f->klik(f->gis->scene().view().to_screen({636710, 483510}), false);
  f->import_wfs(tryb_importu::zaznaczone);
  EXPECT_EQ(informacje.back(), "Brak zaznaczonych obiektów do importu.");
}

}  // namespace

namespace {

// One layer for each reason to be left out: working layers, a name with the RED_ prefix, a layer
// hidden from the legend and one that is not a vector layer. Two of the seven remain.
TEST(WyborWarstw, purpose_0_offers_the_drawable_layers_purpose_1_the_callers_names) {
  using namespace dira;
  kit::gis::map m;
  const char* nazwy[] = {"EGB_Budynek", "Moje notatki", "select_p", "draw", "RED_Budynki", "ukryta"};
  for (const char* n : nazwy) {
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = n;
    l->hide_from_legend = std::string(n) == "ukryta";
    m.add(std::move(l));
  }
  auto raster = std::make_unique<kit::gis::layer>();
  raster->name = "obraz";
  m.add(std::move(raster));
  // Sorted before the comparison, as the order in which the map returns its layers is not what is
  // tested here.
  auto oferowane = warstwy_do_wyboru(m);
  std::sort(oferowane.begin(), oferowane.end());
  EXPECT_EQ(oferowane, (std::vector<QString>{"EGB_Budynek", "Moje notatki"}));

  Tgis_war_multi_dlg d0(nullptr, 0, &m);
  EXPECT_EQ(d0.cx_1->count(), 2);
  EXPECT_EQ(d0.windowTitle(), "Wskaż warstwę(y)");
  // With purpose 1 the map's layers are not offered even though the map is passed in: the list
  // starts empty and the caller fills it.
  Tgis_war_multi_dlg d1(nullptr, 1, &m);
  EXPECT_EQ(d1.cx_1->count(), 0);
  for (const char* n : {"ms:dzialki", "ms:budynki", "ms:osnowa"}) d1.dodaj(n);
  // The names to tick come as one text with "|" after each. A name that is not on the list is
  // passed over, and the result follows the order of the list, not that of the text.
  d1.zaznacz("ms:osnowa|ms:dzialki|ms:inna|");
  EXPECT_EQ(d1.zaznaczone(), (std::vector<QString>{"ms:dzialki", "ms:osnowa"}));
  d1.reject();
  EXPECT_FALSE(d1.ok);
}

}  // namespace
