// The extract panel: a hidden panel renders the last offered parcel when it shows, a refused
// object leaves the extract, a request made while busy is served by the retry timer, and
// "Zapisz do operatu" files the PDF as an operat item of the project.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QMetaObject>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/operat_zastepczy.h"
#include "common/ui/pasek_postepu.h"
#include "common/uslugi_programu.h"
#include "correspondence/operat.h"
#include "correspondence/ui/operat_zapis.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/ui/grid_view.h"
#include "model/operat_linki.h"
#include "registers/ui/info_dz_frame.h"
#include "registers/ui/tjr_wyb_dlg.h"
#include <QTimer>
#include "../wypis/projekt_wypisu.h"
#include "kit/report/engine.h"
#include "model/project_model.h"
#include "support/czekanie.h"
#include "support/komunikaty.h"


namespace {

using namespace dira;

using dira::test::komunikaty;

class panel_wypisu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    projekt = new test::projekt_wypisu({test::shared_data("gml/county-2015/poprawiony.gml")});
  }
  static void TearDownTestSuite() {
    delete projekt;
    projekt = nullptr;
  }
  void SetUp() override {
    session().Database = projekt->db();
    stary_dir_user = dir_user;
    stary_dir_dane = dir_dane;
    dir_user = dir.path().string() + "/";
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    ids = projekt->identyfikatory();
    zapewniaj_uslugi_operatu();
  }
  void TearDown() override {
    dir_user = stary_dir_user;
    dir_dane = stary_dir_dane;
    uslugi_sesji().operat = {};
  }
  int dz(size_t i) { return projekt->dzialka(ids.at(i)); }
  static inline test::projekt_wypisu* projekt = nullptr;
  test::temp_dir dir;
  std::string stary_dir_user, stary_dir_dane;
  std::vector<std::string> ids;
};

TEST_F(panel_wypisu, a_hidden_panel_renders_the_last_parcel_when_it_shows) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  f.resize(700, 900);
  f.ustaw_dzialke(dz(0), true);
  f.ustaw_dzialke(dz(1), true);
  EXPECT_EQ(f.last_id_dz, dz(1));
  EXPECT_EQ(f.dokument().page_count(), 0);  // nothing rendered while hidden
  f.show();
  QApplication::processEvents();
  EXPECT_GT(f.dokument().page_count(), 0);
  EXPECT_EQ(f.dane().id, dz(1));
  ASSERT_TRUE(f.widok_pdf());
  EXPECT_EQ(f.przegladarka()->page_count(), f.dokument().page_count());
  // Hidden again, offered another: showing brings that one, not the stale extract.
  f.hide();
  f.ustaw_dzialke(dz(2), true);
  EXPECT_EQ(f.dane().id, dz(1));
  f.show();
  QApplication::processEvents();
  EXPECT_EQ(f.dane().id, dz(2));
}

TEST_F(panel_wypisu, a_refused_object_leaves_the_extract_and_a_busy_panel_retries) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  f.show();
  f.ustaw_dzialke(dz(0), true);
  ASSERT_EQ(f.dane().id, dz(0));
  auto bud = projekt->db()->execute_list("select min(ID) from Obj where Typ='EGB_Budynek'");
  ASSERT_TRUE(bud && !bud->rows.empty());
  f.ustaw_dzialke(static_cast<int>(std::get<int64_t>(bud->rows[0][0])), true);
  EXPECT_EQ(f.dane().id, dz(0));
  EXPECT_GT(f.dokument().page_count(), 0);
  // Two requests while an extract is being made: the later one is served once it is done.
  f.wypis_runing = true;
  f.ustaw_dzialke(dz(3), true);
  f.ustaw_dzialke(dz(4), true);
  EXPECT_EQ(f.dane().id, dz(0));
  f.wypis_runing = false;
  EXPECT_TRUE(test::czekaj_az([&] { return f.dane().id == dz(4); }));
}

