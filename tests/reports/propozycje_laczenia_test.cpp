// Parcel merging proposals: the groups of a generated county with runs of one KW against
// GDAL's ST_Union by KW (whose polygons join parcels over common edges only), the merged areas
// against shapely's reduced by PROJ's areal scale; the cases of the merging on small parcels as
// a table (a common side, a chain of three, a corner only, an unselected neighbour, a side
// shared without common vertices, two common vertices without a common side); the point codes
// in ascending order; the projected state stored as one undo step.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/rekordy.h"
#include "reports/propozycje_laczenia.h"

namespace {

using namespace dira;
using grupy_t = std::set<std::set<std::string>>;

/// The proposals of trap2 as sets of one field of their parcels' trap rows.
grupy_t grupy(stan_raportu& s, const char* pole) {
  std::map<int64_t, std::set<std::string>> g;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    EXPECT_TRUE(s.trap.locate("id", {kit::value{s.trap2.as_int("id_dz")}}));
    g[s.trap2.as_int("grupa")].insert(s.trap.as_text(pole));
  }
  grupy_t out;
  for (auto& [nr, v] : g) out.insert(v);
  return out;
}

// ------------------------------------------------------------------ the generated county

/// Runs a shell line, its standard output.
std::string sh(const std::string& linia) {
  return kit::io::run("sh", {"-c", linia}, std::chrono::minutes(3), true).out;
}

struct grupa_gdal {
  std::set<std::string> idd;
  double pole = 0;  ///< the union's plane area reduced by the areal scale at its centroid
};

class laczenie_gen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kit::io::find_program("ogrinfo") || !kit::io::find_program("proj") ||
        sh("/usr/bin/python3 -c 'import shapely' && echo ok") != "ok\n")
      return;
    s_dir = new test::temp_dir;
    s_gml = *s_dir / "g.gml";
    sh("python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
       "' --model egib2015 --parcels 300 --seed 7 --precinct 146501_1.0001 --epsg 2178 --quiet --out '" + s_gml.string() + "'");
    s_projekt = new test::projekt_gml({s_gml});
  }
  static void TearDownTestSuite() {
    delete s_projekt;
    delete s_dir;
  }
  void SetUp() override {
    if (!s_projekt) GTEST_SKIP() << "gdal-bin, proj-bin, python3-shapely";
    m_k = s_projekt->k();
    m_k.mapa = &m_mapa;
  }

  /// GDAL's union of the parcels of each KW: each of its polygons holding two parcels or more
  /// (by the parcels' points on surface, shapely's containment) is a group; its area by
  /// shapely, reduced by PROJ's areal scale at its centroid.
  static std::vector<grupa_gdal> grupy_gdal() {
    const auto unie = test::ogr_wiersze(s_gml, "select numerElektronicznejKW, 'W' || AsText(ST_Union(geometry)) w from "
                                               "EGB_DzialkaEwidencyjna where numerElektronicznejKW is not null "
                                               "group by numerElektronicznejKW");
    const auto punkty = test::ogr_wiersze(
        s_gml, "select idDzialki, numerElektronicznejKW, 'W' || AsText(ST_PointOnSurface(geometry)) w from "
               "EGB_DzialkaEwidencyjna where numerElektronicznejKW is not null");
    {
      std::ofstream f(*s_dir / "u.txt");
      for (const auto& u : unie) f << "U\t" << u.at(0) << "\t" << u.at(1) << "\n";
      for (const auto& p : punkty) f << "P\t" << p.at(1) << "\t" << p.at(2) << "\t" << p.at(0) << "\n";
    }
    // The WKT comes as text behind a "W" (bare, ogrinfo would print it as the row's geometry).
    {
      std::ofstream py(*s_dir / "g.py");
      py << "import sys\nfrom shapely import wkt\nu={};p={}\n"
            "for l in open(sys.argv[1]):\n"
            "  t=l.rstrip('\\n').split('\\t')\n"
            "  if t[0]=='U': u[t[1]]=wkt.loads(t[2][1:])\n"
            "  else: p.setdefault(t[1],[]).append((wkt.loads(t[2][1:]),t[3]))\n"
            "for kw,g in u.items():\n"
            "  for w in getattr(g,'geoms',[g]):\n"
            "    dz=[i for q,i in p.get(kw,[]) if w.contains(q)]\n"
            "    if len(dz)>1: print(','.join(dz), '%.4f'%w.area, '%.4f'%w.centroid.y, '%.4f'%w.centroid.x)\n";
    }
    std::istringstream in(sh("/usr/bin/python3 '" + (*s_dir / "g.py").string() + "' '" +
                             (*s_dir / "u.txt").string() + "'"));
    std::vector<grupa_gdal> out;
    std::vector<double> pola;
    std::string wsp, linia;
    while (std::getline(in, linia)) {
      std::istringstream t(linia);
      std::string idd, n, e;
      double a = 0;
      t >> idd >> a >> n >> e;
      auto& g = out.emplace_back();
      for (std::string r = idd; !r.empty();) g.idd.insert(wytnij_token(r, ','));
      pola.push_back(a);
      wsp += n + " " + e + "\n";  // northing easting, the grid's order
    }
    {
      std::ofstream f(*s_dir / "c.txt");
      f << wsp;
    }
    std::istringstream skale(sh("cs2cs -f %.10f EPSG:2178 EPSG:4326 < '" + (*s_dir / "c.txt").string() +
                                "' | awk '{print $2, $1}' | proj -S -f %.4f +proj=tmerc +lat_0=0 +lon_0=21 "
                                "+k=0.999923 +x_0=7500000 +y_0=0 +ellps=GRS80"));
    for (size_t i = 0; i < out.size(); ++i) {
      std::getline(skale, linia);
      // "<h k s omega a b>": s, the areal scale, is the third.
      std::istringstream t(linia.substr(linia.find('<') + 1));
      double h = 0, k = 0, s = 0;
      t >> h >> k >> s;
      out[i].pole = pola[i] / s;
    }
    return out;
  }

  static test::temp_dir* s_dir;
  static std::filesystem::path s_gml;
  static test::projekt_gml* s_projekt;
  test::mapa_z_projektu m_mapa{s_projekt->db()};
  kontekst m_k;
  stan_raportu m_s;
};
test::temp_dir* laczenie_gen::s_dir = nullptr;
std::filesystem::path laczenie_gen::s_gml;
test::projekt_gml* laczenie_gen::s_projekt = nullptr;

