#pragma once
// The Adler-32 checksum of zlib (RFC 1950): over a buffer, continued from a running value, and
// over a whole file read in blocks.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace kit::io {

/// The checksum of the bytes continued from `running` (1 for a start: Adler-32 of nothing is 1).
uint32_t adler32(std::span<const std::byte> bytes, uint32_t running = 1);
/// The checksum and size of a file read in blocks of 8192 bytes; nothing when it cannot be read.
struct file_checksum {
  uint32_t adler = 1;
  uint64_t size = 0;
};
std::optional<file_checksum> adler32_file(const std::filesystem::path& file);

}  // namespace kit::io
