// A 2015 file converted to the 2021 schemas imports with the same objects per class as the
// file imported as it is, under the rules of the conversion: 2021 names, the classes coded
// by the tables regrouped (their total kept), the addresses split into property and party
// addresses (their total kept), the land-use classes held by their parcels, the EMUiA address,
// control-network and K1 objects left out, bare presentations kept only as presentation rows,
// and every label kept.
#include <gtest/gtest.h>

#include <set>

#include "gml/konwerter.h"
#include "import_fixture.h"
#include "model/nazwy_gml2021.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

const tabele_konwersji& tabele() {
  static const auto t = tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  EXPECT_TRUE(t.has_value());
  return *t;
}

/// Objects per class of a direct 2015 import as the converted copy should bring them.
std::map<std::string, int> oczekiwane(test::projekt_testowy& p) {
  std::set<std::string> kodowane;
  for (const auto& k : tabele().tk()) kodowane.insert(k.war);
  std::map<std::string, int> out;
  for (const auto& [klasa, n] : p.klasy()) {
    if (klasa == "obKarto" || klasa.starts_with("AD_") || klasa.starts_with("OS_") || klasa.starts_with("K1_"))
      continue;
    out[kodowane.contains(klasa)        ? "*kodowane"
        : klasa == "EGB_Adres"          ? "*adresy"
        : klasa == "EGB_Klasouzytek"    ? "*klasouzytki"
                                        : nazwa_gml2021(klasa, true)] += n;
  }
  return out;
}

std::map<std::string, int> po_konwersji(test::projekt_testowy& p) {
  std::set<std::string> nowe;
  for (const auto& k : tabele().tk())
    if (const auto* t = tabele().tt_kod15(k.kod)) nowe.insert(t->war21);
  std::map<std::string, int> out;
  for (const auto& [klasa, n] : p.klasy())
    out[nowe.contains(klasa) ? "*kodowane" : klasa.starts_with("EGB_Adres") ? "*adresy" : klasa] += n;
  const int klasouzytki = std::stoi(p.tekst(
      "select count(*) from Obj, json_each(Obj.Attr) where Typ='EGB_DzialkaEwidencyjna' and "
      "json_each.key like 'EGB\\_Klasouzytek\\_%' escape '\\'"));
  if (klasouzytki > 0) out["*klasouzytki"] = klasouzytki;
  return out;
}

void porownaj(const fs::path& plik) {
  SCOPED_TRACE(plik.filename().string());
  test::projekt_testowy wprost, skonwertowany;
  const auto a = wprost.importuj(plik);
  ASSERT_TRUE(a.ok) << a.komunikat;
  ASSERT_FALSE(a.naglowek.schemat->gml2021());

  const auto wy = skonwertowany.katalog() / plik.filename();
  const auto r = konwertuj({plik, wy, skonwertowany.katalog().path(), 0, false}, tabele());
  ASSERT_EQ(r.wynik, wynik_konwersji::skonwertowano) << r.szczegoly;
  const auto b = skonwertowany.importuj(wy);
  ASSERT_TRUE(b.ok) << b.komunikat;
  EXPECT_TRUE(b.naglowek.schemat->gml2021()) << "the converted copy reads as a 2021 file";

  EXPECT_EQ(po_konwersji(skonwertowany), oczekiwane(wprost));
  EXPECT_EQ(skonwertowany.tekst("select count(*) from ObjKarto"), wprost.tekst("select count(*) from ObjKarto"));
}

TEST(KonwersjaIImport, DzialkiTeSameObiektyWKlasachCoBezKonwersji) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "the attributes are counted with SQLite's json_each";
  int ile = 0;
  for (const auto& e : fs::directory_iterator(test::shared_data("gml/egib2015-parcels")))
    if (e.path().extension() == ".gml") {
      porownaj(e.path());
      ++ile;
    }
  EXPECT_GT(ile, 0);
}

// The county file holds every kind the converter treats: presentations with several labels
// (lines labelled along their run), classes coded by the tables, objects it leaves out.
TEST(KonwersjaIImport, PowiatTeSameObiektyWKlasachCoBezKonwersji) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "the attributes are counted with SQLite's json_each";
  porownaj(test::shared_data("gml/county-2015/poprawiony.gml"));
}

}  // namespace
}  // namespace dira