TEST_F(panel_wypisu, zapisz_do_operatu_files_the_pdf_as_an_operat_item) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  f.show();
  f.ustaw_dzialke(dz(0), true);
  ASSERT_GT(f.dokument().page_count(), 0);
  zapewnij_uslugi_operatu(&f, projekt->db());
  std::string zaproponowano;
  uslugi_sesji().operat.dialog = [&](std::string_view p) -> std::optional<opis_dokumentu> {
    zaproponowano = p;
    return opis_dokumentu{"Wypis dz. 1", "wypis z rejestru"};
  };
  f.zapisz_do_operatu();
  EXPECT_EQ(zaproponowano, "Wypis z rejestru gruntów dla działki " + ids[0]);
  auto r = projekt->db()->execute_list(
      "select Nazwa, Opis, Rozmiar, Sort, substr(Dok,1,4) from Dok where Typ=1001 order by ID desc limit 1");
  ASSERT_TRUE(r && !r->rows.empty());
  EXPECT_EQ(kit::to_text(r->rows[0][0]), "Wypis dz. 1");
  EXPECT_EQ(kit::to_text(r->rows[0][1]), "wypis z rejestru");
  EXPECT_GT(std::get<int64_t>(r->rows[0][2]), 1000);
  const auto* poczatek = std::get_if<kit::blob>(&r->rows[0][4]);
  ASSERT_TRUE(poczatek);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(poczatek->data()), poczatek->size()), "%PDF");
  // The next item goes after the last one.
  const double sort = kit::is_null(r->rows[0][3]) ? 0 : std::get<double>(r->rows[0][3]);
  f.zapisz_do_operatu();
  EXPECT_EQ(ostatni_sort_operatu(*projekt->db()), sort + 10);
  // Cancelled: nothing stored.
  uslugi_sesji().operat.dialog = [](std::string_view) { return std::optional<opis_dokumentu>(); };
  const auto ile = projekt->db()->execute_list("select count(*) from Dok where Typ=1001");
  f.zapisz_do_operatu();
  const auto ile2 = projekt->db()->execute_list("select count(*) from Dok where Typ=1001");
  EXPECT_EQ(std::get<int64_t>(ile->rows[0][0]), std::get<int64_t>(ile2->rows[0][0]));
  zapewnij_uslugi_operatu(&f, projekt->db());
  komunikaty k;
  EXPECT_EQ(uslugi_sesji().operat.zapisz_plik((dir / "brak.pdf").string(), "x", "", 0, ""), 0);
  // Without the documentation frame the surveyor is still told that nothing was filed.
  EXPECT_EQ(k.teksty, QStringList{QString::fromUtf8(msg_plik_operatu_zajety)});
}

}  // namespace

namespace {

using namespace dira;

// The marked parcels' extracts go into one document, page after page; the progress can stop it.
TEST_F(panel_wypisu, the_marked_parcels_extracts_append_into_one_document) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  kit::report::prepared_document razem, jeden;
  int suma = 0;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(f.wypisy_dzialek({dz(i)}, jeden));
    suma += jeden.page_count();
  }
  std::vector<std::pair<int, int>> kroki;
  ASSERT_TRUE(f.wypisy_dzialek({dz(0), dz(1), dz(2)}, razem, [&](int n, int z) {
    kroki.emplace_back(n, z);
    return true;
  }));
  EXPECT_EQ(razem.page_count(), suma);
  EXPECT_EQ(kroki, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
  // Stopped before the second parcel: only the first one's pages.
  EXPECT_FALSE(f.wypisy_dzialek({dz(0), dz(1), dz(2)}, razem, [](int n, int) { return n < 1; }));
  ASSERT_TRUE(f.wypisy_dzialek({dz(0)}, jeden));
  EXPECT_EQ(razem.page_count(), jeden.page_count());
}

