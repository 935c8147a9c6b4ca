#include "app/ui/logowanie_dlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/start.h"
#include "app/ustawienia.h"

namespace dira {

Tlogowanie_dlg::Tlogowanie_dlg(std::filesystem::path dir_user, QWidget* parent)
    : QDialog(parent), m_dir_user(std::move(dir_user)) {
  setWindowTitle("Logowanie");
  auto* form = new QFormLayout;
  cx_user = new QLineEdit(this);
  cx_user->setObjectName("cx_user");
  cx_pass = new QLineEdit(this);
  cx_pass->setObjectName("cx_pass");
  cx_pass->setEchoMode(QLineEdit::Password);
  form->addRow("E-mail/login:", cx_user);
  form->addRow("Hasło:", cx_pass);
  save = new QCheckBox("zapamiętaj mnie", this);
  save->setToolTip("Zapamiętaj login i hasło na tym stanowisku komputerowym");
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setDefault(true);
  btn_anuluj = new QPushButton("Anuluj", this);
  btn_conf = new QPushButton(this);
  btn_conf->setVisible(false);
  auto* przyciski = new QHBoxLayout;
  przyciski->addWidget(save);
  przyciski->addStretch();
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(btn_anuluj);
  auto* uklad = new QVBoxLayout(this);
  uklad->addLayout(form);
  uklad->addLayout(przyciski);

  const auto z = czytaj_zapamietane(m_dir_user);
  save->setChecked(z.zapamietaj);
  if (z.zapamietaj) cx_user->setText(QString::fromStdString(z.login));
  (cx_user->text().isEmpty() ? cx_user : cx_pass)->setFocus();

  connect(BitBtn1, &QPushButton::clicked, this, &Tlogowanie_dlg::BitBtn1Click);
  connect(btn_anuluj, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_conf, &QPushButton::clicked, this, [this] {
    Tlogowanie_konf_dlg dlg(m_dir_user, this);
    dlg.exec();
  });
}

void Tlogowanie_dlg::BitBtn1Click() {
  const std::string login = popraw_login(cx_user->text().toStdString());
  cx_user->setText(QString::fromStdString(login));
  auto z = czytaj_zapamietane(m_dir_user);
  if (!save->isChecked() || z.login != login) z = {save->isChecked(), save->isChecked() ? login : "", ""};
  zapisz_zapamietane(m_dir_user, z);
  akt_login = login;
  akt_haslo = cx_pass->text().toStdString();
  if (QString::fromStdString(login).trimmed().isEmpty()) return;
  ok = true;
  accept();
}

Tlogowanie_konf_dlg::Tlogowanie_konf_dlg(std::filesystem::path dir_user, QWidget* parent)
    : QDialog(parent), m_dir_user(std::move(dir_user)) {
  setWindowTitle("Konfiguracja");
  auto* grupa = new QGroupBox("Położenie bazy danych", this);
  auto* g = new QVBoxLayout(grupa);
  rb1 = new QRadioButton("lokalnie (wersja jednostanowiskowa - pliki bazy w katalogu programu)", grupa);
  rb2 = new QRadioButton("na serwerze", grupa);
  e_ip = new QLineEdit(grupa);
  e_port = new QLineEdit(grupa);
  auto* form = new QFormLayout;
  form->addRow("Adres:", e_ip);
  form->addRow("Port:", e_port);
  g->addWidget(rb1);
  g->addWidget(rb2);
  g->addLayout(form);
  auto* okb = new QPushButton("OK", this);
  auto* anuluj = new QPushButton("Anuluj", this);
  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  przyciski->addWidget(okb);
  przyciski->addWidget(anuluj);
  auto* uklad = new QVBoxLayout(this);
  uklad->addWidget(grupa);
  uklad->addLayout(przyciski);

  const auto p = czytaj_polozenie_bazy(m_dir_user);
  rb1->setChecked(p.lokalnie);
  rb2->setChecked(!p.lokalnie);
  e_ip->setText(QString::fromStdString(p.adres));
  e_port->setText(QString::fromStdString(p.port));
  connect(e_port, &QLineEdit::textChanged, this, [this](const QString& t) {
    e_port->setStyleSheet(port_poprawny(t.toStdString()) ? QString() : "border: 1px solid red;");
  });
  connect(okb, &QPushButton::clicked, this, &Tlogowanie_konf_dlg::BitBtn1Click);
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tlogowanie_konf_dlg::BitBtn1Click() {
  if (!port_poprawny(e_port->text().toStdString())) {
    e_port->setStyleSheet("border: 1px solid red;");
    return false;
  }
  zapisz_polozenie_bazy(m_dir_user, {rb1->isChecked(), e_ip->text().toStdString(), e_port->text().toStdString()});
  ok = true;
  accept();
  return true;
}

}  // namespace dira
