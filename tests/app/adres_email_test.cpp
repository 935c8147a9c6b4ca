// The e-mail rule the password reminder checks before it asks the server.
#include <gtest/gtest.h>

#include "app/adres_email.h"

namespace dira {
namespace {

// Each row gives one address and the verdict expected of poprawny_email, and most of the rejected
// rows differ from an accepted address by a single change.
TEST(AdresEmail, TheReminderRule) {
  struct przypadek {
    const char* nazwa;
    const char* adres;
    bool poprawny;
  };
  const przypadek przypadki[] = {
      {"name.surname with a two-label domain", "jan.kowalski@firma.pl", true},
      {"plus, dash and underscore", "jan+dira_k-5@geo-firma.com.pl", true},
      {"shortest domain", "j@x.pl", true},
      {"domain of three characters", "jan@abc", false},
      {"one character after the domain's first dot", "jan@firma.p", false},
      {"two dots in a row", "jan..kowalski@firma.pl", false},
      {"beginning with a dot", ".jan@firma.pl", false},
      {"a blank", "jan kowalski@firma.pl", false},
      {"trailing blank", "jan@firma.pl ", false},
      {"@@", "jan@@firma.pl", false},
      {".@", "jan.@firma.pl", false},
      {"no @", "jan.firma.pl", false},
      {"empty local part", "@firma.pl", false},
      {"empty", "", false},
      {"second @ in the domain", "jan@firma@x.pl", false},
      {"Polish letter", "łukasz@firma.pl", false},
      {"sub-account login", "jan@firma.pl/biuro", false},
  };
  for (const auto& p : przypadki) {
    // The row's name goes into the failure message, because the address alone hardly shows a
    // trailing blank or an empty text.
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(poprawny_email(p.adres), p.poprawny) << p.adres;
  }
}

}  // namespace
}  // namespace dira
