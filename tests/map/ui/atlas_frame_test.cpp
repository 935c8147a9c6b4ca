// The tab "Atlas" over a main map: a new atlas made through its dialog with the program's atlas
// template, its sheet listed and its frames drawn on the main map (labelled in the frame
// colour; the current atlas's frames always drawn, the others' as the tab's menu says), frames added numbered on, a picture taken from a file as the sheet's
// extract, a sheet and then the whole atlas deleted with the layer leaving the main map; the
// frame chooser's find box, and the list following frames deleted on the main map.

#include "map/ui/atlas_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/atlas.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"
#include "map/ui/atlas_dlg.h"
#include "map/ui/atlas_gen_map_dlg.h"
#include "map/ui/edycja_mapy.h"
#include "map/usuwanie.h"
#include "map/ui/tgis_frame.h"
#include "kit/gis/ui/viewer.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/czekanie.h"

namespace {

class AtlasTab : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    m_dane = dira::dir_dane;
    m_user = dira::dir_user;
    dira::dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    dira::dir_user = m_dir.path().string() + "/";
    std::filesystem::create_directories(m_dir / "tmp");
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", {1e20, 1, 0, 0, 400, 400, 0});
    dira::ustaw_tablice_obj(r, "Y", {1e20, 1, 0, 400, 400, 0, 0});
    m_db->add("Obj", r);
    mapa.resize(800, 600);
    mapa.init(m_db.get(), dira::tryb_mapy::glowna);
    mapa.wczytaj_mape(m_db.get(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .panel = "", .widget = &mapa}));
    tab = new dira::Tatlas_frame(ramki);
    tab->resize(1200, 700);
    tab->init(m_db.get());
  }
  void TearDown() override {
    delete tab;
    dira::dir_dane = m_dane;
    dira::dir_user = m_user;
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  /// "Nowy atlas" at the view centre, the dialog filled by `wypelnij` and confirmed.
  void nowy_atlas(const std::function<void(dira::Tatlas_ramki_dlg&)>& wypelnij) {
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<dira::Tatlas_ramki_dlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      wypelnij(*d);
      d->BitBtn1Click();
      if (d->isVisible()) d->reject();
    });
    tab->btn_newClick();
  }
  /// "Dodaj ramki" of one frame at the view centre to the current atlas.
  void ramka_w_srodku() {
    QTimer::singleShot(0, [] {
      auto* d = dynamic_cast<dira::Tatlas_dod_ramki_dlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      d->rb_1->setChecked(true);
      d->BitBtn1Click();
    });
    tab->mnu_ramka_dodClick();
  }
  kit::gis::vector_layer* warstwa(const char* n) {
    return dynamic_cast<kit::gis::vector_layer*>(mapa.scena().get(QString::fromUtf8(n)));
  }
  int64_t licz(const std::string& sql) {
    const auto r = m_db->execute_list(sql);
    if (!r || r->rows.empty()) {
      ADD_FAILURE() << "no answer to " << sql;
      return -1;
    }
    return dira::var_int(r->rows[0][0]);
  }

  std::string m_dane, m_user;
  dira::rejestr_ramek ramki{{.umiesc = [](const std::string&, QWidget*) { return true; }}};
  dira::Tgis_frame mapa;
  dira::Tatlas_frame* tab = nullptr;
};

