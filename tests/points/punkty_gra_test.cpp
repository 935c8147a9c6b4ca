// The boundary-point update's point table: a survey of the county's boundary points made by a
// Python script from the GML file (20 moved by known offsets, 10 with a new stabilisation code,
// the rest as surveyed before, one new and one without coordinates) read through the point-list
// importer, matched and qualified; the differences equal Python's, the threshold's edge cases
// hold, and re-qualifying with another threshold or after an edit decides every row anew.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "common/import_tabeli.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "points/punkty_fixture.h"
#include "points/punkty_gra.h"
#include "points/punkty_tabela.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Writes the survey ("number x y [STB]", blanks between) and the expected values
// ("number;dx;dy;dl;cm;code changed;category at 15 cm"), exact decimals.
constexpr const char* skrypt = R"PY(
import sys, math, xml.etree.ElementTree as ET
from decimal import Decimal as D
gml, pomiar, oczekiwane = sys.argv[1:4]
ns = {'egb': 'urn:gugik:specyfikacje:gmlas:ewidencjaGruntowBudynkow:1.0', 'gml': 'http://www.opengis.net/gml/3.2'}
pkt = []
for e in ET.parse(gml).getroot().iter('{%s}EGB_PunktGraniczny' % ns['egb']):
    nr, pos, stb = e.find('egb:idPunktu', ns), e.find('.//gml:pos', ns), e.find('egb:kodStabilizacji', ns)
    if nr is None or pos is None: continue
    x, y = pos.text.split()
    pkt.append((nr.text, D(x), D(y), stb.text if stb is not None else ''))
nrs = [p[0] for p in pkt]
pkt = [p for p in pkt if nrs.count(p[0]) == 1][:51]
assert len(pkt) == 51
kat = {0: 'Punkty niepodlegające modyfikacji', 1: 'Punkty zmodyfikowane w ramach realizacji prac geodezyjnych',
       2: 'Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych', 3: 'Punkty usunięte z zasobu'}
przes = [(D('0.15'), D(0)), (D('0.151'), D(0)), (D('0.156'), D(0)), (D(0), D('-0.16')), (D('0.1'), D('0.12')),
         (D('-0.107'), D('0.106'))] + [(D('0.013') * (i + 3), D('-0.021') * i) for i in range(14)]
with open(pomiar, 'w', encoding='cp1250', newline='\r\n') as f, open(oczekiwane, 'w') as o:
    for i, (nr, x, y, stb) in enumerate(pkt):
        ox, oy = przes[i] if i < 20 else (D(0), D(0))
        x2, y2 = x + ox, y + oy
        nowy_kod = ''
        if 20 <= i < 30: nowy_kod = '3' if stb != '3' else '4'
        if i == 50:
            f.write('%s\n' % nr)
            o.write('%s;;;;;0;%s\n' % (nr, kat[3]))
            continue
        f.write('%s   %s %s %s\n' % (nr, x2, y2, nowy_kod))
        dx, dy = x.quantize(D('0.01')) - x2, y.quantize(D('0.01')) - y2
        dl = math.sqrt(float(dx * dx + dy * dy))
        cm = int(D(dl).quantize(D('0.01')) * 100)
        o.write('%s;%s;%s;%.6f;%d;%d;%s\n' % (nr, dx, dy, dl, cm, 1 if nowy_kod else 0, kat[1 if cm > 15 or nowy_kod else 0]))
    f.write('NOWY.1 5792000.5 7478000.25\n')
    o.write('NOWY.1;;;;;0;%s\n' % kat[2])
)PY";

struct oczekiwany {
  std::string nr, dx, dy, dl, cm, kat;
  bool kod = false;
};

std::vector<oczekiwany> czytaj_oczekiwane(const fs::path& plik) {
  std::vector<oczekiwany> out;
  std::ifstream in(plik);
  for (std::string l; std::getline(in, l);) {
    std::vector<std::string> p;
    std::stringstream s(l);
    for (std::string c; std::getline(s, c, ';');) p.push_back(c);
    if (p.size() < 7) continue;
    out.push_back({p[0], p[1], p[2], p[3], p[4], p[6], p[5] == "1"});
  }
  return out;
}

