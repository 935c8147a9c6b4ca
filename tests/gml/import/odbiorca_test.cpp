// The reader's receiver: the rows the GML reader builds go to any implementation of
// odbiorca_importu, the project store's (zapis_importu) being one of them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gml/import_czytnik.h"
#include "import_fixture.h"
#include "model/import_zapis.h"
#include "support/odmowa_zapisu.h"

namespace dira {
namespace {

std::string budynek(const std::string& lokalny, const std::string& xy, const std::string& wersja = "2021-01-01T00:00:00") {
  return "<gml:featureMember><egb:EGB_Budynek gml:id=\"" + lokalny + "\"><egb:idIIP><egb:lokalnyId>" + lokalny +
         "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>" + wersja +
         "</egb:wersjaId></egb:idIIP><egb:startWersjaObiekt>" + wersja +
         "</egb:startWersjaObiekt><egb:geometria><gml:Point "
         "srsName=\"urn:ogc:def:crs:EPSG::2178\"><gml:pos>" +
         xy + "</gml:pos></gml:Point></egb:geometria></egb:EGB_Budynek></gml:featureMember>\n";
}

/// Keeps the rows in memory; its dodaj fails from the `psuj_od`-th row on.
class odbiorca_w_pamieci final : public odbiorca_importu {
 public:
  std::vector<wiersz_obj> obiekty;
  std::vector<wiersz_karto> karto;
  int psuj_od = 0;
  /// Each coordinate system told, with the number of rows handed over before it.
  std::vector<std::pair<std::string, size_t>> uklady;
  bool odmow_ukladu = false;
  /// The threads its rows came on.
  std::vector<std::thread::id> watki;

  bool uklad(std::string_view epsg) override {
    uklady.emplace_back(std::string(epsg), obiekty.size());
    return !odmow_ukladu;
  }