TEST_F(AtlasTab, ANewAtlasListsItsSheetAndLaysItsFramesOnTheMainMap) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    ASSERT_GT(d.cx_sz->count(), 0);
    EXPECT_EQ(d.cx_sz->currentText(), QString::fromUtf8("Atlas A4 1:500 (szczegół 1:1000)"));
    EXPECT_EQ(d.cx_naz->text(), d.cx_sz->currentText());  // an empty name takes the template's
    EXPECT_TRUE(d.rb_2->isChecked());
    EXPECT_TRUE(d.rb_3->isEnabled());
    EXPECT_FALSE(d.cx_data_1->isEnabled()) << "the date belongs to the division choice";
    d.cx_naz->setText("Gmina");
    d.ed_nr1->setText("M-");
    d.rb_1->setChecked(true);
  });
  ASSERT_EQ(tab->view_a->topLevelItemCount(), 1);
  EXPECT_EQ(tab->get_naz_atlas(), "Gmina");
  ASSERT_EQ(tab->view->topLevelItemCount(), 1);
  auto* arkusz = tab->view->topLevelItem(0);
  EXPECT_EQ(arkusz->text(0), "M-1");
  ASSERT_EQ(arkusz->childCount(), 1);
  EXPECT_EQ(arkusz->child(0)->text(0), "M-1_1");
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "atlas_nr_przed_Gmina", ""), "M-");
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "atlas_ramka_color_Gmina", 0), 8061151);

  auto* l = warstwa("ATLAS_Gmina");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->count(), 2u);
  // At the view's centre, 95 × 95 m at 1:500, drawn with its ticked layer: a new atlas's frames
  // are on the main map at once (the other atlases' wait for "Wyświetlaj wszystkie ramki").
  const auto w = mapa.widok();
  EXPECT_TRUE(l->active);
  l->for_each([&](kit::gis::shape& s) { EXPECT_FALSE(s.hidden()); });
  EXPECT_TRUE(l->params().at(0).labels.visible);
  EXPECT_EQ(l->params().at(0).labels.field, "etykieta");
  EXPECT_EQ(l->params().at(0).labels.font_color.text(), "ARGB:FFDF007B");
  tab->mnu_dodi_ramki_pokaz->trigger();
  l->for_each([&](kit::gis::shape& s) { EXPECT_FALSE(s.hidden()); });
  const auto r0 = wiersz("Obj", tab->id_focused);
  const auto y = dira::tablica_obj(r0, "Y");
  EXPECT_NEAR((y[2] + y[4]) / 2, (w.xmin + w.xmax) / 2, 1e-6);
  EXPECT_NEAR(y[2] - y[4], 95, 1e-6);

  // The sheet map's own menu is a server right's: a project file's account has none.
  ASSERT_TRUE(tab->menu_mapy());
  EXPECT_FALSE(tab->menu_mapy()->isVisible());
  mapa.ustaw_prawa({.serwis = true});
  tab->fgis->ustaw_prawa({.serwis = true});
  tab->last_dodi = -1;
  tab->pg_1->setCurrentIndex(0);
  tab->zaladuj_mape(tab->id_focused);
  EXPECT_FALSE(tab->menu_mapy()->isVisible()) << "read anew with the map";

  // A second atlas of the same name is refused and the dialog stays open.
  bool odrzucony = false;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<dira::Tatlas_ramki_dlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->cx_naz->setText("Gmina");
    QTimer::singleShot(0, [&] {
      if (auto* m = QApplication::activeModalWidget(); m && m != d) {
        odrzucony = true;
        m->close();
      }
    });
    d->BitBtn1Click();
    EXPECT_FALSE(d->ok);
    d->reject();
  });
  tab->btn_newClick();
  EXPECT_TRUE(odrzucony);
  EXPECT_EQ(licz("select count(*) from Obj where Typ='ATLAS_Gmina'"), 2);
}

// The frames of the atlas just made, and of the atlas chosen in the tab, are drawn on the main
// map; "Ukryj ramki na głównej mapie" hides only the other atlases' frames and "Wyświetlaj
// wszystkie ramki na głównej mapie" draws every atlas's.
TEST_F(AtlasTab, TheCurrentAtlassFramesAreDrawnOnTheMainMapTheOthersAsTheMenuSays) {
  for (const char* n : {"Gmina", "Obręb"})
    nowy_atlas([n](dira::Tatlas_ramki_dlg& d) {
      d.cx_naz->setText(QString::fromUtf8(n));
      d.rb_1->setChecked(true);
    });
  ASSERT_EQ(tab->view_a->topLevelItemCount(), 2);
  const auto wybierz = [&](const char* n) {
    for (int i = 0; i < tab->view_a->topLevelItemCount(); ++i)
      if (tab->view_a->topLevelItem(i)->text(0) == QString::fromUtf8(n))
        tab->view_a->setCurrentItem(tab->view_a->topLevelItem(i));
  };
  // Frames of the layer drawn: 1 every one, 0 none, -1 some (or no layer, no frames).
  const auto narysowane = [&](const char* n) {
    auto* l = warstwa((std::string("ATLAS_") + n).c_str());
    if (!l || l->count() == 0) return -1;
    size_t ile = 0;
    l->for_each([&](kit::gis::shape& s) { ile += !s.hidden(); });
    return ile == l->count() ? 1 : ile == 0 ? 0 : -1;
  };
  struct krok {
    const char* opis;
    std::function<void()> zrob;
    int gmina, obreb;
  };
  const krok kroki[] = {
      {"the atlas just made", [] {}, 0, 1},
      {"the other atlas chosen", [&] { wybierz("Gmina"); }, 1, 0},
      {"the tab shown again", [&] { tab->odswiez_atlasy(); }, 1, 0},
      {"Wyświetlaj wszystkie", [&] { tab->mnu_dodi_ramki_pokaz->trigger(); }, 1, 1},
      {"another atlas chosen, all still shown", [&] { wybierz("Obręb"); }, 1, 1},
      {"Ukryj", [&] { tab->mnu_dodi_ramki_ukryj->trigger(); }, 0, 1},
      {"a frame added to the current atlas", [&] { ramka_w_srodku(); }, 0, 1},
      {"a sheet of the current atlas deleted", [&] {
         tab->pytanie = [](const QString&) { return true; };
         tab->mnu_ramka_delClick();
       }, 0, 1},
  };
  for (const auto& k : kroki) {
    k.zrob();
    EXPECT_EQ(narysowane("Gmina"), k.gmina) << k.opis;
    EXPECT_EQ(narysowane("Obręb"), k.obreb) << k.opis;
  }
  EXPECT_EQ(warstwa("ATLAS_Obręb")->count(), 2u) << "of two sheets of a frame 0 and one detail frame, one left";
}

