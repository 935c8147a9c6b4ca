// Two-object and layer operations: their shapes against GDAL's SQLite dialect on small shapes
// and on spatial-plan files, and the writes of their results (in place as a new version with an
// archive copy, new objects with identities of their own, deleted inputs, one undo group).

#include "model/rekordy.h"
#include "topology/operacje.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "common/konwersje.h"
#include "kit/gis/sources.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "common/json_attr.h"
#include "model/rejestr.h"
#include "support/test_support.h"

namespace gis = kit::gis;

namespace {

std::unique_ptr<gis::shape> wkt(const std::string& t) { return gis::shape::from_wkt(t); }

double suma_pol(const std::vector<std::unique_ptr<gis::shape>>& w) {
  double s = 0;
  for (const auto& p : w) s += p->area();
  return s;
}

/// One value of a GDAL SQLite-dialect query over `plik` (a file GDAL can open, never written).
std::vector<std::string> ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  const auto ogr = kit::io::find_program("ogrinfo");
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-oo", "WRITE_GFS=NO", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(1), true);
  std::vector<std::string> out;
  size_t p = 0;
  while ((p = r.out.find(") = ", p)) != std::string::npos) {
    p += 4;
    out.push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

double ogr_liczba(const std::filesystem::path& plik, const std::string& sql) {
  const auto w = ogr_sql(plik, sql);
  return w.empty() || w[0] == "(null)" ? 0.0 : std::stod(w[0]);
}

/// A small data source for queries that only compute over literals.
std::filesystem::path zrodlo(const dira::test::temp_dir& dir) {
  const auto p = dir / "punkt.geojson";
  std::ofstream(p) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"a":1},)"
                      R"("geometry":{"type":"Point","coordinates":[0,0]}}]})";
  return p;
}

}  // namespace

