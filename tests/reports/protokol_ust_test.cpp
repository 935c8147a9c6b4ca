// The boundary establishment protocol over the county file: its neighbour pairs against GDAL's
// reading of the same file (ST_Touches, the shared vertices counted on GDAL's rings), the pairs
// file with its faulty lines, the identifier filter, the parties' texts and meeting dates, and
// the printed protocol against the owners and shares xmllint reads from the file.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../registers/projekt_gml.h"
#include "common/identyfikatory.h"
#include "common/sql_mem.h"
#include "kit/gis/layer.h"
#include "kit/json/doc.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/protokol_ust.h"
#include "reports/zmienne_raportu.h"
#include "powiat_testowy.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;
using para = std::pair<std::string, std::string>;

using test::wyjscie;

// Runs the protocol on the test county file and compares its tables and printed pages with what
// other tools read from that file. The fixture imports the file, puts its parcels in a map layer
// and keeps their ids and identifiers; a test then sets a scope in zakres, runs the protocol and
// reads main parcels from trap2 and pairs from trap. Pairs are compared without regard to
// direction, as which parcel is the main one depends on the scope. The print tests go on from the
// same state through the report engine to a PDF and its text. Tests are skipped when a tool they
// need is missing.
std::vector<std::string> kolumna(const std::string& wynik, const std::string& nazwa) {
  std::vector<std::string> out;
  std::istringstream in(wynik);
  for (std::string l; std::getline(in, l);) {
    const auto rowne = l.find(" = ");
    // ogrinfo prints a field as "  i1 (String) = value". The leading spaces and the " (" after the
    // name make the whole name match, and the value starts three characters after the space before
    // "=".
    if (l.rfind("  " + nazwa + " (", 0) == 0 && rowne != std::string::npos) out.push_back(l.substr(rowne + 3));
  }
  return out;
}

std::vector<std::pair<double, double>> wierzcholki(const std::string& wkt) {
  std::vector<std::pair<double, double>> out;
  // Each match is one "x y" pair, so "LINESTRING(1 2,3 4,1 2)" gives three vertices, of which two
  // stay after the closing one is dropped.
  const std::regex liczby(R"(([-0-9.eE]+) ([-0-9.eE]+))");
  for (std::sregex_iterator i(wkt.begin(), wkt.end(), liczby), e; i != e; ++i)
    out.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
  // A closed ring repeats its first vertex; left in, a shared corner there would be counted more
  // than once and a one-vertex contact would look like a longer one.
  if (out.size() > 1) out.pop_back();  // the closing vertex
  return out;
}

// Puts the smaller text first, so a pair found as B-A compares equal to A-B.
para nieuporzadkowana(std::string a, std::string b) { return a < b ? para{a, b} : para{b, a}; }

