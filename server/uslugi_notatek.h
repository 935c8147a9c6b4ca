#pragma once
// The mobile app's note box, reached without signing in (the app has no account; a device's
// identifier is what names its entries):
//
// "box3.php" (POST, or PUT from the program's own client; form fields): cmd=read&id_dev=ID answers the device's entries in the order
//   they came, each "proj|data|mapa|" (UTF-8 text; nothing for a device without entries);
//   cmd=write&id_dev=ID&proj=..&data=..&mapa=.. keeps an entry of the device and answers "1".
//   A request without cmd or id_dev, another cmd, a field holding "|" (which would end it in the
//   answer) or a text that is no UTF-8 is answered "!", the box's failure.
//
// The identifier is only ever a bound value of the server's own query.

#include <string_view>

#include "kit/db/server.h"

namespace dira {

/// Entries a device keeps at most: the oldest go when a new one passes it.
inline constexpr int max_wpisow_urzadzenia = 200;

/// Registers "box3.php".
void dodaj_uslugi_notatek(kit::db::service_registry& registry);

}  // namespace dira
