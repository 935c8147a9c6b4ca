#pragma once
// "Zarządzanie stylami": the style sets of the account server, the current look of the map
// saved as a new set, and sets removed.

#include <QDialog>
#include <functional>

#include "kit/memtable/table.h"

class QPushButton;
class QTableWidget;

namespace dira {

class Tgis_frame;

class Tstyl_man_dlg : public QDialog {
 public:
  Tstyl_man_dlg(Tgis_frame& f, QString typ, QWidget* parent = nullptr);
  QTableWidget* view = nullptr;
  QPushButton *btn_dod = nullptr, *btn_usun = nullptr;
  kit::mem::table tt;
  void zaladuj();
  void btn_dodClick();
  void btn_usunClick();

 private:
  bool admin() const;
  Tgis_frame& m_f;
  QString m_typ;
};

}  // namespace dira
