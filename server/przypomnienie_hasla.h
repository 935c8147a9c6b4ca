#pragma once
// The password reminder of the account server.
//
// "haslo" (GET, no session needed; parameters L the address, T the product): when an active
//   account's login is the address L, a new random password is mailed to that address and
//   kept, as a salted hash only, as the account's pending password. The old password keeps
//   working until the pending one is first used to sign in; that sign-in makes it the
//   account's password and asks the account to choose its own. The answer {"tekst": ...} is the
//   same whether or not such an account exists, so that nobody can probe for accounts; 503
//   with a text when the server has no mail settings or the mail could not be sent (nothing
//   is then kept); 400 for a sub-account's login or no address. One mail per account a minute.

#include <optional>
#include <string>
#include <string_view>

#include "kit/db/server.h"
#include "kit/db/store.h"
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

/// The sign-in with an account's pending password: on a match the pending password becomes
/// the account's password and the account must change it. Nothing when it does not match.
std::optional<kit::db::signed_in> zaloguj_nowym_haslem(kit::db::store& server, std::string_view login,
                                                       std::string_view password);

/// The account must choose a new password (it signed in with a mailed one).
bool haslo_do_zmiany(kit::db::store& server, int64_t user_id);
bool ustaw_haslo_do_zmiany(kit::db::store& server, int64_t user_id, bool zmienic);

}  // namespace dira
