// The editor's dialogs over the generated project: the link target, the land-use class, the two
// points of a direction polyline and of an embankment, the class choice; and the editor window's
// new premises, class change and auto-fill commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "editor/ui/dwa_punkty_dlg.h"
#include "editor/ui/ted_ob_gml_klu_dlg.h"
#include "editor/ui/ted_ob_gml_link_dlg.h"
#include "editor/ui/ted_obiekt_gml_dlg.h"
#include "editor/ui/ted_obiekt_gml_new_dlg.h"
#include "editor/ui/twsp_dlg_frm.h"
#include "editor/ui/twsp_edit_frame.h"
#include "editor/ui/uslugi_edytora.h"
#include "editor_fixture.h"
#include "kit/gis/line_program.h"
#include "kit/gis/params.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/property_grid.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"

namespace dira {
namespace {

class Dialogi : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
    k.emplace(p.kontekst());
  }
  test::projekt_edycji p;
  std::optional<kontekst_edycji> k;
};

TEST_F(Dialogi, LinkTargetsOfAClassAndANewOne) {
  const auto budynek = p.db().retrieve("Obj", p.pierwszy("EGB_Budynek"));
  const std::string gml = var_txt((*budynek)["GML_Id"]);
  Ted_ob_gml_link_dlg d(*k, "EGB_BudynekPropertyType", gml);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Wybierz obiekt do powiązania (EGB_Budynek)"));
  EXPECT_EQ(d.tt.record_count(), p.ile("select count(*) from Obj where typ='EGB_Budynek'"));
  EXPECT_EQ(d.wybrany(), gml);  // the current target is offered
  // "Dodaj nowy obiekt": the new building is offered at once.
  auto r = p.db().new_record("Obj");
  r["Typ"] = std::string("EGB_Budynek");
  r["GML_Id"] = std::string("nowy_bud");
  const int64_t nowy = p.db().add("Obj", r);
  d.nowy_obiekt = [&](QWidget*, const std::string& klasa) -> std::optional<int64_t> {
    EXPECT_EQ(klasa, "EGB_Budynek");
    return nowy;
  };
  d.dodaj_nowy();
  EXPECT_EQ(d.wybrany(), "nowy_bud");
  d.zatwierdz();
  EXPECT_TRUE(d.ok);

  // No candidate: OK does nothing.
  Ted_ob_gml_link_dlg pusty(*k, "EGB_WspolnotaGruntowaPropertyType", "");
  pusty.zatwierdz();
  EXPECT_FALSE(pusty.ok);
}

TEST_F(Dialogi, LandUseClassEntry) {
  Ted_ob_gml_klu_dlg d(k->txsd, "R;IVa;;0.1234");
  EXPECT_EQ(d.cx_ofu->currentData().toString(), QStringLiteral("R"));
  EXPECT_EQ(d.cx_ozu->currentData().toString(), QStringLiteral("IVa"));
  EXPECT_EQ(d.cx_ozk->currentData().toString(), QString());
  EXPECT_EQ(d.cx_pew->text(), QStringLiteral("0.1234"));
  std::vector<QString> ostrzezenia;
  d.ostrzezenie = [&](const QString& t) { ostrzezenia.push_back(t); };
  for (const char* zle : {"", "12a"}) {
    d.cx_pew->setText(QString::fromLatin1(zle));
    d.zatwierdz();
    EXPECT_FALSE(d.ok);
  }
  ASSERT_EQ(ostrzezenia.size(), 2u);
  EXPECT_EQ(ostrzezenia[0], QStringLiteral("Wprowadzona wartość powierzchni nie jest liczbą!"));
  d.cx_pew->setText(QStringLiteral("0,25"));
  d.zatwierdz();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.klu, "R;IVa;;0.25");
}

TEST_F(Dialogi, DirectionPolylinePointsTypedAndPicked) {
  const auto o = p.db().retrieve("Obj", p.pierwszy("EGB_Budynek"));
  Ted_ob_gml_polikier_dlg pusty(*o, "");
  EXPECT_FALSE(pusty.narysowana());
  pusty.zatwierdz();
  EXPECT_EQ(pusty.dane, "0.00 0.00 0.00 0.00");

  Ted_ob_gml_polikier_dlg d(*o, "5500000.125 7500000 abc 1");
  EXPECT_EQ(d.punkty(), (std::array<double, 4>{5500000.125, 7500000, 0, 1}));
  d.rysuj_linie();
  EXPECT_FALSE(d.narysowana());  // x2 is 0
  const auto s = obj_to_shp(*o);
  const auto v = s->get_point(0, 1);
  // 0.3 off a vertex takes the vertex; 0.6 off in one coordinate takes the click.
  EXPECT_TRUE(d.klik({v.x + 0.3, v.y}, 1));
  EXPECT_DOUBLE_EQ(d.punkty()[0], zaokraglij_fmt(v.y, 2));
  EXPECT_DOUBLE_EQ(d.punkty()[1], zaokraglij_fmt(v.x, 2));
  EXPECT_TRUE(d.klik({v.x + 0.6, v.y + 100}, 2));
  EXPECT_DOUBLE_EQ(d.punkty()[3], zaokraglij_fmt(v.x + 0.6, 2));
  EXPECT_TRUE(d.narysowana());
  EXPECT_FALSE(d.klik({v.x, v.y}, 0));  // no point editor has the focus
  d.zatwierdz();
  EXPECT_EQ(d.dane, liczba_txt(v.y, 2) + " " + liczba_txt(v.x, 2) + " " + liczba_txt(v.y + 100, 2) + " " +
                        liczba_txt(v.x + 0.6, 2));
}

