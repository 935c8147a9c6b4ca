#pragma once
// Trap_frame: the tab "Raporty". Its menu offers the report templates of the account server
// (and the program's own); a chosen template is read, its options set the report's state and
// name the report kind, which fills the frame's tables and shows the prepared report in the
// preview. The prepared report is printed, edited, saved in ten formats, filed into the
// survey documentation or placed on the map.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "common/mapa_uslugi.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"
#include "reports/dane_raportu.h"
#include "reports/eksport_raportu.h"
#include "reports/opcje_raportu.h"

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QWidget;

namespace kit::report {
class preview;
}

namespace dira {

class panel_rejestru;
class rejestr_ramek;
class usluga_mapy;

class Trap_frame : public QWidget {
 public:
  explicit Trap_frame(QWidget* parent = nullptr);
  ~Trap_frame() override;

  /// After each project opening (nullptr when it closes).
  void init2(kit::db::store* projekt);
  /// The main map the pictures of reports show, and its neighbour search (both may be empty).
  std::function<usluga_mapy*()> mapa;
  std::function<std::string(int64_t)> dz_sas;
  /// Locks (true) and unlocks (false) the viewer of that map while a picture is drawn.
  std::function<void(bool)> blokada_mapy;
  /// The shape last clicked on the main map while it is selected (nothing otherwise).
  std::function<std::optional<ksztalt_mapy>()> zaznaczony_obiekt;
  /// Brings the map tab to the front and lets the user place a picture file on the map.
  std::function<void(const std::filesystem::path&)> wstaw_na_mape;
  /// The parcel list (its current row and marks), when the window has one.
  std::function<panel_rejestru*()> lista_dzialek;
  /// Lets a second connection of this process use the project while what it returns lives.
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;

  /// Runs the report of a template: a server template by id (> 0), or a program's template
  /// file; `nazwa` is its menu caption.
  void start_rap(int64_t id, const QString& nazwa, const std::filesystem::path& plik = {});
  /// The value of the loaded template's option; "" when it has none.
  std::string get_rap_opcja(std::string_view naz) const { return rap_opcja(m_linie, naz); }
  /// Prepares the loaded template over the frame's tables and shows it (append: after the
  /// pages already there).
  bool pokaz_raport(bool append = false);
  /// Prepares the loaded template over the frame's tables into `doc` (append: after its pages).
  bool przygotuj(kit::report::prepared_document& doc, bool append = false);
  /// Prepares another template over the frame's tables into the shown document (a kind made
  /// of several forms).
  bool przygotuj_szablon(const kit::report::report_template& t, bool append);
  /// The document the preview shows, to be filled by a report kind, and its showing.
  kit::report::prepared_document& dokument_raportu() { return m_doc; }
  void pokaz_dokument();
  /// Fills a combo box with "-wszystkie-" and the precinct names.
  void zaladuj_obr(QComboBox* cx) const;

  /// Writes the shown report in a format; false when nothing is shown or it failed.
  bool zapisz(format_zapisu f, const std::filesystem::path& plik);

  stan_raportu& stan() { return m_stan; }
  const kit::report::prepared_document& dokument() const { return m_doc; }
  kit::report::preview* podglad() const { return m_preview; }
  QMenu* menu_szablonow() const { return pop_rap1; }
  const kit::report::report_template& szablon() const { return m_szablon; }

  /// A report kind: fills the tables and shows the report. Kinds not registered are said to
  /// be not available.
  using raport_fn = std::function<void(Trap_frame&, const wywolanie_raportu&)>;
  void dodaj_rodzaj(rodzaj_raportu r, raport_fn f) { m_rodzaje[r] = std::move(f); }

  /// Builds the template menu anew at its next showing.
  void odswiez_menu() { m_menu_gotowe = false; }

  /// The context the report runs with (the session's with the report's project).
  kontekst kontekst_raportu() const;
  /// The context of the running report (its own copy: template options change it).
  kontekst& kontekst_biegu() { return m_k_run; }

  // Progress of long report kinds: from its start until its end (or the report's) the user's
  // input reaches nothing but "Przerwij" - the steps let events through to hear it.
  void postep_start(const QString& tekst, int max, bool przerwij);
  /// One step; false once the user pressed "Przerwij".
  bool postep_krok();
  void postep_koniec();
  void postep_opis(const QString& tekst);
  /// The bar at a position, repainted; no event is handled (a wait for a worker calls it).
  void postep_pozycja(int pozycja);
  int postep_pozycja() const;
  /// The events waiting are handled; true once the user pressed "Przerwij".
  bool przerwano();

 private:
  bool przygotuj(const kit::report::report_template& szablon, kit::report::prepared_document& doc, bool append);
  void pop_rap1Popup();
  void zapisz_jako(format_zapisu f);
  void mnu_operatClick();
  void mnu_atlasClick();
  void mnu_wstaw_na_mapeClick();

  kit::db::store* m_db = nullptr;
  stan_raportu m_stan;
  kontekst m_k_run;
  bool m_w_biegu = false;
  kit::report::report_template m_szablon;
  std::vector<linia_opcji> m_linie;
  kit::report::prepared_document m_doc;
  std::map<rodzaj_raportu, raport_fn> m_rodzaje;
  bool m_menu_gotowe = false;
  bool m_stop = false;

  QToolBar* m_bar = nullptr;
  QMenu* pop_rap1 = nullptr;
  kit::report::preview* m_preview = nullptr;
  QWidget* pnl1 = nullptr;
  QProgressBar* pb = nullptr;
  QLabel* lb_p = nullptr;
  QPushButton* btn_stop = nullptr;
  /// While the progress shows, the user's input reaches "Przerwij" only.
  std::unique_ptr<QObject> m_blokada;
};

/// Declares the tabs "Raporty" (panel "pnl_rap") and "Atlas" (panel "pnl_atlas") and registers
/// the frame "frap" in "pnl_rap"; also, with or without the page, sets the template manager of
/// every subsystem's "Zarządzaj szablonami" and the reports' help pages. The pictures, the
/// neighbours of a parcel and "Wstaw na mapę" are the main map's (the map service of the frame
/// "fgis", when registered before), and the map menu's "Test WZDE arch" runs here. In the
/// price-register configuration it declares the places only (nullptr).
struct uslugi_raportow {
  /// The maker's site of the settings; the help pages are under it when it is http(s).
  std::string strona = {};
  /// While what it returns lives, a second connection of this process may use the project
  /// (a report's task of its own); unset: the project is left as it is.
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij = {};
};
Trap_frame* dodaj_ramke_raportow(rejestr_ramek& ramki, uslugi_raportow u);

}  // namespace dira
