#include "kit/io/adler32.h"

#include <array>
#include <fstream>

namespace kit::io {

uint32_t adler32(std::span<const std::byte> bytes, uint32_t running) {
  constexpr uint32_t mod = 65521;
  constexpr size_t nmax = 5552;  // the most bytes whose sums cannot overflow 32 bits before reducing
  uint32_t a = running & 0xFFFF, b = running >> 16;
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), nmax);
    for (size_t i = 0; i < n; ++i) {
      a += static_cast<uint8_t>(bytes[i]);
      b += a;
    }
    a %= mod;
    b %= mod;
    bytes = bytes.subspan(n);
  }
  return (b << 16) | a;
}

std::optional<file_checksum> adler32_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  file_checksum out;
  std::array<std::byte, 8192> block;
  while (in) {
    in.read(reinterpret_cast<char*>(block.data()), block.size());
    const auto got = static_cast<size_t>(in.gcount());
    out.adler = adler32(std::span(block.data(), got), out.adler);
    out.size += got;
  }
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace kit::io
