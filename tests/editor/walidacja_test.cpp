// The validation page's messages for objects of the official schemas in their edited state.
#include <gtest/gtest.h>

#include "editor/edycja_obiektu.h"
#include "editor_fixture.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"

namespace dira {
namespace {

// Opens an element in the X and Y arrays. The next number is its kind, repeated in both arrays,
// then come the coordinates: {M, 2, 0, 10} in both is an open line from (0, 0) to (10, 10), kind 1
// is a closed outline and kind 0 a point.
constexpr double M = 1e20;

std::unique_ptr<kit::db::store> otworz(const test::temp_dir& dir) {
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  return s ? std::move(*s) : nullptr;
}

class Walidacja : public ::testing::Test {
 protected:
  // The record is filled in memory and never added to the store. An empty x leaves both arrays
  // unset, whatever y holds, which gives an object without geometry.
  stan_edytora stan(const char* typ, std::vector<double> x, std::vector<double> y, const char* attr = "{}",
                    const char* links = "null") {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Attr"] = std::string(attr);
    r["Links"] = std::string(links);
    if (!x.empty()) {
      ustaw_tablice_obj(r, "X", x);
      ustaw_tablice_obj(r, "Y", y);
    }
    stan_edytora s;
    init_obiekt(k, s, r);
    return s;
  }
  // Compares whole messages, so a changed wording would let an EXPECT_FALSE on it pass unnoticed.
  static bool ma(const std::vector<std::string>& m, const std::string& tekst) {
    return std::find(m.begin(), m.end(), tekst) != m.end();
  }
  // The order of these three matters: db opens its file inside dir and k is built from *db;
  // destruction runs the other way, so the store goes before its directory.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db = otworz(dir);
  kontekst_edycji k{*db, test::txsd_oficjalne()};
};

TEST_F(Walidacja, GeometryKindAgainstTheSchemaComesFirst) {
  const std::string zamkniety = "Geometria obiektu nie jest zgodna z wymaganą (wymagany obiekt zamknięty)";
  const std::string otwarty = "Geometria obiektu nie jest zgodna z wymaganą (wymagany obiekt otwarty)";
  const auto linia_dzialki = waliduj_ob(k, stan("EGB_DzialkaEwidencyjna", {M, 2, 0, 10}, {M, 2, 0, 10}));
  ASSERT_FALSE(linia_dzialki.empty());
  EXPECT_EQ(linia_dzialki.front(), zamkniety);

  const auto bez = waliduj_ob(k, stan("EGB_Budynek", {}, {}));
  ASSERT_FALSE(bez.empty());
  EXPECT_EQ(bez.front(), "Brak geometrii obiektu");
  EXPECT_FALSE(ma(bez, zamkniety));

  // Read in pairs, the arrays give (0, 0), (0, 10), (10, 10), (0, 0): a ring closed by its
  // repeated first point.
  EXPECT_TRUE(ma(waliduj_ob(k, stan("GES_PrzewodGazowy", {M, 1, 0, 0, 10, 0}, {M, 1, 0, 10, 10, 0})), otwarty));
  EXPECT_FALSE(ma(waliduj_ob(k, stan("GES_PrzewodGazowy", {M, 2, 0, 10}, {M, 2, 0, 10})), otwarty));
  // A general geometry type takes any kind.
  const auto urzadzenie = waliduj_ob(k, stan("GES_UrzadzeniaSiecGazowa", {M, 0, 5}, {M, 0, 5}));
  // The prefix covers both the closed and the open variant of the message.
  EXPECT_EQ(std::count_if(urzadzenie.begin(), urzadzenie.end(),
                          [](const std::string& m) { return m.starts_with("Geometria obiektu"); }),
            0);
}

TEST_F(Walidacja, RequiredMembersAndCountsFromTheSchemaFollowTheRows) {
  auto s = stan("EGB_Budynek", {M, 1, 0, 0, 10, 0}, {M, 1, 0, 10, 10, 0});
  auto m = waliduj_ob(k, s);
  EXPECT_TRUE(ma(m, "Brak wymaganego atrybutu \"idBudynku\""));
  EXPECT_TRUE(ma(m, "Liczba wprowadzonych powiązań dla \"dzialkaZabudowana\" jest niezgodna ze schematem (1-unbounded)"));
  // Only the rows change and init_obiekt is not run again, so the second check must read the rows,
  // not Attr or Links. One target is enough for 1-unbounded.
  for (auto& w : s.wiersze) {
    if (w.nazwa == "idBudynku") w.wartosc = "146518_8.0001.1_BUD";
    if (w.nazwa == "dzialkaZabudowana") w.wartosc = "PL.1_d";
  }
  m = waliduj_ob(k, s);
  EXPECT_FALSE(ma(m, "Brak wymaganego atrybutu \"idBudynku\""));
  EXPECT_FALSE(ma(m, "Liczba wprowadzonych powiązań dla \"dzialkaZabudowana\" jest niezgodna ze schematem (1-unbounded)"));
  // A class the schemas don't know yields no messages at all.
  EXPECT_TRUE(waliduj_ob(k, stan("EGB_Nieznana", {M, 2, 0, 1}, {M, 2, 0, 1})).empty());
}

}  // namespace
}  // namespace dira
