// The information sheets of buildings and premises against the GML: every building sheet of the
// county file, read back from its PDF with pdftotext, holds its identifier, KW, unit and
// parcels, and as many owners as ownership shares name its unit (a building without a unit of
// its own: the land unit of its first parcel that names one); the premises of a generated block
// of flats with their building, unit and ancillary rooms; the sheet's values by their rules.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/report/export.h"
#include "model/rejestr.h"
#include "registers/budynki_karty.h"
#include "registers/budynki_lista.h"
#include "tests/registers/projekt_gml.h"

namespace dira {
namespace {

// Per building: its id, its unit's identifier (its own, else its first parcel's that names
// one), its parcels' ids, and how many ownership shares name that unit. Per premises: its id,
// its building's id, its unit's identifier, its ancillary rooms.
constexpr const char* skrypt = R"PY(
import re, sys
import xml.etree.ElementTree as ET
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
        if u and 'ewidencjaGruntow' in o.tag: by_local[u.group(0)] = gid
def ref(h):
    u = re.search(UUID, h or '')
    return by_local.get(u.group(0)) if u else None
def typ(o): return o.tag.split('}')[1]
def txt(o, n):
    e = o.find('{*}' + n)
    return (e.text or '').strip() if e is not None and e.text else ''
def hrefs(o, n): return [r for r in (ref(e.get(X)) for e in o.iterfind('.//{*}' + n)) if r]
def cls(t): return [o for o in objs.values() if typ(o) == t]
wl = {}
for u in cls('EGB_UdzialWlasnosci') + cls('EGB_UdzialWeWlasnosci'):
    for j in set(hrefs(u, 'JRG') + hrefs(u, 'JRB') + hrefs(u, 'JRL') + hrefs(u, 'przedmiotUdzialuWlasnosci')):
        wl[j] = wl.get(j, 0) + 1
for b in cls('EGB_Budynek'):
    jr = hrefs(b, 'JRdlaBudynku')
    dz = hrefs(b, 'dzialkaZabudowanaBudynkiem')
    if not jr:
        for d in dz:
            j = hrefs(objs[d], 'JRG2')
            if j:
                jr = j
                break
    j = jr[0] if jr else ''
    print('B', txt(b, 'idBudynku'), txt(objs[j], 'idJednostkiRejestrowej') if j else '',
          '|'.join(txt(objs[d], 'idDzialki') for d in dz), wl.get(j, 0), sep='\t')
for l in cls('EGB_LokalSamodzielny'):
    jr = hrefs(l, 'JRdlaLokalu')
    bud = hrefs(l, 'budynekZWyodrebnionymLokalem')
    print('L', txt(l, 'idLokalu'), txt(objs[bud[0]], 'idBudynku') if bud else '',
          txt(objs[jr[0]], 'idJednostkiRejestrowej') if jr else '', len(hrefs(l, 'pomPrzynalezne')),
          wl.get(jr[0], 0) if jr else 0, sep='\t')
)PY";

std::string uruchom(const std::string& polecenie) {
  std::string out;
  FILE* f = ::popen(polecenie.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  ::pclose(f);
  return out;
}

/// The rows the script prints, by their kind and identifier.
std::map<std::string, std::vector<std::string>> czytaj_gml(const std::filesystem::path& gml, const test::temp_dir& dir) {
  const auto py = dir / "karty.py";
  std::ofstream(py) << skrypt;
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(uruchom("python3 '" + py.string() + "' '" + gml.string() + "'"));
  for (std::string linia; std::getline(in, linia);) {
    std::vector<std::string> p;
    std::string pole;
    std::istringstream l(linia);
    while (std::getline(l, pole, '\t')) p.push_back(pole);
    p.resize(6);
    out[p[0] + p[1]] = p;
  }
  return out;
}

/// The sheet as pdftotext reads it from its PDF, lines joined by blanks.
std::string tekst_pdf(const kontekst& k, dane_karty& d, const test::temp_dir& dir) {
  auto t = kit::report::report_template::load(szablon_karty(std::string(DIRA_SOURCE_DIR) + "/data", d.lokal));
  if (!t) return "no template";
  kit::report::prepared_document doc;
  if (!przygotuj_karte(k, d, *t, doc, false) || doc.page_count() != 1) return "not one page";
  const auto plik = dir / "karta.pdf";
  if (!kit::report::export_pdf(doc, plik)) return "not written";
  std::string s = uruchom("pdftotext -raw '" + plik.string() + "' -");
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

std::vector<std::string> podziel(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string p;
  std::istringstream in(s);
  while (std::getline(in, p, sep)) out.push_back(p);
  return out;
}

TEST(KartyBudynkow, EveryBuildingSheetOfTheCountyHoldsItsGmlData) {
  test::projekt_gml p({test::powiat()});
  test::temp_dir dir;
  const auto z = czytaj_gml(test::powiat(), dir);
  kit::mem::table tbud;
  ASSERT_TRUE(zaladuj_budynki(p.k(), tbud, std::nullopt));
  ASSERT_EQ(tbud.record_count(), 15);
  int bez_jednostki = 0, z_wlascicielami = 0;
  for (tbud.first(); !tbud.eof(); tbud.next()) {
    const std::string idb = tbud.as_text("idb");
    SCOPED_TRACE(idb);
    ASSERT_TRUE(z.contains("B" + idb));
    const auto& w = z.at("B" + idb);
    dane_karty d;
    dane_karty_budynku(p.k(), tbud.as_int("id"), tbud.as_text("jrb"), d);
    EXPECT_EQ(d.t_wl.record_count(), std::stoi(w[4])) << "the ownership shares of its unit";
    const std::string s = tekst_pdf(p.k(), d, dir);
    EXPECT_NE(s.find("INFORMACJA O BUDYNKU"), std::string::npos) << s;
    EXPECT_NE(s.find(idb), std::string::npos) << s;
    EXPECT_NE(s.find("Jedn. rejestrowa budynku: " + tbud.as_text("ijr")), std::string::npos) << s;
    for (const auto& idd : podziel(w[3], '|')) EXPECT_NE(s.find(idd), std::string::npos) << idd << "\n" << s;
    for (const auto& kw : podziel(d.trap.as_text("kw"), ','))
      EXPECT_NE(s.find(obetnij_spacje(kw)), std::string::npos) << s;
    for (d.t_wl.first(); !d.t_wl.eof(); d.t_wl.next()) {
      // The owner's name as its first line prints.
      const std::string nazwa = podziel(d.t_wl.as_text("nazwa"), '\r').front();
      EXPECT_NE(s.find(nazwa.substr(0, 12)), std::string::npos) << nazwa << "\n" << s;
    }
    bez_jednostki += tbud.as_text("jrb").empty() && !w[2].empty();
    z_wlascicielami += d.t_wl.record_count() > 0;
  }
  EXPECT_GE(z_wlascicielami, 10);
  EXPECT_GE(bez_jednostki, 1) << "a building takes its owners from a parcel";
}

// A building without a unit of its own whose first parcel names no land unit takes the unit of
// the first later parcel that does; with none the owners and holders stay empty.
TEST(KartyBudynkow, AnOwnerlessBuildingTakesTheUnitOfItsFirstParcelThatNamesOne) {
  test::projekt_gml p({test::powiat()});
  auto& db = p.db();
  const auto r = db.execute_list(
      "select b.id, d.gml_id, jsonget(d.links,'JRG2') from obj b, obj d where b.typ='EGB_Budynek' and "
      "d.typ='EGB_DzialkaEwidencyjna' and jsonget(d.links,'JRG2') is not null limit 1");
  ASSERT_TRUE(r && !r->rows.empty());
  const int64_t id = var_int(r->rows[0][0]);
  const std::string z_jednostka = var_txt(r->rows[0][1]);
  // A parcel of no unit.
  auto bez = db.new_record("Obj");
  bez["Typ"] = kit::value(std::string("EGB_DzialkaEwidencyjna"));
  bez["GML_Id"] = kit::value(std::string("PL.PZGIK.200.bez_jednostki"));
  bez["Attr"] = kit::value(std::string(R"({"idDzialki":"143204_2.0033.999"})"));
  ASSERT_GT(db.add("Obj", bez), 0);
  struct przypadek {
    const char* opis;
    std::string linki;
    bool wlasciciele;
  };
  const przypadek przypadki[] = {
      {"a parcel without a unit before one with",
       R"({"dzialkaZabudowanaBudynkiem":["PL.PZGIK.200.bez_jednostki",")" + z_jednostka + R"("]})", true},
      {"only a parcel without a unit", R"({"dzialkaZabudowanaBudynkiem":["PL.PZGIK.200.bez_jednostki"]})", false},
      {"no parcel", "{}", false},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    ASSERT_TRUE(db.execute("update obj set links=? where id=?", {kit::value(c.linki), kit::value(id)}));
    const std::string jr = jednostka_z_dzialek(p.k(), id);
    dane_karty d;
    dane_karty_budynku(p.k(), id, "", d);
    if (c.wlasciciele) {
      EXPECT_EQ(jr, link_pierwszy(wsk(kol_json(*db.retrieve("Obj", "gml_id=?", {kit::value(z_jednostka)}, "links"), "Links")),
                                  "JRG2"));
      EXPECT_GT(d.t_wl.record_count(), 0);
    } else {
      EXPECT_EQ(jr, "");
      EXPECT_EQ(d.t_wl.record_count(), 0);
      EXPECT_EQ(d.t_wd.record_count(), 0);
    }
  }
}

TEST(KartyBudynkow, ThePremisesOfABlockOfFlatsShowTheirBuildingUnitAndRooms) {
  test::temp_dir dir;
  const auto gml = dir / "blok.gml";
  const std::string gen = "python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
                          "' --model egib2021 --parcels 30 --seed 7 --with-subjects --quiet --out '" + gml.string() + "'";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  const auto z = czytaj_gml(gml, dir);
  test::projekt_gml p({gml});
  kontekst k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  kit::mem::table tlok;
  ASSERT_TRUE(zaladuj_lokale(k, tlok, std::nullopt));
  ASSERT_GE(tlok.record_count(), 4);
  int z_pomieszczeniami = 0;
  for (tlok.first(); !tlok.eof(); tlok.next()) {
    const std::string idl = tlok.as_text("idl");
    SCOPED_TRACE(idl);
    ASSERT_TRUE(z.contains("L" + idl));
    const auto& w = z.at("L" + idl);
    dane_karty d;
    dane_karty_lokalu(k, tlok.as_int("id"), tlok.as_text("jrl"), d);
    EXPECT_EQ(d.t_pp.record_count(), std::stoi(w[4]));
    EXPECT_EQ(d.t_wl.record_count(), std::stoi(w[5]));
    const std::string s = tekst_pdf(k, d, dir);
    EXPECT_NE(s.find("INFORMACJA O LOKALU"), std::string::npos) << s;
    EXPECT_NE(s.find("Identyfikator lokalu " + idl), std::string::npos) << s;
    EXPECT_NE(s.find(w[2]), std::string::npos) << "its building\n" << s;
    EXPECT_NE(s.find("Jedn. rejestrowa lokalu: " + w[3]), std::string::npos) << s;
    for (d.t_pp.first(); !d.t_pp.eof(); d.t_pp.next())
      EXPECT_NE(s.find(d.t_pp.as_text("rodzaj_opis")), std::string::npos) << s;
    z_pomieszczeniami += d.t_pp.record_count() > 0;
  }
  EXPECT_GE(z_pomieszczeniami, 1);
}

// The values of a premises sheet by their rules: the kind in words only for "1" and "2", the
// share in the common property as a fraction of the object the owner's row names, nothing
// after the colon without one; the identifiers' parts; an unknown name gives no value.
TEST(KartyBudynkow, ThePremisesSheetValues) {
  test::projekt_gml p({test::powiat()});
  auto udz = p.db().new_record("Obj");
  udz["Typ"] = kit::value(std::string("EGB_UdzialWlasnosci"));
  udz["GML_Id"] = kit::value(std::string("PL.PZGIK.200.wspolna"));
  udz["Attr"] = kit::value(std::string(
      R"({"licznikUlamkaOkreslajacegoWartoscUdzialu":"123","mianownikUlamkaOkreslajacegoWartoscUdzialu":"10000"})"));
  ASSERT_GT(p.db().add("Obj", udz), 0);
  struct przypadek {
    const char *rodzaj, *udz_wsp, *nazwa;
    std::optional<std::string> wartosc;
  };
  const przypadek przypadki[] = {
      {"1", "", "rodzaj", "mieszkalny"},
      {"2", "", "rodzaj", "niemieszkalny"},
      {"3", "", "rodzaj", ""},
      {"", "", "rodzaj", ""},
      {"1", "PL.PZGIK.200.wspolna", "udz_wsp", "123/10000"},
      {"1", "PL.PZGIK.200.brak", "udz_wsp", ""},
      {"1", "", "udz_wsp", ""},
      {"1", "", "id_jedn_ew", "143204_2"},
      {"1", "", "id_obreb", "143204_2.0033"},
      {"1", "", "nr_kw", "WA1M/00012345/6"},
      {"1", "", "idl", "143204_2.0033.213.1_BUD.5_LOK"},
      {"1", "", "nieznana", std::nullopt},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(std::string(c.nazwa) + " " + c.rodzaj + " " + c.udz_wsp);
    dane_karty d;
    d.lokal = true;
    def_tab_lok(d.trap);
    d.trap.append();
    d.trap.set("idl", std::string("143204_2.0033.213.1_BUD.5_LOK"));
    d.trap.set("rodzaj", std::string(c.rodzaj));
    d.trap.set("kw", std::string(" WA1M/00012345/6 "));
    d.trap.post();
    def_tab_wlasc(d.t_wl);
    d.t_wl.append();
    d.t_wl.set("udz_wsp", std::string(c.udz_wsp));
    d.t_wl.post();
    d.t_wl.first();
    EXPECT_EQ(wartosc_karty(p.k(), d, c.nazwa), c.wartosc);
  }
}

}  // namespace
}  // namespace dira
