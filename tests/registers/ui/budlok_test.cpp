// The tab "Budynki, lokale" over the county project: its bar in order with the captions and
// tips the surveyor knows (the sheet and report items disabled until they come), the columns of
// both lists, the filter dialog (a subject chosen selects "będące własnością:", which without a
// subject lets no OK through; "Anuluj" keeps the lists), a load that shows what the logic
// lists; the sheet beside the lists following the focus once it rests, and the sheets of the
// ticked buildings into one PDF; the list reports over the loaded lists; the panel sizes kept in
// opcje.ini; a premises' sheet moving the buildings list to its building.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <QTimer>

#include "common/katalogi.h"
#include "common/session.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/io/ini.h"
#include "kit/report/export.h"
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
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; }});
    ASSERT_NE(r.budlok, nullptr);
    r.kontekst->toast = [this](const QString& t) { toasty.push_back(t); };
    r.kontekst->informacja = [this](const QString& t) { toasty.push_back(t); };
    for (const char* n : {"fdzialki", "fbudlok"}) ramki.init(n, p.db());
  }
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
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
  // The kind by its caption, never its code: the county file's 2015 codes (110, 109, 102).
  const std::map<std::string, std::string> rodzaje{{"110", "budynek mieszkalny"},
                                                   {"109", "pozostały budynek niemieszkalny"},
                                                   {"102", "budynek transportu i łączności"}};
  std::vector<std::string> kst;
  for (wzor.first(); !wzor.eof(); wzor.next()) {
    ASSERT_TRUE(rodzaje.contains(wzor.as_text("kst"))) << wzor.as_text("kst");
    kst.push_back(rodzaje.at(wzor.as_text("kst")));
  }
  EXPECT_EQ(pokazane(bud, "kst"), kst);
  // The sheet of the building in focus is offered under its id, "." and "/" made "_".
  std::string plik = "Informacja_z_EGiB_" + pokazane(bud, "idb").front();
  std::replace_if(plik.begin(), plik.end(), [](char c) { return c == '.' || c == '/'; }, '_');
  EXPECT_EQ(r.budlok->nazwa_pliku_karty(), plik);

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
  EXPECT_TRUE(test::czekaj_az([&] { return zawiera(idb_wiersza(4)); }));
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

// "Raporty" over the loaded county lists: the buildings list in the preview window, the list kept
// on its row; the KŚT summary refused in a project of the 2015 schemas; the premises list, with
// no premises loaded, does nothing.
TEST_F(Budlok, TheReportsRunOverTheLoadedLists) {
  r.kontekst->wykonaj = [](QDialog& d) { d.findChild<QPushButton*>("btn_ok")->click(); };
  r.budlok->mnu_zaladujClick();
  auto* bud = r.budlok->lista_budynkow();
  bud->siatka()->focus_display_row(5);
  const int64_t w_fokusie = bud->siatka()->focused_key();
  QStringList okna;
  int stron = 0;
  r.kontekst->wykonaj = [&](QDialog& d) {
    okna << d.windowTitle();
    if (auto* p = dynamic_cast<Tbudlok_podglad_dlg*>(&d)) stron = p->dokument.page_count();
  };
  auto* menu = r.budlok->findChild<QMenu*>("mnu_rap");
  Q_EMIT menu->aboutToShow();
  QStringList dostepne;
  for (auto* a : menu->actions())
    if (a->isEnabled()) dostepne << a->objectName();
  EXPECT_EQ(dostepne, (QStringList{"mnu_rap_bud", "mnu_rap_kst"})) << "no premises in the county";
  r.budlok->findChild<QAction*>("mnu_rap_bud")->trigger();
  EXPECT_EQ(okna, QStringList{"Zestawienie budynków"});
  EXPECT_EQ(stron, 1);
  EXPECT_EQ(r.budlok->raport().trap2.record_count(), 15);
  EXPECT_EQ(bud->siatka()->focused_key(), w_fokusie);
  r.budlok->mnu_rap_lokClick();
  r.budlok->mnu_rap_podsumowanieClick();
  EXPECT_EQ(okna, QStringList{"Zestawienie budynków"});
  EXPECT_EQ(toasty, (std::vector<QString>{"Raport działa tylko dla GML w wersji 2021"}));
}

