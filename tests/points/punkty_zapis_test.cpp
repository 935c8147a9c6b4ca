// The write-back of an edited row: what counts as a change, the boundary point brought into
// line or created, the vertices of other objects that followed it, and the undo of the whole
// write-back compared with the project before by the sqlite3 program.
#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "kit/db/array_codec.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "points/punkty_fixture.h"
#include "points/punkty_granica.h"
#include "points/punkty_zapis.h"

namespace {

using namespace dira;

// Edits survey points through zapisz_punkt and checks what reaches the database, from the point's
// own row to the boundary point, its symbol, neighbouring parcels, the archive and undo. A typical
// test stores objects, reads a row back as the grid would, changes it, writes it with this fixed
// time and inspects both the returned result and the stored attributes. The fixture replaces the
// map drawing service with one that records its calls, so a redraw can be counted. Two plain tests
// cover the choice of symbol code and of layers whose vertices may move.
constexpr const char* stamp = "2024-06-01T10:00:00";

/// A 2021 boundary point with its version attributes (archived when it changes).
std::string attr_gran(const std::string& id, const std::string& ozr = {}) {
  // The id goes into two attributes: "P.12" gives lokalnyId "LP.12" and idPunktu "P.12". Both
  // arguments are pasted in unescaped, so they must not contain quotes or backslashes.
  return R"({"lokalnyId":"L)" + id + R"(","startWersjaObiekt":"2020-01-01T00:00:00","idPunktu":")" + id +
         R"(","oznWMaterialeZrodlowym":")" + ozr + R"(","rodzajStabilizacji":"2"})";
}

class Zapis : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map redaction of one object: one symbol row per call, as the real one adds rows.
    uslugi.redakcja = [this](kit::db::store& db, int64_t id, const std::string& kod) {
      redakcje.emplace_back(id, kod);
      auto r = db.new_record("Obj");
      r["Typ"] = "RED_" + kod;
      r["Redakcja"] = id;
      return db.add("Obj", r) > 0;
    };
  }

  // The context holds a pointer to the fixture's services, so it must not outlive the fixture.
  kontekst k() {
    auto c = test::kontekst_projektu(p, true);
    c.uslugi = &uslugi;
    return c;
  }
  uslugi_programu uslugi;
  // GML_Id is built from the row id, which is known only after the point is stored, hence the
  // separate update.
  int64_t gran(const std::string& attr, double x, double y) {
    const int64_t id = test::dodaj_punkt(p.db(), attr, x, y, "EGB_PunktGraniczny", "EGPGN");
    p.db().update_field("Obj", id, "GML_Id", "PL.G_" + std::to_string(id));
    return id;
  }
  /// The stored point as the grid reads it.
  punkt_wiersz wiersz(int64_t id) {
    // Loading through the same table as the list means an edit starts from values already
    // converted for the grid. An unedited field therefore should not look like a change.
    kit::mem::table tt;
    zaladuj_punkty(p.db(), tt, tabela_listy);
    EXPECT_TRUE(tt.locate("id", {id}));
    return punkt_z_tabeli(tt);
  }
  int ile(const std::string& typ) {
    return var_int(p.db().execute_list("select count(*) from obj where typ=?", {typ})->rows[0][0]);
  }

  test::projekt_gml p{{}};
  // The object id and symbol code of each redraw, in call order. A test that writes more than once
  // sees them add up unless it clears them.
  std::vector<std::pair<int64_t, std::string>> redakcje;
};

