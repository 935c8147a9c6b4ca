// Adler-32 as zlib defines it: the known values, a running value continued across buffers, and
// a file longer than the reduction interval, each against zlib itself.

#include "kit/io/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::span<const std::byte> bajty(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST(Adler32, AsZlibOverBuffersRunningValuesAndFiles) {
  EXPECT_EQ(kit::io::adler32({}), 1u);
  EXPECT_EQ(kit::io::adler32(bajty("abc")), 0x024D0127u);
  EXPECT_EQ(kit::io::adler32(bajty("Wikipedia")), 0x11E60398u);
  // 0xFF bytes overflow fastest: a run past the 5552-byte interval and past the modulus
  const std::string pelne(100'000, '\xFF');
  const auto z = [](const std::string& s) {
    return static_cast<uint32_t>(::adler32(1, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
  };
  EXPECT_EQ(kit::io::adler32(bajty(pelne)), z(pelne));
  // continued from a running value: the same as in one go
  const std::string a(7000, '\xFE'), b = "reszta pliku";
  EXPECT_EQ(kit::io::adler32(bajty(b), kit::io::adler32(bajty(a))), z(a + b));

  dira::test::temp_dir dir;
  for (size_t n : {size_t{0}, size_t{8192}, size_t{8193}, size_t{70'001}}) {
    SCOPED_TRACE(n);
    std::string tresc(n, '\0');
    for (size_t i = 0; i < n; ++i) tresc[i] = static_cast<char>((i * 131 + 7) % 256);
    std::ofstream(dir / "f.bin", std::ios::binary) << tresc;
    const auto f = kit::io::adler32_file(dir / "f.bin");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size, n);
    EXPECT_EQ(f->adler, z(tresc));
  }
  EXPECT_FALSE(kit::io::adler32_file(dir / "brak.bin"));
}

}  // namespace
