#pragma once
// The options asked before the building reports: Trap_bud21_dlg "WZDE dla budynków" (the layers
// and range of the list of changes of building data) and Trap_bud_wzde_nowe_dz_dlg "WZDE dla
// budynków położonych na nowych działkach" (the layer of the new parcels). Both keep their
// choice in the project's options; a choice that cannot be stored is said and the dialog stays.

#include <QDialog>
#include <functional>
#include <string>

#include "map_service/usluga_mapy.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace dira {

class Trap_bud21_dlg : public QDialog {
 public:
  /// `mapa`: the main map whose layers are offered (nullptr: none).
  Trap_bud21_dlg(QWidget* parent, usluga_mapy* mapa);
  void btn_okClick();

  bool ok = false;
  std::string war;  ///< the new parcels' layer after "OK" ("" none)
  QComboBox *cx_1, *cx_war1, *cx_war2;
  QRadioButton *rb_1, *rb_2, *rb_akt, *rb_all, *rb_zaz;
  QCheckBox *cb_zmiany, *cb_tylko_zmiany;
  QGroupBox *gb_nowe, *gb_zakres;
  std::function<void(const QString&)> ostrzezenie;
  static inline std::string strona_pomocy = "https://dira.pl";

 private:
  void rb_1Click();
};

class Trap_bud_wzde_nowe_dz_dlg : public QDialog {
 public:
  Trap_bud_wzde_nowe_dz_dlg(QWidget* parent, usluga_mapy* mapa);
  void btn_okClick();

  bool ok = false;
  std::string war;
  QComboBox* cx_1;
  std::function<void(const QString&)> informacja;

 private:
  usluga_mapy* m_mapa;
};

}  // namespace dira
