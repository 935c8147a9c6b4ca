#pragma once
// The main window's registry of contributions. Every subsystem declares its tabs and docked
// panels here (caption, dock site, default place beside another panel, "Widok" toggle), and
// every subsystem's frame (the widget of a docked
// panel or of a tab) registers here with what it does when a project has opened (init_framy),
// when the data panels show another object (ustaw_dane) and before the project closes (new_ui);
// every subsystem's command goes into the window's menus through it (menu path, object name,
// shortcut, enable rule), so that the window wires no other subsystem's command.
// The window holds one registry and forwards its events through it; a frame reaches the window
// (the click road, bringing a panel to the front) and other frames by name through it, so no
// subsystem includes the main window. UI thread only.

#include <QColor>
#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace kit::db {
class store;
}

namespace dira {

/// Colours of the active skin the frames take for previews and grid styles.
struct kolory_skorki {
  QColor skin_color;              ///< inactive surfaces (the native button face)
  QColor skin_select_color;       ///< selection
  QColor skin_select_text_color;  ///< text on the selection
  QColor skin_text_color;         ///< content text
};

/// One frame of the main window; every hook may be empty.
struct ramka {
  std::string nazwa;           ///< the frame's name in the window: "fdzialki", "fgis", "fdane"
  std::string panel;           ///< the docked panel or tab it fills ("pnl_dz", "tab_pkt"); "" for none
  QWidget* widget = nullptr;   ///< owned by its panel once placed
  /// After each project opening and after an import (init_framy): reload from the project.
  std::function<void(kit::db::store& projekt)> init;
  /// The data panels show object `id`; -1 shows nothing (also when the project closes).
  std::function<void(int32_t id)> ustaw_dane;
  /// Before the project closes: save what the frame holds and let the project go.
  std::function<void()> zamykanie;
  /// The window's skin was applied (at start and whenever the surveyor changes it).
  std::function<void(const kolory_skorki&)> skorka = {};
};

/// One command a subsystem contributes to the window's menus.
struct polecenie {
  /// Its menu from the menu bar, levels parted by '/': "Narzędzia/Operacje topologiczne".
  QString menu;
  QString tytul;
  std::string nazwa;  ///< the action's object name ("mnu_topo_fix")
  QKeySequence skrot = {};
  std::function<void()> wykonaj = {};
  /// The enable rule, asked each time its menu opens; empty: always enabled.
  std::function<bool()> dostepne = {};
  /// The object name of the command (or submenu) it follows in its menu, where another
  /// subsystem's commands surround it; empty or not there: at the end.
  std::string po = {};
};

/// Rules over every item of one menu, whichever subsystem put it there, asked each time the menu
/// opens. Either may be empty.
struct zasady_menu {
  /// False: every item is disabled. True: an item added with an enable rule of its own follows
  /// that rule, every other item is enabled.
  std::function<bool()> dostepne = {};
  /// False for an item: it is hidden; true leaves it as it is.
  std::function<bool(const QAction&)> widoczne = {};
};

/// One tab page a subsystem contributes: a dock site for its docked panels, or a plain page
/// that holds one frame.
struct zakladka_okna {
  std::string nazwa;  ///< the page's object name ("dock_adr", "tab_pkt"), kept in layout.ini
  QString tytul;      ///< the tab's caption
  /// Its place among the tabs, smaller first (the main tab is 0; see docs/architecture.md).
  int kolejnosc = 0;
  bool zwykla = false;       ///< a plain page for one frame instead of a dock site
  bool tylko_pelna = false;  ///< not made in the reduced configuration
  bool biezaca = false;      ///< the current tab when the window is built
  /// Shown alone: the other tabs keep their pages (and their layout) without a tab; made only
  /// in the price-register configuration.
  bool sama = false;
};

/// Where a docked panel goes in its site when no saved layout places it.
enum class miejsce_panelu {
  lewo,   ///< the site's left area
  prawo,  ///< the site's right area
  obok,   ///< right of `wzgledem`, splitting its place
  pod,    ///< below `wzgledem`, splitting its place
  karta,  ///< a tab behind `wzgledem`
};

/// One docked panel a subsystem contributes.
struct panel_okna {
  std::string nazwa;    ///< its object name ("pnl_dz"), which its frame registers into
  QString tytul;        ///< its title bar and its "Widok" toggle
  std::string zakladka; ///< the dock site (zakladka_okna) it sits in
  miejsce_panelu miejsce = miejsce_panelu::lewo;
  std::string wzgledem = {};  ///< the panel it is placed against (obok, pod, karta)
  int szerokosc = 0, wysokosc = 0;  ///< its default size; 0: what the split gives
  bool ukryty = false;       ///< hidden until the user shows it
  bool na_wierzchu = false;  ///< the front tab of its tab group
  bool w_widoku = false;     ///< a "Widok" toggle, in the order panels are declared
  QString tytul_w_widoku = {};  ///< the toggle's caption when it is not `tytul`
  std::string nazwa_w_widoku = {};  ///< the toggle's object name
  bool tylko_pelna = false;  ///< the reduced configuration keeps it hidden, whatever a layout shows
};

/// What the window does for its frames; set by the window that holds the registry.
struct uslugi_okna {
  /// Puts a frame's widget into the named panel or tab; false when the window has no such place.
  std::function<bool(const std::string& panel, QWidget* widget)> umiesc;
  /// The click road: the data panels show object `id`, recorded in the object history when
  /// `historia` (Tmainfrm::ustaw_dane).
  std::function<void(int32_t id, bool historia)> pokaz_obiekt;
  /// Brings the named panel or tab to the front.
  std::function<void(const std::string& panel)> pokaz_panel;
  /// The window's menu bar, which the contributed commands go into; nullptr: a registry without
  /// menus (its commands are made and find no place).
  QMenuBar* menu = nullptr;
  /// Makes a declared tab or panel; false when the window refuses it (a name taken, a site it
  /// lacks, a tab of another configuration).
  std::function<bool(const zakladka_okna&)> nowa_zakladka = {};
  std::function<bool(const panel_okna&)> nowy_panel = {};
  /// The price-register configuration: subsystems declare their tabs and panels (the layout
  /// keeps them) but make no frames of the full program.
  bool bez_ramek = false;
};

class rejestr_ramek {
 public:
  explicit rejestr_ramek(uslugi_okna uslugi = {});