// The export of the marked parcels' extracts reports to the main window's bar: "Przerwij"
// stops it and the target keeps what it held; the next run starts clear and writes the PDF.
TEST_F(panel_wypisu, przerwij_on_the_main_bar_stops_the_extracts_export_and_writes_nothing) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  pasek_postepu pasek;
  pasek_postepu::ustaw_glowny(&pasek);
  const auto plik = dir.path() / "Wypisy.pdf";
  {
    QFile stary(QString::fromStdString(plik.string()));
    ASSERT_TRUE(stary.open(QIODevice::WriteOnly));
    stary.write("stary");
  }
  auto tresc = [&] {
    QFile p(QString::fromStdString(plik.string()));
    return p.open(QIODevice::ReadOnly) ? p.readAll() : QByteArray();
  };
  // The click waits in the event queue as a user's does; the run's first report lets it in.
  QMetaObject::invokeMethod(pasek.main_pb_cancel, &QPushButton::click, Qt::QueuedConnection);
  EXPECT_EQ(f.eksport_wypisow_pdf({dz(0), dz(1), dz(2)}, plik), Tinfo_dz_frame::wynik_eksportu::przerwany);
  EXPECT_EQ(tresc(), QByteArray("stary"));
  // The stop is said, not passed over in silence; each outcome has its words.
  EXPECT_EQ(Tinfo_dz_frame::msg_eksportu_wypisow(Tinfo_dz_frame::wynik_eksportu::przerwany, plik),
            "Eksport wypisów przerwano; plik \"" + plik.string() + "\" nie został zapisany.");
  for (const auto w : {Tinfo_dz_frame::wynik_eksportu::zapisany, Tinfo_dz_frame::wynik_eksportu::blad_wypisu,
                       Tinfo_dz_frame::wynik_eksportu::blad_zapisu})
    EXPECT_FALSE(Tinfo_dz_frame::msg_eksportu_wypisow(w, plik).empty());
  EXPECT_TRUE(pasek.isHidden());

  EXPECT_EQ(f.eksport_wypisow_pdf({dz(0), dz(1)}, plik), Tinfo_dz_frame::wynik_eksportu::zapisany);
  EXPECT_TRUE(tresc().startsWith("%PDF"));
  EXPECT_FALSE(session().przerwij);
  EXPECT_EQ(pasek.main_pb->value(), 1);
  EXPECT_EQ(pasek.main_pb->maximum(), 2);
  EXPECT_TRUE(pasek.isHidden());
  pasek_postepu::ustaw_glowny(nullptr);
}

// "Zapisz jako" offers the runs over many parcels and units after the shown extract's own
// saves, in their order; the unit finder waits hidden for its dialog.
TEST_F(panel_wypisu, zapisz_jako_lists_the_runs_over_many_objects_in_order) {
  Tinfo_dz_frame f;
  auto* menu = f.findChild<QMenu*>("mnu_zapisz_jako");
  ASSERT_TRUE(menu);
  QStringList teksty;
  for (QAction* a : menu->actions()) teksty << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(teksty, (QStringList{
                        "PDF",
                        "XLS",
                        "XLSX",
                        "Zapisz do operatu",
                        "Zapisz do atlasu",
                        "-",
                        "Zapisz do pliku PDF wypisy dla zaznaczonych działek",
                        "Zapisz do pliku XLS wypisy dla zaznaczonych działek",
                        "Zapisz do pliku PDF wypisy dla zaznaczonych działek - wydruk ciągły",
                        "Zapisz do pliku PDF wypisy dla zaznaczonych działek (bez informacji o powiązanych "
                        "dokumentach) - wydruk ciągły",
                        "Zapisz do pliku DOCX wypisy dla zaznaczonych działek (bez informacji o powiązanych "
                        "dokumentach) - wydruk ciągły",
                        "Zapisz do pliku XLS wypisy dla zaznaczonych działek - wydruk ciągły",
                        "Zapisz do pliku DOCX wypisy dla zaznaczonych działek - wydruk ciągły",
                        "Zapisz do pliku RTF wypisy dla zaznaczonych działek - wydruk ciągły",
                        "Zapisz do pliku PDF wypisy dla zaznaczonych działek (każda działka w oddzielnym pliku)",
                        "Zapisz do pliku PDF wypisy dla jednostek rejestrowych z zaznaczonych działek",
                        "Zapisz do pliku PDF wypisy dla wszystkich jednostek rejestrowych",
                        "Zapisz do pliku PDF wypisy dla jednostek rejestrowych z zaznaczonych działek (każda "
                        "jednostka w oddzielnym pliku)",
                    }));
  auto* szukaj = f.findChild<QAction*>("mnu_find_jr");
  ASSERT_TRUE(szukaj);
  EXPECT_TRUE(szukaj->isVisible());
  EXPECT_EQ(szukaj->toolTip(), "Wyszukaj jednostkę rejestrową");
}

