#pragma once
// The three imports from a text file ("Narzędzia" > "Operacje na danych"): land-register
// numbers, parcel identifiers and building identifiers. Each item asks for the file, then shows
// its dialog, which describes the file expected, offers the KW import's options and runs the
// import on "OK" (exchange/import_txt).

#include <QDialog>
#include <filesystem>
#include <functional>

#include "exchange/import_txt.h"

class QCheckBox;
class QLabel;

namespace kit::db {
class store;
}

namespace dira {

class rejestr_ramek;

/// "Import numerów KW", "Import identyfikatorów działek", "Import identyfikatorów budynków".
class Timport_txt_dlg : public QDialog {
 public:
  Timport_txt_dlg(import_txt rodzaj, kit::db::store& db, QWidget* parent = nullptr);

  std::filesystem::path filename;
  QLabel* opis = nullptr;
  QCheckBox* cx_old = nullptr;   ///< KW only
  QCheckBox* cx_arch = nullptr;  ///< KW only
  /// After a finished import: the lists and the map to reload (set by the menu item).
  std::function<void(const wynik_importu_obiektow&)> po_imporcie;
  /// Shows a message (information); a test may take it over.
  std::function<void(const QString&)> komunikat;

  /// "OK": nothing while the file is missing or held by another program; else the import, its
  /// toast and, for keys found nowhere, their list; then the dialog closes.
  void BitBtn1Click();

 private:
  import_txt m_rodzaj;
  kit::db::store& m_db;
};

/// The three items at the end of "Narzędzia" > "Operacje na danych" (after the register
/// subsystem made it).
void dodaj_importy_txt(rejestr_ramek& ramki, QWidget* okno, const QString& tytul);

}  // namespace dira
