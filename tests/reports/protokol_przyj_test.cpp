// The boundary acceptance protocol over the county file: the listed parcels of every scope
// against GDAL's touching pairs and Python's reading of the same file (each parcel's area and
// boundary points), the area summed per main parcel, the identifier file with blanks, the
// options with their defaults and the head data kept in both stores.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <functional>
#include <set>
#include <sstream>

#include "../registers/projekt_gml.h"
#include "magazyn_testowy.h"
#include "kit/gis/layer.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "common/magazyn_opcji.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "reports/opcje_wpisy.h"
#include "reports/protokol_przyj.h"
#include "reports/protokol_ust.h"
#include "reports/zmienne_raportu.h"
#include "powiat_testowy.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

using test::wyjscie;

/// Python's reading of the file: per parcel its area in units of 0.0001 ha (a decimal, exact)
/// and the identifiers of the boundary points it links.
struct dzialka_py {
  // A parcel of 0.0967 ha is held as 967; one without the area element in the file counts as 0.
  long long pow = 0;
  // A set, so a point linked twice by the same parcel is kept once.
  std::set<std::string> punkty;
};
// Runs a small script over the GML and reads back one line per parcel,
// "identifier;area;point,point", keyed here by the identifier. It shares no code with the
// program's own import, so the tests can hold one reading against the other.
std::map<std::string, dzialka_py> dzialki_py(const fs::path& gml) {
  // Two passes are needed: the first maps each point's local id to its point identifier, the
  // second resolves the parcels' links through that map. A link whose point is not in the file
  // resolves to nothing and is left out of the printed list.
  const std::string skrypt = R"PY(
import sys, xml.etree.ElementTree as ET
from decimal import Decimal
ns = {'egb': 'ogr:dummy'}
t = ET.parse(sys.argv[1]).getroot()
def lok(e):
    return e.split(':')[-1] if e else ''
pkt = {}
for e in t.iter():
    if e.tag.endswith('}EGB_PunktGraniczny'):
        l = [x.text for x in e.iter() if x.tag.endswith('}lokalnyId')]
        i = [x.text for x in e.iter() if x.tag.endswith('}idPunktu')]
        if l and i: pkt[l[0]] = i[0]
for e in t.iter():
    if e.tag.endswith('}EGB_DzialkaEwidencyjna'):
        idd = [x.text for x in e.iter() if x.tag.endswith('}idDzialki')][0]
        p = [x.text for x in e.iter() if x.tag.endswith('}powierzchniaEwidencyjna')]
        pw = int(Decimal(p[0]) * 10000) if p else 0
        pk = [pkt.get(lok(x.get('{http://www.w3.org/1999/xlink}href')), '') for x in e.iter() if x.tag.endswith('}punktGranicyDzialki')]
        print(idd + ';' + str(pw) + ';' + ','.join(q for q in pk if q))
)PY";
  // A folder of this process's own: the served copy of these tests runs beside them.
  const test::temp_dir dir;
  const fs::path py = dir / "protokol_przyj_test.py";
  { std::ofstream(py) << skrypt; }
  // The stream that wrote the script was a temporary, so the file is flushed and closed before
  // python3 opens it; the folder lives until the function returns, past the run.
  std::map<std::string, dzialka_py> out;
  std::istringstream in(wyjscie("python3 '" + py.string() + "' '" + gml.string() + "'"));
  for (std::string l; std::getline(in, l);) {
    // In "143204_2.0033.212/2;967;p1,p2" the first semicolon ends the identifier and the second
    // ends the area, so 967 is cut out between them.
    const auto a = l.find(';'), b = l.find(';', a + 1);
    dzialka_py d;
    d.pow = std::stoll(l.substr(a + 1, b - a - 1));
    // For a parcel without points the rest after the second semicolon is empty, the loop makes no
    // turn and the set stays empty.
    std::istringstream p(l.substr(b + 1));
    for (std::string x; std::getline(p, x, ',');) d.punkty.insert(x);
    out[l.substr(0, a)] = d;
  }
  return out;
}

