#pragma once
// "Wstaw etykietę": labels every object of one map layer with one or two of its attributes, as
// standard labels (label rows on the map) or as the layer's dynamic labels, or deletes them.
// Opened by the data panel's "Etykieta" with the focused attribute and the object's layer, and
// by the main menu's "Wstaw etykiety dla obiektów z wybranej warstwy" with neither. The rules are
// in registers/etykiety_obiektow; the dialog keeps its format and sizes in opcje.ini [Label] and
// the colours in the project's options.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kit::gis {
class vector_layer;
}

namespace dira {

struct kontekst_rejestrow;
class usluga_mapy;
class wybor_koloru_opisu;

class Tlabel_map_dlg : public QDialog {
 public:
  Tlabel_map_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string naz, std::string naz_war, QWidget* parent = nullptr);

  QComboBox *cx_war = nullptr, *cx_f = nullptr, *cx_f2 = nullptr;
  QLineEdit* ed_sep = nullptr;
  QRadioButton *rb_f1 = nullptr, *rb_f2 = nullptr;
  QComboBox* cx_size = nullptr;
  QSpinBox* cx_f_roz = nullptr;
  /// "Położenie:" by justification code 1 to 9 (upri, upce, uple, miri, mice, mile, dori, doce, dole).
  QRadioButton* polozenie[9] = {};
  /// "Pozycja etykiety:" &1 to &9: up left, up centre, up right, ..., down right.
  QCheckBox* pozycja[9] = {};
  QCheckBox *chkLabelPositionFLOW = nullptr, *cb_alloc = nullptr;
  wybor_koloru_opisu *cx_color = nullptr, *cx_colorf = nullptr;
  QPushButton* btn_del = nullptr;
  QGroupBox *gb_polozenie = nullptr, *gb_pozycja = nullptr, *gb_opcje = nullptr;
  bool ok = false;
  /// The deletion question (unset: a message box) and a message (unset: a message box).
  std::function<bool(const QString&)> pytanie;
  std::function<void(const QString&)> informacja;

  void zaladuj_atr(const QString& war);
  /// A layer was picked: its attributes and its font colour.
  void cx_warPropertiesCloseUp();
  /// Shows the position groups of the chosen format.
  void rb_f1Click();
  void btn_delClick();
  void BitBtn1Click();

 private:
  usluga_mapy* mapa() const;
  kit::gis::vector_layer* warstwa() const;
  /// The font colour kept for the layer, its own colour by default.
  void kolor_czcionki(const kit::gis::vector_layer& l);

  std::shared_ptr<kontekst_rejestrow> m_k;
  std::string m_naz;
};

/// Adds "Wstaw etykiety dla obiektów z wybranej warstwy" to the tools menu's submenu
/// "Wstawianie opisów/etykiet do obiektów mapy" (found by its caption or made).
void dodaj_etykiety_warstwy_menu(QMenu* narzedzia, std::shared_ptr<kontekst_rejestrow> k,
                                 std::function<void()> brak_projektu);

}  // namespace dira
