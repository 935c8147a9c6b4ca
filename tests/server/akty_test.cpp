// dirak5-server under the root "geo_doc" on 127.0.0.1 over HTTPS: the legal-acts base read by a
// signed-in account through its one named operation, nothing without a session.
#include <gtest/gtest.h>

#include <string>

#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "server/uslugi_aktow.h"
#include "serwer_procesu.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Fills a base of legal acts, starts the server on it from an ini file, and reads the list back
// through an HTTPS client. The data passes from the Dane table to the JSON answer of "akty", which
// is refused before sign-in and complete after it. The root and the certificate must be the same
// in the ini file and in the client's options.
const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

TEST(SerwerAktow, SignedInAccountsReadTheActsByName) {
  test::temp_dir dir;
  const std::string domyslne = kit::db::hash_password("poczatek1", 1000);
  {
    // The store lives only in this inner block, so it is closed before the server opens the same
    // file.
    auto s = kit::db::store::open(dir / "akty.db", model_serwera_aktow());
    ASSERT_TRUE(s);
    ASSERT_TRUE(przygotuj_konta_aktow(**s, {domyslne, {}, false, {}}));
    // The reading account's password set by the base's keeper.
    ASSERT_TRUE((*s)->execute("update AuthUser set PasswordHashHexa=? where LogonName='User'",
                              {kit::db::hash_password("Czytelnik-1", 1000)}));
    // Adds one act; an ASSERT inside the lambda ends only the lambda, not the test.
    auto akt = [&](const char* nazwa, const char* dz_o, const char* dz_j, const char* opc) {
      auto r = (*s)->new_record("Dane");
      r["Nazwa"] = std::string(nazwa);
      r["Dz_o"] = std::string(dz_o);
      r["Dz_j"] = std::string(dz_j);
      r["Kat"] = std::string("ustawa");
      r["Link_o"] = std::string("https://isap.sejm.gov.pl/a.pdf");
      r["Opc"] = std::string(opc);
      ASSERT_GT((*s)->add("Dane", r), 0);
    };
    // Added first but expected second in the answer, which is ordered by name: Rozporządzenie
    // comes before Ustawa.
    akt("Ustawa z dnia 17 maja 1989 r. Prawo geodezyjne i kartograficzne", "Dz.U. 1989 nr 30 poz. 163",
        "Dz.U. 2024 poz. 1151", R"({"o":"Podstawowa ustawa geodezji."})");
    // An Opc without the key "o" must give an empty opis, not an error.
    akt("Rozporządzenie w sprawie ewidencji gruntów i budynków", "Dz.U. 2021 poz. 1390", "", "{}");
  }
  // Port 0 lets the system choose a free one, so the client has to ask serwer.port() for it.
  test::write_file(dir / "serwer.ini", "[Serwer]\nadres=127.0.0.1\nport=0\nroot=geo_doc\nbaza=akty.db\ncert=" +
                                           (certs / "test_cert.pem").string() + "\nklucz=" +
                                           (certs / "test_key.pem").string() + "\n[Konta]\nhaslo_domyslne=" + domyslne + "\n");
  test::serwer_procesu serwer(dir / "serwer.ini");
  ASSERT_GT(serwer.port(), 0);
  kit::db::https_options o;
  o.host = "127.0.0.1";
  o.port = serwer.port();
  o.root = "geo_doc";
  // The test certificate serves as its own authority, so the client accepts the server without the
  // system's store.
  o.ca_file = (certs / "test_cert.pem").string();
  auto k = kit::db::make_https(o);
  EXPECT_EQ(k->get("akty").status, 401) << "not without signing in";
  ASSERT_TRUE(k->sign_in("User", "Czytelnik-1"));
  const auto w = k->get("akty");
  ASSERT_EQ(w.status, 200);
  auto d = kit::json::doc::parse(w.body);
  ASSERT_TRUE(d);
  auto lista = d->root();
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(kit::json::text_of(lista.at(0).find("nazwa")), "Rozporządzenie w sprawie ewidencji gruntów i budynków");
  EXPECT_EQ(kit::json::text_of(lista.at(1).find("dz_j")), "Dz.U. 2024 poz. 1151");
  EXPECT_EQ(kit::json::text_of(lista.at(1).find("opis")), "Podstawowa ustawa geodezji.");
  EXPECT_EQ(kit::json::text_of(lista.at(0).find("opis")), "");
  EXPECT_EQ(kit::json::text_of(lista.at(0).find("link_o")), "https://isap.sejm.gov.pl/a.pdf");
  // The account server's own services are not there.
  EXPECT_EQ(k->get("opc", {}, "Dane").status, 404);
}

}  // namespace
}  // namespace dira
