#pragma once
// The server side over HTTP(S): cpp-httplib in front of a service_registry and one store.
//
// Wire form (what make_https speaks):
//   POST <root>/auth             body {"login":..,"password":..} -> {"token":..,"id":..,"logon":..,"display":..}
//   GET  <root>/timestamp        -> the server's clock, Unix seconds (no session needed)
//   GET|PUT|DELETE|POST <root>/<Table>[/<id>]/<method>?n=v  with "Authorization: Bearer <token>"
// Every call but auth, timestamp and the registry's public methods needs a live session (else
// 401); the registry checks the rights of the session's account per method. Calls are served one at a time, since the store
// belongs to one thread at once.

#include <chrono>
#include <cstdint>
#include <filesystem>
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
  std::chrono::minutes session_idle{240};  ///< a session unused this long is dropped
  /// Plain HTTP is only for tests and loopback set-ups; the program's server always has TLS.
  bool allow_plain = false;
};

class http_server {
 public:
  http_server(store& data, const service_registry& registry, http_server_options options);
  ~http_server();
  http_server(const http_server&) = delete;
  http_server& operator=(const http_server&) = delete;

  /// Binds addr:port (port 0 = any free one) and serves on a thread of its own; the bound
  /// port, or 0 when the certificate cannot be loaded or the address cannot be bound.
  /// Empty tls files serve plain HTTP, only when options.allow_plain is set.
  int start(const std::string& addr, int port, const tls_files& tls);
  /// Binds and serves on the calling thread until stop() (from another thread or a signal
  /// handler's thread); false when it could not start.
  bool listen(const std::string& addr, int port, const tls_files& tls);
  void stop();
  int port() const;

 private:
  bool impl_bind(const std::string& addr, int port, const tls_files& tls);
  struct impl;
  std::unique_ptr<impl> m;
};

}  // namespace kit::db
