// The web map services as records of the account server: the server runs on 127.0.0.1 behind
// TLS with the test certificate and is reached by the program's HTTPS client.
#include <gtest/gtest.h>

#include "kit/db/http_server.h"
#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "map/rekordy_uslug.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

// Runs a real server over a store in a temporary directory, with Admin and two ordinary accounts.
// Tests act through signed-in HTTPS clients and look past them, straight into `baza`, to see what
// was really stored.
class RekordyUslug : public ::testing::Test {
 protected:
  // The order matters: the accounts need the opened store, and the services are registered before
  // the server that is given them starts. Each ASSERT leaves SetUp early, so later members may
  // still be empty when TearDown runs.
  void SetUp() override {
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    ASSERT_TRUE(s);
    baza = std::move(*s);
    ustawienia.haslo_domyslne = kit::db::hash_password("poczatek1", 1000);
    ASSERT_TRUE(przygotuj_konta(*baza, ustawienia));
    // Own passwords, so that no account is held to changing its default one.
    ASSERT_TRUE(baza->update_field("AuthUser", 1, "PasswordHashHexa", kit::db::hash_password("admin-haslo", 1000)));
    for (const char* login : {"jan@biuro.pl", "ewa@biuro.pl"}) {
      auto u = baza->new_record("AuthUser");
      u["LogonName"] = std::string(login);
      u["PasswordHashHexa"] = kit::db::hash_password("haslo-konta", 1000);
      u["GroupRights"] = int64_t{2};
      ASSERT_GT(baza->add("AuthUser", u), 0);
    }
    dodaj_uslugi_serwera(uslugi, ustawienia);
    kit::db::http_server_options o;
    o.root = "dodi_k5";
    serwer = std::make_unique<kit::db::http_server>(*baza, uslugi, o);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the number
    // returned is the one the clients connect to.
    port = serwer->start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // The pointer is null when SetUp failed before the server was made, or when a test has already
    // reset it.
    if (serwer) serwer->stop();
  }

  // `z_certyfikatem` decides both whether the test certificate is trusted and whether the sign-in
  // is expected to succeed. The client is returned either way, so a test can examine the failed
  // one. EXPECT is used because ASSERT cannot return from a function with a result.
  std::unique_ptr<kit::db::rest_client> klient(const std::string& login, const std::string& haslo,
                                               bool z_certyfikatem = true) const {
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = port;
    o.root = "dodi_k5";
    if (z_certyfikatem) o.ca_file = (certs / "test_cert.pem").string();
    o.connect = o.send = o.receive = std::chrono::milliseconds(10'000);
    auto k = kit::db::make_https(o);
    EXPECT_EQ(k->sign_in(login, haslo), z_certyfikatem);
    return k;
  }

  static usluga_sieciowa usluga(std::string nazwa, std::string rodzaj, int epsg, std::vector<std::string> warstwy,
                                std::string zestaw = {}) {
    usluga_sieciowa u;
    u.nazwa = std::move(nazwa);
    u.rodzaj = std::move(rodzaj);
    // Built from the members, since the parameters of the same names have just been moved from.
    u.adres = "https://mapy.example.pl/" + u.nazwa + "?SERVICE=" + u.rodzaj;
    u.epsg = epsg;
    u.warstwy = std::move(warstwy);
    u.zestaw_macierzy = std::move(zestaw);
    return u;
  }

  // Members are destroyed in reverse order: the server goes before the registry and the store it
  // was given, and the directory goes last, after the database file in it is closed.
  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> baza;
  ustawienia_kont ustawienia;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::http_server> serwer;
  int port = 0;
};

TEST_F(RekordyUslug, AUserStartsWithADisabledCopyOfTheDefaultsKeptAsHisOwn) {
  auto admin = klient("Admin", "admin-haslo");
  // The two entries differ in what they fill: one has an EPSG code and no matrix set, the other a
  // matrix set and EPSG 0. The comparison of the copies below thus covers both fields.
  for (auto u : {usluga("Uzbrojenie", "WMS", 2180, {"przewody", "urzadzenia"}),
                 usluga("Ortofoto", "WMTS", 0, {"ORTO"}, "EPSG:2180")}) {
    auto id = zapisz_usluge_konta(admin.get(), u, 1);
    ASSERT_TRUE(id);
    EXPECT_GT(*id, 0);
  }
  const auto domyslne = wczytaj_uslugi_konta(admin.get(), 1, 1);
  ASSERT_TRUE(domyslne);
  ASSERT_EQ(domyslne->size(), 2u);
  // "Uzbrojenie" was stored first, so this position comes from sorting and not from the order of
  // insertion.
  EXPECT_EQ((*domyslne)[0].nazwa, "Ortofoto");  // ordered by name
  EXPECT_EQ((*domyslne)[1].epsg, 2180);
  EXPECT_TRUE((*domyslne)[1].wlaczona);

  auto jan = klient("jan@biuro.pl", "haslo-konta");
  const int64_t jan_id = jan->user().id;
  // This read also writes: jan has no records yet, so the account's first load creates his copies
  // of account 1's entries.
  const auto kopia = wczytaj_uslugi_konta(jan.get(), static_cast<int>(jan_id), static_cast<int>(jan_id));
  ASSERT_TRUE(kopia);
  ASSERT_EQ(kopia->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& k = (*kopia)[i];
    const auto& d = (*domyslne)[i];
    EXPECT_NE(k.id, d.id);
    EXPECT_FALSE(k.wlaczona);
    EXPECT_EQ(std::tie(k.nazwa, k.rodzaj, k.adres, k.epsg, k.warstwy, k.zestaw_macierzy),
              std::tie(d.nazwa, d.rodzaj, d.adres, d.epsg, d.warstwy, d.zestaw_macierzy));
    // The owner is read from the database itself, as the loaded entry is not what proves whose
    // record it is.
    EXPECT_EQ(kit::to_text(*baza->one_field_value("Dokument", "User", "id=?", {k.id})), std::to_string(jan_id));
  }
  // Opened again, the user's own records come back: no second copy.
  const auto znowu = wczytaj_uslugi_konta(jan.get(), static_cast<int>(jan_id), static_cast<int>(jan_id));
  ASSERT_TRUE(znowu);
  ASSERT_EQ(znowu->size(), 2u);
  EXPECT_EQ((*znowu)[0].id, (*kopia)[0].id);
  EXPECT_EQ((*znowu)[1].id, (*kopia)[1].id);
  // The defaults are untouched, and account 1 still sees only them.
  const auto admina = wczytaj_uslugi_konta(admin.get(), 1, 1);
  ASSERT_TRUE(admina);
  ASSERT_EQ(admina->size(), 2u);
  EXPECT_TRUE((*admina)[0].wlaczona);
  EXPECT_EQ((*admina)[0].id, (*domyslne)[0].id);
}

TEST_F(RekordyUslug, StoringKeepsOtherFieldsAndNothingGoneIsMadeAnew) {
  auto jan = klient("jan@biuro.pl", "haslo-konta");
  const int jan_id = static_cast<int>(jan->user().id);
  auto u = usluga("Granice", "WFS", 0, {});
  auto id = zapisz_usluge_konta(jan.get(), u, jan_id);
  ASSERT_TRUE(id);
  u.id = *id;
  // Set behind the client's back, in a column the entry `u` was never given; the store below must
  // leave it as it is.
  ASSERT_TRUE(baza->update_field("Dokument", u.id, "Grupa", std::string("mapy")));

  u.nazwa = "Granice gmin";
  u.wlaczona = false;
  // With an id set, storing updates that record and returns the same id, whereas the entry without
  // one was added above.
  ASSERT_EQ(zapisz_usluge_konta(jan.get(), u, jan_id), u.id);
  EXPECT_EQ(kit::to_text(*baza->one_field_value("Dokument", "Grupa", "id=?", {u.id})), "mapy");
  auto lista = wczytaj_uslugi_konta(jan.get(), jan_id, jan_id);
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->size(), 1u);
  EXPECT_EQ(lista->front().nazwa, "Granice gmin");
  EXPECT_EQ(lista->front().rodzaj, "WFS");
  EXPECT_FALSE(lista->front().wlaczona);

