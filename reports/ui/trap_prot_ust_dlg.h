#pragma once
// "Raport" of the boundary establishment protocol: where the pairs come from (the six scopes,
// the boundary-points list, the pairs file, the identifier filter), the date and first entry
// number, and what the protocol and the list of persons print. It opens with the stored
// options; "OK" stores them and closes with `ok` set; a choice that cannot be stored is said
// and the dialog stays. In list mode the protocol's own options are disabled, otherwise the
// list's.

#include <QDialog>
#include <functional>
#include <string>

#include "reports/protokol_ust.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace dira {

class Trap_prot_ust_dlg : public QDialog {
 public:
  /// `nr_dz`: the number of the parcel list's current parcel, put into the first two captions.
  Trap_prot_ust_dlg(const opcje_prot_ust& o, bool zest, const QString& nr_dz, QWidget* parent = nullptr);
  void BitBtn1Click();
  void plikPropertiesButtonClick();
  void btn_pktClick();

  /// The options the controls show.
  opcje_prot_ust opcje() const;

  bool ok = false;
  QRadioButton *rb_1, *rb_2, *rb_3, *rb_4, *rb_5, *rb_6;
  QPushButton* btn_pkt;
  QLineEdit *plik, *ed_dz;
  QCheckBox *cx_id_dz, *cx_1, *cx_data, *cx_all_lp, *cx_grupuj, *cx_grupuj_dz, *cx_idd, *cx_adr, *cx_kol5, *cx_ud,
      *cx_rp, *cx_ios, *cx_wiersz, *cx_sort_prot, *cx_druk_dok_wla;
  QDateEdit* cx_data_1;
  QSpinBox* cx_lp;
  QComboBox* cx_sort;
  QPushButton *BitBtn1, *BitBtn2;

  /// Stores the options; "" when stored, else the message (the session's stores by default).
  std::function<std::string(const opcje_prot_ust&)> zapisz;
  std::function<void(const QString&)> ostrzezenie;
  /// Chooses the pairs file ("" when cancelled).
  std::function<QString(const QString& start)> wybierz_plik;
  /// Opens the boundary-points list of the protocol; unset: "Punkty ..." is disabled.
  std::function<void(QWidget* parent)> lista_punktow;
};

}  // namespace dira
