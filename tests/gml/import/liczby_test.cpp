// Coordinates that are no numbers and texts past the cap: the import stops with the object and
// the line, and the project stays as it was.
#include <gtest/gtest.h>

#include <set>

#include "gml/import_geometria.h"
#include "kit/db/array_codec.h"
#include "model/obj_geometry.h"
#include "import_fixture.h"

namespace dira {
namespace {

// The feature's list sits on line 5 of the file (the wrapper takes lines 1-2).
std::string budynek(const std::string& id, const std::string& element, const std::string& tekst) {
  const bool lista = element == "posList";
  return "<gml:featureMember><egb:EGB_Budynek gml:id=\"" + id + "\"><egb:idIIP><egb:lokalnyId>" + id +
         "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw></egb:idIIP>\n"
         "<egb:geometria>" +
         (lista ? "<gml:LineString srsName=\"EPSG:2178\">" : "<gml:Point srsName=\"EPSG:2178\">") + "\n<gml:" + element +
         ">" + tekst + "</gml:" + element + ">\n" + (lista ? "</gml:LineString>" : "</gml:Point>") +
         "</egb:geometria></egb:EGB_Budynek></gml:featureMember>\n";
}

std::string prezentacja(const std::string& id, const std::string& tekst) {
  return "<gml:featureMember><egb:KR_ObiektKarto gml:id=\"" + id +
         "\"><egb:kodKarto>SUEP</egb:kodKarto><egb:geometria>\n<gml:LineString srsName=\"EPSG:2178\">\n"
         "<gml:posList>" + tekst + "</gml:posList>\n</gml:LineString></egb:geometria></egb:KR_ObiektKarto>"
         "</gml:featureMember>\n";
}

// NaN, infinities and -1.7e308 were stored as they were; 1e400, "5796303,81" and "abc" became
// 0.0, and the import said it succeeded.
TEST(LiczbyGml, AFeatureWithAnUnreadableCoordinateStopsTheImport) {
  struct przypadek {
    const char* nazwa;
    std::string czlon;
    const char* zly;
  };
  // The last column is the word the message must quote, whole up to the next space: "5796303,81",
  // not just the part before the comma. -1.7e308 fits in a double and is refused all the same, so
  // being finite is not enough; 1e400 does not fit at all.
  const przypadek tabela[] = {
      {"NaN", budynek("B_nan", "pos", "NaN 7478521.61"), "NaN"},
      {"nan lower", budynek("B_nan2", "pos", "5792200.69 nan"), "nan"},
      {"INF", budynek("B_inf", "posList", "5792200 7478521 INF 7478522"), "INF"},
      {"-inf", budynek("B_minf", "posList", "5792200 7478521 5792201 -inf"), "-inf"},
      {"-1.7e308", budynek("B_huge", "pos", "-1.7e308 7478521.61"), "-1.7e308"},
      {"1e400", budynek("B_range", "pos", "1e400 7478521.61"), "1e400"},
      {"decimal comma", budynek("B_comma", "pos", "5796303,81 7478521.61"), "5796303,81"},
      {"letters", budynek("B_abc", "posList", "5792200 7478521 abc 7478522"), "abc"},
      {"sign twice", budynek("B_sign", "pos", "+-5792200 7478521"), "+-5792200"},
      {"presentation list", prezentacja("K_zly", "5500000 7500000 55000x0 7500010"), "55000x0"},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    // Each row gets its own project with one good import in it, so that "unchanged" means a kept
    // row and not merely an empty table.
    test::projekt_testowy prj;
    const auto dobry = prj.katalog() / "dobry.gml";
    test::write_file(dobry, test::gml_2021(budynek("B_dobry", "pos", "5792200.69 7478521.61")));
    ASSERT_TRUE(prj.importuj(dobry).ok);
    const int przed = prj.ile();

    const auto plik = prj.katalog() / "zly.gml";
    // The valid feature ahead of the bad one is read first. Its absence at the end shows that rows
    // from before the error are taken back too.
    test::write_file(plik, test::gml_2021(budynek("B_przed", "pos", "1 2") + p.czlon));
    const auto w = prj.importuj(plik);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, blad_importu::odczyt);
    // The identifier is cut out of the row's own text, between the 8 characters of gml:id=" and
    // the next quote, so the table need not repeat it.
    const std::string id = p.czlon.substr(p.czlon.find("gml:id=\"") + 8, p.czlon.find('"', p.czlon.find("gml:id=\"") + 8) -
                                                                           p.czlon.find("gml:id=\"") - 8);
    EXPECT_NE(w.komunikat.find(msg_zla_wspolrzedna(p.zly, id, 9)), std::string::npos)
        << w.komunikat << " (the second feature's list is on line 9)";
    EXPECT_EQ(prj.ile(), przed) << "the project stays as it was";
    EXPECT_EQ(prj.ile("GML_Id like '%B_przed'"), 0);
  }
}

// A posList with one number left out was read two at a time all the same: every vertex after
// the gap moved by one axis. A count that does not fit the dimension stops the import with the
// object and the line; heights of srsDimension 3 are read past.
TEST(LiczbyGml, ACoordinateListThatDoesNotFitItsDimensionStopsTheImport) {
  const auto dzialka = [](const std::string& id, const std::string& wymiar, const std::string& element,
                          const std::string& tekst) {
    // An empty value leaves the attribute out entirely, which tests the default of two numbers per
    // point.
    const std::string atr = wymiar.empty() ? "" : " srsDimension=\"" + wymiar + "\"";
    return "<gml:featureMember><egb:EGB_Budynek gml:id=\"" + id + "\"><egb:idIIP><egb:lokalnyId>" + id +
           "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw></egb:idIIP>\n"
           "<egb:geometria><gml:Polygon srsName=\"EPSG:2178\"" + atr + "><gml:exterior><gml:LinearRing>\n<gml:" +
           element + ">" + tekst + "</gml:" + element + ">\n</gml:LinearRing></gml:exterior></gml:Polygon>"
           "</egb:geometria></egb:EGB_Budynek></gml:featureMember>\n";
  };
  // Four points, the last repeating the first, make 8 numbers. substr(8) drops the first number
  // and its space and leaves 7, an odd count.
  const std::string pierscien = "5792200 7478520 5792210 7478520 5792210 7478530 5792200 7478520";
  const std::string z_wysokoscia = "5792200 7478520 101.5 5792210 7478520 101.5 5792210 7478530 102 5792200 7478520 101.5";
  struct przypadek {
    const char* nazwa;
    std::string czlon;
    std::string komunikat;  ///< empty: the file imports
  };
  // Eight numbers do not divide by 3, so pairs under srsDimension 3 are refused. They do divide by
  // 4, so that row can fail only on the dimension itself. The heights row has 12 numbers, four
  // points of three.
  const przypadek tabela[] = {
      {"one number missing", dzialka("B_brak", "", "posList", pierscien.substr(8)),
       msg_zla_liczba_wspolrzednych(7, 2, "B_brak", 9)},
      {"one number missing, 2 given", dzialka("B_brak2", "2", "posList", pierscien.substr(8)),
       msg_zla_liczba_wspolrzednych(7, 2, "B_brak2", 9)},
      {"pairs under srsDimension 3", dzialka("B_3", "3", "posList", pierscien), msg_zla_liczba_wspolrzednych(8, 3, "B_3", 9)},
      {"a pos of one number", budynek("B_pos", "pos", "5792200.69"), msg_zla_liczba_wspolrzednych(1, 2, "B_pos", 9)},
      {"a pos of three", budynek("B_pos3", "pos", "5792200.69 7478521.61 5"), msg_zla_liczba_wspolrzednych(3, 2, "B_pos3", 9)},
      {"srsDimension 4", dzialka("B_4", "4", "posList", pierscien), msg_zly_wymiar("4", "B_4", 8)},
      {"heights of srsDimension 3", dzialka("B_z", "3", "posList", z_wysokoscia), ""},
      {"whole pairs", dzialka("B_2", "", "posList", pierscien), ""},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    test::projekt_testowy prj;
    const auto plik = prj.katalog() / "lista.gml";
    test::write_file(plik, test::gml_2021(budynek("B_przed", "pos", "1 2") + p.czlon));
    const auto w = prj.importuj(plik);
    if (!p.komunikat.empty()) {
      EXPECT_FALSE(w.ok);
      EXPECT_NE(w.komunikat.find(p.komunikat), std::string::npos) << w.komunikat;
      // The project was empty before, so 0 also means that B_przed, read ahead of the faulty list,
      // was not kept.
      EXPECT_EQ(prj.ile(), 0) << "the project stays as it was";
      continue;
    }
    ASSERT_TRUE(w.ok) << w.komunikat;
    // The ids of the two rows that import, B_z and B_2, are three characters long, and the fixed
    // length relies on that. The leading % passes over the namespace put before the id.
    const auto r = prj.db().execute_list("select X, Y from Obj where GML_Id like '%" + std::string(p.czlon.substr(
        p.czlon.find("gml:id=\"") + 8, 3)) + "'");
    ASSERT_TRUE(r && r->rows.size() == 1);
    const auto x = kit::db::decode_doubles(std::get<kit::blob>(r->rows[0][0]));
    const auto y = kit::db::decode_doubles(std::get<kit::blob>(r->rows[0][1]));
    ASSERT_TRUE(x && y);
    // A set makes the check independent of where the ring starts and which way it runs, and merges
    // the repeated closing point. Markers and the entry after each are skipped because they are
    // not coordinates. A height read as a coordinate would add points with values near 101.
    std::set<std::pair<double, double>> punkty;
    for (size_t i = 0; i < x->size(); ++i)
      if (!is_geom_marker((*x)[i]) && !(i > 0 && is_geom_marker((*x)[i - 1]))) punkty.insert({(*x)[i], (*y)[i]});
    EXPECT_EQ(punkty, (std::set<std::pair<double, double>>{{5792200, 7478520}, {5792210, 7478520}, {5792210, 7478530}}));
  }
}

TEST(LiczbyGml, StandardNotationsAreCoordinates) {
  struct przypadek {
    const char* tekst;
    double x, y;
  };
  const przypadek tabela[] = {
      {"+5792200.69 7478521.61", 5792200.69, 7478521.61},
      {"5.7922e6 7.4785E+6", 5792200, 7478500},
      {".5 5.", 0.5, 5},
      {"-12 0", -12, 0},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.tekst);
    // The geometry is fed directly, without a file or a project: the element name comes first,
    // then its text. A false result from pozycje means there was no error.
    geometria_obiektu g;
    g.element("gml:Point");
    EXPECT_FALSE(g.pozycje(p.tekst, {}));
    // A point is stored as two leading entries and then its coordinate, hence size 3 and index 2.
    ASSERT_EQ(g.X.size(), 3u);
    EXPECT_DOUBLE_EQ(g.X[2], p.x);
    EXPECT_DOUBLE_EQ(g.Y[2], p.y);
  }
}