/// The touching pairs of the file as GDAL and GEOS see them, each once, with its shared vertices.
std::map<para, int> pary_gdal(const fs::path& gml) {
  // The strict "<" on identifiers gives each pair once and no parcel with itself. Only outer rings
  // are fetched, so vertices on the edge of a hole do not count as shared.
  const std::string sql =
      "SELECT a.idDzialki i1, b.idDzialki i2, AsText(ExteriorRing(a.geometry)) r1, AsText(ExteriorRing(b.geometry)) r2 "
      "FROM EGB_DzialkaEwidencyjna a, EGB_DzialkaEwidencyjna b WHERE a.idDzialki<b.idDzialki AND "
      "ST_Touches(a.geometry,b.geometry)";
  const std::string w = wyjscie("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + gml.string() + "' 2>&1");
  const auto i1 = kolumna(w, "i1"), i2 = kolumna(w, "i2"), r1 = kolumna(w, "r1"), r2 = kolumna(w, "r2");
  std::map<para, int> out;
  for (size_t i = 0; i < i1.size(); ++i) {
    // Counts vertices that agree within 0.0001 on both axes. A count of 1 marks parcels meeting in
    // one vertex; 0 is possible too, when a corner of one lies on the side of the other.
    int n = 0;
    for (const auto& p : wierzcholki(r1.at(i)))
      for (const auto& q : wierzcholki(r2.at(i)))
        if (std::abs(p.first - q.first) < 0.0001 && std::abs(p.second - q.second) < 0.0001) ++n;
    out[nieuporzadkowana(i1[i], i2[i])] = n;
  }
  return out;
}

// Gives each test its own project, layer and report state, while the GDAL pairs are shared by the
// whole suite.
class ProtokolUst : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without ogrinfo the pointer stays null, and the tests that depend on it check for that and
    // skip themselves.
    if (wyjscie("command -v ogrinfo").empty()) return;
    s_gdal = new std::map<para, int>(pary_gdal(test::powiat()));
  }
  static void TearDownTestSuite() {
    delete s_gdal;
    s_gdal = nullptr;
  }

  void SetUp() override {
    m_p = std::make_unique<test::projekt_gml>(std::vector<fs::path>{test::powiat()});
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // The layer needs its fields before the loop below starts loading shapes into it.
    dodaj_pola_warstwy(m_l);
    auto c = m_p->db().fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    // Walks the parcels in id order, so m_wszystkie has a fixed order and the tests can take its
    // first elements or first half and get the same parcels in each run.
    for (auto r = m_p->db().new_record("Obj"); c.fill_one(r);) {
      wczytaj_shp(r, m_l, false);
      auto a = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
      const int64_t id = r.id;
      m_idd[id] = a->root().find("idDzialki")->str().value_or("");
      m_id[m_idd[id]] = id;
      m_wszystkie.push_back(id);
    }
    // Fills the precinct table of the state, from which the rows take the precinct's name.
    zaladuj_obreby(m_p->k(), m_s);
  }

  std::set<para> pary_trap() {
    // The pair rows hold only the id of their main parcel, so the identifiers are gathered from
    // trap2 first. Several trap2 rows of one parcel fall together in this map.
    std::set<para> out;
    std::map<int64_t, std::string> glowne;
    for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next())
      glowne[m_s.trap2.as_int("id")] = m_s.trap2.as_text("idd");
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
      // A pair whose main parcel has no row in trap2 would otherwise get an empty identifier from
      // the map and spoil the comparison without a clear reason.
      EXPECT_TRUE(glowne.contains(m_s.trap.as_int("glowna"))) << m_s.trap.as_text("idd");
      out.insert(nieuporzadkowana(glowne[m_s.trap.as_int("glowna")], m_s.trap.as_text("idd")));
    }
    // The set drops repeats, in either direction, so fewer elements than rows means that a
    // boundary came out twice.
    EXPECT_EQ(out.size(), static_cast<size_t>(m_s.trap.record_count())) << "a pair listed twice";
    return out;
  }

  static std::set<para> oczekiwane(bool jeden_pkt, const std::function<bool(const para&)>& warunek = {}) {
    // With jeden_pkt off, only pairs with exactly one shared vertex are left out; a pair with a
    // count of 0 stays. An empty condition lets every pair through.
    std::set<para> out;
    for (const auto& [p, n] : *s_gdal)
      if ((jeden_pkt || n != 1) && (!warunek || warunek(p))) out.insert(p);
    return out;
  }

  wynik_prot_ust uruchom(opcje_prot_ust o, dane_prot_ust d = {}) {
    // Sets the layer on each run, so tests of a missing layer, or of scopes that need none, call
    // protokol_ust_granic directly.
    d.dzialki = &m_l;
    return protokol_ust_granic(m_p->k(), m_s, o, d);
  }

  static inline std::map<para, int>* s_gdal = nullptr;
  std::unique_ptr<test::projekt_gml> m_p;
  kit::gis::vector_layer m_l;
  // Kept between the runs of one test, so a later run also shows whether rows of the earlier one
  // were cleared.
  stan_raportu m_s;
  std::map<int64_t, std::string> m_idd;
  // Reading with [] adds an unknown identifier with id 0, so the identifiers written out in the
  // tests must exist in the county file.
  std::map<std::string, int64_t> m_id;
  std::vector<int64_t> m_wszystkie;
};

TEST_F(ProtokolUst, NeighbourPairsFromTheMapAreGdalsTouchingPairsEachOnce) {
  if (!s_gdal) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // Guards the comparison: if ogrinfo failed or its output changed form, the expected set would be
  // empty or short and the test would prove little.
  ASSERT_EQ(oczekiwane(true).size(), 67u);
  // Makes sure the one-vertex option changes the result, as otherwise both rounds of the loop
  // would expect the same pairs.
  ASSERT_LT(oczekiwane(false).size(), oczekiwane(true).size()) << "the file has parcels meeting in one vertex";
  for (const bool jeden : {false, true}) {
    SCOPED_TRACE(jeden ? "one-vertex neighbours" : "no one-vertex neighbours");
    opcje_prot_ust o;
    o.jeden_pkt = jeden;
    // Scope 3: every parcel marked, its neighbours from the map.
    o.zakres = 3;
    ASSERT_EQ(uruchom(o, {.zaznaczone = m_wszystkie}).stan, stan_prot_ust::ok);
    EXPECT_EQ(pary_trap(), oczekiwane(jeden));
    // Scope 4: the boundaries among the first half of the parcels only.
    o.zakres = 4;
    const std::vector<int64_t> polowa(m_wszystkie.begin(), m_wszystkie.begin() + m_wszystkie.size() / 2);
    std::set<std::string> w_polowie;
    // A pair is expected only if both its parcels are in the half; a neighbour outside it must not
    // be pulled in from the map.
    for (int64_t id : polowa) w_polowie.insert(m_idd[id]);
    ASSERT_EQ(uruchom(o, {.zaznaczone = polowa}).stan, stan_prot_ust::ok);
    EXPECT_EQ(pary_trap(), oczekiwane(jeden, [&](const para& p) {
                return w_polowie.contains(p.first) && w_polowie.contains(p.second);
              }));
    // Scope 2: the current parcel alone, its neighbours from the map.
    o.zakres = 2;
    // The first parcel of a GDAL pair is sure to have a neighbour on the map.
    const std::string idd = s_gdal->begin()->first.first;
    ASSERT_EQ(uruchom(o, {.biezaca = m_id[idd]}).stan, stan_prot_ust::ok);
    EXPECT_EQ(pary_trap(), oczekiwane(jeden, [&](const para& p) { return p.first == idd || p.second == idd; }));
    // One row for the main parcel, however many neighbours it has; only the pairs file makes a row
    // per line.
    EXPECT_EQ(m_s.trap2.record_count(), 1);
  }
}

