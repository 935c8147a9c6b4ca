/*
 * Checks that registration unit numbers and groups reach the parcels' rows and their map shapes,
 * and that colour rules survive a trip through a layer's sections. The fixture stores units,
 * shares and parcels in a project database and draws one point per parcel, joined to its row by
 * id_obj. The two database tests run a fill, copy its result onto the layer, then compare TagStr
 * and the shape's grupa_rej for each listed parcel. The style tests build their layers by hand and
 * use no project.
 */
#include "map/mapy_rejestrowe.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "map/grupy_rej.h"
#include "model/cofnij_wiersze.h"
#include "model/helpers/maly_projekt.h"
#include "model/rejestr.h"

namespace {

namespace gis = kit::gis;
using dira::mapa_rej;
using dira::regula_koloru;

constexpr const char* G4 = "143204_2.0033.G4";
constexpr const char* G10 = "143204_2.0033.G10";

/// Two registration units with their shares (7.2 and 4.1 for the first, 1.1 for the second)
/// and parcels linked to them in the ways a project holds them, each with its map shape.
class MapyRejestrowe : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    obiekt("EGB_JednostkaRejestrowaGruntow", std::string(R"({"idJednostkiRejestrowej":")") + G4 + "\"}", "", "J1");
    obiekt("EGB_JednostkaRejestrowaGruntow", std::string(R"({"idJednostkiRejestrowej":")") + G10 + "\"}", "", "J2");
    // The three shares name their unit under three different links and hold the group under two
    // different attributes; the groups test expects the fill to find them all.
    obiekt("EGB_UdzialWlasnosci", R"({"grupaRejestrowa":"7.2"})", R"({"JRG":["J1"]})");
    obiekt("EGB_UdzialWeWladaniu", R"({"podgrupaRej":"4.1"})", R"({"przedmiotUdzialuWladania":["J1"]})");
    obiekt("EGB_UdzialWlasnosci", R"({"grupaRejestrowa":"1.1"})", R"({"przedmiotUdzialuWlasnosci":["J2"]})");
    // Each row is a name, then the parcel's attributes and its links. Only a JRG2 link to a stored
    // unit yields a number: J1 under JRG gives nothing, and neither does J9, which has no row.
    const std::pair<const char*, std::pair<const char*, const char*>> dzialki[] = {
        {"pierwsza w J1", {"", R"({"JRG2":["J1"]})"}},
        {"w J2", {"", R"({"JRG2":["J2"]})"}},
        {"druga w J1", {"", R"({"JRG2":["J1"]})"}},
        {"z własnymi", {R"({"jednRej":"X.G99","grupaRej":"9.9"})", R"({"JRG2":["J1"]})"}},
        {"bez JRG2", {"", R"({"JRG":["J1"]})"}},
        {"w nieznanej", {"", R"({"JRG2":["J9"]})"}},
        {"bez powiązań", {"", ""}},
    };
    auto l = std::make_unique<gis::vector_layer>();
    l->name = "EGB_DzialkaEwidencyjna";
    l->add_field("id_obj", gis::field_type::number, 10);
    // The pointer is taken before the move, because l is null afterwards; m_mapa owns the layer
    // from then on.
    warstwa = l.get();
    m_mapa.add(std::move(l));
    double x = 0;
    for (const auto& [nazwa, d] : dzialki) {
      id[nazwa] = obiekt("EGB_DzialkaEwidencyjna", d.first, d.second);
      // x grows before it is used, so the seven points stand at 10, 20 and so on up to 70.
      auto s = gis::shape::from_wkt("POINT(" + std::to_string(x += 10) + " 0)");
      warstwa->add_shape(*s, false)->set_field("id_obj", id[nazwa]);
    }
  }
  std::string attr(const char* dz, const char* nazwa) { return dira::json_txt(nazwa, dira::wsk(dira::kol_json(wiersz("Obj", id[dz]), "Attr"))); }
  std::string tag(const char* dz) { return dira::var_txt(wiersz("Obj", id[dz])["TagStr"]); }
  // Returns "(brak)" when the layer has no grupa_rej field or no shape with this id, which keeps a
  // missing value apart from an empty one. SetUp does not add the field, so ustaw_grupa_rej has to
  // run first.
  std::string na_mapie(const char* dz) {
    std::string v = "(brak)";
    warstwa->for_each([&](const gis::shape& s) {
      if (dira::var_int(s.get_field("id_obj")) == id[dz] && warstwa->find_field("grupa_rej") >= 0)
        v = dira::var_txt(s.get_field("grupa_rej"));
    });
    return v;
  }

  gis::map m_mapa;
  gis::vector_layer* warstwa = nullptr;
  // Reading with [] adds an unknown name with id 0, so a misspelt parcel name looks up row 0
  // instead of failing here.
  std::map<std::string, int64_t> id;
};

