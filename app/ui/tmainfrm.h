#pragma once
// Tmainfrm: the main window, one per run (global mainfrm), on the UI thread. Its life cycle (start-up
// timer, batch run, shutdown), the open project, the layout of the subsystems' panels, and the routing
// of the project's events and the shown object to their frames through the registry (app/ui/podsystemy).

#include <QMainWindow>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/historia_obiektow.h"
#include "app/import_gml.h"
#include "app/import_plikow.h"
#include "app/projekt.h"
#include "app/start.h"
#include "app/ustawienia.h"
#include "app/wiersz_polecen.h"
#include "app/ui/panele_okna.h"
#include "app/ui/projekt_serwera_okna.h"
#include "common/ui/rejestr_ramek.h"
#include "registers/ui/dzialki_ramki.h"
#include "kit/memtable/table.h"

class QDockWidget;
class QTabWidget;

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
  wynik_otwarcia otworz_projekt(const std::filesystem::path& plik, bool komunikat);  ///< with the outcome
  /// The password of the map server's role when ~/.pgpass has none: asked once per run and
  /// kept in memory only; nullopt when the surveyor cancels. A test puts its own answer here.
  pytanie_o_haslo pytaj_haslo_mapy;
  void new_ui();
  void ustaw_caption_programu();
  /// A project has just opened: it becomes the last project and names the map panel.
  void po_otwarciu();
  /// Every frame reloads from the open project, in the frames' order (the price-register
  /// configuration's own frame while its tab is shown).
  void init_framy();
  /// Several GML files imported in one go: until zakoncz_serie_importu the import windows
  /// close by themselves; the outcomes come back.
  void zacznij_serie_importu() { m_seria_importu.emplace(); }
  std::vector<wynik_pliku_importu> zakoncz_serie_importu();
  projekt& proj() { return *m_projekt; }
  void msg_brak_proj();
  const std::filesystem::path& dir_user() const { return m_konf.dir_user; }
  const ustawienia_programu& ustawienia() const { return m_konf.ustawienia; }
  /// Where the projects lie, as the location dialog of the sign-in has just set it.
  void ustaw_polozenie_bazy(const polozenie_bazy& p) { zastosuj_polozenie_bazy(m_konf.ustawienia, p); }
  const std::string& tytul() const { return m_konf.tytul; }
  /// The user's own project fields of the open project, for the templates' [inf_u_<name>].
  void zaladuj_informacje_usera();
  kit::mem::table tuser_info;

  // --- object history ---
  /// Records the object in the history (save_hist) and shows it in the frames (fdane, flinki,
  /// farch, then any other that follows the shown object).
  void ustaw_dane(int32_t id, bool save_hist);
  historia_obiektow& historia() { return m_historia; }

  // --- start and end ---
  /// Hidden modes, first tab, user options, the start-up timer; a batch run does its work here
  /// and closes the window once the message loop runs.
  void po_pokazaniu();
  /// The start-up timer's work: the forced password change, the command line's or last project.
  void timer_start_tick();
  /// The user's server options and what the window takes from them.
  void wczytaj_opcje_usera();
  bool tryb_wsadowy() const { return !m_batch_exp.empty(); }

  // --- layout ---
  void zapisz_uklad_okien() { m_panele->zapisz_uklad(m_konf.dir_user); }
  QDockWidget* panel(const std::string& nazwa) const { return m_panele->panel(nazwa); }
  QTabWidget* pg1() const { return m_pg1; }
  /// "Przywróć domyślne ustawienie okien" was chosen: the close writes no layout.
  bool uklad_domyslny() const { return m_uklad_domyslny; }
  void ustaw_uklad_domyslny() { m_uklad_domyslny = true; }
  void ustaw_zakladki(polozenie_zakladek tryb) { m_panele->ustaw_zakladki(tryb); }
  /// The skin of opcje.ini (or another palette) applied to the program and the window's colours.
  void zastosuj_skorke(const std::string& paleta = {});

  // --- frames ---
  /// The subsystems' tabs, panels, frames and commands (docs/architecture.md: a new panel).
  rejestr_ramek& ramki() { return m_ramki; }
  /// The registers' frames and the context they share (its dialogs run through `wykonaj`).
  const ramki_rejestrow& rejestry() const { return m_rejestry; }
  QWidget* fgis() const { return m_ramki.widget("fgis"); }  ///< the main map; none in the RCN configuration
  /// The progress bar with "Przerwij" on the menu bar, for the long runs of the UI thread.
  pasek_postepu* pasek() const { return m_pasek; }

  std::string last_db_name;
  std::string warstwy_do_etykiet;  ///< opcje.ini [Opc] warstwy_do_etykiet, kept across runs
  /// Colours of the active skin, which the frames hear through the registry.
  kolory_skorki kolory;
  bool zamykamy = false;
  /// The counties of the account server, loaded when the window shows; lent to common/.
  kit::mem::table teryt_csv;
  /// The GML schemas of the common data folder, lent to the editor and checks (session).
  kit::mem::table txsd;
  kit::mem::table txsd2015;  ///< the 2015 models' schemas, for projects read from 2015 files

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void zbuduj_menu();
  void ostrzez(const QString& tekst);

  konfiguracja_okna m_konf;
  przelaczniki m_przel;
  std::optional<std::vector<wynik_pliku_importu>> m_seria_importu;
  std::string m_batch_exp;
  std::unique_ptr<projekt> m_projekt;
  historia_obiektow m_historia;
  QTabWidget* m_pg1 = nullptr;
  std::unique_ptr<panele_okna> m_panele;
  rejestr_ramek m_ramki;
  ramki_rejestrow m_rejestry;  ///< the registers' frames, which lend the menus their selection
  pasek_postepu* m_pasek = nullptr;
  QTimer m_timer_start;
  bool m_opcje_po_zmianie_hasla = false;  ///< read once the forced password change went through
  std::string m_haslo_mapy;  ///< the map server's password the surveyor gave, for this run only
  bool m_uklad_domyslny = false;
  bool m_tiledpaint = false;  ///< opcje.ini [Wyglad] tiledpaint as the map frame took it
  bool m_pokazane = false;
};

/// The one main window (nullptr before creation and after destruction).
extern Tmainfrm* mainfrm;

}  // namespace dira
