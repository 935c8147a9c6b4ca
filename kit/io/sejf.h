#pragma once
// Secrets kept at rest (a service account's password among the options): AES-256-GCM under a
// key of 32 random bytes in a file of the user's own (made on first use, readable by its owner
// only). The stored text is "v1:" and Base64 of the nonce, the tag and the cipher text; a text
// changed or a key file replaced reads as nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kit::io {

std::optional<std::string> protect_text(std::string_view plain, const std::filesystem::path& key_file);
std::optional<std::string> unprotect_text(std::string_view stored, const std::filesystem::path& key_file);

/// A secret kept in an ini file (`section`, `key`): the plain text of a protected value; a value
/// written by hand is protected in the file from its first reading on (a file that cannot be
/// written keeps working as it was); "" for none or for one protected under another key.
std::string read_protected(const std::filesystem::path& ini_file, std::string_view section, std::string_view key,
                           const std::filesystem::path& key_file);

}  // namespace kit::io
