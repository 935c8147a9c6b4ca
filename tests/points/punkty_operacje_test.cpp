// The commands on chosen points: the bulk change and what it passes on to boundary points, the
// parcels written into remarks, OZR numbering, colour and deletion - each undone exactly. On the
// county file converted to the 2021 schemas the bulk change, the write-back that follows it and
// their undo leave Obj and ArchObj as they were, by the sqlite3 program's dump.
#include <gtest/gtest.h>

#include "model/archiwum.h"
#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "model/etykiety.h"
#include "model/geometria_obj.h"
#include "points/punkty_fixture.h"
#include "points/punkty_import.h"
#include "points/punkty_operacje.h"
#include "points/punkty_zapis.h"

namespace {

using namespace dira;

// The commands get this fixed time instead of the clock, so the Data_mod they write can be
// compared exactly.
constexpr const char* stamp = "2024-06-01T10:00:00";

// The stabilisation code "2" and the note "d" differ from what the tests later pass on ("4" and
// "x"), so a value that was not passed on shows up. The local identifier is the number with an "L"
// before it: "1" gives "L1".
std::string attr_gran(const std::string& id) {
  return R"({"lokalnyId":"L)" + id + R"(","startWersjaObiekt":"2020-01-01T00:00:00","idPunktu":")" + id +
         R"(","rodzajStabilizacji":"2","dodatkoweInformacje":"d"})";
}

class Operacje : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stands in for the redrawing of a symbol: it records the object and the new code and reports
    // success, so a test can tell which objects were redrawn and which were left alone.
    uslugi.redakcja = [this](kit::db::store&, int64_t id, const std::string& kod) {
      redakcje.emplace_back(id, kod);
      return true;
    };
  }
  // The context holds a pointer to the fixture's uslugi, so it must not outlive the fixture.
  kontekst k() {
    auto c = test::kontekst_projektu(p, true);
    c.uslugi = &uslugi;
    return c;
  }
  uslugi_programu uslugi;
  int64_t gran(const std::string& nr, double x, double y, const std::string& kod = "EGPGN") {
    const int64_t id = test::dodaj_punkt(p.db(), attr_gran(nr), x, y, "EGB_PunktGraniczny", kod);
    p.db().update_field("Obj", id, "GML_Id", "PL.G_" + nr);
    return id;
  }
  // Counts the whole archive, not the rows of one object, so a test must know how many rows its
  // earlier steps have left there.
  int archiwum() { return var_int(p.db().execute_list("select count(*) from archobj")->rows[0][0]); }

  test::projekt_gml p{{}};
  std::vector<std::pair<int64_t, std::string>> redakcje;
};

