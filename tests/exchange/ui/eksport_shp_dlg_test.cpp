// "Eksport do SHP" of parcels and buildings with their parties and "Eksport widocznego zakresu
// mapy do TIFF" over the county map, offscreen: the worker's run, its stop, the scope of chosen
// parcels, the raster's size as the dialog shows it and the file it writes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "exchange/ui/eksport_shp_dlg.h"
#include "exchange/ui/mapa_powiatu.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/widgety_mapy.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Keeps the event loop turning while a worker runs, since the dialog handles the end of its run
// there. Returns the condition's last value, so a run longer than 60 s fails the caller's
// assertion instead of hanging the test.
template <class F>
bool czekaj(F&& gotowe) {
  QElapsedTimer t;
  t.start();
  while (!gotowe() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return gotowe();
}

// The identifiers of a written file's records.
std::multiset<std::string> rekordy(const fs::path& plik, const char* pole) {
  // GDAL finds no driver for the file until they are registered; repeating the call does no harm.
  GDALAllRegister();
  // A multiset, because an identifier may stand in several records: 27 parcels give 36 records in
  // the first test.
  std::multiset<std::string> r;
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(plik.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  // A file that cannot be opened gives an empty set, so the caller's comparison fails rather than
  // the test crashing.
  if (!ds) return r;
  for (auto& f : *ds->GetLayer(0)) r.insert(f->GetFieldAsString(pole));
  return r;
}

TEST(Texp_shp_dlg, TheWorkerWritesTheParcelsAndAnulujStopsIt) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  auto k = m.kontekst();
  std::vector<int64_t> zaznaczone;
  // Captured by reference: the list is empty for the first two dialogs and is filled only before
  // the third, which reads it through this same callback.
  k.zaznaczone_dzialki = [&] { return zaznaczone; };
  {
    Texp_shp_dlg dlg(k);
    EXPECT_EQ(dlg.cx_war->count(), 6);
    EXPECT_EQ(dlg.cx_war->currentIndex(), 0);
    EXPECT_TRUE(dlg.rb_1->isChecked() && dlg.rb_cr->isChecked());
    EXPECT_TRUE(dlg.cx_wl->isChecked() && dlg.cx_wd->isChecked() && dlg.cx_dz->isChecked());
    EXPECT_EQ(dlg.cx_obr1->findText("Zaborów"), 0) << "the project's precincts";
    dlg.show();
    // The path is passed in directly, so no file dialog has to be answered.
    dlg.eksportuj(m.dir / "dzialki.shp");
    EXPECT_FALSE(dlg.BitBtn1->isEnabled());
    ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(m.powiadomienia.size(), 1u);
    EXPECT_EQ(m.powiadomienia[0], "Eksport zakończony: działek: 27, rekordów: 36.");
  }
  EXPECT_EQ(rekordy(m.dir / "dzialki.shp", "IDD").size(), 36u);

  // Anuluj during the run: the dialog stays open with OK enabled and nothing is written.
  {
    Texp_shp_dlg dlg(k);
    dlg.show();
    dlg.eksportuj(m.dir / "przerwany.shp");
    // Asked for right after the start, before the test pumps any events, so the dialog has had no
    // chance to finish and close itself.
    dlg.BitBtn2Click();
    ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
    QApplication::processEvents();
    EXPECT_EQ(dlg.wynik().blad, blad_shp_wlascicieli::przerwany);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.BitBtn1->isEnabled());
    EXPECT_FALSE(fs::exists(m.dir / "przerwany.shp"));
  }

  // "zaznaczone działki": the parcels chosen in the parcel list.
  auto r = m.db->execute_list(
      "select id, jsonget(attr,'idDzialki') from obj where typ='EGB_DzialkaEwidencyjna' order by id limit 2");
  std::set<std::string> idd;
  for (const auto& row : r->rows) {
    // The record id goes into the selection the dialog will ask for, and the parcel's identifier
    // into the set its file is expected to hold.
    zaznaczone.push_back(var_int(row[0]));
    idd.insert(var_txt(row[1]));
  }
  {
    Texp_shp_dlg dlg(k);
    dlg.rb_3->setChecked(true);
    dlg.show();
    dlg.eksportuj(m.dir / "wybrane.shp");
    ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
  }
  const auto w = rekordy(m.dir / "wybrane.shp", "IDD");
  // Repeated records are folded into a set: what matters is which parcels were written, not how
  // many records each one has.
  EXPECT_EQ(std::set<std::string>(w.begin(), w.end()), idd);
}

