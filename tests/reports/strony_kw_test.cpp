// The reading of stored land-register pages into a KW's row: made-up pages of every section
// (tests/data/reports/kw, numbers of the shared KW test vectors), each value compared with what
// xmllint's HTML parser finds at the same place of the page; the areas in their three
// writings; a share list outside a table; the pages of a KW read from a project in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "kit/db/store.h"
#include "kit/io/process.h"
#include "model/project_model.h"
#include "reports/strony_kw.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

fs::path strona(const char* plik) { return fs::path(DIRA_SOURCE_DIR) / "tests/data/reports/kw" / plik; }

/// What xmllint's HTML parser reads at the XPath expression (its string value).
std::string xp(const char* plik, const std::string& wyrazenie) {
  const auto xmllint = kit::io::find_program("xmllint");
  if (!xmllint) return "(no xmllint)";
  const auto w = kit::io::run(*xmllint, {"--html", "--xpath", "string(" + wyrazenie + ")", strona(plik).string()},
                              std::chrono::seconds(30), true);
  if (w.exit_code != 0) return "(" + w.out + ")";
  // Its answer ends with a line break of its own.
  return w.out.ends_with('\n') ? w.out.substr(0, w.out.size() - 1) : w.out;
}
/// The cell after the n-th cell whose text is `etykieta`.
std::string po(const char* plik, const std::string& etykieta, int n, int ktora = 1) {
  return xp(plik, "(//td[.='" + etykieta + "'])[" + std::to_string(n) + "]/following-sibling::td[" +
                      std::to_string(ktora) + "]");
}
/// Lines ended by CR LF.
std::string wiersze(std::initializer_list<std::string> w) {
  std::string s;
  for (const auto& x : w) s += x + "\r\n";
  return s;
}
std::string bez_konca(std::string s) {
  while (s.ends_with("\r\n")) s.resize(s.size() - 2);
  return s;
}

wiersz_trap_kw czytaj(const char* plik, const char* tytul, bool dz1 = false, const std::string& kw = "WA4M/00123456/4") {
  wiersz_trap_kw w;
  w.kw = kw;
  czytaj_strone_kw(w, test::read_file(strona(plik)), tytul, dz1,
                   [](std::string_view k, std::string_view nr) { return std::string(k) + " " + std::string(nr); });
  return w;
}

TEST(StronyKw, AreasInHectaresOrSquareMetresComeInHectaresWithAPoint) {
  const std::pair<const char*, const char*> przypadki[] = {
      {"0,1234 HA", "0.1234"},
      {"1234 M2", "0.1234"},
      {"1 234 M2", "0.1234"},
      {"12 345 M2", "1.2345"},
      {"1 234 567 M2", "123.4567"},
      {"PRZYŁĄCZONO Z KW WA1M/00011111/1 DZIAŁKĘ O OBSZARZE 0,0150 HA", "0.0150"},
      {"12 0,0150 HA", "0.0150"},  // only groups of three join the number
      {"NIE USTALONO", ""},
      {" M2", ""},
      {"OBSZAR HA", ""},
  };
  for (const auto& [komorka, ha] : przypadki) EXPECT_EQ(obszar_dzialki_kw(komorka), ha) << komorka;
}

TEST(StronyKw, TheTableHoldingATextStartsAtTheNearestTableBeforeIt) {
  const std::string ht = "<p>x</p><table a><tr><td>A</td></tr></table><table b><table c>B</table>C</table>";
  EXPECT_EQ(tabela_z_tekstem(ht, "A"), "<table a><tr><td>A</td></tr>");
  EXPECT_EQ(tabela_z_tekstem(ht, "B"), "<table c>B");
  EXPECT_EQ(tabela_z_tekstem(ht, "C"), "<table c>B") << "a nested table before the text ends it early";
  EXPECT_EQ(tabela_z_tekstem(ht, "x"), "") << "no table before the text";
  EXPECT_EQ(tabela_z_tekstem(ht, "D"), "");
  EXPECT_EQ(tabela_z_tekstem("<table>D", "D"), "<table>D") << "no closing tag: to the end";
}

