// Merging by KW number: the grouping as a table of small layouts (one group per KW, a chain
// of three, a corner only, another KW between, two common vertices with the edges apart, no
// KW, a KW with a quote); a generated county with runs of one KW against GDAL's ST_Union of the
// parcels of one KW joined over common edges; and the merge of the county project - unselected
// neighbours left out, provisional numbers that skip a taken one, a taken number refused, the
// marks of other objects untouched, and one undo step giving back every row, the new parcels
// and labels going too.

#include "topology/laczenie_auto.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace gis = kit::gis;

dzialka_laczona kwadrat(int64_t id, const std::string& nr, const std::string& kw, double x, double y) {
  dzialka_laczona d;
  d.id = id;
  d.idd = "146501_1.0001." + nr;
  d.kw = kw;
  d.ksztalt = gis::shape::from_wkt("POLYGON ((" + std::to_string(x) + " " + std::to_string(y) + ", " +
                                   std::to_string(x + 10) + " " + std::to_string(y) + ", " + std::to_string(x + 10) +
                                   " " + std::to_string(y + 10) + ", " + std::to_string(x) + " " +
                                   std::to_string(y + 10) + ", " + std::to_string(x) + " " + std::to_string(y) + "))");
  return d;
}

std::string opis(const std::vector<grupa_laczenia>& grupy) {
  std::string s;
  for (const auto& g : grupy) {
    s += g.nowa + " " + g.kw + ":";
    for (const auto& i : g.idd) s += " " + id_dz_czesc(i, czesc_id::numer, false);
    s += "\n";
  }
  return s;
}

