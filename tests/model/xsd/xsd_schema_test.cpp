#include "model/xsd_schema.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/memtable/table.h"
#include "official_schemas.h"
#include "support/test_support.h"

namespace {

struct member {
  std::string obiekt, name, type, minoccurs, maxoccurs, base;
  friend bool operator==(const member&, const member&) = default;
};

std::ostream& operator<<(std::ostream& os, const member& m) {
  return os << m.obiekt << '|' << m.name << '|' << m.type << '|' << m.minoccurs << '|' << m.maxoccurs << '|'
            << m.base;
}

std::string cell(const kit::mem::table& t, int row, const char* field) {
  return kit::to_text(t.cell(row, t.find_field(field)));
}

/// The rows of one class (or code list) in table order, which is declaration order.
std::vector<member> rows_of(const kit::mem::table& t, std::string_view obiekt) {
  std::vector<member> out;
  for (int i = 0; i < t.record_count(); ++i) {
    if (cell(t, i, "obiekt") != obiekt) continue;
    out.push_back({cell(t, i, "obiekt"), cell(t, i, "name"), cell(t, i, "type"), cell(t, i, "minoccurs"),
                   cell(t, i, "maxoccurs"), cell(t, i, "base")});
  }
  return out;
}

/// geometria of the first row of the class; nullopt when the class has no row.
std::optional<bool> geometry_of(const kit::mem::table& t, std::string_view obiekt) {
  for (int i = 0; i < t.record_count(); ++i)
    if (cell(t, i, "obiekt") == obiekt) return std::get<bool>(t.cell(i, t.find_field("geometria")));
  return std::nullopt;
}

class OfficialSchemas : public ::testing::Test {
 protected:
  void SetUp() override { s_txsd = &official_txsd(); }
  static inline const kit::mem::table* s_txsd = nullptr;
};

TEST_F(OfficialSchemas, LayoutIsTheSchemaTable) {
  const kit::mem::table& t = *s_txsd;
  ASSERT_TRUE(t.active());
  std::vector<std::string> names;
  for (const auto& f : t.fields()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "obiekt", "name", "type", "minoccurs", "maxoccurs", "base",
                                             "geometria"}));
  EXPECT_EQ(t.field(0).type, kit::mem::ftype::autoinc);
  EXPECT_EQ(t.field(1).size, 200);
  EXPECT_EQ(t.field(4).size, 30);
  EXPECT_EQ(t.field(7).type, kit::mem::ftype::boolean);
  std::set<std::string> indexes;
  for (const auto& ix : t.indexes()) indexes.insert(ix.name + ":" + ix.fields);
  EXPECT_EQ(indexes, (std::set<std::string>{"obiekt:obiekt", "name:name"}));
}

// Expected numbers from an independent walk of the three files with Python's ElementTree
// (top-level named complex types other than "...PropertyType", their members outside inline
// types, first declaration of a class member kept; enumerations of named "...Type" simple types).
TEST_F(OfficialSchemas, TotalCounts) {
  const kit::mem::table& t = *s_txsd;
  std::set<std::string> classes, code_lists, geometry_classes;
  int code_rows = 0, geometry_rows = 0;
  for (int i = 0; i < t.record_count(); ++i) {
    const std::string obiekt = cell(t, i, "obiekt");
    const bool code = obiekt.ends_with("Type");
    (code ? code_lists : classes).insert(obiekt);
    code_rows += code;
    if (std::get<bool>(t.cell(i, t.find_field("geometria")))) {
      geometry_classes.insert(obiekt);
      ++geometry_rows;
    }
  }
  EXPECT_EQ(t.record_count(), 711);
  EXPECT_EQ(classes.size(), 67u);
  EXPECT_EQ(code_lists.size(), 57u);
  EXPECT_EQ(code_rows, 384);
  EXPECT_EQ(geometry_classes.size(), 40u);
  EXPECT_EQ(geometry_rows, 151);
}

TEST_F(OfficialSchemas, RowsAreNumberedInDeclarationOrder) {
  const kit::mem::table& t = *s_txsd;
  for (int i = 0; i < t.record_count(); ++i) ASSERT_EQ(cell(t, i, "id"), std::to_string(i + 1));
}

