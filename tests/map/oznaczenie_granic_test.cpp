// The boundary-marking layer: the criteria over the codes of a segment's two end points, the
// segments of small parcels (a ring stored open, a boundary of two parcels, the scopes), and on
// a generated 2021 file the distinct boundary segments shapely gives whose ends qualify.

#include "map/oznaczenie_granic.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "../reports/analizy_wspolne.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace dira {
namespace {

TEST(OznaczenieGranic, each_criterion_over_every_combination_of_the_end_points_codes) {
  // Criteria 0 to 6 as a row of 0/1, for the codes (SPD, ISD) of the start and of the end.
  const struct {
    kody_konca a, b;
    const char* kryteria;
  } przypadki[] = {
      {{"1", "1"}, {"1", "1"}, "0100010"}, {{"1", "1"}, {"1", "2"}, "1000011"}, {{"1", "1"}, {"2", "1"}, "1011000"},
      {{"1", "1"}, {"2", "2"}, "1010100"}, {{"1", "2"}, {"1", "1"}, "1000011"}, {{"1", "2"}, {"1", "2"}, "1000011"},
      {{"1", "2"}, {"2", "1"}, "1010100"}, {{"1", "2"}, {"2", "2"}, "1010100"}, {{"2", "1"}, {"1", "1"}, "1011000"},
      {{"2", "1"}, {"1", "2"}, "1010100"}, {{"2", "1"}, {"2", "1"}, "1011000"}, {{"2", "1"}, {"2", "2"}, "1010100"},
      {{"2", "2"}, {"1", "1"}, "1010100"}, {{"2", "2"}, {"1", "2"}, "1010100"}, {{"2", "2"}, {"2", "1"}, "1010100"},
      {{"2", "2"}, {"2", "2"}, "1010100"},
      // No code counts as not established and not meeting the conditions.
      {{"", ""}, {"1", "1"}, "1010100"}, {{"1", ""}, {"1", "1"}, "1000011"}, {{"3", "1"}, {"1", "1"}, "1011000"},
  };
  for (const auto& p : przypadki) {
    std::string r;
    for (int k = 0; k < 7; ++k) r += spelnia_kryterium(k, p.a, p.b) ? '1' : '0';
    EXPECT_EQ(r, p.kryteria) << p.a.spd << p.a.isd << " " << p.b.spd << p.b.isd;
    EXPECT_TRUE(spelnia_kryterium(-1, p.a, p.b));
  }
  EXPECT_EQ(nazwa_warstwy_granic(2), "SPDnieustalony");
  EXPECT_EQ(nazwa_warstwy_granic(6), "SPDustalonyiISDniespełnia");
  EXPECT_EQ(nazwa_warstwy_granic(7), "");
}

/// The main map of a small project: layers given by the test.
struct mapa_testowa : mapa_warstwy {
  std::map<std::string, std::vector<ksztalt_warstwy>> warstwy;
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy&) override {
    const auto it = warstwy.find(std::string(layer));
    if (it == warstwy.end()) return std::nullopt;
    return it->second;
  }
};

class GraniceMale : public test::maly_projekt {
 protected:
  /// A boundary point at (easting e, northing n) with its codes, on the map and in the project.
  void pkt(double e, double n, const char* spd, const char* isd) {
    const int64_t id = punkt("EGB_PunktGraniczny", n, e);
    ASSERT_TRUE(m_db->update_field("Obj", id, "Attr",
                                   std::string("{\"sposobPozyskania\":\"") + spd + "\",\"spelnienieWarunkowDokl\":\"" +
                                       isd + "\"}"));
    ksztalt_warstwy k{id, {}};
    k.ksztalt.czesci = {{{e, n}}};
    mapa.warstwy["EGB_PunktGraniczny"].push_back(k);
  }
  /// A parcel whose one ring holds these vertices as given (open or closed).
  int64_t dzialka(std::vector<punkt_mapy> v) {
    const int64_t id = obiekt("EGB_DzialkaEwidencyjna");
    ksztalt_warstwy k{id, {}};
    k.ksztalt.czesci = {std::move(v)};
    mapa.warstwy["EGB_DzialkaEwidencyjna"].push_back(k);
    return id;
  }
  void SetUp() override {
    test::maly_projekt::SetUp();
    m_k.schemat = &kodek_obj::schemat_2021();
    // Two squares side by side sharing the edge (10,0)-(10,10); the left one a ring of five
    // vertices stored open, with a point half-way up its left side; the right one closed.
    pkt(0, 0, "1", "1"), pkt(10, 0, "1", "1"), pkt(10, 10, "1", "1"), pkt(0, 10, "1", "1"), pkt(0, 5, "1", "1");
    pkt(20, 0, "2", "1"), pkt(20, 10.003, "1", "1");  // within the tolerance of (20,10)
    lewa = dzialka({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}});
    prawa = dzialka({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}});
  }
  int64_t ile(const std::string& typ) {
    return var_int(m_db->execute_list("select count(*) from obj where typ=?", {typ})->rows[0][0]);
  }
  mapa_testowa mapa;
  int64_t lewa = 0, prawa = 0;
};

