/*
 * A small modal form for a document's description and its optional date. The constructor fills the
 * fields, and the caller reads them back through opis() and data() after the dialog closes, with
 * `ok` telling whether OK was pressed. Dates travel as day counts from dzien_zero, and that day
 * itself doubles as "no date".
 */
#include "documents/ui/dokument_edit_dlg.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dira {

namespace {

// Day 0 of the stored day count: 30 December 1899.
const QDate dzien_zero(1899, 12, 30);

}  // namespace

Tdokument_edit_dlg::Tdokument_edit_dlg(const QString& opis, std::optional<kit::date_time> data, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Edycja danych dokumentu");
  auto* g = new QGroupBox("Dane", this);
  auto* f = new QFormLayout(g);
  ed_opis = new QPlainTextEdit(opis, g);
  ed_opis->setObjectName("ed_opis");
  ed_data_dok = new QDateEdit(g);
  ed_data_dok->setObjectName("ed_data_dok");
  ed_data_dok->setCalendarPopup(true);
  ed_data_dok->setDisplayFormat("dd.MM.yyyy");
  // The lowest date stands for "none": the box shows it empty until a date is picked.
  ed_data_dok->setMinimumDate(dzien_zero);
  ed_data_dok->setSpecialValueText(" ");
  // The time of day is cut off: 45000.75 shows as day 45000, 15 March 2023. A count below zero is
  // held at the minimum and so looks empty.
  ed_data_dok->setDate(data ? dzien_zero.addDays(static_cast<qint64>(data->days)) : dzien_zero);
  f->addRow("Opis:", ed_opis);
  f->addRow("Data dok.:", ed_data_dok);
  auto* b = new QDialogButtonBox(this);
  b->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btn_ok");
  b->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("btn_anuluj");
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* l = new QVBoxLayout(this);
  l->addWidget(g);
  l->addWidget(b);
  resize(420, 240);
}

QString Tdokument_edit_dlg::opis() const { return ed_opis->toPlainText(); }

std::optional<kit::date_time> Tdokument_edit_dlg::data() const {
  const qint64 dni = dzien_zero.daysTo(ed_data_dok->date());
  // Not only the empty box but every date up to day 100, 9 April 1900, is returned as none.
  if (dni <= 100) return std::nullopt;
  return kit::date_time{static_cast<double>(dni)};
}

}  // namespace dira
