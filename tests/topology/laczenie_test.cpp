// Merging chosen parcels of the county project: the merged outline against shapely's union
// of the parcels as GDAL reads them from the GML file, the KW warning, separate pairs and a
// common corner refused, the boundary points inside the new parcel removed and those on its
// outline kept (the project's points read by sqlite3 against shapely's `contains`), every
// point linked once, and the undo giving the project back row for row.

#include "topology/laczenie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/boundary.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "registers/projekt_gml.h"
#include "topology/etykieta_nowej_dzialki.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"
#include "support/ubijanie.h"

namespace {

using namespace dira;

/// The union of the named parcels and the boundary points strictly inside it, by shapely.
constexpr const char* unia_py = R"(
import json, sys
from shapely.geometry import shape
from shapely.ops import unary_union
dz = {f['properties']['idDzialki']: shape(f['geometry']) for f in json.load(open(sys.argv[1]))['features']}
u = unary_union([dz[i] for i in sys.argv[3:]])
print('area %.4f' % u.area)
print('parts %d' % (len(u.geoms) if u.geom_type == 'MultiPolygon' else 1))
for f in json.load(open(sys.argv[2]))['features']:
    print(('inside ' if u.contains(shape(f['geometry'])) else 'outside ') + f['properties']['lokalnyId'])
)";

struct unia {
  double pole = 0;
  int czesci = 0;
  std::set<std::string> wewnatrz, poza;  ///< lokalnyId of the boundary points
};

std::optional<std::filesystem::path> python() {
  if (auto p = kit::io::find_program("/usr/bin/python3")) return p;
  return kit::io::find_program("python3");
}

class LaczenieDzialek : public testing::Test {
 protected:
  void SetUp() override {
    if (!python() || kit::io::run(*python(), {"-c", "import shapely"}, std::chrono::minutes(1)).exit_code != 0)
      GTEST_SKIP() << "python3-shapely is not installed";
    const auto ogr = kit::io::find_program("ogr2ogr");
    if (!ogr) GTEST_SKIP() << "no ogr2ogr";
    for (const auto& [plik, warstwa] : {std::pair{"dz.json", "EGB_DzialkaEwidencyjna"}, {"pkt.json", "EGB_PunktGraniczny"}})
      ASSERT_EQ(kit::io::run(*ogr, {"-f", "GeoJSON", (dir / plik).string(), test::powiat().string(), warstwa},
                             std::chrono::minutes(1))
                    .exit_code,
                0);
    test::write_file(dir / "unia.py", unia_py);
    p = std::make_unique<test::projekt_gml>(std::vector<std::filesystem::path>{test::powiat()});
    k = p->k();
  }

