/*
 * Tests the checking of an object against the schema table, which holds one row per class member
 * and also serves as the source of code lists. The fixture fills that table and a small project
 * store whose objects serve as link targets. A class's members are first worked out along its
 * chain of bases; an unsaved record's Attr and Links are then checked against them, giving a pass
 * or fail plus a text of findings. Link targets are looked up in the store only when one is
 * passed. The table must be laid out before rows are added.
 */
#include "model/kontrola_gml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "support/test_support.h"

namespace {

using dira::czlonek_klasy;

// The schema table's layout as the reader makes it.
void layout(kit::mem::table& t) {
  using kit::mem::ftype;
  // The occurrence bounds are text because they hold "unbounded" and also empty strings, which
  // differ from "0" and "1". The id column numbers itself, so add() never sets it.
  t.define({{"id", ftype::autoinc},
            {"obiekt", ftype::text, 200},
            {"name", ftype::text, 200},
            {"type", ftype::text, 200},
            {"minoccurs", ftype::text, 30},
            {"maxoccurs", ftype::text, 30},
            {"base", ftype::text, 200},
            {"geometria", ftype::boolean}});
  t.create();
}

// Empty min and max mean the member is required exactly as named, while "0" and "1" make it
// optional. The assertion inside leaves only this helper, not the calling test, so later rows are
// still added after a failed one.
void add(kit::mem::table& t, const std::string& obiekt, const std::string& name, const std::string& type,
         const std::string& min, const std::string& max, const std::string& base) {
  t.append();
  t.set("obiekt", obiekt);
  t.set("name", name);
  t.set("type", type);
  t.set("minoccurs", min);
  t.set("maxoccurs", max);
  t.set("base", base);
  t.set("geometria", false);
  ASSERT_TRUE(t.post());
}

// A parcel-like class over an abstract base, shaped like the national schemas.
void parcel_schema(kit::mem::table& t) {
  // The base's rows come first on purpose: the member list must still put the class's own members
  // ahead, so its order can't simply be that of the table. AbstractFeature has no rows, which ends
  // the chain of bases there.
  layout(t);
  add(t, "T_Baza", "idIIP", "", "", "", "AbstractFeature");
  add(t, "T_Baza", "startObiekt", "dateTime", "", "", "AbstractFeature");
  add(t, "T_Baza", "koniecObiekt", "dateTime", "0", "1", "AbstractFeature");
  add(t, "T_Baza", "uwagi", "string", "0", "1", "AbstractFeature");
  add(t, "T_Baza", "dokument", "t:T_DokumentPropertyType", "0", "unbounded", "AbstractFeature");
  add(t, "T_Dzialka", "idDzialki", "string", "", "", "T_Baza");
  add(t, "T_Dzialka", "geometria", "gml:SurfacePropertyType", "", "", "T_Baza");
  add(t, "T_Dzialka", "numerKW", "string", "0", "unbounded", "T_Baza");
  // This member is counted by the numbered "powierzchnia_N" values of Attr, not by its own name.
  // With "powierzchnia_1" present the count reaches the minimum of 1; without it the check reports
  // "klasouzytek".
  add(t, "T_Dzialka", "klasouzytek", "", "1", "unbounded", "T_Baza");
  add(t, "T_Dzialka", "dokladnosc", "t:T_ZapisType", "1", "2", "T_Baza");
  add(t, "T_Dzialka", "polozenie", "gml:PointPropertyType", "0", "1", "T_Baza");
  add(t, "T_Dzialka", "kierunek", "gml:CurvePropertyType", "0", "1", "T_Baza");
  // Its empty bounds would make it required, yet valid_attr has no "wiazka" and must pass. The
  // member is listed but its absence is not reported.
  add(t, "T_Dzialka", "wiazka", "string", "", "", "T_Baza");
  add(t, "T_Dzialka", "JRG2", "t:T_JRGPropertyType", "", "", "T_Baza");
  add(t, "T_Dzialka", "punktGranicy", "t:T_PunktPropertyType", "3", "unbounded", "T_Baza");
  add(t, "T_Dzialka", "lokalizacja", "t:T_ObrebPropertyType", "1", "1", "T_Baza");
  add(t, "T_Skarpa", "poczatekGorySkarpy", "gml:PointPropertyType", "2", "2", "");
  add(t, "T_Petla", "a", "string", "0", "1", "T_Petla");  // a base naming itself must not hang
}

// A value-returning function can't use the fatal assertions, so a failed open is recorded here and
// returned as null; SetUp then stops on it.
std::unique_ptr<kit::db::store> project(const std::filesystem::path& file) {
  kit::db::model m;
  m.root = "root";
  m.tables.push_back({"Obj",
                      {{"Typ", kit::db::col_type::text, ""},
                       {"Attr", kit::db::col_type::json, ""},
                       {"Links", kit::db::col_type::json, ""},
                       {"GML_Id", kit::db::col_type::text, ""}},
                      {"GML_Id"}});
  auto s = kit::db::store::open(file, std::move(m));
  EXPECT_TRUE(s.has_value());
  return s ? std::move(*s) : nullptr;
}

// Builds a record without adding it to the store. A null attr or links leaves the column unset,
// which is a different case from passing "{}", and the rows below try both.
kit::db::record object(kit::db::store& db, const char* typ, const char* attr, const char* links) {
  auto r = db.new_record("Obj");
  r["Typ"] = std::string(typ);
  if (attr) r["Attr"] = std::string(attr);
  if (links) r["Links"] = std::string(links);
  return r;
}

class ObjectChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    parcel_schema(txsd);
    db = project(dir / "p.kk5");
    ASSERT_TRUE(db);
    // Only these ids exist as link targets, so "brak", "x" and "zz" below count as missing. All of
    // them are of class T_Cel, whatever type the link names, and the valid parcel still passes: a
    // target is matched by GML_Id, not by class.
    for (const char* id : {"j", "p1", "p2", "p3", "p4", "o", "o2", "d"}) {
      auto r = object(*db, "T_Cel", "{}", nullptr);
      r["GML_Id"] = std::string(id);
      ASSERT_GT(db->add("Obj", r), 0);
    }
  }
  // Declared before the store, so it is destroyed after it: the store is released while the
  // directory object holding its file still lives.
  dira::test::temp_dir dir;
  kit::mem::table txsd;
  std::unique_ptr<kit::db::store> db;
};