  int64_t dodaj(const wiersz_obj& w) override {
    watki.push_back(std::this_thread::get_id());
    if (psuj_od > 0 && static_cast<int>(obiekty.size()) + 1 >= psuj_od) return 0;
    obiekty.push_back(w);
    return static_cast<int64_t>(obiekty.size());
  }
  int64_t dodaj_karto(const wiersz_karto& k) override {
    karto.push_back(k);
    return static_cast<int64_t>(karto.size());
  }
  std::optional<obj_zapisany> po_gml_id(std::string_view) override { return std::nullopt; }
  bool usun(int64_t) override { return true; }
  bool ustaw_tag(int64_t, int64_t) override { return true; }
  bool jest_w_archiwum(std::string_view, std::string_view) override { return false; }
  bool archiwizuj(const wiersz_obj&) override { return true; }
  bool archiwizuj_zapisany(int64_t) override { return true; }
  bool przenies_powiazania(int64_t, int64_t) override { return true; }
  bool ma_etykiety(std::string_view, int64_t) override { return false; }
  std::string blad() const override { return "pamięć pełna"; }
};

TEST(OdbiorcaImportu, TheReaderHandsTheStoreAndAnyOtherReceiverTheSameRows) {
  test::projekt_testowy prj;
  const auto plik = prj.katalog() / "b.gml";
  test::write_file(plik, test::gml_2021(budynek("B1", "100.5 200.25") + budynek("B2", "101 201") +
                                        budynek("B3", "102 202")));
  ustawienia_czytnika u;

  odbiorca_w_pamieci pamiec;
  const auto w = czytaj_obiekty(plik, pamiec, u);
  ASSERT_TRUE(w.ok) << w.blad;
  EXPECT_EQ(w.ile, 3);
  ASSERT_EQ(pamiec.obiekty.size(), 3u);
  // The file is parsed on a thread of its own; the receiver (a project's connection) is used
  // only on the caller's.
  EXPECT_EQ(pamiec.watki, std::vector<std::thread::id>(3, std::this_thread::get_id()));

  const auto z = czytaj_obiekty(plik, prj.db(), u);
  ASSERT_TRUE(z.ok) << z.blad;
  EXPECT_EQ(z.ile, w.ile);
  EXPECT_EQ(prj.ile(), 3);
  for (const auto& o : pamiec.obiekty) {
    SCOPED_TRACE(o.gml_id);
    EXPECT_EQ(prj.tekst("select Typ from Obj where GML_Id='" + o.gml_id + "'"), o.typ);
    EXPECT_EQ(prj.tablica(std::stoll(prj.tekst("select ID from Obj where GML_Id='" + o.gml_id + "'")), "X"), o.X);
    EXPECT_EQ(prj.tablica(std::stoll(prj.tekst("select ID from Obj where GML_Id='" + o.gml_id + "'")), "Y"), o.Y);
  }
}

TEST(OdbiorcaImportu, AReceiverThatFailsStopsTheReadingWithItsReason) {
  test::temp_dir dir;
  const auto plik = dir / "b.gml";
  test::write_file(plik, test::gml_2021(budynek("B1", "1 2") + budynek("B2", "3 4") + budynek("B3", "5 6")));
  odbiorca_w_pamieci pamiec;
  pamiec.psuj_od = 2;
  const auto w = czytaj_obiekty(plik, pamiec, {});
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.blad.find("pamięć pełna"), std::string::npos) << w.blad;
  EXPECT_EQ(pamiec.obiekty.size(), 1u);
  EXPECT_LT(w.ile, 3);
}

/// A feature with no geometry (a person of the register).
std::string osoba(const std::string& lokalny) {
  return "<gml:featureMember><egb:EGB_OsobaFizyczna gml:id=\"" + lokalny + "\"><egb:idIIP><egb:lokalnyId>" + lokalny +
         "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>2021-01-01T00:00:00</egb:wersjaId>"
         "</egb:idIIP><egb:pierwszeImie>Jan</egb:pierwszeImie></egb:EGB_OsobaFizyczna></gml:featureMember>\n";
}

// A served project's geometry column takes the file's system before the rows with geometry
// come (set later, it rewrites the whole table): told once, after the rows without one; a
// receiver that cannot take it stops the reading before any such row.
TEST(OdbiorcaImportu, TheFilesCoordinateSystemIsToldOnceBeforeTheFirstRowWithAGeometry) {
  test::temp_dir dir;
  const auto plik = dir / "b.gml";
  test::write_file(plik, test::gml_2021(osoba("O1") + osoba("O2") + budynek("B1", "1 2") + budynek("B2", "3 4")));
  odbiorca_w_pamieci pamiec;
  const auto w = czytaj_obiekty(plik, pamiec, {});
  ASSERT_TRUE(w.ok) << w.blad;
  ASSERT_EQ(pamiec.obiekty.size(), 4u);
  EXPECT_EQ(pamiec.uklady, (std::vector<std::pair<std::string, size_t>>{{"2178", 2}}));
  EXPECT_EQ(w.epsg, "2178");

  odbiorca_w_pamieci odmowa;
  odmowa.odmow_ukladu = true;
  const auto z = czytaj_obiekty(plik, odmowa, {});
  EXPECT_FALSE(z.ok);
  EXPECT_NE(z.blad.find("pamięć pełna"), std::string::npos) << z.blad;
  EXPECT_EQ(odmowa.obiekty.size(), 2u);
}

/// Buildings B1..Bn, building k at (k, 1000 + k).
std::string budynki(int od, int ile) {
  std::string out;
  for (int k = od; k < od + ile; ++k) out += budynek("B" + std::to_string(k), std::to_string(k) + " " + std::to_string(1000 + k));
  return out;
}

// The store writes its rows several to a statement: none may be lost or moved, a short last
// group and a group of exactly one statement's rows included.
TEST(OdbiorcaImportu, TheStoreKeepsEveryRowInFileOrderWhateverTheirCount) {
  for (const int n : {1, zapis_importu::k_wiersze_na_insert - 1, zapis_importu::k_wiersze_na_insert,
                      zapis_importu::k_wiersze_na_insert + 1, 2 * zapis_importu::k_wiersze_na_insert + 3}) {
    SCOPED_TRACE(n);
    test::projekt_testowy prj;
    const auto plik = prj.katalog() / "b.gml";
    test::write_file(plik, test::gml_2021(budynki(1, n)));
    const auto w = czytaj_obiekty(plik, prj.db(), {});
    ASSERT_TRUE(w.ok) << w.blad;
    ASSERT_EQ(prj.ile(), n);
    EXPECT_EQ(w.id_last - w.id_first + 1, n);
    for (int k = 1; k <= n; ++k) {
      const int64_t id = w.id_first + k - 1;
      ASSERT_EQ(prj.tekst("select GML_Id from Obj where ID=" + std::to_string(id)), "PL.T_B" + std::to_string(k));
      // A point's X: a marker first, the coordinate last.
      ASSERT_EQ(prj.tablica(id, "X").back(), static_cast<double>(k));
    }
  }
}

// A feature met again with a newer version while its first row is still held back: the look-up
// must find that row, so the project keeps one current row of it and the old one archived.
TEST(OdbiorcaImportu, AFeatureRepeatedSoonAfterItsFirstRowReplacesThatRow) {
  test::projekt_testowy prj;
  const auto plik = prj.katalog() / "b.gml";
  test::write_file(plik, test::gml_2021(budynki(1, 10) + budynek("B3", "3.5 1003.5", "2022-06-01T00:00:00") +
                                        budynki(11, 60)));
  const auto w = prj.importuj(plik);
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(prj.ile(), 70);
  ASSERT_EQ(prj.ile("GML_Id='PL.T_B3'"), 1);
  EXPECT_NE(prj.tekst("select Attr from Obj where GML_Id='PL.T_B3'").find("2022-06-01T00:00:00"), std::string::npos);
  EXPECT_EQ(prj.tablica(std::stoll(prj.tekst("select ID from Obj where GML_Id='PL.T_B3'")), "X").back(), 3.5);
  EXPECT_EQ(prj.tekst("select count(*) from ArchObj where GML_Id='PL.T_B3'"), "1");
}

// A row refused in the middle of a statement's group or in the short last group: the import
// fails with the refusal's reason and leaves no row of the file.
TEST(OdbiorcaImportu, ARefusedRowFailsTheImportAndLeavesNoRowOfTheFile) {
  for (const char* odmowa : {"B40", "B100"}) {
    SCOPED_TRACE(odmowa);
    test::projekt_testowy prj;
    ASSERT_TRUE(test::odmow_zapisu(prj.db().db(), {"odmowa", "insert", "Obj", std::string("odmowa ") + odmowa, "GML_Id",
                                                   std::string("PL.T_") + odmowa}))
        << prj.db().db().last_error();
    const auto plik = prj.katalog() / "b.gml";
    test::write_file(plik, test::gml_2021(budynki(1, 100)));
    const auto w = prj.importuj(plik);
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.komunikat.find(std::string("odmowa ") + odmowa), std::string::npos) << w.komunikat;
    EXPECT_EQ(prj.ile(), 0);
  }
}

}  // namespace
}  // namespace dira
