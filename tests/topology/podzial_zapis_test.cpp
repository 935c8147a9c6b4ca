// Storing a division of a generated 2021 project: new parcels and points, one archive copy per
// divided parcel, neighbour and contour, one version per building standing on two divided
// parcels; a failure in the last step leaves the project as it was; the new vertices of several
// points on one old segment; the points tab without a second point of one number; the project
// after the save written by the GML writer, valid by the schemas and consistent by check_gml.py.

#include "topology/podzial_zapis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "gml/gml_zapis.h"
#include "gml/gml_zapis_schemat.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "registers/projekt_gml.h"
#include "model/xsd_schema.h"
#include "support/projekt_testow.h"
#include "topology/etykieta_nowej_dzialki.h"
#include "support/test_support.h"
#include "support/ubijanie.h"
#include "support/walidacja_gml.h"

namespace gis = kit::gis;

namespace {

class ZapisPodzialu : public testing::Test {
 protected:
  void SetUp() override {
    const auto tool = dira::test::shared_dir() / "tools" / "gen_gml.py";
    gml = dir / "egib.gml";
    const std::string cmd = "python3 '" + tool.string() + "' --quiet --model egib2021 --parcels 30 --seed 5 --epsg 2178 --out '" +
                            gml.string() + "'";
    if (!std::filesystem::exists(tool) || std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no generator";
    p = std::make_unique<dira::test::projekt_gml>(std::vector<std::filesystem::path>{gml});
    odswiez();
  }
  /// The context of the store as it is open now (a dump reopens it).
  void odswiez() {
    k = p->k();
    k.schemat = &dira::kodek_obj::schemat_2021();
  }
  int64_t licz(const std::string& sql) { return dira::var_int(p->db().execute_list(sql)->rows[0][0]); }

  /// A building, its parcel and a neighbour of that parcel; the building linked to both, and a
  /// line dividing the two.
  struct uklad {
    int64_t budynek = 0, a = 0, b = 0;
    std::unique_ptr<gis::shape> linia;
  };
  uklad przygotuj() {
    uklad u;
    const dira::kodek_obj kod(true);
    auto dz = dira::warstwa_dzialek(k);
    auto t = p->db().execute_list("select id from Obj where typ='EGB_Budynek' order by id");
    for (const auto& w : t->rows) {
      auto bud = *p->db().retrieve("Obj", dira::var_int(w[0]));
      auto linki = dira::kol_json(bud, "Links");
      const auto cele = kod.cele(linki ? &*linki : nullptr, dira::czlon_rej::dzialki_budynku);
      if (cele.size() != 1) continue;
      const auto pa = p->db().execute_list("select id from Obj where gml_id=?", {cele[0]});
      if (pa->rows.empty()) continue;
      u.a = dira::var_int(pa->rows[0][0]);
      const gis::shape* sa = nullptr;
      dz->for_each([&](const gis::shape& s) {
        if (dira::int_or0(s.get_field("id_obj")) == u.a) sa = &s;
      });
      const gis::shape* sb = nullptr;
      dz->for_each([&](const gis::shape& s) {
        if (!sb && &s != sa && sa && s.touches(*sa) && s.relate(*sa, "****1****")) sb = &s;
      });
      if (!sa || !sb) continue;
      u.b = dira::int_or0(sb->get_field("id_obj"));
      u.budynek = bud.id;
      const auto g = p->db().one_field_value("Obj", "GML_Id", "id=?", {u.b});
      auto c = cele;
      c.push_back(dira::var_txt(*g));
      kod.ustaw_cele(*linki, dira::czlon_rej::dzialki_budynku, c);
      bud["Links"] = linki->write();
      p->db().update("Obj", bud);
      const gis::point c1 = sa->centroid(), c2 = sb->centroid();
      u.linia = std::make_unique<gis::shape>(gis::shape_type::line);
      u.linia->add_part();
      u.linia->add_point({c1.x - (c2.x - c1.x), c1.y - (c2.y - c1.y)});
      u.linia->add_point({c2.x + (c2.x - c1.x), c2.y + (c2.y - c1.y)});
      return u;
    }
    return u;
  }
  /// The division of the layout's parcels by its line, the new points numbered P1...
  dira::wynik_podzialu podzial(const uklad& u) {
    gis::vector_layer tnace;
    tnace.add_shape(*u.linia, false);
    auto dz = dira::warstwa_dzialek(k);
    dira::opcje_podzialu o;
    o.epsg = "2178";
    auto r = dira::podziel(*dz, tnace, o, dira::dane_z_projektu(k));
    const auto numery = dira::zanumeruj("P1", r.punkty.size());
    for (size_t i = 0; i < r.punkty.size(); ++i) r.punkty[i].nr = (*numery)[i];
    return r;
  }
  dira::test::temp_dir dir;
  std::filesystem::path gml;
  std::unique_ptr<dira::test::projekt_gml> p;
  dira::kontekst k;
};

}  // namespace

TEST_F(ZapisPodzialu, NewVersionsArchiveEachChangedObjectOnceAndAFailureLeavesTheProjectAsItWas) {
  auto u = przygotuj();
  ASSERT_GT(u.budynek, 0);
  auto r = podzial(u);
  std::set<int64_t> dzielone;
  for (const auto& n : r.dzialki) dzielone.insert(n.id_old_dz);
  ASSERT_TRUE(dzielone.contains(u.a) && dzielone.contains(u.b));

  // A failure forced in the last step: every table as it was.
  const std::string obj = p->zrzut("Obj"), arch = p->zrzut("ArchObj");
  odswiez();
  dira::opcje_zapisu_podzialu z;
  z.epsg = "2178";
  z.po_kroku = [](int krok) { return krok != 6; };
  auto w = dira::zapisz_jako_gml(k, r.dzialki, r.punkty, z);
  EXPECT_FALSE(w.zapisano);
  EXPECT_EQ(p->zrzut("Obj"), obj);
  EXPECT_EQ(p->zrzut("ArchObj"), arch);
  odswiez();

  // The buildings on the divided parcels, the one on both among them.
  std::vector<int64_t> na_dzielonych;
  const auto budynki = p->db().execute_list("select id, links from Obj where typ='EGB_Budynek' order by id");
  for (const auto& row : budynki->rows)
    for (int64_t d : dzielone) {
      const auto g = p->db().one_field_value("Obj", "GML_Id", "id=?", {d});
      if (dira::var_txt(row[1]).find("\"" + dira::var_txt(*g) + "\"") != std::string::npos) {
        na_dzielonych.push_back(dira::var_int(row[0]));
        break;
      }
    }
  ASSERT_NE(std::find(na_dzielonych.begin(), na_dzielonych.end(), u.budynek), na_dzielonych.end());
  const int64_t punkty_przed = licz("select count(*) from Obj where typ='EGB_PunktGraniczny'");
  z.po_kroku = {};
  w = dira::zapisz_jako_gml(k, r.dzialki, r.punkty, z);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_PunktGraniczny'"),
            punkty_przed + static_cast<int64_t>(r.punkty.size()));
  EXPECT_EQ(licz("select count(*) from Obj where typ='Punkty'"), static_cast<int64_t>(r.punkty.size()));
  // The new parcels, each with its divided parcel's identifier; the divided ones gone.
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'idDzialkiDzielonej') is not null"),
            static_cast<int64_t>(r.dzialki.size()));
  for (int64_t id : dzielone) EXPECT_FALSE(p->db().retrieve("Obj", id, "id"));
  // Each new parcel numbered on the map with the number part of the identifier it was given.
  ASSERT_EQ(w.nowe_dzialki.size(), r.dzialki.size());
  for (size_t i = 0; i < r.dzialki.size(); ++i)
    dira::test::ma_etykiete_numeru(p->db(), w.nowe_dzialki[i],
                                   r.dzialki[i].id_new.substr(r.dzialki[i].id_new.rfind('.') + 1));
  // One archive copy per divided parcel, neighbour, contour and building.
  EXPECT_EQ(licz("select count(*) from (select gml_id from ArchObj group by gml_id, "
                 "jsonget(attr,'koniecWersjaObiekt') having count(*) > 1)"),
            0);
  EXPECT_EQ(licz("select count(*) from ArchObj where typ='EGB_DzialkaEwidencyjna'"),
            static_cast<int64_t>(dzielone.size()) +
                licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna' and zGML=3"));
  EXPECT_GE(licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna' and zGML=3"), 1);
  EXPECT_EQ(w.budynki, na_dzielonych);
  EXPECT_EQ(licz("select count(*) from ArchObj where typ='EGB_Budynek'"), static_cast<int64_t>(na_dzielonych.size()));
  // The building now names the new parcels it stands on and neither divided one.
  const auto b = p->db().retrieve("Obj", u.budynek);
  const auto l = dira::kol_json(*b, "Links");
  const auto cele = dira::kodek_obj(true).cele(l ? &*l : nullptr, dira::czlon_rej::dzialki_budynku);
  EXPECT_FALSE(cele.empty());
  for (const auto& c : cele)
    EXPECT_EQ(licz("select count(*) from Obj where gml_id='" + c + "' and jsonget(attr,'idDzialkiDzielonej') is not null"), 1)
        << c;
}

// The division's save killed (kill -9) at several moments of its writes: the project passes
// PRAGMA integrity_check and holds the parcels before the division or all of it.
TEST_F(ZapisPodzialu, DzieckoUbijania) {
  if (!dira::test::dziecko_ubijania()) GTEST_SKIP() << "child side of the kill test";
  auto u = przygotuj();
  ASSERT_GT(u.budynek, 0);
  auto r = podzial(u);
  dira::opcje_zapisu_podzialu z;
  z.epsg = "2178";
  dira::test::plik_dziecka(p->db(), p->plik(), {dir.path()});
  auto& l = dira::test::ubijaj(p->db().db().native());
  ASSERT_TRUE(dira::zapisz_jako_gml(k, r.dzialki, r.punkty, z).zapisano);
  dira::test::koniec_dziecka(p->db(), l);
}

TEST(ZapisPodzialuUbity, AKilledSaveLeavesTheProjectBeforeOrAfterTheWholeDivision) {
  if (dira::test::baza_testow_na_serwerze()) GTEST_SKIP() << "a project file's kill";
  dira::test::sprawdz_ubijanie("ZapisPodzialu.DzieckoUbijania");
}

TEST(WstawWierzcholek, EveryPointOnAnOldSegmentGoesInBetweenTheVerticesEnclosingIt) {
  // A square ring (x northing, y easting) and its old segment (0,0)-(0,10).
  const std::vector<double> x0{1e20, 1, 0, 0, 10, 10, 0}, y0{1e20, 1, 0, 10, 10, 0, 0};
  struct przypadek {
    const char* nazwa;
    std::vector<std::pair<double, double>> punkty;
    std::vector<double> y;  ///< the eastings of the ring afterwards
  } przypadki[] = {
      {"one point", {{0, 4}}, {1e20, 1, 0, 4, 10, 10, 0, 0}},
      {"two points, the far one first", {{0, 7}, {0, 3}}, {1e20, 1, 0, 3, 7, 10, 10, 0, 0}},
      {"a point off the segment", {{1, 4}}, {1e20, 1, 0, 10, 10, 0, 0}},
      {"a point rounded to 1 cm, 7 mm off the segment", {{0.007, 4}}, {1e20, 1, 0, 4, 10, 10, 0, 0}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    auto x = x0, y = y0;
    for (auto [px, py] : c.punkty) dira::wstaw_wierzcholek(x, y, px, py, 0, 0, 0, 10);
    EXPECT_EQ(y, c.y);
  }
  // A segment met twice (two parts) gets the point at each.
  std::vector<double> x{1e20, 1, 0, 0, 5, 0, 1e20, 9, 0, 0}, y{1e20, 1, 0, 10, 5, 0, 1e20, 9, 10, 0};
  EXPECT_TRUE(dira::wstaw_wierzcholek(x, y, 0, 6, 0, 0, 0, 10));
  EXPECT_EQ(std::count(y.begin(), y.end(), 6.0), 2);
}

TEST_F(ZapisPodzialu, PointsTabTakesANumberOnceAndSavingTwiceAddsNothing) {
  std::vector<dira::nowy_punkt> pkt(2);
  pkt[0].nr = "P1";
  pkt[0].x = 5700000.11;
  pkt[0].y = 7500000.22;
  pkt[1].nr = "P2";
  pkt[1].x = 5700010.11;
  pkt[1].y = 7500010.22;
  auto w = dira::zapisz_punkty(k, pkt, "2026-01-01T10:00:00");
  EXPECT_TRUE(w.zapisano);
  EXPECT_EQ(w.dodane, 2);
  w = dira::zapisz_punkty(k, pkt, "2026-01-01T10:00:00");
  EXPECT_EQ(w.dodane, 0);
  // The number stored at another place is not stored a second time.
  pkt[1].x += 1;
  w = dira::zapisz_punkty(k, pkt, "2026-01-01T10:00:00");
  EXPECT_TRUE(w.zapisano);
  EXPECT_EQ(w.dodane, 0);
  EXPECT_EQ(w.zajete, std::vector<std::string>{"P2"});
  EXPECT_EQ(licz("select count(*) from Obj where typ='Punkty'"), 2);
}

TEST_F(ZapisPodzialu, AGoneDividedParcelMakesNoParcelAndTheLayerSaveGivesGmlIdentitiesToRegisterClassesOnly) {
  auto u = przygotuj();
  ASSERT_GT(u.budynek, 0);
  gis::vector_layer tnace;
  tnace.add_shape(*u.linia, false);
  auto r = dira::podziel(*dira::warstwa_dzialek(k), tnace, {}, dira::dane_z_projektu(k));
  ASSERT_FALSE(r.dzialki.empty());
  for (const auto& [typ, tozsamosc] : {std::pair{std::string("Nowe działki"), false}, std::pair{std::string("EGB_Nowe"), true}}) {
    SCOPED_TRACE(typ);
    const auto w = dira::zapisz_na_warstwe(k, r.dzialki, typ, true);
    ASSERT_TRUE(w.zapisano);
    ASSERT_EQ(w.nowe.size(), r.dzialki.size());
    const auto o = p->db().retrieve("Obj", w.nowe[0]);
    EXPECT_EQ(dira::var_txt((*o)["GML_Id"]).empty(), !tozsamosc);
    const auto a = dira::kol_json(*o, "Attr");
    EXPECT_EQ(dira::json_txt("idDzialkiDzielonej", a ? &*a : nullptr), r.dzialki[0].id_old);
    EXPECT_EQ(dira::var_txt((*o)["Etykieta"]), r.dzialki[0].id_new.substr(r.dzialki[0].id_new.rfind('.') + 1));
  }
  // The divided parcel deleted meanwhile: its pieces are reported, not made of an empty row.
  const int64_t przed = licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna'");
  ASSERT_TRUE(p->db().remove("Obj", r.dzialki[0].id_old_dz));
  dira::opcje_zapisu_podzialu z;
  const auto w = dira::zapisz_jako_gml(k, r.dzialki, {}, z);
  ASSERT_TRUE(w.zapisano);
  EXPECT_FALSE(w.bez_wzoru.empty());
  EXPECT_EQ(w.bez_wzoru[0], r.dzialki[0].id_old);
  EXPECT_EQ(w.nowe_dzialki[0], 0);
  std::set<int64_t> inne;
  for (const auto& n : r.dzialki)
    if (n.id_old_dz != r.dzialki[0].id_old_dz) inne.insert(n.id_old_dz);
  const auto nowe = std::count_if(w.nowe_dzialki.begin(), w.nowe_dzialki.end(), [](int64_t i) { return i > 0; });
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna' or typ is null or typ=''"),
            przed - 1 - static_cast<int64_t>(inne.size()) + nowe);
}

TEST_F(ZapisPodzialu, TheDividedProjectWrittenAsGmlIsValidAndEveryVertexHasItsBoundaryPoint) {
  // The context has no main map: the save must find the points it has just stored (which no map
  // holds yet) and the contours in the project itself. The cut runs across two neighbouring
  // parcels and stays inside the unit: a new point on the unit's own outline, rounded to 1 cm,
  // leaves it by up to 7 mm, which the unit's outline does not follow.
  auto dz = dira::warstwa_dzialek(k);
  const auto j = p->db().execute_list("select id from Obj where typ='EGB_JednostkaEwidencyjna'");
  ASSERT_EQ(j->rows.size(), 1u);
  const auto jednostka = dira::obj_to_shp(*p->db().retrieve("Obj", dira::var_int(j->rows[0][0])));
  std::vector<const gis::shape*> dzialki;
  dz->for_each([&](const gis::shape& s) { dzialki.push_back(&s); });
  gis::vector_layer tnace;
  for (const auto* a : dzialki) {
    for (const auto* b : dzialki) {
      if (a == b || !a->relate(*b, "****1****")) continue;
      const gis::point c1 = a->centroid(), c2 = b->centroid();
      gis::shape l(gis::shape_type::line);
      l.add_part();
      // Parcels side by side: a parcel filling the other's hole has its centroid beside the
      // other's, and the line between them stays inside it.
      if (a->bounds().contains(c2) || b->bounds().contains(c1)) continue;
      l.add_point({c1.x - (c2.x - c1.x), c1.y - (c2.y - c1.y)});
      l.add_point({c2.x + (c2.x - c1.x), c2.y + (c2.y - c1.y)});
      if (!l.within(*jednostka)) continue;
      tnace.add_shape(l, false);
      break;
    }
    if (tnace.count() > 0) break;
  }
  ASSERT_EQ(tnace.count(), 1);
  dira::opcje_podzialu o;
  o.epsg = "2178";
  auto r = dira::podziel(*dz, tnace, o, dira::dane_z_projektu(k));
  ASSERT_GE(r.dzialki.size(), 4u);
  ASSERT_FALSE(r.punkty.empty());
  const auto numery = dira::zanumeruj("P1", r.punkty.size());
  for (size_t i = 0; i < r.punkty.size(); ++i) r.punkty[i].nr = (*numery)[i];
  dira::opcje_zapisu_podzialu z;
  z.epsg = "2178";
  ASSERT_TRUE(dira::zapisz_jako_gml(k, r.dzialki, r.punkty, z).zapisano);

  kit::mem::table t;
  dira::wczytaj_all_xsd(t, "/nonexistent", dira::test::shared_data("datafolder"));
  const auto schemat = dira::schemat_zapisu::z_txsd(t);
  dira::opcje_zapisu_gml g;
  g.epsg = "2178";
  g.usuniete = false;  // the file as the project stands now: no ended or archived versions
  g.archiwalne = false;
  const auto plik = dir / "po_podziale.gml";
  const auto w = dira::zapisz_gml(p->db(), schemat, plik, g);
  ASSERT_TRUE(w.ok) << w.szczegoly;
  EXPECT_EQ(w.pominiete_obiekty, 0);
  for (const auto& uw : w.uwagi) ADD_FAILURE() << uw.klasa << " " << uw.gml_id << " " << uw.element << " " << uw.wartosc;

  const auto x = dira::test::sprawdz_xmllint(plik);
  if (x.uruchomiona) EXPECT_TRUE(x.ok) << x.bledy;
  // The checker resolves "#id" references; the writer names the target's gml:id bare.
  const auto do_sprawdzenia = dir / "odwolania.gml";
  dira::test::write_file(do_sprawdzenia, std::regex_replace(dira::test::read_file(plik),
                                                            std::regex(R"re(xlink:href="([^#u"][^"]*)")re"),
                                                            R"(xlink:href="#$1")"));
  const auto py = kit::io::find_program("python3");
  ASSERT_TRUE(py);
  const auto c = kit::io::run(*py, {(dira::test::shared_dir() / "tools" / "check_gml.py").string(), do_sprawdzenia.string()},
                              std::chrono::minutes(2), true);
  // The new parcels tile the unit, every vertex of a new parcel and of a neighbour that got a
  // new vertex has its boundary point, no point is stored twice, every reference resolves and
  // the classes sum to the area. Only a new parcel's area may differ from its plane area: it is
  // reduced for the grid's distortion, which the generator's own parcels are not.
  ASSERT_NE(c.out.find("ERRORS:"), std::string::npos) << c.out << c.err;
  std::istringstream bledy(c.out.substr(c.out.find("ERRORS:")));
  std::string linia;
  std::getline(bledy, linia);
  while (std::getline(bledy, linia))
    EXPECT_TRUE(linia.find("area mismatch") != std::string::npos && linia.find(".X") != std::string::npos) << linia;
}

// A 2015 project (the county file) keeps a parcel's area under its own name: the new parcels
// carry their own areas there, not the divided parcel's.
TEST(ZapisPodzialu2015, TheNewParcelsCarryTheirOwnAreaUnderThe2015Name) {
  dira::test::projekt_gml p({dira::test::powiat()});
  auto k = p.k();
  auto dz = dira::warstwa_dzialek(k);
  const gis::shape* a = nullptr;
  dz->for_each([&](const gis::shape& s) {
    if (!a) a = &s;
  });
  ASSERT_TRUE(a);
  const auto b = a->bounds();
  gis::vector_layer tnace;
  gis::shape l(gis::shape_type::line);
  l.add_part();
  l.add_point({(b.xmin + b.xmax) / 2, b.ymin - 1});
  l.add_point({(b.xmin + b.xmax) / 2, b.ymax + 1});
  tnace.add_shape(l, false);
  dira::opcje_podzialu o;
  o.epsg = "2178";
  auto r = dira::podziel(*dz, tnace, o, dira::dane_z_projektu(k));
  ASSERT_GE(r.dzialki.size(), 2u);
  dira::opcje_zapisu_podzialu z;
  z.epsg = "2178";
  const auto w = dira::zapisz_jako_gml(k, r.dzialki, {}, z);
  ASSERT_TRUE(w.zapisano);
  const dira::kodek_obj kod(false), kod21(true);
  for (const auto& n : r.dzialki) {
    SCOPED_TRACE(n.id_new);
    const auto o = p.db().retrieve("Obj", n.id_new_dz);
    ASSERT_TRUE(o);
    const auto attr = dira::kol_json(*o, "Attr");
    // Within the 1 m² the stored outline's rounding to 1 cm may move it (the divided parcel's
    // area would be off by the other pieces').
    EXPECT_NEAR(std::stod(kod.txt(attr ? &*attr : nullptr, dira::czlon_rej::pole_ewidencyjne)) * 10000, n.pew_new, 1.0);
    EXPECT_EQ(kod21.txt(attr ? &*attr : nullptr, dira::czlon_rej::pole_ewidencyjne), "");
  }
  // Numbered as the county numbers its parcels (KR_Etykieta wysCzcionki 7: size 25; colour 0 128 0).
  for (size_t i = 0; i < r.dzialki.size(); ++i)
    dira::test::ma_etykiete_numeru(p.db(), w.nowe_dzialki[i], r.dzialki[i].id_new.substr(r.dzialki[i].id_new.rfind('.') + 1),
                                   dira::test::wyglad_etykiety{25, 0x8000});
}
