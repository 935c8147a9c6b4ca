// Labels of a whole layer on the county file: one standard label per parcel with a shape however
// often the layer is labelled, the removal of the layer's labels and leader lines only, the
// texts of dynamic labels, the attribute names offered, and the undo of a run.

#include "registers/etykiety_obiektow.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "registers/projekt_gml.h"

namespace dira {
namespace {

/// One value of a query by the sqlite3 program on the closed project (which lacks the program's
/// collation: a text column is compared as column||'').
std::string sqlite3(test::projekt_gml& p, const std::string& sql) {
  p.zamknij();
  const auto r = kit::io::run("/usr/bin/sqlite3", {"-readonly", p.plik().string(), sql}, std::chrono::minutes(1), true);
  p.otworz();
  EXPECT_EQ(r.err, "") << sql;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

/// Labels (typ) of the main map that describe objects of class `klasa` (or of every other class).
std::string opisujace(const std::string& typ, const std::string& klasa, bool inne = false) {
  return "select count(*) from obj e where e.typ||''='" + typ + "' and ifnull(e.Dira,0)=0 and e.ref||'' in (select " +
         "gml_id||'' from obj o where o.typ||''" + (inne ? "<>" : "=") + "'" + klasa + "' and o.gml_id||''<>'')";
}

const std::string dz = "EGB_DzialkaEwidencyjna";

TEST(EtykietyObiektow, the_parcels_keep_one_label_each_and_lose_only_their_own_labels_and_leaders) {
  test::projekt_gml p({test::powiat()});
  // The parcels with a shape: the labels expected.
  int64_t z_ksztaltem = 0;
  {
    auto c = p.db().fill_prepare("Obj", "typ=?", {dz});
    for (kit::db::record r; c.fill_one(r);) z_ksztaltem += obj_to_shp(r) != nullptr;
  }
  ASSERT_GT(z_ksztaltem, 20);
  // A leader line to a parcel's label, as the map's label tool draws one, and a label of an atlas
  // sheet, which is no label of the main map.
  const auto g = var_txt(*p.db().one_field_value("Obj", "GML_Id", "typ=? order by id", {dz}));
  for (const auto& [typ, dira] : {std::pair{"Odnosnik", 0}, std::pair{"Etykieta", 2}}) {
    auto r = p.db().new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Ref"] = g;
    r["Dira"] = int64_t{dira};
    ustaw_tablice_obj(r, "X", {1e20, 2, 0, 1});
    ustaw_tablice_obj(r, "Y", {1e20, 2, 0, 1});
    ASSERT_GT(p.db().add("Obj", r), 0);
  }
  const std::string inne_etykiety = sqlite3(p, opisujace("Etykieta", dz, true));
  const std::string inne_odnosniki = sqlite3(p, opisujace("Odnosnik", dz, true));
  ASSERT_NE(inne_etykiety, "0") << "the county file labels its buildings and points too";

  etykiety_warstwy u{.warstwa = dz, .pole1 = "idDzialki"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto w = wstaw_etykiety_standardowe(p.k(), u);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.etykiet, z_ksztaltem);
    EXPECT_EQ(sqlite3(p, opisujace("Etykieta", dz)), std::to_string(z_ksztaltem));
    EXPECT_EQ(sqlite3(p, "select count(*) from (select 1 from obj where typ||''='Etykieta' and ifnull(Dira,0)=0 and "
                         "ref||'' in (select gml_id||'' from obj where typ||''='" + dz + "') group by ref||'' "
                         "having count(*)<>1)"),
              "0");
    EXPECT_EQ(sqlite3(p, opisujace("Odnosnik", dz)), "0") << "the old label's leader went with it";
  }
  // The label: the parcel's identifier, 1.8 mm, centred.
  EXPECT_EQ(sqlite3(p, "select etykieta||'|'||size||'|'||align from obj where typ||''='Etykieta' and ref||''='" + g +
                           "' and ifnull(Dira,0)=0"),
            sqlite3(p, "select json_extract(attr,'$.idDzialki') from obj where gml_id||''='" + g + "'") + "|18|5");
  EXPECT_EQ(sqlite3(p, opisujace("Etykieta", dz, true)), inne_etykiety);

  // A leader line of a parcel again, then the layer's labels removed.
  auto r = p.db().new_record("Obj");
  r["Typ"] = std::string("Odnosnik");
  r["Ref"] = g;
  ASSERT_GT(p.db().add("Obj", r), 0);
  const auto w = usun_etykiety_warstwy(p.k(), dz);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.usunietych, z_ksztaltem + 1);
  EXPECT_EQ(sqlite3(p, opisujace("Etykieta", dz)), "0");
  EXPECT_EQ(sqlite3(p, opisujace("Odnosnik", dz)), "0");
  EXPECT_EQ(sqlite3(p, opisujace("Etykieta", dz, true)), inne_etykiety);
  EXPECT_EQ(sqlite3(p, opisujace("Odnosnik", dz, true)), inne_odnosniki);
  // The atlas sheet's label stays.
  EXPECT_EQ(sqlite3(p, "select count(*) from obj where typ||''='Etykieta' and Dira=2"), "1");
  // The undo brings every removed row back.
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa));
  EXPECT_EQ(sqlite3(p, opisujace("Etykieta", dz)), std::to_string(z_ksztaltem));
  EXPECT_EQ(sqlite3(p, opisujace("Odnosnik", dz)), "1");
}

