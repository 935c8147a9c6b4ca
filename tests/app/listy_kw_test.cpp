// What the WWW tab keeps of the land-register viewer: the KW list in the project, the stored
// pages (replacing a section stored before, the running number across program runs), the
// browsing options' one default per section and the favourites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/dzialy_kw.h"
#include "app/listy_kw.h"
#include "app/opcje_wpisy.h"
#include "common/json_attr.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "model/project_model.h"
#include "reports/magazyn_testowy.h"
#include "strony_kw_testowe.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using test::ListyKw;
using test::html_strony;
using test::pdf;
using test::bajty;
using test::strona_z;

TEST_F(ListyKw, TheKwListRoundTripsInTheProjectWithMarksFromItsPages) {
  EXPECT_TRUE(zaladuj_liste_kw(*db).empty()) << "no list stored yet";
  std::vector<wiersz_kw> lista;
  const std::string numery[] = {"PO1L/00012345/6", " PO1L/00000001/1  ", "", "   ", "PO1L/00012345/6",
                                "po1l/00012345/6", "PO1L / 00012345 / 6"};
  // Blanks around go, empty lines and numbers on the list already are passed over (letter
  // case counts).
  EXPECT_EQ(dodaj_numery_kw(lista, numery), 4);
  lista[1].p = true;  // a mark kept by the list counts for nothing
  ASSERT_TRUE(zapisz_liste_kw(*db, lista));
  zapisz("dzial_1o.html", tytul_dzialu_1o, "PO1L/00012345/6", 1);
  ASSERT_TRUE(zapisz_liste_kw(*db, lista)) << "the second store updates the row";
  otworz_ponownie();
  EXPECT_EQ(zaladuj_liste_kw(*db), (std::vector<wiersz_kw>{{"PO1L/00012345/6", true},
                                                             {"PO1L/00000001/1", false},
                                                             {"po1l/00012345/6", false},
                                                             {"PO1L / 00012345 / 6", false}}));
  EXPECT_EQ(db->execute_list("select count(*) from opcje where nazwa='lista_kw'")->rows[0][0], kit::value(int64_t{1}));
}

TEST(ListyKwPliki, TextFilesOfNumbersReadInUtf8AndCp1250) {
  const std::string utf8 = "PO1L/00012345/6\r\n  ŁD1M/00000002/2 \n\n\tWA1M/00000003/3\n";
  const auto cp = kit::io::from_utf8(utf8, kit::io::codepage::cp1250);
  const std::string cp1250(reinterpret_cast<const char*>(cp.data()), cp.size());
  ASSERT_NE(cp1250, utf8);
  for (const std::string& plik : {utf8, "\xEF\xBB\xBF" + utf8, cp1250}) {
    std::vector<wiersz_kw> lista = {{"PO1L/00012345/6", false}};
    const auto linie = linie_pliku_kw(plik);
    // A tab is no blank the import trims.
    EXPECT_EQ(dodaj_numery_kw(lista, linie), 2);
    EXPECT_EQ(lista, (std::vector<wiersz_kw>{
                         {"PO1L/00012345/6", false}, {"ŁD1M/00000002/2", false}, {"\tWA1M/00000003/3", false}}));
  }
}

TEST_F(ListyKw, NumbersOfChosenObjectsAreReadWithoutMarkingAnyObject) {
  auto dodaj = [this](const std::string& attr) {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = attr;
    r["Tag"] = std::string("0");
    return db->add("Obj", r);
  };
  const int64_t a = dodaj(R"({"numerKW":"PO1L/00012345/6"})");
  const int64_t b = dodaj(R"({})");
  const int64_t c = dodaj(R"({"numerKW":"PO1L/00000001/1"})");
  dodaj(R"({"numerKW":"PO1L/00000009/9"})");
  const int64_t ids[] = {c, b, a, 999};
  EXPECT_EQ(numery_kw_obiektow(*db, ids), (std::vector<std::string>{"PO1L/00000001/1", "PO1L/00012345/6"}));
  EXPECT_EQ(db->execute_list("select count(*) from obj where tag<>'0' or tag is null")->rows[0][0],
            kit::value(int64_t{0}));
}