// A division's sheet map at 1:1000: its stabilised new boundary points white circles outlined in
// red, the others the library's symbol in red (a red dot without the library), both 1 m on the
// ground (1 mm on paper), and the cutting line red, all above the copied parcels. A parcel
// number's anchor draws nothing: its 1 m dot used to blot the middle of the red numbers.
TEST_F(AtlasTab, TheSheetMapShowsADivisionsNewPointsAndCuttingLine) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  const int64_t r0 = tab->id_focused;
  ASSERT_GT(r0, 0);
  {
    auto a = kit::json::doc::parse(dira::var_txt(wiersz("Obj", r0)["Attr"]));
    a->root().set_int("Skala", 1000);
    m_db->update_field("Obj", r0, "Attr", a->write());
  }
  const auto dodaj = [&](const char* typ, std::vector<double> x, std::vector<double> y) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Visible"] = true;
    r["Dira"] = r0;
    dira::ustaw_tablice_obj(r, "X", std::move(x));
    dira::ustaw_tablice_obj(r, "Y", std::move(y));
    m_db->add("Obj", r);
  };
  dodaj("EGB_DzialkaEwidencyjna_ATLAS", {1e20, 2, 0, 40}, {1e20, 2, 0, 0});
  dodaj("Linia_tnaca_ATLAS", {1e20, 2, 0, 40}, {1e20, 2, 20, 20});
  dodaj("Nowe_punkty_graniczne_ATLAS", {1e20, 0, 0}, {1e20, 0, 20});
  dodaj("Nowe_punkty_graniczne_nie_stab_ATLAS", {1e20, 0, 40}, {1e20, 0, 20});
  dodaj("Etykieta_ATLAS", {1e20, 0, 100}, {1e20, 0, 100});  // a number without its text
  tab->last_dodi = -1;
  tab->zaladuj_mape(r0);
  const auto l = [&](const char* n) {
    return dynamic_cast<kit::gis::vector_layer*>(tab->fgis->scena().get(QString::fromUtf8(n)));
  };
  struct punkty {
    const char* warstwa;
    const char* symbol;
    const char* kolor;
    const char* obrys;
  };
  for (const auto& p : {punkty{"Nowe_punkty_graniczne_ATLAS", "", "ARGB:FFFFFFFF", "SIZE:10 twips"},
                        punkty{"Nowe_punkty_graniczne_nie_stab_ATLAS", "SYMBOL:LIBSVG:m_zas:egbp04_3", "ARGB:FFFF0000",
                               "SIZE:0 twips"}}) {
    ASSERT_TRUE(l(p.warstwa)) << p.warstwa;
    const auto& m = l(p.warstwa)->params().current().marker;
    EXPECT_EQ(m.style.text(), "STOCK:CIRCLE") << p.warstwa;
    EXPECT_EQ(m.symbol.text(), p.symbol) << p.warstwa;
    EXPECT_EQ(m.size.text(), "SIZE:100 cm") << p.warstwa;
    EXPECT_EQ(m.color.text(), p.kolor) << p.warstwa;
    EXPECT_EQ(m.outline_width.text(), p.obrys) << p.warstwa;
    EXPECT_EQ(l(p.warstwa)->z_order, 1) << p.warstwa;
  }
  EXPECT_EQ(l("Nowe_punkty_graniczne_ATLAS")->params().current().marker.outline_color.text(), "ARGB:FFFF0000");
  ASSERT_TRUE(l("Linia_tnaca_ATLAS"));
  const auto& s = l("Linia_tnaca_ATLAS")->params().current();
  EXPECT_EQ(s.line.width.text(), "SIZE:12 twips");
  EXPECT_EQ(s.line.color.text(), "ARGB:FFFF0000");
  EXPECT_EQ(l("Linia_tnaca_ATLAS")->z_order, 2);
  ASSERT_TRUE(l("EGB_DzialkaEwidencyjna_ATLAS"));
  EXPECT_GE(l("EGB_DzialkaEwidencyjna_ATLAS")->z_order, 2) << "the parcels drawn under them";

  // 10 m around the label's anchor, 10 pixels a metre: all white.
  ASSERT_TRUE(l("Etykieta_ATLAS"));
  EXPECT_EQ(l("Etykieta_ATLAS")->params().current().marker.size.text(), "SIZE:100 cm");
  QImage obraz(100, 100, QImage::Format_RGB32);
  obraz.fill(Qt::white);
  {
    QPainter p(&obraz);
    tab->fgis->scena().render(p, obraz.rect(), kit::gis::extent{95, 95, 105, 105}, 254);
  }
  int ciemne = 0;
  for (int y = 0; y < obraz.height(); ++y)
    for (int x = 0; x < obraz.width(); ++x) ciemne += qGray(obraz.pixel(x, y)) < 250;
  EXPECT_EQ(ciemne, 0) << "pixels drawn around the number's anchor";
}

