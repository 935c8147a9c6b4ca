// dirak5-server under the root "rcn" as a program on 127.0.0.1 with the test certificate,
// reached over TLS by the price register's download: the filter's cases arrive as values, and
// the download's limit and pages hold end to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "kit/db/rest_https.h"
#include "kit/db/store.h"
#include "price_register/pobieranie_rcn.h"
#include "price_register/plik_rcn.h"
#include "server/uslugi_rcn.h"
#include "serwer_procesu.h"
#include "support/test_support.h"

namespace dira {
namespace {

// An account with the register's right and four transactions are written to a store, a server
// process is started on that store from a generated ini, and a client signs in to it over TLS. The
// client first counts rows by several filters, then downloads them into a local register file. A
// second client with a wrong password shows that a failed sign-in carries over into the calls made
// after it.
const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

using test::serwer_procesu;

TEST(SerwerRcnHttps, TheDownloadTravelsOverTlsWithItsFilterAsValues) {
  test::temp_dir dir;
  {
    // The store lives only inside this block, so it is destroyed before the server process starts
    // on the same file.
    auto s = kit::db::store::open(dir / "rcn.db", model_serwera_rcn());
    ASSERT_TRUE(s) << s.error().text;
    auto& b = **s;
    auto g = b.new_record("AuthGroup");
    g["Ident"] = std::string("Rzeczoznawcy");
    g["AccessRights"] = std::string("rejestr_cen");
    auto k = b.new_record("AuthUser");
    k["LogonName"] = std::string("rzeczoznawca@biuro.pl");
    k["GroupRights"] = b.add("AuthGroup", g);
    k["PasswordHashHexa"] = kit::db::hash_password("Tajne-haslo1", 1000);
    ASSERT_GT(b.add("AuthUser", k), 0);
    // Three codes begin with 14 and one with 10, so the count of 3 below shows that the filter
    // leaves a row out.
    for (const auto& [tid, teryt] : {std::pair{"1412/1", "141201_1.0001"}, {"1412/2", "141201_1.0002"},
                                      {"O'Brien\" or 1=1 --", "141201_1.0002"}, {"1001/1", "100101_1.0001"}}) {
      auto r = b.new_record("ObjRCN");
      r["TId"] = std::string(tid);
      r["GML_id"] = std::string(tid);
      r["Teryt"] = std::string(teryt);
      ustaw_jednostki_rcn(r);
      r["Attr"] = std::string(R"({"d":[],"n":[]})");
      ASSERT_GT(b.add("ObjRCN", r), 0);
    }
  }
  test::write_file(dir / "serwer.ini", "[Serwer]\nadres=127.0.0.1\nport=0\nroot=rcn\nbaza=rcn.db\ncert=" +
                                           (certs / "test_cert.pem").string() + "\nklucz=" +
                                           (certs / "test_key.pem").string() + "\n");
  serwer_procesu serwer(dir / "serwer.ini");
  ASSERT_GT(serwer.port(), 0);
  const auto klient = [&](const char* haslo) {
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = serwer.port();
    o.root = "rcn";
    o.ca_file = (certs / "test_cert.pem").string();
    o.connect = o.send = o.receive = std::chrono::milliseconds(10'000);
    auto k = kit::db::make_https(o);
    // The result is left for the caller to read from sign_in_status(), so one helper serves both
    // the good and the wrong password.
    k->sign_in("rzeczoznawca@biuro.pl", haslo);
    return k;
  };
  auto k = klient("Tajne-haslo1");
  ASSERT_EQ(k->sign_in_status(), 200);
  // A failed call becomes -1, which cannot pass for an expected count, not even for the 0 below.
  EXPECT_EQ(liczba_na_serwerze(*k, {.woj = "14"}).value_or(-1), 3);
  // The commune 141201 holds three rows; only 1412/2 and the quoted identifier lie in precinct
  // 0002, hence 2.
  EXPECT_EQ(liczba_na_serwerze(*k, {.woj = "14", .pow = "1412", .gmi = "141201", .obreb = "141201_1.0002"}).value_or(-1), 2)
      << "the precinct over its commune";
  EXPECT_EQ(liczba_na_serwerze(*k, {.woj = "14", .tid = "O'Brien\" or 1=1 --"}).value_or(-1), 1);
  EXPECT_EQ(liczba_na_serwerze(*k, {.woj = "14", .tid = "' or ''='"}).value_or(-1), 0);

  auto plik = plik_rcn::otworz(dir / "db1.rcn");
  ASSERT_TRUE(plik);
  const auto w = pobierz_transakcje(*k, {.woj = "14"}, plik->baza(), {}, 2);
  ASSERT_TRUE(w) << w.error().text;
  EXPECT_EQ(w->dodane, 3);

  // A wrong password is refused at the sign-in and nothing is served.
  auto zly = klient("zle-haslo");
  EXPECT_EQ(zly->sign_in_status(), 401);
  const auto odmowa = liczba_na_serwerze(*zly, {.woj = "14"});
  ASSERT_FALSE(odmowa);
  EXPECT_EQ(odmowa.error().text, msg_blad_logowania_rcn);
}

}  // namespace
}  // namespace dira