TEST(StronyKw, SectionIoOfLandGivesEachParcelAsThePageShowsIt) {
  const char* f = "grunt_1o.html";
  const auto w = czytaj(f, "DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI");
  EXPECT_EQ(w.rodzaj_kw, 0);
  EXPECT_EQ(w.rodzaj, xp(f, "//h3"));
  std::string nr;
  for (int i = 1; i <= 4; ++i) nr += po(f, "Numer działki", i) + "\r\n";
  EXPECT_EQ(w.nr_dz, nr);
  // The link's text, the plain cell; the parcel without an identifier row and the one with an
  // empty cell from the project.
  EXPECT_EQ(w.idd, wiersze({po(f, "Identyfikator działki", 1), po(f, "Identyfikator działki", 2),
                            "WA4M/00123456/4 213", "WA4M/00123456/4 214"}));
  EXPECT_EQ(w.pow_ew, wiersze({"0.1234", "0.1234", "0.1234", ""}));
  // The second "Lp. 1." is the first parcel's previous KW.
  const std::string lp1 = po(f, "Lp. 1.", 1, 2), lp2 = po(f, "Lp. 2.", 1, 2), lp3 = po(f, "Lp. 1.", 3, 2),
                    lp4 = po(f, "Lp. 1.", 4, 2);
  EXPECT_EQ(w.polozenie_all, wiersze({lp1, lp2, lp3, lp4}));
  const std::string uz1 = po(f, "Sposób korzystania", 1), uz2 = po(f, "Sposób korzystania", 2);
  EXPECT_EQ(w.sposob_korz, wiersze({uz1, uz2, "", po(f, "Sposób korzystania", 3)}));
  EXPECT_EQ(lp3, lp1);
  // Distinct locations, then (the option "dz" not "1") the distinct land uses.
  EXPECT_EQ(w.polozenie, wiersze({lp1, lp2, lp4}) + "\r\n" + uz1 + "\r\n" + uz2);
  EXPECT_EQ(czytaj(f, "DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI", true).polozenie, wiersze({lp1, lp2, lp4}));
  EXPECT_EQ(w.nr_kw_dawnej, wiersze({xp(f, "(//td[.='Numer księgi dawnej'])[1]/following-sibling::td[2]") + ", " +
                                         xp(f, "(//td[.='Numer księgi dawnej'])[1]/../following-sibling::tr[1]/td[3]"),
                                     "", "", ""}));
  EXPECT_EQ(w.pow_nier, po(f, "Obszar całej nieruchomości", 1));
  const std::string dok1 = xp(f, "(//td[@style='vertical-align:top;'])[1]/following-sibling::td[1]/text()[1]");
  const std::string dok2 = xp(f, "(//td[@style='vertical-align:top;'])[2]/following-sibling::td[1]");
  EXPECT_EQ(w.podstawa1, wiersze({dok1, dok2}));
  EXPECT_EQ(w.podstawa1_pelna,
            wiersze({dok1, xp(f, "(//td[@style='vertical-align:top;'])[1]/following-sibling::td[1]/text()[2]"),
                     "STAROSTA <b>WARSZAWSKI</b>", "<b>WYPIS</b> Z REJESTRU GRUNTÓW", "STAROSTA WARSZAWSKI"}));
  EXPECT_TRUE(w.wlasc.empty() && w.dzial3.empty() && w.dzial4.empty());
}

TEST(StronyKw, SectionIoOfPremisesGivesTheirAddressPurposeAndUsableArea) {
  const char* f = "lokal_1o.html";
  const auto w = czytaj(f, "DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI", false, "BB1B/12345678/7");
  EXPECT_EQ(w.rodzaj_kw, 2);
  EXPECT_EQ(w.nr_dz, "");
  EXPECT_EQ(w.idd, "");
  EXPECT_EQ(w.ulica, xp(f, "//tr[td='Ulica']/td[4]"));
  EXPECT_EQ(w.nr_bud, xp(f, "//tr[td='Ulica']/td[5]"));
  EXPECT_EQ(w.nr_lok, xp(f, "//tr[td='Ulica']/td[6]"));
  EXPECT_EQ(w.polozenie, wiersze({po(f, "Lp. 1.", 1, 2) + "; " + w.ulica + " " + w.nr_bud + " lok. " + w.nr_lok}));
  EXPECT_EQ(w.przezn_lok, po(f, "Przeznaczenie lokalu", 1));
  EXPECT_EQ(w.rodzaj, xp(f, "//h3") + "\r\n" + w.przezn_lok);
  EXPECT_EQ(w.opis_lok, po(f, "Opis lokalu", 1));
  EXPECT_EQ(w.opis_pom_przyn, po(f, "Opis pomieszczeń przynależnych", 1));
  EXPECT_EQ(w.kondygnacja, po(f, "Kondygnacja", 1));
  EXPECT_EQ(w.pow_nier, xp(f, "//td[starts-with(.,'Pole powierzchni użytkowej')]/following-sibling::td[1]"));
  EXPECT_EQ(w.pow_ew, w.pow_nier);
  EXPECT_FALSE(w.pow_nier.empty());
}

