// "Etykieta" and "Menu" of "Dane" and the main menu's layer labelling over the county project on
// a real map: the layer and field preselected, the standard labels kept one per parcel however
// often confirmed, the dynamic labels of field 2 alone shown, the labels and leader lines gone
// from the map with the deletion, and the numbering and area dialogs writing into the layer.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/layer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "registers/projekt_gml.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/grop_frame.h"
#include "registers/ui/grop_wartosci_dlg.h"
#include "registers/ui/label_map_dlg.h"

namespace {

using namespace dira;
namespace gis = kit::gis;

// Serves both as the Typ of the parcel records in Obj and as the name of their map layer, so the
// same string goes into the SQL and into warstwa().
const std::string dz = "EGB_DzialkaEwidencyjna";

// Each test starts with the panel "fdane" showing the parcel of the lowest id. The tests trigger
// the menu actions, answer the dialog that opens through r.kontekst->wykonaj, then compare the
// records in Obj with the shapes on the map.
class EtykietyWarstwyUi : public ::testing::Test {
 protected:
  void SetUp() override {
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // A leader line of the first parcel's label, as the label tool draws one.
    const auto pierwsza = p.db().retrieve("Obj", "typ=? order by id", {dz});
    ASSERT_TRUE(pierwsza);
    // The parcel whose record, labels and attributes the tests check; gml is what other objects
    // name in their Ref.
    id = pierwsza->id;
    gml = var_txt((*pierwsza)["GML_Id"]);
    auto o = p.db().new_record("Obj");
    o["Typ"] = std::string("Odnosnik");
    o["Ref"] = gml;
    o["Visible"] = true;
    ustaw_tablice_obj(o, "X", {1e20, 2, 5792205, 5792215});
    ustaw_tablice_obj(o, "Y", {1e20, 2, 7478522, 7478532});
    // Added before wczytaj_mape, so that the map is loaded with the leader line already among the
    // project's objects.
    ASSERT_GT(p.db().add("Obj", o), 0);
    mapa.resize(900, 700);
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; }});
    ASSERT_TRUE(r.dane);
    // Answers yes to every question and keeps its text, so a test can check what was asked and how
    // often.
    r.kontekst->pytanie = [this](const QString& t) {
      pytania << t;
      return true;
    };
    ramki.init("fdane", p.db());
    r.dane->ustaw_dane(id);
  }
  void TearDown() override {
    // The frames close while the session options are still those of the project; the options are
    // cleared only afterwards.
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  // Null when the scene has no such layer or it is not a vector one; the static_cast rests on
  // is_vector().
  gis::vector_layer* warstwa(const QString& n) {
    auto* l = mapa.widgety().GIS->scene().get(n);
    return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
  }
  /// Shapes of the map layer whose object refers to the parcel.
  int na_mapie(const QString& n) {
    // A shape carries only id_obj, so its Ref is looked up in Obj and compared with gml. A missing
    // layer gives 0, the same as a layer with no shape of this parcel.
    int i = 0;
    if (auto* l = warstwa(n))
      l->for_each([&](const gis::shape& s) {
        const auto ref = p.db().one_field_value("Obj", "Ref", "id=?", {var_int(s.get_field("id_obj"))});
        i += ref && var_txt(*ref) == gml;
      });
    return i;
  }
  // Counts in the database, for all parcels, where na_mapie() looks at the map for one. A null
  // Dira counts as 0.
  int64_t etykiet_dzialek() {
    return var_int(p.db().execute_list("select count(*) from obj where typ='Etykieta' and ifnull(Dira,0)=0 and ref in "
                                       "(select gml_id from obj where typ=?)",
                                       {dz})
                       ->rows[0][0]);
  }
  // Makes the row with this text in its first column current; with no such row the selection stays
  // as it was.
  void wiersz(const QString& nazwa) {
    for (int i = 0; i < r.dane->vdane->rowCount(); ++i)
      if (r.dane->vdane->item(i, 0) && r.dane->vdane->item(i, 0)->text() == nazwa) r.dane->vdane->setCurrentCell(i, 0);
  }

  test::projekt_gml p{{test::powiat()}};
  QWidget miejsce;
  // The closures read miejsce and r when called, so r may still be empty here and is filled in
  // SetUp.
  rejestr_ramek ramki{uslugi_okna{.umiesc =
                                      [this](const std::string&, QWidget* w) {
                                        w->setParent(&miejsce);
                                        return true;
                                      },
                                  .pokaz_obiekt = [this](int32_t i, bool) { r.dane->ustaw_dane(i); }}};
  // Declared after miejsce and p, so it is destroyed before them: a parent widget would otherwise
  // delete this member as its child, and the map works on p's database.
  Tgis_frame mapa;
  ramki_rejestrow r;
  int64_t id = 0;
  std::string gml;
  QStringList pytania;
};

