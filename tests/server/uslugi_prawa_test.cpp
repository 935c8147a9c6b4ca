// The rights the program shows its tools by: a right listed on the account's group, read by
// "prawa" for the signed-in account only.
#include "server/uslugi_prawa.h"

#include <gtest/gtest.h>

#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "server/uslugi_konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Rights are worked out from the words in a group's AccessRights and checked in two ways:
// konto_ma_prawo is asked directly on the store, and the "prawa" operation is called through the
// service registry and answers with JSON flags. The accounts belong to groups whose lists hold the
// wanted word, a longer word beginning with it, or to no group. The session's rights travel
// separately in the request context, so the test can set them against what the group says.
TEST(UslugiPrawa, ARightListedOnTheGroupIsTheAccountsOwn) {
  dira::test::temp_dir dir;
  auto s = kit::db::store::open(dir / "konta.db", model_serwera());
  ASSERT_TRUE(s);
  auto& baza = **s;
  ustawienia_kont u;
  u.haslo_domyslne = kit::db::hash_password("poczatek1", 1000);
  ASSERT_TRUE(przygotuj_konta(baza, u));
  const auto grupa = [&](const char* ident, const char* prawa) {
    auto g = baza.new_record("AuthGroup");
    g["Ident"] = std::string(ident);
    g["AccessRights"] = std::string(prawa);
    return baza.add("AuthGroup", g);
  };
  // g is the ID returned by grupa, so in the nested calls below the group is stored before the
  // account that points to it.
  const auto konto = [&](const char* login, int64_t g) {
    auto k = baza.new_record("AuthUser");
    k["LogonName"] = std::string(login);
    k["GroupRights"] = g;
    return baza.add("AuthUser", k);
  };
  // The list mixes a semicolon, a space and a comma, and the right must be found between them as a
  // whole word.
  const int64_t serwis = konto("serwis@biuro.pl", grupa("Serwis", "raporty; uslugi_sieciowe,inne"));
  const int64_t podobne = konto("jan@biuro.pl", grupa("Biuro", "uslugi_sieciowe_stare uslugi"));
  const int64_t bez_grupy = konto("ola@biuro.pl", 0);
  EXPECT_TRUE(konto_ma_prawo(baza, serwis, prawo_uslug_sieciowych));
  EXPECT_FALSE(konto_ma_prawo(baza, podobne, prawo_uslug_sieciowych)) << "a name only like it is no right";
  EXPECT_FALSE(konto_ma_prawo(baza, bez_grupy, prawo_uslug_sieciowych));
  EXPECT_FALSE(konto_ma_prawo(baza, konto_wspolne, prawo_uslug_sieciowych)) << "no account has it by its id";

  kit::db::service_registry uslugi;
  dodaj_uslugi_serwera(uslugi, u);
  const auto prawa = [&](int64_t id, uint32_t r) {
    kit::db::request_ctx ctx;
    ctx.user_id = id;
    ctx.rights = r;
    ctx.verb = kit::db::http_verb::get;
    return uslugi.dispatch("prawa", ctx, baza);
  };
  auto w = prawa(serwis, prawo_konto);
  ASSERT_EQ(w.status, 200);
  auto d = kit::json::doc::parse(w.body);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->root().find("uslugi_sieciowe")->write(), "true");
  w = prawa(podobne, prawo_konto);
  EXPECT_EQ(kit::json::doc::parse(w.body)->root().find("uslugi_sieciowe")->write(), "false");
  // The same account was answered above; with no rights in the session it is refused, whatever its
  // group lists.
  EXPECT_EQ(prawa(serwis, 0).status, 403) << "only for a signed-in account";
  // The administration menus follow the server's administrator right of the session (the
  // group "Admin"), not a login's name.
  const int64_t admin_z_nazwy = konto("Admin2", grupa("Biuro2", "uslugi_sieciowe"));
  EXPECT_EQ(kit::json::doc::parse(prawa(admin_z_nazwy, prawo_konto).body)->root().find("administracja")->write(), "false");
  // The group of serwis is not "Admin"; the bit added to ctx.rights is enough to turn the flag to
  // true.
  EXPECT_EQ(kit::json::doc::parse(prawa(serwis, prawo_konto | prawo_admin).body)->root().find("administracja")->write(),
            "true");

  // The service accounts: the main one is also a service account, a plain one not the main.
  const struct {
    const char* prawa;
    // Expected flags are kept as text because they are compared with the JSON that write() gives.
    const char* serwis;
    const char* glowny;
  } przypadki[] = {
      {"konto_serwisowe_glowne", "true", "true"},
      {"konto_serwisowe", "true", "false"},
      {"konto_serwisowe_stare uslugi_sieciowe", "false", "false"},
  };
  int n = 0;
  for (const auto& c : przypadki) {
    ++n;
    // The counter keeps logins and groups distinct: the first pass makes group G1, the second G2.
    const auto id = konto(("s" + std::to_string(n) + "@biuro.pl").c_str(), grupa(("G" + std::to_string(n)).c_str(), c.prawa));
    auto r = kit::json::doc::parse(prawa(id, prawo_konto).body);
    ASSERT_TRUE(r) << c.prawa;
    EXPECT_EQ(r->root().find("serwis")->write(), c.serwis) << c.prawa;
    EXPECT_EQ(r->root().find("serwis_glowny")->write(), c.glowny) << c.prawa;
  }
}

}  // namespace
}  // namespace dira