TEST_F(MapyRejestrowe, UnitsOfTheParcelsIntoParcelsLayerAndList) {
  dira::operacja_wierszy op(*m_db, "Mapa jednostek rejestrowych", true);
  // The callback gets the id of a parcel about to be written and records its old row in the undo
  // group; its result decides whether the run goes on.
  const auto w = dira::wstaw_jedn_rej(*m_db, "", [&](int64_t i) { return op.grupa().przed("Obj", i); });
  ASSERT_TRUE(w.ok) << w.blad;
  ASSERT_TRUE(op.zakoncz());
  // Three parcels reach J1 through JRG2 and one reaches J2. The parcel with its own X.G99 is
  // counted too, but its number does not enter the list of units.
  EXPECT_EQ(w.dzialki, 4);
  EXPECT_EQ(w.jednostki, std::string(" ") + G4 + " " + G10 + " ") << "each unit once, in the order found";
  EXPECT_EQ(dira::ustaw_grupa_rej(*warstwa, w.wartosci), 4);
  const struct {
    const char* dz;
    std::string jedn;  // "jednRej", TagStr and the map's grupa_rej
  } przypadki[] = {
      {"pierwsza w J1", G4}, {"w J2", G10}, {"druga w J1", G4}, {"z własnymi", "X.G99"},
      {"bez JRG2", ""},      {"w nieznanej", ""}, {"bez powiązań", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.dz);
    EXPECT_EQ(attr(p.dz, "jednRej"), p.jedn);
    EXPECT_EQ(tag(p.dz), p.jedn);
    EXPECT_EQ(na_mapie(p.dz), p.jedn);
  }
  EXPECT_EQ(attr("z własnymi", "grupaRej"), "9.9") << "the rest of the attributes stay";

  // A second run takes the cached numbers without reading the units again.
  m_db->execute("update obj set attr='{}' where gml_id='J1'");
  // No callback is given here, so this run adds nothing to the undo group and the restore below
  // returns to the state before the first run.
  const auto w2 = dira::wstaw_jedn_rej(*m_db, w.jednostki);
  EXPECT_EQ(w2.jednostki, w.jednostki);
  EXPECT_EQ(tag("druga w J1"), G4);

  // The first run is one undo group: restoring it gives the parcels back as they were.
  const auto klasy = dira::przywroc_wiersze(*m_db, op.grupa().klucz());
  ASSERT_TRUE(klasy);
  EXPECT_EQ(attr("pierwsza w J1", "jednRej"), "");
  EXPECT_EQ(tag("pierwsza w J1"), "");
  // This number was in the row before the first run, so the restore must keep it.
  EXPECT_EQ(attr("z własnymi", "jednRej"), "X.G99");
}

TEST_F(MapyRejestrowe, GroupsOfTheParcelsAndAFailedRecordStopsTheRun) {
  const auto w = dira::wstaw_grupy_rej(*m_db, dira::kodek_obj(false), "", nullptr);
  ASSERT_TRUE(w.ok) << w.blad;
  dira::ustaw_grupa_rej(*warstwa, w.wartosci);
  const struct {
    const char* dz;
    std::string grupy;
  } przypadki[] = {
      {"pierwsza w J1", "7.2 4.1"}, {"w J2", "1.1"}, {"z własnymi", "9.9"}, {"bez JRG2", ""}, {"w nieznanej", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.dz);
    EXPECT_EQ(tag(p.dz), p.grupy);
    EXPECT_EQ(na_mapie(p.dz), p.grupy);
  }
  EXPECT_EQ(w.grupy, " 7.2 4.1 1.1 ") << "a parcel's own group is not listed";

  // An undo record that cannot be made stops the run before the parcel is written.
  m_db->execute("update obj set attr='{}', tagstr=null where typ='EGB_DzialkaEwidencyjna'");
  // The update above emptied the tags left by the first run, so an empty tag at the end shows that
  // this run wrote nothing.
  const auto zly = dira::wstaw_grupy_rej(*m_db, dira::kodek_obj(false), "", nullptr, [](int64_t) { return false; });
  EXPECT_FALSE(zly.ok);
  EXPECT_EQ(tag("pierwsza w J1"), "");
}

