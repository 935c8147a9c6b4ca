#include "kit/db/server.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>

#include "kit/io/base64.h"
#include "kit/db/sql_text.h"
#include "kit/db/store.h"

namespace kit::db {
namespace {

constexpr size_t salt_size = 16;
constexpr size_t hash_size = 32;

bool pbkdf2(std::string_view password, std::span<const std::byte> salt, int iterations, std::span<std::byte> out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(out.size()),
                           reinterpret_cast<unsigned char*>(out.data())) == 1;
}

}  // namespace

std::string error_body(int status, std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
  }
  return "{\"errorCode\":" + std::to_string(status) + ",\"errorText\":\"" + escaped + "\"}";
}

void service_registry::add(std::string method, verbs allowed, service_handler handler, uint32_t required_rights) {
  m_entries.push_back({std::move(method), allowed, std::move(handler), required_rights});
}

void service_registry::add_public(std::string method, verbs allowed, service_handler handler) {
  m_entries.push_back({std::move(method), allowed, std::move(handler), 0, true});
}

bool service_registry::is_public(std::string_view method) const {
  for (const auto& e : m_entries)
    if (same_name(e.method, method)) return e.open;
  return false;
}

call_result service_registry::dispatch(std::string_view method, request_ctx& ctx, store& s) const {
  if (!ctx.table.empty() && !s.schema().find(ctx.table)) return {404, error_body(404, "Not Found")};
  for (const auto& e : m_entries) {
    if (!same_name(e.method, method)) continue;
    if (!e.allowed.has(ctx.verb)) return {405, error_body(405, "Method Not Allowed")};
    if ((ctx.rights & e.rights) != e.rights) return {403, error_body(403, "Forbidden")};
    return e.handler(ctx, s);
  }
  return {404, error_body(404, "Not Found")};
}

std::string hash_password(std::string_view password, int iterations) {
  if (iterations < 1) return {};
  std::byte salt[salt_size];
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt), salt_size) != 1) return {};
  std::byte hash[hash_size];
  if (!pbkdf2(password, salt, iterations, hash)) return {};
  return "pbkdf2$" + std::to_string(iterations) + "$" + kit::io::base64_encode(salt) + "$" +
         kit::io::base64_encode(hash);
}

bool verify_password(std::string_view password, std::string_view stored) {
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
  if (ec != std::errc{} || end != parts[1].data() + parts[1].size() || iterations < 1 || iterations > 10'000'000)
    return false;
  const auto salt = kit::io::base64_decode(parts[2]);
  const auto expected = kit::io::base64_decode(parts[3]);
  if (!salt || !expected || salt->empty() || expected->empty() || expected->size() > 64) return false;
  blob actual(expected->size());
  if (!pbkdf2(password, *salt, iterations, actual)) return false;
  return CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

}  // namespace kit::db
