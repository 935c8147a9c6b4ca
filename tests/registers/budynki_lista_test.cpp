// The buildings list of the county file against the GML itself: identifiers, KW numbers (a
// building's own, else its parcels'), units and address lines; the owner filter of every subject
// against a walk of its shares made in Python; the owner filter's links matched by whole ids;
// the premises of a generated block of flats against their GML links and owners.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/konwersje.h"
#include "model/budynki_lista.h"
#include "model/rekordy.h"
#include "registers/budynki_lista.h"
#include "tests/registers/projekt_gml.h"

namespace dira {
namespace {

// Reads the GML with the standard library only: a building's own KW or its parcels' (each once),
// its unit's identifier, its addresses (town, street, number, "/" premises number); for every
// subject the buildings whose unit (or first parcel's land unit) is one its shares, its
// marriages' or its groups' shares name.
constexpr const char* skrypt = R"PY(
import re, sys
import xml.etree.ElementTree as ET
NS = {'egb': 'urn:gugik:specyfikacje:gmlas:ewidencjaGruntowBudynkow:1.0'}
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
        if u and o.tag.startswith('{' + NS['egb']): by_local[u.group(0)] = gid
def ref(h):
    u = re.search(UUID, h or '')
    return by_local.get(u.group(0)) if u else None
def typ(o): return o.tag.split('}')[1]
def txt(o, n):
    e = o.find('{*}' + n)
    return (e.text or '').strip() if e is not None and e.text else ''
def hrefs(o, n): return [r for r in (ref(e.get(X)) for e in o.iterfind('.//{*}' + n)) if r]
def cls(t): return [o for o in objs.values() if typ(o) == t]
def kw(o): return (txt(o, 'numerKW') + ' ' + txt(o, 'numerElektronicznejKW')).strip()
budynki = cls('EGB_Budynek')
for b in budynki:
    k = kw(b)
    if not k:
        l = []
        for d in hrefs(b, 'dzialkaZabudowanaBudynkiem'):
            n = kw(objs[d])
            if n and n not in l: l.append(n)
        k = ', '.join(l)
    adr = []
    for a in hrefs(b, 'adresBudynku'):
        a = objs[a]
        s = txt(a, 'miejscowosc') + ' ' + txt(a, 'ulica') + ' ' + txt(a, 'numerPorzadkowy')
        if txt(a, 'nrLokalu'): s += '/' + txt(a, 'nrLokalu')
        adr.append(s)
    jr = hrefs(b, 'JRdlaBudynku')
    ijr = txt(objs[jr[0]], 'idJednostkiRejestrowej') if jr else ''
    print('B', txt(b, 'idBudynku'), k, ijr, '|'.join(adr), sep='\t')
def pid(g): return g[:re.search(UUID, g).end()]
lokale = cls('EGB_LokalSamodzielny')
for l in lokale:
    jr = hrefs(l, 'JRdlaLokalu')
    ijr = txt(objs[jr[0]], 'idJednostkiRejestrowej') if jr else ''
    adr = ''
    for a in hrefs(l, 'adresLokalu')[:1]:
        a = objs[a]
        adr = txt(a, 'miejscowosc') + ' ' + txt(a, 'ulica') + ' ' + txt(a, 'numerPorzadkowy')
        if txt(a, 'nrLokalu'): adr += '/' + txt(a, 'nrLokalu')
    bud = hrefs(l, 'budynekZWyodrebnionymLokalem')
    print('L', txt(l, 'idLokalu'), kw(l), ijr, adr, pid(bud[0]) if bud else '', sep='\t')
def units_of(g):
    subj = {g}
    t = typ(objs[g])
    if t == 'EGB_OsobaFizyczna':
        subj |= {m.get(G) for m in cls('EGB_Malzenstwo') if g in hrefs(m, 'osobaFizyczna2') + hrefs(m, 'osobaFizyczna3')}
    subj |= {p.get(G) for p in cls('EGB_PodmiotGrupowy')
             if subj & set(hrefs(p, 'osobaFizyczna4') + hrefs(p, 'malzenstwo3') + hrefs(p, 'instytucja'))}
    units = set()
    for u in cls('EGB_UdzialWlasnosci') + cls('EGB_UdzialWeWladaniuNieruchomosciaSPLubJST') + cls('EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST'):
        names = set()
        for e in u.iter():
            if e.get(X) and typ(e) not in ('JRG', 'JRB', 'JRL'): names.add(ref(e.get(X)))
        if subj & names:
            units |= set(hrefs(u, 'JRG') + hrefs(u, 'JRB') + hrefs(u, 'JRL'))
    return units
for t in ('EGB_OsobaFizyczna', 'EGB_Instytucja', 'EGB_Malzenstwo', 'EGB_PodmiotGrupowy'):
    for s in cls(t):
        units = units_of(s.get(G))
        keep = []
        for b in budynki:
            jr = hrefs(b, 'JRdlaBudynku')
            if jr:
                if jr[0] in units: keep.append(txt(b, 'idBudynku'))
                continue
            for d in hrefs(b, 'dzialkaZabudowanaBudynkiem'):
                j = hrefs(objs[d], 'JRG2')
                if j:
                    if j[0] in units: keep.append(txt(b, 'idBudynku'))
                    break
        lok = sorted(txt(l, 'idLokalu') for l in lokale if hrefs(l, 'JRdlaLokalu')[:1] and hrefs(l, 'JRdlaLokalu')[0] in units)
        # the project keeps an object's id without its version
        print('S', pid(s.get(G)), ','.join(sorted(keep)), ','.join(lok), sep='\t')
)PY";

struct z_gml {
  std::map<std::string, std::string> kw, ijr, adresy;          // by idBudynku
  std::vector<std::pair<std::string, std::string>> podmioty;  // subject's gml id, its buildings
  std::map<std::string, std::vector<std::string>> lokale;      // by idLokalu: KW, unit, address, building
  std::map<std::string, std::string> lokale_podmiotow;         // subject's gml id: its premises
};

z_gml czytaj_gml(const std::filesystem::path& gml, const test::temp_dir& dir) {
  const auto py = dir / "budynki.py";
  std::ofstream(py) << skrypt;
  z_gml out;
  FILE* f = ::popen(("python3 '" + py.string() + "' '" + gml.string() + "'").c_str(), "r");
  if (!f) return out;
  std::string tekst;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) tekst.append(buf, n);
  ::pclose(f);
  std::istringstream in(tekst);
  for (std::string linia; std::getline(in, linia);) {
    std::vector<std::string> p;
    std::string pole;
    std::istringstream l(linia);
    while (std::getline(l, pole, '\t')) p.push_back(pole);
    p.resize(6);
    if (p[0] == "B") {
      out.kw[p[1]] = p[2];
      out.ijr[p[1]] = p[3];
      out.adresy[p[1]] = p[4];
    } else if (p[0] == "S") {
      out.podmioty.emplace_back(p[1], p[2]);
      out.lokale_podmiotow[p[1]] = p[3];
    } else if (p[0] == "L") {
      out.lokale[p[1]] = {p[2], p[3], p[4], p[5]};
    }
  }
  return out;
}

