// The comparison of two states of the county project: B is A's copy with known edits, read
// through the read-only opening; the rows are those edits and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/porownanie_projektow.h"
#include "gml/import_gml.h"
#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "model/drugi_projekt.h"
#include "model/project_model.h"
#include "model/teryt.h"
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

  /// The comparison of A, as the open project, with the file b.
  static std::vector<roznica_obiektu> porownaj(kit::db::store& a, kit::db::store& b, const opcje_porownania& o = {},
                                              const std::string& nazwa_b = "B") {
    kontekst k;
    k.Database = &a;
    return porownaj_projekty(k, b, o, "A", nazwa_b);
  }

  /// A single value of a query, as text ("" without a row).
  static std::string jedno(kit::db::store& s, const std::string& sql, const kit::db::params& p = {}) {
    const auto t = s.execute_list(sql, p);
    if (!t || t->rows.empty()) return {};
    return kit::to_text(t->rows[0][0]);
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
  // A share's row points at its unit's parcel on both sides.
  const int64_t dzialka_udzialu = std::stoll(jedno(
      **a, "select o.ID from Obj o, json_each(o.Links,'$.JRG2') j where j.value=(select json_extract(Links,'$.JRG[0]') "
           "from Obj where ID=?) order by o.ID limit 1",
      {udzial.id}));
  const auto wersja =
      wiersz{rodzaj_roznicy::inna_wersja, udzial.klucz, dzialka_udzialu, dzialka_udzialu, "EGB_UdzialWlasnosci"};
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
    const auto r = porownaj(**a, **b, p.o);
    std::vector<wiersz> dostane;
    for (const auto& x : r) dostane.emplace_back(x.rodzaj, x.gml_id, x.id_a, x.id_b, x.klasa);
    auto oczekiwane = p.oczekiwane;
    std::ranges::sort(dostane);
    std::ranges::sort(oczekiwane);
    EXPECT_EQ(dostane, oczekiwane);
    for (const auto& x : r) {
      if (x.rodzaj == rodzaj_roznicy::inna_wersja)  // the share's owner lines follow (below)
        EXPECT_TRUE(x.opis.starts_with("Zmiana wersji obiektu\r\nA: 2015-01-01T08:00:00\r\nB: 2020-01-01T10:00:00\r\n"))
            << x.opis;
      else
        EXPECT_EQ(x.opis, x.rodzaj == rodzaj_roznicy::tylko_w_a ? "B: brak obiektu" : "A: brak obiektu");
    }
  }
  // Each row names its object as the panels do: the parcel by "dz." and its number (the
  // identifier's last part), a building by its identifier, a utility line (no identifier) not at all.
  const std::string idd = jedno(**a, "select jsonget(Attr,'idDzialki') from Obj where ID=?", {dzialka.id});
  ASSERT_NE(idd.rfind('.'), std::string::npos);
  const std::string idb = jedno(**b, "select jsonget(Attr,'idBudynku') from Obj where ID=?", {nowy_b});
  ASSERT_FALSE(idb.empty());
  std::map<std::string, std::string> nazwy;
  for (const auto& x : porownaj(**a, **b)) nazwy[x.gml_id] = x.nazwa;
  EXPECT_EQ(nazwy[dzialka.klucz], "dz. " + idd.substr(idd.rfind('.') + 1));
  EXPECT_EQ(nazwy["nowy-1"], idb);
  EXPECT_EQ(nazwy[przewod.klucz], "");
  b->reset();
  EXPECT_EQ(test::read_file(dir / "B.kk5"), przed);
}

TEST_F(PorownanieProjektow, AProjectComparedWithItsOwnCopyHasNoDifference) {
  auto a = kit::db::store::open(dir / "A.kk5", model_projektu());
  ASSERT_TRUE(a.has_value());
  fs::copy_file(dir / "A.kk5", dir / "kopia.kk5");
  auto b = otworz_drugi_projekt(dir / "kopia.kk5");
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_TRUE(porownaj(**a, **b, {}, "kopia").empty());
}

