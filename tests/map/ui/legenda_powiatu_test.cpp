// The legend of the map frame over the county file (imported with its redaction): every
// register layer switched off and on, each followed by a tick of another box, as a user clicks
// through the list. The labels, leader lines and redaction follow the switches; the layers the
// legend lists stay alive under it (the sanitized build catches a freed one) and keep their look.

#include <gtest/gtest.h>

#include <map>

#include <QImage>
#include <QPainter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "gml/redakcja_mapy.h"
#include "kit/gis/ui/legend.h"
#include "map_service/etykiety_warstw.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/test_support.h"

namespace {

namespace gis = kit::gis;

/// The import's map: the redaction of the new objects, as the main window runs it.
class redakcja_testowa : public dira::mapa_importu {
 public:
  bool redakcja_mapy(kit::db::store& db, double skala, int dodi, int ob_id, const dira::kodek_obj& schemat) override {
    dira::ustawienia_redakcji u;
    u.skala_mapy = skala;
    u.dodi = dodi;
    u.ob_id = ob_id;
    u.schemat = &schemat;
    return dira::redakcja_mapy(db, u).ok;
  }
  void odswiez_po_imporcie() override {}
};

class LegendaPowiatu : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    redakcja_testowa mapa;
    dira::ustawienia_importu u;
    u.katalog_tmp = m_dir.path();
    u.katalog_tabel = std::filesystem::path(DIRA_SOURCE_DIR) / "data";
    u.mapa = &mapa;
    const auto w = dira::czytaj_gml(*m_db, dira::test::shared_data("gml/county-2015/poprawiony.gml"), u);
    ASSERT_TRUE(w.ok) << w.komunikat;
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void otworz(dira::Tgis_frame& f) {
    f.resize(1400, 900);
    f.style = {m_dir / "styl", std::filesystem::path(DIRA_SOURCE_DIR) / "data" / "style", m_dir.path(), m_dir.path()};
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.wczytaj_stylizacje("Dira", 0, false, {});
  }
  static std::vector<QTreeWidgetItem*> pozycje_warstw(gis::legend& lg) {
    std::vector<QTreeWidgetItem*> r;
    for (QTreeWidgetItemIterator it(lg.tree()); *it; ++it)
      if ((*it)->parent()) r.push_back(*it);
    return r;
  }
  static QTreeWidgetItem* pozycja(gis::legend& lg, const QString& nazwa) {
    for (auto* it : pozycje_warstw(lg))
      if (it->text(0) == nazwa) return it;
    return nullptr;
  }
};

