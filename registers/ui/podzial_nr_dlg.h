#pragma once
// "Numery nowych działek": the new parcels of one layer after a division, with their temporary
// identifiers, to give them their final numbers (typed, or imported from a file of temporary
// identifiers and numbers); below the list, the description of which parcel divides into which,
// for the clipboard. "Zapisz" writes the identifiers into the objects as one operation of the
// map's undo list. Modal, UI thread.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

class QAction;
class QPlainTextEdit;
class QToolButton;

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class Tpodzial_nr_dlg : public QDialog {
 public:
  /// `war_`: the layer entry chosen ("layer" or "layer|sub-layer"); `folder_usera` keeps the
  /// import window's settings.
  Tpodzial_nr_dlg(kit::db::store& db, const QString& war_, bool lokalnie, std::filesystem::path folder_usera,
                  QWidget* parent = nullptr);
  ~Tpodzial_nr_dlg() override;

  QString war;
  bool ok = false;
  /// The new parcels (registers/numery_dzialek.h).
  kit::mem::table tt;

  kit::ui::grid_view* grid = nullptr;
  QPlainTextEdit* cxm1 = nullptr;
  QToolButton* btn_copy = nullptr;  ///< "Kopiuj do schowka"
  QToolButton* btn_ref = nullptr;   ///< "Odswież opis"
  QAction* mnu_1 = nullptr;         ///< "Importuj z pliku"
  QAction* mnu_dodaj_id = nullptr;  ///< the prefix
  QAction* mnu_3 = nullptr;         ///< "Zapisz"
  QAction* mnu_2 = nullptr;         ///< "Anuluj"

  void pisz_mem();
  void mnu_1Click();
  void mnu_dodaj_idClick();
  void mnu_3Click();
  void btn_copyClick();

  /// Asks for the import file, runs the import window and gives its table; tests replace it.
  std::function<std::optional<kit::mem::table>()> import_pliku;
  /// Asks for the prefix; tests replace it.
  std::function<std::optional<QString>()> zapytaj_przedrostek;
  /// After a save: the parcel list reloads.
  std::function<void()> po_zapisie;
  std::function<void(const QString& tekst)> blad;

 private:
  std::optional<kit::mem::table> importuj();

  kit::db::store& m_db;
  bool m_lokalnie;
  std::filesystem::path m_folder;
  kit::ui::table_model* m_model = nullptr;
};

}  // namespace dira
