#pragma once
// The account server's record services on the per-user table Dane. A client names the
// service and passes parameters; every query here is the server's own with its values bound,
// and the caller's account decides whose records it may read or write.
//
// "opc" (GET, PUT on Dane):
//   GET without "O": the signed-in account's option record (Typ "opc", User = the account);
//     one not stored yet comes back with ID 0 and Opc {} so that the client can fill it.
//   GET with "O" = a record name and "D" = "1" (shared default: the record of that name of
//     the shared account) or "0" (the record of that name of the account's owner).
//   PUT of a bare object: stores it as the account's option record; answers its id.
//   PUT of a one-element array: stores a named record of the account's owner (its Typ names
//     it, its User must be the owner or empty); answers its id.
//   A record that is not there is answered with ID 0 and every field empty.
//   Another account's option record (Typ "opc") is that account's own: of the shared
//   account's one only the member "symb" (the map symbols) is answered, of any other nothing.
// "dane1" (GET on Dane): one record by id, or by "U" (user id) and "T" (record name), or by
//   "S" in the one form "(user=<n>) and (typ='<name>')"; only the account's own, its owner's
//   and the shared account's records are answered.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/db/server.h"
#include "kit/db/store.h"

namespace dira {

/// The account whose records are the shared defaults of every account.
inline constexpr int64_t konto_wspolne = 1;

/// Registers "opc" and "dane1".
void dodaj_uslugi_konta(kit::db::service_registry& registry);

/// The owner of an account's shared records: its MainUser when set, else the account itself.
int64_t wlasciciel_konta(kit::db::store& server, int64_t user_id);

/// The sign-in rule: an active account (CanUserLog) whose password matches its stored hash.
std::optional<kit::db::signed_in> zaloguj_konto(kit::db::store& server, std::string_view login,
                                                std::string_view password);

}  // namespace dira
