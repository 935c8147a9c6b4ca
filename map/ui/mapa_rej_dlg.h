#pragma once
// "Dira jednostek rejestrowych" and "Dira grup rejestrowych": the parcel layer of the main map
// coloured by registration unit or registration group. On opening the units (groups) of the
// parcels are worked out and written into the parcels and the layer; the grid holds one
// colouring rule a row, read back from the layer's sections or made from the units known to
// the project; "OK" writes the rules as the layer's sections.

#include <QDialog>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "map/mapy_rejestrowe.h"

class QComboBox;
class QMenu;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace dira {

class Tgis_frame;

class Tmapa_rej_dlg : public QDialog {
  Q_OBJECT

 public:
  Tmapa_rej_dlg(Tgis_frame& f, QString warstwa, mapa_rej rodzaj, QWidget* parent = nullptr);

  bool ok = false;
  /// Set before the preparation: no progress is shown.
  bool wsad = false;
  const mapa_rej rodzaj;

  QTableWidget* cx_view = nullptr;
  QComboBox* cb_wyp = nullptr;
  QProgressBar* pb1 = nullptr;
  QLabel* lb_1 = nullptr;
  QPushButton* cxButton1 = nullptr;  ///< "Wyczyść"
  QPushButton* cxButton2 = nullptr;  ///< "Dodaj"
  QPushButton* cxButton3 = nullptr;  ///< "Usuń"
  QPushButton* cxButton4 = nullptr;  ///< "Dodaj wszystkie"
  QPushButton* BitBtn1 = nullptr;    ///< "OK"
  QPushButton* BitBtn2 = nullptr;    ///< "Anuluj"

  /// The preparation the dialog runs 200 ms after it shows: the units (groups) worked out,
  /// then the rules loaded.
  void Timer1Timer();
  void wstaw_gr_rej();
  void zaladuj_dane();
  void zaladuj_z_ini();
  void cxButton1Click();
  void cxButton2Click();
  void cxButton3Click();
  void cxButton4Click();
  void BitBtn1Click();

  /// The grid's rows as rules, in their order.
  std::vector<regula_koloru> reguly() const;
  /// Appends a row.
  void dodaj_wiersz(const regula_koloru& r);
  /// The Yes/No questions (a question box when unset).
  std::function<bool(const QString& pytanie)> pytanie;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool zapytaj(const QString& tekst);
  kit::gis::vector_layer* warstwa() const;
  Tgis_frame& m_f;
  QString m_warstwa;
  bool m_przygotowany = false;
};

/// "Dira jednostek rejestrowych" for the parcel layer `warstwa`.
class Tmapa_jedn_dlg : public Tmapa_rej_dlg {
  Q_OBJECT
 public:
  Tmapa_jedn_dlg(Tgis_frame& f, QString warstwa, QWidget* parent = nullptr)
      : Tmapa_rej_dlg(f, std::move(warstwa), mapa_rej::jednostki, parent) {}
};

/// "Dira grup rejestrowych" for the parcel layer `warstwa`.
class Tmapa_grup_dlg : public Tmapa_rej_dlg {
  Q_OBJECT
 public:
  Tmapa_grup_dlg(Tgis_frame& f, QString warstwa, QWidget* parent = nullptr)
      : Tmapa_rej_dlg(f, std::move(warstwa), mapa_rej::grupy, parent) {}
};

/// The menu items of the two maps: each opens its dialog over the main map's parcel layer
/// "EGB_DzialkaEwidencyjna" and does nothing when the map has none. `mapa` gives the main map
/// (nullptr: none); the dialogs belong to `rodzic`.
void dodaj_mapy_rejestrowe(QMenu* narzedzia, QWidget* rodzic, std::function<Tgis_frame*()> mapa);
/// Opens the dialog of one map when the map has the parcel layer; false when it has none.
bool otworz_mape_rejestrowa(Tgis_frame* mapa, mapa_rej rodzaj, QWidget* rodzic);

}  // namespace dira