// The polyline's style is a line program the map draws: the line, and arrow heads wider than it
// that point from its first point to its second, one of them at the very end.
TEST(PoliliniaKierunkowa, DrawnWithArrowHeadsPointingToTheEnd) {
  kit::gis::prop styl;
  styl.set_text(styl_polilinii_kierunkowej);
  const auto prog = styl.program();
  ASSERT_TRUE(prog);
  QImage img(240, 40, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter g(&img);
    QPen pen(Qt::red);
    pen.setWidthF(3);
    const QPointF pts[] = {{10, 20}, {210, 20}};
    kit::gis::run_line_program(g, *prog, pts, pen, {});
  }
  const auto czerwony = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.red() > 200 && c.green() < 80;
  };
  EXPECT_TRUE(czerwony(100, 20));                          // the line
  EXPECT_TRUE(czerwony(194, 14) && czerwony(194, 26));     // the head's wide back before the end
  EXPECT_FALSE(czerwony(208, 14) || czerwony(208, 26));    // its narrow tip at the end
  EXPECT_FALSE(czerwony(215, 20));                         // nothing past the end
  EXPECT_FALSE(czerwony(130, 14) || czerwony(130, 26));    // between two heads only the line
  int z_grotem = 0;
  for (int x = 10; x <= 210; ++x) z_grotem += czerwony(x, 14) ? 1 : 0;
  EXPECT_GE(z_grotem, 4);                                  // a head every 50 pixels
}

TEST_F(Dialogi, EmbankmentTopEdgeAndHachuresFlipped) {
  const auto o = p.db().retrieve("Obj", p.pierwszy("OT_Skarpa"));
  ASSERT_TRUE(o);
  const auto a = kol_json(*o, "Attr");
  Ted_ob_gml_skarpa_dlg d(*o, json_txt("pos_1", wsk(a)) + " " + json_txt("pos_2", wsk(a)));
  d.rysuj_linie();
  const int kreski = d.kreski();
  EXPECT_GT(kreski, 0);
  d.odwroc();
  EXPECT_GT(d.kreski(), 0);
  EXPECT_NE(d.kreski(), kreski);  // the other side of the outline is the top edge now
  // A click more than 2 away from every vertex changes nothing.
  const auto v = obj_to_shp(*o)->get_point(0, 0);
  const auto przed = d.punkty();
  EXPECT_FALSE(d.klik({v.x + 2.5, v.y + 2.5}, 1));
  EXPECT_EQ(d.punkty(), przed);
  d.zatwierdz();
  EXPECT_EQ(d.dane.substr(0, d.dane.find(' ')), liczba_txt(przed[0], 2));
}

TEST_F(Dialogi, ClassChoiceListsDescriptionsInLowerCase) {
  Ted_obiekt_gml_new_dlg d(0);
  d.dodaj_klasy({"EGB_DzialkaEwidencyjna", "EGB_OsobaFizyczna"});
  d.dodaj_opis();
  d.tt.first();
  EXPECT_EQ(d.tt.as_text("opis"), "działka ewidencyjna");
  d.tt.next();
  EXPECT_TRUE(d.tt.is_null("opis") || d.tt.as_text("opis").empty());
  EXPECT_EQ(d.nazwa(), "EGB_DzialkaEwidencyjna");
  d.zatwierdz();
  EXPECT_TRUE(d.ok);
}