/// GDAL's touching pairs (ST_Touches of GEOS), each way.
std::map<std::string, std::set<std::string>> sasiedzi_gdal(const fs::path& gml) {
  // The "<" on the identifiers returns each pair once and keeps a parcel from being compared with
  // itself; the reading below restores the other direction. ST_Touches also holds for parcels
  // meeting at a single corner.
  const std::string sql =
      "SELECT a.idDzialki i1, b.idDzialki i2 FROM EGB_DzialkaEwidencyjna a, EGB_DzialkaEwidencyjna b "
      "WHERE a.idDzialki<b.idDzialki AND ST_Touches(a.geometry,b.geometry)";
  std::istringstream in(wyjscie("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + gml.string() + "' 2>&1"));
  std::map<std::string, std::set<std::string>> out;
  std::string i1;
  for (std::string l; std::getline(in, l);) {
    // ogrinfo prints a field as "  i1 (String) = value". The value starts three characters after
    // the found " = ", and headers or messages without that mark are skipped.
    const auto r = l.find(" = ");
    if (r == std::string::npos) continue;
    // The query selects i1 before i2, so the value remembered here belongs to the i2 line that
    // follows it. A parcel touching nothing never gets a key in the result, which is why callers
    // ask contains() before at().
    if (l.rfind("  i1 (", 0) == 0) i1 = l.substr(r + 3);
    if (l.rfind("  i2 (", 0) == 0) {
      out[i1].insert(l.substr(r + 3));
      out[l.substr(r + 3)].insert(i1);
    }
  }
  return out;
}

// Holds the two outside readings for the whole suite and a fresh project for each test. A test
// fills the options, calls uruchom and then reads the rows from m_s: trap2 has the main parcels,
// trap the parcels listed under them.
class ProtokolPrzyj : public ::testing::Test {
 protected:
  // The outside tools run once here, not before each test; the tests only read these maps.
  static void SetUpTestSuite() {
    // "command -v" prints nothing when the tool is absent; s_gdal then stays null, and the tests
    // relying on it skip themselves.
    s_py = new std::map<std::string, dzialka_py>(dzialki_py(test::powiat()));
    if (!wyjscie("command -v ogrinfo").empty())
      s_gdal = new std::map<std::string, std::set<std::string>>(sasiedzi_gdal(test::powiat()));
  }
  static void TearDownTestSuite() {
    delete s_py;
    delete s_gdal;
    s_py = nullptr;
    s_gdal = nullptr;
  }

  // Builds the project from the county file and fills what a run takes besides its options: the
  // parcel and point layers, the maps between row ids and identifiers, and the precincts in m_s.
  // Reading by id keeps m_wszystkie ascending.
  void SetUp() override {
    m_p = std::make_unique<test::projekt_gml>(std::vector<fs::path>{test::powiat()});
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    dodaj_pola_warstwy(m_l);
    auto c = m_p->db().fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    // One record object is refilled on each turn, so whatever is needed later is copied out of it
    // before the next fill_one.
    for (auto r = m_p->db().new_record("Obj"); c.fill_one(r);) {
      wczytaj_shp(r, m_l, false);
      auto a = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
      const int64_t id = r.id;
      m_idd[id] = a->root().find("idDzialki")->str().value_or("");
      // The reverse of m_idd, letting the tests name a parcel by its identifier and pass its row
      // id to the report.
      m_id[m_idd[id]] = id;
      m_wszystkie.push_back(id);
    }
    dodaj_pola_warstwy(m_lp);
    auto cp = m_p->db().fill_prepare("Obj", "typ='EGB_PunktGraniczny' order by id", {});
    for (auto r = m_p->db().new_record("Obj"); cp.fill_one(r);) wczytaj_shp(r, m_lp, false);
    zaladuj_obreby(m_p->k(), m_s);
  }

  /// The project's list of the protocol's points.
  void lista_punktow(const std::vector<std::string>& punkty) {
    // Builds {"idd1":"...","idd2":"..."} with the keys counted from 1. The identifiers go in
    // unescaped, so they must hold no quote or backslash.
    std::string json = "{";
    for (size_t i = 0; i < punkty.size(); ++i)
      json += (i ? "," : "") + std::string("\"idd") + std::to_string(i + 1) + "\":\"" + punkty[i] + "\"";
    // Adds a row and does not replace an earlier one, so a test should store its list once.
    auto r = m_p->db().new_record("Opcje");
    r["Nazwa"] = std::string(nazwa_listy_punktow_prot_przyj);
    r["Opc"] = json + "}";
    ASSERT_GT(m_p->db().add("Opcje", r), 0);
  }

  // Splits at "\r\n" and keeps empty pieces: "x\r\ny" gives two lines, an empty text gives one
  // empty line, and a closing "\r\n" would add an empty last one. Tests comparing the number of
  // lines with the number of sentences thus also check that no separator trails.
  static std::vector<std::string> linie(const std::string& t) {
    std::vector<std::string> out;
    for (size_t a = 0; a <= t.size();) {
      size_t b = t.find("\r\n", a);
      if (b == std::string::npos) b = t.size();
      out.push_back(t.substr(a, b - a));
      a = b + 2;
    }
    return out;
  }

  /// Per main parcel's identifier, its listed parcels' identifiers (each once).
  std::map<std::string, std::set<std::string>> listy() {
    // The rows of trap name their main parcel by row id in "glowna"; this map turns that id into
    // the identifier used as the key of the result.
    std::map<int64_t, std::string> glowne;
    for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next())
      glowne[m_s.trap2.as_int("id")] = m_s.trap2.as_text("idd");
    std::map<std::string, std::set<std::string>> out;
    // Gives a main parcel with no listed rows an empty set, so it still appears in the comparison
    // instead of vanishing.
    for (const auto& [id, idd] : glowne) out[idd];
    int n = 0;
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next(), ++n) {
      // Checked before the lookup below, since operator[] would quietly invent an empty identifier
      // for an unknown main parcel.
      EXPECT_TRUE(glowne.contains(m_s.trap.as_int("glowna"))) << m_s.trap.as_text("idd");
      EXPECT_TRUE(out[glowne[m_s.trap.as_int("glowna")]].insert(m_s.trap.as_text("idd")).second)
          << m_s.trap.as_text("idd") << " listed twice";
    }
    return out;
  }

  /// The first two parcels sharing at least two boundary points, every point of both listed.
  std::pair<std::string, std::string> dwie_graniczace() {
    // Besides finding the pair, this stores the point list in the project, so it is called once
    // per test and before the run. With no such pair both names come back empty, which the callers
    // assert against.
    for (const auto& [x, dx] : *s_py)
      for (const auto& [y, dy] : *s_py) {
        // Takes each pair in one order only, so the first name returned sorts before the second.
        if (x >= y) continue;
        int n = 0;
        for (const auto& p : dx.punkty) n += dy.punkty.contains(p);
        // One shared point is a mere corner; two are needed for a boundary that runs from one
        // point to another.
        if (n < 2) continue;
        std::set<std::string> lista(dx.punkty);
        lista.insert(dy.punkty.begin(), dy.punkty.end());
        lista_punktow({lista.begin(), lista.end()});
        return {x, y};
      }
    return {};
  }

  // Takes the input by value so that it can set the parcel layer without touching the caller's
  // copy. The point layer is not set here: a test that needs it assigns d.punkty itself.
  wynik_prot_przyj uruchom(const opcje_prot_przyj& o, dane_prot_przyj d = {}) {
    d.dzialki = &m_l;
    return protokol_przyj_granic(m_p->k(), m_s, o, d);
  }

  // Both pointers are owned by the suite; a null s_gdal means the tool is missing, not that no
  // parcels touch.
  static inline std::map<std::string, dzialka_py>* s_py = nullptr;
  static inline std::map<std::string, std::set<std::string>>* s_gdal = nullptr;
  std::unique_ptr<test::projekt_gml> m_p;
  kit::gis::vector_layer m_l, m_lp;
  // Filled anew by each run, so results of an earlier run must be read before the next call of
  // uruchom.
  stan_raportu m_s;
  std::map<int64_t, std::string> m_idd;
  // Looked up with operator[], which yields 0 for an unknown identifier and adds it, so a misspelt
  // name does not fail by itself.
  std::map<std::string, int64_t> m_id;
  std::vector<int64_t> m_wszystkie;
};

