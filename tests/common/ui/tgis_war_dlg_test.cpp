// The layer chooser "Wskaż warstwę" in both its openings: the empty chooser its opener fills
// (one or several names) and the chooser of one name with a caption; what a click chooses, what
// "Dodaj" refuses, and what "OK", a double click and "Anuluj" leave behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>
#include <memory>

#include "common/ui/tgis_war_dlg.h"

namespace dira {
namespace {

const QStringList warstwy = {"EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_KonturUzytkuGruntowego"};

/// A click (with Ctrl when `ctrl`) on a line of the list, as the user's mouse gives it.
void kliknij(QListWidget* lista, int wiersz, bool ctrl = false, bool podwojnie = false) {
  const QPointF p = lista->visualItemRect(lista->item(wiersz)).center();
  const auto mod = ctrl ? Qt::ControlModifier : Qt::NoModifier;
  auto wyslij = [&](QEvent::Type t) {
    QMouseEvent e(t, p, lista->viewport()->mapToGlobal(p), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mod);
    QApplication::sendEvent(lista->viewport(), &e);
  };
  wyslij(QEvent::MouseButtonPress);
  wyslij(QEvent::MouseButtonRelease);
  if (!podwojnie) return;
  wyslij(QEvent::MouseButtonDblClick);
  wyslij(QEvent::MouseButtonRelease);
}

struct otwarcie {
  const char* nazwa;
  std::function<std::unique_ptr<Tgis_war_dlg>(const QStringList&)> otworz;
  QString podpis;       ///< the caption above the list ("" none)
  bool dodaj;           ///< "Dodaj" shown
  bool wielokrotny;     ///< several lines may be chosen
  bool ok_czeka;        ///< "OK" waits for a current line
  QString na_poczatku;  ///< the line chosen on opening
};

const otwarcie otwarcia[] = {
    {"filled_for_one",
     [](const QStringList& l) {
       auto d = std::make_unique<Tgis_war_dlg>();
       d->ustaw_warstwy(l, false);
       return d;
     },
     "", false, false, false, "EGB_DzialkaEwidencyjna"},
    {"filled_for_several",
     [](const QStringList& l) {
       auto d = std::make_unique<Tgis_war_dlg>();
       d->ustaw_warstwy(l, true);
       d->btn_dod->show();
       return d;
     },
     "", true, true, false, "EGB_DzialkaEwidencyjna"},
    {"one_with_a_caption",
     [](const QStringList& l) {
       return std::make_unique<Tgis_war_dlg>(QString::fromUtf8("Wskaż warstwę na którą przenieść obiekt(y)"), l, 1, true);
     },
     QString::fromUtf8("Wskaż warstwę na którą przenieść obiekt(y)"), true, false, true, "EGB_Budynek"},
};

TEST(WyborWarstwy, EachOpeningShowsItsListAndChoosesOneOrSeveral) {
  for (const auto& o : otwarcia) {
    SCOPED_TRACE(o.nazwa);
    auto d = o.otworz(warstwy);
    d->show();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Wskaż warstwę"));
    EXPECT_FALSE(d->ok);
    EXPECT_EQ(d->lb1->count(), 3);
    EXPECT_EQ(d->btn_dod->isVisible(), o.dodaj);
    EXPECT_EQ(d->btn_dod->toolTip(), QString::fromUtf8("Dodaj nową warstwę"));
    QStringList podpisy;
    for (const auto* l : d->findChildren<QLabel*>()) podpisy << l->text();
    EXPECT_EQ(podpisy, o.podpis.isEmpty() ? QStringList{} : QStringList{o.podpis});
    EXPECT_EQ(d->wybrana(), o.na_poczatku);
    EXPECT_EQ(d->wybrane(), QStringList{o.na_poczatku});

    // Ctrl+click on the last line adds it where several may be chosen, else replaces the choice.
    kliknij(d->lb1, 2, true);
    EXPECT_EQ(d->wybrana(), "EGB_KonturUzytkuGruntowego");
    const QStringList oczekiwane = o.wielokrotny ? QStringList{o.na_poczatku, "EGB_KonturUzytkuGruntowego"}
                                                 : QStringList{"EGB_KonturUzytkuGruntowego"};
    EXPECT_EQ(d->wybrane(), oczekiwane);
  }
}

TEST(WyborWarstwy, DodajRefusesAListedNameWithTheWarningAndChoosesANewOne) {
  const struct {
    QString nazwa;
    bool dodana;
    QString ostrzezenie;
  } przypadki[] = {
      {"EGB_Budynek", false, QString::fromUtf8("Warstwa \"EGB_Budynek\" jest już na liście!")},
      {"", false, ""},
      {"egb_budynek", true, ""},  // the comparison is exact
      {"Nowa warstwa", true, ""},
  };
  for (const auto& o : otwarcia)
    for (const auto& p : przypadki) {
      SCOPED_TRACE(std::string(o.nazwa) + " / " + p.nazwa.toStdString());
      auto d = o.otworz(warstwy);
      QStringList ostrzezenia;
      d->ostrzezenie = [&](const QString& t) { ostrzezenia << t; };
      EXPECT_EQ(d->dodaj_warstwe(p.nazwa), p.dodana);
      EXPECT_EQ(ostrzezenia, p.ostrzezenie.isEmpty() ? QStringList{} : QStringList{p.ostrzezenie});
      EXPECT_EQ(d->lb1->count(), p.dodana ? 4 : 3);
      EXPECT_EQ(d->wybrana(), p.dodana ? p.nazwa : o.na_poczatku);
      // Where several may be chosen the new name joins the choice.
      QStringList oczekiwane{o.na_poczatku};
      if (p.dodana) oczekiwane = o.wielokrotny ? QStringList{o.na_poczatku, p.nazwa} : QStringList{p.nazwa};
      EXPECT_EQ(d->wybrane(), oczekiwane);
    }
}

TEST(WyborWarstwy, OkOrADoubleClickClosesWithTheChoiceAnulujWithout) {
  enum class jak { ok, podwojny_klik, anuluj };
  const struct {
    jak zamkniecie;
    bool ok;
  } przypadki[] = {{jak::ok, true}, {jak::podwojny_klik, true}, {jak::anuluj, false}};
  for (const auto& o : otwarcia)
    for (const auto& p : przypadki) {
      SCOPED_TRACE(std::string(o.nazwa) + " / " + std::to_string(static_cast<int>(p.zamkniecie)));
      auto d = o.otworz(warstwy);
      d->show();
      kliknij(d->lb1, 2);
      switch (p.zamkniecie) {
        case jak::ok: d->findChild<QPushButton*>("btn_ok")->click(); break;
        case jak::podwojny_klik: kliknij(d->lb1, 2, false, true); break;
        case jak::anuluj: d->findChild<QPushButton*>("btn_anuluj")->click(); break;
      }
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(d->ok, p.ok);
      EXPECT_EQ(d->result(), p.ok ? QDialog::Accepted : QDialog::Rejected);
      EXPECT_EQ(d->wybrane(), QStringList{"EGB_KonturUzytkuGruntowego"});
    }
}

// An empty list: the filled chooser's "OK" closes with nothing chosen (its openers check the
// choice), the one-name chooser's waits for a line it will never get.
TEST(WyborWarstwy, OkOverAnEmptyListClosesOnlyTheFilledChooser) {
  for (const auto& o : otwarcia) {
    SCOPED_TRACE(o.nazwa);
    auto d = o.otworz({});
    d->show();
    d->findChild<QPushButton*>("btn_ok")->click();
    const bool zamyka = !o.ok_czeka;
    EXPECT_EQ(d->ok, zamyka);
    EXPECT_EQ(d->isVisible(), !zamyka);
    EXPECT_EQ(d->wybrana(), "");
    EXPECT_TRUE(d->wybrane().isEmpty());
  }
}

}  // namespace
}  // namespace dira