TEST(OperacjeKsztaltow, TrimAndJoinAgreeWithGdal) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  dira::test::temp_dir dir;
  const auto src = zrodlo(dir);
  struct przypadek {
    const char* nazwa;
    std::string a, b;
    size_t kawalkow;
  };
  const przypadek przypadki[] = {
      {"overlapping squares", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((5 5,5 15,15 15,15 5,5 5))", 1},
      {"B inside A leaves a hole", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((4 4,4 6,6 6,6 4,4 4))", 1},
      {"B across the middle", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((4 -1,4 11,6 11,6 -1,4 -1))", 2},
      {"B covers A", "POLYGON((2 2,2 3,3 3,3 2,2 2))", "POLYGON((0 0,0 10,10 10,10 0,0 0))", 0},
      {"apart", "POLYGON((0 0,0 1,1 1,1 0,0 0))", "POLYGON((5 5,5 6,6 6,6 5,5 5))", 1},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto a = wkt(p.a), b = wkt(p.b);
    const auto w = dira::przytnij(*a, *b);
    EXPECT_EQ(w.size(), p.kawalkow);
    for (const auto& c : w) EXPECT_EQ(c->part_status(0), 1);
    EXPECT_NEAR(suma_pol(w),
                ogr_liczba(src, "select ST_Area(ST_Difference(ST_GeomFromText('" + p.a + "'), ST_GeomFromText('" + p.b +
                                    "')))"),
                1e-6);
    const auto j = dira::polacz(*a, *b);
    // Joined only when they touch or overlap: B wholly inside A is refused like objects apart.
    const std::string ab = "(ST_GeomFromText('" + p.a + "'), ST_GeomFromText('" + p.b + "'))";
    const bool styka = ogr_liczba(src, "select ST_Touches" + ab + " or ST_Overlaps" + ab) == 1;
    EXPECT_EQ(j.rozlaczne, !styka);
    if (styka) {
      ASSERT_TRUE(j.ksztalt);
      EXPECT_NEAR(j.ksztalt->area(),
                  ogr_liczba(src, "select ST_Area(ST_Union(ST_GeomFromText('" + p.a + "'), ST_GeomFromText('" + p.b +
                                      "')))"),
                  1e-6);
    } else {
      EXPECT_FALSE(j.ksztalt);
    }
  }
}

TEST(OperacjeKsztaltow, LineSplitsIntoPiecesThatKeepTheirHoles) {
  // A square with two holes, the first stored before the outer ring; the line cuts between them.
  gis::shape a(gis::shape_type::polygon);
  for (const auto& ring : std::vector<std::vector<gis::point>>{{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}},
                                                               {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                                               {{7, 7}, {7, 8}, {8, 8}, {8, 7}, {7, 7}}}) {
    a.add_part();
    for (auto p : ring) a.add_point(p);
  }
  // Broken into single parts, the leading hole stays with the ring that holds it.
  const auto czesci = dira::na_czesci(a);
  ASSERT_EQ(czesci.size(), 1u);
  EXPECT_EQ(czesci[0]->part_count(), 3);
  EXPECT_NEAR(czesci[0]->area(), 98.0, 1e-9);

  const auto linia = wkt("LINESTRING(5 -1,5 11)");
  const auto w = dira::przytnij(a, *linia);
  ASSERT_EQ(w.size(), 2u);
  for (const auto& c : w) {
    EXPECT_EQ(c->part_count(), 2);
    EXPECT_EQ(c->part_status(1), -1);
    EXPECT_NEAR(c->area(), 49.0, 1e-9);
  }
  // A line that does not cross leaves A whole.
  const auto obok = wkt("LINESTRING(20 0,20 10)");
  const auto cale = dira::przytnij(a, *obok);
  ASSERT_EQ(cale.size(), 1u);
  EXPECT_NEAR(cale[0]->area(), 98.0, 1e-9);
}

TEST(OperacjeKsztaltow, SpatialPlanZonesAgreeWithGdal) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  const std::string tabela = "StrefaPlanistyczna";
  // Zones that overlap, zones with a gap between them, and zones that only share borders.
  for (const char* nazwa : {"NAKLADANIE", "LUKA", "OK"}) {
    SCOPED_TRACE(nazwa);
    // A copy: reading a GML file leaves a schema file beside it.
    dira::test::temp_dir dir;
    const auto plik = dir / "strefy.gml";
    std::filesystem::copy_file(
        dira::test::shared_data("gml/app2.0") / (std::string("2/strefy/StrefaPlanistyczna_") + nazwa + ".gml"), plik);
    auto l = gis::open_layer(plik);
    ASSERT_TRUE(l);
    auto* v = dynamic_cast<gis::vector_layer*>(l.get());
    ASSERT_TRUE(v);
    v->add_field("id_obj", gis::field_type::number, 10);
    std::vector<gis::shape*> strefy;
    v->for_each([&](gis::shape& s) {
      s.set_field("id_obj", kit::value{s.uid()});
      strefy.push_back(&s);
    });
    ASSERT_GE(strefy.size(), 2u);

    // Every zone trimmed by and joined with every other, as GDAL computes them (pairs named by
    // their gml_id: GDAL's row ids of a self-join of a GML layer do not stay put).
    const auto pary = ogr_sql(plik, "select a.gml_id as ga, b.gml_id as gb, "
                                    "ST_Area(ST_Difference(a.geometria, b.geometria)) as d, "
                                    "ST_Touches(a.geometria, b.geometria) or ST_Overlaps(a.geometria, b.geometria) as t, "
                                    "ST_Area(ST_Union(a.geometria, b.geometria)) as u from " + tabela + " a, " + tabela +
                                    " b where a.gml_id<>b.gml_id");
    ASSERT_EQ(pary.size(), 5 * strefy.size() * (strefy.size() - 1));
    std::map<std::string, const gis::shape*> po_gml;
    for (const gis::shape* s : strefy) po_gml[dira::var_txt(s->get_field("gml_id"))] = s;
    ASSERT_EQ(po_gml.size(), strefy.size());
    for (size_t n = 0; n < pary.size(); n += 5) {
      SCOPED_TRACE(pary[n] + " " + pary[n + 1]);
      const gis::shape* a = po_gml.at(pary[n]);
      const gis::shape* b = po_gml.at(pary[n + 1]);
      const double roznica = std::stod(pary[n + 2]);
      const bool styka = pary[n + 3] == "1";
      const double suma = std::stod(pary[n + 4]);
      // The kit snaps overlays to a 0.1 mm grid: areas of square kilometres move by a fraction
      // of a square metre.
      EXPECT_NEAR(suma_pol(dira::przytnij(*a, *b)), roznica, 1e-2 + roznica * 1e-7);
      const auto u = dira::polacz(*a, *b);
      EXPECT_EQ(u.rozlaczne, !styka);
      if (styka) {
        ASSERT_TRUE(u.ksztalt);
        EXPECT_NEAR(u.ksztalt->area(), suma, 1e-2 + suma * 1e-7);
      }
    }

    // The layer against itself: the common parts of every meeting pair, areas only (touching
    // pairs meet in a line, which is no common part).
    const auto wsp = dira::czesci_wspolne(*v, *v);
    double pole = 0;
    for (const auto& c : wsp) {
      EXPECT_EQ(c.ksztalt->type(), gis::shape_type::polygon);
      EXPECT_GT(c.id_obj, 0);
      pole += c.ksztalt->area();
    }
    const double gdal = ogr_liczba(plik, "select sum(ST_Area(ST_Intersection(a.geometria, b.geometria))) from " +
                                             tabela + " a, " + tabela + " b where ST_Intersects(a.geometria, b.geometria)");
    EXPECT_NEAR(pole, gdal, 1e-2 + gdal * 1e-7);
    const double nakladanie =
        ogr_liczba(plik, "select count(*) from " + tabela + " a, " + tabela +
                             " b where a.gml_id<>b.gml_id and ST_Area(ST_Intersection(a.geometria, b.geometria)) > 0");
    // A piece for each zone over itself and one for each ordered pair that overlaps.
    EXPECT_EQ(static_cast<double>(wsp.size()), static_cast<double>(strefy.size()) + nakladanie);
    const auto ciecie = dira::przeciecie_warstw(*v, *v);
    double pole_ciecia = 0;
    for (const auto& c : ciecie) pole_ciecia += c.ksztalt->area();
    EXPECT_NEAR(pole_ciecia, gdal, 1e-2 + gdal * 1e-7);
  }
}

TEST(OperacjeKsztaltow, LayerPiecesCarryTheirObjectAndSkipLinesAndPoints) {
  gis::vector_layer a, b;
  for (auto* l : {&a, &b}) l->add_field("id_obj", gis::field_type::number, 10);
  auto dodaj = [](gis::vector_layer& l, const std::string& t, int64_t id) {
    auto s = wkt(t);
    gis::shape* d = l.add_shape(*s, false);
    d->set_field("id_obj", kit::value{id});
  };
  dodaj(a, "POLYGON((0 0,0 10,10 10,10 0,0 0))", 7);
  dodaj(a, "LINESTRING(0 0,10 10)", 8);
  dodaj(b, "POLYGON((-1 -1,-1 11,4 11,4 -1,-1 -1))", 1);
  dodaj(b, "POLYGON((6 -1,6 11,11 11,11 -1,6 -1))", 2);
  dodaj(b, "POINT(5 5)", 3);
  const auto w = dira::czesci_wspolne(a, b);
  ASSERT_EQ(w.size(), 2u);
  for (const auto& c : w) {
    EXPECT_EQ(c.id_obj, 7);
    EXPECT_NEAR(c.ksztalt->area(), 40.0, 1e-9);
  }
  // Cut along a line of B: the square in two pieces and the line of A in two fragments.
  gis::vector_layer tn;
  tn.add_field("id_obj", gis::field_type::number, 10);
  dodaj(tn, "LINESTRING(5 -1,5 11)", 1);
  // A line whose box meets the square's but that divides nothing adds no copy of the square.
  dodaj(tn, "LINESTRING(9 9,12 12)", 2);
  const auto c = dira::przeciecie_warstw(a, tn);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_NEAR(c[0].ksztalt->area() + c[1].ksztalt->area(), 100.0, 1e-9);
  EXPECT_EQ(c[2].ksztalt->type(), gis::shape_type::line);
  EXPECT_EQ(c[3].id_obj, 8);
}

// ------------------------------------------------------------------ writing results

namespace {

class ZapisWyniku : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    m_k.schemat = &dira::kodek_obj::schemat_2021();
  }
  int64_t obiekt_ksztalt(const std::string& typ, const std::string& t, const std::string& gml_id,
                         const std::string& attr = R"({"startWersjaObiekt":"2020-01-01T00:00:00","lokalnyId":"x"})") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    dira::shp_to_obj(*wkt(t), r);
    r["Attr"] = attr;
    r["Links"] = std::string(R"({"podstawaUtworzeniaWersjiObiektu":["PL.1_d"],"JRG2":["PL.1_j"]})");
    r["GML_Id"] = gml_id;
    r["Kod"] = std::string("K1");
    r["zGML"] = int64_t{1};
    return m_db->add("Obj", r);
  }
  int64_t etykieta(const std::string& ref) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("Etykieta");
    r["Ref"] = ref;
    r["Etykieta"] = std::string("1");
    return m_db->add("Obj", r);
  }
  std::vector<std::vector<kit::value>> zrzut() {
    auto t = m_db->execute_list("select * from Obj order by ID");
    auto a = m_db->execute_list("select * from ArchObj order by ID");
    auto w = t->rows;
    w.insert(w.end(), a->rows.begin(), a->rows.end());
    return w;
  }
  std::string attr(int64_t id, const std::string& nazwa) {
    const auto d = dira::kol_json(wiersz("Obj", id), "Attr");
    return dira::json_txt(nazwa, d ? &*d : nullptr);
  }
  int64_t licz(const std::string& sql) { return dira::var_int(m_db->execute_list(sql)->rows[0][0]); }
};

}  // namespace

