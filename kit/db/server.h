#pragma once
// The server side of the REST layer: named services over a store, and salted password
// hashes. Clients name a method and pass parameters; the registry owns the SQL, so no SQL
// text from a client is ever run.

#include <chrono>
#include <cstddef>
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

class store;

/// Runs work that needs no store (password hashes) while other calls use the store: the HTTP
/// server lets go of the store's lock meanwhile, the in-process client just runs it.
using unlocked_runner = std::function<void(const std::function<void()>&)>;

struct request_ctx {
  int64_t user_id = 0;
  std::string logon;
  uint32_t rights = 0;
  std::string table;
  int64_t id = 0;
  std::map<std::string, std::string> query;
  std::string body;
  http_verb verb = http_verb::get;
  /// The account must change its password before it may do anything else.
  bool password_change_required = false;
  /// Given by the caller; empty runs the work directly.
  unlocked_runner unlocked;
  /// A method with stream_body: its body is in this file (from offset 0, body_size bytes), not
  /// in body; -1 when the caller gave the body in memory.
  int body_fd = -1;
  uint64_t body_size = 0;
  /// The caller takes a raw answer as a file (answer_fd) in place of the call_result's body.
  bool answer_to_file = false;

  // --- set by a handler ---
  /// Work done after the answer is sent (a mail), so that how long it takes tells the caller
  /// nothing; it gets the store as the call had it, and a runner for work without it.
  std::function<void(store&, const unlocked_runner&)> after;
  /// The account's credentials changed by this call: the caller's own session stays valid.
  bool renew_session = false;
  /// A password given with the call was wrong; the server counts it like a failed sign-in.
  bool password_failed = false;
  /// With answer_to_file: the answer's bytes, a file of the handler's that the caller sends
  /// from offset 0 and closes.
  int answer_fd = -1;
};

/// Runs fn through the runner, or directly when there is none.
void run_unlocked(const unlocked_runner& unlocked, const std::function<void()>& fn);

using service_handler = std::function<call_result(request_ctx&, store&)>;

/// Who signed in, and with which rights; what the sign-in hook answers.
struct signed_in {
  session_user user;
  uint32_t rights = 0;
};

/// What a session rests on, read again on every call: nullopt when the account may no
/// longer sign in (deactivated, removed).
struct account_state {
  uint32_t rights = 0;
  /// Changes whenever the account's password does: a session keeps the stamp it began with.
  std::string stamp;
  /// Longest pause between calls; 0 = the server's default.
  std::chrono::minutes idle{0};
  bool password_change_required = false;
};

/// The bytes of a body a method takes unless it says otherwise.
inline constexpr size_t default_max_body = size_t{1} << 20;

struct method_options {
  uint32_t rights = 0;                  ///< rights the session needs
  size_t max_body = default_max_body;   ///< longer bodies are refused (413) before they are read
  bool raw_body = false;                ///< body and answer are bytes, not UTF-8 JSON
  bool open = false;                    ///< reached without signing in
  bool before_password_change = false;  ///< served while the account must change its password
  /// The body goes to a temporary file (request_ctx::body_fd) as it comes, never into memory;
  /// an account has at most http_server_options::uploads_per_account of them at once.
  bool stream_body = false;
};

/// Services by method name (ASCII-case-insensitive) with the verbs they answer and the
/// rights they need.
class service_registry {
 public:
  void add(std::string method, verbs allowed, service_handler handler, uint32_t required_rights = 0);
  void add(std::string method, verbs allowed, service_handler handler, method_options options);
  /// A method that callers reach without signing in (a forgotten password): it runs with
  /// user_id 0 and no rights, or with the caller's session when there is one.
  void add_public(std::string method, verbs allowed, service_handler handler);
  /// True for a method registered with add_public.
  bool is_public(std::string_view method) const;
  /// The options of a method; nullptr for an unknown one.
  const method_options* options_of(std::string_view method) const;

  /// Runs the method: 404 for an unknown method or table, 405 for a verb it does not
  /// answer, 403 while the account must change its password (but for the methods that allow
  /// it) or when ctx.rights lack what the method needs, 400 for a body, query or table name
  /// that is no UTF-8 (but for raw bodies), else the handler's answer.
  call_result dispatch(std::string_view method, request_ctx& ctx, store& s) const;

  /// Checks a login (typically against a user table with verify_password); nullopt refuses.
  /// Hashing goes through unlocked, so that other calls are served meanwhile.
  std::function<std::optional<signed_in>(store&, std::string_view login, std::string_view password,
                                         const unlocked_runner& unlocked)>
      sign_in;
  /// A remembered sign-in alone (a token, checked without the slow hash and at the same cost
  /// for every login), tried while the login's or the address's guesses wait; unset: every
  /// attempt then waits.
  std::function<std::optional<signed_in>(store&, std::string_view login, std::string_view secret)>
      sign_in_remembered;
  /// The account's state for the session checks of every call; unset: sessions end only by
  /// their time limits.
  std::function<std::optional<account_state>(store&, int64_t user_id)> account_check;

 private:
  struct entry {
    std::string method;
    verbs allowed;
    service_handler handler;
    method_options options;
  };
  const entry* find(std::string_view method) const;
  std::vector<entry> m_entries;
};


/// PBKDF2-HMAC-SHA256 with a 16-byte random salt, encoded "pbkdf2$<iterations>$<salt>$<hash>"
/// (salt and hash in Base64). Empty on a failure of the random source. The iteration count
/// travels in the text, so it can be raised later without breaking stored hashes.
inline constexpr int password_iterations = 600'000;
std::string hash_password(std::string_view password, int iterations = password_iterations);
/// True when password gives stored; compared in constant time. False for a malformed text.
/// A stored hash of fewer than pad_to iterations is topped up with unused rounds, so that
/// checking any stored form costs the same.
bool verify_password(std::string_view password, std::string_view stored, int pad_to = 0);
/// The iteration count of a stored form; 0 when it is malformed.
int hash_iterations(std::string_view stored);
/// A stored form no password gives (a random secret's hash): checked against in place of a
/// missing hash, it costs what a real one does.
std::string stand_in_hash(int iterations = password_iterations);
/// PBKDF2 rounds this process has computed: the work of a check, for tests that compare it.
uint64_t password_rounds_spent();

}  // namespace kit::db
