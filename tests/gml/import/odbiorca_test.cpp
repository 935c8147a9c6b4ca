// The reader's receiver: the rows the GML reader builds go to any implementation of
// odbiorca_importu, the project store's (zapis_importu) being one of them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gml/import_czytnik.h"
#include "import_fixture.h"

namespace dira {
namespace {

std::string budynek(const std::string& lokalny, const std::string& xy) {
  return "<gml:featureMember><egb:EGB_Budynek gml:id=\"" + lokalny + "\"><egb:idIIP><egb:lokalnyId>" + lokalny +
         "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>2021-01-01T00:00:00</egb:wersjaId>"
         "</egb:idIIP><egb:startWersjaObiekt>2021-01-01T00:00:00</egb:startWersjaObiekt><egb:geometria><gml:Point "
         "srsName=\"urn:ogc:def:crs:EPSG::2178\"><gml:pos>" +
         xy + "</gml:pos></gml:Point></egb:geometria></egb:EGB_Budynek></gml:featureMember>\n";
}

/// Keeps the rows in memory; its dodaj fails from the `psuj_od`-th row on.
class odbiorca_w_pamieci final : public odbiorca_importu {
 public:
  std::vector<wiersz_obj> obiekty;
  std::vector<wiersz_karto> karto;
  int psuj_od = 0;

  int64_t dodaj(const wiersz_obj& w) override {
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

}  // namespace
}  // namespace dira
