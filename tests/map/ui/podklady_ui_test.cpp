// The map's backgrounds as a user reaches them: a WMTS service of a server on 127.0.0.1 whose
// layer is chosen in "Usługa sieciowa", kept in the project and back after the map is loaded
// again; a service that answers with an HTTP error (a message, nothing added); the question
// before a service is removed and the account server's refusals; the orthophoto switches,
// OpenStreetMap through the tile cache and the terrain-model WCS; the offline background of an
// MBTiles file made by gdal_translate; the service accounts' check of the map's repainting lock.
#include "map/ui/podklady_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/net/local_server.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "../wmts_testowy.h"

namespace {

using namespace dira;

using test::png;
using test::wmts;

// Fixture with a local HTTP server that plays the WMTS, WMS and OpenStreetMap services and one
// that fails, beside a map frame on an empty project. The tests fill in the service dialogs or
// call the switching functions, then look the layer up in the map's scene and render it. Each
// service paints in one colour of its own, so a single pixel proves where a picture came from.
class Podklady : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // One address answers both requests: GetTile gets a red tile, anything else the capabilities
    // document.
    srv.server().Get("/wmts", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("request") == "GetTile") {
        res.set_content(png(qRgb(200, 30, 40)), "image/png");
        return;
      }
      std::string t = wmts;
      // The document must name this server's address, which is known only once it runs, so it is
      // filled in for each request. 5 is the length of "{URL}"; a document without that mark would
      // make replace throw.
      t.replace(t.find("{URL}"), 5, srv.url(""));
      res.set_content(t, "application/xml");
    });
    srv.server().Get("/wms", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("REQUEST") == "GetMap") {
        // Kept so that a test can tell which layers the client really asked for, as the picture is
        // the same for all of them.
        warstwy_getmap = req.get_param_value("LAYERS");
        res.set_content(png(qRgb(10, 20, 200), 32), "image/png");
        return;
      }
      res.set_content(
          "<WMT_MS_Capabilities version=\"1.1.1\"><Capability><Request><GetMap><Format>image/png</Format>"
          "<DCPType><HTTP><Get><OnlineResource xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"" +
              srv.url("/wms?") +
              "\"/></Get></HTTP></DCPType></GetMap></Request><Layer><Title>KIEG</Title><SRS>EPSG:2180</SRS>"
              "<LatLonBoundingBox minx=\"14\" miny=\"49\" maxx=\"24\" maxy=\"55\"/>"
              "<Layer><Name>dzialki</Name><Title>Działki</Title></Layer>"
              "<Layer><Name>budynki</Name><Title>Budynki</Title></Layer></Layer></Capability></WMT_MS_Capabilities>",
          "application/xml");
    });
    // Any zoom, column and row get the same green tile. The counter shows whether a drawing went
    // to the server or was served from the cache.
    srv.server().Get(R"(/osm/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
      ++kafle_osm;
      res.set_content(png(qRgb(20, 160, 60)), "image/png");
    });
    srv.server().Get("/blad", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content("Service Unavailable", "text/plain");
    });
    // The routes are in place before the server starts to answer.
    srv.start();
    f.resize(800, 600);
    f.init(m_db.get(), tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
  }
  void TearDown() override {
    opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  /// "Dodaj" in "Adresy serwerów" with the edit window answered by `odpowiedz`.
  void dodaj(Twms_dlg& d, const std::function<void(Twms_edit_dlg&)>& odpowiedz) {
    // wykonaj takes the place of running the edit window modally. It refers to this call's
    // arguments, so it holds only until btn_dodClick returns and is set anew on each use.
    d.wykonaj = [&](Twms_edit_dlg& e) {
      // Messages are collected, as a real message box would block the test.
      e.informacja = [this](const QString& t) { komunikaty.push_back(t); };
      odpowiedz(e);
    };
    d.btn_dodClick();
  }
  std::vector<QString> komunikaty;
  std::string warstwy_getmap;
  // Atomic, because the server's handlers raise it while the test reads it.
  std::atomic<int> kafle_osm = 0;
  // Members go in reverse order: the map frame first, while its server still exists, then the
  // server, before the fields its handlers write to.
  test::local_server srv;
  Tgis_frame f;
};

