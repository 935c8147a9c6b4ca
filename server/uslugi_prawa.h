#pragma once
// The rights of the signed-in account that the program shows or hides its tools by.
//
// "prawa" (GET): {"uslugi_sieciowe": bool} - the map's tools that use the national web
//   services (a point with its terrain height, the parcel under a click). An account has a right
//   when its group's AccessRights lists the right's name (names separated by ",", ";" or
//   blanks); an administrator sets it on the group, no account is singled out by its id.
//   "serwis": the map's developer entries (tiled painting and the like), for the right
//   "konto_serwisowe" or "konto_serwisowe_glowne"; "serwis_glowny": the latter alone, the
//   account that also gets the map's diagnostic texts in the window's caption.
//   "szablony_wspolne": the session may keep the shared letter templates (the server's
//   administrator right); "administracja": the same right, for the program's administration
//   menus; "lista_uslug": the session may write the shared list of download services (the
//   same right; the server refuses the others, uslugi_dokumenty.h).

#include <cstdint>
#include <string_view>

#include "kit/db/server.h"
#include "kit/db/store.h"

namespace dira {

inline constexpr std::string_view prawo_uslug_sieciowych = "uslugi_sieciowe";
inline constexpr std::string_view prawo_konta_serwisowego = "konto_serwisowe";
inline constexpr std::string_view prawo_glownego_konta_serwisowego = "konto_serwisowe_glowne";

/// The account's group lists the right.
bool konto_ma_prawo(kit::db::store& server, int64_t user_id, std::string_view prawo);

/// Registers "prawa".
void dodaj_uslugi_prawa(kit::db::service_registry& registry);

}  // namespace dira
