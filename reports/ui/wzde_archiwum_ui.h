#pragma once
// The change lists from the object archive in the tab "Raporty": the report kind its templates
// name ("ui" 9, 16 or 20 with "arch" 1), and the same list started from the map's service menu
// with the program's own template.

#include <filesystem>

namespace dira {

class Trap_frame;

/// The program's own template of the per-list archive change list.
std::filesystem::path szablon_wzde_archiwum();

/// Registers the kind with the frame.
void dodaj_wzde_archiwum(Trap_frame& f);

/// A run: the options dialog, then the lists in the frame's preview (wersja 0 one report per
/// list, 1 one combined report, 2 combined with every row carrying its list's land-register
/// number). A failure is said; the project keeps no temporary object.
void rap_wzde_archiwum(Trap_frame& f, int wersja);

/// "Test WZDE arch" of the map menu: the per-list run with the program's own template.
void test_wzde_archiwum(Trap_frame& f);

}  // namespace dira