TEST_F(Zapis, new_points_are_stored_and_a_stabilised_one_creates_its_boundary_point) {
  punkt_wiersz w;
  w.nr = "101";
  w.x = 5000.12;
  w.y = 6000.34;
  w.z = 123.4567;
  w.kolor = 255;
  w.uwagi = "nowy";
  auto z = zapisz_punkt(k(), w, stamp);
  ASSERT_TRUE(z.zapisano);
  EXPECT_GT(z.id, 0);
  EXPECT_EQ(z.data, stamp);
  EXPECT_TRUE(z.zmieniony);
  EXPECT_EQ(z.id_gran, 0) << "no stabilisation code: no boundary point";
  EXPECT_EQ(test::atrybut(p.db(), z.id, "Data"), stamp);
  // Heights are stored as text with a decimal comma and three places, so 123.4567 is rounded to
  // 123,457.
  EXPECT_EQ(test::atrybut(p.db(), z.id, "H"), "123,457");
  EXPECT_EQ(*test::wsp_x(p.db(), z.id), 5000.12);
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "TagStr", "id=?", {z.id})), "nowy");
  EXPECT_EQ(ile("EGB_PunktGraniczny"), 0);

  // Resetting the row also clears what the first point left in it, so the second write again
  // creates a point and does not edit point 101.
  w = {};
  w.nr = "102";
  // The stabilisation code makes the difference from point 101: code 4 gives the symbol EGPGS, and
  // a boundary point is created with the same number, codes and position.
  w.stb = "4";
  w.spd = "1";
  w.ozr = "7";
  w.x = 5001;
  w.y = 6001;
  z = zapisz_punkt(k(), w, stamp);
  ASSERT_TRUE(z.zapisano);
  EXPECT_EQ(z.kod, "EGPGS");
  EXPECT_TRUE(z.gran_utworzony);
  ASSERT_GT(z.id_gran, 0);
  EXPECT_EQ(test::atrybut(p.db(), z.id_gran, "idPunktu"), "102");
  EXPECT_EQ(test::atrybut(p.db(), z.id_gran, "rodzajStabilizacji"), "4");
  EXPECT_EQ(test::atrybut(p.db(), z.id_gran, "sposobPozyskania"), "1");
  EXPECT_EQ(test::atrybut(p.db(), z.id_gran, "oznWMaterialeZrodlowym"), "7");
  EXPECT_EQ(*test::wsp_y(p.db(), z.id_gran), 6001);
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "Kod", "id=?", {z.id_gran})), "EGPGS");
  // The only redraw is that of the new boundary point. Neither survey point asks for one.
  EXPECT_EQ(redakcje, (std::vector<std::pair<int64_t, std::string>>{{z.id_gran, "EGPGS"}}));
}

TEST_F(Zapis, what_counts_as_a_change_and_what_follows_it) {
  struct przypadek {
    const char* opis;
    void (*zmien)(punkt_wiersz&);
    bool zmiana;          // Data_mod set, the boundary point brought into line
    double gran_x;        // the boundary point's X afterwards
  };
  // A shift counts as a change somewhere between 0.2 mm and 3 mm. Clearing x does not count, so a
  // boundary point never loses its position because the survey point lost its own.
  const przypadek przypadki[] = {
      {"category only", [](punkt_wiersz& w) { w.kat = "Punkty usunięte z zasobu"; }, false, 5000},
      {"remarks and colour", [](punkt_wiersz& w) { w.uwagi = "x"; w.kolor = 1; }, false, 5000},
      // Three millimetres are a surveyor's correction: the boundary point follows.
      {"moved 3 mm", [](punkt_wiersz& w) { *w.x += 0.003; }, true, 5000.003},
      {"moved 0.2 mm", [](punkt_wiersz& w) { *w.x += 0.0002; }, false, 5000},
      {"x cleared", [](punkt_wiersz& w) { w.x.reset(); }, false, 5000},
      {"ISD", [](punkt_wiersz& w) { w.isd = "2"; }, true, 5000},
      {"height", [](punkt_wiersz& w) { w.z = 12.5; }, true, 5000},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    p.db().execute("delete from obj");
    redakcje.clear();
    const int64_t g = gran(attr_gran("P.12"), 5000, 6000);
    // The old Data_mod value is a plain word, so a date left alone can be told from one written
    // again.
    const int64_t id = test::dodaj_punkt(p.db(), R"({"Numer":"P.12","STB":"2","Data_mod":"stary"})", 5000, 6000,
                                         "Punkty", "EGPGN");
    auto w = wiersz(id);
    c.zmien(w);
    const auto z = zapisz_punkt(k(), w, stamp);
    ASSERT_TRUE(z.zapisano);
    EXPECT_EQ(z.zmieniony, c.zmiana);
    EXPECT_EQ(test::atrybut(p.db(), id, "Data_mod"), c.zmiana ? stamp : "stary");
    // Zero here means the boundary point was not touched, although one with the same number
    // exists.
    EXPECT_EQ(z.id_gran, c.zmiana ? g : 0);
    EXPECT_DOUBLE_EQ(*test::wsp_x(p.db(), g), c.gran_x);
    // The boundary point takes the row's ISD with any change that counts, so after a move or a new
    // height it is the unedited, empty value.
    EXPECT_EQ(test::atrybut(p.db(), g, "spelnienieWarunkowDokl"), c.zmiana ? w.isd : "");
    // The survey point itself always takes the row.
    EXPECT_EQ(test::wsp_x(p.db(), id), w.x);
    EXPECT_EQ(test::atrybut(p.db(), id, "KAT"), w.kat);
    // Without an x the point has no place on the map and is stored as not visible.
    EXPECT_EQ(var_int(*p.db().one_field_value("Obj", "Visible", "id=?", {id})), w.x ? 1 : 0);
    // Changes of ISD or height reach the boundary point without a redraw. Only the 3 mm move calls
    // for one.
    EXPECT_EQ(redakcje.size(), c.gran_x != 5000 ? 1u : 0u) << "a moved boundary point is redrawn";
  }
}

