#pragma once
// Tgrop_frame, the object-data panel "Dane": the symbol code and every attribute of the object
// the data panels show, the object shown on the map, and the search of the project by a
// fragment of a GML identifier or attribute text. The panel always shows the object it was
// given: a clicked map shape stands in only for its own object.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "registers/ui/dzialki_kontekst.h"

class QAction;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolBar;

namespace dira {

class Tgrop_frame : public QWidget {
 public:
  explicit Tgrop_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);

  /// The row-header width from opcje.ini [Last] Form_dane (default 150); nothing shown.
  void init();
  /// The row-header width back to opcje.ini.
  void save();

  /// Shows object `id`; returns the id actually shown (a label's object, a redaction row's source).
  int64_t ustaw_dane(int64_t id);
  /// Shows object `ido` on the main map, selected; false when its shape was not found.
  bool ustaw_mape(int64_t ido);
  /// "Pokaż na mapie": the current object on the map.
  void btn_dodiClick();
  /// The search of the text in cx_find.
  void szukaj();
  /// "Edytuj atrybut" on the focused row.
  void mnu_editClick();
  /// "Dodaj atrybut" to the object shown.
  void mnu_addClick();
  void mnu_ed_gmlClick();
  /// "Etykieta": the labels of the shown object's layer, the focused attribute as field 1.
  void mnu_etykClick();

  std::string obj_active;     ///< the Typ of the object shown
  int64_t id_active = -1;     ///< the object shown; -1 none
  QTableWidget* vdane = nullptr;
  QLineEdit* cx_find = nullptr;
  QToolBar* bar = nullptr;
  QAction* btn_dodi = nullptr;
  QAction* mnu_ed_gml = nullptr;
  QAction* mnu_edit = nullptr;
  QAction* mnu_add = nullptr;
  QAction* mnu_etyk = nullptr;

 private:
  /// "Atrybut obiektu" on the object shown; the panels show it anew after OK.
  void atrybut(bool edycja, const std::string& nazwa);
  /// "Menu": the area or numbering dialog `D` on the shown object's layer; the panel shows the
  /// object anew after OK.
  template <class D>
  void wartosci();

  std::shared_ptr<kontekst_rejestrow> m_k;
};

}  // namespace dira
