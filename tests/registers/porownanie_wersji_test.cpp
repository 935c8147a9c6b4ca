// The comparison of a live object with an archived version: attributes paired by name (identity
// members left out), links paired by name and target (a repeated target once per pairing), and
// the vertices each geometry lacks of the other - a moved vertex, an added hole - compared to the
// centimetre, with the element markers and kind codes no vertices.
#include <gtest/gtest.h>

#include <cstdio>

#include "registers/porownanie_wersji.h"

namespace dira {
namespace {

std::vector<std::string> tekst(const std::vector<wiersz_porownania>& w) {
  std::vector<std::string> out;
  for (const auto& r : w) out.push_back(r.atr1 + "|" + r.war1 + "|" + r.atr2 + "|" + r.war2 + (r.rozne ? " *" : ""));
  return out;
}

TEST(PorownanieWersji, AttributesPairedByNameWithoutIdentityMembers) {
  const char* akt = R"({"a":"1","b":"2","x#gml:id":"G","c":null,"n":12.5})";
  const char* arch = R"({"b":"3","a":"1","d":"4","y#gml:id":"H","n":12.5})";
  EXPECT_EQ(tekst(porownaj_atrybuty(akt, arch, false)),
            (std::vector<std::string>{"a|1|a|1", "b|2|b|3 *", "c||| *", "n|12.5|n|12.5", "||d|4 *"}));
  EXPECT_EQ(tekst(porownaj_atrybuty(akt, arch, true)), (std::vector<std::string>{"b|2|b|3 *", "c||| *", "||d|4 *"}));
  // No live object, or a side that is no JSON: the other side alone, all of it different.
  EXPECT_EQ(tekst(porownaj_atrybuty("", R"({"a":"1"})", true)), std::vector<std::string>{"||a|1 *"});
  EXPECT_EQ(tekst(porownaj_atrybuty(R"({"a":"1"})", "{zepsuty", false)), std::vector<std::string>{"a|1|| *"});
}

TEST(PorownanieWersji, LinksPairedByNameAndTargetEachOnce) {
  const char* akt = R"({"JRG2":["J1"],"adres":["A1","A2"]})";
  const char* arch = R"({"adres":["A2","A1","A1"]})";
  EXPECT_EQ(tekst(porownaj_linki(akt, arch, false)),
            (std::vector<std::string>{"JRG2|J1|| *", "adres|A1|adres|A1", "adres|A2|adres|A2", "||adres|A1 *"}));
  EXPECT_EQ(tekst(porownaj_linki(akt, arch, true)), (std::vector<std::string>{"JRG2|J1|| *", "||adres|A1 *"}));
  EXPECT_TRUE(porownaj_linki("null", "null", false).empty());
}

std::string punkty(const std::vector<wierzcholek_wersji>& w) {
  std::string s;
  char buf[64];
  for (const auto& p : w) {
    std::snprintf(buf, sizeof buf, "(%.2f %.2f)", p.x, p.y);
    s += buf;
  }
  return s;
}

TEST(PorownanieWersji, TheVerticesEachGeometryLacks) {
  using v = std::vector<double>;
  constexpr double m = 1e20;
  const v kwadrat_x{m, 1, 0, 0, 10, 10, 0}, kwadrat_y{m, 1, 0, 10, 10, 0, 0};
  const struct {
    const char* przypadek;
    v x, y;
    const char* tylko_akt;
    const char* tylko_arch;
  } przypadki[] = {
      {"the same", kwadrat_x, kwadrat_y, "", ""},
      {"within a centimetre", {m, 1, 0, 0, 10.004, 10, 0}, kwadrat_y, "", ""},
      {"a moved vertex", {m, 1, 0, 0, 10.5, 10, 0}, kwadrat_y, "(10.00 10.00)", "(10.50 10.00)"},
      {"a hole added", {m, 1, 0, 0, 10, 10, 0, m, 9, 2, 2, 3, 2}, {m, 1, 0, 10, 10, 0, 0, m, 9, 2, 3, 3, 2}, "",
       "(2.00 2.00)(2.00 3.00)(3.00 3.00)(2.00 2.00)"},
      {"the same vertices as a line", {m, 2, 0, 0, 10, 10, 0}, kwadrat_y, "", ""},
      {"a point against an empty geometry", {}, {}, "", ""},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.przypadek);
    // The archived version is the case's geometry, the live one the square.
    EXPECT_EQ(punkty(wierzcholki_bez_pary(kwadrat_x, kwadrat_y, c.x, c.y)), c.tylko_akt);
    EXPECT_EQ(punkty(wierzcholki_bez_pary(c.x, c.y, kwadrat_x, kwadrat_y)), c.tylko_arch);
  }
}

}  // namespace
}  // namespace dira
