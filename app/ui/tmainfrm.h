#pragma once
// Tmainfrm: the main window, one per program run (global mainfrm). Holds the open project,
// the tabs with their dock sites and panels, the registry of the subsystems' frames, the
// object history, the start-up timer and the shutdown. Lives on the UI thread.

#include <QColor>
#include <QMainWindow>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/historia_obiektow.h"
#include "app/import_gml.h"
#include "app/import_plikow.h"
#include "exchange/swde_import.h"
#include "app/projekt.h"
#include "app/start.h"
#include "app/ustawienia.h"
#include "app/wiersz_polecen.h"
#include "common/ui/rejestr_ramek.h"
#include "registers/ui/dzialki_ramki.h"
#include "kit/memtable/table.h"

class QDockWidget;
class QTabWidget;
class QMenu;
class QAction;

namespace kit::db {
class rest_client;
class store;
}

namespace dira {

class pasek_postepu;

/// What the program body hands the main window at creation.
struct konfiguracja_okna {
  std::filesystem::path dir_user;
  std::string parametry;
  ustawienia_programu ustawienia;
  std::string tytul = "DIRA.k5";
  /// The map-server set in the -rudivi mode (shows the documents panel on old layouts).
  bool serwer = false;
};

class Tmainfrm : public QMainWindow {
 public:
  explicit Tmainfrm(konfiguracja_okna konfiguracja, QWidget* parent = nullptr);
  ~Tmainfrm() override;

  // --- project ---
  /// Opens a project; with komunikat failures are shown (a refused newer project always).
  bool db_open(const std::filesystem::path& plik, bool komunikat);
  /// db_open with the outcome.
  wynik_otwarcia otworz_projekt(const std::filesystem::path& plik, bool komunikat);
  void new_ui();
  void ustaw_caption_programu();
  /// A project has just opened: it becomes the last project and names the map panel.
  void po_otwarciu();
  /// Every frame reloads from the open project (the order of the frames' table; outside the
  /// price-register configuration, whose own frame reloads while its tab is shown).
  void init_framy();
  /// Several GML files imported in one go: from zacznij_serie_importu to
  /// zakoncz_serie_importu the import windows close by themselves; the outcomes come back.
  void zacznij_serie_importu() { m_seria_importu.emplace(); }
  std::vector<wynik_pliku_importu> zakoncz_serie_importu();
  projekt& proj() { return *m_projekt; }
  void msg_brak_proj();
  const std::filesystem::path& dir_user() const { return m_konf.dir_user; }
  const ustawienia_programu& ustawienia() const { return m_konf.ustawienia; }
  /// The user's own project fields of the open project, for the templates' [inf_u_<name>].
  void zaladuj_informacje_usera();
  kit::mem::table tuser_info;

  // --- object history ---
  /// Records the object in the history (save_hist) and shows it in the data panels
  /// (fdane, flinki, farch, then any other frame that follows the shown object).
  void ustaw_dane(int32_t id, bool save_hist);
  historia_obiektow& historia() { return m_historia; }

  // --- start and end ---
  /// FormShow's work: hidden modes, first tab, user options, the start-up timer; a batch run
  /// does its work here and closes the window once the message loop runs.
  void po_pokazaniu();
  /// The start-up timer's work: the forced password change, the project of the command line
  /// or the last one.
  void timer_start_tick();
  /// The user's server options and what the window takes from them.
  void wczytaj_opcje_usera();
  bool tryb_wsadowy() const { return !m_batch_exp.empty(); }
  /// The batch run's outcome: 0 when its project opened.
  int kod_wyjscia() const { return m_kod_wyjscia; }

  // --- layout ---
  void zapisz_uklad_okien();
  void wczytaj_uklad_okien();
  QDockWidget* panel(const std::string& nazwa) const;
  QTabWidget* pg1() const { return m_pg1; }
  /// "Przywróć domyślne ustawienie okien" was chosen: the close writes no layout.
  bool uklad_domyslny() const { return m_uklad_domyslny; }
  void ustaw_zakladki(polozenie_zakladek tryb);
  /// The skin of opcje.ini, with another palette when one is given, applied to the program;
  /// the window's skin colours follow.
  void zastosuj_skorke(const std::string& paleta = {});

  // --- frames ---
  /// The subsystems' frames, each in its panel or tab (docs/architecture.md: a new panel).
  rejestr_ramek& ramki() { return m_ramki; }
  const rejestr_ramek& ramki() const { return m_ramki; }
  /// The main map frame ("fgis"); nullptr in the price-register configuration.
  QWidget* fgis() const { return m_ramki.widget("fgis"); }
  /// The progress bar with "Przerwij" on the menu bar, for the long runs of the UI thread.
  pasek_postepu* pasek() const { return m_pasek; }

