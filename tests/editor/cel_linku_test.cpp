// The candidates of the link-target dialog and how each class is described.
#include "editor/cel_linku.h"

#include <gtest/gtest.h>

#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Members are destroyed in reverse order, so db goes before dir and the store is gone before the
// directory that holds its file.
class CelLinku : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
  }
  // attr and links are JSON text stored as given; the default links is the text "null", a JSON
  // null rather than an SQL one. gml is the id other records link by, as m1 below names o1 and o2.
  int64_t dodaj(const char* typ, const char* gml, const char* attr, const char* links = "null") {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string(typ);
    r["GML_Id"] = std::string(gml);
    r["Attr"] = std::string(attr);
    r["Links"] = std::string(links);
    return db->add("Obj", r);
  }
  // typ goes through klasa_celu first, so a test may pass a schema type name or a plain class. An
  // object with an empty description still shows up, as "EGB_PunktGraniczny: ", and comparing
  // whole vectors checks the order of the candidates too.
  std::vector<std::string> opisy(std::string_view typ) {
    std::vector<std::string> out;
    for (const auto& k : kandydaci_linku(*db, klasa_celu(typ))) out.push_back(k.typ + ": " + k.opis);
    return out;
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
};

// The namespace prefix and the PropertyType ending are both dropped, and a name with neither comes
// back unchanged.
TEST_F(CelLinku, TargetClassOfASchemaType) {
  EXPECT_EQ(klasa_celu("EGB_PomieszczeniePrzynalezneDoLokaluPropertyType"), "EGB_PomieszczeniePrzynalezneDoLokalu");
  EXPECT_EQ(klasa_celu("egb:EGB_BudynekPropertyType"), "EGB_Budynek");
  EXPECT_EQ(klasa_celu("EGB_Budynek"), "EGB_Budynek");
}

TEST_F(CelLinku, EachClassDescribedByItsRule) {
  dodaj("EGB_PunktGraniczny", "pg1", R"({"idPunktu":"143204_2.0033.1207"})");
  dodaj("EGB_PunktGraniczny", "pg2", R"({})");
  dodaj("EGB_AdresNieruchomosci", "a1", R"({"nazwaMiejscowosci":"Zaborów","numerPorzadkowy":"12"})");
  dodaj("EGB_DzialkaEwidencyjna", "d1", R"({"idDzialki":"143204_2.0033.215"})");
  dodaj("EGB_JednostkaRejestrowaGruntow", "j1",
        R"({"idJednostkiRejestrowej":"143204_2.0033.G12","grupaRejestrowa":"7.1"})");
  dodaj("EGB_PomieszczeniePrzynalezneDoLokalu", "r1", R"({"rodzajPomieszczeniaPrzynaleznego":"2"})");
  // No upper height is given: its label stays with nothing after it, "rz. góry: ;", between the
  // two filled values.
  dodaj("GES_Rzedna", "z1", R"({"rzedna":"101.25","rzednaDolu":"99.10"})");
  dodaj("EGB_Zmiana", "zm", R"({"nrZmiany":"Z-1/2024","opisZmiany":"podział"})");
  // The extra parentheses keep the comma inside the braces from splitting the macro's argument;
  // the one-element vectors below have no such comma.
  EXPECT_EQ(opisy("EGB_PunktGranicznyPropertyType"),
            (std::vector<std::string>{"EGB_PunktGraniczny: 143204_2.0033.1207", "EGB_PunktGraniczny: "}));
  // A town and a number: two blanks between them and one after.
  EXPECT_EQ(opisy("EGB_AdresNieruchomosciPropertyType"),
            std::vector<std::string>{"EGB_AdresNieruchomosci: Zaborów  12 "});
  EXPECT_EQ(opisy("EGB_DzialkaEwidencyjna"), std::vector<std::string>{"EGB_DzialkaEwidencyjna: 143204_2.0033.215"});
  EXPECT_EQ(opisy("EGB_JednostkaRejestrowaGruntow"),
            std::vector<std::string>{"EGB_JednostkaRejestrowaGruntow: 143204_2.0033.G12 gr. rej. 7.1"});
  EXPECT_EQ(opisy("GES_Rzedna"), std::vector<std::string>{"GES_Rzedna: rz.: 101.25; rz. góry: ; rz. dołu: 99.10"});
  EXPECT_EQ(opisy("EGB_Zmiana"), std::vector<std::string>{"EGB_Zmiana: Z-1/2024 podział"});
  const auto pom = opisy("EGB_PomieszczeniePrzynalezneDoLokaluPropertyType");
  ASSERT_EQ(pom.size(), 1u);
  EXPECT_NE(pom[0], "EGB_PomieszczeniePrzynalezneDoLokalu: 2");  // the kind's text, not its code
  EXPECT_TRUE(opisy("EGB_Budynek").empty());
}

