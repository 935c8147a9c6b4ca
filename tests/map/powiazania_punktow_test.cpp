// The parcels' links to the boundary points on their vertices: a small parcel whose vertices
// meet points near and too far, twice and stored as a line, and the county's 27 parcels whose
// links come back as the GML's own "punktGranicyDzialki".

#include "map/powiazania_punktow.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../registers/projekt_gml.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/rejestr.h"

namespace dira {
namespace {

using V = std::vector<double>;
constexpr double M = 1e20;

std::vector<std::string> linki(kit::db::store& db, int64_t id, const char* czlon = "punktGranicyDzialki") {
  const auto r = db.retrieve("Obj", id);
  if (!r) return {};
  const auto d = kol_json(*r, "Links");
  return d ? link_cele(&*d, czlon) : std::vector<std::string>{};
}

class PowiazaniaMale : public test::maly_projekt {
 protected:
  /// A parcel whose one ring runs through the vertices (easting, northing) as given.
  int64_t dzialka(const std::string& idd, const std::vector<std::pair<double, double>>& v, const std::string& links) {
    V x{M, 1}, y{M, 1};
    for (const auto& [e, n] : v) x.push_back(n), y.push_back(e);
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = R"({"idDzialki":")" + idd + R"("})";
    r["Links"] = links;
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
};

TEST_F(PowiazaniaMale, each_vertex_links_its_point_once_and_the_rest_are_logged) {
  // Points (northing, easting): the corners but (easting 10, northing 0), where a "point" stored
  // as a line lies; (0,10) off by 0.009 in both axes; the spike's tip (3,5) off by 0.011.
  punkt("EGB_PunktGraniczny", 0, 0, "p00");
  punkt("EGB_PunktGraniczny", 10, 10, "p1010");
  punkt("EGB_PunktGraniczny", 10.009, 0.009, "p010");
  punkt("EGB_PunktGraniczny", 5, 0, "p05");
  punkt("EGB_PunktGraniczny", 5.011, 3, "p35");
  auto linia = m_db->new_record("Obj");
  linia["Typ"] = std::string("EGB_PunktGraniczny");
  linia["GML_Id"] = std::string("linia");
  ustaw_tablice_obj(linia, "X", {M, 2, 0, 1});
  ustaw_tablice_obj(linia, "Y", {M, 2, 10, 10});
  ASSERT_GT(m_db->add("Obj", linia), 0);
  // The ring stored closed, with a spike from (0,5) to (3,5) and back.
  const int64_t d1 = dzialka("D1", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {0, 5}, {0, 0}},
                             R"({"punktGranicyDzialki":["stary"],"JRG2":["jrg"]})");
  const int64_t d2 = dzialka("D2", {{0, 0}, {-10, 0}, {-10, 10}}, R"({"punktGranicyDzialki":["zostaje"]})");
  const auto w = powiaz_punkty_graniczne(m_k, {d1});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.dzialek, 1);
  EXPECT_EQ(w.powiazan, 4);
  EXPECT_EQ(linki(*m_db, d1), (std::vector<std::string>{"p00", "p1010", "p010", "p05"}))
      << "in the order of the vertices, (0,5) once";
  EXPECT_EQ(linki(*m_db, d1, "JRG2"), std::vector<std::string>{"jrg"});
  EXPECT_EQ(linki(*m_db, d2), std::vector<std::string>{"zostaje"}) << "a parcel not selected";
  EXPECT_EQ(w.log,
            "D1 brak punktu gr. (0.00, 10.00); link punktGranicyDzialki nie został dodany\r\n"
            "D1 brak punktu gr. (5.00, 3.00); link punktGranicyDzialki nie został dodany\r\n");
  // The undo gives the old links back.
  ASSERT_TRUE(przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(linki(*m_db, d1), std::vector<std::string>{"stary"});
  // Nothing selected: nothing written, no log.
  const auto pusto = powiaz_punkty_graniczne(m_k, {});
  EXPECT_TRUE(pusto.ok);
  EXPECT_EQ(pusto.dzialek, 0);
  EXPECT_TRUE(pusto.log.empty());
}

TEST_F(PowiazaniaMale, a_parcel_without_points_loses_only_its_point_links) {
  const int64_t bez = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"D9"})", R"({"JRG2":["j"],"punktGranicyDzialki":["x"]})");
  const int64_t nic = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"D8"})");
  const auto w = powiaz_punkty_graniczne(m_k, {bez, nic, 424242});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.dzialek, 2) << "a missing row is passed over";
  EXPECT_EQ(var_txt(wiersz("Obj", bez)["Links"]), R"({"JRG2":["j"]})");
  EXPECT_EQ(var_txt(wiersz("Obj", nic)["Links"]), "{}");
  EXPECT_TRUE(w.log.empty());
}