// g1 and p1 share number 1 and a place, g2 and p2 share number 2, and p3 has no partner. g2 starts
// with the symbol EGPGS, which STB 4 leads to, and g1 with EGPGN, so just one of them has its
// symbol changed.
TEST_F(Operacje, bulk_change_sets_what_was_chosen_and_passes_codes_to_boundary_points) {
  const int64_t g1 = gran("1", 10, 10);
  const int64_t g2 = gran("2", 20, 20, "EGPGS");
  const int64_t p1 = test::dodaj_punkt(p.db(), R"({"Numer":"1","SPD":"1","OZR":"A","DOD":"x","Operat":"O.1"})", 10, 10);
  const int64_t p2 = test::dodaj_punkt(p.db(), R"({"Numer":"2","SPD":"2"})", 20, 20, "Punkty", "EGPGS");
  const int64_t p3 = test::dodaj_punkt(p.db(), R"({"Numer":"3","ISD":"1"})", 30, 30);  // no boundary point
  p.db().update_field("Obj", p1, "TagStr", std::string("stara uwaga"));

  // The category alone: the points and their modification time, not the boundary points.
  zmiana_atrybutow z;
  z.kat = "Punkty niepodlegające modyfikacji";
  auto w = zmien_atrybuty(k(), {p1, p3}, z, stamp);
  EXPECT_TRUE(w.zapisano);
  EXPECT_EQ(w.zmienione, 2);
  // p1 does have a boundary point, g1, but the category is not among the values passed on, so none
  // is counted.
  EXPECT_EQ(w.graniczne, 0);
  EXPECT_EQ(test::atrybut(p.db(), p1, "KAT"), z.kat);
  EXPECT_EQ(test::atrybut(p.db(), p1, "Data_mod"), stamp);
  // p2 was not in the list of ids, so its category stays empty.
  EXPECT_EQ(test::atrybut(p.db(), p2, "KAT"), "");
  EXPECT_EQ(test::atrybut(p.db(), p1, "SPD"), "1") << "what was not chosen stays";
  // The change carried no remark, and an empty one leaves the old text instead of clearing it.
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "TagStr", "id=?", {p1})), "stara uwaga");
  EXPECT_EQ(archiwum(), 0);

  // STB 4: the point's symbol, passed to its boundary point, whose symbol is redrawn when it was
  // another; the other codes go to the boundary point as the point holds them.
  z = {};
  // The structure was emptied first, so the category of the previous call is not sent again with
  // the code.
  z.stb = 4;
  z.uwagi = "nowa";
  w = zmien_atrybuty(k(), {p1, p2, p3}, z, stamp);
  EXPECT_EQ(w.zmienione, 3);
  // Three points change but only two boundary points, because p3 has none.
  EXPECT_EQ(w.graniczne, 2);
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "Kod", "id=?", {p1})), "EGPGS");
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "Kod", "id=?", {g1})), "EGPGS");
  EXPECT_EQ(test::atrybut(p.db(), g1, "rodzajStabilizacji"), "4");
  // The change itself named only STB and the remark. SPD "1", OZR "A", Operat "O.1" and DOD "x"
  // come from what p1 already held, and DOD replaces the "d" that g1 was made with.
  EXPECT_EQ(test::atrybut(p.db(), g1, "sposobPozyskania"), "1");
  EXPECT_EQ(test::atrybut(p.db(), g1, "oznWMaterialeZrodlowym"), "A");
  EXPECT_EQ(test::atrybut(p.db(), g1, "numerOperatuTechnicznego"), "O.1");
  EXPECT_EQ(test::atrybut(p.db(), g1, "dodatkoweInformacje"), "x");
  EXPECT_EQ(test::atrybut(p.db(), g2, "sposobPozyskania"), "2");
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "TagStr", "id=?", {p3})), "nowa");
  EXPECT_EQ(redakcje, (std::vector<std::pair<int64_t, std::string>>{{g1, "EGPGS"}})) << "g2 had the symbol already";
  // One row for each boundary point written, g2 included although its symbol stayed. The category
  // change before it had added none.
  EXPECT_EQ(archiwum(), 2);
  EXPECT_EQ(var_txt(p.db().execute_list("select group_concat(zgml) from archobj")->rows[0][0]), "0,0")
      << "boundary points as the import wrote them: their state read from GML";

  // Nothing chosen changes nothing.
  EXPECT_EQ(zmien_atrybuty(k(), {p1}, {}, stamp).zmienione, 0);
}

