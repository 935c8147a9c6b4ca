// The points list: the county's boundary points read into survey points carry what the GML
// file says of each (read here from the file itself), a second read adds nothing, and the
// list's table loads what is stored, edge cases included.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "common/konwersje.h"
#include "kit/memtable/table.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "model/znaczniki.h"
#include "points/punkty_fixture.h"
#include "points/punkty_import.h"
#include "points/punkty_tabela.h"

namespace {

using namespace dira;

/// One EGB_PunktGraniczny of the GML file, as the file writes it.
struct punkt_gml {
  std::string id, ozr, dod, zrd, bpo, stb, podstawa;
  double n = 0, e = 0;
};

std::string xml_tekst(std::string s) {
  for (const auto& [enc, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
    for (size_t p; (p = s.find(enc)) != std::string::npos;) s.replace(p, std::string(enc).size(), c);
  const auto a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string element(const std::string& blok, const std::string& nazwa) {
  const std::string otw = "<egb:" + nazwa + ">";
  const auto a = blok.find(otw);
  if (a == std::string::npos) return {};
  const auto b = blok.find("</egb:" + nazwa + ">", a);
  return xml_tekst(blok.substr(a + otw.size(), b - a - otw.size()));
}

/// The text of the first xlink:href of the element, after its last ":" (a local id).
std::string href(const std::string& blok, const std::string& nazwa, size_t od = 0, size_t* dalej = nullptr) {
  const auto a = blok.find("<egb:" + nazwa + " xlink:href=\"", od);
  if (a == std::string::npos) return {};
  const auto b = blok.find('"', blok.find('"', a) + 1);
  if (dalej) *dalej = b;
  const std::string h = blok.substr(blok.find('"', a) + 1, b - blok.find('"', a) - 1);
  return h.substr(h.rfind(':') + 1);
}

std::vector<punkt_gml> punkty_z_gml(const std::string& gml) {
  std::vector<punkt_gml> out;
  for (size_t a = 0; (a = gml.find("<egb:EGB_PunktGraniczny ", a)) != std::string::npos; ++a) {
    const std::string b = gml.substr(a, gml.find("</egb:EGB_PunktGraniczny>", a) - a);
    punkt_gml p;
    p.id = element(b, "idPunktu");
    p.ozr = element(b, "oznWMaterialeZrodlowym");
    p.dod = element(b, "dodatkoweInformacje");
    p.zrd = element(b, "zrodloDanychZRD");
    p.bpo = element(b, "bladPolozeniaWzgledemOsnowy");
    p.stb = element(b, "kodStabilizacji");
    std::smatch m;
    if (std::regex_search(b, m, std::regex("<gml:pos>\\s*([0-9.]+)\\s+([0-9.]+)\\s*</gml:pos>"))) {
      p.n = std::stod(m[1]);  // EPSG:2178 lists the northing first
      p.e = std::stod(m[2]);
    }
    p.podstawa = href(b, "podstawaPrawnaUtworzeniaWersjiObiektu");
    out.push_back(p);
  }
  return out;
}

/// The feature whose identifier names the local id; "" when none.
std::string obiekt_gml(const std::string& gml, const std::string& lokalny) {
  size_t at = 0;
  // The identifier line of the feature itself, not a reference to it.
  for (; (at = gml.find(":" + lokalny + ":", at)) != std::string::npos; ++at)
    if (gml.rfind("<gml:identifier", at) > gml.rfind('\n', at)) break;
  if (at == std::string::npos) return {};
  const auto start = gml.rfind("<gml:featureMember>", at), end = gml.find("</gml:featureMember>", at);
  return gml.substr(start, end - start);
}

/// The survey documentations the file names for a point: those its basis record links, by their
/// national identifiers.
std::string operaty_z_gml(const std::string& gml, const std::string& podstawa) {
  if (podstawa.empty()) return {};
  const std::string obj = obiekt_gml(gml, podstawa);
  std::string out;
  size_t od = 0;
  for (std::string op; !(op = href(obj, "operatTechniczny", od, &od)).empty();) {
    const std::string id = element(obiekt_gml(gml, op), "identyfikatorOperatuWgPZGIK");
    if (!id.empty() && out.find(id) == std::string::npos) out += (out.empty() ? "" : ", ") + id;
  }
  return out;
}

TEST(lista_punktow, county_points_carry_the_attributes_of_the_gml) {
  const std::string gml = test::read_file(test::powiat());
  const auto z_pliku = punkty_z_gml(gml);
  ASSERT_EQ(z_pliku.size(), 166u);

  test::projekt_gml p({test::powiat()});
  const auto k = test::kontekst_projektu(p);
  const auto w = importuj_punkty(k, "EGB_PunktGraniczny", "", data_importu("2024-05-06T07:08:09;2023-01-01T00:00:00", ""));
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.dodane, 166);

  kit::mem::table tt;
  zaladuj_punkty(p.db(), tt, tabela_listy);
  ASSERT_EQ(tt.record_count(), 166);
  std::map<std::string, int> wiersz;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) wiersz[tt.as_text("nr")] = tt.rec_no();

  // The 2015 codes as the 2021 point codes read them.
  const std::map<std::string, std::string> spd{{"1", "1"}, {"2", "2"}, {"5", "1"}, {"6", "1"}, {"7", "2"}, {"9", "1"}};
  const std::map<std::string, std::string> isd{{"1", "1"}, {"2", "1"}, {"5", "2"}};
  int z_operatem = 0;
  for (const auto& g : z_pliku) {
    SCOPED_TRACE(g.id);
    ASSERT_TRUE(wiersz.count(g.id));
    ASSERT_TRUE(tt.set_rec_no(wiersz[g.id]));
    EXPECT_DOUBLE_EQ(tt.as_float("x"), g.n);
    EXPECT_DOUBLE_EQ(tt.as_float("y"), g.e);
    EXPECT_EQ(tt.as_text("spd"), spd.at(g.zrd));
    EXPECT_EQ(tt.as_text("isd"), isd.at(g.bpo));
    EXPECT_EQ(tt.as_text("stb"), g.stb);
    EXPECT_EQ(tt.as_text("ozr"), g.ozr);
    EXPECT_EQ(tt.as_text("dod"), g.dod);
    const std::string operat = operaty_z_gml(gml, g.podstawa);
    z_operatem += !operat.empty();
    // A 2015 project without a linked survey documentation keeps the point's remarks as it.
    EXPECT_EQ(tt.as_text("operat"), operat.empty() ? g.dod : operat);
    EXPECT_EQ(tt.as_text("data"), "2024-05-06T07:08:09");
    EXPECT_EQ(tt.as_text("kat"), "");
    EXPECT_TRUE(tt.is_null("z"));
    EXPECT_EQ(tt.as_int("kolor"), kolor_punktu);
  }
  RecordProperty("points_with_operat", z_operatem);

  // Read again: every point is there already.
  const auto drugi = importuj_punkty(k, "EGB_PunktGraniczny", "", "2024-05-06T07:08:09");
  EXPECT_EQ(drugi.dodane, 0);
  EXPECT_EQ(drugi.pominiete, 166);
}

// The county's two horizontal control points read from their layer: numbered by their nrPkt,
// where the file puts them (numbers and coordinates read off the GML).
TEST(lista_punktow, control_points_of_the_county_carry_their_numbers) {
  test::projekt_gml p({test::powiat()});
  const auto k = test::kontekst_projektu(p);
  const auto w = importuj_punkty(k, "OS_PunktOsnowyPoziomej", "", "d");
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.dodane, 2);
  kit::mem::table tt;
  zaladuj_punkty(p.db(), tt, tabela_listy);
  ASSERT_EQ(tt.record_count(), 2);
  const struct {
    const char* nr;
    double n, e;
  } z_pliku[] = {{"717418.1.1080", 5792426.13, 7478344.28}, {"717418.1.1053", 5791923.82, 7478694.9}};
  for (const auto& g : z_pliku) {
    SCOPED_TRACE(g.nr);
    ASSERT_TRUE(tt.locate("nr", {std::string(g.nr)}));
    EXPECT_DOUBLE_EQ(tt.as_float("x"), g.n);
    EXPECT_DOUBLE_EQ(tt.as_float("y"), g.e);
  }
}

TEST(lista_punktow, import_skips_only_the_same_point_and_reads_points_of_other_layers) {
  test::projekt_gml p({});
  auto& db = p.db();
  const auto k = test::kontekst_projektu(p, true);
  test::dodaj_punkt(db, R"({"idPunktu":"1.12"})", 100, 200, "EGB_PunktGraniczny");
  test::dodaj_punkt(db, R"({"idPunktu":"1.13"})", 100, 200, "EGB_PunktGraniczny");
  test::dodaj_punkt(db, R"({"Numer":"7"})", 110, 210, "EGB_PunktGraniczny");  // numbered by "Numer"
  ASSERT_TRUE(importuj_punkty(k, "EGB_PunktGraniczny", "", "d").zapisano);
  // 1.12 moved by a millimetre: a second survey point of that number; 1.13 where it was: none.
  ASSERT_TRUE(db.execute("delete from obj where typ='Punkty' and jsonget(attr,'Numer')='7'"));
  auto pg = db.retrieve("Obj", "(typ=?) and (jsonget(attr,'idPunktu')=?)", {std::string("EGB_PunktGraniczny"), std::string("1.12")});
  ASSERT_TRUE(pg);
  test::dodaj_punkt(db, R"({"idPunktu":"1.12"})", 100.001, 200, "EGB_PunktGraniczny");
  db.remove("Obj", pg->id);
  const auto w = importuj_punkty(k, "EGB_PunktGraniczny", "", "d");
  EXPECT_EQ(w.dodane, 2);  // 1.12 moved, 7 again
  EXPECT_EQ(w.pominiete, 1);

  // Another layer: only point objects; the first height of three, with a decimal comma.
  test::dodaj_punkt(db, R"({"Numer":"W1","rzedna":"","rzednadolu":"123.456"})", 1, 2, "GES_Wezel");
  test::dodaj_punkt(db, R"({"Numer":"W2"})", 1, 2, "GES_Wezel");
  auto linia = db.new_record("Obj");
  linia["Typ"] = std::string("GES_Wezel");
  ustaw_tablice_obj(linia, "X", {1e20, 2, 1, 2});
  ustaw_tablice_obj(linia, "Y", {1e20, 2, 1, 2});
  db.add("Obj", linia);
  EXPECT_EQ(importuj_punkty(k, "GES_Wezel", "", "d").dodane, 2);
  kit::mem::table tt;
  zaladuj_punkty(db, tt, tabela_listy);
  ASSERT_TRUE(tt.locate("nr", {std::string("W1")}));
  EXPECT_DOUBLE_EQ(tt.as_float("z"), 123.456);
  EXPECT_EQ(test::atrybut(db, tt.as_int("id"), "H"), "123,456");
  ASSERT_TRUE(tt.locate("nr", {std::string("W2")}));
  EXPECT_TRUE(tt.is_null("z"));
}

TEST(lista_punktow, table_loads_stored_points_as_they_are) {
  test::projekt_gml p({});
  auto& db = p.db();
  const auto bez = test::dodaj_punkt(db, R"({"Numer":"P.10","H":"123,456","KAT":"Punkty usunięte z zasobu"})", {}, {});
  const auto znacznik = test::dodaj_punkt(db, R"({"Numer":"P.2","H":"abc"})", 1e20, 5);
  const auto zwykly = test::dodaj_punkt(db, R"({"Numer":"2","STB":"4","OZR":"15","Data":"2024-01-02T03:04:05"})", 10.5, 20.25);
  db.update_field("Obj", zwykly, "TagStr", std::string("uwaga"));

  kit::mem::table tt;
  zaladuj_punkty(db, tt, tabela_listy);
  ASSERT_EQ(tt.record_count(), 3);
  ASSERT_TRUE(tt.locate("id", {bez}));
  EXPECT_TRUE(tt.is_null("x"));
  EXPECT_TRUE(tt.is_null("y"));
  EXPECT_DOUBLE_EQ(tt.as_float("z"), 123.456);
  EXPECT_EQ(tt.as_text("kat"), "Punkty usunięte z zasobu");
  ASSERT_TRUE(tt.locate("id", {znacznik}));
  EXPECT_TRUE(tt.is_null("x")) << "a marker is no coordinate";
  EXPECT_DOUBLE_EQ(tt.as_float("y"), 5);
  EXPECT_TRUE(tt.is_null("z")) << "a height that is no number";
  ASSERT_TRUE(tt.locate("id", {zwykly}));
  EXPECT_EQ(tt.as_text("uwagi"), "uwaga");
  EXPECT_EQ(tt.as_text("stb"), "4");
  EXPECT_EQ(tt.as_text("data"), "2024-01-02T03:04:05");

  // The list keeps the load order; the sort key orders numbers by prefix, then as numbers.
  std::vector<std::string> klucze;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) klucze.push_back(tt.as_text("sort"));
  EXPECT_LT(klucze[1], klucze[0]) << "P.2 before P.10";

