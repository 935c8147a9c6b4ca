// Shape repair: what is repaired and reported, the stored repair as a new version that an undo
// takes back exactly, and repaired spatial-plan shapes that GDAL's SQLite dialect finds valid.

#include "map_service/naprawa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/konwersje.h"
#include "kit/gis/sources.h"
#include "kit/gis/topology.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/rekordy.h"
#include "support/test_support.h"

namespace gis = kit::gis;

namespace {

// The layer creates the shape and the tests keep the returned pointer while adding more shapes, so
// earlier shapes must stay where they are. A part is opened before any point is added, and the
// layer needs its id_obj field first.
gis::shape* ksztalt(gis::vector_layer& l, gis::shape_type t, int64_t id, const std::vector<gis::point>& pkt) {
  auto* s = l.create_shape(t);
  s->add_part();
  for (auto p : pkt) s->add_point(p);
  s->set_field("id_obj", kit::value{id});
  return s;
}

// A bow tie: the boundary crosses itself in (1, 1).
const std::vector<gis::point> kokarda{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}};
// A valid closed ring, its first point repeated at the end: the control that a repair must leave
// alone.
const std::vector<gis::point> kwadrat{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

class Naprawa : public dira::test::maly_projekt {
 protected:
  // Stores the geometry of `s` as an Obj row and returns the row's ID. The shape's own id_obj is
  // not touched, so the caller has to write the ID back to link the two.
  int64_t obiekt(const gis::shape& s) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_KonturUzytkuGruntowego");
    dira::shp_to_obj(s, r);
    r["Attr"] = std::string(R"({"startWersjaObiekt":"2020-01-01T00:00:00"})");
    r["GML_Id"] = std::string("PL.PZGIK.1_a");
    r["zGML"] = int64_t{1};
    return m_db->add("Obj", r);
  }
  // Rows of Obj followed by those of ArchObj, each sorted by ID, so two dumps can be compared
  // whole whatever order the database would return.
  std::vector<std::vector<kit::value>> zrzut() {
    auto t = m_db->execute_list("select * from Obj order by ID");
    auto a = m_db->execute_list("select * from ArchObj order by ID");
    auto w = t->rows;
    w.insert(w.end(), a->rows.begin(), a->rows.end());
    return w;
  }
};

}  // namespace

TEST_F(Naprawa, RepairIsANewVersionThatAnUndoTakesBackExactly) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  gis::vector_layer l;
  l.name = "EGB_KonturUzytkuGruntowego";
  l.add_field("id_obj", gis::field_type::number, 10);
  // The id 0 is a placeholder: the row is built from the shape, so its ID is known only after the
  // insert and is set on the shape afterwards.
  auto* zly = ksztalt(l, gis::shape_type::polygon, 0, kokarda);
  const int64_t id = obiekt(*zly);
  ASSERT_GT(id, 0);
  zly->set_field("id_obj", kit::value{id});
  auto* dobry = ksztalt(l, gis::shape_type::polygon, 0, kwadrat);
  dobry->set_field("id_obj", kit::value{obiekt(*dobry)});
  ksztalt(l, gis::shape_type::point, 0, {{5, 5}});
  // Repaired on the map, but no row holds it: reported, nothing stored.
  ksztalt(l, gis::shape_type::polygon, 999, kokarda);
  // Taken once both rows exist, so the undo below is compared with the state just before the
  // repair.
  const auto przed = zrzut();

  gis::vector_layer* warstwy[] = {&l};
  const auto w = dira::napraw_warstwy(m_k, warstwy);
  ASSERT_TRUE(w.ok);
  // Of the four shapes only the two bow ties are reported; the square and the point are not.
  ASSERT_EQ(w.naprawione.size(), 2u);
  EXPECT_EQ(dira::linia_naprawy(w.naprawione[0]), "EGB_KonturUzytkuGruntowego naprawiony obiekt " + std::to_string(id));
  EXPECT_EQ(w.naprawione[1].id, 999);
  gis::topology topo;
  EXPECT_EQ(topo.check(*zly), gis::check_result::ok);
  // The bow tie becomes two triangles meeting in (1, 1), each with base 2 and height 1, so 1 + 1 =
  // 2. The signed area of the original ring would cancel to 0.
  EXPECT_NEAR(zly->area(), 2.0, 1e-9);
  // The row holds the repaired geometry, the old one archived.
  const auto o = m_db->retrieve("Obj", id);
  ASSERT_TRUE(o);
  const auto zapisany = dira::obj_to_shp(*o);
  ASSERT_TRUE(zapisany);
  EXPECT_EQ(topo.check(*zapisany), gis::check_result::ok);
  EXPECT_NEAR(zapisany->area(), 2.0, 1e-9);
  EXPECT_EQ(dira::var_int(m_db->execute_list("select count(*) from ArchObj")->rows[0][0]), 1);
  const auto po = zrzut();

  // The same group serves both ways: the first call brings back the rows from before the repair,
  // the second call puts the repaired ones in again.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_TRUE(zrzut() == przed);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_TRUE(zrzut() == po);

  // A second run finds nothing left to repair.
  const auto w2 = dira::napraw_warstwy(m_k, warstwy);
  // The map's shapes are still the repaired ones, as the undo and redo worked on rows only. An
  // empty group means that no write took place.
  EXPECT_TRUE(w2.naprawione.empty());
  EXPECT_TRUE(w2.grupa.empty());
}

