#pragma once
// Tpunkty_frame, the tab "Punkty": the project's survey points in a grid over the points table,
// edited in a form (a new point too) and written back into the project as soon as a row is
// posted; the rows chosen by their check boxes are what the commands of its menu act on (bulk
// change, colour, deletion, OZR numbering, selections, the text export).
//
// Everything a command changes is one undo group of the map's undo list; after an undo on the
// map the list reloads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"
#include "map_service/mapa_listy.h"
#include "points/punkty_import_txt.h"
#include "points/punkty_tabela.h"
#include "points/punkty_zaznaczenia.h"
#include "points/ui/punkty_dialogi.h"

class QAction;
class QMenu;
class QSpinBox;

namespace kit::ui {
class grid_view;
}  // namespace kit::ui

namespace kit::report {
class report_template;
}

namespace dira {

struct wybor_warstw;

/// What the tab is handed: what every register panel is, and the main map.
struct kontekst_punktow : kontekst_panelu {
  mapa_listy mapa;  ///< the main map
};

/// What the tab needs beyond its context.
struct uslugi_punktow {
  /// The user-dictionary dialog with its title and dictionary; true when the dictionary changed.
  std::function<bool(QWidget* parent, const QString& tytul, const std::string& slownik)> slownik;
  /// The signed-in account is the administrator (the T-Vex entry).
  std::function<bool()> administrator;
  /// The signed-in account may use the restricted entries (the boundary-point update and the
  /// land-use vertex layer).
  std::function<bool()> konto_rozszerzone;
  /// The value of the user's own project field of that name ("" when none), for the reports'
  /// [inf_u_<name>].
  std::function<std::string(std::string_view nazwa)> pole_uzytkownika;
  /// A file to write: filter, default extension, proposed name; "" when cancelled.
  std::function<QString(const QString& filtr, const QString& rozszerzenie, const QString& nazwa)> plik_zapisu;
};

class Tpunkty_frame : public panel_rejestru {
 public:
  Tpunkty_frame(std::shared_ptr<kontekst_punktow> k, uslugi_punktow u, QWidget* parent = nullptr);
  ~Tpunkty_frame() override;

  // --- life ---
  /// After creation and after each project opening.
  void init();
  /// Reloads the list from the project; the focused point stays focused.
  void zaladuj();
  /// Another window wrote survey points (a division's new corners): the same reload.
  void zaladuj_liste() override { zaladuj(); }
  void close_frame() {}

  // --- editing ---
  /// The form over the focused row; OK posts it and the write-back follows.
  void edytuj_wiersz();
  /// "Dodaj punkt": the form for a new point.
  void mnu_dod_pktClick();
  /// The post is done: the write-back of the posted row is queued (while attached).
  void ttAfterPost(int64_t id, kit::mem::bookmark b);
  /// Writes back the row (the write-back of the edited point).
  void wykonaj_after_post(kit::mem::bookmark b);

  // --- commands ---
  void mnu_pkt_delClick();
  void mnu_pokazClick();
  void mnu_przypisz_do_dzialkiClick();
  void mnu_ustaw_kolorClick();
  void mnu_zaz_atrClick();
  void mnu_num_ozrClick();
  void mnu_exp_txtClick();
  void mnu_findClick();
  void mnu_katClick();
  void cx_size_na_mapieChange();
  void mnu_wstaw_pkt_zalamanuzytkowClick();
  /// The imports of the register's boundary points and of another layer's points.
  void importuj_punkty(const std::string& war, const std::string& idpkt);
  void imp_pkt_z_zaz_dz(bool dodi);
  /// "Importuj z pliku tekstowego lub XLS": a point list read by the table importer.
  void mnu_imp_txtClick();
  /// Answers "Punkt o numerze … jest już w bazie" (unset: the program's message box).
  std::function<odpowiedz_numeru(const std::string& numer)> pytanie_numeru;
  void mnu_mnu_wczytaj_pkt_zazClick();
  void mnu_imp_pkt_zalClick();
  /// "Aktualizacja punktów granicznych" (also the main window's tools menu): the update window.
  void mnu_nowe_pkt_graClick();
  /// The administrator's "import tvex admin": every section of pkt.ini beside the project file.
  void mnu_import_tvex_adminClick();
  /// Reads pkt.ini beside the project file as global_par_pkt_tvex says (a missing file is told).
  void import_tvex();
  std::string global_par_pkt_tvex;

  // --- selections ---
  void mnu_zaz_dzClick();
  void mnu_zaz_obClick();
  void mnu_zaz_ob_dodi_odcinkiClick();
  void mnu_zaz_dz_z_pktClick();
  /// Identifier file (`zapisany` false) or a saved selection (true).
  void mnu_zaz_txtClick(bool zapisany);
  void mnu_zaz_txt_nrClick();
  void mnu_save_zazClick();
  bool save_zaz_pkt(const std::filesystem::path& filename);
  void mnu_zaz_view1Click(bool wcisniety);

  /// What the tab talks to the user through (tests answer its questions).
  kontekst_punktow& kontekst_ramki() { return *m_k; }
  uslugi_punktow& uslugi() { return m_u; }

  /// The keys of the chosen rows the grid shows, in display order.
  std::vector<int64_t> zaznaczone() const;

  // --- state the Parts name ---
  kit::mem::table& tt;  ///< the list (the frame's table)
  int filtr = 0;
  std::string data_imp;
  kit::ui::grid_view* view = nullptr;
  QMenu* pop_menu = nullptr;
  QMenu* mnu_za = nullptr;
  QAction* mnu_import_tvex_admin = nullptr;
  QAction* mnu_nowe_pkt_gra = nullptr;
  QAction* mnu_wstaw_pkt_zalamanuzytkow = nullptr;
  QAction* mnu_find = nullptr;
  QAction* mnu_zaz_view1 = nullptr;
  QSpinBox* cx_size_na_mapie = nullptr;

  // --- the point reports ---
  /// "Raporty": the server's templates of the kind "rap_pkt", by groups.
  QMenu* mnu_pkt_rap = nullptr;
  void mnu_pkt_rapPopup();
  /// One report of template `id`: fetched, its options asked, previewed with "Zapisz do operatu".
  void start_rap(int64_t id, const std::string& nazwa);
  /// The report of a template already read.
  void raport_pkt(const kit::report::report_template& szablon);
  /// The current report's name: the template's up to "wersja".
  std::string rap_nazwa;

 private:
  void zbuduj_polecenia();
  void ustaw_kolumny();
  void zaznacz(const std::vector<int64_t>& ids);
  std::vector<wiersz_punktu> wiersze() const;
  /// The row of a key as the form takes it.
  punkt_wiersz wiersz(int64_t id);
  /// Posts a row into the table (appends when it has no id) and returns its bookmark.
  kit::mem::bookmark zapisz_w_tabeli(const punkt_wiersz& w, bool nowy);
  slownik_kategorii kategorie();
  wybor_warstw wybor();
  /// The project with the shell's settings, for the logic.
  kontekst projekt() const;
  void po_zmianie_punktow(bool styl);
  bool gotowa() const;

  std::shared_ptr<kontekst_punktow> m_k;
  uslugi_punktow m_u;
  bool m_po_zapisie = false;  ///< the after-post write-back is attached
  QStringList m_kategorie;
};

}  // namespace dira
