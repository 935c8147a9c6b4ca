// "Podział działek" over a main map frame holding two parcels of a project and a cutting line:
// the options page and what it keeps (the user's two in the user's store on the account
// server), the results after "Dalej ", the points tab and what it says, the point check before
// the GML save, the save itself and the save on another layer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>

#include "common/katalogi.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/gis/export.h"
#include "kit/gis/ui/viewer.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "map_service/droga_klikniecia.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"
#include "topology/podzial_zapis.h"
#include "topology/ui/podzial_dlg.h"

namespace gis = kit::gis;

namespace {

/// The main window's parcel list as the map's click road knows it.
struct lista_dzialek : dira::lista_dzialek_klik {
  bool otwarta() const override { return true; }
  void przejdz_do(int64_t id) override { wiersz = id; }
  void zaladuj() override {
    ++wczytania;
    wiersz = 0;
  }
  int wczytania = 0;
  int64_t wiersz = 0;
};

class PodzialOkno : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    dira::opcje_sesji().ustaw_projekt(db.get());
    mapa = std::make_unique<dira::Tgis_frame>();
    mapa->init(db.get(), dira::tryb_mapy::glowna);
    mapa->resize(800, 600);
    auto* dz = warstwa("EGB_DzialkaEwidencyjna");
    // Two parcels side by side, 20 m by 10 m each.
    dzialka(*dz, "146501_1.0001.7", {{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}});
    dzialka(*dz, "146501_1.0001.8", {{20, 0}, {20, 10}, {40, 10}, {40, 0}, {20, 0}});
    auto* l = warstwa("linie");
    auto* c = l->create_shape(gis::shape_type::line);
    c->add_part();
    c->add_point({10, -1});
    c->add_point({10, 11});
  }
  void TearDown() override {
    mapa.reset();
    dira::opcje_sesji().wyczysc();
  }
  gis::vector_layer* warstwa(const QString& nazwa) {
    auto l = std::make_unique<gis::vector_layer>();
    l->name = nazwa;
    l->add_field("id_obj", gis::field_type::number, 10);
    return static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().add(std::move(l)));
  }
  void dzialka(gis::vector_layer& l, const std::string& idd, const std::vector<gis::point>& r) {
    auto s = std::make_unique<gis::shape>(gis::shape_type::polygon);
    s->add_part();
    for (auto p : r) s->add_point(p);
    auto o = db->new_record("Obj");
    o["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    o["Attr"] = "{\"idDzialki\":\"" + idd + "\"}";
    dira::shp_to_obj(*s, o);
    const int64_t id = db->add("Obj", o);
    auto* n = l.add_shape(*s, false);
    n->set_field("id_obj", kit::value{id});
  }
  dira::kontekst_analiz k() {
    dira::kontekst_analiz c;
    c.projekt = [this] {
      dira::kontekst x;
      x.Database = db.get();
      return x;
    };
    c.mapa = [this] { return mapa.get(); };
    c.komunikat = [this](const QString& t, bool) { toasty << t; };
    c.pokaz_dane = [this](int64_t id) { pokazane.push_back(id); };
    return c;
  }
  int64_t licz(const std::string& sql) { return dira::var_int(db->execute_list(sql)->rows[0][0]); }
  /// Types a new identifier over the one of the new parcels' row (in the grid's table order).
  static void wpisz_id_new(dira::Tpodzial_dlg& d, int wiersz, const QString& id) {
    auto* m = d.view->model();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->field_of(c) == d.tt.find_field("id_new")) ASSERT_TRUE(m->setData(m->index(wiersz, c), id));
  }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<dira::Tgis_frame> mapa;
  QStringList toasty, okna;
  std::vector<int64_t> pokazane;  ///< objects shown in the data panels
};

}  // namespace