TEST(EtykietyObiektow, dynamic_labels_write_each_objects_text_field_two_alone_included) {
  test::projekt_gml p({test::powiat()});
  const auto teksty = [&] { return sqlite3(p, "select group_concat(etykieta,';') from (select etykieta||'' etykieta from obj "
                                              "where typ||''='" + dz + "' order by id)"); };
  const auto numery = sqlite3(p, "select group_concat(json_extract(attr,'$.idDzialki'),';') from (select attr from obj "
                                 "where typ||''='" + dz + "' order by id)");
  ASSERT_FALSE(numery.empty());
  auto w = wstaw_etykiety_dynamiczne(p.k(), {.warstwa = dz, .pole1 = "idDzialki"});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(teksty(), numery);
  w = wstaw_etykiety_dynamiczne(p.k(), {.warstwa = dz, .pole2 = "idDzialki"});
  std::string z_separatorem = "-" + numery;
  for (size_t i = 0; (i = z_separatorem.find(';', i)) != std::string::npos; i += 2) z_separatorem.insert(i + 1, "-");
  EXPECT_EQ(teksty(), z_separatorem);
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa));
  EXPECT_EQ(teksty(), numery);
}

TEST(EtykietyObiektow, texts_and_attribute_names) {
  const auto d = kit::json::doc::parse(R"({"a":"1","b#nilReason":"x","b":"2","c#xsi:nil":"true"})");
  ASSERT_TRUE(d);
  const struct {
    const char *p1, *p2, *sep, *tekst;
  } przypadki[] = {{"a", "", "-", "1"}, {"a", "b", " / ", "1 / 2"}, {"", "b", "-", "-2"}, {"x", "a", "-", "-1"},
                   {"", "", "-", ""}};
  for (const auto& c : przypadki) EXPECT_EQ(tekst_etykiety_pol(&*d, c.p1, c.p2, c.sep), c.tekst);
  EXPECT_EQ(pytanie_usun_etykiety("EGB_Budynek"),
            "Czy na pewno chcesz usunąć etykiety dla obiektów z warstwy \"EGB_Budynek\"?");

  test::projekt_gml p({test::powiat()});
  const auto nazwy = atrybuty_warstwy(p.db(), dz);
  ASSERT_FALSE(nazwy.empty());
  EXPECT_NE(std::find(nazwy.begin(), nazwy.end(), "idDzialki"), nazwy.end());
  // A nil reason names its member; a unit stays a member of its own.
  for (const auto& n : nazwy) EXPECT_FALSE(n.ends_with("#nilReason") || n.ends_with("#xsi:nil")) << n;
  EXPECT_NE(std::find(nazwy.begin(), nazwy.end(), "powierzchniaEwidencyjna#uom"), nazwy.end());
  EXPECT_TRUE(atrybuty_warstwy(p.db(), "Brak").empty());
}

}  // namespace
}  // namespace dira