TEST_F(Zapis, boundary_point_found_by_designation_or_without_a_position) {
  // No number: the designation in the source material finds it.
  const int64_t g = gran(attr_gran("", "33"), 10, 20);
  const int64_t id = test::dodaj_punkt(p.db(), R"({"OZR":"33"})", 10, 20);
  auto w = wiersz(id);
  // Some change that counts is needed, since otherwise the write would not go on to the boundary
  // point.
  w.spd = "2";
  auto z = zapisz_punkt(k(), w, stamp);
  ASSERT_TRUE(z.zapisano);
  EXPECT_EQ(z.id_gran, g);
  EXPECT_EQ(test::atrybut(p.db(), g, "sposobPozyskania"), "2");

  // A boundary point stored without coordinates (an array of fewer than three values) gets the
  // survey point's position and its symbol drawn; nothing is read past its array.
  const int64_t bez = test::dodaj_punkt(p.db(), attr_gran("P.5"), {}, {}, "EGB_PunktGraniczny", "EGPGN");
  // X is left with two values and Y with one, so neither array reaches index 2, where the first
  // vertex would be.
  p.db().execute("update obj set x=?, y=? where id=?",
                 {kit::db::encode(std::vector<double>{1e20, 0}), kit::db::encode(std::vector<double>{1e20}), bez});
  const int64_t pkt = test::dodaj_punkt(p.db(), R"({"Numer":"P.5"})", 1, 2);
  w = wiersz(pkt);
  w.x = 11;
  w.y = 22;
  z = zapisz_punkt(k(), w, stamp);
  ASSERT_TRUE(z.zapisano);
  EXPECT_EQ(z.id_gran, bez);
  // Filling in a missing position is not reported as a move, although the symbol is drawn.
  EXPECT_FALSE(z.gran_przesuniety);
  EXPECT_EQ(*test::wsp_x(p.db(), bez), 11);
  EXPECT_EQ(*test::wsp_y(p.db(), bez), 22);
  // The list was not cleared after the first half, so a count of one also shows that the change of
  // SPD there drew nothing.
  EXPECT_EQ(redakcje.size(), 1u);
}

/// A parcel ring (northing, easting pairs; closed) stored as the import stores polygons.
int64_t dzialka(kit::db::store& db, const std::string& idd, std::vector<std::pair<double, double>> ring) {
  auto r = db.new_record("Obj");
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  r["GML_Id"] = "PL.D_" + idd;
  r["Attr"] = R"({"idDzialki":")" + idd + R"(","startWersjaObiekt":"2020-01-01T00:00:00"})";
  // The first vertex comes after two leading values, so vertex i of the ring is at index i + 2 in
  // both arrays.
  std::vector<double> x{1e20, 1}, y{1e20, 1};
  for (const auto& [n, e] : ring) {
    x.push_back(n);
    y.push_back(e);
  }
  ustaw_tablice_obj(r, "X", x);
  ustaw_tablice_obj(r, "Y", y);
  return db.add("Obj", r);
}

