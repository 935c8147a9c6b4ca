// The login dialog's password reminder offscreen, its message boxes replaced: the checks
// before the server is asked, the question, the request and the unconfirmed close.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "../../kit/net/falszywy_smtp.h"
#include "app/start.h"
#include "app/ui/logowanie_dlg.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "server/przypomnienie_hasla.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Login and mailbox in one. The expected question and recipient below spell it out again, so they
// must change together with it.
constexpr const char* adres = "jan.kowalski@firma.pl";

// Runs the reminder from the button to the mail without a network server: the client works
// in-process over an accounts file in the temporary folder, and the letters land in a fake SMTP
// server whose list the tests read.
class Przypomnienie : public ::testing::Test {
 protected:
  void SetUp() override {
    ustawienia_kont u;
    u.haslo_domyslne = kit::db::hash_password("poczatek1", 1000);
    {
      // The block closes this store before the in-process client opens the same file.
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s);
      ASSERT_TRUE(przygotuj_konta(**s, u));
      auto konto = (*s)->new_record("AuthUser");
      konto["LogonName"] = std::string(adres);
      konto["PasswordHashHexa"] = kit::db::hash_password("stare-haslo", 1000);
      ASSERT_GT((*s)->add("AuthUser", konto), 0);
    }
    kit::net::mail_settings p;
    p.url = smtp.url();
    p.sender = "dira@biuro.pl";
    p.allow_plain = true;
    // The mail settings must be in u before the services are registered with it, and the registry
    // must be filled before the client is made over it.
    u.poczta = p;
    dodaj_uslugi_serwera(uslugi, u);
    klient = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    ASSERT_TRUE(klient);
  }

  /// A shown dialog with the login typed, its messages recorded and each question answered so.
  std::unique_ptr<Tlogowanie_dlg> dialog(const std::string& login, bool tak) {
    auto d = std::make_unique<Tlogowanie_dlg>(dir.path());
    // A borrowed pointer: the fixture owns the client, and each test's dialog is destroyed before
    // the fixture.
    d->db_srv = klient.get();
    d->informuj = [this](const std::string& t) { informacje.push_back(t); };
    // The answer is captured by value because the dialog outlives this call.
    d->pytaj = [this, tak](const std::string& t) {
      pytania.push_back(t);
      return tak;
    };
    d->cx_user->setText(QString::fromStdString(login));
    d->show();
    return d;
  }

  // Members are destroyed from the last up: the client goes before the registry and the mail
  // server, and the folder with the accounts file goes last.
  dira::test::temp_dir dir;
  dira::test::falszywy_smtp smtp;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> klient;
  std::vector<std::string> informacje, pytania;
};

TEST_F(Przypomnienie, TheButtonIsAFlatLink) {
  auto d = dialog("", false);
  ASSERT_TRUE(d->btn_remind);
  EXPECT_EQ(d->btn_remind->text(), "Odzyskiwanie hasła");
  EXPECT_TRUE(d->btn_remind->isFlat());
  // A child widget counts as visible only while its window is shown, which dialog() has seen to.
  EXPECT_TRUE(d->btn_remind->isVisible());
}

TEST_F(Przypomnienie, SubAccountsAndNonAddressesAreToldWhyAndNothingIsAsked) {
  struct przypadek {
    const char* nazwa;
    std::string login;
    std::string informacja;
  };
  // The sub-account cases extend an address that is valid by itself, so the separator alone
  // decides which message appears.
  const przypadek przypadki[] = {
      {"sub-account with a slash", std::string(adres) + "/biuro", msg_haslo_subkonta},
      {"sub-account with a backslash", std::string(adres) + "\\biuro", msg_haslo_subkonta},
      {"no address", "Admin", msg_zly_email},
      {"one character after the domain's dot", "jan@firma.p", msg_zly_email},
      {"empty", "", msg_zly_email},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    informacje.clear();
    // Questions would be answered with yes, so one let through by mistake would go on to the
    // request.
    auto d = dialog(p.login, true);
    d->btn_remind->click();
    EXPECT_EQ(informacje, std::vector<std::string>{p.informacja});
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
  }
  // Unlike informacje, pytania is not cleared between cases, so this one check covers all five.
  EXPECT_TRUE(pytania.empty());
  EXPECT_TRUE(smtp.listy().empty());
}

