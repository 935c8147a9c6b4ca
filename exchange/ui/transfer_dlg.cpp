/*
 * Sends one file to a device in two steps that share the connection m_klient. Button1Click opens
 * it and unlocks sending; Button2Click sends, closes the connection and, on success, the dialog.
 * Both calls run on the UI thread under a wait cursor. However the dialog is closed, done stores
 * the address and drops the connection.
 */
#include "exchange/ui/transfer_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/pnar_transfer.h"
#include "kit/io/ini.h"

namespace dira {

Ttransfer_dlg::Ttransfer_dlg(std::filesystem::path dir_user, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_dir_user(std::move(dir_user)) {
  setWindowTitle(QStringLiteral("Transfer projektu"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(QStringLiteral("Wprowadź adres IP wyświetlony w menu \"Transfer z PC\" \r\n"
                                         "(zakładka \"Projekty\" na urządzeniu Android)"),
                          this));
  Edit1 = new QLineEdit(this);
  l->addWidget(Edit1);
  auto* przyciski = new QHBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Połącz"), this);
  Button2 = new QPushButton(QStringLiteral("Wyślij projekt"), this);
  Button4 = new QPushButton(QStringLiteral("Zamknij"), this);
  Button2->setEnabled(false);
  for (auto* b : {Button1, Button2, Button4}) {
    // Otherwise Enter in the address field would press one of these buttons.
    b->setAutoDefault(false);
    przyciski->addWidget(b);
  }
  l->addLayout(przyciski);
  connect(Button1, &QPushButton::clicked, this, &Ttransfer_dlg::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Ttransfer_dlg::Button2Click);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  Edit1->setText(QString::fromStdString(kit::io::ini_file::load(m_dir_user / "opcje.ini").read("Transfer", "IP")));
}

Ttransfer_dlg::~Ttransfer_dlg() = default;

void Ttransfer_dlg::pokaz(const QString& tekst) {
  // The member komunikat hides the free function of that name, hence the dira:: prefix at the
  // calls below.
  if (komunikat) komunikat(tekst);
  else QMessageBox::information(this, windowTitle(), tekst);
}

void Ttransfer_dlg::Button1Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = polacz_pnar(m_klient, Edit1->text().trimmed().toStdString(), czas, port);
  QApplication::restoreOverrideCursor();
  // A failed new attempt also locks sending again after an earlier success.
  Button2->setEnabled(w.ok());
  if (!w.ok()) pokaz(dira::komunikat(w));
}

void Ttransfer_dlg::Button2Click() {
  // Stays disabled after a failure, until Button1Click has connected again.
  Button2->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = wyslij_pnar(m_klient, filename);
  QApplication::restoreOverrideCursor();
  m_klient.close();
  if (!w.ok()) {
    // The connection is spent: a new one is needed for another try.
    pokaz(dira::komunikat(w));
    return;
  }
  accept();
}

void Ttransfer_dlg::done(int r) {
  const auto ini_plik = m_dir_user / "opcje.ini";
  // The file is loaded anew, so the address is put into its present contents and not into those
  // read when the dialog opened.
  auto ini = kit::io::ini_file::load(ini_plik);
  ini.write("Transfer", "IP", Edit1->text().toStdString());
  ini.save(ini_plik);
  m_klient.close();
  QDialog::done(r);
}

}  // namespace dira