TEST_F(ProtokolUst, ScopeOnePairsTheCurrentParcelWithTheMarkedOnesWithoutTheMap) {
  const std::vector<int64_t> zaz(m_wszystkie.begin(), m_wszystkie.begin() + 3);
  opcje_prot_ust o;
  o.zakres = 1;
  // No layer is given, and the run must still succeed, because this scope takes its pairs from the
  // marked parcels alone.
  const wynik_prot_ust w = protokol_ust_granic(m_p->k(), m_s, o, {.biezaca = zaz[0], .zaznaczone = zaz});
  ASSERT_EQ(w.stan, stan_prot_ust::ok);
  std::set<para> oczek;
  // The current parcel is marked too and is paired with itself, so three marked parcels give three
  // pairs, one of them with both sides equal.
  for (int64_t id : zaz) oczek.insert(nieuporzadkowana(m_idd[zaz[0]], m_idd[id]));  // itself among them
  EXPECT_EQ(pary_trap(), oczek);
  // Register data of each row: the number, the precinct's name, the unit, the area.
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    const std::string idd = m_s.trap.as_text("idd");
    EXPECT_EQ(m_s.trap.as_text("nr_dz"), idd.substr(idd.rfind('.') + 1));
    // The first 13 characters are the precinct's identifier, as "143204_2.0033" in
    // "143204_2.0033.212/3".
    EXPECT_NE(m_s.trap.as_text("obreb"), idd.substr(0, 13)) << "the precinct's name, not its identifier";
    EXPECT_FALSE(m_s.trap.as_text("jrg2").empty());
    EXPECT_FALSE(m_s.trap.as_text("pow_ew").empty());
  }
}

TEST_F(ProtokolUst, AMissingLayerOrFileEndsTheRunAndSaysWhy) {
  opcje_prot_ust o;
  o.zakres = 2;
  // This scope looks for neighbours on the map, so without a layer it must end with its own state
  // and not with an empty protocol.
  EXPECT_EQ(protokol_ust_granic(m_p->k(), m_s, o, {.biezaca = m_wszystkie[0]}).stan, stan_prot_ust::brak_warstwy);
  o.zakres = 6;
  o.plik = (m_p->folder().path() / "nie_ma.txt").string();
  EXPECT_EQ(uruchom(o).stan, stan_prot_ust::brak_pliku);
}

// The lines of a pairs file: a missing first parcel never lends its pair to the previous
// line's main parcel; a line without ";" is a main parcel alone; a repeated main parcel gets a
// row per line.
TEST(PlikPar, LinesGiveTheirOwnMainParcelsAndListTheMissingOnes) {
  const std::map<std::string, int64_t> projekt = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}};
  // Stands in for the project lookup; 0 tells pary_z_linii that the parcel is not in the project.
  auto id = [&](const std::string& idd) -> int64_t {
    const auto i = projekt.find(idd);
    return i == projekt.end() ? 0 : i->second;
  };
  // In the first case "A;B" gives {1, 2}, then X is unknown, so "X;C" adds no row and X is listed
  // as missing. A missing second parcel still leaves its main parcel a row, with no neighbour. An
  // empty first parcel drops the line but is not reported, as there is no name to list.
  const struct {
    const char* opis;
    const char* plik;
    std::vector<wiersz_pliku_par> wiersze;
    std::vector<std::string> brakujace;
  } przypadki[] = {
      {"missing first parcel", "A;B\r\nX;C\r\n", {{1, 2}}, {"X"}},
      {"missing first, missing second", "A;B\nX;Y\n", {{1, 2}}, {"X", "Y"}},
      {"empty first parcel", "A;B\n ;C\n", {{1, 2}}, {}},
      {"no semicolon", "A\nB;C\n", {{1, std::nullopt}, {2, 3}}, {}},
      {"repeated main parcel", "A;B\nA ; D \n", {{1, 2}, {1, 4}}, {}},
      {"missing second parcel", "A;Z\n", {{1, std::nullopt}}, {"Z"}},
      {"blank lines", "\n\r\nA;B\n\n", {{1, 2}}, {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    const pary_pliku w = pary_z_linii(linie_pliku_par(p.plik), id);
    EXPECT_EQ(w.wiersze, p.wiersze);
    EXPECT_EQ(w.brakujace, p.brakujace);
  }
  EXPECT_EQ(msg_brak_dzialek({"X", "Y"}), "W aktualnym projekcie brak działek:\r\nX,Y");
}

TEST_F(ProtokolUst, ScopeSixReadsTheFileIntoRowsOfTheProject) {
  const std::string a = m_idd[m_wszystkie[0]], b = m_idd[m_wszystkie[1]], c = m_idd[m_wszystkie[2]];
  const fs::path plik = m_p->folder().path() / "pary.txt";
  // Four lines: a with b, an unknown parcel with c, a with c, and b alone. They give three main
  // rows but two pairs, and c appears only through the third line.
  test::write_file(plik, a + ";" + b + "\r\n143204_2.0033.nie_ma;" + c + "\r\n" + a + ";" + c + "\r\n" + b + "\r\n");
  opcje_prot_ust o;
  o.zakres = 6;
  o.plik = plik.string();
  const wynik_prot_ust w = uruchom(o);
  ASSERT_EQ(w.stan, stan_prot_ust::ok);
  EXPECT_EQ(w.brakujace, std::vector<std::string>{"143204_2.0033.nie_ma"});
  EXPECT_EQ(m_s.trap2.record_count(), 3);  // a twice, b alone
  EXPECT_EQ(pary_trap(), (std::set<para>{nieuporzadkowana(a, b), nieuporzadkowana(a, c)}));
  // In trap2 the glowna column is no link to another parcel; it holds -1 in every row.
  for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next()) EXPECT_EQ(m_s.trap2.as_int("glowna"), -1);
}

