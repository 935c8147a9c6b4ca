#pragma once
// Base64 (RFC 4648, with padding) for the record JSON of kit/db.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kit/value.h"

namespace kit::db::detail {

std::string base64_encode(std::span<const std::byte> bytes);
/// nullopt on a character outside the alphabet or a bad length.
std::optional<blob> base64_decode(std::string_view text);

}  // namespace kit::db::detail