// "Szukaj JR" opens the unit finder; the parcel picked there by "Przejdź do działki" becomes the
// extract's, "Anuluj" leaves the extract as it was.
TEST_F(panel_wypisu, the_unit_finder_picks_the_parcel_of_the_extract) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  f.ustaw_dzialke(dz(0), true);
  auto* szukaj = f.findChild<QAction*>("mnu_find_jr");
  ASSERT_TRUE(szukaj);
  for (const bool przejdz : {false, true}) {
    SCOPED_TRACE(przejdz ? "Przejdź do działki" : "Anuluj");
    int64_t wybrana = 0;
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<Tjr_wyb_dlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      EXPECT_EQ(d->windowTitle(), "Wyszukiwanie jednostki rejestrowej");
      EXPECT_GT(d->tjr.record_count(), 1);
      d->vjr->focus_display_row(1);  // the parcels follow the unit in focus
      ASSERT_GT(d->tdz.record_count(), 0);
      wybrana = d->wybrana_dzialka();
      (przejdz ? d->BitBtn1 : d->BitBtn2)->click();
    });
    szukaj->trigger();
    ASSERT_GT(wybrana, 0);
    EXPECT_EQ(f.last_id_dz, przejdz ? wybrana : dz(0));
  }
}

// A hidden panel writes each parcel's own extract a file each, its shown extract left as it
// was; the run reports to the main bar, and what it wrote is said whatever its end.
TEST_F(panel_wypisu, a_file_per_parcel_from_a_hidden_panel_each_its_own_and_told) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  f.ustaw_dzialke(dz(0), true);
  pasek_postepu pasek;
  pasek_postepu::ustaw_glowny(&pasek);
  const auto w = f.eksport_plikow_pdf({dz(3), dz(4), dz(5)}, dir.path());
  pasek_postepu::ustaw_glowny(nullptr);
  ASSERT_EQ(w.wynik, wynik_wypisow::zapisany);
  ASSERT_EQ(w.zapisane.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const std::string tekst = test::wyjscie("pdftotext -layout '" + w.zapisane[i].string() + "' -");
    EXPECT_NE(tekst.find(ids[3 + i]), std::string::npos) << ids[3 + i];
    for (size_t j = 3; j < 6; ++j)
      if (j != 3 + i) EXPECT_EQ(tekst.find(ids[j] + " "), std::string::npos) << "a stale extract of " << ids[j];
  }
  EXPECT_EQ(f.last_id_dz, dz(0));
  EXPECT_EQ(pasek.main_pb->maximum(), 3);
  EXPECT_TRUE(pasek.isHidden());

  const std::string folder = " w folderze \"" + dir.path().string() + "\".";
  pliki_wypisow p{.zapisane = {"a.pdf", "b.pdf"}, .wszystkie = 5};
  struct przypadek {
    wynik_wypisow w;
    std::string tekst;
  };
  for (const auto& [wynik, tekst] : std::vector<przypadek>{
           {wynik_wypisow::zapisany, "Eksport zakończony. Zapisano plików PDF: 2" + folder},
           {wynik_wypisow::przerwany, "Eksport wypisów przerwano. Zapisano plików PDF: 2 z 5" + folder},
           {wynik_wypisow::blad_wypisu, "Nie udało się przygotować wypisu. Zapisano plików PDF: 2 z 5" + folder},
           {wynik_wypisow::blad_zapisu, "Nie mogę zapisać pliku \"c.pdf\". Zapisano plików PDF: 2 z 5" + folder}}) {
    p.wynik = wynik;
    p.niezapisany = "c.pdf";
    EXPECT_EQ(Tinfo_dz_frame::msg_plikow(p, dir.path()), tekst);
  }
}

