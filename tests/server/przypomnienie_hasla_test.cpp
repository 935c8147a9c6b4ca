// The password reminder "haslo" over the in-process client: the mail with a new password,
// the pending password and its first use, the same answer for every address, failures that
// keep nothing, and the one method a caller reaches without a session.
#include "server/przypomnienie_hasla.h"

#include <gtest/gtest.h>

#include <regex>

#include "../kit/net/falszywy_smtp.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/base64.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

constexpr const char* adres = "jan.kowalski@firma.pl";
constexpr const char* stare = "stare-haslo";

std::string pole(const kit::db::call_result& r, std::string_view nazwa) {
  auto d = kit::json::doc::parse(r.body);
  if (!d) return "?";
  auto n = d->root().find(nazwa);
  return n ? (n->str() ? *n->str() : n->write()) : "";
}

/// The password of the mail: the indented line of its Base64 body.
std::string haslo_z_listu(const std::string& tresc) {
  const auto cialo = tresc.find("\r\n\r\n");
  if (cialo == std::string::npos) return {};
  std::string b64;
  for (char c : tresc.substr(cialo + 4))
    if (c != '\r' && c != '\n') b64 += c;
  const auto bajty = kit::io::base64_decode(b64);
  if (!bajty) return {};
  const std::string tekst(reinterpret_cast<const char*>(bajty->data()), bajty->size());
  std::smatch m;
  static const std::regex linia(R"(\n    (\S+)\r\n)");
  return std::regex_search(tekst, m, linia) ? m[1].str() : std::string();
}

class PrzypomnienieHasla : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(plik(), model_serwera());
    ASSERT_TRUE(s);
    ustawienia.haslo_domyslne = kit::db::hash_password("poczatek1", 1000);
    ASSERT_TRUE(przygotuj_konta(**s, ustawienia));
    konto(**s, adres, stare, false);
    konto(**s, std::string(adres) + "/biuro", stare, false);
    konto(**s, "nieaktywny@firma.pl", stare, true);
  }

  static void konto(kit::db::store& s, const std::string& login, const std::string& haslo, bool nieaktywne) {
    auto u = s.new_record("AuthUser");
    u["LogonName"] = login;
    u["DisplayName"] = login;
    u["PasswordHashHexa"] = kit::db::hash_password(haslo, 1000);
    u["NieAkt"] = nieaktywne;
    ASSERT_GT(s.add("AuthUser", u), 0);
  }

  std::filesystem::path plik() const { return dir / "konta.db"; }

  kit::net::mail_settings poczta(const dira::test::falszywy_smtp& smtp) const {
    kit::net::mail_settings p;
    p.url = smtp.url();
    p.sender = "dira@biuro.pl";
    p.allow_plain = true;
    p.timeout = std::chrono::milliseconds(10'000);
    return p;
  }

  /// A client that has not signed in, on a server with these mail settings.
  std::unique_ptr<kit::db::rest_client> klient(std::optional<kit::net::mail_settings> p) {
    auto u = ustawienia;
    u.poczta = std::move(p);
    uslugi.push_back(std::make_unique<kit::db::service_registry>());
    dodaj_uslugi_serwera(*uslugi.back(), u);
    return kit::db::make_inprocess(plik(), model_serwera(), *uslugi.back(), true);
  }

  static kit::db::call_result przypomnij(kit::db::rest_client& k, const std::string& l) {
    return k.get("haslo", {{"L", l}, {"T", "Dira.k5"}});
  }

  std::string oczekujace(kit::db::rest_client& k, const std::string& login = adres) {
    const auto v = k.local_store()->one_field_value("AuthUser", "HasloNowe", "logonname=?", {login});
    return v ? kit::to_text(*v) : "?";
  }

  dira::test::temp_dir dir;
  ustawienia_kont ustawienia;
  std::vector<std::unique_ptr<kit::db::service_registry>> uslugi;
};

TEST_F(PrzypomnienieHasla, MailsANewPasswordThatReplacesTheOldOnItsFirstUse) {
  dira::test::falszywy_smtp smtp;
  auto k = klient(poczta(smtp));
  const auto r = przypomnij(*k, adres);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(pole(r, "tekst"), msg_haslo_wyslane(adres));

  const auto listy = smtp.listy();
  ASSERT_EQ(listy.size(), 1u);
  EXPECT_EQ(listy[0].do_kogo, std::vector<std::string>{"<jan.kowalski@firma.pl>"});
  const std::string nowe = haslo_z_listu(listy[0].tresc);
  ASSERT_GE(nowe.size(), 10u);
  EXPECT_TRUE(std::regex_match(nowe, std::regex("[a-km-zA-HJ-NP-Z2-9]+"))) << nowe;
  EXPECT_TRUE(oczekujace(*k).starts_with("pbkdf2$")) << "only a salted hash is kept";
  EXPECT_EQ(oczekujace(*k).find(nowe), std::string::npos);

  // Until the new password is used, the old one still signs in and the new one waits.
  ASSERT_TRUE(k->sign_in(adres, stare));
  EXPECT_EQ(pole(k->get("konto"), "haslo_domyslne"), "false");
  EXPECT_NE(oczekujace(*k), "");

  // The first sign-in with it makes it the password and asks for the user's own.
  ASSERT_TRUE(k->sign_in(adres, nowe));
  EXPECT_EQ(oczekujace(*k), "");
  EXPECT_EQ(pole(k->get("konto"), "haslo_domyslne"), "true");
  EXPECT_FALSE(klient({})->sign_in(adres, stare));
  EXPECT_TRUE(klient({})->sign_in(adres, nowe));

  EXPECT_EQ(k->get("opc", {}, "Dane").status, 403) << "a mailed password changes nothing else";
  ASSERT_EQ(k->put("haslo_zmien", R"({"stare":")" + nowe + R"(","haslo":"wlasne-haslo"})").status, 200);
  EXPECT_EQ(pole(k->get("konto"), "haslo_domyslne"), "false");
  EXPECT_TRUE(klient({})->sign_in(adres, "wlasne-haslo"));
}

