// The operat assembled into one PDF, read back page by page (pdftotext), by its bookmarks
// (qpdf --json) and its information (pdfinfo), over documents of 2, 1 and 3 pages.
#include "correspondence/operat_pdf.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sys/stat.h>

#include "correspondence/operat.h"
#include "correspondence/pisma.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "kit/report/template.h"
#include "kit/text/rich_document.h"
#include "model/project_model.h"
#include "reports/magazyn_testowy.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using test::page_text;

// Gives each test its own project database, option store and contents template. dir stands before
// db because db is opened inside it: members are built in the order declared and destroyed in
// reverse, so the directory outlives the open database.
struct operat {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  test::magazyn_testowy m;
  std::optional<kit::report::report_template> spis = *kit::report::report_template::load(
      szablon_spisu_tresci(fs::path(DIRA_SOURCE_DIR) / "data"));

  // The first letter of nazwa does double duty: it is handed to make_pdf as the text for the pages
  // and it ends the description. So "a.pdf" gives "Dokument a", and a page found in the result can
  // be traced to its source. The sort value is asked for anew at each call, so documents follow
  // the order of the calls.
  int64_t dodaj(const std::string& nazwa, int stron) {
    const auto f = test::make_pdf(dir / nazwa, stron, QString::fromStdString(nazwa.substr(0, 1)));
    return *zapisz_plik_operatu(*db, f, nazwa, "Dokument " + nazwa.substr(0, 1), nastepny_sort_operatu(*db));
  }
  // Stores bytes as they are, with no PDF made from them, for a document the assembly must refuse.
  // Name and description are the same here.
  int64_t dodaj_bajty(const std::string& nazwa, const std::string& bajty) {
    test::write_file(dir / nazwa, bajty);
    return *zapisz_plik_operatu(*db, dir / nazwa, nazwa, nazwa, nastepny_sort_operatu(*db));
  }
  // The page counts differ so that an offset error shows. After a contents of one page, a starts
  // on page 2, b on 2+2=4 and c on 4+1=5, and the file has 1+6=7 pages. Many expected numbers
  // below rest on these counts.
  operat() {
    dodaj("a.pdf", 2);
    dodaj("b.pdf", 1);
    dodaj("c.pdf", 3);
    m.v[{miejsce_opcji::projekt, "id_pracy"}] = std::string("P.1465.2026.17");
  }
  fs::path wynik() const { return dir / "P.1465.2026.17_operat.pdf"; }
  // z is taken by value so that the default template can be filled in without touching the
  // caller's copy; a template the caller has set is kept. It is a raw pointer, so what it points
  // to must live until the assembly returns. A second call on the same fixture writes to the same
  // wynik() path.
  wynik_operatu zloz(const opcje_operatu_pdf& o, zrodla_operatu z = {}) {
    if (!z.szablon_spisu) z.szablon_spisu = &*spis;
    return zloz_operat(*db, m, o, z, dir / "tmp", wynik());
  }
};

// The page numbers -N- a page shows.
std::vector<int> numery(const fs::path& f, int strona) {
  const std::string t = page_text(f, strona);
  std::vector<int> n;
  // The number must stand between white space or the ends of the text. "-8-" on its own matches,
  // while a page's own text such as "d-1" does not: its dash follows a letter and no dash closes
  // it.
  static const std::regex nr(R"((?:^|\s)-(\d+)-(?:\s|$))");
  for (auto i = std::sregex_iterator(t.begin(), t.end(), nr); i != std::sregex_iterator(); ++i)
    n.push_back(std::stoi((*i)[1]));
  return n;
}

// The bookmarks as qpdf reads them: title and 1-based target page.
std::vector<std::pair<std::string, int>> zakladki(const fs::path& f) {
  // Reads the top level of the outline alone; nested bookmarks would not appear. Output that does
  // not parse as JSON ends as an empty list, because Qt returns empty objects and arrays there,
  // and the comparison with the expected bookmarks then fails.
  const auto j = QJsonDocument::fromJson(QByteArray::fromStdString(test::command_output("qpdf --json " + test::quoted(f))));
  std::vector<std::pair<std::string, int>> z;
  for (const auto& o : j.object()["outlines"].toArray())
    z.emplace_back(o.toObject()["title"].toString().toStdString(), o.toObject()["destpageposfrom1"].toInt());
  return z;
}

// A contents template whose rows are so tall that three of them take two A5 pages.
kit::report::report_template dlugi_spis() {
  // A5 upright is 210 mm high and each row takes 80 mm: two rows need 160 mm and fit, a third
  // would need 240 mm and moves to the next page.
  return *kit::report::report_template::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="report" version="1" name="Spis" units="mm">
  <page paper="A5" orientation="portrait"/>
  <dataset name="operat"/>
  <band kind="master-data" name="Wiersze" height="80" dataset="operat">
    <text left="0" top="0" width="100" height="6" size="9">[lp]. [opis] [nr]</text>
  </band>
</report>)");
}