TEST_F(AtlasTab, AddedFramesNumberOnAPictureFileIsTheExtractAndDeletionsClearTheMap) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  ramka_w_srodku();
  ASSERT_EQ(tab->view->topLevelItemCount(), 2);
  EXPECT_EQ(tab->view->topLevelItem(1)->text(0), "2");
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "atlas_ramka_dod_tryb", 2), 1);

  // The extract of sheet 2 from a picture with a white margin, cropped.
  QImage obraz(40, 30, QImage::Format_RGB32);
  obraz.fill(Qt::white);
  for (int x = 10; x < 30; ++x)
    for (int yy = 5; yy < 15; ++yy) obraz.setPixel(x, yy, qRgb(200, 0, 0));
  const QString plik = QString::fromStdString((m_dir / "wypis.png").string());
  ASSERT_TRUE(obraz.save(plik));
  tab->plik_obrazu = [plik] { return plik; };
  tab->view->setCurrentItem(tab->view->topLevelItem(1));
  const int64_t arkusz2 = tab->id_focused_mapy;
  tab->pg_1->setCurrentIndex(2);  // "Wypis"
  tab->btn_wypis_openClick();
  auto d = m_db->execute_list("select Typ, Idd, Nazwa, Rozmiar from Dok");
  ASSERT_EQ(d->rows.size(), 1u);
  EXPECT_EQ(dira::var_int(d->rows[0][0]), 7);
  EXPECT_EQ(dira::var_int(d->rows[0][1]), arkusz2);
  EXPECT_EQ(dira::var_txt(d->rows[0][2]), "png z pliku");
  const auto blob = m_db->retrieve_blob("Dok", 1, "Dok");
  QImage zapisany;
  ASSERT_TRUE(zapisany.loadFromData(reinterpret_cast<const uchar*>(blob->data()), static_cast<int>(blob->size())));
  EXPECT_EQ(zapisany.size(), QSize(20, 10));
  EXPECT_FALSE(tab->img_wypis->pixmap().isNull());

  // Sheet 2 deleted with its extract; the layer on the main map keeps sheet 1's two frames.
  QString pytanie;
  tab->pytanie = [&](const QString& p) {
    pytanie = p;
    return true;
  };
  tab->mnu_ramka_delClick();
  EXPECT_EQ(pytanie, QString::fromUtf8("Na pewno usunąć mapę nr \"2\" i wszystkie dokumenty (WZDE, szkic, PDF)?"));
  EXPECT_EQ(licz("select count(*) from Dok"), 0);
  EXPECT_EQ(tab->view->topLevelItemCount(), 1);
  ASSERT_TRUE(warstwa("ATLAS_Gmina"));
  EXPECT_EQ(warstwa("ATLAS_Gmina")->count(), 2u);

  // Sheet 1's frame 0 deleted on the main map: the tab shows what is left when it comes up.
  auto w = dira::usun_zaznaczone(m_k, {{QStringLiteral("ATLAS_Gmina"), tab->view->topLevelItem(0)->data(0, Qt::UserRole).toLongLong()}});
  ASSERT_TRUE(w.zapisane);
  tab->hide();
  tab->show();
  ASSERT_EQ(tab->view->topLevelItemCount(), 1);
  EXPECT_EQ(tab->view->topLevelItem(0)->text(0), "1_1");

  tab->mnu_atlas_delClick();
  EXPECT_TRUE(pytanie.startsWith(QString::fromUtf8("Na pewno chcesz usunąć atlas \"Gmina\"?")));
  EXPECT_FALSE(warstwa("ATLAS_Gmina"));
  EXPECT_EQ(tab->view_a->topLevelItemCount(), 0);
  EXPECT_EQ(tab->view->topLevelItemCount(), 0);
  EXPECT_EQ(licz("select count(*) from Obj where Typ like 'ATLAS%'"), 0);
}

