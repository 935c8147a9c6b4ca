// The program options as the "Opcje" dialog reads and stores them: the user's server options
// under their key forms, the open project's three, opcje.ini, and the session's values.
#include "app/opcje_programu.h"

#include <gtest/gtest.h>

#include "common/session.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "konto_testowe.h"
#include "model/project_model.h"

namespace dira {
namespace {

// Adds an open project to the signed-in account, so that a test can write to the server's options,
// the project's and opcje.ini and load them again.
class OpcjeProgramu : public KontoTestowe {
 protected:
  void SetUp() override {
    KontoTestowe::SetUp();
    auto db = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(db);
    m_projekt = std::move(*db);
    // The session gets a bare pointer and m_projekt stays the owner, so the store is moved into
    // the member first. Only then can the project's options be loaded.
    ustaw_projekt_sesji(m_projekt.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }
  void TearDown() override {
    // m_projekt is destroyed after TearDown but before the base's members, so the session has to
    // let go of the pointer here or it would be left pointing at a closed store.
    ustaw_projekt_sesji(nullptr);
    KontoTestowe::TearDown();
  }
  // Loads the file anew at each call, so a check sees what was written to disk. The fallback
  // "<brak>" tells a missing key from one stored empty.
  std::string ini(const char* sekcja, const char* klucz) {
    return kit::io::ini_file::load(dir / "opcje.ini").read(sekcja, klucz, "<brak>");
  }
  std::unique_ptr<kit::db::store> m_projekt;
};

TEST_F(OpcjeProgramu, TheLabelFactorIsStoredWithTwoDecimalsAndOutOfRangeBecomesTheDefault) {
  // 0.1 and 1.9 are kept, while 0.0, 0.05 and 2.0 fall outside and become 1.15. 1.234 is in range
  // and is stored as 1.23.
  const struct {
    double wpisany;
    const char* zapisany;
  } przypadki[] = {{0.05, "1.15"}, {2.0, "1.15"}, {1.9, "1.90"}, {0.1, "0.10"}, {1.234, "1.23"}, {0.0, "1.15"}};
  for (const auto& p : przypadki) {
    auto o = czytaj_opcje_programu(dir.path(), session().akt_user_id);
    o.wsp_etykiet = p.wpisany;
    zapisz_opcje_programu(o, dir.path(), session().akt_user_id);
    // Both stores are loaded again so that the checks below rest on what was stored.
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // One factor goes to two places: on the server under a key ending in the user's id, in the
    // project under the plain name.
    EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::serwer, "wsp_etykiet" + id(), ""), p.zapisany) << p.wpisany;
    EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "wsp_etykiet", ""), p.zapisany) << p.wpisany;
    // The session holds the stored value, not the typed one: after 1.234 it has 1.23, after 2.0 it
    // has 1.15.
    EXPECT_DOUBLE_EQ(session().opcje_usera.wsp_etykiet, std::stod(p.zapisany)) << p.wpisany;
  }
}

