// The object browser's load: the county's counts per class against sqlite3's "group by typ"
// of the same project file, labels and leader lines left out, missing dates as empty texts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "kit/utf8.h"
#include "reports/baza_obiektow.h"

namespace {

using namespace dira;

TEST(baza_obiektow, counts_per_class_equal_sqlite3s_group_by) {
  if (!kit::io::find_program("sqlite3")) GTEST_SKIP() << "sqlite3";
  auto& p = test::projekt_powiatu();
  p.zamknij();  // sqlite3 reads the file itself
  // The binary collation keeps classes that differ only in letter case in separate groups, as the
  // std::map keys do on the other side.
  const auto r = kit::io::run("sqlite3", {"-readonly", p.plik().string(),
                                          "select typ collate binary t, count(*) from obj where t not in ('Etykieta','Odnosnik') "
                                          "group by t"},
                              std::chrono::minutes(1), true);
  // The project is one static object for the whole binary, so it must be open again before p.db()
  // is used here or in a later test.
  p.otworz();
  std::map<std::string, int> sqlite;
  std::istringstream in(r.out);
  // sqlite3 prints the class and its count joined by a bar: EGB_Budynek|12 gives the key
  // EGB_Budynek and the number 12. A line without a bar is skipped, so std::stoi never sees it.
  for (std::string l; std::getline(in, l);)
    if (const auto k = l.find('|'); k != std::string::npos) sqlite[l.substr(0, k)] = std::stoi(l.substr(k + 1));
  // Two empty maps would compare equal, so a failed query has to stop the test here, with its
  // error output shown.
  ASSERT_GT(sqlite.size(), 10u) << r.err;
  kit::mem::table t;
  ASSERT_TRUE(zaladuj_baze(&p.db(), t));
  std::map<std::string, int> nasze;
  std::string poprzedni;
  for (t.first(); !t.eof(); t.next()) {
    ++nasze[t.as_text("typ")];
    // The order ignores letter case although the counts respect it; the empty starting text sorts
    // before the first class.
    EXPECT_LE(kit::compare_nocase(poprzedni, t.as_text("typ")), 0) << "ordered by class";
    poprzedni = t.as_text("typ");
  }
  EXPECT_EQ(nasze, sqlite);
}

class baza_mala : public test::maly_projekt {};

TEST_F(baza_mala, labels_and_leader_lines_stay_out_and_missing_dates_are_empty) {
  obiekt("Etykieta", R"({"tekst":"1"})");
  obiekt("Odnosnik", "{}");
  const int64_t os = obiekt("EGB_OsobaFizyczna", R"({"startObiekt":"2020-01-01T00:00:00","idMaterialu":"P.1465.2020.7"})",
                            "", "PL.1");
  obiekt("RED_Kreska", "{}");
  // Documents kept as a list are shown as their numbers, never as the list's JSON.
  const int64_t jeden = obiekt("EGB_Budynek", R"({"idMaterialu":["P.1432.2019.724"]})");
  const int64_t dwa = obiekt("EGB_Budynek", R"({"idMaterialu":["P.1432.2019.724","P.1432.2020.5"]})");
  kit::mem::table t;
  ASSERT_TRUE(zaladuj_baze(m_db.get(), t));
  // Six objects were stored; the label and the leader line drop out, which leaves four.
  ASSERT_EQ(t.record_count(), 4);
  ASSERT_TRUE(t.locate("id", {kit::value{jeden}}));
  EXPECT_EQ(t.as_text("idm"), "P.1432.2019.724");
  ASSERT_TRUE(t.locate("id", {kit::value{dwa}}));
  EXPECT_EQ(t.as_text("idm"), "P.1432.2019.724, P.1432.2020.5");
  ASSERT_TRUE(t.locate("id", {kit::value{os}}));
  EXPECT_EQ(t.as_text("start_ob"), "2020-01-01T00:00:00");
  EXPECT_EQ(t.as_text("idm"), "P.1465.2020.7");
  EXPECT_EQ(t.as_text("gml_id"), "PL.1");
  // With no attributes stored, the end date reads as an empty text while the document number is
  // null.
  ASSERT_TRUE(t.locate("typ", {kit::value{std::string("RED_Kreska")}}));
  EXPECT_EQ(t.as_text("koniec_ob"), "");
  EXPECT_TRUE(t.is_null("idm"));
}

}  // namespace
