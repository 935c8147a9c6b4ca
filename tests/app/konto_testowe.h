#pragma once
// The in-process account server with its built-in accounts, signed in as "Admin" (its first
// password changed), as the session's server; the user's option store loaded. The session is
// put back afterwards (test::sesja_testowa).
#include <gtest/gtest.h>

#include <string>

#include "app/sesja.h"
#include "app/start.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "model/opcje.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {

class KontoTestowe : public ::testing::Test {
 protected:
  void SetUp() override {
    ustawienia_programu u;
    u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
    m_polaczenie = polacz_z_serwerem(u, dir.path());
    ASSERT_TRUE(m_polaczenie.klient);
    ASSERT_TRUE(m_polaczenie.klient->sign_in("Admin", "pierwsze"));
    // The server serves nothing else until the first password is changed.
    ASSERT_EQ(zmien_haslo(*m_polaczenie.klient, "pierwsze", "drugie-haslo"), zmiana_hasla::zmienione);
    auto& s = session();
    ustaw_serwer_sesji(m_polaczenie.klient.get());
    s.akt_user_id = static_cast<int>(s.db_srv->user().id);
    s.main_user_id = s.akt_user_id;
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
  }
  void TearDown() override { opcje_sesji().wyczysc(); }
  std::string id() const { return std::to_string(session().akt_user_id); }

  test::sesja_testowa m_sesja;  ///< first: the session goes back after the server's client is gone
  dira::test::temp_dir dir;
  polaczenie_serwera m_polaczenie;
};

}  // namespace dira
