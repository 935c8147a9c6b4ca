#pragma once
// The options of the survey works' register: the automatic numbering of new works, kept in the
// account's options on the server, which the server reads when it gives a new work its number
// (server/uslugi_prac.h).
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

/// The server numbers new works.
inline constexpr wpis_opcji<bool> org_wl{"org_wl", serwer, false};
/// The numbering's template: "#" stands where the next number goes ("PG/#/2026").
inline constexpr wpis_opcji<std::string_view> org_szablon{"org_szablon", serwer, ""};
/// Numbers padded with leading zeros (001, 002).
inline constexpr wpis_opcji<bool> org_zero{"org_zero", serwer, false};

}  // namespace dira::opc
