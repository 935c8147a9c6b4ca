// What the start-up reads from the program's data folder.
#include <gtest/gtest.h>

#include "app/start.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(DaneProgramu, TheParameterFileSystemsOfTheTrfFolderAreReadAtStartUp) {
  test::temp_dir dane;
  // A local variant of the 1965 zone 3: degree 1, two coefficient pairs each way.
  test::write_file(dane / "trf" / "gmina.lok",
                   "Gmina lokalny\n3\n1\n5999000 3501000\n5999010 3501020\n1\n0 0\n1 0\n1\n0 0\n1 0\n");
  test::write_file(dane / "trf" / "zly.trf", "nie system\n");
  wczytaj_dane_programu(dane.path());
  const auto& r = uklady_l_programu();
  ASSERT_EQ(r.lista(3).size(), 2u);
  EXPECT_EQ(r.lista(3)[1].Caption, "Gmina lokalny");
  ASSERT_NE(r.lista(3)[1].uklad, nullptr);
  EXPECT_EQ(r.lista(3)[1].uklad->Empiryczny_65_Strefa(), 3);

  // A program folder without trf/ has no such systems (and a second reading replaces the first).
  test::temp_dir pusty;
  wczytaj_dane_programu(pusty.path());
  EXPECT_TRUE(uklady_l_programu().lista(3).empty());
}

}  // namespace
}  // namespace dira
