// "Zapisz do atlasu" of the extract panel over the county file: the extract of each sheet's
// parcel stored as the sheet's extract - a 300 dpi PNG of the first page, one row per sheet
// (its frames share it), updated by a rerun - and a sheet without a parcel of the project named,
// not stored.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "model/atlas.h"
#include "map/ramki_atlasu.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"
#include "registers/projekt_gml.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/info_dz_frame.h"

namespace {

using namespace dira;

class WypisAtlasu : public ::testing::Test {
 protected:
  void SetUp() override {
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    mapa.resize(900, 700);
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, [] { return std::nullopt; },
                                  [] { return std::nullopt; }, [] { return true; }});
    wypis = ramki.znajdz<Tinfo_dz_frame>("finfo_dz");
    ASSERT_TRUE(wypis);
    wypis->init2(&p.db());
  }
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  /// Sheets of two frames for the first `n` parcels, and one sheet at a point (no parcel).
  void atlas(int n) {
    auto t = kit::report::report_template::parse(
        R"(<report format="report" version="1" name="A" units="mm"><band kind="report-title" name="b" height="290">)"
        R"(<picture name="dodi_500" left="0" top="0" width="180" height="120"/>)"
        R"(<picture name="dodi1_1000" left="0" top="130" width="60" height="40"/></band></report>)");
    ASSERT_TRUE(t);
    kontekst k;
    k.Database = &p.db();
    zlecenie_ramek z;
    z.tryb = tryb_ramek::dzialki;
    z.atlas = "Gmina";
    const auto ids = p.db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id limit ?",
                                         {int64_t{n}});
    for (const auto& r : ids->rows) z.dzialki.push_back({var_int(r[0]), ""});
    ASSERT_EQ(generuj_ramki(k, *t, z).arkusze, n);
    z.tryb = tryb_ramek::srodek;
    z.nr_start = n + 1;
    ASSERT_EQ(generuj_ramki(k, *t, z).arkusze, 1);
    mapa.refresh_layer("ATLAS_Gmina", 0);
  }

  test::projekt_gml p{{test::powiat()}};
  Tgis_frame mapa;
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  Tinfo_dz_frame* wypis = nullptr;
};

TEST_F(WypisAtlasu, EachSheetsParcelGetsItsExtractAsA300DpiPictureOnceAndARerunUpdatesIt) {
  atlas(5);
  std::vector<QString> oferowane;
  wypis->wybor_atlasu = [&](const std::vector<QString>& a) {
    oferowane = a;
    return QStringLiteral("Gmina");
  };
  const auto w = wypis->zapisz_do_atlasu("Gmina");
  EXPECT_EQ(w.zapisane, 5);
  EXPECT_FALSE(w.blad);
  EXPECT_FALSE(w.przerwano);
  ASSERT_EQ(w.pominiete.size(), 1u);  // the sheet at a point names no parcel
  EXPECT_EQ(w.pominiete[0], "");

  const auto arkusze = ramki_atlasu(p.db(), "Gmina");
  const auto dok = p.db().execute_list("select id, Idd, Nazwa, Rozmiar, Time from Dok where Typ=7 order by id");
  ASSERT_EQ(dok->rows.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const auto& r = dok->rows[i];
    EXPECT_EQ(var_int(r[1]), arkusze[2 * i].id_mapy);
    EXPECT_EQ(var_txt(r[2]), arkusze[2 * i].idd);
    const auto b = p.db().retrieve_blob("Dok", var_int(r[0]), "Dok");
    ASSERT_TRUE(b);
    EXPECT_EQ(static_cast<int64_t>(b->size()), var_int(r[3]));
    QImage obraz;
    ASSERT_TRUE(obraz.loadFromData(reinterpret_cast<const uchar*>(b->data()), static_cast<int>(b->size()), "PNG"));
    EXPECT_NEAR(obraz.dotsPerMeterX() * 0.0254, 300, 0.5);
    EXPECT_GT(obraz.width(), 1000);  // a page cropped to its content at 300 dpi
  }

  // Again through the menu: the same five rows, written anew.
  QAction* a = nullptr;
  for (auto* m : wypis->findChildren<QMenu*>())
    for (auto* x : m->actions())
      if (x->objectName() == "mnu_save_atlas") a = x;
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), "Zapisz do atlasu");
  p.db().execute("update Dok set Rozmiar=0 where Typ=7");
  QTimer::singleShot(0, [] {
    if (auto* m = QApplication::activeModalWidget()) m->close();  // the skipped sheet is told
  });
  a->trigger();
  EXPECT_EQ(oferowane, std::vector<QString>{QStringLiteral("Gmina")});
  const auto po = p.db().execute_list("select count(*), min(Rozmiar) from Dok where Typ=7");
  EXPECT_EQ(var_int(po->rows[0][0]), 5);
  EXPECT_GT(var_int(po->rows[0][1]), 0);
}

}  // namespace