TEST_F(PodzialOkno, OptionsAreKeptAfterCancel) {
  {
    dira::Tpodzial_dlg d(k());
    EXPECT_EQ(d.windowTitle(), "Podział działek");
    EXPECT_TRUE(d.cx_zaok->isChecked());
    EXPECT_TRUE(d.cx_przedluz->isChecked());
    EXPECT_FALSE(d.cx_polacz->isChecked());
    EXPECT_TRUE(d.rb_save_gml->isChecked());
    EXPECT_GE(d.cx_f->findText("linie"), 0);
    d.cx_polacz->setChecked(true);
    d.cx_f->setCurrentText("linie");
    d.cx_dz_1m2->setChecked(true);
    d.rb_save_war->setChecked(true);
    d.BitBtn2->click();
  }
  dira::Tpodzial_dlg d(k());
  EXPECT_TRUE(d.cx_polacz->isChecked());
  EXPECT_EQ(d.cx_f->currentText(), "linie");
  EXPECT_TRUE(d.cx_dz_1m2->isChecked());
  EXPECT_TRUE(d.rb_save_war->isChecked());
  EXPECT_FALSE(d.rb_save_gml->isChecked());
}

TEST_F(PodzialOkno, DalejListsTheNewParcelsAndPointsAndTheGmlSaveWantsEveryPointNamed) {
  dira::Tpodzial_dlg d(k());
  d.komunikat = [this](const QString& t, bool) { okna << t; };
  d.rb_o_war->setChecked(true);
  d.cx_f->setCurrentText("linie");
  d.cxButton1Click();
  ASSERT_EQ(d.tt.record_count(), 2);
  EXPECT_EQ(d.view->display_text(0, "id_old"), "146501_1.0001.7");
  EXPECT_EQ(d.view->display_text(0, "id_new"), "146501_1.0001.X1");
  EXPECT_EQ(d.view->display_text(0, "pew_new").toInt() + d.view->display_text(1, "pew_new").toInt(), 200);
  EXPECT_EQ(d.view_tp->rowCount(), 2);
  EXPECT_FALSE(d.BitBtn1->isHidden());
  EXPECT_TRUE(d.btn_pkt_save->isHidden());  // the GML save stores the points itself
  EXPECT_EQ(d.id_dz, "146501_1.0001.7");
  // No number and no OZR: nothing saved, the points shown.
  d.BitBtn1Click();
  ASSERT_EQ(okna.size(), 1);
  EXPECT_EQ(okna[0], dira::msg_brak_numeru_pkt);
  EXPECT_EQ(d.tab_wyniki->currentIndex(), 1);
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_PunktGraniczny'"), 0);
  d.zanumeruj("nr", "P100");
  EXPECT_EQ(d.view_tp->item(1, 0)->text(), "P101");
  wpisz_id_new(d, 1, "146501_1.0001.7/2");
  lista_dzialek lista;
  mapa->panele().dzialki = &lista;
  d.BitBtn1Click();
  mapa->panele().dzialki = nullptr;
  EXPECT_TRUE(d.ok);
  // The parcel list is read anew and stands on the first new parcel, which the data panels show.
  EXPECT_EQ(lista.wczytania, 1);
  EXPECT_EQ(pokazane, std::vector<int64_t>{lista.wiersz});
  EXPECT_EQ(lista.wiersz, licz("select id from Obj where typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'idDzialki')="
                               "'146501_1.0001.X1'"));
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_PunktGraniczny'"), 2);
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'idDzialki')="
                 "'146501_1.0001.7/2'"),
            1);
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'idDzialki')="
                 "'146501_1.0001.7'"),
            0);
}

// "Raport" prints the points as the table holds them then: a number edited in the table is the
// one listed, the coordinates with 2 decimals; the list is shown in its preview.
TEST_F(PodzialOkno, RaportListsThePointsAsTheTableHoldsThem) {
  const std::string stary = dira::dir_dane;
  dira::dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  dira::Tpodzial_dlg d(k());
  d.rb_o_war->setChecked(true);
  d.cx_f->setCurrentText("linie");
  d.cxButton1Click();
  ASSERT_EQ(d.view_tp->rowCount(), 2);
  d.zanumeruj("nr", "P100");
  d.view_tp->item(1, 0)->setText("Q7");
  QStringList teksty;
  QString tytul;
  d.pokaz_podglad = [&](QDialog& dlg) {
    tytul = dlg.windowTitle();
    auto* p = dlg.findChild<kit::report::preview*>("frxPreview");
    ASSERT_TRUE(p && p->document());
    teksty = p->document()->texts();
  };
  d.btn_pkt_rap->click();
  dira::dir_dane = stary;
  EXPECT_EQ(tytul, "Wykaz współrzędnych");
  EXPECT_TRUE(teksty.contains("WYKAZ WSPÓŁRZĘDNYCH")) << teksty.join("|").toStdString();
  for (const char* w : {"P100", "Q7", "10.00", "Dotyczy działek"})
    EXPECT_TRUE(teksty.contains(w)) << w << ": " << teksty.join("|").toStdString();
  EXPECT_FALSE(teksty.contains("P101"));
  EXPECT_TRUE(toasty.isEmpty()) << toasty.join("|").toStdString();
}

