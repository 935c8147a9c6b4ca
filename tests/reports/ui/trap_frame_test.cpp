// The tab "Raporty" over the county's project: the program's parcel index runs from the
// template menu through its scope dialog into the preview, every save format writes a file its
// peer opens, a template that cannot be fetched runs nothing, and a failed start keeps no
// parents' names in the session.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../registers/wypis/projekt_wypisu.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/io/process.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "reports/ui/trap_frame.h"
#include "common/ui/tatlas_pytaj_dlg.h"
#include "reports/ui/trap_wyk_dlg.h"
#include "kit/gis/map.h"
#include "support/sesja_testowa.h"
#include "map_service/usluga_sceny.h"

namespace {

using namespace dira;

/// Answers the next modal window: the scope dialog with its precinct, or a message box.
void odpowiedz(int obreb = 0, bool *byl_komunikat = nullptr) {
  // Looks again every 50 ms, without a limit, until the scope dialog or a message box is on top,
  // so it is armed only where one is sure to come. `byl_komunikat` must outlive the wait. The
  // scope dialog gets the precinct at index `obreb`, with 0 for the first entry.
  QTimer::singleShot(50, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* d = dynamic_cast<Trap_wyk_dlg*>(w)) {
      d->cx_obr->setCurrentIndex(obreb);
      d->findChild<QPushButton*>("BitBtn1")->click();
    } else if (auto* m = dynamic_cast<QMessageBox*>(w)) {
      if (byl_komunikat) *byl_komunikat = true;
      m->accept();
    } else {
      odpowiedz(obreb, byl_komunikat);
    }
  });
}

// Shares one project between the tests and gives each a fresh session and temporary directory. The
// frame is not part of the fixture: each test builds its own and decides whether to give it the
// project with init2.
class ramka_raportow : public ::testing::Test {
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
    // With no server in the session, a template known only by its server id cannot be fetched; the
    // first test relies on this.
    session().db_srv = nullptr;
    // The global directories are kept here and put back in TearDown.
    stary_dir_user = dir_user;
    stary_dir_dane = dir_dane;
    dir_user = dir.path().string() + "/";
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  }
  void TearDown() override {
    dir_user = stary_dir_user;
    dir_dane = stary_dir_dane;
  }
  static inline test::projekt_wypisu* projekt = nullptr;
  test::sesja_testowa sesja;
  test::temp_dir dir;
  std::string stary_dir_user, stary_dir_dane;
  const std::filesystem::path szablon = std::string(DIRA_SOURCE_DIR) + "/data/raporty/zestawienia/skorowidz_dzialek.rpt.xml";
};

