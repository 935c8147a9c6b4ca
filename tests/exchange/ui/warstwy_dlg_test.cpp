// The layer menus as a user meets them: the single-layer export dialog over the county map,
// files and another project brought in behind a progress window whose "Anuluj" stops them,
// the words each run ends with, and the reduced configuration's Eksport menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "exchange/ui/mapa_powiatu.h"
#include "exchange/ui/eksport_menu.h"
#include "exchange/ui/eksport_shp_dlg.h"
#include "exchange/ui/warstwy_dlg.h"
#include "kit/gis/sources.h"
#include "kit/io/dbf.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/project_model.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;
namespace gis = kit::gis;

// Column 0 of the grid holds the attribute's name and its tick, column 1 the field name for the
// file, column 2 the field size. The result is a row number for item(); -1 means no such
// attribute, so tests check it before they go on to edit the row.
int wiersz(const Texport_warstwy_dlg& d, const QString& nazwa) {
  for (int i = 0; i < d.grd->rowCount(); ++i)
    if (d.grd->item(i, 0)->text() == nazwa) return i;
  return -1;
}

// Presses "Anuluj" of the progress window as soon as it has shown some progress; `postep`
// gets the furthest progress seen.
QTimer* anuluj_po_postepie(int& postep) {
  // The timer has no parent, so the caller owns it. `postep` is held by reference and must outlive
  // the timer.
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, t, [t, &postep] {
    // The import blocks its caller, so the window can only be reached from a timer event handled
    // during the run. A value above 0 means that work has begun, which makes the click a stop in
    // mid-run.
    for (auto* w : QApplication::topLevelWidgets())
      if (auto* pd = qobject_cast<QProgressDialog*>(w); pd && pd->isVisible() && pd->value() > 0) {
        postep = std::max(postep, pd->value());
        if (auto* b = pd->findChild<QPushButton*>()) b->click();
        // One click is enough. A stopped timer also leaves later imports in the same test alone.
        t->stop();
      }
  });
  t->start(1);
  return t;
}

// A layer of many points in a shapefile, so that a run over it lasts long enough to stop.
fs::path duzy_plik(const fs::path& dir, int ile) {
  gis::vector_layer l;
  l.name = "punkty";
  l.add_field("nr", gis::field_type::number, 10);
  l.lock();
  for (int i = 0; i < ile; ++i) {
    gis::shape s(gis::shape_type::point);
    s.add_part();
    // Points fill rows of 300, one metre apart, each row climbing gently by a metre: i = 299 gives
    // +299 and +0.997, i = 300 gives +0 and +1.0. No two points coincide.
    s.add_point({7478000.0 + i % 300, 5792000.0 + i / 300.0});
    l.add_shape(s, false)->set_field("nr", int64_t{i});
  }
  l.unlock();
  const auto plik = dir / "punkty.shp";
  // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a function
  // that returns a path.
  EXPECT_TRUE(gis::save_layer(l, plik));
  return plik;
}