TEST_F(EtykietyWarstwyUi, the_panels_labels_keep_one_per_parcel_and_go_with_their_leader_lines) {
  wiersz("idDzialki");
  int otwarcia = 0;
  r.kontekst->wykonaj = [&](QDialog& d) {
    // The cast to a reference throws if another dialog is opened.
    auto& e = dynamic_cast<Tlabel_map_dlg&>(d);
    ++otwarcia;
    EXPECT_EQ(e.windowTitle(), "Wstaw etykietę");
    EXPECT_EQ(e.cx_war->currentText().toStdString(), dz);
    EXPECT_EQ(e.cx_f->currentText(), "idDzialki");
    EXPECT_EQ(e.cx_f2->currentIndex(), -1);
    for (int i = 0; i < e.cx_war->count(); ++i) EXPECT_FALSE(e.cx_war->itemText(i).startsWith("RED_")) << i;
    e.rb_f1->setChecked(true);
    // Openings 1 and 2 confirm the dialog, the third deletes.
    if (otwarcia < 3) {
      e.BitBtn1Click();
      EXPECT_TRUE(e.ok);
    } else {
      e.btn_delClick();
    }
  };
  auto* etyk = r.dane->findChild<QAction*>("mnu_etyk");
  ASSERT_TRUE(etyk && etyk->isEnabled());
  const int64_t dzialek = var_int(p.db().execute_list("select count(*) from obj where typ=?", {dz})->rows[0][0]);
  etyk->trigger();
  EXPECT_EQ(etykiet_dzialek(), dzialek);
  EXPECT_EQ(na_mapie("Odnosnik"), 0) << "the old label's leader line left the map with it";
  // Confirming again replaces the labels: with n parcels the count stays n, not 2n.
  etyk->trigger();
  EXPECT_EQ(etykiet_dzialek(), dzialek);
  EXPECT_EQ(na_mapie("Etykieta"), 1);
  etyk->trigger();
  // The list holds one question, so the two confirmations before it asked nothing.
  EXPECT_EQ(pytania, QStringList{"Czy na pewno chcesz usunąć etykiety dla obiektów z warstwy \"EGB_DzialkaEwidencyjna\"?"});
  EXPECT_EQ(etykiet_dzialek(), 0);
  EXPECT_EQ(na_mapie("Etykieta"), 0);
}

TEST_F(EtykietyWarstwyUi, dynamic_labels_of_field_two_alone_are_shown) {
  r.kontekst->wykonaj = [&](QDialog& d) {
    auto& e = dynamic_cast<Tlabel_map_dlg&>(d);
    e.rb_f2->setChecked(true);
    // Field one is emptied, leaving field two as the only source of the text.
    e.cx_f->setCurrentIndex(-1);
    e.cx_f2->setCurrentIndex(e.cx_f2->findText("idDzialki"));
    e.BitBtn1Click();
  };
  r.dane->findChild<QAction*>("mnu_etyk")->trigger();
  auto* l = warstwa(QString::fromStdString(dz));
  ASSERT_TRUE(l);
  for (size_t i = 0; i < l->params().count(); ++i) {
    EXPECT_TRUE(l->params().at(i).labels.visible);
    EXPECT_EQ(l->params().at(i).labels.value, "{etykieta}");
  }
  const auto t = p.db().one_field_value("Obj", "Etykieta", "id=?", {id});
  // The "-" precedes field two even with field one empty. Nine characters take in the "-" and the
  // eight of "143204_2", the start of the parcel's identifier.
  EXPECT_EQ(var_txt(*t).substr(0, 9), "-143204_2");
}

TEST_F(EtykietyWarstwyUi, the_main_menus_item_opens_the_dialog_with_nothing_chosen) {
  QMenu narzedzia("Narzędzia");
  dodaj_etykiety_warstwy_menu(&narzedzia, r.kontekst, {});
  auto* a = narzedzia.findChild<QAction*>("mnu_tools_wstaw_etykiety");
  ASSERT_TRUE(a);
  bool otwarty = false;
  r.kontekst->wykonaj = [&](QDialog& d) {
    auto& e = dynamic_cast<Tlabel_map_dlg&>(d);
    otwarty = true;
    EXPECT_EQ(e.cx_war->currentIndex(), -1);
    EXPECT_EQ(e.cx_f->count(), 0);
    // No layer: OK does nothing.
    e.BitBtn1Click();
    EXPECT_FALSE(e.ok);
  };
  a->trigger();
  // Without this the test would pass even if no dialog opened, as the other checks run inside the
  // handler.
  EXPECT_TRUE(otwarty);
}

TEST_F(EtykietyWarstwyUi, the_panels_menu_numbers_and_measures_the_layer) {
  // One handler serves both menu items and tells their dialogs apart by type.
  r.kontekst->wykonaj = [&](QDialog& d) {
    if (auto* n = dynamic_cast<Tgrop_numeracja_dlg*>(&d)) {
      EXPECT_EQ(n->windowTitle(), "Zanumerowanie obiektów");
      EXPECT_EQ(n->gb_dane->title().toStdString(), "Warstwa: " + dz);
      EXPECT_EQ(n->cx_nr->value(), 1);
      n->BitBtn1Click();
      EXPECT_FALSE(n->ok) << "no name";
      n->cx_naz->setText("nr");
      n->ed_przed->setText("A-");
      n->BitBtn1Click();
      EXPECT_TRUE(n->ok);
    } else if (auto* a = dynamic_cast<Tgrop_policz_pow_dlg*>(&d)) {
      EXPECT_EQ(a->windowTitle(), "Dodaj pole i wstaw wartość");
      EXPECT_TRUE(a->rb_pow->isChecked());
      a->cx_naz->setText("pole");
      a->cx_dok->setValue(-1);
      a->BitBtn1Click();
      // The -1 does not survive: the value reads 0 afterwards, and the area is stored without a
      // decimal point, as the last check confirms.
      EXPECT_EQ(a->cx_dok->value(), 0);
    }
  };
  auto* menu = r.dane->findChild<QAction*>("mnu_numeracja");
  ASSERT_TRUE(menu && menu->isEnabled());
  menu->trigger();
  r.dane->findChild<QAction*>("mnu_dod_pow")->trigger();
  // Both dialogs write into the same Attr JSON under the names typed in, so finding "nr" here also
  // shows that adding "pole" kept it.
  const auto a = kit::json::doc::parse(var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {id})));
  EXPECT_EQ(json_txt("nr", &*a).substr(0, 2), "A-");
  const std::string pole = json_txt("pole", &*a);
  EXPECT_FALSE(pole.empty());
  EXPECT_EQ(pole.find('.'), std::string::npos) << pole;
}

}  // namespace
