// What the close keeps for the next start: sizes at 96 dpi, opcje.ini keys, the current parcel.
#include "app/zamkniecie.h"

#include <gtest/gtest.h>

#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(Zamkniecie, SizesAreKeptAsAt96Dpi) {
  struct przypadek {
    const char* name;
    int piksele;
    double dpi;
    int expected;
  };
  const przypadek przypadki[] = {
      {"144 dpi preview", 360, 144, 240},
      {"96 dpi unchanged", 360, 96, 360},
      {"half rounds up", 1, 192, 1},
      {"below half rounds down", 2, 500, 0},
      {"no dpi known", 360, 0, 360},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(do_96dpi(p.piksele, p.dpi), p.expected);
  }
  EXPECT_EQ(z_96dpi(240, 144), 360);
  EXPECT_EQ(z_96dpi(240, 0), 240);
}

TEST(Zamkniecie, LegendWidthOnlyWhileShownAndNarrowerThanTwoThirds) {
  EXPECT_EQ(szerokosc_legendy_do_zapisu(true, 599, 900, 96), 599);
  EXPECT_EQ(szerokosc_legendy_do_zapisu(true, 600, 900, 96), std::nullopt) << "two thirds exactly";
  EXPECT_EQ(szerokosc_legendy_do_zapisu(true, 600, 902, 96), std::nullopt) << "whole thirds: 902 div 3 is 300";
  EXPECT_EQ(szerokosc_legendy_do_zapisu(true, 300, 900, 144), 200);
  EXPECT_EQ(szerokosc_legendy_do_zapisu(false, 100, 900, 96), std::nullopt);
}

TEST(Zamkniecie, OpcjeIniGetsItsKeysAndKeepsTheRest) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "opcje.ini",
                         "[Login]\nuser=jan\n[Wyglad]\nskin=TheBezier\nlegenda_w=333\ndok_podglad_w=444\n[Opc]\nx=1\n");
  wyglad_zamkniecia w;
  w.tiledpaint = true;
  w.legenda = false;
  w.pnlwww_down = 120;
  w.legenda_fs = 11;
  w.last_db_name = "/dane/a b.kk5";
  w.warstwy_do_etykiet = "EGB_Budynek;";
  ASSERT_TRUE(zapisz_wyglad(dir.path(), w));
  const auto ini = kit::io::ini_file::load(dir / "opcje.ini");
  EXPECT_EQ(ini.read("Login", "user"), "jan");
  EXPECT_EQ(ini.read("Wyglad", "skin"), "TheBezier");
  EXPECT_EQ(ini.read("Opc", "x"), "1");
  EXPECT_TRUE(ini.read_bool("Wyglad", "tiledpaint", false));
  EXPECT_FALSE(ini.read_bool("Wyglad", "legenda", true));
  EXPECT_EQ(ini.read_int("Wyglad", "legenda_w", 0), 333) << "not given: kept";
  EXPECT_EQ(ini.read_int("Wyglad", "dok_podglad_w", 0), 444);
  EXPECT_EQ(ini.read_int("Wyglad", "pnlwww_down", 0), 120);
  EXPECT_EQ(ini.read_int("Wyglad", "legenda_fs", 0), 11);
  EXPECT_EQ(ini.read("Opc", "last_db_name"), "/dane/a b.kk5");
  EXPECT_EQ(ini.read("Opc", "warstwy_do_etykiet"), "EGB_Budynek;");
}

class BiezacaDzialka : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s.has_value());
    db = std::move(*s);
    dz1 = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"146501_1.0001.12/3"})");
    bud = obiekt("EGB_Budynek", R"({"idBudynku":"146501_1.0001.12_BUD"})");
    dz2 = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"146501_1.0001.14"})");
  }
  int32_t obiekt(const std::string& typ, const std::string& attr) {
    auto r = db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    return static_cast<int32_t>(db->add("Obj", r));
  }
  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  int32_t dz1 = 0, bud = 0, dz2 = 0;
};

TEST_F(BiezacaDzialka, TheLastParcelUpToTheHistorysPosition) {
  historia_obiektow h;
  EXPECT_EQ(biezaca_dzialka(h, *db), "") << "nothing shown";
  h.zapisz(bud);
  EXPECT_EQ(biezaca_dzialka(h, *db), "") << "no parcel shown";
  h.zapisz(dz1);
  h.zapisz(bud);
  EXPECT_EQ(biezaca_dzialka(h, *db), "146501_1.0001.12/3") << "a building after the parcel leaves it current";
  h.zapisz(dz2);
  EXPECT_EQ(biezaca_dzialka(h, *db), "146501_1.0001.14");
  int32_t id = 0;
  ASSERT_TRUE(h.wstecz(id));
  EXPECT_EQ(biezaca_dzialka(h, *db), "146501_1.0001.12/3") << "stepped back past the last parcel";
  h.zapisz(99999);
  EXPECT_EQ(biezaca_dzialka(h, *db), "146501_1.0001.14") << "an id no longer in the project is passed over";
}

}  // namespace
}  // namespace dira