class AktualizacjaPowiatu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_p = new test::projekt_gml({test::powiat()}); }
  static void TearDownTestSuite() {
    delete s_p;
    s_p = nullptr;
  }
  void SetUp() override {
    const auto py = kit::io::find_program("python3");
    if (!py) GTEST_SKIP() << "python3 is not installed";
    const auto r = kit::io::run(*py, {"-c", skrypt, test::powiat().string(), pomiar.string(), wynik.string()},
                                std::chrono::minutes(1), true);
    ASSERT_EQ(r.err, "");
    oczekiwane = czytaj_oczekiwane(wynik);
    ASSERT_EQ(oczekiwane.size(), 52u);
    // The list as the window reads it: number, x, y and STB in the fourth field.
    ustawienia_tabeli u;
    u.separator = separator_importu::spacja;
    u.kolejne = true;
    u.poz = {"1", "2", "3", "brak", "brak", "4", "brak", "brak", "brak"};
    kit::mem::table imp;
    ASSERT_TRUE(czytaj_tabele(pomiar, importer_tabeli::pkt, 2, u, imp).plik);
    make_tab_gra(tt);
    dodaj_z_importu(tt, imp);
    ASSERT_EQ(tt.record_count(), 52);
  }
  kontekst k() {
    kontekst c;
    c.Database = &s_p->db();
    return c;
  }
  bool wiersz(const std::string& nr) { return tt.locate("idpkt2", {nr}); }

  static test::projekt_gml* s_p;
  test::temp_dir dir;
  fs::path pomiar = dir.path() / "pomiar.txt", wynik = dir.path() / "oczekiwane.txt";
  std::vector<oczekiwany> oczekiwane;
  kit::mem::table tt;
};
test::projekt_gml* AktualizacjaPowiatu::s_p = nullptr;

TEST_F(AktualizacjaPowiatu, the_differences_equal_pythons_and_the_threshold_decides_in_whole_centimetres) {
  const auto w = dopasuj_punkty(k(), tt, 15);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.dopasowane, 51);
  EXPECT_EQ(w.nowe, 1);
  EXPECT_EQ(w.do_usuniecia, 1);
  EXPECT_TRUE(w.niejednoznaczne.empty());
  int zmienione = 0;
  for (const auto& o : oczekiwane) {
    SCOPED_TRACE(o.nr);
    ASSERT_TRUE(wiersz(o.nr));
    EXPECT_EQ(std::string(kategoria_zmiany(tt, true)), o.kat);
    zmienione += std::string(kategoria_zmiany(tt, true)) == kategorie_pkt[1];
    if (o.dx.empty()) continue;
    EXPECT_GT(tt.as_int("ido"), 0);
    EXPECT_EQ(tt.as_text("idpkt1"), o.nr);
    EXPECT_NEAR(tt.as_float("dx"), std::stod(o.dx), 0.001);
    EXPECT_NEAR(tt.as_float("dy"), std::stod(o.dy), 0.001);
    EXPECT_NEAR(tt.as_float("dl"), std::stod(o.dl), 0.001);
    // No SPD or ISD in the file: only the STB the survey gives can change a code.
    EXPECT_FALSE(tt.is_null("spd1"));
    EXPECT_EQ(roznice(tt).stb, o.kod);
  }
  // The 10 new codes, 0.156 m and the other moves Python puts over 15 cm.
  EXPECT_EQ(zmienione, std::count_if(oczekiwane.begin(), oczekiwane.end(), [](const auto& o) { return o.kat == kategorie_pkt[1]; }));
  EXPECT_GE(zmienione, 10 + 4);
  // The Part's edge: 0.15 and 0.151 m are no change at 15 cm, 0.156 m is.
  for (const auto& [i, jest] : {std::pair{0, false}, {1, false}, {2, true}}) {
    ASSERT_TRUE(wiersz(oczekiwane[static_cast<size_t>(i)].nr));
    EXPECT_EQ(tt.as_int("jest") != 0, jest) << oczekiwane[static_cast<size_t>(i)].nr;
  }
  ASSERT_TRUE(wiersz(oczekiwane[50].nr));
  EXPECT_EQ(tt.as_text("uwagi"), "Punkt do usunięcia");
  ASSERT_TRUE(wiersz("NOWY.1"));
  EXPECT_EQ(tt.as_text("uwagi"), "Punkt nowy");
  EXPECT_TRUE(tt.is_null("ido"));
}

TEST_F(AktualizacjaPowiatu, a_new_threshold_requalifies_every_row) {
  ASSERT_TRUE(dopasuj_punkty(k(), tt, 15).ok);
  for (const int prog : {20, 10, 0, 15}) {
    SCOPED_TRACE(prog);
    ASSERT_TRUE(kwalifikuj_punkty(tt, prog));
    for (const auto& o : oczekiwane) {
      if (o.cm.empty()) continue;
      ASSERT_TRUE(wiersz(o.nr));
      EXPECT_EQ(tt.as_int("jest") != 0, std::stoi(o.cm) > prog || o.kod) << o.nr;
    }
  }
}

// --- the rules on a small project ---

