// The tab "Budynki, lokale" over the county project: its bar in order with the captions and
// tips the surveyor knows (the sheet and report items disabled until they come), the columns of
// both lists, the filter dialog (a subject chosen selects "będące własnością:", which without a
// subject lets no OK through; "Anuluj" keeps the lists), a load that shows what the logic
// lists; the sheet beside the lists following the focus once it rests, and the sheets of the
// ticked buildings into one PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "common/katalogi.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/lookup_combo.h"
#include "model/opcje.h"
#include "registers/budynki_lista.h"
#include "registers/projekt_gml.h"
#include "registers/ui/budlok_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"

namespace {

using namespace dira;

class Budlok : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sheets' templates of the source tree.
    stary_dir_dane = dir_dane;
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    opc_wczytaj(opc_projekt);
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; }});
    ASSERT_NE(r.budlok, nullptr);
    r.kontekst->toast = [this](const QString& t) { toasty.push_back(t); };
    r.kontekst->informacja = [this](const QString& t) { toasty.push_back(t); };
    for (const char* n : {"fdzialki", "fbudlok"}) ramki.init(n, p.db());
  }
  void TearDown() override {
    ramki.zamykanie();
    opc_wyczysc();
    dir_dane = stary_dir_dane;
  }
  std::vector<std::string> pokazane(panel_rejestru* l, const char* pole) {
    std::vector<std::string> out;
    for (const int row : l->siatka()->display_order_rows()) out.push_back(l->siatka()->display_text(row, pole).toStdString());
    return out;
  }

  test::projekt_gml p{{test::powiat()}};
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  ramki_rejestrow r;
  std::vector<QString> toasty;
  std::string stary_dir_dane;
};

