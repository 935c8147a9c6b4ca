#pragma once
// "Wybierz KW": the land-register numbers stored in the project, one row per distinct number
// with the parcels (buildings, premises) that hold it, to pick one for the public land-register
// viewer. The three choosers share the window: Twybierz_kw_dlg (parcels: also whether the
// register page is saved in the project, and "Eksport numerów KW" to a text file),
// Twybierz_kw_bud_dlg (buildings) and Twybierz_kw_lok_dlg (premises). After "OK" the fields dz,
// kw and kw1 hold the object's short designation, the number as stored and its full form.
// Modal, UI thread.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "registers/numery_kw.h"

class QPushButton;

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class Twybierz_kw_baza_dlg : public QDialog {
 public:
  ~Twybierz_kw_baza_dlg() override;

  /// One row per distinct number: id (first object), kw, idd, and for parcels pobrane.
  kit::mem::table tkw;
  QString dz, kw, kw1;
  bool ok = false;

  kit::ui::grid_view* grid = nullptr;
  QPushButton* BitBtn1 = nullptr;  ///< "OK"
  QPushButton* BitBtn2 = nullptr;  ///< "Anuluj"
  QPushButton* btn_1 = nullptr;    ///< "Eksport numerów KW" (parcels only)

  /// "OK": the chosen row's number in both forms and its first object; nothing on an empty list.
  void BitBtn1Click();
  /// "Eksport numerów KW": asks for the file (and before overwriting one), writes the list.
  void btn_1Click();

  /// The save dialog and the questions; tests replace them.
  std::function<std::optional<std::filesystem::path>()> plik_eksportu;
  std::function<bool(const QString& pytanie)> pytanie;
  std::function<void(const QString& tekst)> blad;

 protected:
  Twybierz_kw_baza_dlg(kit::db::store& db, obiekty_kw rodzaj, QWidget* parent);

 private:
  void zaladuj_kw();

  kit::db::store& m_db;
  obiekty_kw m_rodzaj;
  kit::ui::table_model* m_model = nullptr;
};

class Twybierz_kw_dlg : public Twybierz_kw_baza_dlg {
 public:
  explicit Twybierz_kw_dlg(kit::db::store& db, QWidget* parent = nullptr);
};

class Twybierz_kw_bud_dlg : public Twybierz_kw_baza_dlg {
 public:
  explicit Twybierz_kw_bud_dlg(kit::db::store& db, QWidget* parent = nullptr);
};

class Twybierz_kw_lok_dlg : public Twybierz_kw_baza_dlg {
 public:
  explicit Twybierz_kw_lok_dlg(kit::db::store& db, QWidget* parent = nullptr);
};

/// A number chosen for the land-register viewer: the page's title ("dz. 12 [WA1M/00012345/1]"
/// for parcels, "12.1 [...]" for buildings and premises) and the number as stored, which the
/// page keeps for "Zmień KW".
struct wybrany_numer_kw {
  QString dz, kw, kw1;
  QString tytul;
};

/// The page title of a chosen number.
QString tytul_strony_kw(obiekty_kw rodzaj, const QString& dz, const QString& kw1);

/// Shows the chooser of that kind over the project and gives the choice, or nothing when the
/// user cancelled or the list was empty.
std::optional<wybrany_numer_kw> wybierz_numer_kw(obiekty_kw rodzaj, kit::db::store& db, QWidget* parent);

}  // namespace dira
