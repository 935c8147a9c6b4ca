// The intersection report over the county: by a selected line, by a selected area and by a
// layer, the lengths and areas of the crossings against GDAL's ST_Length and
// ST_Area(ST_Intersection) on a GeoPackage copy; and the scopes without a crossing, the
// missing object or layer, the small-crossing filter and the user's unit left as it was.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "analizy_wspolne.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "reports/przeciecia.h"
#include "reports/zmienne_raportu.h"
#include "support/test_support.h"

namespace {

using namespace dira;

class przeciecia_powiatu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kit::io::find_program("ogrinfo") || test::powiat_gpkg().empty()) GTEST_SKIP() << "gdal-bin";
    m_k = test::projekt_powiatu().k();
    m_k.mapa = &m_mapa;
    zaladuj_obreby(m_k, m_s);
  }
  /// The parcels GDAL finds crossing: idDzialki -> {length, area} of the crossings summed.
  /// The length of an area crossing is its perimeter (ST_Perimeter; ST_Length gives 0 for areas).
  std::map<std::string, std::pair<double, double>> gdal(const std::string& z_warstwy, const std::string& warunek,
                                                        const std::string& dlugosc = "ST_Length") {
    std::map<std::string, std::pair<double, double>> out;
    for (const auto& r : test::ogr_wiersze(
             test::powiat_gpkg(),
             "select p.idDzialki, coalesce(" + dlugosc + "(ST_Intersection(l.geom, p.geom)), 0), "
             "coalesce(ST_Area(ST_Intersection(l.geom, p.geom)), 0) from " + z_warstwy +
                 " l, EGB_DzialkaEwidencyjna p where ST_Intersects(l.geom, p.geom)" + warunek)) {
      auto& v = out[r.at(0)];
      v.first += std::stod(r.at(1));
      v.second += std::stod(r.at(2));
    }
    return out;
  }
  std::map<std::string, std::pair<double, double>> nasze() {
    std::map<std::string, std::pair<double, double>> out;
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next())
      out[m_s.trap.as_text("idd")] = {m_s.trap.as_float("dl"), m_s.trap.as_float("pow_przec")};
    return out;
  }
  /// The shape on our map of the object with that GML id (found by its local id, the import
  /// stores the identity without the version).
  ksztalt_mapy ksztalt(const std::string& typ, const std::string& gml_id) {
    const std::string lokalny = gml_id.substr(gml_id.find('_') + 1, 36);
    auto r = test::projekt_powiatu().db().retrieve("Obj", "typ=? and gml_id like ?", {typ, "%" + lokalny + "%"});
    EXPECT_TRUE(r.has_value()) << gml_id;
    return r ? *m_mapa.obj_to_shp(*r) : ksztalt_mapy{};
  }
  static void porownaj(const std::map<std::string, std::pair<double, double>>& a,
                       const std::map<std::string, std::pair<double, double>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [idd, v] : b) {
      SCOPED_TRACE(idd);
      ASSERT_TRUE(a.contains(idd));
      EXPECT_NEAR(a.at(idd).first, v.first, 0.01);
      EXPECT_NEAR(a.at(idd).second, v.second, 0.01);
    }
  }
  test::mapa_z_projektu m_mapa{test::projekt_powiatu().db()};
  kontekst m_k;
  stan_raportu m_s;
};

