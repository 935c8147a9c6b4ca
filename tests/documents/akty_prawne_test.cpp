// The legal-acts base as the window reads it: the journal references as the list shows them,
// the reference a letter quotes, the links the browser may open, the favourites kept in the
// per-user geo_doc.ini (read back by Python's configparser), and the window over a stand-in of
// the base on 127.0.0.1 (HTTPS) that answers, refuses or sends nonsense.
#include "documents/akty_prawne.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTableView>

#include <string>
#include <vector>

#include "common/ui/panel_rejestru.h"
#include "documents/ui/geo_doc_dlg.h"
#include "kit/db/rest_https.h"
#include "kit/net/local_server.h"
#include "kit/ui/grid_view.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

TEST(AktyPrawne, TheJournalReferencesAndTheQuotedReference) {
  struct przypadek {
    const char *dz_o, *dz_j, *lista, *odnosnik;
  };
  // The quoted reference takes the consolidated text when there is one and the first publication
  // otherwise, while the list shows both. With neither, the list text is empty but the quote keeps
  // its separator: "Prawo; ".
  for (const auto& c : {
           przypadek{"Dz.U. 1989 nr 30 poz. 163", "Dz.U. 2024 poz. 1151",
                     "Ogłoszenie: \r\nDz.U. 1989 nr 30 poz. 163\r\nTekst jednolity: \r\nDz.U. 2024 poz. 1151",
                     "Prawo; Dz.U. 2024 poz. 1151"},
           {"Dz.U. 2021 poz. 1390", "", "Ogłoszenie: \r\nDz.U. 2021 poz. 1390", "Prawo; Dz.U. 2021 poz. 1390"},
           {"", "Dz.U. 2024 poz. 1151", "Tekst jednolity: \r\nDz.U. 2024 poz. 1151", "Prawo; Dz.U. 2024 poz. 1151"},
           {"", "", "", "Prawo; "},
       }) {
    SCOPED_TRACE(c.lista);
    EXPECT_EQ(dz_u(c.dz_o, c.dz_j), c.lista);
    EXPECT_EQ(odnosnik_aktu("Prawo", c.dz_o, c.dz_j), c.odnosnik);
  }
}

TEST(AktyPrawne, OnlyWebAddressesGoToTheBrowser) {
  struct przypadek {
    const char* link;
    bool otwarty;
  };
  for (const auto& c : {przypadek{"https://isap.sejm.gov.pl/isap.nsf/download.xsp/WDU19890300163/U/D19890163Lj.pdf", true},
                        {"http://www.gugik.gov.pl/", true},
                        {"HTTPS://example.pl/a.pdf", true},
                        {" https://example.pl/a.pdf ", true},
                        {"file:///etc/passwd", false},
                        {"/home/jan/akt.pdf", false},
                        {"javascript:alert(1)", false},
                        {"smb://serwer/udzial/akt.pdf", false},
                        {"https://", false},
                        {"https:///etc/passwd", false},
                        {"https://example.pl/\nfile:///etc", false},
                        {"", false}}) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(link_do_przegladarki(c.link).has_value(), c.otwarty);
  }
  // The first argument that is not empty wins: consolidated text, then published text, then the
  // act's page.
  EXPECT_EQ(najlepszy_link("", "https://a/o.pdf", "https://a/"), "https://a/o.pdf");
  EXPECT_EQ(najlepszy_link("https://a/j.pdf", "https://a/o.pdf", ""), "https://a/j.pdf");
}