// Two spouses in marital community make one entry; a row whose second share is marital raises
// the owners' marital count not at all, the usufructuaries' one; an institution's role.
TEST(StronyKw, SectionIiGivesOwnersSpousesInstitutionsAndUsufructuaries) {
  const char* f = "wlasnosc_2.html";
  const auto w = czytaj(f, "DZIAŁ II - WŁASNOŚĆ");
  auto opis = [&](int n) { return po(f, "OSOBA FIZYCZNA", n, 2); };
  auto udzial = [&](int n) { return po(f, "Numer udziału w prawie", n); };
  EXPECT_EQ(w.wlasc, wiersze({udzial(1) + " " + opis(1), opis(2), "",                  // spouses
                              udzial(3) + " " + opis(3), "",                           // its own share
                              udzial(5) + " " + po(f, "INSTYTUCJA PAŃSTWOWA", 1, 2),  // the State
                              "Rola instytucji: " + po(f, "Rola instytucji", 1), "",
                              "Użytkownicy wieczyści:",
                              udzial(6) + " " + opis(4), "",                     // its own share
                              udzial(7) + " " + opis(4), opis(5), ""}));         // marital with the second
  EXPECT_EQ(std::ranges::count(w.wlasc, '{'), 0) << "every spouse completed";
  EXPECT_EQ(w.podstawa, "AKT NOTARIALNY\r\n");
  EXPECT_EQ(w.podstawa2, w.podstawa);
  EXPECT_EQ(w.podstawa2_pelna, wiersze({"AKT NOTARIALNY", "REPERTORIUM A NR 1234/2019", "<b>NOTARIUSZ</b> ANNA ZIELIŃSKA",
                                        "WARSZAWA"}));
}

TEST(StronyKw, SectionsISpIiiAndIvGiveRightsEntriesAndMortgagesWithTheirDocuments) {
  {
    const char* f = "prawa_1sp.html";
    const auto w = czytaj(f, "DZIAŁ I-SP - SPIS PRAW ZWIĄZANYCH Z WŁASNOŚCIĄ");
    EXPECT_EQ(w.dzial1sp, wiersze({po(f, "Rodzaj prawa", 1), po(f, "Treść prawa", 1), po(f, "Rodzaj prawa", 2),
                                   po(f, "Treść prawa", 2)}));
    EXPECT_EQ(w.podstawa1sp, "UMOWA USTANOWIENIA SŁUŻEBNOŚCI\r\n");
  }
  {
    const char* f = "ograniczenia_3.html";
    const auto w = czytaj(f, "DZIAŁ III - PRAWA, ROSZCZENIA I OGRANICZENIA");
    const std::string wpisy =
        wiersze({po(f, "Rodzaj wpisu", 1), "PAS GRUNTU POD LINIĄ\r\nENERGETYCZNĄ 15 KV", po(f, "Uprawniony", 1),
                 po(f, "Rodzaj wpisu", 2), po(f, "Treść wpisu", 2)});
    EXPECT_EQ(xp(f, "(//td[.='Treść wpisu'])[1]/following-sibling::td[1]"), "PAS GRUNTU POD LINIĄENERGETYCZNĄ 15 KV");
    EXPECT_EQ(w.dzial3_bez_podstawy, wpisy);
    EXPECT_EQ(w.podstawa3, "UMOWA\r\n");
    EXPECT_EQ(w.dzial3, wpisy + "\r\nUMOWA\r\n");
  }
  {
    const char* f = "hipoteka_4.html";
    const auto w = czytaj(f, "DZIAŁ IV - HIPOTEKA");
    const std::string rodzaj1 = "HIPOTEKA UMOWNA\r\nŁĄCZNA";
    EXPECT_EQ(w.dzial4_rodzaj, wiersze({rodzaj1, po(f, "Rodzaj hipoteki (roszczenia)", 2)}));
    const std::string hipoteki = wiersze({rodzaj1, po(f, "Suma (słownie), waluta", 1), po(f, "Rodzaj hipoteki (roszczenia)", 2),
                                          po(f, "Suma (słownie), waluta", 2)});
    EXPECT_EQ(w.dzial4_bez_podstawy, hipoteki);
    EXPECT_EQ(w.podstawa4, "UMOWA KREDYTU\r\nDECYZJA\r\n");
    EXPECT_EQ(w.dzial4, hipoteki + "\r\n" + w.podstawa4);
    EXPECT_EQ(w.podstawa4_pelna, wiersze({"UMOWA KREDYTU", "NR 1/2021", "<b>BANK</b> SA", "DECYZJA", "NR US.12.2022",
                                          "NACZELNIK URZĘDU SKARBOWEGO"}));
  }
}

