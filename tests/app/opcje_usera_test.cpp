// The per-user values read from the account's server options when the main window shows.
#include <gtest/gtest.h>

#include "common/identyfikatory.h"
#include "common/session.h"
#include "konto_testowe.h"
#include "model/opcje.h"

namespace dira {
namespace {

using OpcjeUsera = KontoTestowe;

TEST_F(OpcjeUsera, AnAccountWithoutOptionsGetsTheDefaults) {
  auto& s = session();
  // These values are set away from their defaults first, so the checks pass only if
  // czytaj_opcje_usera overwrites them when the account has nothing stored.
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
  // The settings run as one group, and the single result of razem stands for them all.
  ASSERT_TRUE(opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    opcje_sesji().ustaw_str(miejsce_opcji::serwer, "tyt_dz", "WYPIS Z REJESTRU");
    opcje_sesji().ustaw_str(miejsce_opcji::serwer, "tyt_jed", "JEDNOSTKA");
    opcje_sesji().ustaw_int(miejsce_opcji::serwer, "no_last_point", 0);
    // ar_map and wypis_skala_auto carry the user's id in their keys, while the titles and
    // no_last_point use plain names.
    opcje_sesji().ustaw_int(miejsce_opcji::serwer, "ar_map" + id(), 0);
    opcje_sesji().ustaw_int(miejsce_opcji::serwer, "wypis_skala_auto" + id(), 1);
    // Only the key with the user id counts for rap_adr_os; the plain name is another option.
    opcje_sesji().ustaw_int(miejsce_opcji::serwer, "rap_adr_os", 1);
  }));
  opcje_sesji().wczytaj(miejsce_opcji::serwer);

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
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "ar_map" + id(), 1));
  czytaj_opcje_usera();
  EXPECT_TRUE(session().ar_map);
  // The flag decides whether the number part keeps the sheet: from "146501_1.0001.AR_1.123/4" it
  // gives "AR_1.123/4" when set and "123/4" when not.
  EXPECT_EQ(id_dz_czesc("146501_1.0001.AR_1.123/4", czesc_id::numer, session().ar_map), "AR_1.123/4");
  // 1 is also what an account without options gets, so it is this 0 that shows the stored value
  // being read. czytaj_opcje_usera is called again to bring it into the session.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "ar_map" + id(), 0));
  czytaj_opcje_usera();
  EXPECT_FALSE(session().ar_map);
  EXPECT_EQ(id_dz_czesc("146501_1.0001.AR_1.123/4", czesc_id::numer, session().ar_map), "123/4");
}

}  // namespace
}  // namespace dira
