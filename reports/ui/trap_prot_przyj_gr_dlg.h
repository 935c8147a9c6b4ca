#pragma once
// "Raport" of the boundary acceptance protocol: the scope (five ways to choose the main parcels
// and the parcels listed with them, the identifiers file, the boundary-points list), the head
// data printed (date, surveyor, licence number, documentation centre) and what the parcel rows
// and the boundary descriptions carry. It opens with the stored options; "OK" stores them and
// closes with `ok` set; a choice that cannot be stored is said and the dialog stays.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "reports/protokol_przyj.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dira {

class Trap_prot_przyj_gr_dlg : public QDialog {
 public:
  /// `nr_dz`: the number of the parcel list's current parcel, put into the captions of scopes
  /// 1 and 3; `geodeci`: the user's dictionary of surveyors.
  Trap_prot_przyj_gr_dlg(const opcje_prot_przyj& o, const QString& nr_dz, const std::vector<std::string>& geodeci,
                         QWidget* parent = nullptr);
  void BitBtn1Click();
  void cx_plikPropertiesButtonClick();
  void btn_pktClick();

  /// The options the controls show.
  opcje_prot_przyj opcje() const;

  bool ok = false;
  QRadioButton *rb_1, *rb_2, *rb_3, *rb_4, *rb_5;
  QLineEdit* cx_plik;
  QCheckBox *cx_add_gl, *cx_pkt_glowne_zaz, *cx_zbiorczy, *cx_adr, *cx_druk_dok_wla, *cx_all_dok;
  QPushButton* btn_pkt;
  QDateEdit* cx_data_1;
  QComboBox* ed_geodeta;
  QLineEdit *ed_nr, *ed_osr;
  QComboBox *cx_opis_granic, *cx_opis_granic_nr, *cx_opis_granic_styl;
  QPushButton *BitBtn1, *BitBtn2;

  /// Stores the options; "" when stored, else the message (the session's stores by default).
  std::function<std::string(const opcje_prot_przyj&)> zapisz;
  std::function<void(const QString&)> ostrzezenie;
  /// Chooses the identifiers file ("" when cancelled).
  std::function<QString(const QString& start)> wybierz_plik;
  /// Opens the boundary-points list of the protocol; unset: "Punkty ..." is disabled.
  std::function<void(QWidget* parent)> lista_punktow;
};

}  // namespace dira
