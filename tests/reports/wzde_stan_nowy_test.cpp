// The new state of a division read from the surveyor's text file: both formats of the format's
// description give the same rows, the markers of the area's precision, full identifiers and
// blanks, the file's two encodings, and the text the parcel list writes read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/registers/projekt_testowy.h"
#include "registers/dzialki_wzde.h"
#include "reports/wzde_stan_nowy.h"
#include "support/test_support.h"

namespace {

using namespace dira;

/// One trap3 row as "idd|idd2|nr_dz|pew2|ofu/ozu/ozk|kl_pew2|dok", in the table's order.
std::vector<std::string> wiersze(kit::mem::table& t) {
  // The walk moves the table's own cursor and leaves it past the last row, so the table is taken
  // by non-const reference. An empty table gives an empty list.
  std::vector<std::string> w;
  for (t.first(); !t.eof(); t.next())
    w.push_back(t.as_text("idd") + "|" + t.as_text("idd2") + "|" + t.as_text("nr_dz") + "|" + t.as_text("pew2") +
                "|" + t.as_text("ofu2") + "/" + t.as_text("ozu2") + "/" + t.as_text("ozk2") + "|" +
                t.as_text("kl_pew2") + "|" + t.as_text("dok"));
  return w;
}

// Parses the text into a table of its own, so no rows carry over between cases. The returned count
// is checked against the rows stored; a mismatch fails the test but the rows still go back for
// comparison.
std::vector<std::string> czytaj(const std::string& tekst) {
  kit::mem::table t;
  definiuj_trap3_wzde(t);
  const int n = czytaj_stan_nowy(tekst, t, false);
  EXPECT_EQ(n, t.record_count());
  return wiersze(t);
}

/// The example lines that follow "Przykład:" after the description's line `od`, up to a blank line.
std::string przyklad(const std::string& od) {
  // The second search goes on from where the first stopped, so each format gets the example below
  // its own heading. A heading or "Przykład:" that isn't found runs the index to the end and gives
  // an empty string.
  const auto& l = opis_pliku_stanu_nowego();
  size_t i = 0;
  while (i < l.size() && l[i] != od) ++i;
  while (i < l.size() && l[i] != "Przykład:") ++i;
  std::string s;
  // The first increment steps over the "Przykład:" line itself.
  for (++i; i < l.size() && !l[i].empty(); ++i) s += l[i] + "\n";
  return s;
}

const std::string P = "123456_5.0001.";
const std::vector<std::string> osiem = {
    P + "129|" + P + "129/1|129/1|5000|R/R/I|2000|4",      P + "129|" + P + "129/1|129/1|5000|R/R/IIIa|3000|4",
    P + "129|" + P + "129/2|129/2|6000|R/R/IIIa|6500|4",   P + "129|" + P + "129/2|129/2|6000|R/R/V|1500|4",
    P + "130|" + P + "130/1|130/1|5000|R/R/I|2000|4",      P + "130|" + P + "130/1|130/1|5000|S/R/IIIa|3000|4",
    P + "130|" + P + "130/2|130/2|6000|Br/R/IIIa|6500|4",  P + "130|" + P + "130/2|130/2|6000|R/R/V|1500|4",
};

TEST(WzdeStanNowy, BothFormatsOfTheDescriptionGiveTheSameEightRows) {
  const std::string f1 = przyklad("Format pliku z danymi dla nowego stanu - wersja I:");
  const std::string f2 = przyklad("Format pliku z danymi dla nowego stanu - wersja II:");
  // Two headings that weren't found would both give empty text, so the test stops here before
  // comparing.
  ASSERT_NE(f1, f2);
  EXPECT_EQ(czytaj(f1), osiem);
  EXPECT_EQ(czytaj(f2), osiem);
  // Mixed line by line, in CR LF, with blank lines between.
  EXPECT_EQ(czytaj("[" + P + "129]\r\n129/1=5000;R;R;IIIa;3000;R;R;I;2000\r\n\r\n129/2,6000,R,R,IIIa,6500\r\n"
                   "129/2,6000,R,R,V,1500\r\n  [" + P + "130] uwaga\r\n130/1=5000;S;R;IIIa;3000;R;R;I;2000\r\n"
                   "130/2=6000;Br;R;IIIa;6500;R;R;V;1500"),
            osiem);
}

TEST(WzdeStanNowy, MarkersIdentifiersAndBlanks) {
  // The header sets the old parcel, and its prefix also completes short new numbers: 7/1 becomes
  // 123456_5.0001.7/1.
  const std::string h = "[" + P + "7]\n";
  struct przypadek {
    const char* nazwa;
    std::string tekst;
    std::vector<std::string> wiersze;
  };
  // The last column is 2 after the marker a, and 4 after m or with no marker. The capital A row
  // has an empty area because nothing follows it, and it sorts before Ł. In the case with blanks,
  // "7/1 =" keeps its trailing blank in both the number and the identifier. A decimal comma
  // survives only where semicolons separate the fields; in format II it would split the area.
  const std::vector<przypadek> przypadki = {
      {"';a' gives ares and leaves the last area clean", h + "7/1=3500;Ł;Ł;IV;3500;a",
       {P + "7|" + P + "7/1|7/1|3500|Ł/Ł/IV|3500|2"}},
      {"',a' in format II", h + "7/1,3500,Ł,Ł,IV,3500,a", {P + "7|" + P + "7/1|7/1|3500|Ł/Ł/IV|3500|2"}},
      {"',m' says square metres and starts no land use", h + "7/1,3500,Ł,Ł,IV,3500,m",
       {P + "7|" + P + "7/1|7/1|3500|Ł/Ł/IV|3500|4"}},
      {"';m' in format I", h + "7/1=3500;Ł;Ł;IV;3500;m", {P + "7|" + P + "7/1|7/1|3500|Ł/Ł/IV|3500|4"}},
      {"a capital A is no marker: it starts a land use", h + "7/1=3500;Ł;Ł;IV;3500;A",
       {P + "7|" + P + "7/1|7/1|3500|A//||4", P + "7|" + P + "7/1|7/1|3500|Ł/Ł/IV|3500|4"}},
      {"a full identifier keeps it and gives the number", h + "146501_1.0002.8/3=100;B;;;100",
       {P + "7|146501_1.0002.8/3|8/3|100|B//|100|4"}},
      {"blanks after a separator go, those before the next stay", "  " + h + " 7/1 =  3500 ;  R;R ;IIIa; 3500  ",
       {P + "7|" + P + "7/1 |7/1 |3500 |R/R /IIIa|3500|4"}},
      {"a decimal comma of format I stays as written", h + "7/1=3500,5;R;R;IIIa;3500,5",
       {P + "7|" + P + "7/1|7/1|3500,5|R/R/IIIa|3500,5|4"}},
      {"a new parcel without land uses gives no row", h + "7/1=3500\n7/2=100;a", {}},
      {"a line before any header has no old parcel", "9/1,10,R,R,V,10", {"|9/1|9/1|10|R/R/V|10|4"}},
  };
  // A failing case doesn't stop the others, and its name is printed with the difference.
  for (const auto& p : przypadki) EXPECT_EQ(czytaj(p.tekst), p.wiersze) << p.nazwa;
}

TEST(WzdeStanNowy, TheFileIsCp1250OrUtf8AndAMissingOneIsSaid) {
  test::temp_dir dir;
  const std::string linia = "7/1,3500,\xA3,\xA3,IV,3500\r\n";  // "Ł" in CP1250
  test::write_file(dir / "cp1250.txt", "[" + P + "7]\r\n" + linia);
  // The UTF-8 copy starts with a byte order mark, which must not hide the opening bracket of the
  // header.
  test::write_file(dir / "utf8.txt", "\xEF\xBB\xBF[" + P + "7]\r\n7/1,3500,Ł,Ł,IV,3500\r\n");
  for (const char* plik : {"cp1250.txt", "utf8.txt"}) {
    kit::mem::table t;
    definiuj_trap3_wzde(t);
    const auto n = czytaj_plik_stanu_nowego(dir / plik, t, false);
    // The count may be read only once a value is known to be there, so a failed read stops the
    // test.
    ASSERT_TRUE(n.has_value()) << plik;
    EXPECT_EQ(*n, 1);
    EXPECT_EQ(wiersze(t), (std::vector<std::string>{P + "7|" + P + "7/1|7/1|3500|Ł/Ł/IV|3500|4"})) << plik;
  }
  kit::mem::table t;
  definiuj_trap3_wzde(t);
  // This file is never written to the fresh directory; the error must name it.
  const auto brak = czytaj_plik_stanu_nowego(dir / "brak.txt", t, false);
  ASSERT_FALSE(brak.has_value());
  EXPECT_NE(brak.error().find("brak.txt"), std::string::npos);
}

TEST(WzdeStanNowy, TheParcelListsTextReadsBackIntoItsParcels) {
  test::projekt_testowy p;
  test::temp_dir dir;
  const std::string prec = test::projekt_testowy::prec;
  const auto d12 = p.id("PL.D." + prec + ".12");
  const auto d123 = p.id("PL.D." + prec + ".123");
  // 0.35 ha with precision 2 must come back as 3500 and 2, the same pair that the marker a gives.
  const auto d2 = p.dodaj("EGB_DzialkaEwidencyjna", "D2",
                          R"({"idDzialki":"x.7","poleEwidencyjne":"0.35","dokladnoscReprezentacjiPola":"2",)"
                          R"("OFU_1":"Ł","OZU_1":"Ł","OZK_1":"IV","powierzchnia_1":"0.35"})");
  // The export must succeed before its file is read. The parcels are passed as 12, 123, x.7, which
  // differs from the order expected back.
  ASSERT_TRUE(eksport_wzde(p.k(), {d12, d123, d2}, dir / "wzde.txt").zapisano);
  kit::mem::table t;
  definiuj_trap3_wzde(t);
  // A failed read becomes -1 and can't pass for a count. The three rows are two land uses of 12,
  // 234 + 1000 = 1234, and one of x.7.
  ASSERT_EQ(czytaj_plik_stanu_nowego(dir / "wzde.txt", t, false).value_or(-1), 3);
  const std::string i12 = prec + ".12";
  // 123 has no land use and gives no row; the rows go by parcel number, 7 before 12.
  EXPECT_EQ(wiersze(t), (std::vector<std::string>{"x.7|x.7|7|3500|Ł/Ł/IV|3500|2",
                                                  i12 + "|" + i12 + "|12|1234|B//|234|4",
                                                  i12 + "|" + i12 + "|12|1234|R/R/IIIa|1000|4"}));
}

TEST(WzdeStanNowy, PlannedLandUseOfAnObject) {
  test::projekt_testowy p;
  const auto z = p.dodaj("EGB_DzialkaEwidencyjna", "D3", R"({"idDzialki":"x.8","OFU_PROJ":"Bi"})");
  const auto bez = p.dodaj("EGB_DzialkaEwidencyjna", "D4", R"({"idDzialki":"x.9"})");
  // An object without the attribute and an id this test never added both give an empty string, so
  // a caller can't tell them apart by the result.
  EXPECT_EQ(get_ofu_proj(p.k(), z), "Bi");
  EXPECT_EQ(get_ofu_proj(p.k(), bez), "");
  EXPECT_EQ(get_ofu_proj(p.k(), 999999), "");
}

}  // namespace