TEST_F(ProtokolPrzyj, ScopeTwoListsEveryTouchingParcelAndSumsTheAreaPerMainParcel) {
  if (!s_gdal) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // The map counts distinct identifiers and the vector counts rows, so equal sizes also show that
  // no identifier repeats in the county file.
  ASSERT_EQ(s_py->size(), m_wszystkie.size());
  for (const bool add_gl : {false, true}) {
    SCOPED_TRACE(add_gl ? "main parcel listed" : "main parcel not listed");
    opcje_prot_przyj o;
    o.zakres = 2;
    o.add_gl = add_gl;
    o.druk_dok_wla = false;
    const auto w = uruchom(o, {.zaznaczone = m_wszystkie});
    ASSERT_EQ(w.stan, stan_prot_przyj::ok);
    EXPECT_EQ(m_s.nazwa_raportu, nazwa_prot_przyj);
    const auto l = listy();
    // Marked parcels that touch nothing must still be main parcels, with an empty list.
    ASSERT_EQ(l.size(), m_wszystkie.size());
    for (const auto& [g, lista] : l) {
      std::set<std::string> oczekiwane = s_gdal->contains(g) ? s_gdal->at(g) : std::set<std::string>{};
      if (add_gl) oczekiwane.insert(g);
      EXPECT_EQ(lista, oczekiwane) << g;
    }
    // Each main parcel's own sum, its neighbours' areas as Python adds the decimals: the main
    // parcel listed among them is not added to them.
    for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next()) {
      // Summed in whole units of 0.0001 ha, so the expected value has no rounding; the report's
      // float is scaled by 10000 and rounded before the comparison, 0.0967 becoming 967.
      long long suma = 0;
      for (const auto& idd : l.at(m_s.trap2.as_text("idd")))
        if (idd != m_s.trap2.as_text("idd")) suma += s_py->at(idd).pow;
      EXPECT_EQ(std::llround(m_s.trap2.as_float("suma_pow_ew") * 10000), suma) << m_s.trap2.as_text("idd");
    }
  }
}