TEST_F(Operacje, colour_delete_and_ozr_numbering_come_back_with_undo) {
  const int64_t g = gran("P.15", 1, 1);
  const int64_t a = test::dodaj_punkt(p.db(), R"({"Numer":"141201_1.0001.P.15"})", 1, 1);
  const int64_t b = test::dodaj_punkt(p.db(), R"({"Numer":"P.16","OZR":"7"})", 2, 2);
  const int64_t c = test::dodaj_punkt(p.db(), R"({"Numer":"17"})", 3, 3);
  // The quotes in the pattern matter: idPunktu is exactly "P.15" and becomes the full number,
  // while the local identifier "LP.15" does not match and stays.
  p.db().execute("update obj set attr=replace(attr,'\"P.15\"','\"141201_1.0001.P.15\"') where id=?", {g});
  // Clears what the set-up may have left in the undo log, so that each undo below takes back a
  // command under test.
  p.db().execute("delete from undo");
  const auto przed = p.zrzut("Obj");

  // Defaults: consecutive numbers from 1 where there is none; the counter skips nothing.
  const std::vector<punkt_ozr> lista{{a, "141201_1.0001.P.15", ""}, {b, "P.16", "7"}, {c, "17", ""}};
  // With the defaults b is left out because it has OZR "7", so the plan holds a with 1 and c with
  // 2.
  auto plan = plan_ozr(lista, {});
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].ozr, "1");
  EXPECT_EQ(plan[1].ozr, "2");
  EXPECT_EQ(plan[1].id, c);
  // With tylko_puste off, b is numbered too and takes the second place: a gets 10 and b gets 11,
  // in place of its "7".
  plan = plan_ozr(lista, {.metoda = metoda_ozr::kolejne, .od = 10, .tylko_puste = false});
  EXPECT_EQ(plan[1].ozr, "11");
  // The designation comes from the point's own number: "141201_1.0001.P.15" gives "15", the part
  // after the last dot.
  plan = plan_ozr(lista, {.metoda = metoda_ozr::z_numeru, .usun_teryt = true, .tylko_puste = false});
  EXPECT_EQ(plan[0].ozr, "15");
  EXPECT_EQ(plan[2].ozr, "17") << "a number without a dot is copied whole";

  // The boundary point of the numbered point says the same designation.
  auto w = zapisz_ozr(k(), plan, stamp);
  EXPECT_EQ(w.zmienione, 3);
  // Only a has a boundary point of its number, so three points are written but one designation is
  // passed on.
  EXPECT_EQ(w.graniczne, 1);
  EXPECT_EQ(test::atrybut(p.db(), a, "OZR"), "15");
  EXPECT_EQ(test::atrybut(p.db(), a, "Data_mod"), stamp);
  // attr_gran writes no such attribute, so here the command adds it rather than replacing a value.
  EXPECT_EQ(test::atrybut(p.db(), g, "oznWMaterialeZrodlowym"), "15");
  EXPECT_EQ(archiwum(), 1);
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));

  EXPECT_EQ(ustaw_kolor_punktow(k(), {a, c, g}, 255).zmienione, 2) << "only survey points";
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  // g is in the list but is neither counted nor deleted, as with the colour above.
  EXPECT_EQ(usun_punkty(k(), {a, b, g}).zmienione, 2);
  EXPECT_FALSE(p.db().retrieve("Obj", a, "id"));
  EXPECT_TRUE(p.db().retrieve("Obj", g, "id")) << "the boundary point stays";
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  p.db().execute("delete from undo");
  // Numbering, colour and deletion were each undone before the next began, so the objects must
  // match the dump taken before the first of them.
  EXPECT_EQ(p.zrzut("Obj"), przed);
}

TEST_F(Operacje, parcels_are_added_to_remarks_without_wiping_them) {
  // Makes a 10 by 10 square from its lowest northing and easting. The first corner is repeated at
  // the end to close the ring.
  auto dzialka = [&](const std::string& idd, double n0, double e0) {
    auto r = p.db().new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = R"({"idDzialki":")" + idd + R"("})";
    ustaw_tablice_obj(r, "X", {1e20, 1, n0, n0, n0 + 10, n0 + 10, n0});
    ustaw_tablice_obj(r, "Y", {1e20, 1, e0, e0 + 10, e0 + 10, e0, e0});
    return p.db().add("Obj", r);
  };
  // Parcel 5 covers eastings 0 to 10 and parcel 6 eastings 10 to 20, both on northings 0 to 10, so
  // they share the edge at easting 10.
  dzialka("1.0001.5", 0, 0);
  dzialka("1.0001.6", 0, 10);
  // On the common boundary; inside one with a remark of its own; outside both with one.
  const int64_t wspolny = test::dodaj_punkt(p.db(), R"({"Numer":"1"})", 5, 10);
  const int64_t wewnatrz = test::dodaj_punkt(p.db(), R"({"Numer":"2"})", 5, 15);
  const int64_t poza = test::dodaj_punkt(p.db(), R"({"Numer":"3"})", 50, 50);
  p.db().update_field("Obj", wewnatrz, "TagStr", std::string("słupek"));
  p.db().update_field("Obj", poza, "TagStr", std::string("poza"));

  test::mapa_projektu_testowa mapa(p.db());
  auto w = dzialki_do_uwag(k(), mapa);
  EXPECT_TRUE(w.zapisano);
  // The point outside both parcels has nothing to add, so it is not counted.
  EXPECT_EQ(w.zmienione, 2);
  auto uwagi = [&](int64_t id) { return var_txt(*p.db().one_field_value("Obj", "TagStr", "id=?", {id})); };
  EXPECT_EQ(uwagi(wspolny), "1.0001.5, 1.0001.6");
  EXPECT_EQ(uwagi(wewnatrz), "słupek, 1.0001.6");
  EXPECT_EQ(uwagi(poza), "poza");
  // A second run finds everything written.
  EXPECT_EQ(dzialki_do_uwag(k(), mapa).zmienione, 0);
  // A parcel already named in the remark is not added again; otherwise the second run would double
  // the list.
  EXPECT_EQ(uwagi(wspolny), "1.0001.5, 1.0001.6");
  EXPECT_EQ(test::grupy_cofania(p.db()).size(), 1u) << "a run that changed nothing leaves no group";
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  EXPECT_EQ(uwagi(wspolny), "");
  EXPECT_EQ(uwagi(wewnatrz), "słupek");
}