TEST_F(Podklady, a_wmts_layer_chosen_in_the_dialog_is_kept_in_the_project_and_drawn) {
  Twms_dlg d({});
  dodaj(d, [&](Twms_edit_dlg& e) {
    e.ed_nazwa->setText("Ortofoto");
    e.cx_rodzaj->setCurrentText("WMTS");
    e.ed_link->setText(QString::fromStdString(srv.url("/wmts?request=GetCapabilities&service=wmts")));
    EXPECT_FALSE(e.btn_ok->isEnabled()) << "no layer chosen yet";
    // An ASSERT in here leaves only this lambda, not the test; the checks on d.uslugi after the
    // window closes catch a service that was not added.
    ASSERT_TRUE(e.pobierz_warstwy());
    ASSERT_EQ(e.lb_warstwy->count(), 1);
    // Ticking a layer is what enables OK; the name, kind and link alone did not.
    e.lb_warstwy->item(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(e.btn_ok->isEnabled());
    e.btn_ok->click();
  });
  EXPECT_TRUE(komunikaty.empty());
  ASSERT_EQ(d.uslugi.size(), 1u);
  EXPECT_EQ(d.view->item(0, 0)->text(), "Ortofoto");
  EXPECT_EQ(d.uslugi[0].warstwy, std::vector<std::string>{"orto"});
  // The matrix set was not typed anywhere: it comes from the capabilities together with the layer.
  EXPECT_EQ(d.uslugi[0].zestaw_macierzy, "merc");

  // Takes the list before and the list after the change; the empty first list makes every service
  // new.
  zastosuj_uslugi(f, {}, d.uslugi);
  const QString nazwa = nazwa_warstwy_uslugi(d.uslugi[0]);
  auto* l = dynamic_cast<kit::gis::image_layer*>(f.mapa().scena().get(nazwa));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(f.mapa().grupa_warstwy(nazwa), grupa_net);
  // 5000 by 3000 km on 50 by 30 pixels makes 100 km a pixel in both directions, so the picture is
  // not stretched.
  const QImage img = l->render({-2000000, 5000000, 3000000, 8000000}, QSize(50, 30), kit::gis::coord_system::by_epsg(3857));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  EXPECT_EQ(img.pixel(25, 15), qRgb(200, 30, 40));

  // Kept in the project: the next load of the map brings it back.
  EXPECT_EQ(czytaj_uslugi(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "uslugi_sieciowe", "")).size(), 1u);
  // Loading the map again builds the layer from the project's options, without the dialog.
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_NE(f.mapa().scena().get(nazwa), nullptr);
  EXPECT_EQ(f.mapa().grupa_warstwy(nazwa), grupa_net);

  // Switched off in the list: its layer goes, the service stays.
  auto wylaczona = d.uslugi;
  // Switching off is a flag on the service, not a removal, so the stored list must still hold one
  // entry at the end.
  wylaczona[0].wlaczona = false;
  zastosuj_uslugi(f, d.uslugi, wylaczona);
  EXPECT_EQ(f.mapa().scena().get(nazwa), nullptr);
  // The flag has to be stored as well: a load that ignored it would bring the layer back.
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_EQ(f.mapa().scena().get(nazwa), nullptr);
  EXPECT_EQ(czytaj_uslugi(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "uslugi_sieciowe", "")).size(), 1u);
}

TEST_F(Podklady, a_wms_service_draws_only_the_chosen_layers_in_the_forced_system) {
  Twms_dlg d({});
  dodaj(d, [&](Twms_edit_dlg& e) {
    e.ed_nazwa->setText("KIEG");
    // No kind is picked in this test, so it also shows that the window starts with WMS.
    e.ed_link->setText(QString::fromStdString(srv.url("/wms?map=kieg")));
    e.cx_u->setCurrentText("2180 (1992)");
    ASSERT_TRUE(e.pobierz_warstwy());
    ASSERT_EQ(e.lb_warstwy->count(), 2);
    // The second layer of the capabilities, budynki; dzialki stays unticked and must not be asked
    // for.
    e.lb_warstwy->item(1)->setCheckState(Qt::Checked);
    e.btn_ok->click();
  });
  ASSERT_EQ(d.uslugi.size(), 1u);
  EXPECT_EQ(d.uslugi[0].warstwy, std::vector<std::string>{"budynki"});
  // Only the leading number of "2180 (1992)" is kept as the forced system.
  EXPECT_EQ(d.uslugi[0].epsg, 2180);
  zastosuj_uslugi(f, {}, d.uslugi);
  auto* l = dynamic_cast<kit::gis::image_layer*>(f.mapa().scena().get(nazwa_warstwy_uslugi(d.uslugi[0])));
  ASSERT_NE(l, nullptr);
  // 1000 by 500 m on 40 by 20 pixels, 25 m a pixel, asked for in the service's own system.
  const QImage img = l->render({600000, 400000, 601000, 400500}, QSize(40, 20), kit::gis::coord_system::by_epsg(2180));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  EXPECT_EQ(img.pixel(20, 10), qRgb(10, 20, 200));
  // Checked on the server's side: exactly the ticked layer, with no second name beside it.
  EXPECT_EQ(warstwy_getmap, "budynki");
}

