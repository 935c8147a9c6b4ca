// The lists of changes for buildings and premises over two states of the county project: B is
// A's copy with known edits (a storey more, counts and areas written otherwise, the outline
// moved, a building removed, one added, a version start earlier than A's, an edit without a
// new version). Which buildings get a row, as a table; the rows as a script of its own reads
// both files with sqlite3; the precinct; the old state as the project was before its edits,
// rolled back from its archive; premises by their differences.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "reports/stany_zmian.h"
#include "reports/wzde_budynki.h"
#include "support/test_support.h"
#include "powiat_testowy.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

using test::wyjscie;

using wiersz_t = std::map<std::string, std::string>;

const std::vector<std::string> kolumny_bud = {
    "kw",    "kw_bud", "jr_bud", "id_obr", "idb",   "idb_n", "geo",   "geo_n", "idd",   "idd_n", "fuz",   "fuz_n",
    "lkn",   "lkn_n",  "lkp",    "lkp_n",  "pez",   "pez_n", "puw",   "puw_n", "pun",   "pun_n", "ppb",   "ppb_n",
    "dob",   "dob_n"};

/// A parcel list with its items in one order, to compare lists sorted by other keys.
std::string posortowane(const std::string& lista) {
  std::vector<std::string> v;
  std::string reszta = lista;
  for (size_t p; !reszta.empty();) {
    p = reszta.find(", ");
    v.push_back(reszta.substr(0, p));
    reszta = p == std::string::npos ? "" : reszta.substr(p + 2);
  }
  std::sort(v.begin(), v.end());
  std::string w;
  for (const auto& s : v) w += (w.empty() ? "" : ", ") + s;
  return w;
}

std::multiset<std::string> wiersze_trap(kit::mem::table& t, const std::vector<std::string>& kolumny) {
  std::multiset<std::string> w;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) {
    std::string r;
    for (const auto& k : kolumny) r += k + "=" + (k.starts_with("idd") ? posortowane(t.as_text(k)) : t.as_text(k)) + "\n";
    w.insert(r);
  }
  return w;
}

class WzdeBudynki : public test::dwa_stany_powiatu {
 protected:
  struct budynek {
    int64_t id = 0;
    std::string gml_id, idb;
  };

  void SetUp() override {
    test::dwa_stany_powiatu::SetUp();
    if (IsSkipped()) return;
    const auto t = m_a->execute_list(
        "select ID, GML_Id, jsonget(Attr,'idBudynku') from Obj where Typ='EGB_Budynek' order by ID");
    ASSERT_TRUE(t);
    for (const auto& r : t->rows) b.push_back({std::get<int64_t>(r[0]), var_txt(r[1]), var_txt(r[2])});
    ASSERT_GE(b.size(), 8u);
    k.schemat = &kodek_obj::schemat_2015();
  }

  void attr(kit::db::store& s, int64_t id, const std::string& sciezka, const std::string& v) {
    ASSERT_TRUE(s.execute("update Obj set Attr=json_set(Attr,?,?) where ID=?", {sciezka, v, id}));
  }
  std::string attr_a(int64_t id, const std::string& nazwa) { return attr_po_id(m_a.get(), id, nazwa); }

  /// The edits of B, building by building (in A's order of ids):
  ///  0 a storey more, new version   1 counts and areas written otherwise, new version
  ///  2 outline moved by 1 m, new version   3 removed   4 copied under a new GML_Id in another
  ///  precinct   5 storeys changed with a version start earlier than A's   6 storeys changed
  ///  without a new version; the rest as in A.
  void edytuj_b() {
    const std::string nowa = "2024-02-01T12:00:00";
    attr(*m_b, b[0].id, "$.liczbaKondygnacjiNadziemnych", "7");
    attr(*m_b, b[0].id, "$.startWersjaObiekt", nowa);
    const std::string lkn = attr_a(b[1].id, "liczbaKondygnacjiNadziemnych");
    ASSERT_FALSE(lkn.empty());
    attr(*m_b, b[1].id, "$.liczbaKondygnacjiNadziemnych", "0" + lkn);
    const std::string pez = attr_a(b[1].id, "powZabudowy");
    attr(*m_b, b[1].id, "$.powZabudowy", pez.find('.') == std::string::npos ? pez + ".00" : pez + "0");
    attr(*m_b, b[1].id, "$.startWersjaObiekt", nowa);
    {
      auto r = m_b->retrieve("Obj", b[2].id);
      ASSERT_TRUE(r);
      auto x = tablica_obj(*r, "X");
      ASSERT_GT(x.size(), 3u);
      for (size_t i = 2; i < x.size(); ++i)
        if (x[i] < 1e19) x[i] += 1.0;
      ustaw_tablice_obj(*r, "X", x);
      ASSERT_TRUE(m_b->update("Obj", *r, "X"));
      attr(*m_b, b[2].id, "$.startWersjaObiekt", nowa);
    }
    ASSERT_TRUE(m_b->execute("delete from Obj where ID=?", {b[3].id}));
    ASSERT_TRUE(m_b->execute(
        "insert into Obj(Typ,GML_Id,Attr,Links,X,Y) select Typ, GML_Id||'x', "
        "json_set(Attr,'$.idBudynku','146599_9.0009.77.1_BUD','$.startWersjaObiekt',?), Links, X, Y from Obj where ID=?",
        {nowa, b[4].id}));
    attr(*m_b, b[5].id, "$.liczbaKondygnacjiNadziemnych", "9");
    attr(*m_b, b[5].id, "$.startWersjaObiekt", "1990-01-01T00:00:00");
    attr(*m_b, b[6].id, "$.liczbaKondygnacjiNadziemnych", "8");
  }