// The identifier filter keeps a pair naming a listed parcel, on either side, and a main parcel
// while one of its pairs stays.
TEST(FiltrParId, KeepsListedPairsAndTheirMainParcels) {
  // The pairs are X-Y, W-V and X-B. Filtering by "B" keeps X-B and drops X-Y, yet X stays because
  // one pair is left, while W goes with its only pair. Blanks around a listed identifier do not
  // count.
  const struct {
    const char* opis;
    const char* lista;
    std::set<std::string> pary, glowne;
  } przypadki[] = {
      {"neighbour listed", "Y", {"X-Y"}, {"X"}},
      {"main parcel listed", " W ", {"W-V"}, {"W"}},
      {"one of two pairs kept", "B", {"X-B"}, {"X"}},
      {"two listed", "Y, V", {"X-Y", "W-V"}, {"X", "W"}},
      {"none listed", "Q", {}, {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    stan_raportu s;
    s.trap2.define({{"id", kit::mem::ftype::int64}, {"idd", kit::mem::ftype::text}});
    s.trap2.create();
    s.trap.define({{"id", kit::mem::ftype::int64}, {"idd", kit::mem::ftype::text}, {"glowna", kit::mem::ftype::int64}});
    s.trap.create();
    const std::map<std::string, int64_t> id = {{"X", 1}, {"Y", 2}, {"W", 3}, {"V", 4}, {"B", 5}};
    for (const char* g : {"X", "W"}) {
      s.trap2.append();
      s.trap2.set("id", id.at(g));
      s.trap2.set("idd", std::string(g));
      s.trap2.post();
    }
    // The rows link to their main parcel by id, as in a real run, so the filter has to match
    // identifiers on one side and ids on the other.
    for (auto [g, n] : {std::pair{"X", "Y"}, {"W", "V"}, {"X", "B"}}) {
      s.trap.append();
      s.trap.set("id", id.at(n));
      s.trap.set("idd", std::string(n));
      s.trap.set("glowna", id.at(g));
      s.trap.post();
    }
    filtr_par_id(s, p.lista);
    std::set<std::string> pary, glowne;
    // Only X and W are main parcels here; at() would throw if a kept row pointed to any other id.
    const std::map<int64_t, std::string> idd = {{1, "X"}, {3, "W"}};
    for (s.trap.first(); !s.trap.eof(); s.trap.next())
      pary.insert(idd.at(s.trap.as_int("glowna")) + "-" + s.trap.as_text("idd"));
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) glowne.insert(s.trap2.as_text("idd"));
    EXPECT_EQ(pary, p.pary);
    EXPECT_EQ(glowne, p.glowne);
  }
}

TEST(DataSpotkania, AParcelMatchesOneItemOfTheListsParcels) {
  kit::mem::table tadr;
  tadr.define({{"id_dz", kit::mem::ftype::text}, {"data", kit::mem::ftype::date_time}});
  tadr.create();
  // P.2 stands in two rows and takes the date of the first, 46010, which is 19.12.2025. Day 50 is
  // expected to count as no date.
  const struct {
    const char* id_dz;
    double dzien;
  } wiersze[] = {{"", 46000}, {"P.1, P.2,P.3", 46010}, {"P.2", 46020}, {"P.4", 50}};
  for (const auto& w : wiersze) {
    tadr.append();
    tadr.set("id_dz", std::string(w.id_dz));
    // Half a day adds noon, which must not show in the result: only the date is returned.
    tadr.set("data", kit::date_time{w.dzien + 0.5});
    tadr.post();
  }
  tadr.first();
  const struct {
    const char* idd;
    // "P." is the start of several items but equals none, so it finds nothing, and an empty
    // identifier must not match the row with an empty parcel list.
    const char* data;
  } przypadki[] = {{"P.1", "19.12.2025"}, {"P.2", "19.12.2025"}, {"P.3", "19.12.2025"}, {"P.", ""}, {"P.4", ""}, {"", ""}};
  for (const auto& p : przypadki) EXPECT_EQ(data_spotkania(&tadr, p.idd), p.data) << p.idd;
  EXPECT_EQ(data_spotkania(nullptr, "P.1"), "");
}

}  // namespace

