#pragma once
// Base64 (RFC 4648, standard alphabet, with padding).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::io {

std::string base64_encode(std::span<const std::byte> bytes);
/// Line breaks and blanks are skipped; any other character outside the alphabet, or wrong
/// padding, gives nullopt.
std::optional<std::vector<std::byte>> base64_decode(std::string_view text);

}  // namespace kit::io