// A share's row on each side it has: the owners of that side's store read by the share's
// GML_Id, the unit's identifier, and the unit's parcel found by a link naming the unit whole.
TEST_F(PorownanieProjektow, ShareRowsNameEachSidesOwnersAndPointAtTheUnitsParcel) {
  auto a = kit::db::store::open(dir / "A.kk5", model_projektu());
  ASSERT_TRUE(a.has_value());
  kit::db::store& sa = **a;
  // Shares of three units, each unit with a parcel that is not the first parcel of the project.
  const auto t = sa.execute_list(
      "select u.ID, json_extract(u.Links,'$.JRG[0]'), json_extract(u.Links,'$.instytucja3[0]'), "
      "(select min(o.ID) from Obj o, json_each(o.Links,'$.JRG2') j where j.value=json_extract(u.Links,'$.JRG[0]')) "
      "from Obj u where u.Typ='EGB_UdzialWlasnosci' and json_extract(u.Links,'$.instytucja3[0]') is not null "
      "and (select min(o.ID) from Obj o, json_each(o.Links,'$.JRG2') j where j.value=json_extract(u.Links,'$.JRG[0]')) > "
      "(select min(ID) from Obj where Typ='EGB_DzialkaEwidencyjna') order by u.ID");
  ASSERT_TRUE(t);
  std::set<std::string> jednostki;
  struct udzial_jr {
    int64_t id = 0;
    std::string jr, instytucja;
    int64_t dzialka = 0;
  };
  std::vector<udzial_jr> u;
  for (const auto& r : t->rows)
    if (jednostki.insert(kit::to_text(r[1])).second)
      u.push_back({std::get<int64_t>(r[0]), kit::to_text(r[1]), kit::to_text(r[2]), std::get<int64_t>(r[3])});
  ASSERT_GE(u.size(), 3u);
  auto nazwa_jr = [&](const udzial_jr& x) {
    return jedno(sa, "select json_extract(Attr,'$.idJednostkiRejestrowej') from Obj where GML_Id=?", {x.jr});
  };
  auto klucz = [&](const udzial_jr& x) { return jedno(sa, "select json_extract(Attr,'$.lokalnyId') from Obj where ID=?", {x.id}); };
  auto wersja = [&](const udzial_jr& x) { return jedno(sa, "select startWerObiekt from Obj where ID=?", {x.id}); };
  const std::string instytucja_a =
      jedno(sa, "select json_extract(Attr,'$.nazwaPelna') from Obj where GML_Id=?", {u[0].instytucja});
  ASSERT_FALSE(instytucja_a.empty());
  ASSERT_FALSE(nazwa_jr(u[0]).empty());

  fs::copy_file(dir / "A.kk5", dir / "C.kk5");
  {
    auto c = kit::db::store::open(dir / "C.kk5", model_projektu());
    ASSERT_TRUE(c.has_value());
    kit::db::store& s = **c;
    // The first share's version moves on and its institution is renamed; a parcel before the
    // unit's own names a unit whose identifier starts with the unit's.
    ASSERT_TRUE(s.execute("update Obj set startWerObiekt='2024-02-02T12:00:00' where ID=?", {u[0].id}));
    ASSERT_TRUE(s.execute("update Obj set Attr=json_set(Attr,'$.nazwaPelna','Instytucja w B') where GML_Id=?",
                          {u[0].instytucja}));
    ASSERT_TRUE(s.execute("update Obj set Links=json_set(Links,'$.JRG2',json_array(?)) where ID=(select min(ID) from "
                          "Obj where Typ='EGB_DzialkaEwidencyjna')",
                          {u[0].jr + "-dawna"}));
    // The second share is gone from B; the third loses its unit and moves on.
    ASSERT_TRUE(s.execute("delete from Obj where ID=?", {u[1].id}));
    ASSERT_TRUE(s.execute("update Obj set Links=json_remove(Links,'$.JRG'), startWerObiekt='2024-02-03' where ID=?",
                          {u[2].id}));
  }
  auto c = otworz_drugi_projekt(dir / "C.kk5");
  ASSERT_TRUE(c.has_value()) << c.error();
  const std::string wlasciciel_b = "\r\nPodmiot: Instytucja w B; \r\nPrzedmiot: " + nazwa_jr(u[0]);
  const std::string wlasciciel_a = "\r\nPodmiot: " + instytucja_a + "; \r\nPrzedmiot: " + nazwa_jr(u[0]);
  const std::string instytucja_a1 =
      jedno(sa, "select json_extract(Attr,'$.nazwaPelna') from Obj where GML_Id=?", {u[1].instytucja});
  const std::vector<wiersz> oczekiwane = {
      {rodzaj_roznicy::inna_wersja, klucz(u[0]), u[0].dzialka, u[0].dzialka,
       "Zmiana wersji obiektu\r\nA: " + wersja(u[0]) + "\r\nB: 2024-02-02T12:00:00" + wlasciciel_b + wlasciciel_a},
      {rodzaj_roznicy::tylko_w_a, klucz(u[1]), u[1].dzialka, -1,
       "C: brak obiektu\r\nPodmiot: " + instytucja_a1 + "; \r\nPrzedmiot: " + nazwa_jr(u[1])},
      // B's side has no unit, so B's id stays the share's; A's side still names its unit.
      {rodzaj_roznicy::inna_wersja, klucz(u[2]), u[2].dzialka, u[2].id,
       "Zmiana wersji obiektu\r\nA: " + wersja(u[2]) + "\r\nB: 2024-02-03\r\nPodmiot: " +
           jedno(sa, "select json_extract(Attr,'$.nazwaPelna') from Obj where GML_Id=?", {u[2].instytucja}) +
           "; \r\nPrzedmiot: " + nazwa_jr(u[2])},
  };
  std::vector<wiersz> dostane;
  for (const auto& x : porownaj(sa, **c, {.tylko_udzialy = true}, "C"))
    dostane.emplace_back(x.rodzaj, x.gml_id, x.id_a, x.id_b, x.opis);
  auto o = oczekiwane;
  std::ranges::sort(dostane);
  std::ranges::sort(o);
  EXPECT_EQ(dostane, o);
}