TEST_F(OfficialSchemas, ParcelClassComplete) {
  const std::string b = "EGB_OgolnyObiekt", c = "EGB_DzialkaEwidencyjna";
  const std::vector<member> expected = {
      {c, "idDzialki", "string", "", "", b},
      {c, "geometria", "gml:SurfacePropertyType", "", "", b},
      {c, "dokumentWlasnosci", "string", "0", "unbounded", b},
      {c, "numerKW", "string", "0", "unbounded", b},
      {c, "poleEwidencyjne", "gml:AreaType", "", "", b},
      {c, "dokladnoscReprezentacjiPola", "egb:EGB_ZapisPowDzialkiType", "", "", b},
      {c, "klasouzytek", "", "1", "unbounded", b},  // inline type: its members are not recorded
      {c, "dodatkoweInformacje", "string", "0", "1", b},
      {c, "JRG2", "egb:EGB_JednostkaRejestrowaGruntowPropertyType", "", "", b},
      {c, "adresDzialki", "egb:EGB_AdresNieruchomosciPropertyType", "0", "unbounded", b},
      {c, "punktGranicyDzialki", "egb:EGB_PunktGranicznyPropertyType", "3", "unbounded", b},
      {c, "lokalizacjaDzialki", "egb:EGB_ObrebEwidencyjnyPropertyType", "", "", b},
  };
  EXPECT_EQ(rows_of(*s_txsd, c), expected);
  EXPECT_EQ(geometry_of(*s_txsd, c), true);
}

TEST_F(OfficialSchemas, BuildingClassComplete) {
  const std::string b = "EGB_OgolnyObiekt", c = "EGB_Budynek";
  const std::vector<member> expected = {
      {c, "idBudynku", "string", "", "", b},
      {c, "geometria", "gml:MultiSurfacePropertyType", "0", "1", b},
      {c, "rodzajWgKST", "egb:EGB_RodzajWgKSTType", "", "", b},
      {c, "liczbaKondygnacjiNadziemnych", "integer", "", "", b},
      {c, "liczbaKondygnacjiPodziemnych", "integer", "", "", b},
      {c, "powZabudowy", "gml:AreaType", "", "", b},
      {c, "lacznaPowUzytkowaLokaliWyodrebnionych", "gml:AreaType", "0", "1", b},
      {c, "lacznaPowUzytkowaLokaliNiewyodrebnionych", "gml:AreaType", "0", "1", b},
      {c, "lacznaPowUzytkowaPomieszczenPrzynaleznych", "gml:AreaType", "0", "1", b},
      {c, "dokumentWlasnosci", "string", "0", "unbounded", b},
      {c, "numerKW", "string", "0", "unbounded", b},
      {c, "dodatkoweInformacje", "string", "0", "1", b},
      {c, "dzialkaZabudowana", "egb:EGB_DzialkaEwidencyjnaPropertyType", "1", "unbounded", b},
      {c, "adresBudynku", "egb:EGB_AdresNieruchomosciPropertyType", "0", "unbounded", b},
      {c, "JRBdlaBudynku", "egb:EGB_JednostkaRejestrowaBudynkowPropertyType", "0", "1", b},
  };
  EXPECT_EQ(rows_of(*s_txsd, c), expected);
}

TEST_F(OfficialSchemas, WaterPipeAndItsAbstractBase) {
  const std::vector<member> pipe = {
      {"GES_PrzewodWodociagowy", "typPrzewodu", "ges:GES_TypSUWPType", "0", "1", "GES_Przewod"},
      {"GES_PrzewodWodociagowy", "srednica", "integer", "0", "1", "GES_Przewod"},
  };
  const std::vector<member> base = {
      {"GES_Przewod", "geometria", "gml:CurvePropertyType", "", "", "GES_ObiektGESUT"},
      {"GES_Przewod", "funkcja", "ges:GES_FunkcjaType", "0", "1", "GES_ObiektGESUT"},
      {"GES_Przewod", "przebieg", "ges:GES_PrzebiegType", "0", "1", "GES_ObiektGESUT"},
  };
  EXPECT_EQ(rows_of(*s_txsd, "GES_PrzewodWodociagowy"), pipe);
  EXPECT_EQ(rows_of(*s_txsd, "GES_Przewod"), base);
  // The specialisation draws a line; the abstract pipe, although it declares the geometry, does not.
  EXPECT_EQ(geometry_of(*s_txsd, "GES_PrzewodWodociagowy"), true);
  EXPECT_EQ(geometry_of(*s_txsd, "GES_Przewod"), false);
}

