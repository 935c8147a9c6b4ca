// The list reports of the buildings and premises lists: the buildings list of the county file
// read back from its PDF (every building, "Razem:" the sum Python's decimal gives of the built-up
// areas that are numbers with a point - a text or an empty area adds nothing); the owners' cell
// with or without their addresses; the KŚT summary of a generated file against an sqlite3 group-by of
// the project file, a kind that is none of the ten letters counted in the note; the premises of
// one building or of all.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/report/export.h"
#include "model/teryt.h"
#include "registers/budynki_lista.h"
#include "registers/budynki_raporty.h"
#include "tests/registers/projekt_gml.h"

namespace dira {
namespace {

std::string uruchom(const std::string& polecenie) {
  std::string out;
  FILE* f = ::popen(polecenie.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  ::pclose(f);
  return out;
}

std::string dane() { return std::string(DIRA_SOURCE_DIR) + "/data"; }

/// The report as pdftotext -layout reads it from its PDF.
std::string tekst_raportu(raport_budynkow& r, rodzaj_raportu_budynkow rodzaj, const test::temp_dir& dir) {
  auto t = kit::report::report_template::load(szablon_raportu_budynkow(dane(), rodzaj));
  if (!t) return "no template";
  kit::report::prepared_document doc;
  if (!przygotuj_raport_budynkow(r, *t, doc)) return "not prepared";
  const auto plik = dir / "raport.pdf";
  if (!kit::report::export_pdf(doc, plik)) return "not written";
  return uruchom("pdftotext -layout '" + plik.string() + "' -");
}

// The built-up areas of the county's buildings, by id, and the sum of those that read as
// decimals with a point, without the buildings named on the command line.
constexpr const char* suma_py = R"PY(
import re, sys
from decimal import Decimal
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
s = Decimal(0)
for e in root.iter('{urn:gugik:specyfikacje:gmlas:ewidencjaGruntowBudynkow:1.0}EGB_Budynek'):
    idb = e.find('{*}idBudynku').text.strip()
    p = e.find('{*}powZabudowy')
    t = (p.text or '').strip() if p is not None else ''
    if idb not in sys.argv[2:] and re.fullmatch(r'-?\d+(\.\d+)?', t): s += Decimal(t)
print(s.quantize(Decimal('0.01')))
)PY";

TEST(RaportyBudynkow, TheBuildingsListHoldsEveryBuildingAndSumsTheAreasThatAreNumbers) {
  test::projekt_gml p({test::powiat()});
  test::temp_dir dir;
  kit::mem::table tbud;
  ASSERT_TRUE(zaladuj_budynki(p.k(), tbud, std::nullopt));
  ASSERT_EQ(tbud.record_count(), 15);
  // Two buildings whose area is not a number: a text with a comma and none.
  tbud.first();
  const std::string z_przecinkiem = tbud.as_text("idb");
  tbud.edit();
  tbud.set("pow_z", std::string("12,5"));
  tbud.post();
  tbud.next();
  const std::string bez_pola = tbud.as_text("idb");
  tbud.edit();
  tbud.set("pow_z", std::string());
  tbud.post();
  tbud.last();
  const int64_t w_fokusie = tbud.as_int("id");

  std::ofstream(dir / "suma.py") << suma_py;
  std::string suma = obetnij_spacje(uruchom("python3 '" + (dir / "suma.py").string() + "' '" +
                                                  test::powiat().string() + "' " + z_przecinkiem + " " + bez_pola));
  while (!suma.empty() && suma.back() == '\n') suma.pop_back();
  ASSERT_FALSE(suma.empty());

  raport_budynkow r;
  zestawienie_budynkow(p.k(), tbud, r);
  EXPECT_EQ(tbud.as_int("id"), w_fokusie) << "the list keeps its row";
  ASSERT_EQ(r.trap2.record_count(), 15);
  const std::string s = tekst_raportu(r, rodzaj_raportu_budynkow::budynki, dir);
  EXPECT_NE(s.find("ZESTAWIENIE BUDYNKÓW"), std::string::npos) << s;
  for (tbud.first(); !tbud.eof(); tbud.next()) EXPECT_NE(s.find(tbud.as_text("idb")), std::string::npos) << s;
  const size_t razem = s.find("Razem:");
  ASSERT_NE(razem, std::string::npos) << s;
  std::istringstream za(s.substr(razem + 6));
  std::string liczba;
  za >> liczba;
  EXPECT_EQ(liczba, suma);
  EXPECT_EQ(wartosc_raportu(r, "suma_pow_zab"), suma);

}

// The owners' cell: each share with its subject's name, the address after it when asked for, the
// rows on lines of their own (a marriage's name keeps its two lines).
TEST(RaportyBudynkow, TheOwnersCellWithAndWithoutAddresses) {
  kit::mem::table t;
  def_tab_wlasc(t);
  const std::pair<const char*, const char*> wiersze[] = {{"1/2", "KOWALSKI JAN\r\nKOWALSKA ANNA"}, {"1/2", "NOWAK EWA"}};
  const char* adresy[] = {"Zaborów 5; 05-083 Zaborów", "Leszno 1; 05-084 Leszno"};
  for (size_t i = 0; i < 2; ++i) {
    t.append();
    t.set("ud", std::string(wiersze[i].first));
    t.set("nazwa", std::string(wiersze[i].second));
    t.set("adres", std::string(adresy[i]));
    t.post();
  }
  EXPECT_EQ(osoby_txt(t, false), "[1/2] KOWALSKI JAN\r\nKOWALSKA ANNA\r\n[1/2] NOWAK EWA");
  EXPECT_EQ(osoby_txt(t, true),
            "[1/2] KOWALSKI JAN\r\nKOWALSKA ANNA\r\nZaborów 5; 05-083 Zaborów\r\n[1/2] NOWAK EWA\r\n"
            "Leszno 1; 05-084 Leszno");
  t.empty();
  EXPECT_EQ(osoby_txt(t, true), "");
}

TEST(RaportyBudynkow, TheKstSummaryCountsEachPrecinctsKindsAsTheProjectHoldsThem) {
  test::temp_dir dir;
  const auto gml = dir / "g.gml";
  const std::string gen = "python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
                          "' --model egib2021 --parcels 80 --precincts 3 --seed 11 --with-subjects --quiet --out '" +
                          gml.string() + "'";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  test::projekt_gml p({gml});
  kontekst k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  kit::mem::table tbud;
  ASSERT_TRUE(zaladuj_budynki(k, tbud, std::nullopt));
  // Two buildings the summary does not count: no kind, and a kind of no letter.
  tbud.first();
  tbud.edit();
  tbud.set("kst", std::string());
  tbud.post();
  const std::string bez1 = tbud.as_text("idb");
  tbud.next();
  tbud.edit();
  tbud.set("kst", std::string("X"));
  tbud.post();
  const std::string bez2 = tbud.as_text("idb");

  p.zamknij();
  const std::string grupy = uruchom(
      "sqlite3 -separator ' ' '" + p.plik().string() +
      "' \"select substr(json_extract(attr,'$.idBudynku'),1,13), lower(json_extract(attr,'$.rodzajWgKST')), count(*) "
      "from obj where typ||''='EGB_Budynek' and json_extract(attr,'$.idBudynku') not in ('" + bez1 + "','" + bez2 +
      "') group by 1, 2\"");
  p.otworz();
  k.Database = &p.db();
  std::map<std::string, std::map<std::string, int>> oczekiwane;
  int nie_litera = 2, wszystkie = 0;
  std::istringstream in(grupy);
  for (std::string obreb, rodzaj; in >> obreb >> rodzaj;) {
    int n = 0;
    in >> n;
    if (rodzaj.size() == 1 && litery_kst.find(rodzaj) != std::string_view::npos) {
      oczekiwane[obr_nazwa(obreb, k.Database)][rodzaj] += n;
      wszystkie += n;
    } else {
      nie_litera += n;
    }
  }
  ASSERT_GE(oczekiwane.size(), 2u) << grupy;

  raport_budynkow r;
  podsumowanie_kst(k, tbud, r);
  ASSERT_EQ(r.trap2.record_count(), static_cast<int>(oczekiwane.size()));
  for (r.trap2.first(); !r.trap2.eof(); r.trap2.next()) {
    const std::string obreb = r.trap2.as_text("obreb");
    SCOPED_TRACE(obreb);
    ASSERT_TRUE(oczekiwane.contains(obreb));
    int razem = 0;
    for (char c : litery_kst) {
      const std::string l(1, c);
      EXPECT_EQ(r.trap2.as_int(l), oczekiwane[obreb][l]) << l;
      razem += oczekiwane[obreb][l];
    }
    EXPECT_EQ(r.trap2.as_int("razem"), razem);
  }
  EXPECT_EQ(r.rap_razem, wszystkie);
  EXPECT_EQ(r.rap_uwagi, "UWAGA: w bazie są budynki bez wprowadzonego KŚT (" + std::to_string(nie_litera) +
                             " szt.) - nie zostały one ujęte w tym raporcie.");
  const std::string s = tekst_raportu(r, rodzaj_raportu_budynkow::kst, dir);
  EXPECT_NE(s.find("PODSUMOWANIE BUDYNKÓW WG KŚT"), std::string::npos) << s;
  EXPECT_TRUE(std::regex_search(s, std::regex("Razem:\\s+" + std::to_string(wszystkie) + "\\s"))) << s;
  EXPECT_NE(s.find("bez wprowadzonego KŚT (" + std::to_string(nie_litera) + " szt.)"), std::string::npos) << s;
}

// The premises of one building only those whose building link names it; of all, every one; each
// with its building, parcels and ancillary rooms as "kind (area)".
TEST(RaportyBudynkow, ThePremisesListOfOneBuildingOrAll) {
  test::temp_dir dir;
  const auto gml = dir / "g.gml";
  const std::string gen = "python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
                          "' --model egib2021 --parcels 60 --seed 11 --with-subjects --quiet --out '" + gml.string() + "'";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  test::projekt_gml p({gml});
  kontekst k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  kit::mem::table tlok, tbud;
  ASSERT_TRUE(zaladuj_lokale(k, tlok, std::nullopt));
  ASSERT_TRUE(zaladuj_budynki(k, tbud, std::nullopt));
  ASSERT_GE(tlok.record_count(), 4);
  std::map<std::string, int> na_budynek;
  for (tlok.first(); !tlok.eof(); tlok.next()) ++na_budynek[tlok.as_text("bud")];
  const std::string budynek = na_budynek.begin()->first;
  ASSERT_TRUE(tbud.locate("gml_id", {kit::value(budynek)}));
  const std::string idb = tbud.as_text("idb");

  raport_budynkow jednego, wszystkich;
  zestawienie_lokali(k, tlok, budynek, jednego);
  zestawienie_lokali(k, tlok, std::nullopt, wszystkich);
  EXPECT_EQ(jednego.trap2.record_count(), na_budynek.begin()->second);
  EXPECT_EQ(wszystkich.trap2.record_count(), tlok.record_count());
  for (jednego.trap2.first(); !jednego.trap2.eof(); jednego.trap2.next()) EXPECT_EQ(jednego.trap2.as_text("idb"), idb);
  int z_pomieszczeniami = 0;
  for (wszystkich.trap2.first(); !wszystkich.trap2.eof(); wszystkich.trap2.next()) {
    const std::string pp = wszystkich.trap2.as_text("pp");
    if (pp.empty()) continue;
    ++z_pomieszczeniami;
    EXPECT_NE(pp.find(" ("), std::string::npos) << pp;
    EXPECT_EQ(pp.back(), ')') << pp;
  }
  EXPECT_GE(z_pomieszczeniami, 1);
  const std::string s = tekst_raportu(wszystkich, rodzaj_raportu_budynkow::lokale, dir);
  EXPECT_NE(s.find("ZESTAWIENIE LOKALI"), std::string::npos) << s;
  for (tlok.first(); !tlok.eof(); tlok.next()) EXPECT_NE(s.find(tlok.as_text("idl")), std::string::npos) << s;
}

}  // namespace
}  // namespace dira