TEST_F(ZapisWyniku, PickedPieceReplacesAOthersAreNewObjectsBIsDeletedAndUndoTakesItAllBack) {
  const int64_t a = obiekt_ksztalt("EGB_KonturUzytkuGruntowego", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "PL.PZGIK.1_a");
  const int64_t b = obiekt_ksztalt("EGB_KonturUzytkuGruntowego", "POLYGON((4 -1,4 11,6 11,6 -1,4 -1))", "PL.PZGIK.1_b");
  const int64_t et_b = etykieta("PL.PZGIK.1_b");
  const auto w = dira::przytnij(*dira::obj_to_shp(wiersz("Obj", a)), *dira::obj_to_shp(wiersz("Obj", b)));
  ASSERT_EQ(w.size(), 2u);
  std::vector<const gis::shape*> wynik{w[0].get(), w[1].get()};
  const auto przed = zrzut();

  // Several pieces and none picked: nothing is written.
  dira::zapis_wyniku z{.id_a = a, .id_b = b, .tryb = dira::tryb_zapisu::w_miejsce_a_usun_b};
  const auto bez = dira::zapisz_wynik(m_k, wynik, z);
  EXPECT_TRUE(bez.brak_wyboru);
  EXPECT_FALSE(bez.zapisano);
  EXPECT_TRUE(zrzut() == przed);

  z.wybrany = 1;
  const auto r = dira::zapisz_wynik(m_k, wynik, z);
  ASSERT_TRUE(r.zapisano);
  EXPECT_EQ(r.zmieniony, a);
  ASSERT_EQ(r.nowe.size(), 1u);
  EXPECT_EQ(r.usuniete, std::vector<int64_t>{b});
  EXPECT_NE(r.warstwy.find("Etykieta|"), std::string::npos);
  // A holds the picked piece as a new version, its old version archived.
  const auto sa = dira::obj_to_shp(wiersz("Obj", a));
  EXPECT_TRUE(sa->equals(*w[1]));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["GML_Id"]), "PL.PZGIK.1_a");
  EXPECT_EQ(licz("select count(*) from ArchObj where GML_Id='PL.PZGIK.1_a'"), 1);
  EXPECT_NE(attr(a, "startWersjaObiekt"), "2020-01-01T00:00:00");
  // The other piece: A's class and code, an identity of its own, no basis of A's version.
  const auto n = wiersz("Obj", r.nowe[0]);
  EXPECT_TRUE(dira::obj_to_shp(n)->equals(*w[0]));
  EXPECT_EQ(dira::var_txt(n["Typ"]), "EGB_KonturUzytkuGruntowego");
  EXPECT_EQ(dira::var_txt(n["Kod"]), "K1");
  EXPECT_NE(dira::var_txt(n["GML_Id"]), "PL.PZGIK.1_a");
  EXPECT_TRUE(dira::var_txt(n["GML_Id"]).starts_with("PL.PZGIK.1_"));
  EXPECT_NE(attr(r.nowe[0], "lokalnyId"), "x");
  // B and its label are gone, B archived as removed.
  EXPECT_FALSE(m_db->retrieve("Obj", b));
  EXPECT_FALSE(m_db->retrieve("Obj", et_b));
  EXPECT_EQ(licz("select count(*) from ArchObj where GML_Id='PL.PZGIK.1_b'"), 1);
  const auto po = zrzut();

  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, r.grupa));
  EXPECT_TRUE(zrzut() == przed);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, r.grupa));
  EXPECT_TRUE(zrzut() == po);
}

