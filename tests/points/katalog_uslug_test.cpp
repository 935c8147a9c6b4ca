// The refresh of the shared download-service list from recorded catalogue pages, written to the
// account server's code in this process: the entries by hand from the pages, one boundary
// register however many refreshes, an account without the right refused; and the decoding of
// the pages' character references.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "points/katalog_uslug.h"
#include "points/uslugi_pobierania.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

std::string strona(std::string_view temat) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/points/katalog" /
                         ("temat_" + std::string(temat) + ".html"));
}

TEST(KatalogUslug, character_references_decoded) {
  const std::pair<const char*, const char*> przypadki[] = {
      {"Us&#322;uga &amp; WFS", "Usługa & WFS"},
      {"&#x17A;r&oacute;d&#322;o", "źródło"},
      {"&quot;a&quot; &lt;b&gt;", "\"a\" <b>"},
      {"a&b &nieznana; &#0; &#xZZ;", "a&b &nieznana; &#0; &#xZZ;"},  // not references: as they stand
      {"&Lstrok;&oacute;d&zacute;", "Łódź"},
  };
  for (auto [wej, wyj] : przypadki) EXPECT_EQ(dekoduj_encje(wej), wyj) << wej;
}

TEST(KatalogUslug, entries_of_the_recorded_pages) {
  struct wpis {
    const char *nazwa, *klucz, *link;
  };
  // By hand from temat_1.1.html: the query cut off, the second row's two links two entries,
  // the country's row titled by its address's last segment, the row without a link none.
  const wpis w11[] = {
      {"0201;Powiat bolesławiecki;Usługa pobierania danych EGiB", "1.1;1001", "https://mapy.powiat.pl/wfs"},
      {"0202;Powiat \"dzierżoniowski\";Usługa & WFS źródłowa", "1.1;1002", "https://a.pl/wfs1"},
      {"0202;Powiat \"dzierżoniowski\";Usługa & WFS źródłowa", "1.1;1002", "https://a.pl/wfs2"},
      {"PL;Polska;AdministrativeBoundaries - Krajowa usługa", "1.1;1003",
       "https://mapy.geoportal.gov.pl/wss/service/PZGIK/PRG/WFS/AdministrativeBoundaries"},
  };
  const auto e = czytaj_katalog(strona("1.1"), "1.1");
  ASSERT_EQ(e.size(), std::size(w11));
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].nazwa, w11[i].nazwa);
    EXPECT_EQ(e[i].nazwapliku, w11[i].klucz);
    EXPECT_EQ(e[i].link, w11[i].link);
  }
  EXPECT_TRUE(czytaj_katalog("", "1.1").empty());
  EXPECT_TRUE(czytaj_katalog("<html><body>Brak danych</body></html>", "1.1").empty());
  EXPECT_EQ(adres_tematu("https://k.pl", "1.6"), "https://k.pl/eziudp//index.php?teryt=&rodzaj=&nazwa=&zbior=&temat=1.6");
}

class OdswiezanieListy : public ::testing::Test {
 protected:
  void SetUp() override {
    const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), {}, false};
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
      auto& b = **s;
      auto g = b.new_record("AuthGroup");
      g["Ident"] = std::string("Biuro");
      g["AccessRights"] = std::string("raporty");
      const auto grupa = b.add("AuthGroup", g);
      auto k = b.new_record("AuthUser");
      k["LogonName"] = std::string("jan@biuro.pl");
      k["GroupRights"] = grupa;
      k["PasswordHashHexa"] = kit::db::hash_password("Tajne-haslo1", 1000);
      jan_id = b.add("AuthUser", k);
    }
    dodaj_uslugi_serwera(uslugi, u);
    admin = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    ASSERT_TRUE(admin && admin->sign_in("Admin", "haslo1"));
    ASSERT_EQ(admin->put("haslo_zmien", R"({"stare":"haslo1","haslo":"haslo2"})").status, 200);
    jan = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    ASSERT_TRUE(jan && jan->sign_in("jan@biuro.pl", "Tajne-haslo1"));
  }
  zadanie_katalogu zadanie(kit::db::rest_client* srv, kit::mem::table& tt) {
    zadanie_katalogu z;
    z.srv = srv;
    z.strona = [this](std::string_view t) { return niedostepny.count(std::string(t)) ? std::string() : strona(t); };
    z.zaladuj = [srv, &tt] {
      tt.close();
      (void)zaladuj_uslugi_pobierania(srv, tt);
    };
    z.main_user_id = 1;
    z.prg_host = "https://prg.test";
    return z;
  }
  /// The server's "wfs" documents: key -> links, and their owners.
  std::multimap<std::string, std::string> na_serwerze(std::set<int64_t>* wlasciciele = nullptr) {
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    std::multimap<std::string, std::string> w;
    auto r = (*s)->execute_list("select NazwaPliku, Link, User from Dokument where Typ='wfs' order by ID");
    for (const auto& row : r->rows) {
      w.emplace(var_txt(row[0]), var_txt(row[1]));
      if (wlasciciele) wlasciciele->insert(var_int(row[2]));
    }
    return w;
  }

  test::temp_dir dir;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> admin, jan;
  int64_t jan_id = 0;
  std::set<std::string> niedostepny;
};

