#pragma once
// The password reminder of the account server.
//
// "haslo" (GET, no session needed; parameters L the address, T the product): when an active
//   account's login is the address L, a new random password is mailed to that address and
//   kept, as a salted hash only, as the account's pending password. The old password keeps
//   working until the pending one is first used to sign in; that sign-in makes it the
//   account's password and asks the account to choose its own. The answer {"tekst": ...} is the
//   same, and as quick, whether or not such an account exists and whether or not the mail
//   goes out, so that nobody can probe for accounts: the password is made and mailed after
//   the answer, and a mail that fails keeps nothing. 503 with a text when the server has no
//   mail settings at all; 400 for a sub-account's login or no address. One mail per account a
//   minute.

#include <optional>
#include <string>
#include <string_view>

#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "server/konta.h"

namespace dira {

/// Answers of "haslo".
std::string msg_haslo_wyslane(std::string_view adres);
inline constexpr const char* msg_haslo_nie_wyslane =
    "Nie udało się wysłać nowego hasła. Spróbuj ponownie później lub skontaktuj się z administratorem.";
inline constexpr const char* msg_haslo_subkonta =
    "Hasło subkonta można zmienić tylko po zalogowaniu się na konto główne.";

/// Registers "haslo".
void dodaj_przypomnienie_hasla(kit::db::service_registry& registry, const ustawienia_kont& ustawienia);

/// The sign-in matched the account's pending password (hash as read): it becomes the account's
/// password, and the account must change it.
bool przyjmij_nowe_haslo(kit::db::store& server, int64_t user_id, const std::string& hash);

/// Inne of the account as a JSON object (empty when unset or not an object).
kit::json::doc inne_konta(kit::db::store& server, int64_t user_id);

/// The account must choose a new password (it signed in with a mailed one).
bool haslo_do_zmiany(kit::db::store& server, int64_t user_id);
bool ustaw_haslo_do_zmiany(kit::db::store& server, int64_t user_id, bool zmienic);

}  // namespace dira