TEST_F(ramka_raportow, the_parcel_index_runs_from_the_menu_and_saves_in_every_format) {
  Trap_frame f;
  f.init2(projekt->db());
  f.resize(1200, 800);
  // The menu offers the program's template.
  Q_EMIT f.menu_szablonow()->aboutToShow();
  // The entry is looked for one level down, in the submenus, and stays null if the menu does not
  // offer it.
  QAction* pozycja = nullptr;
  for (QAction* a : f.menu_szablonow()->actions())
    if (a->menu())
      for (QAction* b : a->menu()->actions())
        if (b->text() == "Skorowidz działek") pozycja = b;
  ASSERT_NE(pozycja, nullptr);
  // Queued first, because trigger() does not return before the scope dialog is closed.
  odpowiedz();
  pozycja->trigger();
  // `doc` refers to the frame's own document and follows later runs; that is why the page count is
  // copied to a number before the failing start below.
  const auto& doc = f.dokument();
  ASSERT_GE(doc.page_count(), 1);
  // Joined into one string, so that a text can be searched for without knowing its page or
  // position.
  const QString teksty = doc.texts().join("|");
  EXPECT_TRUE(teksty.contains("SKOROWIDZ DZIAŁEK"));
  EXPECT_TRUE(teksty.contains("[1/1] GMINA LESZNO"));  // owners loaded per row (option oso)
  EXPECT_TRUE(teksty.contains("Zaborów"));
  EXPECT_EQ(f.stan().nazwa_raportu, "Skorowidz działek");
  EXPECT_EQ(f.get_rap_opcja("oso"), "1");

  struct przypadek {
    format_zapisu f;
    const char* plik;
    std::vector<std::string> sprawdz;  // a command that must succeed on the file ("@" stands for it)
  } przypadki[] = {
      {format_zapisu::pdf, "r.pdf", {"qpdf", "--check", "@"}},
      {format_zapisu::xlsx, "r.xlsx", {"/usr/bin/python3", "-c", "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])", "@"}},
      {format_zapisu::odt, "r.odt", {"unzip", "-t", "@"}},
      {format_zapisu::csv, "r.csv", {"grep", "-q", "GMINA LESZNO", "@"}},
      {format_zapisu::png, "r.png", {"identify", "@"}},
      {format_zapisu::jpg, "r.jpg", {"identify", "@"}},
      {format_zapisu::tif, "r.tif", {"identify", "@"}},
      {format_zapisu::docx, "r.docx", {"unzip", "-t", "@"}},
  };
  for (const auto& p : przypadki) {
    // This format is tried only where the office program it depends on is available.
    if (p.f == format_zapisu::docx && !kit::report::office_available()) continue;
    // Not constant, because picture formats may write other names: for a report of three pages
    // saved as r.png the file checked is r_1.png.
    auto plik = dir / p.plik;
    ASSERT_TRUE(f.zapisz(p.f, plik)) << p.plik;
    // A report of several pages gives one picture per page.
    if (!std::filesystem::exists(plik) && doc.page_count() > 1)
      plik = dir / (plik.stem().string() + "_1" + plik.extension().string());
    // The first entry of `sprawdz` is the program and the rest its arguments, with "@" replaced by
    // the file's path: for the PDF that runs qpdf with --check and the path of r.pdf.
    std::vector<std::string> args(p.sprawdz.begin() + 1, p.sprawdz.end());
    for (auto& a : args)
      if (a == "@") a = plik.string();
    const auto r = kit::io::run(p.sprawdz.front(), args, std::chrono::minutes(2), true);
    EXPECT_EQ(r.exit_code, 0) << p.plik << ": " << r.out << r.err;
  }

  // A server template that cannot be fetched says so and runs nothing: the pages stay.
  const int strony = doc.page_count();
  bool komunikat = false;
  // Template 77 is given by id alone, without a file, so it would have to come from the server.
  // The message box has to be answered, or start_rap would not return.
  odpowiedz(0, &komunikat);
  f.start_rap(77, "Inny raport");
  EXPECT_TRUE(komunikat);
  EXPECT_EQ(f.dokument().page_count(), strony);
  // The old template has to stay together with the old pages, as the failed start must not leave
  // the frame half changed.
  EXPECT_EQ(f.szablon().name, "Skorowidz działek");
}

TEST_F(ramka_raportow, parents_names_hold_for_the_run_only) {
  session().imiona_r = false;
  Trap_frame f;
  f.init2(projekt->db());
  bool w_biegu = false;
  // Puts a handler in place of the real report: it notes what the run's context says about
  // parents' names and then fails. The template below sets the option but names no kind of report,
  // and this handler is the one that runs for it.
  f.dodaj_rodzaj(rodzaj_raportu::skorowidz_dz, [&](Trap_frame& r, const wywolanie_raportu&) {
    w_biegu = r.kontekst_biegu().imiona_r;
    throw std::runtime_error("report failed");
  });
  const auto plik = dir / "t.rpt.xml";
  test::write_file(plik, R"(<report format="report" name="T"><option key="oso_imiona_r">1</option><page/></report>)");
  // The exception has to come through start_rap to the caller, and the clean-up has to happen on
  // the way.
  EXPECT_THROW(f.start_rap(0, "T", plik), std::runtime_error);
  EXPECT_TRUE(w_biegu);
  // The option was on in the run's context, yet the session's own flag must still be off, although
  // the run never ended normally.
  EXPECT_FALSE(session().imiona_r);
  // The preview was unlocked: a new document paints.
  EXPECT_NO_THROW(f.podglad()->repaint());
}

TEST_F(ramka_raportow, without_a_project_nothing_runs) {
  // SetUp has put a database in the session, so the missing init2 alone leaves this frame without
  // a project.
  Trap_frame f;
  bool komunikat = false;
  odpowiedz(0, &komunikat);
  f.start_rap(0, "Skorowidz działek", szablon);
  EXPECT_TRUE(komunikat);
  EXPECT_EQ(f.dokument().page_count(), 0);
}

