#pragma once
// The REST client over HTTPS (libcurl) for the account server, the price-register server and
// map-served projects. Wire form: <root>/<Table>[/<id>]/<method>?n=v, the session as a bearer
// token issued by "<root>/auth", the clock from "<root>/timestamp" (see http_server.h).

#include <chrono>
#include <memory>
#include <string>

#include "kit/db/rest.h"

namespace kit::db {

struct https_options {
  std::string host;  ///< name or address, without scheme
  std::string root;  ///< the model root, the first segment of every URI
  int port = 443;
  /// Plain HTTP only when a setting asks for it (an office server on the LAN, 127.0.0.1).
  bool tls = true;
  /// The server's certificate and name are always checked; this adds a CA bundle to check
  /// against instead of the system store (a company CA, a test certificate).
  std::string ca_file;
  std::string proxy;         ///< "" = direct (the environment's proxy is ignored)
  std::string proxy_bypass;  ///< comma list of hosts reached directly
  std::chrono::milliseconds connect{1'200'000}, send{1'200'000}, receive{1'200'000};
  bool gzip = true;  ///< ask for compressed answers
};

/// A client that has not signed in yet; calls before sign_in are refused by the server (401).
std::unique_ptr<rest_client> make_https(https_options options);

}  // namespace kit::db
