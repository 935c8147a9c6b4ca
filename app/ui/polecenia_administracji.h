#pragma once
// The maker's administrators' menus, shown by the account server's administrator right (never
// by the login's name): "Admin" > "Importuj szablon t-vex", and "Zapisz params" with the
// style-set exports, the style package import and the label switches of the developers.

class QMenu;

namespace dira {

class rejestr_ramek;
class Tmainfrm;

/// "Admin"'s template import into `admin`; "Zapisz params" after it on the menu bar.
void dodaj_polecenia_administracji(Tmainfrm& okno, rejestr_ramek& ramki, QMenu* admin);

}  // namespace dira
