// "Dodawanie identyfikatora" and the device field of the mobile app's dialogs: the identifier
// typed in upper case, the item made of the description and identifier, the add and remove
// buttons and the list the field gives back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "common/ui/tpnar_dod_dlg.h"

namespace dira {
namespace {

void pisz(QWidget* w, const QString& tekst) {
  for (const QChar c : tekst) {
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &e);
  }
}

QStringList pozycje(const QComboBox& c) {
  QStringList out;
  for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
  return out;
}

TEST(DodawanieIdentyfikatora, TypedIdentifierIsUpperCaseAndOkGivesTheItem) {
  Tpnar_dod_dlg d;
  d.show();
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Dodawanie identyfikatora"));
  EXPECT_FALSE(d.ok);
  pisz(d.ed_opis, QString::fromUtf8("Telefon Jana"));
  pisz(d.ed_id, QStringLiteral("ab12cd"));
  EXPECT_EQ(d.ed_id->text(), "AB12CD");
  EXPECT_EQ(d.pozycja(), "Telefon Jana [AB12CD]");
  d.btn_ok->click();
  EXPECT_TRUE(d.ok);

  Tpnar_dod_dlg a;
  a.show();
  a.btn_anuluj->click();
  EXPECT_FALSE(a.ok);
}

TEST(DodawanieIdentyfikatora, TheDeviceFieldAddsConfirmedDevicesAndRemovesTheChosenItem) {
  bool potwierdz = true;
  wybor_urzadzenia w([&](QDialog& dlg) {
    auto& d = static_cast<Tpnar_dod_dlg&>(dlg);
    d.ed_opis->setText("Tablet");
    d.ed_id->setText("X9");
    (potwierdz ? d.btn_ok : d.btn_anuluj)->click();
  });
  w.show();
  w.ustaw({{"Telefon Jana [ABC123]", "Tablet [AB12]"}, "Tablet [AB12]"});
  EXPECT_EQ(w.cx_id->currentIndex(), 1) << "the item chosen last comes back chosen";

  w.btn_dod->click();
  EXPECT_EQ(pozycje(*w.cx_id), (QStringList{"Telefon Jana [ABC123]", "Tablet [AB12]", "Tablet [X9]"}));
  EXPECT_EQ(w.tekst(), "Tablet [X9]");
  potwierdz = false;
  w.btn_dod->click();
  EXPECT_EQ(w.cx_id->count(), 3) << "a cancelled dialog adds nothing";

  w.cx_id->setCurrentIndex(0);
  w.btn_del->click();
  EXPECT_EQ(pozycje(*w.cx_id), (QStringList{"Tablet [AB12]", "Tablet [X9]"}));
  // A typed text that is no item of the list removes nothing.
  w.cx_id->setEditText("[NOWY]");
  w.btn_del->click();
  EXPECT_EQ(w.cx_id->count(), 2);

  const auto l = w.lista();
  EXPECT_EQ(l.pozycje, (std::vector<std::string>{"Tablet [AB12]", "Tablet [X9]"}));
  EXPECT_EQ(l.wybrana, "[NOWY]");
  // A chosen text that is no item is kept as the field's text.
  w.ustaw({{"Tablet [AB12]"}, "jan@example.pl"});
  EXPECT_EQ(w.cx_id->currentIndex(), -1);
  EXPECT_EQ(w.tekst(), "jan@example.pl");
}

}  // namespace
}  // namespace dira