  unia shapely(const std::vector<std::string>& idd) {
    std::vector<std::string> arg{(dir / "unia.py").string(), (dir / "dz.json").string(), (dir / "pkt.json").string()};
    arg.insert(arg.end(), idd.begin(), idd.end());
    const auto r = kit::io::run(*python(), arg, std::chrono::minutes(1), true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    unia u;
    std::istringstream in(r.out);
    for (std::string slowo, v; in >> slowo >> v;) {
      if (slowo == "area") u.pole = std::stod(v);
      if (slowo == "parts") u.czesci = std::stoi(v);
      if (slowo == "inside") u.wewnatrz.insert(v);
      if (slowo == "outside") u.poza.insert(v);
    }
    return u;
  }

  /// GML_Id of every boundary point of the project file, as the sqlite3 program lists them.
  std::set<std::string> punkty_sqlite3() {
    const auto r = kit::io::run(*kit::io::find_program("sqlite3"),
                                {"-readonly", p->plik().string(), "select GML_Id from Obj where Typ || '' = 'EGB_PunktGraniczny'"},
                                std::chrono::minutes(1), true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::set<std::string> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) out.insert(l);
    return out;
  }

  static bool jest(const std::set<std::string>& gml_ids, const std::string& lokalny) {
    return std::any_of(gml_ids.begin(), gml_ids.end(), [&](const std::string& g) { return g.find(lokalny) != std::string::npos; });
  }

  /// The table as sqlite3 prints it; the project is open again afterwards.
  std::string zrzut(const std::string& tabela) {
    const std::string t = p->zrzut(tabela);
    k = p->k();
    return t;
  }

  int64_t id(const std::string& nr) { return dz_id_z_idd(k, "143204_2.0033." + nr); }

  /// Sets the parcel's KW number; its Attr before.
  std::string ustaw_kw(int64_t id, const std::string& kw) {
    auto r = *p->db().retrieve("Obj", id);
    const std::string byl = var_txt(r["Attr"]);
    auto a = kol_json(r, "Attr");
    kodek_obj(false).ustaw(*a, czlon_rej::numer_kw, kw);
    r["Attr"] = a->write();
    EXPECT_TRUE(p->db().update("Obj", r));
    return byl;
  }
  void ustaw_attr(int64_t id, const std::string& attr) {
    auto r = *p->db().retrieve("Obj", id);
    r["Attr"] = attr;
    EXPECT_TRUE(p->db().update("Obj", r));
  }

  test::temp_dir dir;
  std::unique_ptr<test::projekt_gml> p;
  kontekst k;
};

}  // namespace