TEST_F(OfficialSchemas, CodeListsWithDescriptions) {
  const std::vector<member> zrodlo = {
      {"OT_ZrodloType", "O", "pomiarBezposredni", "", "", ""},
      {"OT_ZrodloType", "D", "Wektoryzacja", "", "", ""},
      {"OT_ZrodloType", "F", "pomiarFotogrametryczny", "", "", ""},
      {"OT_ZrodloType", "M", "pomiarBezposredniDoSzczegTeren", "", "", ""},
      {"OT_ZrodloType", "I", "inne", "", "", ""},
      {"OT_ZrodloType", "X", "nieokreslone", "", "", ""},
  };
  EXPECT_EQ(rows_of(*s_txsd, "OT_ZrodloType"), zrodlo);
  EXPECT_EQ(geometry_of(*s_txsd, "OT_ZrodloType"), false);

  const auto ofu = rows_of(*s_txsd, "EGB_OFUType");
  ASSERT_EQ(ofu.size(), 25u);
  EXPECT_EQ(ofu[2], (member{"EGB_OFUType", "Ł", "lakaTrwala", "", "", ""}));  // UTF-8 kept
  EXPECT_EQ(ofu[24], (member{"EGB_OFUType", "Tr", "terenRozny", "", "", ""}));
}

TEST_F(OfficialSchemas, LabelClassesSharedByTheFilesKeepTheFirstDeclaration) {
  // "Etykieta" is declared in all three files with the same members: each member once.
  std::map<std::string, int> count;
  for (const auto& m : rows_of(*s_txsd, "Etykieta")) ++count[m.name];
  ASSERT_FALSE(count.empty());
  for (const auto& [name, n] : count) EXPECT_EQ(n, 1) << name;
  EXPECT_EQ(geometry_of(*s_txsd, "Etykieta"), false);
  EXPECT_FALSE(geometry_of(*s_txsd, "EtykietaProperty").has_value());
}

// --- small schemas showing single rules ---

const char* const head =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<schema xmlns="http://www.w3.org/2001/XMLSchema" xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:t="t:1">
)";

std::string schema(const std::string& body) { return head + body + "</schema>\n"; }

class SmallSchemas : public ::testing::Test {
 protected:
  void SetUp() override { dira::uklad_txsd(txsd); txsd.create(); }
  void read(const std::string& name, const std::string& body) {
    const auto file = dir / name;
    dira::test::write_file(file, schema(body));
    dira::wczytaj_xsd(txsd, file);
  }
  dira::test::temp_dir dir;
  kit::mem::table txsd;
};

// A member of a choice is one of several: not required on its own; after the choice the rule is
// as before.
TEST_F(SmallSchemas, MembersOfAChoiceAreNotRequiredOnTheirOwn) {
  read("c.xsd", R"(<complexType name="X_DzType"><sequence><element name="a" type="string"/>
      <choice><element name="l1" type="gml:ReferenceType"/><element name="l2" type="gml:ReferenceType" minOccurs="1"/></choice>
      <element name="b" type="string"/></sequence></complexType>)");
  EXPECT_EQ(rows_of(txsd, "X_Dz"), (std::vector<member>{{"X_Dz", "a", "string", "", "", ""},
                                                        {"X_Dz", "l1", "gml:ReferenceType", "0", "", ""},
                                                        {"X_Dz", "l2", "gml:ReferenceType", "1", "", ""},
                                                        {"X_Dz", "b", "string", "", "", ""}}));
}

TEST_F(SmallSchemas, ClassInTwoFilesKeepsFirstRowsAndAppendsNewMembers) {
  read("a.xsd", R"(<complexType name="X_KlasaType"><complexContent><extension base="t:X_BazaType"><sequence>
      <element name="a" type="string"/><element name="b" type="integer" minOccurs="0" maxOccurs="1"/>
    </sequence></extension></complexContent></complexType>)");
  read("b.xsd", R"(<complexType name="X_KlasaType"><complexContent><extension base="t:X_InnaType"><sequence>
      <element name="b" type="double"/><element name="c" type="string" maxOccurs="unbounded"/>
    </sequence></extension></complexContent></complexType>)");
  EXPECT_EQ(rows_of(txsd, "X_Klasa"), (std::vector<member>{
                                          {"X_Klasa", "a", "string", "", "", "X_Baza"},
                                          {"X_Klasa", "b", "integer", "0", "1", "X_Baza"},
                                          {"X_Klasa", "c", "string", "", "unbounded", "X_Inna"},
                                      }));
}

