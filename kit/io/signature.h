#pragma once
// Detached signatures of downloaded files: a file is taken only when its signature, made by
// the private key its maker keeps, checks against the public key the program was built with.
// Ed25519 keys sign the file's bytes as they are; RSA and EC keys sign their SHA-256.

#include <filesystem>
#include <span>
#include <string_view>

namespace kit::io {

enum class signature_check {
  valid,
  invalid,     ///< the signature does not belong to this file under this key
  bad_key,     ///< the public key is no PEM key the check can use (none pinned in the build)
  unreadable,  ///< the file cannot be read
};

/// Checks `signature` (the raw bytes of the detached signature) of `file` under
/// `public_key_pem` ("-----BEGIN PUBLIC KEY-----" ...). The file is read once, a block at a time.
signature_check verify_detached(const std::filesystem::path& file, std::span<const std::byte> signature,
                                std::string_view public_key_pem);

}  // namespace kit::io
