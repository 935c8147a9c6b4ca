// Server records, document lists, the template menu and user dictionaries against the
// account server's code in this process.
#include <gtest/gtest.h>

#include "common/katalogi.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/slowniki_uzytkownika.h"
#include "model/srv_rekordy.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

class SerwerRekordy : public ::testing::Test {
 protected:
  void SetUp() override {
    const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), {}, false};
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
    }
    dodaj_uslugi_serwera(uslugi, u);
    klient = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    ASSERT_TRUE(klient && klient->sign_in("Admin", "haslo1"));
    // The server serves nothing else until the first password is changed.
    ASSERT_EQ(klient->put("haslo_zmien", R"({"stare":"haslo1","haslo":"haslo2"})").status, 200);
    opcje_sesji().ustaw_serwer(klient.get());
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
    stary_dir_user = dir_user;
    dir_user = dir.path().string() + "/";
    std::filesystem::create_directories(dir / "tmp");
  }
  void TearDown() override {
    dir_user = stary_dir_user;
    opcje_sesji().wyczysc();
  }

  int64_t wzor(const std::string& nazwa, const std::string& grupa, int min_ver = 0) {
    return srv_rek_dodaj(klient.get(), "dokument1",
                         R"({"Nazwa":")" + nazwa + R"(","Typ":"dodi","Grupa":")" + grupa + R"(","minVer":)" +
                             std::to_string(min_ver) + "}",
                         0)
        .value_or(0);
  }

  dira::test::temp_dir dir;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> klient;
  std::string stary_dir_user;
};

TEST_F(SerwerRekordy, RecordsAreSentAndFetchedBySetName) {
  const int64_t id = wzor("Wypis", "EGiB");
  ASSERT_GT(id, 0);
  auto* srv = klient.get();
  auto r = srv_rek_pobierz(srv, "dokument1", id);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->root().find("Nazwa")->str(), "Wypis");
  EXPECT_EQ(srv_rek_dodaj(srv, "dane1", "{}", 0), 0) << "dane1 is not sendable";
  const auto inny = srv_rek_pobierz(srv, "inny", 1);
  ASSERT_TRUE(inny.has_value()) << "another set name is no failed call";
  EXPECT_FALSE(*inny);
  EXPECT_EQ(srv_rek_pobierz(nullptr, "dokument1", id), std::nullopt) << "no client: nothing";

  auto brak = srv_rek_pobierz(srv, "dane1", 0, "(user=1) and (typ='teryt_csv')");
  ASSERT_TRUE(brak && *brak);
  EXPECT_EQ((*brak)->root().find("ID")->as_int(), 0);
  const auto zle = srv_rek_pobierz(srv, "dane1", 0, "1=1; drop table Dane");
  ASSERT_FALSE(zle);
  EXPECT_EQ(komunikat(zle.error()), "Błąd połączenia z serwerem (dane1-get)");
}

TEST_F(SerwerRekordy, TemplateMenuGroupsShownTemplates) {
  const int64_t a = wzor("Wypis", "EGiB"), b = wzor("Ukryty", "Puste"), c = wzor("Nowszy", "EGiB", 999);
  wzor("Bez grupy", "");
  wzor("Spacje", "   ");
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "rap_vis_" + std::to_string(b), 0));
  const auto wynik = menu_wzorow(klient.get(), opcje_sesji(), "dodi", true);
  EXPECT_FALSE(wynik.blad);
  const auto& menu = wynik.grupy;
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].nazwa, "EGiB");
  ASSERT_EQ(menu[0].wzory.size(), 1u);
  EXPECT_EQ(menu[0].wzory[0].id, a);
  EXPECT_EQ(menu[1].nazwa, "");
  ASSERT_EQ(menu[1].wzory.size(), 1u);
  EXPECT_EQ(menu[1].wzory[0].nazwa, "Bez grupy");
  EXPECT_EQ(menu_wzorow(klient.get(), opcje_sesji(), "dodi", false).grupy[0].wzory.size(), 2u)
      << "without the version check " << c << " is shown";
  const auto bez_serwera = menu_wzorow(nullptr, opcje_sesji(), "dodi", true);
  EXPECT_TRUE(bez_serwera.grupy.empty());
  EXPECT_EQ(bez_serwera.blad, blad_serwera{"dok_list"});

  ASSERT_EQ(klient->put("blob", "<raport/>", "Dokument", a).status, 201);
  const std::string plik = wzor_fr3_pobierz(klient.get(), a, std::filesystem::path(dir_user) / "tmp");
  EXPECT_EQ(plik, dir_user + "tmp/" + std::to_string(a) + ".fr3");
  EXPECT_EQ(dira::test::read_file(plik), "<raport/>");
  EXPECT_EQ(wzor_fr3_pobierz(klient.get(), 9999, std::filesystem::path(dir_user) / "tmp"), "");
}

TEST_F(SerwerRekordy, DictionariesStartFromDefaultsAndMendTheOldCategory) {
  const auto kat = slownik_lista(opcje_sesji(), "s_kat_pkt");
  ASSERT_EQ(kat.size(), 4u);
  EXPECT_EQ(kat[0], "Punkty niepodlegające modyfikacji");
  EXPECT_FALSE(opcje_sesji().czytaj_str(miejsce_opcji::serwer, "s_kat_pkt", "").empty()) << "defaults are saved at once";
  EXPECT_EQ(slownik_lista(opcje_sesji(), "s_celpracy").size(), 9u);
  EXPECT_TRUE(slownik_lista(opcje_sesji(), "s_kierownik").empty());

  kit::mem::table t;
  slownik_wczytaj(opcje_sesji(), t, "s_kat_pkt");
  t.first();
  t.next();
  t.edit();
  t.set("n", std::string("Punkty zmodyfikowanych w ramach realizacji prac geodezyjnych"));
  t.post();
  ASSERT_TRUE(slownik_zapisz(opcje_sesji(), t, "s_kat_pkt"));
  EXPECT_EQ(slownik_lista(opcje_sesji(), "s_kat_pkt")[1], "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");
  slownik_wczytaj(opcje_sesji(), t, "s_kat_pkt");
  t.first();
  t.next();
  EXPECT_EQ(t.as_text("n"), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");

  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::serwer, "s_zly", "{nie json"));
  EXPECT_TRUE(slownik_lista(opcje_sesji(), "s_zly").empty());
  EXPECT_EQ(pytanie_usun_pozycje("Kowalski"), "Na pewno usunąć pozycję \"Kowalski\"?");
}

}  // namespace
}  // namespace dira