TEST_F(GraniceMale, a_ring_stored_open_closes_and_a_shared_boundary_is_one_segment) {
  ASSERT_TRUE(m_db->execute("update obj set tag=7"));
  oznaczenie_granic u;
  u.kryterium = 1;  // SPD ustalony i ISD spełnia
  u.kolor = 0x00FF00;
  auto w = oznacz_granice(m_k, mapa, u);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.warstwa, "SPDustalonyiISDspełnia");
  // Left: five segments, the closing (0,5)-(0,0) among them; right: (20,10)-(10,10) only, the
  // shared edge already written and (10,0)-(20,0), (20,0)-(20,10) ending at an SPD 2 point.
  EXPECT_EQ(w.odcinkow, 6);
  EXPECT_EQ(ile(w.warstwa), 6);
  const auto r = m_db->retrieve("Obj", "typ=? and x=? and y=?", {w.warstwa, kit::db::encode(std::vector<double>{1e20, 2, 5, 0}),
                                                                  kit::db::encode(std::vector<double>{1e20, 2, 0, 0})});
  ASSERT_TRUE(r) << "the closing segment, northing first";
  EXPECT_EQ(var_int((*r)["Kolor"]), 0x00FF00);
  EXPECT_EQ(var_int((*r)["Align"]), 5);
  EXPECT_EQ(var_int((*r)["Size"]), 10);
  // Another criterion has its own layer: the two segments at the SPD 2 point.
  EXPECT_EQ(oznacz_granice(m_k, mapa, {.kryterium = 2}).odcinkow, 2);
  // A rerun replaces the first layer; the second stays; no object's mark changed.
  w = oznacz_granice(m_k, mapa, u);
  EXPECT_EQ(w.usunietych, 6);
  EXPECT_EQ(ile(w.warstwa), 6);
  EXPECT_EQ(ile("SPDnieustalony"), 2);
  EXPECT_EQ(var_int(m_db->execute_list("select count(*) from obj where ifnull(tag,0)<>7")->rows[0][0]), 8);
  // The undo brings the first run's segments back.
  const auto przed = ile(w.warstwa);
  ASSERT_TRUE(przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(ile(w.warstwa), przed);
}

TEST_F(GraniceMale, the_scopes_choose_the_parcels_and_segments) {
  oznaczenie_granic u;
  u.kryterium = 1;
  ASSERT_EQ(oznacz_granice(m_k, mapa, u).odcinkow, 6);
  // Nothing selected in the parcel list: an empty layer, the old segments gone.
  u.zakres = zakres_granic::zaznaczone;
  auto w = oznacz_granice(m_k, mapa, u);
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.usunietych, 6);
  EXPECT_EQ(ile(w.warstwa), 0);
  u.zaznaczone = {prawa};
  EXPECT_EQ(oznacz_granice(m_k, mapa, u).odcinkow, 2);  // (10,10)-(10,0) and (20,10)-(10,10)
  // A line across the left square from west to east, at northing 2.
  ksztalt_mapy linia{true, {{{-1, 2}, {15, 2}}}, std::nullopt};
  u.zakres = zakres_granic::przecinajace;
  u.obiekt = linia;
  EXPECT_EQ(oznacz_granice(m_k, mapa, u).odcinkow, 6);
  u.zakres = zakres_granic::odcinki;
  EXPECT_EQ(oznacz_granice(m_k, mapa, u).odcinkow, 2);  // (0,5)-(0,0) and the shared edge
  // No object on the map: nothing deleted, nothing built.
  u.obiekt.reset();
  w = oznacz_granice(m_k, mapa, u);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(ile("SPDustalonyiISDspełnia"), 2);
  // A map without the boundary points: nothing either.
  mapa.warstwy.erase("EGB_PunktGraniczny");
  w = oznacz_granice(m_k, mapa, {.kryterium = 1});
  EXPECT_FALSE(w.warstwy);
  EXPECT_EQ(ile("SPDustalonyiISDspełnia"), 2);
}