  /// idb (old) | idb_n (new) of every row, in the table's order.
  static std::vector<std::string> klucze(kit::mem::table& t) {
    std::vector<std::string> w;
    for (t.first(); !t.eof() && t.record_count() > 0; t.next()) w.push_back(t.as_text("idb") + "|" + t.as_text("idb_n"));
    return w;
  }

  std::vector<budynek> b;
  kontekst k;
  kit::mem::table trap;
};

TEST_F(WzdeBudynki, WhichBuildingsGetARowByTheirVersionStarts) {
  edytuj_b();
  const std::string nowy_idb = "146599_9.0009.77.1_BUD";
  const struct {
    const char* opis;
    bool tylko_zmiany;
    std::string obreb;
    std::set<std::string> wiersze;  ///< "idb|idb_n"
  } przypadki[] = {
      {"changes only: a storey more, the outline moved, removed, added; counts written 02 and areas "
       "120.50 are no change, an earlier start and an edit without a version no row",
       true,
       "",
       {b[0].idb + "|" + b[0].idb, b[2].idb + "|" + b[2].idb, b[3].idb + "|", "|" + nowy_idb}},
      {"every building: also the unchanged ones and those of the same version; not the earlier start",
       false,
       "",
       [&] {
         std::set<std::string> s;
         for (size_t i = 0; i < b.size(); ++i)
           if (i != 3 && i != 5) s.insert(b[i].idb + "|" + b[i].idb);
         s.insert(b[3].idb + "|");
         s.insert("|" + nowy_idb);
         return s;
       }()},
      {"the county's precinct: the building added in another precinct is left out",
       true,
       b[0].idb.substr(0, 13),
       {b[0].idb + "|" + b[0].idb, b[2].idb + "|" + b[2].idb, b[3].idb + "|"}},
      {"another precinct: only the building added there", true, "146599_9.0009", {"|" + nowy_idb}},
  };
  for (const auto& p : przypadki) {
    ASSERT_TRUE(raport_wzde_bud(k, *m_a, *m_b, {.obreb = p.obreb, .tylko_zmiany = p.tylko_zmiany}, trap)) << p.opis;
    const auto w = klucze(trap);
    EXPECT_EQ(std::set<std::string>(w.begin(), w.end()), p.wiersze) << p.opis;
    EXPECT_EQ(w.size(), p.wiersze.size()) << p.opis << ": each once";
  }
}

// The usable area of a building's premises not separated is read under the name of the
// project's schema (the 2015 one spells it short): a 2021 project's row had none.
TEST_F(WzdeBudynki, TheAreaOfPremisesNotSeparatedIsReadUnderTheProjectsName) {
  for (const kodek_obj* schemat : kodek_obj::schematy()) {
    SCOPED_TRACE(schemat->cechy().nazwa);
    const std::string czlon = schemat->nazwa(czlon_rej::pow_lokali_niewyodr);
    for (auto* s : {m_a.get(), m_b.get()}) {
      // The building holds the member under this schema's name alone.
      ASSERT_TRUE(s->execute("update Obj set Attr=json_remove(Attr,?,?) where ID=?",
                             {"$." + kodek_obj::schemat_2015().nazwa(czlon_rej::pow_lokali_niewyodr),
                              "$." + kodek_obj::schemat_2021().nazwa(czlon_rej::pow_lokali_niewyodr), b[0].id}));
      attr(*s, b[0].id, "$." + czlon, "12.5");
    }
    k.schemat = schemat;
    ASSERT_TRUE(raport_wzde_bud(k, *m_a, *m_b, {.tylko_zmiany = false}, trap));
    bool jest = false;
    for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next())
      if (trap.as_text("idb") == b[0].idb) {
        jest = true;
        EXPECT_EQ(trap.as_text("pun"), "12.5");
        EXPECT_EQ(trap.as_text("pun_n"), "12.5");
      }
    EXPECT_TRUE(jest);
  }
}