TEST(StronyKw, AShareListOutsideATableEndsTheReadingAtOnce) {
  const std::pair<const char*, const char*> strony[] = {
      {"<div class=\"csTTytul\">DZIAŁ II - WŁASNOŚĆ</div><p>Lista wskazań udziałów w prawie</p>", ""},
      {"<table><tr><td>x</td></tr></table><p>Lista wskazań udziałów</p><table><tr><td>y</td></tr>", ""},
      // Every label of the section once, out of place, in a table left open.
      {"<table><td class=\"csCOpis\">1.</td>Lp. Lp. Lista wskazań udziałów Użytkownicy wieczyści Lista wskazań "
       "udziałów Właściciele wyodrębnionych lokali Numer udziału w prawie</td>",
       nullptr},
  };
  for (const auto& [s, wlasc] : strony) {
    wiersz_trap_kw w;
    czytaj_strone_kw(w, s, "DZIAŁ II - WŁASNOŚĆ", false, {});
    if (wlasc)
      EXPECT_EQ(w.wlasc, wlasc) << s;
    else
      EXPECT_EQ(w.wlasc.find("Lista"), std::string::npos) << "no label read as an owner: " << w.wlasc;
  }
}

TEST(StronyKw, AKwIsReadFromItsStoredPagesInTheirOrderWithIdentifiersFromTheProject) {
  test::temp_dir dir;
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(s);
  auto& db = **s;
  const std::string kw = "WA4M/00123456/4";
  // Stored as the tab stores them, the sections out of their order; another KW's page between.
  const std::tuple<const char*, const char*, int, std::string> strony[] = {
      {"wlasnosc_2.html", "DZIAŁ II - WŁASNOŚĆ", 3, kw},
      {"grunt_1o.html", "DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI", 1, kw},
      {"hipoteka_4.html", "DZIAŁ IV - HIPOTEKA", 2, "KR1P/99999999/3"},
      {"ograniczenia_3.html", "DZIAŁ III - PRAWA, ROSZCZENIA I OGRANICZENIA", 4, kw},
  };
  for (const auto& [plik, tytul, sort, nazwa] : strony)
    ASSERT_TRUE(db.execute("insert into dok (typ,nazwa,opis,tag,sort) values (3,?,?,?,?)",
                           {nazwa, std::string(tytul), test::read_file(strona(plik)), int64_t{sort}}));
  // The parcels 213 (carrying the number among others) and 214 (another KW) of the project.
  for (const auto& [id, attr] : {std::pair{1, R"({"idDzialki":"146501_1.0001.213","numerKW":"WA1M/00000001/1; WA4M/00123456/4"})"},
                                 {2, R"({"idDzialki":"146501_1.0001.214","numerKW":"BB1B/12345678/7"})"},
                                 {3, R"({"idDzialki":"146501_1.0002.214","numerElektronicznejKW":"WA4M/00123456/4"})"}})
    ASSERT_TRUE(db.execute("insert into obj (id,typ,attr) values (?,'EGB_DzialkaEwidencyjna',?)",
                           {int64_t{id}, std::string(attr)}));
  const auto w = czytaj_kw(db, kw, false);
  EXPECT_EQ(w.kw, kw);
  EXPECT_EQ(w.rodzaj_kw, 0);
  EXPECT_EQ(w.idd, wiersze({"146501_1.0001.212/2", "146501_1.0001.212/3", "146501_1.0001.213", "146501_1.0002.214"}));
  // Trailing line breaks go from the shown lists, stay on the others.
  EXPECT_EQ(w.pow_ew, "0.1234\r\n0.1234\r\n0.1234");
  EXPECT_EQ(w.nr_dz, bez_konca(czytaj("grunt_1o.html", "OZNACZENIE NIER").nr_dz));
  EXPECT_EQ(w.wlasc, bez_konca(czytaj("wlasnosc_2.html", "WŁASNOŚĆ").wlasc));
  EXPECT_EQ(w.dzial3, "SŁUŻEBNOŚĆ PRZESYŁU\r\nPAS GRUNTU POD LINIĄ\r\nENERGETYCZNĄ 15 KV\r\nENERGA OPERATOR SA\r\n"
                      "OSTRZEŻENIE\r\nO TOCZĄCYM SIĘ POSTĘPOWANIU\r\n\r\nUMOWA");
  EXPECT_TRUE(w.dzial4.empty()) << "another KW's page";
  EXPECT_EQ(w.sposob_korz, wiersze({"R - GRUNTY ORNE", "B - TERENY MIESZKANIOWE", "", "R - GRUNTY ORNE"}));

  const auto brak = czytaj_kw(db, "CIKW/00000001/5", false);
  EXPECT_FALSE(brak.rodzaj_kw) << "no section I-O page";
  EXPECT_EQ(brak, wiersz_trap_kw{.kw = "CIKW/00000001/5"});
}

}  // namespace
}  // namespace dira
