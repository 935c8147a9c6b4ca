#pragma once
// "Działki do wykazu": the settlement choice of every divided old parcel of a division list,
// edited in the run's trap in place - per row in the grid, for the marked rows through the
// menu of "Ustaw sposób rozliczenia", and by sets of choices saved and loaded by name. The
// choices remembered from earlier lists are applied on opening and the confirmed ones added to
// them, both only while "Zapamiętuj stan wyboru sposobu rozliczenia" is on.
// "Wczytaj stan wyboru rozliczenia" picks one of the saved sets by its name.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/memtable/table.h"

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class magazyn_opcji;

class Trap_wzde_auto_open_dlg : public QDialog {
 public:
  explicit Trap_wzde_auto_open_dlg(kit::db::store& db, QWidget* parent = nullptr);
  void BitBtn1Click();

  bool ok = false;
  QString nazwa;  ///< the chosen set's name; "" when none
  QListWidget* lb_1;
  QPushButton *BitBtn1, *BitBtn2;
};

class Trap_wzde_auto1_dlg : public QDialog {
 public:
  /// `trap` the run's old parcels (id, idd, pow_ew_m2, pow_zred_m2, dp, corobic); `metry` shows
  /// the areas in square metres, else in hectares.
  Trap_wzde_auto1_dlg(kit::mem::table& trap, kit::db::store& db, magazyn_opcji& opcje, bool metry,
                      QWidget* parent = nullptr);
  ~Trap_wzde_auto1_dlg() override;

  /// Menu items 1-4 set that choice on the marked rows (the focused one when none is
  /// marked), 5 turns their 2 into 3.
  void mnu_1Click(int tag);
  /// "Usuń wykazy przejściowe (we wszystkich wierszach)".
  void btn_1Click();
  void btn_saveClick();
  void btn_openClick();
  void BitBtn1Click();
  /// Applies the set stored under the option key `naz` to the rows it names.
  void zaladuj_save(const std::string& naz);
  /// The rows the menu works on.
  std::vector<int64_t> wybrane() const;

  bool ok = false;
  kit::ui::grid_view* grd;
  QToolButton* btn_2;
  QPushButton *btn_save, *btn_open, *BitBtn1, *BitBtn2;
  QMenu* pop_1;
  QAction *mnu_1, *mnu_2, *mnu_3, *mnu_4, *mnu_5, *mnu_6, *mnu_save;

  /// The name asked for a saved set; nullopt when cancelled.
  std::function<std::optional<QString>()> podaj_nazwe;
  std::function<void(const QString&)> ostrzezenie;
  /// Yes/No; true on Yes.
  std::function<bool(const QString&)> potwierdz;
  /// The name of a saved set to load; "" when none was chosen.
  std::function<QString()> wybierz_zestaw;

 private:
  kit::mem::table& m_trap;
  kit::db::store& m_db;
  magazyn_opcji& m_opcje;
  kit::ui::table_model* m_model;
};

/// The captions of the settlement choices 1 to 4.
extern const char* const podpisy_rozliczenia[4];

}  // namespace dira
