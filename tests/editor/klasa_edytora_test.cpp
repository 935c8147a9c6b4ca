// The member table of the editor against the official schema files, and the rules that pick
// each member's editor, required marking and decimals.
#include "editor/klasa_edytora.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace dira {
namespace {

// Keeps the order and the repeats of czlonki, so the same list serves the whole-order comparison
// and the count of duplicates.
std::vector<std::string> nazwy(const klasa_edytora& k) {
  std::vector<std::string> out;
  for (const auto& c : k.czlonki) out.push_back(c.name);
  return out;
}

// The expected names come from the XSD file and the tested ones through the txsd table, so an
// error in the table shows as a difference. The expected list leaves geometry out, so czlonki must
// too; geometry is checked apart, in typ_geo and jest_geo.
TEST(KlasaEdytora, MembersInTheOrderTheSchemaFileWritesThem) {
  const auto xsd = test::shared_data("datafolder/xsd");
  const struct {
    const char* plik;
    const char* klasa;
    const char* typ_geo;
  } klasy[] = {
      {"egib.xsd", "EGB_DzialkaEwidencyjna", "gml:SurfacePropertyType"},
      {"egib.xsd", "EGB_Budynek", "gml:MultiSurfacePropertyType"},
      {"egib.xsd", "EGB_LokalSamodzielny", ""},
      {"gesut.xsd", "GES_PrzewodElektroenergetyczny", "gml:CurvePropertyType"},
      {"gesut.xsd", "GES_PrzewodWodociagowy", "gml:CurvePropertyType"},
      {"bdot.xsd", "OT_Skarpa", "gml:SurfacePropertyType"},
  };
  for (const auto& c : klasy) {
    SCOPED_TRACE(c.klasa);
    const auto oczekiwane = test::kolejnosc_ze_schematu(xsd / c.plik, c.klasa);
    // An empty expected list would equal an empty czlonki and pass unnoticed. A failed ASSERT
    // leaves the whole test, so the classes after it are not checked.
    ASSERT_GT(oczekiwane.size(), 3u);
    const auto k = czytaj_klase(test::txsd_oficjalne(), c.klasa);
    EXPECT_EQ(nazwy(k), oczekiwane);
    EXPECT_EQ(k.typ_geo, c.typ_geo);
    // An empty typ_geo starts with the terminating zero, so EGB_LokalSamodzielny is expected to
    // have jest_geo false.
    EXPECT_EQ(k.jest_geo, *c.typ_geo != '\0');
  }
  EXPECT_TRUE(czytaj_klase(test::txsd_oficjalne(), "EGB_Nieznana").czlonki.empty());
}

TEST(KlasaEdytora, OneLinkRuleAndOneEntryPerMember) {
  const auto k = czytaj_klase(test::txsd_oficjalne(), "OT_Skarpa");
  // czlonek returns a null pointer for a name it does not find, so each lookup is asserted before
  // it is dereferenced.
  ASSERT_NE(k.czlonek("poczatekGorySkarpy"), nullptr);
  EXPECT_FALSE(k.czlonek("poczatekGorySkarpy")->link);  // a GML point is an attribute
  const auto lokal = czytaj_klase(test::txsd_oficjalne(), "EGB_LokalSamodzielny");
  ASSERT_NE(lokal.czlonek("pomPrzynalezne"), nullptr);
  EXPECT_TRUE(lokal.czlonek("pomPrzynalezne")->link);
  // The PropertyType ending alone does not make a link: PointPropertyType has it too, and its
  // member is an attribute.
  EXPECT_EQ(lokal.czlonek("pomPrzynalezne")->type, "EGB_PomieszczeniePrzynalezneDoLokaluPropertyType");
  const auto n = nazwy(lokal);
  EXPECT_EQ(std::count(n.begin(), n.end(), "dokumentWlasnosci"), 1);
}

// The type alone does not settle the editor: of two string members, wladajacy gets its own editor
// and idDzialki plain text. Likewise numer stays text although its type is decimal.
TEST(KlasaEdytora, EditorOfEachMember) {
  const struct {
    const char* name;
    const char* type;
    bool link;
    edytor_czlonka edytor;
  } przypadki[] = {
      {"budynekZabytkowy", "boolean", false, edytor_czlonka::tak_nie},
      {"poleEwidencyjne", "AreaType", false, edytor_czlonka::liczba},
      {"wysokosc", "double", false, edytor_czlonka::liczba},
      {"dokladnoscReprezentacjiPola", "EGB_ZapisPowDzialkiType", false, edytor_czlonka::lista_kodow},
      {"zasobSieciowy", "GES_ZasobType", false, edytor_czlonka::tekst},
      {"wladajacy", "string", false, edytor_czlonka::wladajacy},
      {"JRG2", "EGB_JednostkaRejestrowaGruntowPropertyType", true, edytor_czlonka::link},
      {"klasouzytek", "", false, edytor_czlonka::specjalny},
      {"poczatekGorySkarpy", "PointPropertyType", false, edytor_czlonka::specjalny},
      {"startObiektu", "dateTime", false, edytor_czlonka::data_czas},
      {"dataPrzyjeciaDoZasobu", "date", false, edytor_czlonka::data},
      {"liczbaKondygnacjiNadziemnych", "integer", false, edytor_czlonka::calkowita},
      {"liczbaLokali", "nonNegativeInteger", false, edytor_czlonka::calkowita},
      {"idDzialki", "string", false, edytor_czlonka::tekst},
      {"numer", "decimal", false, edytor_czlonka::tekst},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.name);
    // The middle values are the lower and upper occurrence bounds, held at 0 and 1 here so that
    // they play no part in the differences between rows.
    EXPECT_EQ(edytor_dla({p.name, p.type, "0", "1", p.link}), p.edytor);
  }
}