TEST_F(ProtokolPrzyj, ScopesOneAndThreeTakeTheCurrentParcelAndTheMarkedOnes) {
  if (!s_gdal) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // A parcel with at least two neighbours; one of them and a far parcel marked.
  std::string g;
  // The map is ordered by identifier, so the same parcel is chosen on every run.
  for (const auto& [idd, s] : *s_gdal)
    if (s.size() >= 2) {
      g = idd;
      break;
    }
  ASSERT_FALSE(g.empty());
  const std::string sasiad = *s_gdal->at(g).begin();
  std::string daleka;
  // Runs to the end without a break and so keeps the last parcel that is neither the main one nor
  // its neighbour.
  for (const auto& [id, idd] : m_idd)
    if (idd != g && !s_gdal->at(g).contains(idd)) daleka = idd;
  const std::vector<int64_t> zaz{m_id[sasiad], m_id[daleka]};
  struct przypadek {
    int zakres;
    bool add_gl;
    std::set<std::string> lista;
  };
  // Scope 1 lists what is marked whether or not it touches the main parcel; scope 3 keeps the
  // marked ones that touch it, so the far parcel drops out. In both, add_gl puts the main parcel
  // on its own list.
  for (const auto& c : std::vector<przypadek>{{1, false, {sasiad, daleka}},
                                              {1, true, {sasiad, daleka, g}},
                                              {3, false, {sasiad}},
                                              {3, true, {sasiad, g}}}) {
    SCOPED_TRACE("scope " + std::to_string(c.zakres) + (c.add_gl ? " with the main parcel" : ""));
    opcje_prot_przyj o;
    o.zakres = c.zakres;
    o.add_gl = c.add_gl;
    ASSERT_EQ(uruchom(o, {.biezaca = m_id[g], .zaznaczone = zaz}).stan, stan_prot_przyj::ok);
    EXPECT_EQ(listy(), (std::map<std::string, std::set<std::string>>{{g, c.lista}}));
    // The report's name ends with what follows the last dot: for 143204_2.0033.212/2 it would be
    // Protokol_Dz_212/2.
    EXPECT_EQ(m_s.nazwa_raportu, "Protokol_Dz_" + g.substr(g.rfind('.') + 1));
  }
}

TEST(PlikIdentyfikatorow, LinesAreTrimmedAndEmptyOnesLeftOut) {
  // Mixes both line endings, blanks and tabs on either side, an empty line and one of blanks only.
  // The last name has no line end after it and must still be read.
  EXPECT_EQ(linie_pliku_identyfikatorow("a.1 \r\n  b.2\n\n \t\r\nc.3\t\n d.4"),
            (std::vector<std::string>{"a.1", "b.2", "c.3", "d.4"}));
}

TEST_F(ProtokolPrzyj, ScopeFourKeepsTheTouchingParcelsTheFileNamesWithBlanksAround) {
  if (!s_gdal) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  opcje_prot_przyj o;
  o.zakres = 4;
  o.add_gl = false;
  o.plik = (m_p->folder().path() / "nie_ma.txt").string();
  // A missing file must be reported as a state of its own, not treated as an empty list.
  EXPECT_EQ(uruchom(o, {.zaznaczone = m_wszystkie}).stan, stan_prot_przyj::brak_pliku);
  // The first parcel with two neighbours: one named with blanks around, one not named.
  std::string g;
  for (const auto& [idd, s] : *s_gdal)
    if (s.size() >= 2) {
      g = idd;
      break;
    }
  // The other neighbour stays out of the file, so a run ignoring the file would list too much and
  // fail.
  const std::string w_pliku = *s_gdal->at(g).begin();
  // Written in binary mode so the "\r\n" stays as given. The file opens with an empty line and
  // closes with an identifier no parcel has; neither may produce a row.
  o.plik = (m_p->folder().path() / "dzialki.txt").string();
  { std::ofstream(o.plik, std::ios::binary) << "\r\n  " << w_pliku << "  \r\nnie.ma.takiej\r\n"; }
  ASSERT_EQ(uruchom(o, {.zaznaczone = {m_id[g]}}).stan, stan_prot_przyj::ok);
  EXPECT_EQ(listy(), (std::map<std::string, std::set<std::string>>{{g, {w_pliku}}}));
}

TEST_F(ProtokolPrzyj, ScopeFiveListsTheParcelsCarryingTheMainParcelsListedPoints) {
  // The main parcel with the most boundary points; all of them listed, and one unknown point.
  std::string g;
  // The empty test comes first because at("") would throw on the first turn. On a tie the earlier
  // parcel stays.
  for (const auto& [idd, d] : *s_py)
    if (g.empty() || d.punkty.size() > s_py->at(g).punkty.size()) g = idd;
  ASSERT_GE(s_py->at(g).punkty.size(), 3u);
  std::vector<std::string> punkty(s_py->at(g).punkty.begin(), s_py->at(g).punkty.end());
  punkty.push_back("nie.ma.punktu");
  lista_punktow(punkty);
  // Python's answer: every parcel linking one of those points, with the points it shares.
  std::map<std::string, std::set<std::string>> wspolne;
  // The main parcel meets its own points too, so it is in this map with all of them; it is taken
  // out below when the run does not list it.
  for (const auto& [idd, d] : *s_py)
    for (const auto& p : s_py->at(g).punkty)
      if (d.punkty.contains(p)) wspolne[idd].insert(p);
  for (const bool add_gl : {false, true}) {
    SCOPED_TRACE(add_gl ? "main parcel listed" : "main parcel not listed");
    opcje_prot_przyj o;
    o.zakres = 5;
    o.add_gl = add_gl;
    ASSERT_EQ(uruchom(o, {.biezaca = m_id[g]}).stan, stan_prot_przyj::ok);
    std::map<std::string, std::set<std::string>> pkt;
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
      // The text is split at commas, and substr starts at 1 when the piece begins with a blank and
      // at 0 otherwise, so "a, b" and "a,b" read alike.
      std::istringstream in(m_s.trap.as_text("pkt"));
      for (std::string x; std::getline(in, x, ',');) pkt[m_s.trap.as_text("idd")].insert(x.substr(x[0] == ' '));
    }
    auto oczekiwane = wspolne;
    if (!add_gl) oczekiwane.erase(g);
    EXPECT_EQ(pkt, oczekiwane);
  }
}

