/*
 * Builds the button row for a dialog, which becomes the buttons' parent; "OK" only runs the
 * callback, so that callback has to close the dialog itself.
 */
#include "reports/ui/przyciski_dialogu.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace dira {

QHBoxLayout* przyciski_ok_anuluj(QDialog* d, std::function<void()> ok, QPushButton*& btn_ok, QPushButton*& btn_anuluj,
                                 QPushButton* pomoc) {
  // Made without a parent: the caller has to add the returned row to the dialog's layout.
  auto* dol = new QHBoxLayout;
  btn_ok = new QPushButton("OK", d);
  btn_ok->setObjectName("BitBtn1");
  btn_ok->setDefault(true);
  QObject::connect(btn_ok, &QPushButton::clicked, d, std::move(ok));
  btn_anuluj = new QPushButton("Anuluj", d);
  btn_anuluj->setObjectName("BitBtn2");
  QObject::connect(btn_anuluj, &QPushButton::clicked, d, &QDialog::reject);
  if (pomoc) dol->addWidget(pomoc);
  dol->addStretch(1);
  dol->addWidget(btn_ok);
  dol->addWidget(btn_anuluj);
  return dol;
}

}  // namespace dira