TEST_F(ObjectChecks, MembersOwnFirstThenInheritedWithoutIdentityMembers) {
  // T_Dzialka has eleven rows of its own and loses "geometria"; T_Baza has five and loses "idIIP",
  // "startObiekt" and "koniecObiekt", which leaves 10 + 2 = 12. Types are kept without their
  // namespace prefix, and the last field tells whether the member is a link, to be sought in Links
  // instead of Attr.
  const std::vector<czlonek_klasy> expected = {
      {"idDzialki", "string", "", "", false},
      {"numerKW", "string", "0", "unbounded", false},
      {"klasouzytek", "", "1", "unbounded", false},
      {"dokladnosc", "T_ZapisType", "1", "2", false},
      {"polozenie", "PointPropertyType", "0", "1", false},  // a point is an attribute, not a link
      {"kierunek", "CurvePropertyType", "0", "1", false},   // so is any other GML geometry
      {"wiazka", "string", "", "", false},
      {"JRG2", "T_JRGPropertyType", "", "", true},
      {"punktGranicy", "T_PunktPropertyType", "3", "unbounded", true},
      {"lokalizacja", "T_ObrebPropertyType", "1", "1", true},
      {"uwagi", "string", "0", "1", false},
      {"dokument", "T_DokumentPropertyType", "0", "unbounded", true},
  };
  EXPECT_EQ(dira::czlonki_klasy(txsd, "T_Dzialka"), expected);
  // An unknown class has no members, and so nothing to fail on; this is why such an object passes
  // the check below.
  EXPECT_TRUE(dira::czlonki_klasy(txsd, "T_Nieznana").empty());
  EXPECT_EQ(dira::czlonki_klasy(txsd, "T_Petla").size(), 1u);
}

