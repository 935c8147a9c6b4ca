#pragma once
// "Szkice orientacyjne": location sketches over a web background. Atlas mode (opened from the
// tab "Atlas"): one sketch per sheet in the chosen scope, stored as the sheet's sketch, the run
// heard between sheets for "Przerwij". Single-object mode (for the picture dialog): one sketch
// around the objects selected on the main map, left in the per-user file tmp/szkic_tmp.png.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <optional>

#include "kit/db/store.h"
#include "kit/report/template.h"
#include "map/szkice_atlasu.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace dira {

class Tatlas_frame;
class Tgis_frame;

/// The scope of the sketch and PDF runs, by its radio buttons: rb_0 the current sheet, rb_1 all,
/// rb_2 the frames selected on the main map, rb_3 the sheets ticked in the tab's list.
enum class zakres_arkuszy { biezaca = 0, wszystkie = 1, na_mapie = 2, na_liscie = 3 };
/// The sheets of the atlas layer `atlas_layer` in scope; nothing (and *brak_warstwy) when the
/// main map has no such layer.
std::vector<wiersz_arkusza> arkusze_zakresu(Tgis_frame& glowna, kit::db::store& db, const Tatlas_frame* atlas,
                                            const QString& atlas_layer, zakres_arkuszy z, bool* brak_warstwy = nullptr);
/// The group "Zakres:" of the sketch and PDF runs: "bieżąca ramka" (chosen, with the current
/// sheet's number), "ramki zaznaczone na liście", "ramki zaznaczone na mapie", "wszystkie".
QGroupBox* grupa_zakresu(QWidget* d, const Tatlas_frame* atlas, QRadioButton*& rb_0, QRadioButton*& rb_1,
                         QRadioButton*& rb_2, QRadioButton*& rb_3);
zakres_arkuszy zakres_grupy(const QRadioButton* rb_1, const QRadioButton* rb_2, const QRadioButton* rb_3);
/// "OK" and "Anuluj" at the dialog's foot.
void przyciski_dialogu(QWidget* d, QBoxLayout* l, QPushButton*& ok, QPushButton*& anuluj);
/// A run in progress: "OK" off and "Anuluj" become "Przerwij" (tag 1); back when it ends.
void stan_przebiegu(QPushButton* ok, QPushButton* anuluj, bool w_toku);

class Tatlas_szkice_dlg : public QDialog {
 public:
  /// `glowna` the main map, `atlas` the tab (atlas mode; may be null in single-object mode),
  /// `atlas_layer` "ATLAS_" + the atlas (empty in single-object mode), `id_ob` the object (0 in
  /// atlas mode).
  Tatlas_szkice_dlg(Tgis_frame& glowna, kit::db::store& db, Tatlas_frame* atlas, QString atlas_layer, int64_t id_ob,
                    QWidget* parent = nullptr);

  void BitBtn1Click();
  void BitBtn2Click();
  void reject() override;
  /// The per-user temporary sketch of the single-object mode.
  static std::filesystem::path plik_szkicu();

  QString atlas_layer;
  int64_t id_ob = 0;
  bool ok = false;
  bool przerwij = false;
  wynik_szkicow wynik;
  /// Where the backgrounds come from: the program's settings (a test points them elsewhere).
  hosty_szkicu hosty;
  /// A sheet's template (a test gives its own); unset: the print templates' download.
  std::function<std::optional<kit::report::report_template>(int64_t id_sz)> szablon;
  /// A background that cannot be read is told (a test hears it); unset: a message box.
  std::function<void(const QString&)> informacja;

  QGroupBox* gb_4 = nullptr;
  QRadioButton *rb_0 = nullptr, *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr;
  QComboBox *cx_skala = nullptr, *cx_serwer = nullptr, *cx_zarys = nullptr, *cx_rozmiar = nullptr;
  QLineEdit* ed_tekst = nullptr;
  QCheckBox* cx_druk_skala = nullptr;
  QLabel* lb_1 = nullptr;
  QProgressBar* pb1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

 private:
  zakres_arkuszy zakres() const;
  std::unique_ptr<kit::gis::layer> init_gis();
  /// False when the main map has no atlas layer (told; the dialog stays open).
  bool gen_szkice();
  void jeden_szkic();
  void zapisz_opcje();

  Tgis_frame& m_glowna;
  kit::db::store& m_db;
  Tatlas_frame* m_atlas;
  bool m_w_toku = false;
  QTimer timer_end;
};

}  // namespace dira