TEST_F(PodzialOkno, TheLayerSaveAsksTheLayerAndKeepsItsName) {
  dira::Tpodzial_dlg d(k());
  d.rb_o_war->setChecked(true);
  d.cx_f->setCurrentText("linie");
  d.rb_save_war->setChecked(true);
  d.cxButton1Click();
  EXPECT_FALSE(d.btn_pkt_save->isHidden());
  d.pytaj_warstwe = [] { return QString(); };
  d.BitBtn1Click();
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(licz("select count(*) from Obj where typ='Nowe działki'"), 0);
  d.pytaj_warstwe = [] { return QString("Nowe działki"); };
  d.BitBtn1Click();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(licz("select count(*) from Obj where typ='Nowe działki'"), 2);
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "war_nowe_dz", ""), "Nowe działki");
  // The divided parcel stays.
  EXPECT_EQ(licz("select count(*) from Obj where typ='EGB_DzialkaEwidencyjna'"), 2);
}

// Two parcels each cut in two: the grid groups the pieces under "Działka: " and the divided
// parcel, each group closed by the sum of its new areas; the window's map follows the row in
// focus in either table, zooms by its buttons and by the wheel about the cursor.
TEST_F(PodzialOkno, TheNewParcelsAreGroupedWithTheirSumsAndTheMapFollowsTheRow) {
  auto* linie = static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().get(u"linie"));
  auto* c = linie->create_shape(gis::shape_type::line);
  c->add_part();
  c->add_point({25, -1});
  c->add_point({25, 11});
  dira::Tpodzial_dlg d(k());
  d.resize(1200, 700);
  d.show();
  d.rb_o_war->setChecked(true);
  d.cx_f->setCurrentText("linie");
  d.cxButton1Click();
  ASSERT_EQ(d.tt.record_count(), 4);
  QStringList grupy, sumy;
  const auto wiersze = d.view->display_order_rows();
  for (int p = 0; p < static_cast<int>(wiersze.size()); ++p) {
    const int w = wiersze[static_cast<size_t>(p)];
    if (d.view->opens_group(p)) grupy << d.view->group_caption(w);
    if (d.view->closes_group(p)) sumy << d.view->group_footer_text("pew_new", d.view->display_groups().value(grupy.size() - 1));
  }
  EXPECT_EQ(grupy, (QStringList{"Działka: 146501_1.0001.7", "Działka: 146501_1.0001.8"}));
  // 10 x 10 and 10 x 10 m of the first, 5 x 10 and 15 x 10 m of the second.
  EXPECT_EQ(sumy, (QStringList{"200", "200"}));
  // The divided parcel's identifier and area stand once per group, over both its pieces.
  for (const char* pole : {"id_old", "pew_old"}) {
    int c = -1;
    for (int i = 0; i < d.view->model()->columnCount(); ++i)
      if (d.view->model()->field_of(i) == d.tt.find_field(pole)) c = i;
    EXPECT_EQ(d.view->view()->rowSpan(0, c), 2) << pole;
    EXPECT_EQ(d.view->view()->rowSpan(2, c), 2) << pole;
  }

  const auto wybrane = [&](const char* warstwa) {
    std::vector<int64_t> w;
    static_cast<gis::vector_layer*>(d.gis1->scene().get(QString::fromUtf8(warstwa)))->for_each([&](const gis::shape& s) {
      if (s.selected()) w.push_back(dira::var_int(s.get_field("idd")));
    });
    return w;
  };
  // The third row shown: its piece alone selected and in the middle of the map.
  ASSERT_TRUE(d.view->focus_display_row(2));
  const int64_t id = dira::var_int(d.tt.cell(wiersze[2], d.tt.find_field("id")));
  EXPECT_EQ(wybrane("_tmp_podzial"), std::vector<int64_t>{id});
  const gis::extent widok = d.gis1->visible_extent();
  const gis::point srodek{(widok.xmin + widok.xmax) / 2, (widok.ymin + widok.ymax) / 2};
  const auto* l = static_cast<gis::vector_layer*>(d.gis1->scene().get(u"_tmp_podzial"));
  const gis::shape* kawalek = nullptr;
  l->for_each([&](const gis::shape& s) {
    if (dira::var_int(s.get_field("idd")) == id) kawalek = &s;
  });
  ASSERT_TRUE(kawalek);
  EXPECT_TRUE(kawalek->bounds().contains(srodek)) << srodek.x << " " << srodek.y;
  // A point's row: that point alone, no piece.
  ASSERT_GE(d.view_tp->rowCount(), 2);
  d.view_tp->setCurrentCell(1, 0);
  EXPECT_EQ(wybrane("pkt"), std::vector<int64_t>{2});
  EXPECT_TRUE(wybrane("_tmp_podzial").empty());

  const double z = d.gis1->zoom();
  d.btn_zoomin->click();
  EXPECT_DOUBLE_EQ(d.gis1->zoom(), 2 * z);
  d.btn_zoomout->click();
  d.btn_zoomout->click();
  EXPECT_DOUBLE_EQ(d.gis1->zoom(), z / 2);
  const QPointF kursor(d.gis1->width() / 3.0, d.gis1->height() / 3.0);
  for (const auto& [obrot, razy] : {std::pair{120, 2.5}, std::pair{-120, 0.4}}) {
    const double przed = d.gis1->zoom();
    QWheelEvent e(kursor, d.gis1->mapToGlobal(kursor), {}, {0, obrot}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(d.gis1, &e);
    EXPECT_NEAR(d.gis1->zoom(), przed * razy, 1e-9 * przed) << obrot;
  }
}