TEST(Texport_warstwy_dlg, ChosenAttributesGoIntoTheShpAndTheDialogSaysWhatStopsIt) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  Texport_warstwy_dlg dlg(m.kontekst());
  dlg.wybierz_warstwe("EGB_DzialkaEwidencyjna");
  const int idd = wiersz(dlg, "idDzialki");
  ASSERT_GE(idd, 0);
  EXPECT_EQ(dlg.grd->item(idd, 1)->text(), "idDzialki");
  // DBF field names hold at most 10 characters, so "powierzchniaEwidencyjna" is offered as
  // "powierzchn", while the nine letters of "idDzialki" fit whole.
  EXPECT_EQ(dlg.grd->item(wiersz(dlg, "powierzchniaEwidencyjna"), 1)->text(), "powierzchn");
  dlg.grd->item(idd, 0)->setCheckState(Qt::Checked);

  // Each refusal keeps the dialog open and writes nothing.
  const int pow = wiersz(dlg, "powierzchniaEwidencyjna");
  // Two ticked rows now share one field name, which sets up the first refusal below.
  dlg.grd->item(pow, 0)->setCheckState(Qt::Checked);
  dlg.grd->item(pow, 1)->setText("idDzialki");
  // `blad` is the flag passed along with the message: true for the repeated name, false for the
  // extension. The repeated name is still there in the second case, yet only the extension is
  // reported, so the extension is judged first.
  const struct {
    const char* plik;
    const char* komunikat;
    bool blad;
  } odmowy[] = {{"dz.shp", "Nazwy pól w pliku SHP powtarzają się (idDzialki)!", true},
                {"dz.dat", "Nieobsługiwane rozszerzenie pliku (.dat)", false}};
  for (const auto& o : odmowy) {
    SCOPED_TRACE(o.plik);
    // Emptied in each round, so that the single message counted below belongs to this attempt.
    m.komunikaty.clear();
    dlg.wybierz_plik(QString::fromStdString((m.dir / o.plik).string()));
    dlg.okClick();
    ASSERT_EQ(m.komunikaty.size(), 1u);
    EXPECT_EQ(m.komunikaty[0].first, o.komunikat);
    EXPECT_EQ(m.komunikaty[0].second, o.blad);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(m.dir / "dz.shp"));
  }
  // Only the tick is removed; the row keeps the repeated name in column 1. The export that follows
  // succeeds, so names are compared among ticked rows only.
  dlg.grd->item(pow, 0)->setCheckState(Qt::Unchecked);

  // The upper-case extension is accepted as SHP, and the non-ASCII file name must reach the .dbf
  // beside it.
  dlg.wybierz_plik(QString::fromStdString((m.dir / "Działki.SHP").string()));
  dlg.okClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(m.powiadomienia.size(), 1u);
  EXPECT_EQ(m.powiadomienia[0], "Eksport zakończony (27 obiektów).");
  const auto dbf = kit::io::dbf_read(m.dir / "Działki.dbf", kit::io::codepage::cp1250);
  ASSERT_TRUE(dbf);
  EXPECT_EQ(dbf->rows.size(), 27u);
  const auto pole = std::find_if(dbf->fields.begin(), dbf->fields.end(),
                                 [](const kit::io::dbf_field& f) { return f.name == "idDzialki"; });
  ASSERT_NE(pole, dbf->fields.end());
  // The expected width is worked out from the values read back, not written down as a number. The
  // check for more than 15 keeps the comparison from passing on an empty column.
  size_t najdluzszy = 0;
  const auto k = static_cast<size_t>(pole - dbf->fields.begin());
  for (const auto& r : dbf->rows) najdluzszy = std::max(najdluzszy, kit::to_text(r[k]).size());
  EXPECT_EQ(pole->width, static_cast<int>(najdluzszy)) << "as wide as the longest identifier";
  EXPECT_GT(najdluzszy, 15u);
}

TEST(Texport_warstwy_dlg, SettingsFileGivesBackTheNamesAndSizes) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  Texport_warstwy_dlg dlg(m.kontekst());
  dlg.wybierz_warstwe("EGB_Budynek");
  const int r = wiersz(dlg, "idBudynku");
  ASSERT_GE(r, 0);
  dlg.grd->item(r, 1)->setText("ID_BUD");
  dlg.grd->item(r, 2)->setText("30");
  ASSERT_TRUE(dlg.zapisz_ustawienia(m.dir / "ustawienia.txt"));

  // All three cells are changed after saving, so what the load restores can be told from what it
  // leaves: name and size come back from the file, the tick does not.
  dlg.grd->item(r, 0)->setCheckState(Qt::Checked);
  dlg.grd->item(r, 1)->setText("inna");
  dlg.grd->item(r, 2)->setText("");
  ASSERT_TRUE(dlg.wczytaj_ustawienia(m.dir / "ustawienia.txt"));
  EXPECT_EQ(dlg.grd->item(r, 1)->text(), "ID_BUD");
  EXPECT_EQ(dlg.grd->item(r, 2)->text(), "30");
  EXPECT_EQ(dlg.grd->item(r, 0)->checkState(), Qt::Checked) << "what is ticked stays ticked";

  // A file that is not a settings file is refused with false, and the grid keeps its rows.
  test::write_file(m.dir / "inny.txt", "cokolwiek\r\n");
  const int wierszy = dlg.grd->rowCount();
  EXPECT_FALSE(dlg.wczytaj_ustawienia(m.dir / "inny.txt"));
  EXPECT_EQ(dlg.grd->rowCount(), wierszy);
}

