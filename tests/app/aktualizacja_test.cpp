// The update: the check's decision and the skipped version as Python's configparser reads
// opcje.ini; the package from an HTTPS server on 127.0.0.1 kept only with a signature of the
// pinned key (a key pair made here for the test), refused for a bad signature, another key, a
// cut body, a server of TLS 1.1 only, a server that never answers, an error status, no key
// pinned and a cancel - each leaving no file.

#include "app/aktualizacja.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "support/klucz_podpisu.h"
#include "support/test_support.h"
#include "support/wstrzymana_odpowiedz.h"

namespace {

namespace fs = std::filesystem;
using dira::krok_aktualizacji;
using dira::stan_pobrania;

// An offer needs an available version above both the running one and the skipped one: with 71
// running and 72 skipped, 72 stays silent and 73 is offered. The required flag overrides the skip,
// so the last row gives wymagana although 72 was skipped.
TEST(Aktualizacja, TheCheckOffersANewerVersionOnceAndARequiredOneAlways) {
  const struct {
    int wersja, dostepna;
    bool wymagana;
    int pominieta;
    krok_aktualizacji krok;
  } przypadki[] = {
      {71, 71, false, 0, krok_aktualizacji::nic},      // equal: no dialog
      {71, 71, false, 75, krok_aktualizacji::nic},
      {71, 72, false, 0, krok_aktualizacji::oferta},
      {71, 72, false, 72, krok_aktualizacji::nic},     // not to be reminded of 72
      {71, 73, false, 72, krok_aktualizacji::oferta},  // a higher one reminds again
      {72, 71, false, 0, krok_aktualizacji::nic},
      {71, 72, true, 72, krok_aktualizacji::wymagana},  // required: whatever was skipped
  };
  for (const auto& p : przypadki)
    EXPECT_EQ(dira::sprawdz_aktualizacje(p.wersja, p.dostepna, p.wymagana, p.pominieta), p.krok)
        << p.wersja << " " << p.dostepna << " " << p.wymagana << " " << p.pominieta;
  // The first flag selects the rcn package when both are set, the second alone the mini one, and
  // with neither the plain package is taken.
  EXPECT_EQ(dira::sciezka_pakietu(true, true), "/setup_rcn.deb");
  EXPECT_EQ(dira::sciezka_pakietu(false, true), "/setup_mini.deb");
  EXPECT_EQ(dira::sciezka_pakietu(false, false), "/setup.deb");
}

TEST(Aktualizacja, TheSkippedVersionIsWhatConfigparserReads) {
  dira::test::temp_dir dir;
  const fs::path ini = dir / "opcje.ini";
  // The file starts without a Wersja section, which must read as 0, the same value the table above
  // uses for nothing skipped. Its own option is there to show that the later write keeps what it
  // finds.
  dira::test::write_file(ini, "[Opc]\nskin=1\n");
  EXPECT_EQ(dira::czytaj_pominieta_wersje(ini), 0);
  ASSERT_TRUE(dira::zapisz_pominieta_wersje(ini, 73));
  EXPECT_EQ(dira::czytaj_pominieta_wersje(ini), 73);
  // A second parser reads the result, so a file that only the program's own reader understands
  // would fail. A missing section or option raises an error in Python, which leaves the standard
  // output empty. The single quotes hand the path to the script as one argument.
  const std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
                          "print(c['Wersja']['last'], c['Opc']['skin'])\" '" + ini.string() + "'";
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char b[256];
    while (std::fgets(b, sizeof b, f)) out += b;
    ::pclose(f);
  }
  EXPECT_EQ(out, "73 1\n");
}

const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

