#pragma once
// "Eksport punktów do pliku tekstowego": the boundary-point text export with its column,
// separator, scope and number-form choices, kept in the user's options on the server.

#include <QDialog>
#include <vector>

#include "exchange/eksport_punktow_txt.h"

class QCheckBox;
class QRadioButton;

namespace kit::db {
class store;
}

namespace dira {

class Texport_txt_dlg : public QDialog {
 public:
  explicit Texport_txt_dlg(kit::db::store& projekt, QWidget* parent = nullptr);

  // cb1 "Numer", cb2 "X", cb3 "Y", cb4 "Z", cb5 "OZR", cb6 "STB", cb7 "ZRD", cb8 "BPP",
  // cb9 "RZG", cb11 "SPG", cb12 "dod. inform.", cb13 "SPD", cb14 "ISD".
  QCheckBox *cb1, *cb2, *cb3, *cb4, *cb5, *cb6, *cb7, *cb8, *cb9, *cb11, *cb12, *cb13, *cb14;
  QCheckBox *cx_idd, *cb_naz, *cb_zero, *cx_dz;
  QRadioButton *rb1, *rb2, *rb3, *rb4, *rb_all, *rb_zaz, *rb_nr1, *rb_nr2, *rb_nr3;
  bool ok = false;

  /// The choices as the export takes them (the file aside).
  zadanie_punktow_txt zadanie() const;
  /// Writes the file: the choices are stored first; false when it failed (said to the user).
  bool eksportuj(const std::filesystem::path& plik);

 private:
  void BitBtn1Click();
  void zapisz_opcje();

  kit::db::store& m_projekt;
};

/// The parcel list as the export walks it: all parcels by identifier, and the rows chosen in
/// the parcel list in the order they were chosen.
std::vector<dzialka_listy> dzialki_listy(kit::db::store& db);
std::vector<dzialka_listy> dzialki_zaznaczone(kit::db::store& db);

}  // namespace dira
