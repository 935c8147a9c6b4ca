// The price-register account of opcje.ini: read as the office wrote it, and a password written
// in the clear does not stay so on the disk after the first read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit/io/sejf.h"
#include "price_register/pobieranie_rcn.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

std::string tresc(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(UstawieniaSerweraRcn, AClearPasswordIsReadOnceAndThenKeptProtected) {
  test::temp_dir dir;
  const auto ini = dir / "opcje.ini", klucz = dir / "sejf.key";
  std::ofstream(ini) << "[Split]\nrcw=240\n[RCN]\nserwer=rcn.biuro.pl\nport=8443\nlogin=rzeczoznawca\nhaslo=Tajne-Żółw1\n";

  for (int odczyt = 1; odczyt <= 2; ++odczyt) {
    const auto u = czytaj_ustawienia_serwera_rcn(ini, klucz);
    EXPECT_EQ(u.serwer, "rcn.biuro.pl") << odczyt;
    EXPECT_EQ(u.port, 8443) << odczyt;
    EXPECT_EQ(u.login, "rzeczoznawca") << odczyt;
    EXPECT_EQ(u.haslo, "Tajne-Żółw1") << odczyt;
    const auto t = tresc(ini);
    EXPECT_EQ(t.find("Tajne"), std::string::npos) << "read " << odczyt << ":\n" << t;
    EXPECT_NE(t.find("haslo=v1:"), std::string::npos) << t;
    // The rest of the file is as the office wrote it.
    EXPECT_NE(t.find("rcw=240"), std::string::npos) << t;
  }

  // Under another key (the file carried to another user) the password is not there: the
  // sign-in is refused rather than the stored text sent as a password.
  EXPECT_EQ(czytaj_ustawienia_serwera_rcn(ini, dir / "inny.key").haslo, "");
}

TEST(UstawieniaSerweraRcn, NoSettingsReadAsNoAccountAndWriteNothing) {
  test::temp_dir dir;
  const auto ini = dir / "opcje.ini";
  std::ofstream(ini) << "[RCN]\nserwer=rcn.biuro.pl\nlogin=rzeczoznawca\n";
  const auto u = czytaj_ustawienia_serwera_rcn(ini, dir / "sejf.key");
  EXPECT_EQ(u.port, 443);
  EXPECT_EQ(u.haslo, "");
  EXPECT_EQ(tresc(ini), "[RCN]\nserwer=rcn.biuro.pl\nlogin=rzeczoznawca\n");
  EXPECT_FALSE(fs::exists(dir / "sejf.key"));
  EXPECT_EQ(czytaj_ustawienia_serwera_rcn(dir / "brak.ini", dir / "sejf.key").serwer, "");
}

}  // namespace
}  // namespace dira