TEST(KlasaEdytora, RequiredMarkingAndAddableMembers) {
  // With empty bounds the name makes the difference: idDzialki is required and wiazka is not.
  EXPECT_TRUE(czlonek_wymagany({"idDzialki", "string", "", "", false}));
  EXPECT_FALSE(czlonek_wymagany({"wiazka", "string", "", "", false}));
  EXPECT_TRUE(czlonek_wymagany({"punktGranicyDzialki", "X", "3", "unbounded", true}));
  EXPECT_TRUE(czlonek_wymagany({"dzialkaZabudowana", "X", "1", "unbounded", true}));
  EXPECT_FALSE(czlonek_wymagany({"adresDzialki", "X", "0", "unbounded", true}));
  // A lower bound of 1 is not enough by itself: dzialkaZabudowana has the same bounds and is
  // required, but it is a link and numerKW is not.
  EXPECT_FALSE(czlonek_wymagany({"numerKW", "string", "1", "unbounded", false}));

  const auto k = czytaj_klase(test::txsd_oficjalne(), "EGB_DzialkaEwidencyjna");
  const auto dodawane = czlonki_do_dodania(k);
  EXPECT_NE(std::find(dodawane.begin(), dodawane.end(), "numerKW"), dodawane.end());
  EXPECT_EQ(std::find(dodawane.begin(), dodawane.end(), "idDzialki"), dodawane.end());
  EXPECT_EQ(std::find(dodawane.begin(), dodawane.end(), "dodatkoweInformacje"), dodawane.end());
}

// The accuracy code matters for some members only: poleEwidencyjne has 2 places for code 2 and 4
// for code 1 or none, while powZabudowy stays at 0 and wysokosc at 2 for both codes.
TEST(KlasaEdytora, DecimalsOfNumberRows) {
  const struct {
    const char* czlonek;
    const char* dokladnosc;
    int miejsca;
  } przypadki[] = {
      {"poleEwidencyjne", "2", 2},  {"poleEwidencyjne", "1", 4}, {"poleEwidencyjne", "", 4},
      {"powierzchnia", "2", 2},     {"powZabudowy", "2", 0},     {"powZabudowy", "1", 0},
      {"wysokosc", "2", 2},         {"wysokosc", "1", 2},
  };
  for (const auto& p : przypadki) EXPECT_EQ(miejsca_liczby(p.czlonek, p.dokladnosc), p.miejsca) << p.czlonek << p.dokladnosc;
}

}  // namespace
}  // namespace dira
