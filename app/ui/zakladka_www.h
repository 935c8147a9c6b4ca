#pragma once
// The tab "WWW": pages of embedded web browsers (pg_www) with the bar "WWW" and the automation
// of the public land-register viewer (app/strony_www). The browsers come from the factory the
// program sets (the Qt WebEngine view, app/web); without one the tab opens no page and says so,
// which keeps Chromium out of the tests of the window. The frame "fwww" fills "tab_www".

#include <QTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/listy_kw.h"
#include "app/pobieranie_kw.h"
#include "app/strony_www.h"
#include "app/ui/panel_kw_www.h"

class QAction;
class QMenu;
class QTabWidget;
class QSplitter;
class QToolBar;

namespace dira {

class rejestr_ramek;

/// A page's browser: what the automation runs and what the bar's commands ask.
class przegladarka_strony : public przegladarka_www {
 public:
  virtual QWidget* widget() = 0;
  /// Starts loading the address.
  virtual void zaladuj(const std::string& adres) = 0;
  virtual void wstecz() = 0;
  virtual void naprzod() = 0;
  virtual void odswiez() = 0;
  /// Prints the shown page to a PDF file; `gotowe` gets whether it was written.
  virtual void drukuj_pdf(const std::filesystem::path& plik, std::function<void(bool ok)> gotowe) = 0;
  /// Shows a page of the program's own in place of the engine's (an address that could not
  /// be loaded); its completion is no document of the address.
  virtual void pokaz_html(const std::string& html) { (void)html; }
  /// Called with each completed document (set by the tab).
  std::function<void(bool ok)> po_dokumencie;
};

/// Makes a page's browser whose cache lives in `folder` (removed with the browser).
using fabryka_przegladarek = std::function<std::unique_ptr<przegladarka_strony>(const std::filesystem::path& folder)>;
/// The program's factory; set before the main window is made. Without one, `powod_braku` is
/// what the surveyor is told when a page is asked for (empty: the installation has no browser).
void ustaw_fabryke_przegladarek(fabryka_przegladarek f, std::string powod_braku = {});
/// The program has a browser factory.
bool jest_przegladarka();
/// A browser of the program's factory; nullptr when the program has none.
std::unique_ptr<przegladarka_strony> nowa_przegladarka(const std::filesystem::path& folder);

/// What the tab asks of the window.
struct uslugi_www {
  std::filesystem::path dir_tmp;  ///< the per-user tmp folder: the browsers' cache folders
  std::string strona;             ///< the maker's site (dirak5.ini [Strona] adres)
  std::string geoportal;          ///< scheme and host of the national geoportal
  std::string ekw;                ///< the land-register viewer's search page
  std::string tytul;              ///< the program's title for messages
  std::function<bool()> projekt;  ///< a project is open
  std::function<void()> brak_projektu;
  /// The main map's visible extent (x1, y1, x2, y2) in EPSG:2180; nullopt when it has none.
  std::function<std::optional<std::array<double, 4>>()> zasieg_2180;
  /// The user lets the automation press the viewer's buttons.
  std::function<bool()> klik;
  /// Brings the tab to the front.
  std::function<void()> pokaz;
  /// "Zmień KW": the replacement of a land-register number in the project, preset with the
  /// number as stored (the page's KW text) and the page's number.
  std::function<void(const std::string& kw_egib, const std::string& kw)> zmien_kw;
  /// The downloads' panel: its project, lists and imports (the page hooks are the tab's own).
  uslugi_panelu_kw panel;
  /// The signed-in user's browsing options, read and stored (false: not stored).
  std::function<opcje_www()> opcje;
  std::function<bool(const opcje_www&)> zapisz_opcje;
  /// The panel shown at the last choice ("Pobieranie EKW"), read and stored.
  std::function<bool()> panel_widoczny;
  std::function<void(bool)> zapisz_panel_widoczny;
  /// The user's favourites, read and stored.
  std::function<std::vector<ulubiona>()> ulubione;
  std::function<bool(const std::vector<ulubiona>&)> zapisz_ulubione;
};

class Twww_frame : public QWidget {
 public:
  explicit Twww_frame(uslugi_www uslugi, QWidget* parent = nullptr);
  ~Twww_frame() override;