TEST(ImportWarstwMenu, FilesComeInOneByOneAndAnulujLeavesTheProjectAsItWas) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  // 60000 points keep the import busy long enough for the timer to catch it.
  const auto plik = duzy_plik(m.dir.path(), 60000);
  test::write_file(m.dir / "zepsuty.shp", "to nie jest plik SHP");

  // Declared before the timer that refers to it, so it is destroyed after it.
  int postep = 0;
  std::unique_ptr<QTimer> t(anuluj_po_postepie(postep));
  import_plikow(m.kontekst(), QStringList{QString::fromStdString(plik.string())});
  EXPECT_GT(postep, 0) << "the progress window showed the run";
  ASSERT_EQ(m.komunikaty.size(), 1u);
  EXPECT_EQ(m.komunikaty[0].first, "Import przerwano; projekt pozostał bez zmian.");
  // Imported objects are counted under the file's name with its extension, which is also the name
  // of the map layer looked up below.
  EXPECT_EQ(m.liczba("punkty.shp"), 0);

  // A file that cannot be read is said; the next one still comes in, and the map shows it.
  m.komunikaty.clear();
  gis::vector_layer maly;
  maly.name = "maly";
  for (int i = 0; i < 3; ++i) {
    gis::shape p(gis::shape_type::point);
    p.add_part();
    p.add_point({7478500.0 + i, 5792200.0});
    maly.add_shape(p, false);
  }
  ASSERT_TRUE(gis::save_layer(maly, m.dir / "maly.shp"));
  // The broken file comes first, so the three objects can only arrive if the run goes on after a
  // failure.
  import_plikow(m.kontekst(), QStringList{QString::fromStdString((m.dir / "zepsuty.shp").string()),
                                           QString::fromStdString((m.dir / "maly.shp").string())});
  ASSERT_EQ(m.komunikaty.size(), 1u);
  EXPECT_TRUE(m.komunikaty[0].first.startsWith("Nie mogę otworzyć pliku! ")) << m.komunikaty[0].first.toStdString();
  EXPECT_TRUE(m.komunikaty[0].second);
  // The notices were not cleared since the start, so a single one also shows that the stopped run
  // announced no success.
  ASSERT_EQ(m.powiadomienia.size(), 1u);
  EXPECT_EQ(m.powiadomienia[0], "Dodano obiektów: 3.");
  EXPECT_EQ(m.liczba("maly.shp"), 3);
  auto* l = m.mapa->widgety().GIS->scene().get(QString("maly.shp"));
  ASSERT_TRUE(l && l->is_vector());
  EXPECT_EQ(static_cast<gis::vector_layer*>(l)->count(), 3u);

  // Without a project nothing is asked and the user is told.
  m.komunikaty.clear();
  // A copy of the context in which only the project is replaced; messages still land in `m`.
  auto k = m.kontekst();
  k.projekt = [] { return nullptr; };
  import_plikow(k, QStringList{QString::fromStdString((m.dir / "maly.shp").string())});
  ASSERT_EQ(m.komunikaty.size(), 1u);
  EXPECT_EQ(m.komunikaty[0].first, "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
}

