// The spatial plan in the main window: its drawings (GeoTIFFs from 127.0.0.1) shown as raster
// layers at the bottom of the map with the corners gdalinfo gives, once however many imports;
// a drawing not downloaded said once; the menu "PZP"; the legend, documents and settings
// dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <atomic>

#include "app/opcje_wpisy.h"
#include "app/rysunki_planu.h"
#include "app/ui/mpzp_ui.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "kit/gis/layer.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "kit/net/local_server.h"
#include "map/mapa_projektu.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// Runs an external GDAL tool with a two-minute limit and returns its output. A non-zero exit code
// is recorded with EXPECT, so the test is marked failed but goes on with whatever output there
// was.
std::string uruchom(const std::string& program, const std::vector<std::string>& argumenty) {
  const auto r = kit::io::run(program, argumenty, std::chrono::minutes(2), true);
  EXPECT_EQ(r.exit_code, 0) << program << ": " << r.out;
  return r.out;
}

// Gives each test its own folder, which serves as user and documents directory, two neighbouring
// plan sheets, a local server that hands them out and an empty project plan.kk5.
class PlanWOknie : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder paths are globals shared by the whole test program, so they are kept here and put
    // back in TearDown by the same index order.
    stare = {dir_user, dir_prog, dir_common, dir_docs};
    dir_user = dir.path().string() + "/";
    dir_prog = std::string(DIRA_SOURCE_DIR) + "/data/";
    dir_common = dir_prog;
    dir_docs = (dir / "dok").string() + "/";
    // Two sheets of a plan, EPSG 2177, made by gdal_translate from ASCII grids.
    for (const char* n : {"1", "2"}) {
      // A sheet is 4 columns of 10 wide, so sheet 1 runs from 6500000 to 6500040 and sheet 2
      // starts exactly where it ends; both reach from 5500000 to 5500030 in height.
      const std::string x = n[0] == '1' ? "6500000" : "6500040";
      test::write_file(dir / (std::string("a") + n + ".asc"),
                       "ncols 4\nnrows 3\nxllcorner " + x + "\nyllcorner 5500000\ncellsize 10\n1 2 3 4\n5 6 7 8\n9 10 11 12\n");
      // An ASCII grid carries no coordinate system of its own, so -a_srs assigns it while the
      // GeoTIFF is written.
      uruchom("gdal_translate", {"-q", "-of", "GTiff", "-a_srs", "EPSG:2177", (dir / (std::string("a") + n + ".asc")).string(),
                                 (dir / (std::string("a") + n + ".tif")).string()});
    }
    // The pattern takes names ending in .tif only, and the captured name picks the file from the
    // test's folder: /rys/a1.tif answers with a1.tif.
    srv.server().Get(R"(/rys/(\w+)\.tif)", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the name is looked at, so a request that ends in 404 counts too.
      ++zapytan;
      const std::string n = req.matches[1];
      if (n == "brak") {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
      }
      res.set_content(test::read_file(dir / (n + ".tif")), "image/tiff");
    });
    srv.start();
    { ASSERT_TRUE(kit::db::store::open(dir / "plan.kk5", model_projektu()).has_value()); }
  }
  // Clearing the session's options keeps the raster list and the plan flag set by one test from
  // reaching the next.
  void TearDown() override {
    opcje_sesji().wyczysc();
    dir_user = stare[0];
    dir_prog = stare[1];
    dir_common = stare[2];
    dir_docs = stare[3];
  }
  konfiguracja_okna konf() const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    return k;
  }
  // Adds an object with just a type and its JSON attributes, and returns the new record's id,
  // which the tests use to mark a range of objects.
  int64_t dodaj(kit::db::store& db, const std::string& typ, const std::string& attr) {
    auto o = db.new_record("Obj");
    o["Typ"] = typ;
    o["Attr"] = attr;
    return db.add("Obj", o);
  }
  std::string link(const char* n) { return srv.url(std::string("/rys/") + n + ".tif"); }

  // Declared before the server, so it is destroyed after it: the request handler reads its files
  // from this folder.
  test::temp_dir dir;
  test::local_server srv;
  // Atomic because the handler raises it on a server thread while the test reads it on its own.
  std::atomic<int> zapytan{0};
  std::array<std::string, 4> stare;
};

