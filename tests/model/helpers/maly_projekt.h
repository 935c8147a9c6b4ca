#pragma once
// A small project over a temporary file, and the context that hands it to the helpers. With
// DIRA_BAZA_TESTOW=serwer (ctest's "Serwer/" runs of the same tests) the project is a schema
// of the test cluster of DIRA_PG_TEST instead, with the same expectations.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/array_codec.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "common/uslugi_programu.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "support/test_support.h"

namespace dira::test {

class maly_projekt : public testing::Test {
 protected:
  void SetUp() override {
    if (na_serwerze()) {
      if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
      // Made by its owner, worked in by a surveyor's role that owns no table, as in an office.
      m_schemat.emplace();
      auto c = m_schemat->open();
      ASSERT_TRUE(c);
      ASSERT_TRUE(kit::db::ensure_schema(*c, dira::model_projektu())) << c->last_error();
      ASSERT_TRUE(dira::nadaj_prawa_geodety(*c, m_schemat->name(), kit::db::test::surveyor_role)) << c->last_error();
      auto g = m_schemat->open_as_surveyor();
      ASSERT_TRUE(g);
      m_db = std::make_unique<kit::db::store>(std::move(g), dira::model_projektu());
    } else {
      auto s = kit::db::store::open(m_dir / "p.kk5", dira::model_projektu());
      ASSERT_TRUE(s.has_value()) << s.error().text;
      m_db = std::move(*s);
    }
    m_k.Database = m_db.get();
    m_k.opcje = &dira::opcje_sesji();  // the options a test sets through model/opcje
    m_k.uslugi = &m_uslugi;            // the program's services a test lends
    dira::opcje_sesji().ustaw_projekt(m_db.get());
  }
  void TearDown() override { dira::opcje_sesji().wyczysc(); }
  static bool na_serwerze() {
    const char* b = std::getenv("DIRA_BAZA_TESTOW");
    return b && std::string_view(b) == "serwer";
  }

  /// Adds an object; attr and links are JSON texts ("" leaves them NULL).
  int64_t obiekt(const std::string& typ, const std::string& attr = "", const std::string& links = "",
                 const std::string& gml_id = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    if (!attr.empty()) r["Attr"] = attr;
    if (!links.empty()) r["Links"] = links;
    if (!gml_id.empty()) r["GML_Id"] = gml_id;
    return m_db->add("Obj", r);
  }
  /// Adds a point object at (northing x, easting y).
  int64_t punkt(const std::string& typ, double x, double y, const std::string& gml_id = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    const std::vector<double> xs{1e20, 0, x}, ys{1e20, 0, y};
    r["X"] = kit::db::encode(xs);
    r["Y"] = kit::db::encode(ys);
    if (!gml_id.empty()) r["GML_Id"] = gml_id;
    return m_db->add("Obj", r);
  }
  /// Another connection to the same project (another surveyor, another program).
  std::unique_ptr<kit::db::store> drugie_polaczenie() {
    if (na_serwerze()) return std::make_unique<kit::db::store>(m_schemat->open_as_surveyor(), dira::model_projektu());
    auto s = kit::db::store::open(m_dir / "p.kk5", dira::model_projektu());
    EXPECT_TRUE(s.has_value()) << s.error().text;
    return s ? std::move(*s) : nullptr;
  }
  kit::db::record wiersz(const std::string& table, int64_t id) {
    auto r = m_db->retrieve(table, id);
    EXPECT_TRUE(r.has_value()) << table << " " << id;
    return r ? *r : m_db->new_record(table);
  }

  dira::test::temp_dir m_dir;
  std::optional<kit::db::test::server_schema> m_schemat;  ///< before m_db: dropped after the store closes
  std::unique_ptr<kit::db::store> m_db;
  dira::kontekst m_k;  ///< a local 2015 project
  dira::uslugi_programu m_uslugi;  ///< m_k's services of the program, none until a test lends one
};

}  // namespace dira::test