TEST_F(WzdeBudynki, RowsAreThoseOfAReadingOfBothFiles) {
  if (wyjscie("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
  edytuj_b();
  // Building 0's parcels and unit get other identifiers in B only: each state's links are read
  // in its own file.
  for (const char* link : {"dzialkaZabudowanaBudynkiem", "JRdlaBudynku"})
    ASSERT_TRUE(m_b->execute(std::string("update Obj set Attr=json_set(Attr,'$.idDzialki',jsonget(Attr,'idDzialki')||'0',"
                                         "'$.idJednostkiRejestrowej','146599_9.0009.G99') where GML_Id in (select j.value "
                                         "from Obj o, json_each(o.Links,'$.") + link + "') j where o.ID=?)",
                             {b[0].id}));
  m_b.reset();
  m_a.reset();
  for (const bool wszystkie : {false, true}) {
    const std::string py = std::string(DIRA_SOURCE_DIR) + "/tests/reports/dane/wzde_budynki.py";
    std::istringstream in(wyjscie("python3 '" + py + "' '" + (dir / "A.kk5").string() + "' '" +
                                  (dir / "B.kk5").string() + "'" + (wszystkie ? " --wszystkie" : "")));
    std::multiset<std::string> oczekiwane;
    for (std::string l; std::getline(in, l);) {
      auto d = kit::json::doc::parse(l);
      ASSERT_TRUE(d) << l;
      std::string r;
      for (const auto& kol : kolumny_bud)
        r += kol + "=" + (kol.starts_with("idd") ? posortowane(json_txt(kol, &*d)) : json_txt(kol, &*d)) + "\n";
      oczekiwane.insert(r);
    }
    ASSERT_GE(oczekiwane.size(), 4u) << wszystkie;
    auto a = otworz(dir / "A.kk5");
    auto bb = otworz(dir / "B.kk5");
    ASSERT_TRUE(raport_wzde_bud(k, *a, *bb, {.tylko_zmiany = !wszystkie}, trap));
    EXPECT_EQ(wiersze_trap(trap, kolumny_bud), oczekiwane) << (wszystkie ? "every building" : "changes only");
    // Ordered by the identifier of the new state, else of the old one.
    std::string poprzedni;
    for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next()) {
      EXPECT_LE(poprzedni, trap.as_text("sort"));
      poprzedni = trap.as_text("sort");
    }
  }
}

TEST_F(WzdeBudynki, TheOldStateIsTheProjectBeforeItsEditsFromTheArchive) {
  // A is the open project: building 0 gets a storey more and building 1 is removed after the
  // moment, both archived; building 2 changed before it.
  const auto przed = *kit::json::parse_iso8601("2024-01-01T00:00:00");
  auto zmien = [&](int64_t id, const char* kiedy, const char* lkn) {
    auto r = m_a->retrieve("Obj", id);
    ASSERT_TRUE(r);
    ASSERT_TRUE(archiwizuj_obj(*m_a, dira::kodek_obj(true), *r, 0, tryb_archiwum::zmiana, kiedy));
    attr(*m_a, id, "$.liczbaKondygnacjiNadziemnych", lkn);
    attr(*m_a, id, "$.startWersjaObiekt", kiedy);
  };
  const std::string lkn0 = attr_a(b[0].id, "liczbaKondygnacjiNadziemnych");
  zmien(b[2].id, "2023-06-01T10:00:00", "5");
  zmien(b[0].id, "2024-03-01T10:00:00", "6");
  {
    auto r = m_a->retrieve("Obj", b[1].id);
    ASSERT_TRUE(r);
    ASSERT_TRUE(archiwizuj_obj(*m_a, dira::kodek_obj(true), *r, 0, tryb_archiwum::usuniecie, "2024-04-01T10:00:00"));
    ASSERT_TRUE(m_a->remove("Obj", b[1].id));
  }
  opcje_stanow o;
  o.stary = zrodlo_starego::archiwum;
  o.nowy = zrodlo_nowego::projekt;
  o.data = przed;
  auto s = otworz_stany(*m_a, o, dir.path());
  ASSERT_TRUE(s) << s.error();
  ASSERT_TRUE(raport_wzde_bud(k, s->stary(), s->nowy(), {.tylko_zmiany = true}, trap));
  const auto w = klucze(trap);
  EXPECT_EQ(std::set<std::string>(w.begin(), w.end()), (std::set<std::string>{b[0].idb + "|" + b[0].idb, b[1].idb + "|"}))
      << "building 2, changed before the moment, is the same in both states";
  std::map<std::string, std::pair<std::string, std::string>> lkn;
  for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next())
    lkn[trap.as_text("idb")] = {trap.as_text("lkn"), trap.as_text("lkn_n")};
  EXPECT_EQ(lkn.size(), 2u);
  EXPECT_EQ(lkn[b[0].idb], std::make_pair(lkn0, std::string("6"))) << "the storeys at the moment beside today's";
  EXPECT_TRUE(lkn.contains(b[1].idb)) << "the removed building";
  EXPECT_EQ(lkn[b[1].idb].second, "");
}