using P = std::vector<std::pair<int, int>>;
using Z = std::vector<std::pair<std::string, int>>;

// Each case changes some options and then compares three results that must agree: the numbers
// returned for the documents, the numbers printed on the pages, and the bookmarks. Bookmarks point
// at real pages of the file, so they stay put when only the numbering changes.
TEST(OperatPdf, NumbersAndBookmarksFollowTheRealPages) {
  const auto dlugi = dlugi_spis();
  struct przypadek {
    const char* nazwa;
    std::function<void(opcje_operatu_pdf&)> zmien;
    bool dlugi_spis = false;
    P numery;                   // nr-nr_do of a, b, c
    std::vector<int> na_stronach;  // the number each page shows (0: none), contents first
    Z zakladki;
  };
  // By default the contents counts as 1 but prints no number, so a has 2-3. Uncounted, it leaves a
  // at 1-2 while the bookmark stays on page 2. Starting from 5, the contents is 5 and a is 6-7.
  // With nr_drugi, a gets 0-0 and b begins at 2, so the two pages of a do not move the count. A
  // contents of two pages moves both numbers and bookmarks by one. Printing can be off while the
  // returned numbers remain, as the last case shows.
  const przypadek przypadki[] = {
      {"defaults", [](auto&) {}, false, {{2, 3}, {4, 4}, {5, 7}}, {0, 2, 3, 4, 5, 6, 7},
       {{"Spis treści", 1}, {"Dokument a", 2}, {"Dokument b", 4}, {"Dokument c", 5}}},
      {"front pages not counted", [](auto& o) { o.nr_zliczaj = false; }, false, {{1, 2}, {3, 3}, {4, 6}},
       {0, 1, 2, 3, 4, 5, 6}, {{"Spis treści", 1}, {"Dokument a", 2}, {"Dokument b", 4}, {"Dokument c", 5}}},
      {"from the second document", [](auto& o) { o.nr_drugi = true; }, false, {{0, 0}, {2, 2}, {3, 5}},
       {0, 0, 0, 2, 3, 4, 5}, {{"Spis treści", 1}, {"Dokument a", 2}, {"Dokument b", 4}, {"Dokument c", 5}}},
      {"from 5", [](auto& o) { o.nr_pocz = 5; }, false, {{6, 7}, {8, 8}, {9, 11}}, {0, 6, 7, 8, 9, 10, 11},
       {{"Spis treści", 1}, {"Dokument a", 2}, {"Dokument b", 4}, {"Dokument c", 5}}},
      {"a contents of two pages", [](auto&) {}, true, {{3, 4}, {5, 5}, {6, 8}}, {0, 0, 3, 4, 5, 6, 7, 8},
       {{"Spis treści", 1}, {"Dokument a", 3}, {"Dokument b", 5}, {"Dokument c", 6}}},
      {"numbers on the contents, off on the documents",
       [](auto& o) {
         o.nr_spis = true;
         o.nr = false;
       },
       false, {{2, 3}, {4, 4}, {5, 7}}, {1, 0, 0, 0, 0, 0, 0},
       {{"Spis treści", 1}, {"Dokument a", 2}, {"Dokument b", 4}, {"Dokument c", 5}}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // A new fixture for each case, so neither the database nor an output file is carried over from
    // the case before.
    operat op;
    opcje_operatu_pdf o;
    c.zmien(o);
    zrodla_operatu z;
    // Left null otherwise, which makes zloz use the fixture's template.
    if (c.dlugi_spis) z.szablon_spisu = &dlugi;
    const auto w = op.zloz(o, z);
    // An ASSERT returns from the whole test, so a failed assembly also ends the cases after it;
    // the EXPECTs let them go on.
    ASSERT_TRUE(w.zapisany) << w.blad;
    EXPECT_TRUE(w.pominiete.empty());
    ASSERT_EQ(w.pozycje.size(), 3u);
    P nr;
    for (const auto& p : w.pozycje) nr.emplace_back(p.nr, p.nr_do);
    EXPECT_EQ(nr, c.numery);
    // The length of na_stronach is also the expected page count. It is asserted first because the
    // loop below asks for each of those pages by number.
    ASSERT_EQ(kit::pdf::page_count(op.wynik()), static_cast<int>(c.na_stronach.size()));
    // The whole list is compared, so a page with two numbers fails as well as one with a wrong
    // number. An expected 0 becomes an empty list.
    for (size_t s = 0; s < c.na_stronach.size(); ++s)
      EXPECT_EQ(numery(op.wynik(), static_cast<int>(s + 1)),
                c.na_stronach[s] ? std::vector<int>{c.na_stronach[s]} : std::vector<int>{})
          << "page " << s + 1;
    EXPECT_EQ(zakladki(op.wynik()), c.zakladki);
    EXPECT_TRUE(test::qpdf_check(op.wynik()));
  }
}

TEST(OperatPdf, TheContentsListsEveryDocumentWithItsPagesAndItself) {
  operat op;
  opcje_operatu_pdf o;
  // The contents becomes a row of its own at index 0, hence four positions for three documents.
  o.wstaw_spis = true;
  // With this setting b must read "4" and not "4-4": the pattern below wants white space straight
  // after the 4, which a range would break.
  o.spis_nr = 2;
  const auto w = op.zloz(o);
  ASSERT_TRUE(w.zapisany) << w.blad;
  ASSERT_EQ(w.pozycje.size(), 4u);
  EXPECT_EQ(w.pozycje[0].opis, "Spis treści");
  EXPECT_EQ(w.pozycje[0].nr, 1);  // the last counted front page
  const std::string spis = page_text(op.wynik(), 1);
  EXPECT_NE(spis.find("SPIS TREŚCI"), std::string::npos) << spis;
  EXPECT_NE(spis.find("IZPG:"), std::string::npos);
  EXPECT_NE(spis.find("P.1465.2026.17"), std::string::npos);
  // "Lp.", the description and the pages: a range only for more than one page.
  for (const char* wiersz : {"Dokument a\\s+2-3", "Dokument b\\s+4\\s", "Dokument c\\s+5-7"})
    EXPECT_TRUE(std::regex_search(spis, std::regex(wiersz))) << wiersz << "\n" << spis;
  EXPECT_EQ(w.zakladki.front().title, "Spis treści");
}

// Runs the assembly twice on one fixture, with and without a title page template. The first run
// has 1+1+6=8 pages, so the documents start one page later than by default.
TEST(OperatPdf, TitlePageAndHeadersCarryTheProjectsInformation) {
  operat op;
  op.m.v[{miejsce_opcji::projekt, "kierownik"}] = std::string("Jan Żółtowski");
  kit::text::rich_document d;
  QTextCursor kursor(&d.body());
  kursor.insertText("Kierownik prac: ");
  // The second argument is the field's name, the third the text shown in the template. Here both
  // are the same word, so the value read back can only come from the option store.
  kit::text::rich_document::insert_field(kursor, "kierownik", "kierownik");
  // A field the run does not know stays as the template has it.
  kursor.insertText(", zlecenie ");
  kit::text::rich_document::insert_field(kursor, "nr_zlecenia", "[nr zlecenia]");
  opcje_operatu_pdf o;
  o.str_tyt = true;
  o.nr_tyt = true;
  o.nag = true;
  o.nag_st = true;
  // The tag is written in two cases to check two rules at once: it is matched without regard to
  // case, and the second occurrence is left as typed.
  o.nag_tekst = "Zgłoszenie [ID_PRACY], kopia [id_pracy]";
  zrodla_operatu z;
  z.szablon_tytulowej = d.save();
  const auto w = op.zloz(o, z);
  ASSERT_TRUE(w.zapisany) << w.blad;
  EXPECT_EQ(w.stron_tytulowej, 1);
  const std::string tyt = page_text(op.wynik(), 1);
  EXPECT_NE(tyt.find("Kierownik prac: Jan Żółtowski, zlecenie [nr zlecenia]"), std::string::npos) << tyt;
  EXPECT_EQ(numery(op.wynik(), 1), std::vector<int>{1});
  // Title page 1, contents 2, so the documents from 3; only the first tag is filled in.
  EXPECT_EQ(w.pozycje[0].nr, 3);
  // The title page, the first page of the first document and the last page of the file.
  for (int s : {1, 3, 8}) {
    const std::string t = page_text(op.wynik(), s);
    EXPECT_NE(t.find("Zgłoszenie P.1465.2026.17, kopia [id_pracy]"), std::string::npos) << s << t;
  }
  EXPECT_EQ(page_text(op.wynik(), 2).find("Zgłoszenie"), std::string::npos) << "no header on the contents";
  EXPECT_EQ(zakladki(op.wynik()),
            (Z{{"Strona tytułowa", 1}, {"Spis treści", 2}, {"Dokument a", 3}, {"Dokument b", 5}, {"Dokument c", 6}}));

  // A title page whose template could not be had is left out and said, not made blank.
  z.szablon_tytulowej.reset();
  // The options still ask for a title page. The run must succeed all the same, with the lack
  // reported in pominiete and the contents as the first bookmark.
  const auto bez = op.zloz(o, z);
  ASSERT_TRUE(bez.zapisany);
  EXPECT_EQ(bez.stron_tytulowej, 0);
  EXPECT_EQ(bez.pominiete, std::vector<std::string>{"Strona tytułowa pominięta - nie mogę pobrać jej szablonu."});
  EXPECT_EQ(bez.zakladki.front().title, "Spis treści");
}

// The refused document x.sh sits between c and d, so a page or number wrongly kept for it would
// push d off page 8.
TEST(OperatPdf, ADocumentThatIsNoPdfIsNamedAndTakesNoOthersPlace) {
  operat op;
  op.dodaj_bajty("x.sh", "#!/bin/sh\necho nie PDF\n");
  op.dodaj("d.pdf", 1);
  // Another user's working file beside the run's folder stays.
  test::write_file(op.dir / "tmp" / "edit_pdf.pdf", "cudzy");
  const auto w = op.zloz({});
  ASSERT_TRUE(w.zapisany) << w.blad;
  EXPECT_EQ(w.pominiete,
            std::vector<std::string>{"Dokument \"x.sh\" pominięty - to nie jest plik PDF, który umiem odczytać."});
  // The contents, the six pages of a, b and c, and the one page of d; x.sh adds nothing.
  EXPECT_EQ(kit::pdf::page_count(op.wynik()), 1 + 6 + 1);
  ASSERT_EQ(w.pozycje.size(), 5u);
  EXPECT_EQ(w.pozycje[3].nr, 0);  // listed without pages
  // The contents is 1 and a, b and c take 2 to 7, so d gets 8, the same as its real page.
  EXPECT_EQ(w.pozycje[4].nr, 8);
  // Checks the content as well as the number: page 8 must be the first page of d itself.
  EXPECT_NE(page_text(op.wynik(), 8).find("d-1"), std::string::npos);
  EXPECT_EQ(numery(op.wynik(), 8), std::vector<int>{8});
  EXPECT_EQ(zakladki(op.wynik()).back(), (std::pair<std::string, int>{"Dokument d", 8}));
  EXPECT_EQ(test::read_file(op.dir / "tmp" / "edit_pdf.pdf"), "cudzy");
  // The run's own folder is gone.
  int w_tmp = 0;
  // Counts what is left in tmp: the one entry allowed is the edit_pdf.pdf written before the run.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(op.dir / "tmp")) ++w_tmp;
  EXPECT_EQ(w_tmp, 1);
}

// A document built to exhaust the machine (one page listed 500,000 times, tools/pdf_reczny.py)
// is left out before any work on it, named with what is wrong; a title page's picture that its
// template names but does not carry is left out and named.
TEST(OperatPdf, AHostileDocumentAndAPictureOfTheDiskAreLeftOutAndNamed) {
  operat op;
  const auto zly = op.dir / "powtorzona.pdf";
  // The file is built by a script at test time. A non-zero exit code ends the test here, since the
  // later checks mean nothing without the file.
  ASSERT_EQ(kit::io::run("python3", {(fs::path(DIRA_SOURCE_DIR) / "tools" / "pdf_reczny.py").string(), "powtorzona",
                                      zly.string()},
                         std::chrono::minutes(2))
                .exit_code,
            0);
  // Storing the document must succeed; it is the assembly that refuses it.
  ASSERT_GT(zapisz_plik_operatu(*op.db, zly, "zly.pdf", "zly.pdf", nastepny_sort_operatu(*op.db)).value_or(0), 0);
  const auto obraz = op.dir / "tajny.png";
  // A real, readable picture is put at the path the template names. Its absence from the result
  // therefore comes from being refused, not from a file that could not be found.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(obraz.string())));
  opcje_operatu_pdf o;
  o.str_tyt = true;
  zrodla_operatu z;
  z.szablon_tytulowej = QByteArray("<p>Operat</p><img src=\"") + QByteArray::fromStdString(obraz.string()) + "\">";
  const auto w = op.zloz(o, z);
  ASSERT_TRUE(w.zapisany) << w.blad;
  // The order counts, as whole vectors are compared: the note on the document comes before the one
  // on the title page.
  EXPECT_EQ(w.pominiete,
            (std::vector<std::string>{"Dokument \"zly.pdf\" pominięty - plik jest uszkodzony: jego spis stron wymienia tę "
                                      "samą stronę wiele razy.",
                                      "Strona tytułowa: " + msg_pominiete_obrazy({obraz.string()})}));
  EXPECT_EQ(w.stron_tytulowej, 1);
  EXPECT_EQ(kit::pdf::page_count(op.wynik()), 1 + 1 + 6) << "the title, the contents and a, b and c";
  // pdfimages -list prints two heading lines, and tail starts from the third, so an empty output
  // means that the PDF holds no image.
  EXPECT_EQ(test::command_output("pdfimages -list " + test::quoted(op.wynik()) + " | tail -n +3"), "");
}

TEST(OperatPdf, SelectedDocumentsGoInTheirOrderNotTheOrderChosen) {
  operat op;
  const auto ids = kolejnosc_operatu(*op.db);
  zrodla_operatu z;
  // c is chosen before a, yet a comes first in the result. No room is left for b: a takes pages
  // 2-3 and c starts on 4.
  z.wybrane = {ids[2], ids[0]};
  const auto w = op.zloz({}, z);
  ASSERT_TRUE(w.zapisany);
  EXPECT_EQ(zakladki(op.wynik()), (Z{{"Spis treści", 1}, {"Dokument a", 2}, {"Dokument c", 4}}));
}

// Writes a shell script and marks it executable, so that its path can be given as the rewriter
// program.
fs::path skrypt(const fs::path& file, const std::string& body) {
  test::write_file(file, "#!/bin/sh\n" + body + "\n");
  ::chmod(file.c_str(), 0755);
  return file;
}

TEST(OperatPdf, TheRewriterMakesPdf14AndAHangingOneIsStopped) {
  operat op;
  zrodla_operatu z;
  z.informacje = {.author = "Geodeta Sp. z o.o.", .creator = "DIRA k5 - https://dira.example", .producer = "DIRA k5"};
  // The loop leaves the final argument in last and the one before it in last2, so arguments ending
  // "out in" give last2=out and last=in. The script thus depends on the assembly passing the
  // output path and then the input path at the end of its command line.
  z.ghostscript = skrypt(op.dir / "gs", "for a in \"$@\"; do last2=$last; last=$a; done\n"
                                        "qpdf --force-version=1.4 \"$last\" \"$last2\"");
  // The merged file is newer than 1.4 before the rewrite.
  auto w = op.zloz({}, z);
  ASSERT_TRUE(w.zapisany) << w.blad;
  EXPECT_TRUE(w.pdf14);
  EXPECT_EQ(test::pdf_version(op.wynik()), "1.4");
  const std::string info = test::command_output("pdfinfo " + test::quoted(op.wynik()));
  // The line end in the pattern makes the producer match to its last character, so nothing may be
  // appended to it.
  EXPECT_TRUE(std::regex_search(info, std::regex("Producer:\\s+DIRA k5\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Author:\\s+Geodeta Sp. z o.o.\n"))) << info;
  EXPECT_EQ(zakladki(op.wynik()).size(), 4u);
  // The real one, where it is installed: 1.4, the producer set after it, the bookmarks kept.
  if (const auto gs = kit::io::find_program("gs")) {
    z.ghostscript = *gs;
    w = op.zloz({}, z);
    ASSERT_TRUE(w.zapisany) << w.blad;
    EXPECT_TRUE(w.pdf14);
    EXPECT_EQ(test::pdf_version(op.wynik()), "1.4");
    EXPECT_TRUE(std::regex_search(test::command_output("pdfinfo " + test::quoted(op.wynik())),
                                  std::regex("Producer:\\s+DIRA k5\n")));
    EXPECT_EQ(kit::pdf::page_count(op.wynik()), 7);
    // The contents counts as 1 without showing it, so the last of the seven pages must still print
    // 7 after the rewrite.
    EXPECT_EQ(numery(op.wynik(), 7), std::vector<int>{7});
  }

  // A rewriter that would not end for a day (its shell's child too): only the time-out ends it.
  z.ghostscript = skrypt(op.dir / "gs-wisi", "sleep 100000");
  // Half a second keeps the test short. The limit must stay far below the script's sleep, or the
  // run would not be cut off by it.
  z.czas_ghostscript = std::chrono::milliseconds(500);
  w = op.zloz({}, z);
  ASSERT_TRUE(w.zapisany);
  // A failed rewrite does not fail the assembly: the result is still saved, pdf14 is false and one
  // note says why. The check on the output file then shows that it was not left half written.
  EXPECT_FALSE(w.pdf14);
  EXPECT_EQ(w.pominiete,
            std::vector<std::string>{"Przepisanie do PDF 1.4 nie powiodło się - plik pozostaje w pierwotnej wersji."});
  EXPECT_TRUE(test::qpdf_check(op.wynik()));
}

TEST(OperatPdf, TheInformationNamesTheSenderAndTheMaker) {
  operat op;
  op.m.v[{miejsce_opcji::serwer, "adr_nad1"}] = std::string("Biuro Geodezyjne Wspólne");
  op.m.v[{miejsce_opcji::serwer, "adr_nad1_7"}] = std::string("Geodeta Łukasz Żak");
  op.m.v[{miejsce_opcji::serwer, "adres_pomocy"}] = std::string("https://dira.example");
  zrodla_operatu z;
  // User 7 already has an own sender entry, but without the adr_ust_user_7 mark the general one is
  // used.
  z.informacje = informacje_operatu(op.m, 7);
  // The user's own settings are read only once the user saved them.
  EXPECT_EQ(z.informacje.author, "Biuro Geodezyjne Wspólne");
  op.m.v[{miejsce_opcji::serwer, "adr_ust_user_7"}] = int64_t{1};
  // Read again because the information is worked out at the time of the call; a later change in
  // the store does not reach the earlier result. User 8 has no mark and keeps the general sender.
  z.informacje = informacje_operatu(op.m, 7);
  EXPECT_EQ(informacje_operatu(op.m, 8).author, "Biuro Geodezyjne Wspólne");
  const auto w = op.zloz({}, z);
  ASSERT_TRUE(w.zapisany) << w.blad;
  const std::string info = test::command_output("pdfinfo " + test::quoted(op.wynik()));
  EXPECT_TRUE(std::regex_search(info, std::regex("Author:\\s+Geodeta Łukasz Żak\n"))) << info;
  // The creator is the program's name, a dash and the address kept under adres_pomocy.
  EXPECT_TRUE(std::regex_search(info, std::regex("Creator:\\s+DIRA k5 - https://dira\\.example\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Producer:\\s+DIRA k5\n"))) << info;
}

// --- the options and the contents' variables ---

TEST(OperatPdfOpcje, DefaultsRoundTripAndColours) {
  test::magazyn_testowy m;
  // Reading an empty store must equal a default-constructed struct, so a default changed in the
  // reader or in the struct alone fails here.
  const auto o = czytaj_opcje_operatu_pdf(m);
  // A user with no options: numbers counting the front pages from 1, the contents with ranges,
  // no title page, no headers, the PDF opened.
  EXPECT_EQ(o, opcje_operatu_pdf{});
  EXPECT_TRUE(o.nr && o.nr_zliczaj && o.spis && o.open);
  EXPECT_FALSE(o.str_tyt || o.nag || o.nr_drugi || o.profil);
  EXPECT_EQ(o.nr_pocz, 1);
  EXPECT_EQ(o.spis_nr, 1);
  EXPECT_EQ(o.nag_tekst, "ID pracy: [id_pracy]");
  EXPECT_EQ(o.nag_color, "#111111");
  opcje_operatu_pdf z;
  z.nr_drugi = true;
  z.nr_pocz = 5;
  z.nag_tekst = "Operat [id_pracy]";
  z.nag_color = tekst_koloru(QColor(255, 0, 0));
  // The line break is deliberate: a footer of several lines must come back whole.
  z.toc_stopka = "Sporządził:\nJan Kowalski";
  ASSERT_TRUE(zapisz_opcje_operatu_pdf(m, z));
  EXPECT_EQ(m.zapisy, 1);  // one save
  EXPECT_EQ(czytaj_opcje_operatu_pdf(m), z);
  // Colours are stored as upper-case hex digits, though reading takes either case. A text that is
  // no colour gives black instead of an error.
  EXPECT_EQ(std::get<std::string>(m.v.at({miejsce_opcji::serwer, "op_nag_color"})), "#FF0000");
  EXPECT_EQ(kolor_z_tekstu("#FF0000"), QColor(255, 0, 0));
  EXPECT_EQ(kolor_z_tekstu("#0a1B2c"), QColor(0x0a, 0x1b, 0x2c));
  EXPECT_EQ(kolor_z_tekstu("zielony"), QColor(Qt::black));
}

TEST(OperatPdfOpcje, HeaderTextAndContentsPages) {
  struct n {
    const char *wzor, *wynik;
  };
  // A text with no tag passes through unchanged.
  for (const auto& c : {n{"ID pracy: [id_pracy]", "ID pracy: P.1"}, n{"[ID_PRACY] i [id_pracy]", "P.1 i [id_pracy]"},
                        n{"Operat techniczny", "Operat techniczny"}})
    EXPECT_EQ(tekst_naglowka(c.wzor, "P.1"), c.wynik) << c.wzor;
  struct s {
    int nr, nr_do, tryb;
    const char* tekst;
  };
  // Mode 1 writes a range even for a single page, "5-5". Mode 2 shortens that to "5" but keeps
  // "5-7". Mode 3 gives the first page alone. A document without pages, numbered 0, gives an empty
  // text and not "0-0".
  for (const auto& c : {s{5, 5, 1, "5-5"}, s{5, 5, 2, "5"}, s{5, 5, 3, "5"}, s{5, 7, 1, "5-7"}, s{5, 7, 2, "5-7"},
                        s{5, 7, 3, "5"}, s{0, 0, 1, ""}})
    EXPECT_EQ(strony_w_spisie(c.nr, c.nr_do, c.tryb), c.tekst) << c.nr << "-" << c.nr_do << " " << c.tryb;
}

TEST(OperatPdfOpcje, ADictionaryWordJoinsTheDescription) {
  struct w {
    const char *opis, *slowo, *wynik;
  };
  // One space joins the two parts, and it is left out when either of them is empty, so no stray
  // space appears at the start or the end.
  for (const auto& c : {w{"granica", "szkic", "granica szkic"}, w{"", "szkic", "szkic"}, w{"granica", "", "granica"},
                        w{"Szkic polowy", "nr 2", "Szkic polowy nr 2"}})
    EXPECT_EQ(dopisz_slowo(c.opis, c.slowo), c.wynik) << c.opis << "+" << c.slowo;
}

TEST(OperatPdfOpcje, ContentsVariablesOfTheProject) {
  test::magazyn_testowy m;
  auto p = [&](const char* k, std::string v) { m.v[{miejsce_opcji::projekt, k}] = std::move(v); };
  p("teryt", "146501_1.0023");
  p("id_pracy", "P.1465.2026.17");
  p("woj", "mazowieckie");
  p("obr", "Zaborów");
  p("dzialka", "212/2, 212/3");
  opcje_operatu_pdf o;
  o.toc_stopka = "Sporządził";
  const pozycja_operatu wiersz{.id = 7, .opis = "Szkic polowy", .nr = 5, .nr_do = 7};
  // Called with the name after "inf_u_": inf_u_telefon asks it for "telefon". A name it does not
  // know gives an empty text.
  auto pole_u = [](std::string_view n) { return n == "telefon" ? std::string("600 100 200") : std::string(); };
  struct z {
    const char *nazwa, *wartosc;
  };
  // The id_ values are cut from teryt "146501_1.0023": the first 2, 4 and 6 digits, the part
  // before the dot, and the part after it. lp, liczba_wierszy and liczba_stron are the 3, 4 and 12
  // passed in. With no database given, a value missing from the store, such as data_roz, stays
  // empty, and so does an unknown name.
  for (const auto& c : {z{"id_obreb", "0023"}, z{"id_jedn_ew", "146501_1"}, z{"id_gmina", "146501"},
                        z{"id_powiat", "1465"}, z{"id_woj", "14"}, z{"teryt", "146501_1.0023"},
                        z{"info_teryt", "146501_1.0023"}, z{"ident_zgl", "P.1465.2026.17"}, z{"woj", "mazowieckie"},
                        z{"obreb", "Zaborów"}, z{"dzialki", "212/2, 212/3"}, z{"data_roz", ""}, z{"lp", "3"},
                        z{"opis", "Szkic polowy"}, z{"nr", "5-7"}, z{"stopka", "Sporządził"},
                        z{"liczba_wierszy", "4"}, z{"liczba_stron", "12"}, z{"inf_u_telefon", "600 100 200"},
                        z{"inf_u_faks", ""}, z{"nieznana", ""}})
    EXPECT_EQ(zmienna_spisu(QString(c.nazwa), m, nullptr, o, &wiersz, 3, 4, 12, pole_u).toStdString(), c.wartosc) << c.nazwa;
  m.v[{miejsce_opcji::projekt, "data_roz"}] = kit::date_time{46000};
  // Checks the length of the written date, not its digits. The row is null here, which is allowed:
  // a field that needs a row, such as nr, comes back empty.
  EXPECT_EQ(zmienna_spisu(u"data_roz", m, nullptr, o, nullptr, 0, 0, 0).toStdString().size(), 10u);
  EXPECT_EQ(zmienna_spisu(u"nr", m, nullptr, o, nullptr, 0, 0, 0), "");
  EXPECT_EQ(pole_strony_tytulowej(u"inf_obr", m, nullptr), "Zaborów");
  // No value at all, unlike an empty text: "obr" is the name in the store, while the title page
  // knows the field as "inf_obr".
  EXPECT_EQ(pole_strony_tytulowej(u"obr", m, nullptr), std::nullopt);
}

// A project that names its own units (as a county file does) and two parcels.
void jednostki_projektu(kit::db::store& db) {
  // The administrative units share one type and differ in the length of idTERYT: 2, 4 and 7
  // digits. The parcels are added with 242/4 before 242/3, so a list in ascending order shows that
  // they were sorted.
  const std::pair<const char*, const char*> obiekty[] = {
      {"AD_JednostkaAdministracyjna", R"({"idTERYT":"14","nazwa":"mazowieckie"})"},
      {"AD_JednostkaAdministracyjna", R"({"idTERYT":"1432","nazwa":"warszawski zachodni"})"},
      {"AD_JednostkaAdministracyjna", R"({"idTERYT":"1432042","nazwa":"Leszno"})"},
      {"EGB_JednostkaEwidencyjna", R"({"idJednostkiEwid":"143204_2","nazwaWlasna":"Leszno"})"},
      {"EGB_ObrebEwidencyjny", R"({"idObrebu":"143204_2.0033","nazwaWlasna":"Zaborów"})"},
      {"EGB_DzialkaEwidencyjna", R"({"idDzialki":"143204_2.0033.242/4"})"},
      {"EGB_DzialkaEwidencyjna", R"({"idDzialki":"143204_2.0033.242/3"})"}};
  for (const auto& [typ, attr] : obiekty) {
    auto r = db.new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Attr"] = std::string(attr);
    // ASSERT needs a function returning void, and a failure leaves this helper only; the calling
    // test goes on.
    ASSERT_GT(db.add("Obj", r), 0);
  }
}

// Without the surveyor's own place fields the forms name the project's own units and parcels.
TEST(OperatPdfOpcje, PlaceFieldsLeftEmptyNameTheProjectsUnits) {
  // The fixture sets id_pracy but none of the place fields, so the values expected below have to
  // come from the objects just added.
  operat op;
  jednostki_projektu(*op.db);
  opcje_operatu_pdf o;
  struct z {
    const char *nazwa, *wartosc;
  };
  // teryt is taken from the precinct's idObrebu, and id_woj and id_obreb are the first two digits
  // and the part after the dot of that same value.
  for (const auto& c : {z{"woj", "mazowieckie"}, z{"powiat", "warszawski zachodni"}, z{"gmina", "Leszno"},
                        z{"obreb", "Zaborów"}, z{"dzialki", "242/3, 242/4"}, z{"jedn_ew", "Leszno"},
                        z{"teryt", "143204_2.0033"}, z{"id_woj", "14"}, z{"id_obreb", "0033"}})
    EXPECT_EQ(zmienna_spisu(QString(c.nazwa), op.m, op.db.get(), o, nullptr, 0, 0, 0).toStdString(), c.wartosc)
        << c.nazwa;
  EXPECT_EQ(pole_strony_tytulowej(u"inf_pow", op.m, op.db.get()), "warszawski zachodni");
  // What the surveyor typed stands.
  op.m.v[{miejsce_opcji::projekt, "obr"}] = std::string("Wólka");
  EXPECT_EQ(pole_strony_tytulowej(u"inf_obr", op.m, op.db.get()), "Wólka");
}

// Three documents through the Ghostscript of deps/apt.txt: every page reads as its source, one
// bookmark per document on its first page, and the program's title page names the units.
TEST(OperatPdf, ThroughTheRealGhostscriptTheTextTitleAndBookmarksStay) {
  const auto gs = kit::io::find_program("gs");
  // Here a missing program is a failure, not a reason to skip.
  ASSERT_TRUE(gs) << "ghostscript of deps/apt.txt";
  // The source PDFs get a directory of their own and are kept until the end, since each page of
  // the result is compared with them.
  test::temp_dir zr;
  operat op;
  jednostki_projektu(*op.db);
  // The fixture's documents replaced by ones of Polish text.
  ASSERT_TRUE(op.db->execute("delete from dok"));
  const std::pair<const char*, int> dokumenty[] = {{"a", 2}, {"b", 1}, {"c", 3}};
  for (const auto& [n, stron] : dokumenty) {
    const auto f = test::make_pdf_pl(zr / (std::string(n) + ".pdf"), stron, n);
    ASSERT_TRUE(zapisz_plik_operatu(*op.db, f, std::string(n) + ".pdf", std::string("Protokół ") + n,
                                    nastepny_sort_operatu(*op.db)));
  }
  opcje_operatu_pdf o;
  o.str_tyt = true;
  o.nr = false;  // so that each page reads exactly as its source
  zrodla_operatu z;
  z.ghostscript = *gs;
  const std::string tytulowa = test::read_file(szablon_strony_tytulowej(fs::path(DIRA_SOURCE_DIR) / "data"));
  // Stops at a template that is missing or empty, which would otherwise show up only as missing
  // words on the title page.
  ASSERT_FALSE(tytulowa.empty());
  z.szablon_tytulowej = QByteArray::fromStdString(tytulowa);
  const auto w = op.zloz(o, z);
  ASSERT_TRUE(w.zapisany) << w.blad;
  EXPECT_TRUE(w.pominiete.empty());
  EXPECT_TRUE(w.pdf14);
  EXPECT_EQ(test::pdf_version(op.wynik()), "1.4");
  // The title page and the contents, then 2+1+3 pages. Hence the bookmarks at 3, 3+2=5 and 5+1=6.
  ASSERT_EQ(kit::pdf::page_count(op.wynik()), 2 + 6);
  EXPECT_EQ(zakladki(op.wynik()), (Z{{"Strona tytułowa", 1}, {"Spis treści", 2}, {"Protokół a", 3},
                                     {"Protokół b", 5}, {"Protokół c", 6}}));
  const std::string tyt = page_text(op.wynik(), 1);
  for (const char* nazwa : {"OPERAT TECHNICZNY", "mazowieckie", "warszawski zachodni", "Leszno", "Zaborów", "242/3, 242/4",
                            "P.1465.2026.17"})
    EXPECT_NE(tyt.find(nazwa), std::string::npos) << nazwa << "\n" << tyt;
  // The contents prints the region's number and its name together, both taken from the project's
  // objects.
  EXPECT_NE(page_text(op.wynik(), 2).find("14, mazowieckie"), std::string::npos) << page_text(op.wynik(), 2);
  // Runs on across the documents while s starts again at 1 for each: a is compared with pages 3-4,
  // b with 5 and c with 6-8.
  int strona = 3;
  for (const auto& [n, stron] : dokumenty)
    for (int s = 1; s <= stron; ++s, ++strona) {
      SCOPED_TRACE(std::string(n) + std::to_string(s));
      const std::string zrodlo = page_text(zr / (std::string(n) + ".pdf"), s);
      // The source is checked for its Polish letters first. Otherwise two texts that were equally
      // empty or garbled would pass the comparison that follows.
      EXPECT_NE(zrodlo.find("Właściciele: Żak, Śliwa, Łukasik, Ćwik"), std::string::npos) << zrodlo;
      EXPECT_EQ(page_text(op.wynik(), strona), zrodlo);
    }
}

}  // namespace
}  // namespace dira
