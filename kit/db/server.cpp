/*
 * Puts the checks of a request in front of named service handlers, and makes and checks salted
 * password hashes kept as text. dispatch finds the method and turns the request away at the first
 * check it fails, so a handler runs only after all of them passed. hash_password writes the form
 * that verify_password takes apart; both derive through pbkdf2, which adds its rounds to the
 * process-wide rounds_spent. The two halves share no state.
 */
#include "kit/db/server.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <charconv>

#include "kit/io/base64.h"
#include "kit/utf8.h"
#include "kit/db/sql_text.h"
#include "kit/db/store.h"

namespace kit::db {
namespace {

constexpr size_t salt_size = 16;
constexpr size_t hash_size = 32;

// Atomic because hashing may run outside the store's lock, on several threads at once.
std::atomic<uint64_t> rounds_spent{0};

bool pbkdf2(std::string_view password, std::span<const std::byte> salt, int iterations, std::span<std::byte> out) {
  rounds_spent += static_cast<uint64_t>(iterations);
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(out.size()),
                           reinterpret_cast<unsigned char*>(out.data())) == 1;
}

// Rounds nobody reads, so that a cheap stored form costs what the padded one does.
void spend_rounds(int rounds) {
  if (rounds <= 0) return;
  const std::byte salt[salt_size] = {};
  std::byte out[hash_size];
  pbkdf2("", salt, rounds, out);
}

}  // namespace

std::string error_body(int status, std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    // Control bytes are dropped, not escaped. Without the cast, bytes from 0x80 up would be
    // negative where char is signed, and UTF-8 letters would vanish.
    if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
  }
  return "{\"errorCode\":" + std::to_string(status) + ",\"errorText\":\"" + escaped + "\"}";
}

void run_unlocked(const unlocked_runner& unlocked, const std::function<void()>& fn) {
  if (unlocked) unlocked(fn);
  else fn();
}

void service_registry::add(std::string method, verbs allowed, service_handler handler, uint32_t required_rights) {
  method_options o;
  o.rights = required_rights;
  add(std::move(method), allowed, std::move(handler), o);
}

void service_registry::add(std::string method, verbs allowed, service_handler handler, method_options options) {
  // Names are not checked for duplicates: find returns the first match, so a second entry of the
  // same name is not reached.
  m_entries.push_back({std::move(method), allowed, std::move(handler), options});
}

void service_registry::add_public(std::string method, verbs allowed, service_handler handler) {
  method_options o;
  o.open = true;
  add(std::move(method), allowed, std::move(handler), o);
}

const service_registry::entry* service_registry::find(std::string_view method) const {
  for (const auto& e : m_entries)
    if (same_name(e.method, method)) return &e;
  return nullptr;
}

bool service_registry::is_public(std::string_view method) const {
  const entry* e = find(method);
  return e && e->options.open;
}

const method_options* service_registry::options_of(std::string_view method) const {
  const entry* e = find(method);
  return e ? &e->options : nullptr;
}

call_result service_registry::dispatch(std::string_view method, request_ctx& ctx, store& s) const {
  if (!kit::utf8_valid(ctx.table)) return {400, error_body(400, "Bad Request")};
  // The table name is checked before the method is looked up, so an unknown table gives 404
  // whatever the method.
  if (!ctx.table.empty() && !s.schema().find(ctx.table)) return {404, error_body(404, "Not Found")};
  const entry* e = find(method);
  if (!e) return {404, error_body(404, "Not Found")};
  if (!e->allowed.has(ctx.verb)) return {405, error_body(405, "Method Not Allowed")};
  if (ctx.password_change_required && !e->options.before_password_change && !e->options.open)
    return {403, error_body(403, password_change_required_text)};
  // Every needed bit must be there: rights 4 against a need of 6 leave 4, not 6, and give 403; a
  // need of 0 passes.
  if ((ctx.rights & e->options.rights) != e->options.rights) return {403, error_body(403, "Forbidden")};
  // Whatever is stored comes back inside JSON, which must stay UTF-8.
  bool utf8 = e->options.raw_body || kit::utf8_valid(ctx.body);
  // raw_body frees only the body from the check; query names and values must be UTF-8 for every
  // method.
  for (const auto& [name, value] : ctx.query) utf8 = utf8 && kit::utf8_valid(name) && kit::utf8_valid(value);
  if (!utf8) return {400, error_body(400, "Bad Request")};
  return e->handler(ctx, s);
}

std::string hash_password(std::string_view password, int iterations) {
  // verify_password refuses more than 10,000,000 iterations, so a higher count makes a form that
  // never verifies.
  if (iterations < 1) return {};
  std::byte salt[salt_size];
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt), salt_size) != 1) return {};
  std::byte hash[hash_size];
  if (!pbkdf2(password, salt, iterations, hash)) return {};
  return "pbkdf2$" + std::to_string(iterations) + "$" + kit::io::base64_encode(salt) + "$" +
         kit::io::base64_encode(hash);
}

std::string stand_in_hash(int iterations) {
  // Random bytes in place of the hash: no password gives them, and nothing is computed.
  std::byte salt[salt_size], hash[hash_size];
  if (iterations < 1 || RAND_bytes(reinterpret_cast<unsigned char*>(salt), salt_size) != 1 ||
      RAND_bytes(reinterpret_cast<unsigned char*>(hash), hash_size) != 1)
    return {};
  return "pbkdf2$" + std::to_string(iterations) + "$" + kit::io::base64_encode(salt) + "$" +
         kit::io::base64_encode(hash);
}

uint64_t password_rounds_spent() { return rounds_spent; }

int hash_iterations(std::string_view stored) {
  if (!stored.starts_with("pbkdf2$")) return 0;
  stored.remove_prefix(7);
  int n = 0;
  const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), n);
  // `pbkdf2$600000$...` gives 600000, `pbkdf2$600000` with no '$' after it gives 0. The salt and
  // hash are not looked at.
  return ec == std::errc{} && end != stored.data() + stored.size() && *end == '$' && n > 0 ? n : 0;
}

bool verify_password(std::string_view password, std::string_view stored, int pad_to) {
  // A malformed form costs the padding too: nothing tells it from a wrong password.
  struct padding {
    // The destructor tops up on every return. With pad_to 600000, a form of 100000 rounds is
    // followed by 500000 more, and a malformed one, with spent still 0, by all 600000.
    int pad_to, spent = 0;
    ~padding() { spend_rounds(pad_to - spent); }
  } pad{pad_to};
  // pbkdf2$<iterations>$<salt>$<hash>
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    const size_t sep = stored.find('$');
    if (sep == std::string_view::npos) return false;
    parts[i] = stored.substr(0, sep);
    stored.remove_prefix(sep + 1);
  }
  parts[3] = stored;
  if (parts[0] != "pbkdf2" || parts[3].find('$') != std::string_view::npos) return false;
  int iterations = 0;
  const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // The digits must fill the whole part, so `12x` fails; the upper bound limits the work a stored
  // text can ask for.
  if (ec != std::errc{} || end != parts[1].data() + parts[1].size() || iterations < 1 || iterations > 10'000'000)
    return false;
  const auto salt = kit::io::base64_decode(parts[2]);
  const auto expected = kit::io::base64_decode(parts[3]);
  if (!salt || !expected || salt->empty() || expected->empty() || expected->size() > 64) return false;
  // The derived length follows the stored hash, so both sides of the comparison have the same
  // size.
  blob actual(expected->size());
  pad.spent = iterations;
  if (!pbkdf2(password, *salt, iterations, actual)) return false;
  return CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

}  // namespace kit::db
