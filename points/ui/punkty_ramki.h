#pragma once
// The tab "Punkty" in the main window: the points frame registered with the window's frames
// (in the tab page "tab_pkt"), reloaded after each project opening and after an undo on the
// main map that touched survey points.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dira {

class rejestr_ramek;
class Tpunkty_frame;

struct uslugi_ramki_punktow {
  std::filesystem::path dir_user;
  QWidget* okno = nullptr;  ///< parent of the message boxes
  /// The user-dictionary dialog (title, dictionary); true when the dictionary changed.
  std::function<bool(QWidget* parent, const QString& tytul, const std::string& slownik)> slownik;
  std::function<bool()> administrator;
  std::function<bool()> konto_rozszerzone;
  /// The user's own project fields of the open project (the reports' [inf_u_<name>]).
  std::function<std::string(std::string_view nazwa)> pole_uzytkownika;
};

/// Declares the tab "Punkty" ("tab_pkt", not in the reduced configuration) and registers "fpkt"
/// in it, then the tab "Usługi pobierania" with its frame (dodaj_ramke_uslug_pobierania); the
/// points frame, nullptr when the window has no such tab or makes no frames (the price-register
/// configuration). The main map "fgis" is registered before.
Tpunkty_frame* dodaj_ramke_punktow(rejestr_ramek& ramki, uslugi_ramki_punktow u);

/// The main window's "Narzędzia" > "Automatyczna aktualizacja współrzędnych i atrybutów punktów
/// granicznych" (the points tab's update window; restricted accounts only), once the window's
/// menus are there.
void dodaj_polecenia_punktow(rejestr_ramek& ramki);

}  // namespace dira