TEST_F(ListyKw, AStoredPageKeepsItsPrintHtmlAndDataAndReplacesTheSameSection) {
  const auto z = zapisz_strone_kw(*db, strona_z("dzial_2.html", tytul_dzialu_2, "PO1L/00012345/6"),
                                  bajty(pdf(2, "x")), kit::date_time{});
  ASSERT_TRUE(z);
  EXPECT_EQ(z->nazwa, "PO1L/00012345/6");
  EXPECT_EQ(z->tytul, tytul_dzialu_2);
  EXPECT_FALSE(z->zastapiona);
  const auto r = db->retrieve("Dok", z->id, "*");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["Typ"], kit::value(int64_t{3}));
  EXPECT_EQ((*r)["Rozmiar"], kit::value(static_cast<int64_t>(pdf(2, "x").size())));
  EXPECT_EQ(std::get<std::string>((*r)["Tag"]), html_strony("dzial_2.html")) << "the escaped tags turned back";
  EXPECT_EQ(std::get<std::string>((*r)["Dane"]), dane_dzialu(html_strony("dzial_2.html"), tytul_dzialu_2));
  const auto blob = db->retrieve_blob("Dok", z->id, "Dok");
  ASSERT_TRUE(blob);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->data()), blob->size()), pdf(2, "x"));

  // The same number and section again: the earlier row goes, another section stays.
  const int64_t inny = zapisz("dzial_3.html", tytul_dzialu_3, "PO1L/00012345/6", 1);
  const auto z2 = zapisz_strone_kw(*db, strona_z("dzial_2.html", tytul_dzialu_2, "PO1L/00012345/6"),
                                   bajty(pdf(1, "y")), kit::date_time{});
  ASSERT_TRUE(z2);
  EXPECT_TRUE(z2->zastapiona);
  EXPECT_FALSE(db->retrieve("Dok", z->id, "id"));
  EXPECT_TRUE(db->retrieve("Dok", inny, "id"));
  EXPECT_EQ(strony_kw(*db).size(), 2u);
}

TEST(ListyKwStrony, ScriptAnswersAndTheNameOfThePage) {
  const std::pair<const char*, const char*> odpowiedzi[] = {
      {"null", ""}, {"\"\"", ""}, {"\"a\"", "a"}, {"\"\"a\"\"", "\"a\""},
      {"\\u003Cb\\u003ex\\u003c/B\\u003E", "<b>x</B>"}, {"abc", "abc"},
      // The browser's JSON answer: every escape turned back.
      {R"("a\"b\nc\u003Cd\u003e")", "a\"b\nc<d>"}};
  for (const auto& [o, t] : odpowiedzi) EXPECT_EQ(odpowiedz_strony(o), t) << o;
  const std::tuple<const char*, const char*, const char*> nazwy[] = {
      {"Księga wieczysta nr <b>PO1L/00012345/6</b>", "[x]", "PO1L/00012345/6"},
      {"<b>  PO1L/1/2</b>", "[x]", "PO1L/1/2"},
      // No heading, or one that holds no tag: the caption names the page.
      {"", "[PO1L/00012345/6]", "[PO1L/00012345/6]"},
      {"Wyniki wyszukiwania", "[PO1L/00012345/6]", "[PO1L/00012345/6]"}};
  for (const auto& [h2, podpis, n] : nazwy) EXPECT_EQ(nazwa_strony(h2, podpis), n) << h2;
}

// Pages stored in two runs of the program: the running number goes on from the project's
// largest, so the list by number and running number keeps each number's pages in the order
// they were stored (a number restarting at 1 interleaved them).
TEST_F(ListyKw, TheRunningNumberGoesOnAcrossRunsOfTheProgram) {
  zapisz("dzial_1o.html", tytul_dzialu_1o, "PO1L/00000002/2", 1);
  zapisz("dzial_1o.html", tytul_dzialu_1o, "PO1L/00000001/1", 1);
  zapisz("dzial_2.html", tytul_dzialu_2, "PO1L/00000001/1", 1);
  otworz_ponownie();
  zapisz("dzial_3.html", tytul_dzialu_3, "PO1L/00000001/1", 1);
  zapisz("dzial_2.html", tytul_dzialu_2, "PO1L/00000002/2", 1);
  std::vector<std::pair<std::string, std::string>> lista;
  for (const auto& s : strony_kw(*db)) lista.emplace_back(s.nazwa, s.opis);
  EXPECT_EQ(lista, (std::vector<std::pair<std::string, std::string>>{
                       {"PO1L/00000001/1", std::string(tytul_dzialu_1o)},
                       {"PO1L/00000001/1", std::string(tytul_dzialu_2)},
                       {"PO1L/00000001/1", std::string(tytul_dzialu_3)},
                       {"PO1L/00000002/2", std::string(tytul_dzialu_1o)},
                       {"PO1L/00000002/2", std::string(tytul_dzialu_2)}}));
}

