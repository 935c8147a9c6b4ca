#include "kit/io/signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>
#include <vector>

namespace kit::io {

namespace {

struct bio_free {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct key_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct md_free {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

signature_check verify_detached(const std::filesystem::path& file, std::span<const std::byte> signature,
                                std::string_view public_key_pem) {
  if (public_key_pem.empty() || public_key_pem.size() > 64 * 1024) return signature_check::bad_key;
  std::unique_ptr<BIO, bio_free> bio(BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())));
  if (!bio) return signature_check::bad_key;
  std::unique_ptr<EVP_PKEY, key_free> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return signature_check::bad_key;
  std::ifstream in(file, std::ios::binary);
  if (!in) return signature_check::unreadable;
  std::unique_ptr<EVP_MD_CTX, md_free> ctx(EVP_MD_CTX_new());
  if (!ctx) return signature_check::invalid;
  const int id = EVP_PKEY_base_id(key.get());
  const bool ed = id == EVP_PKEY_ED25519 || id == EVP_PKEY_ED448;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, ed ? nullptr : EVP_sha256(), nullptr, key.get()) != 1)
    return signature_check::bad_key;
  const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
  if (ed) {
    // Ed25519 signs the message whole (no streaming form): an installer of a few hundred
    // megabytes at most.
    std::vector<unsigned char> all;
    std::vector<char> buf(1 << 16);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
      all.insert(all.end(), buf.begin(), buf.begin() + in.gcount());
    if (in.bad()) return signature_check::unreadable;
    return EVP_DigestVerify(ctx.get(), sig, signature.size(), all.data(), all.size()) == 1 ? signature_check::valid
                                                                                           : signature_check::invalid;
  }
  std::vector<char> buf(1 << 16);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    if (EVP_DigestVerifyUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount())) != 1)
      return signature_check::invalid;
  if (in.bad()) return signature_check::unreadable;
  return EVP_DigestVerifyFinal(ctx.get(), sig, signature.size()) == 1 ? signature_check::valid
                                                                      : signature_check::invalid;
}

}  // namespace kit::io
