// The dictionary of allowed land-use classes on an account server: none at first, the shared
// default copied into the user's own record on the first reading, the user's own read back as
// stored (empty codes as empty texts), without a server nothing.
#include <gtest/gtest.h>

#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "reports/analiza_klasouzytkow.h"
#include "server/uslugi_konta.h"
#include "support/test_support.h"

namespace {

using namespace dira;

/// Accounts: the shared account 1 and account 2 ("jan"). Sign-in trusts the login.
class slownik_klu : public testing::Test {
 protected:
  void SetUp() override {
    dodaj_uslugi_konta(m_registry);
    m_registry.sign_in = [](kit::db::store& s, std::string_view login, std::string_view,
                            const kit::db::unlocked_runner&) -> std::optional<kit::db::signed_in> {
      auto row = s.retrieve("AuthUser", "logonname=?", {std::string(login)}, "ID");
      if (!row) return std::nullopt;
      return kit::db::signed_in{{row->id, std::string(login), {}}, 0};
    };
    m_server = kit::db::make_inprocess(m_dir / "srv.db", model_serwera(), m_registry, true);
    ASSERT_TRUE(m_server);
    auto& accounts = *m_server->local_store();
    for (const char* login : {"wspolne", "jan"}) {
      auto u = accounts.new_record("AuthUser");
      u["LogonName"] = std::string(login);
      u["MainUser"] = int64_t{0};
      ASSERT_GT(accounts.add("AuthUser", u), 0);
    }
  }
  test::temp_dir m_dir;
  kit::db::service_registry m_registry;
  std::unique_ptr<kit::db::rest_client> m_server;
};

TEST_F(slownik_klu, the_shared_dictionary_becomes_the_users_own_and_his_edits_stay_his) {
  ASSERT_TRUE(m_server->sign_in("jan", ""));
  EXPECT_TRUE(slownik_klu_wczytaj(m_server.get(), 2).empty()) << "neither the user's nor a shared one";

  ASSERT_TRUE(m_server->sign_in("wspolne", ""));
  const std::vector<klasa_slownika> wspolny{{"R", "R", "IIIa"}, {"dr", "", ""}};
  ASSERT_TRUE(slownik_klu_zapisz(m_server.get(), 1, wspolny));

  ASSERT_TRUE(m_server->sign_in("jan", ""));
  EXPECT_EQ(slownik_klu_wczytaj(m_server.get(), 2), wspolny);
  // His own copy now: his edits do not reach the shared one.
  const auto wlasny = opc_srv_pobierz(*m_server, "slo_uz", false);
  ASSERT_TRUE(wlasny && wlasny->id() > 0);
  EXPECT_EQ(wlasny->user(), 2);
  std::vector<klasa_slownika> zmieniony = wspolny;
  zmieniony.push_back({"B", "R", "IVa"});
  ASSERT_TRUE(slownik_klu_zapisz(m_server.get(), 2, zmieniony));
  EXPECT_EQ(slownik_klu_wczytaj(m_server.get(), 2), zmieniony);
  ASSERT_TRUE(m_server->sign_in("wspolne", ""));
  EXPECT_EQ(slownik_klu_wczytaj(m_server.get(), 1), wspolny);

  EXPECT_TRUE(slownik_klu_wczytaj(nullptr, 2).empty());
  EXPECT_FALSE(slownik_klu_zapisz(nullptr, 2, zmieniony));
}

}  // namespace
