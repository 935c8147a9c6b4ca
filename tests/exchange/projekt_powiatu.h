#pragma once
// Projects for the export tests: the real county file (2015 model, converted on import) read
// once per test run; the name caches emptied while a test uses another project, and for the
// dialogs' tests the session set to it, as the shell sets it for an open project.

#include <filesystem>
#include <memory>
#include <string>

#include "kit/db/store.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira::test {

/// The county project, imported on first use into a folder kept for the whole run; nullptr
/// when the file or the import is missing.
kit::db::store* projekt_powiatu();
const std::filesystem::path& plik_projektu_powiatu();

/// The name caches of model/teryt (names of one project) empty when a test starts and ends.
class cache_projektu {
 public:
  cache_projektu();
  ~cache_projektu();
  cache_projektu(const cache_projektu&) = delete;
  cache_projektu& operator=(const cache_projektu&) = delete;
};

/// For a dialog's test: the session's context is the project (default user settings) for the
/// test's life, with empty name caches; the session is put back after.
class sesja_projektu {
 public:
  sesja_projektu(kit::db::store* db, bool gml2021);

 private:
  static kontekst kontekst_projektu(kit::db::store* db, bool gml2021);
  cache_projektu m_cache;
  sesja_testowa m_sesja;
};

/// A GML file of the 2021 model written by the shared generator (premises, shares, leases
/// of usufruct) imported into a fresh project in the folder; nullptr when python3 or the
/// tool is missing.
std::unique_ptr<kit::db::store> projekt_z_generatora(const std::filesystem::path& folder, int dzialki);

}  // namespace dira::test