namespace {

/// Sets one text member of an object's Attr in the project.
void ustaw_attr(kit::db::store& db, int64_t id, const std::string& czlon, const std::string& wartosc) {
  // Reads the record, changes one member and writes back the Attr column alone, so the rest of the
  // object stays as imported.
  auto r = db.retrieve("Obj", id);
  ASSERT_TRUE(r);
  auto a = kit::json::doc::parse(std::get<std::string>((*r)["Attr"]));
  ASSERT_TRUE(a);
  a->root().set_text(czlon, wartosc);
  (*r)["Attr"] = a->root().write();
  ASSERT_TRUE(db.update("Obj", *r, "Attr"));
}

TEST_F(ProtokolUst, PartiesCarryTheDeathInformationAsTheRunsOptionSays) {
  auto c = m_p->db().fill_prepare("Obj", "typ='EGB_OsobaFizyczna' order by id", {});
  auto osoba = m_p->db().new_record("Obj");
  ASSERT_TRUE(c.fill_one(osoba));
  // The text is put on the first natural person by id, so it can be searched for in the parties of
  // any parcel that person owns.
  ustaw_attr(m_p->db(), osoba.id, "informacjaOSmierci", "zm. 01.02.2020");
  opcje_prot_ust o;
  o.zakres = 1;
  o.adr = true;
  // Counts the pair rows whose parties show the text. The short and the addressed form are read
  // from the same row, so the address check applies exactly where the text was found.
  auto wiersze_ze_smiercia = [&] {
    int n = 0;
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
      const std::string w = m_s.trap.as_text("wlasc"), wa = m_s.trap.as_text("wlasc_adr");
      if (w.find("zm. 01.02.2020") != std::string::npos) {
        ++n;
        // Every party line of the protocol's text has its address after "; ".
        EXPECT_NE(wa.find(" zm. 01.02.2020; "), std::string::npos) << wa;
      }
    }
    return n;
  };
  // All parcels are marked, so the parcels of the changed person are among the pair rows whichever
  // ones they are.
  const dane_prot_ust d{.biezaca = m_wszystkie[0], .zaznaczone = m_wszystkie};
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, d).stan, stan_prot_ust::ok);
  const int z_informacja = wiersze_ze_smiercia();
  // With no hit here the later comparisons would be of zero with zero.
  EXPECT_GT(z_informacja, 0);
  // Off, and a run that stops early with it off: the next run with it on prints it again.
  o.ios = false;
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, d).stan, stan_prot_ust::ok);
  EXPECT_EQ(wiersze_ze_smiercia(), 0);
  o.zakres = 6;
  o.plik = (m_p->folder().path() / "nie_ma.txt").string();
  // The missing file ends the run early while the option is off, which is when a setting changed
  // for the run could be left behind.
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, d).stan, stan_prot_ust::brak_pliku);
  o.zakres = 1;
  o.ios = true;
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, d).stan, stan_prot_ust::ok);
  // The count must equal the first run's, so neither the run with the option off nor the one that
  // stopped early may affect a later run.
  EXPECT_EQ(wiersze_ze_smiercia(), z_informacja);
}

TEST_F(ProtokolUst, TextsLongerThanTheOldColumnsAreKeptWhole) {
  const std::string kw(300, 'K'), obreb(60, 'O');
  ustaw_attr(m_p->db(), m_wszystkie[0], "numerKW", kw);
  ustaw_attr(m_p->db(), m_wszystkie[0], "numerElektronicznejKW", "");
  const std::string idd = m_idd[m_wszystkie[0]];
  // Changes the name in the precinct table already loaded by SetUp, as the run takes names from
  // there. Edit must come before set, and post stores the row.
  m_s.tobr.first();
  m_s.tobr.edit();
  m_s.tobr.set("nazwa", obreb);
  m_s.tobr.post();
  opcje_prot_ust o;
  o.zakres = 1;
  o.druk_dok_wla = false;
  // The parcel is current and marked at once, so it is paired with itself: both tables get one row
  // each with the same register data, and one loop can check them.
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, {.biezaca = m_wszystkie[0], .zaznaczone = {m_wszystkie[0]}}).stan,
            stan_prot_ust::ok);
  for (auto* t : {&m_s.trap, &m_s.trap2}) {
    ASSERT_EQ(t->record_count(), 1);
    t->first();
    EXPECT_EQ(t->as_text("kw"), kw);
    EXPECT_EQ(t->as_text("obreb"), obreb);
  }
}

}  // namespace

