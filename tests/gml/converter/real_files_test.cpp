// Real 2015 exports converted end to end: the output is well-formed and holds every feature of
// the input under its 2021 class, but for the classes the 2021 file never holds and the
// land-use classes, which move into their parcels.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gml/konwerter.h"
#include "kit/io/process.h"
#include "kit/io/sax.h"
#include "kit/memtable/table.h"
#include "model/nazwy_gml2021.h"
#include "model/xsd_schema.h"
#include "support/test_support.h"
#include "support/walidacja_gml.h"

namespace {

namespace fs = std::filesystem;

// Counts the features per local class name (the children of "gml:featureMember") and the
// land-use classes wherever they stand.
class licznik final : public kit::io::sax_handler {
 public:
  std::map<std::string, int> klasy;
  int klasouzytki = 0;
  void start(std::string_view q, std::span<const kit::io::xml_attr>) override {
    if (m_w_czlonku) klasy[std::string(kit::io::local_name(q))]++;
    if (kit::io::local_name(q) == "EGB_Klasouzytek") ++klasouzytki;
    m_w_czlonku = q == "gml:featureMember";
  }
  void text(std::string_view) override {}
  void end(std::string_view) override { m_w_czlonku = false; }

 private:
  bool m_w_czlonku = false;
};

licznik policz(const fs::path& plik) {
  licznik l;
  std::string blad;
  EXPECT_TRUE(kit::io::sax_parse(plik, l, {}, &blad)) << blad;
  return l;
}

const dira::tabele_konwersji& tabele() {
  static const auto t = dira::tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  EXPECT_TRUE(t.has_value());
  return *t;
}

// Classes without a code of the tables keep their counts under their 2021 names (their class
// row's, else the renamed one; cartographic objects become presentations); the coded classes
// together keep their total under their 2021 names; the addresses are split between property
// and party addresses; the land-use classes are all found again, inside the parcels.
void porownaj(const licznik& we, const licznik& wy, const dira::tabele_konwersji& t) {
  std::map<std::string, int> wyjscie = wy.klasy;
  std::set<std::string> kodowane, nowe;
  for (const auto& k : t.tk()) {
    kodowane.insert(k.war);
    nowe.insert(t.tt_kod15(k.kod)->war21);
  }
  std::map<std::string, std::string> klasy_wierszy;
  for (const auto* m : t.tt_klas()) klasy_wierszy[m->war15] = m->war21;
  int kodowane_we = 0;
  for (const auto& [klasa, n] : we.klasy) {
    if (klasa.starts_with("AD_") || klasa.starts_with("OS_") || klasa.starts_with("K1_") ||
        klasa == "EGB_Klasouzytek") {
      EXPECT_FALSE(wyjscie.contains(klasa)) << klasa;
    } else if (klasa == "EGB_Adres") {
      EXPECT_EQ(wyjscie["EGB_AdresNieruchomosci"] + wyjscie["EGB_AdresPodmiotu"], n);
      wyjscie.erase("EGB_AdresNieruchomosci");
      wyjscie.erase("EGB_AdresPodmiotu");
    } else if (kodowane.contains(klasa)) {
      kodowane_we += n;
    } else {
      const std::string nowa = klasa == "KR_ObiektKarto"        ? "PrezentacjaGraficzna"
                               : klasy_wierszy.contains(klasa) ? klasy_wierszy[klasa]
                                                               : dira::nazwa_gml2021(klasa, true);
      EXPECT_EQ(wyjscie[nowa], n) << klasa;
      wyjscie.erase(nowa);
    }
  }
  int kodowane_wy = 0;
  for (const auto& [klasa, n] : wyjscie) {
    EXPECT_TRUE(nowe.contains(klasa)) << klasa;
    kodowane_wy += n;
  }
  EXPECT_EQ(kodowane_wy, kodowane_we);
  EXPECT_EQ(wy.klasouzytki, we.klasouzytki);
}

void konwertuj_i_sprawdz(const fs::path& wejscie) {
  SCOPED_TRACE(wejscie.filename().string());
  dira::test::temp_dir dir;
  const auto wy = dir / wejscie.filename().string();
  const auto r = dira::konwertuj({wejscie, wy, dir.path(), 0, false}, tabele());
  ASSERT_EQ(r.wynik, dira::wynik_konwersji::skonwertowano) << r.szczegoly;
  const auto xmllint = kit::io::run("xmllint", {"--noout", wy.string()}, std::nullopt, true);
  EXPECT_EQ(xmllint.exit_code, 0);
  EXPECT_EQ(xmllint.err, "");  // namespace errors too
  porownaj(policz(wejscie), policz(wy), tabele());
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".con");
}

TEST(konwerter_pliki, parcels_of_egib_2015) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dira::test::shared_data("gml/egib2015-parcels"))) {
    if (e.path().extension() != ".gml") continue;
    konwertuj_i_sprawdz(e.path());
    ++n;
  }
  EXPECT_EQ(n, 15);
}

TEST(konwerter_pliki, county_export_2015) {
  konwertuj_i_sprawdz(dira::test::shared_data("gml/county-2015/poprawiony.gml"));
}

const dira::schemat_zapisu& schemat() {
  static const dira::schemat_zapisu s = [] {
    kit::mem::table t;
    dira::wczytaj_all_xsd(t, "/nonexistent", dira::test::shared_data("datafolder"));
    return dira::schemat_zapisu::z_txsd(t);
  }();
  return s;
}

// Given the schemas, the converter's copy passes them: the county's parcels, buildings and
// boundary points are all in it, what the schemas cannot take is listed (a parcel extract
// names land-use classes it does not hold, and 2021 requires them), and no work file stays.
TEST(konwerter_pliki, copies_pass_the_2021_schemas) {
  struct plik {
    fs::path gml;
    int dzialki, budynki, punkty, pominiete;
  };
  std::vector<plik> pliki{{dira::test::shared_data("gml/county-2015/poprawiony.gml"), 27, 15, 166, 53}};
  for (const auto& e : fs::directory_iterator(dira::test::shared_data("gml/egib2015-parcels")))
    if (e.path().extension() == ".gml") pliki.push_back({e.path(), 0, 0, 0, 1});
  for (const auto& p : pliki) {
    SCOPED_TRACE(p.gml.filename().string());
    dira::test::temp_dir dir;
    const auto wy = dir / "kopia.gml";
    dira::opcje_konwersji o{p.gml, wy, dir.path(), 0, false};
    o.schemat = &schemat();
    const auto r = dira::konwertuj(o, tabele());
    ASSERT_EQ(r.wynik, dira::wynik_konwersji::skonwertowano) << r.szczegoly;
    const auto v = dira::test::sprawdz_xmllint(wy);
    if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
    EXPECT_TRUE(v.ok) << v.bledy;
    const auto l = policz(wy);
    auto ile = [&](const char* k) { return l.klasy.contains(k) ? l.klasy.at(k) : 0; };
    EXPECT_EQ(ile("EGB_DzialkaEwidencyjna"), p.dzialki);
    EXPECT_EQ(ile("EGB_Budynek"), p.budynki);
    EXPECT_EQ(ile("EGB_PunktGraniczny"), p.punkty);
    EXPECT_EQ(r.zapis.pominiete_obiekty, p.pominiete);
    for (const auto& u : r.zapis.uwagi)
      if (u.klasa == "EGB_DzialkaEwidencyjna" && u.obiekt_pominiety) EXPECT_EQ(u.element, "klasouzytek");
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_TRUE(e.path() == wy || e.path().extension() == ".xsd") << e.path();
  }
}

}  // namespace
