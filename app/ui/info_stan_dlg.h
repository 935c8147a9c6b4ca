#pragma once
// Tinfo_stan_dlg ("Informacje o aktualności danych"): the GML files read into the open
// project, when each was read and the date of the data state it holds, which the user may
// set; "OK" writes the list back into the project option "zakres_id" (id ranges unchanged).

#include <QDialog>
#include <vector>

#include "app/informacje_projektu.h"

class QTableWidget;

namespace dira {

class Tinfo_stan_dlg : public QDialog {
 public:
  explicit Tinfo_stan_dlg(QWidget* parent = nullptr);

  bool ok = false;
  std::vector<wpis_importu_gml> wpisy;
  QTableWidget* grid = nullptr;

  /// The state date of a row, as the user sets it.
  void ustaw_stan(int wiersz, kit::date_time data);
  void zatwierdz();  ///< "OK"
};

}  // namespace dira