TEST(MapyRejestroweStyl, RulesBecomeSectionsThatColourTheRightParcelsAndReadBack) {
  gis::vector_layer l;
  l.name = "EGB_DzialkaEwidencyjna";
  l.add_field("grupa_rej", gis::field_type::text, 30);
  l.params().at(0).labels.visible = true;
  l.params().add().query = "kolor <> 536870911";  // the parcel colouring's section goes
  // The rule with an empty pole makes no section: three rules give two sections, three with the
  // default one. The apostrophe in O'G1 must be escaped in the query, or the query would not
  // parse.
  const std::vector<regula_koloru> jedn = {{.pole = G4, .kolor_w = 0x0000FF}, {.pole = ""}, {.pole = "O'G1", .kolor_w = 0xFF0000}};
  ASSERT_EQ(dira::zapisz_kolorowanie(l, jedn, dira::wypelnienie::kratka, mapa_rej::jednostki), 2);
  ASSERT_EQ(l.params().count(), 3u);
  EXPECT_EQ(l.opacity, 80);
  const auto& s1 = l.params().at(1);
  EXPECT_EQ(s1.legend, G4);
  // 0x0000FF holds red in its lowest byte; the section's colour is alpha, red, green, blue, hence
  // FF FF 00 00.
  EXPECT_EQ(s1.area.color.color(), 0xFFFF0000u) << "Windows red in the lowest byte is opaque red";
  EXPECT_EQ(s1.area.pattern.stock(), "CROSS");
  EXPECT_TRUE(s1.labels.visible) << "a section starts as the default one";

  // Runs a section's own query on a one-point layer, so the test judges which parcels get coloured
  // and not how the query is spelt. EXPECT_TRUE does not stop the lambda, so the return checks f
  // again before using it.
  const auto pasuje = [&](const gis::section& s, const std::string& wartosc) {
    auto f = gis::filter::parse(s.query);
    EXPECT_TRUE(f.has_value()) << s.query;
    gis::vector_layer tmp;
    tmp.add_field("grupa_rej", gis::field_type::text, 30);
    auto* k = tmp.add_shape(*gis::shape::from_wkt("POINT(1 1)"), false);
    k->set_field("grupa_rej", wartosc);
    return f && f->matches(*k);
  };
  const struct {
    size_t sekcja;
    const char* wartosc;
    bool tak;
  } przypadki[] = {{1, G4, true}, {1, G10, false}, {1, "143204_2.0033.G40", false}, {2, "O'G1", true}};
  for (const auto& p : przypadki) EXPECT_EQ(pasuje(l.params().at(p.sekcja), p.wartosc), p.tak) << p.wartosc;

  auto z_powrotem = dira::reguly_z_warstwy(l.params(), mapa_rej::jednostki);
  ASSERT_EQ(z_powrotem.size(), 2u);
  EXPECT_EQ(z_powrotem[0].pole, G4);
  EXPECT_EQ(z_powrotem[0].kolor_w, 0x0000FFu);
  EXPECT_EQ(z_powrotem[0].id, 2);
  EXPECT_TRUE(dira::reguly_z_warstwy(l.params(), mapa_rej::grupy).empty()) << "the units' sections are no groups";

  // Groups: a pattern covers the whole group, a subgroup its own; both read back as written.
  const std::vector<regula_koloru> grupy = {{.pole = "7.*", .kolor_w = 0x00FF00}, {.pole = "7.2", .kolor_w = 0x00FFFF}};
  ASSERT_EQ(dira::zapisz_kolorowanie(l, grupy, dira::wypelnienie::pelne, mapa_rej::grupy), 2);
  // The star is dropped and the rest is wrapped in percent signs, because grupa_rej may hold
  // several groups: "4.1 7.1" has its 7. group second and still matches.
  EXPECT_EQ(l.params().at(1).query, "grupa_rej like '%7.%'");
  EXPECT_EQ(l.params().at(2).query, "grupa_rej like '%7.2%'");
  EXPECT_TRUE(pasuje(l.params().at(1), "4.1 7.1"));
  EXPECT_FALSE(pasuje(l.params().at(2), "7.1 4.1"));
  auto g = dira::reguly_z_warstwy(l.params(), mapa_rej::grupy);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].pole, "7.*");
  EXPECT_EQ(g[1].pole, "7.2");

  // Only empty rules: every section but the default goes and the layer stays opaque.
  ASSERT_EQ(dira::zapisz_kolorowanie(l, {{.pole = ""}}, dira::wypelnienie::pelne, mapa_rej::grupy), 0);
  EXPECT_EQ(l.params().count(), 1u);
  EXPECT_EQ(l.opacity, 100);
}

TEST(MapyRejestroweStyl, KnownUnitsGetDistinctColoursFromTheFourteenthOn) {
  // The double space must not produce an empty rule between B and C.
  const auto r = dira::reguly_z_listy(" A B  C ");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].pole, "A");
  EXPECT_EQ(r[2].pole, "C");
  const auto& kolory = dira::kolory_nazwane();
  // Index 14 counts from zero, so the first fourteen named colours are never handed out as
  // starting colours.
  EXPECT_EQ(r[0].kolor_w, kolory.at(14).kolor);
  std::set<uint32_t> rozne;
  // Written as k + 14 < size because size minus 14 would wrap round for a shorter list.
  for (size_t k = 0; k + 14 < kolory.size(); ++k) rozne.insert(dira::kolor_startowy(k));
  EXPECT_EQ(rozne.size(), kolory.size() - 14) << "no two units get one colour while the list lasts";
  // Past the end of the list the colour is grey, no longer a distinct one.
  EXPECT_EQ(dira::kolor_startowy(kolory.size()), dira::kolor_szary);
  EXPECT_TRUE(dira::reguly_z_listy(" ").empty());
}

}  // namespace
