// The boundary-point update on the real county project (27 parcels, 166 boundary points, the
// land-use and classification contours). A Python script reads the project's shapes through
// shapely and writes a survey: 10 points shared by parcels moved by known offsets, 5 new points
// in the middle of edges two parcels share (3 on the edge, 2 0.3 m off it), 5 points deleted (of
// two parcels with the same neighbours in both, or of one on the outer boundary); it counts by itself how many effects of each kind the analysis must list.
// After the update every outline is valid, the parcels neither overlap (union area = sum of
// areas) nor leave a vertex on a neighbour's side that is not the neighbour's vertex, and each
// new point has one boundary-point object.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "common/geometria_plaska.h"
#include "common/import_tabeli.h"
#include "common/konwersje.h"
#include "kit/gis/map.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "points/punkty_aktualizacja.h"
#include "points/punkty_analiza.h"
#include "points/punkty_fixture.h"
#include "points/punkty_gra.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

std::optional<fs::path> python() {
  if (auto p = kit::io::find_program("/usr/bin/python3")) return p;
  return kit::io::find_program("python3");
}

// argv: shapes ("class|id|WKT", map order: x easting), points ("number x y", x northing),
// survey out, expected counts out ("kind count").
constexpr const char* pomiar_py = R"PY(
import sys, shapely.wkt
ksz, pkt_plik, pomiar, oczek = sys.argv[1:5]
r2 = lambda p: (round(p[0], 2), round(p[1], 2))
warstwy = {}
for w in open(ksz):
    k, i, t = w.rstrip('\n').split('|', 2)
    g = shapely.wkt.loads(t)
    ringi = [list(map(r2, p.exterior.coords)) for p in getattr(g, 'geoms', [g])]
    warstwy.setdefault(k, []).append((int(i), ringi))
dz = warstwy['EGB_DzialkaEwidencyjna']
kontury = warstwy.get('EGB_KonturUzytkuGruntowego', []) + warstwy.get('EGB_KonturKlasyfikacyjny', [])
punkty = {}
for w in open(pkt_plik):
    nr, x, y = w.split()
    punkty[r2((float(y), float(x)))] = nr
def dzialki_w(v):
    return [i for i, ringi in dz for r in ringi if v in r[:-1]]
def sasiedzi(r, v):
    j = r[:-1].index(v); n = len(r) - 1
    return {r[(j - 1) % n], r[(j + 1) % n]}
uzyte = set()
wsp = sorted(punkty, key=lambda v: punkty[v])
# 10 moved: shared by two or more parcels, offsets over 15 cm
przes = [(0.20, -0.10), (-0.25, 0.15), (0.18, 0.18), (-0.30, 0.0), (0.0, 0.22),
         (0.21, 0.05), (-0.16, -0.16), (0.12, 0.30), (-0.05, -0.24), (0.27, -0.27)]
ruch = []
for v in wsp:
    if len(ruch) == 10: break
    if len(dzialki_w(v)) >= 2:
        ruch.append(v); uzyte.add(v)
# 5 deleted: of exactly two parcels, both with the same neighbours there
# (points of two parcels first, then of one on the outer boundary)
usun = []
for ile in (2, 1):
    for v in wsp:
        if len(usun) == 5: break
        if v in uzyte: continue
        rr = [r for i, ringi in dz for r in ringi if v in r[:-1]]
        if len(rr) != ile or any(sasiedzi(r, v) != sasiedzi(rr[0], v) for r in rr) or min(len(r) for r in rr) < 5: continue
        if sasiedzi(rr[0], v) & uzyte: continue
        usun.append((v, sasiedzi(rr[0], v), ile)); uzyte.add(v); uzyte |= sasiedzi(rr[0], v)
# 5 new: the middle of an edge of two parcels, 4 m or longer, the last two 0.3 m off it
krawedzie = {}
for i, ringi in dz:
    for r in ringi:
        for a, b in zip(r, r[1:]):
            krawedzie.setdefault(frozenset((a, b)), set()).add(i)
