#pragma once
// The option stores: the project's options (the Opcje row "opc" of the open project), the
// signed-in account's options (its option record on the account server) and the Boolean
// keys of section [Opc] of opcje.ini in the per-user folder.
//
// Each database store is cached: getters read only the cache, a setter reloads the cache,
// changes it and writes it back at once unless opc_wsad is set, in which case the caller
// reloads and saves around its batch. The caches and opc_wsad are plain state of the main
// thread. Member names are compared ignoring the case of ASCII letters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/json/doc.h"
#include "kit/value.h"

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

// --- setters: replace the member or append it ---
//
// Each returns false when nothing was stored: the store's client is missing, the reload
// failed or gave no usable options, or the save failed. With opc_wsad set, true means the
// cache holds the value.

bool opc_set_int(bool srv, std::string_view name, int value);
/// Stores 1 or 0.
bool opc_set_bool(bool srv, std::string_view name, bool value);
bool opc_set_str(bool srv, std::string_view name, std::string_view value);
/// Below day 100 an existing member becomes null and a missing one is not added; from day
/// 100 on an existing member gets the ISO text ("2024-03-05" without a time part, else
/// "2024-03-05T14:07:00"); a missing member is added only above day 100.
bool opc_set_data(bool srv, std::string_view name, kit::date_time value);

// --- loading and saving the caches ---

/// Reloads one cache; nothing when its client is missing. The project store creates its
/// "opc" row (with {}) when the project has none; a failed server answer shows the toast
/// "Błąd połączenia z serwerem (opc_srv-r)" and leaves the user store empty.
void opc_wczytaj(bool srv);
/// Writes the cache back; false when the client or the cache is missing or the write failed
/// (for the user store with the toast "Błąd połączenia z serwerem (opc_srv-w)").
bool opc_zapisz(bool srv);
/// Empties both caches (tests and the closing of the shell).
void opc_wyczysc();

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

/// Fetches the named record of the account (shared false) or the shared default of that name
/// (shared true); a name the server does not know gives a record with ID 0 and no Opc.
/// Nothing, with the toast "Błąd połączenia z serwerem (opc-get)", when the call fails.
std::optional<rekord_dane> opc_srv_pobierz(std::string_view name, bool shared);
/// Stores a named record (Typ = its name, User = main_user_id); the id the server answers,
/// 0 with the toast "Błąd połączenia z serwerem (opc-set)" when the call fails.
int64_t opc_srv_zapisz(const rekord_dane& record);

// --- opcje.ini ---

/// Key `name` of section [Opc] of dir_user + "opcje.ini": a whole number 0 gives false, any
/// other whole number true; a missing key or another text gives the default.
bool ini_opc_bool(std::string_view name, bool def);

}  // namespace dira
