// The county file imported into a served project (a schema of the test cluster of
// DIRA_PG_TEST) holds what the same import holds in a project file: every object with its
// class, identifier, attributes, links and coordinates.
#include <gtest/gtest.h>

#include "gml/import_gml.h"
#include "import_fixture.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// Every object as one text line, in the order of their identifiers.
std::vector<std::string> obiekty(kit::db::store& db) {
  std::vector<std::string> out;
  const auto t = db.execute_list(
      "SELECT GML_Id, Typ, Attr, Links, X, Y, Kod, Layer, Etykieta, Size, Kolor FROM Obj ORDER BY GML_Id COLLATE BINARY, Typ COLLATE BINARY, ID");
  EXPECT_TRUE(t) << db.db().last_error();
  if (!t) return out;
  for (const auto& r : t->rows) {
    std::string linia;
    for (const auto& v : r) linia += kit::to_text(v) + " | ";
    out.push_back(std::move(linia));
  }
  return out;
}

TEST(ImportNaSerwer, EachFileGivesTheSameProjectAsInAFile) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  test::temp_dir dir;
  // The county's 2015 data, and a generated 2021 file whose labels the import redacts.
  const auto wygenerowany = test::generuj_gml(dir.path(), "egib2021", 20, 2178, "--labels");
  if (wygenerowany.empty()) GTEST_SKIP() << "python3 or gen_gml.py is missing";
  for (const auto& gml : {test::shared_data("gml/county-2015/poprawiony.gml"), wygenerowany}) {
    SCOPED_TRACE(gml.filename().string());
    test::projekt_testowy plik;
    const auto w_pliku = plik.importuj(gml);
    ASSERT_TRUE(w_pliku.ok) << w_pliku.komunikat;

    kit::db::test::server_schema schemat;
    auto c = schemat.open();
    ASSERT_TRUE(c);
    ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
    kit::db::store serwer(std::move(c), model_projektu());
    const auto w_serwera = czytaj_gml(serwer, gml, {}, {});
    ASSERT_TRUE(w_serwera.ok) << w_serwera.komunikat;
    EXPECT_EQ(w_serwera.linki_nierozwiazane.size(), w_pliku.linki_nierozwiazane.size());

    const auto a = obiekty(plik.db()), b = obiekty(serwer);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(a.size(), 100u);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "object " << i;
  }
}

}  // namespace
}  // namespace dira