// "Zestawienie lokali" names the building in focus, shows the user's choice of addresses and
// keeps the new one for the session; "Anuluj" runs nothing.
TEST_F(Budlok, ThePremisesReportAsksForItsScope) {
  const test::sesja_testowa sesja;
  r.kontekst->wykonaj = [](QDialog& d) { d.findChild<QPushButton*>("btn_ok")->click(); };
  r.budlok->mnu_zaladujClick();
  r.budlok->lista_budynkow()->siatka()->focus_display_row(0);
  const QString idb = r.budlok->lista_budynkow()->siatka()->display_text(
      r.budlok->lista_budynkow()->siatka()->focused_row(), "idb");
  const bool adresy = session().opcje_usera.rap_adr_os;
  // The premises list of a generated block of flats is what the frame walks; here the county's
  // buildings and an empty premises list only show the dialog's rules.
  kit::mem::table& tlok = r.budlok->tlok();
  tlok.append();
  tlok.set("id", int64_t{999999});
  tlok.set("idl", std::string("143204_2.0033.1.1_BUD.1_LOK"));
  tlok.post();
  QStringList okna;
  r.kontekst->wykonaj = [&](QDialog& d) {
    okna << d.windowTitle();
    if (auto* z = dynamic_cast<Trap_zest_lok_dlg*>(&d)) {
      EXPECT_EQ(z->rb_1->text(), "dla budynku: " + idb);
      EXPECT_TRUE(z->rb_1->isChecked());
      EXPECT_EQ(z->cx_adr->isChecked(), adresy);
      d.reject();
    }
  };
  r.budlok->mnu_rap_lokClick();
  EXPECT_EQ(okna, QStringList{"Zestawienie lokali"}) << "cancelled: no preview";
  okna.clear();
  r.kontekst->wykonaj = [&](QDialog& d) {
    okna << d.windowTitle();
    if (auto* z = dynamic_cast<Trap_zest_lok_dlg*>(&d)) {
      z->rb_2->setChecked(true);
      z->cx_adr->setChecked(!adresy);
      z->findChild<QPushButton*>("btn_ok")->click();
    }
  };
  r.budlok->mnu_rap_lokClick();
  EXPECT_EQ(okna, (QStringList{"Zestawienie lokali", "Zestawienie lokali"}));
  EXPECT_EQ(r.budlok->raport().trap2.record_count(), 1) << "every premises";
  EXPECT_EQ(session().opcje_usera.rap_adr_os, !adresy);
}

// The sizes of the lists' part and of the premises list come from opcje.ini [Wyglad] when they
// leave room for the sheet and the buildings (by default two thirds of the window's width and a
// third of its height), and go back there when the project closes.
TEST_F(Budlok, ThePanelSizesAreKeptInOpcjeIni) {
  miejsce.resize(1200, 900);
  r.budlok->resize(1200, 900);
  miejsce.show();
  auto* pionowy = r.budlok->findChild<QSplitter*>("cxspltr1");
  QSplitter* poziomy = nullptr;
  for (auto* s : r.budlok->findChildren<QSplitter*>())
    if (s->orientation() == Qt::Horizontal) poziomy = s;
  ASSERT_TRUE(pionowy && poziomy);
  const auto ini = p.folder().path() / "opcje.ini";
  struct przypadek {
    const char* opis;
    std::optional<int> szer, wys;
    int oczek_szer, oczek_wys;
  };
  const przypadek przypadki[] = {
      {"kept", 500, 200, 500, 200},
      {"absent: two thirds and a third", std::nullopt, std::nullopt, 800, 300},
      {"no room left: the last sizes stay", 1190, 880, 800, 300},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    auto plik = kit::io::ini_file::load(ini);
    plik.erase_key("Wyglad", "budlok_pnl_grid");
    plik.erase_key("Wyglad", "budlok_grd_lok");
    if (c.szer) plik.write("Wyglad", "budlok_pnl_grid", std::to_string(*c.szer));
    if (c.wys) plik.write("Wyglad", "budlok_grd_lok", std::to_string(*c.wys));
    ASSERT_TRUE(plik.save(ini));
    r.budlok->init();
    EXPECT_NEAR(poziomy->sizes().value(0), c.oczek_szer, 6) << "within the splitter handles";
    EXPECT_NEAR(pionowy->sizes().value(1), c.oczek_wys, 6);
  }
  poziomy->setSizes({640, 560});
  pionowy->setSizes({700, 180});
  ramki.zamykanie();
  const auto zapisany = kit::io::ini_file::load(ini);
  EXPECT_EQ(zapisany.read_int("Wyglad", "budlok_pnl_grid", 0), poziomy->sizes().value(0));
  EXPECT_EQ(zapisany.read_int("Wyglad", "budlok_grd_lok", 0), pionowy->sizes().value(1));
  EXPECT_NEAR(zapisany.read_int("Wyglad", "budlok_grd_lok", 0), 180, 6);
}