TEST_F(ProtokolPrzyj, ScopeFiveDescribesEachNeighboursBoundaryOnceEvenInTheCollectiveProtocol) {
  // Two bordering parcels sharing at least two points; every point of both listed.
  const auto [a, b] = dwie_graniczace();
  ASSERT_FALSE(a.empty());
  // Cuts the part after the last dot, "212/2" from "143204_2.0033.212/2", as the sentences name
  // parcels by that number.
  const auto nr = [](const std::string& idd) { return idd.substr(idd.rfind('.') + 1); };
  opcje_prot_przyj o;
  o.zakres = 5;
  // Makes both marked parcels main ones, which the count of two rows in trap2 confirms.
  o.pkt_glowne_zaz = true;
  o.add_gl = true;
  o.opis_granic_styl = 1;
  o.opis_granic_nr = 2;  // the full identifiers in the sentences
  dane_prot_przyj d{.zaznaczone = {m_id[a], m_id[b]}};
  d.punkty = &m_lp;
  ASSERT_EQ(uruchom(o, d).stan, stan_prot_przyj::ok);
  ASSERT_EQ(m_s.trap2.record_count(), 2);
  // A's description: a sentence per neighbour sharing a point, naming every shared point.
  m_s.trap2.first();
  ASSERT_EQ(m_s.trap2.as_text("idd"), a);
  const auto zdania = linie(m_s.trap2.as_text("opis_granic"));
  std::string pary;
  size_t n_sasiadow = 0;
  // Expected neighbours come from Python's reading: any parcel sharing a point with A, a corner
  // point included.
  for (const auto& [idd, d2] : *s_py) {
    if (idd == a) continue;
    std::vector<std::string> wsp;
    for (const auto& p : s_py->at(a).punkty)
      if (d2.punkty.contains(p)) wsp.push_back(p);
    if (wsp.empty()) continue;
    ++n_sasiadow;
    // A single shared point changes the grammar: "Granicę ... stanowi punkt" against "Granica ...
    // łączy punkty". The closing blank keeps a parcel 21 from matching a sentence about 212.
    const std::string poczatek = (wsp.size() == 1 ? "Granicę" : "Granica") + std::string(" pomiędzy działką ") + nr(a) +
                                 " a działką " + nr(idd) + " ";
    const auto z = std::find_if(zdania.begin(), zdania.end(), [&](const std::string& l) { return l.starts_with(poczatek); });
    ASSERT_NE(z, zdania.end()) << poczatek;
    for (const auto& p : wsp) EXPECT_NE(z->find(p), std::string::npos) << *z << " lacks " << p;
    if (wsp.size() == 1) EXPECT_EQ(*z, poczatek + "stanowi punkt " + wsp[0]);
  }
  // Every neighbour has been found above, so equal counts mean there is no sentence beyond them.
  EXPECT_EQ(zdania.size(), n_sasiadow) << m_s.trap2.as_text("opis_granic");
  // Collective: one protocol, the boundary of A and B described once, each parcel listed once.
  o.zbiorczy = true;
  ASSERT_EQ(uruchom(o, d).stan, stan_prot_przyj::ok);
  ASSERT_EQ(m_s.trap2.record_count(), 1);
  m_s.trap2.first();
  // Each identifier is followed by a comma, the last one too.
  EXPECT_EQ(m_s.trap2.as_text("idd_all"), a + "," + b + ",");
  int wspolna = 0;
  // The shared boundary may be told from either side, so both orders count and their sum must be
  // one.
  for (const auto& l : linie(m_s.trap2.as_text("opis_granic")))
    wspolna += l.find("działką " + nr(a) + " a działką " + nr(b) + " ") != std::string::npos ||
               l.find("działką " + nr(b) + " a działką " + nr(a) + " ") != std::string::npos;
  EXPECT_EQ(wspolna, 1);
  std::set<int64_t> ids;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    EXPECT_TRUE(ids.insert(m_s.trap.as_int("id")).second) << m_s.trap.as_text("idd") << " listed twice";
    // In the collective protocol all rows hang on the first main parcel, including those that come
    // from B.
    EXPECT_EQ(m_s.trap.as_int("glowna"), m_id[a]);
  }
}

TEST_F(ProtokolPrzyj, PointLabelsOfTheFourKinds) {
  // As the file has the point: its identifier and its designation in the source material.
  struct przypadek {
    std::string idp;
    int rodzaj;
    std::string etykieta;
  };
  // Kind 0 cuts the number after the last dot and kind 2 keeps the whole identifier. For a point
  // the project does not have, kind 1 falls back to the number; kind 3 falls back to the
  // identifier when there are no operats to add.
  for (const auto& c : std::vector<przypadek>{{"D.143204_2.0033.1128", 0, "1128"},
                                              {"D.143204_2.0033.1128", 1, "331128"},
                                              {"D.143204_2.0033.1128", 2, "D.143204_2.0033.1128"},
                                              {"D.143204_2.0033.1128", 3, "D.143204_2.0033.1128"},
                                              {"X.nie.ma.7", 1, "7"},
                                              {"X.nie.ma.7", 3, "X.nie.ma.7"}})
    EXPECT_EQ(etykieta_punktu(m_p->k(), c.idp, c.rodzaj), c.etykieta) << c.idp << " " << c.rodzaj;
}