// The user's two options go into the user's own store on the account server at every close,
// also when only "Rozliczenie klasoużytków:" changed (it was stored only with the rounding), and
// the next window opens on them; the project's store does not get them.
TEST_F(PodzialOkno, TheUsersOptionsGoToTheUsersStoreWhateverChanged) {
  const dira::ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
  {
    auto s = kit::db::store::open(dir / "konta.db", dira::model_serwera());
    ASSERT_TRUE(s && dira::przygotuj_konta(**s, u));
  }
  kit::db::service_registry uslugi;
  dira::dodaj_uslugi_serwera(uslugi, u);
  auto srv = kit::db::make_inprocess(dir / "konta.db", dira::model_serwera(), uslugi, true);
  ASSERT_TRUE(srv && srv->sign_in("User", "poczatek1"));
  ASSERT_EQ(srv->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-nowe"})").status, 200);
  dira::opcje_sesji().ustaw_serwer(srv.get());
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::serwer);
  const int uid = static_cast<int>(srv->user().id);
  auto kk = k();
  kk.projekt = [this, uid] {
    dira::kontekst x;
    x.Database = db.get();
    x.akt_user_id = uid;
    return x;
  };
  const std::string zaok = "podzial_dz_zaok" + std::to_string(uid), odj = "rap_wzde_kl_odjecie" + std::to_string(uid);
  {
    dira::Tpodzial_dlg d(kk);
    EXPECT_TRUE(d.cx_zaok->isChecked());
    EXPECT_EQ(d.cx_kl_odjecie->currentIndex(), 0);
    d.cx_kl_odjecie->setCurrentIndex(1);
    d.BitBtn2->click();
  }
  // Read back from the server, not from the cache.
  dira::opcje_sesji().ustaw_serwer(nullptr);
  dira::opcje_sesji().ustaw_serwer(srv.get());
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::serwer);
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::serwer, odj, -1), 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::serwer, zaok, -1), 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, odj, -1), -1);
  {
    dira::Tpodzial_dlg d(kk);
    EXPECT_EQ(d.cx_kl_odjecie->currentIndex(), 1);
    d.cx_zaok->setChecked(false);
    d.reject();
  }
  dira::Tpodzial_dlg d(kk);
  EXPECT_FALSE(d.cx_zaok->isChecked());
  EXPECT_EQ(d.cx_kl_odjecie->currentIndex(), 1);
}

