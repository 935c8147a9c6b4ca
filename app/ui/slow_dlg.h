#pragma once
// Tslow_dlg: a user dictionary to pick from and edit (add, change, delete); the changes reach
// the server only on "&OK". Tslow_pyt_dlg: one entry's text (and colour, for "spr_etap").

#include <QDialog>
#include <string>

#include "kit/memtable/table.h"

class QLineEdit;
class QTableWidget;
class QPushButton;
class QGroupBox;

namespace dira {

class Tslow_pyt_dlg : public QDialog {
 public:
  explicit Tslow_pyt_dlg(bool kolor, QWidget* parent = nullptr);
  bool ok = false;
  QLineEdit* ed = nullptr;
  QGroupBox* gb_kolor = nullptr;
  int kolor = -1;  ///< Windows colour value (red in the low byte), -1 for none
};

class Tslow_dlg : public QDialog {
 public:
  Tslow_dlg(std::string tytul, std::string ini, QWidget* parent = nullptr);

  std::string tytul, ini, wynik;
  int64_t id = -1;
  bool refresh = false;
  kit::mem::table tt;
  /// The entries: the column "Tekst" and the row numbers, the current one in bold.
  QTableWidget* grid = nullptr;

  // --- the buttons' work (the entry dialog's answer given, so that it can be driven) ---
  void dodaj(const std::string& tekst, int kolor);
  void edytuj(const std::string& tekst, int kolor);  ///< the current row
  void usun();                                       ///< the current row, without asking
  void zatwierdz();                                  ///< "&OK"

 private:
  void odswiez();
  void oznacz_biezacy();
  void zapytaj_i_dodaj(bool edycja);
};

}  // namespace dira