TEST_F(AtlasTab, TheStoredWzdeIsEditedAndStoredAgainAPictureFromAFileCannotBe) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  auto t = kit::report::report_template::parse(
      R"(<report format="report" version="1" name="W" units="mm"><band kind="report-title" name="b" height="20">)"
      R"(<text name="t" left="0" top="0" width="100" height="10">WYKAZ ZMIAN DANYCH</text></band></report>)");
  ASSERT_TRUE(t);
  kit::report::prepared_document doc;
  kit::report::engine e;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  const int64_t arkusz = tab->id_focused_mapy;
  ASSERT_GT(dira::zapisz_dokument_arkusza(*m_db, arkusz, dira::dokument_arkusza::wzde, "x", "WZDE", doc.save(), false), 0);
  std::vector<QString> informacje;
  tab->informacja = [&](const QString& s) { informacje.push_back(s); };
  int stron = 0;
  tab->edycja_raportu = [&](kit::report::prepared_document& d) { stron = d.page_count(); };
  tab->pg_1->setCurrentIndex(1);  // "WZDE"
  tab->btn_edit_wzdeClick();
  EXPECT_EQ(stron, 1);
  EXPECT_TRUE(informacje.empty());
  const auto png = dira::dokument(*m_db, arkusz, dira::dokument_arkusza::wzde);
  ASSERT_TRUE(png);
  QImage obraz;
  ASSERT_TRUE(obraz.loadFromData(QByteArray::fromStdString(*png), "PNG"));
  EXPECT_NEAR(obraz.dotsPerMeterX() * 0.0254, 300, 0.5);
  const auto r = m_db->execute_list("select Nazwa, Opis from Dok where Typ=4");
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(dira::var_txt(r->rows[0][0]), "WZDE");
  auto opis = kit::report::prepared_document::load(dira::var_txt(r->rows[0][1]));
  ASSERT_TRUE(opis);
  EXPECT_TRUE(opis->texts().contains("WYKAZ ZMIAN DANYCH"));
  EXPECT_FALSE(tab->pnl_wzde_info->isVisible() && tab->isVisible());

  // A picture from a file takes the report's place: nothing to edit any more.
  QImage obrazek(20, 10, QImage::Format_RGB32);
  obrazek.fill(Qt::blue);
  const QString plik = QString::fromStdString((m_dir / "wzde.png").string());
  ASSERT_TRUE(obrazek.save(plik));
  tab->plik_obrazu = [plik] { return plik; };
  tab->btn_wzde_openClick();
  stron = 0;
  tab->btn_edit_wzdeClick();
  EXPECT_EQ(stron, 0);
  EXPECT_EQ(informacje, std::vector<QString>{QString::fromUtf8("Brak danych raportu do edycji.")});
}

}  // namespace

namespace {
/// Waits until the find box has filtered: its delay timer has nothing left to run.
void po_zwloce(QLineEdit* pole) {
  auto* zwloka = pole->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(zwloka);
  ASSERT_TRUE(dira::test::czekaj_az([&] { return !zwloka->isActive(); }));
}
QStringList widoczne_arkusze(const QTreeWidget& t) {
  QStringList w;
  for (int i = 0; i < t.topLevelItemCount(); ++i)
    if (!t.topLevelItem(i)->isHidden()) w << t.topLevelItem(i)->text(0);
  return w;
}
}  // namespace

// Two sheets of two frames each: the frame chooser's find box lists the sheets whose number or
// frames contain the text, only after the pause in typing, and a sheet filtered out is never
// what OK returns.
TEST_F(AtlasTab, TheFrameChoosersFindBoxNarrowsTheSheetsAndNeverReturnsAHiddenOne) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  ramka_w_srodku();
  ASSERT_EQ(tab->view->topLevelItemCount(), 2);
  const int64_t ramka2 = tab->view->topLevelItem(1)->data(0, Qt::UserRole).toLongLong();

  dira::Tatlas_pyt_o_ramke_dlg d("Gmina", dira::ramki_atlasu(*m_db, "Gmina"));
  ASSERT_TRUE(d.szukaj);
  EXPECT_EQ(d.szukaj->placeholderText(), "Szukaj ...");
  d.szukaj->setText("2");
  EXPECT_EQ(widoczne_arkusze(*d.view), (QStringList{"1", "2"})) << "filtered before the pause";

  struct przypadek {
    const char* tekst;
    QStringList arkusze;
  };
  for (const auto& p : std::vector<przypadek>{{"2", {"2"}},           // the sheet's number
                                              {"2_1", {"2"}},         // one of its frames
                                              {"_1", {"1", "2"}},     // frames of both
                                              {"", {"1", "2"}},       // cleared: all again
                                              {"x", {}}}) {           // nothing
    d.szukaj->setText(QString::fromUtf8(p.tekst));
    po_zwloce(d.szukaj);
    EXPECT_EQ(widoczne_arkusze(*d.view), p.arkusze) << p.tekst;
  }
  // Nothing listed: OK chooses nothing.
  QMetaObject::invokeMethod(d.findChild<QDialogButtonBox*>(), "accepted");
  EXPECT_FALSE(d.ok);

  // Sheet 1 current, then filtered out: the choice moves to the listed sheet 2.
  d.szukaj->clear();
  po_zwloce(d.szukaj);
  d.view->setCurrentItem(d.view->topLevelItem(0));
  d.szukaj->setText("2");
  po_zwloce(d.szukaj);
  EXPECT_EQ(d.id(), ramka2);
  QMetaObject::invokeMethod(d.findChild<QDialogButtonBox*>(), "accepted");
  EXPECT_TRUE(d.ok);

  // The tab's own list keeps the searched text across a reload.
  tab->szukaj->setText("2");
  po_zwloce(tab->szukaj);
  tab->zaladuj_tr();
  EXPECT_EQ(widoczne_arkusze(*tab->view), (QStringList{"2"}));
}

