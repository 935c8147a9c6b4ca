#pragma once
// "Pobierz numery adresowe, nazwy ulic, placów, osiedli" of the layer panel's "Dodaj warstwę":
// what of the national address register is taken for the part of the map seen in the window
// (Temuia_dlg, its choice kept in opcje.ini [EMUiA] on "OK" only). The download itself is the
// county download services' (points/ui), which registers it on the main map
// (usluga_mapy::pobieranie_adresow).

#include <QDialog>
#include <filesystem>
#include <functional>

#include "map/opcje_emuia.h"

class QCheckBox;
class QRadioButton;

namespace dira {

class Tgis_frame;

class Temuia_dlg : public QDialog {
 public:
  /// Reads the options of `opcje_ini` into the controls.
  explicit Temuia_dlg(std::filesystem::path opcje_ini, QWidget* parent = nullptr);

  /// "OK": writes all four options, sets `ok`, closes.
  void BitBtn1Click();
  /// The controls as options.
  opcje_emuia opcje() const;

  bool ok = false;
  QCheckBox* cx_nra = nullptr;
  QCheckBox* cx_ulc = nullptr;
  QCheckBox* cx_plc = nullptr;
  QRadioButton* rb_1 = nullptr;
  QRadioButton* rb_2 = nullptr;

 private:
  std::filesystem::path m_ini;
};

enum class krok_emuia { brak_projektu, anulowano, pobrano };
/// The menu item: without a project the no-project message; the dialog (shown by `pokaz`,
/// modally when unset); on "OK" the visible part of the map with the kind list and the project's
/// TERYT code handed to the download.
krok_emuia mnu_layer_add_emuiaClick(Tgis_frame& f, const std::function<bool(Temuia_dlg&)>& pokaz = {});
/// Adds the item to the layer panel's "Dodaj warstwę".
void dodaj_pobieranie_adresow(Tgis_frame& f);

}  // namespace dira
