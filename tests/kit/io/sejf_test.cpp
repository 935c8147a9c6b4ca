// Secrets at rest: the text read back under its key, never in plain text in what is stored,
// nothing for a changed text, another key or no key; the key file its owner's alone.
#include "kit/io/sejf.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Sejf, ASecretReadsBackUnderItsKeyOnly) {
  dira::test::temp_dir dir;
  const fs::path klucz = dir / "u/sejf.key";
  for (const std::string& tajne : std::vector<std::string>{"hasło-Żółw#1", "", std::string(300, 'x')}) {
    const auto s = kit::io::protect_text(tajne, klucz);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->starts_with("v1:"));
    if (!tajne.empty()) EXPECT_EQ(s->find(tajne), std::string::npos);
    EXPECT_EQ(kit::io::unprotect_text(*s, klucz), tajne);
    // The same secret twice gives two texts (a fresh nonce each time).
    EXPECT_NE(*kit::io::protect_text(tajne, klucz), *s);
  }
  EXPECT_EQ(fs::status(klucz).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto s = *kit::io::protect_text("tajne", klucz);
  std::string zmieniony = s;
  zmieniony[zmieniony.size() - 3] = zmieniony[zmieniony.size() - 3] == 'A' ? 'B' : 'A';
  const struct {
    std::string tekst;
    fs::path klucz;
  } zle[] = {{zmieniony, klucz}, {s, dir / "inny.key"}, {"tajne", klucz}, {"v1:@@", klucz}};
  kit::io::protect_text("x", dir / "inny.key");
  for (const auto& z : zle) EXPECT_EQ(kit::io::unprotect_text(z.tekst, z.klucz), std::nullopt) << z.tekst;
  EXPECT_EQ(kit::io::unprotect_text(s, dir / "brak.key"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "brak.key"));
}

}  // namespace