  std::string last_db_name;
  std::string warstwy_do_etykiet;  ///< opcje.ini [Opc] warstwy_do_etykiet, kept across runs
  /// Colours of the active skin for the frames' previews and grids.
  QColor skin_color, skin_select_color, skin_select_text_color, skin_text_color;
  bool zamykamy = false;
  /// The county table, loaded from the account server when the window shows (empty when
  /// the server has none); lent to the helpers of common/.
  kit::mem::table teryt_csv;
  /// The schema table of the GML schemas in the common data folder, read when the window is
  /// made; lent to the object editor and the checks through the session.
  kit::mem::table txsd;
  kit::mem::table txsd2015;  ///< the 2015 models' schemas, for projects read from 2015 files
  int undock_width = 650, undock_height = 500;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void zbuduj_zakladki();
  void zbuduj_menu();
  QMainWindow* miejsce_dokowania(const QString& nazwa);
  QDockWidget* nowy_panel(QMainWindow* miejsce, const char* nazwa, const QString& tytul);
  /// The frames' place: a docked panel takes the widget, a tab page holds it.
  bool umiesc_ramke(const std::string& panel, QWidget* widget);
  void pokaz_panel(const std::string& panel);
  /// The tab page of that object name; nullptr when the window has none.
  QWidget* strona_zakladki(const std::string& nazwa) const;
  /// The subsystems register their frames (their panels and tabs exist by then).
  void zarejestruj_ramki();
  void zastosuj_kroki_ukladu(int wersja);
  /// The map frame set up without a project; the legend's width of opcje.ini is kept at
  /// 96 dpi and scaled back on another monitor.
  void przywroc_szerokosc_legendy();
  /// Panel sizes, the legend's font and the last project into opcje.ini (not in batch mode).
  void zapisz_wyglad_przy_zamknieciu();
  /// A wheel turned anywhere in the window while the main map has the focus goes to the map.
  bool przekaz_kolko_mapie(QObject* watched, QEvent* event);
  /// The first tab when the window shows: the main tab, or the survey works for a user who
  /// starts with them (opcje.ini [Opc] prace_start).
  void pierwsza_zakladka();
  void odbuduj_ostatnie();
  void mnu_nowyClick();
  void mnu_open_dodi_k5Click();
  void mnu_open_gmlClick();
  void mnu_zmie_hasloClick();
  void mnu_oknadefaultClick();
  bool otworz_z_wiersza();
  /// The importer of this window: the import window over the open project, then the log of
  /// a differential import. In a series (several files in one go) each window closes by
  /// itself and the outcomes are gathered for one summary.
  wynik_importu importuj_w_oknie(kit::db::store& db, const std::filesystem::path& plik, const ustawienia_importu& u);
  /// After an SWDE import, whatever it did: the project's options read again, the schema
  /// generation and label scale it set, the map reloaded and styled, the frames reloaded.
  void po_imporcie_swd(const wynik_swd& w);
  /// The batch run (app/wsad) with this window's project opening and import.
  void wykonaj_wsad();
  void ostrzez(const QString& tekst);

  konfiguracja_okna m_konf;
  przelaczniki m_przel;
  std::optional<std::vector<wynik_pliku_importu>> m_seria_importu;
  std::string m_batch_exp;
  std::unique_ptr<projekt> m_projekt;
  historia_obiektow m_historia;
  rejestr_ramek m_ramki;
  ramki_rejestrow m_rejestry;  ///< the parcel list, "Dane" and "Powiązania"
  QTabWidget* m_pg1 = nullptr;
  std::map<std::string, QDockWidget*> m_panele;
  std::map<std::string, QMainWindow*> m_miejsca;
  QMenu* m_ostatnie = nullptr;
  QAction* m_zmiana_hasla = nullptr;
  pasek_postepu* m_pasek = nullptr;
  QTimer m_timer_start;
  bool m_opcje_po_zmianie_hasla = false;  ///< read once the forced password change went through
  bool m_uklad_domyslny = false;
  bool m_tiledpaint = false;  ///< opcje.ini [Wyglad] tiledpaint as the map frame took it
  bool m_pokazane = false;
  int m_kod_wyjscia = 0;
};

/// The one main window (nullptr before creation and after destruction).
extern Tmainfrm* mainfrm;

}  // namespace dira
