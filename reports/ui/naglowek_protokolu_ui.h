#pragma once
// The head data rows the boundary protocols' dialogs ask alike (date, surveyor, licence
// number), built, filled and read back one way, with the dialogs' date conversions.

#include <QDate>
#include <string>
#include <vector>

#include "kit/civil.h"
#include "reports/protokol_przyj.h"

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace dira {

QDate data_qt(kit::date_time d);
kit::date_time data_z_qt(const QDate& d);

struct pola_naglowka {
  QDateEdit* data = nullptr;      ///< "cx_data_1"
  QComboBox* geodeta = nullptr;   ///< "ed_geodeta", editable, the surveyors known
  QLineEdit* nr_upraw = nullptr;  ///< "ed_nr"

  /// A stored date below day 100 is none: today is offered.
  void ustaw(const naglowek_protokolu& n) const;
  /// The date, surveyor and licence into `n` (the documentation centre is left as it is).
  void czytaj(naglowek_protokolu& n) const;
};

/// Rows 0-2 of `siatka`: "Data: ", "Geodeta:", "Nr uprawnień:".
pola_naglowka dodaj_pola_naglowka(QGridLayout* siatka, QWidget* rodzic, const std::vector<std::string>& geodeci);

}  // namespace dira
