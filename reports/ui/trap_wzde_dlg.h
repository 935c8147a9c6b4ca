#pragma once
// "Raport": the options of the lists of changes of cadastral data for divided parcels - the
// scope (the parcel list's current parcel, its marked parcels, the parcels of the new-state
// file, the settlement against a layer of new parcels), the new-state file and its format's
// description, the contour layers of the new land uses with the sliver threshold, what the
// lists print, their order and the PDFs of single lists. The equalisation switches, the
// archive and another project's state are shown but not offered yet.
// "OK" stores the options and closes with `ok` set.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "reports/wzde_podzial.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dira {

/// "Opis": the format of the new-state file, read only.
class Twzde_opis_pliku_dlg : public QDialog {
 public:
  /// The lines shown: those of the new-state file, or `linie` when given.
  explicit Twzde_opis_pliku_dlg(QWidget* parent = nullptr, const std::vector<std::string>* linie = nullptr);
  bool ok = false;
  QPlainTextEdit* memo;
  QPushButton *BitBtn1, *BitBtn2;
};

class Trap_wzde_dlg : public QDialog {
 public:
  /// `nr_dz` the number of the parcel list's current parcel ("" without one).
  explicit Trap_wzde_dlg(const QString& nr_dz, QWidget* parent = nullptr);
  void BitBtn1Click();
  void btn_1Click();
  void plikPropertiesButtonClick();
  void plik_projPropertiesButtonClick();
  void dirPropertiesButtonClick();
  /// The layer chooser for ed_nowe_uz (uz) or ed_nowe_kl; a chosen layer checks its box.
  void ed_nowePropertiesButtonClick(bool uz);
  void cb_uzClick();
  /// The map's layers: `nowe_dzialki` those cx_1 offers (sorted; the stored one chosen),
  /// `wektorowe` those the layer chooser lists ("layer|sub-layer" for sub-layers).
  void ustaw_warstwy(const QStringList& nowe_dzialki, const QStringList& wektorowe);
  /// The stored precinct chosen in cx_obr once the caller has filled it.
  void FormShow();

  /// The options the controls show.
  opcje_wzde_podzial opcje() const;

  bool ok = false;
  std::string war_dzialki = "EGB_DzialkaEwidencyjna";
  QRadioButton *rb_1, *rb_2, *rb_3, *rb_4, *rb_5, *rb_kk5;
  QComboBox *cx_1, *cx_obr, *cx_arch, *cx_kl_odjecie;
  QCheckBox* cx_zaz;
  QLineEdit *plik, *plik_proj, *ed_nowe_uz, *ed_nowe_kl, *dir_pdf;
  QPushButton *btn_1, *btn_help, *BitBtn1, *BitBtn2;
  QCheckBox *cb_uz, *cb_kl, *cx_nie_zmieniaj_pow_dz, *cx_nie_zmieniaj_dok, *cx_zmien_na_tp, *cx_idd2, *cx_wyr_dz,
      *cx_wyr_uz, *cx_nie_zmieniaj_1m, *cx_wyr, *cx_kw_dok_wl, *cx_pyt, *cx_exp_pdf1, *cx_takiesame;
  QDoubleSpinBox* cx_klu_ignore;
  QRadioButton *rb_sort1, *rb_sort2, *rb_sort3, *rb_zak_all, *rb_zak_przejsc, *rb_zak_podz;

  std::function<void(const QString&)> ostrzezenie;
  /// Whether the main map has a layer of that name.
  std::function<bool(const QString&)> jest_warstwa;
  /// The layer chooser "Wskaż warstwę" over the names; "" when cancelled.
  std::function<QString(const QStringList&)> wybierz_warstwe;
  /// Chooses a file (caption, filter) / a folder (caption, start); "" when cancelled.
  std::function<QString(const QString&, const QString&)> wybierz_plik, wybierz_katalog;
  /// The maker's site of the help pages (a setting of the program).
  static inline std::string strona_pomocy = "https://dira.pl";

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QStringList m_wektorowe;
  std::string m_obr;
};

}  // namespace dira
