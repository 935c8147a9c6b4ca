#pragma once
// What both merging windows share: their preview map, the merged parcels and the outline drawn
// on it, and the main map and the parcel list brought up to date
// after a merge. Main thread.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "topology/laczenie.h"
#include "topology/ui/analizy_dlg.h"
#include "topology/ui/mapa_podgladu.h"

namespace kit::gis {
class shape;
class viewer;
}  // namespace kit::gis

namespace dira {


/// Message boxes titled as `okno` is: a warning (true) or information.
std::function<void(const QString& tekst, bool ostrzezenie)> komunikaty_okna(QWidget* okno);

/// The view's layers made anew: "o" the parcels (idd, id), "pkt" their vertices in grey and
/// "n" the merged outline in red, unfilled (nothing when `wynik` is null); zoomed to the whole.
void pokaz_laczone(kit::gis::viewer& v, const std::vector<dzialka_laczona>& dzialki, const kit::gis::shape* wynik);

/// After a merge: the classes of `warstwy` ("class|") rebuilt on the main map and restyled, the
/// parcel list reloaded on the last new parcel, which the data panels show.
void po_laczeniu(const kontekst_analiz& k, const std::string& warstwy, const std::vector<int64_t>& nowe);

}  // namespace dira