TEST_F(CelLinku, SubjectsOfAllFiveClassesByName) {
  // A missing second given name leaves no gap, but a missing second surname part leaves the blank
  // before it: "Jan Nowak ".
  dodaj("EGB_OsobaFizyczna", "o1", R"({"pierwszeImie":"Jan","pierwszyCzlonNazwiska":"Nowak"})");
  dodaj("EGB_OsobaFizyczna", "o2",
        R"({"pierwszeImie":"Anna","drugieImie":"Maria","pierwszyCzlonNazwiska":"Nowak","drugiCzlonNazwiska":"Kos"})");
  dodaj("EGB_Malzenstwo", "m1", "{}", R"({"osobaFizyczna2":["o1"],"osobaFizyczna3":["o2"]})");
  // No object has the id brak. m2 loses its first spouse and keeps "; " before the second, m3
  // loses its second and gets no separator, and m4 with null links has an empty description.
  dodaj("EGB_Malzenstwo", "m2", "{}", R"({"osobaFizyczna2":["brak"],"osobaFizyczna3":["o2"]})");
  dodaj("EGB_Malzenstwo", "m3", "{}", R"({"osobaFizyczna2":["o1"],"osobaFizyczna3":["brak"]})");
  dodaj("EGB_Malzenstwo", "m4", "{}");
  dodaj("EGB_Instytucja", "i1", R"({"nazwaPelna":"Gmina Ożarów Mazowiecki"})");
  dodaj("EGB_PodmiotGrupowy", "g1", R"({"nazwaPelna":"Wspólnota Mieszkaniowa"})");
  // With no attributes, the class name itself serves as the description.
  dodaj("EGB_WspolnotaGruntowa", "w1", R"({})");
  dodaj("EGB_JednostkaRejestrowaGruntow", "j1", R"({"idJednostkiRejestrowej":"G1"})");
  EXPECT_EQ(opisy("EGB_PodmiotPropertyType"), (std::vector<std::string>{
                                                  "EGB_OsobaFizyczna: Jan Nowak ",
                                                  "EGB_OsobaFizyczna: Anna Maria Nowak Kos",
                                                  "EGB_Malzenstwo: Jan Nowak ; Anna Maria Nowak Kos",
                                                  "EGB_Malzenstwo: ; Anna Maria Nowak Kos",
                                                  "EGB_Malzenstwo: Jan Nowak ",
                                                  "EGB_Malzenstwo: ",
                                                  "EGB_Instytucja: Gmina Ożarów Mazowiecki",
                                                  "EGB_PodmiotGrupowy: Wspólnota Mieszkaniowa",
                                                  "EGB_WspolnotaGruntowa: EGB_WspolnotaGruntowa",
                                              }));
  // Registration units: the three kinds and the two subjects that hold units.
  const auto j = kandydaci_linku(*db, "EGB_JednostkaRejestrowa");
  // Of the ten records three qualify, g1 first and j1 last; j1 has no grupaRejestrowa, so the bare
  // label ends its text.
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].typ, "EGB_PodmiotGrupowy");
  EXPECT_EQ(j[2].opis, "G1 gr. rej. ");
}

}  // namespace
}  // namespace dira
