#pragma once
// "Raport" of the boundary-point restoration protocol: the point list ("Punkty graniczne ..."),
// the head data printed (date, surveyor, licence number, the protocol's number) and what the
// point and party rows carry. It opens with the stored options; "OK" stores them and closes
// with `ok` set; options that cannot be stored are said and the dialog stays. "Pomoc" opens the
// protocol's page of the maker's site.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "reports/protokol_wzn.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace dira {

class Trap_prot_wzn_pkt_dlg : public QDialog {
 public:
  /// `geodeci`: the user's dictionary of surveyors.
  Trap_prot_wzn_pkt_dlg(const opcje_prot_wzn& o, const std::vector<std::string>& geodeci, QWidget* parent = nullptr);
  void btn_okClick();
  void btn_pktClick();
  void btn_pomocClick();

  /// The options the controls show.
  opcje_prot_wzn opcje() const;
  /// The protocol's number (printed as [nr], not kept).
  std::string numer() const;

  /// The maker's site ("Pomoc" opens the protocol's page under it).
  static inline std::string strona_pomocy = "https://dira.k5.pl";

  bool ok = false;
  QPushButton* btn_pkt;
  QDateEdit* cx_data_1;
  QComboBox* ed_geodeta;
  QLineEdit *ed_nr, *ed_nr1;
  QCheckBox *cx_operat, *cx_operat2, *cx_ozr, *cx_ozr2, *cx_ozr_id, *cx_malz, *cx_ud, *cx_dz_obr;
  QPushButton *btn_pomoc, *btn_ok, *btn_anuluj;

  /// Stores the options; "" when stored, else the message (the session's stores by default).
  std::function<std::string(const opcje_prot_wzn&)> zapisz;
  std::function<void(const QString&)> ostrzezenie;
  /// Opens the point list of the protocol; unset: "Punkty graniczne ..." is disabled.
  std::function<void(QWidget* parent)> lista_punktow;
  /// Opens an address in the browser.
  std::function<void(const QString&)> otworz;
};

}  // namespace dira