// The continuous print from a panel never shown: each marked parcel in the order of the marks;
// "Przerwij" on the main bar stops it and the target keeps what it held.
TEST_F(panel_wypisu, the_continuous_print_follows_the_marks_and_przerwij_writes_nothing) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  pasek_postepu pasek;
  pasek_postepu::ustaw_glowny(&pasek);
  const auto plik = dir.path() / "Ciagly.pdf";
  ASSERT_EQ(f.eksport_ciagly({dz(6), dz(1), dz(4)}, plik, format_ciagly::pdf, false), wynik_wypisow::zapisany);
  const std::string tekst = test::wyjscie("pdftotext -layout '" + plik.string() + "' -");
  const auto a = tekst.find(ids[6]), b = tekst.find(ids[1]), c = tekst.find(ids[4]);
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos) << tekst;
  EXPECT_TRUE(a < b && b < c) << tekst;
  EXPECT_EQ(tekst.find("DOKUMENTY"), std::string::npos);
  EXPECT_EQ(pasek.main_pb->maximum(), 3);
  test::write_file(plik, "stary");
  QMetaObject::invokeMethod(pasek.main_pb_cancel, &QPushButton::click, Qt::QueuedConnection);
  EXPECT_EQ(f.eksport_ciagly({dz(0), dz(1), dz(2)}, plik, format_ciagly::pdf, true), wynik_wypisow::przerwany);
  EXPECT_EQ(test::wyjscie("cat '" + plik.string() + "'"), "stary");
  EXPECT_TRUE(pasek.isHidden());
  pasek_postepu::ustaw_glowny(nullptr);
}


// Each run over many objects refuses what it cannot take, in its words, before it asks for a
// file: a template of the other kind, no marked parcels, a project without units.
TEST_F(panel_wypisu, the_runs_refuse_a_wrong_template_or_no_marks_in_their_words) {
  const std::string szablon_dzialki = "Proszę wybrać szablon wydruku wypisu dla działki (\"Rodzaj wydruku\").";
  const std::string szablon_jednostki = "Proszę wybrać szablon wydruku dla jednostki rejestrowej (\"Rodzaj wydruku\").";
  const std::string zaznacz = "Proszę zaznaczyć działki w widoku działek!";
  struct przypadek {
    const char* szablon;  // the caption chosen in "Rodzaj wydruku"
    const char* polecenie;
    std::string tekst;
    bool pusty_projekt = false;
  };
  test::projekt_wypisu pusty{{}};
  for (const auto& c : std::vector<przypadek>{
           {"Wypis dla działki", "mnu_zap_pdf_dz", "Brak zaznaczonych działek."},
           {"Wypis dla działki", "mnu_save_xls_zaz", "Brak zaznaczonych działek."},
           {"Wypis dla działki", "mnu_eksp_zaz_ciagly", zaznacz},
           {"Wypis dla działki", "mnu_save_xls", zaznacz},
           {"Wypis dla działki", "mnu_druk_ciagly_rtf", zaznacz},
           {"Wypis dla działki", "mnu_exp_pdf1", zaznacz},
           {"Wypis dla działki", "mnu_zap_pdf_jr", szablon_jednostki},
           {"Wypis dla działki", "mnu_save_jr_all", szablon_jednostki},
           {"Wypis dla działki", "mnu_jr_pdf1", szablon_jednostki},
           {"Wypis z części graficznej", "mnu_zap_pdf_dz", "Brak zaznaczonych działek."},
           {"Wypis z części graficznej", "mnu_eksp_zaz_ciagly_bez_dok", szablon_dzialki},
           {"Wypis z części graficznej", "mnu_zap_pdf_jr", szablon_jednostki},
           {"Wypis dla jednostki rejestrowej", "mnu_zap_pdf_dz", szablon_dzialki},
           {"Wypis dla jednostki rejestrowej", "mnu_eksp_zaz_ciagly", szablon_dzialki},
           {"Wypis dla jednostki rejestrowej", "mnu_exp_pdf1", szablon_dzialki},
           {"Wypis dla jednostki rejestrowej", "mnu_zap_pdf_jr", zaznacz},
           {"Wypis dla jednostki rejestrowej", "mnu_jr_pdf1", zaznacz},
           {"Wypis dla jednostki rejestrowej", "mnu_save_jr_all", "Brak jednostek rejestrowych!", true},
       }) {
    SCOPED_TRACE(std::string(c.szablon) + " / " + c.polecenie);
    session().Database = c.pusty_projekt ? pusty.db() : projekt->db();
    Tinfo_dz_frame f;
    f.init();
    f.init2(c.pusty_projekt ? pusty.db() : projekt->db());
    // The template as the user picks it.
    f.zaladuj_szablony();
    auto* rodzaj = f.findChild<QMenu*>("mnu_rodzaj");
    ASSERT_TRUE(rodzaj);
    QAction* wybor = nullptr;
    for (QAction* a : rodzaj->actions())
      if (a->text() == QString::fromUtf8(c.szablon)) wybor = a;
    ASSERT_TRUE(wybor);
    wybor->trigger();
    auto* polecenie = f.findChild<QAction*>(c.polecenie);
    ASSERT_TRUE(polecenie);
    komunikaty k;
    polecenie->trigger();
    EXPECT_EQ(k.teksty, QStringList{QString::fromUtf8(c.tekst)});
  }
  session().Database = projekt->db();
}

