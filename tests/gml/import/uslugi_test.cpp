// The import with the shared helpers it calls itself: the class of a presentation-only object
// from its symbol code.
#include <gtest/gtest.h>

#include "import_fixture.h"

namespace dira {
namespace {

std::string prezentacja(const std::string& id, const std::string& kod) {
  return "<gml:featureMember><egb:KR_ObiektKarto gml:id=\"" + id + "\"><egb:kodKarto>" + kod +
         "</egb:kodKarto><egb:geometria><gml:LineString srsName=\"EPSG:2178\"><gml:posList>5500000 7500000 "
         "5500010 7500010 5500020 7500000</gml:posList></gml:LineString></egb:geometria></egb:KR_ObiektKarto>"
         "</gml:featureMember>\n";
}

TEST(PlikSamychPrezentacji, KlasaZKoduSymbolu) {
  test::projekt_testowy prj;
  const auto plik = prj.katalog() / "karto.gml";
  test::write_file(plik, test::gml_2021(prezentacja("a", "SUEP") + prezentacja("b", "OTRS") + prezentacja("c", "XYZ")));
  const auto w = prj.importuj(plik);
  ASSERT_TRUE(w.ok) << w.komunikat;
  const auto klasy = prj.klasy();
  EXPECT_EQ(klasy.count("GES_PrzewodElektroenergetyczny") ? klasy.at("GES_PrzewodElektroenergetyczny") : 0, 1);
  EXPECT_EQ(klasy.count("OT_Rzedna") ? klasy.at("OT_Rzedna") : 0, 1);
  // A code of no class leaves a bare presentation, which a 2021 project does not keep.
  EXPECT_EQ(prj.ile("Typ='obKarto'"), 0);
}

}  // namespace
}  // namespace dira