// A sheet deleted with the main map's delete command leaves the tab's list at once, while the
// tab is not even shown: nothing there offers the sheet that is gone.
TEST_F(AtlasTab, ASheetDeletedOnTheMainMapLeavesTheTabsListAtOnce) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  ramka_w_srodku();
  ASSERT_EQ(tab->view->topLevelItemCount(), 2);
  ASSERT_FALSE(tab->isVisible());
  const int64_t arkusz2 = tab->view->topLevelItem(1)->data(0, Qt::UserRole + 1).toLongLong();
  auto* l = warstwa("ATLAS_Gmina");
  ASSERT_TRUE(l);
  const auto wiersze = m_db->execute_list("select id from Obj where cast(jsonget(attr,'__idMapy') as integer)=" + std::to_string(arkusz2));
  ASSERT_EQ(wiersze->rows.size(), 2u);
  l->for_each([&](kit::gis::shape& s) {
    const int64_t id = dira::var_int(s.get_field("id_obj"));
    for (const auto& w : wiersze->rows)
      if (dira::var_int(w[0]) == id) s.set_selected(true);
  });
  mapa.edycja().pytanie = [](const QString&) { return true; };
  mapa.edycja().btn_deleteClick();
  ASSERT_EQ(licz("select count(*) from Obj where cast(jsonget(attr,'__idMapy') as integer)=" +
                 std::to_string(arkusz2)), 0);
  ASSERT_EQ(tab->view->topLevelItemCount(), 1);
  EXPECT_EQ(tab->view->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(tab->view->topLevelItem(0)->childCount(), 1);
}

// The tab hears the window's skin through its registration: a frame registered after the skin
// was applied takes it too, the sheet rows of a reloaded list keep it, and a changed skin
// replaces every colour.
TEST_F(AtlasTab, TheTabTakesTheSkinsColoursThroughItsRegistrationAndFollowsAChange) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  const dira::kolory_skorki ciemna{QColor(0x3a, 0x3a, 0x3f), QColor(0x4a, 0x6e, 0x9a), QColor(Qt::white),
                                   QColor(0xe6, 0xe6, 0xe6)};
  const dira::kolory_skorki jasna{QColor(0xef, 0xef, 0xef), QColor(0x30, 0x8c, 0xc6), QColor(Qt::black),
                                  QColor(Qt::black)};
  ramki.zastosuj_skorke(ciemna);
  auto* f = dira::dodaj_ramke_atlasu(ramki);
  ASSERT_TRUE(f);
  f->init(m_db.get());
  ASSERT_EQ(f->view->topLevelItemCount(), 1);
  for (const auto* skorka : {&ciemna, &jasna}) {
    const auto& k = *skorka;
    if (skorka == &jasna) ramki.zastosuj_skorke(jasna);
    const auto nazwa = k.skin_color.name().toStdString();
    for (QGroupBox* g : {f->pnl_atlasy, f->pnl_ramki}) {
      EXPECT_EQ(g->palette().color(QPalette::Window), k.skin_select_color) << g->title().toStdString() << " " << nazwa;
      EXPECT_EQ(g->palette().color(QPalette::WindowText), k.skin_select_text_color) << g->title().toStdString();
      EXPECT_TRUE(g->autoFillBackground());
    }
    EXPECT_EQ(f->view->topLevelItem(0)->background(0).color(), k.skin_color) << nazwa;
    for (QLabel* img : {f->img_wzde, f->img_wypis, f->img_szkic})
      EXPECT_EQ(img->parentWidget()->palette().color(QPalette::Window), k.skin_color) << nazwa;
    f->zaladuj_tr();
    EXPECT_EQ(f->view->topLevelItem(0)->background(1).color(), k.skin_color) << "a reloaded list, " << nazwa;
    EXPECT_EQ(f->view->topLevelItem(0)->child(0)->background(0).style(), Qt::NoBrush) << "frame rows keep the grid's";
  }
  EXPECT_EQ(tab->pnl_atlasy->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window))
      << "a tab not registered hears nothing";
}

