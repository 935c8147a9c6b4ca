#pragma once
// The two adjacency-analysis windows: a bar of controls, the list of found problems and a map
// view of the window's own in which each problem has a shape of the layer "_p". They stay open
// beside the main window, each with its own results, and act on the main map only through
// "Dira" (and "Zapisz" of the overlap window).

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/memtable/table.h"
#include "topology/analizy.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QPushButton;

namespace kit::db {
class store;
}
namespace kit::gis {
class viewer;
class vector_layer;
}  // namespace kit::gis
namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class usluga_mapy;
struct kontekst;

/// What the windows take from the shell.
struct kontekst_analiz {
  /// The logic's context on the open project (its store may be null).
  std::function<kontekst()> projekt;
  /// The main map frame; nullptr when there is none.
  std::function<usluga_mapy*()> mapa;
  /// Shows an object in the data panels, with history.
  std::function<void(int64_t id)> pokaz_dane;
  /// The toast of a finished save ("Obiekt zapisany!") or of a failure.
  std::function<void(const QString& tekst, bool blad)> komunikat;
  /// The maker's help pages (a setting); "Pomoc" opens a page under it.
  QString adres_pomocy;
  /// Reloads a list of the window whose rows a save changed behind it ("fpkt", the points tab,
  /// after new survey points); empty: no such list.
  std::function<void(const std::string& panel)> zaladuj_liste;
};

/// "Sprawdź przyleganie obiektów na warstwie" and "Sprawdź przyleganie między dwoma warstwami dla
/// odcinków z punktami wyznaczonymi na linii" into the menu; each click opens a new window.
void dodaj_analizy_przylegania(QMenu* menu, kontekst_analiz k);

/// The layers the choosers offer: the main map's vector layers in drawing order, without the
/// map's working layers and those whose names begin with "red_" in any letter case.
QStringList warstwy_analizy(usluga_mapy* mapa);

/// The frame both windows share.
class Tana_okno : public QDialog {
 public:
  Tana_okno(kontekst_analiz k, bool dwie_warstwy, QWidget* parent = nullptr);
  ~Tana_okno() override;

  QComboBox* cx_f = nullptr;
  QComboBox* cx_f2 = nullptr;  ///< the second layer (border comparison only)
  QPushButton* btn_1 = nullptr;
  QPushButton* btn_zoomin = nullptr;
  QPushButton* btn_zoomout = nullptr;
  QPushButton* btn_dodi = nullptr;
  QPushButton* btn_close = nullptr;
  kit::ui::grid_view* view_tt1 = nullptr;
  kit::gis::viewer* gis1 = nullptr;
  kit::mem::table tt1;

  /// Runs the window's analysis as the button does.
  void btn_1Click();
  virtual void btn_dodiClick() = 0;
  /// The rows listed now (after the visible-area filter), in their order: (typ, id).
  std::vector<std::pair<int, int64_t>> wiersze() const;
  /// The focused row's id; 0 when none.
  int64_t wiersz_biezacy() const;
  bool ustaw_wiersz(int64_t id);
  /// The shape of "_p" of the row with that id; nullptr when none.
  kit::gis::shape* ksztalt_wiersza(int64_t id) const;

 protected:
  /// The analysis: rows and their shapes added through dodaj_wiersze(), layers through kopiuj().
  virtual void analizuj() = 0;
  /// Creates "_p" when the view has none; points get no automatic styling.
  kit::gis::vector_layer* warstwa_p(bool punkty);
  void dodaj_wiersze(std::vector<problem_topologii> w, const char* const opisy[2]);
  /// The copy of a main-map layer in the view (nothing when the main map has none or the view has
  /// it); `pozycja`: the source's position in the main map's order.
  void kopiuj(const QString& nazwa, bool pozycja);
  kit::gis::vector_layer* warstwa_mapy(const QString& nazwa) const;
  kontekst_analiz m_k;

 private:
  void pokaz_biezacy();
  void filtruj_widok();
  bool m_w_trakcie = false;
  std::unique_ptr<kit::ui::table_model> m_model;
};

/// "Analiza przylegania": overlaps and holes within one layer.
class Tana_topo_dz_uz_dlg : public Tana_okno {
 public:
  explicit Tana_topo_dz_uz_dlg(kontekst_analiz k, QWidget* parent = nullptr);
  QCheckBox* cx_obrys = nullptr;
  QPushButton* btn_save_ob = nullptr;
  void btn_dodiClick() override;
  void btn_save_obClick();

 protected:
  void analizuj() override;
};

/// "Analiza przylegania dla odcinków z punktami wyznaczonymi na linii".
class Tana_pkt_na_lini_dlg : public Tana_okno {
 public:
  explicit Tana_pkt_na_lini_dlg(kontekst_analiz k, QWidget* parent = nullptr);
  ~Tana_pkt_na_lini_dlg() override;
  QDoubleSpinBox* cx_odl = nullptr;
  QPushButton* btn_help = nullptr;
  void btn_dodiClick() override;
  void btn_helpClick();

 protected:
  void analizuj() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void zapisz_tolerancje();
  bool m_zapisana = false;
};

}  // namespace dira