TEST_F(Budlok, TheBarHoldsTheCommandsInOrderWithTheSheetAndReportItemsDisabled) {
  auto* bar = r.budlok->findChild<QToolBar*>("barm");
  ASSERT_NE(bar, nullptr);
  QStringList napisy;
  for (auto* a : bar->actions())
    if (!a->isSeparator()) napisy << a->text();
  EXPECT_EQ(napisy, (QStringList{"Wczytaj", "Pokaż na mapie", "Raporty", "Drukuj", "Zapisz"}));
  auto* wczytaj = r.budlok->findChild<QAction*>("mnu_zaladuj");
  ASSERT_NE(wczytaj, nullptr);
  EXPECT_EQ(wczytaj->toolTip(), "Załaduj dane z bazy");
  EXPECT_TRUE(wczytaj->isEnabled());
  EXPECT_EQ(r.budlok->findChild<QAction*>("mnu_druk1")->toolTip(), "Drukuj informację o budynku/lokalu");
  EXPECT_FALSE(r.budlok->findChild<QAction*>("mnu_druk1")->isEnabled());

  struct menu_ {
    const char* nazwa;
    QStringList pozycje;
  };
  for (const auto& m : {menu_{"mnu_rap",
                              {"Zestawienie budynków", "Zestawienie lokali",
                               "Podsumowanie budynków ze względu na funkcję (rodzaj wg KŚT)"}},
                        menu_{"mnu_save", {"PDF", "PDF (zaznaczone budynki)", "RTF", "DOCX"}}}) {
    SCOPED_TRACE(m.nazwa);
    auto* menu = r.budlok->findChild<QMenu*>(m.nazwa);
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QStringList pozycje;
    for (auto* a : menu->actions()) {
      pozycje << a->text();
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_EQ(pozycje, m.pozycje);
  }
}

TEST_F(Budlok, TheListsShowTheirColumnsAndWhatTheLogicLoads) {
  // "Anuluj" keeps the lists as they were (none loaded yet).
  r.kontekst->wykonaj = [](QDialog& d) { d.reject(); };
  r.budlok->mnu_zaladujClick();
  EXPECT_EQ(r.budlok->tbud().record_count(), 0);

  r.kontekst->wykonaj = [](QDialog& d) {
    auto& f = static_cast<Tbudlok_filtr_dlg&>(d);
    EXPECT_EQ(f.windowTitle(), "Filtr budynków/lokali");
    EXPECT_TRUE(f.rb_all->isChecked());
    f.findChild<QPushButton*>("btn_ok")->click();
  };
  r.budlok->mnu_zaladujClick();
  kit::mem::table wzor;
  ASSERT_TRUE(zaladuj_budynki(p.k(), wzor, std::nullopt));
  std::vector<std::string> idb, kw, adrt;
  for (wzor.first(); !wzor.eof(); wzor.next()) {
    idb.push_back(wzor.as_text("idb"));
    kw.push_back(wzor.as_text("kw"));
    adrt.push_back(wzor.as_text("adrt"));
  }
  auto* bud = r.budlok->lista_budynkow();
  EXPECT_EQ(pokazane(bud, "idb"), idb);
  EXPECT_EQ(pokazane(bud, "kw"), kw);
  EXPECT_EQ(pokazane(bud, "adrt"), adrt);
  EXPECT_EQ(pokazane(bud, "status").front(), "wybudowany");

  auto naglowki = [](panel_rejestru* l) {
    QStringList out;
    auto* h = l->siatka()->view()->horizontalHeader();
    for (int i = 0; i < h->count(); ++i)
      if (const int c = h->logicalIndex(i); !h->isSectionHidden(c))
        out << h->model()->headerData(c, Qt::Horizontal).toString();
    return out;
  };
  EXPECT_EQ(naglowki(bud), (QStringList{"Id. budynku", "Status", "Rodzaj wg KŚT", "Numer KW", "Pow. zabudowy",
                                        "Id. jednostki rejestrowej", "Adres"}));
  EXPECT_EQ(naglowki(r.budlok->lista_lokali()),
            (QStringList{"Id. lokalu", "Rodzaj lokalu", "Numer KW", "Pow. użytkowa", "Id. jednostki rejestrowej", "Adres"}));
}

TEST_F(Budlok, TheFilterDialogTakesASubjectOrNoOk) {
  Tbudlok_filtr_dlg d(p.k());
  auto* ok = d.findChild<QPushButton*>("btn_ok");
  ASSERT_GT(d.tos.record_count(), 20);
  d.rb_wl->setChecked(true);
  EXPECT_FALSE(ok->isEnabled()) << "no subject chosen";
  d.rb_all->setChecked(true);
  EXPECT_TRUE(ok->isEnabled());
  d.cx_wl->setCurrentIndex(0);
  EXPECT_TRUE(d.rb_wl->isChecked()) << "a subject chosen selects \"będące własnością:\"";
  EXPECT_TRUE(ok->isEnabled());
  const auto f = d.filtr();
  EXPECT_TRUE(f.wlasciciel);
  ASSERT_TRUE(f.podmiot);

  // The load of that subject shows what the logic keeps.
  r.kontekst->wykonaj = [&](QDialog& dlg) {
    auto& x = static_cast<Tbudlok_filtr_dlg&>(dlg);
    x.cx_wl->set_key(QVariant::fromValue<qlonglong>(*f.podmiot));
    x.findChild<QPushButton*>("btn_ok")->click();
  };
  r.budlok->mnu_zaladujClick();
  kit::mem::table wzor;
  ASSERT_TRUE(zaladuj_budynki(p.k(), wzor, jednostki_filtra(p.k(), f)));
  EXPECT_EQ(r.budlok->tbud().record_count(), wzor.record_count());
}

// The first building's sheet with the load; a focus moved along the list builds one sheet, of
// the row it rests on; the items that print and save it are enabled once a sheet is there.
TEST_F(Budlok, TheSheetFollowsTheFocusOnceItRests) {
  r.kontekst->wykonaj = [](QDialog& d) { d.findChild<QPushButton*>("btn_ok")->click(); };
  r.budlok->mnu_zaladujClick();
  auto* bud = r.budlok->lista_budynkow();
  auto idb_wiersza = [&](int poz) {
    return bud->siatka()->display_text(bud->siatka()->display_order_rows()[static_cast<size_t>(poz)], "idb");
  };
  auto zawiera = [&](const QString& s) {
    return std::ranges::any_of(r.budlok->karta().texts(), [&](const QString& t) { return t.contains(s); });
  };
  ASSERT_EQ(r.budlok->karta().page_count(), 1);
  EXPECT_TRUE(zawiera(idb_wiersza(0)));
  EXPECT_TRUE(r.budlok->findChild<QAction*>("mnu_druk1")->isEnabled());
  for (int i = 1; i <= 4; ++i) bud->siatka()->focus_display_row(i);
  EXPECT_TRUE(zawiera(idb_wiersza(0))) << "nothing built before the focus rests";
  QElapsedTimer t;
  t.start();
  while (!zawiera(idb_wiersza(4)) && t.elapsed() < 5000) {
    QEventLoop l;
    QTimer::singleShot(20, &l, &QEventLoop::quit);
    l.exec();
  }
  EXPECT_TRUE(zawiera(idb_wiersza(4)));
  EXPECT_FALSE(zawiera(idb_wiersza(1)));
  EXPECT_TRUE(zawiera("INFORMACJA O BUDYNKU"));
}

// "PDF (zaznaczone budynki)": nothing ticked asks for the buildings; three ticked write their
// three sheets in the order they were ticked, and the sheet beside the lists stays.
TEST_F(Budlok, TheTickedBuildingsSheetsGoIntoOnePdf) {
  r.kontekst->wykonaj = [](QDialog& d) { d.findChild<QPushButton*>("btn_ok")->click(); };
  r.budlok->mnu_zaladujClick();
  test::temp_dir dir;
  const auto plik = dir / "karty.pdf";
  int pytania = 0;
  r.kontekst->plik_zapisu = [&](const QString& filtr, const QString& rozszerzenie) {
    ++pytania;
    EXPECT_EQ(filtr, "Pliki PDF|*.pdf");
    EXPECT_EQ(rozszerzenie, ".pdf");
    return QString::fromStdString(plik.string());
  };
  r.budlok->mnu_pdf_zazClick();
  EXPECT_EQ(toasty, (std::vector<QString>{"Proszę zaznaczyć budynki do wydruku!"}));
  EXPECT_EQ(pytania, 0);

  auto* bud = r.budlok->lista_budynkow();
  const auto wiersze = bud->siatka()->display_order_rows();
  std::vector<std::string> idb;
  for (size_t poz : {6u, 2u, 9u}) {
    bud->siatka()->toggle_mark(bud->siatka()->key_of(wiersze[poz]));
    idb.push_back(bud->siatka()->display_text(wiersze[poz], "idb").toStdString());
  }
  const QStringList przed = r.budlok->karta().texts();
  toasty.clear();
  r.budlok->mnu_pdf_zazClick();
  EXPECT_EQ(toasty, (std::vector<QString>{"Eksport zakończony."}));
  EXPECT_EQ(r.budlok->karta().texts(), przed);
  ASSERT_TRUE(std::filesystem::exists(plik));
  const auto txt = dir / "s.txt";
  for (size_t strona = 0; strona < 3; ++strona) {
    SCOPED_TRACE(strona);
    const std::string nr = std::to_string(strona + 1);
    const std::string polecenie = "pdftotext -f " + nr + " -l " + nr + " '" + plik.string() + "' '" + txt.string() + "'";
    ASSERT_EQ(std::system(polecenie.c_str()), 0);
    const std::string s = test::read_file(txt);
    EXPECT_NE(s.find("INFORMACJA O BUDYNKU"), std::string::npos) << s;
    for (size_t i = 0; i < idb.size(); ++i)
      EXPECT_EQ(s.find(idb[i]) != std::string::npos, i == strona) << idb[i] << "\n" << s;
  }
  EXPECT_NE(std::system(("pdftotext -f 4 -l 4 '" + plik.string() + "' /dev/null 2>/dev/null").c_str()), 0)
      << "three pages";
}

}  // namespace
