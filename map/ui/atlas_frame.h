#pragma once
// The tab "Atlas": the atlases of the open project (the main map's layers "ATLAS_<name>"), the
// frames of the chosen atlas grouped by sheet, and beside them the chosen frame's own map and
// its sheet's documents (WZDE, extract, sketch, PDF) on vertical pages; the commands that make
// an atlas, add frames, delete a sheet or an atlas, copy a frame's map, change a sheet's
// template, take a picture from a file, show the frames on the main map, and build the sheet
// maps. The sketches and PDFs are made by their generators (their commands stay disabled here).

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"
#include "model/atlas.h"
#include "map/ramki_atlasu.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kit::pdf {
class pdf_view;
}

namespace dira {

inline constexpr const char* msg_brak_zaznaczonych_dzialek =
    "Nie zaznaczono żadnej działki na liście działek - ramki nie zostały utworzone.";
inline constexpr const char* msg_ramka_bez_mapy =
    "Mapa tej ramki nie została jeszcze utworzona - utwórz ją poleceniem \"Generuj mapy\".";

class Tatlas_gen_map_dlg;
class Tgis_frame;
class rejestr_ramek;
class usluga_mapy;
struct kolory_skorki;

class Tatlas_frame : public QWidget {
 public:
  explicit Tatlas_frame(rejestr_ramek& ramki, QWidget* parent = nullptr);

  /// After a project opened: the atlas list, the current atlas's frames, the panel's map.
  void init(kit::db::store* db);
  /// Rebuilds the atlas list from the main map (the current atlas kept when it is still there).
  void odswiez_atlasy();
  /// The current atlas; "" for none.
  QString get_naz_atlas() const;
  /// Reloads the current atlas's frames (the current frame kept).
  void zaladuj_tr();
  /// Shows the map of that frame on the page "Dira" (nothing when it is shown already).
  void zaladuj_mape(int64_t id_ramki);
  /// A sheet is ticked whose sheet id (or a ticked frame whose row id) is `id_ramki`.
  bool dodi_jest_zaznaczona(int64_t id_ramki) const;
  /// Hides (or shows) the frames of the other atlases on the main map; the current atlas's
  /// frames are always drawn, so its ticked layer never shows nothing.
  void ukryj_wszystkie_ramki(bool ukryj);
  /// Stores the picture file as the document of the sheet (kind 4 WZDE or 7 extract).
  bool zapisz_png_do_ramki(const QString& plik, int64_t id_mapy, dokument_arkusza typ);
  /// The sheet map's menu button (shown by the account's server right); nullptr without it.
  QAction* menu_mapy() const;
  /// The skin's colours: the panels "Atlasy" and "Ramki map" in the selection's colours, the
  /// sheet rows and the three picture views on the skin's surface colour.
  void skorka(const kolory_skorki& k);

  // --- the commands ---
  void btn_newClick();
  /// "Generuj mapy": the sheet maps' generator over the main map.
  void btn_gen_mapClick();
  /// Called with the generator before it shows (a test drives it from here).
  std::function<void(Tatlas_gen_map_dlg&)> przygotuj_generowanie;
  void mnu_ramka_dodClick();
  void mnu_ramka_delClick();
  void mnu_atlas_delClick();
  void mnu_ramka_copyClick();
  void btn_zmien_szablonClick();
  void btn_pokaz_na_mapieClick();
  void btn_wzde_openClick() { obraz_z_pliku(dokument_arkusza::wzde); }
  void btn_wypis_openClick() { obraz_z_pliku(dokument_arkusza::wypis); }
  /// "Edytuj raport WZDE": the sheet's stored report pages in the preview, where their texts are
  /// edited; then the pages and the picture of page 1 (300 dpi, cropped) are stored again.
  void btn_edit_wzdeClick();
  /// Shows the pages for editing (a test edits them); unset: the preview in a dialog.
  std::function<void(kit::report::prepared_document&)> edycja_raportu;

  /// The questions and messages (a test answers them); unset: message boxes.
  std::function<bool(const QString&)> pytanie;
  std::function<void(const QString&)> informacja;
  /// The picture file to take (a test names one); unset: the open dialog.
  std::function<QString()> plik_obrazu;
  /// The frame at the row of the sheet grid (its row id, sheet id); 0 when none.
  int64_t id_focused = 0, id_focused_mapy = 0;
  int64_t last_dodi = -1;

  // --- the widgets (object names as the program has them) ---
  QTreeWidget* view_a = nullptr;  ///< the atlases
  QTreeWidget* view = nullptr;    ///< the frames grouped by sheet
  QLineEdit* szukaj = nullptr;    ///< the find box under the frames
  QTabWidget* pg_1 = nullptr;
  Tgis_frame* fgis = nullptr;
  QAction *btn_new = nullptr, *mnu_atlas_del = nullptr, *btn_gen_map = nullptr, *mnu_szkice = nullptr,
          *mnu_gen_pdf = nullptr, *mnu_szablony = nullptr, *mnu_pomoc = nullptr;
  QAction *mnu_ramka_copy = nullptr, *mnu_ramka_dod = nullptr, *mnu_ramka_del = nullptr, *mnu_ramka_dodi = nullptr,
          *mnu_dodi_ramki_pokaz = nullptr, *mnu_dodi_ramki_ukryj = nullptr, *mnu_ramka_zmien_sz = nullptr;
  QGroupBox *pnl_atlasy = nullptr, *pnl_ramki = nullptr;
  QLabel *img_wzde = nullptr, *img_wypis = nullptr, *img_szkic = nullptr, *pnl_wzde_info = nullptr;
  /// Over the page "Dira" while the chosen frame has no map of its own (the page would be white).
  QLabel* lb_brak_mapy = nullptr;
  kit::pdf::pdf_view* pdf = nullptr;

 protected:
  /// The tab brought to the front shows the stores as they are: frames deleted or moved on the
  /// main map meanwhile.
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  Tgis_frame* mapa() const;
  std::vector<ramka_atlasu> ramki() const;
  void wybrano_atlas();
  void wybrano_ramke();
  void zaladuj_strone();
  void zaladuj_dokument(QLabel* img, dokument_arkusza typ);
  /// The sheet map's menu ("Menu" of its bar) shown by the account's server right.
  void pokaz_menu_mapy();
  void obraz_z_pliku(dokument_arkusza typ);
  /// Lays frames, then rebuilds the atlas layer on the main map with its labels in the colour.
  wynik_ramek generuj(const kit::report::report_template& t, zlecenie_ramek z);
  bool zmien_szablon(int64_t id_mapy, int64_t id_sz);
  void odswiez_warstwe(const std::string& atlas, int kolor);
  bool zapytaj(const QString& s);
  void powiedz(const QString& s);

  rejestr_ramek& m_ramki;
  kit::db::store* m_db = nullptr;
  QTimer* Timer1 = nullptr;
  int64_t m_tag_wzde = 0, m_tag_wypis = 0, m_tag_szkic = 0, m_tag_pdf = 0;
  bool m_ladowanie = false;
  QColor m_kolor_wierszy;  ///< the sheet rows' background; invalid: the grid's own
  /// The main map whose change notice this panel hears (once per map).
  QPointer<QObject> m_sluchana;
};

/// Makes the atlas frame and registers it into the tab "Atlas" (the panel "pnl_atlas").
Tatlas_frame* dodaj_ramke_atlasu(rejestr_ramek& ramki);

}  // namespace dira
