#pragma once
// The frame every register list is built on (the parcels, the survey points, the addressees,
// the operat's documents, and the lists to come): a memory table the panel fills, the grid over
// it with its find panel and filter box, the bar and its menus made from the panel's commands
// (caption, object name, shortcut, enable rule asked when its menu opens), the grid's context
// menu, and the grid's marks, which the panel publishes as the program's selection of its kind
// (model/zaznaczenia's listy_zaznaczen). The panel keeps its own rules and wording; the frame
// keeps the table, the grid and the bar alive in the right order. UI thread only.

#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/memtable/table.h"
#include "kit/ui/grid_view.h"
#include "kit/value.h"

class QAction;
class QMenu;
class QSplitter;
class QToolBar;

namespace kit::ui {
class table_model;
}

namespace dira {

/// A column of the list.
struct kolumna_panelu {
  QString pole;
  QString tytul;          ///< "" : the field's name
  bool widoczna = true;
  bool do_wyboru = true;  ///< offered by the column chooser
  int szerokosc = 0;      ///< 0: the grid's own
  bool tylko_odczyt = true;
  /// false: a field the panel reads that is never a column of the grid (not even a hidden one).
  bool w_siatce = true;
};

/// The find panel under the list.
struct szukanie_panelu {
  int zwloka_ms = 200;
  QString podpowiedz = "Szukaj...";
  kit::ui::find_mode tryb = kit::ui::find_mode::search;
};

/// What the list looks like.
struct uklad_panelu {
  QString nazwa;         ///< the panel's object name ("fdzialki")
  QString nazwa_siatki;  ///< the grid's ("view_dz")
  QString nazwa_paska;   ///< the bar's ("barm"); "" leaves it unnamed
  /// Defines the table's fields before the grid is put over it.
  std::function<void(kit::mem::table&)> definicja;
  QString klucz = "id";  ///< the key column the marks are kept by; "" the grid's own ("id")
  std::vector<kolumna_panelu> kolumny;
  /// Columns sorted by the values of a hidden key column: (column, key column).
  std::vector<std::pair<QString, QString>> klucze_sortu;
  QString sortuj;  ///< the column sorted by at the start; "" none
  bool znaczniki = true;     ///< check boxes in the row indicator
  bool pole_filtra = false;  ///< the filter box above the list
  std::optional<szukanie_panelu> szukanie;
  QString nawigator;  ///< "[RecordIndex] z [RecordCount]"; "" none
  int odstep = 0;     ///< between the bar and the grid; -1 the style's
  /// The grid shares its place with a preview on its right, parted by a splitter.
  bool podglad = false;
};

/// One command of the panel: a button on its bar or an item of one of the bar's menus.
struct polecenie_panelu {
  /// "" : a button on the bar; else the caption of the bar's menu, levels parted by '/'
  /// ("Zaznaczanie" or "Menu/Układ listy adresowej").
  QString menu;
  QString tytul;
  std::string nazwa;  ///< the action's object name; "" leaves it unnamed
  QKeySequence skrot = {};
  std::function<void()> wykonaj = {};
  /// The enable rule, asked each time its menu (or the grid's context menu) opens and, for a
  /// bar button, by odswiez_polecenia; empty: always enabled.
  std::function<bool()> dostepne = {};
  bool zaznaczalne = false;  ///< a check item
  /// The shortcut works wherever the focus is inside the panel (not only in its menu).
  bool skrot_w_panelu = false;
};

class panel_rejestru : public QWidget {
 public:
  explicit panel_rejestru(uklad_panelu uklad, QWidget* parent = nullptr);
  ~panel_rejestru() override;

  kit::mem::table& tabela() { return m_tabela; }
  const kit::mem::table& tabela() const { return m_tabela; }
  kit::ui::grid_view* siatka() const { return m_siatka; }
  /// The column shows each code it holds now by its caption (`podpis` of the code; "" leaves
  /// the code as it stands): called after each load. The table keeps the codes, which sorting
  /// and the list's reports read.
  void podpisy_kodow(const QString& pole, const std::function<std::string(std::string_view kod)>& podpis);
  kit::ui::table_model* model() const { return m_model.get(); }
  /// The bar, for the panel's own widgets on it (boxes, fields).
  QToolBar* pasek() const { return m_pasek; }
  /// With a preview: the splitter and the preview's place on its right (an empty widget with a
  /// margin-less vertical layout); nullptr without.
  QSplitter* rozdzielacz() const { return m_rozdzielacz; }
  QWidget* miejsce_podgladu() const { return m_miejsce_podgladu; }

  // --- commands ---
  /// The bar's menu of that path, each level found by its caption or made at the end of its
  /// parent (the first level as a menu button at the end of the bar); the last level takes
  /// `nazwa` as its object name when it is made.
  QMenu* menu(const QString& sciezka, const char* nazwa = "");
  /// The action that opens that menu from the bar or its parent menu (to name it or give it a
  /// tip); nullptr for a menu not made here.
  QAction* akcja_menu(const QMenu* menu) const;
  /// Adds the command at the end of its menu or of the bar; its action (owned by the panel).
  QAction* dodaj(polecenie_panelu p);
  /// A separator at the end of that menu ("" : of the bar).
  void separator(const QString& menu = {});
  /// Applies the enable rules of the bar's buttons.
  void odswiez_polecenia();
  /// The grid's context menu: these commands, their enable rules asked as it opens.
  void menu_kontekstowe(std::vector<QAction*> akcje);

  // --- marks ---
  /// The keys of the marked rows the list shows.
  std::vector<int64_t> zaznaczone(kit::ui::selection_order kolejnosc = kit::ui::selection_order::selection) const;
  /// Another panel marks rows by its own rule: przed_zaznaczaniem (asking, when `pytaj`, whether
  /// the marks present go; a list's own filters step aside), zaznacz_klucz per key (false when
  /// the list does not show it), po_zaznaczaniu. A list with rules of its own overrides them.
  virtual void przed_zaznaczaniem(bool pytaj);
  virtual bool zaznacz_klucz(int64_t klucz);
  virtual void po_zaznaczaniu() {}
  /// Reloads the list from the project (another panel changed what it shows).
  virtual void zaladuj_liste() {}

  /// The marks become the program's selection of that kind: `lista` answers the marked keys in
  /// that order while the panel lives, and nothing after.
  void publikuj_zaznaczenia(std::function<std::vector<kit::value>()>& lista,
                            kit::ui::selection_order kolejnosc = kit::ui::selection_order::selection);

 private:
  void zastosuj_reguly(const QList<QAction*>& akcje);

  kit::mem::table m_tabela;
  std::unique_ptr<kit::ui::table_model> m_model;
  QToolBar* m_pasek = nullptr;
  kit::ui::grid_view* m_siatka = nullptr;
  QSplitter* m_rozdzielacz = nullptr;
  QWidget* m_miejsce_podgladu = nullptr;
  std::vector<std::pair<QAction*, std::function<bool()>>> m_reguly;
  std::function<std::vector<kit::value>()>* m_publikacja = nullptr;
};

}  // namespace dira
