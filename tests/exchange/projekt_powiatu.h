#pragma once
// Projects for the export tests: the real county file (2015 model, converted on import) read
// once per test run, and the session set to it while a test uses it, as the shell sets it
// for an open project.

#include <filesystem>
#include <memory>
#include <string>

#include "common/session.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace dira::test {

/// The county project, imported on first use into a folder kept for the whole run; nullptr
/// when the file or the import is missing.
kit::db::store* projekt_powiatu();
const std::filesystem::path& plik_projektu_powiatu();

/// Points the session at a project for a test's life and puts the session back after.
class sesja_projektu {
 public:
  sesja_projektu(kit::db::store* db, bool gml2021);
  ~sesja_projektu();
  sesja_projektu(const sesja_projektu&) = delete;
  sesja_projektu& operator=(const sesja_projektu&) = delete;

 private:
  session_state m_stara;
};

/// A GML file of the 2021 model written by the shared generator (premises, shares, leases
/// of usufruct) imported into a fresh project in the folder; nullptr when python3 or the
/// tool is missing.
std::unique_ptr<kit::db::store> projekt_z_generatora(const std::filesystem::path& folder, int dzialki);

}  // namespace dira::test
