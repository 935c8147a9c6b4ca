#pragma once
// The tab "WWW" in the main window: its frame with the window's services (the map's extent for
// "Geoportal", the maker's site, the user's option that lets the automation click).

namespace dira {

class Tmainfrm;
class Twww_frame;

/// Makes and registers the tab's frame ("fwww"); nullptr when the window has no tab "tab_www".
Twww_frame* dodaj_www(Tmainfrm& okno);

}  // namespace dira
