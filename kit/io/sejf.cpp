#include "kit/io/sejf.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "kit/io/base64.h"
#include "kit/io/ini.h"

namespace kit::io {

namespace fs = std::filesystem;

namespace {

using key = std::array<unsigned char, 32>;

std::optional<key> read_key(const fs::path& f, bool make) {
  key k{};
  {
    std::ifstream in(f, std::ios::binary);
    if (in.read(reinterpret_cast<char*>(k.data()), k.size()) && in.gcount() == static_cast<std::streamsize>(k.size()))
      return k;
  }
  if (!make || RAND_bytes(k.data(), static_cast<int>(k.size())) != 1) return std::nullopt;
  std::error_code ec;
  if (!f.parent_path().empty()) fs::create_directories(f.parent_path(), ec);
  {
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(k.data()), k.size())) return std::nullopt;
  }
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  return k;
}

struct ctx_free {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

std::optional<std::string> protect_text(std::string_view plain, const fs::path& key_file) {
  const auto k = read_key(key_file, true);
  if (!k) return std::nullopt;
  std::array<unsigned char, 12> iv{};
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, ctx_free> c(EVP_CIPHER_CTX_new());
  std::vector<unsigned char> out(12 + 16 + plain.size() + 16);
  int n = 0, m = 0;
  if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, k->data(), iv.data()) != 1 ||
      EVP_EncryptUpdate(c.get(), out.data() + 28, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(c.get(), out.data() + 28 + n, &m) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + 12) != 1)
    return std::nullopt;
  std::copy(iv.begin(), iv.end(), out.begin());
  out.resize(static_cast<size_t>(28 + n + m));
  return "v1:" + base64_encode(std::as_bytes(std::span(out)));
}

std::optional<std::string> unprotect_text(std::string_view stored, const fs::path& key_file) {
  if (!stored.starts_with("v1:")) return std::nullopt;
  const auto b = base64_decode(stored.substr(3));
  if (!b || b->size() < 28) return std::nullopt;
  const auto k = read_key(key_file, false);
  if (!k) return std::nullopt;
  const auto* d = reinterpret_cast<const unsigned char*>(b->data());
  std::unique_ptr<EVP_CIPHER_CTX, ctx_free> c(EVP_CIPHER_CTX_new());
  std::string out(b->size() - 28 + 16, '\0');
  int n = 0, m = 0;
  if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, k->data(), d) != 1 ||
      EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(out.data()), &n, d + 28,
                        static_cast<int>(b->size() - 28)) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(d + 12)) != 1 ||
      EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &m) != 1)
    return std::nullopt;
  out.resize(static_cast<size_t>(n + m));
  return out;
}

std::string read_protected(const std::filesystem::path& ini_file, std::string_view section, std::string_view key,
                           const std::filesystem::path& key_file) {
  auto ini = ini_file::load(ini_file);
  const auto stored = ini.read(section, key);
  if (stored.empty()) return {};
  if (auto plain = unprotect_text(stored, key_file)) return std::move(*plain);
  if (stored.starts_with("v1:")) return {};  // protected under a key this user no longer has
  if (auto p = protect_text(stored, key_file)) {
    ini.write(section, key, *p);
    ini.save(ini_file);
  }
  return stored;
}

}  // namespace kit::io