// A building standing on three parcels in the old state: the land-register numbers once each,
// whole numbers compared (one that is the end of another is a number of its own), the parcels
// in the order of their numbers.
TEST_F(WzdeBudynki, TheOldKwListAndTheParcelsOfSeveralParcels) {
  const auto dz = m_a->execute_list(
      "select GML_Id from Obj where Typ='EGB_DzialkaEwidencyjna' and GML_Id<>'' order by ID limit 3");
  ASSERT_TRUE(dz && dz->rows.size() == 3);
  const char* numery[][2] = {{"146501_1.0001.35", "AB1A/00000001/1"},
                             {"146501_1.0001.100/2", "B1A/00000001/1"},
                             {"146501_1.0001.7", "AB1A/00000001/1"}};
  std::string cele;
  for (int i = 0; i < 3; ++i) {
    const std::string g = var_txt(dz->rows[i][0]);
    ASSERT_TRUE(m_a->execute("update Obj set Attr=json_set(Attr,'$.idDzialki',?,'$.numerKW',?) where GML_Id=?",
                             {std::string(numery[i][0]), std::string(numery[i][1]), g}));
    cele += (cele.empty() ? "\"" : ",\"") + g + "\"";
  }
  ASSERT_TRUE(m_a->execute("update Obj set Attr=json_remove(Attr,'$.numerKW'), Links=json_set(ifnull(Links,'{}'),"
                           "'$.dzialkaZabudowanaBudynkiem',json(?)) where ID=?",
                           {"[" + cele + "]", b[0].id}));
  ASSERT_TRUE(raport_wzde_bud(k, *m_a, *m_b, {.tylko_zmiany = false}, trap));
  ASSERT_TRUE(trap.locate("idb", {kit::value{b[0].idb}}));
  EXPECT_EQ(trap.as_text("kw"), "AB1A/00000001/1, B1A/00000001/1");
  EXPECT_EQ(trap.as_text("idd"), "146501_1.0001.7, 146501_1.0001.35, 146501_1.0001.100/2");
}

