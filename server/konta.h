#pragma once
// Accounts of the account server: the rights a session gets, the built-in accounts of a new
// database, the sign-in and the services of the signed-in account itself.
//
// "konto" (GET): the signed-in account: ID, LogonName, DisplayName, MainUser (the owner of its
//   shared records), haslo_domyslne (its password still has the built-in accounts' default
//   hash, or it signed in with a mailed password), wersja_dostepna and aktualizacja_wymagana (what the maker offers).
// "haslo_zmien" (PUT, body {"stare": <current password>, "haslo": <new password>}): the server
//   salts and hashes the new password and stores only the hash; 400 for a password shorter
//   than 6 characters, 403 when the current one is wrong (counted like a failed sign-in). It
//   ends the account's other sessions and its sign-in tokens.
// "haslo" (GET, no session): the password reminder by e-mail (przypomnienie_hasla.h).
// "token" (PUT, body {"haslo": the account's password or one of its tokens}): a new sign-in
//   token for "remember me" ({"token": 64 hex digits}); 403 for a wrong password (counted like
//   a failed sign-in). The server keeps only the hashes of the account's last five with their
//   expiry (SHA-256: a random secret of 256 bits needs no slow hash), and the sign-in takes a
//   token in place of the password, so that no client has to keep a password; a token signs
//   in without the password's PBKDF2. Deactivating the account (NieAkt, by any tool) removes its tokens and its
//   mailed password.
//
// The sign-in costs the same whatever the login: an unknown or inactive login is checked
// against stand-in hashes, and every stored password hash is checked at the cost of the
// default one ([Konta] haslo_domyslne); only a token that signs in skips them. Every call reads the account again (account_check): a deactivated
// account or a changed password ends its sessions, and an account still on its default or a
// mailed password may do nothing but read "konto" and change its password.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/net/mail.h"

namespace dira {

/// Rights of a session: every active account has prawo_konto; accounts of the group "Admin"
/// also prawo_admin (all accounts' documents, the shared templates).
inline constexpr uint32_t prawo_konto = 1;
inline constexpr uint32_t prawo_admin = 2;

/// Settings of the account server (its settings file, or the program's for the in-process one).
struct ustawienia_kont {
  /// The stored-form hash (kit::db::hash_password) given to the built-in accounts "Admin" and
  /// "User" of a new database; an account whose hash still equals it must change its password.
  std::string haslo_domyslne;
  std::string wersja_dostepna;
  bool aktualizacja_wymagana = false;
  /// Where the password reminder mails new passwords from; nothing = no reminder by mail.
  std::optional<kit::net::mail_settings> poczta;
  /// How long a "remember me" token signs in.
  std::chrono::days waznosc_tokenu{30};
  /// Bytes an account's documents and their versions may take on the server; 0 = no limit.
  uint64_t limit_konta = uint64_t{1024} << 20;
};

/// The PBKDF2 iterations of every password hash the server makes and checks: those of
/// haslo_domyslne, else kit::db::password_iterations.
int koszt_hasel(const ustawienia_kont& ustawienia);

/// A database without accounts gets the groups "Admin" and "User" and the built-in accounts
/// "Admin" (id 1, the keeper of the shared records) and "User", both with the default hash.
/// The default letter template is added first when the server holds none (server/wzor_pisma.h).
/// False when the database cannot be written or the default hash is empty (no account is
/// then made, so nobody can sign in with a password built into the program).
bool przygotuj_konta(kit::db::store& server, const ustawienia_kont& ustawienia);

/// The sign-in rule with the session's rights, "konto", "haslo_zmien", "token" and "haslo".
void dodaj_uslugi_logowania(kit::db::service_registry& registry, const ustawienia_kont& ustawienia);

/// Every service of the account server: accounts, options and records, documents.
void dodaj_uslugi_serwera(kit::db::service_registry& registry, const ustawienia_kont& ustawienia);

}  // namespace dira