// "Zapisz do zakładki "Punkty"": a batch the project refuses says so as a warning and not that
// the points were saved (it said both); one that goes through says only that.
TEST_F(PodzialOkno, ThePointsTabSaysWhetherThePointsWereSaved) {
  const struct {
    const char* nazwa;
    bool odmowa;  ///< the project refuses "Punkty" rows
    QStringList okna, toasty;
    int64_t punkty;
  } przypadki[] = {
      {"refused", true, {"Nie udało się zapisać punktów."}, {}, 0},
      {"stored", false, {}, {dira::msg_punkty_zapisane}, 2},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    okna.clear();
    toasty.clear();
    ASSERT_TRUE(db->execute("drop trigger if exists bez_punktow"));
    if (c.odmowa)
      ASSERT_TRUE(db->execute("create trigger bez_punktow before insert on Obj when new.typ='Punkty' "
                              "begin select raise(abort, 'refused'); end"));
    dira::Tpodzial_dlg d(k());
    d.komunikat = [this](const QString& t, bool) { okna << t; };
    d.rb_o_war->setChecked(true);
    d.cx_f->setCurrentText("linie");
    d.rb_save_war->setChecked(true);
    d.cxButton1Click();
    ASSERT_EQ(d.view_tp->rowCount(), 2);
    d.zanumeruj("nr", "P100");
    d.btn_pkt_save->click();
    EXPECT_EQ(okna, c.okna);
    EXPECT_EQ(toasty, c.toasty);
    EXPECT_EQ(licz("select count(*) from Obj where typ='Punkty'"), c.punkty);
  }
}