TEST_F(Podklady, an_http_error_shows_a_message_and_adds_nothing) {
  Twms_dlg d({});
  // WMS and WMTS are both tried; the messages are cleared before each, so the count of one holds
  // for each kind.
  for (const char* rodzaj : {"WMS", "WMTS"}) {
    komunikaty.clear();
    dodaj(d, [&](Twms_edit_dlg& e) {
      e.ed_nazwa->setText("Zepsuta");
      e.cx_rodzaj->setCurrentText(rodzaj);
      e.ed_link->setText(QString::fromStdString(srv.url("/blad")));
      EXPECT_FALSE(e.pobierz_warstwy());
      EXPECT_EQ(e.lb_warstwy->count(), 0);
      EXPECT_FALSE(e.btn_ok->isEnabled());
      // A click on a disabled button does nothing in Qt, so the window ends without a service to
      // add.
      e.btn_ok->click();
    });
    ASSERT_EQ(komunikaty.size(), 1u) << rodzaj;
    EXPECT_TRUE(komunikaty[0].startsWith("Usługa nie działa - serwer dostarczający podkład zgłasza błąd."));
    // The fixed sentence is followed by the reason, here the status of the "/blad" route.
    EXPECT_TRUE(komunikaty[0].contains("503")) << komunikaty[0].toStdString();
  }
  EXPECT_TRUE(d.uslugi.empty());
  EXPECT_EQ(d.view->rowCount(), 0);
}

TEST_F(Podklady, a_service_is_removed_only_after_the_question) {
  usluga_sieciowa u;
  u.id = 4;
  u.nazwa = "KIEG";
  // The ".invalid" ending is reserved and never resolves; the service is only listed here, not
  // opened.
  u.adres = "https://example.invalid/wms";
  u.warstwy = {"dzialki"};
  Twms_dlg d({u});
  std::vector<QString> pytania;
  bool odpowiedz = false;
  d.pytanie = [&](const QString& t) {
    pytania.push_back(t);
    return odpowiedz;
  };
  d.view->selectRow(0);
  d.btn_delClick();
  EXPECT_EQ(d.uslugi.size(), 1u);
  odpowiedz = true;
  // The refusal left the row selected, so the same service is asked about again.
  d.btn_delClick();
  EXPECT_TRUE(d.uslugi.empty());
  EXPECT_EQ(pytania, (std::vector<QString>{"Usunąć usługę \"KIEG\"?", "Usunąć usługę \"KIEG\"?"}));
  // A new service takes an id above every other.
  EXPECT_EQ(nowe_id_uslugi({u}), 5);
  // The number at the start of the text counts, with or without a name after it; text without a
  // number gives 0.
  EXPECT_EQ(Twms_edit_dlg::epsg_z_tekstu("2180 (1992)"), 2180);
  EXPECT_EQ(Twms_edit_dlg::epsg_z_tekstu("2180"), 2180);
  EXPECT_EQ(Twms_edit_dlg::epsg_z_tekstu("abc"), 0);
}

