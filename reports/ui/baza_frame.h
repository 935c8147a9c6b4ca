#pragma once
// Tbaza_frame: the tab "Baza obiektów". One grid of every object of the project (labels and
// leader lines left out) as of the last "Wczytaj"; "Pokaż na mapie" (or a double click) shows
// the current object on the map, or in "Dane" with a toast when the map has none of it;
// "Edytuj obiekt GML" opens it in the object editor.

#include <QWidget>
#include <functional>
#include <memory>

#include "kit/memtable/table.h"

namespace kit::db {
class store;
}
namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class rejestr_ramek;

class Tbaza_frame : public QWidget {
 public:
  explicit Tbaza_frame(QWidget* parent = nullptr);
  ~Tbaza_frame() override;

  /// After each project opening (nullptr when it closes): the grid empties until "Wczytaj".
  void init(kit::db::store* db);
  /// "Wczytaj".
  void zaladuj();
  void mnu_pokazClick();
  void mnu_editClick();

  /// Shows the object on the map; false when the map has no shape of it.
  std::function<bool(int64_t id)> pokaz_na_mapie;
  /// The list's outcome of showing: the map panel, else "Dane" with the toast.
  std::function<void(int64_t id, bool na_mapie)> pokazany;
  /// Opens the GML object editor on the object.
  std::function<void(QWidget* parent, int64_t id)> edytor_gml;

  kit::mem::table& tbaza() { return m_tbaza; }
  kit::ui::grid_view* view_baza() const { return m_view; }

 private:
  int64_t biezacy() const;
  kit::db::store* m_db = nullptr;
  kit::mem::table m_tbaza;
  std::unique_ptr<kit::ui::table_model> m_model;
  kit::ui::grid_view* m_view = nullptr;
};

/// Registers the frame "fbaza" in the panel "pnl_baza" of the tab "Baza obiektów", its map
/// and data panels those of the window's frames, its editor the one given.
Tbaza_frame* dodaj_ramke_bazy(rejestr_ramek& ramki, std::function<bool(QWidget*, int64_t)> edytor_gml);

}  // namespace dira