TEST_F(SmallSchemas, RulesOfTheReader) {
  read("r.xsd", R"(
  <complexType name="X_LinkPropertyType"><sequence><element name="ukryty" type="string"/></sequence></complexType>
  <complexType name="X_AType">
    <complexContent><extension base="gml:AbstractFeatureType"><sequence>
      <element name="zagniezdzony"><complexType><sequence><element name="wewnetrzny" type="string"/></sequence></complexType></element>
      <element ref="t:Cos"/><element ref="t:Inne"/>
      <element name="po" type="t:X_LinkPropertyType" MINOCCURS="2"/>
    </sequence></extension></complexContent>
  </complexType>
  <complexType name="X_BezBazyType"><complexContent><extension base="BezPrefiksuType"><sequence>
    <element name="a" type="string"/></sequence></extension></complexContent></complexType>
  <simpleType name="X_KodType"><restriction base="string">
    <enumeration value="1"><annotation><appinfo><gml:description>
        jeden
    </gml:description></appinfo></annotation></enumeration>
    <enumeration value="2"/>
  </restriction></simpleType>
  <simpleType name="X_Wzorzec"><restriction base="string"><enumeration value="z"/></restriction></simpleType>
  )");
  // Link wrappers add nothing and do not swallow the class that follows; inline members are
  // not recorded; an element without a name is recorded once; attribute names match in any case.
  EXPECT_TRUE(rows_of(txsd, "X_LinkProperty").empty());
  EXPECT_TRUE(rows_of(txsd, "X_LinkPropertyType").empty());
  EXPECT_EQ(rows_of(txsd, "X_A"), (std::vector<member>{
                                      {"X_A", "zagniezdzony", "", "", "", "AbstractFeature"},
                                      {"X_A", "", "", "", "", "AbstractFeature"},
                                      {"X_A", "po", "t:X_LinkPropertyType", "2", "", "AbstractFeature"},
                                  }));
  // A base without a namespace prefix gives no base.
  EXPECT_EQ(rows_of(txsd, "X_BezBazy"), (std::vector<member>{{"X_BezBazy", "a", "string", "", "", ""}}));
  // Descriptions are trimmed; a value without one keeps an empty description.
  EXPECT_EQ(rows_of(txsd, "X_KodType"), (std::vector<member>{{"X_KodType", "1", "jeden", "", "", ""},
                                                            {"X_KodType", "2", "", "", "", ""}}));
  // A simple type whose name lacks "Type" is no code list.
  EXPECT_TRUE(rows_of(txsd, "X_Wzorzec").empty());
}

TEST_F(SmallSchemas, MissingOrBrokenFile) {
  dira::wczytaj_xsd(txsd, dir / "brak.xsd");
  EXPECT_EQ(txsd.record_count(), 0);
  dira::test::write_file(dir / "zly.xsd", "<schema><simpleType name=\"ZType\"><enumeration value=\"1\"/>");
  dira::wczytaj_xsd(txsd, dir / "zly.xsd");  // rows before the error stay
  EXPECT_EQ(rows_of(txsd, "ZType").size(), 1u);
}