TEST_F(ProtokolPrzyj, NoScopeMarksOrUnmarksTheProjectsObjects) {
  // One mark set beforehand; the marked parcels and the points of the operats come by id.
  const auto bud = m_p->db().retrieve("Obj", "typ='EGB_Budynek'", {}, "id");
  ASSERT_TRUE(bud);
  // The mark set in advance catches both faults at once: a run clearing marks would lose it, and a
  // run marking its own objects would add ids to the list compared below.
  ASSERT_TRUE(m_p->db().execute("update obj set tag=1 where id=" + std::to_string(bud->id)));
  // Outside the loop, since it stores the point list that scope 5 reads and one stored list serves
  // both turns.
  const auto [a, b] = dwie_graniczace();
  ASSERT_FALSE(a.empty());
  for (const int zakres : {2, 5}) {
    SCOPED_TRACE("scope " + std::to_string(zakres));
    opcje_prot_przyj o;
    o.zakres = zakres;
    o.pkt_glowne_zaz = true;
    dane_prot_przyj d{.zaznaczone = {m_id[a], m_id[b]}, .operat = true};
    d.punkty = &m_lp;
    ASSERT_EQ(uruchom(o, d).stan, stan_prot_przyj::ok);
    // Without rows the run might have done nothing, and the unchanged marks would prove nothing.
    ASSERT_GT(m_s.trap.record_count(), 0);
    std::vector<int64_t> oznaczone;
    auto c = m_p->db().fill_prepare("Obj", "tag<>0", {}, "id");
    for (auto r = m_p->db().new_record("Obj"); c.fill_one(r);) oznaczone.push_back(r.id);
    EXPECT_EQ(oznaczone, std::vector<int64_t>{bud->id});
  }
}

TEST_F(ProtokolPrzyj, PointLabelThreeCarriesTheOperatsOfTheSurveyPoint) {
  // The survey point of the same number lends its operats; without one the label is the identifier.
  auto r = m_p->db().new_record("Obj");
  r["Typ"] = std::string("Punkty");
  r["Attr"] = std::string(R"({"Numer":"D.143204_2.0033.1146","Operat":"P.1432.2007.5966, P.1432.2014.3332"})");
  ASSERT_GT(m_p->db().add("Obj", r), 0);
  // Kind 3 appends the operats in parentheses, kind 2 leaves them out even when they exist, and a
  // point without a survey record of its number stays bare.
  EXPECT_EQ(etykieta_punktu(m_p->k(), "D.143204_2.0033.1146", 3), "D.143204_2.0033.1146 (P.1432.2007.5966, P.1432.2014.3332)");
  EXPECT_EQ(etykieta_punktu(m_p->k(), "D.143204_2.0033.1146", 2), "D.143204_2.0033.1146");
  EXPECT_EQ(etykieta_punktu(m_p->k(), "D.143204_2.0033.1128", 3), "D.143204_2.0033.1128");
}

