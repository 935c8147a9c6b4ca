#pragma once
// "Wybierz obiekt do powiązania": the objects a link row may point to (editor/cel_linku.h) in a
// grid with their GML ids and descriptions, a search box, and "Dodaj nowy obiekt", which makes
// an object of the target class in a second editor and offers it at once. Modal, UI thread only.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/edycja_obiektu.h"
#include "kit/memtable/table.h"

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class Ted_ob_gml_link_dlg : public QDialog {
 public:
  /// typ_: the link's schema type (cut before "PropertyType"); akt_war_: the current target.
  Ted_ob_gml_link_dlg(const kontekst_edycji& k, const std::string& typ_, const std::string& akt_war_,
                      QWidget* parent = nullptr);
  ~Ted_ob_gml_link_dlg() override;

  bool ok = false;
  std::string typ;
  std::string akt_war;
  /// The candidates: id, typ, gml_id, opis.
  kit::mem::table tt;
  /// "Dodaj nowy obiekt": an editor for a new object of the class; the new row's id when saved.
  std::function<std::optional<int64_t>(QWidget* rodzic, const std::string& klasa)> nowy_obiekt;

  /// (Re)fills the candidates.
  void zaladuj();
  /// The GML id of the current candidate ("" when there is none).
  std::string wybrany() const;
  /// The focused candidate's row id.
  int64_t biezacy_id() const;
  /// "OK": closes with ok when there is a candidate.
  void zatwierdz();
  void dodaj_nowy();

  kit::ui::grid_view* grid = nullptr;

 private:
  const kontekst_edycji& m_k;
  kit::ui::table_model* m_model = nullptr;
};

}  // namespace dira