// Premises of a building of the county, with their ancillary rooms, in A and in B.
TEST_F(WzdeBudynki, PremisesByTheirKindsRoomsAndBuildings) {
  auto lokal = [&](kit::db::store& s, const std::string& gml, const std::string& attr, const std::string& links) {
    auto r = s.new_record("Obj");
    r["Typ"] = std::string("EGB_LokalSamodzielny");
    r["GML_Id"] = gml;
    r["Attr"] = attr;
    r["Links"] = links;
    EXPECT_GT(s.add("Obj", r), 0);
  };
  auto pomieszczenie = [&](kit::db::store& s, const std::string& gml, const char* rodzaj, const char* pow) {
    lokal(s, gml,
          std::string(R"({"rodzajPomieszczeniaPrzynaleznego":")") + rodzaj +
              R"(","powierzchniaPomieszczeniaPrzynaleznego":")" + pow + R"("})",
          "");
    ASSERT_TRUE(s.execute("update Obj set Typ='EGB_PomieszczeniePrzynalezneDoLokalu' where GML_Id=?", {gml}));
  };
  const std::string idl = b[0].idb + ".1_LOK", idl2 = b[0].idb + ".2_LOK", idl3 = b[0].idb + ".3_LOK";
  auto a_lok = [&](const std::string& id, const char* rodzaj, const char* l_pom, const char* start, const char* bud,
                   const char* pom) {
    return std::pair{std::string(R"({"idLokalu":")") + id + R"(","rodzajLokalu":")" + rodzaj +
                         R"(","liczbaPomieszczenPrzynaleznych":")" + l_pom + R"(","powUzytkowaLokalu":"54.5",)" +
                         R"("startWersjaObiekt":")" + start + R"("})",
                     std::string(R"({"budynekZWyodrebnionymLokalem":[")") + bud + R"("],"pomPrzynalezne":[)" + pom + "]}"};
  };
  for (kit::db::store* s : {m_a.get(), m_b.get()}) {
    pomieszczenie(*s, "P1", "1", "4.20");
    pomieszczenie(*s, "P2", "2", "18");
  }
  const char* stara = "2016-01-01T00:00:00";
  const char* nowa = "2024-05-01T00:00:00";
  // 1: a dwelling with two rooms, in B without the garage; 2: of kind 3, its room count
  // written 02 in B; 3: moved to building 1 in B.
  for (auto [s, wersja] : {std::pair{m_a.get(), stara}, std::pair{m_b.get(), nowa}}) {
    const bool nowy = s == m_b.get();
    auto [a1, l1] = a_lok(idl, "1", nowy ? "1" : "2", wersja, b[0].gml_id.c_str(), nowy ? R"("P1")" : R"("P1","P2")");
    lokal(*s, "L1", a1, l1);
    auto [a2, l2] = a_lok(idl2, "3", nowy ? "02" : "2", wersja, b[0].gml_id.c_str(), "");
    lokal(*s, "L2", a2, l2);
    auto [a3, l3] = a_lok(idl3, "2", "0", wersja, (nowy ? b[1] : b[0]).gml_id.c_str(), "");
    lokal(*s, "L3", a3, l3);
  }
  ASSERT_TRUE(raport_wzde_lok(k, *m_a, *m_b, {.tylko_zmiany = true}, trap));
  std::map<std::string, wiersz_t> w;
  for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next())
    for (const char* kol : {"rodzaj", "rodzaj_n", "l_pom", "l_pom_n", "pp", "pp_n", "idb", "idb_n", "id_obr"})
      w[trap.as_text("idl_n")][kol] = trap.as_text(kol);
  ASSERT_EQ(w.size(), 2u) << "premises 2: kind 3 and a count written 02 are no change";
  EXPECT_EQ(w[idl], (wiersz_t{{"rodzaj", "mieszkalny"},
                              {"rodzaj_n", "mieszkalny"},
                              {"l_pom", "2"},
                              {"l_pom_n", "1"},
                              {"pp", "piwnica 4.20, garaż 18"},
                              {"pp_n", "piwnica 4.20"},
                              {"idb", b[0].idb},
                              {"idb_n", b[0].idb},
                              {"id_obr", b[0].idb.substr(0, 13)}}));
  EXPECT_EQ(w[idl3]["rodzaj"], "niemieszkalny");
  EXPECT_EQ(w[idl3]["idb"], b[0].idb);
  EXPECT_EQ(w[idl3]["idb_n"], b[1].idb);
  ASSERT_TRUE(raport_wzde_lok(k, *m_a, *m_b, {.tylko_zmiany = false}, trap));
  ASSERT_TRUE(trap.locate("idl_n", {kit::value{idl2}}));
  EXPECT_EQ(trap.as_text("rodzaj"), "");
  EXPECT_EQ(trap.as_text("rodzaj_n"), "");
  EXPECT_EQ(trap.as_text("pp_n"), "");
}

TEST(WzdeBudynkiGeometria, TheOutlineSkipsTheFirstPairAndTheMarkers) {
  const double m = 1e20;
  const struct {
    std::vector<double> x, y;
    std::string tekst;
  } przypadki[] = {
      {{m, 1, 10.004, 11.0, 12.5}, {m, 1, 20.0, 21.006, 22.0}, "10.00 20.00\r\n11.00 21.01\r\n12.50 22.00"},
      {{m, 1, 1, m, 9, 11}, {m, 1, 2, m, 9, 2}, "1.00 2.00\r\n11.00 2.00"},
      {{m, 1}, {m, 1}, ""},
      {{}, {}, ""},
  };
  for (const auto& p : przypadki) EXPECT_EQ(geometria_txt(p.x, p.y), p.tekst);
}

}  // namespace