// A 400 MB coordinate list once took the import to 2-3 GB of memory.
TEST(LiczbyGml, AnElementTextPastTheCapIsRefusedWithItsLine) {
  test::projekt_testowy prj;
  const auto dobry = prj.katalog() / "dobry.gml";
  test::write_file(dobry, test::gml_2021(budynek("B_dobry", "pos", "5792200.69 7478521.61")));
  ASSERT_TRUE(prj.importuj(dobry).ok);
  const int przed = prj.ile();

  // The pair is 22 characters long, so the loop stops at 300014, between the two caps used below.
  // Whole pairs keep the list valid, which leaves its length as the only ground for refusal.
  std::string lista;
  while (lista.size() < 300'000) lista += "5792200.69 7478521.61 ";
  const auto plik = prj.katalog() / "dlugi.gml";
  test::write_file(plik, test::gml_2021(budynek("B_dlugi", "posList", lista)));
  ustawienia_importu u;
  u.max_tekst = 200'000;
  const auto w = prj.importuj(plik, u);
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.komunikat.find(msg_za_dlugi_tekst(5, u.max_tekst)), std::string::npos) << w.komunikat;
  EXPECT_EQ(prj.ile(), przed);

  // The same file goes into the same project with only the cap raised. Its success shows that the
  // earlier refusal came from the length and that the failed run does not block a later import.
  u.max_tekst = 400'000;
  const auto ok = prj.importuj(plik, u);
  EXPECT_TRUE(ok.ok) << ok.komunikat << " (within the cap the same file imports)";
}

}  // namespace
}  // namespace dira