// "Generuj mapy" builds each frame's map from the main map; "Przerwij" clicked while the first
// frame is built leaves the second as it was and keeps the dialog open with its choices
// unstored; a run that ends by itself stores them and closes, and the tab shows the new map.
TEST_F(AtlasTab, GenerujMapyBuildsTheFramesMapsAndPrzerwijStopsBetweenFrames) {
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_1->setChecked(true);
  });
  ASSERT_TRUE(tab->btn_gen_map->isEnabled());
  ASSERT_EQ(tab->view->topLevelItemCount(), 1);
  const int64_t r0 = tab->view->topLevelItem(0)->data(0, Qt::UserRole).toLongLong();
  const int64_t r1 = tab->view->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toLongLong();
  const auto mapa_ramki = [&](int64_t id) { return licz("select count(*) from Obj where Dira=" + std::to_string(id)); };
  // Until its map is made the frame's page says so instead of staying white.
  ASSERT_EQ(tab->pg_1->currentWidget(), tab->fgis);
  EXPECT_TRUE(tab->lb_brak_mapy->isVisibleTo(tab->fgis));
  EXPECT_EQ(tab->lb_brak_mapy->text(),
            QString::fromUtf8("Mapa tej ramki nie została jeszcze utworzona - utwórz ją poleceniem \"Generuj mapy\"."));

  bool sprawdzono = false, zablokowana = false;
  tab->przygotuj_generowanie = [&](dira::Tatlas_gen_map_dlg& d) {
    EXPECT_EQ(d.cx_naz->currentText(), "Gmina") << "the tab's atlas";
    EXPECT_EQ(d.cx_war->currentText(), "") << "no division layer chosen before";
    EXPECT_EQ(d.opcje().podzial_war, "") << "so no layer is left out of the copy";
    EXPECT_TRUE(d.rb_3->isChecked());
    d.rb_1->setChecked(true);
    d.cx_polnoc->setChecked(true);
    QTimer::singleShot(0, &d, [&] {
      // The tab's map, showing a frame map the run rewrites, draws nothing while it goes.
      QTimer::singleShot(0, &d, [&] { zablokowana = tab->fgis->widgety().GIS->locked(); });
      QTimer::singleShot(0, d.BitBtn2, &QPushButton::click);  // heard before the first frame is built
      d.BitBtn1Click();
      // The run's end is told through the dialog's timer: until then its button reads "Przerwij".
      EXPECT_TRUE(dira::test::czekaj_az([&] { return d.BitBtn2->text() == "Anuluj"; }));
      EXPECT_TRUE(d.wynik.przerwano);
      EXPECT_TRUE(d.isVisible());
      EXPECT_TRUE(d.BitBtn1->isEnabled());
      EXPECT_EQ(d.BitBtn2->text(), "Anuluj");
      EXPECT_GT(mapa_ramki(r0), 0);
      EXPECT_EQ(mapa_ramki(r1), 0) << "the run stopped before the second frame";
      EXPECT_FALSE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "atlas_polnoc", false)) << "nothing stored";
      sprawdzono = true;
      d.BitBtn2->click();
    });
  };
  tab->btn_gen_mapClick();
  ASSERT_TRUE(sprawdzono);
  EXPECT_TRUE(zablokowana);
  EXPECT_FALSE(tab->fgis->widgety().GIS->locked()) << "and draws again after it";
  EXPECT_FALSE(tab->lb_brak_mapy->isVisibleTo(tab->fgis)) << "sheet 1's frame has its map now";
  tab->zaladuj_mape(r1);
  EXPECT_TRUE(tab->lb_brak_mapy->isVisibleTo(tab->fgis)) << "its detail frame has none yet";

  // Both frames made for the parcel: its outline and fill come with the map.
  // The parcel as the project now has it: 20 m square in the middle of sheet 1's frame.
  const int64_t dz = licz("select id from Obj where Typ='EGB_DzialkaEwidencyjna'");
  {
    auto p = wiersz("Obj", dz);
    const auto x = dira::tablica_obj(wiersz("Obj", r0), "X"), y = dira::tablica_obj(wiersz("Obj", r0), "Y");
    const double n = (x[2] + x[3]) / 2, e = (y[2] + y[4]) / 2;
    dira::ustaw_tablice_obj(p, "X", {1e20, 1, n - 10, n - 10, n + 10, n + 10, n - 10});
    dira::ustaw_tablice_obj(p, "Y", {1e20, 1, e - 10, e + 10, e + 10, e - 10, e - 10});
    p["Attr"] = std::string(R"({"idDzialki":"P1"})");
    m_db->update("Obj", p, "X,Y,Attr");
  }
  for (const int64_t id : {r0, r1}) {
    auto a = kit::json::doc::parse(dira::var_txt(wiersz("Obj", id)["Attr"]));
    a->root().set_text("idDzialki", "P1");
    m_db->update_field("Obj", id, "Attr", a->write());
  }
  tab->przygotuj_generowanie = [&](dira::Tatlas_gen_map_dlg& d) {
    d.cx_polnoc->setChecked(true);
    d.cx_obwodka->setChecked(true);
    d.cx_wypelnienie->setChecked(true);
    QTimer::singleShot(0, &d, [&d] { d.BitBtn1Click(); });
  };
  tab->btn_gen_mapClick();
  EXPECT_GT(mapa_ramki(r1), 0) << "range 3: the frame never built";
  EXPECT_EQ(licz("select count(*) from Obj where Typ='Obwodka_dzialki_ATLAS' and Dira=" + std::to_string(r0)), 0)
      << "range 3: the frame built before is left";
  for (const int64_t id : {r0, r1}) {
    for (const char* typ : {"EGB_DzialkaEwidencyjna_Z_ATLAS", "RED_Ramka_ATLAS", "Strzalka_polnocy_ATLAS"})
      EXPECT_EQ(licz("select count(*) from Obj where Typ='" + std::string(typ) + "' and Dira=" + std::to_string(id)), 1)
          << typ << " on frame " << id;
  }
  EXPECT_TRUE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "atlas_polnoc", false));
  EXPECT_TRUE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "atlas_siatka", false));
  // The tab shows the current frame's new map, its drawing layers styled for the sheet: the grid's
  // description shown, the parcel's outline in the outline colour and its fill under everything.
  tab->zaladuj_mape(r1);  // the frame this run built with the parcel's outline
  EXPECT_FALSE(tab->lb_brak_mapy->isVisibleTo(tab->fgis));
  const auto l = [&](const char16_t* n) { return dynamic_cast<kit::gis::vector_layer*>(tab->fgis->scena().get(QStringView(n))); };
  ASSERT_TRUE(l(u"RED_Ramka_ATLAS"));
  ASSERT_TRUE(l(u"siatka_krzyzy_ATLAS"));
  EXPECT_TRUE(l(u"siatka_krzyzy_ATLAS")->params().current().labels.visible);
  EXPECT_EQ(l(u"RED_Ramka_ATLAS")->params().current().line.style.text(), "STOCK:CLEAR");
  ASSERT_TRUE(l(u"Obwodka_dzialki_ATLAS"));
  EXPECT_EQ(l(u"Obwodka_dzialki_ATLAS")->opacity, 60);
  EXPECT_EQ(l(u"Obwodka_dzialki_ATLAS")->params().current().line.color.text(), "ARGB:FFFFFF00");
  ASSERT_TRUE(l(u"Wypelnienie_dzialki_ATLAS"));
  EXPECT_EQ(l(u"Wypelnienie_dzialki_ATLAS")->opacity, 30);
  EXPECT_GT(l(u"Wypelnienie_dzialki_ATLAS")->z_order, l(u"EGB_DzialkaEwidencyjna_Z_ATLAS")->z_order) << "drawn below";
}

