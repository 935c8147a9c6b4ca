#include "kit/io/zip.h"

#include <zip.h>

#include <gtest/gtest.h>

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

}  // namespace