TEST_F(Podklady, an_mbtiles_file_made_by_gdal_translate_is_the_offline_background) {
  test::write_file(m_dir / "k.png", png(qRgb(30, 90, 200), 64));
  QProcess p;
  // The 64-pixel picture is laid on a 2 km square, upper left corner first: x 600000 to 602000, y
  // 402000 down to 400000, or 31.25 m a pixel.
  p.start("gdal_translate", {"-q", "-of", "MBTILES", "-a_srs", "EPSG:2180", "-a_ullr", "600000", "402000", "602000",
                             "400000", QString::fromStdString((m_dir / "k.png").string()),
                             QString::fromStdString((m_dir / "k.mbtiles").string())});
  // Also false when the program cannot be started at all, so a machine without gdal_translate
  // fails here.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  QString blad;
  ASSERT_TRUE(ustaw_mape_offline(f, (m_dir / "k.mbtiles").string(), &blad)) << blad.toStdString();
  auto* l = dynamic_cast<kit::gis::image_layer*>(f.mapa().scena().get(nazwa_mapy_offline));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(f.mapa().grupa_warstwy(nazwa_mapy_offline), grupa_net);
  // The middle square kilometre of the picture, so no edge falls into the rendered part.
  const QImage img = l->render({600500, 400500, 601500, 401500}, QSize(40, 40), kit::gis::coord_system::by_epsg(2180));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  const QRgb c = img.pixel(20, 20);
  // A tolerance of 3 a channel, because the picture has been cut into tiles and is projected back
  // for drawing.
  EXPECT_NEAR(qRed(c), 30, 3);
  EXPECT_NEAR(qGreen(c), 90, 3);
  EXPECT_NEAR(qBlue(c), 200, 3);

  // Kept in the project; switched off, gone and forgotten.
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_NE(f.mapa().scena().get(nazwa_mapy_offline), nullptr);
  // An empty path switches the background off; the later load shows that the project forgot it
  // too.
  ustaw_mape_offline(f, "");
  EXPECT_EQ(f.mapa().scena().get(nazwa_mapy_offline), nullptr);
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_EQ(f.mapa().scena().get(nazwa_mapy_offline), nullptr);

  // A file GDAL cannot read changes nothing.
  test::write_file(m_dir / "zly.mbtiles", "to nie jest baza");
  EXPECT_FALSE(ustaw_mape_offline(f, (m_dir / "zly.mbtiles").string(), &blad));
  EXPECT_FALSE(blad.isEmpty());
  EXPECT_EQ(f.mapa().scena().get(nazwa_mapy_offline), nullptr);
}

// With the account server, the list shows what the server keeps: an entry it did not store is
// not added (so it is never made twice), a refused change or removal leaves the row as it was.
TEST_F(Podklady, the_account_servers_refusals_leave_the_list_as_the_server_keeps_it) {
  usluga_sieciowa u;
  u.id = 7;
  u.nazwa = "KIEG";
  u.adres = "https://example.invalid/wms";
  u.warstwy = {"dzialki"};
  Twms_dlg d({u});
  bool serwer_przyjmuje = false;
  std::vector<usluga_sieciowa> zapisane;
  std::vector<int64_t> usuniete;
  // Plays the server: a refusal carries the name of the failed operation; otherwise a known
  // service keeps its id and a new one, which comes with id 0, gets 17.
  d.zapisz = [&](const usluga_sieciowa& x) -> wynik_serwera<int64_t> {
    if (!serwer_przyjmuje) return std::unexpected(blad_serwera{"dokument1-add"});
    zapisane.push_back(x);
    return x.id > 0 ? x.id : 17;
  };
  d.usun = [&](int64_t id) -> std::expected<void, blad_serwera> {
    if (!serwer_przyjmuje) return std::unexpected(blad_serwera{"dokument1-del"});
    usuniete.push_back(id);
    return {};
  };
  d.informacja = [&](const QString& t) { komunikaty.push_back(t); };
  d.pytanie = [](const QString&) { return true; };
  auto dodaj_wmts = [&] {
    dodaj(d, [&](Twms_edit_dlg& e) {
      e.ed_nazwa->setText("Ortofoto");
      e.cx_rodzaj->setCurrentText("WMTS");
      e.ed_link->setText(QString::fromStdString(srv.url("/wmts?request=GetCapabilities&service=wmts")));
      ASSERT_TRUE(e.pobierz_warstwy());
      e.lb_warstwy->item(0)->setCheckState(Qt::Checked);
      e.btn_ok->click();
    });
  };
  // The first pass is refused and checked inside the loop. The second is accepted and leaves by
  // break with KIEG selected, so the checks after the loop see its state and the removal there
  // works on that row.
  for (const bool przyjmuje : {false, true}) {
    SCOPED_TRACE(przyjmuje);
    serwer_przyjmuje = przyjmuje;
    komunikaty.clear();
    dodaj_wmts();
    // Changing the tick in the list saves the service at once, through the same zapisz as a new
    // one.
    d.view->item(0, 3)->setCheckState(Qt::Unchecked);  // "Włącz" of KIEG
    d.view->selectRow(0);
    if (przyjmuje) break;
    d.btn_delClick();
    // In the order of the three steps: the new service, the switched tick and the removal. The
    // first two name the same operation, as both go through zapisz.
    EXPECT_EQ(komunikaty, (std::vector<QString>{"Błąd połączenia z serwerem (dokument1-add)",
                                                "Błąd połączenia z serwerem (dokument1-add)",
                                                "Błąd połączenia z serwerem (dokument1-del)"}));
    ASSERT_EQ(d.uslugi.size(), 1u);
    EXPECT_TRUE(d.uslugi[0].wlaczona);
    // The tick was already off on the screen, so the dialog has to put it back after the refusal.
    EXPECT_EQ(d.view->item(0, 3)->checkState(), Qt::Checked);
  }
  EXPECT_TRUE(komunikaty.empty());
  ASSERT_EQ(d.uslugi.size(), 2u);
  // The id given by the server, not one counted by the dialog: a later change or removal must name
  // the record the server knows.
  EXPECT_EQ(d.uslugi[1].id, 17);
  EXPECT_EQ(d.uslugi[1].zestaw_macierzy, "merc");
  EXPECT_FALSE(d.uslugi[0].wlaczona);
  ASSERT_EQ(zapisane.size(), 2u);
  EXPECT_EQ(zapisane[0].id, 0);  // stored as a new record
  // The switch comes second and carries its own id, so it changes KIEG's record instead of making
  // a new one.
  EXPECT_EQ(zapisane[1].id, 7);
  EXPECT_FALSE(zapisane[1].wlaczona);
  d.btn_delClick();
  EXPECT_EQ(usuniete, std::vector<int64_t>{7});
  ASSERT_EQ(d.uslugi.size(), 1u);
  EXPECT_EQ(d.uslugi[0].id, 17);
}