// How each run ends is said in its words: stopped, a file that cannot be written, a design that
// cannot be read; a one-document run then leaves no file, a run of a file each tells what it
// wrote.
TEST_F(panel_wypisu, a_run_that_ends_badly_says_so_and_writes_nothing) {
  Tinfo_dz_frame f;
  f.init();
  f.init2(projekt->db());
  pasek_postepu pasek;
  pasek_postepu::ustaw_glowny(&pasek);
  const auto brak = dir.path() / "brak";  // no such folder: nothing can be written there
  const std::vector<int64_t> dzialki{dz(0), dz(1)};
  using w = wynik_wypisow;
  struct przypadek {
    const char* co;
    std::function<w(const std::filesystem::path&)> bieg;
    std::filesystem::path plik;
    bool przerwij = false;
    w wynik;
    std::string tekst;
  };
  const auto ciagly = [&](format_ciagly format) {
    return [&, format](const std::filesystem::path& plik) { return f.eksport_ciagly(dzialki, plik, format, true); };
  };
  const auto jeden = [&](const std::filesystem::path& plik) { return f.eksport_wypisow_pdf(dzialki, plik); };
  const auto arkusz = [&](const std::filesystem::path& plik) { return f.eksport_wypisow_xlsx(dzialki, plik); };
  const auto nie_zapisany = [](const std::filesystem::path& p, const char* poczatek) {
    return poczatek + ("; plik \"" + p.string() + "\" nie został zapisany.");
  };
  for (const auto& c : std::vector<przypadek>{
           {"continuous PDF stopped", ciagly(format_ciagly::pdf), dir.path() / "c.pdf", true, w::przerwany,
            nie_zapisany(dir.path() / "c.pdf", "Eksport wypisów przerwano")},
           {"continuous XLSX stopped", ciagly(format_ciagly::xlsx), dir.path() / "c.xlsx", true, w::przerwany,
            nie_zapisany(dir.path() / "c.xlsx", "Eksport wypisów przerwano")},
           {"continuous PDF, no folder", ciagly(format_ciagly::pdf), brak / "c.pdf", false, w::blad_zapisu,
            "Nie mogę zapisać pliku \"" + (brak / "c.pdf").string() + "\"."},
           {"continuous XLSX, no folder", ciagly(format_ciagly::xlsx), brak / "c.xlsx", false, w::blad_zapisu,
            "Nie mogę zapisać pliku \"" + (brak / "c.xlsx").string() + "\"."},
           {"one PDF stopped", jeden, dir.path() / "w.pdf", true, w::przerwany,
            nie_zapisany(dir.path() / "w.pdf", "Eksport wypisów przerwano")},
           {"one PDF, no folder", jeden, brak / "w.pdf", false, w::blad_zapisu,
            "Nie mogę zapisać pliku \"" + (brak / "w.pdf").string() + "\"."},
           {"one XLSX, no folder", arkusz, brak / "w.xlsx", false, w::blad_zapisu,
            "Nie mogę zapisać pliku \"" + (brak / "w.xlsx").string() + "\"."},
       }) {
    SCOPED_TRACE(c.co);
    if (c.przerwij) QMetaObject::invokeMethod(pasek.main_pb_cancel, &QPushButton::click, Qt::QueuedConnection);
    const w wynik = c.bieg(c.plik);
    EXPECT_EQ(wynik, c.wynik);
    EXPECT_EQ(Tinfo_dz_frame::msg_eksportu_wypisow(wynik, c.plik), c.tekst);
    EXPECT_FALSE(std::filesystem::exists(c.plik));
    EXPECT_TRUE(pasek.isHidden());
  }
  // The continuous print's design missing from the program's data: nothing prepared.
  const std::string dane = dir_dane;
  dir_dane = (dir.path() / "dane").string() + "/";
  const auto plik = dir.path() / "bez_szablonu.pdf";
  const w bez = f.eksport_ciagly(dzialki, plik, format_ciagly::pdf, true);
  dir_dane = dane;
  EXPECT_EQ(bez, w::blad_wypisu);
  EXPECT_EQ(Tinfo_dz_frame::msg_eksportu_wypisow(bez, plik), nie_zapisany(plik, "Nie udało się przygotować wypisu"));
  EXPECT_FALSE(std::filesystem::exists(plik));
  // A file each into a folder that is not there: the first file is named, none written.
  const auto pliki = f.eksport_plikow_pdf(dzialki, brak);
  EXPECT_EQ(pliki.wynik, w::blad_zapisu);
  EXPECT_TRUE(pliki.zapisane.empty());
  EXPECT_EQ(Tinfo_dz_frame::msg_plikow(pliki, brak),
            "Nie mogę zapisać pliku \"" + (brak / (ids[0] + ".pdf")).string() + "\". Zapisano plików PDF: 0 z 2 w folderze \"" +
                brak.string() + "\".");
  pasek_postepu::ustaw_glowny(nullptr);
}

