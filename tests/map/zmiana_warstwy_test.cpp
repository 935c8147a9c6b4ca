// Moving objects to another layer and copying them there: the class, identity and references
// of the objects afterwards, and the undo that puts Obj back as it was (compared by sqlite3's
// dump of the table) and the redo that moves them again.

#include "map/zmiana_warstwy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/helpers/maly_projekt.h"

namespace {

class ZmianaWarstwy : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    bud = punkt("EGB_Budynek", 100, 200, "PL.PZGIK.1_B1");
    auto r = wiersz("Obj", bud);
    r["Kod"] = std::string("EGBB01");
    ASSERT_TRUE(m_db->update("Obj", r));
    et = odwolanie("Etykieta", "PL.PZGIK.1_B1");
    od = odwolanie("Odnosnik", "PL.PZGIK.1_B1");
    inny = punkt("EGB_Budynek", 110, 210, "PL.PZGIK.1_B2");
    obcy = odwolanie("Etykieta", "PL.PZGIK.1_B2");
  }
  int64_t odwolanie(const std::string& typ, const std::string& ref) {
    const int64_t id = punkt(typ, 101, 201);
    auto r = wiersz("Obj", id);
    r["Ref"] = ref;
    EXPECT_TRUE(m_db->update("Obj", r));
    return id;
  }
  std::string zrzut() {
    // A served project has no file for sqlite3: its rows are read through the store instead.
    if (na_serwerze()) {
      const auto t = m_db->execute_list("select * from Obj order by id");
      EXPECT_TRUE(t);
      std::string out;
      for (const auto& w : t ? t->rows : decltype(t->rows){}) {
        for (const auto& v : w) out += dira::var_txt(v) + '\x1f';
        out += '\n';
      }
      return out;
    }
    const auto sq = kit::io::find_program("sqlite3");
    if (!sq) return {};
    const auto r = kit::io::run(*sq, {"-readonly", (m_dir / "p.kk5").string(), ".dump Obj"}, std::chrono::minutes(1), true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  std::string pole(int64_t id, const char* kol) { return dira::var_txt(wiersz("Obj", id)[kol]); }
  /// Every Ref of the table names the GML_Id of an object that exists.
  void odwolania_istnieja() {
    const auto t = m_db->execute_list(
        "select id, ref from Obj where ifnull(ref,'')<>'' and ref not in (select GML_Id from Obj where GML_Id is not null)");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->rows.empty()) << "dangling Ref in " << t->rows.size() << " rows";
  }
  int64_t bud = 0, et = 0, od = 0, inny = 0, obcy = 0;
};

TEST_F(ZmianaWarstwy, AMoveIntoARegisterClassAndItsUndo) {
  const std::string przed = zrzut();
  const auto w = dira::zmien_warstwe(m_k, {bud}, "EGB_DzialkaEwidencyjna", false, 0);
  ASSERT_TRUE(w.zapisane);
  EXPECT_EQ(w.obiekty, (std::vector<int64_t>{bud}));
  EXPECT_EQ(w.klasy, (QStringList{"EGB_Budynek", "EGB_DzialkaEwidencyjna", "Etykieta", "Odnosnik"}));
  EXPECT_EQ(pole(bud, "Typ"), "EGB_DzialkaEwidencyjna");
  const std::string nowy = pole(bud, "GML_Id");
  EXPECT_NE(nowy, "PL.PZGIK.1_B1");
  EXPECT_FALSE(nowy.empty());
  EXPECT_NE(pole(bud, "Kod"), "EGBB01");
  // The label and leader line follow the new identity; another object's label is untouched.
  EXPECT_EQ(pole(et, "Ref"), nowy);
  EXPECT_EQ(pole(od, "Ref"), nowy);
  EXPECT_EQ(pole(obcy, "Ref"), "PL.PZGIK.1_B2");
  odwolania_istnieja();

  // Undo gives the table back exactly; redo moves it again.
  ASSERT_TRUE(dira::grupa_wierszy(*m_db, w.grupa));
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  if (!przed.empty()) EXPECT_EQ(zrzut(), przed);
  EXPECT_EQ(pole(bud, "Typ"), "EGB_Budynek");
  EXPECT_EQ(pole(et, "Ref"), "PL.PZGIK.1_B1");
  odwolania_istnieja();
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(pole(bud, "GML_Id"), nowy);
  EXPECT_EQ(pole(et, "Ref"), nowy);
  odwolania_istnieja();
}

