// Letter templates on the account server's document store: the whole life of a template
// against the server's own code, the shared list kept by the server's right; then a server on
// 127.0.0.1 refusing (403), failing (500), answering nothing and answering too late, where
// nothing failed may be listed, removed or told as saved. User tables saved by name.
#include "correspondence/szablony_pism.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/net/local_server.h"
#include "kit/text/rich_document.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

using kit::text::rich_document;

// Reads id and name of each row in the table's own order. A table not yet active gives an empty
// list, and the walk leaves the current row moved.
std::vector<std::pair<int64_t, std::string>> wiersze(kit::mem::table& t) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (bool ok = t.active() && t.first(); ok && !t.eof(); ok = t.next()) out.emplace_back(t.as_int("id"), t.as_text("nazwa"));
  return out;
}

class SzablonySerwera : public ::testing::Test {
 protected:
  void SetUp() override {
    // haslo1 is the starting password of both accounts; each client changes it to haslo2 below.
    const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), {}, false};
    {
      // The block closes this store before the two clients open the same file.
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
    }
    // The registry is filled before the clients are made, as both are given it.
    dodaj_uslugi_serwera(uslugi, u);
    for (auto* k : {&admin, &user}) {
      *k = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
      ASSERT_TRUE(*k && (*k)->sign_in(k == &admin ? "Admin" : "User", "haslo1"));
      // The clients stay signed in after the change, and no test signs in again.
      ASSERT_EQ((*k)->put("haslo_zmien", R"({"stare":"haslo1","haslo":"haslo2"})").status, 200);
    }
  }
  test::temp_dir dir;
  // Members are destroyed in reverse order, so the clients go first and the registry and the
  // directory with their database file after them.
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> admin, user;
};

TEST_F(SzablonySerwera, ATemplateIsMadeRenamedFilledCopiedAndDeletedAndReopensEqual) {
  // The colon and the slash each become an underscore, while the blank and the digit stay.
  EXPECT_EQ(nazwa_szablonu("a: b/2"), "a_ b_2");
  EXPECT_EQ(nazwa_szablonu("Zawiadomienie: granice/2024"), "Zawiadomienie_ granice_2024");
  // The shared list is the administrators' by the server's right, whatever the account's name.
  EXPECT_TRUE(szablony_wspolne_dozwolone(admin.get()));
  EXPECT_FALSE(szablony_wspolne_dozwolone(user.get()));
  EXPECT_FALSE(szablony_wspolne_dozwolone(nullptr));

  const int64_t uid = user->user().id;
  const auto id = dodaj_szablon_pisma(user.get(), "adr_pismo", nazwa_szablonu("a: b/2"), uid);
  ASSERT_TRUE(id);
  kit::mem::table tsz;
  // The last argument chooses the list: false gives the account's own templates, true the shared
  // ones. The table is refilled by each call, so tsz can be used again throughout.
  ASSERT_TRUE(lista_szablonow_pism(user.get(), tsz, "adr_pismo", false));
  EXPECT_EQ(wiersze(tsz), (std::vector<std::pair<int64_t, std::string>>{{*id, "a_ b_2"}}));
  const auto pusta = tresc_szablonu(user.get(), *id);
  // An empty optional would mean a failed read, so having a value and that value being empty are
  // checked apart.
  ASSERT_TRUE(pusta);
  EXPECT_TRUE(pusta->isEmpty()) << "a new template has no content";

  rich_document d;
  QTextCursor c(&d.body());
  // The ampersand, the angle brackets and the Polish letters would be damaged if the content were
  // escaped or encoded wrongly on the way to the server and back.
  c.insertText(QStringLiteral("Szanowni Państwo & <Spółka>"));
  rich_document::insert_field(c, QStringLiteral("dz_sas_kw"), QStringLiteral("działki sąsiednie"));
  d.page.left_tw = 1701;
  ASSERT_TRUE(zapisz_tresc_szablonu(user.get(), *id, d.save()));
  const auto zapisana = tresc_szablonu(user.get(), *id);
  ASSERT_TRUE(zapisana);
  rich_document z;
  ASSERT_TRUE(z.load(*zapisana));
  // The document is loaded and saved again, not only compared as text, so the field and the page
  // setting must survive the parsing as well.
  EXPECT_EQ(z.save(), d.save()) << "a saved template reopens equal";
  EXPECT_EQ(z.field_names(), (std::vector<QString>{QStringLiteral("dz_sas_kw")}));

  ASSERT_TRUE(zmien_nazwe_szablonu(user.get(), *id, "Zawiadomienie"));
  ASSERT_TRUE(lista_szablonow_pism(user.get(), tsz, "adr_pismo", false));
  EXPECT_EQ(wiersze(tsz), (std::vector<std::pair<int64_t, std::string>>{{*id, "Zawiadomienie"}}));

  // A shared template of the "_pob" kind copied by the user: its own record, the same content.
  const auto wsp = dodaj_szablon_pisma(admin.get(), "adr_pismo_pob", "Wspólny", 1);
  ASSERT_TRUE(wsp);
  ASSERT_TRUE(zapisz_tresc_szablonu(admin.get(), *wsp, d.save()));
  ASSERT_TRUE(lista_szablonow_pism(user.get(), tsz, "adr_pismo_pob", true));
  EXPECT_EQ(wiersze(tsz), (std::vector<std::pair<int64_t, std::string>>{{*wsp, "Wspólny"}}));
  // The copy also changes kind, from "adr_pismo_pob" to "adr_pismo", and belongs to the user, so
  // it shows up in the user's own list next.
  const auto kopia = pobierz_szablon_wspolny(user.get(), *wsp, "Wspólny", "adr_pismo", uid);
  ASSERT_TRUE(kopia);
  EXPECT_NE(*kopia, *wsp);
  EXPECT_EQ(tresc_szablonu(user.get(), *kopia).value_or(""), d.save());
  ASSERT_TRUE(lista_szablonow_pism(user.get(), tsz, "adr_pismo", false));
  EXPECT_EQ(wiersze(tsz).size(), 2u);

  ASSERT_TRUE(usun_szablon_pisma(user.get(), *id));
  ASSERT_TRUE(lista_szablonow_pism(user.get(), tsz, "adr_pismo", false));
  // Deleting the first template leaves the copy alone, which shows they are separate records.
  EXPECT_EQ(wiersze(tsz), (std::vector<std::pair<int64_t, std::string>>{{*kopia, "Wspólny"}}));
  // Another's template is refused, and stays.
  EXPECT_FALSE(usun_szablon_pisma(user.get(), *wsp));
  // The refusal alone would not prove that the record survived, so the shared list is read again.
  ASSERT_TRUE(lista_szablonow_pism(user.get(), tsz, "adr_pismo_pob", true));
  EXPECT_EQ(wiersze(tsz).size(), 1u);
}

