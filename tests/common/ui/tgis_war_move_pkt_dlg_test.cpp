// "Wskaż warstwy": the offered layers listed and ticked, what the user unticks with the keyboard,
// and what "OK", "Anuluj" and Escape leave for the opener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <memory>
#include <vector>

#include "common/ui/tgis_war_move_pkt_dlg.h"

namespace dira {
namespace {

// Order matters here: the dialog must list and report names in this order, and the row numbers in
// the cases below (0, 1, 2) index into it.
const QStringList warstwy = {"EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_KonturUzytkuGruntowego"};

// Sends a key press without its release, which is enough for the list and the dialog. sendEvent
// delivers it before returning, so the event may live on the stack and its effect can be checked
// at once.
void klawisz(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Reads every row, ticked or not, so comparing it with zaznaczone() tells a missing layer from an
// unticked one.
QStringList lista(const Tgis_war_move_pkt_dlg& d) {
  QStringList out;
  for (int i = 0; i < d.cx_1->count(); ++i) out << d.cx_1->item(i)->text();
  return out;
}

// Two roads to the same dialog. A factory is kept rather than a dialog, so each pass starts with a
// fresh one built inside the test.
const struct {
  const char* nazwa;
  std::function<std::unique_ptr<Tgis_war_move_pkt_dlg>()> otworz;
} otwarcia[] = {
    {"filled_by_the_opener",
     [] {
       auto d = std::make_unique<Tgis_war_move_pkt_dlg>();
       d->ustaw(warstwy);
       return d;
     }},
    {"given_the_names", [] { return std::make_unique<Tgis_war_move_pkt_dlg>(warstwy); }},
};

TEST(WarstwyPrzesuniecia, ListsTheOfferedLayersAllTickedAboveTheText) {
  for (const auto& o : otwarcia) {
    SCOPED_TRACE(o.nazwa);
    auto d = o.otworz();
    d->show();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Wskaż warstwy"));
    EXPECT_EQ(d->lb_1->text(),
              QString::fromUtf8("Przesuwany punkt jest używany jako punkt załamania linii, w obiektach z poniższych "
                                "warstw. Jeśli chcesz przesunąć również punkty tych obiektów - wskaż warstwy, dla "
                                "których przesunięcie ma być wykonane."));
    // The geometries mean something only after show(), when the layout has placed the widgets.
    EXPECT_GT(d->lb_1->geometry().top(), d->cx_1->geometry().bottom()) << "the list comes first";
    EXPECT_EQ(d->btn_ok->text(), "OK");
    EXPECT_EQ(d->btn_anuluj->text(), "Anuluj");
    EXPECT_FALSE(d->ok);
    EXPECT_EQ(lista(*d), warstwy);
    EXPECT_EQ(d->zaznaczone(), warstwy);
  }
}

TEST(WarstwyPrzesuniecia, ListingAnewReplacesTheNamesAndTicksThemAll) {
  Tgis_war_move_pkt_dlg d(warstwy);
  // Unticks row 0 first, so the ticks expected after ustaw() show that the old state of a row does
  // not pass to its new name.
  d.cx_1->item(0)->setCheckState(Qt::Unchecked);
  d.ustaw({"EGB_Budynek", "Punkty"});
  EXPECT_EQ(lista(d), (QStringList{"EGB_Budynek", "Punkty"}));
  EXPECT_EQ(d.zaznaczone(), (QStringList{"EGB_Budynek", "Punkty"}));
  d.ustaw({});
  EXPECT_EQ(d.cx_1->count(), 0);
  EXPECT_TRUE(d.zaznaczone().isEmpty());
}

TEST(WarstwyPrzesuniecia, TheUserUnticksLayersAndClosesWithOkAnulujOrEscape) {
  enum class jak { ok, anuluj, escape };
  const struct {
    const char* nazwa;
    std::vector<int> odznaczone;  ///< rows the user unticks with Space
    jak zamkniecie;
    bool ok;
    // What stays ticked after closing: unticking row 1 of three leaves rows 0 and 2, in list
    // order.
    QStringList zaznaczone;
  } przypadki[] = {
      {"ok_all", {}, jak::ok, true, warstwy},
      {"ok_one_unticked", {1}, jak::ok, true, {"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego"}},
      {"ok_none", {0, 1, 2}, jak::ok, true, {}},
      {"anuluj", {1}, jak::anuluj, false, {"EGB_DzialkaEwidencyjna", "EGB_KonturUzytkuGruntowego"}},
      {"escape", {0}, jak::escape, false, {"EGB_Budynek", "EGB_KonturUzytkuGruntowego"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    Tgis_war_move_pkt_dlg d(warstwy);
    d.show();
    for (const int r : p.odznaczone) {
      // Space toggles the current row only, so the row has to be made current first.
      d.cx_1->setCurrentRow(r);
      klawisz(d.cx_1, Qt::Key_Space);
    }
    switch (p.zamkniecie) {
      case jak::ok: d.btn_ok->click(); break;
      case jak::anuluj: d.btn_anuluj->click(); break;
      // Escape goes to the dialog itself, not to the list; QDialog answers it by rejecting.
      case jak::escape: klawisz(&d, Qt::Key_Escape); break;
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.ok, p.ok);
    EXPECT_EQ(d.result(), p.ok ? QDialog::Accepted : QDialog::Rejected);
    // The ticks survive a cancelled dialog too, so an opener has to look at ok before it uses
    // them.
    EXPECT_EQ(d.zaznaczone(), p.zaznaczone);
  }
}

}  // namespace
}  // namespace dira
