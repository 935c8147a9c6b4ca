// "Dodaj atrybut" and "Edytuj atrybut" of "Dane" over the county project: the dialog's controls,
// the value edited with its name locked, the member written into the object shown and "Dane"
// showing it at once; "Anuluj" writes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "model/opcje.h"
#include "registers/atrybut_obiektu.h"
#include "registers/projekt_gml.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"
#include "registers/ui/grop_frame.h"
#include "registers/ui/tgrop_dod_dlg.h"

namespace {

using namespace dira;

// Members are destroyed in reverse order, so the project p outlives miejsce and ramki, which work
// on it.
class GropDod : public ::testing::Test {
 protected:
  // The options are loaded before the frames are built, and "fdane" gets its database before an
  // object is put into it. The building is simply the one retrieve() yields for the type, and the
  // tests compare against its id.
  void SetUp() override {
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; }});
    ASSERT_NE(r.dane, nullptr);
    ramki.init("fdane", p.db());
    auto d = p.db().retrieve("Obj", "(typ=?)", {kit::value(std::string("EGB_Budynek"))}, "id");
    ASSERT_TRUE(d);
    id = d->id;
    r.dane->ustaw_dane(id);
  }
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  // A missing row gives "(brak)", while a row whose value cell does not exist gives an empty
  // string, so a failed check tells the two cases apart.
  QString pokazana(const QString& nazwa) {
    for (int i = 0; i < r.dane->vdane->rowCount(); ++i)
      if (r.dane->vdane->item(i, 0) && r.dane->vdane->item(i, 0)->text() == nazwa)
        return r.dane->vdane->item(i, 1) ? r.dane->vdane->item(i, 1)->text() : QString();
    return "(brak)";
  }
  int wiersz(const QString& nazwa) {
    for (int i = 0; i < r.dane->vdane->rowCount(); ++i)
      if (r.dane->vdane->item(i, 0) && r.dane->vdane->item(i, 0)->text() == nazwa) return i;
    return -1;
  }

  test::projekt_gml p{{test::powiat()}};
  QWidget miejsce;
  // The callbacks capture this and read r only when called, which is why r can be declared below
  // the register that holds them. pokaz_obiekt must not run before SetUp has filled r.
  rejestr_ramek ramki{uslugi_okna{.umiesc =
                                      [this](const std::string&, QWidget* w) {
                                        w->setParent(&miejsce);
                                        return true;
                                      },
                                  .pokaz_obiekt = [this](int32_t i, bool) { r.dane->ustaw_dane(i); }}};
  ramki_rejestrow r;
  int64_t id = 0;
};

TEST_F(GropDod, AddThenEditAMemberOfTheObjectShown) {
  // wykonaj stands in for running the dialog: it receives the dialog the action has built and
  // plays the user. It has to be set before the action is triggered, and the cast to a reference
  // throws if some other dialog arrives.
  r.kontekst->wykonaj = [](QDialog& d) {
    auto& a = dynamic_cast<Tgrop_dod_dlg&>(d);
    EXPECT_EQ(a.windowTitle(), "Atrybut obiektu");
    EXPECT_TRUE(a.rb_1->isChecked());
    EXPECT_FALSE(a.rb_2->isEnabled()) << "nothing selected on the map";
    EXPECT_EQ(a.rb_2->text(), "obiekty zaznaczone na mapie");
    EXPECT_TRUE(a.cx_nazwa->isEnabled());
    a.cx_nazwa->setEditText("uwagi");
    a.ed_wartosc->setText("do sprawdzenia");
    a.BitBtn1->click();
  };
  r.dane->findChild<QAction*>("mnu_add")->trigger();
  EXPECT_EQ(pokazana("uwagi"), "do sprawdzenia");
  EXPECT_EQ(wartosc_atrybutu(p.db(), id, "uwagi"), "do sprawdzenia");

  // Edit: the name locked, the value shown; "Anuluj" first writes nothing.
  r.dane->vdane->setCurrentCell(wiersz("uwagi"), 1);
  // The cancelled pass has to come first. It leaves "do sprawdzenia" stored, which the second pass
  // expects to find in the field again; after a confirmed pass the field would hold "sprawdzone".
  for (const bool zatwierdz : {false, true}) {
    r.kontekst->wykonaj = [zatwierdz](QDialog& d) {
      auto& a = dynamic_cast<Tgrop_dod_dlg&>(d);
      EXPECT_FALSE(a.cx_nazwa->isEnabled());
      EXPECT_EQ(a.cx_nazwa->currentText(), "uwagi");
      EXPECT_EQ(a.ed_wartosc->text(), "do sprawdzenia");
      a.ed_wartosc->setText("sprawdzone");
      (zatwierdz ? a.BitBtn1 : a.BitBtn2)->click();
    };
    r.dane->findChild<QAction*>("mnu_edit")->trigger();
    EXPECT_EQ(wartosc_atrybutu(p.db(), id, "uwagi"), zatwierdz ? "sprawdzone" : "do sprawdzenia");
  }
  EXPECT_EQ(pokazana("uwagi"), "sprawdzone");
}

}  // namespace