/// The distinct boundary segments of the file's parcels whose two ends are boundary points of
/// the file, counted per criterion by Python with shapely.
std::map<int, int64_t> segmenty_shapely(const std::filesystem::path& gml) {
  static const char* const skrypt = R"(
import sys, xml.etree.ElementTree as ET
from shapely.geometry import Polygon
def wsp(t):
    v = [float(c) for c in t.split()]
    return [(round(v[i], 2), round(v[i + 1], 2)) for i in range(0, len(v), 2)]
punkty, segmenty = {}, set()
for _, e in ET.iterparse(sys.argv[1]):
    if e.tag.endswith('}EGB_PunktGraniczny'):
        v = lambda n: (e.findtext('{*}' + n) or '').strip()
        punkty[wsp(e.find('.//{*}pos').text)[0]] = (v('sposobPozyskania') == '1', v('spelnienieWarunkowDokl') == '1')
    elif e.tag.endswith('}EGB_DzialkaEwidencyjna'):
        pierscienie = [wsp(p.text) for p in e.iter() if p.tag.endswith('}posList')]
        poly = Polygon(pierscienie[0], pierscienie[1:])
        for ring in [poly.exterior] + list(poly.interiors):
            c = list(ring.coords)
            for a, b in zip(c, c[1:]):
                if a != b: segmenty.add(frozenset((a, b)))
kryteria = [lambda s, i: not s or not i, lambda s, i: s and i, lambda s, i: not s, lambda s, i: not s and i,
            lambda s, i: not s and not i, lambda s, i: s, lambda s, i: s and not i]
for k, f in enumerate(kryteria):
    n = 0
    for seg in segmenty:
        a, b = tuple(seg)
        if a in punkty and b in punkty:
            n += f(punkty[a][0] and punkty[b][0], punkty[a][1] and punkty[b][1])
    print(k, n)
)";
  std::map<int, int64_t> out;
  // Debian's interpreter, which has Debian's python3-shapely (deps/apt.txt).
  const auto r = kit::io::run("/usr/bin/python3", {"-c", skrypt, gml.string()}, std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream s(r.out);
  int k = 0;
  int64_t n = 0;
  while (s >> k >> n) out[k] = n;
  return out;
}

TEST(OznaczenieGranic, on_a_generated_file_the_segments_are_shapelys_distinct_segments_whose_ends_qualify) {
  test::temp_dir dir;
  const auto gml = dir / "egib2021.gml";
  const auto py = kit::io::find_program("python3");
  ASSERT_TRUE(py);
  ASSERT_EQ(kit::io::run(*py,
                         {(test::shared_dir() / "tools" / "gen_gml.py").string(), "--quiet", "--model", "egib2021",
                          "--parcels", "40", "--seed", "106", "--out", gml.string()},
                         std::chrono::minutes(2))
                .exit_code,
            0);
  const auto oczekiwane = segmenty_shapely(gml);
  ASSERT_EQ(oczekiwane.size(), 7u);
  test::projekt_gml p({gml});
  auto k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  test::mapa_z_projektu mapa(p.db());
  int64_t razem = 0;
  for (int kr = 0; kr < 7; ++kr) {
    SCOPED_TRACE(kr);
    const auto w = oznacz_granice(k, mapa, {.kryterium = kr});
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.odcinkow, oczekiwane.at(kr));
    razem += w.odcinkow;
  }
  // Criteria 0 and 1 split every qualifying segment between them; the file has both kinds.
  EXPECT_GT(oczekiwane.at(0), 0);
  EXPECT_GT(oczekiwane.at(1), 0);
}

}  // namespace
}  // namespace dira
