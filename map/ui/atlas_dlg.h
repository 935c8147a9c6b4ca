#pragma once
// The atlas tab's dialogs: a new atlas (template, name, numbering, colour, where the frames go
// and at what scale), frames added to an atlas, a sheet's template changed, and the frame
// chooser of the frame-map copy. The first two only collect the choices and store the atlas's
// options; the tab lays the frames.

#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/atlas.h"
#include "map/druk_mapy.h"
#include "map/ramki_atlasu.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace dira {

/// The frame templates offered: the program's own atlas templates, then the server's of the
/// kind "dodi" that the user has not hidden ("rap_vis_<id>").
std::vector<szablon_wlasny> szablony_ramek();

/// The five scale choices of both frame dialogs.
struct wybor_skali_atlasu {
  QRadioButton *rb_skala_dom = nullptr, *rb_skala_dop_dz = nullptr, *rb_skala_dop_pkt = nullptr,
               *rb_skala_dop_dz2 = nullptr, *rb_skala_dop_pkt2 = nullptr;
  typ_skali typ() const;
};

class Tatlas_ramki_dlg : public QDialog {
 public:
  /// `atlasy`: the atlases the map has (a new one may not take their names); `warstwy`: the
  /// vector layers of the main map in order.
  Tatlas_ramki_dlg(std::vector<QString> atlasy, const std::vector<QString>& warstwy, QWidget* parent = nullptr);
  bool ok = false;
  QComboBox* cx_sz = nullptr;
  QLineEdit* cx_naz = nullptr;
  QLineEdit *ed_nr1 = nullptr, *ed_nr3 = nullptr;
  QSpinBox* cx_nr2 = nullptr;
  QComboBox* cx_color = nullptr;
  QComboBox* cx_war_nowe_dz = nullptr;
  QRadioButton *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr;
  QDateTimeEdit* cx_data_1 = nullptr;
  wybor_skali_atlasu skala;
  /// The colour chosen as a Windows colour value (red in the low byte).
  int kolor() const;
  tryb_ramek tryb() const {
    return rb_1->isChecked() ? tryb_ramek::srodek : rb_3->isChecked() ? tryb_ramek::podzialy : tryb_ramek::dzialki;
  }
  void BitBtn1Click();

 private:
  std::vector<QString> m_atlasy;
};

class Tatlas_dod_ramki_dlg : public QDialog {
 public:
  Tatlas_dod_ramki_dlg(const QString& atlas, QWidget* parent = nullptr);
  bool ok = false;
  QString atlas;
  QComboBox* cx_sz = nullptr;
  QRadioButton *rb_1 = nullptr, *rb_2 = nullptr;
  wybor_skali_atlasu skala;
  tryb_ramek tryb() const { return rb_1->isChecked() ? tryb_ramek::srodek : tryb_ramek::dzialki; }
  void BitBtn1Click();
};

class Tatlas_zmien_szablon_dlg : public QDialog {
 public:
  /// `zmien` does the change with the chosen template id; false keeps the dialog open.
  Tatlas_zmien_szablon_dlg(int64_t id_mapy, std::function<bool(int64_t id_sz)> zmien, QWidget* parent = nullptr);
  bool ok = false;
  int64_t id_mapy = 0;
  QComboBox* cx_sz = nullptr;
  void BitBtn1Click();

 private:
  std::function<bool(int64_t)> m_zmien;
};

/// The frames of an atlas grouped by sheet: a row per sheet (its frame 0) with its other frames
/// under it, each item holding the frame's row id (Qt::UserRole) and sheet id (UserRole + 1).
void wypelnij_ramki(QTreeWidget& t, const std::vector<ramka_atlasu>& ramki, bool znaczniki);
/// Lists only the sheets whose number or parcel id, or one of whose frames', contains `tekst`
/// (any case); under a listed sheet its frames that contain it (all for an empty text). A
/// current row left hidden moves to the first listed sheet, so nothing unseen gets chosen.
void filtruj_ramki(QTreeWidget& t, const QString& tekst);
/// The find box under a frame grid ("Szukaj ..."): it filters 300 ms after the last keystroke,
/// not on every letter of a long list.
QLineEdit* pole_szukania_ramek(QTreeWidget& t, QWidget* parent);

class Tatlas_pyt_o_ramke_dlg : public QDialog {
 public:
  Tatlas_pyt_o_ramke_dlg(const QString& atlas, const std::vector<ramka_atlasu>& ramki, QWidget* parent = nullptr);
  bool ok = false;
  QString atlas;
  QTreeWidget* view = nullptr;
  QLineEdit* szukaj = nullptr;
  /// The row id of the chosen frame; 0 for none.
  int64_t id() const;
};

}  // namespace dira
