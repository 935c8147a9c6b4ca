// Elevation labels of a 2021 file: the label rules get the elevation table of the import's own
// connection, so an elevation takes the colour of the network that refers to it.
#include <gtest/gtest.h>

#include <set>

#include "import_fixture.h"
#include "kit/memtable/table.h"
#include "map/etykiety.h"

namespace dira {
namespace {

const std::string ns = "PL.PZGiK.1.GESUT";

TEST(EtykietyRzednych, KolorSieciZTabeliPolaczeniaImportu) {
  test::projekt_testowy prj;
  // A gas pipe and a water device refer to two elevations; a third is referred to by nothing.
  const auto plik = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/gml/rzedne_2021.gml";

  std::set<const kit::mem::table*> tabele;
  std::set<std::string> rzedne_w_tabeli;
  ustawienia_importu u;
  u.etykieta_obj_ustal = [&](std::string_view gml_id, std::string_view klasa, std::string_view kod,
                             std::string_view attr, kit::mem::table* rzedne, etykieta_rekord& r) {
    tabele.insert(rzedne);
    for (bool jest = rzedne && rzedne->first(); jest; jest = rzedne->next())
      rzedne_w_tabeli.insert(rzedne->as_text("rzedna"));
    const auto doc = kit::json::doc::parse(attr);
    pola_etykiety e{r.etykieta, r.size, r.kolor};
    etykieta_obj_ustal({}, gml_id, klasa, kod, doc ? &*doc : nullptr, rzedne, e);
    r = {e.etykieta, e.size, e.kolor};
  };
  const auto w = prj.importuj(plik, u);
  ASSERT_TRUE(w.ok) << w.komunikat;

  // One table for the whole run, read inside the run's transaction from its own objects.
  ASSERT_EQ(tabele.size(), 1u);
  EXPECT_NE(*tabele.begin(), nullptr);
  EXPECT_EQ(rzedne_w_tabeli, (std::set<std::string>{ns + "_R1", ns + "_R2"}));

  const struct {
    const char* rzedna;
    const char* tekst;
    int kolor;
  } przypadki[] = {
      {"R1", "101.25", 0x00BFBF},  // the gas pipe's network
      {"R2", "99.10", 0xFF0000},   // the device's rodzajSieci
      {"R3", "98.00", 0},          // referred to by nothing: the colour it was read with
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.rzedna);
    const std::string gdzie = "Typ='Etykieta' and Ref='" + ns + "_" + p.rzedna + "'";
    ASSERT_EQ(prj.ile(gdzie), 1);
    EXPECT_EQ(prj.tekst("select Etykieta from Obj where " + gdzie), p.tekst);
    EXPECT_EQ(prj.tekst("select Size from Obj where " + gdzie), "15");
    EXPECT_EQ(prj.tekst("select Kolor from Obj where " + gdzie), std::to_string(p.kolor));
  }
}

}  // namespace
}  // namespace dira