TEST_F(LaczenieDzialek, ChosenParcelsMergeIntoOneAreaOrAreRefused) {
  struct przypadek {
    const char* nazwa;
    std::vector<std::string> dzialki;
    std::vector<std::string> kw;  ///< set on the parcels in their order first ("" none)
    std::string ostrzezenie;      ///< the KW warning
    std::string kw_nowej;         ///< the new parcel's KW number
    std::string blad;             ///< why refused; "" merges
    size_t wewnatrz = 0;          ///< boundary points inside the union (shapely)
  };
  const std::string obr = "143204_2.0033.";
  const przypadek przypadki[] = {
      {"two parcels sharing a side", {"213/3", "213/2"}, {}, "", "WA1G/00000001/1", "", 2},
      {"KW A, B, A", {"213/3", "213/2", "213/4"}, {"KW/A", "KW/B", "KW/A"},
       "Wśród działek do połączenia występuje więcej niż jeden numer KW (KW/A,KW/B)!", "KW/A", "", 2},
      {"two separate pairs, each sharing a side",
       {"213/3", "213/2", "211/5", "211/8"},
       {},
       "",
       "",
       "Działki " + obr + "211/5, " + obr + "211/8" +
           " nie przylegają do pozostałych łączonych działek - połączona działka składałaby się z kilku części!"},
      {"a common corner only", {"214/2", "213/1"}, {}, "", "", "Działka " + obr + "214/2 nie przylega do żadnej działki!"},
  };
  const std::string arch = zrzut("ArchObj");
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    std::vector<int64_t> ids;
    std::vector<std::string> idd;
    for (const auto& d : c.dzialki) {
      ids.push_back(id(d));
      idd.push_back(obr + d);
      ASSERT_GT(ids.back(), 0) << d;
    }
    std::vector<std::string> attr_przed;
    for (size_t i = 0; i < c.kw.size(); ++i) attr_przed.push_back(ustaw_kw(ids[i], c.kw[i]));
    const std::string przed_kw = zrzut("Obj");

    const auto podglad = przygotuj_laczenie(k, ids);
    EXPECT_EQ(podglad.ostrzezenie_kw(), c.ostrzezenie);
    EXPECT_EQ(podglad.blad(), c.blad);
    const unia u = shapely(idd);
    const auto punkty_przed = punkty_sqlite3();
    opcje_laczenia o{.prefiks = obr, .numer = "900", .id_laczonych = "x"};
    const auto w = polacz_dzialki(k, podglad, o);
    if (!c.blad.empty()) {
      EXPECT_FALSE(podglad.wynik);
      EXPECT_FALSE(w.zapisano);
      EXPECT_EQ(zrzut("Obj"), przed_kw) << "nothing stored";
    } else {
      ASSERT_EQ(u.czesci, 1);
      EXPECT_EQ(u.wewnatrz.size(), c.wewnatrz) << "the case has points on its dissolved boundary";
      ASSERT_TRUE(podglad.wynik);
      EXPECT_NEAR(podglad.wynik->area(), u.pole, 0.01);
      ASSERT_TRUE(w.zapisano);
      const auto nowa = *p->db().retrieve("Obj", w.nowa);
      const auto s = obj_to_shp(nowa);
      ASSERT_TRUE(s);
      EXPECT_NEAR(s->area(), u.pole, 0.01);
      const kodek_obj kod(false);
      const auto a = kol_json(nowa, "Attr");
      EXPECT_EQ(kod.txt(&*a, czlon_rej::id_dzialki), obr + "900");
      // In the county's look for parcel numbers (its KR_Etykieta: wysCzcionki 7 read as size 25,
      // colour 0 128 0), not the rule's small black one.
      test::ma_etykiete_numeru(p->db(), w.nowa, "900", test::wyglad_etykiety{25, 0x8000});
      EXPECT_EQ(kod.txt(&*a, czlon_rej::numer_kw), c.kw_nowej);
      for (int64_t m : ids) EXPECT_FALSE(p->db().retrieve("Obj", m, "id")) << "merged parcel ended";
      EXPECT_EQ(p->db().execute_list("select count(*) from ArchObj")->rows[0][0], kit::value{int64_t{0}})
          << "a 2015 project keeps no archive copies";
      // Every point at a vertex linked once, the ring's closing vertex naming its first point no
      // second time.
      const auto l = kol_json(nowa, "Links");
      const auto linki = kod.cele(l ? &*l : nullptr, czlon_rej::punkty_granicy);
      EXPECT_FALSE(linki.empty());
      EXPECT_EQ(std::set<std::string>(linki.begin(), linki.end()).size(), linki.size());
      // The points shapely puts inside are gone, every other one stays.
      const auto po = punkty_sqlite3();
      for (const auto& lok : u.wewnatrz) EXPECT_FALSE(jest(po, lok)) << "inner point " << lok;
      for (const auto& lok : u.poza)
        if (jest(punkty_przed, lok)) EXPECT_TRUE(jest(po, lok)) << "outer point " << lok;
      EXPECT_EQ(po.size() + u.wewnatrz.size(), punkty_przed.size());
      EXPECT_EQ(w.usuniete_punkty.size(), u.wewnatrz.size());

      // One undo step gives the project back, the new rows going too.
      ASSERT_TRUE(przywroc_wiersze(p->db(), w.grupa_cofania));
      EXPECT_EQ(zrzut("Obj"), przed_kw);
      EXPECT_EQ(zrzut("ArchObj"), arch);
    }
    for (size_t i = 0; i < attr_przed.size(); ++i) ustaw_attr(ids[i], attr_przed[i]);
  }
}

