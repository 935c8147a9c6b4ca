#pragma once
// The maker's administrators' menus, shown by the account server's administrator right (never
// by the login's name): "Admin" > "Importuj szablon t-vex", and "Zapisz params" with the
// style-set exports, the style package import and the label switches of the developers.

class QMenu;
class QMenuBar;

namespace dira {

class rejestr_ramek;
class Tmainfrm;

/// "Admin"'s template import into `admin`; "Zapisz params" after it on the menu bar.
void dodaj_polecenia_administracji(Tmainfrm& okno, rejestr_ramek& ramki, QMenu* admin);

/// Shows "Admin" and "Zapisz params" of the bar when the signed-in account has the server's
/// administrator right, hides them otherwise: asked once the account has signed in (the window
/// is built before the sign-in).
void pokaz_menu_administracji(QMenuBar* pasek);

}  // namespace dira