TEST_F(ramka_raportow, zapisz_do_atlasu_asks_for_one_of_the_maps_atlases_and_files_the_page_of_each_parcel) {
  Trap_frame f;
  f.init2(projekt->db());
  kit::gis::map m;
  // The layers carry the prefix "ATLAS_", which the dialog leaves out. They are added in the
  // opposite order to the one in which the dialog is expected to offer them.
  for (const char* n : {"ATLAS_Sekcje", "ATLAS_Arkusze"}) {
    auto l = std::make_unique<kit::gis::vector_layer>();
    l->name = n;
    m.add(std::move(l));
  }
  // The service works on `m` through a pointer, and the frame gets at the service through the
  // function set below.
  usluga_sceny usluga(&m);
  f.mapa = [&usluga] { return &usluga; };
  auto* db = projekt->db();
  // Both atlases have a sheet for parcel X.1, told apart by __idMapy: 71 in "Arkusze" and 72 in
  // "Sekcje". The number stored at the end shows which atlas was used.
  ASSERT_TRUE(db->execute("insert into Obj (Typ, Attr) values ('ATLAS_Arkusze', ?), ('ATLAS_Sekcje', ?)",
                          {std::string(R"({"idDzialki":"X.1","__idMapy":71})"),
                           std::string(R"({"idDzialki":"X.1","__idMapy":72})")}));
  // A kept report of one page for parcel X.1.
  kit::report::prepared_document strona;
  auto wzor = kit::report::report_template::parse(
      R"(<report format="report"><band kind="report-title" height="20"><text left="10" top="5" width="80" height="8">Wykaz zmian X.1</text></band></report>)");
  ASSERT_TRUE(wzor);
  kit::report::engine e;
  ASSERT_TRUE(e.prepare(*wzor, strona, false));
  // The table of kept pages is filled by hand instead of by a run: `idd` names the parcel,
  // matching idDzialki of the sheets, and `raport` holds the prepared page in its saved form. The
  // columns are defined before the table is created, and the row is finished with post().
  auto& t = f.stan().tatlas;
  t.define({{"idd", kit::mem::ftype::text, 60}, {"raport", kit::mem::ftype::memo, 0}});
  t.create();
  t.append();
  t.set("idd", std::string("X.1"));
  t.set("raport", strona.save());
  t.post();

  // The project is a served one (as the shell marks it): the sheet's picture is the server's, Dir 1.
  session().lokalnie = false;
  std::vector<QString> oferowane;
  // Reads the names offered before choosing, as the dialog is gone once trigger() returns. An
  // ASSERT in here leaves only the lambda, not the test.
  QTimer::singleShot(50, [&] {
    auto* d = dynamic_cast<Tatlas_pytaj_dlg*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < d->cx_naz->count(); ++i) oferowane.push_back(d->cx_naz->itemText(i));
    d->cx_naz->setCurrentText("Arkusze");
    d->findChild<QPushButton*>("BitBtn1")->click();
  });
  // The action is found by its object name among the frame's children; trigger() returns after the
  // dialog has been answered.
  for (QAction* a : f.findChildren<QAction*>())
    if (a->objectName() == "mnu_atlas") a->trigger();
  session().lokalnie = true;
  EXPECT_EQ(oferowane, (std::vector<QString>{"Arkusze", "Sekcje"}));  // as the legend lists them
  // A PNG file starts with one byte that is not text, followed by the letters PNG. substr counts
  // from 1, so three bytes from position 2 give exactly those letters.
  const auto r = db->execute_list("select Idd, Nazwa, substr(Dok,2,3), Rozmiar, Dir from Dok where Typ=4");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 1u);  // the sheet of the chosen atlas only
  EXPECT_EQ(std::get<int64_t>(r->rows[0][0]), 71);
  EXPECT_EQ(kit::to_text(r->rows[0][1]), "X.1");
  const auto* png = std::get_if<kit::blob>(&r->rows[0][2]);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(png->data()), png->size()), "PNG");
  EXPECT_EQ(r->rows[0][4], kit::value(int64_t{1}));
  // Cancelled: nothing more.
  QTimer::singleShot(50, [] { QApplication::activeModalWidget()->close(); });
  for (QAction* a : f.findChildren<QAction*>())
    if (a->objectName() == "mnu_atlas") a->trigger();
  // Still the one row from the first run, so closing the dialog files nothing.
  EXPECT_EQ(db->execute_list("select count(*) from Dok where Typ=4")->rows[0][0], kit::value(int64_t{1}));
  // The project is shared by the suite, so the filed page and the sheets are removed again.
  db->execute("delete from Dok where Typ=4");
  db->execute("delete from Obj where Typ like 'ATLAS_%'");
}

