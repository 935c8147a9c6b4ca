#pragma once
// The shell's option stores: the project's options (the Opcje row "opc" of the open project),
// the signed-in account's options (its option record on the account server) and section [Opc]
// of opcje.ini in the per-user folder, as one store (magazyn_sesji) that the shell hands to
// logic. The entries that name the options are declared by their owners (the opcje_wpisy.h of
// each folder).
//
// Each database store is cached: reading reads only the cache; a change reloads the cache,
// changes it and writes it back at once, or, inside `razem` of that store, changes only the
// cache, which `razem` saves once at its end. The store is given its clients (the open project,
// the account server) as they come and go; without one, reading gives the defaults and nothing
// is stored. The caches, the clients and a batch in progress are the store's own: the shell's
// store (opcje_sesji) is plain state of the main thread, a worker gets a copy made there
// (migawka_opcji). Member names are compared ignoring the case of ASCII letters.

#include <cstdint>
#include <expected>
#include <memory>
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

/// The stores of the shell. How a member reads (whichever store holds it):
/// - a whole number: the number 12 or the text "12"; the default for null, "12a" or 12.5;
/// - text: a number in its decimal form; the default for null;
/// - a Boolean: true exactly when the member is the number 1 or a text reading as 1; a member
///   holding anything else (null included) is false; the default only when it is absent;
/// - a date: an ISO 8601 date, date-time or time; 0 days for a text that is none; the default
///   for an absent or empty member, and in the project store for "1899-12-29".
/// A change replaces the member or appends it; a date below day 100 makes an existing member
/// null and adds no missing one, from day 100 on it is the ISO text ("2024-03-05" without a
/// time part, else "2024-03-05T14:07:00"), added when missing only above day 100. The place
/// `ini` reads and writes opcje.ini of the per-user folder (opcje_z_ini).
class magazyn_sesji final : public magazyn_opcji {
 public:
  magazyn_sesji();
  ~magazyn_sesji() override;
  magazyn_sesji(const magazyn_sesji&) = delete;
  magazyn_sesji& operator=(const magazyn_sesji&) = delete;

  /// The client of the project store (the open project; nullptr when none is). Another client
  /// than before empties the cache.
  void ustaw_projekt(kit::db::store* projekt);
  /// The client of the user store (the account server; nullptr when not connected). Another
  /// client than before empties the cache.
  void ustaw_serwer(kit::db::rest_client* serwer);
  /// Reloads the cache of `m` from its client; nothing when the client is missing (or for the
  /// ini file, which is read at each use). The project store creates its "opc" row (with {})
  /// when the project has none; a failed server answer leaves the user store empty and comes
  /// back as the failed call "opc_srv-r".
  std::expected<void, blad_serwera> wczytaj(miejsce_opcji m);
  /// Writes the cache of `m` back; nothing stored when the client or the cache is missing or
  /// the write failed (the user store's failed call is "opc_srv-w").
  wynik_opcji zapisz(miejsce_opcji m);
  /// Empties both caches and lets both clients go (tests and the closing of the shell).
  void wyczysc();

  int czytaj_int(miejsce_opcji m, std::string_view klucz, int def) const override;
  std::string czytaj_str(miejsce_opcji m, std::string_view klucz, std::string_view def) const override;
  bool czytaj_bool(miejsce_opcji m, std::string_view klucz, bool def) const override;
  kit::date_time czytaj_date(miejsce_opcji m, std::string_view klucz, kit::date_time def) const override;
  wynik_opcji ustaw_int(miejsce_opcji m, std::string_view klucz, int v) override;
  wynik_opcji ustaw_str(miejsce_opcji m, std::string_view klucz, std::string_view v) override;
  wynik_opcji ustaw_date(miejsce_opcji m, std::string_view klucz, kit::date_time v) override;
  wynik_opcji razem(miejsce_opcji m, const std::function<void()>& zmiany) override;
  /// The caches as they stand (a migawka_opcji): a worker reads them while the main thread
  /// changes them.
  std::unique_ptr<magazyn_opcji> kopia() const override;

 private:
  friend class migawka_opcji;
  struct stan;
  std::unique_ptr<stan> m_stan;
};

/// The shell's store (main thread): what app/ and the ui/ libraries hand to logic
/// (session().opcje); app/sesja gives it its clients.
magazyn_sesji& opcje_sesji();

/// A copy of a store's options taken when made (on the thread that owns the store), for a
/// worker thread: it reads only its copy, and changes only that copy (they come back as stored
/// nowhere). The ini options are not in it: an ini entry reads as its default.
class migawka_opcji final : public magazyn_opcji {
 public:
  /// A copy of the shell's store.
  migawka_opcji();
  explicit migawka_opcji(const magazyn_sesji& zrodlo);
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

}  // namespace dira
