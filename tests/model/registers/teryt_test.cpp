/*
 * Checks how codes turn into names, first from a teryt.dat base alone and then from a project with
 * that base behind it. The fixture builds a real base file in a temporary directory, points the
 * global dir_common at it and empties the name caches, so lookups start from known contents. Since
 * the caches are shared by the whole process, the tests change the base or the project behind them
 * to tell a cached answer from a fresh one. The last test reads the same caches from several
 * threads at once.
 */
#include "model/teryt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/katalogi.h"
#include "kit/db/connection.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "model/registers/projekt_testowy.h"
#include "support/test_support.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

/// teryt.dat as the options dialog writes it, with the real precincts of the county 2806
/// (names from the national precinct list) and the unit names filled in by the test.
void pisz_teryt_dat(const std::filesystem::path& file) {
  auto bytes = kit::io::read_file_bytes(dira::test::shared_data("teryt/obreby.csv"));
  ASSERT_TRUE(bytes);
  // The list is in Windows-1250; without the conversion, names such as KRZYŻANY would not equal
  // the UTF-8 literals of the tests.
  const std::string text = kit::io::to_utf8(*bytes, kit::io::codepage::cp1250);
  auto db = kit::db::connection::open(file);
  ASSERT_TRUE(db);
  auto& c = **db;
  ASSERT_TRUE(c.prepare("create table obreby (id integer primary key, kod_woj text, nazwa_woj text, kod_pow text, "
                        "nazwa_pow text, kod_gmi text, nazwa_gmi text, jedn_ewid text, kod_obr text, nazwa_obr text, "
                        "id_obr text, kod_pow2 text, kod_gmi2 text, kod_jed text)")
                  .step() == kit::db::step_result::done);
  // The full prefixes go to kod_pow2, kod_gmi2 and kod_jed: 280608_5.0017 yields 2806, 280608 and
  // 280608_5. kod_pow, kod_gmi and kod_obr stay null.
  auto ins = c.prepare(
      "insert into obreby (kod_woj,nazwa_woj,kod_pow2,nazwa_pow,kod_gmi2,nazwa_gmi,kod_jed,jedn_ewid,id_obr,nazwa_obr) "
      "values (?,?,?,?,?,?,?,?,?,?)");
  // One transaction holds all inserts, which spares a commit for each row.
  c.prepare("begin").step();
  size_t pos = 0;
  int rows = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // When the last line has no newline, end is the text size and pos passes it, which ends the
    // loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with("2806")) continue;
    const auto semi = line.find(';');
    const std::string id = line.substr(0, semi), name = line.substr(semi + 1);
    ins.bind_all({id.substr(0, 2), std::string("warmińsko-mazurskie"), id.substr(0, 4), std::string("olsztyński"),
                  id.substr(0, 6), std::string("gmina ") + id.substr(0, 6), id.substr(0, 8),
                  std::string("jednostka ") + id.substr(0, 8), id, name});
    ASSERT_EQ(ins.step(), kit::db::step_result::done);
    // A finished statement has to be reset before the next row's values can be bound.
    ins.reset();
    ++rows;
  }
  c.prepare("commit").step();
  // Guards against a list without this county, which would leave an empty base and misleading
  // failures in the lookups.
  ASSERT_GT(rows, 50);
}

class teryt_names : public ::testing::Test {
 protected:
  // The caches are emptied last, when the new base is in place, so no name from an earlier test
  // can answer.
  void SetUp() override {
    m_saved = dir_common;
    dir_common = m_dir.path().string() + "/";
    pisz_teryt_dat(m_dir / "teryt.dat");
    czysc_cache_nazw_wszystkie();
  }
  // Restores the global and drops the names of this base, so that later tests in the process see
  // neither. m_dir is removed only afterwards, with the fixture.
  void TearDown() override {
    dir_common = m_saved;
    czysc_cache_nazw_wszystkie();
  }
  dira::test::temp_dir m_dir;
  std::string m_saved;
};

