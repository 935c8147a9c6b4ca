// The account server over HTTPS as the settings name it: where a relative CA file is looked
// for, and what the start-up says when the connection fails.
#include <gtest/gtest.h>

#include <set>

#include "app/start.h"
#include "app/ustawienia.h"
#include "kit/db/http_server.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

TEST(Polaczenie, ARelativeCaFileLiesBesideTheSettingsFile) {
  test::temp_dir dir;
  // The build tree (settings beside the program) and installations (shipped files in
  // share/dirak5, the settings in etc/dirak5: beside a prefix named usr, else inside it). A
  // settings file left in share/dirak5 by an older installation is not read.
  fs::create_directories(dir / "build" / "style");
  test::write_file(dir / "build" / "dirak5.ini", "[Serwer]\nAdres=serwer\nCA=certyfikaty/ca.pem\n");
  fs::create_directories(dir / "usr" / "bin");
  fs::create_directories(dir / "usr" / "share" / "dirak5" / "style");
  test::write_file(dir / "usr" / "share" / "dirak5" / "dirak5.ini", "[Serwer]\nAdres=stary\nCA=stary.pem\n");
  test::write_file(dir / "etc" / "dirak5" / "dirak5.ini", "[Serwer]\nAdres=serwer\nCA=ca.pem\n");
  fs::create_directories(dir / "opt" / "bin");
  fs::create_directories(dir / "opt" / "share" / "dirak5" / "style");
  test::write_file(dir / "opt" / "etc" / "dirak5" / "dirak5.ini", "[Serwer]\nAdres=serwer\nCA=ca.pem\n");
  fs::create_directories(dir / "abs");
  test::write_file(dir / "abs" / "dirak5.ini", "[Serwer]\nAdres=serwer\nCA=/etc/ssl/ca.pem\n");
  // Started from another folder: the current folder plays no part.
  const auto bylo = fs::current_path();
  fs::current_path(dir / "usr");
  EXPECT_EQ(czytaj_ustawienia(dir / "build", dir.path(), false).ca, (dir / "build" / "certyfikaty" / "ca.pem").string());
  const auto usr = czytaj_ustawienia(dir / "usr" / "bin", dir.path(), false);
  EXPECT_EQ(usr.konta.adres, "serwer");
  EXPECT_EQ(usr.ca, (dir / "etc" / "dirak5" / "ca.pem").string());
  EXPECT_EQ(czytaj_ustawienia(dir / "opt" / "bin", dir.path(), false).ca,
            (dir / "opt" / "etc" / "dirak5" / "ca.pem").string());
  EXPECT_EQ(czytaj_ustawienia(dir / "abs", dir.path(), false).ca, "/etc/ssl/ca.pem");
  fs::current_path(bylo);
}

TEST(Polaczenie, AFailedConnectionSaysWhatFailed) {
  test::temp_dir dir;
  auto dane = kit::db::store::open(dir / "konta.db", model_serwera());
  ASSERT_TRUE(dane.has_value());
  kit::db::service_registry uslugi;
  kit::db::http_server serwer(**dane, uslugi, kit::db::http_server_options{model_serwera().root});
  const int port = serwer.start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
  ASSERT_GT(port, 0);

  ustawienia_programu u;
  u.konta = {"127.0.0.1", std::to_string(port), true};
  u.ca = (certs / "test_cert.pem").string();
  ASSERT_TRUE(polacz_z_serwerem(u, dir.path()).klient->time_sync());

  u.ca = (certs / "other_cert.pem").string();
  auto p = polacz_z_serwerem(u, dir.path());
  ASSERT_FALSE(p.klient->time_sync());
  const auto certyfikat = komunikat_polaczenia(p.klient->last_failure(), u);
  EXPECT_TRUE(certyfikat.starts_with(std::string(msg_brak_polaczenia) + "\n")) << certyfikat;
  EXPECT_NE(certyfikat.find("nie jest zaufany"), std::string::npos) << certyfikat;
  EXPECT_NE(certyfikat.find(u.ca), std::string::npos) << certyfikat;

  serwer.stop();
  p = polacz_z_serwerem(u, dir.path());
  ASSERT_FALSE(p.klient->time_sync());
  const auto odmowa = komunikat_polaczenia(p.klient->last_failure(), u);
  EXPECT_NE(odmowa.find("odmówił połączenia"), std::string::npos) << odmowa;
  EXPECT_NE(odmowa.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << odmowa;

  // Every reason has its own second line; an unknown one only the first.
  using kit::db::connection_failure;
  std::set<std::string> teksty;
  for (const auto f : {connection_failure::certificate, connection_failure::certificate_name,
                       connection_failure::host_not_found, connection_failure::refused, connection_failure::timeout})
    EXPECT_TRUE(teksty.insert(komunikat_polaczenia(f, u)).second);
  EXPECT_EQ(komunikat_polaczenia(connection_failure::other, u), msg_brak_polaczenia);
}

}  // namespace
}  // namespace dira
