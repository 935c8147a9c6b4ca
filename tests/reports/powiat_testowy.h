#pragma once
// What the report tests over the county file share: the output of a tool they check against,
// and the county project imported once for the whole binary (tests copy it, never edit it).

#include <cstdio>
#include <filesystem>
#include <string>

#include "gml/import_gml.h"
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

}  // namespace dira::test
