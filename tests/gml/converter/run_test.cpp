#include <gtest/gtest.h>

#include "gml/konwerter.h"
#include "kit/io/files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dira::wynik_konwersji;

const std::string k_gml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e\">"
    "<gml:featureMember><egb:EGB_X gml:id=\"a\"><egb:b>1</egb:b></egb:EGB_X></gml:featureMember>"
    "</gml:FeatureCollection>\n";

class przebieg : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(m_dir / "tmp");
    dira::test::write_file(m_dir / "a.gml", k_gml);
  }
  dira::raport_konwersji konwertuj(const fs::path& wy, const kit::progress& p = {}) {
    return dira::konwertuj({m_dir / "a.gml", wy, m_dir / "tmp", 0, false}, m_tabele, p);
  }
  bool sa_bazy() const {
    for (const auto& e : fs::directory_iterator(m_dir / "tmp")) {
      if (e.path().extension() == ".con") return true;
    }
    return false;
  }
  dira::test::temp_dir m_dir;
  dira::tabele_konwersji m_tabele;
};

TEST_F(przebieg, refusals_leave_the_files_alone) {
  struct przypadek {
    const char* nazwa;
    fs::path wejscie, wyjscie;
    wynik_konwersji wynik;
  };
  const przypadek przypadki[] = {
      {"no input", m_dir / "brak.gml", m_dir / "wy.gml", wynik_konwersji::brak_pliku_gml},
      {"no output folder", m_dir / "a.gml", m_dir / "brak" / "wy.gml", wynik_konwersji::brak_katalogu},
      {"output is the input", m_dir / "a.gml", m_dir / "." / "a.gml", wynik_konwersji::wyjscie_to_wejscie},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(dira::konwertuj({p.wejscie, p.wyjscie, m_dir / "tmp", 0, false}, m_tabele).wynik, p.wynik);
    EXPECT_EQ(dira::test::read_file(m_dir / "a.gml"), k_gml);
  }
}

TEST_F(przebieg, an_output_held_by_another_program_blocks_the_run) {
  dira::test::write_file(m_dir / "wy.gml", "stary");
  auto blokada = kit::io::file_lock::acquire(m_dir / "wy.gml");
  ASSERT_TRUE(blokada.has_value());
  EXPECT_EQ(konwertuj(m_dir / "wy.gml").wynik, wynik_konwersji::wyjscie_zajete);
  EXPECT_EQ(dira::test::read_file(m_dir / "wy.gml"), "stary");
}

TEST_F(przebieg, converts_replacing_a_free_output_and_leaves_no_work_files) {
  dira::test::write_file(m_dir / "wy.gml", "stary");
  dira::test::write_file(m_dir / "tmp" / "tmp3.con", "stale");
  dira::test::write_file(m_dir / "tmp" / "moje.con", "not ours");
  const auto r = konwertuj(m_dir / "wy.gml");
  ASSERT_EQ(r.wynik, wynik_konwersji::skonwertowano) << r.szczegoly;
  EXPECT_EQ(r.file_db, m_dir / "tmp" / "tmp1.con");
  const std::string wy = dira::test::read_file(m_dir / "wy.gml");
  EXPECT_NE(wy.find("<egb:EGB_X gml:id=\"a\"><egb:b>1</egb:b>\n</egb:EGB_X>"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_dir / "tmp" / "tmp3.con"));
  EXPECT_TRUE(fs::exists(m_dir / "tmp" / "moje.con"));
  EXPECT_FALSE(fs::exists(m_dir / "tmp" / "tmp1.con"));
  EXPECT_EQ(dira::test::read_file(m_dir / "a.gml"), k_gml);
}

TEST_F(przebieg, a_held_work_file_makes_the_run_take_the_next_number) {
  dira::test::write_file(m_dir / "tmp" / "tmp1.con", "held");
  auto blokada = kit::io::file_lock::acquire(m_dir / "tmp" / "tmp1.con");
  ASSERT_TRUE(blokada.has_value());
  EXPECT_EQ(dira::wolna_baza(m_dir / "tmp"), m_dir / "tmp" / "tmp2.con");
  const auto r = konwertuj(m_dir / "wy.gml");
  EXPECT_EQ(r.wynik, wynik_konwersji::skonwertowano);
  EXPECT_EQ(r.file_db, m_dir / "tmp" / "tmp2.con");
  EXPECT_TRUE(fs::exists(m_dir / "tmp" / "tmp1.con"));
  EXPECT_FALSE(fs::exists(m_dir / "tmp" / "tmp2.con"));
}

TEST_F(przebieg, a_failed_or_stopped_run_hands_over_no_output) {
  dira::test::write_file(m_dir / "wy.gml", "stary");
  const auto stop = konwertuj(m_dir / "wy.gml", [](int64_t, int64_t) { return false; });
  EXPECT_EQ(stop.wynik, wynik_konwersji::przerwano);
  EXPECT_FALSE(fs::exists(m_dir / "wy.gml"));  // neither the stale copy nor a part

  int64_t ostatni = -1;
  const auto stop_przy_zapisie = konwertuj(m_dir / "wy.gml", [&](int64_t zrobione, int64_t) {
    ostatni = zrobione;
    return zrobione < 800;
  });
  EXPECT_EQ(stop_przy_zapisie.wynik, wynik_konwersji::przerwano);
  EXPECT_GE(ostatni, 800);
  EXPECT_FALSE(fs::exists(m_dir / "wy.gml"));
  EXPECT_FALSE(fs::exists(m_dir / "wy.gml.tmp"));

  dira::test::write_file(m_dir / "a.gml", k_gml.substr(0, k_gml.size() - 30));
  const auto zly = konwertuj(m_dir / "wy.gml");
  EXPECT_EQ(zly.wynik, wynik_konwersji::blad);
  EXPECT_FALSE(zly.szczegoly.empty());
  EXPECT_FALSE(fs::exists(m_dir / "wy.gml"));
  EXPECT_TRUE(fs::exists(m_dir / "a.gml"));
  EXPECT_FALSE(sa_bazy());
}

TEST_F(przebieg, an_unusable_work_folder_is_reported) {
  const auto r = dira::konwertuj({m_dir / "a.gml", m_dir / "wy.gml", m_dir / "brak", 0, false}, m_tabele);
  EXPECT_EQ(r.wynik, wynik_konwersji::brak_dostepu_do_bazy);
  EXPECT_EQ(r.file_db, m_dir / "brak" / "tmp1.con");
  EXPECT_FALSE(fs::exists(m_dir / "wy.gml"));
}

}  // namespace