TEST_F(Podklady, one_orthophoto_background_at_a_time_and_an_unreadable_one_adds_nothing) {
  const std::string adres = srv.url("/wmts?request=GetCapabilities&service=wmts");
  // GDAL's tile cache must not land in the folder the program was started from.
  const auto start = std::filesystem::current_path();
  // GDAL's default cache folder is relative to the current one, so moving into m_dir makes a stray
  // cache show up where it is looked for below.
  std::filesystem::current_path(m_dir.path());
  // Lists which of the two orthophoto layers are on the map, the ordinary one first, so one
  // comparison shows both what is there and what is not.
  auto obecne = [&] {
    std::vector<QString> out;
    for (const auto& n : {nazwa_ortofotomapy, nazwa_ortofotomapy_hires})
      if (f.mapa().scena().get(n)) out.push_back(n);
    return out;
  };
  QString blad;
  ASSERT_TRUE(przelacz_ortofotomape(f, false, true, adres, &blad)) << blad.toStdString();
  EXPECT_EQ(obecne(), std::vector<QString>{nazwa_ortofotomapy});
  EXPECT_EQ(f.mapa().grupa_warstwy(nazwa_ortofotomapy), grupa_net);
  // Switching on the second kind has to take the first off, without a separate call for it.
  ASSERT_TRUE(przelacz_ortofotomape(f, true, true, adres, &blad));
  EXPECT_EQ(obecne(), std::vector<QString>{nazwa_ortofotomapy_hires});
  auto* l = dynamic_cast<kit::gis::image_layer*>(f.mapa().scena().get(nazwa_ortofotomapy_hires));
  ASSERT_NE(l, nullptr);
  const QImage img = l->render({-2000000, 5000000, 3000000, 8000000}, QSize(50, 30), kit::gis::coord_system::by_epsg(3857));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  EXPECT_EQ(img.pixel(25, 15), qRgb(200, 30, 40));
  // The third argument is the switch: false takes the layer off.
  EXPECT_TRUE(przelacz_ortofotomape(f, true, false, adres, &blad));
  EXPECT_TRUE(obecne().empty());
  EXPECT_FALSE(std::filesystem::exists(m_dir / "gdalwmscache"));
  std::filesystem::current_path(start);

  // With both layers gone beforehand, a failed start has to leave the map with none.
  EXPECT_FALSE(przelacz_ortofotomape(f, false, true, srv.url("/blad"), &blad));
  EXPECT_TRUE(blad.contains("503")) << blad.toStdString();
  EXPECT_TRUE(obecne().empty());
}

