// Elevation labels of a 2021 file: the label rules get the elevation table of the import's own
// connection, so an elevation takes the colour of the network that refers to it.
#include <gtest/gtest.h>

#include <set>

#include "gml/import_etykiety.h"
#include "import_fixture.h"
#include "kit/memtable/table.h"
#include "model/etykiety.h"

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

TEST(Etykietowanie, EveryLabelOfTheProjectEarlierImportsIncluded) {
  test::projekt_testowy prj;
  ASSERT_TRUE(prj.importuj(std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/gml/rzedne_2021.gml").ok);
  const int etykiety = prj.ile("Typ='Etykieta'");
  ASSERT_GT(etykiety, 0);
  // Labels an earlier run left as they should not stay: another size, and one of a boundary point.
  ASSERT_TRUE(prj.db().execute("update Obj set Size=99, Kod='' where Typ='Etykieta'"));
  ASSERT_TRUE(prj.db().execute("insert into Obj (Typ, GML_Id) values ('EGB_PunktGraniczny', 'PG1')"));
  ASSERT_TRUE(prj.db().execute("insert into Obj (Typ, Ref, Size) values ('Etykieta', 'PG1', 99)"));

  std::vector<std::pair<int, std::chrono::milliseconds>> zgloszone;
  zdarzenia_importu z;
  z.etykiety = [&](int ile, std::chrono::milliseconds czas) { zgloszone.emplace_back(ile, czas); };
  const auto w = prj.importuj(std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/gml/dzialka_2021.gml", {}, z);
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(prj.ile("Typ='Etykieta' and Ref='PG1'"), 0);
  EXPECT_EQ(prj.ile("Typ='Etykieta' and (Size=99 or Kod='')"), 0);
  ASSERT_EQ(zgloszone.size(), 1u);
  // The earlier import's labels were the ones recomputed (the file brings none of its own).
  EXPECT_EQ(zgloszone[0].first, etykiety);
  EXPECT_EQ(prj.ile("Typ='Etykieta'"), etykiety);
}

TEST(Etykietowanie, AdminCaption) {
  using std::chrono::milliseconds;
  EXPECT_EQ(tytul_etykietowania(12, milliseconds(3456)), "Czas etykiet - ile: 12; czas: 03.456");
  EXPECT_EQ(tytul_etykietowania(0, milliseconds(61007)), "Czas etykiet - ile: 0; czas: 01.007");  // "ss" of the time
}

}  // namespace
}  // namespace dira
