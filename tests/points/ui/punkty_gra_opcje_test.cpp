// The update window's two settings are the signed-in user's options on the account server: the
// threshold and the Operat setting a window closes with are the next window's, under keys that
// carry the user's id; the project's store does not get them.
#include <gtest/gtest.h>

#include <QAction>
#include <QSpinBox>

#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "server/konta.h"
#include "support/test_support.h"
#include "points/ui/punkty_gra_dlg.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;

TEST(AktualizacjaOpcje, TheThresholdAndTheOperatSettingAreTheUsersAtTheNextWindow) {
  test::temp_dir dir;
  const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
  {
    auto s = kit::db::store::open(dir.path() / "konta.db", model_serwera());
    ASSERT_TRUE(s && przygotuj_konta(**s, u));
  }
  kit::db::service_registry uslugi;
  dodaj_uslugi_serwera(uslugi, u);
  auto srv = kit::db::make_inprocess(dir.path() / "konta.db", model_serwera(), uslugi, true);
  ASSERT_TRUE(srv && srv->sign_in("User", "poczatek1"));
  ASSERT_EQ(srv->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-nowe"})").status, 200);
  test::projekt_gml p{{}};
  opcje_sesji().ustaw_projekt(&p.db());
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  opcje_sesji().ustaw_serwer(srv.get());
  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  kontekst k;
  k.Database = &p.db();
  k.akt_user_id = static_cast<int>(srv->user().id);
  const std::string id = std::to_string(k.akt_user_id);
  {
    Tpunkty_gra_dlg d(k, {}, dir.path());
    EXPECT_EQ(d.cx_odch->value(), 15);
    EXPECT_TRUE(d.mnu_operat->isChecked());
    d.cx_odch->setValue(22);
    d.mnu_operat->setChecked(false);
    d.reject();
  }
  // Read back from the server, not from the cache.
  opcje_sesji().ustaw_serwer(nullptr);
  opcje_sesji().ustaw_serwer(srv.get());
  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "odch_pkt" + id, -1), 22);
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "punkty_gra_operat" + id, -1), 0);
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "odch_pkt" + id, -1), -1);
  {
    Tpunkty_gra_dlg d(k, {}, dir.path());
    EXPECT_EQ(d.cx_odch->value(), 22);
    EXPECT_FALSE(d.mnu_operat->isChecked());
  }
  opcje_sesji().wyczysc();
}

}  // namespace