TEST_F(OdswiezanieListy, two_refreshes_keep_one_entry_per_key_and_one_boundary_register) {
  kit::mem::table tt;
  json_tab_do_mem(tt, "[]", kolumny_uslug_pobierania);
  auto z = zadanie(admin.get(), tt);
  std::vector<std::pair<std::string, int>> postep;
  z.postep = [&postep](std::string_view t, int n) { postep.emplace_back(std::string(t), n); };
  const auto w1 = odswiez_katalog(tt, z);
  EXPECT_TRUE(w1.bledy.empty());
  EXPECT_EQ(w1.dodane, 6);  // four links of 1.1, one of 1.6, the boundary register
  EXPECT_EQ(w1.zmienione, 0);
  EXPECT_EQ(tt.record_count(), 6);
  EXPECT_EQ(postep.back(), (std::pair<std::string, int>{"1.6", 1}));
  const std::multimap<std::string, std::string> po1{
      {"1.1;1001", "https://mapy.powiat.pl/wfs"},
      {"1.1;1002", "https://a.pl/wfs1"},
      {"1.1;1002", "https://a.pl/wfs2"},
      {"1.1;1003", "https://mapy.geoportal.gov.pl/wss/service/PZGIK/PRG/WFS/AdministrativeBoundaries"},
      {"1.6;2001", "https://mapy.powiat.pl/bdot"},
      {"PRG", "https://prg.test/wss/service/PZGIK/PRG/WFS/AdministrativeBoundaries"}};
  std::set<int64_t> wlasciciele;
  EXPECT_EQ(na_serwerze(&wlasciciele), po1);
  EXPECT_EQ(wlasciciele, (std::set<int64_t>{1}));  // the shared account's: every account reads them

  // Again: the entries are found by their keys; the row of two links writes both over its
  // first entry, the later link winning; still one boundary register.
  const auto w2 = odswiez_katalog(tt, z);
  EXPECT_TRUE(w2.bledy.empty());
  EXPECT_EQ(w2.dodane, 0);
  EXPECT_EQ(w2.zmienione, 6);
  const std::multimap<std::string, std::string> po2{
      {"1.1;1001", "https://mapy.powiat.pl/wfs"},
      {"1.1;1002", "https://a.pl/wfs2"},
      {"1.1;1002", "https://a.pl/wfs2"},
      {"1.1;1003", "https://mapy.geoportal.gov.pl/wss/service/PZGIK/PRG/WFS/AdministrativeBoundaries"},
      {"1.6;2001", "https://mapy.powiat.pl/bdot"},
      {"PRG", "https://prg.test/wss/service/PZGIK/PRG/WFS/AdministrativeBoundaries"}};
  EXPECT_EQ(na_serwerze(), po2);

  // The CSV copy with its field definitions.
  ASSERT_TRUE(zapisz_liste_csv(tt, dir / "wfs.csv"));
  const std::string csv = test::read_file(dir / "wfs.csv");
  EXPECT_TRUE(csv.starts_with("id:int32:0,nazwa:text:200,")) << csv;
  EXPECT_NE(csv.find(",wfs,https://mapy.powiat.pl/bdot,1,,1.6;2001"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Państwowy rejestr granic (PRG)"), std::string::npos);

  // "Usuń wszystko".
  EXPECT_TRUE(usun_wszystkie_uslugi(admin.get(), tt).empty());
  EXPECT_TRUE(na_serwerze().empty());
}

TEST_F(OdswiezanieListy, a_page_not_read_adds_nothing_and_the_refresh_goes_on) {
  kit::mem::table tt;
  json_tab_do_mem(tt, "[]", kolumny_uslug_pobierania);
  niedostepny = {"1.1"};
  const auto w = odswiez_katalog(tt, zadanie(admin.get(), tt));
  EXPECT_EQ(w.niedostepne, (std::vector<std::string>{"1.1"}));
  EXPECT_EQ(w.dodane, 2);
  EXPECT_EQ(na_serwerze().count("1.6;2001"), 1u);
  EXPECT_EQ(na_serwerze().count("PRG"), 1u);
}

TEST_F(OdswiezanieListy, an_account_without_the_right_is_refused) {
  // The administrator's list first, then the other account tries the refresh and the delete.
  kit::mem::table tt;
  json_tab_do_mem(tt, "[]", kolumny_uslug_pobierania);
  ASSERT_TRUE(odswiez_katalog(tt, zadanie(admin.get(), tt)).bledy.empty());
  const auto przed = na_serwerze();

  kit::mem::table jego;
  json_tab_do_mem(jego, "[]", kolumny_uslug_pobierania);
  const auto z = zadanie(jan.get(), jego);
  z.zaladuj();
  EXPECT_EQ(jego.record_count(), 6);  // the shared list is everyone's to read
  const auto w = odswiez_katalog(jego, z);
  EXPECT_EQ(w.dodane + w.zmienione, 0);
  EXPECT_EQ(w.bledy.size(), 6u);
  EXPECT_EQ(usun_wszystkie_uslugi(jan.get(), jego).size(), 6u);
  EXPECT_EQ(na_serwerze(), przed);
  // Not even an entry of its own kind.
  EXPECT_EQ(jan->put("dokument1", R"([{"ID":0,"Typ":"wfs","Nazwa":"x","Link":"https://x"}])", "Dokument").status, 403);
  EXPECT_EQ(jan->put("dokument1", R"([{"ID":0,"Typ":"wms","Nazwa":"x","Link":"https://x"}])", "Dokument").status, 200);
  // The rights the program shows the buttons by.
  EXPECT_TRUE(lista_uslug_dozwolona(admin.get()));
  EXPECT_FALSE(lista_uslug_dozwolona(jan.get()));
  EXPECT_FALSE(lista_uslug_dozwolona(nullptr));
}

}  // namespace
