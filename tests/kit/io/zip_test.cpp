#include "kit/io/zip.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <optional>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kit::io::zip_input;

std::vector<std::byte> bytes(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), reinterpret_cast<const std::byte*>(s.data()) + s.size()};
}

/// An archive with names libzip would write as given (our writer takes the same path).
fs::path archive_with(const dira::test::temp_dir& dir, const std::vector<std::pair<std::string, std::string>>& e) {
  const auto file = dir / "a.zip";
  std::vector<zip_input> in;
  for (const auto& [n, t] : e) in.push_back({n, bytes(t), {}});
  EXPECT_TRUE(kit::io::zip_write(file, in));
  return file;
}

TEST(Zip, WriteListReadInOrder) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "src.txt", "from a file");
  const auto file = dir / "set.zip";
  std::vector<zip_input> in{{"set.json", bytes("{\"name\":\"x\"}"), {}}, {"b.style.json", {}, dir / "src.txt"}};
  ASSERT_TRUE(kit::io::zip_write(file, in));
  auto list = kit::io::zip_list(file);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "set.json");
  EXPECT_EQ(list[1].name, "b.style.json");
  EXPECT_EQ(list[1].size, 11u);
  auto b = kit::io::zip_read(file, "b.style.json");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, bytes("from a file"));
  EXPECT_FALSE(kit::io::zip_read(file, "missing"));
  EXPECT_FALSE(fs::exists(dir / "set.zip.part"));
}

TEST(Zip, ExtractAllWritesBelowTheFolder) {
  dira::test::temp_dir dir;
  const auto file = archive_with(dir, {{"one.txt", "1"}, {"sub/two.txt", "22"}});
  auto r = kit::io::zip_extract_all(file, dir / "out");
  ASSERT_TRUE(r) << r.error().text;
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(dira::test::read_file(dir / "out" / "sub" / "two.txt"), "22");
}

TEST(Zip, HostileEntryNamesRefuseTheWholeArchive) {
  const char* names[] = {"../evil.txt", "a/../../evil.txt", "/etc/evil.txt", "a\\..\\evil.txt", "C:/evil.txt"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    dira::test::temp_dir dir;
    const auto file = archive_with(dir, {{"good.txt", "ok"}, {n, "bad"}});
    auto r = kit::io::zip_extract_all(file, dir / "out");
    EXPECT_FALSE(r);
    EXPECT_FALSE(fs::exists(dir / "out" / "good.txt"));  // nothing written before the check
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
  }
}

// A symbolic link entry unpacks as a file holding its target's path on some archivers and as
// a link on others: it is named in the listing and refused by the extraction.
TEST(Zip, LinkEntriesAreListedAsLinksAndRefused) {
  dira::test::temp_dir dir;
  const auto file = dir / "link.zip";
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(z);
  static const std::string plain = "ok", target = "/etc/passwd";
  zip_file_add(z, "plain.txt", zip_source_buffer(z, plain.data(), plain.size(), 0), 0);
  const zip_int64_t i = zip_file_add(z, "link", zip_source_buffer(z, target.data(), target.size(), 0), 0);
  ASSERT_EQ(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
  ASSERT_EQ(zip_close(z), 0);
  const auto list = kit::io::zip_list(file);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].is_link);
  EXPECT_TRUE(list[1].is_link);
  EXPECT_FALSE(kit::io::zip_extract_all(file, dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "out" / "plain.txt"));
}

TEST(Zip, SafeTargetChecks) {
  dira::test::temp_dir dir;
  EXPECT_TRUE(kit::io::zip_safe_target(dir.path(), "a/b.txt"));
  EXPECT_TRUE(kit::io::zip_safe_target(dir.path(), "a/./b.txt"));
  EXPECT_FALSE(kit::io::zip_safe_target(dir.path(), ""));
  EXPECT_FALSE(kit::io::zip_safe_target(dir.path(), "."));
  EXPECT_FALSE(kit::io::zip_safe_target(dir.path(), ".."));
}

TEST(Zip, UnreadableInputs) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "not.zip", "plain text");
  EXPECT_TRUE(kit::io::zip_list(dir / "not.zip").empty());
  EXPECT_FALSE(kit::io::zip_extract_all(dir / "not.zip", dir / "out"));
  EXPECT_FALSE(kit::io::zip_write(dir / "empty.zip", {}));
  std::vector<zip_input> missing{{"x", {}, dir / "no-such-file"}};
  EXPECT_FALSE(kit::io::zip_write(dir / "m.zip", missing));
  EXPECT_FALSE(fs::exists(dir / "m.zip"));
}