TEST_F(laczenie_gen, groups_are_gdal_union_by_kw_and_merged_areas_are_shapely_reduced_by_proj) {
  const auto gdal = grupy_gdal();
  ASSERT_GE(gdal.size(), 10u) << "the generated county has runs of one KW";
  std::vector<wielobok_laczenia> w;
  ASSERT_EQ(propozycje_laczenia(m_k, m_s, {.epsg = "2178"}, w), wynik_laczenia::ok);
  grupy_t oczekiwane;
  for (const auto& g : gdal) oczekiwane.insert(g.idd);
  EXPECT_EQ(grupy(m_s, "idd"), oczekiwane);
  ASSERT_EQ(w.size(), gdal.size());

  // Each proposal's parcels, and its number and merged area from its first row.
  std::map<int64_t, std::set<std::string>> idd;
  std::map<int64_t, std::pair<std::string, std::string>> pierwszy;
  for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next()) {
    const int64_t nr = m_s.trap2.as_int("grupa");
    ASSERT_TRUE(m_s.trap.locate("id", {kit::value{m_s.trap2.as_int("id_dz")}}));
    idd[nr].insert(m_s.trap.as_text("idd"));
    if (!m_s.trap2.as_text("nr_dz2").empty())
      pierwszy.emplace(nr, std::pair{m_s.trap2.as_text("nr_dz2"), m_s.trap2.as_text("pow_geo")});
  }
  int sprawdzone = 0;
  for (const auto& [nr, v] : idd) {
    const auto it = std::find_if(gdal.begin(), gdal.end(), [&](const grupa_gdal& g) { return g.idd == v; });
    ASSERT_NE(it, gdal.end());
    ASSERT_TRUE(pierwszy.contains(nr));
    SCOPED_TRACE(pierwszy[nr].first);
    EXPECT_EQ(pierwszy[nr].first, "X" + std::to_string(nr));
    EXPECT_NEAR(txt_float(pierwszy[nr].second) * 10000, it->pole, 1.0);
    ++sprawdzone;
  }
  EXPECT_EQ(sprawdzone, static_cast<int>(gdal.size()));
}