TEST_F(ZmianaWarstwy, OtherClassesCopiesAndSkips) {
  // A class without a register prefix: only the class changes.
  auto w = dira::zmien_warstwe(m_k, {bud}, "Moje rysunki", false, 0);
  ASSERT_TRUE(w.zapisane);
  EXPECT_EQ(pole(bud, "Typ"), "Moje rysunki");
  EXPECT_EQ(pole(bud, "GML_Id"), "PL.PZGIK.1_B1");
  EXPECT_EQ(pole(bud, "Kod"), "EGBB01");
  EXPECT_EQ(pole(et, "Ref"), "PL.PZGIK.1_B1");

  // Objects already of the class are skipped; when all are, nothing is written at all.
  EXPECT_EQ(dira::do_zmiany(*m_db, {bud, inny}, "Moje rysunki"), (std::vector<int64_t>{inny}));
  const std::string przed = zrzut();
  w = dira::zmien_warstwe(m_k, {bud}, "Moje rysunki", false, 0);
  EXPECT_FALSE(w.zapisane);
  EXPECT_TRUE(w.grupa.empty());
  if (!przed.empty()) EXPECT_EQ(zrzut(), przed);

  // A copy onto an atlas sheet's parcel layer: the geometry, a new identity, the sheet's map
  // number; the source stays as it was.
  const std::string inny_przed = pole(inny, "Attr") + pole(inny, "Typ");
  w = dira::zmien_warstwe(m_k, {inny}, "EGB_DzialkaEwidencyjna", true, 3);
  ASSERT_TRUE(w.zapisane);
  ASSERT_EQ(w.obiekty.size(), 1u);
  const auto kopia = wiersz("Obj", w.obiekty[0]);
  const auto zrodlo = wiersz("Obj", inny);
  EXPECT_EQ(dira::var_txt(kopia["Typ"]), "EGB_DzialkaEwidencyjna");
  EXPECT_EQ(dira::var_int(kopia["Dira"]), 3);
  EXPECT_TRUE(std::get<kit::blob>(kopia["X"]) == std::get<kit::blob>(zrodlo["X"]));
  EXPECT_TRUE(std::get<kit::blob>(kopia["Y"]) == std::get<kit::blob>(zrodlo["Y"]));
  EXPECT_FALSE(dira::var_txt(kopia["GML_Id"]).empty());
  EXPECT_NE(dira::var_txt(kopia["GML_Id"]), "PL.PZGIK.1_B2");
  EXPECT_EQ(pole(inny, "Attr") + pole(inny, "Typ"), inny_przed);
  EXPECT_EQ(pole(obcy, "Ref"), "PL.PZGIK.1_B2");
  odwolania_istnieja();
  // Its undo removes the copy.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_FALSE(m_db->retrieve("Obj", w.obiekty[0]));
}

TEST(ZmianaWarstwyTeksty, QuestionsAndTargets) {
  EXPECT_EQ(dira::pytanie_zmiany_warstwy("EGB_Budynek", false),
            QString::fromUtf8("Zmienić warstwę dla zaznaczonych obiektów (na \"EGB_Budynek\")?"));
  EXPECT_EQ(dira::pytanie_zmiany_warstwy("EGB_Budynek", true),
            QString::fromUtf8("Skopiować zaznaczone obiekty na \"EGB_Budynek\"?"));
  EXPECT_EQ(dira::cele_zmiany_warstwy({"EGB_Budynek", "EGB_DzialkaEwidencyjna", "EGB_Budynek"},
                                      {"EGB_Budynek", "Moje rysunki", "draw", "select_b"}),
            (QStringList{"EGB_Budynek", "EGB_DzialkaEwidencyjna", "Moje rysunki"}));
}

}  // namespace