TEST_F(Naprawa, OneShapeAndLayersOfPointsOrValidShapes) {
  gis::vector_layer l;
  l.name = "L";
  l.add_field("id_obj", gis::field_type::number, 10);
  auto* p = ksztalt(l, gis::shape_type::point, 1, {{0, 0}});
  auto* k = ksztalt(l, gis::shape_type::polygon, 2, kwadrat);
  EXPECT_TRUE(dira::napraw_ksztalt(m_k, l, *p).naprawione.empty());
  EXPECT_TRUE(dira::napraw_ksztalt(m_k, l, *k).naprawione.empty());
  auto* z = ksztalt(l, gis::shape_type::polygon, 3, kokarda);
  const auto w = dira::napraw_ksztalt(m_k, l, *z);
  ASSERT_EQ(w.naprawione.size(), 1u);
  EXPECT_EQ(w.naprawione[0].id, 3);
  // Without a project the map's shape is repaired all the same.
  dira::kontekst bez;
  // A fresh bow tie is needed, since the call above already repaired `z` in place.
  auto* z2 = ksztalt(l, gis::shape_type::polygon, 4, kokarda);
  EXPECT_EQ(dira::napraw_ksztalt(bez, l, *z2).naprawione.size(), 1u);
  EXPECT_NEAR(z2->area(), 2.0, 1e-9);
}

namespace {

// Returns the values of all rows and columns as one flat list of texts, in the order printed.
// Callers must first check that ogrinfo is installed, because the search result is dereferenced
// unchecked.
std::vector<std::string> ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  const auto ogr = kit::io::find_program("ogrinfo");
  const auto r = kit::io::run(*ogr, {"-ro", "-q", "-oo", "WRITE_GFS=NO", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(1), true);
  std::vector<std::string> out;
  size_t p = 0;
  // A value is what follows ") = " up to the line's end: "count(*) (Integer) = 3" gives "3".
  // Output without such a line gives an empty list, which the callers' size checks catch.
  while ((p = r.out.find(") = ", p)) != std::string::npos) {
    p += 4;
    out.push_back(r.out.substr(p, r.out.find('\n', p) - p));
  }
  return out;
}

}  // namespace

TEST(NaprawaPliku, RepairedSpatialPlanShapesAreValidForGdal) {
  if (!kit::io::find_program("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  dira::test::temp_dir dir;
  const auto plik = dir / "strefy.gml";
  // Works on a copy because opening a GML file can leave a schema file beside it.
  std::filesystem::copy_file(
      dira::test::shared_data("gml/app2.0") / "2/strefy/StrefaPlanistyczna_SAMOPRZECIECIE-PIERSCIENIA.gml", plik);
  auto l = gis::open_layer(plik);
  ASSERT_TRUE(l);
  auto* v = dynamic_cast<gis::vector_layer*>(l.get());
  ASSERT_TRUE(v);
  v->add_field("id_obj", gis::field_type::number, 10);
  // With id_obj equal to the uid, an id reported by the repair can be used directly in get_shape
  // and in the search through `uidy`.
  v->for_each([&](gis::shape& s) { s.set_field("id_obj", kit::value{s.uid()}); });
  const auto zlych = ogr_sql(plik, "select count(*) from StrefaPlanistyczna where not ST_IsValid(geometria)");
  ASSERT_EQ(zlych.size(), 1u);
  // Without an invalid shape in the file the comparisons below would prove nothing.
  ASSERT_NE(zlych[0], "0");

  // GDAL's own repair of each feature, in file order as the layer holds them.
  const auto pola = ogr_sql(plik, "select ST_Area(ST_MakeValid(geometria)) from StrefaPlanistyczna");
  std::vector<int64_t> uidy;
  v->for_each([&](const gis::shape& s) { uidy.push_back(s.uid()); });
  // Areas and uids are paired by position alone, so both lists must have the same length.
  ASSERT_EQ(pola.size(), uidy.size());

  gis::vector_layer* warstwy[] = {v};
  // An empty context has no project, so the repair changes only the shapes in memory and the file
  // keeps its original geometry.
  const auto w = dira::napraw_warstwy(dira::kontekst{}, warstwy);
  EXPECT_EQ(std::to_string(w.naprawione.size()), zlych[0]);
  for (const auto& n : w.naprawione) {
    SCOPED_TRACE(n.id);
    const auto* s = v->get_shape(n.id);
    ASSERT_TRUE(s);
    // The repaired shape is passed as WKT text, because a query on the file's own geometry would
    // still see the unrepaired one.
    EXPECT_EQ(ogr_sql(plik, "select ST_IsValid(ST_GeomFromText('" + s->to_wkt() + "'))"), std::vector<std::string>{"1"});
    // For an id not in the list the index equals the list's size, and `at` then throws instead of
    // comparing with a wrong area.
    const auto i = std::find(uidy.begin(), uidy.end(), n.id) - uidy.begin();
    EXPECT_NEAR(s->area(), std::stod(pola.at(i)), 1e-3);
  }
  // Every shape is valid for GDAL now.
  v->for_each([&](gis::shape& s) {
    EXPECT_EQ(ogr_sql(plik, "select ST_IsValid(ST_GeomFromText('" + s.to_wkt() + "'))"),
              std::vector<std::string>{"1"});
  });
}
