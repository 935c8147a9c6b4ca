// The references of an import resolved after the reading pass, on the county file: a parcel
// whose lokalnyId is damaged is found by its identifier, features of the address register by
// their gml:id, and what names no object of the project is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import_fixture.h"

namespace dira {
namespace {

TEST(LinkiImportu, ResolvedByTheIdentifierOrTheGmlIdAndTheRestListed) {
  test::projekt_testowy p;
  const auto w = p.importuj(test::shared_data("gml/county-2015/poprawiony.gml"));
  ASSERT_TRUE(w.ok) << w.komunikat;
  const std::string dzialka_211_5 =
      p.tekst("select gml_id from obj where typ='EGB_DzialkaEwidencyjna' and attr like '%\"143204_2.0033.211/5\"%'");
  ASSERT_FALSE(dzialka_211_5.empty());
  const auto wymienione = [&](const std::string& fragment) {
    return std::count_if(w.linki_nierozwiazane.begin(), w.linki_nierozwiazane.end(),
                         [&](const link_nierozwiazany& l) { return l.cel.find(fragment) != std::string::npos; });
  };
  const struct {
    const char* opis;
    std::string cel;        // the target as the file names it
    long listy;             // how often it stays in the list
  } przypadki[] = {
      {"parcel 211/5 by its identifier", "c67f831f-671a-4ca5-8f6c-1c1528676794", 0},
      {"a parcel the file leaves out", "9b8dbb4a-aa16-4e4c-88d2-a1b96f19b612", 1},
      {"another one, under two buildings", "c45d6e3a-b6e9-4fe8-afe5-ca0ee43ff548", 2},
      {"a place of the address register by its gml:id", "F601F683_55AD_4353_A548_277B772999F3", 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    EXPECT_EQ(wymienione(c.cel), c.listy);
  }
  // The building on 211/5 names the parcel under the identity the parcel is stored with.
  EXPECT_EQ(p.ile("typ='EGB_Budynek' and links like '%\"" + dzialka_211_5 + "\"%'"), 1);
  EXPECT_EQ(p.ile("typ='AD_Ulica' and instr(links, '\"PL_PZGIK\"') > 0"), 0) << "streets name their place";
  for (const auto& l : w.linki_nierozwiazane) EXPECT_FALSE(opis_linku(l).empty());
  EXPECT_NE(w.tekst_konca.find("Powiązania bez obiektu docelowego w projekcie: " +
                               std::to_string(w.linki_nierozwiazane.size())),
            std::string::npos);
}

// Among thousands of identities a reference is told to name no object exactly when none has
// its bytes: a neighbour's whole id resolves, one a letter short or long, or of a feature the
// file never had, is listed, each with its member and in the order of the rows.
TEST(LinkiImportu, AmongManyObjectsOnlyTheMissingTargetsAreListed) {
  constexpr int ile = 3000;
  std::string obiekty;
  std::vector<std::string> brakujace;
  for (int i = 0; i < ile; ++i) {
    const std::string id = "B" + std::to_string(i);
    std::string linki = i > 0 ? "<egb:budynekSasiedni xlink:href=\"urn:pzgik:id:PL.T:B" + std::to_string(i - 1) + "\"/>" : "";
    if (i % 500 == 7)
      for (const std::string& cel : {id + "x", std::string("B"), "B" + std::to_string(ile + i)}) {
        linki += "<egb:budynekSasiedni xlink:href=\"urn:pzgik:id:PL.T:" + cel + "\"/>";
        brakujace.push_back("PL.T_" + cel);
      }
    obiekty += "<gml:featureMember><egb:EGB_Budynek gml:id=\"g" + id + "\"><egb:idIIP><egb:lokalnyId>" + id +
               "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>2021-01-01T00:00:00"
               "</egb:wersjaId></egb:idIIP>" + linki + "</egb:EGB_Budynek></gml:featureMember>\n";
  }
  test::projekt_testowy p;
  const auto plik = p.katalog() / "sasiedzi.gml";
  test::write_file(plik, test::gml_2021(obiekty));
  const auto w = p.importuj(plik);
  ASSERT_TRUE(w.ok) << w.komunikat;
  ASSERT_FALSE(brakujace.empty());
  std::vector<std::string> wymienione;
  for (const auto& l : w.linki_nierozwiazane) {
    EXPECT_EQ(l.czlon, "budynekSasiedni") << opis_linku(l);
    wymienione.push_back(l.cel);
  }
  EXPECT_EQ(wymienione, brakujace);
}

}  // namespace
}  // namespace dira
