// An object of the other project taken into the open one: the objects its links name that A
// lacks come along to any depth and nothing A holds is doubled; adding an object A has is
// refused; a replace archives and deletes A's object and its undo puts A back row for row; a
// failing write leaves A as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exchange/kopia_obiektu.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "model/cofnij_wiersze.h"
#include "model/drugi_projekt.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

/// Every row of the object and archive tables, as text.
std::string zrzut(kit::db::store& s) {
  std::string out;
  for (const char* t : {"Obj", "ArchObj"}) {
    const auto r = s.execute_list(std::string("select * from ") + t + " order by ID");
    if (!r) return "?";
    for (const auto& w : r->rows) {
      for (const auto& v : w) out += kit::to_text(v) + "|";
      out += "\n";
    }
  }
  return out;
}

std::string jedno(kit::db::store& s, const std::string& sql, const kit::db::params& p = {}) {
  const auto t = s.execute_list(sql, p);
  return t && !t->rows.empty() ? kit::to_text(t->rows[0][0]) : std::string();
}

int64_t liczba(kit::db::store& s, const std::string& sql, const kit::db::params& p = {}) {
  const auto t = s.execute_list(sql, p);
  return t && !t->rows.empty() ? std::get<int64_t>(t->rows[0][0]) : -1;
}

struct dwa_stany {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> a, b;
  kontekst k;
  /// A, and B as A's copy; `przed_kopia` edits A before the copy is made, `po` edits A after.
  bool przygotuj(kit::db::store& zrodlo, bool gml2021) {
    if (!zrodlo.execute("vacuum into '" + (dir / "a.kk5").string() + "'")) return false;
    if (!zrodlo.execute("vacuum into '" + (dir / "b.kk5").string() + "'")) return false;
    auto sa = kit::db::store::open(dir / "a.kk5", model_projektu());
    auto sb = otworz_drugi_projekt(dir / "b.kk5");
    if (!sa || !sb) return false;
    a = std::move(*sa);
    b = std::move(*sb);
    k.Database = a.get();
    k.schemat = &dira::kodek_obj::dla(gml2021);
    return true;
  }
};

TEST(KopiaObiektu, TheLinkedObjectsALacksComeToAnyDepthAndNothingItHoldsIsDoubled) {
  auto* powiat = test::projekt_powiatu();
  if (!powiat) GTEST_SKIP() << "no county file";
  dwa_stany s;
  ASSERT_TRUE(s.przygotuj(*powiat, false));
  kit::db::store& a = *s.a;
  // A parcel whose unit A lacks, and the unit's shares, whose subjects A lacks too.
  const int64_t dz = liczba(a, "select min(o.ID) from Obj o where o.Typ='EGB_DzialkaEwidencyjna' and "
                               "json_extract(o.Links,'$.JRG2[0]') is not null");
  ASSERT_GT(dz, 0);
  const std::string jr = jedno(a, "select json_extract(Links,'$.JRG2[0]') from Obj where ID=?", {dz});
  const std::string gml_dz = jedno(a, "select GML_Id from Obj where ID=?", {dz});
  ASSERT_TRUE(a.execute("delete from Obj where ID=? or GML_Id=?", {dz, jr}));
  ASSERT_TRUE(a.execute("delete from Obj where GML_Id in (select j.value from Obj u, json_each(u.Links,"
                        "'$.instytucja3') j where json_extract(u.Links,'$.JRG[0]')=?)", {jr}));
  const int64_t w_a = liczba(a, "select count(*) from Obj");

  const auto w = zmien_obiekt(s.k, *s.b, -1, dz);
  ASSERT_EQ(w.stan, stan_kopii::skopiowany);
  EXPECT_EQ(jedno(a, "select GML_Id from Obj where ID=?", {w.kopia}), gml_dz);
  EXPECT_EQ(liczba(a, "select count(*) from Obj"), w_a + static_cast<int64_t>(w.dodane.size()));
  // The parcel, its unit, and beyond (the unit's own links); each GML_Id once in A.
  EXPECT_GE(w.dodane.size(), 2u);
  EXPECT_EQ(liczba(a, "select count(*) from Obj where GML_Id=?", {jr}), 1);
  EXPECT_EQ(liczba(a, "select count(*) from (select GML_Id from Obj where GML_Id<>'' group by GML_Id having "
                      "count(*)>1)"), 0);
  // Closure: every target of every copied row that B has is in A.
  for (const int64_t id : w.dodane) {
    const auto t = a.execute_list("select j.value from Obj o, json_each(o.Links) m, json_each(m.value) j where "
                                  "o.ID=? and json_type(m.value)='array'", {id});
    ASSERT_TRUE(t);
    for (const auto& r : t->rows) {
      const std::string cel = kit::to_text(r[0]);
      if (liczba(*s.b, "select count(*) from Obj where GML_Id=?", {cel}) > 0)
        EXPECT_EQ(liczba(a, "select count(*) from Obj where GML_Id=?", {cel}), 1) << cel;
    }
  }
  // Adding what A has is refused, A untouched.
  const std::string przed = zrzut(a);
  EXPECT_EQ(zmien_obiekt(s.k, *s.b, -1, dz).stan, stan_kopii::jest_w_a);
  EXPECT_EQ(zmien_obiekt(s.k, *s.b, -1, 99999999).stan, stan_kopii::brak_w_b);
  EXPECT_EQ(zrzut(a), przed);
}