  /// A new page captioned `nazwa` showing `adres`, the opener's number `kw_egib` kept with it,
  /// made the active page; nullptr when the program has no browser.
  przegladarka_strony* open_www(const std::string& nazwa, const std::string& adres, const std::string& kw_egib);
  /// The land-register viewer's page for number `kw_egib` captioned `podpis` (which carries
  /// the number to look up in brackets), with the tab brought to the front.
  przegladarka_strony* otworz_kw(const std::string& podpis, const std::string& kw_egib);
  /// The browser of page `indeks`; nullptr outside the pages or for a page without one.
  przegladarka_strony* SearchChromium(int indeks) const;
  /// The automation's view of page `indeks` (nullptr outside the pages).
  strona_www* strona(int indeks) const;
  QTabWidget* pg_www() const { return m_pg; }
  QToolBar* bar() const { return m_bar; }
  /// The bar's sub-menu "EKW" (shown once it holds a command).
  QMenu* mnu_ekw_sub() const { return m_ekw; }
  /// Adds a command to "EKW".
  QAction* dodaj_ekw(const char* nazwa, const QString& tytul, std::function<void()> f);
  const automat_www& automat() const { return m_automat; }
  /// The automation's tick (the timer's; tests call it directly).
  void timer_fncTimer();
  bool timer_wlaczony() const { return m_timer.isActive(); }

  // The bar's commands.
  void mnu_www_prevClick();
  void mnu_www_nextClick();
  void mnu_www_refreshClick();
  void mnu_www_zmien_kwClick();
  void mnu_www_geoportalClick();
  void mnu_www_pomocClick();
  void mnu_7Click();
  void mnu_www_pobieranie_ekwClick(bool pokaz);
  /// The panel shown or hidden as the user left it (when a project opens: the user's options
  /// are there only after signing in).
  void pokaz_panel_z_opcji();
  void mnu_www_opcClick();
  void mnu_www_ulu_manClick();
  /// Rebuilds "Ulubione" from the user's favourites.
  void zaladuj_ulubione();
  /// "Pobierz PDF" on the active page.
  void btn_www_pdf_saveClick();
  /// "Pobierz 10 KW zaczynając od wskazanego na liście".
  void btn_www_auto_10Click();

  Tpanel_kw_www* pnl_www_pdf() const { return m_panel; }
  QMenu* mnu_www_ulubione() const { return m_ulubione; }
  pobieranie_kw& pobieranie() { return *m_pobieranie; }
  /// The storing of a finished print (the tab's short timer; tests call it directly).
  void timer_www_save_pdfTimer();

 private:
  class strona_karty;
  class zegar;
  strona_karty* karta(int indeks) const;
  strona_karty* aktywna() const;
  void fnc_wwwDocumentComplete2(strona_karty* k);
  bool eventFilter(QObject* o, QEvent* e) override;
  void zamknij_strone(int indeks);
  void kursor_normalny();

  uslugi_www m_uslugi;
  QToolBar* m_bar = nullptr;
  QMenu* m_ekw = nullptr;
  QTabWidget* m_pg = nullptr;
  QSplitter* m_split = nullptr;
  Tpanel_kw_www* m_panel = nullptr;
  QAction* m_pobieranie_ekw = nullptr;
  QMenu* m_ulubione = nullptr;
  QTimer m_timer;
  QTimer m_timer_zapisu;
  std::unique_ptr<zegar> m_zegar;
  automat_www m_automat;
  std::unique_ptr<pobieranie_kw> m_pobieranie;
  bool m_klepsydra = false;
  std::vector<QWidget*> m_zamkniete;  ///< pages closed during a tick, deleted after it
};

/// Makes the tab's frame and registers it ("fwww" in "tab_www"); nullptr when the window has
/// no such tab.
Twww_frame* dodaj_zakladke_www(rejestr_ramek& ramki, uslugi_www uslugi);

}  // namespace dira
