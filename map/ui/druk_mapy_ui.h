#pragma once
// Printing the map from the map frame: the print menu "Wydruk mapy" (the program's and the
// server's print templates, the print frame), the dialogs "Skala wydruku mapy" (scale, extent
// and the title block), the print frame's template and scale, and "Siatka kwadratów" (the
// grids of coordinate crosses), and the print preview with printing, PDF and filing into
// the survey documentation.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gis/map.h"
#include "kit/report/template.h"
#include "map/druk_mapy.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QCheckBox;

namespace kit::db {
class store;
}

namespace dira {

class Tgis_frame;

/// The scale radio buttons "1:100" ... "1:25000" and "inna:" with its spin box.
class wybor_skali : public QWidget {
 public:
  explicit wybor_skali(QWidget* parent);
  void ustaw(int skala);
  int skala() const;
  QRadioButton* rb_inna = nullptr;
  QSpinBox* cx_inna = nullptr;
  std::vector<std::pair<int, QRadioButton*>> rb;
};

/// What the title block's names and values come from: the project's options, the units its
/// data bring (then the TERYT register), its precincts.
zrodla_opisu zrodla_projektu(kit::db::store* db);

/// "Skala wydruku mapy": the print scale, the extent (the template's frame or the current view)
/// and the title-block fields of the template, kept in the project options.
class Tskala_wydr_dlg : public QDialog {
 public:
  Tskala_wydr_dlg(int64_t id_sz, const kit::report::report_template* szablon, kit::gis::map* mapa,
                  const zrodla_opisu& zrodla, QWidget* parent = nullptr);
  int64_t id_sz = 0;
  bool ok = false;
  wybor_skali* gb_1 = nullptr;
  QRadioButton* rb_ramka = nullptr;
  QRadioButton* rb_centr = nullptr;
  QTableWidget* tdruk_grid = nullptr;
  /// The title-block fields with what the user typed.
  std::vector<pole_opisu> tdruk;
  void BitBtn1Click();
};

/// "Skala wydruku mapy" of a print frame: the template and the scale of the frame.
class Tdruk_ramka_dlg : public QDialog {
 public:
  explicit Tdruk_ramka_dlg(QWidget* parent = nullptr);
  bool ok = false;
  wybor_skali* skala = nullptr;
  QComboBox* cx_sz = nullptr;
  void BitBtn1Click();
};

/// "Siatka kwadratów": the grids of coordinate crosses of the visible extent or the whole map.
class Tsiatka_dlg : public QDialog {
 public:
  Tsiatka_dlg(Tgis_frame& f, QWidget* parent = nullptr);
  int64_t ile_ob = 0;
  bool ok = false;
  QRadioButton* rb_dodi = nullptr;
  QRadioButton* rb_all = nullptr;
  QCheckBox* cx_500 = nullptr;
  QCheckBox* cx_1000 = nullptr;
  QCheckBox* cx_2000 = nullptr;
  QCheckBox* cx_5000 = nullptr;
  QLabel* lb_1 = nullptr;
  QProgressBar* pb = nullptr;
  void policz_ob();
  void BitBtn1Click();

 private:
  kit::gis::extent obszar() const;
  std::vector<int> skale() const;
  Tgis_frame& m_f;
};

/// The print templates the menu and the frame dialog offer: the program's own, then the
/// server's of the kind "dodi" that the user has not hidden.
std::vector<szablon_wlasny> szablony_druku(bool z_serwera = true);
/// The templates given followed by the server's of the kind "dodi" that the user has not hidden
/// (a sheet frame is laid from the same server templates as a print).
std::vector<szablon_wlasny> z_szablonami_serwera(std::vector<szablon_wlasny> r);

/// The template of an id as szablony_druku and the atlas give them (the program's own file or the
/// server's download); nothing after the message has been shown.
std::optional<kit::report::report_template> szablon_druku(int64_t id, QWidget* rodzic);

/// Adds "Wydruk mapy" and "Siatka krzyży" to the frame's bar.
void dodaj_druk_mapy(Tgis_frame& f);
/// Prints the map with a template (its id as in szablony_druku): the scale dialog, then the
/// preview. False when the template cannot be read or the dialog was cancelled.
bool drukuj_mape(Tgis_frame& f, int64_t id_sz, const QString& nazwa);
/// "frx": prints the template drukuj_mape loaded last once more, with the description dialog
/// for template id 0 and a preview whose PDF export asks for its settings. False without a
/// loaded template or a project, or when the dialog was cancelled.
bool drukuj_ponownie(Tgis_frame& f);
/// Whether drukuj_mape has loaded a template.
bool jest_szablon_druku();
/// Places the print frame of a template chosen in Tdruk_ramka_dlg.
void wstaw_ramke_druk(Tgis_frame& f);
/// "Siatka kwadratów".
void siatka_krzyzy(Tgis_frame& f);

/// The help site (its page on map printing is under /opis-programu/).
inline std::string strona_pomocy_druku = "https://dira.pl";

/// Set by the shell: lends the survey documentation's services before a print is filed.
extern std::function<void(QWidget* parent, kit::db::store* db)> uslugi_operatu_druku;

}  // namespace dira