  // --- frames ---
  /// Registers a frame and puts its widget into its panel. False (and nothing registered) for
  /// a frame without a name or widget, a name already taken, or a panel the window lacks.
  bool dodaj(ramka r);
  bool jest(std::string_view nazwa) const { return znajdz_ramke(nazwa) != nullptr; }
  /// The frame's widget; nullptr when no frame of that name is registered.
  QWidget* widget(std::string_view nazwa) const;
  /// The frame as its own class; nullptr when absent or of another class.
  template <class T>
  T* znajdz(std::string_view nazwa) const {
    return dynamic_cast<T*>(widget(nazwa));
  }
  /// The registered names: those of `kolejnosc` first in its order, then the others in the
  /// order they registered.
  std::vector<std::string> nazwy(std::span<const std::string_view> kolejnosc = {}) const;

  // --- tabs and panels (declared before the frames that fill them) ---
  bool dodaj(const zakladka_okna& z);
  bool dodaj(const panel_okna& p);
  /// True in the price-register configuration: a subsystem declares its panels and stops.
  bool bez_ramek() const { return m_uslugi.bez_ramek; }

  // --- commands ---
  /// The menu of that path under the menu bar, each level found by its caption or made at the
  /// end of its parent; the last level takes `nazwa` as its object name when it is made.
  /// nullptr for a registry without a menu bar.
  QMenu* menu(const QString& sciezka, const char* nazwa = "");
  /// The window's menu bar (nullptr for a registry without one), for a subsystem that makes a
  /// whole menu of its own.
  QMenuBar* pasek_menu() const { return m_uslugi.menu; }
  /// Adds the command at the end of its menu (or after `po`); the action (owned by the menu), nullptr without one.
  QAction* dodaj(polecenie p);

  /// Sets the rules of the menu (replacing earlier ones) and applies them at once; they win
  /// over what an item's own handler of the same opening sets, and an item's own enable rule
  /// keeps its say while the menu's allows (see zasady_menu). Items added later follow them too.
  void ustaw_zasady(QMenu* m, zasady_menu z);

  /// The names of the tabs, panels, frames and commands refused so far, in the order they came
  /// (a command refused is one whose menu the registry's menu bar could not take).
  const std::vector<std::string>& odrzucone() const { return m_odrzucone; }

  // --- events the window forwards ---
  /// init of one frame (nothing when it is absent or has no init).
  void init(std::string_view nazwa, kit::db::store& projekt) const;
  /// ustaw_dane of every frame that has it, those of `kolejnosc` first.
  void ustaw_dane(int32_t id, std::span<const std::string_view> kolejnosc = {}) const;
  /// zamykanie of every frame that has it, in the order they registered.
  void zamykanie() const;
  /// The skin's colours to every frame that takes them; a frame registered later gets them too.
  void zastosuj_skorke(const kolory_skorki& k);

  // --- what frames ask of the window ---
  void pokaz_obiekt(int32_t id, bool historia) const;
  void pokaz_panel(const std::string& panel) const;

 private:
  const ramka* znajdz_ramke(std::string_view nazwa) const;

  uslugi_okna m_uslugi;
  std::vector<ramka> m_ramki;  ///< in the order they registered
  std::optional<kolory_skorki> m_skorka;
  std::vector<std::string> m_odrzucone;
  /// Shared with the menus' handlers, which may outlive nothing but the window's menus.
  struct reguly;
  std::shared_ptr<reguly> m_reguly;
};

}  // namespace dira
