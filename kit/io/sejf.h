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

}  // namespace kit::io