TEST_F(SmallSchemas, GeometryClasses) {
  read("g.xsd", R"(
  <complexType name="X_PunktType"><sequence><element name="geometria" type="gml:PointPropertyType"/><element name="n" type="string"/></sequence></complexType>
  <complexType name="X_BezGeometriiType"><sequence><element name="n" type="string"/></sequence></complexType>
  <complexType name="BezPodkreslnikaType"><sequence><element name="geometria" type="string"/></sequence></complexType>
  <complexType name="GES_PrzewodType"><sequence><element name="geometria" type="gml:CurvePropertyType"/></sequence></complexType>
  <complexType name="GES_PrzewodGazowyType"><sequence><element name="d" type="integer"/></sequence></complexType>
  <complexType name="GES_UrzadzeniaTechniczneType"><sequence><element name="d" type="integer"/></sequence></complexType>
  <complexType name="X_ObiektGESUTType"><sequence><element name="geometria" type="string"/></sequence></complexType>
  <complexType name="X_OgolnyObiektType"><sequence><element name="geometria" type="string"/></sequence></complexType>
  <complexType name="X_EtykietaType"><sequence><element name="geometria" type="string"/></sequence></complexType>
  <complexType name="X_IIPType"><sequence><element name="geometria" type="string"/></sequence></complexType>
  <simpleType name="GES_PrzewodRodzajType"><restriction base="string"><enumeration value="geometria"/></restriction></simpleType>
  )");
  dira::ustaw_geometrie_txsd(txsd);
  const std::map<std::string, bool> expected = {
      {"X_Punkt", true},          {"X_BezGeometrii", false},       {"BezPodkreslnika", false},
      {"GES_Przewod", false},     {"GES_PrzewodGazowy", true},     {"GES_UrzadzeniaTechniczne", true},
      {"X_ObiektGESUT", false},   {"X_OgolnyObiekt", false},       {"X_Etykieta", false},
      {"X_IIP", false},           {"GES_PrzewodRodzajType", false},
  };
  for (const auto& [obiekt, geometria] : expected) {
    SCOPED_TRACE(obiekt);
    EXPECT_EQ(geometry_of(txsd, obiekt), geometria);
  }
  // Every row of a class carries the flag, not only the geometry member.
  for (int i = 0; i < txsd.record_count(); ++i) {
    if (cell(txsd, i, "obiekt") != "X_Punkt") continue;
    EXPECT_TRUE(std::get<bool>(txsd.cell(i, txsd.find_field("geometria"))));
  }
}

// --- the choice of the EGiB file ---

TEST(WczytajAllXsd, ChoiceOfTheEgibFile) {
  struct row {
    const char* name;
    const char* opcje;  // nullptr: no opcje.ini
    const char* expected_class;
  };
  const row rows[] = {
      {"no opcje.ini, no egib111.xsd: egib.xsd", nullptr, "E_Domyslna"},
      {"chosen file exists", "[Opc]\nxsd=moja\n", "E_Moja"},
      {"chosen file missing", "[Opc]\nxsd=brak\n", "E_Domyslna"},
      {"empty choice", "[Opc]\nxsd=\n", "E_Domyslna"},
      {"path outside the folder is not followed", "[Opc]\nxsd=../obcy\n", "E_Domyslna"},
  };
  dira::test::temp_dir common;
  const auto one_class = [](const char* c) {
    return schema(std::string("<complexType name=\"") + c + "Type\"><sequence><element name=\"geometria\"/></sequence></complexType>");
  };
  dira::test::write_file(common / "xsd/egib.xsd", one_class("E_Domyslna"));
  dira::test::write_file(common / "xsd/moja.xsd", one_class("E_Moja"));
  dira::test::write_file(common / "obcy.xsd", one_class("E_Obcy"));
  dira::test::write_file(common / "xsd/gesut.xsd", one_class("G_Siec"));
  dira::test::write_file(common / "xsd/bdot.xsd", one_class("O_Obiekt"));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    dira::test::temp_dir user;
    if (r.opcje) dira::test::write_file(user / "opcje.ini", r.opcje);
    kit::mem::table txsd;
    dira::wczytaj_all_xsd(txsd, user.path(), common.path());
    ASSERT_EQ(txsd.record_count(), 3);
    EXPECT_EQ(cell(txsd, 0, "obiekt"), r.expected_class);
    EXPECT_EQ(cell(txsd, 1, "obiekt"), "G_Siec");
    EXPECT_EQ(cell(txsd, 2, "obiekt"), "O_Obiekt");
    EXPECT_EQ(geometry_of(txsd, "G_Siec"), true);
  }
}

TEST(WczytajAllXsd, NoFilesGiveAnOpenEmptyTableAndRebuildEmptiesIt) {
  dira::test::temp_dir user, with_files, without_files;
  dira::test::write_file(with_files / "xsd/gesut.xsd", schema(R"(<simpleType name="G_KodType"><restriction base="string"><enumeration value="1"/></restriction></simpleType>)"));
  kit::mem::table txsd;
  dira::wczytaj_all_xsd(txsd, user.path(), with_files.path());
  ASSERT_EQ(txsd.record_count(), 1);
  dira::wczytaj_all_xsd(txsd, user.path(), without_files.path());
  EXPECT_TRUE(txsd.active());
  EXPECT_EQ(txsd.record_count(), 0);
}

