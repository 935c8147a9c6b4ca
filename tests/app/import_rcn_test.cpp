// A GML import in the price-register configuration: the price-register objects are brought
// into PL-1992 and the full program's follow-up (map, RCW option) does not run.
#include <gtest/gtest.h>

#include <cmath>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "common/session.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// One point of an object: X northing, Y easting (kind 0, a point).
int64_t dodaj_punkt(kit::db::store& db, const std::string& typ, double n, double e) {
  auto r = db.new_record("Obj");
  r["Typ"] = typ;
  // The coordinate sits at index 2, behind two zeros; punkt reads it from the same index, so the
  // two functions must change together.
  const std::vector<double> x{0, 0, n}, y{0, 0, e};
  r["X"] = kit::db::encode(x);
  r["Y"] = kit::db::encode(y);
  return db.add("Obj", r);
}

// The id must belong to a stored row with both arrays, as dodaj_punkt writes it, because the
// results are dereferenced straight away.
std::pair<double, double> punkt(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", id, "x,y");
  const auto x = kit::db::decode_doubles(std::get<kit::blob>(r->v[r->index_of("X")]));
  const auto y = kit::db::decode_doubles(std::get<kit::blob>(r->v[r->index_of("Y")]));
  return {x->at(2), y->at(2)};
}

class ImportRcn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(p.db_open(dir / "rcn.kk5"), wynik_otwarcia::otwarty);
    // The plugged importer stands for the import window: it writes one object of each kind.
    ustaw_importer_gml([this](kit::db::store& db, const std::filesystem::path&, const ustawienia_importu&) {
      // Both objects get the same coordinates, so a difference after the import can only come from
      // their type. Another import adds new rows and moves these ids to them.
      dzialka = dodaj_punkt(db, "RCN_Dzialka", 5763000, 6500000);
      inny = dodaj_punkt(db, "EGB_DzialkaEwidencyjna", 5763000, 6500000);
      wynik_importu w;
      w.ok = true;
      return w;
    });
  }
  // The plugged importer captures this fixture, so it has to be taken out before the fixture is
  // gone.
  void TearDown() override {
    ustaw_importer_gml({});
    p.new_ui();
    opcje_sesji().wyczysc();
  }
  // Members are destroyed in reverse order, so the project goes before the folder holding its
  // file, and the test session goes last.
  test::sesja_testowa sesja;
  test::temp_dir dir;
  projekt p;
  int64_t dzialka = 0, inny = 0;
};

TEST_F(ImportRcn, TheSwitchTurnsTheConfigurationOnAndTheRegisterMovesTo1992) {
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", "2177"));
  bool po_imporcie = false;
  interfejs_importu ui;
  ui.po_imporcie = [&] { po_imporcie = true; };
  zadanie_importu z{"rcn.gml", true};
  // Nothing else in this test sets session().wersja_rcn, so the value checked after the import
  // comes from this switch.
  z.wlacz_rcn = true;
  const auto w = wczytaj_gml(p, z, ui);
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_TRUE(session().wersja_rcn);
  // cs2cs EPSG:2177 -> EPSG:2180 of (5763000, 6500000).
  const auto [n, e] = punkt(*p.Database(), dzialka);
  EXPECT_NEAR(n, 459881.3331, 0.001);
  EXPECT_NEAR(e, 431372.2760, 0.001);
  EXPECT_EQ(punkt(*p.Database(), inny), std::make_pair(5763000.0, 6500000.0)) << "only the price register moves";
  EXPECT_FALSE(po_imporcie) << "no map and no frames in this configuration";
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "RCW", false));
}

TEST_F(ImportRcn, NothingMovesIn1992WithoutASystemOrOutsideTheConfiguration) {
  struct przypadek {
    const char* nazwa;
    const char* epsg;
    bool rcn;
  };
  // Each row fails one condition for the move: the system is already the target, there is no
  // system to convert from, or the configuration is off.
  for (const auto& c : {przypadek{"already 1992", "2180", true}, przypadek{"no system", "", true},
                        przypadek{"full configuration", "2177", false}}) {
    SCOPED_TRACE(c.nazwa);
    session().wersja_rcn = c.rcn;
    ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", c.epsg));
    const auto w = wczytaj_gml(p, {"rcn.gml", true}, {});
    ASSERT_TRUE(w.ok) << w.komunikat;
    EXPECT_EQ(punkt(*p.Database(), dzialka), std::make_pair(5763000.0, 6500000.0));
    EXPECT_EQ(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "RCW", false), !c.rcn);
    // The rounds share one project and its options, so what an import stored is reset before the
    // next round.
    opcje_sesji().ustaw_int(miejsce_opcji::projekt, "RCW", 0);
    opcje_sesji().ustaw_str(miejsce_opcji::projekt, "plik_gml", "");
  }
}

TEST_F(ImportRcn, AnUnknownSystemIsReportedAndLeavesTheObjects) {
  session().wersja_rcn = true;
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "EPSG", "31467"));
  const auto w = wczytaj_gml(p, {"rcn.gml", true}, {});
  // The plugged importer reports success, so this failure comes from the conversion after it. The
  // imported object is still in the project with its old coordinates.
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.komunikat.find("EPSG:31467"), std::string::npos) << w.komunikat;
  EXPECT_EQ(punkt(*p.Database(), dzialka), std::make_pair(5763000.0, 6500000.0));
}

}  // namespace
}  // namespace dira