TEST(LaczenieAuto, GroupsAreParcelsOfOneKwSharingAStretchOfBoundary) {
  struct przypadek {
    const char* nazwa;
    std::vector<std::tuple<std::string, std::string, double, double>> dzialki;  // number, KW, x, y
    const char* grupy;
  };
  const przypadek przypadki[] = {
      {"one group per KW, X1 and X2",
       {{"1", "A", 0, 0}, {"2", "A", 10, 0}, {"3", "B", 0, 20}, {"4", "B", 10, 20}},
       "X1 A: 1 2\nX2 B: 3 4\n"},
      {"a chain of three, a fourth of the KW apart",
       {{"1", "K", 0, 0}, {"2", "K", 10, 0}, {"3", "K", 20, 0}, {"4", "K", 50, 0}},
       "X1 K: 1 2 3\n"},
      {"a corner only", {{"1", "K", 0, 0}, {"2", "K", 10, 10}}, ""},
      {"another KW between", {{"1", "K", 0, 0}, {"2", "L", 10, 0}, {"3", "K", 20, 0}}, ""},
      {"no KW", {{"1", "", 0, 0}, {"2", "", 10, 0}}, ""},
      {"a KW with a quote", {{"1", "KW'1", 0, 0}, {"2", "KW'1", 10, 0}}, "X1 KW'1: 1 2\n"},
      {"members in the order of their identifiers", {{"7", "K", 10, 0}, {"5", "K", 0, 0}}, "X1 K: 5 7\n"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    std::vector<dzialka_laczona> d;
    int64_t id = 0;
    for (const auto& [nr, kw, x, y] : c.dzialki) d.push_back(kwadrat(++id, nr, kw, x, y));
    EXPECT_EQ(opis(grupuj_po_kw(std::move(d))), c.grupy);
  }
  // Both ends of the right side are vertices of the other, whose edges between them run away.
  std::vector<dzialka_laczona> d;
  d.push_back(kwadrat(1, "1", "K", 0, 0));
  d.push_back(kwadrat(2, "2", "K", 10, 0));
  d.back().ksztalt = gis::shape::from_wkt("POLYGON ((10 0, 20 0, 20 10, 10 10, 15 5, 10 0))");
  EXPECT_EQ(opis(grupuj_po_kw(std::move(d))), "") << "two common vertices with the edges apart";
}

// Many groups: their outlines are made on several threads, and each comes back to its own
// group, the groups in the order of their first members.
TEST(LaczenieAuto, EveryGroupOfManyGetsItsOwnOutline) {
  constexpr int k_grup = 1000;
  std::vector<dzialka_laczona> d;
  // Numbers of five digits: identifiers compare as texts.
  const auto nr = [](int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%05d", n);
    return std::string(b);
  };
  // Group g: two squares side by side in row g; in every other group a third of its KW further
  // right in the row, touching the pair only when g is a multiple of 7 (else alone, in no group).
  for (int g = 0; g < k_grup; ++g) {
    const std::string kw = "KW/" + std::to_string(g);
    const double y = 20.0 * g;
    d.push_back(kwadrat(3 * g + 1, nr(3 * g + 1), kw, 0, y));
    d.push_back(kwadrat(3 * g + 2, nr(3 * g + 2), kw, 10, y));
    if (g % 2 == 0) d.push_back(kwadrat(3 * g + 3, nr(3 * g + 3), kw, 10 + 10 * (1 + g % 7), y));
  }
  const auto grupy = grupuj_po_kw(std::move(d));
  ASSERT_EQ(grupy.size(), static_cast<size_t>(k_grup));
  for (int g = 0; g < k_grup; ++g) {
    SCOPED_TRACE(g);
    const auto& gr = grupy[static_cast<size_t>(g)];
    // A third square touching the pair (g % 7 == 0) joins it: three squares of 100 m².
    const bool trzy = g % 2 == 0 && g % 7 == 0;
    std::vector<int64_t> ids{3 * g + 1, 3 * g + 2};
    if (trzy) ids.push_back(3 * g + 3);
    EXPECT_EQ(gr.kw, "KW/" + std::to_string(g));
    ASSERT_TRUE(gr.ksztalt);
    EXPECT_DOUBLE_EQ(gr.ksztalt->area(), trzy ? 300.0 : 200.0);
    EXPECT_EQ(gr.ids, ids);
    EXPECT_DOUBLE_EQ(gr.ksztalt->bounds().ymin, 20.0 * g);
  }
}

std::optional<std::filesystem::path> ogrinfo() { return kit::io::find_program("ogrinfo"); }

std::string ogr_sql(const std::filesystem::path& plik, const std::string& sql) {
  const auto r = kit::io::run(*ogrinfo(), {"-ro", "-dialect", "SQLite", "-sql", sql, plik.string()},
                              std::chrono::minutes(2), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

/// The values of one field in ogrinfo's listing, in feature order.
std::vector<std::string> pole_ogr(const std::string& out, const std::string& pole) {
  std::vector<std::string> w;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (const auto p = l.find("  " + pole + " ("); p != std::string::npos) w.push_back(l.substr(l.find(") = ", p) + 4));
  return w;
}

TEST(LaczenieAuto, TheGroupsOfAGeneratedCountyAreGdalsUnionsByKwOverCommonEdges) {
  if (!ogrinfo()) GTEST_SKIP() << "no ogrinfo";
  test::temp_dir dir;
  const auto gml = dir / "egib.gml";
  const auto tool = test::shared_dir() / "tools" / "gen_gml.py";
  const std::string cmd = "python3 '" + tool.string() + "' --quiet --model egib2021 --parcels 300 --seed 3 --epsg 2178 --out '" +
                          gml.string() + "'";
  if (!std::filesystem::exists(tool) || std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no generator";
  {
    // Runs of one KW: the parcels, laid out one after another in the file, take one KW number
    // in every three.
    std::string t = test::read_file(gml);
    const std::regex kw("<egb:numerKW>[^<]*</egb:numerKW>");
    std::string out;
    size_t od = 0, n = 0;
    for (size_t p; (p = t.find("<egb:EGB_DzialkaEwidencyjna ", od)) != std::string::npos; ++n) {
      const size_t k = t.find("</egb:EGB_DzialkaEwidencyjna>", p);
      out.append(t, od, p - od);
      out += std::regex_replace(t.substr(p, k - p), kw, "<egb:numerKW>KW/" + std::to_string(n / 3) + "</egb:numerKW>");
      od = k;
    }
    out.append(t, od);
    test::write_file(gml, out);
  }

  // GDAL: the pairs of one KW with a common edge, joined into groups.
  const auto pary = ogr_sql(
      gml,
      "select a.idDzialki ia, b.idDzialki ib from EGB_DzialkaEwidencyjna a, EGB_DzialkaEwidencyjna b "
      "where a.numerKW = b.numerKW and a.idDzialki < b.idDzialki and ST_Intersects(a.geometria, b.geometria) and "
      "ST_Length(ST_Intersection(ST_Boundary(a.geometria), ST_Boundary(b.geometria))) > 0.01");
  const auto ia = pole_ogr(pary, "ia"), ib = pole_ogr(pary, "ib");
  ASSERT_EQ(ia.size(), ib.size());
  ASSERT_GE(ia.size(), 3u) << "the file has runs of one KW";
  std::map<std::string, std::string> rodzic;
  const std::function<std::string(const std::string&)> korzen = [&](const std::string& x) {
    auto it = rodzic.try_emplace(x, x).first;
    return it->second == x ? x : (it->second = korzen(it->second));
  };
  for (size_t i = 0; i < ia.size(); ++i) rodzic[korzen(ia[i])] = korzen(ib[i]);
  std::map<std::string, std::set<std::string>> oczekiwane;
  for (const auto& [x, r] : rodzic) oczekiwane[korzen(x)].insert(x);
  // ... and each group's ST_Union area in one query.
  std::string przypadki, numery;
  std::map<std::string, int> nr_grupy;
  for (const auto& [r, czl] : oczekiwane) {
    nr_grupy[r] = static_cast<int>(nr_grupy.size()) + 1;
    for (const auto& i : czl) przypadki += " when '" + i + "' then " + std::to_string(nr_grupy[r]);
  }
  const auto unie = ogr_sql(gml, "select g, ST_Area(ST_Union(geometria)) pole from (select case idDzialki" + przypadki +
                                     " end g, geometria from EGB_DzialkaEwidencyjna) where g is not null group by g");
  const auto g_nr = pole_ogr(unie, "g"), g_pole = pole_ogr(unie, "pole");
  ASSERT_EQ(g_nr.size(), oczekiwane.size());

  test::projekt_gml p({gml});
  kontekst k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  std::vector<int64_t> ids;
  const auto t = p.db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna'");
  for (const auto& w : t->rows) ids.push_back(var_int(w[0]));
  const auto grupy = grupuj_po_kw(k, ids);
  ASSERT_EQ(grupy.size(), oczekiwane.size());
  std::map<std::set<std::string>, double> nasze;
  for (const auto& g : grupy) nasze[std::set<std::string>(g.idd.begin(), g.idd.end())] = g.ksztalt->area();
  for (const auto& [r, czl] : oczekiwane) {
    SCOPED_TRACE(*czl.begin());
    ASSERT_TRUE(nasze.contains(czl));
    const auto i = std::find(g_nr.begin(), g_nr.end(), std::to_string(nr_grupy[r]));
    ASSERT_NE(i, g_nr.end());
    EXPECT_NEAR(nasze[czl], std::stod(g_pole[static_cast<size_t>(i - g_nr.begin())]), 0.01);
  }
}

class LaczenieAutoPowiat : public testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<test::projekt_gml>(std::vector<std::filesystem::path>{test::powiat()});
    k = p->k();
  }
  std::string zrzut(const std::string& t) {
    const std::string s = p->zrzut(t);
    k = p->k();
    return s;
  }
  int64_t id(const std::string& nr) { return dz_id_z_idd(k, obr + nr); }
  std::vector<int64_t> wszystkie() {
    std::vector<int64_t> ids;
    const auto t = p->db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna'");
    for (const auto& w : t->rows) ids.push_back(var_int(w[0]));
    return ids;
  }
  void ustaw(int64_t id, czlon_rej c, const std::string& v) {
    auto r = *p->db().retrieve("Obj", id);
    auto a = kol_json(r, "Attr");
    kodek_obj(false).ustaw(*a, c, v);
    r["Attr"] = a->write();
    ASSERT_TRUE(p->db().update("Obj", r));
  }
  const std::string obr = "143204_2.0033.";
  std::unique_ptr<test::projekt_gml> p;
  kontekst k;
};

TEST_F(LaczenieAutoPowiat, TheChainOfOneKwMergesInOneUndoStepAndAnUnselectedNeighbourStaysOut) {
  // Three parcels of WA1G/00000001/1 in a row (211/5, 212/3, 213/3) and a fourth apart (241/1).
  auto grupy = grupuj_po_kw(k, wszystkie());
  EXPECT_EQ(opis(grupy), "X1 WA1G/00000001/1: 211/5 212/3 213/3\n");
  std::vector<int64_t> bez;
  for (int64_t i : wszystkie())
    if (i != id("213/3")) bez.push_back(i);
  EXPECT_EQ(opis(grupuj_po_kw(k, bez)), "X1 WA1G/00000001/1: 211/5 212/3\n") << "213/3 not selected";

  // Another group of a KW with a quote; "X1" already a parcel's number: the groups get X2, X3.
  ustaw(id("214/3"), czlon_rej::numer_kw, "KW'1");
  ustaw(id("214/4"), czlon_rej::numer_kw, "KW'1");
  ustaw(id("446"), czlon_rej::id_dzialki, obr + "X1");
  auto oznaczony = *p->db().retrieve("Obj", id("194"));
  oznaczony["Tag"] = int64_t{1};
  ASSERT_TRUE(p->db().update("Obj", oznaczony));
  grupy = grupuj_po_kw(k, wszystkie());
  EXPECT_EQ(opis(grupy), "X2 WA1G/00000001/1: 211/5 212/3 213/3\nX3 KW'1: 214/3 214/4\n");

  // An edited number a live parcel has, or given twice, is refused with nothing stored.
  const std::string obj = zrzut("Obj"), arch = zrzut("ArchObj");
  struct numery {
    const char* nazwa;
    std::string a, b, odmowa;
  };
  for (const auto& c : {numery{"taken by a live parcel", "X1", "X3", "X1"}, numery{"given twice", "X7", "X7", "X7"}}) {
    SCOPED_TRACE(c.nazwa);
    grupy[0].nowa = c.a;
    grupy[1].nowa = c.b;
    const auto w = polacz_grupy(k, grupy);
    EXPECT_FALSE(w.zapisano);
    EXPECT_EQ(w.zajete, std::vector<std::string>{obr + c.odmowa});
    EXPECT_EQ(zrzut("Obj"), obj);
  }

  grupy[0].nowa = "X2";
  grupy[1].nowa = "X3";
  const auto w = polacz_grupy(k, grupy);
  ASSERT_TRUE(w.zapisano);
  ASSERT_EQ(w.nowe.size(), 2u);
  EXPECT_EQ(w.etykiety.size(), 2u);
  EXPECT_EQ(w.usuniete.size(), 5u);
  for (int64_t u : w.usuniete) EXPECT_FALSE(p->db().retrieve("Obj", u, "id"));
  const kodek_obj kod(false);
  const auto n = *p->db().retrieve("Obj", w.nowe[0]);
  const auto a = kol_json(n, "Attr");
  EXPECT_EQ(kod.txt(&*a, czlon_rej::id_dzialki), obr + "X2");
  EXPECT_EQ(kod.txt(&*a, czlon_rej::numer_kw), "WA1G/00000001/1");
  const auto etykieta = *p->db().retrieve("Obj", w.etykiety[0]);
  EXPECT_EQ(var_txt(etykieta["Ref"]), var_txt(n["GML_Id"]));
  EXPECT_EQ(var_txt(etykieta["Etykieta"]), "X2");
  EXPECT_EQ(var_int(p->db().retrieve("Obj", id("194"))->operator[]("Tag")), 1) << "another object's mark kept";
  EXPECT_EQ(p->db().execute_list("select count(*) from Obj where tag<>0")->rows[0][0], kit::value{int64_t{1}});

  // One undo step: the merged parcels back, the new parcels, labels and class objects gone.
  ASSERT_TRUE(przywroc_wiersze(p->db(), w.grupa_cofania));
  EXPECT_EQ(zrzut("Obj"), obj);
  EXPECT_EQ(zrzut("ArchObj"), arch);
}

}  // namespace
