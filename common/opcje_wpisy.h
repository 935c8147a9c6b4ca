#pragma once
// The program's options that are no project's and no one subsystem's: the folder saved to last,
// the maker's help pages and the mobile app's devices (common/urzadzenia_pnar.h).
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- the mobile app's devices (common/urzadzenia_pnar.h): "pnar_id" the device chosen last,
// "pnar_id1" ... the items of the list ---
inline constexpr wpis_opcji<std::string_view> pnar_id{"pnar_id{}", serwer, ""};

/// The folder a file was last saved to (opcje.ini; katalog_zapisu).
inline constexpr wpis_opcji<std::string_view> katalog_zapisu{"katalog_zapisu", ini, ""};
/// The maker's help pages ("Pomoc" of the dialogs opens a page there).
inline constexpr wpis_opcji<std::string_view> adres_pomocy{"adres_pomocy", serwer, "https://dira.k5.pl"};

}  // namespace dira::opc
