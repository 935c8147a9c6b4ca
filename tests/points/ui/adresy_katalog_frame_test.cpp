// The tab "Usługi pobierania" serving the map's address download (recorded address WFS on
// 127.0.0.1: the layers shown on the tab's map in EPSG 2180, the objects drawn on the main map,
// a service that does not answer said) and the shared list's refresh buttons, shown to the
// administrator only, with the CSV copy in the per-user folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/mem_json.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "kit/net/local_server.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "points/adresy_emuia.h"
#include "points/ui/punkty_ramki.h"
#include "points/ui/uslugi_pobierania_frame.h"
#include "registers/projekt_gml.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Drives the download services tab as part of a small program window, with recorded files read
// here in place of the network. The fixture starts a local address service, opens a project on a
// shown main map, registers the map and then the tab, and collects the tab's messages in lists.
// One test sends an address download from the map through the tab and compares the stored objects
// with those drawn. The other signs in two users in turn and checks who gets the list buttons and
// what they do.
std::string plik(const std::string& sciezka) { return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/points" / sciezka); }

class TabUslug : public ::testing::Test {
 protected:
  void SetUp() override {
    // The requested type picks the recorded answer. Any type other than addresses and streets gets
    // the file of squares.
    srv.server().Get(std::string(sciezka_emuia), [](const httplib::Request& req, httplib::Response& res) {
      const std::string typ = req.get_param_value("TYPENAMES");
      res.set_content(plik(typ == "ms:prg-adresy" ? "emuia/adresy.xml"
                           : typ == "ms:prg-ulice" ? "emuia/ulice.xml"
                                                   : "emuia/place.xml"),
                      "text/xml");
    });
    srv.start();
    // The service address and the user folder are globals, so their old values are kept for
    // TearDown. Otherwise later tests would go on using a stopped server and this test's folder.
    stary_emuia = emuia_adres;
    emuia_adres = srv.url("");
    stary_dir_user = dir_user;
    dir_user = p.folder().path().string() + "/";
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", "2180");
    mapa.resize(900, 700);
    mapa.show();
    // Lets Qt deliver the pending show and resize events, so the map has its real size before it
    // is initialised.
    QApplication::processEvents();
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    mapa.widgety().GIS->set_coord_system(2180);
    // The map has to be registered under this name before the tab is added, since the tab serves
    // the map's download.
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    ASSERT_NE(dodaj_ramke_punktow(ramki, {.dir_user = p.folder().path()}), nullptr);
    f = ramki.znajdz<Tpkt_wms_frame>("fwfs");
    ASSERT_NE(f, nullptr);
    // Messages go into lists instead of dialogs, which would wait for a click that never comes.
    f->informacja = [this](const QString& t) { informacje.push_back(t); };
    f->powiadom = [this](const std::string& t) { toasty.push_back(t); };
  }
  void TearDown() override {
    // The frames are closed first, while the project and its options are still in place.
    ramki.zamykanie();
    session().db_srv = nullptr;
    opcje_sesji().wyczysc();
    emuia_adres = stary_emuia;
    dir_user = stary_dir_user;
  }
  int obiektow(const char* typ) {
    return static_cast<int>(
        var_int(p.db().execute_list("select count(*) from obj where typ=?", {std::string(typ)})->rows[0][0]));
  }
  size_t na_mapie(const char* warstwa) {
    // A missing layer and one of another kind both give a null pointer here, and so a count of
    // zero.
    auto* l = dynamic_cast<kit::gis::vector_layer*>(mapa.mapa().scena().get(QString::fromUtf8(warstwa)));
    return l ? l->count() : 0;
  }

  test::local_server srv;
  test::projekt_gml p{{}};
  Tgis_frame mapa;
  QWidget miejsce;
  // Frames are placed in a bare widget in place of a main window. The registry is declared after
  // the map and the project, so it is destroyed before them.
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  Tpkt_wms_frame* f = nullptr;
  std::vector<QString> informacje;
  std::vector<std::string> toasty;
  std::string stary_emuia, stary_dir_user;
};

TEST_F(TabUslug, the_maps_address_download_goes_through_the_tab) {
  ramki.init("fwfs", p.db());
  // The tab sets the map's download handler when it is initialised, so the init above has to come
  // first.
  ASSERT_TRUE(mapa.pobieranie_adresow());
  // The answers' rectangle in EPSG 2180, the project's own system here.
  mapa.pobieranie_adresow()(mapa, "nra|ulc|plc|", "", kit::gis::extent{614900, 489800, 615300, 490100});
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(informacje.empty()) << informacje.front().toStdString();
  EXPECT_EQ(obiektow("Punkty_adresowe"), 3);
  EXPECT_EQ(obiektow("Nazwy_ulic"), 3);
  EXPECT_EQ(obiektow("Nazwy_placow_osiedli"), 2);
  EXPECT_EQ(na_mapie("Punkty_adresowe"), 3u);
  EXPECT_EQ(na_mapie("Nazwy_ulic"), 3u);
  // The tab's map shows the three layers and its working layers, in EPSG 2180.
  EXPECT_EQ(f->gis->coord_system_epsg(), 2180);
  for (const char* n : {"adr", "ulc", "plc", "select_p", "select_b"})
    EXPECT_NE(f->gis->scene().get(QString::fromLatin1(n)), nullptr) << n;
  // "bud": the project has no buildings, so no address point lies in one.
  p.db().execute("delete from obj where typ='Punkty_adresowe'");
  mapa.pobieranie_adresow()(mapa, "nra|bud|", "", kit::gis::extent{614900, 489800, 615300, 490100});
  EXPECT_EQ(obiektow("Punkty_adresowe"), 0);

  // Nothing listens: said, nothing stored.
  srv.stop();
  mapa.pobieranie_adresow()(mapa, "nra|", "", kit::gis::extent{614900, 489800, 615300, 490100});
  // Exactly one message also shows that the download limited to buildings, which stored nothing,
  // was not reported as a failure.
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_TRUE(informacje[0].startsWith("Nie udało się pobrać danych adresowych")) << informacje[0].toStdString();
  EXPECT_EQ(obiektow("Punkty_adresowe"), 0);
}

TEST_F(TabUslug, the_list_buttons_are_the_administrators) {
  const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), {}, false};
  {
    // The inner block closes this store before the two clients open the same file.
    auto s = kit::db::store::open(p.folder() / "konta.db", model_serwera());
    ASSERT_TRUE(s && przygotuj_konta(**s, u));
    auto k = (*s)->new_record("AuthUser");
    k["LogonName"] = std::string("jan@biuro.pl");
    k["PasswordHashHexa"] = kit::db::hash_password("Tajne-haslo1", 1000);
    (*s)->add("AuthUser", k);
  }
  kit::db::service_registry uslugi;
  dodaj_uslugi_serwera(uslugi, u);
  auto admin = kit::db::make_inprocess(p.folder() / "konta.db", model_serwera(), uslugi, true);
  ASSERT_TRUE(admin && admin->sign_in("Admin", "haslo1"));
  ASSERT_EQ(admin->put("haslo_zmien", R"({"stare":"haslo1","haslo":"haslo2"})").status, 200);
  auto jan = kit::db::make_inprocess(p.folder() / "konta.db", model_serwera(), uslugi, true);
  ASSERT_TRUE(jan && jan->sign_in("jan@biuro.pl", "Tajne-haslo1"));

  // The session holds a plain pointer, and the test keeps ownership of both clients.
  session().db_srv = jan.get();
  ramki.init("fwfs", p.db());
  // The state of the button itself is asked for. Visibility would be false for either user,
  // because the widget holding the tab is never shown.
  EXPECT_TRUE(f->btn_ref->isHidden());
  EXPECT_TRUE(f->btn_del_all->isHidden());

  session().db_srv = admin.get();
  session().main_user_id = 1;
  // The buttons are set during initialisation, so a change of user takes effect only after another
  // init.
  ramki.init("fwfs", p.db());
  EXPECT_FALSE(f->btn_ref->isHidden());
  EXPECT_EQ(f->btn_ref->toolTip(), "Dodaj adres usługi");
  // Catalogue pages come from recorded files, one for each topic, so no public service is
  // contacted.
  f->strona_katalogu = [](std::string_view t) { return plik("katalog/temat_" + std::string(t) + ".html"); };
  f->btn_refClick();
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_EQ(informacje[0], "Lista usług pobierania: dodano 6, zmieniono 0.");
  EXPECT_EQ(f->tt.record_count(), 6);
  const std::string csv = test::read_file(p.folder() / "wfs.csv");
  EXPECT_NE(csv.find("Państwowy rejestr granic (PRG)"), std::string::npos);
  // Again: one boundary register still.
  f->btn_refClick();
  // All six entries are recognised and updated in place, so refreshing again adds no duplicates.
  EXPECT_EQ(informacje.back(), "Lista usług pobierania: dodano 0, zmieniono 6.");
  EXPECT_EQ(f->tt.record_count(), 6);

  // Agrees to this exact question only. With any other wording the answer is no, and the list
  // would stay full.
  f->pytanie = [](const QString& t) { return t == "Na pewno usunąc wszystkie?"; };
  f->btn_del_allClick();
  EXPECT_EQ(f->tt.record_count(), 0);
  EXPECT_TRUE(toasty.empty()) << toasty.front();
  session().db_srv = nullptr;  // the clients go with the test
}

}  // namespace