// ------------------------------------------------------------------ small parcels

struct dzialka_testu {
  std::string nr, kw, wkt;
  bool wybrana = true;
  std::string obreb = "0001";
};

struct przypadek {
  const char* nazwa;
  std::vector<dzialka_testu> dzialki;
  grupy_t oczekiwane;  ///< the parcel numbers of each proposal
};

class laczenie_male : public test::maly_projekt {
 protected:
  int64_t dzialka(const dzialka_testu& d) {
    const kodek_obj kodek(false);
    auto attr = kit::json::doc::object();
    kodek.ustaw(attr, czlon_rej::id_dzialki, "146501_1." + d.obreb + "." + d.nr);
    if (!d.kw.empty()) kodek.ustaw(attr, czlon_rej::numer_kw, d.kw);
    kodek.ustaw(attr, czlon_rej::pole_ewidencyjne, "0.0100");
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = attr.write();
    r["GML_Id"] = "DZ_" + d.nr;
    const auto s = kit::gis::shape::from_wkt(d.wkt);
    EXPECT_TRUE(s && shp_to_obj(*s, r)) << d.wkt;
    return m_db->add("Obj", r);
  }
  /// A boundary point with its accuracy and source codes.
  void punkt_graniczny(double x, double y, const std::string& isd, const std::string& spd) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_PunktGraniczny");
    r["Attr"] = "{\"spelnienieWarunkowDokl\":\"" + isd + "\",\"sposobPozyskania\":\"" + spd + "\"}";
    const auto s = kit::gis::shape::from_wkt("POINT(" + liczba_txt(x, 2) + " " + liczba_txt(y, 2) + ")");
    EXPECT_TRUE(s && shp_to_obj(*s, r));
    m_db->add("Obj", r);
  }
  /// Stores the parcels beside the objects there and runs the proposals for the chosen ones.
  wynik_laczenia uruchom(const std::vector<dzialka_testu>& dz, std::vector<wielobok_laczenia>& w,
                         const std::string& obreb = "") {
    std::vector<int64_t> wybrane;
    for (const auto& d : dz) {
      const int64_t id = dzialka(d);
      if (d.wybrana) wybrane.push_back(id);
    }
    m_mapa = std::make_unique<test::mapa_z_projektu>(*m_db);
    m_k.mapa = m_mapa.get();
    return propozycje_laczenia(m_k, m_s, {.obreb = obreb, .zaznaczone = wybrane}, w);
  }
  std::unique_ptr<test::mapa_z_projektu> m_mapa;
  stan_raportu m_s;
};

std::string kw(int x0, int y0, int x1, int y1) {
  const auto p = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  return "POLYGON((" + p(x0, y0) + "," + p(x1, y0) + "," + p(x1, y1) + "," + p(x0, y1) + "," + p(x0, y0) + "))";
}

