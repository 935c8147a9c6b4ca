#pragma once
// HTTP(S) requests over libcurl: proxy, verified TLS (1.2 and later), time-outs, a redirect
// policy, progress with cancel, response headers, and bodies streamed into files.
// Blocking; one request per call; safe to call from any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/value.h"

namespace kit::net {

/// Settings shared by every request of the program, set once at start.
struct net_settings {
  std::string proxy;         ///< "host:port" or a proxy URL; "" = no proxy (environment ignored)
  std::string proxy_bypass;  ///< comma list of hosts reached directly
  bool verify_peer = true;   ///< check the server's certificate against the system store
  std::string ca_file;       ///< a CA bundle to verify against instead of the system store
  std::string user_agent;
};

void set_defaults(const net_settings& settings);
net_settings defaults();

/// The proxy named by the first line of a proxy file (trimmed); "" when absent or empty.
std::string read_proxy_file(const std::filesystem::path& file);

/// The body limit of a request that names none: a service's page or picture.
inline constexpr int64_t k_max_body = int64_t{64} << 20;
/// Limits of the services' answers: a capabilities or description document, a short answer
/// (a parcel's outline, a feature's info, a height).
inline constexpr int64_t k_max_dokument = int64_t{16} << 20;
inline constexpr int64_t k_max_krotka = int64_t{1} << 20;
/// Bytes of all header lines of one answer at most.
inline constexpr int64_t k_max_headers = int64_t{256} << 10;

/// The error of an answer past its limit.
std::string msg_za_duza(int64_t limit);

struct request {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{10'000};  ///< the whole exchange, redirects included
  /// Redirects followed at most; 0 = none (a 3xx comes back to the caller). Only http and
  /// https targets are followed, and never from https down to http.
  int max_redirects = 10;
  std::optional<std::pair<std::string, std::string>> basic_auth;
  /// The body is streamed into a temporary file beside this one and renamed over it on
  /// success only; nothing is left behind otherwise.
  std::optional<std::filesystem::path> save_to;
  bool save_only_2xx = true;  ///< a status outside 200..299 is then an error, not a file
  progress on_progress;       ///< (received, total or -1); returning false cancels
  /// Bytes of the body at most, in memory or in the file, counted as they are handed over (so
  /// after any decoding): a larger answer is cut off as an error (msg_za_duza), an announced
  /// larger length is refused before its body. Each client sets what its service needs.
  int64_t max_body = k_max_body;
};

struct response {
  int status = 0;  ///< final HTTP status; 0 when no answer came
  std::string status_text;
  /// Header lines of every answer in order (the redirects' first), names as sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;   ///< empty when the body went to save_to
  std::string error;  ///< "" on success; else what went wrong (transport, policy, status, file)
  /// No server answered: its name was not found, the connection was refused or timed out (no
  /// network, most often). A caller tells the user so in its own words.
  bool unreachable = false;
  std::string effective_url;

  bool ok() const { return error.empty(); }
  /// Case-insensitive; the last occurrence.
  std::optional<std::string> header(std::string_view name) const;
  /// Every value of a header, e.g. each Location seen.
  std::vector<std::string> all(std::string_view name) const;
  /// The file name a Content-Disposition header proposes, as sent (not yet made safe).
  std::optional<std::string> content_disposition_filename() const;
};

response send(const request& req);
response get(std::string url, std::chrono::milliseconds timeout = std::chrono::milliseconds{10'000},
             int64_t max_body = k_max_body);

std::string url_encode(std::string_view text);
std::string build_query(const std::vector<std::pair<std::string, std::string>>& params);

/// A plain file name from a server-proposed name: its last path segment only, with control
/// characters and :*?"<>| removed; "", "." and ".." give `fallback`.
std::string safe_file_name(std::string_view server_name, std::string_view fallback);

}  // namespace kit::net
