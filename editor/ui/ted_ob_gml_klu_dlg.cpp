/*
 * Edits one land-use entry kept as a single string. The constructor splits it with
 * czytaj_klasouzytek into three code lists and an area field, and zatwierdz joins the four values
 * again with zloz_klasouzytek. klu is both the input and the result: it changes only on an
 * accepted OK, together with ok, so after a cancel it still holds the entry that was passed in.
 */
#include "editor/ui/ted_ob_gml_klu_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/wartosci_specjalne.h"
#include "model/kontrola_gml.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

/// A code list: the code as the item's value, "code - description" as its text; an empty item first.
QComboBox* lista(const kit::mem::table& txsd, const char* nazwa, QWidget* rodzic) {
  auto* c = new QComboBox(rodzic);
  // Being first, the blank item is what a new list shows, so a field nobody touches yields no
  // code.
  c->addItem(QString(), QString());
  for (const auto& p : combo_z_xsd(txsd, nazwa)) c->addItem(q(p.opis), q(p.wartosc));
  return c;
}

void ustaw_kod(QComboBox* c, const std::string& kod) {
  // The search goes by the item's data, so the descriptions can change without affecting it. An
  // empty code never adds an item.
  const int i = c->findData(q(kod));
  if (i >= 0) {
    c->setCurrentIndex(i);
  } else if (!kod.empty()) {
    // A code the list does not hold stays as it was stored.
    c->addItem(q(kod), q(kod));
    c->setCurrentIndex(c->count() - 1);
  }
}

}  // namespace

Ted_ob_gml_klu_dlg::Ted_ob_gml_klu_dlg(const kit::mem::table& txsd, const std::string& klu_, QWidget* parent)
    : QDialog(parent), klu(klu_) {
  setWindowTitle(QStringLiteral("Klasoużytek"));
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, QStringLiteral("Uwaga"), t); };
  cx_ofu = lista(txsd, "EGB_OFUType", this);
  cx_ozu = lista(txsd, "EGB_OZUType", this);
  cx_ozk = lista(txsd, "EGB_OZKType", this);
  cx_pew = new QLineEdit(this);
  auto* f = new QFormLayout;
  f->addRow(QStringLiteral("OFU:"), cx_ofu);
  f->addRow(QStringLiteral("OZU:"), cx_ozu);
  f->addRow(QStringLiteral("OZK:"), cx_ozk);
  f->addRow(QStringLiteral("Pow. ew.:"), cx_pew);
  auto* ok_btn = new QPushButton(QStringLiteral("OK"), this);
  auto* anuluj = new QPushButton(QStringLiteral("Anuluj"), this);
  ok_btn->setDefault(true);
  connect(ok_btn, &QPushButton::clicked, this, [this] { zatwierdz(); });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  dol->addWidget(ok_btn);
  dol->addWidget(anuluj);
  auto* l = new QVBoxLayout(this);
  l->addLayout(f);
  l->addLayout(dol);
  setMinimumWidth(420);

  // With no entry to read, the lists stay on their blank first item and the area stays empty.
  if (!klu.empty()) {
    const auto k = czytaj_klasouzytek(klu);
    ustaw_kod(cx_ofu, k.ofu);
    ustaw_kod(cx_ozu, k.ozu);
    ustaw_kod(cx_ozk, k.ozk);
    cx_pew->setText(q(k.pow));
  }
}

void Ted_ob_gml_klu_dlg::zatwierdz() {
  const auto w =
      zloz_klasouzytek({cx_ofu->currentData().toString().toStdString(), cx_ozu->currentData().toString().toStdString(),
                        cx_ozk->currentData().toString().toStdString(), cx_pew->text().toStdString()});
  // No result means the area was refused: the window stays open and klu keeps its old value, so
  // the user can correct the text.
  if (!w) {
    ostrzezenie(QStringLiteral("Wprowadzona wartość powierzchni nie jest liczbą!"));
    return;
  }
  klu = *w;
  ok = true;
  accept();
}

}  // namespace dira
