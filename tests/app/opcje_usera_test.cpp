// The per-user values read from the account's server options when the main window shows.
#include <gtest/gtest.h>

#include "app/start.h"
#include "common/identyfikatory.h"
#include "common/opcje.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// The in-process account server with its built-in accounts, signed in as "Admin".
class OpcjeUsera : public ::testing::Test {
 protected:
  void SetUp() override {
    ustawienia_programu u;
    u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
    m_polaczenie = polacz_z_serwerem(u, dir.path());
    ASSERT_TRUE(m_polaczenie.klient);
    ASSERT_TRUE(m_polaczenie.klient->sign_in("Admin", "pierwsze"));
    auto& s = session();
    m_zapis = s;
    s.db_srv = m_polaczenie.klient.get();
    s.akt_user_id = static_cast<int>(s.db_srv->user().id);
    s.main_user_id = s.akt_user_id;
    opc_wczytaj(opc_serwer);
  }
  void TearDown() override {
    opc_wyczysc();
    session() = m_zapis;
  }
  std::string id() const { return std::to_string(session().akt_user_id); }

  dira::test::temp_dir dir;
  polaczenie_serwera m_polaczenie;
  session_state m_zapis;
};

TEST_F(OpcjeUsera, AnAccountWithoutOptionsGetsTheDefaults) {
  auto& s = session();
  s.ar_map = false;
  s.opcje_usera.tyt_dz.clear();
  s.opcje_usera.no_last_point = false;
  s.opcje_usera.rap_adr_os = true;
  czytaj_opcje_usera();
  EXPECT_TRUE(s.ar_map);
  EXPECT_EQ(s.opcje_usera.tyt_dz, "INFORMACJA Z REJESTRU GRUNTÓW");
  EXPECT_EQ(s.opcje_usera.tyt_jed, "WYPIS DLA JEDNOSTKI REJESTROWEJ");
  EXPECT_TRUE(s.opcje_usera.no_last_point);
  EXPECT_FALSE(s.opcje_usera.rap_adr_os);
  EXPECT_FALSE(s.opcje_usera.wypis_skala_auto);
}

TEST_F(OpcjeUsera, StoredValuesAreReadUnderTheirOwnKeyForms) {
  opc_wsad = true;
  opc_set_str(opc_serwer, "tyt_dz", "WYPIS Z REJESTRU");
  opc_set_str(opc_serwer, "tyt_jed", "JEDNOSTKA");
  opc_set_bool(opc_serwer, "no_last_point", false);
  opc_set_bool(opc_serwer, "ar_map" + id(), false);
  opc_set_bool(opc_serwer, "wypis_skala_auto" + id(), true);
  // Only the key with the user id counts for rap_adr_os; the plain name is another option.
  opc_set_bool(opc_serwer, "rap_adr_os", true);
  opc_wsad = false;
  ASSERT_TRUE(opc_zapisz(opc_serwer));
  opc_wczytaj(opc_serwer);

  czytaj_opcje_usera();
  const auto& o = session().opcje_usera;
  EXPECT_EQ(o.tyt_dz, "WYPIS Z REJESTRU");
  EXPECT_EQ(o.tyt_jed, "JEDNOSTKA");
  EXPECT_FALSE(o.no_last_point);
  EXPECT_TRUE(o.wypis_skala_auto);
  EXPECT_FALSE(o.rap_adr_os);
  EXPECT_FALSE(session().ar_map);
}

TEST_F(OpcjeUsera, TheSheetFlagOfIdentifiersIsTheSessionsFlag) {
  ASSERT_TRUE(opc_set_bool(opc_serwer, "ar_map" + id(), true));
  czytaj_opcje_usera();
  EXPECT_TRUE(ar_map);
  EXPECT_EQ(id_dz_czesc("146501_1.0001.AR_1.123/4", 2), "AR_1.123/4");
  ASSERT_TRUE(opc_set_bool(opc_serwer, "ar_map" + id(), false));
  czytaj_opcje_usera();
  EXPECT_FALSE(ar_map);
  EXPECT_EQ(id_dz_czesc("146501_1.0001.AR_1.123/4", 2), "123/4");
}

}  // namespace
}  // namespace dira
