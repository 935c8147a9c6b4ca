// The option records of the accounts through "opc" and "dane1": another account's options are
// its own, and of the shared account's record only the map symbols are everyone's.
#include <gtest/gtest.h>

#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "server/uslugi_konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

class OpcjeKont : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    ASSERT_TRUE(s);
    baza = std::move(*s);
    // Account 1 (the shared one), account 2 and its sub-account 3.
    for (int64_t main : {0, 0, 2}) {
      auto u = baza->new_record("AuthUser");
      u["LogonName"] = "konto" + std::to_string(main) + std::to_string(baza->execute_list("select id from AuthUser")->rows.size());
      u["MainUser"] = main;
      ASSERT_GT(baza->add("AuthUser", u), 0);
    }
    for (int64_t user : {1, 2}) {
      auto d = baza->new_record("Dane");
      d["Typ"] = std::string("opc");
      d["User"] = user;
      d["Opc"] = R"({"symb":"S1\r\nLINESTRING(0 0,1 1)\r\n","open_last":"tajne )" + std::to_string(user) + R"("})";
      ASSERT_GT(baza->add("Dane", d), 0);
    }
    dodaj_uslugi_konta(uslugi);
  }

  /// The Opc of the answered record; "?" when the call failed.
  std::string opc(std::string_view metoda, std::map<std::string, std::string> query, int64_t user) {
    kit::db::request_ctx ctx;
    ctx.user_id = user;
    ctx.rights = prawo_konto;
    ctx.table = "Dane";
    ctx.query = std::move(query);
    const auto r = uslugi.dispatch(metoda, ctx, *baza);
    auto rec = baza->new_record("Dane");
    if (r.status != 200 || !kit::db::from_json(r.body, rec)) return "?";
    return kit::to_text(rec["Opc"]);
  }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> baza;
  kit::db::service_registry uslugi;
};

// Any account read the administrator's own options record whole by opc?O=opc&D=1.
TEST_F(OpcjeKont, AnotherAccountsOptionsStayItsOwnButTheSharedSymbolsAreEveryones) {
  struct przypadek {
    const char* nazwa;
    std::string metoda;
    std::map<std::string, std::string> query;
    int64_t user;
    bool symbole, tajne;
  };
  const przypadek przypadki[] = {
      {"the shared record by opc", "opc", {{"O", "opc"}, {"D", "1"}}, 2, true, false},
      {"the shared record by dane1", "dane1", {{"S", "(user=1) and (typ='opc')"}}, 2, true, false},
      {"the shared record by U and T from a sub-account", "dane1", {{"U", "1"}, {"T", "opc"}}, 3, true, false},
      {"the owner's record from a sub-account", "opc", {{"O", "opc"}, {"D", "0"}}, 3, false, false},
      {"the owner's record by dane1", "dane1", {{"U", "2"}, {"T", "opc"}}, 3, false, false},
      {"the administrator's own", "opc", {{"O", "opc"}, {"D", "1"}}, 1, true, true},
      {"the account's own", "dane1", {{"U", "2"}, {"T", "opc"}}, 2, true, true},
      {"the account's own, bare form", "opc", {}, 2, true, true},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const std::string o = opc(p.metoda, p.query, p.user);
    ASSERT_NE(o, "?");
    EXPECT_EQ(o.find("LINESTRING") != std::string::npos, p.symbole) << o;
    EXPECT_EQ(o.find("tajne") != std::string::npos, p.tajne) << o;
  }
}

}  // namespace
}  // namespace dira
