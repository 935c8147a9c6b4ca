#pragma once
// "Praca geodezyjna" (Trobota_dlg): a new survey work of the register or a stored one edited,
// with its folder made once the work is stored; "Autonumeracja prac" (Torg_autonum_dlg): the
// account's automatic numbering. UI thread only.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "documents/prace.h"
#include "kit/json/doc.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kit::db {
class rest_client;
}

namespace dira {

class magazyn_opcji;

/// The calendar of the date editor, while the editor is empty, opens at the current month.
void kalendarz_od_dzis(QDateEdit* d);

/// What the work's dialogs need of the program (tests give their own).
struct uslugi_prac {
  kit::db::rest_client* srv = nullptr;
  /// The options: the account's (numbering, dictionaries) and, while one is open, the project's.
  magazyn_opcji* opcje = nullptr;
  bool projekt_otwarty = false;
  /// opcje.ini of the per-user folder ([PRACE_DOK]).
  std::filesystem::path opcje_ini;
  std::function<void(const QString&)> toast;
  /// Runs a modal dialog.
  std::function<void(QDialog&)> wykonaj;
  /// The dictionary dialog of `slownik` titled `tytul`; true when the dictionary changed.
  std::function<bool(QWidget* rodzic, const QString& tytul, const std::string& slownik)> slownik;
  /// The dictionary dialog as a picker: the entry chosen, "" for none.
  std::function<std::string(QWidget* rodzic, const QString& tytul, const std::string& slownik)> slownik_wybor;
  /// The TERYT picker: the code and the names chosen; nothing when cancelled or without teryt.dat.
  struct polozenie {
    std::string teryt, woj, pow, gmi, obr;
  };
  std::function<std::optional<polozenie>(QWidget* rodzic)> wybierz_polozenie;
};

class Trobota_dlg : public QDialog {
 public:
  /// `edit` with the id of a stored work, else a new one (id 0).
  Trobota_dlg(uslugi_prac u, bool edit, int64_t id, QWidget* parent = nullptr);

  bool edit = false;
  int64_t id = 0;
  /// True once the work is stored; `r` then the record as stored (a new one with the number
  /// the server gave).
  bool ok = false;
  std::optional<kit::json::doc> r;

  void zaladuj_dane(const praca& p);
  praca zapisz_dane() const;
  void edycja_slownika(const QString& tytul, const std::string& slownik, QComboBox* lista);
  /// "OK".
  void BitBtn1Click();
  void btn_polozenieClick();
  void btn_infoClick();
  void btn_autonumClick();
  void ustaw_kolor(int kolor);
  int kolor() const { return m_kolor; }

  QTabWidget* pc = nullptr;
  QLineEdit *ed_numerroboty = nullptr, *ed_woj = nullptr, *ed_pow = nullptr, *ed_gmi = nullptr, *ed_obr = nullptr,
            *ed_teryt = nullptr, *ed_miej = nullptr, *ed_ulica = nullptr, *ed_zleceniodawca = nullptr;
  QPlainTextEdit *ed_NrZgloszenia = nullptr, *ed_OpisRoboty = nullptr, *ed_dzialki = nullptr, *ed_uwagi = nullptr;
  QDateEdit *ed_DataRozpoczecia = nullptr, *ed_DataPlanZakonczenia = nullptr, *ed_DataZakonczenia = nullptr;
  QComboBox *ed_rodzaj = nullptr, *ed_status = nullptr, *ed_wykonawca = nullptr, *ed_kierownik = nullptr;
  QToolButton* ed_kolor = nullptr;
  QPushButton *btn_ok = nullptr, *btn_info = nullptr;
  QToolButton *btn__autonum = nullptr, *btn_polozenie = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void wypelnij_slowniki();
  uslugi_prac m_u;
  int m_kolor = 0;
};

class Torg_autonum_dlg : public QDialog {
 public:
  Torg_autonum_dlg(magazyn_opcji& opcje, QWidget* parent = nullptr);
  bool ok = false;
  /// "OK": the three options in one save; false (the dialog stays) when the server refused.
  bool zapisz();
  QCheckBox *cb_wl = nullptr, *cb_zero = nullptr;
  QLineEdit* ed_szablon = nullptr;

 private:
  magazyn_opcji& m_opcje;
};

}  // namespace dira
