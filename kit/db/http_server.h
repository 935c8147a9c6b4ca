#pragma once
// The server side over HTTP(S): a service_registry and one store behind TLS, with cpp-httplib
// parsing the requests.
//
// Wire form (what make_https speaks):
//   POST <root>/auth             body {"login":..,"password":..} -> {"token":..,"id":..,"logon":..,"display":..}
//   GET  <root>/timestamp        -> the server's clock, Unix seconds (no session needed)
//   GET|PUT|DELETE|POST <root>/<Table>[/<id>]/<method>?n=v  with "Authorization: Bearer <token>"
// Every call but auth, timestamp and the registry's public methods needs a live session (else
// 401); the registry checks the rights of the session's account per method. Calls are served
// one at a time on the store, since it belongs to one thread at once; password hashes are
// computed outside that (the registry's unlocked work), so that logins do not hold up calls.
//
// What an unauthenticated client can make the server spend is bounded: connections per
// address and in all (past either limit, a connection that only holds its slot - in its TLS
// hello, its headers or a keep-alive wait - is shut down to make room, the one from the
// address holding most first, so that slow clients never lock out working ones), a deadline for the TLS handshake and the headers of every request, a
// body limit per method checked before the body is read (the session first), with chunked
// bodies counted as they come (413 past it), and a growing wait (429) after failed sign-ins
// per login from one address, per address and per login from all addresses (an attempt
// counts before it is checked, so that simultaneous guesses gain nothing; while a wait runs
// only a remembered sign-in is checked, so that a stranger's guesses never keep the owner's
// device out, nor anyone longer than max_delay after the last guess checked). Sessions end after their idle time (the account's own, else
// session_idle) and after session_lifetime, and whenever the registry's account_check says
// the account changed its password or may no longer sign in. Work a call leaves for after its
// answer (a mail) runs on a thread of the server's own, never on the caller's connection.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kit::db {

class store;
class service_registry;

struct tls_files {
  std::filesystem::path cert;  ///< PEM certificate (chain)
  std::filesystem::path key;   ///< PEM private key
};

struct http_server_options {
  std::string root;  ///< the model root every URI begins with
  /// A session unused this long is dropped, unless its account names an idle time of its own.
  std::chrono::minutes session_idle{240};
  /// Plain HTTP is only for tests and loopback set-ups; the program's server always has TLS.
  bool allow_plain = false;
  /// A session ends this long after its sign-in, however busy.
  std::chrono::minutes session_lifetime{12 * 60};

  // --- connections ---
  int max_connections = 256;
  int max_per_address = 32;  ///< an office behind one address shares it
  /// The TLS handshake and the request line and headers of each request must arrive within it.
  std::chrono::milliseconds header_deadline{10'000};
  /// The TLS handshake must be done within it (a connection that never starts TLS).
  std::chrono::milliseconds tls_deadline{5'000};
  std::chrono::milliseconds read_idle{15'000};   ///< longest silence inside a request
  std::chrono::milliseconds keep_alive{5'000};   ///< longest wait for the next request
  size_t max_header_bytes = size_t{64} << 10;
  /// Bytes a second a body must average once the header deadline has passed.
  size_t min_body_rate = size_t{16} << 10;

  // --- large bodies ---
  /// Bodies of methods with stream_body one account may send at once (429 past it).
  int uploads_per_account = 2;
  /// Where those bodies wait for their call (unnamed files); empty = the system's temp folder.
  std::filesystem::path spool;

  // --- sign-ins ---
  size_t max_auth_body = size_t{16} << 10;
  int free_failures_per_login = 3;  ///< per login from one address
  int free_failures_per_address = 20;
  /// Per login from all addresses together (guesses spread over many addresses).
  int free_failures_per_account = 5;
  /// The wait after the first failure past the free ones; it doubles with each further one.
  std::chrono::milliseconds first_delay{1'000};
  std::chrono::milliseconds max_delay{15 * 60'000};
  /// The clock those waits are measured by; empty = steady_clock (a test moves one of its own).
  std::function<std::chrono::steady_clock::time_point()> clock;
};

class http_server {
 public:
  http_server(store& data, const service_registry& registry, http_server_options options);
  ~http_server();
  http_server(const http_server&) = delete;
  http_server& operator=(const http_server&) = delete;

  /// Binds addr:port (port 0 = any free one) and serves on a thread of its own; the bound
  /// port, or 0 when the certificate cannot be loaded or the address cannot be bound.
  /// Empty tls files serve plain HTTP, only when options.allow_plain is set. TLS is 1.2 or
  /// later with forward-secret key exchange only.
  int start(const std::string& addr, int port, const tls_files& tls);
  /// Binds and serves on the calling thread until stop() (from another thread or a signal
  /// handler's thread); false when it could not start.
  bool listen(const std::string& addr, int port, const tls_files& tls);
  void stop();
  int port() const;

 private:
  struct impl;
  std::unique_ptr<impl> m;
};

}  // namespace kit::db