TEST_F(ZapisWyniku, ParcelsGetTheirAreaFromTheNewShapeEitherWay) {
  const std::string attr_dz =
      R"({"startWersjaObiekt":"2020-01-01T00:00:00","idDzialki":"1","poleEwidencyjne":"0.0100","koniecWersjaObiekt":"2021-01-01T00:00:00"})";
  const int64_t a = obiekt_ksztalt("EGB_DzialkaEwidencyjna", "POLYGON((0 0,0 100,100 100,100 0,0 0))", "PL.PZGIK.1_d", attr_dz);
  const int64_t b = obiekt_ksztalt("EGB_DzialkaEwidencyjna", "POLYGON((50 -1,50 101,120 101,120 -1,50 -1))", "PL.PZGIK.1_e");
  const auto w = dira::przytnij(*dira::obj_to_shp(wiersz("Obj", a)), *dira::obj_to_shp(wiersz("Obj", b)));
  ASSERT_EQ(w.size(), 1u);
  std::vector<const gis::shape*> wynik{w[0].get()};
  // In place: the area follows the half that is left.
  const auto r = dira::zapisz_wynik(m_k, wynik, {.id_a = a, .id_b = b, .tryb = dira::tryb_zapisu::w_miejsce_a});
  ASSERT_TRUE(r.zapisano);
  EXPECT_EQ(attr(a, "poleEwidencyjne"), "0.5000");
  EXPECT_TRUE(m_db->retrieve("Obj", b));
  // As a new object: its own area, no end of A's version, no basis of A's version.
  const auto r2 = dira::zapisz_wynik(m_k, wynik, {.id_a = a, .id_b = b, .tryb = dira::tryb_zapisu::nowy_usun_oba});
  ASSERT_TRUE(r2.zapisano);
  ASSERT_EQ(r2.nowe.size(), 1u);
  const int64_t n = r2.nowe[0];
  EXPECT_EQ(attr(n, "poleEwidencyjne"), "0.5000");
  EXPECT_EQ(attr(n, "idDzialki"), "1");
  EXPECT_EQ(attr(n, "koniecWersjaObiekt"), "");
  auto links = dira::kol_json(wiersz("Obj", n), "Links");
  ASSERT_TRUE(links);
  EXPECT_FALSE(links->root().find("podstawaUtworzeniaWersjiObiektu"));
  EXPECT_TRUE(links->root().find("JRG2"));
  EXPECT_FALSE(m_db->retrieve("Obj", a));
  EXPECT_FALSE(m_db->retrieve("Obj", b));
}