TEST_F(laczenie_male, parcels_of_one_kw_merge_over_a_common_side_only) {
  const std::string A = "KR1P/00000001/1", B = "KR1P/00000002/8";
  const przypadek przypadki[] = {
      {"a common side", {{"1", A, kw(0, 0, 10, 10)}, {"2", A, kw(10, 0, 20, 10)}}, {{"1", "2"}}},
      {"two KW beside each other: X1 and X2",
       {{"1", A, kw(0, 0, 10, 10)}, {"2", A, kw(10, 0, 20, 10)}, {"3", B, kw(20, 0, 30, 10)}, {"4", B, kw(30, 0, 40, 10)}},
       {{"1", "2"}, {"3", "4"}}},
      {"a chain of three",
       {{"1", A, kw(0, 0, 10, 10)}, {"2", A, kw(10, 0, 20, 10)}, {"3", A, kw(20, 0, 30, 10)}},
       {{"1", "2", "3"}}},
      {"a corner only", {{"1", A, kw(0, 0, 10, 10)}, {"2", A, kw(10, 10, 20, 20)}}, {}},
      {"an unselected neighbour", {{"1", A, kw(0, 0, 10, 10)}, {"2", A, kw(10, 0, 20, 10), false}}, {}},
      {"other KW between", {{"1", A, kw(0, 0, 10, 10)}, {"2", B, kw(10, 0, 20, 10)}, {"3", A, kw(20, 0, 30, 10)}}, {}},
      {"no KW", {{"1", "", kw(0, 0, 10, 10)}, {"2", "", kw(10, 0, 20, 10)}}, {}},
      // The upper parcel's side lies on the lower's, one vertex in common.
      {"a side shared with one common vertex", {{"1", A, kw(0, 0, 20, 10)}, {"2", A, kw(0, 10, 10, 20)}}, {{"1", "2"}}},
      // The right parcel touches the left one's two corners, its side bent away between them.
      {"two common vertices, no common side",
       {{"1", A, kw(0, 0, 10, 10)}, {"2", A, "POLYGON((10 0,20 0,20 10,10 10,15 5,10 0))"}},
       {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    m_db->execute("delete from obj");
    std::vector<wielobok_laczenia> w;
    ASSERT_EQ(uruchom(p.dzialki, w), wynik_laczenia::ok);
    EXPECT_EQ(grupy(m_s, "nr_dz"), p.oczekiwane);
    EXPECT_EQ(w.size(), p.oczekiwane.size());
  }
}

TEST_F(laczenie_male, a_proposal_has_its_figures_on_its_first_row_and_codes_in_order) {
  const std::string A = "KR1P/00000001/1", B = "KR1P/00000002/8";
  // The codes met at the vertices of parcel 2 are 3 then 1.
  punkt_graniczny(10, 0, "3", "3");
  punkt_graniczny(20, 0, "1", "1");
  std::vector<wielobok_laczenia> w;
  // Numbered so that the B pair comes first by parcel number.
  ASSERT_EQ(uruchom({{"5", A, kw(0, 0, 10, 10)},
                     {"2", A, kw(10, 0, 20, 10)},
                     {"7", A, kw(20, 0, 30, 10)},
                     {"1", B, kw(0, 20, 10, 30)},
                     {"3", B, kw(10, 20, 20, 30)}},
                    w),
            wynik_laczenia::ok);
  struct wiersz {
    std::string nr_dz, lp, nr_dz2, kw, pow_ew2, pow_geo, isd, isd2;
  };
  const std::vector<wiersz> oczekiwane = {
      {"1", "1", "X1", B, "0.0200", "0.0200", "", ""},
      {"3", "", "", "", "", "", "", ""},
      {"2", "2", "X2", A, "0.0300", "0.0300", "1, 3", "1, 3"},
      {"5", "", "", "", "", "", "3", ""},
      {"7", "", "", "", "", "", "1", ""},
  };
  ASSERT_EQ(m_s.trap2.record_count(), static_cast<int>(oczekiwane.size()));
  size_t i = 0;
  for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next(), ++i) {
    const auto& o = oczekiwane[i];
    SCOPED_TRACE(o.nr_dz);
    EXPECT_EQ(m_s.trap2.as_text("nr_dz"), o.nr_dz);
    EXPECT_EQ(m_s.trap2.as_text("lp"), o.lp);
    EXPECT_EQ(m_s.trap2.as_text("nr_dz2"), o.nr_dz2);
    EXPECT_EQ(m_s.trap2.as_text("kw"), o.kw);
    EXPECT_EQ(m_s.trap2.as_text("pow_ew2"), o.pow_ew2);
    EXPECT_EQ(m_s.trap2.as_text("pow_geo"), o.pow_geo);
    EXPECT_EQ(m_s.trap2.as_text("isd"), o.isd);
    EXPECT_EQ(m_s.trap2.as_text("spd"), o.isd);
    EXPECT_EQ(m_s.trap2.as_text("isd2"), o.isd2);
  }
  EXPECT_DOUBLE_EQ(m_s.suma_pow_ew, 0.05);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].nr, "X1");
  EXPECT_DOUBLE_EQ(w[1].ksztalt->area(), 300);
}

