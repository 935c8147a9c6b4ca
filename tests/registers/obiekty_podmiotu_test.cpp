// What each subject of the county file owns or holds, against a walk of the GML's shares,
// marriages, groups and units made in Python with the standard library only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "model/obiekty_podmiotu.h"
#include "tests/registers/projekt_gml.h"

namespace dira {
namespace {

// For every subject: one line per share, unit and object of the unit - the object's identifier,
// the unit's identifier and the role - and a line of its own for a subject with none.
constexpr const char* skrypt = R"PY(
import re, sys
import xml.etree.ElementTree as ET
EGB = '{urn:gugik:specyfikacje:gmlas:ewidencjaGruntowBudynkow:1.0}'
G = '{http://www.opengis.net/gml/3.2}id'
X = '{http://www.w3.org/1999/xlink}href'
UUID = r'[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}'
root = ET.parse(sys.argv[1]).getroot()
objs, by_local = {}, {}
for m in root:
    for o in m:
        gid = o.get(G)
        if gid is None: continue
        objs[gid] = o
        u = re.search(UUID, gid)
        if u and o.tag.startswith(EGB): by_local[u.group(0)] = gid
def ref(h):
    u = re.search(UUID, h or '')
    return by_local.get(u.group(0)) if u else None
def typ(o): return o.tag.split('}')[1]
def txt(o, n):
    e = o.find('{*}' + n)
    return (e.text or '').strip() if e is not None and e.text else ''
def hrefs(o, n): return [r for r in (ref(e.get(X)) for e in o.iterfind('.//{*}' + n)) if r]
def cls(t): return [o for o in objs.values() if typ(o) == t]
def pid(g): return g[:re.search(UUID, g).end()]
kinds = [('JRG', 'EGB_DzialkaEwidencyjna', 'JRG2', 'idDzialki'),
         ('JRB', 'EGB_Budynek', 'JRdlaBudynku', 'idBudynku'),
         ('JRL', 'EGB_LokalSamodzielny', 'JRdlaLokalu', 'idLokalu')]
roles = [('właściciel', ['EGB_UdzialWlasnosci'], 'podmiotUdzialuWlasnosci', 'przedmiotUdzialuWlasnosci'),
         ('władający', ['EGB_UdzialWeWladaniuNieruchomosciaSPLubJST', 'EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST'],
          'podmiotUdzialuWeWladaniu', 'przedmiotUdzialuWladania')]
for t in ('EGB_OsobaFizyczna', 'EGB_Instytucja', 'EGB_Malzenstwo', 'EGB_PodmiotGrupowy'):
    for s in cls(t):
        g = s.get(G)
        parties = {g}
        if t == 'EGB_OsobaFizyczna':
            parties |= {m.get(G) for m in cls('EGB_Malzenstwo') if g in hrefs(m, 'osobaFizyczna2') + hrefs(m, 'osobaFizyczna3')}
        parties |= {p.get(G) for p in cls('EGB_PodmiotGrupowy')
                    if parties & set(hrefs(p, 'osobaFizyczna4') + hrefs(p, 'malzenstwo3') + hrefs(p, 'instytucja'))}
        print('S', pid(g), sep='\t')
        for role, classes, subj, subject_matter in roles:
            for c in classes:
                for sh in cls(c):
                    named = set()
                    for e in sh.iterfind('.//{*}' + subj):
                        named |= {ref(x.get(X)) for x in e.iter() if x.get(X)}
                    if not parties & named: continue
                    for link, kind, back, ident in kinds:
                        units = hrefs(sh, link)
                        if not units:
                            units = [ref(x.get(X)) for e in sh.iterfind('.//{*}' + subject_matter) for x in e.iter() if x.get(X)]
                        for u in units:
                            for o in cls(kind):
                                if u in hrefs(o, back):
                                    print('O', pid(g), txt(o, ident), txt(objs[u], 'idJednostkiRejestrowej'), role, sep='\t')
)PY";

using wiersze = std::vector<std::string>;  // "identifier \t unit \t role", sorted

// Runs the script on the GML and gathers its output by subject. If the pipe cannot be opened or
// Python prints nothing, the map is empty, which the caller's check of its size reports.
std::map<std::string, wiersze> czytaj_gml(const std::filesystem::path& gml, const test::temp_dir& dir) {
  const auto py = dir / "podmioty.py";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Python opens it.
  std::ofstream(py) << skrypt;
  std::map<std::string, wiersze> out;
  FILE* f = ::popen(("python3 '" + py.string() + "' '" + gml.string() + "'").c_str(), "r");
  if (!f) return out;
  std::string tekst;
  char buf[4096];
  // A block may end in the middle of a line or of a multi-byte letter, so the whole output is
  // collected before it is split into lines.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) tekst.append(buf, n);
  ::pclose(f);
  std::istringstream in(tekst);
  for (std::string linia; std::getline(in, linia);) {
    // The search starts at 2 to skip the tab after the line's first letter. In "O\tG\tN\tU\tR" it
    // finds the tab after G, so G becomes the key and "N\tU\tR" the stored row.
    const auto t = linia.find('\t', 2);
    // Indexing alone creates an empty entry, so a subject without any objects is still in the map
    // and gets compared with an empty result.
    if (linia.starts_with("S\t")) out[linia.substr(2)];
    else if (linia.starts_with("O\t") && t != std::string::npos) out[linia.substr(2, t - 2)].push_back(linia.substr(t + 1));
  }
  // Both sides are sorted before comparing, so the order of the walk does not matter. Repeated
  // rows are kept: an object reached through two shares must be found twice.
  for (auto& [g, w] : out) std::ranges::sort(w);
  return out;
}

TEST(ObiektyPodmiotuPowiatu, EachSubjectsObjectsAndRolesAreThoseOfItsSharesInTheGml) {
  test::projekt_gml p({test::powiat()});
  const auto gml = czytaj_gml(test::powiat(), p.folder());
  ASSERT_EQ(gml.size(), 29u + 7u + 2u) << "python3 read the persons, marriages and institutions";
  int z_obiektami = 0, przez_malzenstwo = 0;
  for (const auto& [g, oczekiwane] : gml) {
    SCOPED_TRACE(g);
    // The context is taken anew for each subject, because the link index set below would otherwise
    // remain for the next one and its first query would no longer go through SQL.
    auto k = p.k();
    const auto obiekty = obiekty_podmiotu(k, g);
    k.linki = indeks_podmiotow(p.db());
    const auto z_indeksu = obiekty_podmiotu(k, g);
    // The sizes are asserted first because the loop after it reads both lists by the same index;
    // it then requires the same objects in the same order.
    ASSERT_EQ(z_indeksu.size(), obiekty.size()) << "the link index finds what SQL finds";
    for (size_t i = 0; i < obiekty.size(); ++i) EXPECT_EQ(z_indeksu[i].id, obiekty[i].id);
    wiersze w;
    for (const auto& o : obiekty) {
      // The fields are joined in the order the script prints them: the object's identifier, the
      // unit's and the role. The role's text must match the script's spelling, Polish letters
      // included.
      w.push_back(o.nr + "\t" + o.jr + "\t" + std::string(rola_txt(o.rola)));
      // The script also looks for buildings and premises, but in this county file the shares lead
      // to parcels only.
      EXPECT_EQ(o.rodzaj, rodzaj_przedmiotu::dzialka);
      EXPECT_EQ(o.obreb, "Zaborów") << o.nr;
      EXPECT_GT(o.id, 0);
    }
    std::ranges::sort(w);
    EXPECT_EQ(w, oczekiwane);
    z_obiektami += !w.empty();
    // The result includes the subject itself, so more than one entry means that shares also reach
    // it through a marriage or a group.
    przez_malzenstwo += podmioty_udzialow(p.k(), g).size() > 1;
  }
  // Two empty results would compare as equal for every subject; the lower bounds make sure that
  // enough real shares were compared.
  EXPECT_GE(z_obiektami, 20) << "the walk found shares";
  EXPECT_GE(przez_malzenstwo, 10) << "spouses take their marriages' shares";
}

}  // namespace
}  // namespace dira