TEST_F(Dialogi, EditorWindowNewPremisesClassChangeAndAutoFill) {
  // The block of flats: the building with premises.
  int64_t blok = 0;
  for (const auto& b : obj_lista(&p.db(), "typ='EGB_Budynek' order by id", {}))
    if (p.ile("select count(*) from Obj where typ='EGB_LokalSamodzielny' and links like '%" + var_txt(b["GML_Id"]) +
              "%'") > 0)
      blok = b.id;
  ASSERT_GT(blok, 0);
  const int adresy = p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'");
  {
    Ted_obiekt_GML_dlg d(*k, false, blok);
    const auto w = d.start_obiekt("EGB_LokalSamodzielny");
    EXPECT_FALSE(w.adres.empty());
    EXPECT_EQ(p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'"), adresy + 1);
    bool bez_wersji_wlaczony = true;
    for (auto* b : d.findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("&Zapisz - bez tworzenia nowej wersji")) bez_wersji_wlaczony = b->isEnabled();
      if (b->text() == QStringLiteral("&Dodaj nowy obiekt") || b->text() == QStringLiteral("Zmień &typ obiektu"))
        EXPECT_TRUE(b->isHidden());
    }
    EXPECT_FALSE(bez_wersji_wlaczony);
    static_cast<QDialog&>(d).reject();
  }
  EXPECT_EQ(p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'"), adresy);

  // A parcel: the menu offers its three actions; the vertex action names the vertices without
  // a point in one information box.
  test::mapa_projektu mapa(p.db());
  ustaw_mapa(&mapa);
  Ted_obiekt_GML_dlg d(*k, true, p.pierwszy("EGB_DzialkaEwidencyjna"));
  std::vector<QString> info;
  d.informacja = [&](const QString& t) { info.push_back(t); };
  QMenu* menu = nullptr;
  for (auto* b : d.findChildren<QToolButton*>())
    if (b->text() == QStringLiteral("Autouzupełnianie") && b->defaultAction()) menu = b->defaultAction()->menu();
  ASSERT_TRUE(menu);
  Q_EMIT menu->aboutToShow();
  QStringList widoczne;
  for (auto* a : menu->actions())
    if (a->isVisible()) widoczne << a->text();
  EXPECT_EQ(widoczne, (QStringList{QStringLiteral("Powiąż z punktami granicznymi"),
                                   QStringLiteral("Powiąż z obrębem (lokalizacjaDzialki)"),
                                   QStringLiteral("Oblicz powierzchnię ewidencyjną i rozlicz klasoużytki")}));
  EXPECT_TRUE(d.autouzupelnij(akcja_auto::dz_pkt_gra));
  for (const auto& t : info) EXPECT_TRUE(t.startsWith(QStringLiteral("Brak punktu granicznego ("))) << t.toStdString();
  int linki = 0;
  for (int r = 0; r < d.vdane->row_count(); ++r)
    if (d.vdane->caption(r) == QLatin1String("punktGranicyDzialki") && !d.vdane->value(r).isEmpty()) ++linki;
  EXPECT_GT(linki, 2);

  // A class change rebuilds the grid for the new class and says so in the caption.
  d.zmien_typ("EGB_KonturUzytkuGruntowego");
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Zmiana: EGB_DzialkaEwidencyjna -> EGB_KonturUzytkuGruntowego"));
  Q_EMIT menu->aboutToShow();
  for (auto* a : menu->actions()) EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
  ustaw_mapa(nullptr);
}

// The geometry window: closing keeps the row as stored whichever button closes it; only
// "Zapisz zmiany" writes it, and a second save updates the same row.
TEST_F(Dialogi, GeometryWindowSavesOnlyByItsOwnCommand) {
  const int64_t id = p.pierwszy("EGB_Budynek");
  const auto stare = tablica_obj(*p.db().retrieve("Obj", "id=?", {id}), "X");
  for (const bool przez_ok : {true, false}) {
    Twsp_dlg_frm d(*k);
    d.fwsp->zaladuj_ob(*p.db().retrieve("Obj", "id=?", {id}));
    d.fwsp->zaokraglij();
    d.fwsp->nowy(element_poligon);
    ASSERT_TRUE(d.fwsp->importuj({{5781000.0, 7523000.0}, {5781010.0, 7523000.0}, {5781010.0, 7523010.0}}));
    if (przez_ok)
      d.accept();
    else
      d.reject();
    EXPECT_EQ(tablica_obj(*p.db().retrieve("Obj", "id=?", {id}), "X"), stare);
  }
  Twsp_dlg_frm d(*k);
  d.fwsp->zaladuj_ob(*p.db().retrieve("Obj", "id=?", {id}));
  d.fwsp->nowy(element_poligon);
  ASSERT_TRUE(d.fwsp->importuj({{5781000.0, 7523000.0}, {5781010.0, 7523000.0}, {5781010.0, 7523010.0}}));
  int zapisane = 0;
  d.fwsp->zapisano = [&](const wynik_zapisu_geometrii& w) {
    EXPECT_EQ(w.id, id);
    ++zapisane;
  };
  ASSERT_TRUE(d.fwsp->zapisz_zmiany().ok);
  EXPECT_EQ(tablica_obj(*p.db().retrieve("Obj", "id=?", {id}), "X"),
            (std::vector<double>{1e20, 1, 5781000, 5781010, 5781010}));
  EXPECT_EQ(zapisane, 1);
  EXPECT_EQ(d.fwsp->id_o, id);
}

}  // namespace
}  // namespace dira
