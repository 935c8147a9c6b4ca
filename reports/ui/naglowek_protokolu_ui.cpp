/*
 * Builds the date, surveyor and licence widgets at the head of a protocol dialog and moves their
 * values to and from naglowek_protokolu. dodaj_pola_naglowka has to come first, because ustaw and
 * czytaj use the pointers it fills without testing them.
 */
#include "reports/ui/naglowek_protokolu_ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace dira {

QDate data_qt(kit::date_time d) {
  const auto c = kit::to_civil(d);
  return QDate(c.year, c.month, c.day);
}

// The time of day is set to midnight, as QDate carries none.
kit::date_time data_z_qt(const QDate& d) { return kit::to_date_time({d.year(), d.month(), d.day(), 0, 0, 0, 0}); }

void pola_naglowka::ustaw(const naglowek_protokolu& n) const {
  // A day count of 100 or less gives today; from 101 on the stored date is shown.
  data->setDate(n.data.days > 100 ? data_qt(n.data) : QDate::currentDate());
  // The combo is editable, so a name missing from its list is still shown.
  geodeta->setCurrentText(QString::fromStdString(n.geodeta));
  nr_upraw->setText(QString::fromStdString(n.nr_upraw));
}

void pola_naglowka::czytaj(naglowek_protokolu& n) const {
  n.data = data->date().isValid() ? data_z_qt(data->date()) : kit::date_time{};
  n.geodeta = geodeta->currentText().toStdString();
  n.nr_upraw = nr_upraw->text().toStdString();
}

// The widgets belong to `rodzic`; the returned struct holds plain pointers, valid only while they
// live.
pola_naglowka dodaj_pola_naglowka(QGridLayout* dl, QWidget* rodzic, const std::vector<std::string>& geodeci) {
  pola_naglowka p;
  dl->addWidget(new QLabel("Data: ", rodzic), 0, 0);
  p.data = new QDateEdit(rodzic);
  p.data->setObjectName("cx_data_1");
  p.data->setDisplayFormat("dd.MM.yyyy");
  p.data->setCalendarPopup(true);
  dl->addWidget(p.data, 0, 1, Qt::AlignLeft);
  dl->addWidget(new QLabel("Geodeta:", rodzic), 1, 0);
  p.geodeta = new QComboBox(rodzic);
  p.geodeta->setObjectName("ed_geodeta");
  p.geodeta->setEditable(true);
  for (const auto& g : geodeci) p.geodeta->addItem(QString::fromStdString(g));
  dl->addWidget(p.geodeta, 1, 1);
  dl->addWidget(new QLabel("Nr uprawnień:", rodzic), 2, 0);
  p.nr_upraw = new QLineEdit(rodzic);
  p.nr_upraw->setObjectName("ed_nr");
  dl->addWidget(p.nr_upraw, 2, 1);
  return p;
}

}  // namespace dira