TEST(operacje_powiatu, bulk_change_write_back_and_undo_leave_obj_and_archobj_as_they_were) {
  ustawienia_importu u;
  u.katalog_tabel = std::filesystem::path(DIRA_SOURCE_DIR) / "data";
  test::projekt_gml p({test::powiat()}, u);
  auto k = test::kontekst_projektu(p, true);
  // Part of the set-up: it makes survey points from the county's boundary points. The undo log is
  // cleared after it, so the dumps below hold these points and the undo does not reach them.
  ASSERT_TRUE(importuj_punkty(k, "EGB_PunktGraniczny", "", stamp).zapisano);
  p.db().execute("delete from undo");
  const auto obj_przed = p.zrzut("Obj");
  const auto arch_przed = p.zrzut("ArchObj");
  k = test::kontekst_projektu(p, true);

  std::vector<int64_t> ids;
  {
    // Ordering by id makes the choice of five the same on each run.
    auto r = p.db().execute_list("select id from obj where typ='Punkty' order by id limit 5");
    for (const auto& row : r->rows) ids.push_back(var_int(row[0]));
  }
  ASSERT_EQ(ids.size(), 5u);
  zmiana_atrybutow z;
  z.stb = 3;
  z.operat = "P.1432.2024.1";
  z.kat = "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych";
  const auto w = zmien_atrybuty(k, ids, z, stamp);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.graniczne, 5);

  // Then a row edited in the grid: the first point moved by 2 cm.
  kit::mem::table tt;
  // The table is loaded after the bulk change, so the row saved below carries the new values and
  // does not bring back the old ones.
  zaladuj_punkty(p.db(), tt, tabela_listy);
  // The row is read from the table's current position, so the point has to be located before
  // punkt_z_tabeli is called.
  ASSERT_TRUE(tt.locate("id", {ids[0]}));
  auto wiersz = punkt_z_tabeli(tt);
  *wiersz.x += 0.02;
  test::mapa_projektu_testowa mapa(p.db());
  int pytania = 0;
  const auto zapis = zapisz_punkt(k, wiersz, stamp,
                                  {&mapa, {"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego"},
                                   [&](const std::vector<std::string>& o) {
                                     // Agrees to everything proposed by returning the list
                                     // unchanged, and counts how often it was asked.
                                     ++pytania;
                                     return o;
                                   }});
  ASSERT_TRUE(zapis.zapisano);
  EXPECT_TRUE(zapis.gran_przesuniety);
  EXPECT_EQ(pytania, 1);
  EXPECT_FALSE(zapis.przesuniete.empty()) << "the county's boundary points are parcel vertices";
  // Shows that the archive did change, so the equal dumps at the end prove an undo and not an idle
  // command.
  EXPECT_NE(p.zrzut("ArchObj"), arch_przed);

  k = test::kontekst_projektu(p, true);
  const auto grupy = test::grupy_cofania(p.db());
  ASSERT_EQ(grupy.size(), 2u);
  // The newest group comes first: the bulk change ran before the write-back and stands at index 1.
  // Two undos therefore take back the write-back, then the bulk change.
  EXPECT_EQ(grupy[1], std::string(nazwa_zmiany_atrybutow));
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  p.db().execute("delete from undo");
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);
  EXPECT_EQ(p.zrzut("ArchObj"), arch_przed);
}

}  // namespace
