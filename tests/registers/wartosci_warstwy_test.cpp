// Areas, lengths and numbers written into an attribute of every parcel of the county file: the
// reduced areas against GDAL's areas and PROJ's areal factor, the lengths against GDAL's, the
// decimals and the numbering as one table, and the undo of a run with its archive copies.

#include "model/opcje_wpisy.h"
#include "registers/wartosci_warstwy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "../reports/analizy_wspolne.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/opcje.h"

namespace dira {
namespace {

const std::string dz = "EGB_DzialkaEwidencyjna";

/// The member of every parcel by idDzialki.
std::map<std::string, std::string> wartosci(kit::db::store& db, const std::string& atrybut) {
  std::map<std::string, std::string> out;
  auto c = db.fill_prepare("Obj", "typ=?", {dz}, "id,attr");
  for (kit::db::record r; c.fill_one(r);) {
    const auto d = kit::json::doc::parse(var_txt(r["Attr"]));
    out[json_txt("idDzialki", d ? &*d : nullptr)] = json_txt(atrybut, d ? &*d : nullptr);
  }
  return out;
}

/// The county parcels' areas reduced by PROJ's areal factor at GDAL's point on each, and their
/// boundary lengths, by idDzialki.
struct wzorzec {
  double pole = 0, dlugosc = 0;
};
std::map<std::string, wzorzec> wzorce() {
  std::map<std::string, wzorzec> out;
  const auto w = test::ogr_wiersze(test::powiat(),
                                   "select idDzialki, ST_Area(geometry), ST_Length(ST_Boundary(geometry)), "
                                   "ST_Y(ST_PointOnSurface(geometry)), ST_X(ST_PointOnSurface(geometry)) "
                                   "from EGB_DzialkaEwidencyjna");
  std::string punkty;
  for (const auto& r : w) punkty += r[3] + " " + r[4] + "\\n";
  // The grid's points to geographic ones, then PROJ's factors of the zone's projection there.
  const std::string proj = "+proj=tmerc +lat_0=0 +lon_0=21 +k=0.999923 +x_0=7500000 +y_0=0 +ellps=GRS80";
  const auto r = kit::io::run("/bin/sh",
                              {"-c", "printf '" + punkty + "' | cs2cs -f %.10f EPSG:2178 EPSG:4326 | " +
                                         "awk '{print $2, $1}' | proj -V " + proj},
                              std::chrono::minutes(1), true);
  std::vector<double> skale;
  for (size_t p = 0; (p = r.out.find("Areal scale (s):", p)) != std::string::npos; ++p)
    skale.push_back(std::stod(r.out.substr(p + 16)));
  EXPECT_EQ(skale.size(), w.size()) << r.err;
  for (size_t i = 0; i < w.size() && i < skale.size(); ++i)
    out[w[i][0]] = {std::stod(w[i][1]) / skale[i], std::stod(w[i][2])};
  return out;
}

class WartosciWarstwy : public testing::Test {
 protected:
  void SetUp() override {
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }
  void TearDown() override { opcje_sesji().wyczysc(); }
  /// The context of the project as it is open now (zrzut reopens it).
  kontekst k() {
    opcje_sesji().ustaw_projekt(&p.db());
    auto c = p.k();
    c.opcje = &opcje_sesji();
    return c;
  }
  std::vector<ksztalt_warstwy> ksztalty() { return *test::mapa_z_projektu(p.db()).w_zasiegu(dz, {-1e15, -1e15, 1e15, 1e15}); }
  test::projekt_gml p{{test::powiat()}};
};

TEST_F(WartosciWarstwy, reduced_areas_and_lengths_agree_with_gdal_and_proj) {
  ASSERT_EQ(opcje_sesji().czytaj_liczbe(opc::epsg), 2178) << "the county file's system, stored by its import";
  const auto oczekiwane = wzorce();
  ASSERT_GT(oczekiwane.size(), 20u);
  auto w = wpisz_wartosci(k(), ksztalty(), {.atrybut = "pole", .co = wartosc_warstwy::powierzchnia, .miejsc = 4});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.zapisanych, static_cast<int64_t>(oczekiwane.size()));
  for (const auto& [idd, v] : wartosci(p.db(), "pole")) {
    SCOPED_TRACE(idd);
    ASSERT_TRUE(oczekiwane.count(idd));
    EXPECT_NEAR(std::stod(v), oczekiwane.at(idd).pole, 0.01);
  }
  w = wpisz_wartosci(k(), ksztalty(), {.atrybut = "obwod", .co = wartosc_warstwy::dlugosc, .miejsc = 4});
  ASSERT_TRUE(w.ok);
  for (const auto& [idd, v] : wartosci(p.db(), "obwod")) EXPECT_NEAR(std::stod(v), oczekiwane.at(idd).dlugosc, 0.0001) << idd;
}

TEST_F(WartosciWarstwy, decimals_and_numbers_in_the_layers_order_and_the_undo) {
  const auto pierwsze = [&](const std::string& atrybut, size_t n) {
    std::vector<std::string> out;
    for (const auto& s : ksztalty()) {
      const auto a = p.db().one_field_value("Obj", "Attr", "id=?", {s.id_obj});
      const auto d = kit::json::doc::parse(var_txt(*a));
      if (out.size() < n) out.push_back(json_txt(atrybut, d ? &*d : nullptr));
    }
    return out;
  };
  // A square of 1234.5678 m² where the grid has no distortion (no system known) and one in the
  // zone, written with 2 decimals, none (-1), and the layer numbered.
  ksztalt_mapy kw{false, {{{0, 0}, {35.136417006, 0}, {35.136417006, 35.136417006}, {0, 35.136417006}, {0, 0}}}, std::nullopt};
  EXPECT_EQ(wartosc_ksztaltu(kw, {.miejsc = 2}, ""), "1234.57");
  EXPECT_EQ(wartosc_ksztaltu(kw, {.miejsc = -1}, ""), "1235");
  EXPECT_EQ(wartosc_ksztaltu(kw, {.co = wartosc_warstwy::dlugosc, .miejsc = 1}, ""), "140.5");

  // The second parcel without attributes: no value, yet it takes its number.
  const int64_t bez = ksztalty()[1].id_obj;
  ASSERT_TRUE(p.db().update_field("Obj", bez, "Attr", std::string("{}")));
  const std::string obj_przed = p.zrzut("Obj");
  const struct {
    wartosci_warstwy u;
    std::vector<std::string> pierwsze;
  } przypadki[] = {
      {{.atrybut = "nr", .co = wartosc_warstwy::numer, .przedrostek = "A-", .przyrostek = "/1", .od = 10},
       {"A-10/1", "", "A-12/1"}},
      {{.atrybut = "nr", .co = wartosc_warstwy::numer, .od = 1}, {"1", "", "3"}},  // the same name overwritten
  };
  std::vector<std::string> grupy;
  for (const auto& c : przypadki) {
    const auto w = wpisz_wartosci(k(), ksztalty(), c.u);
    ASSERT_TRUE(w.ok);
    grupy.push_back(w.grupa);
    EXPECT_EQ(pierwsze("nr", 3), c.pierwsze);
  }
  EXPECT_FALSE(wpisz_wartosci(k(), ksztalty(), {.atrybut = ""}).ok);
  // 2015 data: no archive copies; the undo puts every object back as it was.
  for (auto g = grupy.rbegin(); g != grupy.rend(); ++g) ASSERT_TRUE(przywroc_wiersze(p.db(), *g));
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);
}