/// A stand-in of the base: the sign-in, then "akty" as the test says.
struct baza_aktow {
  test::local_server s{(certs / "test_cert.pem").string(), (certs / "test_key.pem").string()};
  // The handler reads the status and the body at each request, so a test may change them after
  // construction, provided it does so before the window asks.
  int status = 200;
  std::string tresc =
      R"([{"id":40,"nazwa":"Rozporządzenie w sprawie ewidencji gruntów i budynków","kat":"rozporządzenie","dz_o":"Dz.U. 2021 poz. 1390","dz_j":"","link_o":"https://isap.sejm.gov.pl/o.pdf","link_j":"","link_g":"file:///etc/passwd","opis":""},)"
      R"({"id":12,"nazwa":"Prawo geodezyjne i kartograficzne","kat":"ustawa","dz_o":"Dz.U. 1989 nr 30 poz. 163","dz_j":"Dz.U. 2024 poz. 1151","link_o":"","link_j":"","link_g":"https://isap.sejm.gov.pl/g","opis":"Podstawowa ustawa."},)"
      R"({"id":7,"nazwa":"Stara ustawa","kat":"ustawa","dz_o":"","dz_j":"","link_o":"","link_j":"","link_g":"","opis":""}])";
  baza_aktow() {
    // The handler holds this object's address, so the object must stay in place while the server
    // runs.
    s.server().Get(R"(/geo_doc/akty)", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(tresc, "application/json");
    });
    // Started after the route is set; the port given to the client is read from the running
    // server.
    s.start();
  }
  std::unique_ptr<kit::db::rest_client> klient() {
    kit::db::https_options o{.host = "127.0.0.1", .root = "geo_doc", .port = s.port()};
    // The server's own certificate doubles as the client's authority file, so the certificate
    // check can succeed without touching the system's store.
    o.ca_file = (certs / "test_cert.pem").string();
    return kit::db::make_https(o);
  }
};

TEST(AktyPrawne, TheWindowListsTheActsTicksFavouritesAndKeepsThemPerUser) {
  baza_aktow b;
  test::temp_dir dir;
  // Favourites kept before: 12, and 99, an act the base no longer has.
  test::write_file(dir / "geo_doc.ini", "[Opc]\nok=12,99,\n");
  // The callbacks hold these by reference, so they are declared ahead of both windows and outlive
  // them.
  std::vector<std::string> otwarte, ostrzezenia, toasty, schowek;
  Tgeo_doc_dlg::uslugi u;
  u.polacz = [&b](std::string&) { return b.klient(); };
  u.ostrzezenie = [&](const QString& t) { ostrzezenia.push_back(t.toStdString()); };
  u.toast = [&](const QString& t) { toasty.push_back(t.toStdString()); };
  u.schowek = [&](const QString& t) { schowek.push_back(t.toStdString()); };
  u.otworz_strone = [&](const QString& t) { otwarte.push_back(t.toStdString()); };
  {
    // The inner block destroys this window before the file is examined, so even a write left to
    // the destructor is counted.
    Tgeo_doc_dlg d(u, dir.path());
    auto& t = d.lista->tabela();
    ASSERT_EQ(t.record_count(), 3);
    ASSERT_TRUE(t.locate("id", {kit::value(int64_t{12})}));
    EXPECT_EQ(t.as_text("dz_u"), "Ogłoszenie: \r\nDz.U. 1989 nr 30 poz. 163\r\nTekst jednolity: \r\nDz.U. 2024 poz. 1151");
    EXPECT_EQ(t.as_text("ok"), "true");
    ASSERT_TRUE(t.locate("id", {kit::value(int64_t{40})}));
    EXPECT_EQ(t.as_text("ok"), "false");

    // Act 40: only its published text's PDF, opened by "Otwórz"; its page is a "file:" link
    // that opens nothing.
    ASSERT_TRUE(d.lista->siatka()->locate_key(40));
    d.otworz();
    d.otworz_link("link_g");
    // One entry after two calls: the first fell back to the published text because link_j is
    // empty, the second added nothing.
    EXPECT_EQ(otwarte, std::vector<std::string>{"https://isap.sejm.gov.pl/o.pdf"});
    d.kopiuj();
    EXPECT_EQ(schowek, std::vector<std::string>{"Rozporządzenie w sprawie ewidencji gruntów i budynków; Dz.U. 2021 poz. 1390"});

    // Act 40 ticked, 12 unticked by a click in "Ulubione"; "Wstaw do szablonu" gives the reference.
    auto* widok = d.lista->siatka()->view();
    // The column is found by its heading, so reordering the columns doesn't break the test; -1
    // means the heading is missing and stops the test below.
    const auto kolumna_ok = [&] {
      for (int c = 0; c < widok->model()->columnCount(); ++c)
        if (widok->model()->headerData(c, Qt::Horizontal).toString() == "Ulubione") return c;
      return -1;
    }();
    ASSERT_GE(kolumna_ok, 0);
    for (const int64_t id : {int64_t{40}, int64_t{12}}) {
      ASSERT_TRUE(d.lista->siatka()->locate_key(id));
      // The signal is emitted by hand in place of a mouse click. The row comes from the current
      // index, so the act must be located first. Each click flips the tick: 40 goes from false to
      // true, 12 from true to false.
      Q_EMIT widok->clicked(widok->model()->index(widok->currentIndex().row(), kolumna_ok));
    }
    ASSERT_TRUE(t.locate("id", {kit::value(int64_t{40})}));
    EXPECT_EQ(t.as_text("ok"), "true");
    // Inserting follows the current row and not the ticks: 12 has just been unticked, yet its
    // reference is the one returned.
    ASSERT_TRUE(d.lista->siatka()->locate_key(12));
    d.wstaw();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.Txt, "Prawo geodezyjne i kartograficzne; Dz.U. 2024 poz. 1151");
  }
  EXPECT_TRUE(ostrzezenia.empty());
  // What Python's configparser reads of the file: the favourite 40 alone, 99 dropped.
  const auto ok = test::command_output("python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                                       "c.read(sys.argv[1], encoding='utf-8'); print(c['Opc']['ok'])\" " +
                                       test::quoted(dir / "geo_doc.ini"));
  // Each id is followed by a comma, the last one too; the line break comes from Python's print.
  EXPECT_EQ(ok, "40,\n");
  // And the window reads them back.
  Tgeo_doc_dlg d2(u, dir.path());
  ASSERT_TRUE(d2.lista->tabela().locate("id", {kit::value(int64_t{40})}));
  EXPECT_EQ(d2.lista->tabela().as_text("ok"), "true");
}