namespace {

TEST_F(ProtokolUst, ListModeListsEveryPersonOfEveryRowWithItsEntryNumbers) {
  if (!s_gdal) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  opcje_prot_ust o;
  o.zakres = 3;
  o.grupuj = false;
  // The layout is set in the state before the run, as the entry numbers of the list depend on it.
  m_s.prot_ust = 1;
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, {.zaznaczone = m_wszystkie, .dzialki = &m_l}, true).stan,
            stan_prot_ust::ok);
  // One list row per name line of the rows' parties.
  int nazwy = 0;
  for (auto* t : {&m_s.trap2, &m_s.trap})
    for (t->first(); !t->eof(); t->next()) {
      const std::string w = t->as_text("wlasc");
      if (!w.empty()) nazwy += 1 + static_cast<int>(std::count(w.begin(), w.end(), '\n'));
    }
  ASSERT_GT(nazwy, 0);
  EXPECT_EQ(m_s.trap3.record_count(), nazwy);
  // Main parcels that have at least one pair row. In the pair layout the numbers come from those
  // rows, so a main parcel outside this set has nothing to take a number from.
  std::set<int64_t> z_parami;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) z_parami.insert(m_s.trap.as_int("glowna"));
  std::string poprzednia;
  std::set<std::string> osoby;
  for (m_s.trap3.first(); !m_s.trap3.eof(); m_s.trap3.next()) {
    // Only the persons of a main parcel whose boundaries all came under earlier ones have none.
    const bool bez_numeru = !m_s.trap3.is_null("id_rap2") && !z_parami.contains(m_s.trap3.as_int("id_rap2"));
    EXPECT_EQ(m_s.trap3.as_text("lp").empty(), bez_numeru) << m_s.trap3.as_text("nazwa");
    EXPECT_LE(poprzednia, m_s.trap3.as_text("nazwa")) << "by name";
    poprzednia = m_s.trap3.as_text("nazwa");
    osoby.insert(m_s.trap3.as_text("id_os"));
  }
  // Grouped: one row per person.
  o.grupuj = true;
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, {.zaznaczone = m_wszystkie, .dzialki = &m_l}, true).stan,
            stan_prot_ust::ok);
  // The distinct ids gathered from the ungrouped run give the expected number of rows, so merging
  // may neither lose a person nor leave one twice.
  EXPECT_EQ(m_s.trap3.record_count(), static_cast<int>(osoby.size()));
  // A protocol run leaves the list empty.
  ASSERT_EQ(protokol_ust_granic(m_p->k(), m_s, o, {.zaznaczone = m_wszystkie, .dzialki = &m_l}, false).stan,
            stan_prot_ust::ok);
  // The list was full after the run before, so this shows that its old rows are removed and not
  // just left unused.
  EXPECT_EQ(m_s.trap3.record_count(), 0);
}

}  // namespace


