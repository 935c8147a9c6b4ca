#pragma once
// "Import notatek z programu P-Nar": the entries the chosen device left in the app's note box,
// newest first, and the import of the chosen one onto the project's note layers.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/ui/rozmowa.h"
#include "map/notatki_pnar.h"

class QPushButton;
class QTableWidget;
class QTimer;

namespace dira {

class wybor_urzadzenia;

/// Said on "Odśwież" while no device is chosen (the box is not asked).
inline constexpr const char* msg_brak_urzadzenia =
    "Wybierz urządzenie z listy lub dodaj je przyciskiem \"+\" (identyfikator wyświetla aplikacja P-Nar po eksporcie).";

class Tpnar_import_dlg : public QDialog {
 public:
  /// The box's entries of a device identifier.
  using czytanie_skrzynki = std::function<odpowiedz_skrzynki(const std::string& id_dev)>;

  /// Over the project and options of `k`, its map refreshed after an import; `czytaj` asks the
  /// box (the program's: the address of the account's setting), `r` tells the user.
  Tpnar_import_dlg(const kontekst& k, czytanie_skrzynki czytaj, rozmowa r, QWidget* parent = nullptr);

  wybor_urzadzenia* urzadzenie = nullptr;  ///< `cx_id` with `btn_dod` and `btn_del`
  QTableWidget* grid = nullptr;            ///< columns "Data" (newest first) and "Projekt"
  QPushButton* BitBtn1 = nullptr;          ///< "Wczytaj"
  QPushButton* BitBtn2 = nullptr;          ///< "Zamknij"
  QPushButton* cxButton1 = nullptr;        ///< "Odśwież"
  QTimer* Timer1 = nullptr;                ///< the first reading, once the dialog is shown
  /// Run after an import once the note layers were reloaded, before the map is repainted (the
  /// map menu styles them from the common documents' file).
  std::function<void()> po_imporcie;

  /// "Odśwież": reads the chosen device's entries; the list stays as it was when the box gives none.
  /// Without a device chosen the box is not asked.
  void odswiez();
  /// "Wczytaj": imports the current entry.
  void wczytaj();
  /// The entry of the current row; nullptr without rows.
  const wpis_skrzynki* biezacy() const;

  /// Stores the device list, whatever closed the dialog.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void czytaj_liste(bool na_zadanie);

  kontekst m_k;
  czytanie_skrzynki m_czytaj;
  rozmowa m_r;
  std::vector<wpis_skrzynki> m_tt;
};

/// The program's way of asking the box: at the address of the setting of `k`'s options, else the
/// account server's own box.
Tpnar_import_dlg::czytanie_skrzynki skrzynka_programu(const kontekst& k);

}  // namespace dira
