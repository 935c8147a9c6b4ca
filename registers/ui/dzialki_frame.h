#pragma once
// Tdzialki_frame, the parcel list "Działki": every parcel of the project by identifier (sorted
// by the identifier's sort key), narrowed by precinct and number, searched by typing, with marks
// that are the program's parcel selection. Focusing a row makes that parcel the program's
// current object 100 ms after the last move; a click on a parcel on the map moves the list to it
// without echoing the move back.
//
// Its commands mark parcels by rule (before_zaz / after_zaz around each), save and read
// selection files, and act on the marked parcels (colouring, map selection, deletion, geometry
// removal, land use to Tp, recomputation, the GML editor).

#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"
#include "registers/ui/dzialki_kontekst.h"

class QAction;
class QLineEdit;
class QMenu;

namespace kit::ui {
class grid_view;
class lookup_combo;
}  // namespace kit::ui

namespace dira {

class Tdzialki_frame : public panel_rejestru {
 public:
  explicit Tdzialki_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);
  ~Tdzialki_frame() override;

  // --- life ---
  /// After creation and after each project opening: the filters reset, the two settings read
  /// from opcje.ini [Opc] dz_col_obr and dz_find_filtr, the list loaded when a project is open.
  void init();
  /// Reloads the list from the project (marks are dropped).
  void load();
  /// The two settings written back to opcje.ini [Opc] (the window does it when it closes).
  void close_frame();

  // --- the current parcel ---
  /// Makes parcel id_focused the program's current object: the data panels, the map and the
  /// register-extract panel show it.
  void ustaw_dzialke();
  /// Moves the list to the parcel of row id `id` chosen elsewhere (the map); nothing else
  /// happens, so the map is not redrawn a second time. False when the list does not show it.
  bool przejdz_do(int64_t id);
  /// Moves the list to the parcel of row id `id` and makes it the program's current object, as a
  /// row change of the list does (ustaw_dzialke). False, nothing changed, when the list does not
  /// show it.
  bool pokaz_dzialke(int64_t id);
  /// The parcel of row `stary` was replaced by the object `nowy` (its copy from another project):
  /// the row takes the new id, its mark with it, and the list stays on the row it was on. False
  /// when the list does not show `stary`.
  bool zastap_id(int64_t stary, int64_t nowy);
  /// The identifier of the focused row ("" when none), kept by the project as last_idd_dz.
  std::string last_idd_dz() const;
  /// Focuses the row of that identifier; false when the list does not show it.
  bool ustaw_last_idd_dz(const std::string& idd);

  // --- filters ---
  void make_filtr();

  // --- marking (selections) ---
  void before_zaz(bool pytaj);
  void after_zaz();
  /// Marks the shown row of object `id` (locating it focuses it); false when the list does not show it.
  bool zaznacz_kluczem(int64_t id);
  /// Writes the marked rows' identifiers, one a line.
  bool save_zaz_dz(const std::filesystem::path& filename);
  /// "Eksportuj identyfikatory zaznaczonych działek do pliku tekstowego": the file asked for, then
  /// save_zaz_dz; a cancelled dialog writes nothing.
  void mnu_dane_eks_iddClick();
  /// Marks the rows a selection file names (an empty name: the text in mmo1); true when some
  /// identifier of the text is not on the shown list.
  bool load_zaz_dz(const std::filesystem::path& filename);
  bool zaz_dz_przec_ob(bool pytaj_o_zaz);
  void zaz_sasiad(bool wsrod_zaznaczonych);
  void zaz_warstwa();
  void zaz_grupa();
  void zaz_ofu(const std::string& ofu);
  void zaz_status();
  void zaz_mapa();
  void zaz_kw();
  void zapisz_zaznaczenie();
  void wczytaj_zaznaczenie(bool txt);

  // --- marking by another panel's rule (panel_rejestru) ---
  void przed_zaznaczaniem(bool pytaj) override { before_zaz(pytaj); }
  bool zaznacz_klucz(int64_t klucz) override { return zaznacz_kluczem(klucz); }
  void po_zaznaczaniu() override { after_zaz(); }
  void zaladuj_liste() override { load(); }

  /// Row ids and identifiers of the marked rows the list shows, in marking order.
  std::vector<int64_t> zaznaczone_id() const;
  std::vector<std::string> zaznaczone_idd() const;

  // --- the shell's hooks of the selection kept in the project (user option zap_zaz_dz) ---
  /// Saves the marks into the project when the user wants it (before the project closes).
  void zapisz_zaz_dz();
  /// Restores the marks the project keeps (after it opened).
  void wczytaj_zaz_dz();

  // --- operations on the marked parcels ---
  void mnu_kolorujClick();
  void mnu_bez_kolorowClick();
  void mnu_zaznacz_na_mapieClick();
  /// "Pobierz geometrię zaznaczonych działek z usługi ULDK" (the marked parcels' identifiers on
  /// the dialog's first page) and the tools menu's "Pobieranie działek z usługi ULDK" (none).
  void mnu_uldkClick(bool zaznaczone);
  void mnu_usunClick();
  void mnu_usun_geometrieClick();
  void mnu_tpClick();
  void mnu_rozliczClick();
  void btn_edytor_gmlClick();
  /// The WZDE text of the marked parcels into a file the user chooses.
  void eksport_wzde();

  // --- state the Parts name ---
  int filtr = 0;   ///< 1: only marked rows shown
  int filtr_ = 0;  ///< filtr saved by before_zaz
  std::string search;
  int64_t id_focused = 0;
  kit::mem::table& tdz;  ///< the list (the frame's table)
  kit::mem::table tobr;
  std::string mmo1;  ///< the text buffer of load_zaz_dz
  kit::ui::grid_view* view_dz = nullptr;
  kit::ui::lookup_combo* cx_obr = nullptr;
  QLineEdit* cx_nr = nullptr;
  QAction* mnu_col_obr = nullptr;
  QAction* mnu_find_filtr = nullptr;
  QAction* mnu_zap_zaz = nullptr;
  QAction* mnu_sasiad = nullptr;
  QMenu* pop_menu = nullptr;
  QMenu* pop_zaz = nullptr;
  QTimer Timer1, timer_search;
  int timer1_tag = 0;

 private:
  void zbuduj_polecenia();
  void fokus_zmieniony(int row);
  bool klawisz(class QKeyEvent* e);
  void odswiez_nawigator();
  template <class F>
  void zaznacz_regula(bool pytaj, F&& warunek);
  void bez_filtra_zaznaczonych();
  bool gotowa() const;
  kontekst projekt_kontekstu() const;

  std::shared_ptr<kontekst_rejestrow> m_k;
};

}  // namespace dira
