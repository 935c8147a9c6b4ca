/*
 * Dispatches account services by method name through a registry, with no network between, and
 * checks the status and JSON body that come back. The fixture registers the services, opens a
 * store in a temporary directory and inserts accounts and then records, so the tests can rely on
 * the IDs that follow from insertion order. The last test leaves the dispatcher aside and signs in
 * directly against the same store.
 */
#include "server/uslugi_konta.h"

#include <gtest/gtest.h>

#include "kit/db/rest.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

/// The server's services called directly as account 2 (its sub-account 3, and account 4 of
/// its own), over a temporary server file holding one named record per account.
class uslugi_konta : public testing::Test {
 protected:
  void SetUp() override {
    dira::dodaj_uslugi_konta(m_registry);
    auto s = kit::db::store::open(m_dir / "srv.db", dira::model_serwera());
    ASSERT_TRUE(s.has_value());
    m_store = std::move(*s);
    // The position in the list gives the account's ID, so the third entry makes account 3 a
    // sub-account of 2. The logon name is the number of rows already there plus one: konto1 to
    // konto4.
    for (int64_t main : {0, 0, 2, 0}) {
      auto u = m_store->new_record("AuthUser");
      u["LogonName"] = "konto" + std::to_string(m_store->execute_list("select id from AuthUser")->rows.size() + 1);
      u["MainUser"] = main;
      ASSERT_GT(m_store->add("AuthUser", u), 0);
    }
    // The records get IDs 1, 2 and 3 for accounts 1, 2 and 4, so record 3 belongs to account 4.
    // The test by ID depends on this offset.
    for (int64_t user : {1, 2, 4}) {
      auto d = m_store->new_record("Dane");
      d["Typ"] = std::string("infodef");
      d["User"] = user;
      d["Uwagi"] = "konta " + std::to_string(user);
      ASSERT_GT(m_store->add("Dane", d), 0);
    }
  }

  kit::db::call_result get(std::string_view method, std::map<std::string, std::string> query, int64_t user = 2,
                           int64_t id = 0, std::string table = "Dane") {
    kit::db::request_ctx ctx;
    ctx.user_id = user;
    ctx.table = table;
    ctx.id = id;
    ctx.query = std::move(query);
    return m_registry.dispatch(method, ctx, *m_store);
  }

  dira::test::temp_dir m_dir;
  kit::db::service_registry m_registry;
  std::unique_ptr<kit::db::store> m_store;
};

TEST_F(uslugi_konta, dane1_answers_only_the_known_condition_form) {
  struct row {
    const char* name;
    std::map<std::string, std::string> query;
    int64_t user;
    int status;
    const char* uwagi;  // of the answered record; "" for an empty record
  };
  const row rows[] = {
      {"shared record by condition", {{"S", "(user=1) and (typ='infodef')"}}, 2, 200, "konta 1"},
      {"own record by parameters", {{"U", "2"}, {"T", "infodef"}}, 2, 200, "konta 2"},
      {"owner's record from a sub-account", {{"S", "(USER = 2) AND (typ='infodef')"}}, 3, 200, "konta 2"},
      {"unknown name", {{"S", "(user=2) and (typ='brak')"}}, 2, 200, ""},
      {"another account", {{"S", "(user=4) and (typ='infodef')"}}, 2, 403, nullptr},
      {"any other SQL", {{"S", "(user=2) or (1=1)"}}, 2, 400, nullptr},
      {"a quote smuggled in", {{"S", "(user=2) and (typ='a'') or (''='')"}}, 2, 400, nullptr},
      {"nothing asked", {}, 2, 400, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto answer = get("dane1", r.query, r.user);
    EXPECT_EQ(answer.status, r.status);
    // A null uwagi marks a refused request, whose body is not parsed.
    if (!r.uwagi) continue;
    auto rec = m_store->new_record("Dane");
    ASSERT_TRUE(kit::db::from_json(answer.body, rec));
    EXPECT_EQ(kit::to_text(rec["Uwagi"]), r.uwagi);
  }
}

TEST_F(uslugi_konta, dane1_by_id_hides_other_accounts_records) {
  auto rec = m_store->new_record("Dane");
  ASSERT_TRUE(kit::db::from_json(get("dane1", {}, 2, 2).body, rec));
  EXPECT_EQ(rec.id, 2);
  // The same rec is filled again, so ID 0 also proves that the answer overwrites the 2 left from
  // the call before.
  ASSERT_TRUE(kit::db::from_json(get("dane1", {}, 2, 3).body, rec));
  EXPECT_EQ(rec.id, 0);
  EXPECT_EQ(get("dane1", {}, 2, 2, "Dokument").status, 404);
}

TEST_F(uslugi_konta, sign_in_needs_the_password_and_an_active_account) {
  auto u = m_store->new_record("AuthUser");
  u["LogonName"] = std::string("geodeta");
  u["PasswordHashHexa"] = kit::db::hash_password("tajne hasło");
  // The new ID ends up in u.id, which the comparison and the update below use.
  ASSERT_GT(m_store->add("AuthUser", u), 0);
  const auto who = dira::zaloguj_konto(*m_store, "geodeta", "tajne hasło");
  ASSERT_TRUE(who.has_value());
  EXPECT_EQ(who->user.id, u.id);
  EXPECT_FALSE(dira::zaloguj_konto(*m_store, "geodeta", "inne"));
  EXPECT_FALSE(dira::zaloguj_konto(*m_store, "nikt", "tajne hasło"));
  // Set after the checks above, so that refusing the same correct password can come from this flag
  // alone.
  ASSERT_TRUE(m_store->update_field("AuthUser", u.id, "NieAkt", true));
  EXPECT_FALSE(dira::zaloguj_konto(*m_store, "geodeta", "tajne hasło"));
}

}  // namespace