namespace {

// Matching by local name avoids the namespace prefixes of the file, which a bare xmllint --xpath
// call has no way to declare.
std::string lokalnie(const std::string& nazwa) { return "*[local-name()='" + nazwa + "']"; }
const std::string href = "@*[local-name()='href']";

std::vector<std::string> hrefy(const std::string& xpath) {
  // The expression is put in double quotes for the shell, so its own texts must use single quotes.
  // When nothing matches, the output is empty and so is the returned list.
  const std::string w = wyjscie("xmllint --xpath \"" + xpath + "\" '" + test::powiat().string() + "' 2>/dev/null");
  std::vector<std::string> out;
  const std::regex r("href=\"([^\"]+)\"");
  for (std::sregex_iterator i(w.begin(), w.end(), r), e; i != e; ++i) out.push_back((*i)[1]);
  return out;
}

std::string tekst_xpath(const std::string& xpath) {
  // Error messages are discarded, so a failed query and an empty value both give an empty text.
  std::string w = wyjscie("xmllint --xpath \"" + xpath + "\" '" + test::powiat().string() + "' 2>/dev/null");
  while (!w.empty() && (w.back() == '\n' || w.back() == ' ')) w.pop_back();
  return w;
}

/// The surnames (institutions: full names) of a subject the file names by `h`, marriages by their two persons.
void nazwiska(const std::string& h, std::vector<std::string>& out) {
  // The colon after `h` ends the compared part, so an identifier that merely begins with the same
  // characters does not match.
  const std::string obj = "//*[starts-with(" + lokalnie("identifier") + ",'" + h + ":')]";
  // name() returns the class with its prefix, hence the ends_with tests below. A marriage is
  // followed through its links to its two persons by calling this function again; any other class
  // adds no name.
  const std::string klasa = tekst_xpath("name(" + obj + ")");
  if (klasa.ends_with("EGB_OsobaFizyczna")) out.push_back(tekst_xpath("string(" + obj + "/" + lokalnie("pierwszyCzlonNazwiska") + ")"));
  else if (klasa.ends_with("EGB_Instytucja")) out.push_back(tekst_xpath("string(" + obj + "/" + lokalnie("nazwaPelna") + ")"));
  else if (klasa.ends_with("EGB_Malzenstwo"))
    for (const auto& o : hrefy(obj + "/*/" + href)) nazwiska(o, out);
}

/// The owners of a parcel as the file links them: its unit, the unit's shares, their subjects.
std::vector<std::string> wlasciciele_z_gml(const std::string& idd, std::vector<std::string>& udzialy) {
  std::vector<std::string> out;
  // Follows the links one step at a time: the parcel's JRG2 link gives the unit, the shares
  // pointing to that unit are selected, and the links of their subjects lead to the names.
  const auto jr = hrefy("//" + lokalnie("EGB_DzialkaEwidencyjna") + "[" + lokalnie("idDzialki") + "='" + idd + "']/" +
                        lokalnie("JRG2") + "/" + href);
  if (jr.empty()) return out;
  const std::string udzial = "//" + lokalnie("EGB_UdzialWlasnosci") + "[" + lokalnie("przedmiotUdzialuWlasnosci") + "/*/" +
                             lokalnie("JRG") + "/" + href + "='" + jr[0] + "']";
  for (const auto& h : hrefy(udzial + "/" + lokalnie("podmiotUdzialuWlasnosci") + "/*/*/" + href)) nazwiska(h, out);
  // string() takes the first node of a selection, so for a unit with several shares only the first
  // one's fraction is added, for example "1/2".
  const std::string l = tekst_xpath("string(" + udzial + "/" + lokalnie("licznikUlamkaOkreslajacegoWartoscUdzialu") + ")");
  const std::string m = tekst_xpath("string(" + udzial + "/" + lokalnie("mianownikUlamkaOkreslajacegoWartoscUdzialu") + ")");
  udzialy.push_back(l + "/" + m);
  return out;
}

TEST_F(ProtokolUst, TheProtocolsPdfShowsEachPairsOwnersAndSharesAsTheFileNamesThem) {
  if (!s_gdal || wyjscie("command -v pdftotext").empty() || wyjscie("command -v xmllint").empty())
    GTEST_SKIP() << "pdftotext, xmllint or ogrinfo is not installed";
  const std::string glowna = "143204_2.0033.212/3";
  opcje_prot_ust o;
  o.zakres = 2;
  o.ud = true;
  m_s.prot_ust = 1;
  // This copy must live until the pages are prepared, since the value callback below holds it by
  // reference.
  kontekst k = m_p->k();
  ASSERT_EQ(protokol_ust_granic(k, m_s, o, {.biezaca = m_id[glowna], .dzialki = &m_l}).stan, stan_prot_ust::ok);
  ASSERT_GT(m_s.trap.record_count(), 2);

  auto t = kit::report::report_template::load(std::string(DIRA_SOURCE_DIR) +
                                              "/data/raporty/zestawienia/protokol_ustalenia_granic.rpt.xml");
  ASSERT_TRUE(t);
  kit::report::engine e;
  // Gives the engine the tables of the state, so it is made after the run and before prepare, and
  // has to exist while the pages are laid out.
  zbiory_raportu zb(k, m_s, e);
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(k, m_s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  const fs::path pdf = m_p->folder().path() / "protokol.pdf";
  ASSERT_TRUE(kit::report::export_pdf(doc, pdf, {}));
  const std::string tekst = wyjscie("pdftotext -layout '" + pdf.string() + "' -");

  // The main parcel's own land register, as the file gives it, is printed beside it on every
  // pair's row, besides where a neighbour has the same register.
  const std::string kw_glownej = tekst_xpath("string(//" + lokalnie("EGB_DzialkaEwidencyjna") + "[" +
                                             lokalnie("idDzialki") + "='" + glowna + "']/" + lokalnie("numerKW") + ")");
  // Guards the counting below: searching for an empty or wrong number would make the totals
  // meaningless.
  ASSERT_EQ(kw_glownej, "WA1G/00000001/1");
  int wiersze = 0, sasiednie = 0;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    ++wiersze;
    // A neighbour with the same register prints it once more in its own column, so 5 rows with 1
    // such neighbour give 6 occurrences.
    sasiednie += m_s.trap.as_text("kw").find(kw_glownej) != std::string::npos;
  }
  int wydrukowane = 0;
  for (size_t p = tekst.find(kw_glownej); p != std::string::npos; p = tekst.find(kw_glownej, p + 1)) ++wydrukowane;
  EXPECT_EQ(wydrukowane, wiersze + sasiednie) << tekst;

  int sprawdzone = 0;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    const std::string idd = m_s.trap.as_text("idd"), wa = m_s.trap.as_text("wlasc_adr");
    SCOPED_TRACE(idd);
    std::vector<std::string> udzialy;
    const auto nazw = wlasciciele_z_gml(idd, udzialy);
    // A parcel whose owners cannot be followed through the file is passed over; the count after
    // the loop makes sure enough were really checked.
    if (nazw.empty()) continue;
    ++sprawdzone;
    EXPECT_NE(tekst.find(m_s.trap.as_text("nr_dz")), std::string::npos);
    for (const auto& n : nazw) {
      EXPECT_NE(wa.find(n), std::string::npos) << wa;
      // Only the first 20 bytes are looked for, because a long name may be broken over lines in a
      // narrow column of the printed page.
      EXPECT_NE(tekst.find(n.substr(0, std::min<size_t>(n.size(), 20))), std::string::npos) << n;
    }
    // The share stands before the first name of its entry.
    EXPECT_TRUE(std::any_of(udzialy.begin(), udzialy.end(), [&](const std::string& u) { return wa.starts_with(u + " "); }))
        << wa;
  }
  EXPECT_GT(sprawdzone, 2);
}

}  // namespace

