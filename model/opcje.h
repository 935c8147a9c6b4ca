#pragma once
// The option stores: the project's options (the Opcje row "opc" of the open project), the
// signed-in account's options (its option record on the account server) and the Boolean
// keys of section [Opc] of opcje.ini in the per-user folder.
//
// Each database store is cached: getters read only the cache, a setter reloads the cache,
// changes it and writes it back at once unless opc_wsad is set, in which case the caller
// reloads and saves around its batch. The shell hands each store its client (the open
// project, the account server) as they come and go; without one, getters give their defaults
// and setters store nothing. The caches, the clients and opc_wsad are plain state of the main
// thread. Member names are compared ignoring the case of ASCII letters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/blad_serwera.h"
#include "common/magazyn_opcji.h"
#include "kit/json/doc.h"
#include "kit/value.h"

namespace kit::db {
class store;
class rest_client;
}  // namespace kit::db

namespace dira {

/// Store selector of every operation: false the project store, true the user store.
inline constexpr bool opc_projekt = false;
inline constexpr bool opc_serwer = true;

/// The batch flag: while set, setters change only the cache.
extern bool opc_wsad;

// --- getters: the default whenever the store, the cache or the member is not there ---

/// The member as a whole decimal number (the number 12 or the text "12"); default for
/// null, "12a" or 12.5.
int opc_get_int(bool srv, std::string_view name, int def);
/// The member as text (a number in its decimal form); default for null.
std::string opc_get_str(bool srv, std::string_view name, std::string_view def);
/// True exactly when the member is the number 1 or a text reading as 1; a member holding
/// anything else (null included) is false; the default only when the member is absent.
bool opc_get_bool(bool srv, std::string_view name, bool def);
/// The member read as an ISO 8601 date, date-time or time; 0 days for a text that is none.
/// The default for an absent or empty member, and in the project store for "1899-12-29".
kit::date_time opc_get_data(bool srv, std::string_view name, kit::date_time def);

// --- setters: replace the member or append it (wynik_opcji: common/magazyn_opcji.h; with
// opc_wsad set, true means the cache holds the value) ---

wynik_opcji opc_set_int(bool srv, std::string_view name, int value);
/// Stores 1 or 0.
wynik_opcji opc_set_bool(bool srv, std::string_view name, bool value);
wynik_opcji opc_set_str(bool srv, std::string_view name, std::string_view value);
/// Below day 100 an existing member becomes null and a missing one is not added; from day
/// 100 on an existing member gets the ISO text ("2024-03-05" without a time part, else
/// "2024-03-05T14:07:00"); a missing member is added only above day 100.
wynik_opcji opc_set_data(bool srv, std::string_view name, kit::date_time value);

// --- the clients, loading and saving the caches ---

/// The client of the project store (the open project; nullptr when none is). Another client
/// than before empties the cache.
void opc_ustaw_projekt(kit::db::store* projekt);
/// The client of the user store (the account server; nullptr when not connected). Another
/// client than before empties the cache.
void opc_ustaw_serwer(kit::db::rest_client* serwer);

/// Reloads one cache from its client; nothing when the client is missing. The project store
/// creates its "opc" row (with {}) when the project has none; a failed server answer leaves
/// the user store empty and comes back as the failed call "opc_srv-r".
std::expected<void, blad_serwera> opc_wczytaj(bool srv);
/// Writes the cache back; nothing stored when the client or the cache is missing or the write
/// failed (the user store's failed call is "opc_srv-w").
wynik_opcji opc_zapisz(bool srv);
/// Empties both caches and lets both clients go (tests and the closing of the shell).
void opc_wyczysc();

// --- the stores behind the interface logic is handed ---

/// The stores above (the shell's caches and clients) as a magazyn_opcji: what app/ and the
/// ui/ libraries hand to logic on the main thread (session().opcje). Section [Opc] of
/// opcje.ini is read through ini_opc_bool; ini options cannot be set through it.
magazyn_opcji& opcje_sesji();

/// A copy of both stores' options taken when made (main thread), for a worker thread: it reads
/// only its copy, and changes only that copy (they come back as stored nowhere). The ini
/// options are not in it: an ini entry reads as its default.
class migawka_opcji final : public magazyn_opcji {
 public:
  migawka_opcji();
  int czytaj_int(miejsce_opcji m, std::string_view klucz, int def) const override;
  std::string czytaj_str(miejsce_opcji m, std::string_view klucz, std::string_view def) const override;
  bool czytaj_bool(miejsce_opcji m, std::string_view klucz, bool def) const override;
  kit::date_time czytaj_date(miejsce_opcji m, std::string_view klucz, kit::date_time def) const override;
  wynik_opcji ustaw_int(miejsce_opcji m, std::string_view klucz, int v) override;
  wynik_opcji ustaw_str(miejsce_opcji m, std::string_view klucz, std::string_view v) override;
  wynik_opcji ustaw_date(miejsce_opcji m, std::string_view klucz, kit::date_time v) override;
  wynik_opcji razem(miejsce_opcji m, const std::function<void()>& zmiany) override;
  std::unique_ptr<magazyn_opcji> kopia() const override;

 private:
  migawka_opcji(std::optional<kit::json::doc> projekt, std::optional<kit::json::doc> serwer);
  std::optional<kit::json::node> czlon(miejsce_opcji m, std::string_view klucz) const;
  mutable std::optional<kit::json::doc> m_projekt, m_serwer;
};

// --- named records of the account server ---

/// One per-user record of the account server (table Dane) as the JSON object the server
/// answers: ID, Typ, User, Dok, Dok2 (Base64), Info, Uwagi, Opc. Members the caller does not
/// touch travel back unchanged.
class rekord_dane {
 public:
  rekord_dane();
  explicit rekord_dane(kit::json::doc obj);

  int64_t id() const;
  std::string typ() const;
  void set_typ(std::string_view typ);
  int64_t user() const;
  void set_user(int64_t user);
  /// The options object; nullopt when Opc is null or missing.
  std::optional<kit::json::node> opc() const;
  /// Opc made an empty object when it is not one; the node to fill.
  kit::json::node opc_obiekt();
  kit::json::node root() const { return m_obj.root(); }
  std::string json() const { return m_obj.write(); }

 private:
  mutable kit::json::doc m_obj;
};

/// Fetches from the account server the named record of the account (shared false) or the
/// shared default of that name (shared true); a name the server does not know gives a record
/// with ID 0 and no Opc. The failed call "opc-get" when the call fails.
wynik_serwera<rekord_dane> opc_srv_pobierz(kit::db::rest_client& srv, std::string_view name, bool shared);
/// Stores a named record (Typ = its name, User = main_user_id); the id the server answers,
/// the failed call "opc-set" when the call fails.
wynik_serwera<int64_t> opc_srv_zapisz(kit::db::rest_client& srv, const rekord_dane& record);

// --- opcje.ini ---

/// Key `name` of section [Opc] of dir_user + "opcje.ini": a whole number 0 gives false, any
/// other whole number true; a missing key or another text gives the default.
bool ini_opc_bool(std::string_view name, bool def);

}  // namespace dira