TEST_F(LegendaPowiatu, SwitchingLayersKeepsTheListedLayersAliveAndTheLabelsWhole) {
  dira::Tgis_frame f;
  otworz(f);
  auto& lg = *f.widgety().GIS_ControlLegend1;
  auto* etykiety = f.widgety().GIS->scene().get(u"Etykieta");
  ASSERT_TRUE(etykiety && etykiety->is_vector());
  ASSERT_TRUE(etykiety->params().at(0).labels.visible) << "the style set gives the labels their look";
  const std::string wyglad = etykiety->params().at(0).labels.font_size.text();
  const size_t ile_etykiet = static_cast<gis::vector_layer*>(etykiety)->count();
  ASSERT_GT(ile_etykiet, 0u);
  ASSERT_TRUE(f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(pozycja(lg, "Etykieta"));

  // Every register layer off and on, each time followed by a tick of the labels' own box.
  QStringList rejestrowe;
  for (auto* it : pozycje_warstw(lg))
    if (dira::warstwa_rejestru(it->text(0))) rejestrowe << it->text(0);
  ASSERT_GE(rejestrowe.size(), 5);
  for (const auto& n : rejestrowe) {
    SCOPED_TRACE(n.toStdString());
    auto* it = pozycja(lg, n);
    ASSERT_TRUE(it);
    it->setCheckState(0, Qt::Unchecked);
    it = pozycja(lg, n);
    ASSERT_TRUE(it);
    it->setCheckState(0, Qt::Checked);
    auto* inna = pozycja(lg, "Etykieta");
    ASSERT_TRUE(inna);
    inna->setCheckState(0, Qt::Unchecked);
    inna = pozycja(lg, "Etykieta");
    ASSERT_TRUE(inna);
    inna->setCheckState(0, Qt::Checked);
  }
  // A whole group off and on.
  auto* grupa = lg.tree()->topLevelItem(0);
  ASSERT_TRUE(grupa);
  grupa->setCheckState(0, Qt::Unchecked);
  lg.tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);

  // The label layer is the one the legend lists, with its look and all its labels.
  auto* po = f.widgety().GIS->scene().get(u"Etykieta");
  ASSERT_TRUE(po);
  EXPECT_TRUE(po->active);
  EXPECT_TRUE(po->params().at(0).labels.visible);
  EXPECT_EQ(po->params().at(0).labels.font_size.text(), wyglad);
  EXPECT_EQ(static_cast<gis::vector_layer*>(po)->count(), ile_etykiet);
  for (auto* it : pozycje_warstw(lg)) {
    auto* l = f.widgety().GIS->scene().get(it->text(0));
    if (!l) continue;
    EXPECT_EQ(it->checkState(0) == Qt::Checked, l->active) << it->text(0).toStdString();
  }
  f.widgety().GIS->wait_for_render(20000);
}

// The county's building 213/2;1 has two labels of its own (KR_ObiektKarto of
// cd0df974-d5b1-4c1a-bb62-f088c140e9d0): its number above the point N 5792267.21 E 7478584.21
// and its function "m2" below the point 1.95 m further north, which at the program's 1.25 m
// label height covers the number. Both name the building, and the label layer keeps the
// labels of one object apart: the map at 1:500 there differs from the one drawn without it.
TEST_F(LegendaPowiatu, TheLabelsOfOneBuildingAreKeptApartOnTheMap) {
  dira::Tgis_frame f;
  otworz(f);
  auto& scena = f.widgety().GIS->scene();
  auto* l = static_cast<gis::vector_layer*>(scena.get(u"Etykieta"));
  ASSERT_TRUE(l && l->is_vector());
  for (size_t i = 0; i < l->params().count(); ++i) EXPECT_EQ(l->params().at(i).labels.group, "ref");
  const auto budynek = m_db->one_field_value("Obj", "GML_Id", "typ=? and GML_Id like ?",
                                             {std::string("EGB_Budynek"), std::string("%cd0df974-d5b1-4c1a-bb62-f088c140e9d0%")});
  ASSERT_TRUE(budynek);
  std::map<std::string, std::string> ref;
  l->for_each([&](const gis::shape& s) {
    const std::string t = dira::var_txt(s.get_field("etykieta"));
    if (dira::var_txt(s.get_field("ref")) == dira::var_txt(*budynek)) ref[t] = t;
  });
  EXPECT_EQ(ref.size(), 2u);
  EXPECT_TRUE(ref.count("213/2;1"));
  EXPECT_TRUE(ref.count("m2"));
  for (auto* w : scena.layers()) w->active = w == l;
  // 1:500 at 96 dpi: 400 px are 52.9 m
  const gis::extent widok{7478584.21 - 26.46, 5792268.2 - 13.23, 7478584.21 + 26.46, 5792268.2 + 13.23};
  auto obraz = [&] {
    QImage img(400, 200, QImage::Format_ARGB32);
    QPainter p(&img);
    scena.render(p, QRect(0, 0, 400, 200), widok, 96);
    return img;
  };
  const QImage razem = obraz();
  for (size_t i = 0; i < l->params().count(); ++i) l->params().at(i).labels.group.clear();
  EXPECT_NE(razem, obraz()) << "the function moved off the number";
}

}  // namespace