/// A generated 2021 project (30 parcels, seed 5) and two of its parcels with a common side, found
/// by the map kit's own rule.
class LaczenieDzialek2021 : public testing::Test {
 protected:
  void SetUp() override {
    const auto gml = dir / "egib.gml";
    const auto tool = test::shared_dir() / "tools" / "gen_gml.py";
    const std::string cmd = "python3 '" + tool.string() +
                            "' --quiet --model egib2021 --parcels 30 --seed 5 --epsg 2178 --out '" + gml.string() + "'";
    if (!std::filesystem::exists(tool) || std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no generator";
    p = std::make_unique<test::projekt_gml>(std::vector<std::filesystem::path>{gml});
    k = p->k();
    k.schemat = &kodek_obj::schemat_2021();
    const auto t = p->db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id");
    std::vector<int64_t> ids;
    for (const auto& w : t->rows) ids.push_back(var_int(w[0]));
    const auto d = czytaj_laczone(k, ids);
    for (size_t i = 0; i < d.size() && para.empty(); ++i)
      for (size_t j = i + 1; j < d.size() && para.empty(); ++j)
        if (d[i].ksztalt && d[j].ksztalt && kit::gis::shared_boundary_length(*d[i].ksztalt, *d[j].ksztalt) > 5)
          para = {d[i].id, d[j].id};
    ASSERT_EQ(para.size(), 2u);
  }
  test::temp_dir dir;
  std::unique_ptr<test::projekt_gml> p;
  kontekst k;
  std::vector<int64_t> para;
};

// A 2021 project: each merged parcel leaves one ended copy in the archive, the areas computed
// from the new boundary are its area to the ten-thousandth of a hectare with accuracy "1", and
// the undo step takes the archive copies back as well.
TEST_F(LaczenieDzialek2021, TheMergedPartsArchivedAndTheAreaFromTheBoundaryUndoneInOneStep) {
  auto& p = *this->p;
  const std::string obj = p.zrzut("Obj"), arch = p.zrzut("ArchObj");
  k.Database = &p.db();
  const auto podglad = przygotuj_laczenie(k, para);
  ASSERT_TRUE(podglad.wynik) << podglad.blad();
  const auto w = polacz_dzialki(k, podglad, {.prefiks = "x.", .numer = "900", .pole = pole_laczenia::rozlicz, .id_laczonych = "a;b"});
  ASSERT_TRUE(w.zapisano);
  const auto archiwum = p.db().execute_list("select typ, count(*) from ArchObj group by typ order by typ");
  std::string typy;
  for (const auto& r : archiwum->rows) typy += var_txt(r[0]) + " " + std::to_string(var_int(r[1])) + "; ";
  // One ended copy per merged parcel, and per boundary point removed from inside the new one.
  EXPECT_EQ(typy, "EGB_DzialkaEwidencyjna 2; " +
                      (w.usuniete_punkty.empty() ? std::string() : "EGB_PunktGraniczny " + std::to_string(w.usuniete_punkty.size()) + "; "));
  const auto a = kol_json(*p.db().retrieve("Obj", w.nowa), "Attr");
  const kodek_obj kod(true);
  EXPECT_EQ(kod.txt(&*a, czlon_rej::dokladnosc_pola), "1");
  // No grid given: the plane area, to 4 decimals of a hectare.
  EXPECT_NEAR(std::stod(kod.txt(&*a, czlon_rej::pole_ewidencyjne)), podglad.wynik->area() / 10000, 0.00005);
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa_cofania));
  EXPECT_EQ(p.zrzut("Obj"), obj);
  EXPECT_EQ(p.zrzut("ArchObj"), arch);
}
// 213/3 and 213/2 of the county file (members read off the GML): the new parcel keeps what both
// hold alike, a new identity in place of theirs, and the members they hold differently are
// named for the surveyor, not stored from one of them.
TEST_F(LaczenieDzialek, TheNewParcelKeepsTheMembersBothSourcesHoldAlike) {
  const std::vector<int64_t> ids{id("213/3"), id("213/2")};
  const auto podglad = przygotuj_laczenie(k, ids);
  ASSERT_TRUE(podglad.blad().empty());
  EXPECT_EQ(podglad.rozne, (std::vector<std::string>{"dodatkoweInformacje", "numerElektronicznejKW",
                                                     "podstawaPrawnaUtworzeniaWersjiObiektu", "adresDzialki"}));
  EXPECT_NE(podglad.ostrzezenie_roznic().find("dodatkoweInformacje"), std::string::npos);
  const auto w = polacz_dzialki(k, podglad, {.prefiks = "143204_2.0033.", .numer = "900", .id_laczonych = "x"});
  ASSERT_TRUE(w.zapisano);
  const auto nowa = *p->db().retrieve("Obj", w.nowa);
  auto a = kol_json(nowa, "Attr");
  auto l = kol_json(nowa, "Links");
  ASSERT_TRUE(a && l);
  const std::pair<const char*, const char*> wspolne[] = {
      {"idRejonuStatystycznego", "143204_2.RS.016330"},
      {"wartoscGruntu", "0.00"},
      {"identifier#codeSpace", "http://iip.gov.pl"},
      {"waznoscOd#nilReason", "unknown"},
      {"waznoscDo#nilReason", "inapplicable"},
      {"dataWyceny#xsi:nil", "true"},
      {"nrRejestruZabytkow#nilReason", "missing"},
      {"dzialkaObjetaFormaOchronyPrzyrody#nilReason", "missing"},
      {"idDzialki", "143204_2.0033.900"},
      {"numerKW", "WA1G/00000001/1"},
  };
  for (const auto& [czlon, wartosc] : wspolne) EXPECT_EQ(json_txt(czlon, &*a), wartosc) << czlon;
  for (const char* czlon : {"dodatkoweInformacje", "numerElektronicznejKW"})
    EXPECT_FALSE(a->root().present(czlon)) << czlon;
  // The national identifier and the element's id name the new parcel, not a source.
  const std::string lokalny = json_txt("lokalnyId", &*a);
  EXPECT_NE(lokalny, "5fda32b8-4770-432c-a7db-610431c3d6a7");
  EXPECT_NE(json_txt("identifier", &*a).find(lokalny), std::string::npos);
  EXPECT_NE(json_txt("EGB_DzialkaEwidencyjna#gml:id", &*a).find(lokalny), std::string::npos);
  const auto cel = [&](const char* czlon) {
    std::vector<std::string> out;
    if (const auto t = l->root().find(czlon))
      for (size_t i = 0; i < t->size(); ++i) out.push_back(*t->at(i).str());
    return out;
  };
  EXPECT_EQ(cel("lokalizacjaDzialki2"), (std::vector<std::string>{"PL.PZGiK.179.EGiB_616e7d21-7850-4a91-bd11-5d107addf62c"}));
  EXPECT_EQ(cel("JRG2"), (std::vector<std::string>{"PL.PZGiK.179.EGiB_c3425982-6fd0-4be0-9d24-c8d03704d48d"}))
      << "the first parcel's unit";
  EXPECT_TRUE(cel("adresDzialki").empty());
  EXPECT_TRUE(cel("podstawaPrawnaUtworzeniaWersjiObiektu").empty());
  EXPECT_FALSE(cel("punktGranicyDzialki").empty());
}

// The merge killed (kill -9) at several moments of its writes: the project passes PRAGMA
// integrity_check and holds the two parcels or the whole merged one (tests/support/ubijanie.h).
class LaczenieUbite : public LaczenieDzialek2021 {
 protected:
  void SetUp() override {
    if (!test::dziecko_ubijania()) GTEST_SKIP() << "child side of the kill test";
    LaczenieDzialek2021::SetUp();
  }
};

TEST_F(LaczenieUbite, Dziecko) {
  const auto podglad = przygotuj_laczenie(k, para);
  ASSERT_TRUE(podglad.wynik) << podglad.blad();
  test::plik_dziecka(p->db(), p->plik(), {dir.path()});
  auto& l = test::ubijaj(p->db().db().native());
  ASSERT_TRUE(polacz_dzialki(k, podglad, {.prefiks = "x.", .numer = "900", .pole = pole_laczenia::rozlicz, .id_laczonych = "a;b"})
                  .zapisano);
  test::koniec_dziecka(p->db(), l);
}

TEST(LaczenieUbiteRodzic, AKilledMergeLeavesTheTwoParcelsOrTheWholeMergedOne) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "a project file's kill";
  test::sprawdz_ubijanie("LaczenieUbite.Dziecko");
}
