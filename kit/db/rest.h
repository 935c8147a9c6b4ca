#pragma once
// One REST client interface for the account server, the price-register server and
// map-served projects. The in-process client runs the server's services over a local
// SQLite file in this process; the HTTPS client comes later.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::db {

class store;
class service_registry;
struct model;

/// status 0 = no connection. 200 OK, 201 stored, 404 missing (body starts {"errorCode":404,).
struct call_result {
  int status = 0;
  std::string body;
};

struct session_user {
  int64_t id = 0;
  std::string logon, display;
};

using query_list = std::vector<std::pair<std::string, std::string>>;

/// Why a call reached no server (status 0).
enum class connection_failure {
  none,
  certificate,       ///< the server's certificate is not trusted (or the CA file cannot be read)
  certificate_name,  ///< the certificate is not for the address connected to
  host_not_found,    ///< the address does not resolve
  refused,           ///< nothing accepts connections there
  timeout,           ///< no answer in time
  other,
};

class rest_client {
 public:
  virtual ~rest_client() = default;

  // --- calls: <root>/<Table>[/<id>]/<method>?n=v ---
  virtual call_result get(std::string_view method, const query_list& query = {}, std::string_view table = {},
                          int64_t id = 0) = 0;
  virtual call_result put(std::string_view method, std::string_view body, std::string_view table = {},
                          int64_t id = 0) = 0;
  virtual call_result del(std::string_view method, std::string_view table = {}, int64_t id = 0) = 0;

  // --- session ---
  /// Reachability test (and clock offset for remote servers).
  virtual bool time_sync() = 0;
  virtual bool sign_in(std::string_view login, std::string_view password) = 0;
  virtual const session_user& user() const = 0;
  /// The server's answer to the last sign_in: 200 signed in, 401 refused, 429 too many
  /// failed attempts (the login or the address must wait), 0 no connection.
  int sign_in_status() const { return m_sign_in_status; }
  /// Why the last exchange with the server failed to reach it (none once it answered).
  connection_failure last_failure() const { return m_failure; }
  /// Called once when a call is refused with 401/403 (but for the refusals while the account
  /// must change its password); true repeats the call once.
  std::function<bool()> on_auth_failed;

  /// In-process only: direct record access to the file.
  virtual store* local_store() { return nullptr; }

 protected:
  /// A refusal that signing in again would not change.
  static bool worth_signing_in_again(const call_result& r);
  int m_sign_in_status = 0;
  connection_failure m_failure = connection_failure::none;
};

/// The errorText of a call refused while the account must change its password.
inline constexpr const char* password_change_required_text = "Password Change Required";

/// Serves calls by the registry's handlers against a store over the file db (its schema made
/// to hold the model). With authenticate, every call before a successful sign_in is refused
/// with 401. nullptr when the file cannot be opened.
std::unique_ptr<rest_client> make_inprocess(const std::filesystem::path& db, const model& m,
                                            service_registry& registry, bool authenticate = false);

/// The error body every refused call carries: {"errorCode":<status>,"errorText":"<text>"}.
std::string error_body(int status, std::string_view text);

}  // namespace kit::db