class AktualizacjaWiersza : public ::testing::Test {
 protected:
  kontekst k() { return test::kontekst_projektu(p, true); }
  void gran(const std::string& nr, double x, double y, const std::string& operat = "P.1,P.2") {
    test::dodaj_punkt(p.db(),
                      R"({"idPunktu":")" + nr + R"(","sposobPozyskania":"1","spelnienieWarunkowDokl":"1",)"
                          R"("rodzajStabilizacji":"3","oznWMaterialeZrodlowym":"7","numerOperatuTechnicznego":")" + operat + R"("})",
                      x, y, "EGB_PunktGraniczny");
  }
  void dodaj(const std::string& nr, double x, double y, const std::string& operat = {}, const std::string& stb = {}) {
    tt.append();
    tt.set("idpkt2", nr);
    tt.set("x2", x);
    tt.set("y2", y);
    if (!operat.empty()) tt.set("operat2", operat);
    if (!stb.empty()) tt.set("stb2", stb);
    ASSERT_TRUE(tt.post());
  }
  test::projekt_gml p{{}};
  kit::mem::table tt;
};

TEST_F(AktualizacjaWiersza, documents_are_lists_and_the_documents_only_flag_is_decided_anew) {
  gran("1", 100, 200);
  gran("2", 110, 210);
  gran("3", 120, 220);
  make_tab_gra(tt);
  dodaj("1", 100, 200, "P.2, P.1");      // the same two documents in another order
  dodaj("2", 110, 210, "P.1,P.3");       // only the documents changed
  dodaj("3", 120.16, 220, "P.1,P.2,P.4");  // moved and documents
  ASSERT_TRUE(dopasuj_punkty(k(), tt, 15).ok);
  struct przypadek {
    const char* nr;
    bool jest, tylko_kerg;
    std::string_view kat_z_operatem, kat_bez;
  };
  const auto sprawdz = [&](const std::vector<przypadek>& pp) {
    for (const auto& c : pp) {
      SCOPED_TRACE(c.nr);
      ASSERT_TRUE(tt.locate("idpkt2", {std::string(c.nr)}));
      EXPECT_EQ(tt.as_text("operat1"), "P.1,P.2");
      EXPECT_EQ(tt.as_int("jest") != 0, c.jest);
      EXPECT_EQ(tt.as_int("zmiana_tylko_kerg") != 0, c.tylko_kerg);
      EXPECT_EQ(kategoria_zmiany(tt, true), c.kat_z_operatem);
      EXPECT_EQ(kategoria_zmiany(tt, false), c.kat_bez);
    }
  };
  const auto bez = kategorie_pkt[0], zm = kategorie_pkt[1];
  sprawdz({{"1", false, false, bez, bez}, {"2", true, true, zm, bez}, {"3", true, false, zm, zm}});
  ASSERT_TRUE(tt.locate("idpkt2", {std::string("1")}));
  EXPECT_FALSE(roznice(tt).operat) << "the same list is not coloured";

  // 20 cm: the move of 3 no longer counts, its documents alone do.
  ASSERT_TRUE(kwalifikuj_punkty(tt, 20));
  sprawdz({{"3", true, true, zm, bez}});
  // The surveyor takes the old documents for the new ones: at 15 cm the move alone counts, and
  // the flag of the documents-only change is gone with it.
  ASSERT_TRUE(tt.locate("idpkt2", {std::string("3")}));
  tt.edit();
  tt.set("operat2", tt.as_text("operat1"));
  ASSERT_TRUE(tt.post());
  ASSERT_TRUE(kwalifikuj_punkty(tt, 15));
  sprawdz({{"3", true, false, zm, zm}});
}

TEST_F(AktualizacjaWiersza, a_number_two_boundary_points_carry_is_named_and_matched_to_the_first) {
  gran("5", 100, 200);
  gran("5", 300, 400);
  make_tab_gra(tt);
  dodaj("5", 300, 400);
  const auto w = dopasuj_punkty(k(), tt, 15);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.niejednoznaczne, std::vector<std::string>{"5"});
  ASSERT_TRUE(tt.first());
  EXPECT_EQ(tt.as_float("x1"), 100);
  EXPECT_EQ(tt.as_text("uwagi"), "Kilka punktów granicznych o tym numerze");
}

TEST_F(AktualizacjaWiersza, synchronous_writes_come_back_when_a_row_cannot_be_posted) {
  gran("1", 100, 200);
  make_tab_gra(tt);
  dodaj("1", 100, 200);
  dodaj("2", 1, 1);
  tt.before_post = [](kit::mem::table&) { return false; };
  const auto w = dopasuj_punkty(k(), tt, 15);
  EXPECT_FALSE(w.ok);
  const auto r = p.db().execute_list("pragma synchronous");
  ASSERT_TRUE(r);
  EXPECT_EQ(var_int(r->rows[0][0]), 2) << "FULL";
}

}  // namespace
