#include <gtest/gtest.h>

#include "gml/import_atrybuty.h"
#include "import_fixture.h"

namespace dira {
namespace {

TEST(NormalizacjaLinku, TabelaPrzypadkow) {
  struct przypadek {
    const char* nazwa;
    const char* href;
    const char* oczekiwany;
    bool urn;
  };
  const przypadek tabela[] = {
      {"urn bez wersji", "urn:pzgik:id:PL.PZGiK.1.EGiB:J1", "PL.PZGiK.1.EGiB_J1", true},
      {"hash z wersja", "#PL.PZGiK.1.EGiB_J1_2021-01-01T00:00:00Z", "PL.PZGiK.1.EGiB_J1", false},
      {"hash bez PL", "#J1", "#J1_", false},
      {"hash innej postaci", "#PL_PZGIK_0000_EMUIA_F601F683_55AD_2019_01_23T12_11_59",
       "PL_PZGIK_0000_EMUIA_F601F683_55AD_2019_01_23T12_11_59", false},
      {"forma PL", "PL.PZGiK.1.EGiB_J1", "PL.PZGiK.1.EGiB_J1", false},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    bool urn = false;
    EXPECT_EQ(normalizuj_link(p.href, &urn), p.oczekiwany);
    EXPECT_EQ(urn, p.urn);
  }
  EXPECT_EQ(normalizuj_link_rcw("#PL.X_1_2"), "PL.X_1_2");
  EXPECT_EQ(normalizuj_link_rcw("urn:pzgik:id:PL.X:1"), "PL.X:1");
}

TEST(Numeracja2021, PowtorzeniaINazwyLaczone) {
  atrybuty_obiektu a;
  a.dodaj("numerKW", "KW1");
  a.dodaj("lokalnyId", "A");
  a.dodaj("numerKW", "KW2");
  a.dodaj("lokalnyId", "B");
  a.numeruj_2021("EGB_Budynek");
  EXPECT_EQ(a.attr_json(),
            R"({"numerKW_1":"KW1","lokalnyId_1":"A","numerKW_2":"KW2","lokalnyId_2":"B","numerKW":"KW1, KW2"})");
  EXPECT_EQ(a.znajdz("lokalnyid"), nullptr);
}

TEST(Numeracja2021, SkarpaNumerujePozycjeKoncow) {
  atrybuty_obiektu a;
  for (const char* n : {"pos", "poczatekGorySkarpy", "pos", "koniecGorySkarpy", "pos"}) a.dodaj(n, "");
  a.numeruj_2021("OT_Skarpa");
  std::string nazwy;
  for (const auto& c : a.czlony()) nazwy += c.nazwa + " ";
  // The two marker names are repeated once each, so they stay unnumbered by the last step.
  EXPECT_EQ(nazwy, "pos poczatekGorySkarpy pos_1 koniecGorySkarpy pos_2 ");
}

TEST(Numeracja2021, Ponad99NazwNieNumerujeNowych) {
  atrybuty_obiektu a;
  for (int i = 0; i < 99; ++i) a.dodaj("n" + std::to_string(i), "x");
  a.dodaj("pozny", "1");
  a.dodaj("pozny", "2");
  a.numeruj_2021("X");
  EXPECT_NE(a.znajdz("pozny"), nullptr);
  EXPECT_EQ(a.znajdz("pozny_1"), nullptr);
}

TEST(AttrJson, ZnakiSpecjalneIPolskieLitery) {
  atrybuty_obiektu a;
  a.dodaj("opis", "a\"b\\c\nżółć\x01");
  a.dodaj_do_tablicy("idMaterialu", "P.1.2.3");
  a.dodaj_do_tablicy("idMaterialu", "P.4.5.6");
  EXPECT_EQ(a.attr_json(), "{\"opis\":\"a\\\"b\\\\c\\nżółć\\u0001\",\"idMaterialu\":[\"P.1.2.3\",\"P.4.5.6\"]}");
  EXPECT_EQ(a.links_json(), "");
}

// The worked parcel of the attribute format, read in a 2021 and in a 2015 project.
TEST(PrzykladDzialki, AttrILinksJakWzorzec) {
  struct przypadek {
    const char* plik;
    const char* wzorzec;
  };
  for (const auto& p : {przypadek{"dzialka_2021.gml", "dzialka_2021.json"}, przypadek{"dzialka_2015.gml", "dzialka_2015.json"}}) {
    SCOPED_TRACE(p.plik);
    test::projekt_testowy prj;
    const auto dane = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/gml";
    auto w = prj.importuj(dane / p.plik);
    ASSERT_TRUE(w.ok) << w.komunikat;
    const std::string wynik = prj.tekst("select '{\"GML_Id\":\"'||GML_Id||'\",\"Etykieta\":\"'||Etykieta||'\",\"Attr\":'||Attr||',\"Links\":'||Links||'}' from Obj");
    auto wzorzec = test::read_file(dane / p.wzorzec);
    while (!wzorzec.empty() && (wzorzec.back() == '\n' || wzorzec.back() == '\r')) wzorzec.pop_back();
    EXPECT_EQ(wynik, wzorzec);
  }
}

}  // namespace
}  // namespace dira
