#pragma once
// The server side of the REST layer: named services over a store, and salted password
// hashes. Clients name a method and pass parameters; the registry owns the SQL, so no SQL
// text from a client is ever run.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/rest.h"

namespace kit::db {

enum class http_verb : unsigned { get = 1, put = 2, del = 4, post = 8 };

/// A set of verbs: http_verb::get | http_verb::put.
struct verbs {
  unsigned bits = 0;
  verbs(http_verb v) : bits(static_cast<unsigned>(v)) {}  // implicit: one verb is a set
  explicit verbs(unsigned b) : bits(b) {}
  bool has(http_verb v) const { return (bits & static_cast<unsigned>(v)) != 0; }
};
inline verbs operator|(verbs a, verbs b) { return verbs(a.bits | b.bits); }
inline verbs operator|(http_verb a, http_verb b) { return verbs(a) | verbs(b); }

struct request_ctx {
  int64_t user_id = 0;
  std::string logon;
  uint32_t rights = 0;
  std::string table;
  int64_t id = 0;
  std::map<std::string, std::string> query;
  std::string body;
  http_verb verb = http_verb::get;
};

using service_handler = std::function<call_result(request_ctx&, store&)>;

/// Who signed in, and with which rights; what the sign-in hook answers.
struct signed_in {
  session_user user;
  uint32_t rights = 0;
};

/// Services by method name (ASCII-case-insensitive) with the verbs they answer and the
/// rights they need.
class service_registry {
 public:
  void add(std::string method, verbs allowed, service_handler handler, uint32_t required_rights = 0);
  /// A method that callers reach without signing in (a forgotten password): it runs with
  /// user_id 0 and no rights, or with the caller's session when there is one.
  void add_public(std::string method, verbs allowed, service_handler handler);
  /// True for a method registered with add_public.
  bool is_public(std::string_view method) const;

  /// Runs the method: 404 for an unknown method or table, 405 for a verb it does not
  /// answer, 403 when ctx.rights lack what it needs, else the handler's answer.
  call_result dispatch(std::string_view method, request_ctx& ctx, store& s) const;

  /// Checks a login (typically against a user table with verify_password); nullopt refuses.
  std::function<std::optional<signed_in>(store&, std::string_view login, std::string_view password)> sign_in;

 private:
  struct entry {
    std::string method;
    verbs allowed;
    service_handler handler;
    uint32_t rights;
    bool open = false;
  };
  std::vector<entry> m_entries;
};

/// PBKDF2-HMAC-SHA256 with a 16-byte random salt, encoded "pbkdf2$<iterations>$<salt>$<hash>"
/// (salt and hash in Base64). Empty on a failure of the random source. The iteration count
/// travels in the text, so it can be raised later without breaking stored hashes.
inline constexpr int password_iterations = 600'000;
std::string hash_password(std::string_view password, int iterations = password_iterations);
/// True when password gives stored; compared in constant time. False for a malformed text.
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace kit::db