TEST(WartosciWarstwy2021, each_changed_object_leaves_its_version_in_the_archive_and_the_undo_takes_both_back) {
  test::temp_dir dir;
  const auto gml = dir / "egib2021.gml";
  ASSERT_EQ(kit::io::run(*kit::io::find_program("python3"),
                         {(test::shared_dir() / "tools" / "gen_gml.py").string(), "--quiet", "--model", "egib2021",
                          "--parcels", "6", "--seed", "114", "--out", gml.string()},
                         std::chrono::minutes(1))
                .exit_code,
            0);
  test::projekt_gml p({gml});
  const std::string obj = p.zrzut("Obj"), arch = p.zrzut("ArchObj");
  auto k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  const auto ksztalty = *test::mapa_z_projektu(p.db()).w_zasiegu(dz, {-1e15, -1e15, 1e15, 1e15});
  const auto ile = [&] { return var_int(p.db().execute_list("select count(*) from archobj")->rows[0][0]); };
  const int64_t archiwalnych = ile();
  const auto w = wpisz_wartosci(k, ksztalty, {.atrybut = "nr", .co = wartosc_warstwy::numer});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.zapisanych, static_cast<int64_t>(ksztalty.size()));
  EXPECT_EQ(ile(), archiwalnych + w.zapisanych);
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa));
  EXPECT_EQ(p.zrzut("Obj"), obj);
  EXPECT_EQ(p.zrzut("ArchObj"), arch);
}

}  // namespace
}  // namespace dira
