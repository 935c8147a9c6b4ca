// Style sets packed for the account server: the file name of a set, its record, and the
// archive of the map's layer styles (files of earlier sets in the folder go along).

#include "map/styl_menedzer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/io/zip.h"
#include "kit/json/doc.h"
#include "support/test_support.h"

namespace {

TEST(StylMenedzer, NameRecordAndArchive) {
  EXPECT_EQ(dira::nazwa_pliku_stylizacji(QString::fromUtf8("Mój styl: 1/2")), "Mój styl_ 1_2.zip");
  auto r = kit::json::doc::parse(dira::rekord_stylizacji(QString::fromUtf8("Mój styl: 1/2"), false, 17));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->root().find("User")->as_int(), 17);
  EXPECT_EQ(*r->root().find("Grupa")->str(), "Mój styl: 1/2");
  EXPECT_EQ(*r->root().find("Typ")->str(), "stylzip");
  EXPECT_EQ(*r->root().find("NazwaPliku")->str(), "Mój styl_ 1_2.zip");
  r = kit::json::doc::parse(dira::rekord_stylizacji("x", true, 17));
  EXPECT_EQ(r->root().find("User")->as_int(), 1);  // the account "Admin" makes sets for everyone

  dira::test::temp_dir dir;
  std::filesystem::create_directories(dir / "styl");
  std::ofstream(dir / "styl" / "Usunieta.style.json") << "{}";
  kit::gis::map m;
  for (const char* n : {"EGB_Budynek", "KR_ObiektKarto", "a/b"}) {
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = n;
    m.add(std::move(l));
  }
  ASSERT_TRUE(dira::spakuj_stylizacje(m, dir / "styl", dir / "styl.zip"));
  std::vector<std::string> nazwy;
  for (const auto& e : kit::io::zip_list(dir / "styl.zip")) nazwy.push_back(e.name);
  std::sort(nazwy.begin(), nazwy.end());
  EXPECT_EQ(nazwy, (std::vector<std::string>{"EGB_Budynek.style.json", "Usunieta.style.json", "a_b.style.json"}));
}

}  // namespace