TEST(uslugi_operatu_zastepcze, follow_the_project_opened_last) {
  test::temp_dir dir;
  auto a = kit::db::store::open(dir / "a.kk5", model_projektu());
  auto b = kit::db::store::open(dir / "b.kk5", model_projektu());
  ASSERT_TRUE(a && b);
  const auto plik = dir / "r.pdf";
  test::write_file(plik, "%PDF-1.4");
  QWidget okno;
  zapewniaj_uslugi_operatu();
  zapewnij_uslugi_operatu(&okno, a->get());
  // The shell's own dialog stays over the next lending.
  uslugi_sesji().operat.dialog = [](std::string_view p) { return std::optional<opis_dokumentu>({std::string(p), ""}); };
  a->reset();  // the first project closed, another opened
  zapewnij_uslugi_operatu(&okno, b->get());
  EXPECT_GT(plik_do_operatu(session(), plik.string(), "Raport"), 0);
  const auto r = (*b)->execute_list("select Nazwa from Dok where Typ=1001");
  ASSERT_TRUE(r && r->rows.size() == 1);
  EXPECT_EQ(kit::to_text(r->rows[0][0]), "Raport");
  // A frame's own services are never replaced.
  int64_t wlasne = 0;
  uslugi_sesji().operat.zapisz_plik = [&](std::string_view, std::string_view, std::string_view, double, std::string_view) {
    return ++wlasne;
  };
  zapewnij_uslugi_operatu(&okno, b->get());
  EXPECT_EQ(plik_do_operatu(session(), plik.string(), "Raport"), 1);
  uslugi_sesji().operat = {};
}

}  // namespace