/// Rewrites the uncompressed size the local and central headers of a one-entry archive claim.
void claim_size(const fs::path& zip, uint32_t size) {
  std::string b = dira::test::read_file(zip);
  auto put = [&](size_t at) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  ASSERT_EQ(b.compare(0, 4, "PK\x03\x04"), 0);
  put(22);
  const size_t central = b.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  put(central + 24);
  dira::test::write_file(zip, b);
}

std::vector<std::byte> noise(size_t n) {
  std::vector<std::byte> out(n);
  uint32_t x = 2463534242u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::byte>(x);
  }
  return out;
}

std::vector<zip_input> tiny_entries(int n) {
  std::vector<zip_input> out;
  for (int i = 0; i < n; ++i) out.push_back({"f" + std::to_string(i) + ".txt", bytes("x"), {}});
  return out;
}

// An archive's claimed sizes were once allocated as they stood (a forged header aborted the
// program, a bomb filled the memory). Every case must be refused without leaving a file.
TEST(Zip, BombsAndForgedSizesAreRefusedWithoutFiles) {
  dira::test::temp_dir dir;
  struct row {
    const char* name;
    std::vector<zip_input> entries;
    int level;
    std::optional<uint32_t> forged_size;
    kit::io::zip_limits limits;
    bool read_refused = true;  ///< zip_read of the last entry alone
  };
  const row rows[] = {
      {"bomb: 64 MiB of zeros packed a thousand to one", {{"zero.bin", std::vector<std::byte>(64 << 20), {}}}, 9, {}, {}},
      {"claims 4 GiB in a small stored entry", {{"big.bin", noise(1000), {}}}, 0, 0xFFFFFFF0u, {}},
      {"unpacks to more than it claims", {{"more.bin", noise(300'000), {}}}, 0, 1000u, {}},
      {"past the total of the caller", {{"a.bin", noise(600'000), {}}, {"b.bin", noise(600'000), {}}}, 6, {},
       kit::io::zip_limits{1'000'000}, false},
      {"more entries than the caller takes", tiny_entries(11), 6, {},
       kit::io::zip_limits{.max_total = uint64_t{4} << 30, .max_ratio = 100, .ratio_floor = 1 << 20, .max_entries = 10},
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto file = dir / "bomb.zip";
    ASSERT_TRUE(kit::io::zip_write(file, r.entries, r.level));
    if (r.forged_size) ASSERT_NO_FATAL_FAILURE(claim_size(file, *r.forged_size));
    const auto out = dir / "out";
    EXPECT_FALSE(kit::io::zip_extract_all(file, out, r.limits));
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << "nothing is left of a refused archive";
    EXPECT_EQ(kit::io::zip_read(file, r.entries.back().name, uint64_t{512} << 20, r.limits).has_value(),
              !r.read_refused);
    fs::remove_all(out);
  }
}

TEST(Zip, HonestArchivesWithinTheLimitsUnpackInFull) {
  dira::test::temp_dir dir;
  const auto file = dir / "ok.zip";
  // 200 KiB of zeros packs far better than 100:1, but small entries have no ratio cap.
  std::vector<zip_input> in{{"noise.bin", noise(3 << 20), {}}, {"zeros.bin", std::vector<std::byte>(200 << 10), {}}};
  ASSERT_TRUE(kit::io::zip_write(file, in, 9));
  auto r = kit::io::zip_extract_all(file, dir / "out");
  ASSERT_TRUE(r) << r.error().text;
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(fs::file_size(dir / "out" / "noise.bin"), 3u << 20);
  EXPECT_EQ(fs::file_size(dir / "out" / "zeros.bin"), 200u << 10);
  EXPECT_EQ(*kit::io::zip_read(file, "noise.bin"), in[0].bytes);
  EXPECT_FALSE(kit::io::zip_read(file, "noise.bin", 1 << 20)) << "past the caller's size cap";
  EXPECT_FALSE(fs::exists(dir / "out" / "noise.bin.part"));
}

}  // namespace