TEST_F(Zapis, a_moved_boundary_point_takes_the_vertices_chosen_and_undo_puts_everything_back) {
  const int64_t g = gran(attr_gran("P.1"), 100, 200);
  // Two parcels share the point (the first as its closing vertex too); a third lies apart.
  const int64_t d1 = dzialka(p.db(), "1", {{100, 200}, {100, 210}, {110, 210}, {100, 200}});
  // The second vertex is 4 mm off the shared point, close enough to be treated as the same place.
  const int64_t d2 = dzialka(p.db(), "2", {{100, 190}, {100, 200.004}, {110, 200}, {100, 190}});
  const int64_t d3 = dzialka(p.db(), "3", {{300, 300}, {300, 310}, {310, 310}, {300, 300}});
  const int64_t id = test::dodaj_punkt(p.db(), R"({"Numer":"P.1","STB":"2"})", 100, 200, "Punkty", "EGPGN");
  // Its symbol as drawn before: regenerated by the move, and back with undo.
  auto symbol = p.db().new_record("Obj");
  symbol["Typ"] = std::string("RED_EGPGN");
  symbol["Redakcja"] = g;
  p.db().add("Obj", symbol);
  // Storing the objects may leave undo entries of its own. Emptying the table leaves only the
  // write-back to be undone.
  p.db().execute("delete from undo");
  const auto obj_przed = p.zrzut("Obj");
  const auto arch_przed = p.zrzut("ArchObj");

  test::mapa_projektu_testowa mapa(p.db());
  std::vector<std::vector<std::string>> oferowane;
  bool zgoda = false;
  // The callback takes zgoda by reference, so the same object answers "Anuluj" first and "OK"
  // later, when the flag is turned.
  wybor_warstw wybor{&mapa, {"Punkty", "EGB_PunktGraniczny", "RED_EGPGN", "EGB_DzialkaEwidencyjna", "EGB_Budynek"},
                     [&](const std::vector<std::string>& o) {
                       oferowane.push_back(o);
                       return zgoda ? o : std::vector<std::string>{};
                     }};
  auto w = wiersz(id);
  w.x = 100.5;

  // "Anuluj": only the boundary point moves.
  auto z = zapisz_punkt(k(), w, stamp, wybor);
  ASSERT_TRUE(z.zapisano);
  EXPECT_TRUE(z.gran_przesuniety);
  ASSERT_EQ(oferowane.size(), 1u);
  // The points and the symbols are ruled out as layers, and the building layer holds no object
  // here, so the parcels alone are offered.
  EXPECT_EQ(oferowane[0], std::vector<std::string>{"EGB_DzialkaEwidencyjna"});
  EXPECT_EQ(*test::wsp_x(p.db(), g), 100.5);
  EXPECT_TRUE(z.przesuniete.empty());
  EXPECT_EQ(test::atrybut(p.db(), g, "koniecWersjaObiekt"), "") << "the live object starts a new version";
  // One symbol remains because the old one is removed before the new one is drawn. A leftover
  // would make two.
  EXPECT_EQ(ile("RED_EGPGN"), 1);

  // Undo gives back the project exactly, archive included.
  ASSERT_EQ(test::grupy_cofania(p.db()).front(), "Zapis punktu P.1");
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  p.db().execute("delete from undo");
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);
  EXPECT_EQ(p.zrzut("ArchObj"), arch_przed);

  // "OK": the vertices of both parcels follow, each parcel archived once.
  zgoda = true;
  test::mapa_projektu_testowa mapa2(p.db());
  // The second write gets a map made from the restored project instead of the one built before the
  // first write.
  wybor.mapa = &mapa2;
  z = zapisz_punkt(k(), w, stamp, wybor);
  ASSERT_TRUE(z.zapisano);
  EXPECT_EQ(z.przesuniete, (std::vector<int64_t>{d1, d2}));
  EXPECT_EQ(z.warstwy, std::vector<std::string>{"EGB_DzialkaEwidencyjna"});
  const auto x1 = tablica_obj(*p.db().retrieve("Obj", d1), "X");
  // The first and the closing vertex both move, which keeps the ring closed. The vertex (100, 210)
  // has the same northing but another easting, so its 100 stays.
  EXPECT_EQ(x1, (std::vector<double>{1e20, 1, 100.5, 100, 110, 100.5}));
  const auto y2 = tablica_obj(*p.db().retrieve("Obj", d2), "Y");
  const auto x2 = tablica_obj(*p.db().retrieve("Obj", d2), "X");
  EXPECT_EQ(x2[3], 100.5);
  EXPECT_EQ(y2[3], 200) << "the vertex within a centimetre takes the new position";
  EXPECT_EQ(tablica_obj(*p.db().retrieve("Obj", d3), "X")[2], 300);
  const auto archiwum = p.db().execute_list("select count(*) from archobj");
  // Parcel 1 has two vertices moved but is archived once, and the distant parcel 3 not at all.
  EXPECT_EQ(var_int(archiwum->rows[0][0]), 3) << "the boundary point and two parcels";

  const auto obj_po = p.zrzut("Obj");
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  p.db().execute("delete from undo");
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);
  EXPECT_EQ(p.zrzut("ArchObj"), arch_przed);
  // Makes sure the write had changed something, as otherwise the comparisons after undo would pass
  // without proving anything.
  EXPECT_NE(obj_po, obj_przed);
}