TEST(AktyPrawne, ABaseThatRefusesOrSendsNonsenseLeavesTheListAndTheFavourites) {
  // Three different failures: an error status with well-formed JSON, a success status with JSON
  // cut short, and valid JSON that is an object where a list is expected.
  for (const auto& [status, tresc] : {std::pair{500, std::string(R"({"errorCode":500})")}, {200, std::string("[{")},
                                      {200, std::string(R"({"id":1})")}}) {
    SCOPED_TRACE(tresc);
    baza_aktow b;
    b.status = status;
    b.tresc = tresc;
    test::temp_dir dir;
    test::write_file(dir / "geo_doc.ini", "[Opc]\nok=12,\n");
    std::vector<std::string> toasty;
    Tgeo_doc_dlg::uslugi u;
    u.polacz = [&b](std::string&) { return b.klient(); };
    u.toast = [&](const QString& t) { toasty.push_back(t.toStdString()); };
    {
      Tgeo_doc_dlg d(u, dir.path());
      // The list is loaded during construction, so the message is already there, and exactly once.
      EXPECT_EQ(toasty, std::vector<std::string>{"Wystąpił błąd połączenia z bazą danych!"});
      EXPECT_EQ(d.tekst_odnosnika(), "");
      d.wstaw();
      EXPECT_FALSE(d.ok) << "nothing to insert";
    }
    // No rows were loaded here, so favourites rebuilt from the list would come out empty and lose
    // 12.
    EXPECT_EQ(test::read_file(dir / "geo_doc.ini"), "[Opc]\nok=12,\n") << "the favourites stay";
  }
  // No server set: the warning, an empty list.
  test::temp_dir dir;
  std::vector<std::string> ostrzezenia;
  Tgeo_doc_dlg::uslugi u;
  // The directory holds neither settings file. The error text goes out through the parameter, and
  // a null client tells the window there is no connection.
  u.polacz = [&dir](std::string& blad) -> std::unique_ptr<kit::db::rest_client> {
    auto k = polacz_z_baza_aktow(czytaj_ustawienia_aktow(dir / "opcje.ini", dir / "sejf.key"));
    if (!k) blad = k.error();
    return k ? std::move(*k) : nullptr;
  };
  u.ostrzezenie = [&](const QString& t) { ostrzezenia.push_back(t.toStdString()); };
  Tgeo_doc_dlg d(u, dir.path());
  EXPECT_EQ(ostrzezenia, std::vector<std::string>{"Nie mogę połączyć się z serwerem!"});
  // A table never opened and an open one without rows both pass; the count is asked only of an
  // open table.
  EXPECT_FALSE(d.lista->tabela().active() && d.lista->tabela().record_count() > 0);
}

}  // namespace
}  // namespace dira