TEST(ListyKwStrony, PremisesNumbersOfTheOwnersTableEachOnce) {
  const std::string lokal = "<tr><td>1.</td><td>Numer udziału w prawie</td><td>1</td><td>1/10</td><td>LOKAL</td></tr>"
                            "<tr><td>Numer księgi</td><td>PO1L/0009 9001/1</td></tr>";
  std::string html = "<p>x</p><table><tr><td>Właściciele wyodrębnionych lokali</td></tr>";
  // The second share names no register: it takes none of the next share's.
  for (const char* kw : {"PO1L/0009 9001/1", "", "PO1L/00099002/2", "PO1L/00099001/1"}) {
    std::string w = lokal;
    if (*kw)
      w.replace(w.find("PO1L/0009 9001/1"), 16, kw);
    else
      w.erase(w.find("<tr><td>Numer księgi"));
    html += w;
  }
  html += "</table><table><tr><td>Numer udziału w prawie</td><td>a</td><td>b</td><td>c</td><td>Numer księgi</td>"
          "<td>PO1L/00000000/0</td></tr></table>";
  EXPECT_EQ(numery_kw_lokali(html), (std::vector<std::string>{"PO1L/00099001/1", "PO1L/00099002/2"}));
  EXPECT_TRUE(numery_kw_lokali(html_strony("dzial_2.html")).empty());
}

// Section IV has one default: the dialog shows it off and "Pobierz PDF" leaves it out until the
// surveyor ticks it.
TEST(ListyKwOpcje, OneDefaultPerSectionForTheDialogAndTheDownload) {
  test::magazyn_testowy m;
  const opcje_www o = czytaj_opcje_www(m, 7);
  EXPECT_EQ(o, opcje_www{});
  EXPECT_FALSE(o.dzial[4]);
  std::vector<std::string_view> kody;
  for (const auto& d : wybrane_dzialy(o)) kody.push_back(d.kod);
  EXPECT_EQ(kody, (std::vector<std::string_view>{"1o", "1sp", "2", "3"}));

  opcje_www z;
  z.klik1 = z.auto_get = true;
  z.dzial[0] = false;
  z.dzial[4] = true;
  ASSERT_TRUE(zapisz_opcje_www(m, 7, z));
  EXPECT_EQ(m.zapisy, 1) << "one save for all nine";
  EXPECT_EQ(m.v.size(), 9u);
  EXPECT_EQ(m.czytaj(opc::www_auto_4, "7"), true);
  EXPECT_EQ(czytaj_opcje_www(m, 7), z);
  EXPECT_EQ(czytaj_opcje_www(m, 8), opcje_www{}) << "another user's options";
  kody.clear();
  for (const auto& d : wybrane_dzialy(z)) kody.push_back(d.kod);
  EXPECT_EQ(kody, (std::vector<std::string_view>{"1sp", "2", "3", "4"}));
}

TEST(ListyKwUlubione, WithoutARecordTheGeoportalAloneAndTheListRoundTrips) {
  EXPECT_EQ(ulubione_z_opc(std::nullopt, "https://mapy.example.invalid/"),
            (std::vector<ulubiona>{{"Geoportal", "https://mapy.example.invalid/imap/Imgp_2.html?gpmap=gp0"}}));
  const std::vector<ulubiona> lista = {{"Geoportal", "https://g.invalid/"}, {"Pusty", ""}, {"Sąd", "https://s.invalid/?a=1&b=\"2\""}};
  auto d = opc_ulubionych(lista);
  auto d2 = kit::json::doc::parse(d.write());
  ASSERT_TRUE(d2);
  EXPECT_EQ(ulubione_z_opc(d2->root(), "x"), lista);
  auto pusty = kit::json::doc::object();
  EXPECT_TRUE(ulubione_z_opc(pusty.root(), "x").empty()) << "a stored empty list stays empty";
}

}  // namespace
}  // namespace dira
