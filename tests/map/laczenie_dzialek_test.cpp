// Parcels read twice, descriptive and graphic, joined into one object each.

#include "map/laczenie_dzialek.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using V = std::vector<double>;
// Coordinate arrays here open with this value and a kind number, so the coordinates themselves
// start at index 2.
constexpr double M = 1e20;

// A NULL column holds monostate, which differs from empty text or 0; the checks for untouched
// columns rest on that.
bool pusta(const kit::value& v) { return std::holds_alternative<std::monostate>(v); }

TEST(PolaczLinki, TheGraphicParcelsLinksAreAddedOnce) {
  const struct {
    const char* nazwa;
    const char* opisowe;
    const char* graficzne;
    const char* wynik;
  } przypadki[] = {
      {"two identifiers after those it had", R"({"JRG":["j1"]})", R"({"JRG":["j2","j3"]})", R"({"JRG":["j1","j2","j3"]})"},
      {"a list it did not have", R"({"JRG":["j1"]})", R"({"punktGranicyDzialki":["p1"]})",
       R"({"JRG":["j1"],"punktGranicyDzialki":["p1"]})"},
      {"what it had already is not repeated", R"({"JRG":["j1","j2"]})", R"({"JRG":["j2","j1","j3"]})",
       R"({"JRG":["j1","j2","j3"]})"},
      {"empty lists, empty identifiers and texts add nothing", R"({})", R"({"JRG":[],"a":["",""],"b":"x"})", R"({})"},
      {"repeats inside the graphic parcel's list go once", R"({})", R"({"JRG":["j1","j1"]})", R"({"JRG":["j1"]})"},
  };
  for (const auto& c : przypadki) {
    auto o = *kit::json::doc::parse(c.opisowe);
    // The first document is changed in place. The comparison is on written text, so the order of
    // keys and identifiers counts too: j1, j2 joined with j2, j1, j3 keeps its own order and gains
    // j3 at the end.
    dira::polacz_linki(o, *kit::json::doc::parse(c.graficzne));
    EXPECT_EQ(o.write(), c.wynik) << c.nazwa;
  }
}

class LaczenieDzialek : public dira::test::maly_projekt {
 protected:
  // The gml goes into Attr as well, so two parcels with one idDzialki still differ in Attr and a
  // join that copied Attr over would be noticed. An empty idd leaves Attr unset, giving a parcel
  // with no identifier to match.
  int64_t dzialka(const std::string& idd, const std::string& gml, bool grafika, const std::string& links = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["GML_Id"] = gml;
    if (!idd.empty()) r["Attr"] = R"({"idDzialki":")" + idd + R"(","pole":")" + gml + R"("})";
    if (!links.empty()) r["Links"] = links;
    r["Kod"] = std::string(grafika ? "G" : "O");
    if (grafika) {
      // The number of rows already in Obj shifts the far side, so graphic parcels added in turn
      // differ in shape: with 4 rows it lies at 14, with 5 at 15.
      const double d = dira::var_int(m_db->execute_list("select count(*) from Obj")->rows[0][0]);
      dira::ustaw_tablice_obj(r, "X", {M, 1, 0, 0, 10 + d, 10 + d, 0});
      dira::ustaw_tablice_obj(r, "Y", {M, 1, 0, 20, 20, 0, 0});
      r["Etykieta"] = std::string("12/3");
      r["Kolor"] = int64_t{255};
      dira::ustaw_tablice_obj(r, "Xp", {M, 1, 1});
    } else {
      // Starts hidden, so a 1 read after the join shows that joining made the parcel visible.
      r["Visible"] = false;
    }
    return m_db->add("Obj", r);
  }
  int64_t liczba(const std::string& where) {
    return dira::var_int(m_db->execute_list("select count(*) from Obj where " + where)->rows[0][0]);
  }
};