// A premises in focus: its sheet once the focus rests, and the buildings list moved to its
// building without that building's sheet being built.
TEST(BudlokLokale, APremisesSheetMovesTheBuildingsListToItsBuilding) {
  test::temp_dir dir;
  const auto gml = dir / "blok.gml";
  const std::string gen = "python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
                          "' --model egib2015 --parcels 30 --seed 7 --with-subjects --quiet --out '" + gml.string() + "'";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  test::projekt_gml p({gml});
  const test::sesja_testowa sesja;
  const std::string stary_dir_dane = dir_dane;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  auto k = nowy_kontekst_rejestrow(nullptr, dir.path());
  k->db = &p.db();
  k->toast = k->informacja = [](const QString&) {};
  {
    Tbudlok_frame f(k);
    f.zaladuj_z_filtrem({});
    ASSERT_GE(f.tlok().record_count(), 4);
    auto* lok = f.lista_lokali()->siatka();
    auto* bud = f.lista_budynkow()->siatka();
    const int wiersz = lok->display_order_rows()[2];
    const QString idl = lok->display_text(wiersz, "idl");
    ASSERT_TRUE(f.tlok().locate("id", {kit::value(lok->key_of(wiersz))}));
    ASSERT_TRUE(f.tbud().locate("gml_id", {kit::value(f.tlok().as_text("bud"))}));
    const int64_t budynek = f.tbud().as_int("id");
    ASSERT_NE(bud->focused_key(), budynek) << "the first building is another";
    const QStringList przed = f.karta().texts();
    lok->focus_display_row(2);
    auto zawiera = [&](const QString& s) {
      return std::ranges::any_of(f.karta().texts(), [&](const QString& x) { return x.contains(s); });
    };
    EXPECT_TRUE(test::czekaj_az([&] { return zawiera(idl); }));
    EXPECT_TRUE(zawiera("INFORMACJA O LOKALU"));
    EXPECT_TRUE(zawiera(idl));
    EXPECT_EQ(bud->focused_key(), budynek);
    // Resting there builds nothing more: the building's move was not taken for a focus change.
    ASSERT_TRUE(test::czekaj_az([&] { return !f.karta_czeka(); }));
    test::zdarzenia_biezace();
    EXPECT_TRUE(zawiera("INFORMACJA O LOKALU"));
    EXPECT_NE(f.karta().texts(), przed);
  }
  dir_dane = stary_dir_dane;
}

}  // namespace

namespace {

std::string wyjscie(const std::string& polecenie) {
  std::string out;
  if (FILE* f = ::popen(polecenie.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

// The sheet saved as RTF and DOCX (through LibreOffice) holds what the sheet shows: its title and
// the building's identifier; the DOCX is a Word document whose text says so.
TEST_F(Budlok, TheSheetSavesAsRtfAndDocxWithItsText) {
  if (!kit::report::office_available()) GTEST_SKIP() << "LibreOffice is not installed";
  r.kontekst->wykonaj = [](QDialog& d) { d.findChild<QPushButton*>("btn_ok")->click(); };
  r.budlok->mnu_zaladujClick();
  ASSERT_EQ(r.budlok->karta().page_count(), 1);
  const std::string idb = r.budlok->tbud().first() ? r.budlok->tbud().as_text("idb") : std::string();
  ASSERT_FALSE(idb.empty());
  test::temp_dir dir;
  const auto rtf = dir / "karta.rtf", docx = dir / "karta.docx";
  ASSERT_TRUE(r.budlok->zapisz_karte(rtf, Tbudlok_frame::format_karty::rtf));
  const std::string r_tekst = test::read_file(rtf);
  EXPECT_EQ(r_tekst.rfind("{\\rtf", 0), 0u) << "an RTF document";
  EXPECT_NE(r_tekst.find(idb), std::string::npos);
  EXPECT_NE(r_tekst.find("INFORMACJA O BUDYNKU"), std::string::npos);

  ASSERT_TRUE(r.budlok->zapisz_karte(docx, Tbudlok_frame::format_karty::docx));
  EXPECT_EQ(test::read_file(docx).rfind("PK", 0), 0u) << "a zip package";
  const std::string xml = wyjscie("unzip -p '" + docx.string() + "' word/document.xml");
  EXPECT_NE(xml.find(idb), std::string::npos);
  EXPECT_NE(xml.find("INFORMACJA O BUDYNKU"), std::string::npos);
}

}  // namespace
