// Imports of real and generated files, checked against GDAL's reading of the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "import_fixture.h"

namespace dira {
namespace {

std::filesystem::path dane_gml(const std::string& p) { return test::shared_data("gml/" + p); }

// Feature count per layer as ogrinfo -so reports it; empty when GDAL is not installed.
std::map<std::string, int> liczby_ogr(const std::filesystem::path& plik) {
  std::map<std::string, int> out;
  const std::string cmd = "ogrinfo -ro -oo WRITE_GFS=NO -so -al '" + plik.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  std::string wszystko;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) wszystko.append(buf, n);
  std::istringstream in(wszystko);
  std::string linia, warstwa;
  while (std::getline(in, linia)) {
    if (linia.rfind("Layer name: ", 0) == 0) warstwa = linia.substr(12);
    if (linia.rfind("Feature Count: ", 0) == 0) out[warstwa] = std::stoi(linia.substr(15));
  }
  return out;
}

// Presentation features are not objects of their own class in the project.
bool warstwa_prezentacji(const std::string& w) { return w == "KR_ObiektKarto" || w == "PrezentacjaGraficzna"; }

void porownaj_z_ogr(const std::filesystem::path& plik) {
  SCOPED_TRACE(plik.string());
  const auto ogr = liczby_ogr(plik);
  if (ogr.empty()) GTEST_SKIP() << "ogrinfo not available";
  test::projekt_testowy prj;
  const auto w = prj.importuj(plik);
  ASSERT_TRUE(w.ok) << w.komunikat;
  const auto nasze = prj.klasy();
  int razem = 0;
  for (const auto& [warstwa, ile] : ogr) {
    if (warstwa_prezentacji(warstwa)) continue;
    razem += ile;
    const auto it = nasze.find(warstwa);
    EXPECT_EQ(it == nasze.end() ? 0 : it->second, ile) << warstwa;
  }
  EXPECT_GT(razem, 0);
}

TEST(ImportPlikow, Egib2015DzialkiJakOgr) {
  for (const auto& e : std::filesystem::directory_iterator(dane_gml("egib2015-parcels")))
    if (e.path().extension() == ".gml") porownaj_z_ogr(e.path());
}

TEST(ImportPlikow, Powiat2015JakOgr) { porownaj_z_ogr(dane_gml("county-2015/poprawiony.gml")); }

TEST(ImportPlikow, Syntetyczne2021JakOgr) {
  test::temp_dir dir;
  for (const char* model : {"egib2021", "mixed2021"}) {
    const auto plik = test::generuj_gml(dir.path(), model, 60);
    if (plik.empty()) GTEST_SKIP() << "gen_gml.py not available";
    porownaj_z_ogr(plik);
  }
}

// A 2015 parcel may give its reference point ("georeferencja") before its outline: the
// parcel is still its outline, first position as the file gives it, and no point part.
TEST(ImportPlikow, Dzialki2015ZPunktemOdniesieniaSaObrysem) {
  test::temp_dir dir;
  const auto plik = test::generuj_gml(dir.path(), "egib2015", 20);
  if (plik.empty()) GTEST_SKIP() << "gen_gml.py not available";
  const std::string tekst = test::read_file(plik);
  ASSERT_NE(tekst.find("<egb:georeferencja>"), std::string::npos) << "the fixture must carry reference points";
  test::projekt_testowy prj;
  const auto w = prj.importuj(plik);
  ASSERT_TRUE(w.ok) << w.komunikat;
  int dzialek = 0;
  for (auto p = tekst.find("<egb:EGB_DzialkaEwidencyjna"); p != std::string::npos;
       p = tekst.find("<egb:EGB_DzialkaEwidencyjna", p + 1)) {
    const auto lid = tekst.find("<bt:lokalnyId>", p) + 14;
    const std::string lokalny = tekst.substr(lid, tekst.find('<', lid) - lid);
    const auto geo = tekst.find("<egb:geometria>", p);
    const auto pos = tekst.find("<gml:posList>", geo) + 13;
    std::istringstream para(tekst.substr(pos, 64));
    double x0 = 0, y0 = 0;
    para >> x0 >> y0;
    SCOPED_TRACE(lokalny);
    const auto id = std::stoll(prj.tekst("select ID from Obj where Typ = 'EGB_DzialkaEwidencyjna' and GML_Id like '%_" +
                                         lokalny + "%'"));
    const auto x = prj.tablica(id, "X"), y = prj.tablica(id, "Y");
    ASSERT_GE(x.size(), 6u);
    EXPECT_EQ(x[1], 1) << "a ring, not a point";
    for (size_t i = 2; i + 1 < x.size(); ++i)
      if (x[i] == 1e20) EXPECT_NE(x[i + 1], 0) << "no point part at " << i;
    EXPECT_EQ(x[2], x0);
    EXPECT_EQ(y[2], y0);
    ++dzialek;
  }
  EXPECT_GT(dzialek, 10);
}

TEST(ImportPlikow, WspolrzedneDoOstatniejCyfry) {
  test::projekt_testowy prj;
  const auto w = prj.importuj(dane_gml("county-2015/poprawiony.gml"));
  ASSERT_TRUE(w.ok) << w.komunikat;
  // The first boundary point of the file, as written there (northing first).
  const std::string tekst = test::read_file(dane_gml("county-2015/poprawiony.gml"));
  const auto p = tekst.find("<egb:EGB_PunktGraniczny");
  ASSERT_NE(p, std::string::npos);
  const auto lid = tekst.find("<bt:lokalnyId>", p) + 14;
  const std::string lokalny = tekst.substr(lid, tekst.find('<', lid) - lid);
  const auto pos = tekst.find("<gml:pos>", p) + 9;
  const std::string para = tekst.substr(pos, tekst.find('<', pos) - pos);
  const auto id = std::stoll(prj.tekst("select ID from Obj where GML_Id like '%_" + lokalny + "'"));
  const auto x = prj.tablica(id, "X"), y = prj.tablica(id, "Y");
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[0], 1e20);
  EXPECT_EQ(x[1], 0);
  EXPECT_EQ(x[2], std::stod(para.substr(0, para.find(' '))));
  EXPECT_EQ(y[2], std::stod(para.substr(para.find(' ') + 1)));
  EXPECT_EQ(w.epsg, "2178");
}

}  // namespace
}  // namespace dira