TEST_F(Podklady, openstreetmap_through_the_tile_cache_leaves_the_view_where_it_was) {
  // dir_user is global, so the old value is kept and put back at the end; meanwhile the tile cache
  // goes into the test's own folder.
  const std::string stary_dir_user = dir_user;
  dir_user = (m_dir / "uzytkownik").string() + "/";
  const kit::gis::extent widok{600000, 400000, 601000, 400600};
  f.widgety().GIS->scene().set_visible_extent(widok);
  // Read back rather than compared with widok, since the scene may fit an extent to the window's
  // proportions.
  const auto przed = f.widgety().GIS->scene().visible_extent();
  przelacz_osm(f, true, {srv.url("/osm/")});
  auto* l = dynamic_cast<kit::gis::web_tiles_layer*>(f.mapa().scena().get(nazwa_osm_web));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(f.mapa().grupa_warstwy(nazwa_osm_web), grupa_net);
  EXPECT_EQ(l->opacity, 70);
  EXPECT_EQ(f.widgety().GIS->scene().visible_extent(), przed);
  const QImage img = l->render({-2000000, 5000000, 3000000, 8000000}, QSize(64, 64), kit::gis::coord_system::by_epsg(3857));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  EXPECT_EQ(img.pixel(32, 32), qRgb(20, 160, 60));
  // The number of tiles fetched by the first drawing. The second, of the same area and size, must
  // not raise it.
  const int pobrane = kafle_osm;
  EXPECT_GT(pobrane, 0);
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "uzytkownik/tile_cache/OSM_WEB"));
  // Drawn again, the tiles come from the cache.
  l->render({-2000000, 5000000, 3000000, 8000000}, QSize(64, 64), kit::gis::coord_system::by_epsg(3857));
  EXPECT_EQ(kafle_osm, pobrane);

  przelacz_osm(f, false, {srv.url("/osm/")});
  // The view is checked after switching off as well: neither adding nor removing a layer may move
  // it.
  EXPECT_EQ(f.mapa().scena().get(nazwa_osm_web), nullptr);
  EXPECT_EQ(f.widgety().GIS->scene().visible_extent(), przed);
  dir_user = stary_dir_user;
}

// Offline (a server that is not there) and with a failing server, neither background goes on
// the map: offline the message says in Polish that there is no connection, without the
// transport's English words; a failing server is told with its reason.
TEST_F(Podklady, a_background_out_of_reach_adds_nothing_and_says_there_is_no_connection) {
  const std::string stary_dir_user = dir_user;
  dir_user = (m_dir / "uzytkownik").string() + "/";
  std::string nieczynny;
  {
    test::local_server s;
    s.start();
    // A server started and stopped again leaves an address on this machine where nothing listens,
    // so being offline can be tried without touching the real network.
    nieczynny = s.url("");
    s.stop();
  }
  // Each case switches one background on, names the layer that must not appear and says which of
  // the two messages is due.
  const struct {
    const char* nazwa;
    std::function<bool(QString*)> wlacz;
    QString warstwa;
    bool offline;
  } przypadki[] = {
      {"OpenStreetMap offline", [&](QString* b) { return przelacz_osm(f, true, {nieczynny + "/osm/"}, b); },
       nazwa_osm_web, true},
      {"orthophoto offline",
       [&](QString* b) { return przelacz_ortofotomape(f, false, true, nieczynny + "/wmts?request=GetCapabilities", b); },
       nazwa_ortofotomapy, true},
      {"OpenStreetMap, a failing server", [&](QString* b) { return przelacz_osm(f, true, {srv.url("/blad/")}, b); },
       nazwa_osm_web, false},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    QString blad;
    EXPECT_FALSE(p.wlacz(&blad));
    EXPECT_EQ(f.mapa().scena().get(p.warstwa), nullptr);
    if (p.offline) {
      EXPECT_TRUE(blad.startsWith(QString::fromUtf8("Brak połączenia z internetem - nie można pobrać podkładu")))
          << blad.toStdString();
      // The word for a server is excluded too: with no connection, the message must not blame the
      // service.
      EXPECT_FALSE(blad.contains("Couldn't") || blad.contains("connect") || blad.contains("serwer"))
          << blad.toStdString();
    } else {
      EXPECT_TRUE(blad.startsWith(QString::fromUtf8(msg_usluga_nie_dziala))) << blad.toStdString();
      // Not 503: only "/blad" itself is a route, and a tile address below it matches none, so the
      // server answers 404.
      EXPECT_TRUE(blad.contains("404")) << blad.toStdString();
    }
  }
  dir_user = stary_dir_user;
}

TEST_F(Podklady, the_terrain_model_wcs_is_added_once_and_a_failing_one_not_at_all) {
  QString blad;
  // The failing case runs first, while the name is still free, so the refusal can come only from
  // the server.
  EXPECT_FALSE(dodaj_wcs_nmt(f, srv.url("/blad"), &blad));
  EXPECT_TRUE(blad.startsWith("Usługa nie działa - serwer dostarczający podkład zgłasza błąd.")) << blad.toStdString();
  EXPECT_EQ(f.mapa().scena().get(nazwa_wcs_nmt), nullptr);

  // The local server offers no working WCS, so a layer with the expected name is put on the map by
  // hand.
  auto l = kit::gis::wcs_layer(QString::fromStdString(srv.url("/blad")));
  l->name = nazwa_wcs_nmt;
  f.mapa().dodaj_warstwe_grupy(std::move(l), grupa_net, z_podkladu);
  EXPECT_FALSE(dodaj_wcs_nmt(f, srv.url("/blad"), &blad));
  // The address would fail here too, yet the message is about the name: the name is checked before
  // the server is asked.
  EXPECT_EQ(blad, "Warstwa o nazwie \"WCS\" jest już na mapie!");
}

