// The conversion to version-less identifiers: the identifier rules as a table, a project whose
// identifiers, references and links all lose their versions, and a failing write that leaves
// every row as it was.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exchange/konwersja_linkow.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(KonwersjaLinkow, IdentifiersLoseTheirVersion) {
  const std::vector<std::pair<const char*, const char*>> przypadki = {
      {"PL.A.1_b2c3_2019-05-01T10-00-00", "PL.A.1_b2c3"},
      {"#PL.A.1_b2c3_v7", "PL.A.1_b2c3"},
      {"PL.A.1:b2c3_v7", "PL.A.1_b2c3"},
      {"PL.A.1_b2c3", "PL.A.1_b2c3"},
      {"#XY_1_2", "#XY_1"},
      {"_", "_"},
      {"abc", "abc_"},
      {"PL.A.1: b2c3 _v7", "PL.A.1_b2c3 "},  // blanks around the part after ":" go, not inside
      {"PL.A:1:2_3", "PL.A_1:2"},          // only the first ":"
  };
  for (const auto& [id, oczekiwany] : przypadki) EXPECT_EQ(id_bez_wersji(id), oczekiwany) << id;
}

std::string zrzut(kit::db::store& s) {
  std::string out;
  const auto r = s.execute_list("select ID, GML_Id, Ref, Links from Obj order by ID");
  for (const auto& w : r->rows) out += kit::to_text(w[0]) + "|" + kit::to_text(w[1]) + "|" + kit::to_text(w[2]) +
                                       "|" + kit::to_text(w[3]) + "\n";
  return out;
}

struct projekt_stary {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  projekt_stary() {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    if (!s) return;
    db = std::move(*s);
    const char* wiersze[][3] = {
        {"PL.A.1_dz1_2019-05-01T10-00-00", "", R"({"JRG2":["PL.A.1_jr1_2018-01-01T00-00-00"],"adres":[]})"},
        {"PL.A.1_jr1_2018-01-01T00-00-00", "", R"({"x":["", "PL.A.1:b_1"],"y":"tekst"})"},
        {"", "PL.A.1_dz1_2019-05-01T10-00-00", ""},
        {"PL.A.1_bud", "", R"({"z":["PL.A.1_dz1"]})"},
    };
    for (const auto& w : wiersze)
      db->execute("insert into Obj(Typ, GML_Id, Ref, Links) values('X', ?, ?, nullif(?, ''))", {w[0], w[1], w[2]});
  }
};

TEST(KonwersjaLinkow, EveryIdentifierReferenceAndLinkTargetOfAProjectLosesItsVersion) {
  projekt_stary p;
  ASSERT_TRUE(p.db);
  std::vector<std::pair<int64_t, int64_t>> postep;
  const auto w = konwertuj_linki_na_bez_wersji(*p.db, true, [&](int64_t nr, int64_t ile) { postep.emplace_back(nr, ile); });
  ASSERT_TRUE(w.ok) << w.blad;
  EXPECT_EQ(w.obiekty, 4);
  EXPECT_EQ(postep, (std::vector<std::pair<int64_t, int64_t>>{{1, 4}, {-1, 4}}));
  const auto t = p.db->execute_list("select GML_Id, Ref, Links from Obj order by ID");
  ASSERT_TRUE(t);
  const std::vector<std::vector<std::string>> oczekiwane = {
      {"PL.A.1_dz1", "", R"({"JRG2":["PL.A.1_jr1"],"adres":[]})"},
      {"PL.A.1_jr1", "", R"({"x":["","PL.A.1_b"],"y":"tekst"})"},
      {"", "PL.A.1_dz1", ""},
      {"PL.A.1_bud", "", R"({"z":["PL.A.1_dz1"]})"},  // unchanged links written back as they were
  };
  ASSERT_EQ(t->rows.size(), oczekiwane.size());
  for (size_t i = 0; i < oczekiwane.size(); ++i)
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(kit::to_text(t->rows[i][c]), oczekiwane[i][c]) << i << "," << c;
}

TEST(KonwersjaLinkow, AFailingWriteLeavesEveryRowAsItWas) {
  projekt_stary p;
  ASSERT_TRUE(p.db);
  const std::string przed = zrzut(*p.db);
  // The last row cannot be written: the rows before it must not stay converted.
  ASSERT_TRUE(p.db->execute("create trigger odmowa before update on Obj when old.GML_Id='PL.A.1_bud' "
                            "begin select raise(abort, 'odmowa'); end"));
  const auto w = konwertuj_linki_na_bez_wersji(*p.db, true);
  EXPECT_FALSE(w.ok);
  EXPECT_FALSE(w.blad.empty());
  EXPECT_EQ(zrzut(*p.db), przed);
}

}  // namespace
}  // namespace dira
