#pragma once
// The main window's tabs, dock sites and docked panels: made as the subsystems declare them
// (rejestr_ramek), placed beside one another once all are declared, filled by the frames,
// brought to the front, and their layout kept in layout.ini. UI thread only.

#include <QObject>
#include <QString>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/start.h"
#include "common/ui/rejestr_ramek.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QTabWidget;

namespace dira {

class panele_okna : public QObject {
 public:
  /// The tabs go into `zakladki`; `mini` is the reduced configuration, `rcn` the price-register
  /// one (whose own tab alone is made of those marked `sama`).
  panele_okna(QTabWidget* zakladki, bool mini, bool rcn);

  bool dodaj(const zakladka_okna& z);
  bool dodaj(const panel_okna& p);
  /// Every declared panel at its default place, in its site's order: the left area, then the
  /// splits (each once the panel it splits is placed), the tab groups, the right area; then
  /// sizes, front tabs and hidden panels, and the tab shown alone or first.
  void rozmiesc();

  QDockWidget* panel(const std::string& nazwa) const;
  /// The tab page of that object name; nullptr when the window has none.
  QWidget* strona(const std::string& nazwa) const;
  /// A frame's place: a docked panel takes the widget, a plain tab page holds it.
  bool umiesc(const std::string& nazwa, QWidget* widget);
  /// Brings the panel or tab page to the front (a panel with its site's tab).
  void pokaz(const std::string& nazwa);
  /// The "Widok" toggles of the panels that asked for one, in the order they were declared.
  void dodaj_przelaczniki(QMenu* widok) const;
  void ustaw_zakladki(polozenie_zakladek tryb);
  /// The first tab when the window shows: the main tab, or the survey works moved first for a
  /// user who starts with them (`prace_start`).
  void pierwsza_zakladka(bool prace_start);

  void zapisz_uklad(const std::filesystem::path& dir_user) const;
  /// The saved layout, then the upgrade steps of an older one; `serwer` shows the documents
  /// panel where an old layout gets it.
  void wczytaj_uklad(const std::filesystem::path& dir_user, bool serwer);
  /// After a saved layout: the panels the reduced configuration keeps hidden.
  void ukryj_niepelne();

  int undock_width = 650, undock_height = 500;

 protected:
  /// A floating panel has no close button and ignores Alt+F4.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void zastosuj_kroki_ukladu(int wersja, bool serwer);

  QTabWidget* m_pg1;
  bool m_mini, m_rcn;
  std::vector<zakladka_okna> m_zakladki;
  std::vector<panel_okna> m_deklaracje;  ///< in the order they were declared
  std::map<std::string, QDockWidget*> m_panele;
  std::map<std::string, QMainWindow*> m_miejsca;
  std::set<std::string> m_wypelnione;  ///< the panels a frame fills
};

/// The window's own tabs and panels: the main tab "Dira, dane " with the map's panel, the web
/// map, the tabs "WWW" and "Prace" and the spare panels.
void dodaj_panele_okna(rejestr_ramek& ramki);

}  // namespace dira