  // Another account can neither remove nor change it.
  auto ewa = klient("ewa@biuro.pl", "haslo-konta");
  // The two refusals carry different codes: removal fails at the delete, while storing already
  // fails at fetching the record, before anything is written.
  EXPECT_EQ(usun_usluge_konta(ewa.get(), u.id), std::unexpected(blad_serwera{"dokument1-del"}));
  EXPECT_EQ(zapisz_usluge_konta(ewa.get(), u, static_cast<int>(ewa->user().id)),
            std::unexpected(blad_serwera{"dokument1-get"}));

  // That the owner can still remove the record shows that ewa's attempts did not.
  ASSERT_TRUE(usun_usluge_konta(jan.get(), u.id));
  EXPECT_FALSE(baza->retrieve("Dokument", u.id, "ID"));
  // Removed (say on another computer): storing the entry again is refused, not re-created, and
  // a second removal says it failed.
  EXPECT_EQ(zapisz_usluge_konta(jan.get(), u, jan_id), std::unexpected(blad_serwera{"dokument1-get"}));
  EXPECT_EQ(usun_usluge_konta(jan.get(), u.id), std::unexpected(blad_serwera{"dokument1-del"}));
  // Looks for a row of this type under any ID, which the check by `u.id` above would miss if the
  // refused store had added a new one.
  EXPECT_FALSE(baza->one_field_value("Dokument", "ID", "typ='wms'", {}));
}

TEST_F(RekordyUslug, AnUntrustedOrSilentServerGivesTheListsFailure) {
  // The test certificate is not trusted by the system's store: no session, nothing read.
  auto obcy = klient("jan@biuro.pl", "haslo-konta", false);
  EXPECT_EQ(obcy->last_failure(), kit::db::connection_failure::certificate);
  EXPECT_EQ(wczytaj_uslugi_konta(obcy.get(), 3, 3), std::unexpected(blad_serwera{"dok_list"}));
  // A null client is a permitted argument and gives the same error as a failed connection.
  EXPECT_EQ(wczytaj_uslugi_konta(nullptr, 3, 3), std::unexpected(blad_serwera{"dok_list"}));

  auto jan = klient("jan@biuro.pl", "haslo-konta");
  // Stopped after jan has signed in, so the calls below fail on a client that did have a session.
  // The reset keeps TearDown from stopping the server again.
  serwer->stop();
  serwer.reset();
  EXPECT_EQ(wczytaj_uslugi_konta(jan.get(), 3, 3), std::unexpected(blad_serwera{"dok_list"}));
  // The entry has no id, so the failure is that of adding, not of fetching as in the test above.
  EXPECT_EQ(zapisz_usluge_konta(jan.get(), usluga("A", "WMS", 0, {}), 3),
            std::unexpected(blad_serwera{"dokument1-add"}));
}

}  // namespace
}  // namespace dira
