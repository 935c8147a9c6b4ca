// Envelopes, receipts and list reports: the user's addressing settings and their keys, the
// envelope laid out from them as the PDF shows it, the shipped templates, the parties a run
// walks with its running number, and the variables of envelopes and reports.
#include "correspondence/adresowanie.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "kit/report/export.h"
#include "reports/magazyn_testowy.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using kit::mem::ftype;
// The templates come from the source tree, so these tests read the files the program ships and
// fail when one is renamed or loses its data band.
const fs::path dane_programu = fs::path(DIRA_SOURCE_DIR) / "data";

// An in-memory table of addressees with the columns that envelopes and reports read. The variables
// are taken from the row the table stands on, so a test has to position it before asking for them.
struct lista {
  kit::mem::table t;
  lista() {
    t.define({{"id", ftype::int64},
              {"nazwa", ftype::memo},
              {"ulica", ftype::text, 250},
              {"nra", ftype::text, 250},
              {"nrl", ftype::text, 250},
              {"kod", ftype::text, 250},
              {"miasto", ftype::text, 250},
              {"kraj", ftype::text, 250},
              {"rez1", ftype::text, 250},
              {"nr_nadania", ftype::text, 250},
              {"uwagi", ftype::memo},
              {"opis", ftype::text, 250},
              {"lp", ftype::int32},
              {"iddg", ftype::text, 250},
              {"typ_adr", ftype::int32},
              {"id_dz", ftype::memo},
              {"nr_dz", ftype::memo},
              {"status", ftype::memo},
              {"data_odbioru", ftype::date},
              {"typ_osoby", ftype::int32}});
    t.create();
  }
  // Adds one row from pairs of column and value; columns left out keep what append() gave them.
  // Keys have to be names defined above, and the value's type has to suit the column, hence the
  // explicit std::string and int64_t at the callers.
  void dodaj(std::vector<std::pair<std::string, kit::value>> v) {
    t.append();
    for (auto& [k, x] : v) t.set(k, x);
    t.post();
  }
};

// A fixed day handed in as today, so the expected "Data: 2026-12-19" does not depend on the clock.
std::string dzis = "2026-12-19";

TEST(Adresowanie, SettingsAreTheUsersOwnOnceSaved) {
  test::magazyn_testowy m;
  // Nobody saved: the defaults, horizontal 16.2 x 10.4 cm, 10/12/12 pt, the town bold.
  EXPECT_EQ(czytaj_adresowanie(m, 7), ustawienia_adresowania{});
  // A key without a user number is common to all users. User 7 has saved nothing yet, so reading
  // falls back to it.
  m.v[{miejsce_opcji::serwer, "adr_nad1"}] = std::string("Biuro wspólne");
  EXPECT_EQ(czytaj_adresowanie(m, 7).nad1, "Biuro wspólne");

  ustawienia_adresowania u;
  u.nad1 = "Geodeta Łukasz Żak";
  // A decimal comma is accepted and stored as a dot: "22,9" is read back as "22.9".
  u.szer = "22,9";
  u.znaczek = {"OPŁATA", "POBRANA", "TAXE PERÇUE"};
  u.czcionka = {6, 0, 1};
  u.pogrubienie = {true, false, false};
  u.zwr_data = "2026-02-30";  // no such day
  ASSERT_TRUE(zapisz_adresowanie(m, 7, u));
  // The whole set of settings goes out in a single write, not one for each key.
  EXPECT_EQ(m.zapisy, 1);
  // This key marks that user 7 has settings of their own; the other keys carry the same "_7"
  // suffix.
  EXPECT_EQ(std::get<int64_t>(m.v.at({miejsce_opcji::serwer, "adr_ust_user_7"})), 1);
  EXPECT_EQ(std::get<std::string>(m.v.at({miejsce_opcji::serwer, "adr_szer_7"})), "22.9");
  EXPECT_EQ(std::get<std::string>(m.v.at({miejsce_opcji::serwer, "adr_mem_zna3_7"})), "TAXE PERÇUE");
  // Lines of the stamp that were not filled are written as empty texts, so a shorter stamp leaves
  // nothing of a longer one saved before.
  EXPECT_EQ(std::get<std::string>(m.v.at({miejsce_opcji::serwer, "adr_mem_zna10_7"})), "");
  EXPECT_EQ(std::get<int64_t>(m.v.at({miejsce_opcji::serwer, "adr1_7"})), 6);
  EXPECT_EQ(std::get<int64_t>(m.v.at({miejsce_opcji::serwer, "bold_adr1_7"})), 1);
  // An impossible date is stored as an empty text and does not make the save fail.
  EXPECT_EQ(std::get<std::string>(m.v.at({miejsce_opcji::serwer, "zwr_data_7"})), "");
  // The common keys stay as they were; the user reads only the own ones now.
  EXPECT_EQ(std::get<std::string>(m.v.at({miejsce_opcji::serwer, "adr_nad1"})), "Biuro wspólne");
  const auto z = czytaj_adresowanie(m, 7);
  EXPECT_EQ(z.nad1, "Geodeta Łukasz Żak");
  EXPECT_EQ(z.szer, "22.9");
  EXPECT_EQ(z.znaczek[2], "TAXE PERÇUE");
  EXPECT_EQ(z.czcionka, (std::array<int, 3>{6, 0, 1}));
  EXPECT_EQ(z.pogrubienie, (std::array<bool, 3>{true, false, false}));
  // User 8 never saved, so the common sender still shows there after user 7's save.
  EXPECT_EQ(czytaj_adresowanie(m, 8).nad1, "Biuro wspólne");
  u.zwr_data = "2026-03-02";
  ASSERT_TRUE(zapisz_adresowanie(m, 7, u));
  EXPECT_EQ(czytaj_adresowanie(m, 7).zwr_data, "2026-03-02");
}