TEST_F(ProtokolPrzyj, TheDescribedNeighboursFollowTheRangeAndThePrintedPointsTheirLabels) {
  // Two bordering main parcels: B is A's neighbour and a main parcel; A's other neighbours are not.
  const auto [a, b] = dwie_graniczace();
  ASSERT_FALSE(a.empty());
  const auto nr = [](const std::string& idd) { return idd.substr(idd.rfind('.') + 1); };
  // Counts A's neighbours other than B by shared points, the same test that decides which
  // neighbours get a sentence.
  size_t inni = 0;
  for (const auto& [idd, d2] : *s_py)
    if (idd != a && idd != b && std::any_of(d2.punkty.begin(), d2.punkty.end(), [&](const std::string& p) {
          return s_py->at(a).punkty.contains(p);
        }))
      ++inni;
  // With no other neighbour, ranges 0 and 1 would both give one sentence and could not be told
  // apart.
  ASSERT_GT(inni, 0u);
  struct przypadek {
    int zakres;
    size_t zdan;
    bool o_b;
  };
  // Range 0 describes every neighbour, 1 those that are main parcels too, 2 those that are not.
  // With five others beside B that makes 6, 1 and 5 sentences, B being among them in the first
  // two.
  for (const auto& c : {przypadek{0, inni + 1, true}, przypadek{1, 1, true}, przypadek{2, inni, false}}) {
    SCOPED_TRACE("range " + std::to_string(c.zakres));
    opcje_prot_przyj o;
    o.zakres = 5;
    o.pkt_glowne_zaz = true;
    o.add_gl = false;
    o.opis_granic = c.zakres;
    o.opis_granic_styl = 1;
    dane_prot_przyj d{.zaznaczone = {m_id[a], m_id[b]}};
    d.punkty = &m_lp;
    ASSERT_EQ(uruchom(o, d).stan, stan_prot_przyj::ok);
    m_s.trap2.first();
    ASSERT_EQ(m_s.trap2.as_text("idd"), a);
    const auto zdania = linie(m_s.trap2.as_text("opis_granic"));
    EXPECT_EQ(zdania.size(), c.zdan) << m_s.trap2.as_text("opis_granic");
    const bool o_b = std::any_of(zdania.begin(), zdania.end(), [&](const std::string& l) {
      return l.find(" a działką " + nr(b) + " ") != std::string::npos;
    });
    EXPECT_EQ(o_b, c.o_b);
  }
  // Printed, each row's shared points are their numbers, runs apart by "; ", none left out.
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    SCOPED_TRACE(m_s.trap.as_text("idd"));
    const std::string druk = m_s.trap.as_text("pkt_druk");
    // "|" is the mark between runs in the stored text and "D" begins the full point identifiers;
    // printed labels may hold neither.
    EXPECT_EQ(druk.find_first_of("|D"), std::string::npos) << druk;
    std::set<std::string> numery, oczek;
    std::string reszta = druk;
    // Turns "1, 2; 5" into "1, 2, 5", so one split at commas yields all the numbers. The
    // replacement has no "; " in it, so the loop ends.
    for (size_t p; (p = reszta.find("; ")) != std::string::npos;) reszta.replace(p, 2, ", ");
    std::istringstream in(reszta);
    for (std::string x; std::getline(in, x, ',');) numery.insert(x.substr(x[0] == ' '));
    // The expected numbers come from the stored "pkt" of the same row, so a point lost in printing
    // shows up as a difference.
    for (const auto& p : odcinki_pkt(m_s.trap.as_text("pkt")))
      for (const auto& q : p) oczek.insert(nr(q));
    EXPECT_EQ(numery, oczek);
  }
  // The program's template prints them so.
  if (wyjscie("command -v pdftotext").empty()) return;
  kontekst k = m_p->k();
  auto t = kit::report::report_template::load(std::string(DIRA_SOURCE_DIR) +
                                              "/data/raporty/zestawienia/protokol_przyjecia_granic.rpt.xml");
  ASSERT_TRUE(t);
  m_s.ui = "4";
  kit::report::engine e;
  zbiory_raportu zb(k, m_s, e);
  // The lambda holds k and m_s by reference; both must stay alive until the document is prepared.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(k, m_s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  const fs::path pdf = m_p->folder().path() / "przyjecie.pdf";
  ASSERT_TRUE(kit::report::export_pdf(doc, pdf, {}));
  std::string tekst = wyjscie("pdftotext -raw '" + pdf.string() + "' -");
  // Line breaks become blanks so that a phrase wrapped in the PDF is still found as one text.
  for (size_t p; (p = tekst.find('\n')) != std::string::npos;) tekst[p] = ' ';
  EXPECT_EQ(tekst.find('|'), std::string::npos);
  // No office set: the sentence ends after its name, with no "w ." left.
  EXPECT_NE(tekst.find("Kartograficznej."), std::string::npos) << tekst;
  EXPECT_EQ(tekst.find("Kartograficznej w"), std::string::npos) << tekst;
  test::magazyn_testowy z_osrodkiem;
  static_cast<magazyn_opcji&>(z_osrodkiem).ustaw(opc::rap_prot_osr, "Lesznie");
  // A copy of the context with its own store, leaving the one used for the document unchanged.
  kontekst k_osr = k;
  k_osr.opcje = &z_osrodkiem;
  // The value carries its leading blank and the "w", so with no office set the whole phrase
  // disappears together with its space.
  EXPECT_EQ(wartosc_zmiennej(k_osr, m_s, "pg_osrodek_w"), " w Lesznie");
  m_s.trap.set_filtered(false);
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next())
    for (const auto& p : odcinki_pkt(m_s.trap.as_text("pkt")))
      EXPECT_NE(tekst.find(nr(p.front())), std::string::npos) << p.front();
}

