#pragma once
// What the report tests over the county file share: the output of a tool they check against,
// the county project imported once for the whole binary (tests copy it, never edit it) and a
// fixture of two states of it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira::test {

/// What a shell command prints on its standard output; empty when it cannot be started.
inline std::string wyjscie(const std::string& cmd) {
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

/// The county file imported into a project of its own; empty when the file is missing or fails.
inline const std::filesystem::path& projekt_powiatu() {
  static temp_dir dir;
  static const std::filesystem::path plik = [] {
    const auto gml = shared_data("gml/county-2015/poprawiony.gml");
    if (!std::filesystem::exists(gml)) return std::filesystem::path();
    const auto w = import_gml_do_projektu(gml, dir.path(), "A");
    return w.ok ? dir / "A.kk5" : std::filesystem::path();
  }();
  return plik;
}

/// The old state A and the new state B of a changes report, each a copy of the county project
/// opened in the test's own folder; the test is skipped without the county file.
class dwa_stany_powiatu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (projekt_powiatu().empty()) GTEST_SKIP() << "no county file";
    std::filesystem::copy_file(projekt_powiatu(), dir / "A.kk5");
    std::filesystem::copy_file(projekt_powiatu(), dir / "B.kk5");
    m_a = otworz(dir / "A.kk5");
    m_b = otworz(dir / "B.kk5");
  }
  static std::unique_ptr<kit::db::store> otworz(const std::filesystem::path& p) {
    auto s = kit::db::store::open(p, model_projektu());
    EXPECT_TRUE(s);
    return s ? std::move(*s) : nullptr;
  }

  temp_dir dir;
  std::unique_ptr<kit::db::store> m_a, m_b;
};

}  // namespace dira::test