// The window's map in its own look, whatever the main map's is: the parcels unfilled in black
// with their numbers, the cutting layer as the main map draws it, the cut and the new pieces
// unfilled in red; inside a piece the map stays as white as off the parcels (the copy took the
// main map's fill, the pieces were yellow).
TEST_F(PodzialOkno, TheWindowsMapDrawsTheParcelsAndPiecesUnfilled) {
  auto* dz = static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"));
  dz->add_field("etykieta", gis::field_type::text, 50);
  dz->for_each([](gis::shape& s) { s.set_field("etykieta", kit::value{std::string("7")}); });
  dz->params().at(0).area.color.set_text("ARGB:FF00C000");
  dz->opacity = 100;
  auto* linie = static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().get(u"linie"));
  linie->params().at(0).line.color.set_text("ARGB:FF0000FF");
  linie->opacity = 80;
  dira::Tpodzial_dlg d(k());
  d.rb_o_war->setChecked(true);
  d.cx_f->setCurrentText("linie");
  d.cxButton1Click();
  ASSERT_EQ(d.tt.record_count(), 2);

  const auto* p = static_cast<gis::vector_layer*>(d.gis1->scene().get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(p);
  const auto& e = p->params().at(0).labels;
  EXPECT_TRUE(e.visible);
  EXPECT_EQ(e.field, "etykieta");
  EXPECT_EQ(e.positions_for(nullptr), gis::middle_center | gis::flow);
  EXPECT_EQ(e.font_color.color(), 0xFF000000u);
  EXPECT_EQ(e.color.color(), 0xFFFFFFFFu);
  EXPECT_EQ(e.width.size_code(), -10000);
  EXPECT_EQ(e.height.size_code(), -10000);
  const struct {
    const char* warstwa;
    QRgb kontur;
    int szerokosc;  ///< twips
    int nieprzezroczystosc;
  } warstwy[] = {
      {"EGB_DzialkaEwidencyjna", 0xFF000000u, 30, 50},
      {"cut", 0xFFFF0000u, 10, 50},
      {"_tmp_podzial", 0xFFFF0000u, 10, 100},
  };
  for (const auto& c : warstwy) {
    SCOPED_TRACE(c.warstwa);
    const auto* l = static_cast<gis::vector_layer*>(d.gis1->scene().get(QString::fromUtf8(c.warstwa)));
    ASSERT_TRUE(l);
    const auto& a = l->params().at(0).area;
    EXPECT_EQ(a.pattern.text(), "STOCK:CLEAR");
    EXPECT_EQ(a.outline_color.color(), c.kontur);
    EXPECT_EQ(a.outline_width.size_code(), c.szerokosc);
    EXPECT_EQ(l->opacity, c.nieprzezroczystosc);
  }
  // The cutting layer under its own name, drawn as on the main map.
  const auto* t = static_cast<gis::vector_layer*>(d.gis1->scene().get(u"linie"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->count(), 1);
  EXPECT_EQ(t->params().at(0).line.color.color(), 0xFF0000FFu);
  EXPECT_EQ(t->opacity, 80);

  // 10 pixels a metre over x -2..42, y -2..12.
  d.gis1->stop_render();
  const auto img = gis::render_image(d.gis1->scene(), {gis::extent{-2, -2, 42, 12}, 440, 140, 96});
  ASSERT_TRUE(img);
  const auto piksel = [&](double x, double y) { return img->pixel(int((x + 2) * 10), int((12 - y) * 10)); };
  const QRgb tlo = piksel(-1.5, -1.5);
  for (const auto& [x, y] : {std::pair{3.0, 2.0}, std::pair{17.0, 8.0}, std::pair{35.0, 2.0}})
    EXPECT_EQ(piksel(x, y), tlo) << x << " " << y;
}

// In layer mode the window's map shows the cutting layer; the objects selected on the main map
// come only as the cut.
TEST_F(PodzialOkno, OnlyLayerModeCopiesTheCuttingLayerOntoTheWindowsMap) {
  auto* linie = static_cast<gis::vector_layer*>(mapa->widgety().GIS->scene().get(u"linie"));
  linie->for_each([](gis::shape& s) { s.set_selected(true); });
  for (const bool warstwa : {true, false}) {
    SCOPED_TRACE(warstwa);
    dira::Tpodzial_dlg d(k());
    d.cx_f->setCurrentText("linie");
    (warstwa ? d.rb_o_war : d.rb_o_zaz)->setChecked(true);
    d.cxButton1Click();
    ASSERT_EQ(d.tt.record_count(), 2);
    EXPECT_EQ(d.gis1->scene().get(u"linie") != nullptr, warstwa);
    ASSERT_TRUE(d.gis1->scene().get(u"cut"));
  }
}

// The new parcels are on the main map while the window is open, in a layer left out of the
// legend (one a window left there goes first), and leave it however the window closes.
TEST_F(PodzialOkno, TheNewParcelsStayOnTheMainMapOnlyWhileTheWindowIsOpen) {
  auto& scena = mapa->widgety().GIS->scene();
  auto* stara = warstwa("_tmp_podzial");
  auto* s = stara->create_shape(gis::shape_type::point);
  s->add_part();
  s->add_point({1, 1});
  const auto nowe = [&]() { return static_cast<gis::vector_layer*>(scena.get(u"_tmp_podzial")); };
  const struct {
    const char* nazwa;
    std::function<void(dira::Tpodzial_dlg&)> zamknij;
  } przypadki[] = {
      {"Anuluj", [](dira::Tpodzial_dlg& d) { d.BitBtn2->click(); }},
      {"on a layer",
       [](dira::Tpodzial_dlg& d) {
         d.rb_save_war->setChecked(true);
         d.pytaj_warstwe = [] { return QString("Nowe działki"); };
         d.BitBtn1Click();
         EXPECT_TRUE(d.ok);
       }},
      {"GML",
       [](dira::Tpodzial_dlg& d) {
         d.rb_save_gml->setChecked(true);
         d.zanumeruj("nr", "P100");
         d.BitBtn1Click();
         EXPECT_TRUE(d.ok);
       }},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    dira::Tpodzial_dlg d(k());
    ASSERT_TRUE(nowe());
    EXPECT_TRUE(nowe()->hide_from_legend);
    EXPECT_EQ(nowe()->count(), 0);
    d.rb_o_war->setChecked(true);
    d.cx_f->setCurrentText("linie");
    d.cxButton1Click();
    ASSERT_EQ(d.tt.record_count(), 2);
    ASSERT_TRUE(nowe());
    std::vector<int64_t> idd, id;
    nowe()->for_each([&](const gis::shape& k) { idd.push_back(dira::var_int(k.get_field("idd"))); });
    for (int i = 0; i < d.tt.record_count(); ++i) id.push_back(dira::var_int(d.tt.cell(i, d.tt.find_field("id"))));
    std::sort(idd.begin(), idd.end());
    std::sort(id.begin(), id.end());
    EXPECT_EQ(idd, id);
    c.zamknij(d);
    EXPECT_FALSE(nowe());
  }
}
