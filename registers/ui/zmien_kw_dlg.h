#pragma once
// "Zmień numer KW w bazie EGiB": one land-register number replaced by another in every parcel
// that holds it (its electronic number or its older number), typically a stored number by its
// full form, which "Oblicz numer KW" works out. Opened empty from the tools menu, or preset by
// ustaw_kw from a page of the land-register viewer. The replacement is one operation of the
// map's undo list. Modal, UI thread.

#include <QDialog>
#include <QString>
#include <functional>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace kit::ui {
class grid_view;
class lookup_combo;
class table_model;
}  // namespace kit::ui

namespace dira {

class Tzmien_kw_dlg : public QDialog {
 public:
  Tzmien_kw_dlg(kit::db::store& db, bool lokalnie, QWidget* parent = nullptr);
  ~Tzmien_kw_dlg() override;

  /// One row per distinct KW text of the parcels (the parcels without one share a row with an
  /// empty text): id (first parcel), kw, idd.
  kit::mem::table tkw;
  bool ok = false;

  kit::ui::lookup_combo* ed_kw = nullptr;  ///< "Zamień numer KW:"
  QLineEdit* ed_1 = nullptr;               ///< "na KW:"
  QToolButton* btn_obl = nullptr;          ///< "Oblicz numer KW"
  kit::ui::grid_view* grid = nullptr;
  QPushButton* BitBtn1 = nullptr;          ///< "Zamień"
  QPushButton* BitBtn2 = nullptr;          ///< "Anuluj"

  /// Presets the old number (as stored) and the new one, and shows the old one's row.
  void ustaw_kw(const QString& kw_egib, const QString& kw);
  /// "Oblicz numer KW": the full form of the old number into "na KW:".
  void btn_oblClick();
  /// "Zamień": asks, then replaces the old number in its parcels and closes.
  void BitBtn1Click();

  /// The questions (true for Yes) and messages; tests replace them.
  std::function<bool(const QString& pytanie)> pytanie;
  std::function<void(const QString& tekst)> blad;

 private:
  void zaladuj_kw();
  /// The row of that text (source row of the grid), -1 when none.
  int wiersz_kw(const QString& kw) const;
  void pokaz_wiersz(const QString& kw);

  kit::db::store& m_db;
  bool m_lokalnie;
  std::vector<std::vector<int64_t>> m_ids;  ///< parcels of each row, by the row's "nr"
  kit::ui::table_model* m_model = nullptr;
};

}  // namespace dira