class Pobieranie : public testing::Test {
 protected:
  void SetUp() override {
    // The server's own certificate serves as the client's CA file, so that verification can
    // succeed against 127.0.0.1. TearDown puts the defaults back, otherwise later tests in the
    // process would inherit this CA.
    kit::net::set_defaults({.ca_file = (certs / "test_cert.pem").string()});
    // The body is 300000 bytes of the repeated alphabet, ending in L, so lost or shifted data
    // shows up in the comparison.
    for (int i = 0; i < 300000; ++i) pakiet += static_cast<char>('A' + i % 26);
  }
  void TearDown() override {
    zwolnij();
    kit::net::set_defaults({});
  }
  dira::wynik_pobrania_aktualizacji pobierz(const std::string& adres, const std::string& klucz_pem,
                               std::chrono::milliseconds czas = std::chrono::seconds(20), kit::progress p = {}) {
    return dira::pobierz_aktualizacje(adres, plik(), klucz_pem, p, czas);
  }
  fs::path plik() const { return dir / "setup_akt.deb"; }
  /// The server's routes: the package, its signature and the kinds of failure.
  void trasy(httplib::Server& s, const std::string& podpis) {
    s.Get("/setup.deb", [this](const httplib::Request&, httplib::Response& r) { r.set_content(pakiet, "application/octet-stream"); });
    // The signature is captured by value because callers pass a temporary that is gone once the
    // routes are set, while the handler runs later on a server thread.
    s.Get("/setup.deb.sig", [podpis](const httplib::Request&, httplib::Response& r) { r.set_content(podpis, "application/octet-stream"); });
    s.Get("/ciety.deb", [this](const httplib::Request&, httplib::Response& r) {
      // The full 300000 bytes are announced. The first call, at offset 0, sends 150000, and the
      // next, at offset 150000, returns false, which makes the server drop the connection.
      r.set_content_provider(pakiet.size(), "application/octet-stream", [this](size_t od, size_t, httplib::DataSink& sink) {
        if (od > 0) return false;  // half the promised length, then the connection goes
        sink.write(pakiet.data(), pakiet.size() / 2);
        return true;
      });
    });
    s.Get("/ciety.deb.sig", [podpis](const httplib::Request&, httplib::Response& r) { r.set_content(podpis, "text/plain"); });
    s.Get("/wolny.deb", [this](const httplib::Request&, httplib::Response& r) {
      m_wstrzymana.czekaj();  // answers only when the test lets it
      r.set_content("x", "text/plain");
    });
    s.Get("/brak.deb", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
  }

  dira::test::temp_dir dir;
  std::string pakiet;
  dira::test::klucz_podpisu m_klucz, m_inny;
  dira::test::wstrzymana_odpowiedz m_wstrzymana;
  void zwolnij() { m_wstrzymana.zwolnij(); }
};

TEST_F(Pobieranie, OnlyAPackageSignedByThePinnedKeyIsKept) {
  // The server is local to the test body, so it goes before the fixture's members that its
  // handlers reach through this. Routes are registered before start.
  dira::test::local_server serwer((certs / "test_cert.pem").string(), (certs / "test_key.pem").string());
  trasy(serwer.server(), m_klucz.podpisz(pakiet));
  serwer.start();
  int64_t ostatnie = 0, calosc = 0;
  // The callback's return value steers the transfer: true lets it go on, and false, used further
  // down, cancels it. The last call must report 300000 of 300000.
  auto w = pobierz(serwer.url("/setup.deb"), m_klucz.publiczny, std::chrono::seconds(20), [&](int64_t n, int64_t z) {
    ostatnie = n;
    calosc = z;
    return true;
  });
  ASSERT_EQ(w.stan, stan_pobrania::pobrany) << w.blad;
  EXPECT_EQ(dira::test::read_file(plik()), pakiet);
  EXPECT_EQ(ostatnie, static_cast<int64_t>(pakiet.size()));
  EXPECT_EQ(calosc, static_cast<int64_t>(pakiet.size()));

  const struct {
    const char* nazwa;
    std::string sciezka, klucz;
    stan_pobrania stan;
  } przypadki[] = {
      {"another key's public half", "/setup.deb", m_inny.publiczny, stan_pobrania::zly_podpis},
      {"no key pinned", "/setup.deb", "", stan_pobrania::brak_klucza},
      {"a cut body", "/ciety.deb", m_klucz.publiczny, stan_pobrania::blad},
      {"not there", "/brak.deb", m_klucz.publiczny, stan_pobrania::blad},
  };
  EXPECT_EQ(pobierz("http://127.0.0.1:" + std::to_string(serwer.port()) + "/setup.deb", m_klucz.publiczny).stan,
            stan_pobrania::blad)
      << "verified TLS only";
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // A file is put in place before each case, so the check below proves that a refusal also
    // removes an older download, not merely that nothing new was written.
    dira::test::write_file(plik(), "an earlier download");
    EXPECT_EQ(pobierz(serwer.url(p.sciezka), p.klucz).stan, p.stan);
    EXPECT_FALSE(fs::exists(plik()));
  }
  // Cancelled at the first progress.
  EXPECT_EQ(pobierz(serwer.url("/setup.deb"), m_klucz.publiczny, std::chrono::seconds(20),
                    [](int64_t, int64_t) { return false; })
                .stan,
            stan_pobrania::przerwany);
  EXPECT_FALSE(fs::exists(plik()));
  // A server that never answers ends with the exchange's bound.
  EXPECT_EQ(pobierz(serwer.url("/wolny.deb"), m_klucz.publiczny, std::chrono::milliseconds(700)).stan, stan_pobrania::blad);
  EXPECT_FALSE(fs::exists(plik()));
  // The held handler is let go while the server still exists, since TearDown runs only after the
  // server's destructor.
  zwolnij();
}