nowe = []
for e in sorted(krawedzie, key=lambda e: sorted(e)):
    if len(nowe) == 5: break
    if len(krawedzie[e]) != 2 or len(e) != 2 or e & uzyte: continue
    a, b = sorted(e)
    d = ((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5
    if d < 4: continue
    off = 0.3 if len(nowe) >= 3 else 0.0
    m = ((a[0] + b[0]) / 2 - (b[1] - a[1]) / d * off, (a[1] + b[1]) / 2 + (b[0] - a[0]) / d * off)
    nowe.append((m, a, b)); uzyte |= {a, b}
assert len(ruch) == 10 and len(usun) == 5 and len(nowe) == 5, (len(ruch), len(usun), len(nowe))
licz = {'pkt_move': 10, 'pkt_new': 10, 'pkt_del': sum(u[2] for u in usun), 'kontur_w_starym': 0, 'pkt_new_kontur': 0, 'pkt_del_kontur': 0}
for v in ruch:
    licz['kontur_w_starym'] += sum(r[:-1].count(v) for i, ringi in kontury for r in ringi)
for m, a, b in nowe:
    licz['pkt_new_kontur'] += sum(1 for i, ringi in kontury for r in ringi for p, q in zip(r, r[1:]) if {p, q} == {a, b})
for v, ab, ile in usun:
    licz['pkt_del_kontur'] += sum(1 for i, ringi in kontury for r in ringi if v in r[:-1] and sasiedzi(r, v) == ab)
with open(pomiar, 'w') as f:
    for v, (ox, oy) in zip(ruch, przes):
        f.write('%s %.2f %.2f\n' % (punkty[v], v[1] + ox, v[0] + oy))
    for v, ab, ile in usun:
        f.write('%s\n' % punkty[v])
    for n, (m, a, b) in enumerate(nowe):
        f.write('NOWY.%d %.2f %.2f\n' % (n + 1, m[1], m[0]))
with open(oczek, 'w') as o:
    for k in licz: o.write('%s %d\n' % (k, licz[k]))
)PY";

// Per class: valid outlines, the union's area, the sum of the areas, and the vertices lying
// within 1 mm of another object's boundary without being its vertex.
constexpr const char* sprawdz_py = R"PY(
import sys, shapely.wkt
from shapely.ops import unary_union
from shapely.geometry import Point
klasy = {}
for w in open(sys.argv[1]):
    k, i, t = w.rstrip('\n').split('|', 2)
    klasy.setdefault(k, []).append(shapely.wkt.loads(t))
for k in sorted(klasy):
    g = klasy[k]
    wierz = [[q for p in getattr(x, 'geoms', [x]) for q in p.exterior.coords] for x in g]
    luki = 0
    for i, p in enumerate(g):
        b = p.boundary
        for j, v in enumerate(wierz):
            if i == j: continue
            for q in v:
                if b.distance(Point(q)) < 0.001 and not any(abs(q[0]-r[0]) < 0.01 and abs(q[1]-r[1]) < 0.01 for r in wierz[i]):
                    luki += 1
    print(k, sum(1 for x in g if not x.is_valid), '%.4f %.4f %d' % (unary_union(g).area, sum(x.area for x in g), luki))
)PY";

class AnalizaPowiatu : public ::testing::Test {
 protected:
  void SetUp() override {
    py = python();
    if (!py) GTEST_SKIP() << "python3 is not installed";
  }
  kontekst k() { return test::kontekst_projektu(p); }

  /// The outlines of the three layers as "class|id|WKT".
  void zapisz_ksztalty(const fs::path& plik) {
    std::ofstream out(plik);
    for (const auto n : {warstwa_dzialek_gra, warstwa_konturow_uz, warstwa_konturow_kl}) {
      auto kursor = p.db().fill_prepare("Obj", "(typ=?) order by id", {std::string(n)}, "id,x,y");
      kit::db::record r;
      while (kursor.fill_one(r))
        if (const auto s = obj_to_shp(r)) out << n << "|" << r.id << "|" << s->to_wkt(4) << "\n";
    }
  }
  std::map<std::string, std::string> sprawdz() {
    const auto plik = dir.path() / "po.txt";
    zapisz_ksztalty(plik);
    const auto r = kit::io::run(*py, {"-c", sprawdz_py, plik.string()}, std::chrono::minutes(2), true);
    EXPECT_EQ(r.err, "");
    std::map<std::string, std::string> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) out[l.substr(0, l.find(' '))] = l.substr(l.find(' ') + 1);
    return out;
  }

  test::projekt_gml p{{test::powiat()}};
  test::temp_dir dir;
  std::optional<fs::path> py;
};