TEST_F(OpcjeProgramu, EveryOptionComesBackFromItsStoreAndTheSessionTakesThem) {
  // Starting from the values just read matters: a field turned from its default and then lost on
  // the way would come back as the default and fail below.
  auto o = czytaj_opcje_programu(dir.path(), session().akt_user_id);
  // Each Boolean turned from its default.
  o.nazwa_wlasna = false;
  o.imiona_r = o.dr_drugie_imie = o.dr_nip = o.dr_pesel = o.dr_do = o.naz_skr = true;
  o.naz_imi = false;
  o.rap_prot_ust_ios = false;
  o.ar_map = false;
  o.sort_os = true;
  o.imp_gml_kontrola = o.imp_gml_zamien_xy = o.imp_gml_arch = o.imp_gml_zaok_xy = o.imp_gml_xml =
      o.imp_gml_redakcja = true;
  o.gml_etyk = false;
  o.dodi_obr_pob = o.dodi_jew_pob = true;
  o.zap_zaz_dz = o.hint_wer_gml = o.dxf_red = true;
  o.open_last = false;
  // Units 0 reach the session as metry being true, which is checked near the end.
  o.jednostki = 0;
  o.schemat = &kodek_obj::schemat_2021();
  o.xsd = "egib_2015";
  o.zakladki = polozenie_zakladek::prawo;
  o.paleta = "Jasna";
  o.prace_start = true;
  const auto w = zapisz_opcje_programu(o, dir.path(), session().akt_user_id);
  // The user's part and the project's part report separately, as the second can fail without a
  // project while the first succeeds.
  EXPECT_TRUE(w.uzytkownik);
  EXPECT_TRUE(w.projekt);

  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  const auto z = czytaj_opcje_programu(dir.path(), session().akt_user_id);
  EXPECT_FALSE(z.nazwa_wlasna);
  EXPECT_TRUE(z.imiona_r && z.dr_drugie_imie && z.dr_nip && z.dr_pesel && z.dr_do && z.naz_skr);
  EXPECT_FALSE(z.naz_imi || z.rap_prot_ust_ios || z.ar_map || z.gml_etyk || z.open_last);
  EXPECT_TRUE(z.sort_os && z.imp_gml_kontrola && z.imp_gml_zamien_xy && z.imp_gml_arch && z.imp_gml_zaok_xy &&
              z.imp_gml_xml && z.imp_gml_redakcja && z.dodi_obr_pob && z.dodi_jew_pob && z.zap_zaz_dz &&
              z.hint_wer_gml && z.dxf_red);
  EXPECT_EQ(z.jednostki, 0);
  EXPECT_TRUE(z.schemat->gml2021());
  EXPECT_EQ(z.xsd, "egib_2015");
  EXPECT_EQ(z.zakladki, polozenie_zakladek::prawo);
  EXPECT_EQ(z.paleta, "Jasna");
  EXPECT_TRUE(z.prace_start);
  // The key forms other parts of the program read.
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "naz_imi" + id(), true));
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "imp_gml_zaok_xy", false));
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "dodi_obr_pob" + id(), false));
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "imp_gml_zamien_xy", false));
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "zakladki", -1), 3);
  // This option lives in opcje.ini rather than in either option store, and true is written there
  // as 1.
  EXPECT_EQ(ini("Opc", "prace_start"), "1");

  const auto& s = session();
  // The session has these values without a call to czytaj_opcje_usera.
  EXPECT_TRUE(s.opcje_usera.metry);
  EXPECT_FALSE(s.opcje_usera.naz_imi);
  EXPECT_FALSE(s.opcje_usera.nazwa_wlasna);
  EXPECT_FALSE(s.rap_prot_ust_ios);
  EXPECT_FALSE(s.ar_map);
  EXPECT_FALSE(s.gml_etyk);
  EXPECT_TRUE(s.sort_os);
  EXPECT_TRUE(dira::kodek(s).gml2021());
  EXPECT_TRUE(s.dr_pesel && s.dr_nip && s.dr_do && s.imiona_r && s.naz_skr && s.dr_drugie_imie);
}

TEST_F(OpcjeProgramu, TheSkinIsStoredWhicheverItIsAndNoTabPlaceLeavesTheStoredOne) {
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "zakladki", 2));
  // No reload is needed after ustaw_int: the set value is seen by the next read, here 2 as the
  // bottom place.
  auto o = czytaj_opcje_programu(dir.path(), session().akt_user_id);
  EXPECT_EQ(o.zakladki, polozenie_zakladek::dol);
  // An empty place means no choice, so saving must leave the stored 2 alone instead of writing a
  // default over it.
  o.zakladki.reset();
  // The first skin of the list is stored too (it was the one choice never written).
  o.skin = "TheBezier";
  zapisz_opcje_programu(o, dir.path(), session().akt_user_id);
  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "zakladki", -1), 2);
  EXPECT_EQ(ini("Wyglad", "skin"), "TheBezier");
  // Unlike the tab place, an empty skin is a value of its own: it replaces "TheBezier" and reads
  // back as "", not as "<brak>".
  o.skin.clear();
  zapisz_opcje_programu(o, dir.path(), session().akt_user_id);
  EXPECT_EQ(ini("Wyglad", "skin"), "");
  EXPECT_EQ(czytaj_opcje_programu(dir.path(), session().akt_user_id).skin, "");

  // A stored number that names no place gives none.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "zakladki", 7));
  EXPECT_FALSE(czytaj_opcje_programu(dir.path(), session().akt_user_id).zakladki);
}

TEST_F(OpcjeProgramu, WithoutAProjectItsOptionsShowTheirDefaultsAndTheUsersAreStillStored) {
  // Both options are set away from their defaults while the project is open, so values left over
  // from it would show up in the checks after it is taken from the session.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "gml2021", 1));
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "imp_gml_zamien_xy", 1));
  ustaw_projekt_sesji(nullptr);
  auto o = czytaj_opcje_programu(dir.path(), session().akt_user_id);
  EXPECT_FALSE(o.schemat->gml2021());
  EXPECT_FALSE(o.imp_gml_zamien_xy);
  o.sort_os = true;
  // The save still goes through for the user's options; only the projekt flag tells the caller
  // that the project's part was not stored.
  const auto w = zapisz_opcje_programu(o, dir.path(), session().akt_user_id);
  EXPECT_TRUE(w.uzytkownik);
  EXPECT_FALSE(w.projekt);
  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "sort_os" + id(), false));
}

}  // namespace
}  // namespace dira
