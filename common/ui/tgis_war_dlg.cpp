/*
 * Lists layer names, lets the user pick one or several and, where the opener shows the button,
 * type in a new one. The opener fills the list through the second constructor or ustaw_warstwy,
 * runs the dialog and reads wybrana or wybrane once ok is true. OK and a double click both go
 * through zatwierdz; cancelling leaves ok as it was.
 */
#include "common/ui/tgis_war_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dira {

Tgis_war_dlg::Tgis_war_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Wskaż warstwę"));
  setObjectName(QStringLiteral("Tgis_war_dlg"));
  auto* l = new QVBoxLayout(this);
  lb1 = new QListWidget(this);
  lb1->setObjectName(QStringLiteral("lb1"));
  lb1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->addWidget(lb1, 1);
  auto* dol = new QHBoxLayout;
  btn_dod = new QPushButton(QStringLiteral("Dodaj"), this);
  btn_dod->setObjectName(QStringLiteral("btn_dod"));
  btn_dod->setToolTip(QString::fromUtf8("Dodaj nową warstwę"));
  btn_dod->hide();
  dol->addWidget(btn_dod);
  dol->addStretch(1);
  auto* b = new QDialogButtonBox(this);
  auto* tak = b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  tak->setObjectName(QStringLiteral("btn_ok"));
  auto* nie = b->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  nie->setObjectName(QStringLiteral("btn_anuluj"));
  connect(tak, &QPushButton::clicked, this, &Tgis_war_dlg::zatwierdz);
  connect(nie, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(b);
  l->addLayout(dol);
  connect(lb1, &QListWidget::itemDoubleClicked, this, &Tgis_war_dlg::zatwierdz);
  connect(btn_dod, &QPushButton::clicked, this, [this] {
    bool dalej = false;
    const QString n = QInputDialog::getText(this, QString::fromUtf8("Dodaj warstwę"), QStringLiteral("Nazwa"),
                                            QLineEdit::Normal, {}, &dalej);
    // dalej tells a cancelled prompt from an empty answer. A name that dodaj_warstwe refuses
    // leaves the list unchanged.
    if (dalej) dodaj_warstwe(n);
  });
}

Tgis_war_dlg::Tgis_war_dlg(const QString& tytul, const QStringList& warstwy, int wybrana, bool dodaj, QWidget* parent)
    : Tgis_war_dlg(parent) {
  // The map's commands take the current line: "OK" over an empty list has nothing to give.
  m_wymaga_wyboru = true;
  // The cast relies on the delegated constructor having installed a QVBoxLayout; index 0 puts the
  // caption above the list.
  if (!tytul.isEmpty()) static_cast<QVBoxLayout*>(layout())->insertWidget(0, new QLabel(tytul, this));
  lb1->addItems(warstwy);
  lb1->setSelectionMode(QAbstractItemView::SingleSelection);
  // An index outside the list, such as -1, is passed over and sets no current row.
  if (wybrana >= 0 && wybrana < lb1->count()) lb1->setCurrentRow(wybrana);
  btn_dod->setVisible(dodaj);
  resize(420, 480);
}

void Tgis_war_dlg::zatwierdz() {
  // The single-choice form stays open while no line is current; the other form may close with
  // nothing picked.
  if (m_wymaga_wyboru && !lb1->currentItem()) return;
  ok = true;
  accept();
}

void Tgis_war_dlg::ustaw_warstwy(const QStringList& nazwy, bool wielokrotny) {
  lb1->clear();
  lb1->addItems(nazwy);
  lb1->setSelectionMode(wielokrotny ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  if (lb1->count() > 0) lb1->setCurrentRow(0);
}

// Names are compared exactly, case and spaces included: with "Drogi" listed, "drogi" is still
// added as a second line.
bool Tgis_war_dlg::dodaj_warstwe(const QString& nazwa) {
  if (nazwa.isEmpty()) return false;
  for (int i = 0; i < lb1->count(); ++i)
    if (lb1->item(i)->text() == nazwa) {
      const QString t = QString::fromUtf8("Warstwa \"%1\" jest już na liście!").arg(nazwa);
      if (ostrzezenie)
        ostrzezenie(t);
      else
        QMessageBox::warning(this, windowTitle(), t);
      return false;
    }
  lb1->addItem(nazwa);
  lb1->setCurrentRow(lb1->count() - 1);
  return true;
}

QString Tgis_war_dlg::wybrana() const { return lb1->currentItem() ? lb1->currentItem()->text() : QString(); }

// Goes by selection, not by the current line that wybrana returns, so several lines or none may
// come back.
QStringList Tgis_war_dlg::wybrane() const {
  QStringList out;
  for (int i = 0; i < lb1->count(); ++i)
    if (lb1->item(i)->isSelected()) out << lb1->item(i)->text();
  return out;
}

}  // namespace dira