TEST_F(AnalizaPowiatu, the_effects_match_shapelys_count_and_the_applied_update_leaves_valid_outlines) {
  const auto ksz = dir.path() / "ksztalty.txt", pkt = dir.path() / "punkty.txt", pomiar = dir.path() / "pomiar.txt",
             oczek = dir.path() / "oczekiwane.txt";
  zapisz_ksztalty(ksz);
  {
    std::ofstream out(pkt);
    auto kursor = p.db().fill_prepare("Obj", "(typ=?) order by id", {std::string(warstwa_punktow_gr)}, "id,x,y,attr");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
      const std::string nr = test::atrybut(p.db(), r.id, "idPunktu");
      if (x.size() >= 3 && !nr.empty()) out << nr << " " << liczba_txt(x[2], 2) << " " << liczba_txt(y[2], 2) << "\n";
    }
  }
  const auto r = kit::io::run(*py, {"-c", pomiar_py, ksz.string(), pkt.string(), pomiar.string(), oczek.string()},
                              std::chrono::minutes(2), true);
  ASSERT_EQ(r.err, "");
  std::map<std::string, int> licz;
  {
    std::ifstream in(oczek);
    std::string k;
    int n = 0;
    while (in >> k >> n) licz[k] = n;
  }
  // The survey reaches the contours too: their vertices at moved points and their edges.
  EXPECT_GT(licz["kontur_w_starym"], 10);
  EXPECT_GT(licz["pkt_new_kontur"], 0);
  const auto przed = sprawdz();

  ustawienia_tabeli u;
  u.separator = separator_importu::spacja;
  u.kolejne = true;
  u.poz = {"1", "2", "3", "brak", "brak", "brak", "brak", "brak", "brak"};
  kit::mem::table imp, tt;
  ASSERT_TRUE(czytaj_tabele(pomiar, importer_tabeli::pkt, 2, u, imp).plik);
  make_tab_gra(tt);
  dodaj_z_importu(tt, imp);
  ASSERT_EQ(tt.record_count(), 20);
  ASSERT_TRUE(dopasuj_punkty(k(), tt, 15).ok);

  stan_analizy s;
  kit::gis::map scena;
  wczytaj_scene_analizy(k(), scena);
  analiza(k(), tt, s, scena, tryb_analizy::analiza);
  std::map<std::string, int> rodzaje;
  int kontur_w_starym = 0;
  for (bool ok = s.tz.first(); ok && !s.tz.eof(); ok = s.tz.next()) {
    const std::string typ = s.tz.as_text("typ");
    ++rodzaje[typ];
    if ((typ == "uz_move" || typ == "kl_move") && !s.tz.is_null("xold")) {
      ASSERT_TRUE(tt.locate("id", {s.tz.as_int("idp")}));
      kontur_w_starym += pkt_rowne(s.tz.as_float("xold"), s.tz.as_float("yold"), tt.as_float("x1"), tt.as_float("y1"));
    }
  }
  EXPECT_EQ(rodzaje["pkt_move"], licz["pkt_move"]);
  EXPECT_EQ(rodzaje["pkt_new"], licz["pkt_new"]);
  EXPECT_EQ(rodzaje["pkt_del"], licz["pkt_del"]);
  EXPECT_EQ(kontur_w_starym, licz["kontur_w_starym"]);
  EXPECT_EQ(rodzaje["pkt_new_uz"] + rodzaje["pkt_new_kl"], licz["pkt_new_kontur"]);
  EXPECT_EQ(rodzaje["pkt_del_uz"] + rodzaje["pkt_del_kl"], licz["pkt_del_kontur"]);

  const auto w = zastosuj_aktualizacje(k(), tt, s, true, scena);
  ASSERT_TRUE(w.ok);
  const auto po = sprawdz();
  for (const auto n : {warstwa_dzialek_gra, warstwa_konturow_uz, warstwa_konturow_kl}) {
    SCOPED_TRACE(std::string(n));
    ASSERT_TRUE(po.contains(std::string(n)));
    std::istringstream in(po.at(std::string(n)));
    int zle = 0, luki = 0;
    double unia = 0, suma = 0;
    in >> zle >> unia >> suma >> luki;
    EXPECT_EQ(zle, 0);
    if (n == warstwa_dzialek_gra) {
      EXPECT_NEAR(unia, suma, 0.01);
      // No vertex of one parcel left on another's side without being its vertex, as before.
      std::istringstream pr(przed.at(std::string(n)));
      int zle0 = 0, luki0 = 0;
      double u0 = 0, s0 = 0;
      pr >> zle0 >> u0 >> s0 >> luki0;
      EXPECT_EQ(luki, luki0);
    }
  }
  // One object per new point, linked by both parcels of its edge.
  for (int n = 1; n <= 5; ++n) {
    ASSERT_TRUE(tt.locate("idpkt2", {"NOWY." + std::to_string(n)}));
    int ile = 0;
    auto kursor = p.db().fill_prepare("Obj", "(typ=?)", {std::string(warstwa_punktow_gr)}, "id,x,y");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
      ile += x.size() >= 3 && pkt_rowne(x[2], y[2], tt.as_float("x2"), tt.as_float("y2"));
    }
    EXPECT_EQ(ile, 1) << n;
  }
}

}  // namespace