TEST_F(ZapisWyniku, ParcelsOfTheOlderSchemaKeepTheirOwnNames) {
  m_k.schemat = &dira::kodek_obj::schemat_2015();
  const int64_t a = obiekt_ksztalt(
      "EGB_DzialkaEwidencyjna", "POLYGON((0 0,0 100,100 100,100 0,0 0))", "PL.PZGIK.1_d",
      R"({"idDzialki":"1","powierzchniaEwidencyjna":"0.0100","powierzchniaEwidencyjna#uom":"ha","informacjaODokladnReprezentacjiPola":"2"})");
  auto r = wiersz("Obj", a);
  r["Links"] = std::string(R"({"podstawaPrawnaUtworzeniaWersjiObiektu":["PL.1_d"],"JRG2":["PL.1_j"]})");
  ASSERT_TRUE(m_db->update("Obj", r));
  const auto s = wkt("POLYGON((0 0,0 100,50 100,50 0,0 0))");
  std::vector<const gis::shape*> wynik{s.get()};
  const auto w = dira::zapisz_wynik(m_k, wynik, {.id_a = a, .id_b = 0, .tryb = dira::tryb_zapisu::w_miejsce_a});
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(attr(a, "powierzchniaEwidencyjna"), "0.5000");
  EXPECT_EQ(attr(a, "powierzchniaEwidencyjna#uom"), "ha");
  EXPECT_EQ(attr(a, "informacjaODokladnReprezentacjiPola"), "1");
  EXPECT_EQ(attr(a, "poleEwidencyjne"), "");
  auto links = dira::kol_json(wiersz("Obj", a), "Links");
  ASSERT_TRUE(links);
  EXPECT_FALSE(links->root().find("podstawaPrawnaUtworzeniaWersjiObiektu"));
  EXPECT_TRUE(links->root().find("JRG2"));
  // A project of the older schema keeps no archive copies.
  EXPECT_EQ(licz("select count(*) from ArchObj"), 0);
}

TEST_F(ZapisWyniku, MissingTargetOrEmptyResultWritesNothing) {
  const int64_t a = obiekt_ksztalt("StrefaPlanistyczna", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "PL.ZIPPZP.1_S1");
  const auto s = wkt("POLYGON((0 0,0 5,5 5,5 0,0 0))");
  std::vector<const gis::shape*> wynik{s.get()};
  const auto przed = zrzut();
  auto r = dira::zapisz_wynik(m_k, wynik, {.id_a = a, .id_b = 999, .tryb = dira::tryb_zapisu::w_miejsce_b});
  EXPECT_TRUE(r.brak_obiektu);
  EXPECT_FALSE(r.zapisano);
  r = dira::zapisz_wynik(m_k, {}, {.id_a = a, .id_b = 999, .tryb = dira::tryb_zapisu::nowy});
  EXPECT_FALSE(r.zapisano);
  EXPECT_TRUE(zrzut() == przed);
  // A class outside the register families still gets an identifier of its own.
  r = dira::zapisz_wynik(m_k, wynik, {.id_a = a, .id_b = 999, .tryb = dira::tryb_zapisu::nowy});
  ASSERT_TRUE(r.zapisano);
  ASSERT_EQ(r.nowe.size(), 1u);
  const std::string g = dira::var_txt(wiersz("Obj", r.nowe[0])["GML_Id"]);
  EXPECT_TRUE(g.starts_with("PL.ZIPPZP.1_"));
  EXPECT_NE(g, "PL.ZIPPZP.1_S1");
}

TEST_F(ZapisWyniku, LayerPiecesCountOnlyTheRowsWritten) {
  const int64_t a = obiekt_ksztalt("EGB_KonturUzytkuGruntowego", "POLYGON((0 0,0 10,10 10,10 0,0 0))", "PL.PZGIK.1_a");
  std::vector<dira::kawalek> k;
  k.push_back({wkt("POLYGON((0 0,0 4,4 4,4 0,0 0))"), a});
  k.push_back({wkt("POLYGON((6 0,6 4,10 4,10 0,6 0))"), a});
  k.push_back({wkt("POLYGON((0 6,0 9,3 9,3 6,0 6))"), 4242});  // its object is gone
  const auto przed = zrzut();
  const auto w = dira::zapisz_kawalki(m_k, k, "Wspolne", "");
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.zapisane, 2);
  ASSERT_EQ(w.nowe.size(), 2u);
  std::set<std::string> gml;
  for (int64_t id : w.nowe) {
    const auto r = wiersz("Obj", id);
    EXPECT_EQ(dira::var_txt(r["Typ"]), "Wspolne");
    gml.insert(dira::var_txt(r["GML_Id"]));
  }
  EXPECT_EQ(gml.size(), 2u);
  EXPECT_FALSE(gml.contains("PL.PZGIK.1_a"));
  // Nothing to write is no write.
  std::vector<dira::kawalek> obce;
  obce.push_back({wkt("POLYGON((0 6,0 9,3 9,3 6,0 6))"), 4242});
  const auto n = dira::zapisz_kawalki(m_k, obce, "", "");
  EXPECT_EQ(n.zapisane, 0);
  EXPECT_TRUE(n.grupa.empty());
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_TRUE(zrzut() == przed);
  EXPECT_EQ(dira::raport_punktow(std::string(600, 'a')), std::string(512, 'a') + " ...");
  EXPECT_EQ(dira::raport_punktow("abc"), "abc");
}
