// Bulk operations on marked parcels: the "Tp" document, the undo group and archive copy each
// change takes, and the project after the operation and its undo compared with the project
// before by the sqlite3 program.
#include <gtest/gtest.h>

#include "kit/db/array_codec.h"
#include "kit/gis/map.h"
#include "kit/json/doc.h"
#include "map/cofnij_lista.h"
#include "map/mapa_projektu.h"
#include "model/archiwum.h"
#include "model/registers/projekt_testowy.h"
#include "registers/dzialki_lista.h"
#include "registers/dzialki_operacje.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;

// Gives the ids in the order of the identifiers asked for and skips one that is not found. Callers
// therefore check the size before indexing, and an empty result serves as proof of deletion.
std::vector<int64_t> ids_dzialek(kit::db::store& db, std::initializer_list<const char*> idd) {
  std::vector<int64_t> out;
  for (const char* i : idd)
    if (auto r = db.retrieve("Obj", "(typ=?) and (jsonget(attr,'idDzialki')=?)",
                             {std::string("EGB_DzialkaEwidencyjna"), std::string(i)}, "id"))
      out.push_back(r->id);
  return out;
}

/// Restores the newest undo group as the map's undo list does.
void cofnij(kit::db::store& db) {
  kit::gis::map scena;
  mapa_projektu mapa(scena);
  mapa.db_map = &db;
  const auto lista = lista_cofnij(db, undo_cofnij, 0);
  // A failed assertion leaves only this helper, not the calling test; it also keeps front() off an
  // empty list.
  ASSERT_FALSE(lista.empty());
  przywroc_grupe(mapa, lista.front().id);
}

// Reads the row anew at each call, so it shows what is stored now. A missing row gives an empty
// text, while a null Attr would throw from std::get.
std::string attr(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", id, "id,attr");
  return r ? std::get<std::string>((*r)["Attr"]) : std::string();
}

TEST(operacje, tp_replaces_every_class_by_one_holding_the_sum) {
  test::projekt_testowy p;
  const auto d12 = p.id("PL.D.280608_5.0017.12");
  // Two classes of 0.1000 ha and 0.0234 ha; a third kept in ares counts in hectares.
  auto doc = kit::json::doc::parse(attr(p.db(), d12));
  doc->root().set_text("OFU_3", "Ps");
  doc->root().set_text("powierzchnia_3", "1.5");
  doc->root().set_text("powierzchnia#uom_3", "a");
  const std::string przed = doc->write();
  // The edited document is stored as well as passed on, so the row and the text given to attr_tp
  // agree.
  ASSERT_TRUE(p.db().update_field("Obj", d12, "Attr", przed));
  auto po = kit::json::doc::parse(attr_tp(p.db(), d12, przed, dira::kodek_obj(true)));
  ASSERT_TRUE(po);
  auto r = po->root();
  EXPECT_EQ(kit::json::text_of(r.find("OFU_1")), "Tp");
  // 1.5 a is 0.015 ha, so 0.1000 + 0.0234 + 0.0150 = 0.1384. Adding the bare numbers would give
  // 1.6234.
  EXPECT_EQ(kit::json::text_of(r.find("powierzchnia_1")), "0.1384");
  EXPECT_EQ(kit::json::text_of(r.find("powierzchnia#uom_1")), "ha");
  EXPECT_FALSE(r.find("OFU_2")) << "the old classes are gone";
  EXPECT_FALSE(r.find("OFU_3"));
  EXPECT_EQ(kit::json::text_of(r.find("idDzialki")), "280608_5.0017.12") << "other members stay";
  EXPECT_EQ(std::string(r.name(r.size() - 1)), "powierzchnia_1") << "the new class is appended";

  const auto d123 = p.id("PL.D.280608_5.0017.123");
  // Precision "2": two decimals.
  auto dwa = kit::json::doc::parse(attr_tp(p.db(), d123, attr(p.db(), d123), kodek_obj(true)));
  ASSERT_TRUE(dwa);
  EXPECT_EQ(kit::json::text_of(dwa->root().find("powierzchnia_1")), "0.00");
}

TEST(operacje, tp_and_its_undo_leave_a_real_project_as_it_was) {
  test::projekt_gml p({test::powiat(), test::dzialka_34_6()});
  const auto obj_przed = p.zrzut("Obj");
  const auto arch_przed = p.zrzut("ArchObj");
  // Guards the comparisons below: two empty dumps would be equal and prove nothing.
  ASSERT_GT(obj_przed.size(), 100000u);

  const auto ids = ids_dzialek(p.db(), {"143204_2.0033.215", "143204_2.0033.214/2", "221101_1.0001.34/6"});
  ASSERT_EQ(ids.size(), 3u);
  const auto w = klasouzytki_na_tp(p.db(), ids, dira::kodek_obj(false), true, znacznik_czasu());
  EXPECT_EQ(w.zmienione, 3);
  EXPECT_TRUE(w.zapisano);
  // The dump has to differ here, or the equality after the undo would hold even if nothing had
  // been written.
  EXPECT_NE(p.zrzut("Obj"), obj_przed);
  EXPECT_NE(attr(p.db(), ids[0]).find("\"OFU_1\":\"Tp\""), std::string::npos);
  const auto grupy = lista_cofnij(p.db(), undo_cofnij, 0);
  // Three parcels changed in one call make a single group, so one undo takes all of them back.
  ASSERT_EQ(grupy.size(), 1u);
  // rfind from position 0 is a prefix test: the group's name starts with nazwa_tp and may carry
  // more text after it.
  EXPECT_EQ(grupy[0].nazwa.rfind(std::string(nazwa_tp), 0), 0u) << grupy[0].nazwa;

  cofnij(p.db());
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);
  EXPECT_EQ(p.zrzut("ArchObj"), arch_przed);
}

