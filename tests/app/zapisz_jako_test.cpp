// "Zapisz jako ...": the copy of the open project passes the database's integrity check and
// opens, the original is not changed, and a target is replaced only by a checked copy.
#include "app/zapisz_jako.h"

#include <gtest/gtest.h>

#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

std::string sprawdzenie(const fs::path& plik) {
  auto db = kit::db::connection::open(plik, {.create = false, .read_only = true});
  if (!db) return "nie otwiera się";
  auto st = (*db)->prepare("PRAGMA integrity_check");
  if (st.step() != kit::db::step_result::row) return "brak wyniku";
  return kit::to_text(st.column(0));
}

int64_t obiektow(const fs::path& plik) {
  auto db = kit::db::store::open(plik, model_projektu());
  if (!db) return -1;
  auto st = (*db)->db().prepare("select count(*) from Obj");
  return st.step() == kit::db::step_result::row ? std::get<int64_t>(st.column(0)) : -1;
}

class ZapiszJako : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = kit::db::store::open(dir / "projekt.kk5", model_projektu());
    ASSERT_TRUE(db);
    m_db = std::move(*db);
    for (int i = 0; i < 200; ++i) {
      auto r = m_db->new_record("Obj");
      r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
      r["Etykieta"] = std::string(300, 'x');
      ASSERT_GT(m_db->add("Obj", r), 0);
    }
  }
  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> m_db;
};

TEST_F(ZapiszJako, TheCopyPassesItsCheckOpensAndLeavesTheOriginalAsItWas) {
  const auto przed = dira::test::read_file(dir / "projekt.kk5");
  ASSERT_EQ(zapisz_kopie_projektu(*m_db, dir / "kopia.kk5"), wynik_kopii::zrobiona);
  EXPECT_EQ(sprawdzenie(dir / "kopia.kk5"), "ok");
  EXPECT_EQ(obiektow(dir / "kopia.kk5"), 200);
  EXPECT_EQ(dira::test::read_file(dir / "projekt.kk5"), przed);
  // Nothing of the temporary copy is left beside the target.
  int plikow = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++plikow;
  EXPECT_EQ(plikow, 2);
}

TEST_F(ZapiszJako, AnExistingTargetIsReplacedOnlyByACheckedCopy) {
  dira::test::write_file(dir / "stary.kk5", "poprzednia treść");
  ASSERT_EQ(zapisz_kopie_projektu(*m_db, dir / "stary.kk5"), wynik_kopii::zrobiona);
  EXPECT_EQ(obiektow(dir / "stary.kk5"), 200);

  // A target whose folder does not exist: no copy, nothing made.
  EXPECT_EQ(zapisz_kopie_projektu(*m_db, dir / "brak" / "kopia.kk5"), wynik_kopii::blad_kopii);
  EXPECT_FALSE(fs::exists(dir / "brak"));
  // The open project itself is never its own copy.
  EXPECT_EQ(zapisz_kopie_projektu(*m_db, dir / "projekt.kk5"), wynik_kopii::ten_sam_plik);
  EXPECT_EQ(obiektow(dir / "projekt.kk5"), 200);
  EXPECT_NE(komunikat_kopii(wynik_kopii::uszkodzona, dir / "x.kk5").find("\"x.kk5\""), std::string::npos);
}

}  // namespace
}  // namespace dira