TEST_F(przeciecia_powiatu, a_line_an_area_and_a_layer_cross_as_gdal_computes) {
  // A water pipe crossing several parcels, as the selected line.
  const auto rury = test::ogr_wiersze(test::powiat_gpkg(),
                                      "select l.gml_id, count(*) n from GES_PrzewodWodociagowy l, EGB_DzialkaEwidencyjna p "
                                      "where ST_Intersects(l.geom, p.geom) group by l.gml_id order by n desc limit 1");
  ASSERT_EQ(rury.size(), 1u);
  const std::string rura = rury[0].at(0);
  ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::obiekt, .obiekt = ksztalt("GES_PrzewodWodociagowy", rura)}),
            wynik_przeciecia::ok);
  const auto po_linii = gdal("GES_PrzewodWodociagowy", " and l.gml_id='" + rura + "'");
  ASSERT_GE(po_linii.size(), 2u);
  porownaj(nasze(), po_linii);

  // A land-use contour as the selected area: its parcels, the whole ones marked.
  const auto kontury = test::ogr_wiersze(test::powiat_gpkg(),
                                         "select u.gml_id, count(*) n from EGB_KonturUzytkuGruntowego u, "
                                         "EGB_DzialkaEwidencyjna p where ST_Overlaps(u.geom, p.geom) group by u.gml_id "
                                         "order by n desc limit 1");
  ASSERT_EQ(kontury.size(), 1u);
  const std::string kontur = kontury[0].at(0);
  ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::obiekt, .obiekt = ksztalt("EGB_KonturUzytkuGruntowego", kontur)}),
            wynik_przeciecia::ok);
  const auto po_obszarze = gdal("EGB_KonturUzytkuGruntowego", " and l.gml_id='" + kontur + "'", "ST_Perimeter");
  porownaj(nasze(), po_obszarze);
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next())
    if (m_s.trap.as_float("pow_przec") > 0) EXPECT_FALSE(m_s.trap.is_null("calosc"));

  // The layer of water pipes: every crossing summed per parcel.
  ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::warstwa, .warstwa = "GES_PrzewodWodociagowy"}),
            wynik_przeciecia::ok);
  porownaj(nasze(), gdal("GES_PrzewodWodociagowy", ""));
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) EXPECT_TRUE(m_s.trap.is_null("calosc"));
  // Ordered by parcel number, each row with its precinct and number.
  m_s.trap.first();
  EXPECT_FALSE(m_s.trap.as_text("obreb").empty());
  EXPECT_EQ(m_s.trap.as_text("idd").substr(m_s.trap.as_text("idd").rfind('.') + 1), m_s.trap.as_text("nr_dz"));

  // The program's template prints every number of the table with one separator, the point of
  // the register's areas: "Pow. ha" and "Długość (m)" alike, no comma anywhere.
  if (!kit::io::find_program("pdftotext")) return;
  auto t = kit::report::report_template::load(std::string(DIRA_SOURCE_DIR) +
                                              "/data/raporty/zestawienia/raport_przeciec.rpt.xml");
  ASSERT_TRUE(t);
  kit::report::engine e;
  zbiory_raportu zb(m_k, m_s, e);
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(m_k, m_s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  test::temp_dir dir;
  ASSERT_TRUE(kit::report::export_pdf(doc, dir / "przeciecia.pdf", {}));
  const std::string tekst =
      kit::io::run("pdftotext", {"-layout", (dir / "przeciecia.pdf").string(), "-"}, std::chrono::minutes(1), true).out;
  EXPECT_FALSE(std::regex_search(tekst, std::regex(R"([0-9],[0-9])"))) << tekst;
  m_s.trap.first();
  const std::string dl = m_s.trap.as_text("dl_txt");
  ASSERT_TRUE(std::regex_match(dl, std::regex(R"([0-9]+\.[0-9]{2})"))) << dl;
  EXPECT_NE(tekst.find(dl), std::string::npos) << dl;
}

TEST_F(przeciecia_powiatu, scopes_without_a_crossing_or_a_layer_and_the_users_unit) {
  const auto ids = test::projekt_powiatu().db().execute_list(
      "select id from obj where typ='EGB_DzialkaEwidencyjna' order by id limit 3");
  std::vector<int64_t> wybrane;
  for (const auto& r : ids->rows) wybrane.push_back(var_int(r.at(0)));
  // The selection alone, also with the small-crossing filter (nothing crossed, nothing too small).
  for (bool pomin : {false, true}) {
    ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::zaznaczone, .zaznaczone = wybrane,
                                            .pomin_male = pomin}),
              wynik_przeciecia::ok);
    EXPECT_EQ(m_s.trap.record_count(), 3);
  }
  // No layer chosen, no object selected: no report at all, the previous rows stay.
  EXPECT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::warstwa}), wynik_przeciecia::brak_warstwy);
  EXPECT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::obiekt}), wynik_przeciecia::brak_obiektu);
  EXPECT_EQ(m_s.trap.record_count(), 3);
  // A layer the map lacks crosses nothing; the selected parcels of a layer scope, none selected.
  ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::warstwa, .warstwa = "Brak"}), wynik_przeciecia::ok);
  EXPECT_EQ(m_s.trap.record_count(), 0);
  ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::warstwa_zaznaczone,
                                          .warstwa = "GES_PrzewodWodociagowy"}),
            wynik_przeciecia::ok);
  EXPECT_EQ(m_s.trap.record_count(), 0);

  // In square metres the sum is square metres, pow_ew_ha hectares, and the setting stays on.
  m_k.opcje_usera.metry = true;
  ASSERT_EQ(przeciecie_dzialek(m_k, m_s, {.zakres = zakres_przeciecia::zaznaczone, .zaznaczone = wybrane}),
            wynik_przeciecia::ok);
  EXPECT_TRUE(m_k.opcje_usera.metry);
  double suma = 0;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    EXPECT_EQ(m_s.trap.as_text("pow_ew").find('.'), std::string::npos);
    EXPECT_NEAR(txt_float(m_s.trap.as_text("pow_ew_ha")) * 10000, txt_float(m_s.trap.as_text("pow_ew")), 50.5);
    suma += txt_float(m_s.trap.as_text("pow_ew"));
  }
  EXPECT_EQ(m_s.suma_pow_ew, suma);
}

}  // namespace