TEST(wybor_atlasu, the_current_atlas_else_the_first_and_none_without_atlases) {
  // A current atlas that is not on the list, such as "C" beside "A" and "B", falls back to the
  // first. An empty list gives an empty name, though the dialog still ends with `ok` set.
  struct przypadek {
    std::vector<QString> atlasy;
    QString biezacy, wybrany;
  } const przypadki[] = {
      {{"A", "B"}, "B", "B"},
      {{"A", "B"}, "C", "A"},
      {{"A", "B"}, "", "A"},
      {{}, "A", ""},
  };
  for (const auto& p : przypadki) {
    Tatlas_pytaj_dlg d(p.atlasy, p.biezacy);
    // The button is clicked without showing the dialog, so no timer is needed.
    d.findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.atlas, p.wybrany) << p.biezacy.toStdString();
  }
}

TEST_F(ramka_raportow, wstaw_na_mape_hands_the_asked_page_as_a_picture_to_the_map) {
  Trap_frame f;
  f.init2(projekt->db());
  // The handler shows the report and asks nothing, so start_rap needs no answer queued for a scope
  // dialog.
  f.dodaj_rodzaj(rodzaj_raportu::skorowidz_dz, [](Trap_frame& r, const wywolanie_raportu&) { r.pokaz_raport(false); });
  const auto plik = dir / "dwie.rpt.xml";
  // The summary band starts a new page, which gives two pages from a template without data. The
  // second page has longer and lower texts, so its cropped picture has to differ in size from the
  // first.
  test::write_file(plik, R"(<report format="report" name="Dwie"><page paper="A4"/>
    <band kind="report-title" height="20"><text left="10" top="5" width="80" height="10">Strona pierwsza</text></band>
    <band kind="report-summary" height="20" start-new-page="true">
      <text left="10" top="5" width="150" height="10">Strona druga, dłuższa</text>
      <text left="10" top="15" width="20" height="5">2</text></band>
    </report>)");
  f.start_rap(0, "Dwie", plik);
  ASSERT_EQ(f.dokument().page_count(), 2);
  std::vector<std::pair<int, int>> rozmiary;
  // The picture is read during the call and only its size is kept, so nothing here depends on how
  // long the file exists.
  f.wstaw_na_mape = [&](const std::filesystem::path& p) {
    const QImage img(QString::fromStdString(p.string()));
    rozmiary.emplace_back(img.width(), img.height());
  };
  QAction* wstaw = nullptr;
  for (QAction* a : f.findChildren<QAction*>())
    if (a->objectName() == "mnu_wstaw_na_mape") wstaw = a;
  ASSERT_NE(wstaw, nullptr);
  // The page asked for; 0 or a text gives the first; a cancelled question places nothing.
  struct przypadek {
    // What is typed into the question, and whether it is then cancelled.
    const char* wpis;
    bool anuluj;
  } const przypadki[] = {{"2", false}, {"0", false}, {"abc", false}, {"2", true}};
  for (const auto& p : przypadki) {
    // The case is captured by value and the answer queued before trigger(), which waits for the
    // question to close.
    QTimer::singleShot(50, [p] {
      auto* d = dynamic_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->windowTitle(), "Podaj numer strony");
      d->setTextValue(p.wpis);
      p.anuluj ? d->reject() : d->accept();
    });
    wstaw->trigger();
  }
  // Four questions give three pictures: the page for "2", then the first page for "0" and for
  // "abc"; the cancelled one adds none. So entries 1 and 2 are the same size and entry 0 is not.
  ASSERT_EQ(rozmiary.size(), 3u);
  // Cropped to what is drawn: the second page's texts cover more than the first page's.
  EXPECT_EQ(rozmiary[1], rozmiary[2]);
  EXPECT_NE(rozmiary[0], rozmiary[1]);
}

}  // namespace
