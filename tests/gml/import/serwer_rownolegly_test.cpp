// A project of county size served as an office has it, with the server choosing parallel plans
// wherever it may (as it does on large tables): the GML import with its labelling, a second
// import into the project holding the first, and the register lists read from it give what the
// same imports give in a project file. Run by the "Serwer/" copy of this binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kontekst.h"
#include "gml/import_gml.h"
#include "import_fixture.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "model/rekordy.h"
#include "registers/budynki_lista.h"
#include "registers/dzialki_lista.h"
#include "registers/numery_kw.h"
#include "registers/osoby.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// Every row of a register list as text, without the object IDs (a served project's counter
/// may leave gaps between two imports).
std::string wiersze(kit::mem::table& t) {
  std::string out;
  for (bool jest = t.first(); jest; jest = t.next()) {
    for (int i = 0; i < t.field_count(); ++i)
      if (t.field(i).name != "id") out += t.as_text(t.field(i).name) + "|";
    out += "\n";
  }
  return out;
}

/// The register lists of the project: parcels, precincts, buildings, premises, persons and
/// the KW numbers of parcels and buildings.
std::vector<std::string> listy(kit::db::store& db) {
  kontekst k;
  k.Database = &db;
  k.schemat = &kodek_obj::schemat_2021();
  std::vector<std::string> out;
  kit::mem::table t;
  EXPECT_TRUE(zaladuj_dzialki(db, t, true)) << db.db().last_error();
  out.push_back(wiersze(t));
  EXPECT_TRUE(zaladuj_obreby(db, t)) << db.db().last_error();
  out.push_back(wiersze(t));
  EXPECT_TRUE(zaladuj_budynki(k, t, std::nullopt)) << db.db().last_error();
  out.push_back(wiersze(t));
  EXPECT_TRUE(zaladuj_lokale(k, t, std::nullopt)) << db.db().last_error();
  out.push_back(wiersze(t));
  EXPECT_TRUE(zaladuj_osoby(k, t)) << db.db().last_error();
  out.push_back(wiersze(t));
  for (const auto rodzaj : {obiekty_kw::dzialki, obiekty_kw::budynki}) {
    std::string kw;
    for (const auto& p : lista_kw(db, rodzaj, true)) kw += p.kw + ": " + p.idd + "\n";
    out.push_back(kw);
  }
  return out;
}

TEST(RownolegleNaSerwerze, ACountySizedProjectImportsAndReadsAsAFile) {
  if (!test::baza_testow_na_serwerze()) GTEST_SKIP() << "run by the Serwer/ copy of this test";
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  test::temp_dir dir;
  const auto powiat = test::generuj_gml(dir.path(), "egib2021", 10000, 2178, "--labels");
  const auto obreb = test::generuj_gml(dir.path(), "egib2021", 2000, 2178, "--labels --seed 4 --precinct 146518_8.0201");
  if (powiat.empty() || obreb.empty()) GTEST_SKIP() << "python3 or gen_gml.py is missing";
  ASSERT_GE(test::read_file(powiat).size(), 100u << 20) << "a county's size";

  auto plik = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(plik.has_value()) << plik.error().text;

  kit::db::test::server_schema schemat;
  {
    auto wlasciciel = schemat.open();
    ASSERT_TRUE(wlasciciel);
    ASSERT_TRUE(kit::db::ensure_schema(*wlasciciel, model_projektu())) << wlasciciel->last_error();
    ASSERT_TRUE(nadaj_prawa_geodety(*wlasciciel, schemat.name(), kit::db::test::surveyor_role));
  }
  auto c = kit::db::connection::open_server(kit::db::test::surveyor_server() + kit::db::test::parallel_plans_forced,
                                            {.schema = schemat.name(), .create = false});
  ASSERT_TRUE(c.has_value()) << c.error().text;
  kit::db::store serwer(std::move(*c), model_projektu());

  for (const auto& gml : {powiat, obreb}) {
    SCOPED_TRACE(gml.filename().string());
    const auto w_pliku = czytaj_gml(**plik, gml, {}, {});
    ASSERT_TRUE(w_pliku.ok) << w_pliku.komunikat;
    const auto w_serwera = czytaj_gml(serwer, gml, {}, {});
    ASSERT_TRUE(w_serwera.ok) << w_serwera.komunikat;
    EXPECT_EQ(w_serwera.ile, w_pliku.ile);
  }
  // The server does choose parallel plans on this project.
  std::string plan;
  for (const auto& linia : kit::db::test::texts(serwer.db(), "EXPLAIN SELECT count(*) FROM Obj")) plan += linia + "\n";
  EXPECT_NE(plan.find("Gather"), std::string::npos) << plan;

  const std::string klasy = "select Typ, count(*), count(X), sum(length(Attr)) from Obj group by Typ order by Typ";
  const auto a = (*plik)->execute_list(klasy), b = serwer.execute_list(klasy);
  ASSERT_TRUE(a && b) << serwer.db().last_error();
  ASSERT_EQ(a->rows.size(), b->rows.size());
  for (size_t i = 0; i < a->rows.size(); ++i)
    for (size_t j = 0; j < a->rows[i].size(); ++j) EXPECT_EQ(kit::to_text(a->rows[i][j]), kit::to_text(b->rows[i][j])) << i;
  EXPECT_GT(a->rows.size(), 10u);

  const auto z_pliku = listy(**plik), z_serwera = listy(serwer);
  ASSERT_EQ(z_pliku.size(), z_serwera.size());
  for (size_t i = 0; i < z_pliku.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(z_pliku[i].size(), 100u);
    EXPECT_TRUE(z_pliku[i] == z_serwera[i]) << z_pliku[i].substr(0, 500) << "\n---\n" << z_serwera[i].substr(0, 500);
  }
}

}  // namespace
}  // namespace dira
