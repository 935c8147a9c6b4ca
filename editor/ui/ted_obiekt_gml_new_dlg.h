#pragma once
// "Nowy obiekt GML": the choice of a class from a list (editor/nowy_obiekt.h) with its
// description and a search box; used for a new object without geometry, for a class change
// ("Zmiana typu obiektu") and by the map's change of an object's layer (without descriptions).
// Modal, UI thread only.

#include <QDialog>
#include <string>
#include <vector>

#include "kit/memtable/table.h"

class QLabel;

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class Ted_obiekt_gml_new_dlg : public QDialog {
 public:
  /// typ_ 1 hides the description column.
  explicit Ted_obiekt_gml_new_dlg(int typ_, QWidget* parent = nullptr);
  ~Ted_obiekt_gml_new_dlg() override;

  int typ;
  bool ok = false;
  /// The classes: id, nazwa, opis.
  kit::mem::table tt;
  /// Appends the classes (their descriptions follow with dodaj_opis).
  void dodaj_klasy(const std::vector<std::string>& klasy);
  /// The descriptions of the classes listed, in lower case.
  void dodaj_opis();
  /// The class of the focused row ("" when none).
  std::string nazwa() const;
  void zatwierdz();

  QLabel* lb_1 = nullptr;
  kit::ui::grid_view* grid = nullptr;

 private:
  kit::ui::table_model* m_model = nullptr;
};

}  // namespace dira