TEST_F(SzablonySerwera, UserTablesAreSavedByNameAndOverwrittenOnlyWhenAsked) {
  // The kind dzialki uses the bare key and otrzymuja adds its name to it, which keeps the two sets
  // apart.
  EXPECT_EQ(klucz_tabelek("dzialki"), "adr_tabelki_usera");
  EXPECT_EQ(klucz_tabelek("otrzymuja"), "adr_tabelki_usera_otrzymuja");
  ASSERT_TRUE(tabelki_zapisane(*user, "dzialki"));
  EXPECT_TRUE(tabelki_zapisane(*user, "dzialki")->empty());
  // Each column ends with ^ and its parts are divided by |. The heading in b reads X\|Y, a divider
  // inside a heading, and the definition must come back exactly as it was saved.
  const std::string a = "A|[lp]|20|1|0|^B|[KW]|80|0|1|^", b = "X\\|Y|[obreb]|100|0|0|^";
  EXPECT_EQ(zapisz_tabelke(*user, "dzialki", "moja", a, false), true);
  EXPECT_EQ(zapisz_tabelke(*user, "dzialki", "druga", b, false), true);
  EXPECT_EQ(zapisz_tabelke(*user, "dzialki", "moja", b, false), false) << "taken, not overwritten";
  auto t = tabelki_zapisane(*user, "dzialki");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->size(), 2u);
  // Tables come back in the order they were first saved, and overwriting "moja" below leaves it in
  // its place at index 0.
  EXPECT_EQ((*t)[0].nazwa, "moja");
  EXPECT_EQ((*t)[0].definicja, a);
  EXPECT_EQ((*t)[1].definicja, b);
  EXPECT_EQ(zapisz_tabelke(*user, "dzialki", "moja", b, true), true);
  t = tabelki_zapisane(*user, "dzialki");
  EXPECT_EQ((*t)[0].definicja, b);
  EXPECT_TRUE(tabelki_zapisane(*user, "otrzymuja")->empty()) << "each kind its own record";
  EXPECT_TRUE(tabelki_zapisane(*admin, "dzialki")->empty()) << "each account its own";
}

// ---------------------------------------------------------------- a server that fails

enum class odpowiedz { odmowa, blad, nic, za_pozno };

