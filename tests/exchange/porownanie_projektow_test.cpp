// The comparison of two states of the county project: B is A's copy with known edits, read
// through the read-only opening; the rows are those edits and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/drugi_projekt.h"
#include "exchange/porownanie_projektow.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using kit::value;

struct obiekt_a {
  int64_t id = 0;
  std::string klucz;
};

class PorownanieProjektow : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path gml = test::shared_data("gml/county-2015/poprawiony.gml");
    if (!fs::exists(gml)) GTEST_SKIP() << "no county file";
    const auto w = import_gml_do_projektu(gml, dir.path(), "A");
    ASSERT_TRUE(w.ok) << w.komunikat;
    auto a = kit::db::store::open(dir / "A.kk5", model_projektu());
    ASSERT_TRUE(a.has_value());
    dzialka = pierwszy(**a, "EGB_DzialkaEwidencyjna", 0);
    dzialka2 = pierwszy(**a, "EGB_DzialkaEwidencyjna", 1);
    udzial = pierwszy(**a, "EGB_UdzialWlasnosci", 0);
    budynek = pierwszy(**a, "EGB_Budynek", 0);
    budynek2 = pierwszy(**a, "EGB_Budynek", 1);
    przewod = pierwszy(**a, "GES_PrzewodElektroenergetyczny", 0);
    // One moment written two ways; a version start moved on.
    ASSERT_TRUE((*a)->execute("update Obj set startWerObiekt='2016-05-04' where ID=?", {dzialka2.id}));
    ASSERT_TRUE((*a)->execute("update Obj set startWerObiekt='2015-01-01T08:00:00' where ID=?", {udzial.id}));
    a->reset();
    fs::copy_file(dir / "A.kk5", dir / "B.kk5");

    auto b = kit::db::store::open(dir / "B.kk5", model_projektu());
    ASSERT_TRUE(b.has_value());
    kit::db::store& s = **b;
    ASSERT_TRUE(s.execute("delete from Obj where ID in (?,?)", {dzialka.id, przewod.id}));
    ASSERT_TRUE(s.execute("update Obj set startWerObiekt='2020-01-01T10:00:00' where ID=?", {udzial.id}));
    ASSERT_TRUE(s.execute("update Obj set startWerObiekt='2016-05-04T00:00:00' where ID=?", {dzialka2.id}));
    // Attributes are no part of the comparison: a changed one with the same version is no row.
    ASSERT_TRUE(s.execute("update Obj set Attr=json_set(Attr,'$.kondygnacjeNadziemne',99) where ID=?", {budynek2.id}));
    ASSERT_TRUE(s.execute("insert into Obj(Typ,GML_Id,Attr,startWerObiekt) select Typ, GML_Id||'x', "
                          "json_set(Attr,'$.lokalnyId','nowy-1'), startWerObiekt from Obj where ID=?",
                          {budynek.id}));
    nowy_b = s.db().last_insert_id();
    ASSERT_GT(nowy_b, 0);
  }

  static obiekt_a pierwszy(kit::db::store& s, const std::string& typ, int ktory) {
    const auto t = s.execute_list(
        "select ID, jsonget(Attr,'lokalnyId') from Obj where Typ=? and GML_Id<>'' order by ID limit 1 offset ?",
        {typ, int64_t{ktory}});
    if (!t || t->rows.empty()) return {};
    return {std::get<int64_t>(t->rows[0][0]), kit::to_text(t->rows[0][1])};
  }

  test::temp_dir dir;
  obiekt_a dzialka, dzialka2, udzial, budynek, budynek2, przewod;
  int64_t nowy_b = 0;
};

using wiersz = std::tuple<rodzaj_roznicy, std::string, int64_t, int64_t, std::string>;

TEST_F(PorownanieProjektow, FindsTheEditsOfTheOtherStateAndLeavesItsFileAlone) {
  ASSERT_FALSE(dzialka.klucz.empty());
  ASSERT_FALSE(przewod.klucz.empty());
  const std::string przed = test::read_file(dir / "B.kk5");
  auto a = kit::db::store::open(dir / "A.kk5", model_projektu());
  ASSERT_TRUE(a.has_value());
  auto b = otworz_drugi_projekt(dir / "B.kk5");
  ASSERT_TRUE(b.has_value()) << b.error();

  const auto usuniety_dz = wiersz{rodzaj_roznicy::tylko_w_a, dzialka.klucz, dzialka.id, -1, "EGB_DzialkaEwidencyjna"};
  const auto usuniety_ges =
      wiersz{rodzaj_roznicy::tylko_w_a, przewod.klucz, przewod.id, -1, "GES_PrzewodElektroenergetyczny"};
  const auto nowy = wiersz{rodzaj_roznicy::tylko_w_b, "nowy-1", -1, nowy_b, "EGB_Budynek"};
  const auto wersja = wiersz{rodzaj_roznicy::inna_wersja, udzial.klucz, udzial.id, udzial.id, "EGB_UdzialWlasnosci"};
  struct przypadek {
    const char* nazwa;
    opcje_porownania o;
    std::vector<wiersz> oczekiwane;
  };
  const std::vector<przypadek> przypadki = {
      {"wszystkie klasy", {}, {usuniety_dz, usuniety_ges, nowy, wersja}},
      {"żadna klasa to wszystkie", {.egib = false, .gesut = false, .bdot = false},
       {usuniety_dz, usuniety_ges, nowy, wersja}},
      {"bez EGiB", {.egib = false}, {usuniety_ges}},
      {"bez GESUT", {.gesut = false}, {usuniety_dz, nowy, wersja}},
      {"tylko udziały", {.tylko_udzialy = true, .gesut = true}, {wersja}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto r = porownaj_projekty(**a, **b, p.o, "A", "B");
    std::vector<wiersz> dostane;
    for (const auto& x : r) dostane.emplace_back(x.rodzaj, x.gml_id, x.id_a, x.id_b, x.klasa);
    auto oczekiwane = p.oczekiwane;
    std::ranges::sort(dostane);
    std::ranges::sort(oczekiwane);
    EXPECT_EQ(dostane, oczekiwane);
    for (const auto& x : r) {
      if (x.rodzaj == rodzaj_roznicy::inna_wersja)
        EXPECT_EQ(x.opis, "Zmiana wersji obiektu\r\nA: 2015-01-01T08:00:00\r\nB: 2020-01-01T10:00:00");
      else
        EXPECT_EQ(x.opis, x.rodzaj == rodzaj_roznicy::tylko_w_a ? "B: brak obiektu" : "A: brak obiektu");
    }
  }
  b->reset();
  EXPECT_EQ(test::read_file(dir / "B.kk5"), przed);
}

TEST_F(PorownanieProjektow, AProjectComparedWithItsOwnCopyHasNoDifference) {
  auto a = kit::db::store::open(dir / "A.kk5", model_projektu());
  ASSERT_TRUE(a.has_value());
  fs::copy_file(dir / "A.kk5", dir / "kopia.kk5");
  auto b = otworz_drugi_projekt(dir / "kopia.kk5");
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_TRUE(porownaj_projekty(**a, **b, {}, "A", "kopia").empty());
}

}  // namespace
}  // namespace dira
