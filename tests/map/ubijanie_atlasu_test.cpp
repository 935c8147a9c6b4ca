// The atlas's writes killed (kill -9) at several moments: a frame's map being generated and a
// sheet's WZDE document being stored. The project passes PRAGMA integrity_check afterwards and
// holds the frame's old map or its whole new one, the document before or after, nothing between
// (tests/support/ubijanie.h).
#include <gtest/gtest.h>

#include "kit/gis/map.h"
#include "map/mapa_projektu.h"
#include "map/mapy_atlasu.h"
#include "model/atlas.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "support/projekt_testow.h"
#include "support/ubijanie.h"

namespace {

namespace gis = kit::gis;

/// A parcel divided into two by a line, its boundary points and a sheet frame of 1:500 over it,
/// with the frame's map of an earlier run and a WZDE document of the sheet.
class UbijanieAtlasu : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    if (!dira::test::dziecko_ubijania()) GTEST_SKIP() << "child side of the kill tests";
    if (na_serwerze()) GTEST_SKIP() << "a project file's kill";
    maly_projekt::SetUp();
    prostokat("Obj", "EGB_DzialkaEwidencyjna", 0, 0, 50, 100, R"({"idDzialki":"P.12/1","idDzialkiDzielonej":"P.12"})");
    prostokat("Obj", "EGB_DzialkaEwidencyjna", 50, 0, 100, 100, R"({"idDzialki":"P.12/2","idDzialkiDzielonej":"P.12"})");
    obiekt("Obj", "Linie", {1e20, 2, -10, 110}, {1e20, 2, 50, 50}, "{}");
    for (double e = 0; e <= 100; e += 10) obiekt("Obj", "EGB_PunktGraniczny", {1e20, 0, 0}, {1e20, 0, e}, "{}");
    ramka = obiekt("Obj", dira::typ_atlasu("P"), {1e20, 2, 117.5, -17.5, -17.5, 117.5, 117.5}, {1e20, 2, 95, 95, 5, 5, 95}, "");
    m_db->update_field("Obj", ramka, "Attr",
                       std::string(R"({"Skala":500,"idDzialki":"P.12","__oznRamki":"dodi_500","__idMapy":)") +
                           std::to_string(ramka) + "}");
    for (int i = 0; i < 40; ++i) {
      auto s = m_db->new_record("Obj");
      s["Typ"] = std::string("Stara_ATLAS");
      s["Dira"] = ramka;
      m_db->add("Obj", s);
    }
    ASSERT_GT(dira::zapisz_dokument_arkusza(*m_db, ramka, dira::dokument_arkusza::wzde, std::string(1000, 'a'), "wzde",
                                            "stary", false),
              0);
  }
  int64_t obiekt(const char* tabela, const std::string& typ, std::vector<double> x, std::vector<double> y,
                 const std::string& attr) {
    auto r = m_db->new_record(tabela);
    r["Typ"] = typ;
    r["Visible"] = true;
    if (!attr.empty()) r["Attr"] = attr;
    r["GML_Id"] = "g" + std::to_string(++m_n);
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add(tabela, r);
  }
  int64_t prostokat(const char* tabela, const std::string& typ, double e0, double n0, double e1, double n1,
                    const std::string& attr) {
    return obiekt(tabela, typ, {1e20, 1, n0, n0, n1, n1, n0}, {1e20, 1, e0, e1, e1, e0, e0}, attr);
  }
  int64_t ramka = 0;
  int m_n = 0;
};

TEST_F(UbijanieAtlasu, DzieckoGenerowania) {
  gis::map m;
  dira::mapa_projektu mp(m);
  mp.wczytaj_mape(m_k, 0);
  dira::zlecenie_map_atlasu z;
  z.atlas = "P";
  z.zakres = dira::zakres_map_atlasu::wszystkie;
  z.teraz = "2026-01-01T00:00:00";
  dira::opcje_map_atlasu o;
  o.podzial_war = "Linie";
  dira::test::plik_dziecka(*m_db, m_dir / "p.kk5");
  auto& l = dira::test::ubijaj(m_db->db().native());
  ASSERT_FALSE(dira::generuj_mapy_atlasu(*m_db, m, z, o).blad);
  dira::test::koniec_dziecka(*m_db, l);
}

TEST_F(UbijanieAtlasu, DzieckoZapisuWzde) {
  dira::test::plik_dziecka(*m_db, m_dir / "p.kk5");
  auto& l = dira::test::ubijaj(m_db->db().native());
  // A document of several pages of the file (its blob written in parts).
  ASSERT_GT(dira::zapisz_dokument_arkusza(*m_db, ramka, dira::dokument_arkusza::wzde, std::string(300'000, 'w'), "wzde",
                                          "nowy", false),
            0);
  dira::test::koniec_dziecka(*m_db, l);
}

TEST(UbijanieAtlasuRodzic, AKilledFramesGenerationLeavesItsOldMapOrTheWholeNewOne) {
  if (dira::test::baza_testow_na_serwerze()) GTEST_SKIP() << "a project file's kill";
  dira::test::sprawdz_ubijanie("UbijanieAtlasu.DzieckoGenerowania");
}

TEST(UbijanieAtlasuRodzic, AKilledWzdeWriteLeavesTheDocumentBeforeOrAfter) {
  if (dira::test::baza_testow_na_serwerze()) GTEST_SKIP() << "a project file's kill";
  dira::test::sprawdz_ubijanie("UbijanieAtlasu.DzieckoZapisuWzde");
}

}  // namespace