// Where the name of the addressee prints, read back from the PDF: pdftotext's box of the word
// in points from the page's top-left corner.
struct slowo {
  // Negative coordinates mean the word was not found; a box read from the PDF has none, so callers
  // test x0 >= 0.
  double x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
// Finds the first word equal to the text, searching all pages in order. pdftotext gives a box to
// each single word, so a text with a space in it would never match. Groups 1 to 4 of the pattern
// are the box, group 5 the word.
slowo pozycja(const fs::path& pdf, const std::string& tekst) {
  const std::string xml = test::command_output("pdftotext -bbox " + test::quoted(pdf) + " - 2>/dev/null");
  const std::regex w(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator i(xml.begin(), xml.end(), w), e; i != e; ++i)
    if ((*i)[5] == tekst) return {std::stod((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3]), std::stod((*i)[4])};
  return {};
}
// A point is 1/72 inch and an inch is 25.4 mm, so a 162 mm wide page reads as about 459.2 points.
double mm(double pt) { return pt * 25.4 / 72; }

// Takes three templates through the same road: prepare the pages, export them to PDF, then measure
// the page and the words with outside tools. The laid out envelope and the shipped one must meet
// the same measures, so moving a field in one of them calls for the same move in the other.
TEST(Adresowanie, TheEnvelopePrintsTheNameAtItsPlace) {
  test::temp_dir dir;
  lista l;
  l.dodaj({{"id", int64_t{1}}, {"nazwa", std::string("KOWALSKI")}, {"ulica", std::string("Polna")},
           {"nra", std::string("5")}, {"kod", std::string("00-950")}, {"miasto", std::string("Warszawa")}});
  l.dodaj({{"id", int64_t{2}}, {"nazwa", std::string("NOWAK")}, {"miasto", std::string("Radom")}});
  ustawienia_adresowania pion;
  pion.pion = true;
  auto plik = kit::report::report_template::load(dane_programu / "raporty/koperty/koperta 162x104.rpt.xml");
  ASSERT_TRUE(plik) << plik.error().text;
  // A template loaded from a file needs its data band tied to the envelope data set before it can
  // be run; those from uklad_koperty() go in as they are.
  ASSERT_TRUE(przypisz_pasmo(*plik, dane_kopert));
  const struct {
    const char* opis;
    kit::report::report_template t;
    double szer, wys;  // page, mm
    bool pionowo;
  } przypadki[] = {
      {"laid out from the defaults", uklad_koperty({}), 162, 104, false},
      {"the shipped template", *plik, 162, 104, false},
      {"upright", uklad_koperty(pion), 104, 162, true},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    kit::report::prepared_document doc;
    // The ids pick the rows and the callback answers each variable the template names. The
    // callback reads l.t at its current row, so it relies on the run moving that same table from
    // addressee to addressee.
    ASSERT_TRUE(przygotuj_adresatow(
        c.t, dane_kopert, l.t, {1, 2},
        [&](QStringView n, const adresaci_raportu&) {
          return std::optional<QString>(
              QString::fromStdString(zmienna_koperty(n.toString().toStdString(), {}, l.t, "", dzis)));
        },
        doc, true));
    // One page for each addressee: two ids, two pages.
    ASSERT_EQ(doc.page_count(), 2);
    const fs::path pdf = dir / "koperty.pdf";
    ASSERT_TRUE(kit::report::export_pdf(doc, pdf));
    const std::string info = test::command_output("pdfinfo " + test::quoted(pdf));
    std::smatch s;
    // pdfinfo gives the size in points, rounded, which is why the sizes in millimetres are
    // compared with a tolerance of 0.2.
    ASSERT_TRUE(std::regex_search(info, s, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)")));
    EXPECT_NEAR(mm(std::stod(s[1])), c.szer, 0.2);
    EXPECT_NEAR(mm(std::stod(s[2])), c.wys, 0.2);
    const slowo n = pozycja(pdf, "KOWALSKI");
    // Stops here when the name is missing, since the -1 defaults would make the measurements below
    // meaningless.
    ASSERT_GE(n.x0, 0);
    if (!c.pionowo) {
      // 70 mm from the band's left and the box from 33 mm down to 58 mm, inside the 5 mm margin;
      // the name sits at the box's bottom.
      EXPECT_NEAR(mm(n.x0), 5 + 70, 1.0);
      EXPECT_GT(mm(n.y0), 5 + 33);
      // The lower edge of the name is expected near 5 + 33 + 25 = 63 mm; the wider tolerance
      // leaves room for the gap between the letters and the edge of the box.
      EXPECT_NEAR(mm(n.y1), 5 + 33 + 25, 2.5);
      const slowo p = pozycja(pdf, "POLECONY");
      // The registered mail mark starts 65 mm down and has to end before 55 mm from the left,
      // clear of the addressee's column that begins at 75 mm.
      EXPECT_NEAR(mm(p.y0), 5 + 60, 1.5);
      EXPECT_LT(mm(p.x1), 5 + 50);
    } else {
      // Turned by 90 degrees: the word runs upwards, taller than wide, the addressee's column at
      // h = 6 cm - 2.7 cm from the band's left.
      EXPECT_GT(n.y1 - n.y0, n.x1 - n.x0);
      // The column starts at 60 - 27 = 33 mm from the band's left, which with the 5 mm margin
      // makes 38 mm on the page.
      EXPECT_GT(mm(n.x0), 5 + 33);
      EXPECT_LT(mm(n.x1), 5 + 60);
    }
    // The second addressee is on page 2; the search covers the whole document, so finding the name
    // is enough.
    EXPECT_GE(pozycja(pdf, "NOWAK").x0, 0);
    EXPECT_TRUE(test::qpdf_check(pdf));
  }
}

TEST(Adresowanie, EnvelopeVariables) {
  lista l;
  l.dodaj({{"id", int64_t{1}}, {"nazwa", std::string("Jan Kos")}, {"ulica", std::string("Polna")},
           {"nra", std::string("5")}, {"nrl", std::string("3")}, {"kod", std::string("26-600")},
           {"miasto", std::string(" Radom ")}, {"rez1", std::string("Z/7")}, {"lp", int64_t{12}}});
  // Adding rows is not relied on to leave the table on the right one; the variables read the
  // current row.
  l.t.first();
  ustawienia_adresowania u;
  u.nad1 = "Geo-Biuro";
  u.nad3 = "ul. Lipowa 1";
  u.kod = "12-345";
  u.nad4 = "Kielce";
  u.syg_akt = "GK.6640.1.2026";
  u.znaczek[0] = "OPŁATA POBRANA";
  ustawienia_adresowania bez = u;
  // With these switches off, the sender block, the postcode digits and the registered mail mark
  // come out empty although their settings are filled in.
  bez.nad = bez.data = bez.sygn = bez.pol = bez.pol2 = false;
  // No sender lines, only a signature: the block has to begin with the date, without blank lines
  // before it.
  ustawienia_adresowania sama_data{};
  sama_data.syg_akt = "X1";
  ustawienia_adresowania ze_znaczkiem = u;
  // The stamp's first line is set in u as well, but its variable stays empty there; only this
  // switch lets it print.
  ze_znaczkiem.zna = true;
  // Names are matched by exact case: "zpo" gives "Z/7", "ZPO" an empty text, as does any name not
  // known. kod_N is the Nth character of the sender's postcode counted from 1: in "12-345" the
  // third is "-", the sixth "5", and the seventh, past the end, is empty. "miasto" keeps the
  // blanks around the town, hence two spaces after the postcode, while "miejscowosc" trims them.
  const struct {
    const char* nazwa;
    const ustawienia_adresowania* u;
    std::string wartosc;
  } przypadki[] = {
      {"nad1", &u, "Geo-Biuro\r\nul. Lipowa 1\r\n12-345 Kielce\r\nData: 2026-12-19\r\nSygn. akt: GK.6640.1.2026"},
      {"nad1", &sama_data, "Data: 2026-12-19\r\nSygn. akt: X1"},
      {"nad1", &bez, ""},
      {"kod_1", &u, "1"},
      {"kod_3", &u, "-"},
      {"kod_6", &u, "5"},
      {"kod_7", &u, ""},
      {"kod_1", &bez, ""},
      {"nad_miasto", &u, "Kielce"},
      {"nad_nazwa2", &u, ""},
      {"sygnatura_akt", &u, "Sygn. akt: GK.6640.1.2026"},
      {"polecony", &u, "POLECONY"},
      {"polecony", &bez, ""},
      {"potw", &u, "ZA ZWROTNYM\r\nPOTWIERDZENIEM ODBIORU"},
      {"znaczek", &u, ""},
      {"znaczek", &ze_znaczkiem, "OPŁATA POBRANA\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
      {"zpo", &u, "Z/7"},
      {"ZPO", &u, ""},
      {"ulica", &u, "Polna 5 m.3"},
      {"miasto", &u, "26-600  Radom"},
      {"miejscowosc", &u, "Radom"},
      {"lp", &u, "12"},
      {"id_pracy", &u, "P.1"},
      {"NAZWA", &u, ""},
  };
  for (const auto& c : przypadki)
    EXPECT_EQ(zmienna_koperty(c.nazwa, *c.u, l.t, "P.1", dzis), c.wartosc) << c.nazwa;
}

TEST(Adresowanie, ReportVariables) {
  lista l;
  const std::string glowna = "146501_1.0001.12'3";
  // The street is a single blank and has to count as missing: "adres" then starts with the house
  // number, and "uli_nr" puts the town in the street's place, "Radom 5/3".
  l.dodaj({{"id", int64_t{1}}, {"nazwa", std::string("Kos Jan")}, {"ulica", std::string(" ")},
           {"nra", std::string("5")}, {"nrl", std::string("3")}, {"kod", std::string("26-600")},
           {"miasto", std::string("Radom")}, {"rez1", std::string("Z/7")}, {"lp", int64_t{12}},
           {"iddg", glowna}, {"typ_adr", int64_t{1}}, {"id_dz", glowna}, {"nr_dz", std::string("12, 14/2")},
           {"status", std::string("2026-01-02 [P_NDZ] Nieudane doręczenie")},
           {"data_odbioru", kit::date_time{46000}}});
  // Rows 2 and 3 are of type 0 and bring parcels 14 and 13 to dz_sas. Row 4, of type 1, repeats
  // parcel 14 and must add nothing. Row 5 has a main parcel that is only the beginning of the
  // first one's identifier, so matching by prefix would mix the two.
  for (int i = 2; i <= 5; ++i)
    l.dodaj({{"id", int64_t{i}}, {"iddg", i == 5 ? std::string("146501_1.0001.12") : glowna},
             {"typ_adr", int64_t{i >= 4 ? 1 : 0}}, {"id_dz", std::string(i == 3 ? "146501_1.0001.13" : "146501_1.0001.14")}});
  l.t.locate("id", {int64_t{1}});
  const kontekst k;
  // Unlike on envelopes, "zpo" answers in any letter case, and a name not known gives no value
  // rather than an empty text. "lp" is the running number passed by the caller (3), "osoba_lp" the
  // number kept in the row (12). The date is a day count: 46000 is 9 December 2025. The district
  // and precinct numbers are the first two parts of the parcel identifier, cut at the dots.
  const struct {
    const char* nazwa;
    std::optional<std::string> wartosc;
  } przypadki[] = {
      {"zpo", "Z/7"},
      {"ZPO", "Z/7"},
      {"Zpo", "Z/7"},
      {"adres", "5 m.3\r\n26-600 Radom"},
      {"uli_nr", "Radom 5/3"},
      {"nrdz2", "12\r\n14/2"},
      {"data_odbioru", "09.12.2025\r\nNieudane doręczenie - decyzja o zwrocie."},
      // The rows of neighbours of the same main parcel, each parcel once; a quote in the
      // identifier is a character like any other.
      {"dz_sas", "146501_1.0001.14, 146501_1.0001.13"},
      {"nr_jed_ew", "146501_1"},
      {"nr_obr", "0001"},
      {"lp", "3"},
      {"osoba_lp", "12"},
      {"nadawca", "Geo-Biuro"},
      {"nr_nad", ""},
      {"lista_lp", ""},
      {"nazwa_imiona_r", "Kos Jan"},
      {"NAZWA", std::nullopt},
  };
  for (const auto& c : przypadki)
    EXPECT_EQ(zmienna_raportu_adr(k, l.t, c.nazwa, {.nadawca = "Geo-Biuro", .lp = 3}), c.wartosc) << c.nazwa;
  // dz_sas leaves the list on its row.
  EXPECT_EQ(l.t.as_int("id"), 1);
  // A main parcel without neighbours' rows has none.
  l.t.locate("id", {int64_t{5}});
  EXPECT_EQ(zmienna_raportu_adr(k, l.t, "dz_sas", {}), "");
}

// For reports the "tylko_glowne" option outweighs the tick: both of its cases give the same range.
// For envelopes the tick changes only the first member of the range.
TEST(Adresowanie, WhichPartiesARunPrints) {
  const struct {
    const char* ui;
    bool zaznaczone;
    zakres_adresatow z;
  } raporty[] = {
      {"", false, {0, true}},
      {"", true, {1, false}},
      {"tylko_glowne", false, {2, false}},
      {"tylko_glowne", true, {2, false}},
  };
  for (const auto& c : raporty) EXPECT_EQ(zakres_raportu(c.ui, c.zaznaczone), c.z) << c.ui << c.zaznaczone;
  EXPECT_EQ(zakres_kopert(false), (zakres_adresatow{0, true}));
  EXPECT_EQ(zakres_kopert(true), (zakres_adresatow{1, true}));
  // The last "ui" line wins, blanks around its value are dropped, and the key has to match whole:
  // "uix=3" does not count.
  EXPECT_EQ(opcja_ui_raportu("oso=1\r\nui=2\r\nui= tylko_glowne \r\nuix=3"), "tylko_glowne");
  EXPECT_EQ(opcja_ui_raportu("opis"), "");
}

TEST(Adresowanie, RunsWalkThePartiesAndNumberEachPass) {
  lista l;
  // Names follow the ids: 1 is "A", 2 is "B", 3 is "C".
  for (int i = 1; i <= 3; ++i) l.dodaj({{"id", int64_t{i}}, {"nazwa", std::string(1, char('A' + i - 1))}});
  auto t = kit::report::report_template::parse(R"(<report format="report" version="1" units="mm">
    <page paper="A4"/><dataset name="adr_raport"/>
    <band kind="master-data" name="MasterData1" dataset="adr_raport" height="6">
      <text left="0" width="50" height="6">[lp] [nazwa]</text></band></report>)");
  ASSERT_TRUE(t);
  // Starts on a row that neither run prints, so it differs from the row where a run ends.
  l.t.locate("id", {int64_t{2}});
  // The number comes from the run, not from the table. The optional is dereferenced unchecked, so
  // the template above may use only names that zmienna_raportu_adr() answers.
  auto zmienne = [&](QStringView n, const adresaci_raportu& a) {
    return std::optional<QString>(
        QString::fromStdString(*zmienna_raportu_adr({}, l.t, n.toString().toStdString(), {.lp = a.lp()})));
  };
  for (int bieg = 0; bieg < 2; ++bieg) {
    kit::report::prepared_document doc;
    // The order of the ids decides, not that of the table: 3 then 1 prints "1 C", "2 A". The
    // number starts again from 1 in the second run.
    ASSERT_TRUE(przygotuj_adresatow(*t, dane_raportu_adr, l.t, {3, 1}, zmienne, doc, bieg == 0));
    EXPECT_EQ(doc.texts(), (QStringList{"1 C", "2 A"}));
  }
  // The first run went back to the row it stood on; the second stays where the run ended.
  EXPECT_EQ(l.t.as_int("id"), 1);
  kit::report::prepared_document doc;
  // An empty list of ids is a successful run that prints nothing; it does not mean all rows.
  ASSERT_TRUE(przygotuj_adresatow(*t, dane_raportu_adr, l.t, {}, zmienne, doc, true));
  EXPECT_TRUE(doc.texts().isEmpty());
}

TEST(Adresowanie, TemplatesOfTheUserAndOfTheProgram) {
  test::temp_dir docs;
  using enum rodzaj_szablonu_adr;
  // The user's folder has no "zwrotki" yet, which is no error: the program's own templates are
  // listed alone.
  EXPECT_EQ(szablony_adresowania(docs.path(), dane_programu, zwrotka), std::vector<std::string>{"poczta polska - żółta"});
  test::write_file(docs / "zwrotki/Poczta Polska - żółta.rpt.xml", "<report/>");
  test::write_file(docs / "zwrotki/biała.rpt.xml", "<report/>");
  // Only ".rpt.xml" files count as templates, so this one must not show up in the list.
  test::write_file(docs / "zwrotki/stara.fr3", "");
  // The user's own copy stands for the program's of the same name in any letter case.
  EXPECT_EQ(szablony_adresowania(docs.path(), dane_programu, zwrotka),
            (std::vector<std::string>{"Poczta Polska - żółta", "biała"}));
  // The path leads to the user's folder when the template is there, otherwise to the program's, as
  // for the envelope below.
  EXPECT_EQ(plik_szablonu_adr(docs.path(), dane_programu, zwrotka, "biała"), docs / "zwrotki/biała.rpt.xml");
  EXPECT_EQ(plik_szablonu_adr(docs.path(), dane_programu, koperta, "koperta 162x104"),
            dane_programu / "raporty/koperty/koperta 162x104.rpt.xml");
  // An unknown name and an empty one both give no path, so callers have to check before loading.
  EXPECT_EQ(plik_szablonu_adr(docs.path(), dane_programu, koperta, "brak"), std::nullopt);
  EXPECT_EQ(plik_szablonu_adr(docs.path(), dane_programu, koperta, ""), std::nullopt);
  // A shipped template without the data band is told.
  auto t = kit::report::report_template::parse(R"(<report format="report" version="1" units="mm"><page paper="A4"/>
    <band kind="master-data" name="Dane" height="6"/></report>)");
  ASSERT_TRUE(t);
  // Being a master-data band is not enough: this one names no data set and is refused.
  EXPECT_FALSE(przypisz_pasmo(*t, dane_kopert));
  auto z = kit::report::report_template::load(dane_programu / "raporty/zwrotki/poczta polska - żółta.rpt.xml");
  ASSERT_TRUE(z);
  // Receipts are tied to the same data set as envelopes.
  EXPECT_TRUE(przypisz_pasmo(*z, dane_kopert));
}

}  // namespace
}  // namespace dira
