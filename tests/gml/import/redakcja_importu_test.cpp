// The map redaction as imports run it: a further import of the same data draws nothing twice,
// and the marks say what was drawn for what.

#include <gtest/gtest.h>

#include "gml/redakcja_mapy.h"
#include "import_fixture.h"
#include "model/import_mapa.h"

namespace dira::test {
namespace {

// The redaction an import asks of the map, without symbol definitions (no server).
struct redakcja_bez_serwera : mapa_importu {
  bool redakcja_mapy(kit::db::store& db, double skala, int dodi, int ob_id, const kodek_obj& schemat) override {
    ustawienia_redakcji u;
    u.skala_mapy = skala;
    u.dodi = dodi;
    u.ob_id = ob_id;
    u.schemat = &schemat;
    return dira::redakcja_mapy(db, u).ok;
  }
  void odswiez_po_imporcie() override {}
};

TEST(RedakcjaImportu, ReimportingAParcelFileKeepsOneSetOfRedactionObjects) {
  const auto powiat = shared_dir() / "data" / "gml" / "county-2015" / "poprawiony.gml";
  const auto dzialka = shared_dir() / "data" / "gml" / "egib2015-parcels" / "221101_1.0001.733.gml";
  projekt_testowy p;
  redakcja_bez_serwera mapa;
  ustawienia_importu u;
  u.mapa = &mapa;
  const auto w = p.importuj(powiat, u);
  ASSERT_TRUE(w.ok) << w.komunikat;
  const int po_powiecie = p.ile("typ like 'RED\\_%' escape '\\'");
  ASSERT_GT(po_powiecie, 0);
  ASSERT_TRUE(p.importuj(dzialka, u).ok);
  const int po_dzialce = p.ile("typ like 'RED\\_%' escape '\\'");
  ASSERT_TRUE(p.importuj(dzialka, u).ok);
  EXPECT_EQ(p.ile("typ like 'RED\\_%' escape '\\'"), po_dzialce);
  ASSERT_TRUE(p.importuj(powiat, u).ok);
  EXPECT_EQ(p.ile("typ like 'RED\\_%' escape '\\'"), po_dzialce);

  // Every redaction object names the object it was drawn for, and that object is marked.
  EXPECT_EQ(p.ile("typ like 'RED\\_%' escape '\\' and redakcja is null"), 0);
  EXPECT_EQ(p.ile("typ like 'RED\\_%' escape '\\' and redakcja not in (select id from Obj)"), 0);
  EXPECT_EQ(p.ile("id in (select redakcja from Obj where typ like 'RED\\_%' escape '\\') and typ not like 'RED\\_%' "
                  "escape '\\' and redakcja is null"),
            0);
}

}  // namespace
}  // namespace dira::test
