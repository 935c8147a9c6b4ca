#include <gtest/gtest.h>

#include "app/wiersz_polecen.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(WierszPolecen, ParametryQuoteBareArgumentsAndKeepPathsWithBlanks) {
  const std::string p = zbuduj_parametry({"-o", "/dane/mój projekt.kk5", "-xy", "1"});
  EXPECT_EQ(p, " -o \"/dane/mój projekt.kk5\" -xy \"1\"");
  const auto s = czytaj_przelaczniki(p);
  EXPECT_EQ(s.o, "/dane/mój projekt.kk5");
  EXPECT_EQ(s.xy, "1");
  EXPECT_EQ(s.exp, "");
}

TEST(WierszPolecen, BatchExportIsUpperCasedAndOffInTheReducedConfiguration) {
  const auto s = czytaj_przelaczniki(zbuduj_parametry({"-exp", "dbf", "-s", "a.gml"}));
  EXPECT_EQ(s.batch_exp(false), "DBF");
  EXPECT_EQ(s.batch_exp(true), "");
  EXPECT_TRUE(s.ukryte_okno(false));
  EXPECT_FALSE(s.ukryte_okno(true));
  EXPECT_TRUE(czytaj_przelaczniki(zbuduj_parametry({"-impmpzp", "1"})).ukryte_okno(false));
}

TEST(WierszPolecen, StartPlanFollowsTheSwitchesInOrder) {
  dira::test::temp_dir dir;
  const auto kk5 = (dir / "p 1.kk5").string(), gml = (dir / "d.gml").string(), inny = (dir / "x.kk5").string();
  dira::test::write_file(kk5, "");
  dira::test::write_file(gml, "<x/>");
  const auto gml_duze = (dir / "E.GML").string();
  dira::test::write_file(gml_duze, "<x/>");
  using r = plan_otwarcia::rodzaj;
  struct {
    const char* name;
    std::vector<std::string> args;
    r expected;
    std::string plik;
  } cases[] = {
      {"-o existing", {"-o", kk5}, r::projekt_o, kk5},
      {"bare .kk5", {kk5}, r::projekt_kk5, kk5},
      {"bare .KK5 missing", {inny}, r::nic, ""},
      {"bare .gml", {gml}, r::gml_bez_projektu, gml},
      {"bare .GML, the extension without case", {gml_duze}, r::gml_bez_projektu, gml_duze},
      {"-rcn 1 and a .gml: the price register", {"-rcn", "1", gml}, r::rejestr_cen, gml},
      {"the .gml before -rcn 1", {gml, "-rcn", "1"}, r::rejestr_cen, gml},
      {"a .gml after another switch", {"-xy", "1", gml}, r::gml_bez_projektu, gml},
      {"-rcn 0 and a .gml", {"-rcn", "0", gml}, r::gml_bez_projektu, gml},
      {"-rcn 1 and a .kk5", {"-rcn", "1", kk5}, r::projekt_kk5, kk5},
      {"-rcn 1 and a missing .gml", {"-rcn", "1", (dir / "brak.gml").string()}, r::nic, ""},
      {"-rcn 1 alone", {"-rcn", "1"}, r::nic, ""},
      {"-s -d -f import, folder without slash", {"-s", gml + "|inny.gml", "-d", dir.path().string(), "-f", "nowy.kk5"},
       r::import_gml, (dir / "nowy.kk5").string()},
      {"-s -d -f import, folder with slash", {"-s", gml, "-d", dir.path().string() + "/", "-f", "nowy.kk5"},
       r::import_gml, (dir.path() / "" / "nowy.kk5").string()},
      {"import without source", {"-s", (dir / "brak.gml").string(), "-d", dir.path().string(), "-f", "n.kk5"}, r::nic, ""},
      {"nothing", {}, r::nic, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = plan_z_wiersza(zbuduj_parametry(c.args));
    EXPECT_EQ(plan.co, c.expected);
    if (!c.plik.empty()) EXPECT_EQ(std::filesystem::path(c.plik).lexically_normal(), plan.plik.lexically_normal());
  }
  EXPECT_EQ(plan_z_wiersza(zbuduj_parametry({"-s", gml, "-d", dir.path().string(), "-f", "n.kk5"})).zrodlo, gml);
}

}  // namespace
}  // namespace dira