// Layers straight from files: read as they are, a bad file told and passed over, nothing kept in
// the project.
TEST_F(Podklady, layers_from_files_are_shown_as_read_and_not_kept) {
  const std::string punkt = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"nr":"1"},)"
                            R"("geometry":{"type":"Point","coordinates":[600100.0,400100.0]}}]})";
  test::write_file(m_dir / "osnowa.geojson", punkt);
  test::write_file(m_dir / "granice.geojson", punkt);
  // JSON cut off in the middle of a string, so it cannot be parsed.
  test::write_file(m_dir / "zepsuty.geojson", "{\"type\": \"Feature");
  // The broken file stands between two good ones: the third is added only if the loop goes on
  // after a failure.
  const QStringList pliki{QString::fromStdString((m_dir / "osnowa.geojson").string()),
                          QString::fromStdString((m_dir / "zepsuty.geojson").string()),
                          QString::fromStdString((m_dir / "granice.geojson").string())};
  auto zapamietaj = [this](const QString& t) { komunikaty.push_back(t); };
  // Returns the number of layers added, 2 of the 3 files; the failure is told through the
  // callback.
  EXPECT_EQ(dodaj_warstwy_z_plikow(f, pliki, zapamietaj), 2);
  ASSERT_EQ(komunikaty.size(), 1u);
  EXPECT_TRUE(komunikaty[0].startsWith("Nie mogę otworzyć pliku! ")) << komunikaty[0].toStdString();
  for (const char* n : {"osnowa.geojson", "granice.geojson"}) {
    auto* l = dynamic_cast<kit::gis::vector_layer*>(f.mapa().scena().get(QString(n)));
    ASSERT_NE(l, nullptr) << n;
    EXPECT_EQ(l->count(), 1u) << n;
    EXPECT_EQ(f.mapa().grupa_warstwy(n), grupa_inne);
  }
  // Added again: said, not doubled.
  komunikaty.clear();
  // A file already on the map counts as not added, so the result is 0.
  EXPECT_EQ(dodaj_warstwy_z_plikow(f, {pliki[0]}, zapamietaj), 0);
  EXPECT_EQ(komunikaty, std::vector<QString>{"Warstwa o nazwie \"osnowa.geojson\" jest już na mapie!"});
  // The next load of the map has none of them.
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_EQ(f.mapa().scena().get(u"osnowa.geojson"), nullptr);
  EXPECT_EQ(f.mapa().scena().get(u"granice.geojson"), nullptr);
}

// "Wczytaj mapę nr ...": an atlas sheet's objects with its cross grid drawn as on the sheet, and
// back to the main map with 0.
TEST_F(Podklady, a_map_by_its_number_loads_the_sheet_and_0_the_main_map) {
  const int64_t krzyz = punkt("siatka_krzyzy_ATLAS", 400100, 600100);
  // Dira holds the number of the map an object belongs to; 3 puts the cross on the sheet that is
  // loaded below.
  ASSERT_TRUE(m_db->update_field("Obj", krzyz, "Dira", int64_t{3}));
  ASSERT_TRUE(m_db->update_field("Obj", krzyz, "Visible", true));
  ASSERT_TRUE(wczytaj_mape_nr(f, 3));
  EXPECT_EQ(f.mapa().dodi_map, 3);
  auto* l = dynamic_cast<kit::gis::vector_layer*>(f.mapa().scena().get(u"siatka_krzyzy_ATLAS"));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count(), 1u);
  const auto& s = l->params().current();
  EXPECT_EQ(s.marker.style.stock(), "DIAGCROSS");
  EXPECT_EQ(s.labels.field, "etykieta");
  // The labels take their colour from each object's own field, not from one setting for the layer.
  EXPECT_EQ(s.labels.font_color.text(), "FIELD:kolor");
  ASSERT_TRUE(wczytaj_mape_nr(f, 0));
  EXPECT_EQ(f.mapa().dodi_map, 0);
  // Loading the main map has to drop the sheet's layer, not add to it.
  EXPECT_EQ(f.mapa().scena().get(u"siatka_krzyzy_ATLAS"), nullptr);
}

