#pragma once
// The account server in the process for the stamps' tests: the user "User" signed in with a
// password already changed, so that every call is let through.

#include <gtest/gtest.h>

#include <memory>

#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira::test {

struct serwer_kont {
  temp_dir dir;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> srv;
  int64_t user = 0;

  /// False (and a failure added) when the server could not be made.
  bool przygotuj() {
    const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), {}, false};
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      if (!s || !przygotuj_konta(**s, u)) return false;
    }
    dodaj_uslugi_serwera(uslugi, u);
    srv = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    if (!srv || !srv->sign_in("User", "haslo1")) return false;
    if (srv->put("haslo_zmien", R"({"stare":"haslo1","haslo":"haslo2"})").status != 200) return false;
    user = srv->user().id;
    return true;
  }
};

}  // namespace dira::test