TEST(ImportWarstwMenu, AnotherProjectsLayerGoesIntoTheLayerChosenOrAdded) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  const auto drugi = m.dir / "drugi.kk5";
  // "vacuum into" writes a complete copy of the county project, so the source has the same layers
  // as the open one.
  test::projekt_powiatu()->execute("vacuum into '" + drugi.string() + "'");

  // No choice made: nothing comes in.
  import_z_projektu(m.kontekst(), drugi);
  ASSERT_EQ(m.pytania.size(), 1u);
  EXPECT_EQ(m.pytania[0].first, "Wskaż warstwę do importu");
  EXPECT_TRUE(m.pytania[0].second.contains("EGB_Budynek"));
  EXPECT_TRUE(std::is_sorted(m.pytania[0].second.begin(), m.pytania[0].second.end()));
  EXPECT_TRUE(m.powiadomienia.empty());

  // The source layer, then a new target layer named through "Dodaj".
  m.pytania.clear();
  // Answers by the question's title: an existing source layer first, then for the target a name
  // that is to become a new layer.
  m.odpowiedz = [](const QString& tytul, const QStringList&, bool) {
    return tytul == "Wskaż warstwę do importu" ? QString("EGB_Budynek") : QString("Budynki sąsiada");
  };
  import_z_projektu(m.kontekst(), drugi);
  ASSERT_EQ(m.pytania.size(), 2u);
  EXPECT_EQ(m.pytania[1].first, "Wskaż warstwę docelową (lub dodaj nową) +Dodaj");
  EXPECT_TRUE(m.pytania[1].second.contains("EGB_DzialkaEwidencyjna")) << "the map's layers";
  ASSERT_EQ(m.powiadomienia.size(), 1u);
  EXPECT_EQ(m.powiadomienia[0], "Dodano obiektów: 15.");
  EXPECT_EQ(m.liczba("Budynki sąsiada"), 15);

  // The open project itself is not taken as the other one.
  m.komunikaty.clear();
  m.pytania.clear();
  // This is the file of the open project; it is turned down before the first question is asked.
  import_z_projektu(m.kontekst(), m.dir / "p.kk5");
  EXPECT_TRUE(m.pytania.empty());
  ASSERT_EQ(m.komunikaty.size(), 1u);
  EXPECT_EQ(m.komunikaty[0].first, "Wskazany plik jest otwartym projektem.");
}

TEST(MenuEksportu, TheReducedConfigurationKeepsItsThreeExports) {
  // `widoczne` lists the entries in menu order, so a misplaced entry fails the comparison just as
  // a missing one does.
  const struct {
    bool mini;
    QStringList widoczne;
  } przypadki[] = {
      {true, {"Eksport mapy do DXF", "Eksport punktów granicznych do pliku tekstowego"}},
      {false,
       {"Eksport pojedynczej warstwy do pliku (SHP, DXF, KML)", "Eksport mapy do DXF",
        "Eksport działek do SHP z danymi właścicieli", "Eksport budynków do SHP z danymi właścicieli",
        "Eksport punktów granicznych do pliku tekstowego", "Eksport danych opisowych do formatu DBF/XLS",
        "Eksport działek do pliku tekstowego", "Eksport wybranych działek i ich właścicieli do pliku csv, dbf, xls",
        "Eksport mapy do pliku TIF", "Eksport do GML"}},
  };
  for (const auto& p : przypadki)
    for (bool projekt : {true, false}) {
      SCOPED_TRACE(std::string(p.mini ? "mini" : "full") + (projekt ? " with a project" : " without"));
      QMenuBar pasek;
      pasek.addMenu("Plik");
      auto* menu = menu_eksportu(&pasek, [projekt] { return projekt; }, p.mini);
      // In the main window's order.
      dodaj_eksporty_rejestru(menu, {});
      // Empty contexts and a null frame are enough here, because no entry is triggered.
      dodaj_eksporty_warstw(menu, nullptr, {});
      dodaj_eksporty_shp_tiff(menu, {});
      menu->addAction("Eksport do GML");
      // The menu is never opened, so the signal is sent by hand, after the last entry is added.
      // The plain GML entry shows why: it is added from outside, yet must be hidden in the reduced
      // menu and follow the project's presence in the full one.
      Q_EMIT menu->aboutToShow();
      QStringList widoczne;
      for (auto* a : menu->actions()) {
        if (a->isVisible()) widoczne << a->text();
        if (a->isVisible()) EXPECT_EQ(a->isEnabled(), projekt) << a->text().toStdString();
      }
      EXPECT_EQ(widoczne, p.widoczne);
    }
}

}  // namespace
