#pragma once
// The tools-menu items that build label layers from register data on the main map, with what
// their dialogs take from the window: the main map, the parcel list's precincts and the
// address list's parcels.

class QMenu;

namespace dira {

class Tmainfrm;

void dodaj_opisy_mapy(Tmainfrm& okno, QMenu* narzedzia);

}  // namespace dira