std::string idb_po_przecinku(kit::mem::table& t, const char* pole = "idb") {
  std::set<std::string> s;
  for (t.first(); !t.eof(); t.next()) s.insert(t.as_text(pole));
  std::string out;
  for (const auto& i : s) out += (out.empty() ? "" : ",") + i;
  return out;
}

int64_t id_po_gml(kit::db::store& db, const std::string& gml) {
  const auto r = db.execute_list("select id from obj where gml_id=?", {kit::value(gml)});
  return r && !r->rows.empty() ? var_int(r->rows.front()[0]) : 0;
}

class BudynkiPowiatu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    p = new test::projekt_gml({test::powiat()});
    gml = new z_gml(czytaj_gml(test::powiat(), p->folder()));
  }
  static void TearDownTestSuite() {
    delete gml;
    delete p;
  }
  static test::projekt_gml* p;
  static z_gml* gml;
};
test::projekt_gml* BudynkiPowiatu::p = nullptr;
z_gml* BudynkiPowiatu::gml = nullptr;

TEST_F(BudynkiPowiatu, TheListHoldsTheIdsKwUnitsAndAddressesOfTheGml) {
  ASSERT_EQ(gml->kw.size(), 15u) << "python3 read the GML";
  kit::mem::table t;
  ASSERT_TRUE(zaladuj_budynki(p->k(), t, std::nullopt));
  ASSERT_EQ(t.record_count(), 15);
  std::string poprzedni;
  for (t.first(); !t.eof(); t.next()) {
    const std::string idb = t.as_text("idb");
    SCOPED_TRACE(idb);
    ASSERT_TRUE(gml->kw.contains(idb));
    EXPECT_EQ(t.as_text("kw"), gml->kw[idb]);
    EXPECT_EQ(t.as_text("ijr"), gml->ijr[idb]);
    std::string adrt = t.as_text("adrt");
    for (size_t i; (i = adrt.find("\r\n")) != std::string::npos;) adrt.replace(i, 2, "|");
    EXPECT_EQ(adrt, gml->adresy[idb]);
    EXPECT_LE(poprzedni, t.as_text("idb_sort")) << "ordered by the sort key";
    poprzedni = t.as_text("idb_sort");
  }
}