// The sheet chooser's folder: the count and the clearing touch only *.tif and *.asc files; a
// sheet is added once to the map and to the project's rasters.
TEST_F(Podklady, downloaded_sheets_in_their_folder_and_on_the_map) {
  const auto folder = m_dir / "ortofoto";
  std::filesystem::create_directories(folder);
  // Two of the four count, a.tif and b.asc. The name d.tif.aux.xml has ".tif" in it but ends in
  // .xml, so a search for the letters alone would count and delete it.
  for (const char* n : {"a.tif", "b.asc", "c.txt", "d.tif.aux.xml"}) test::write_file(folder / n, "x");
  sekcja s;
  s.opis = "2023 (2023-05-04); kolor: RGB";
  Tortofoto_dlg d({s}, QString::fromStdString(folder.string()));
  EXPECT_EQ(d.lb_1->count(), 1);
  EXPECT_EQ(d.lb_3->text(), "Liczba plików w katalogu: 2");
  d.btn_cls_allClick();
  // The label is renewed by the clearing itself, without opening the dialog again.
  EXPECT_EQ(d.lb_3->text(), "Liczba plików w katalogu: 0");
  EXPECT_TRUE(std::filesystem::exists(folder / "c.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "d.tif.aux.xml"));

  test::write_file(m_dir / "k.png", png(qRgb(30, 90, 200), 16));
  QProcess p;
  // Makes a real GeoTIFF with a position: 16 pixels over 2 km, 125 m a pixel.
  p.start("gdal_translate", {"-q", "-of", "GTiff", "-a_srs", "EPSG:2180", "-a_ullr", "600000", "402000", "602000",
                             "400000", QString::fromStdString((m_dir / "k.png").string()),
                             QString::fromStdString((folder / "2023_arkusz.tif").string())});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0);
  QString blad;
  ASSERT_TRUE(dodaj_sekcje(f, folder / "2023_arkusz.tif", rodzaj_sekcji::ortofoto, &blad)) << blad.toStdString();
  EXPECT_EQ(f.mapa().grupa_warstwy("2023_arkusz.tif"), grupa_rastry);
  EXPECT_FALSE(dodaj_sekcje(f, folder / "2023_arkusz.tif", rodzaj_sekcji::ortofoto, &blad));
  EXPECT_TRUE(blad.endsWith("jest już na mapie!")) << blad.toStdString();
  // The option keeps full paths, each closed by "|". One entry shows that the refused second call
  // did not write the path again.
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rastry", ""), (folder / "2023_arkusz.tif").string() + "|");
  // The next load brings it back from the project's rasters.
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_NE(f.mapa().scena().get(u"2023_arkusz.tif"), nullptr);
}

// "Sprawdz czy mapa jest locked" is seen by the service accounts only and says whether a lock
// of the map's repainting is still held: after two locks and one unlock it is.
TEST_F(Podklady, the_lock_check_is_for_the_service_accounts_and_counts_the_locks) {
  auto* a = f.findChild<QAction*>("mnu_spr_locked");
  ASSERT_NE(a, nullptr);
  // The action's parent is the menu it sits in, whose signal is needed below.
  auto* menu = qobject_cast<QMenu*>(a->parent());
  ASSERT_NE(menu, nullptr);
  for (const bool serwis : {false, true}) {
    f.ustaw_prawa({.serwis = serwis});
    // Visibility is set as the menu opens, so the signal is sent by hand after each change of
    // rights.
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(a->isVisible(), serwis);
  }
  const auto odpowiedz = [a] {
    QString t;
    // The timer is set before trigger, which blocks while the box is open: it fires inside the
    // box's own event loop, takes the text and closes the box. For that reason t is still alive
    // when it is written; without a box it stays empty.
    QTimer::singleShot(0, [&t] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        t = m->text();
        m->accept();
      }
    });
    a->trigger();
    return t;
  };
  EXPECT_EQ(odpowiedz(), "Dira NIE jest locked");
  f.widgety().GIS->lock();
  f.widgety().GIS->lock();
  // Two locks less one unlock leaves one, so the map still counts as locked; a plain on/off flag
  // would already say it is free.
  f.widgety().GIS->unlock();
  EXPECT_EQ(odpowiedz(), "Dira jest locked");
  // The second unlock matches the second lock and brings the count back to zero.
  f.widgety().GIS->unlock();
  EXPECT_EQ(odpowiedz(), "Dira NIE jest locked");
}

}  // namespace
