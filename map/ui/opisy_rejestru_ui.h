#pragma once
// The dialogs that build label layers from register data on the main map: "Opis działek"
// (parcel labels), "Opis punktów granicznych" (boundary-point labels) and "Przekreślenie
// numerów działek" (strokes over the old numbers after a division), and the tools-menu items
// that open them. The rules are in map/opisy_rejestru; the dialogs read the user's choices,
// ask before a layer of the same name is replaced, run the rule with the viewer locked, and
// give the new layer its look. The choices that stay are kept in the user's options.

#include <QComboBox>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ui/wybor_koloru.h"
#include "map/opisy_rejestru.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSpinBox;

namespace kit::gis {
class vector_layer;
}

namespace dira {

class Tgis_frame;
class rejestr_ramek;

/// What the label dialogs take from the main window.
struct uslugi_opisow {
  /// The main map frame (nullptr while none).
  std::function<Tgis_frame*()> mapa;
  /// The precincts of the parcel list: id ("141201_1.0001") and name.
  std::function<std::vector<std::pair<std::string, std::string>>()> obreby;
  /// The parcel identifiers of the address list's rows; nothing while the list is not open.
  std::function<std::optional<std::vector<std::string>>()> lista_adresowa;
  /// The window's no-project message.
  std::function<void()> brak_projektu;
};

/// The main map among the window's frames ("fgis"; nullptr while none), for uslugi_opisow::mapa.
std::function<Tgis_frame*()> mapa_z_ramek(rejestr_ramek& ramki);

/// What both label dialogs share: range, number form, colour, height, layer name, format, the
/// question before a layer is replaced and the run itself.
class opis_rejestru_dlg : public QDialog {
 public:
  opis_rejestru_dlg(Tgis_frame& f, const uslugi_opisow& u, QWidget* parent);
  bool ok = false;

  QRadioButton *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr, *rb_4 = nullptr;
  QComboBox* cx_obr1 = nullptr;
  QRadioButton *rb_nr1 = nullptr, *rb_nr2 = nullptr, *rb_nr3 = nullptr;
  QComboBox* cx_size = nullptr;
  wybor_koloru_opisu* cx_kolor = nullptr;
  QLineEdit* ed_w = nullptr;
  QRadioButton *rb_f1 = nullptr, *rb_f2 = nullptr;
  QSpinBox* cx_f_roz = nullptr;
  QProgressBar* pb1 = nullptr;
  /// The question before a layer of the map is replaced (unset: a message box).
  std::function<bool(const QString& pytanie)> pytanie;
  /// A message that ends "OK" without a run (unset: a message box).
  std::function<void(const QString& tekst)> informacja;

  /// "OK": the replacement question, the run, the layer's look, the settings; closes.
  void BitBtn1Click();

 protected:
  /// The shared choices as the dialog holds them.
  void wspolne(opis_wspolny& o) const;
  /// The number form as saved: 1, 2 or 3.
  int postac() const;
  void ustaw_postac(int p);
  /// Reads the text height (a "," corrected in the box); "1.8" when it is no height.
  void wczytaj_wysokosc(const std::string& zapisana);
  /// The check before the run; false keeps the dialog open.
  virtual bool sprawdz() { return true; }
  /// Runs the rule; zastap when the user agreed to replace the layer.
  virtual wynik_opisu uruchom(bool zastap) = 0;
  /// The look of the new layer (dynamic or standard labels).
  virtual void wyglad(kit::gis::vector_layer& l) = 0;
  virtual void zapisz_ustawienia() = 0;
  kit::progress postep();

  Tgis_frame& m_f;
  uslugi_opisow m_u;
  QGroupBox* m_gb_zakres = nullptr;
};

/// "Opis działek": labels of parcels.
class Tetykiety_dz_dlg : public opis_rejestru_dlg {
 public:
  Tetykiety_dz_dlg(Tgis_frame& f, const uslugi_opisow& u, QWidget* parent = nullptr);
  QCheckBox *cx_id = nullptr, *cx_pow_ew = nullptr, *cx_pow_wyr = nullptr, *cx_kw = nullptr;
  QComboBox* cx_f = nullptr;
  QCheckBox* cx_poz_ob = nullptr;

 protected:
  bool sprawdz() override;
  wynik_opisu uruchom(bool zastap) override;
  void wyglad(kit::gis::vector_layer& l) override;
  void zapisz_ustawienia() override;
};

/// "Opis punktów granicznych": labels of boundary points.
class Tetykiety_pkt_dlg : public opis_rejestru_dlg {
 public:
  Tetykiety_pkt_dlg(Tgis_frame& f, const uslugi_opisow& u, QWidget* parent = nullptr);
  QCheckBox *cx_id = nullptr, *cx_spd = nullptr, *cx_isd = nullptr, *cx_stb = nullptr, *cx_ozr = nullptr,
            *cx_kerg = nullptr, *cx_dod = nullptr;
  QCheckBox *cx_zakres_isd = nullptr, *cx_zakres_spd = nullptr;
  QComboBox *cx_isd_v = nullptr, *cx_spd_v = nullptr;
  /// The nine positions, by justification code 1 to 9.
  QRadioButton* polozenie[9] = {};
  QSpinBox* cx_ods = nullptr;

 protected:
  wynik_opisu uruchom(bool zastap) override;
  void wyglad(kit::gis::vector_layer& l) override;
  void zapisz_ustawienia() override;
};

/// "Przekreślenie numerów działek": strokes over the old parcel numbers.
class Tetykiety_dz_przekresl_dlg : public QDialog {
 public:
  explicit Tetykiety_dz_przekresl_dlg(Tgis_frame& f, QWidget* parent = nullptr);
  bool ok = false;
  QComboBox* cx_f = nullptr;
  wybor_koloru_opisu* cx_kolor = nullptr;
  QLineEdit* ed_w = nullptr;
  std::function<bool(const QString& pytanie)> pytanie;
  void BitBtn1Click();

 private:
  Tgis_frame& m_f;
};

/// The layers a user may name as the parcel layer or the new boundaries: the map's vector
/// layers in order, without its working layers and the redaction ("red_") layers.
QStringList warstwy_opisow(Tgis_frame& f);

/// Adds "Utwórz warstwę z numerami działek" and "Utwórz warstwę z numerami punktów
/// granicznych" to the tools menu's submenu "Wstawianie opisów/etykiet do obiektów mapy" (made
/// when missing) and "Utwórz warstwę z przekreśleniami numerów działek" to the tools menu,
/// shown to service accounts only.
void dodaj_opisy_rejestru(QMenu* narzedzia, const uslugi_opisow& u);

}  // namespace dira
