// The data of a stored land-register page read from its HTML: small made-up section pages in
// the viewer's structure (tests/data/app/kw), each read into the expected members in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/dzialy_kw.h"
#include "kit/json/doc.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using czlony = std::vector<std::pair<std::string, std::string>>;

std::string strona(const char* plik) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/app/kw" / plik);
}

/// The members of the JSON object, in their order; a member that is not a text shows as "?".
czlony odczytaj(const std::string& json) {
  auto d = kit::json::doc::parse(json);
  EXPECT_TRUE(d && d->root().type() == kit::json::kind::object) << json;
  czlony w;
  if (!d) return w;
  for (size_t i = 0; i < d->root().size(); ++i)
    w.emplace_back(std::string(d->root().name(i)), d->root().value(i).str().value_or("?"));
  return w;
}

TEST(DzialyKw, EachSectionPageGivesItsMembersInOrder) {
  struct przypadek {
    const char* plik;
    std::string_view tytul;
    czlony oczekiwane;
  };
  const przypadek przypadki[] = {
      {"dzial_1o.html",
       tytul_dzialu_1o,
       {// A linked identifier gives the link's text; the location lines run per parcel; the
        // connection row is a member of its own and the area comes from the area row alone.
        {"nr1", "212/2"},
        {"id1", "306101_1.0002.212/2"},
        {"obr1", "0002, ZABORÓW"},
        {"pol1_1", "WIELKOPOLSKIE"},
        {"pol1_2", "ZABORÓW"},
        {"sk1", "R - GRUNTY ORNE"},
        {"prz1", "PRZYŁĄCZONO Z KW PO1L/00011111/1 DZIAŁKĘ O OBSZARZE 0,0150 HA"},
        {"pow1", "0,1234"},
        // A plain identifier cell; no connection row.
        {"nr2", "212/3"},
        {"id2", "306101_1.0002.212/3"},
        {"obr2", "0002, ZABORÓW"},
        {"pol2_1", "WIELKOPOLSKIE"},
        {"sk2", "B - TERENY MIESZKANIOWE"},
        {"prz2", ""},
        {"pow2", "1,0500"},
        // No identifier row: the rest of that parcel is empty, the numbering goes on.
        {"nr3", "213"},
        {"id3", ""},
        {"obr3", ""},
        {"sk3", ""},
        {"prz3", ""},
        {"pow3", ""},
        {"obszar", "1,2534 HA"}}},
      {"dzial_2.html",
       tytul_dzialu_2,
       {{"ud1", "1 / 2"},
        {"rw1", "WSPÓLNOŚĆ USTAWOWA MAJĄTKOWA MAŁŻEŃSKA"},
        {"ros1", "OSOBA FIZYCZNA"},
        {"naz1", "KOWALSKI JAN, IMIĘ OJCA: ADAM"},
        {"ud2", "1 / 2"},
        {"rw2", "UDZIAŁ"},
        {"ros2", "OSOBA FIZYCZNA"},
        {"naz2", "NOWAK ANNA"},
        // The first line of each description cell, bold removed; the last document reads to
        // the end of its table.
        {"dok_nr1", "1"},
        {"dok_a1", "AKT NOTARIALNY"},
        {"dok_b1", "NOTARIUSZ ANNA WIŚNIEWSKA"},
        {"dok_nr2", "2"},
        {"dok_a2", "POSTANOWIENIE"},
        {"dok_b2", "SĄD REJONOWY W LESZNIE"}}},
      {"dzial_3.html",
       tytul_dzialu_3,
       {{"rod1", "SŁUŻEBNOŚĆ GRUNTOWA"},
        {"tre1", "PRAWO PRZEJAZDU PASEM 4 M"},
        // An entry without its content row.
        {"rod2", "SŁUŻEBNOŚĆ PRZESYŁU"},
        {"tre2", ""},
        {"rod3", "OSTRZEŻENIE"},
        {"tre3", "O TOCZĄCYM SIĘ POSTĘPOWANIU"},
        {"dok_nr1", "1"},
        {"dok_a1", "UMOWA"},
        {"dok_b1", "NOTARIUSZ JAN NOWAK"}}},
      // Sections I-Sp and IV, and any other page, hold nothing to read.
      {"dzial_2.html", tytul_dzialu_1sp, {}},
      {"dzial_1o.html", tytul_dzialu_4, {}},
      {"dzial_1o.html", "Przeglądanie aktualnej treści KW", {}},
      // The title decides, not the page: a section-II title over a page without shares.
      {"dzial_1o.html", tytul_dzialu_2, {}},
  };
  for (const auto& p : przypadki) {
    const std::string json = dane_dzialu(strona(p.plik), p.tytul);
    EXPECT_EQ(odczytaj(json), p.oczekiwane) << p.plik << " " << p.tytul << "\n" << json;
  }
  EXPECT_EQ(dane_dzialu("", tytul_dzialu_1o), R"({"obszar":""})");
  EXPECT_EQ(dane_dzialu("<table><tr><td>x</td></tr></table>", tytul_dzialu_4), "{}");
}

TEST(DzialyKw, TheAreaIsTheDigitsAndCommasBeforeHa) {
  const std::pair<const char*, const char*> przypadki[] = {
      {"0,1234 HA", "0,1234"},
      {"OBSZAR 12,5 HA, DROGA 0,01 HA", "12,5"},
      {"1.5 HA", "5"},
      {"HA", ""},
      {" HA", ""},
      {"0,5000", ""},
      {"", ""},
  };
  for (const auto& [tekst, obszar] : przypadki) EXPECT_EQ(tekst_obszaru(tekst), obszar) << tekst;
}

// Pages cut off anywhere (a page that stopped loading): nothing is read past the end of the
// text, and the members come as the whole page's do, fewer of them.
TEST(DzialyKw, TruncatedPagesGiveTheLeadingMembers) {
  const std::string caly = strona("dzial_2.html");
  const auto wszystkie = odczytaj(dane_dzialu(caly, tytul_dzialu_2));
  for (size_t dl = 0; dl < caly.size(); dl += 5) {
    const auto czl = odczytaj(dane_dzialu(caly.substr(0, dl), tytul_dzialu_2));
    ASSERT_LE(czl.size(), wszystkie.size()) << dl;
    for (size_t i = 0; i < czl.size(); ++i) {
      EXPECT_EQ(czl[i].first, wszystkie[i].first) << "cut at " << dl;
      EXPECT_NE(czl[i].second, "?");
    }
  }
  // A table that never closes runs to the end of the page.
  EXPECT_EQ(odczytaj(dane_dzialu("<table><tr><td>Numer wpisu</td><td>1</td></tr><tr><td>Rodzaj wpisu</td><td>WZMIANKA",
                                 tytul_dzialu_3)),
            (czlony{{"rod1", "WZMIANKA"}, {"tre1", ""}}));
}

}  // namespace
}  // namespace dira
