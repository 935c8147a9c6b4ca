// A subject's parcels, buildings and premises through its own shares, its marriage's and its
// group's, in the share classes of each schema, the units a share names by kind or by its
// subject matter, and links compared as whole ids.

#include <gtest/gtest.h>

#include "model/obiekty_podmiotu.h"
#include "model/rekordy.h"
#include "tests/model/registers/projekt_testowy.h"

namespace dira {
namespace {

std::string opis(const std::vector<obiekt_podmiotu>& obiekty) {
  std::string out;
  for (const auto& o : obiekty)
    out += std::string(rodzaj_txt(o.rodzaj)) + " " + o.nr + " " + o.jr + " " + std::string(rola_txt(o.rola)) + " [" +
           o.obreb + "]\n";
  return out;
}

TEST(ObiektyPodmiotu, SharesOfTheSubjectItsMarriageAndGroupInTheSchemasClasses) {
  test::projekt_testowy p;
  // A group of OS2 owning the building and premises units by kind and land by subject matter.
  p.dodaj("EGB_PodmiotGrupowy", "GR1", R"({"nazwaPelna":"Spółka"})", R"({"osobaFizyczna4":["OS2"]})");
  p.dodaj("EGB_UdzialWeWlasnosci", "U4", "{}",
          R"({"JRB":["JRB1"],"JRL":["JRL1"],"przedmiotUdzialuWlasnosci":["JRG1"],"podmiotGrupowy":["GR1"]})");
  // The 2015 holding classes, read only in a 2015 project.
  p.dodaj("EGB_UdzialWeWladaniuNieruchomosciaSPLubJST", "W15A", "{}", R"({"JRG":["JRG1"],"instytucja3":["INST1"]})");
  p.dodaj("EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST", "W15B", "{}",
          R"({"przedmiotUdzialuWladania":["JRG1"],"podmiotUdzialuWeWladaniu":["OS3"]})");
  // Ids that are parts of others: a person "OS" owning the unit "JRG" (a part of JRG1's id).
  p.dodaj("EGB_OsobaFizyczna", "OS", R"({"pierwszeImie":"X"})", "");
  p.dodaj("EGB_UdzialWeWlasnosci", "U5", "{}", R"({"JRG":["JRG"],"osobaFizyczna":["OS"]})");

  const std::string d12 = "działka 280608_5.0017.12 280608_5.0017.G12 ";
  const std::string d123 = "działka 280608_5.0017.123 280608_5.0017.G12 ";
  const std::string wl = "właściciel [Tros]\n", wd = "władający [Tros]\n";
  struct przypadek {
    const char* opis;
    bool gml2021;
    const char* podmiot;
    std::string obiekty;
  };
  const przypadek przypadki[] = {
      {"a person named by the share's subject link", true, "OS1", d12 + wl + d123 + wl},
      {"a spouse through the marriage's share of two units, one of them without parcels", true, "OS3",
       d12 + wl + d123 + wl},
      {"a member of a group: its own share, then the group's, land, buildings and premises in turn", true, "OS2",
       d12 + wl + d123 + wl + d12 + wl + d123 + wl + "budynek 280608_5.0017.12.1 280608_5.0017.B2 " + wl +
           "lokal 280608_5.0017.12.1.3 280608_5.0017.L3 " + wl},
      {"an institution holding in a 2021 project: the 2015 classes are not read", true, "INST1", d12 + wd + d123 + wd},
      {"an institution holding in a 2015 project", false, "INST1", d12 + wd + d123 + wd},
      {"a spouse holding in a 2015 project: the 2021 ownership class is not read", false, "OS3", d12 + wd + d123 + wd},
      {"a subject whose id is a part of others' owns a unit whose id is a part of another's", true, "OS", ""},
      {"an address is no subject", true, "ADR1", ""},
      {"a subject the project lacks", true, "OS9", ""},
  };
  // Asked of SQL, and of the link index the parties panel keeps between its loads.
  for (const bool z_indeksem : {false, true}) {
    p.k().linki = z_indeksem ? indeks_podmiotow(p.db()) : nullptr;
    for (const auto& c : przypadki) {
      SCOPED_TRACE(std::string(c.opis) + (z_indeksem ? " (index)" : ""));
      p.k().schemat = &dira::kodek_obj::dla(c.gml2021);
      EXPECT_EQ(opis(obiekty_podmiotu(p.k(), c.podmiot)), c.obiekty);
    }
  }
}

TEST(ObiektyPodmiotu, TheSubjectsWhoseSharesCountAreEachListedOnce) {
  test::projekt_testowy p;
  p.dodaj("EGB_PodmiotGrupowy", "GR1", "{}", R"({"osobaFizyczna4":["OS3"],"malzenstwo3":["MAL1"]})");
  std::vector<std::string> g;
  for (const auto& s : podmioty_udzialow(p.k(), "OS3")) g.push_back(s.gml_id + ":" + std::to_string(s.rodzaj));
  EXPECT_EQ(g, (std::vector<std::string>{"OS3:1", "MAL1:3", "GR1:4"}));
}


// The subjects as the parties panel lists them: persons, institutions and group subjects (no
// marriage), by name; every address an address link names, so two addresses of one kind give
// both (a text cut out of the joined link array named none).
TEST(ObiektyPodmiotu, TheSubjectsListWithNamesParentsAndEveryAddress) {
  test::projekt_testowy p;
  p.k().schemat = &dira::kodek_obj::schemat_2015();
  p.dodaj("EGB_OsobaFizyczna", "OS5", R"({"pierwszyCzlonNazwiska":" Adamczyk ","pierwszeImie":"Zofia","imieMatki":"Ala"})",
          R"({"adresOsobyFizycznej":["ADR4","ADR5"],"adresZameldowania":["ADR4"]})");
  p.dodaj("EGB_PodmiotGrupowy", "GR1", R"({"nazwaPelna":"Spółka Wodna","nip":"123"})", R"({"adresSiedziby":["ADR3"]})");
  std::vector<std::string> wiersze;
  for (const auto& s : podmioty_rejestru(p.k()))
    wiersze.push_back(s.gml_id + "|" + s.nazwa + "|" + s.ojma + "|" + s.pesel + "|" + s.nip + "|" + s.adres);
  EXPECT_EQ(wiersze, (std::vector<std::string>{
                         "OS5|Adamczyk Zofia|Ala|||Długa 7; 10-001 Olsztyn; Polna 2; 11-010 Tros",
                         "INST1|Gmina Testowa|||7390001122|Rynek 1; 11-010 Barczewo",
                         "OS2|Kowalski Piotr||75050554321||",
                         "OS1|Nowak Kowalska Anna|Jan Ewa|80010112345||Kwiatowa 5; 00-001 Warszawa",
                         "GR1|Spółka Wodna|||123|Rynek 1; 11-010 Barczewo",
                         "OS4|Wiśniewska Ewa||62030322222||Tros 12; 11-010 Tros",
                         "OS3|Wiśniewski Adam||60020211111||Tros 12; 11-010 Tros",
                     }));
}

}  // namespace
}  // namespace dira
