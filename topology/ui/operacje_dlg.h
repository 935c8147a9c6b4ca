#pragma once
// The topology operation windows: two objects of the main map ("Przytnij obiekt A obiektem B",
// "Połącz obiekty A i B") or two of its layers ("Wyznacz części wspólne dla obiektów z 2
// warstw", "Przecięcie warstw"), each input and the result in a map view of its own, and the
// result written into the project. The windows keep the names of the main map's layers and
// the ids of the objects, never the layers themselves, which a save may rebuild.

#include <QDialog>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "topology/opcje_wpisy.h"
#include "topology/operacje.h"
#include "topology/ui/analizy_dlg.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QWheelEvent;

namespace kit::gis {
class viewer;
}

namespace dira {

/// The frame the windows share: the views "Obiekt A"/"Warstwa A", "Obiekt B"/"Warstwa B" and
/// "Wynik", the result layer "o" in the last one, and picking a result shape there.
class Ttopo_okno : public QDialog {
 public:
  Ttopo_okno(kontekst_analiz k, const QString& tytul_a, const QString& tytul_b, QWidget* parent);
  ~Ttopo_okno() override;

  kit::gis::viewer* gis1 = nullptr;
  kit::gis::viewer* gis2 = nullptr;
  kit::gis::viewer* gis3 = nullptr;
  QComboBox* cx_zapis = nullptr;
  QPushButton* btn_2 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  /// The result shapes in layer order (none when the view is empty).
  std::vector<const kit::gis::shape*> wynik() const;
  /// The picked result shape's position in wynik(); -1 when none is picked.
  int wybrany() const;
  /// Picks the result shape at a point of the result view, as a click there does; a point on
  /// no shape keeps the pick.
  void wybierz(kit::gis::point p);

  /// How the window tells the user (a message box unless replaced, e.g. by a test).
  std::function<void(const QString& tekst, bool ostrzezenie)> komunikat;
  /// The Yes/No question (a message box unless replaced); true for yes.
  std::function<bool(const QString& tekst)> pytanie;

 protected:
  /// The views' mouse: focus following it and the wheel zooming the result view (`wspolne`
  /// false) or the focused view, and a click in the result view picking a piece.
  void ustaw_widoki(bool wspolne);
  /// One wheel step for the views; false when left to others (the view is empty).
  bool kolko_widoku(bool w_dol, QPointF globalnie);
  void wheelEvent(QWheelEvent* e) override;
  QGroupBox* grupa_a = nullptr;
  QGroupBox* grupa_b = nullptr;
  /// Empties a view and, with a layer, adds it and shows it whole; no render of the view runs
  /// meanwhile.
  static void pokaz(kit::gis::viewer* v, std::unique_ptr<kit::gis::vector_layer> l);
  /// A new result layer "o" (with the field id_obj) in the result view, which is emptied first.
  /// The caller holds the view's renders off (lock()) until it has filled the layer.
  kit::gis::vector_layer* warstwa_wyniku();
  usluga_mapy* mapa() const { return m_k.mapa ? m_k.mapa() : nullptr; }
  kit::gis::vector_layer* warstwa_mapy(const QString& nazwa) const;
  kontekst m_projekt() const;
  void powiedz(const QString& tekst, bool ostrzezenie = false);
  kontekst_analiz m_k;
  bool m_kolko = false;
  bool m_kolko_wspolne = false;
};

/// "Operacje topologiczne" (trim) and "Operacje topologiczne - łączenie obiektów" (join).
class Ttopo_dlg : public Ttopo_okno {
 public:
  Ttopo_dlg(kontekst_analiz k, bool laczenie, QWidget* parent = nullptr);

  QPushButton* btn_loadA = nullptr;
  QPushButton* btn_loadB = nullptr;
  QPushButton* btn_zamien = nullptr;

  /// An input: the layer of the main map and the object (its id_obj; its uid when it has none).
  struct wejscie {
    QString warstwa;
    int64_t id = 0;
    int64_t uid = -1;
    bool wybrane() const { return uid >= 0; }
  };
  wejscie a, b;

  /// The first selected shape of the first active, listed vector layer of the main map that has
  /// a selection; nothing chosen when there is none.
  wejscie zaznaczony_na_mapie() const;
  /// Fills the three views from A and B and computes the result.
  void zaladuj_do_gis();
  bool sprawdz_czy_sa_obiekty(bool all) const;
  void btn_loadAClick();
  void btn_loadBClick();
  void btn_zamienClick();
  /// Writes the result as the chosen mode says and tells how it went.
  void btn_2Click();
  /// The user option that keeps the chosen mode.
  const wpis_opcji<int>& opcja_trybu() const;

 private:
  const kit::gis::shape* ksztalt(const wejscie& w) const;
  bool m_laczenie;
};

/// "Wyznaczenie obiektów jako części wspólnych (dla obiektów powierzchniowych)" and
/// "Przecięcie warstw".
class Ttopo_war_dlg : public Ttopo_okno {
 public:
  Ttopo_war_dlg(kontekst_analiz k, bool czesci_wspolne, QWidget* parent = nullptr);

  QComboBox* cx_f = nullptr;
  QComboBox* cx_f2 = nullptr;

  /// Copies the layer named in the combo (1: layer A, 2: layer B) into its view and computes
  /// the result; a name the main map has not changes nothing.
  void zaladuj_war(int typ);
  void zaladuj_do_gis();
  /// The pieces of the result view with their objects.
  std::vector<kawalek> kawalki() const;
  /// Writes the pieces into the class `typ` (common parts; the chooser's answer) or as new
  /// objects of their own classes (layer cut); the number of rows written.
  int zapisz(const std::string& typ);
  void btn_2Click();
  /// Asks the target layer; "" when cancelled. Replaceable for tests.
  std::function<QString()> pytaj_warstwe;

 private:
  bool m_wspolne;
};

/// The layers a result may be written to: every vector layer of the map shown in the legend,
/// a layer with sub-layers as "layer|sub-layer" entries.
QStringList warstwy_celu(usluga_mapy* f);

/// The four commands into the menu; each click opens a new window.
void dodaj_operacje_topologiczne(QMenu* menu, kontekst_analiz k);

}  // namespace dira