// Imports the same four drawing objects twice into an open window and compares the layers, the
// stored options and the number of requests after each run.
TEST_F(PlanWOknie, drawings_become_raster_layers_once) {
  Tmainfrm okno(konf());
  ASSERT_TRUE(okno.db_open(dir / "plan.kk5", false));
  auto* db = okno.proj().Database();
  auto* menu = okno.menuBar()->findChild<QMenu*>("mnu_mpzp");
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->menuAction()->isVisible());  // no plan yet
  const int64_t a = dodaj(*db, "RysunekAktuPlanowaniaPrzestrzennego", R"({"lacze":")" + link("a1") + R"("})");
  dodaj(*db, "RysunekAktuPlanowaniaPrzestrzennego", R"({"lacze":")" + link("a2") + R"("})");
  dodaj(*db, "RysunekAktuPlanowaniaPrzestrzennego", R"({"lacze":")" + link("brak") + R"("})");
  const int64_t b = dodaj(*db, "RysunekAktuPlanowaniaPrzestrzennego", "{}");  // no link: not counted
  std::vector<QString> informacje;
  const auto powiedz = [&informacje](const QString& t) { informacje.push_back(t); };
  // Only the first and last id are passed, yet a2 and the missing drawing between them are handled
  // as well. Of four objects three have a link, hence three requests, and two of those bring a
  // file, hence the result 2.
  EXPECT_EQ(pobierz_mpzp(okno, false, a, b, powiedz), 2);
  EXPECT_EQ(zapytan, 3);
  ASSERT_EQ(informacje.size(), 1u);  // the 404, once
  EXPECT_TRUE(informacje[0].startsWith("Nie udało się nawiązać połączenia z serwerem udostępniającym rysunek planu"));
  EXPECT_EQ(opcje_sesji().czytaj(opc::mpzp), 1);
  EXPECT_TRUE(menu->menuAction()->isVisible());

  auto* f = dynamic_cast<Tgis_frame*>(okno.fgis());
  ASSERT_NE(f, nullptr);
  const fs::path folder = dir / "dok" / "mpzp";
  for (const char* n : {"a1", "a2"}) {
    SCOPED_TRACE(n);
    // A layer is found by its file name with the extension, such as a1.tif.
    auto* l = f->mapa().scena().get(QString::fromLatin1(n) + ".tif");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->z_order, 99998);
    EXPECT_EQ(f->mapa().grupa_warstwy(QString::fromLatin1(n) + ".tif"), grupa_rastry);
    // The corners gdalinfo reads from the downloaded file.
    auto j = kit::json::doc::parse(uruchom("gdalinfo", {"-json", (folder / (std::string(n) + ".tif")).string()}));
    ASSERT_TRUE(j);
    // The lower left corner holds both minima and the upper right both maxima; for a1 they are
    // 6500000, 5500000 and 6500040, 5500030. A coordinate missing from the output becomes 0 and
    // fails the comparison.
    const auto lewy = j->root().find("cornerCoordinates")->find("lowerLeft");
    const auto prawy = j->root().find("cornerCoordinates")->find("upperRight");
    const kit::gis::extent e = l->bounds();
    EXPECT_NEAR(e.xmin, lewy->at(0).as_double().value_or(0), 1e-6);
    EXPECT_NEAR(e.ymin, lewy->at(1).as_double().value_or(0), 1e-6);
    EXPECT_NEAR(e.xmax, prawy->at(0).as_double().value_or(0), 1e-6);
    EXPECT_NEAR(e.ymax, prawy->at(1).as_double().value_or(0), 1e-6);
  }
  // The failed download leaves no file behind, not even one holding the text of the 404 answer.
  EXPECT_FALSE(fs::exists(folder / "brak.tif"));
  // The option lists full paths in import order, each closed by a bar, the last one too.
  const std::string rastry = (folder / "a1.tif").string() + "|" + (folder / "a2.tif").string() + "|";
  EXPECT_EQ(opcje_sesji().czytaj(opc::rastry), rastry);

  // The same plan again: nothing fetched but the drawing that failed, no layer twice.
  informacje.clear();
  // The result counts newly added drawings, so a repeated import gives 0. The request count goes
  // from 3 to 4 because only the missing drawing is asked for again.
  EXPECT_EQ(pobierz_mpzp(okno, false, a, b, powiedz), 0);
  EXPECT_EQ(zapytan, 4);
  EXPECT_EQ(opcje_sesji().czytaj(opc::rastry), rastry);
  int warstw = 0;
  // Layers are counted by going through the whole scene, since a lookup by name would not reveal a
  // second layer of the same name.
  for (auto* l : f->mapa().scena().layers()) warstw += l->name.endsWith(".tif");
  EXPECT_EQ(warstw, 2);
  // A project opened with a plan shows the menu.
  ASSERT_TRUE(okno.db_open(dir / "plan.kk5", false));
  EXPECT_TRUE(menu->menuAction()->isVisible());
}

