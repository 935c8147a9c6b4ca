// The update as the window runs it: "Aktualizacja programu" says what the Part's text says, a
// confirmed update downloads the signed package from an HTTPS server on 127.0.0.1 in "Pobieranie
// aktualizacji" and hands it to the package manager (a stand-in script that notes its
// arguments); a bad signature warns and installs nothing; a declined required update ends the
// program; "nie przypominaj o tej wersji" with "Aktualizuj" both stores the version and updates.

#include "app/ui/aktualizacja_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <future>

#include <gtest/gtest.h>

#include "kit/io/ini.h"
#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "support/klucz_podpisu.h"
#include "support/test_support.h"
#include "support/wstrzymana_odpowiedz.h"

namespace {

namespace fs = std::filesystem;
using dira::koniec_aktualizacji;

const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

class AktualizacjaOkna : public testing::Test {
 protected:
  void SetUp() override {
    kit::net::set_defaults({.ca_file = (certs / "test_cert.pem").string()});
    pakiet.assign(200000, 'p');
    serwer.server().Get("/setup.deb", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(pakiet, "application/octet-stream");
    });
    serwer.server().Get("/setup.deb.sig", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(podpis, "application/octet-stream");
    });
    serwer.server().Get("/wolny.deb", [this](const httplib::Request&, httplib::Response& r) {
      m_wstrzymana.czekaj();  // answers only when the test lets it
      r.set_content("x", "text/plain");
    });
    serwer.start();
    podpis = klucz.podpisz(pakiet);
    dira::test::write_file(dir / "instaluj.sh", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumenty\"\n");
    u.pokaz_oferte = [this](dira::Tupdate_dlg& d) {
      oferty.push_back(d.typ);
      teksty.push_back(d.lb_1->text().toStdString());
      if (zaznacz) d.cx_1->setChecked(true);
      if (potwierdz) d.BitBtn1->click();
      else d.BitBtn2->click();
      return 0;
    };
    u.pokaz_pobieranie = [](dira::Takt_download_dlg& d) { return d.exec(); };
    u.ostrzez = [this](const QString& t) { ostrzezenia.push_back(t.toStdString()); };
    u.informuj = [this](const QString& t) { informacje.push_back(t.toStdString()); };
    u.instaluj = [](const std::vector<std::string>& argv) {
      return kit::io::run(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), std::chrono::minutes(1));
    };
    u.klucz = klucz.publiczny;
    u.adres_pobierania = serwer.url("");
    u.instalator = {"/bin/sh", (dir / "instaluj.sh").string(), "install", "{plik}"};
  }
  void TearDown() override {
    zwolnij();
    kit::net::set_defaults({});
  }
  koniec_aktualizacji aktualizuj(int dostepna, bool wymagana) {
    return dira::aktualizacja(71, dostepna, wymagana, dir.path(), false, false, "https://dirak5.pl", u, nullptr);
  }

  dira::test::temp_dir dir;
  dira::test::klucz_podpisu klucz;
  dira::test::local_server serwer{(certs / "test_cert.pem").string(), (certs / "test_key.pem").string()};
  std::string pakiet, podpis;
  dira::uslugi_aktualizacji u;
  bool potwierdz = true, zaznacz = false;
  std::vector<int> oferty;
  std::vector<std::string> teksty, ostrzezenia, informacje;
  dira::test::wstrzymana_odpowiedz m_wstrzymana;
  void zwolnij() { m_wstrzymana.zwolnij(); }
};

TEST_F(AktualizacjaOkna, AConfirmedUpdateInstallsTheSignedPackageByThePackageManager) {
  zaznacz = true;
  EXPECT_EQ(aktualizuj(72, false), koniec_aktualizacji::zainstalowana);
  ASSERT_EQ(oferty, std::vector<int>{0});
  EXPECT_EQ(teksty[0],
            "Twoja wersja programu: 71\nWersja dostępna do pobrania: 72\nInformacje o aktualizacji możesz znaleźć na "
            "stronie https://dirak5.pl (kliknij \"Informacje o aktualizacji\" aby przejść do strony).\nW przypadku "
            "problemów z aktualizacją automatyczną, możesz zamknąć program i pobrać aktualizację samodzielnie ze "
            "strony https://dirak5.pl/pobierz");
  // The package manager got the package as one argument.
  EXPECT_EQ(dira::test::read_file(dir / "argumenty"), "install\n" + (dir / "setup_akt.deb").string() + "\n");
  EXPECT_EQ(ostrzezenia, std::vector<std::string>{});
  EXPECT_EQ(informacje.size(), 1u);
  // "nie przypominaj o tej wersji" was stored too; 72 asks no more.
  EXPECT_EQ(kit::io::ini_file::load(dir / "opcje.ini").read_int("Wersja", "last", 0), 72);
  EXPECT_EQ(aktualizuj(72, false), koniec_aktualizacji::nic);
  EXPECT_EQ(oferty.size(), 1u);
}

TEST_F(AktualizacjaOkna, ABadSignatureWarnsAndARequiredUpdateDeclinedEndsTheProgram) {
  podpis[5] = static_cast<char>(podpis[5] ^ 1);
  EXPECT_EQ(aktualizuj(72, true), koniec_aktualizacji::blad_wymagana);
  EXPECT_EQ(oferty, std::vector<int>{1});
  EXPECT_NE(teksty[0].find("Ta aktualizacja jest konieczna do dalszej poprawnej pracy programu."), std::string::npos);
  EXPECT_EQ(ostrzezenia, std::vector<std::string>{dira::msg_problem_aktualizacji("https://dirak5.pl")});
  EXPECT_FALSE(fs::exists(dir / "argumenty")) << "nothing unverified is installed";
  EXPECT_FALSE(fs::exists(dir / "setup_akt.deb"));

  potwierdz = false;
  EXPECT_EQ(aktualizuj(72, true), koniec_aktualizacji::odrzucona_wymagana);
  EXPECT_EQ(aktualizuj(72, false), koniec_aktualizacji::nic);  // an offer declined: the program goes on
  EXPECT_FALSE(fs::exists(dir / "argumenty"));
}

TEST_F(AktualizacjaOkna, TheDownloadWindowShowsProgressAndCancels) {
  dira::Takt_download_dlg d(serwer.url("/setup.deb"), dir / "setup_akt.deb", klucz.publiczny);
  EXPECT_EQ(d.windowTitle().toStdString(), "Pobieranie aktualizacji");
  d.exec();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.progress_bar->value(), 100);
  EXPECT_EQ(dira::test::read_file(dir / "setup_akt.deb"), pakiet);

  // "Anuluj" over a server that does not answer: the window closes when the exchange has stopped.
  dira::Takt_download_dlg w(serwer.url("/wolny.deb"), dir / "drugi.deb", klucz.publiczny);
  QTimer::singleShot(0, &w, [&w] { w.btn_anuluj->click(); });
  w.exec();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.wynik.stan, dira::stan_pobrania::przerwany);
  EXPECT_FALSE(fs::exists(dir / "drugi.deb"));
  zwolnij();
}

}  // namespace