// "do wykonanych podziałów po:" lays a sheet for each division made after the chosen date: 12
// divided into 12/1 and 12/2 gets one around the old 12, with its detail frame at 12/1.
TEST_F(AtlasTab, TheDivisionChoiceLaysASheetAroundADivisionMadeAfterItsDate) {
  const auto dzialka = [&](const char* tabela, const std::string& idd, double e0, double e1, const char* poczatek,
                           const char* koniec) {
    auto r = m_db->new_record(tabela);
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Visible"] = true;
    r["GML_Id"] = "g" + idd;
    r["Attr"] = R"({"idDzialki":")" + idd + R"("})";
    dira::ustaw_tablice_obj(r, "X", {1e20, 1, 1000, 1000, 1100, 1100, 1000});
    dira::ustaw_tablice_obj(r, "Y", {1e20, 1, e0, e1, e1, e0, e0});
    r["startWerObiekt"] = *kit::json::parse_iso8601(poczatek);
    if (koniec) {
      r["koniecWerObiekt"] = *kit::json::parse_iso8601(koniec);
      r["zGML"] = int64_t{5};
    }
    m_db->add(tabela, r);
  };
  dzialka("ArchObj", "12", 1000, 1100, "2020-01-01", "2024-05-01");
  dzialka("Obj", "12/1", 1000, 1050, "2024-05-01", nullptr);
  dzialka("Obj", "12/2", 1050, 1100, "2024-05-01", nullptr);

  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    d.cx_naz->setText("Gmina");
    d.rb_3->setChecked(true);
    EXPECT_FALSE(d.rb_2->isChecked()) << "one choice at a time";
    EXPECT_TRUE(d.cx_data_1->isEnabled());
    d.cx_data_1->setDateTime(QDateTime::fromString("2024-01-01T00:00:00", Qt::ISODate));
  });
  const auto ramki = dira::ramki_atlasu(*m_db, "Gmina");
  ASSERT_EQ(ramki.size(), 2u) << "one sheet and its detail frame";
  const double srodki[][2] = {{1050, 1050}, {1025, 1050}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ramki[i].idd, "12") << i;
    const auto r = wiersz("Obj", ramki[i].id);
    const auto x = dira::tablica_obj(r, "X"), y = dira::tablica_obj(r, "Y");
    EXPECT_NEAR((y[2] + y[4]) / 2, srodki[i][0], 1e-6) << i;
    EXPECT_NEAR((x[2] + x[3]) / 2, srodki[i][1], 1e-6) << i;
  }
  EXPECT_EQ(tab->view->topLevelItemCount(), 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "rap_wzde_arch_data_od", ""), "20240101T000000");
  EXPECT_EQ(licz("select count(*) from Obj where Typ like '_dz_stan_%'"), 0);
}

// "do zaznaczonych działek" with no parcel ticked (the window has no parcel list here) says so
// and makes no atlas.
TEST_F(AtlasTab, FramesForTickedParcelsWithNoneTickedSaySoAndMakeNoAtlas) {
  std::vector<QString> powiedziane;
  tab->informacja = [&](const QString& s) { powiedziane.push_back(s); };
  nowy_atlas([](dira::Tatlas_ramki_dlg& d) {
    EXPECT_TRUE(d.rb_2->isChecked());
    d.cx_naz->setText("Puste");
  });
  EXPECT_EQ(powiedziane, std::vector<QString>{QString::fromUtf8(
                             "Nie zaznaczono żadnej działki na liście działek - ramki nie zostały utworzone.")});
  EXPECT_EQ(tab->view_a->topLevelItemCount(), 0);
  EXPECT_EQ(licz("select count(*) from Obj where Typ like 'ATLAS%'"), 0);
}
