// The unit finder's lists over the county file against the GML read in Python: every land
// registration unit by its identifier, and each unit's parcels; and links taken as whole ids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "registers/jednostki_wyboru.h"
#include "support/porzadek_polski.h"
#include "tests/registers/projekt_gml.h"

namespace dira {
namespace {

// One line per land unit: its identifier and the identifiers of the parcels whose JRG2 names it.
constexpr const char* skrypt = R"PY(
import re, sys
import xml.etree.ElementTree as ET
G = '{http://www.opengis.net/gml/3.2}id'
X = '{http://www.w3.org/1999/xlink}href'
UUID = r'[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}'
root = ET.parse(sys.argv[1]).getroot()
objs = [o for m in root for o in m if o.get(G)]
def typ(o): return o.tag.split('}')[1]
def txt(o, n):
    e = o.find('{*}' + n)
    return (e.text or '').strip() if e is not None and e.text else ''
def uuid(s):
    u = re.search(UUID, s or '')
    return u.group(0) if u else None
parcels = [o for o in objs if typ(o) == 'EGB_DzialkaEwidencyjna']
for u in (o for o in objs if typ(o) == 'EGB_JednostkaRejestrowaGruntow'):
    mine = sorted(txt(d, 'idDzialki') for d in parcels
                  if uuid(u.get(G)) in [uuid(e.get(X)) for e in d.iterfind('{*}JRG2')])
    print(txt(u, 'idJednostkiRejestrowej'), ' '.join(mine), sep='\t')
)PY";

std::map<std::string, std::string> czytaj_gml(const std::filesystem::path& gml, const test::temp_dir& dir) {
  const auto py = dir / "jednostki.py";
  std::ofstream(py) << skrypt;
  std::map<std::string, std::string> out;
  FILE* f = ::popen(("python3 '" + py.string() + "' '" + gml.string() + "'").c_str(), "r");
  if (!f) return out;
  std::string tekst;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) tekst.append(buf, n);
  ::pclose(f);
  std::istringstream in(tekst);
  for (std::string linia; std::getline(in, linia);) {
    const auto t = linia.find('\t');
    if (t != std::string::npos) out[linia.substr(0, t)] = linia.substr(t + 1);
  }
  return out;
}

std::string idd(const std::vector<pozycja_wyboru>& p) {
  std::string out;
  for (const auto& x : p) out += (out.empty() ? "" : " ") + x.idd;
  return out;
}

TEST(JednostkiWyboru, TheUnitsInOrderAndEachUnitsParcelsAreThoseOfTheGml) {
  test::projekt_gml p({test::powiat()});
  const auto gml = czytaj_gml(test::powiat(), p.folder());
  ASSERT_EQ(gml.size(), 17u) << "python3 read the units";
  const auto jednostki = jednostki_gruntow(p.k());
  ASSERT_EQ(jednostki.size(), gml.size());
  std::vector<std::string> kolejne;
  for (const auto& j : jednostki) kolejne.push_back(j.idd);
  // G4 < G10 < G39 < G106 ...: the numbers by their value, as ICU's Polish order gives them.
  EXPECT_EQ(kolejne, test::porzadek_icu(kolejne)) << "ordered by the identifier";
  EXPECT_EQ(kolejne.front(), "143204_2.0033.G4");
  EXPECT_EQ(kolejne.back(), "143204_2.0033.G423");
  int dzialek = 0;
  for (const auto& j : jednostki) {
    SCOPED_TRACE(j.idd);
    ASSERT_TRUE(gml.contains(j.idd));
    const auto dz = dzialki_jednostki(p.k(), j.gml_id);
    EXPECT_EQ(idd(dz), gml.at(j.idd));
    for (const auto& d : dz) EXPECT_EQ(d.id, p.db().retrieve("Obj", "(gml_id=?)", {kit::value(d.gml_id)}, "id")->id);
    dzialek += static_cast<int>(dz.size());
  }
  EXPECT_EQ(dzialek, 27) << "every parcel in its one unit";
}

// A unit whose GML id is a part of another unit's lists none of the other's parcels.
TEST(JednostkiWyboru, AUnitWhoseIdIsPartOfAnothersListsNoneOfItsParcels) {
  test::projekt_gml p({test::powiat()});
  const auto jednostki = jednostki_gruntow(p.k());
  const auto& pelna = *std::ranges::find_if(jednostki, [&](const auto& j) { return !dzialki_jednostki(p.k(), j.gml_id).empty(); });
  auto r = p.db().new_record("Obj");
  r["Typ"] = kit::value(std::string("EGB_JednostkaRejestrowaGruntow"));
  r["GML_Id"] = kit::value(pelna.gml_id.substr(0, pelna.gml_id.size() - 3));
  r["Attr"] = kit::value(std::string(R"({"idJednostkiRejestrowej":"000000_0.0000.G0"})"));
  ASSERT_GT(p.db().add("Obj", r), 0);
  const auto teraz = jednostki_gruntow(p.k());
  ASSERT_EQ(teraz.size(), jednostki.size() + 1);
  EXPECT_EQ(teraz.front().idd, "000000_0.0000.G0");
  EXPECT_TRUE(dzialki_jednostki(p.k(), teraz.front().gml_id).empty());
  EXPECT_FALSE(dzialki_jednostki(p.k(), pelna.gml_id).empty());
  EXPECT_TRUE(dzialki_jednostki(p.k(), "").empty());
}

}  // namespace
}  // namespace dira