TEST_F(BudynkiPowiatu, TheOwnerFilterOfEachSubjectKeepsTheBuildingsOfItsShares) {
  ASSERT_GE(gml->podmioty.size(), 20u);
  int z_budynkami = 0;
  for (const auto& [g, budynki] : gml->podmioty) {
    SCOPED_TRACE(g);
    const int64_t id = id_po_gml(p->db(), g);
    ASSERT_GT(id, 0);
    kit::mem::table t, l;
    const auto j = jednostki_filtra(p->k(), {.wlasciciel = true, .podmiot = id});
    ASSERT_TRUE(zaladuj_budynki(p->k(), t, j));
    EXPECT_EQ(idb_po_przecinku(t), budynki);
    ASSERT_TRUE(zaladuj_lokale(p->k(), l, j));
    EXPECT_EQ(l.record_count(), 0);
    z_budynkami += !budynki.empty();
  }
  EXPECT_GE(z_budynkami, 10) << "the walk found shares";
}

// A subject whose GML id is part of an owner's finds none of that owner's shares or marriages;
// a building whose unit id is part of one of the owner's units is not the owner's; "będące
// własnością:" with no subject chosen, or one the project does not hold, keeps nothing, whatever
// an earlier filtered load kept.
TEST_F(BudynkiPowiatu, TheOwnerFilterMatchesWholeIdsAndForgetsAnEarlierSubject) {
  test::projekt_gml q({test::powiat()});
  auto& db = q.db();
  // An owner of buildings standing on parcels of a land unit.
  const auto& [wlasciciel, jego] = *std::ranges::find_if(gml->podmioty, [](const auto& s) {
    return s.second.find(',') != std::string::npos;
  });
  const int64_t id_wl = id_po_gml(db, wlasciciel);
  const auto jednostki = jednostki_podmiotu(q.k(), wlasciciel);
  ASSERT_FALSE(jednostki.empty());

  // A person whose id is the owner's without its last character.
  auto osoba = db.new_record("Obj");
  osoba["Typ"] = kit::value(std::string("EGB_OsobaFizyczna"));
  osoba["GML_Id"] = kit::value(wlasciciel.substr(0, wlasciciel.size() - 1));
  const int64_t id_czesci = db.add("Obj", osoba);
  ASSERT_GT(id_czesci, 0);

  // A building of nobody's with a unit whose id is a part of one of the owner's units.
  const std::string czesc_jednostki = jednostki.begin()->substr(0, jednostki.begin()->size() - 2);
  kit::mem::table wszystkie;
  ASSERT_TRUE(zaladuj_budynki(q.k(), wszystkie, std::nullopt));
  int64_t obcy = 0;
  for (wszystkie.first(); !wszystkie.eof(); wszystkie.next())
    if (jego.find(wszystkie.as_text("idb")) == std::string::npos) obcy = wszystkie.as_int("id");
  ASSERT_GT(obcy, 0);
  auto b = db.retrieve("Obj", obcy);
  ASSERT_TRUE(b);
  const kodek_obj kod(false);
  auto rek = czytaj_rekord<budynek_rek>(kod, *b);
  rek.jr = {czesc_jednostki};
  zapisz_rekord(kod, rek, *b);
  ASSERT_TRUE(db.update("Obj", *b));

  struct przypadek {
    const char* opis;
    filtr_budynkow f;
    std::string budynki;
  };
  const przypadek przypadki[] = {
      {"the owner", {.wlasciciel = true, .podmiot = id_wl}, jego},
      {"a part of the owner's id", {.wlasciciel = true, .podmiot = id_czesci}, ""},
      {"no subject chosen", {.wlasciciel = true, .podmiot = std::nullopt}, ""},
      {"a subject the project lacks", {.wlasciciel = true, .podmiot = 999999}, ""},
      {"the owner again", {.wlasciciel = true, .podmiot = id_wl}, jego},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    kit::mem::table t;
    ASSERT_TRUE(zaladuj_budynki(q.k(), t, jednostki_filtra(q.k(), c.f)));
    EXPECT_EQ(idb_po_przecinku(t), c.budynki);
  }
}