TEST(zapis_punktu, the_symbol_follows_the_rule_of_the_projects_schemas) {
  struct przypadek {
    const char *spd, *isd, *stb;
    bool gml2021;
    const char* kod;
  };
  // In the older schema SPD and ISD must agree: 1 and 1 with stabilisation 2 give EGBP04_03, while
  // 1 and 2 give no symbol. In the 2021 schema stabilisation 2 gives EGPGN even with both of them
  // empty.
  const przypadek przypadki[] = {
      {"1", "1", "2", false, "EGBP04_03"}, {"1", "1", "4", false, "EGBP04_02"}, {"2", "2", "3", false, "EGBP04_2a"},
      {"2", "2", "1", false, "EGBP04_3a"},  {"1", "2", "2", false, ""},         {"1", "1", "6", false, ""},
      {"1", "1", "4", true, "EGPGS"},      {"", "", "2", true, "EGPGN"},       {"1", "1", "", true, ""},
  };
  for (const auto& c : przypadki)
    EXPECT_EQ(kod_znaku_z_kodow(kodek_obj(c.gml2021), c.spd, c.isd, c.stb), c.kod) << c.spd << c.isd << c.stb << c.gml2021;
}

TEST_F(Zapis, a_remark_edited_in_a_2015_project_leaves_the_2015_symbol) {
  const int64_t g = gran(attr_gran("P.3"), 1, 2);
  p.db().update_field("Obj", g, "Kod", std::string("EGBP04_03"));
  // The codes 1, 1, 2 mean EGBP04_03 in the older schema but EGPGN in the 2021 one, so a write
  // that used the wrong schema would show up in the stored symbol.
  const int64_t id = test::dodaj_punkt(p.db(), R"({"Numer":"P.3","SPD":"1","ISD":"1","STB":"2"})", 1, 2, "Punkty",
                                       "EGBP04_03");
  auto w = wiersz(id);
  w.uwagi = "sprawdzony";
  const auto z = zapisz_punkt(test::kontekst_projektu(p, false), w, stamp);
  ASSERT_TRUE(z.zapisano);
  EXPECT_FALSE(z.zmieniony);
  EXPECT_EQ(z.kod, "EGBP04_03");
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "Kod", "id=?", {g})), "EGBP04_03");
  EXPECT_TRUE(redakcje.empty());
}

TEST(zapis_punktu, layers_that_never_carry_the_vertices) {
  // Upper and lower case do not matter: "punkty" and "red_x" are refused like "Punkty" and
  // "RED_EGPGS".
  for (const char* n : {"Punkty", "punkty", "EGB_PunktGraniczny", "RED_EGPGS", "red_x", "select_p", "l_tmp", "draw"})
    EXPECT_FALSE(warstwa_wierzcholkow(n)) << n;
  // A layer needs no known prefix to qualify, as a user's own "Moje notatki" shows.
  for (const char* n : {"Moje notatki", "EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego", "GES_PrzewodGazowy"})
    EXPECT_TRUE(warstwa_wierzcholkow(n)) << n;
}

}  // namespace