TEST_F(Pobieranie, ABadSignatureDeletesThePackage) {
  dira::test::local_server serwer((certs / "test_cert.pem").string(), (certs / "test_key.pem").string());
  std::string zly = m_klucz.podpisz(pakiet);
  // Flipping the lowest bit of one byte keeps the signature's length, so the refusal must come
  // from checking its content.
  zly[10] = static_cast<char>(zly[10] ^ 1);
  trasy(serwer.server(), zly);
  serwer.start();
  EXPECT_EQ(pobierz(serwer.url("/setup.deb"), m_klucz.publiczny).stan, stan_pobrania::zly_podpis);
  EXPECT_FALSE(fs::exists(plik()));
}

// The server is built by hand because the protocol range has to be set on its SSL context.
// Package, signature and key match as in the successful download, which leaves the protocol as the
// difference.
TEST_F(Pobieranie, AServerOfTls11OnlyIsRefused) {
  auto s = std::make_unique<httplib::SSLServer>((certs / "test_cert.pem").c_str(), (certs / "test_key.pem").c_str());
  ASSERT_TRUE(s->is_valid());
  SSL_CTX_set_min_proto_version(s->ssl_context(), TLS1_VERSION);
  SSL_CTX_set_max_proto_version(s->ssl_context(), TLS1_1_VERSION);
  // Newer OpenSSL releases permit TLS 1.0 and 1.1 only at security level 0. Without this the
  // server itself could not complete such a handshake, and the test would say nothing about the
  // client.
  SSL_CTX_set_security_level(s->ssl_context(), 0);
  trasy(*s, m_klucz.podpisz(pakiet));
  // The port is bound before the thread starts, so its number is known and the client can connect
  // even if the accept loop is not running yet.
  const int port = s->bind_to_any_port("127.0.0.1");
  std::thread t([&] { s->listen_after_bind(); });
  const auto w = pobierz("https://127.0.0.1:" + std::to_string(port) + "/setup.deb", m_klucz.publiczny);
  // The result is kept and checked only after stop and join, because destroying a thread that is
  // still joinable ends the process.
  s->stop();
  t.join();
  EXPECT_EQ(w.stan, stan_pobrania::blad);
  EXPECT_FALSE(fs::exists(plik()));
}

}  // namespace
