#include "app/ui/zmiana_hasla_dlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/start.h"
#include "common/katalogi.h"

namespace dira {

Tzmiana_hasla_dlg::Tzmiana_hasla_dlg(kit::db::rest_client& serwer, bool anuluj, QWidget* parent)
    : QDialog(parent), m_serwer(serwer) {
  setWindowTitle("Zmiana hasła");
  auto* grupa = new QGroupBox("Wprowadź hasło do konta", this);
  auto* form = new QFormLayout(grupa);
  cx_pass_obecne = new QLineEdit(grupa);
  cx_pass_obecne->setObjectName("cx_pass_obecne");
  cx_pass_obecne->setEchoMode(QLineEdit::Password);
  cx_pass = new QLineEdit(grupa);
  cx_pass->setObjectName("cx_pass");
  cx_pass->setEchoMode(QLineEdit::Password);
  cx_pass1 = new QLineEdit(grupa);
  cx_pass1->setObjectName("cx_pass1");
  cx_pass1->setEchoMode(QLineEdit::Password);
  form->addRow("Obecne hasło:", cx_pass_obecne);
  form->addRow("Nowe hasło:", cx_pass);
  form->addRow("Powtórz nowe hasło:", cx_pass1);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn2->setEnabled(anuluj);
  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  auto* uklad = new QVBoxLayout(this);
  uklad->addWidget(grupa);
  uklad->addLayout(przyciski);
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    const QString msg = BitBtn1Click();
    if (msg.isEmpty()) return;
    QMessageBox::warning(this, windowTitle(), msg);
    (msg == msg_zle_obecne_haslo ? cx_pass_obecne : cx_pass)->setFocus();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  cx_pass_obecne->setFocus();
}

QString Tzmiana_hasla_dlg::BitBtn1Click() {
  const std::string haslo = cx_pass->text().toStdString();
  std::string msg = sprawdz_nowe_haslo(haslo, cx_pass1->text().toStdString());
  if (msg.empty()) {
    switch (zmien_haslo(m_serwer, cx_pass_obecne->text().toStdString(), haslo)) {
      case zmiana_hasla::zmienione: break;
      case zmiana_hasla::zle_obecne: msg = msg_zle_obecne_haslo; break;
      case zmiana_hasla::odmowa: msg = msg_haslo_nie_zmienione; break;
    }
  }
  if (!msg.empty()) return QString::fromStdString(msg);
  odnow_zapamietany_token(m_serwer, dir_user);
  ok = true;
  accept();
  return {};
}

}  // namespace dira
