// A GML file is read by the namespaces of its names, not by the prefixes it happens to use, and
// in every form GML 3.2 gives a feature collection; a file without features says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "import_fixture.h"

namespace dira::test {
namespace {

namespace fs = std::filesystem;

const fs::path& powiat() {
  static const fs::path p = shared_dir() / "data" / "gml" / "county-2015" / "poprawiony.gml";
  return p;
}

/// The file with other prefixes for GML, xlink and the two schema namespaces.
std::string inne_przedrostki(std::string t) {
  for (const auto& [z, na] : {std::pair{"gml", "g"}, {"xlink", "xl"}, {"egb", "e"}, {"bt", "b"}}) {
    t = std::regex_replace(t, std::regex(std::string("(<|</|\\s)") + z + ":"), std::string("$1") + na + ":");
    t = std::regex_replace(t, std::regex(std::string("xmlns:") + z + "="), std::string("xmlns:") + na + "=");
  }
  return t;
}

/// The features in one gml:featureMembers instead of one gml:featureMember each.
std::string jedna_kolekcja(const std::string& t) {
  const auto pierwszy = t.find("<gml:featureMember>");
  const auto ostatni = t.rfind("</gml:featureMember>") + std::string("</gml:featureMember>").size();
  std::string srodek = t.substr(pierwszy, ostatni - pierwszy);
  srodek = std::regex_replace(srodek, std::regex("</?gml:featureMember>"), "");
  return t.substr(0, pierwszy) + "<gml:featureMembers>" + srodek + "</gml:featureMembers>" + t.substr(ostatni);
}

/// Everything the import stored, row by row, without the row ids.
std::vector<std::string> obiekty(projekt_testowy& p) {
  std::vector<std::string> out;
  auto r = p.db().execute_list(
      "select typ, gml_id, attr, links, hex(x), hex(y), kod, etykieta, ref, kolor, size, angle from Obj "
      "order by typ, gml_id, hex(x), etykieta");
  if (!r) return out;
  for (const auto& row : r->rows) {
    std::string s;
    for (const auto& v : row) s += kit::to_text(v) + "|";
    out.push_back(std::move(s));
  }
  // Rows alike in the ordered columns (the administrative units have no gml_id) come in any
  // order on a server, so the whole rows are compared in an order of their own.
  std::ranges::sort(out);
  return out;
}

TEST(PrzestrzenieNazw, OtherPrefixesAndOneFeatureMembersReadAsTheUsualForm) {
  projekt_testowy wzor;
  const auto w = wzor.importuj(powiat());
  ASSERT_TRUE(w.ok) << w.komunikat;
  const auto oczekiwane = obiekty(wzor);
  ASSERT_GT(oczekiwane.size(), 1000u);

  const std::string tekst = read_file(powiat());
  const struct {
    const char* nazwa;
    std::string gml;
  } cases[] = {
      {"other prefixes", inne_przedrostki(tekst)},
      {"one gml:featureMembers", jedna_kolekcja(tekst)},
      {"both", inne_przedrostki(jedna_kolekcja(tekst))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    projekt_testowy p;
    const auto plik = p.katalog() / "poprawiony.gml";
    write_file(plik, c.gml);
    const auto wynik = p.importuj(plik);
    ASSERT_TRUE(wynik.ok) << wynik.komunikat;
    EXPECT_EQ(wynik.ile, w.ile);
    EXPECT_EQ(wynik.analiza.ile_ob, w.analiza.ile_ob);
    EXPECT_EQ(obiekty(p), oczekiwane);
  }
}

TEST(PrzestrzenieNazw, AFileWithoutFeaturesSaysSo) {
  const struct {
    const char* nazwa;
    const char* gml;
  } cases[] = {
      {"empty collection",
       "<?xml version=\"1.0\"?><gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml/3.2\"/>"},
      {"features under an unknown namespace",
       "<?xml version=\"1.0\"?><gml:FeatureCollection xmlns:gml=\"urn:nie-gml\"><gml:featureMember><x/>"
       "</gml:featureMember></gml:FeatureCollection>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    projekt_testowy p;
    const auto plik = p.katalog() / "pusty.gml";
    write_file(plik, c.gml);
    const auto w = p.importuj(plik);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, blad_importu::brak_obiektow);
    EXPECT_EQ(w.komunikat, msg_brak_obiektow);
    EXPECT_EQ(p.ile(), 0);
  }
}

}  // namespace
}  // namespace dira::test