TEST_F(Przypomnienie, YesAsksTheServerShowsItsAnswerAndClosesUnconfirmed) {
  auto d = dialog(adres, true);
  d->btn_remind->click();
  EXPECT_EQ(pytania, std::vector<std::string>{
                         "Zostanie wygenerowane nowe hasło i wysłane na adres \"jan.kowalski@firma.pl\". Kontynuować?"});
  EXPECT_EQ(informacje, std::vector<std::string>{msg_haslo_wyslane(adres)});
  // An ASSERT, because the next line indexes the list.
  ASSERT_EQ(smtp.listy().size(), 1u);
  EXPECT_EQ(smtp.listy()[0].do_kogo, std::vector<std::string>{"<jan.kowalski@firma.pl>"});
  EXPECT_FALSE(d->isVisible());
  // Rejected is also the result of a dialog that was never finished; that it closed is shown by
  // isVisible() above.
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_FALSE(d->ok);
}

TEST_F(Przypomnienie, NoSendsNothing) {
  auto d = dialog(adres, false);
  d->btn_remind->click();
  EXPECT_EQ(pytania.size(), 1u);
  EXPECT_TRUE(informacje.empty());
  EXPECT_TRUE(smtp.listy().empty());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(Przypomnienie, NoServerShowsAnEmptyInformationAndStillCloses) {
  auto d = dialog(adres, true);
  d->db_srv = nullptr;
  d->btn_remind->click();
  // One message with an empty text, not the absence of a message.
  EXPECT_EQ(informacje, std::vector<std::string>{""});
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->ok);
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

class Zapamietane : public ::testing::Test {
 protected:
  test::temp_dir dir;
};

TEST_F(Zapamietane, TheRememberedTokenStandsBehindTheMaskUntilThePasswordIsTyped) {
  zapisz_zapamietane(dir.path(), {true, "biuro@firma.pl", "token-z-serwera"});
  {
    Tlogowanie_dlg dlg(dir.path());
    dlg.show();
    EXPECT_EQ(dlg.cx_user->text(), "biuro@firma.pl");
    EXPECT_FALSE(dlg.cx_pass->text().isEmpty());
    EXPECT_EQ(dlg.focusWidget(), dlg.BitBtn1) << "both fields filled: Enter confirms";
    dlg.BitBtn1Click();
    EXPECT_TRUE(dlg.ok);
    // The saved token is handed over, not the masking text that stands in the password field.
    EXPECT_EQ(dlg.akt_haslo, "token-z-serwera");
  }
  {
    Tlogowanie_dlg dlg(dir.path());
    dlg.cx_pass->setText("wpisane");
    // setText does not emit textEdited, which Qt keeps for the user's own edits, so typing is
    // imitated by emitting it by hand.
    Q_EMIT dlg.cx_pass->textEdited("wpisane");
    dlg.BitBtn1Click();
    EXPECT_EQ(dlg.akt_haslo, "wpisane");
  }
  {
    // Another login typed over the remembered one never takes its token.
    Tlogowanie_dlg dlg(dir.path());
    // Only the login changes here; the password field is left as the dialog filled it.
    dlg.cx_user->setText("inny@firma.pl");
    dlg.BitBtn1Click();
    EXPECT_NE(dlg.akt_haslo, "token-z-serwera");
  }
  {
    Tlogowanie_dlg dlg(dir.path());
    dlg.bez_zapamietanego_hasla();
    dlg.show();
    EXPECT_TRUE(dlg.cx_pass->text().isEmpty());
    EXPECT_EQ(dlg.focusWidget(), dlg.cx_pass) << "a repeated attempt asks for the password";
  }
}

TEST_F(Zapamietane, AutomaticLoginTakesATokenAndNeverAClearPassword) {
  struct przypadek {
    const char* nazwa;
    const char* alog;
    bool ok;
  };
  for (const auto& c : {przypadek{"token", "[log]\nuser=biuro@firma.pl\ntoken=t-123\n", true},
                        przypadek{"clear password", "[log]\nuser=biuro@firma.pl\npass=tajne\n", false},
                        przypadek{"no user", "[log]\ntoken=t-123\n", false}}) {
    SCOPED_TRACE(c.nazwa);
    test::write_file(dir / "alog.ini", c.alog);
    // The remembered login is looked for in the subfolder u and alog.ini in dir, so only alog.ini
    // can supply the data.
    Tlogowanie_dlg dlg(dir / "u", nullptr, dir.path());
    // Called directly instead of waiting for the timer; its return value must agree with ok.
    EXPECT_EQ(dlg.Timer1Timer(), c.ok);
    EXPECT_EQ(dlg.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(dlg.akt_login, "biuro@firma.pl");
      EXPECT_EQ(dlg.akt_haslo, "t-123");
    }
  }
}

}  // namespace
}  // namespace dira