// One handler answers every GET, PUT and DELETE in the same way, chosen by the test's parameter,
// so each client function meets the same kind of failure.
class ZlySerwer : public ::testing::TestWithParam<odpowiedz> {
 protected:
  void SetUp() override {
    auto zle = [this](const httplib::Request& req, httplib::Response& res) {
      // Atomic because the handler counts on the server's thread while the test reads on its own.
      ++zapytan;
      if (req.method == "DELETE") usuniete.push_back(req.path);
      switch (GetParam()) {
        case odpowiedz::odmowa: res.status = 403; res.set_content(kit::db::error_body(403, "Forbidden"), "application/json"); break;
        case odpowiedz::blad: res.status = 500; res.set_content(kit::db::error_body(500, "Not Stored"), "application/json"); break;
        // Success with an empty body. For a list or a content that is a valid empty answer, but
        // for a new record it means that no id came back.
        case odpowiedz::nic: res.status = 200; break;
        case odpowiedz::za_pozno:  // answers once the test has ended, past every call's time-out
          test::czekaj_na([this] { return odpuszczone.load(); });
          res.status = 200;
          res.set_content("[]", "application/json");
          break;
      }
    };
    s.server().Get(R"(/dodi_k5/.*)", zle);
    s.server().Put(R"(/dodi_k5/.*)", zle);
    s.server().Delete(R"(/dodi_k5/.*)", zle);
    s.start();
    kit::db::https_options o{.host = "127.0.0.1", .root = "dodi_k5", .port = s.port(), .tls = false};
    // Time enough for the answers that come at once, on a loaded machine.
    o.connect = o.send = o.receive = std::chrono::seconds(2);
    klient = kit::db::make_https(o);
  }
  // Frees the handlers held in the za_pozno case, so the server is not left with them when the
  // fixture is destroyed.
  void TearDown() override { odpuszczone = true; }
  std::atomic<bool> odpuszczone{false};
  test::local_server s;
  std::unique_ptr<kit::db::rest_client> klient;
  std::atomic<int> zapytan{0};
  std::vector<std::string> usuniete;
};

TEST_P(ZlySerwer, NothingFailedIsListedRemovedOrSaved) {
  auto* srv = klient.get();
  kit::mem::table tsz;
  tsz.define({{"id", kit::mem::ftype::int32}, {"nazwa", kit::mem::ftype::text, 100}});
  tsz.create();
  // A row from before the call, so that a list left alone can be told from one that was emptied.
  tsz.append();
  tsz.set("id", int64_t{5});
  tsz.set("nazwa", std::string("przed"));
  tsz.post();
  const bool nic = GetParam() == odpowiedz::nic;
  // An empty answer is an empty list; a failure leaves the list as it was.
  EXPECT_EQ(lista_szablonow_pism(srv, tsz, "adr_pismo", false).has_value(), nic);
  if (!nic) EXPECT_EQ(wiersze(tsz), (std::vector<std::pair<int64_t, std::string>>{{5, "przed"}}));
  EXPECT_FALSE(dodaj_szablon_pisma(srv, "adr_pismo", "a_ b_2", 2)) << "no id, no template";
  EXPECT_FALSE(zmien_nazwe_szablonu(srv, 5, "nowa"));
  // Status 200 alone is not enough: with nic the body is empty, and the save must still be told as
  // failed.
  EXPECT_FALSE(zapisz_tresc_szablonu(srv, 5, "{}")) << "saved only when the server says it stored it";
  EXPECT_FALSE(pobierz_szablon_wspolny(srv, 5, "Wspólny", "adr_pismo", 2));
  EXPECT_EQ(tresc_szablonu(srv, 5).has_value(), nic);
  // Deleting needs nothing from the body, so here the empty 200 is a success.
  EXPECT_EQ(usun_szablon_pisma(srv, 5).has_value(), nic);
  // Without a clear yes from the server the right to the shared list is taken as missing.
  EXPECT_FALSE(szablony_wspolne_dozwolone(srv));
  ASSERT_TRUE(tabelki_zapisane(*srv, "dzialki").has_value() == nic);
  // Shows that the calls did reach the server, and that the failures above are its answers and not
  // a client that never connected.
  EXPECT_GT(zapytan.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Odpowiedzi, ZlySerwer,
                         ::testing::Values(odpowiedz::odmowa, odpowiedz::blad, odpowiedz::nic, odpowiedz::za_pozno));

TEST(ZlySerwerKopii, ACopyWhoseContentIsRefusedIsDeletedAgain) {
  test::local_server s;
  std::vector<std::string> usuniete;
  s.server().Get(R"(/dodi_k5/Dokument/5/blob)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"format\":\"rich-document\"}", "application/octet-stream");
  });
  // The new record gets id 77, which the client has to use in the blob and delete paths that
  // follow.
  s.server().Put(R"(/dodi_k5/Dokument/dokument1)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("77", "text/plain");
  });
  s.server().Put(R"(/dodi_k5/Dokument/77/blob)", [](const httplib::Request&, httplib::Response& res) {
    // The record exists by now but its content is refused, which is the half-made copy this test
    // is about.
    res.status = 500;
  });
  s.server().Delete(R"(/dodi_k5/.*)", [&usuniete](const httplib::Request& req, httplib::Response&) {
    usuniete.push_back(req.path);
  });
  s.start();
  auto klient = kit::db::make_https({.host = "127.0.0.1", .root = "dodi_k5", .port = s.port(), .tls = false});
  EXPECT_FALSE(pobierz_szablon_wspolny(klient.get(), 5, "Wspólny", "adr_pismo", 2));
  // The content is deleted first and then the record, both under 77. The source template 5 is not
  // touched.
  EXPECT_EQ(usuniete, (std::vector<std::string>{"/dodi_k5/Dokument/77/blob", "/dodi_k5/Dokument/77/dokument1"}));
}

}  // namespace
}  // namespace dira