// The schemas the program ships: the 2021 set gives the table of the official files, the 2015
// set is read with the parts its root files include, and a user's own copy in the common data
// folder comes first.
TEST(SchematyProgramu, The2021And2015SetsOfTheProgram) {
  const std::filesystem::path programu = std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "xsd";
  dira::test::temp_dir user, pusty;
  kit::mem::table t2021;
  dira::wczytaj_all_xsd(t2021, user.path(), std::vector<std::filesystem::path>{pusty.path(), programu});
  EXPECT_EQ(t2021.record_count(), official_txsd().record_count()) << "EGiB 1.11, GESUT and BDOT500 as published";
  EXPECT_FALSE(rows_of(t2021, "EGB_DzialkaEwidencyjna").empty());

  kit::mem::table t2015;
  dira::wczytaj_xsd_2015(t2015, {pusty.path(), programu});
  const auto names = [&](std::string_view klasa) {
    std::set<std::string> n;
    for (const auto& m : rows_of(t2015, klasa)) n.insert(m.name);
    return n;
  };
  const auto dzialka = names("EGB_DzialkaEwidencyjna");
  for (const char* m : {"idDzialki", "powierzchniaEwidencyjna", "informacjaODokladnReprezentacjiPola", "JRG2"})
    EXPECT_TRUE(dzialka.contains(m)) << m;
  for (const char* m : {"poleEwidencyjne", "dokladnoscReprezentacjiPola", "JRG"})
    EXPECT_FALSE(dzialka.contains(m)) << m << " is a member of the 2021 model";
  // Classes of included parts and of the other two models, with their geometry.
  EXPECT_FALSE(names("EGB_PunktGraniczny").empty());
  EXPECT_FALSE(names("EGB_OsobaFizyczna").empty());
  EXPECT_EQ(geometry_of(t2015, "EGB_DzialkaEwidencyjna"), true);
  bool gesut = false, bdot = false;
  for (int i = 0; i < t2015.record_count(); ++i) {
    gesut |= cell(t2015, i, "obiekt").starts_with("GES_");
    bdot |= cell(t2015, i, "obiekt").starts_with("BDZ_");
  }
  EXPECT_TRUE(gesut);
  EXPECT_TRUE(bdot);

  // A user's own EGiB file comes before the one shipped.
  dira::test::write_file(user / "xsd/egib.xsd", schema(R"(<complexType name="EGB_WlasnaType"><sequence><element name="a"/></sequence></complexType>)"));
  dira::wczytaj_all_xsd(t2021, pusty.path(), std::vector<std::filesystem::path>{user / "xsd", programu});
  EXPECT_EQ(cell(t2021, 0, "obiekt"), "EGB_Wlasna");
  EXPECT_TRUE(rows_of(t2021, "EGB_DzialkaEwidencyjna").empty());
}

TEST(SchematyProgramu, IncludesAreFollowedOnceAndNeverOutOfTheirFolder) {
  dira::test::temp_dir d;
  dira::test::write_file(d / "s/a.xsd", schema(R"(<include schemaLocation="b.xsd"/><include schemaLocation="../poza.xsd"/><include schemaLocation="http://example.org/c.xsd"/><complexType name="X_AType"><sequence><element name="a"/></sequence></complexType>)"));
  dira::test::write_file(d / "s/b.xsd", schema(R"(<include schemaLocation="a.xsd"/><complexType name="X_BType"><sequence><element name="b"/></sequence></complexType>)"));
  dira::test::write_file(d / "poza.xsd", schema(R"(<complexType name="X_PozaType"><sequence><element name="p"/></sequence></complexType>)"));
  kit::mem::table t;
  dira::uklad_txsd(t);
  t.create();
  dira::wczytaj_xsd(t, d / "s/a.xsd");
  ASSERT_EQ(t.record_count(), 2);
  EXPECT_EQ(cell(t, 0, "obiekt"), "X_A");
  EXPECT_EQ(cell(t, 1, "obiekt"), "X_B");
}

}  // namespace
