#pragma once
// The tab "Atlas": the atlases of the open project (the main map's layers "ATLAS_<name>"), the
// frames of the chosen atlas grouped by sheet, and beside them the chosen frame's own map and
// its sheet's documents (WZDE, extract, sketch, PDF) on vertical pages; the commands that make
// an atlas, add frames, delete a sheet or an atlas, copy a frame's map, change a sheet's
// template, take a picture from a file, show the frames on the main map, and build the sheet
// maps, their location sketches and PDFs, and the commands that take the stored PDFs out.

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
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
  /// "Generuj szkice orientacyjne" and "Generuj PDF-y": their dialogs over the current atlas.
  void mnu_szkiceClick();
  void mnu_gen_pdfClick();
  /// Called with the sketch or PDF dialog before it shows (a test drives it from here).
  std::function<void(QDialog&)> przygotuj_dialog;
  /// The five items of "Zapisz PDF".
  void mnu_save_1pdfClick();
  void mnu_save_zazClick();
  void mnu_save_zaz_pdf_1Click();
  void mnu_save_1pdf_operatClick();
  void mnu_save_zaz_operatClick();
  /// The sheets ticked in the list, in the order they were ticked.
  std::vector<int64_t> zaznaczone_arkusze() const;
  /// The sheet's documents shown again as the project holds them (after a generator's run).
  void odswiez_dokumenty();
  /// The file or folder to save to (a test names one; "" cancels); unset: the file dialogs.
  std::function<QString(const QString& proponowany)> plik_zapisu;
  std::function<QString(const QString& start)> katalog_zapisu;
  /// Files a PDF into the operat under a proposed name (a test hears it); unset: plik_do_operatu.
  std::function<int64_t(const std::string& plik, const std::string& nazwa)> do_operatu;
  /// The folder last chosen for separate files.
  QString dir_exp;
  /// Shares the project with a worker's own connection while the result is held (the PDF run).
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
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
  /// Writes the focused sheet's PDF into the file; with `operat` files it into the operat.
  void zapisz_mape_do_pdf(const QString& plik, bool operat);
  /// Merges the ticked sheets' PDFs into the file; with `operat` files it into the operat.
  void zapisz_zaz_mapy_do_pdf(const QString& plik, bool operat);
  QString wybierz_plik(const QString& proponowany);
  void powiedz_ostrzezenie(const QString& s);
  bool zapytaj(const QString& s);
  void powiedz(const QString& s);

  rejestr_ramek& m_ramki;
  kit::db::store* m_db = nullptr;
  QTimer* Timer1 = nullptr;
  int64_t m_tag_wzde = 0, m_tag_wypis = 0, m_tag_szkic = 0, m_tag_pdf = 0;
  bool m_ladowanie = false;
  std::vector<int64_t> m_kolejnosc_zaznaczen;  ///< sheet ids in the order ticked
  QColor m_kolor_wierszy;  ///< the sheet rows' background; invalid: the grid's own
  /// The main map whose change notice this panel hears (once per map).
  QPointer<QObject> m_sluchana;
};

/// Makes the atlas frame and registers it into the tab "Atlas" (the panel "pnl_atlas");
/// `udostepnij` lets a worker open the project beside the program's own connection for as long
/// as it holds what it gave (the shell's; unset, the project is not held exclusively).
Tatlas_frame* dodaj_ramke_atlasu(rejestr_ramek& ramki,
                                 std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij = {});

}  // namespace dira
