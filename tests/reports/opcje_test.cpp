// Template options and the report kind they name, the report's file name, and the helpers of
// the report previews' saving.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/report/template.h"
#include "reports/eksport_raportu.h"
#include "reports/opcje_raportu.h"

namespace {

using namespace dira;

// Takes raw lines through the same two steps as a template's options, splitting and then reading.
// The order of the lines is kept, because for a text option such as ui the last line decides.
opcje_raportu z_linii(std::initializer_list<const char*> linie) {
  std::vector<linia_opcji> l;
  for (const char* s : linie) l.push_back(podziel_linie_opcji(s));
  return czytaj_opcje_raportu(l);
}

// Fields left out of a row expect the defaults: prot_ust 0, zest false and wersja 0. So {"ui=18"}
// also checks that no variant is set for that kind.
TEST(opcje_raportu, the_options_name_the_report_kind) {
  struct przypadek {
    std::initializer_list<const char*> linie;
    std::optional<rodzaj_raportu> rodzaj;
    int prot_ust = 0;
    bool zest = false;
    int wersja = 0;
  } przypadki[] = {
      {{}, rodzaj_raportu::skorowidz_dz},
      {{"ui =3"}, rodzaj_raportu::skorowidz_dz},  // "ui " is no key
      {{"ui=3", "ui=10"}, rodzaj_raportu::zest_klasouzytkow},
      {{"ui= 6 "}, rodzaj_raportu::protokol_ust_granic, 1, true},
      {{"ui=7"}, rodzaj_raportu::protokol_ust_granic, 3, false},
      {{"ui=9", "arch=1"}, rodzaj_raportu::wzde_archiwum},
      {{"ui=16", "arch=1"}, rodzaj_raportu::wzde_archiwum, 0, false, 1},
      {{"arch=1", "ui=20"}, rodzaj_raportu::wzde_archiwum, 0, false, 2},
      {{"ui=9", "arch=0"}, rodzaj_raportu::wzde},
      {{"ui=16", "arch=1 "}, rodzaj_raportu::wzde_archiwum, 0, false, 1},  // the value's blanks go
      {{"ui=20"}, rodzaj_raportu::wzde, 0, false, 2},
      {{"ui=15", "arch=1"}, rodzaj_raportu::wzde_laczenie},
      {{"ui=21"}, rodzaj_raportu::wzde_laczenie, 0, false, 1},
      {{"ui=18"}, rodzaj_raportu::kw},
      {{"ui=25"}, rodzaj_raportu::zmiany2},
      {{"ui=23"}, std::nullopt},
      {{"ui=0"}, std::nullopt},
      {{"ui"}, std::nullopt},
  };
  for (const auto& p : przypadki) {
    const auto w = rozdziel_raport(z_linii(p.linie));
    // The row's lines joined, such as "ui=9|arch=1|", name the failing case in the messages.
    std::string opis;
    for (const char* s : p.linie) opis += std::string(s) + "|";
    // Rows expecting nullopt end with this check. Past it both optionals hold a value, so
    // dereferencing p.rodzaj below is valid.
    ASSERT_EQ(w.has_value(), p.rodzaj.has_value()) << opis;
    if (!w) continue;
    EXPECT_EQ(w->rodzaj, *p.rodzaj) << opis;
    EXPECT_EQ(w->prot_ust, p.prot_ust) << opis;
    EXPECT_EQ(w->zest, p.zest) << opis;
    EXPECT_EQ(w->wersja, p.wersja) << opis;
  }
}

TEST(opcje_raportu, a_boolean_is_on_when_any_line_says_one) {
  // Booleans and texts treat repeated keys differently: "oso=0" does not undo the earlier "oso=1",
  // but for ana the second line replaces the first, giving "3".
  const auto o = z_linii({"oso=1", "oso=0", "klu=0", "klu = 1", "oso_imiona_r=1", "ana=2", "ana=3"});
  EXPECT_TRUE(o.oso);
  EXPECT_FALSE(o.klu);  // the key "klu " has a blank
  EXPECT_TRUE(o.oso_imiona_r);
  EXPECT_EQ(o.ana, "3");
  // The value must be exactly "1"; one that merely starts with it, or a word, leaves the option
  // off.
  EXPECT_FALSE(z_linii({"oso=11", "oso=yes"}).oso);
}

TEST(opcje_raportu, lines_come_from_the_description_and_the_options) {
  // The character reference &#10; puts a real line break into the attribute, so the description
  // yields three lines. The key gruparej stands in both places with different values, to show that
  // the option element wins over the description.
  auto t = kit::report::report_template::parse(R"(<report format="report" description="ui=10&#10;gruparej=0&#10;dokdz = 1 ">
    <option key="gruparej">1</option><page/></report>)");
  ASSERT_TRUE(t) << t.error().text;
  const auto l = linie_opcji(*t);
  EXPECT_EQ(rap_opcja(l, "gruparej"), "1");
  EXPECT_EQ(rap_opcja(l, "dokdz"), "");  // "dokdz " is another key
  EXPECT_EQ(rap_opcja(l, "dokdz "), "1");
  // A key that no line has gives an empty text, the same result as an option with an empty value.
  EXPECT_EQ(rap_opcja(l, "egib"), "");
  EXPECT_EQ(czytaj_opcje_raportu(l).ui, "10");
}

// The match is case-sensitive, and the blank before the word stays in the name.
TEST(opcje_raportu, the_report_name_ends_before_wersja) {
  EXPECT_EQ(nazwa_z_podpisu("Skorowidz wersja 2"), "Skorowidz ");
  EXPECT_EQ(nazwa_z_podpisu("Skorowidz Wersja 2"), "Skorowidz Wersja 2");
  EXPECT_EQ(nazwa_z_podpisu("Skorowidz"), "Skorowidz");
  EXPECT_EQ(nazwa_z_podpisu("wersja"), "");
}

TEST(eksport_raportu, the_proposed_name_is_safe_and_used_once_by_pdf_docx_and_rtf) {
  std::string n = "Wypis: 12/3";
  // The colon and the slash each become an underscore, while the blank is kept.
  EXPECT_EQ(nazwa_do_zapisu(n, format_zapisu::xls), "Wypis_ 12_3");
  EXPECT_EQ(n, "Wypis: 12/3");  // kept for the next export
  // The name is passed by reference and this call empties it, so the order matters: the docx call
  // after it has nothing left to propose.
  EXPECT_EQ(nazwa_do_zapisu(n, format_zapisu::pdf), "Wypis_ 12_3");
  EXPECT_EQ(nazwa_do_zapisu(n, format_zapisu::docx), "");
  EXPECT_EQ(opis(format_zapisu::tif).rozszerzenie, std::string("tif"));
}

// The argument is the number of decimals in the format; in both cases miejsca is two more, 4 for 2
// and 2 for 0.
TEST(eksport_raportu, number_formats_of_editors) {
  EXPECT_EQ(format_edycji(2).format, ",0.00;,-,0.00");
  EXPECT_EQ(format_edycji(2).miejsca, 4);
  EXPECT_EQ(format_edycji(0).format, " 0;,- 0");
  EXPECT_EQ(format_edycji(0).miejsca, 2);
}

// Success means that the program started, ended in time and returned exit code 0; the cases below
// break these one by one.
TEST(eksport_raportu, a_program_runs_with_its_arguments_and_a_time_limit) {
  EXPECT_TRUE(uruchom_czekaj("sh", {"-c", "exit 0"}));
  EXPECT_FALSE(uruchom_czekaj("sh", {"-c", "exit 3"}));
  // An argument is never read by a shell: the quote and semicolon reach the program as they are.
  EXPECT_TRUE(uruchom_czekaj("test", {"a'; rm -rf x", "=", "a'; rm -rf x"}));
  EXPECT_FALSE(uruchom_czekaj("/nonexistent/program", {}));
  // A program that would not end for a day: only the time limit can end the call.
  EXPECT_FALSE(uruchom_czekaj("sleep", {"100000"}, std::chrono::seconds(1)));
}

// The first row is the one accepted: a zero after the leading 1e20, one further number, a label
// and a type the predicate takes. The others depart from it by an empty label, different numbers,
// a refused type or a missing last number.
TEST(eksport_raportu, labelled_markers) {
  auto krzyzyki = [](std::string_view typ) { return typ == "PKT"; };
  struct przypadek {
    std::vector<double> x;
    const char* etykieta;
    const char* typ;
    bool wynik;
  } przypadki[] = {
      {{1e20, 0, 5}, "12", "PKT", true},  {{1e20, 0, 5}, "", "PKT", false},  {{1e20, 2, 5, 6}, "12", "PKT", false},
      {{1e20, 0, 5}, "12", "INNY", false}, {{1e20, 0}, "12", "PKT", false},
  };
  for (const auto& p : przypadki) EXPECT_EQ(obj_marker_etyk(p.x, p.etykieta, p.typ, krzyzyki), p.wynik) << p.typ;
}

}  // namespace
