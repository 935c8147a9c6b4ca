#pragma once
// Where a test's project lives: a file in the test's folder or, under DIRA_BAZA_TESTOW=serwer
// (ctest's "Serwer/" runs of the same tests), a schema of its own on the test cluster of
// DIRA_PG_TEST, made by the test role and worked in by the surveyors' role, with the same
// expectations. The schema goes with this object, so it is
// declared before the store it holds.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"

namespace dira::test {

inline bool baza_testow_na_serwerze() {
  const char* b = std::getenv("DIRA_BAZA_TESTOW");
  return b && std::string_view(b) == "serwer";
}

/// A "Serwer/" run without a cluster: its tests skip (the caller says GTEST_SKIP with this).
inline bool brak_serwera_testow() { return baza_testow_na_serwerze() && kit::db::test::test_server().empty(); }

/// A "Serwer/" run without a cluster skips every test of its binary, told why once.
class bez_serwera_testow : public testing::Environment {
 public:
  void SetUp() override {
    if (brak_serwera_testow()) GTEST_SKIP() << kit::db::test::no_server_message;
  }
};
inline const bool bez_serwera_testow_zarejestrowane =
    (testing::AddGlobalTestEnvironment(new bez_serwera_testow), true);

class miejsce_projektu {
 public:
  /// The project at `plik` (made when missing), or a fresh served one; nullptr when it cannot be opened.
  std::unique_ptr<kit::db::store> otworz(const std::filesystem::path& plik) {
    if (!baza_testow_na_serwerze()) {
      auto s = kit::db::store::open(plik, model_projektu());
      return s ? std::move(*s) : nullptr;
    }
    if (kit::db::test::test_server().empty()) return nullptr;
    if (!m_schemat) {
      // Made by its owner; worked in, as in an office, by a surveyor's role that owns no table.
      m_schemat.emplace();
      auto wlasciciel = m_schemat->open();
      if (!wlasciciel || !kit::db::ensure_schema(*wlasciciel, model_projektu()) ||
          !nadaj_prawa_geodety(*wlasciciel, m_schemat->name(), kit::db::test::surveyor_role))
        return nullptr;
    }
    auto c = m_schemat->open_as_surveyor();
    if (!c) return nullptr;
    return std::make_unique<kit::db::store>(std::move(c), model_projektu());
  }

 private:
  std::optional<kit::db::test::server_schema> m_schemat;
};

}  // namespace dira::test
