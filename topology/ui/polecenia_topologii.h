#pragma once
// The topology subsystem's contribution to the main window: the menu "Narzędzia/Operacje
// topologiczne" with the operations, the repair and the adjacency checks.

#include <QString>

namespace dira {

class rejestr_ramek;

/// Adds the topology commands through the window's registry; they work on its main map frame
/// ("fgis") and show an object through its click road. `adres_pomocy`: the maker's help pages.
void dodaj_polecenia_topologii(rejestr_ramek& ramki, const QString& adres_pomocy);

}  // namespace dira