TEST(OpcjeProtPrzyj, DefaultsAndTheHeadDataInBothStores) {
  test::magazyn_testowy m;
  // A fixed day stands for today, so the default date can be compared exactly.
  const kit::date_time dzis{46000};
  const auto o = czytaj_opcje_prot_przyj(m, 7, dzis);
  EXPECT_EQ(o.zakres, 1);
  EXPECT_TRUE(o.add_gl && o.druk_dok_wla);
  EXPECT_FALSE(o.pkt_glowne_zaz || o.zbiorczy || o.all_dok);
  EXPECT_EQ(o.naglowek.data, dzis);
  EXPECT_EQ(o.opis_granic_nr + o.opis_granic_styl, 0);
  // A scope number the dialog never writes chooses none; a file that is gone is forgotten.
  static_cast<magazyn_opcji&>(m).ustaw(opc::rap_prot_pg2, 6);
  static_cast<magazyn_opcji&>(m).ustaw(opc::rap_prot_plik_id, std::string_view("/nie/ma/pliku.txt"));
  static_cast<magazyn_opcji&>(m).ustaw(opc::rap_prot_geodeta, std::string_view("Jan Kowalski"));
  auto o2 = czytaj_opcje_prot_przyj(m, 7, dzis);
  EXPECT_EQ(o2.zakres, 0);
  EXPECT_EQ(o2.plik, "");
  EXPECT_EQ(o2.naglowek.geodeta, "Jan Kowalski") << "the user's surveyor where the project has none";
  // Stored: the surveyor reaches the project's store; every choice reads back.
  o2.zakres = 5;
  o2.add_gl = false;
  o2.opis_granic_styl = 3;
  // Differs from the day passed as today, so reading back the default instead of the stored date
  // would fail.
  o2.naglowek.data = kit::date_time{45000};
  o2.naglowek.osr = "Opolu";
  // An empty text means the options were stored; anything else is the error.
  ASSERT_EQ(zapisz_opcje_prot_przyj(m, 7, o2), "");
  EXPECT_EQ(m.czytaj(opc::rap_prot_geodeta_projektu), "Jan Kowalski");
  EXPECT_EQ(czytaj_opcje_prot_przyj(m, 7, dzis), o2);
  // A cleared date keeps the stored one.
  o2.naglowek.data = {};
  ASSERT_EQ(zapisz_opcje_prot_przyj(m, 7, o2), "");
  EXPECT_EQ(czytaj_opcje_prot_przyj(m, 7, dzis).naglowek.data, kit::date_time{45000});
}

}  // namespace

namespace {

TEST(OpisGranic, PointsInOutlineOrderCutIntoRuns) {
  struct przypadek {
    std::vector<std::string> wierzcholki, wspolne;
    std::string pkt;
  };
  // In the first case A, B, D and F are shared: C and E break the outline, so F, A, B join across
  // its start into one run and D stands alone. A bar marks where a vertex that is not shared ends
  // a run. The order of the shared points given does not matter: D, C, B, A comes back as A, B, C,
  // D.
  const std::vector<przypadek> przypadki{
      {{"A", "B", "C", "D", "E", "F"}, {"A", "B", "D", "F"}, "D,|F,A,B,"},  // across the start: one run
      {{"A", "B", "C", "D"}, {"D", "C", "B", "A"}, "A,B,C,D,"},              // the whole outline, no wrap
      {{"A", "B", "C", "D", "E"}, {"B", "C"}, "B,C,|"},
      {{"A", "B", "C", "D", "E", "F"}, {"B", "E"}, "B,|E,|"},              // two stretches
      {{"A", "B", "C"}, {"X"}, ""},                                        // none at a vertex: nothing
  };
  for (const auto& c : przypadki) {
    EXPECT_EQ(kolejnosc_punktow(c.wierzcholki, c.wspolne), c.pkt) << c.pkt;
    if (c.pkt == "D,|F,A,B,")
      EXPECT_EQ(odcinki_pkt(c.pkt), (std::vector<std::vector<std::string>>{{"D"}, {"F", "A", "B"}}));
  }
}

TEST(OpisGranic, TheFourStylesAndTheSinglePointForms) {
  using runs = std::vector<std::vector<std::string>>;
  struct przypadek {
    runs r;
    int styl;
    std::string zdanie;
  };
  // A run prints its ends and then the points between, with "punkt" for one, "punkty" for more and
  // no "przez" part for none, as in 8 to 9. A lone single point takes the "Granicę ... stanowi"
  // form, but followed by another run in style 3 it opens with "Granica". Style 0 names the
  // neighbour alone.
  const std::vector<przypadek> przypadki{
      {{{"1", "2", "3", "4"}}, 1, "Granica pomiędzy działką 12 a działką 13 łączy punkty 1 i 4 przez punkty 2, 3"},
      {{{"7"}}, 2, "Granicę pomiędzy działką 12 a działką 13 stanowi punkt 7"},
      {{{"1", "2"}, {"5", "6", "7"}}, 3,
       "Granica działki 12 z działką 13 biegnie od punktu 1 do punktu 2 oraz od punktu 5 do punktu 7 przez punkt 6"},
      {{{"1", "2", "3"}}, 0, "Granicę działki 13 przyjęto od punktu 1 przez punkt 2 do punktu 3"},
      {{{"1", "2", "3", "4"}}, 2,
       "Granica pomiędzy działką 12 a działką 13 ma w terenie następujący przebieg: od punktu 1 do punktu 4 przez "
       "punkty 2, 3"},
      {{{"7"}}, 0, "Granicę działki 13 stanowi punkt 7"},
      {{{"7"}}, 1, "Granicę pomiędzy działką 12 a działką 13 stanowi punkt 7"},
      {{{"7"}}, 3, "Granicę działki 12 z działką 13 stanowi punkt 7"},
      {{{"7"}, {"8", "9"}}, 3, "Granica działki 12 z działką 13 stanowi punkt 7 oraz od punktu 8 do punktu 9"},
  };
  for (const auto& c : przypadki) EXPECT_EQ(zdanie_granicy(c.r, c.styl, "12", "13"), c.zdanie);
}

}  // namespace