  // Reloading stays on the same point.
  ASSERT_TRUE(tt.locate("id", {znacznik}));
  zaladuj_punkty(db, tt, tabela_listy);
  EXPECT_EQ(tt.as_int("id"), znacznik);

  // The comparison kind is ordered by the key; a load of the chosen points marks them.
  zaladuj_punkty(db, tt, tabela_porownania);
  EXPECT_GE(tt.find_field("dl"), 0);
  std::vector<int64_t> kolejnosc;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) kolejnosc.push_back(tt.as_int("id"));
  EXPECT_EQ(kolejnosc, (std::vector<int64_t>{zwykly, znacznik, bez}));
  const std::vector<int64_t> nic;
  zaladuj_punkty(db, tt, tabela_listy, &nic);
  EXPECT_EQ(tt.record_count(), 0);
  const std::vector<int64_t> jeden{bez};
  zaladuj_punkty(db, tt, tabela_listy, &jeden);
  EXPECT_EQ(tt.record_count(), 1);
  EXPECT_EQ(dira::znacznik(db, bez), 1);
}

TEST(lista_punktow, import_date_and_survey_documentation_lines) {
  EXPECT_EQ(data_importu("2024-05-06T07:08:09; 2023-01-01", "teraz"), "2024-05-06T07:08:09");
  EXPECT_EQ(data_importu("", "teraz"), "teraz");

  test::projekt_gml p({});
  const auto k = test::kontekst_projektu(p, true);
  auto o = p.db().new_record("Obj");
  o["Typ"] = std::string("EGB_PunktGraniczny");
  o["Attr"] = std::string(R"({"numerOperatuTechnicznego":"P.1, P.2,P.3"})");
  EXPECT_EQ(get_kerg(k, o, true, false), "P.1, P.2,P.3");
  EXPECT_EQ(get_kerg(k, o, true, true), "P.1\r\nP.2\r\nP.3");
}

}  // namespace
