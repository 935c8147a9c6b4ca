// "Atrybut obiektu" on a small 2021 project, read back by the sqlite3 program: a member changed,
// added or left alone, the symbol code written, the previous version archived, one undo group
// that gives back what was there (in add mode too), and an atlas sheet frame redrawn for a new
// scale; the names the dialog offers for a class.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kit/db/array_codec.h"
#include "model/cofnij_wiersze.h"
#include "model/rekordy.h"
#include "registers/atrybut_obiektu.h"
#include "support/test_support.h"
#include "tests/model/registers/projekt_testowy.h"

namespace dira {
namespace {

// Runs zmien_atrybut on throwaway projects and checks what it wrote by querying the project's
// database file from a separate sqlite3 process, so the comparison does not rest on what the open
// store holds in memory. Edits pass in this one fixed time, which lets the expected JSON be
// written out in full, version stamps included. Frame coordinates are binary, so they are read
// back through the store instead. The last test stands apart: it lists attribute names from a
// table in memory and opens no project.
constexpr const char* czas = "2026-12-19T10:00:00";

// The query sits inside double quotes on a shell command line, so it must hold none itself; a JSON
// path such as '$.Skala' survives because the shell leaves "$." as it is. Rows are parted by
// newlines and the trailing ones are cut, so a single value compares directly. If the program
// cannot run the result is empty, and a caller's std::stoi then throws, failing the test.
std::string sql(test::projekt_testowy& p, const std::string& zapytanie) {
  const std::string polecenie = "sqlite3 -readonly '" + (p.folder() / "projekt.kk5").string() + "' \"" + zapytanie + "\"";
  std::string out;
  if (FILE* f = ::popen(polecenie.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ::pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class Atrybut : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the tests can rely on bud being a real
  // row.
  void SetUp() override {
    bud = p.dodaj("EGB_Budynek", "BX", R"({"idBudynku":"B.1","statusBudynku":"1","startWersjaObiekt":"2020-01-01T00:00:00"})");
    ASSERT_GT(bud, 0);
  }
  std::string attr(int64_t id) { return sql(p, "select attr from obj where id=" + std::to_string(id)); }
  int archiwum() { return std::stoi(sql(p, "select count(*) from archobj")); }
  test::projekt_testowy p;
  int64_t bud = 0;
};

TEST_F(Atrybut, AMemberChangedAddedOrLeftAloneWithItsArchiveAndUndo) {
  struct przypadek {
    const char* opis;
    bool edycja;
    const char* nazwa;
    const char* wartosc;
    std::string attr;  ///< the document afterwards
    std::string kod;   ///< the Kod column afterwards
    int archiwum;      ///< archived copies added
  };
  // It has no wersjaId, so the expected documents also show where that member is put: right after
  // startWersjaObiekt, ahead of a newly added attribute.
  const std::string przed = R"({"idBudynku":"B.1","statusBudynku":"1","startWersjaObiekt":"2020-01-01T00:00:00"})";
  // The new version the change opens: its start and version id are the change's time.
  const std::string wersja = R"("startWersjaObiekt":")" + std::string(czas) + R"(","wersjaId":")" + czas + R"(")";
  const przypadek przypadki[] = {
      {"a member changed in place", true, "statusBudynku", "2",
       R"({"idBudynku":"B.1","statusBudynku":"2",)" + wersja + "}", "", 1},
      {"editing a member the object lacks writes nothing", true, "uwagi", "x", przed, "", 0},
      {"a member added at the end", false, "uwagi", "abc",
       R"({"idBudynku":"B.1","statusBudynku":"1",)" + wersja + R"(,"uwagi":"abc"})", "", 1},
      {"adding a member it has sets it", false, "statusBudynku", "3",
       R"({"idBudynku":"B.1","statusBudynku":"3",)" + wersja + "}", "", 1},
      {"the symbol code goes into Kod", true, "KOD", "BUD01", R"({"idBudynku":"B.1","statusBudynku":"1",)" + wersja + "}",
       "BUD01", 1},
  };

  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    // A new project for each case, because each one edits and archives the same building.
    test::projekt_testowy q;
    const int64_t id = q.dodaj("EGB_Budynek", "BX", przed);
    // Counted before the edit, so the case measures just the copies the edit adds.
    const int arch = std::stoi(sql(q, "select count(*) from archobj"));
    const auto w = zmien_atrybut(q.k(), {id, 999999}, {.edycja = c.edycja, .nazwa = c.nazwa, .wartosc = c.wartosc, .czas = czas});
    // Expected for the case that changes nothing too; its undo group is also restored below and
    // must succeed.
    ASSERT_TRUE(w.zapisano);
    EXPECT_EQ(sql(q, "select attr from obj where id=" + std::to_string(id)), c.attr);
    EXPECT_EQ(sql(q, "select ifnull(kod,'') from obj where id=" + std::to_string(id)), c.kod);
    EXPECT_EQ(std::stoi(sql(q, "select count(*) from archobj")) - arch, c.archiwum);
    EXPECT_EQ(w.zmienione.size(), c.archiwum ? 1u : 0u) << "the missing object is skipped";
    // The expected copy is the old document with its closing brace cut off and the end time
    // appended as a last member.
    if (c.archiwum)
      EXPECT_EQ(sql(q, "select attr from archobj order by id desc limit 1"),
                przed.substr(0, przed.size() - 1) + R"(,"koniecWersjaObiekt":")" + czas + R"("})")
          << "the previous version archived, ended by the change";
    // The undo group gives back the object as it was, and drops the archive copy.
    ASSERT_TRUE(przywroc_wiersze(q.db(), w.grupa));
    EXPECT_EQ(sql(q, "select attr from obj where id=" + std::to_string(id)), przed);
    EXPECT_EQ(sql(q, "select ifnull(kod,'') from obj where id=" + std::to_string(id)), "");
    EXPECT_EQ(std::stoi(sql(q, "select count(*) from archobj")), arch);
  }
}

TEST_F(Atrybut, A2015ProjectKeepsNoArchiveCopy) {
  // Set before the edit, since the schema is what makes this case differ: the same kind of change
  // archives a copy in the table above.
  p.k().schemat = &dira::kodek_obj::schemat_2015();
  const auto w = zmien_atrybut(p.k(), {bud}, {.edycja = true, .nazwa = "statusBudynku", .wartosc = "2", .czas = czas});
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(sql(p, "select json_extract(attr,'$.statusBudynku') from obj where id=" + std::to_string(bud)), "2");
  EXPECT_EQ(archiwum(), 0);
}

// Scale 500 to 1000 of a sheet of 180 x 270 mm: a 180 m x 270 m rectangle (easting x northing)
// around the old frame's centre; the same scale again redraws nothing.
TEST_F(Atrybut, ANewScaleRedrawsTheAtlasSheetFrameAroundItsCentre) {
  auto r = p.db().new_record("Obj");
  r["Typ"] = kit::value(std::string("ATLAS_A"));
  r["GML_Id"] = kit::value(std::string("SHEET1"));
  // Sizes are in millimetres on paper: 180 x 500 / 1000 = 90 m wide and 270 x 500 / 1000 = 135 m
  // high, the frame drawn below.
  r["Attr"] = kit::value(std::string(R"({"Skala":"500","__szRamki":"180","__wyRamki":"270","__obrot":"12"})"));
  // northings in X, eastings in Y: a 90 x 135 m frame centred at E 3000, N 5000
  const std::vector<double> x = {1e20, 2, 5067.5, 4932.5, 4932.5, 5067.5, 5067.5};
  // The first two entries are not coordinates; the corners start at index 2, and the fifth point
  // repeats the first to close the ring.
  const std::vector<double> y = {1e20, 2, 3045, 3045, 2955, 2955, 3045};
  r["X"] = kit::db::encode(x);
  r["Y"] = kit::db::encode(y);
  const int64_t id = p.db().add("Obj", r);
  ASSERT_GT(id, 0);
  const auto w = zmien_atrybut(p.k(), {id}, {.edycja = true, .nazwa = "Skala", .wartosc = "1000", .czas = czas});
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.ramki, std::vector<int64_t>{id});
  // Besides the new scale, the redraw is expected to reset the rotation from 12 to 0 and stamp the
  // change time.
  EXPECT_EQ(sql(p, "select json_extract(attr,'$.Skala')||' '||json_extract(attr,'$.__obrot')||' '||"
                   "json_extract(attr,'$.__dataMod') from obj where id=" + std::to_string(id)),
            std::string("1000 0 ") + czas);
  const auto nowy = p.db().retrieve("Obj", id);
  const auto nx = kit::db::decode_doubles(std::get<kit::blob>((*nowy)["X"])).value();
  const auto ny = kit::db::decode_doubles(std::get<kit::blob>((*nowy)["Y"])).value();
  ASSERT_EQ(nx.size(), 7u);
  // Start values lie far outside the sheet's coordinates, so the first corner replaces them all.
  double min_n = 1e9, max_n = -1e9, min_e = 1e9, max_e = -1e9;
  for (size_t i = 2; i < nx.size(); ++i) {
    min_n = std::min(min_n, nx[i]), max_n = std::max(max_n, nx[i]);
    min_e = std::min(min_e, ny[i]), max_e = std::max(max_e, ny[i]);
  }
  // The width is measured in Y because eastings are kept there; with the axes swapped this would
  // give 270. At the new scale 180 mm x 1000 = 180 m.
  EXPECT_NEAR(max_e - min_e, 180, 1e-9);
  EXPECT_NEAR(max_n - min_n, 270, 1e-9);
  EXPECT_NEAR((max_e + min_e) / 2, 3000, 1e-9);
  EXPECT_NEAR((max_n + min_n) / 2, 5000, 1e-9);
  EXPECT_EQ(nx[2], nx[6]) << "closed";
  EXPECT_EQ(ny[2], ny[6]);

  const auto znowu = zmien_atrybut(p.k(), {id}, {.edycja = true, .nazwa = "Skala", .wartosc = "1000", .czas = czas});
  EXPECT_TRUE(znowu.ramki.empty());
  // The text is still stored as typed, as the last check shows; just the redraw is left out.
  const auto bez_liczby = zmien_atrybut(p.k(), {id}, {.edycja = true, .nazwa = "Skala", .wartosc = "1:500", .czas = czas});
  EXPECT_TRUE(bez_liczby.ramki.empty()) << "no number: the frame stays";
  EXPECT_EQ(sql(p, "select json_extract(attr,'$.Skala') from obj where id=" + std::to_string(id)), "1:500");
}

TEST(NazwyAtrybutow, TheClassMembersWithoutIdentityLifeCycleAndAssociations) {
  kit::mem::table t;
  t.define({{"obiekt", kit::mem::ftype::text, 100}, {"name", kit::mem::ftype::text, 100}, {"type", kit::mem::ftype::text, 100}});
  t.create();
  // Both geometria and lokalizacja have a gml property type, yet just the second is expected in
  // the list, so the type's ending alone does not decide. The EGB_Budynek row in the middle checks
  // that rows of another class are passed over.
  const char* wiersze[][3] = {{"EGB_DzialkaEwidencyjna", "idIIP", "bt:BT_IdentyfikatorPropertyType"},
                              {"EGB_DzialkaEwidencyjna", "startObiekt", "dateTime"},
                              {"EGB_DzialkaEwidencyjna", "idDzialki", "string"},
                              {"EGB_Budynek", "idBudynku", "string"},
                              {"EGB_DzialkaEwidencyjna", "geometria", "gml:SurfacePropertyType"},
                              {"EGB_DzialkaEwidencyjna", "JRG2", "egb:EGB_JednostkaRejestrowaGruntowPropertyType"},
                              {"EGB_DzialkaEwidencyjna", "poleEwidencyjne", "gml:AreaType"},
                              {"EGB_DzialkaEwidencyjna", "lokalizacja", "gml:PointPropertyType"}};
  for (const auto& w : wiersze) {
    t.append();
    t.set("obiekt", kit::value(std::string(w[0])));
    t.set("name", kit::value(std::string(w[1])));
    t.set("type", kit::value(std::string(w[2])));
    t.post();
  }
  // Names come in table order. OFU_PROJ has no row in the table: it is added at the end for the
  // parcel class and, as the next check shows, not for buildings.
  EXPECT_EQ(nazwy_atrybutow(&t, "EGB_DzialkaEwidencyjna"),
            (std::vector<std::string>{"idDzialki", "poleEwidencyjne", "lokalizacja", "OFU_PROJ"}));
  EXPECT_EQ(nazwy_atrybutow(&t, "EGB_Budynek"), std::vector<std::string>{"idBudynku"});
  EXPECT_TRUE(nazwy_atrybutow(nullptr, "EGB_Budynek").empty());
}

}  // namespace
}  // namespace dira