// Each side's precincts are named by its own precinct objects, whatever the process-wide
// cache of precinct names learned from the open project before.
TEST_F(PorownanieProjektow, EachSidesPrecinctNamesComeFromItsOwnProject) {
  auto a = kit::db::store::open(dir / "A.kk5", model_projektu());
  ASSERT_TRUE(a.has_value());
  const std::string id_dz = jedno(**a, "select json_extract(Attr,'$.idDzialki') from Obj where ID=?", {dzialka.id});
  const std::string id_bud = jedno(**a, "select json_extract(Attr,'$.idBudynku') from Obj where ID=?", {budynek.id});
  ASSERT_FALSE(id_dz.empty());
  ASSERT_FALSE(id_bud.empty());
  const std::string obreb_dz = obr_nazwa(id_dz, a->get());
  const std::string obreb_bud = obr_nazwa(id_bud, a->get());
  ASSERT_FALSE(obreb_dz.empty());
  ASSERT_FALSE(obreb_bud.empty());
  {
    auto b = kit::db::store::open(dir / "B.kk5", model_projektu());
    ASSERT_TRUE(b.has_value());
    ASSERT_TRUE((*b)->execute(
        "update Obj set Attr=json_set(Attr,'$.nazwaWlasna','Obręb w B') where Typ='EGB_ObrebEwidencyjny'"));
  }
  auto b = otworz_drugi_projekt(dir / "B.kk5");
  ASSERT_TRUE(b.has_value()) << b.error();
  std::map<std::string, std::string> obreby;
  for (const auto& x : porownaj(**a, **b)) obreby[x.gml_id] = x.obreb;
  EXPECT_EQ(obreby[dzialka.klucz], obreb_dz);  // A's parcel, named in A
  EXPECT_EQ(obreby["nowy-1"], "Obręb w B");     // B's building, named in B
  // The comparison leaves the shared cache as A's names.
  EXPECT_EQ(obr_nazwa(id_bud, a->get()), obreb_bud);
}

// Two states of a generated project, the second written from the first by a Python edit: the
// rows are the differences Python finds between the two files by lokalnyId and version start,
// and B's file stays byte for byte as it was, and sound.
TEST(PorownanieStanow, RowsAreThePythonDiffOfTwoGeneratedStates) {
  const fs::path gen = test::shared_dir() / "tools" / "gen_gml.py";
  const fs::path stan = fs::path(DIRA_SOURCE_DIR) / "tools" / "stan_projektu.py";
  if (!fs::exists(gen)) GTEST_SKIP() << "no generator";
  test::temp_dir dir;
  const std::string polecenie = "python3 '" + gen.string() + "' --quiet --model egib2021 --parcels 60 --seed 7 "
                                "--with-subjects --out '" + (dir / "a.gml").string() + "' && python3 '" +
                                stan.string() + "' '" + (dir / "a.gml").string() + "' '" + (dir / "b.gml").string() +
                                "' --usun 17 --wersja 11 --nowy 19 > '" + (dir / "roznice.txt").string() + "'";
  ASSERT_EQ(std::system(polecenie.c_str()), 0);
  std::vector<std::pair<int, std::string>> oczekiwane;
  {
    std::istringstream in(test::read_file(dir / "roznice.txt"));
    int rodzaj = 0;
    std::string klucz;
    while (in >> rodzaj >> klucz) oczekiwane.emplace_back(rodzaj, klucz);
  }
  ASSERT_GT(oczekiwane.size(), 30u);
  for (const char* n : {"a", "b"}) {
    const auto w = import_gml_do_projektu(dir / (std::string(n) + ".gml"), dir.path(), n);
    ASSERT_TRUE(w.ok) << w.komunikat;
  }
  const std::string przed = test::read_file(dir / "b.kk5");
  auto a = kit::db::store::open(dir / "a.kk5", model_projektu());
  ASSERT_TRUE(a.has_value());
  auto b = otworz_drugi_projekt(dir / "b.kk5");
  ASSERT_TRUE(b.has_value()) << b.error();
  kontekst k;
  k.Database = a->get();
  k.schemat = &kodek_obj::schemat_2021();
  std::vector<std::pair<int, std::string>> dostane;
  for (const auto& r : porownaj_projekty(k, **b, {.schemat = &kodek_obj::schemat_2021()}, "a", "b"))
    dostane.emplace_back(static_cast<int>(r.rodzaj), r.gml_id);
  std::ranges::sort(dostane);
  std::ranges::sort(oczekiwane);
  EXPECT_EQ(dostane, oczekiwane);
  b->reset();
  EXPECT_EQ(test::read_file(dir / "b.kk5"), przed);
  auto c = kit::db::connection::open(dir / "b.kk5");
  ASSERT_TRUE(c.has_value());
  auto st = (*c)->prepare("pragma integrity_check");
  ASSERT_EQ(st.step(), kit::db::step_result::row);
  EXPECT_EQ(kit::to_text(st.column(0)), "ok");
}

}  // namespace
}  // namespace dira
