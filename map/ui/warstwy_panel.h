#pragma once
// The layer panel of a map frame: the legend's own bar (the add-layer and legend menus, the
// font size), its right-click order menu and keys, the switch that shows the layer list, the
// style bar of the clicked object, the map menu's layer commands, the dialogs they open (layer
// settings, the visibility and selectability table, dynamic labels; the layer chooser is
// common/ui/tgis_war_dlg) and the progress bar of a map load.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "map/styl_obiektu.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace kit::gis {
class layer;
}

namespace dira {

class Tgis_frame;

/// "Ustawienia warstwy": the coordinate system and transparency of one layer.
class Tlayer_ust_dlg : public QDialog {
 public:
  Tlayer_ust_dlg(kit::gis::layer* ll, QWidget* parent = nullptr);
  QComboBox* cx_u = nullptr;
  QSlider* cx_t = nullptr;
  bool ok = false;
  /// The EPSG code of the combo's text: after the first ':' up to ')'; 0 when no integer.
  static int epsg_z_tekstu(const QString& t);
  void BitBtn1Click();

 private:
  kit::gis::layer* m_ll;
};

/// "Warstwy": visibility and selectability of every layer listed in the legend.
class Twar_ust_dlg : public QDialog {
 public:
  explicit Twar_ust_dlg(Tgis_frame& f, QWidget* parent = nullptr);
  QTableWidget* tt = nullptr;
  bool refresh_dodi = false, ok = false;
  /// Sets column 0 (visible) or 1 (selectable) of every row.
  void zaz(int kolumna, bool w);
  void BitBtn1Click();

 private:
  Tgis_frame& m_f;
};

/// "Wstaw etykietę": the dynamic parcel labels.
class Tlabel_dyn_dlg : public QDialog {
 public:
  Tlabel_dyn_dlg(Tgis_frame& f, const QString& naz, QWidget* parent = nullptr);
  QComboBox* cx_et_dz = nullptr;
  QSpinBox* cx_h = nullptr;
  QPushButton *cx_color = nullptr, *cx_colorf = nullptr;
  QCheckBox* pozycje[9] = {};
  QCheckBox *cb_alloc = nullptr, *chkLabelPositionFLOW = nullptr;
  bool ok = false;
  void BitBtn1Click();

 private:
  Tgis_frame& m_f;
  QString m_naz;
  uint32_t m_kolor = 0xFFFFFFFF, m_kolorf = 0xFF000000;
};

/// "Etykietowanie": dynamic labels of chosen register layers.
class Tetykiety_dyn_dlg : public QDialog {
 public:
  explicit Tetykiety_dyn_dlg(Tgis_frame& f, QWidget* parent = nullptr);
  QTableWidget* tt = nullptr;
  bool ok = false;
  void zaz(bool w);
  void BitBtn1Click();

 private:
  Tgis_frame& m_f;
};

/// The panel's widgets and state, a child of its frame (panel_warstw finds it).
class Twarstwy_panel : public QObject {
 public:
  explicit Twarstwy_panel(Tgis_frame& f);
  Tgis_frame& f;
  /// The key of the legend's order whose press moved the layer (its release does not again).
  int m_klawisz_kolejnosci = 0;

  QAction* mnu_lay_hide = nullptr;  ///< "Lista warstw"
  QToolBar* bar_leg = nullptr;
  QMenu *pop_layer = nullptr, *pop_menu_leg = nullptr, *pop_legenda = nullptr, *mnu_dodi_menu = nullptr;
  QAction *mnu_pelik = nullptr, *mnu_leg_przes_gora = nullptr, *mnu_leg_przes_w_dol = nullptr;
  QAction *mnu_view_egib = nullptr, *mnu_view_bdot = nullptr, *mnu_view_gesut = nullptr;
  QSpinBox* cx_font = nullptr;
  QProgressBar* ProgressBar = nullptr;

  // --- the style bar ---
  QToolBar* bar_style = nullptr;
  QCheckBox* cx_styl = nullptr;
  QComboBox *cx_line_style = nullptr, *cx_size = nullptr, *cx_text_h = nullptr;
  QPushButton* cx_color2 = nullptr;
  int kolor2 = 0;  ///< the colour picker's value (Windows value)
  /// The clicked shape's layer is "Etykieta" (nothing when no shape was clicked).
  std::optional<bool> etykieta;
  int legenda_tag = 0;            ///< 1 while a legend switch is handled
  bool byl_clik_w_layer = false;  ///< a layer was switched since the last mouse-up

  // --- what the user is told and asked (dialogs when not set) ---
  std::function<void(const QString&)> info;
  std::function<std::optional<QString>(const QString& tytul, const QString& etykieta, const QString& wartosc)> nazwa;
  std::function<std::optional<QString>(const QString& tytul, const QStringList& lista, int wybrana)> wybor;

  // --- the operations ---
  /// After a map load: the data-set switches as the project keeps them.
  void po_wczytaniu();
  void mnu_lay_hideClick();
  void pokaz_liste();
  void mnu_leg_przes_goraClick();
  void mnu_leg_przes_w_dolClick();
  void mnu_leg_etykietyClick();
  void mnu_leg_znacznikiClick();
  void mnu_leg_kopiaClick();
  void mnu_layer_make_copyClick();
  void mnu_join_shapesClick();
  void mnu_pelikClick();
  void mnu_layer_ustClick();
  void btn_war_ustClick();
  void mnu_dyn_labelClick();
  void mnu_dyn_label_allClick();
  void zmiana_warstwy_obiektu(bool kopia_obiektu);
  void ustaw_layer_vis(int typ, bool act);
  void ustaw_etykiety_redakcje(const QString& warstwy);
  /// The outline of the selected shapes (true) or a fill per selected area.
  void pomocnicze(bool obwodka);
  void mnu_tools_rysuj_przekresleniaClick();
  void read_style(int64_t id);
  void ustaw_atr_enabled();
  void zapisz_atrybuty(atrybut_stylu a);
  /// The legend's layer, the message of a command needing one when none is chosen.
  kit::gis::layer* wybrana_warstwa(bool z_pokazaniem);

 private:
  void zbuduj();
  void pokaz_info(const QString& t);
  std::optional<QString> zapytaj(const QString& tytul, const QString& etykieta, const QString& wartosc);
  std::optional<QString> wybierz(const QString& tytul, const QStringList& lista, int wybrana);
  void odswiez_warstwe(const QString& nazwa);
};

/// Builds the panel into the frame (once).
Twarstwy_panel& dodaj_panel_warstw(Tgis_frame& f);
/// The frame's panel; nullptr before dodaj_panel_warstw.
Twarstwy_panel* panel_warstw(Tgis_frame& f);

/// Which data set (1 EGiB, 2 BDOT500, 3 GESUT) a layer belongs to; 0 none.
int zbior_danych(const QString& nazwa);
/// The diagnostic caption of a layer chosen in the legend, for the main service account:
/// "topmost" or "no top", and for a vector layer its z-order and number of shapes.
QString podpis_serwisowy(const kit::gis::layer& l);
/// The width the layer list gets when shown: 256 when narrower than 32 or wider than a third of
/// the screen, else as it is.
int szerokosc_listy(int obecna, int ekran);

}  // namespace dira
