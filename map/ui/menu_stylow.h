#pragma once
// The map frame's style menus: "Style" of the navigation bar (the sets the program ships, listed
// afresh at each opening) and the menu the style bar opens (the sets of the account server, the
// three grey switches, "Zarządzanie stylami"). A set the user chooses is kept in the project.

namespace dira {

class Tgis_frame;

/// Adds "Style" to the frame's navigation bar and builds the frame's style menu (pop_styl).
void dodaj_menu_stylow(Tgis_frame& f);

}  // namespace dira