TEST(operacje, removing_geometry_and_deleting_parcels_come_back_with_undo) {
  test::projekt_gml p({test::powiat()});
  const auto obj_przed = p.zrzut("Obj");
  ASSERT_NE(obj_przed.find("'EGB_DzialkaEwidencyjna'"), std::string::npos);
  const auto ids = ids_dzialek(p.db(), {"143204_2.0033.215", "143204_2.0033.194"});
  ASSERT_EQ(ids.size(), 2u);

  EXPECT_EQ(usun_geometrie(p.db(), ids, dira::kodek_obj(false), true, znacznik_czasu()).zmienione, 2);
  // monostate is the database null: the coordinate column is emptied, not filled with an empty
  // array.
  EXPECT_TRUE(std::holds_alternative<std::monostate>((*p.db().retrieve("Obj", ids[0], "id,X"))["X"]));
  EXPECT_EQ(ids_dzialek(p.db(), {"143204_2.0033.215"}).size(), 1u) << "the parcel stays";
  cofnij(p.db());
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);

  // Labels of a parcel refer to it by its GML id and go with it.
  const auto etykiety = [&] {
    // Counted before the deletion, because the inner select finds the labels through the parcels'
    // rows and would give 0 once those are gone.
    const auto r = p.db().execute_list("select count(*) from obj where ref in (select gml_id from obj where id in (?,?))",
                                       {ids[0], ids[1]});
    return std::get<int64_t>(r->rows[0][0]);
  }();
  const auto ile = [&] { return std::get<int64_t>(p.db().execute_list("select count(*) from obj")->rows[0][0]); };
  const auto przed = ile();
  const auto w = usun_dzialki(p.db(), ids, dira::kodek_obj(true), true);
  EXPECT_EQ(w.zmienione, 2);
  EXPECT_TRUE(w.zapisano);
  // Two parcels and their labels go, and nothing else: a greater loss would mean that other
  // objects were caught too.
  EXPECT_EQ(ile(), przed - 2 - etykiety);
  EXPECT_TRUE(ids_dzialek(p.db(), {"143204_2.0033.215", "143204_2.0033.194"}).empty());
  cofnij(p.db());
  EXPECT_EQ(ile(), przed);
  EXPECT_EQ(p.zrzut("Obj"), obj_przed) << "the parcels and their labels are back as they were, ids included";
}

TEST(operacje, in_a_2021_project_each_change_archives_the_version_and_undo_takes_it_back) {
  test::projekt_testowy p;
  const auto d = p.dodaj("EGB_DzialkaEwidencyjna", "PL.PZGiK.1_D1",
                         R"({"idDzialki":"x.1","startWersjaObiekt":"2020-01-01T00:00:00","wersjaId":"2020-01-01T00:00:00",)"
                         R"("poleEwidencyjne":"0.5","dokladnoscReprezentacjiPola":"1","OFU_1":"R","powierzchnia_1":"0.5"})");
  // Starts the parcel from a known zGML of 0, so that the 3 read after the operation can only come
  // from the operation.
  ASSERT_TRUE(p.db().update_field("Obj", d, "zGML", int64_t{0}));
  const auto archiwum = [&] { return std::get<int64_t>(p.db().execute_list("select count(*) from archobj")->rows[0][0]); };
  const auto przed = attr(p.db(), d);

  // The fixed time is looked for in both versions: it ends the archived one and starts the live
  // one, so the two meet without a gap.
  const auto w = klasouzytki_na_tp(p.db(), {d}, dira::kodek_obj(true), true, "2024-05-06T07:08:09");
  EXPECT_TRUE(w.zapisano);
  EXPECT_EQ(archiwum(), 1);
  // The archive copy is found by the GML id, which it shares with the live object.
  const auto arch = p.db().retrieve("ArchObj", "(gml_id=?)", {std::string("PL.PZGiK.1_D1")}, "id,attr,zGML");
  ASSERT_TRUE(arch);
  EXPECT_NE(std::get<std::string>((*arch)["Attr"]).find("\"koniecWersjaObiekt\":\"2024-05-06T07:08:09\""),
            std::string::npos);
  const auto teraz = p.db().retrieve("Obj", d, "id,attr,zGML");
  EXPECT_EQ(std::get<int64_t>((*teraz)["zGML"]), 3) << "a new version of the live object";
  EXPECT_NE(std::get<std::string>((*teraz)["Attr"]).find("\"startWersjaObiekt\":\"2024-05-06T07:08:09\""),
            std::string::npos);

  cofnij(p.db());
  EXPECT_EQ(attr(p.db(), d), przed);
  // Undo has to remove the archive copy as well as restore the document; otherwise the parcel
  // would keep an ended version that never took place.
  EXPECT_EQ(archiwum(), 0);
}

