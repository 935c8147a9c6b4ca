// "Pobierz geometrię działki" from the parcel list over a small project without a system and a
// service on 127.0.0.1: the marked parcels' identifiers and one picked from the TERYT base on
// the first page, the parcels found stored and made the list's current one, the
// line that found nothing told.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <mutex>

#include "common/ui/rejestr_ramek.h"
#include "kit/net/local_server.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/uldk_id_dlg.h"
#include "tests/model/registers/projekt_testowy.h"

namespace {

using namespace dira;

TEST(UldkDlg, TheMarkedAndAPickedParcelAreFetchedAndTheMissingOneTold) {
  test::projekt_testowy p;
  // The session's options are shared by the whole process, so they are loaded here and cleared at
  // the end.
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  test::local_server srv;
  std::mutex lock;
  std::vector<std::string> ids;
  srv.server().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    // The handler runs on a thread of the server, not on the test's, hence the lock around the
    // list.
    std::lock_guard l(lock);
    ids.push_back(req.get_param_value("id"));
    // A first line of 0 means found, with the geometry on the next line; -1 means nothing found.
    // Only parcel 99 exists for this service.
    res.set_content(req.get_param_value("id") == "280608_5.0017.99"
                        ? std::string("0\nSRID=2180;POLYGON((637000 486000,637010 486000,637010 486010,637000 486000))")
                        : std::string("-1 brak wyników"),
                    "text/plain");
  });
  srv.start();

  QWidget miejsce;
  // Placed frames become children of miejsce, which is declared before ramki and so is destroyed
  // after it.
  rejestr_ramek ramki{uslugi_okna{.umiesc = [&](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  auto r = dodaj_ramki_rejestrow(ramki, {p.folder(), nullptr, {}, {}, [] { return true; }, {}});
  ramki.init("fdzialki", p.db());
  std::vector<std::string> informacje;
  r.kontekst->informacja = [&](const QString& t) { informacje.push_back(t.toStdString()); };
  std::vector<std::string> pierwsza_strona;
  // Stands in for running the dialog modally: the steps a user would take are made here, while
  // trigger() below is still running.
  r.kontekst->wykonaj = [&](QDialog& d) {
    auto& u = dynamic_cast<Tuldk_id_dlg&>(d);
    u.adres = srv.url("/");
    // Replaces the TERYT picker with a fixed answer, which btn_1Click adds as a line of its own
    // after the marked parcel.
    u.wybierz_z_teryt = [](QWidget*, const std::filesystem::path&) { return std::string("280608_5.0017.99"); };
    u.btn_1Click();
    // The page is read before pobieraj, to see the identifiers as they stood when the download
    // began.
    for (const auto& l : u.mem->toPlainText().split('\n')) pierwsza_strona.push_back(l.toStdString());
    u.pobieraj();
  };
  auto* lista = r.dzialki->siatka();
  // The marked parcel is in the project already, but the service does not know its number 12, so
  // it becomes the line that fails.
  const int64_t d12 = p.id(std::string("PL.D.") + test::projekt_testowy::prec + ".12");
  ASSERT_GT(d12, 0);
  lista->set_marked(d12, true);
  r.dzialki->findChild<QAction*>("mnu_uldk_zaz")->trigger();

  EXPECT_EQ(pierwsza_strona, (std::vector<std::string>{"280608_5.0017.12", "280608_5.0017.99"}));
  // One request for each line, in the order of the page.
  EXPECT_EQ(ids, (std::vector<std::string>{"280608_5.0017.12", "280608_5.0017.99"}));
  // Looks the parcel up by type and identifier in the database, so it proves the storing apart
  // from what the list shows.
  const auto nowa = p.db().retrieve("Obj", "(typ=?) and (jsonget(attr,'idDzialki')=?)",
                                    {kit::value(std::string("EGB_DzialkaEwidencyjna")), kit::value(std::string("280608_5.0017.99"))},
                                    "id");
  ASSERT_TRUE(nowa);
  EXPECT_EQ(lista->focused_key(), nowa->id) << "the parcel found is the list's current one";
  ASSERT_EQ(informacje.size(), 1u);
  // One message names the failed line with its reason; the parcel that was found is not mentioned.
  EXPECT_EQ(informacje[0], "Nie pobrano działek dla wierszy:\n280608_5.0017.12 - Usługa ULDK nie znalazła działki.");
  // The frames are closed while the project's database and the options are still there.
  ramki.zamykanie();
  opcje_sesji().wyczysc();
}

}  // namespace