TEST_F(laczenie_male, with_a_precinct_chosen_the_others_take_no_part) {
  const std::string A = "KR1P/00000001/1";
  obiekt("EGB_ObrebEwidencyjny", R"({"idObrebu":"146501_1.0001","nazwaWlasna":"Jeden"})");
  obiekt("EGB_ObrebEwidencyjny", R"({"idObrebu":"146501_1.0002","nazwaWlasna":"Dwa"})");
  ASSERT_TRUE(zaladuj_obreby(m_k, m_s));
  std::vector<wielobok_laczenia> w;
  // 1 and 3 meet only through 2 of the other precinct; 4 lies beside 1.
  ASSERT_EQ(uruchom({{"1", A, kw(0, 0, 10, 10)},
                     {"2", A, kw(10, 0, 20, 10), true, "0002"},
                     {"3", A, kw(20, 0, 30, 10)},
                     {"4", A, kw(0, 10, 10, 20)}},
                    w, "Jeden"),
            wynik_laczenia::ok);
  EXPECT_EQ(grupy(m_s, "nr_dz"), (grupy_t{{"1", "4"}}));
  EXPECT_EQ(m_s.trap.record_count(), 3);
  ASSERT_TRUE(m_s.trap2.first());
  EXPECT_EQ(m_s.trap2.as_text("obreb"), "Jeden");
  // The whole project with a name tobr lacks: nothing in scope.
  ASSERT_EQ(propozycje_laczenia(m_k, m_s, {.obreb = "Trzy"}, w), wynik_laczenia::ok);
  EXPECT_EQ(m_s.trap.record_count(), 0);
  EXPECT_TRUE(w.empty());
}

TEST(lista_kodow, codes_each_once_in_ascending_order) {
  const std::pair<std::vector<std::string>, std::string> przypadki[] = {
      {{"3", "1"}, "1, 3"},
      {{"2", "1"}, "1, 2"},
      {{"1", "3", "1", "", " 2"}, "1, 2, 3"},
      {{"10", "9"}, "9, 10"},
      {{}, ""},
  };
  for (const auto& [kody, wynik] : przypadki) EXPECT_EQ(lista_kodow(kody), wynik) << wynik;
}

TEST_F(laczenie_male, the_projected_state_replaces_its_layer_in_one_undo_step) {
  const std::string A = "KR1P/00000001/1";
  std::vector<wielobok_laczenia> w;
  ASSERT_EQ(uruchom({{"1", A, kw(0, 0, 10, 10)}, {"2", A, kw(10, 0, 20, 10)}}, w), wynik_laczenia::ok);
  ASSERT_EQ(w.size(), 1u);
  const int64_t stary = obiekt("stan_projektowany", "{}");
  const auto z = zapisz_stan_projektowany(m_k, "stan_projektowany", true, w);
  ASSERT_TRUE(z);
  EXPECT_EQ(z.usuniete, 1);
  EXPECT_EQ(z.dodane, 1);
  const auto r = m_db->retrieve("Obj", "typ=?", {std::string("stan_projektowany")});
  ASSERT_TRUE(r);
  EXPECT_NE(r->id, stary);
  const auto attr = kit::json::doc::parse(var_txt((*r)["Attr"]));
  EXPECT_EQ(kodek_obj(false).txt(attr ? &*attr : nullptr, czlon_rej::id_dzialki), "X1");
  const auto s = obj_to_shp(*r);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->area(), 200);
  // The undo brings the old object back and takes the new one.
  ASSERT_TRUE(przywroc_wiersze(*m_db, z.grupa));
  const auto po = m_db->execute_list("select id from obj where typ='stan_projektowany'");
  ASSERT_TRUE(po);
  ASSERT_EQ(po->rows.size(), 1u);
  EXPECT_EQ(var_int(po->rows[0][0]), stary);
}

}  // namespace