// "Rozlicz klasoużytki" writes the area from the geometry under the names of the project's
// schema: a 2015 parcel got the 2021 members beside its own, which kept the old area.
TEST(operacje, the_area_from_the_geometry_is_written_under_the_projects_names) {
  // Each case names the area and precision members of its schema, and in obce the other schema's
  // area member, which must not appear.
  const struct {
    const kodek_obj& schemat;
    const char *pole, *dokladnosc, *obce;
  } przypadki[] = {
      {kodek_obj::schemat_2015(), "powierzchniaEwidencyjna", "informacjaODokladnReprezentacjiPola", "poleEwidencyjne"},
      {kodek_obj::schemat_2021(), "poleEwidencyjne", "dokladnoscReprezentacjiPola", "powierzchniaEwidencyjna"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.pole);
    test::projekt_testowy p;
    // The old area 0.1000 and precision "2" both differ from the expected results, so values left
    // untouched would fail the checks.
    const auto d = p.dodaj("EGB_DzialkaEwidencyjna", "PL.PZGiK.1_D2",
                           std::string(R"({"idDzialki":"x.2",")") + c.pole + R"(":"0.1000",")" + c.dokladnosc + R"(":"2"})");
    // A 100 m x 123.45 m rectangle, northing first: 12,345 m2.
    const std::vector<double> x = {1e20, 1, 5000000, 5000100, 5000100, 5000000, 5000000};
    // Both arrays open with the same two header values and hold five vertices, the last repeating
    // the first. They must stay equally long, since a vertex is the pair at one index.
    const std::vector<double> y = {1e20, 1, 6500000, 6500000, 6500123.45, 6500123.45, 6500000};
    ASSERT_TRUE(p.db().update_field("Obj", d, "X", kit::db::encode(x)));
    ASSERT_TRUE(p.db().update_field("Obj", d, "Y", kit::db::encode(y)));
    EXPECT_TRUE(rozlicz_klasouzytki(p.db(), {d}, c.schemat, true, "2024-05-06T07:08:09", "", nullptr).zapisano);
    auto a = kit::json::doc::parse(attr(p.db(), d));
    ASSERT_TRUE(a);
    // 100 x 123.45 = 12345 m2, divided by 10000 gives 1.2345 ha, written with four decimals.
    EXPECT_EQ(kit::json::text_of(a->root().find(c.pole)), "1.2345");
    EXPECT_EQ(kit::json::text_of(a->root().find(c.dokladnosc)), "1");
    EXPECT_FALSE(a->root().find(c.obce));
  }
}

TEST(operacje, colouring_writes_only_parcels_and_is_removed_for_all) {
  test::projekt_testowy p;
  const auto d12 = p.id("PL.D.280608_5.0017.12");
  const auto b1 = p.id("B1");
  // Three ids are given, but one is an object that is not a parcel and one does not exist: both
  // are passed over without failing the call, and the result counts only the parcel coloured.
  EXPECT_EQ(koloruj_dzialki(p.db(), {d12, b1, 999999}, 255, false), 1);
  const auto kolor = [&](int64_t id) { return std::get<int64_t>((*p.db().retrieve("Obj", id, "id,Kolor"))["Kolor"]); };
  EXPECT_EQ(kolor(d12), 255);
  ASSERT_TRUE(usun_kolorowanie(p.db()));
  // Removal writes the value bez_koloru rather than a null, so the column can still be read as a
  // number.
  EXPECT_EQ(kolor(d12), bez_koloru);
  // Still null: neither the colouring nor its removal for all parcels has written to this object.
  EXPECT_TRUE(std::holds_alternative<std::monostate>((*p.db().retrieve("Obj", b1, "id,Kolor"))["Kolor"]));
}

TEST(operacje, after_the_object_editor_the_row_gets_the_new_identifier_and_sort_key) {
  test::projekt_testowy p;
  const auto d12 = p.id("PL.D.280608_5.0017.12");
  auto doc = kit::json::doc::parse(attr(p.db(), d12));
  doc->root().set_text("idDzialki", "280608_5.0017.12/3");
  // Writes the row directly, as a change made outside the list; idd_po_edycji then has to read the
  // identifier from the store.
  ASSERT_TRUE(p.db().update_field("Obj", d12, "Attr", doc->write()));
  const auto d = idd_po_edycji(p.db(), d12);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->idd, "280608_5.0017.12/3");
  // The key must equal the one klucz_sort_listy gives, or the edited row would sort apart from the
  // rows loaded with the list.
  EXPECT_EQ(d->klucz, klucz_sort_listy("280608_5.0017.12/3"));
  // An id without an object gives no value, so the caller must test the result before using it.
  EXPECT_FALSE(idd_po_edycji(p.db(), 999999));
}

}  // namespace
