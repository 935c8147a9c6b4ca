#pragma once
// "Dodawanie właścicieli/władających na mapę": descriptions of the owners and holders of each
// parcel as label objects of a layer of their own, or into a text file; reached from the map
// frame's layer menu and from the main window's "Narzędzia".

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "kit/memtable/table.h"
#include "map/opisy_wlascicieli.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace dira {

class Tgis_frame;

class Texp_wlasc_dxf_dlg : public QDialog {
  Q_OBJECT

 public:
  /// `obreby`: the parcel list's precincts (columns idobr and nazwa), or nullptr.
  Texp_wlasc_dxf_dlg(Tgis_frame& f, kit::mem::table* obreby, QWidget* parent = nullptr);

  /// Builds the descriptions: label objects of the layer (false) or a text file (true). False
  /// when nothing was produced (no project, no parcel layer, the file dialog cancelled, the
  /// run stopped, a write failed; a failure was said).
  bool make_osoby(bool txt);
  /// "OK": makes the layer (asking first when one of its name is on the map), stores the
  /// options and closes.
  void BitBtn1Click();
  /// "Zapisz do TXT": the descriptions into a text file; the dialog stays open.
  void btn_txtClick() { make_osoby(true); }
  /// Load and save named templates of the own arrangement.
  void btn_1Click();
  void btn_2Click();

  /// The options as the controls hold them.
  opcje_opisu_wlascicieli opcje() const;

  // Controls, named as the options they carry.
  QCheckBox *cx_adr, *cx_adr2, *cx_imie_pod, *cx_jr, *cx_kw, *cx_sluz, *cx_rwd, *cx_nr, *cx_pow, *cx_wl, *cx_wd, *cx_dz;
  QAction* mnu_rwd;
  QPushButton* cx_kolor;
  QComboBox* cx_size;
  QRadioButton *rb_fo1, *rb_fo2;
  QSpinBox* cx_f_roz;
  QLineEdit* ed_w;
  QRadioButton *rb_1, *rb_2, *rb_3, *rb_4;
  QComboBox* cx_obr1;
  QRadioButton *rb_f1, *rb_f2;
  QPlainTextEdit* cxm1;
  QMenu* pop_pola;
  int kolor = 0;  ///< the labels' colour (Windows value)

  // What the dialog asks the user, replaceable for tests.
  std::function<bool(const QString& pytanie)> pytanie;
  std::function<QString()> plik_txt;
  std::function<void(const QString& tekst)> komunikat;

 private:
  void czytaj_opcje();
  void zapisz_opcje();
  void pokaz_kolor();
  Tgis_frame& m_f;
};

/// The map frame's "Utwórz warstwę z danymi właścicieli": the dialog, modal, for the main map
/// of an open project (without one the frame's no-project message).
void mnu_layer_osobyClick(Tgis_frame& f);
/// Adds that item ("mnu_layer_osoby") to the frame's layer menu.
void dodaj_warstwe_osob(Tgis_frame& f);

/// What the main window lends the item of its "Narzędzia".
struct zrodla_warstwy_osob {
  std::function<Tgis_frame*()> mapa;
  std::function<void()> brak_projektu;
  /// The parcel list's precincts (nullptr while there is no list).
  std::function<kit::mem::table*()> obreby;
};
/// "Utwórz warstwę z danymi właścicieli" in "Narzędzia" / "Wstawianie opisów/etykiet do obiektów
/// mapy" (the sub-menu "mnu_wstaw_etykiety" made when it is not there yet). The precinct source
/// also serves the map frame's item.
void dodaj_warstwe_osob_menu(QMenu* narzedzia, zrodla_warstwy_osob z);

}  // namespace dira