// Works on the dialogs directly, without the main window; their messages, questions and link
// opening are replaced by lambdas, so nothing waits for a user.
TEST_F(PlanWOknie, legend_documents_and_settings_dialogs) {
  auto db = kit::db::store::open(dir / "plan.kk5", model_projektu());
  ASSERT_TRUE(db);
  // Two drawings with one legend file: one row; its ".PNG" is a picture, downloaded.
  dodaj(**db, "RysunekAktuPlanowaniaPrzestrzennego", R"({"legenda":")" + srv.url("/rys/leg.PNG") + R"("})");
  dodaj(**db, "RysunekAktuPlanowaniaPrzestrzennego", R"({"legenda":")" + srv.url("/rys/leg.PNG") + R"("})");
  {
    // The dialog gets the documents folder and makes its own subfolder mpzp_leg in it.
    Tmpzp_legenda_dlg d(**db, dir / "dok");
    EXPECT_EQ(d.windowTitle(), "PZP legenda");
    ASSERT_EQ(d.tt.record_count(), 1);
    EXPECT_EQ(d.tt.as_text("naz"), "leg.PNG");
    std::vector<std::string> toasty;
    d.powiadom = [&toasty](const std::string& t) { toasty.push_back(t); };
    // The server's only route takes .tif names, so the request for leg.PNG finds nothing.
    d.BitBtn1Click();  // the server has no such picture: told, no file
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(toasty, std::vector<std::string>{"Nie udało się nawiązać połączenia z serwerem udostępniającym rysunek legendy!"});
    // The folder exists even though the download failed.
    EXPECT_TRUE(fs::is_directory(dir / "dok" / "mpzp_leg"));
  }
  // Documents: "lacze", "lacze_1", "lacze_3" give two links, the gap ends the list.
  dodaj(**db, "DokumentFormalny",
        R"({"tytul":"Uchwała nr XII/1/2024","dataWejsciaWZycie":"2024-05-01","organUstanawiajacy":"Rada Gminy",)"
        R"("lacze":"https://bip.gmina.pl/u1.pdf","lacze_1":"https://bip.gmina.pl/z1.pdf","lacze_3":"https://bip.gmina.pl/z3.pdf"})");
  {
    Tmpzp_dok_dlg d(**db);
    EXPECT_EQ(d.windowTitle(), "PZP dokumenty");
    ASSERT_EQ(d.tt.record_count(), 1);
    EXPECT_EQ(d.view->model()->headerData(1, Qt::Horizontal).toString(), "Data wejścia w życie");
    std::vector<std::string> otwarte;
    d.otworz = [&otwarte](const std::string& l) { otwarte.push_back(l); };
    d.BitBtn1Click();
    // The main link comes first and the numbered ones follow; lacze_2 is absent, so lacze_3 is not
    // opened.
    EXPECT_EQ(otwarte, (std::vector<std::string>{"https://bip.gmina.pl/u1.pdf", "https://bip.gmina.pl/z1.pdf"}));
    EXPECT_TRUE(d.ok);
  }
  // Settings: the count of sheets, the clearing of what was downloaded, a folder that does not
  // exist not kept.
  const fs::path folder = dir / "dok" / "mpzp";
  pobrane_rysunki p(folder);
  // One file comes through the downloader and the next is written by hand into the same folder, so
  // the clearing below has one of each kind to tell apart.
  ASSERT_TRUE(p.pobierz(link("a1")));
  test::write_file(folder / "wlasny.tif", "x");
  {
    Tmpzp_rastry_dlg d("", dir / "dok");
    EXPECT_EQ(d.windowTitle(), "Ustawienia pobierania planów MPZP");
    EXPECT_EQ(d.lb_3->text(), "Liczba plików w katalogu: 2");
    QString pytanie;
    d.pytanie = [&pytanie](const QString& t) {
      pytanie = t;
      // Answers yes, so the clearing goes ahead.
      return true;
    };
    d.btn_cls_allClick();
    EXPECT_EQ(pytanie, "Usunąć wszystkie pobrane pliki tif z katalogu?");
    // Both files counted before, but only the downloaded a1.tif is removed; the user's own
    // wlasny.tif stays.
    EXPECT_EQ(d.lb_3->text(), "Liczba plików w katalogu: 1");
    EXPECT_TRUE(fs::exists(folder / "wlasny.tif"));
    d.dir->setText(QString::fromStdString((dir / "nie_ma").string()));
    d.BitBtn1Click();
    // A folder that does not exist still lets the dialog close as accepted; only the chosen path
    // stays empty.
    EXPECT_TRUE(d.ok);
    EXPECT_TRUE(d.wybrany.empty());
  }
  {
    Tmpzp_rastry_dlg d("", dir / "dok");
    d.dir->setText(QString::fromStdString(dir.path().string()));
    d.BitBtn1Click();
    // An existing folder is kept with a slash added at its end, the form the global folder paths
    // have as well.
    EXPECT_EQ(d.wybrany, dir.path().string() + "/");
  }
}

}  // namespace
}  // namespace dira