TEST(KopiaObiektu, AReplaceArchivesAndDeletesAsObjectAndItsUndoPutsABack) {
  test::temp_dir gen;
  auto zrodlo = test::projekt_z_generatora(gen.path(), 20);
  if (!zrodlo) GTEST_SKIP() << "no generator";
  dwa_stany s;
  ASSERT_TRUE(s.przygotuj(*zrodlo, true));
  kit::db::store& a = *s.a;
  const int64_t bud = liczba(a, "select min(ID) from Obj where Typ='EGB_Budynek' and GML_Id<>''");
  ASSERT_GT(bud, 0);
  const std::string gml = jedno(a, "select GML_Id from Obj where ID=?", {bud});
  // B's state of the building: another version and number of storeys.
  {
    auto b = kit::db::store::open(s.dir / "b.kk5", model_projektu());
    ASSERT_TRUE(b.has_value());
    ASSERT_TRUE((*b)->execute("update Obj set startWerObiekt='2025-01-02T03:04:05', "
                              "Attr=json_set(Attr,'$.liczbaKondygnacjiNadziemnych',7) where ID=?", {bud}));
  }
  const std::string przed = zrzut(a);
  const auto w = zmien_obiekt(s.k, *s.b, bud, bud);
  ASSERT_EQ(w.stan, stan_kopii::skopiowany);
  EXPECT_EQ(w.dodane.size(), 1u);  // A has everything the building links to
  EXPECT_EQ(liczba(a, "select count(*) from Obj where GML_Id=?", {gml}), 1);
  EXPECT_EQ(liczba(a, "select count(*) from Obj where ID=?", {bud}), 0);
  EXPECT_EQ(jedno(a, "select json_extract(Attr,'$.liczbaKondygnacjiNadziemnych') from Obj where GML_Id=?", {gml}),
            "7");
  EXPECT_EQ(liczba(a, "select count(*) from ArchObj where GML_Id=?", {gml}), 1);  // A's version archived
  ASSERT_TRUE(przywroc_wiersze(a, w.grupa).has_value());
  EXPECT_EQ(zrzut(a), przed);
}

TEST(KopiaObiektu, AFailingWriteLeavesAAsItWas) {
  auto* powiat = test::projekt_powiatu();
  if (!powiat) GTEST_SKIP() << "no county file";
  dwa_stany s;
  ASSERT_TRUE(s.przygotuj(*powiat, false));
  kit::db::store& a = *s.a;
  const int64_t dz = liczba(a, "select min(o.ID) from Obj o where o.Typ='EGB_DzialkaEwidencyjna' and "
                               "json_extract(o.Links,'$.JRG2[0]') is not null");
  const std::string jr = jedno(a, "select json_extract(Links,'$.JRG2[0]') from Obj where ID=?", {dz});
  ASSERT_TRUE(a.execute("delete from Obj where GML_Id=?", {jr}));
  // The unit cannot be written: the parcel's replace must not stay half done.
  ASSERT_TRUE(a.execute("create trigger odmowa before insert on Obj when new.GML_Id='" + jr +
                        "' begin select raise(abort, 'odmowa'); end"));
  const std::string przed = zrzut(a);
  const int64_t undo = liczba(a, "select count(*) from Undo");
  EXPECT_EQ(zmien_obiekt(s.k, *s.b, dz, dz).stan, stan_kopii::nieudana);
  EXPECT_EQ(zrzut(a), przed);
  EXPECT_EQ(liczba(a, "select count(*) from Undo"), undo);
}

}  // namespace
}  // namespace dira