namespace {

// Every boundary point of the file listed: the pairs are those of the parcels that have a
// vertex at a point, as the file's own coordinates give them.
TEST_F(ProtokolUst, PairsFromEveryBoundaryPointAreThoseOfTheFilesCoordinates) {
  if (wyjscie("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
  // The script prints "P " and an identifier for each boundary point, and "a;b" for each expected
  // pair of parcels.
  const std::string w = wyjscie("python3 '" + std::string(DIRA_SOURCE_DIR) + "/tests/reports/dane/pary_punktow.py' '" +
                                test::powiat().string() + "'");
  std::istringstream in(w);
  std::string json = "{";
  int n = 0;
  std::set<para> oczek;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("P ", 0) == 0) {
      const std::string i = std::to_string(++n);
      // Builds the flat form in which the list is stored: the first point gives idd1, d1 and nr1,
      // with an empty date and the running number as its sketch.
      json += (n > 1 ? "," : "") + std::string(R"("idd)") + i + R"(":")" + l.substr(2) + R"(","d)" + i + R"(":"","nr)" + i +
              R"(":")" + i + R"(")";
    } else if (const auto s = l.find(';'); s != std::string::npos) {
      oczek.insert(nieuporzadkowana(l.substr(0, s), l.substr(s + 1)));
    }
  }
  // If the script fails, nothing is read and both sides could be empty, so a fair number of points
  // and pairs is demanded first.
  ASSERT_GT(n, 100);
  ASSERT_GT(oczek.size(), 20u);
  auto r = m_p->db().new_record("Opcje");
  // Scope 5 finds its points in the project's options under this name, so the record must be added
  // before the run.
  r["Nazwa"] = std::string(nazwa_listy_punktow_prot_ust);
  r["Opc"] = json + "}";
  ASSERT_GT(m_p->db().add("Opcje", r), 0);
  opcje_prot_ust o;
  o.zakres = 5;
  ASSERT_EQ(uruchom(o).stan, stan_prot_ust::ok);
  EXPECT_EQ(pary_trap(), oczek);
  // Every main parcel's number is below its neighbour's.
  std::map<int64_t, std::string> idd_glownej;
  // The numbers are compared by their sort keys, since as plain text "10" would come before "2".
  for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next()) idd_glownej[m_s.trap2.as_int("id")] = m_s.trap2.as_text("idd");
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next())
    EXPECT_LT(klucz_sort_idd(idd_glownej[m_s.trap.as_int("glowna")]), klucz_sort_idd(m_s.trap.as_text("idd")));
}

}  // namespace

namespace {

// The grouped template: each main parcel's entry, then its neighbours', numbered in one run.
TEST_F(ProtokolUst, TheGroupedProtocolPrintsEachMainParcelWithItsNeighbours) {
  if (wyjscie("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  // Two main parcels are the fewest that show one group ending and the next one starting.
  const std::vector<int64_t> glowne = {m_id["143204_2.0033.212/3"], m_id["143204_2.0033.215"]};
  opcje_prot_ust o;
  o.zakres = 3;
  // Set before the run, so that the state and the grouped template loaded below use the same
  // layout.
  m_s.prot_ust = 3;
  kontekst k = m_p->k();
  ASSERT_EQ(protokol_ust_granic(k, m_s, o, {.zaznaczone = glowne, .dzialki = &m_l}).stan, stan_prot_ust::ok);
  auto t = kit::report::report_template::load(std::string(DIRA_SOURCE_DIR) +
                                              "/data/raporty/zestawienia/protokol_ustalenia_granic_dzialki.rpt.xml");
  ASSERT_TRUE(t);
  kit::report::engine e;
  zbiory_raportu zb(k, m_s, e);
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(k, m_s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  const fs::path pdf = m_p->folder().path() / "grupy.pdf";
  ASSERT_TRUE(kit::report::export_pdf(doc, pdf, {}));
  const std::string tekst = wyjscie("pdftotext -layout '" + pdf.string() + "' -");
  // In order: the main parcel, its neighbours; the next main parcel, its neighbours.
  size_t od = 0;
  int wpisy = 0;
  // A filter left on the pair table would hide the rows of other main parcels from the loop and
  // from the final count.
  m_s.trap.set_filtered(false);
  for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next()) {
    od = tekst.find("Działka " + m_s.trap2.as_text("nr_dz") + ",", od);
    ASSERT_NE(od, std::string::npos) << m_s.trap2.as_text("nr_dz");
    ++wpisy;
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
      if (m_s.trap.as_int("glowna") != m_s.trap2.as_int("id")) continue;
      od = tekst.find("sąsiednia " + m_s.trap.as_text("nr_dz") + ",", od);
      ASSERT_NE(od, std::string::npos) << m_s.trap.as_text("nr_dz");
      ++wpisy;
    }
  }
  EXPECT_GT(wpisy, 4);
  // Each pair once, under its own main parcel only.
  int sasiednie = 0;
  for (size_t p = 0; (p = tekst.find("sąsiednia ", p)) != std::string::npos; ++p) ++sasiednie;
  // Neighbours printed under the wrong main parcel or more than once would raise the number of
  // printed entries above the number of pair rows.
  EXPECT_EQ(sasiednie, m_s.trap.record_count());
}

}  // namespace
