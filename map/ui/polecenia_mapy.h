#pragma once
// The map's commands in the main window's "Narzędzia": "Usuń obiekty archiwalne", the join of
// parcels imported twice (descriptive and graphic), the owners' layer of "Wstawianie
// opisów/etykiet do obiektów mapy", the maps of register groups and units, and the layers from
// the boundary points' codes. They work on the main map frame ("fgis").

#include <QString>
#include <functional>

class QWidget;

namespace kit::mem {
class table;
}

namespace dira {

class rejestr_ramek;

/// What the commands take from the shell.
struct uslugi_polecen_mapy {
  QWidget* okno = nullptr;  ///< parent of the dialogs
  std::function<bool()> jest_projekt;
  /// "Brak projektu" message.
  std::function<void()> brak_projektu;
  /// After the archived objects went: the project closed and opened again, map and panels anew.
  std::function<void()> otworz_ponownie;
  /// The parcel list's precincts (nullptr while there is no list).
  std::function<kit::mem::table*()> obreby;
  /// The maker's help pages, under which a dialog's "Pomoc" opens its page.
  QString adres_pomocy;
};

/// Adds the map's commands through the window's registry; the purge follows "Operacje na danych"
/// and the owners' layer goes into the labels' submenu (made when it is not there yet), the
/// register maps at the end.
void dodaj_polecenia_mapy(rejestr_ramek& ramki, uslugi_polecen_mapy u);

}  // namespace dira
