#pragma once
// The editor's page "Etykiety": the labels of the object in a list (text, X, Y) over a small map of
// the object as stored with its labels and leader lines, where a label is dragged to another place.
// "Dodaj", "Edytuj" and "Usuń" change the editor's labels; nothing is written before the object
// is saved. UI thread only.

#include "kit/db/store.h"

#include <QWidget>
#include <functional>

#include "editor/edycja_obiektu.h"

class QTableWidget;

namespace kit::gis {
class shape;
class viewer;
}  // namespace kit::gis

namespace dira {

class Tetykiety_frame : public QWidget {
 public:
  Tetykiety_frame(const kontekst_edycji& k, stan_edytora& s, QWidget* parent = nullptr);
  ~Tetykiety_frame() override;

  /// Shows the state's labels and redraws the map.
  void wczytaj();
  /// The map holds the object's shape (layer "ob").
  bool jest_ksztalt() const;

  void dodaj();
  void edytuj();
  void usun();
  /// The labels changed (the page's count follows).
  std::function<void()> zmieniono;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void gis_etykiety();
  void przeciagnij(int faza, double x_mapy, double y_mapy);

  const kontekst_edycji& m_k;
  stan_edytora& m_s;
  QTableWidget* m_lista = nullptr;
  kit::gis::viewer* m_mapa = nullptr;
  kit::gis::shape* m_przeciagana = nullptr;
  bool m_wypelnianie = false;
};

}  // namespace dira
