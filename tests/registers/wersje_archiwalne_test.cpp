// The archived versions of a small 2021 project, read back by the sqlite3 program: the versions
// of one object by its whole GML id (a quote in it too, a redaction object's source's), of all
// objects; a version deleted; a version restored onto the main map's object (not onto an object
// of the same id on another map), its replaced content archived, or added as a new object.

#include <gtest/gtest.h>

#include <cstdio>

#include "registers/atrybut_obiektu.h"
#include "registers/wersje_archiwalne.h"
#include "tests/model/registers/projekt_testowy.h"

namespace dira {
namespace {

constexpr const char* czas = "2026-12-19T10:00:00";

std::string sql(test::projekt_testowy& p, const std::string& zapytanie) {
  const std::string polecenie = "sqlite3 -readonly '" + (p.folder() / "projekt.kk5").string() + "' \"" + zapytanie + "\"";
  std::string out;
  if (FILE* f = ::popen(polecenie.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ::pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class Wersje : public ::testing::Test {
 protected:
  int64_t budynek(const std::string& gml) {
    const int64_t id = p.dodaj("EGB_Budynek", gml, R"({"idBudynku":"B.)" + gml + R"(","statusBudynku":"1","startWersjaObiekt":"2020-01-01T00:00:00"})");
    // One change: the first state archived.
    zmien_atrybut(p.k(), {id}, {.edycja = true, .nazwa = "statusBudynku", .wartosc = "2", .czas = czas});
    return id;
  }
  std::vector<std::string> lista(int64_t id, bool wszystkie) {
    std::vector<std::string> out;
    for (const auto& w : wersje_archiwalne(p.db(), id, wszystkie))
      out.push_back(w.gml_id + " " + w.inne + " " + w.start_wersji + ".." + w.koniec_wersji);
    return out;
  }
  test::projekt_testowy p;
};

TEST_F(Wersje, TheVersionsOfAnObjectByItsWholeGmlIdAndOfAll) {
  const int64_t b = budynek("BX"), b2 = budynek("BX2"), q = budynek("B'Q");
  const std::string zakres = std::string(" 2020-01-01T00:00:00..") + czas;
  EXPECT_EQ(lista(b, false), std::vector<std::string>{"BX B.BX" + zakres}) << "not BX2's";
  EXPECT_EQ(lista(q, false), std::vector<std::string>{"B'Q B.B'Q" + zakres});
  EXPECT_EQ(lista(b2, true).size(), 3u);
  EXPECT_TRUE(lista(999999, false).empty());
  // A redaction object lists the versions of the object it was drawn for.
  auto red = p.db().new_record("Obj");
  red["Typ"] = kit::value(std::string("RED_EGB_Budynek"));
  red["Redakcja"] = kit::value(b);
  const int64_t r = p.db().add("Obj", red);
  EXPECT_EQ(lista(r, false), lista(b, false));
}

TEST_F(Wersje, AVersionDeletedLeavesTheLiveObject) {
  const int64_t b = budynek("BX");
  const auto w = wersje_archiwalne(p.db(), b, false);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_TRUE(usun_wersje(p.db(), w[0].id));
  EXPECT_EQ(sql(p, "select count(*) from archobj"), "0");
  EXPECT_EQ(sql(p, "select json_extract(attr,'$.statusBudynku') from obj where id=" + std::to_string(b)), "2");
  EXPECT_FALSE(usun_wersje(p.db(), w[0].id));
}

// The main map's row takes the version, whatever row of another map has the same GML id.
TEST_F(Wersje, ARestoreGoesOntoTheMainMapsObjectOrAddsOne) {
  auto inna = p.db().new_record("Obj");
  inna["Typ"] = kit::value(std::string("EGB_Budynek"));
  inna["GML_Id"] = kit::value(std::string("BX"));
  inna["Dira"] = kit::value(int64_t{1});
  inna["Attr"] = kit::value(std::string(R"({"idBudynku":"inna mapa"})"));
  const int64_t na_innej = p.db().add("Obj", inna);
  const int64_t b = budynek("BX");
  ASSERT_LT(na_innej, b);
  const auto w = wersje_archiwalne(p.db(), b, false);
  ASSERT_EQ(w.size(), 1u);
  const auto r = przywroc_wersje(p.k(), w[0].id, "2026-12-19T11:00:00");
  ASSERT_TRUE(r.przywrocono);
  EXPECT_EQ(r.id, b);
  EXPECT_FALSE(r.nowy);
  const std::string id = std::to_string(b);
  EXPECT_EQ(sql(p, "select attr from obj where id=" + id),
            R"({"idBudynku":"B.BX","statusBudynku":"1","startWersjaObiekt":"2020-01-01T00:00:00",)"
            R"("koniecWersjaObiekt":"","koniecObiekt":""})")
      << "the first state back, no more ended";
  EXPECT_EQ(sql(p, "select count(*) from obj where koniecWerObiekt is null and koniecObiekt is null and id=" + id), "1");
  EXPECT_EQ(sql(p, "select attr from obj where id=" + std::to_string(na_innej)), R"({"idBudynku":"inna mapa"})");
  EXPECT_EQ(sql(p, "select group_concat(json_extract(attr,'$.statusBudynku')) from archobj where gml_id||''='BX'"), "1,2")
      << "the replaced content archived first";

  // With no object of that id on the main map the version comes back as a new one.
  ASSERT_TRUE(p.db().remove("Obj", b));
  const auto n = przywroc_wersje(p.k(), w[0].id, "2026-12-19T12:00:00");
  ASSERT_TRUE(n.przywrocono);
  EXPECT_TRUE(n.nowy);
  EXPECT_NE(n.id, b);
  EXPECT_EQ(n.typ, "EGB_Budynek");
  EXPECT_EQ(sql(p, "select gml_id||' '||json_extract(attr,'$.statusBudynku') from obj where id=" + std::to_string(n.id)),
            "BX 1");
  EXPECT_FALSE(przywroc_wersje(p.k(), 999999, czas).przywrocono);
}

// An object as the import wrote it (no version kind yet) is in its state read from GML: its first
// copy is of kind 0, which the archive's reports and the panel's marking look for; a restore over
// a changed object archives the replaced version as a changed one (3).
TEST_F(Wersje, TheFirstCopyOfAnImportedObjectIsItsStateReadFromGml) {
  const int64_t b = budynek("BX");
  ASSERT_EQ(sql(p, "select zgml from archobj"), "0");
  const auto w = wersje_archiwalne(p.db(), b, false);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].zgml, 0);
  ASSERT_TRUE(przywroc_wersje(p.k(), w[0].id, "2026-12-19T11:00:00").przywrocono);
  EXPECT_EQ(sql(p, "select group_concat(zgml) from (select zgml from archobj order by id)"), "0,3");
}

}  // namespace
}  // namespace dira