TEST(Texp_shp_bud_dlg, BuildingsHaveNoLessees) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  Texp_shp_bud_dlg dlg(m.kontekst());
  EXPECT_EQ(dlg.cx_war->count(), 3);
  // The dialog is not shown yet, so isVisible() would be false for every child; isVisibleTo()
  // tells whether this one would appear together with the dialog.
  EXPECT_FALSE(dlg.cx_dz->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.rb_3->text(), "z zaznaczonych działek");
  dlg.show();
  dlg.eksportuj(m.dir / "budynki.shp");
  ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
  ASSERT_TRUE(dlg.wynik().ok()) << dlg.wynik().szczegoly;
  EXPECT_EQ(static_cast<int>(rekordy(m.dir / "budynki.shp", "IDB").size()), dlg.wynik().rekordy);
  // Two zeros would satisfy the comparison above, so the count must also be positive.
  EXPECT_GT(dlg.wynik().rekordy, 0);
}

TEST(Texp_tif_dlg, TheSizeFollowsTheDpiAndTheVisibleMapIsWritten) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  // The map gets its size and is shown, with events processed, before the extent is set, because
  // the visible extent depends on the window's dimensions.
  m.mapa->resize(800, 600);
  m.mapa->show();
  QApplication::processEvents();
  auto* dz = m.mapa->widgety().GIS->scene().get(QString("EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(dz);
  m.mapa->widgety().GIS->set_visible_extent(dz->bounds());
  Texp_tif_dlg dlg(m.kontekst());
  EXPECT_EQ(dlg.cx_dpi->value(), 300) << "the default";
  // Read back from the viewer instead of reusing the layer's bounds, since a viewer may widen the
  // extent to fit the shape of its window.
  const auto widoczny = m.mapa->widgety().GIS->visible_extent();
  // 40 comes last on purpose: the dialog keeps it, so the raster written below is the smaller one.
  for (const int dpi : {300, 40}) {
    dlg.cx_dpi->setValue(dpi);
    const auto r = rozmiar_tiff(widoczny, dpi);
    EXPECT_EQ(dlg.ed_sz->text().toInt(), r.szerokosc);
    EXPECT_EQ(dlg.ed_wy->text().toInt(), r.wysokosc);
    EXPECT_GT(r.szerokosc, 0);
    EXPECT_GT(r.wysokosc, 0);
  }
  ASSERT_TRUE(dlg.eksportuj(m.dir / "mapa.tif")) << (m.komunikaty.empty() ? std::string() : m.komunikaty[0].first.toStdString());
  EXPECT_TRUE(dlg.ok);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(GDALOpen((m.dir / "mapa.tif").c_str(), GA_ReadOnly)));
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->GetRasterXSize(), dlg.wynik().szerokosc);
  EXPECT_EQ(ds->GetRasterYSize(), dlg.wynik().wysokosc);
  double gt[6];
  ds->GetGeoTransform(gt);
  // gt[0] and gt[3] are the raster's top left corner and gt[1] is the pixel width, so the corner
  // may differ from the visible extent by one pixel at most.
  EXPECT_NEAR(gt[0], widoczny.xmin, gt[1]);
  EXPECT_NEAR(gt[3], widoczny.ymax, gt[1]);
}

}  // namespace