TEST_F(LaczenieDzialek, EachGraphicParcelIsJoinedOnceAndWhatReferredToItFollows) {
  const int64_t a = dzialka("1.0001.12/3", "gml_a", false, R"({"JRG":["j1"]})");
  const int64_t a2 = dzialka("1.0001.12/3", "gml_a2", false);  // the same identifier twice
  const int64_t bez = dzialka("", "gml_bez", false);
  const int64_t samotna = dzialka("1.0001.99", "gml_s", false);
  const int64_t ga = dzialka("1.0001.12/3", "gml_ga", true, R"({"JRG":["j1","j2"],"punktGranicyDzialki":["p1","p2"]})");
  const int64_t inna = dzialka("1.0001.7", "gml_inna", true);
  const int64_t et = punkt("Etykieta", 5, 5);
  // Two rows name the graphic parcel's GML_Id in Ref, this label and the Odnosnik below, hence the
  // 2 expected in przepiete.
  m_db->update_field("Obj", et, "Ref", std::string("gml_ga"));
  auto odn = m_db->new_record("Obj");
  odn["Typ"] = std::string("Odnosnik");
  odn["Ref"] = std::string("gml_ga");
  odn["Redakcja"] = et;
  const int64_t o = m_db->add("Obj", odn);
  // Copied before the join, which removes the graphic row.
  const auto przed_a = wiersz("Obj", a), przed_ga = wiersz("Obj", ga);

  const auto w = dira::polacz_dzialki_opis_graf(m_k);
  ASSERT_TRUE(w);
  EXPECT_EQ(w.polaczone, 1);
  EXPECT_EQ(w.usuniete, (std::vector<int64_t>{ga}));
  EXPECT_EQ(w.przepiete, 2);

  const auto r = wiersz("Obj", a);
  EXPECT_EQ(dira::tablica_obj(r, "X"), dira::tablica_obj(przed_ga, "X"));
  EXPECT_EQ(dira::tablica_obj(r, "Y"), dira::tablica_obj(przed_ga, "Y"));
  EXPECT_EQ(dira::var_txt(r["Etykieta"]), "12/3");
  EXPECT_EQ(dira::var_int(r["Kolor"]), 255);
  EXPECT_EQ(dira::var_int(r["Visible"]), 1);
  EXPECT_EQ(dira::var_txt(r["GML_Id"]), "gml_a");
  EXPECT_EQ(dira::var_txt(r["Kod"]), "O");
  EXPECT_EQ(dira::var_txt(r["Attr"]), dira::var_txt(przed_a["Attr"]));
  EXPECT_TRUE(pusta(r["Xp"])) << "the other arrays are not taken";
  // j1 was already in the descriptive parcel's list, so j2 alone is appended; the list of points
  // is new and comes over whole.
  EXPECT_EQ(dira::var_txt(r["Links"]), R"({"JRG":["j1","j2"],"punktGranicyDzialki":["p1","p2"]})");
  // The second descriptive parcel of that identifier found no graphic parcel left.
  EXPECT_TRUE(pusta(wiersz("Obj", a2)["X"]));
  EXPECT_TRUE(pusta(wiersz("Obj", bez)["X"]));
  EXPECT_TRUE(pusta(wiersz("Obj", samotna)["X"]));
  EXPECT_FALSE(m_db->retrieve("Obj", ga).has_value());
  EXPECT_TRUE(m_db->retrieve("Obj", inna).has_value());
  EXPECT_EQ(dira::var_txt(wiersz("Obj", et)["Ref"]), "gml_a");
  EXPECT_EQ(dira::var_txt(wiersz("Obj", o)["Ref"]), "gml_a");

  // Undone, both parcels and the references are as they were.
  const auto g = m_db->execute_list("select distinct UndoGrupa, UndoNazwa from Undo");
  ASSERT_TRUE(g);
  // A single distinct group means that the joined parcel, the removed one and the changed
  // references were recorded together, so one call with that group's id takes them all back.
  ASSERT_EQ(g->rows.size(), 1u);
  EXPECT_EQ(dira::var_txt(g->rows[0][1]), "Połączenie działek opisowych i graficznych");
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, dira::var_txt(g->rows[0][0])));
  EXPECT_TRUE(pusta(wiersz("Obj", a)["X"]));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["Links"]), R"({"JRG":["j1"]})");
  // The removed parcel must be found under its old id, not as a newly numbered row.
  const auto ga_znow = wiersz("Obj", ga);
  EXPECT_EQ(dira::tablica_obj(ga_znow, "X"), dira::tablica_obj(przed_ga, "X"));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", et)["Ref"]), "gml_ga");
  EXPECT_EQ(dira::var_txt(wiersz("Obj", o)["Ref"]), "gml_ga");
}

// Nothing to join is a success with a count of 0, not an error. The second half adds a descriptive
// parcel whose identifier matches neither graphic one: both kinds are then present and still no
// row goes.
TEST_F(LaczenieDzialek, OnlyGraphicOrOnlyDescriptiveParcelsChangeNothing) {
  dzialka("1.0001.1", "g1", true);
  dzialka("1.0001.2", "g2", true);
  const auto w = dira::polacz_dzialki_opis_graf(m_k);
  ASSERT_TRUE(w);
  EXPECT_EQ(w.polaczone, 0);
  EXPECT_EQ(liczba("Typ='EGB_DzialkaEwidencyjna'"), 2);
  dzialka("1.0001.3", "o3", false);
  ASSERT_TRUE(dira::polacz_dzialki_opis_graf(m_k));
  EXPECT_EQ(liczba("Typ='EGB_DzialkaEwidencyjna'"), 3);
}

}  // namespace