TEST_F(teryt_names, names_by_code_length) {
  struct row {
    const char *code, *expected;
  };
  // The length of the code selects the level: 2, 4, 6 or 8 characters, and longer ones are
  // precincts. An unknown or empty code gives an empty name.
  const row rows[] = {{"28", "warmińsko-mazurskie"},     {"2806", "olsztyński"},
                      {"280608", "gmina 280608"},        {"280608_5", "jednostka 280608_5"},
                      {"280608_5.0017", "TROS"},         {"280608_5.0005", "KRZYŻANY"},
                      {"280608_5.9999", ""},             {"", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(teryt_nazwa(r.code), r.expected);
  }
  // A longer identifier is cut to its first six characters; five are too few for a commune.
  EXPECT_EQ(gmina_nazwa("280608_5.0017.12"), "gmina 280608");
  EXPECT_EQ(gmina_nazwa("28060"), "");
  // The base holds voivodeship 28 alone, so this name cannot come from teryt.dat.
  EXPECT_EQ(woj_nazwa("30"), "wielkopolskie");
  EXPECT_EQ(woj_nazwa("28060"), "warmińsko-mazurskie");
  EXPECT_EQ(woj_nazwa("01"), "");
  EXPECT_EQ(woj_nazwa(""), "");
}

TEST_F(teryt_names, missing_base_and_the_six_entry_cache) {
  EXPECT_EQ(teryt_nazwa("2806"), "olsztyński");
  // Together with 2806 these five fill the six entries, with 2806 in the first.
  const std::vector<std::string> codes = {"280608_5.0017", "280608_5.0005", "280608_5.0008", "280608_5.0012", "280608_5.0013"};
  for (const auto& c : codes) EXPECT_FALSE(teryt_nazwa(c).empty()) << c;
  // Change the base behind the cache's back: cached codes keep their names.
  {
    auto db = kit::db::connection::open(m_dir / "teryt.dat");
    ASSERT_TRUE(db);
    (*db)->prepare("update obreby set nazwa_pow='zmieniony', nazwa_obr='ZMIENIONY'").step();
  }
  EXPECT_EQ(teryt_nazwa("2806"), "olsztyński");
  EXPECT_EQ(teryt_nazwa("280608_5.0017"), "TROS");
  // A seventh code replaces the first entry; the others stay.
  EXPECT_EQ(teryt_nazwa("280608_5.0018"), "ZMIENIONY");
  // 2806 was read again just before 280608_5.0018 came in and was still the one replaced, so
  // entries go by order of filling, not by last use.
  EXPECT_EQ(teryt_nazwa("2806"), "zmieniony");
  // teryt.dat gone: empty names even for cached codes.
  std::filesystem::remove(m_dir / "teryt.dat");
  EXPECT_EQ(teryt_nazwa("280608_5.0017"), "");
  EXPECT_EQ(gmina_nazwa("280611"), "");
}

TEST_F(teryt_names, project_names_and_precinct_cache) {
  projekt_testowy p;
  EXPECT_EQ(jew_nazwa("280608_5.0017.12", &p.db()), "Gmina Testowa - obszar wiejski");
  EXPECT_EQ(jew_nazwa("280608_6", &p.db()), "");
  // "_" in an identifier is no wildcard.
  EXPECT_EQ(jew_nazwa("28060815", &p.db()), "");
  EXPECT_EQ(obr_nazwa("", &p.db()), "");
  // The case shows the source: "Tros" is the project's name, "TROS" the one in the base.
  EXPECT_EQ(obr_nazwa("280608_5.0017.12", &p.db()), "Tros");
  EXPECT_EQ(obr_nazwa("28060815.0017", &p.db()), "");
  // Empty project name: the TERYT name, then served from the cache.
  EXPECT_EQ(obr_nazwa("280608_5.0008", &p.db()), "ORŁO");
  p.db().execute("update obj set attr=? where gml_id='OBR8'", {std::string(R"({"idObrebu":"280608_5.0008","nazwaWlasna":"Orło Nowe"})")});
  EXPECT_EQ(obr_nazwa("280608_5.0008", &p.db()), "ORŁO");
  // Until this call the cached base name hides the name just written to the project.
  czysc_cache_nazw();
  EXPECT_EQ(obr_nazwa("280608_5.0008", &p.db()), "Orło Nowe");
  // A precinct recorded by its number alone is found, but not cached under this unit.
  EXPECT_EQ(obr_nazwa("280608_5.0005", &p.db()), "Krzyżany");
  // Had the previous answer been cached, "Krzyżany" would come back here; with the object gone the
  // base name appears instead.
  p.db().execute("delete from obj where gml_id='OBR5'");
  EXPECT_EQ(obr_nazwa("280608_5.0005", &p.db()), "KRZYŻANY");
  // Short identifiers the project does not know do not reach teryt.dat.
  EXPECT_EQ(obr_nazwa("280608_5", &p.db()), "");
}

TEST_F(teryt_names, caches_shared_by_worker_threads) {
  projekt_testowy p;
  const std::vector<std::string> codes = {"280608_5.0017", "280608_5.0005", "280608_5.0008", "2806", "28", "280608"};
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < 200; ++i) {
        // The offset w starts each thread at a different code, so at the same step they tend to
        // ask for different entries.
        const auto& c = codes[static_cast<size_t>(i + w) % codes.size()];
        if (teryt_nazwa(c).empty()) ++wrong;
        if (gmina_nazwa("280608_5") != "gmina 280608") ++wrong;
      }
    });
  // The failures are counted in an atomic and judged here, once all threads have ended.
  for (auto& t : workers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
