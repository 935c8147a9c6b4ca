#pragma once
// An Ed25519 key pair made for one test: its public half as PEM (what a build pins) and
// detached signatures of texts made with its private half, which never leaves the test.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>

namespace dira::test {

struct klucz_podpisu {
  std::string publiczny;
  EVP_PKEY* k = nullptr;
  klucz_podpisu() {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(c);
    EVP_PKEY_keygen(c, &k);
    EVP_PKEY_CTX_free(c);
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, k);
    char* d = nullptr;
    const long n = BIO_get_mem_data(b, &d);
    publiczny.assign(d, static_cast<size_t>(n));
    BIO_free(b);
  }
  ~klucz_podpisu() { EVP_PKEY_free(k); }
  klucz_podpisu(const klucz_podpisu&) = delete;
  klucz_podpisu& operator=(const klucz_podpisu&) = delete;
  std::string podpisz(const std::string& tresc) const {
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestSignInit(c, nullptr, nullptr, nullptr, k);
    size_t n = 0;
    const auto* t = reinterpret_cast<const unsigned char*>(tresc.data());
    EVP_DigestSign(c, nullptr, &n, t, tresc.size());
    std::string s(n, '\0');
    EVP_DigestSign(c, reinterpret_cast<unsigned char*>(s.data()), &n, t, tresc.size());
    EVP_MD_CTX_free(c);
    return s;
  }
};

}  // namespace dira::test