TEST_F(PrzypomnienieHasla, EveryOtherAddressGetsTheSameAnswerAndNoMail) {
  dira::test::falszywy_smtp smtp;
  auto k = klient(poczta(smtp));
  for (const char* l : {"nikt@firma.pl", "nieaktywny@firma.pl", "Admin@firma.pl"}) {
    SCOPED_TRACE(l);
    const auto r = przypomnij(*k, l);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(pole(r, "tekst"), msg_haslo_wyslane(l));
  }
  EXPECT_TRUE(smtp.listy().empty());
  EXPECT_EQ(oczekujace(*k, "nieaktywny@firma.pl"), "");

  // A second request within a minute is answered alike but mails nothing more.
  ASSERT_EQ(przypomnij(*k, adres).status, 200);
  const auto drugi = przypomnij(*k, adres);
  EXPECT_EQ(pole(drugi, "tekst"), msg_haslo_wyslane(adres));
  EXPECT_EQ(smtp.listy().size(), 1u);
}

TEST_F(PrzypomnienieHasla, RefusedRequestsAndFailedMailsKeepNothing) {
  dira::test::falszywy_smtp smtp;
  dira::test::falszywy_smtp odmawia(true);
  auto k = klient(poczta(smtp));
  auto bez_poczty = klient({});
  auto zla_poczta = klient(poczta(odmawia));
  struct przypadek {
    const char* nazwa;
    kit::db::rest_client* klient;
    std::string l;
    int status;
    std::string tekst;
  };
  const przypadek przypadki[] = {
      {"sub-account with a slash", k.get(), std::string(adres) + "/biuro", 400, msg_haslo_subkonta},
      {"sub-account with a backslash", k.get(), std::string(adres) + "\\biuro", 400, msg_haslo_subkonta},
      {"no address", k.get(), "", 400, "Wprowadź poprawny adres e-mail!"},
      {"a header hidden in the address", k.get(), std::string(adres) + "\r\nBcc: x@y.pl", 400,
       "Wprowadź poprawny adres e-mail!"},
      {"no mail settings", bez_poczty.get(), adres, 503, msg_haslo_nie_wyslane},
      // The answer an unknown address gets: a failed mail must not tell that the account exists.
      {"the mail server refuses the recipient", zla_poczta.get(), adres, 200, msg_haslo_wyslane(adres)},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto r = przypomnij(*p.klient, p.l);
    EXPECT_EQ(r.status, p.status);
    EXPECT_EQ(pole(r, p.status == 200 ? "tekst" : "errorText"), p.tekst);
    EXPECT_EQ(oczekujace(*k), "") << "no pending password";
    EXPECT_EQ(oczekujace(*k, std::string(adres) + "/biuro"), "");
  }
  EXPECT_TRUE(smtp.listy().empty());
  EXPECT_TRUE(klient({})->sign_in(adres, stare));
}

TEST_F(PrzypomnienieHasla, OnlyTheReminderIsServedWithoutASession) {
  dira::test::falszywy_smtp smtp;
  auto k = klient(poczta(smtp));
  EXPECT_EQ(k->get("konto").status, 401);
  EXPECT_EQ(k->get("opc", {}, "Dane").status, 401);
  EXPECT_EQ(k->put("haslo_zmien", R"({"haslo":"przejete1"})").status, 401);
  EXPECT_EQ(k->put("haslo", "{}").status, 405);
  EXPECT_EQ(przypomnij(*k, "nikt@firma.pl").status, 200);
}

TEST_F(PrzypomnienieHasla, AnOldAccountsFileGainsThePendingPasswordColumn) {
  auto stary = model_serwera();
  for (auto& t : stary.tables)
    if (t.name == "AuthUser") std::erase_if(t.columns, [](const auto& c) { return c.name == "HasloNowe"; });
  const auto plik_stary = dir / "stare_konta.db";
  {
    auto s = kit::db::store::open(plik_stary, stary);
    ASSERT_TRUE(s);
    ASSERT_TRUE(przygotuj_konta(**s, ustawienia));
    EXPECT_FALSE((*s)->update_field("AuthUser", 1, "HasloNowe", std::string("x")));
  }
  auto s = kit::db::store::open(plik_stary, model_serwera());
  ASSERT_TRUE(s);
  ASSERT_TRUE((*s)->update_field("AuthUser", 1, "HasloNowe", std::string("x")));
  EXPECT_EQ(kit::to_text((*s)->one_field_value("AuthUser", "HasloNowe", "id=?", {int64_t{1}}).value_or("")), "x");
}

}  // namespace
}  // namespace dira
