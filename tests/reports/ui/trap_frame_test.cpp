// The tab "Raporty" over the county's project: the program's parcel index runs from the
// template menu through its scope dialog into the preview, every save format writes a file its
// peer opens, a template that cannot be fetched runs nothing, and a failed start keeps no
// parents' names in the session.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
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
#include "reports/ui/trap_wyk_dlg.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

/// Answers the next modal window: the scope dialog with its precinct, or a message box.
void odpowiedz(int obreb = 0, bool *byl_komunikat = nullptr) {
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
    session().db_srv = nullptr;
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
  QAction* pozycja = nullptr;
  for (QAction* a : f.menu_szablonow()->actions())
    if (a->menu())
      for (QAction* b : a->menu()->actions())
        if (b->text() == "Skorowidz działek") pozycja = b;
  ASSERT_NE(pozycja, nullptr);
  odpowiedz();
  pozycja->trigger();
  const auto& doc = f.dokument();
  ASSERT_GE(doc.page_count(), 1);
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
    if (p.f == format_zapisu::docx && !kit::report::office_available()) continue;
    auto plik = dir / p.plik;
    ASSERT_TRUE(f.zapisz(p.f, plik)) << p.plik;
    // A report of several pages gives one picture per page.
    if (!std::filesystem::exists(plik) && doc.page_count() > 1)
      plik = dir / (plik.stem().string() + "_1" + plik.extension().string());
    std::vector<std::string> args(p.sprawdz.begin() + 1, p.sprawdz.end());
    for (auto& a : args)
      if (a == "@") a = plik.string();
    const auto r = kit::io::run(p.sprawdz.front(), args, std::chrono::minutes(2), true);
    EXPECT_EQ(r.exit_code, 0) << p.plik << ": " << r.out << r.err;
  }

  // A server template that cannot be fetched says so and runs nothing: the pages stay.
  const int strony = doc.page_count();
  bool komunikat = false;
  odpowiedz(0, &komunikat);
  f.start_rap(77, "Inny raport");
  EXPECT_TRUE(komunikat);
  EXPECT_EQ(f.dokument().page_count(), strony);
  EXPECT_EQ(f.szablon().name, "Skorowidz działek");
}

TEST_F(ramka_raportow, parents_names_hold_for_the_run_only) {
  session().imiona_r = false;
  Trap_frame f;
  f.init2(projekt->db());
  bool w_biegu = false;
  f.dodaj_rodzaj(rodzaj_raportu::skorowidz_dz, [&](Trap_frame& r, const wywolanie_raportu&) {
    w_biegu = r.kontekst_biegu().imiona_r;
    throw std::runtime_error("report failed");
  });
  const auto plik = dir / "t.rpt.xml";
  test::write_file(plik, R"(<report format="report" name="T"><option key="oso_imiona_r">1</option><page/></report>)");
  EXPECT_THROW(f.start_rap(0, "T", plik), std::runtime_error);
  EXPECT_TRUE(w_biegu);
  EXPECT_FALSE(session().imiona_r);
  // The preview was unlocked: a new document paints.
  EXPECT_NO_THROW(f.podglad()->repaint());
}

TEST_F(ramka_raportow, without_a_project_nothing_runs) {
  Trap_frame f;
  bool komunikat = false;
  odpowiedz(0, &komunikat);
  f.start_rap(0, "Skorowidz działek", szablon);
  EXPECT_TRUE(komunikat);
  EXPECT_EQ(f.dokument().page_count(), 0);
}

}  // namespace
