#pragma once
// The subsystems join the main window: one registration line each, in the order of their tabs,
// panels and menus, with what the shell lends them (the open project, the object history, the
// SWDE import's settings, the dictionaries' dialog). A new subsystem adds its line here; its
// tabs, panels, frames and commands are its own folder's.

#include <functional>

#include "registers/ui/dzialki_ramki.h"

class QMenu;

namespace dira {

class Tmainfrm;
class rejestr_ramek;

/// The subsystems' tabs, panels and frames (the window's own panels declared before). In the
/// price-register configuration they declare their places only.
ramki_rejestrow zarejestruj_ramki(Tmainfrm& okno, rejestr_ramek& ramki);
/// The subsystems' menu commands: "Eksport", the imports of "Plik", "Narzędzia".
/// `rejestry` (the parcel list's selection and precincts) must outlive the window's menus.
void zarejestruj_polecenia(Tmainfrm& okno, rejestr_ramek& ramki, const ramki_rejestrow& rejestry);
/// The rules of "Narzędzia" over the items every subsystem put there (zarejestruj_polecenia sets
/// them once all are in): without a project none is enabled, with one each follows its own enable
/// rule; the reduced configuration (`mini`) shows only the labels' submenu, less its "Wstaw
/// etykiety dla obiektów z wybranej warstwy", and the archive purge.
void zasady_narzedzi(rejestr_ramek& ramki, QMenu* narzedzia, std::function<bool()> jest_projekt, bool mini);

}  // namespace dira