// A generated block of flats: every premises with its KW, unit, address and building as the GML
// links them, and the owner filter of each subject keeping the premises of its shares' units.
TEST(BudynkiLista, ThePremisesOfABlockOfFlatsFollowTheGmlLinks) {
  test::temp_dir dir;
  const auto gml = dir / "blok.gml";
  const std::string gen = "python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
                          "' --model egib2015 --parcels 30 --seed 7 --with-subjects --quiet --out '" + gml.string() + "'";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  const z_gml z = czytaj_gml(gml, dir);
  ASSERT_GE(z.lokale.size(), 4u);
  test::projekt_gml p({gml});
  kit::mem::table t, b;
  ASSERT_TRUE(zaladuj_lokale(p.k(), t, std::nullopt));
  ASSERT_TRUE(zaladuj_budynki(p.k(), b, std::nullopt));
  ASSERT_EQ(t.record_count(), static_cast<int>(z.lokale.size()));
  for (t.first(); !t.eof(); t.next()) {
    const std::string idl = t.as_text("idl");
    SCOPED_TRACE(idl);
    ASSERT_TRUE(z.lokale.contains(idl));
    const auto& w = z.lokale.at(idl);
    EXPECT_EQ(t.as_text("kw"), w[0]);
    EXPECT_EQ(t.as_text("ijr"), w[1]);
    EXPECT_EQ(t.as_text("adrt"), w[2]);
    EXPECT_EQ(t.as_text("bud"), w[3]);
    EXPECT_TRUE(b.locate("gml_id", {kit::value(w[3])})) << "the building is on the list";
  }
  int z_lokalami = 0;
  for (const auto& [g, lokale] : z.lokale_podmiotow) {
    SCOPED_TRACE(g);
    kit::mem::table l;
    ASSERT_TRUE(zaladuj_lokale(p.k(), l, jednostki_filtra(p.k(), {.wlasciciel = true, .podmiot = id_po_gml(p.db(), g)})));
    EXPECT_EQ(idb_po_przecinku(l, "idl"), lokale);
    z_lokalami += !lokale.empty();
  }
  EXPECT_GE(z_lokalami, 4) << "the walk found the premises' owners";
}

TEST(BudynkiLista, SortKeysOfIdentifiers) {
  struct przypadek {
    const char *id, *klucz;
  };
  // Building ids: from the 10th character; a dot becomes (24 - length) zeros, six at most.
  for (const auto& c : std::initializer_list<przypadek>{
           {"143204_2.0033.213/2.1_BUD", "0033213/21_BUD"},   // 25 characters: the dots go
           {"143204_2.0033.215.1_BUD", "0033021501_BUD"},     // 23: one zero per dot
           {"143204_2.0001.7.1", "000100000070000001"},       // 17: six zeros, not seven
           {"143204_2", ""}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(klucz_sort_budynku(c.id), c.klucz);
  }
  // Premises ids: from the 15th character; (34 - length) zeros, eighteen at most.
  for (const auto& c : std::initializer_list<przypadek>{
           {"143204_2.0033.213/2.1_BUD.5_LOK", "213/20001_BUD0005_LOK"},  // 31: three zeros
           {"143204_2.0033.1.1.12", "10000000000000010000000000000012"}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(klucz_sort_lokalu(c.id), c.klucz);
  }
}

}  // namespace
}  // namespace dira
