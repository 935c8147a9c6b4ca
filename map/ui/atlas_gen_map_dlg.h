#pragma once
// "Generowanie map do atlasu": which frames of which atlas get their maps built, what each map
// holds (grid, one described cross, frame line, north arrow, parcel outline and fill, address
// numbers at 1:1000, whole buildings, a divided parcel's old and new numbers, division lines and
// new boundary points) and what it is cut to; the run goes frame by frame with "Przerwij" heard
// between frames. The choices are stored as project options only after a run that ended by itself.

#include <QDialog>
#include <QTimer>

#include "map/mapy_atlasu.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace dira {

class Tatlas_frame;

class Tatlas_gen_map_dlg : public QDialog {
 public:
  /// `glowna` the main map (its atlas layers and the layers copied), `db` the open project.
  Tatlas_gen_map_dlg(Tatlas_frame& atlas, kit::gis::map& glowna, kit::db::store& db, bool lokalnie,
                     QWidget* parent = nullptr);

  void BitBtn1Click();
  void BitBtn2Click();
  /// Closing the dialog during a run asks it to stop instead.
  void reject() override;
  /// The choices of the dialog as the generator takes them.
  opcje_map_atlasu opcje() const;
  zakres_map_atlasu zakres() const;

  /// The map redaction of overhead lines the generator is given (opcje_map_atlasu); set by the
  /// shell, which owns the GML side.
  static inline std::function<bool(kit::db::store&, const linia_do_redakcji&)> redakcja_linii;

  bool ok = false;
  bool przerwij = false;
  wynik_map_atlasu wynik;
  /// The message of an empty atlas name or a failed write (a test answers it); unset: a box.
  std::function<void(const QString&)> informacja;

  QComboBox* cx_naz = nullptr;
  QRadioButton *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr, *rb_4 = nullptr, *rb_5 = nullptr;
  QCheckBox *cx_siatka = nullptr, *cx_opis_krzyza = nullptr, *cx_ramka = nullptr, *cx_pkt_adr = nullptr,
            *cx_polnoc = nullptr, *cx_obwodka = nullptr, *cx_wypelnienie = nullptr, *cx_linia_podz = nullptr,
            *cx_nr_nowe_dz = nullptr, *cx_pow_nowe_dz = nullptr, *cx_pkt_gra = nullptr, *cx_nr_przekr = nullptr,
            *cx_pow_dot_dz = nullptr, *cx_bud_ciecie = nullptr;
  QPushButton* cx_color_obw = nullptr;
  QComboBox *cx_war = nullptr, *cx_war_nowe_dz = nullptr;
  QRadioButton *rb_c1 = nullptr, *rb_c2 = nullptr, *rb_c3 = nullptr;
  QDoubleSpinBox *cx_buf2 = nullptr, *cx_buf3 = nullptr;
  QProgressBar* pb1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  int kolor_obw = 65535;  ///< a Windows colour value (red in the low byte)

 private:
  void timer_endTimer();
  void zapisz_opcje();
  void powiedz(const QString& s);

  Tatlas_frame& m_atlas;
  kit::gis::map& m_glowna;
  kit::db::store& m_db;
  bool m_lokalnie;
  bool m_w_toku = false;
  QTimer timer_end;
};

}  // namespace dira