/// Per parcel (idDzialki) the local ids of its boundary points as the GML links them.
std::map<std::string, std::vector<std::string>> punkty_z_gml(const std::filesystem::path& gml) {
  static const char* const skrypt = R"(
import sys, xml.etree.ElementTree as ET
X = '{http://www.w3.org/1999/xlink}href'
for _, e in ET.iterparse(sys.argv[1]):
    if e.tag.endswith('}EGB_DzialkaEwidencyjna'):
        idd = e.find('{*}idDzialki').text.strip()
        print(idd, *[h.get(X).split(':')[-1] for h in e if h.tag.endswith('}punktGranicyDzialki')])
)";
  const auto r = kit::io::run("/usr/bin/python3", {"-c", skrypt, gml.string()}, std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream s(r.out);
  for (std::string l; std::getline(s, l);) {
    std::istringstream ls(l);
    std::string idd, p;
    ls >> idd;
    while (ls >> p) out[idd].push_back(p);
  }
  return out;
}

/// The local id (the UUID) inside a GML id or a link's target.
std::string uuid(const std::string& s) {
  static const std::regex re("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  std::smatch m;
  return std::regex_search(s, m, re) ? m.str() : s;
}

TEST(PowiazaniaPowiat, the_27_parcels_get_the_gmls_251_point_links_none_twice_and_no_log) {
  const auto gml = punkty_z_gml(test::powiat());
  size_t razem = 0;
  for (const auto& [idd, p] : gml) razem += p.size();
  ASSERT_EQ(gml.size(), 27u);
  ASSERT_EQ(razem, 251u);
  test::projekt_gml p({test::powiat()});
  auto& db = p.db();
  std::vector<int64_t> ids;
  std::map<int64_t, std::string> idd;
  {
    auto c = db.fill_prepare("Obj", "typ=? order by id", {std::string("EGB_DzialkaEwidencyjna")}, "id,attr");
    kit::db::record r;
    while (c.fill_one(r)) ids.push_back(r.id);
  }
  // The links the import wrote go first, so what comes back is the rebuild's own.
  for (const int64_t id : ids) {
    idd[id] = attr_po_id(&db, id, "idDzialki");
    ASSERT_TRUE(db.update_field("Obj", id, "Links", std::string("{}")));
  }
  const auto w = powiaz_punkty_graniczne(p.k(), ids);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.log, "");
  EXPECT_EQ(w.powiazan, 251);
  for (const int64_t id : ids) {
    SCOPED_TRACE(idd[id]);
    std::vector<std::string> nasze;
    for (const auto& g : linki(db, id)) nasze.push_back(uuid(g));
    EXPECT_EQ(std::set<std::string>(nasze.begin(), nasze.end()).size(), nasze.size()) << "none twice";
    const auto& z_gml = gml.at(idd[id]);
    EXPECT_EQ(std::multiset<std::string>(nasze.begin(), nasze.end()),
              std::multiset<std::string>(z_gml.begin(), z_gml.end()));
  }
}

}  // namespace
}  // namespace dira