// The ending "PropertyType" alone doesn't make a link: the GML geometry types share it and are
// values. "gml:ReferenceType" is a link without that ending, so both the prefix and the name
// matter.
TEST(LinkRule, OneRuleForChecksAndEditor) {
  const struct {
    const char* type;
    bool link;
  } cases[] = {
      {"egb:EGB_PomieszczeniePrzynalezneDoLokaluPropertyType", true},
      {"ges:GES_RzednaPropertyType", true},
      {"ot:OT_BudynekNiewykazanyWEGIBPropertyType", true},
      {"gml:ReferenceType", true},  // the links of the 2015 models
      {"gml:PointPropertyType", false},
      {"gml:CurvePropertyType", false},
      {"gml:GeometryPropertyType", false},
      {"gml:AreaType", false},
      {"egb:EGB_OFUType", false},
      {"string", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dira::typ_powiazania(c.type), c.link) << c.type;
}

// Of the members a0 to a249 the last one kept is a198, so the limit is 199. The rest are dropped
// without an error.
TEST_F(ObjectChecks, MemberListStopsAtItsLimit) {
  for (int i = 0; i < 250; ++i) add(txsd, "T_Duza", "a" + std::to_string(i), "string", "0", "1", "");
  const auto members = dira::czlonki_klasy(txsd, "T_Duza");
  ASSERT_EQ(members.size(), dira::max_czlonkow_klasy);
  EXPECT_EQ(members.back().name, "a198");
}

// A valid parcel; each row below changes it and names what the check must say.
constexpr const char* valid_attr = R"({"idDzialki":"1","powierzchnia_1":"0.1","dokladnosc":"1"})";
// Sits right on the bounds: three points for a minimum of 3 and one place for 1-1, so a single id
// taken away or added breaks a rule. "dokument" may be left out because its minimum is 0.
constexpr const char* valid_links = R"({"JRG2":["j"],"punktGranicy":["p1","p2","p3"],"lokalizacja":["o"]})";

// The result and the messages are separate: a missing target adds a message but leaves the result
// true. Without a display callback the check goes on after a failure and gathers every finding, in
// member order, each closed by "|".
TEST_F(ObjectChecks, FindingsOfObjects) {
  struct row {
    const char* name;
    const char* typ;
    const char* attr;
    const char* links;
    bool ok;
    std::string messages;
  };
  // A link with bounds is reported by its count, even when there are none, while one with empty
  // bounds, such as "JRG2", is reported as missing. Two points against 3-unbounded give this text.
  const std::string points_count =
      "Liczba wprowadzonych powiązań dla \"punktGranicy\" jest niezgodna ze schematem (3-unbounded)|";
  const std::string place_count = "Liczba wprowadzonych powiązań dla \"lokalizacja\" jest niezgodna ze schematem (1-1)|";
  // A member with empty bounds needs its plain name in Attr: "idDzialki_1" doesn't satisfy it. A
  // member with bounds is counted under either form, so "dokladnosc" is one value and
  // "dokladnosc_1" to "dokladnosc_3" are three, over the maximum of 2. In the last row the empty
  // id in "dokument" is passed over, "d" is found and only "x" is listed.
  const row rows[] = {
      {"valid", "T_Dzialka", valid_attr, valid_links, true, ""},
      {"valid with optional members", "T_Dzialka",
       R"({"idDzialki":"1","powierzchnia_1":"0.1","powierzchnia_2":"0.2","dokladnosc_1":"1","dokladnosc_2":"2","uwagi":"x","numerKW_1":"a","numerKW_2":"b"})",
       R"({"JRG2":["j"],"punktGranicy":["p1","p2","p3","p4"],"lokalizacja":["o"],"dokument":[]})", true, ""},
      {"unknown class passes", "T_Nieznana", nullptr, nullptr, true, ""},
      {"required attribute absent", "T_Dzialka", R"({"powierzchnia_1":"0.1","dokladnosc":"1"})", valid_links, false,
       "Brak wymaganego atrybutu \"idDzialki\"|"},
      {"required attribute empty", "T_Dzialka", R"({"idDzialki":"","powierzchnia_1":"0.1","dokladnosc":"1"})",
       valid_links, false, "Brak wymaganego atrybutu \"idDzialki\"|"},
      {"required attribute only as numbered members", "T_Dzialka",
       R"({"idDzialki_1":"1","powierzchnia_1":"0.1","dokladnosc":"1"})", valid_links, false,
       "Brak wymaganego atrybutu \"idDzialki\"|"},
      {"no links at all", "T_Dzialka", valid_attr, nullptr, false,
       "Brak wymaganego powiązania \"JRG2\"|" + points_count + place_count},
      {"links an empty object", "T_Dzialka", valid_attr, "{}", false,
       "Brak wymaganego powiązania \"JRG2\"|" + points_count + place_count},
      {"required link an empty array", "T_Dzialka", valid_attr,
       R"({"JRG2":[],"punktGranicy":["p1","p2","p3"],"lokalizacja":["o"]})", false,
       "Brak wymaganego powiązania \"JRG2\"|"},
      {"one-to-one link with two targets", "T_Dzialka", valid_attr,
       R"({"JRG2":["j"],"punktGranicy":["p1","p2","p3"],"lokalizacja":["o","o2"]})", false, place_count},
      {"too few boundary points", "T_Dzialka", valid_attr, R"({"JRG2":["j"],"punktGranicy":["p1","p2"],"lokalizacja":["o"]})",
       false, points_count},
      {"no land-use class", "T_Dzialka", R"({"idDzialki":"1","dokladnosc":"1"})", valid_links, false,
       "Liczba atrybutów \"klasouzytek\" jest niezgodna ze schematem (1-unbounded)|"},
      {"land-use numbering broken after the first", "T_Dzialka",
       R"({"idDzialki":"1","powierzchnia_1":"0.1","powierzchnia_3":"0.3","dokladnosc":"1"})", valid_links, true, ""},
      {"too many numbered values", "T_Dzialka",
       R"({"idDzialki":"1","powierzchnia_1":"0.1","dokladnosc_1":"1","dokladnosc_2":"2","dokladnosc_3":"3"})", valid_links,
       false, "Liczba atrybutów \"dokladnosc\" jest niezgodna ze schematem (1-2)|"},
      {"inherited attribute repeated", "T_Dzialka",
       R"({"idDzialki":"1","powierzchnia_1":"0.1","dokladnosc":"1","uwagi_1":"a","uwagi_2":"b"})", valid_links, false,
       "Liczba atrybutów \"uwagi\" jest niezgodna ze schematem (0-1)|"},
      {"slope edges count as one value", "T_Skarpa", "{}", nullptr, false,
       "Liczba atrybutów \"poczatekGorySkarpy\" jest niezgodna ze schematem (2-2)|"},
      // An element given as nil has the value the schema allows for it.
      {"required attribute given as nil", "T_Dzialka",
       R"({"idDzialki#xsi:nil":"true","idDzialki#nilReason":"unknown","powierzchnia_1":"0.1","dokladnosc":"1"})",
       valid_links, true, ""},
      {"nil reason alone", "T_Dzialka", R"({"idDzialki#nilReason":"missing","powierzchnia_1":"0.1","dokladnosc":"1"})",
       valid_links, true, ""},
      {"a counted attribute given as nil counts once", "T_Dzialka",
       R"({"idDzialki":"1","powierzchnia_1":"0.1","dokladnosc#xsi:nil":"true"})", valid_links, true, ""},
      {"nil false is no value", "T_Dzialka", R"({"idDzialki#xsi:nil":"false","powierzchnia_1":"0.1","dokladnosc":"1"})",
       valid_links, false, "Brak wymaganego atrybutu \"idDzialki\"|"},
      {"target not in the project is listed only", "T_Dzialka", valid_attr,
       R"({"JRG2":["j"],"punktGranicy":["p1","p2","p3"],"lokalizacja":["brak"],"dokument":["","d","x"]})", true,
       "Brak obiektu lokalizacja:brak|Brak obiektu dokument:x|"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts with earlier text to show that findings are appended and the caller's messages are
    // kept.
    std::string messages = "wcześniej|";
    EXPECT_EQ(dira::sprawdz_obj_xsd(txsd, object(*db, r.typ, r.attr, r.links), messages, db.get()), r.ok);
    EXPECT_EQ(messages, "wcześniej|" + r.messages);
  }
}

// This object also lacks its land-use values and required links, but with a callback the check
// ends at the first finding. The shown text ends in "!" where the gathered one ends in "|".
TEST_F(ObjectChecks, ShowingStopsAtTheFirstFailure) {
  std::vector<std::string> shown;
  std::string messages;
  const auto obj = object(*db, "T_Dzialka", R"({"dokladnosc":"1"})", R"({"lokalizacja":["brak"]})");
  EXPECT_FALSE(dira::sprawdz_obj_xsd(txsd, obj, messages, db.get(), [&](const std::string& m) { shown.push_back(m); }));
  EXPECT_EQ(shown, std::vector<std::string>{"Brak wymaganego atrybutu \"idDzialki\"!"});
  EXPECT_EQ(messages, "Brak wymaganego atrybutu \"idDzialki\"|");
}

// An absent target doesn't fail the check, so the callback stays silent and the finding reaches
// only the gathered text.
TEST_F(ObjectChecks, MissingTargetAloneIsNotShown) {
  int shown = 0;
  std::string messages;
  const auto obj = object(*db, "T_Dzialka", valid_attr, R"({"JRG2":["zz"],"punktGranicy":["p1","p2","p3"],"lokalizacja":["o"]})");
  EXPECT_TRUE(dira::sprawdz_obj_xsd(txsd, obj, messages, db.get(), [&](const std::string&) { ++shown; }));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(messages, "Brak obiektu JRG2:zz|");
}

// The same links as above, now with a null store: the ids still count towards the bounds, but "zz"
// goes unreported.
TEST_F(ObjectChecks, WithoutProjectTargetsAreNotLookedUp) {
  std::string messages;
  const auto obj = object(*db, "T_Dzialka", valid_attr, R"({"JRG2":["zz"],"punktGranicy":["p1","p2","p3"],"lokalizacja":["o"]})");
  EXPECT_TRUE(dira::sprawdz_obj_xsd(txsd, obj, messages, nullptr));
  EXPECT_EQ(messages, "");
}

TEST(CodeLists, ItemsAndRowCount) {
  kit::mem::table t;
  EXPECT_TRUE(dira::combo_z_xsd(t, "T_KodType").empty());  // not read yet
  layout(t);
  add(t, "T_KodType", "R", "gruntOrny", "", "", "");
  add(t, "T_KodType", "Ł", "", "", "", "");
  add(t, "T_Inna", "R", "string", "", "", "");
  // The row's name is the code and its type the description, joined as "R - gruntOrny"; with an
  // empty type the label is the code alone. The "R" of T_Inna must not appear, since rows are
  // picked by class.
  EXPECT_EQ(dira::combo_z_xsd(t, "T_KodType"),
            (std::vector<dira::pozycja_listy_kodow>{{"R", "R - gruntOrny"}, {"Ł", "Ł"}}));
  EXPECT_TRUE(dira::combo_z_xsd(t, "T_Brak").empty());

  // Pairs on both sides of each limit: from 9 to 30 items the row count equals the number of
  // items, while 8 or fewer and 31 or more give no value.
  const std::pair<size_t, std::optional<int>> counts[] = {{0, {}}, {5, {}}, {8, {}}, {9, 9},
                                                          {12, 12}, {30, 30}, {31, {}}, {40, {}}};
  for (const auto& [n, rows] : counts) {
    SCOPED_TRACE(n);
    EXPECT_EQ(dira::wiersze_listy_kodow(n), rows);
  }
}

}  // namespace
