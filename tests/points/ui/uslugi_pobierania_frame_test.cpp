// The tab "Usługi pobierania" and the main map's "Pobierz punkty osnowy" going through it: the
// service grid, and the control points of a WFS on 127.0.0.1 (recorded answers) stored as survey
// points, drawn on the map and listed in the tab "Punkty"; an HTTP error changes nothing.
#include <gtest/gtest.h>

#include <QAction>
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
#include "model/opcje.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/punkty_ramki.h"
#include "points/ui/uslugi_pobierania_frame.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/points/wfs" / name);
}

class UslugiPobierania : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.server().Get(R"(/(\w+)/wfs)", [](const httplib::Request& req, httplib::Response& res) {
      const bool awaria = req.matches[1] == "awaria";
      if (req.get_param_value("REQUEST") == "GetCapabilities") {
        res.set_content(fixture("capabilities.xml"), "text/xml");
      } else if (awaria && req.get_param_value("TYPENAMES") == "ms:osnowa_wysokosciowa") {
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
      } else {
        const bool poz = req.get_param_value("TYPENAMES") == "ms:osnowa_pozioma";
        res.set_content(fixture(poz ? "osnowa_pozioma.xml" : "osnowa_wysokosciowa.xml"), "text/xml");
      }
    });
    srv.start();
    opc_ustaw_projekt(&p.db());
    opc_wczytaj(opc_projekt);
    opc_set_str(opc_projekt, "EPSG", "2180");
    opc_set_str(opc_projekt, "teryt", "0201052");
    mapa.resize(900, 700);
    mapa.show();
    QApplication::processEvents();
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    pkt = dodaj_ramke_punktow(ramki, {.dir_user = p.folder().path()});
    ASSERT_NE(pkt, nullptr);
    f = dodaj_ramke_uslug_pobierania(ramki);
    ASSERT_NE(f, nullptr);
    f->informacja = [this](const QString& t) { informacje.push_back(t); };
    f->powiadom = [this](const std::string& t) { toasty.push_back(t); };
    ramki.init("fpkt", p.db());
    ramki.init("fwfs", p.db());
    // No account server here: the list could not be read.
    EXPECT_EQ(toasty, std::vector<std::string>{"Błąd połączenia z serwerem (dok_list)"});
    toasty.clear();
  }
  void TearDown() override {
    ramki.zamykanie();
    opc_wyczysc();
  }
  void lista(const std::string& usluga) {
    json_tab_do_mem(f->tt,
                    R"([{"id":7,"nazwa":"0201;Powiat bolesławiecki;Osnowa","nazwapliku":"1.1;o","link":")" +
                        srv.url("/" + usluga + "/wfs") +
                        R"("},{"id":8,"nazwa":"0202;Powiat dzierżoniowski;Budynki","nazwapliku":"2.1;b","link":"x"}])",
                    kolumny_uslug_pobierania);
  }
  void pobierz(int tag) {
    auto* a = mapa.findChild<QAction*>(QStringLiteral("mnu_osn_%1").arg(tag));
    ASSERT_NE(a, nullptr);
    a->trigger();
  }
  size_t na_mapie() {
    auto* l = dynamic_cast<kit::gis::vector_layer*>(mapa.mapa().scena().get(u"Punkty"));
    return l ? l->count() : 0;
  }

  test::local_server srv;
  test::projekt_gml p{{}};
  Tgis_frame mapa;
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  Tpunkty_frame* pkt = nullptr;
  Tpkt_wms_frame* f = nullptr;
  std::vector<QString> informacje;
  std::vector<std::string> toasty;
};

TEST_F(UslugiPobierania, the_grid_lists_the_services_by_name_with_a_find_panel) {
  lista("powiat");
  auto& v = *f->view;
  ASSERT_EQ(v.shown_count(), 2);
  EXPECT_EQ(v.view()->model()->columnCount(), 1);
  EXPECT_EQ(v.view()->model()->headerData(0, Qt::Horizontal).toString(), "Nazwa");
  EXPECT_TRUE(v.view()->horizontalHeader()->isHidden());
  EXPECT_EQ(v.display_text(v.display_order_rows()[0], "nazwa"), "0201;Powiat bolesławiecki;Osnowa");
  v.set_find_text("dzierżoniowski");
  EXPECT_EQ(v.shown_count(), 1);
  EXPECT_TRUE(v.navigator_text().endsWith(" z 1")) << v.navigator_text().toStdString();
}

TEST_F(UslugiPobierania, the_visible_parts_control_points_come_onto_the_map_and_into_the_points_tab) {
  lista("powiat");
  // The view holds four of the five points of the service.
  mapa.GIS->set_visible_extent({636600, 483400, 636800, 483600});
  pobierz(13);
  EXPECT_TRUE(informacje.empty()) << informacje.front().toStdString();
  EXPECT_EQ(toasty, std::vector<std::string>{"Pobrano punktów osnowy: 4"});
  EXPECT_EQ(na_mapie(), 4u);
  EXPECT_EQ(pkt->view->shown_count(), 4);
  // The list was read once: a second download over the same view adds the points again.
  pobierz(12);
  EXPECT_EQ(na_mapie(), 5u);
}

TEST_F(UslugiPobierania, an_http_error_or_a_county_without_service_changes_nothing) {
  lista("awaria");
  mapa.GIS->set_visible_extent({636600, 483400, 636800, 483600});
  pobierz(13);
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_TRUE(informacje[0].startsWith("Nie udało się pobrać punktów osnowy; projekt nie został zmieniony.\n"));
  EXPECT_EQ(na_mapie(), 0u);
  EXPECT_EQ(pkt->view->shown_count(), 0);
  opc_set_str(opc_projekt, "teryt", "0299");
  pobierz(3);
  ASSERT_EQ(informacje.size(), 2u);
  EXPECT_EQ(informacje[1], "Na liście usług pobierania nie ma usługi powiatu 0299.");
  EXPECT_TRUE(toasty.empty());
  EXPECT_EQ(var_int(p.db().execute_list("select count(*) from obj")->rows[0][0]), 0);
}

}  // namespace
