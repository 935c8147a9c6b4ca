#include "model/opcje.h"

#include <gtest/gtest.h>

#include "app/opcje_wpisy.h"
#include "common/katalogi.h"
#include "exchange/opcje_wpisy.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"
#include "map/opcje_wpisy.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "registers/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"
#include "server/uslugi_konta.h"
#include "support/test_support.h"
#include "topology/opcje_wpisy.h"

namespace {

using dira::miejsce_opcji;

bool na_serwerze(miejsce_opcji m) { return m == miejsce_opcji::serwer; }

/// A project file and an account server over temporary files, with three accounts: the shared
/// account 1, account 2 and its sub-account 3. Sign-in trusts the login (passwords are tested
/// on their own).
class opcje : public testing::Test {
 protected:
  void SetUp() override {
    auto project = kit::db::store::open(m_dir / "p.kk5", dira::model_projektu());
    ASSERT_TRUE(project.has_value()) << project.error().text;
    m_project = std::move(*project);

    dira::dodaj_uslugi_konta(m_registry);
    m_registry.sign_in = [](kit::db::store& s, std::string_view login, std::string_view,
                            const kit::db::unlocked_runner&) -> std::optional<kit::db::signed_in> {
      auto row = s.retrieve("AuthUser", "logonname=?", {std::string(login)}, "ID");
      if (!row) return std::nullopt;
      return kit::db::signed_in{{row->id, std::string(login), {}}, 0};
    };
    m_server = kit::db::make_inprocess(m_dir / "srv.db", dira::model_serwera(), m_registry, true);
    ASSERT_TRUE(m_server);
    auto& accounts = *m_server->local_store();
    for (auto [login, main] : {std::pair{"wspolne", 0}, {"jan", 0}, {"pomocnik", 2}}) {
      auto u = accounts.new_record("AuthUser");
      u["LogonName"] = std::string(login);
      u["MainUser"] = int64_t{main};
      ASSERT_GT(accounts.add("AuthUser", u), 0);
    }
    ASSERT_TRUE(m_server->sign_in("jan", ""));

    dira::opcje_sesji().ustaw_projekt(m_project.get());
    dira::opcje_sesji().ustaw_serwer(m_server.get());
    m_old_dir_user = dira::dir_user;
    dira::dir_user = m_dir.path().string() + "/";
  }

  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    dira::dir_user = m_old_dir_user;
  }

  /// Writes the project's options as they lie in the file.
  void opcje_projektu(std::string_view json) {
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    ASSERT_TRUE(m_project->execute("update Opcje set Opc=? where Nazwa='opc'", {std::string(json)}));
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  /// The project's options as they lie in the file.
  std::string opc_w_pliku() {
    return kit::to_text(m_project->one_field_value("Opcje", "Opc", "nazwa=?", {std::string("opc")}).value_or(kit::value{}));
  }
  std::string opc_na_serwerze(int64_t user) {
    return kit::to_text(m_server->local_store()
                            ->one_field_value("Dane", "Opc", "(typ=?) and (user=?)", {std::string("opc"), user})
                            .value_or(kit::value{}));
  }

  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_project;
  kit::db::service_registry m_registry;
  std::unique_ptr<kit::db::rest_client> m_server;
  std::string m_old_dir_user;
};

kit::date_time dzien(int y, int m, int d) { return {static_cast<double>(kit::json::days_from_civil(y, m, d))}; }

TEST_F(opcje, a_project_without_options_gets_an_empty_row_and_defaults) {
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  EXPECT_EQ(opc_w_pliku(), "{}");
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, "ver", 7), 7);
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "teryt", "brak"), "brak");
  EXPECT_TRUE(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, "gml2021", true));
  EXPECT_EQ(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "d", dzien(2020, 1, 1)), dzien(2020, 1, 1));
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);  // a second load finds the row instead of adding one
  EXPECT_EQ(m_project->execute_list("select id from Opcje")->rows.size(), 1u);
}

TEST_F(opcje, getters_convert_stored_values) {
  opcje_projektu(R"({"n12":12,"t12":"12","t12a":"12a","nul":null,"f":12.5,"neg":"-3",)"
                 R"("b0":0,"b1":1,"b2":2,"btak":"tak","bt1":"1","bf1":1.0,"btrue":true,)"
                 R"("d":"2024-03-05","dt":"2024-03-05T14:07:00","zero":"1899-12-29","zle":"x","czas":"14:07"})");
  struct row {
    const char* name;
    int as_int;           // default 99
    bool as_bool;         // default true
    const char* as_text;  // default "def"
  };
  const row rows[] = {
      {"n12", 12, false, "12"},   {"t12", 12, false, "12"},   {"t12a", 99, false, "12a"},
      {"nul", 99, false, "def"},  {"f", 99, false, "12.5"},   {"neg", -3, false, "-3"},
      {"b0", 0, false, "0"},      {"b1", 1, true, "1"},       {"b2", 2, false, "2"},
      {"btak", 99, false, "tak"}, {"bt1", 1, true, "1"},      {"bf1", 1, true, "1"},
      {"btrue", 99, false, "true"}, {"brak", 99, true, "def"}, {"N12", 12, false, "12"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::projekt, r.name, 99), r.as_int);
    EXPECT_EQ(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::projekt, r.name, true), r.as_bool);
    EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, r.name, "def"), r.as_text);
  }
  // The stores logic is handed read the same: the shell's and a worker's copy.
  const dira::migawka_opcji kopia;
  const dira::magazyn_opcji* magazyny[] = {&dira::opcje_sesji(), &kopia};
  for (const auto* m : magazyny)
    for (const auto& r : rows) {
      SCOPED_TRACE(r.name);
      const auto p = dira::miejsce_opcji::projekt;
      EXPECT_EQ(m->czytaj_int(p, r.name, 99), r.as_int);
      EXPECT_EQ(m->czytaj_bool(p, r.name, true), r.as_bool);
      EXPECT_EQ(m->czytaj_str(p, r.name, "def"), r.as_text);
      EXPECT_EQ(m->czytaj_date(p, "zero", dzien(2000, 1, 1)), dzien(2000, 1, 1));
      EXPECT_EQ(m->czytaj_date(p, "d", dzien(2000, 1, 1)), dzien(2024, 3, 5));
    }

  const kit::date_time def = dzien(2000, 1, 1);
  EXPECT_EQ(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "d", def), dzien(2024, 3, 5));
  EXPECT_NEAR(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "dt", def).days, dzien(2024, 3, 5).days + (14 * 60 + 7) / 1440.0, 1e-9);
  EXPECT_EQ(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "zero", def), def);
  EXPECT_EQ(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "nul", def), def);
  EXPECT_EQ(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "zle", def).days, 0);
  EXPECT_NEAR(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "czas", def).days, (14 * 60 + 7) / 1440.0, 1e-9);
}

TEST_F(opcje, setters_write_through_to_both_stores) {
  for (const auto srv : {miejsce_opcji::projekt, miejsce_opcji::serwer}) {
    SCOPED_TRACE(na_serwerze(srv) ? "user store" : "project store");
    EXPECT_TRUE(dira::opcje_sesji().ustaw_int(srv, "ver", 8));
    EXPECT_TRUE(dira::opcje_sesji().ustaw_int(srv, "gml2021", 1));
    EXPECT_TRUE(dira::opcje_sesji().ustaw_str(srv, "teryt", "999"));
    EXPECT_TRUE(dira::opcje_sesji().ustaw_date(srv, "dzien", dzien(2024, 3, 5)));
    EXPECT_TRUE(dira::opcje_sesji().ustaw_date(srv, "chwila", {dzien(2024, 3, 5).days + (14 * 3600 + 7 * 60) / 86400.0}));
    EXPECT_TRUE(dira::opcje_sesji().ustaw_int(srv, "VER", 9));  // same member, other case

    dira::opcje_sesji().wyczysc();
    dira::opcje_sesji().ustaw_projekt(m_project.get());
    dira::opcje_sesji().ustaw_serwer(m_server.get());
    dira::opcje_sesji().wczytaj(srv);
    EXPECT_EQ(dira::opcje_sesji().czytaj_int(srv, "ver", 0), 9);
    EXPECT_TRUE(dira::opcje_sesji().czytaj_bool(srv, "gml2021", false));
    EXPECT_EQ(dira::opcje_sesji().czytaj_str(srv, "teryt", ""), "999");
    const std::string stored = na_serwerze(srv) ? opc_na_serwerze(2) : opc_w_pliku();
    EXPECT_EQ(stored, R"({"ver":9,"gml2021":1,"teryt":"999","dzien":"2024-03-05","chwila":"2024-03-05T14:07:00"})");
  }
}

// An entry names its key, its store and its default once; the shell's store writes what the
// old calls wrote, several entries in one save; a worker's copy keeps what it saw.
TEST_F(opcje, entries_are_read_and_written_through_the_store_handed_in) {
  namespace opc = dira::opc;
  auto& m = dira::opcje_sesji();
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::serwer);
  EXPECT_EQ(opc::zorder.klucz("EGB_Budynek"), "EGB_Budynek_zorder");
  EXPECT_EQ(opc::rap_wzde_bud_tylko_zmiany.klucz("2"), "rap_wzde_bud_tylko_zmiany2");
  EXPECT_EQ(opc::teryt.klucz(), "teryt");
  // Defaults of absent members, an explicit default where the caller has one.
  EXPECT_EQ(m.czytaj(opc::rap_prot_ust_lp), 1);
  EXPECT_TRUE(m.czytaj(opc::rap_vis, "17"));
  EXPECT_EQ(m.czytaj(opc::rap_wzde_czulosc), "1.4");
  EXPECT_EQ(m.czytaj(opc::warstwa_przezroczystosc, "EGB_Budynek", 40), 40);

  const auto w = m.razem(dira::miejsce_opcji::projekt, [&] {
    m.ustaw(opc::zorder, 3, "EGB_Budynek");
    m.ustaw(opc::fix_shape, true);
    m.ustaw(opc::teryt, "1465");
    EXPECT_EQ(opc_w_pliku(), "{}") << "one save at the end";
  });
  EXPECT_TRUE(w);
  EXPECT_EQ(opc_w_pliku(), R"({"EGB_Budynek_zorder":3,"fix_shape":1,"teryt":"1465"})");
  EXPECT_TRUE(m.ustaw(opc::rap_wzde_bud_tylko_zmiany, true, "2"));
  EXPECT_EQ(opc_na_serwerze(2), R"({"rap_wzde_bud_tylko_zmiany2":1})");

  const dira::migawka_opcji kopia;
  EXPECT_TRUE(m.ustaw(opc::teryt, "0201"));
  EXPECT_EQ(kopia.czytaj(opc::teryt), "1465") << "the copy is not the store";
  EXPECT_TRUE(kopia.czytaj(opc::rap_wzde_bud_tylko_zmiany, "2"));
  dira::migawka_opcji zmieniana;
  EXPECT_FALSE(zmieniana.ustaw(opc::teryt, "9999")) << "stored nowhere";
  EXPECT_EQ(zmieniana.czytaj(opc::teryt), "9999");
  EXPECT_EQ(m.czytaj(opc::teryt), "0201");

  // No store: every entry its default, nothing stored.
  auto& brak = dira::opcje_albo_brak(nullptr);
  EXPECT_EQ(brak.czytaj(opc::teryt), "");
  EXPECT_FALSE(brak.ustaw(opc::teryt, "1465"));
}

// A worker's copy of a store (kopia) reads what the store held when it was made, whichever
// store it is, and keeps its own changes: the store goes on changing apart from it.
TEST_F(opcje, a_stores_copy_reads_what_it_held_and_keeps_its_changes) {
  namespace opc = dira::opc;
  opcje_projektu(R"({"teryt":"1465"})");
  dira::test::write_file(m_dir / "opcje.ini", "[Opc]\nxsd=egib\n");
  dira::opcje_z_ini plik(m_dir / "opcje.ini");
  struct row {
    const char* nazwa;
    dira::magazyn_opcji& magazyn;
    const dira::wpis_opcji<std::string_view>& wpis;
    const char* bylo;
    std::function<std::string()> zapisane;
  };
  const row rows[] = {
      {"the shell's store", dira::opcje_sesji(), opc::teryt, "1465", [&] { return opc_w_pliku(); }},
      {"an ini file", plik, opc::xsd, "egib",
       [&] { return kit::io::ini_file::load(m_dir / "opcje.ini").read("Opc", "xsd"); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.nazwa);
    const auto kopia = r.magazyn.kopia();
    const std::string przed = r.zapisane();
    ASSERT_TRUE(r.magazyn.ustaw(r.wpis, "0201"));
    EXPECT_EQ(kopia->czytaj(r.wpis), r.bylo) << "the copy is not the store";
    EXPECT_FALSE(kopia->ustaw(r.wpis, "9999")) << "stored nowhere";
    EXPECT_FALSE(kopia->razem(r.wpis.miejsce, [&] { kopia->ustaw(r.wpis, "7777"); })) << "stored nowhere";
    EXPECT_EQ(kopia->czytaj(r.wpis), "7777");
    EXPECT_EQ(kopia->kopia()->czytaj(r.wpis), "7777") << "a copy of the copy holds the copy's";
    EXPECT_EQ(r.magazyn.czytaj(r.wpis), "0201");
    EXPECT_NE(r.zapisane(), przed);
    EXPECT_EQ(r.zapisane().find("9999"), std::string::npos);
    EXPECT_EQ(r.zapisane().find("7777"), std::string::npos);
  }
}

// Options a user set before, as the stores hold them - the project's row, the account's record
// and opcje.ini as earlier versions wrote them - read back through the entries; a change writes
// the same forms again.
TEST_F(opcje, stored_options_of_the_old_form_read_back) {
  namespace opc = dira::opc;
  auto& m = dira::opcje_sesji();
  opcje_projektu(R"({"ver":8,"EPSG":"2180","gml2021":1,"teryt":"1465011","wsp_etykiet":"1.30","v_egib":0,)"
                 R"("war_snap":"Punkty|","podzial_roz_kl33":0,"grupy_rej":" 1 7 ","2_war_wyb_EGB_Budynek":0,)"
                 R"("EGB_Budynek_zorder":5,"data_roz":"2024-03-05","skala":1000,"pow":"warszawski"})");
  auto rekord = m_server->local_store()->new_record("Dane");
  rekord["Typ"] = std::string("opc");
  rekord["User"] = int64_t{2};
  rekord["Opc"] = std::string(R"({"naz_imi2":0,"wsp_etykiet2":"0.90","pow":0,"tyt_dz":"WYPIS",)"
                              R"("rap_wzde_kl_odjecie2":1,"open_last2":0,"EPSG":"2176"})");
  ASSERT_GT(m_server->local_store()->add("Dane", rekord), 0);
  ASSERT_TRUE(m.wczytaj(dira::miejsce_opcji::serwer));
  // The section as the options dialog wrote it, and again in the lower case the exports wrote.
  dira::test::write_file(m_dir / "opcje.ini", "[Opc]\nprace_start=1\nxsd=egib\nlast_db_name=/dane/a.kk5\n"
                                              "dz_col_obr=1\n[opc]\nexp_shp_xy=1\nexp_shp_utf8=true\n");

  EXPECT_EQ(m.czytaj(opc::ver), 8);
  EXPECT_EQ(m.czytaj(opc::epsg), "2180");
  EXPECT_EQ(m.czytaj_liczbe(opc::epsg), 2180);
  EXPECT_TRUE(m.czytaj(opc::gml2021));
  EXPECT_EQ(m.czytaj(opc::teryt), "1465011");
  EXPECT_EQ(m.czytaj(opc::wsp_etykiet_projektu), "1.30");
  EXPECT_FALSE(m.czytaj(opc::v_egib));
  EXPECT_TRUE(m.czytaj(opc::v_bdot)) << "a switch never stored is down";
  EXPECT_EQ(m.czytaj(opc::war_snap), "Punkty|");
  EXPECT_FALSE(m.czytaj(opc::podzial_roz_kl33));
  EXPECT_EQ(m.czytaj(opc::grupy_rej), " 1 7 ");
  EXPECT_FALSE(m.czytaj(opc::war_wyb, dira::dwie_zmienne{"2_", "EGB_Budynek"}));
  EXPECT_TRUE(m.czytaj(opc::war_wyb, dira::dwie_zmienne{"", "EGB_Budynek"}));
  EXPECT_EQ(m.czytaj(opc::zorder, "EGB_Budynek"), 5);
  EXPECT_EQ(m.czytaj(opc::data_roz), dzien(2024, 3, 5));
  EXPECT_EQ(m.czytaj(opc::skala), 1000);
  EXPECT_EQ(m.czytaj(opc::powiat), "warszawski") << "the project's \"pow\" is the county";

  EXPECT_FALSE(m.czytaj(opc::naz_imi, "2"));
  EXPECT_EQ(m.czytaj(opc::wsp_etykiet, "2"), "0.90");
  EXPECT_EQ(m.czytaj(opc::jednostki_pola), 0) << "the account's \"pow\" is the unit of areas";
  EXPECT_EQ(m.czytaj(opc::tyt_dz), "WYPIS");
  EXPECT_EQ(m.czytaj(opc::rap_wzde_kl_odjecie, "2"), 1);
  EXPECT_FALSE(m.czytaj(opc::open_last, "2"));
  EXPECT_EQ(m.czytaj(opc::epsg), "2180") << "the project's system, not a member of the account's record";

  EXPECT_TRUE(m.czytaj(opc::prace_start));
  EXPECT_EQ(m.czytaj(opc::xsd), "egib");
  EXPECT_EQ(m.czytaj(opc::last_db_name), "/dane/a.kk5");
  EXPECT_TRUE(m.czytaj(opc::dz_col_obr));
  EXPECT_TRUE(m.czytaj(opc::exp_shp_xy));
  EXPECT_TRUE(m.czytaj(opc::exp_shp_utf8)) << "\"true\" as the exports' reader took it";
  const dira::opcje_z_ini plik(m_dir / "opcje.ini");
  EXPECT_EQ(plik.czytaj(opc::xsd), "egib");
  EXPECT_EQ(plik.czytaj(opc::teryt), "") << "no project in an ini file";

  // Written back in the forms they were read in: the system as text, a switch as 1 or 0, an
  // ini Boolean as "0" into the section it was found in.
  ASSERT_TRUE(m.ustaw(opc::epsg, "2178"));
  ASSERT_TRUE(m.ustaw(opc::v_egib, true));
  EXPECT_EQ(opc_w_pliku(), R"({"ver":8,"EPSG":"2178","gml2021":1,"teryt":"1465011","wsp_etykiet":"1.30","v_egib":1,)"
                           R"("war_snap":"Punkty|","podzial_roz_kl33":0,"grupy_rej":" 1 7 ","2_war_wyb_EGB_Budynek":0,)"
                           R"("EGB_Budynek_zorder":5,"data_roz":"2024-03-05","skala":1000,"pow":"warszawski"})");
  ASSERT_TRUE(m.ustaw(opc::exp_shp_xy, false));
  const auto ini = kit::io::ini_file::load(m_dir / "opcje.ini");
  EXPECT_EQ(ini.read("opc", "exp_shp_xy"), "0");
  EXPECT_EQ(ini.read("Opc", "xsd"), "egib");
  EXPECT_EQ(ini.section_values("Opc").size(), 6u) << "one section, nothing added";
}

TEST_F(opcje, setting_dates_follows_the_no_date_rule) {
  opcje_projektu(R"({"jest":"2020-01-01","setka":"2020-01-01"})");
  EXPECT_TRUE(dira::opcje_sesji().ustaw_date(dira::miejsce_opcji::projekt, "brak", {0}));
  EXPECT_TRUE(dira::opcje_sesji().ustaw_date(dira::miejsce_opcji::projekt, "jest", {0}));
  EXPECT_TRUE(dira::opcje_sesji().ustaw_date(dira::miejsce_opcji::projekt, "setka", {100}));
  EXPECT_TRUE(dira::opcje_sesji().ustaw_date(dira::miejsce_opcji::projekt, "nowa_setka", {100}));
  EXPECT_EQ(opc_w_pliku(), R"({"jest":null,"setka":"1900-04-09"})");
  EXPECT_EQ(dira::opcje_sesji().czytaj_date(dira::miejsce_opcji::projekt, "jest", dzien(2001, 2, 3)), dzien(2001, 2, 3));
}

TEST_F(opcje, a_batch_reaches_the_stores_only_when_saved) {
  for (const auto srv : {miejsce_opcji::projekt, miejsce_opcji::serwer}) {
    SCOPED_TRACE(na_serwerze(srv) ? "user store" : "project store");
    auto& m = dira::opcje_sesji();
    const auto w = m.razem(srv, [&] {
      EXPECT_TRUE(m.ustaw_int(srv, "a", 1));
      EXPECT_TRUE(m.ustaw_str(srv, "b", "x"));
      EXPECT_EQ(m.czytaj_int(srv, "a", 0), 1);
      EXPECT_EQ(na_serwerze(srv) ? opc_na_serwerze(2) : opc_w_pliku(), na_serwerze(srv) ? "" : "{}");
    });
    EXPECT_TRUE(w);
    EXPECT_EQ(na_serwerze(srv) ? opc_na_serwerze(2) : opc_w_pliku(), R"({"a":1,"b":"x"})");
  }
}

TEST_F(opcje, accounts_keep_their_own_options) {
  EXPECT_TRUE(dira::opcje_sesji().ustaw_str(dira::miejsce_opcji::serwer, "open_last2", "a.kk5"));
  ASSERT_TRUE(m_server->sign_in("pomocnik", ""));
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::serwer);
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::serwer, "open_last2", "-"), "-");
  EXPECT_TRUE(dira::opcje_sesji().ustaw_str(dira::miejsce_opcji::serwer, "open_last3", "b.kk5"));
  EXPECT_EQ(opc_na_serwerze(2), R"({"open_last2":"a.kk5"})");
  EXPECT_EQ(opc_na_serwerze(3), R"({"open_last3":"b.kk5"})");
}

/// A server that never answers.
class bez_polaczenia final : public kit::db::rest_client {
 public:
  kit::db::call_result get(std::string_view, const kit::db::query_list&, std::string_view, int64_t) override {
    return {};
  }
  kit::db::call_result put(std::string_view, std::string_view, std::string_view, int64_t) override { return {}; }
  kit::db::call_result del(std::string_view, std::string_view, int64_t) override { return {}; }
  bool time_sync() override { return false; }
  bool sign_in(std::string_view, std::string_view) override { return false; }
  const kit::db::session_user& user() const override { return m_user; }

 private:
  kit::db::session_user m_user;
};

TEST_F(opcje, an_unreachable_server_gives_defaults_and_stores_nothing) {
  bez_polaczenia offline;
  dira::opcje_sesji().ustaw_serwer(&offline);
  const dira::blad_serwera odczyt{"opc_srv-r"};
  EXPECT_EQ(dira::opcje_sesji().wczytaj(dira::miejsce_opcji::serwer), std::unexpected(odczyt));
  EXPECT_EQ(dira::opcje_sesji().czytaj_int(dira::miejsce_opcji::serwer, "pow", 1), 1);
  const auto w = dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::serwer, "pow", 2);
  EXPECT_FALSE(w);
  EXPECT_EQ(w.blad, odczyt);
  EXPECT_EQ(dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::serwer, "naz_imi2", 0).blad, odczyt);
  EXPECT_EQ(dira::opc_srv_pobierz(offline, "slo_uz", false).error().kod, "opc-get");
  EXPECT_EQ(dira::opc_srv_zapisz(offline, dira::rekord_dane()).error().kod, "opc-set");
  EXPECT_EQ(dira::komunikat(odczyt), "Błąd połączenia z serwerem (opc_srv-r)");
}

TEST_F(opcje, without_a_client_getters_default_and_setters_refuse) {
  dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "ver", 8);
  dira::opcje_sesji().ustaw_projekt(nullptr);
  dira::opcje_sesji().ustaw_serwer(nullptr);
  for (const auto srv : {miejsce_opcji::projekt, miejsce_opcji::serwer}) {
    SCOPED_TRACE(na_serwerze(srv) ? "user store" : "project store");
    EXPECT_EQ(dira::opcje_sesji().czytaj_int(srv, "ver", 3), 3);
    EXPECT_FALSE(dira::opcje_sesji().ustaw_int(srv, "ver", 9));
    EXPECT_FALSE(dira::opcje_sesji().ustaw_date(srv, "d", dzien(2024, 1, 1)));
    const auto w = dira::opcje_sesji().zapisz(srv);
    EXPECT_FALSE(w);
    EXPECT_FALSE(w.blad) << "no client is no failed call";
  }
  EXPECT_EQ(opc_w_pliku(), R"({"ver":8})");
}

TEST_F(opcje, options_that_are_null_cannot_be_set) {
  ASSERT_TRUE(m_project->execute("insert into Opcje (Nazwa, Opc) values ('opc', NULL)"));
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  EXPECT_FALSE(dira::opcje_sesji().ustaw_int(dira::miejsce_opcji::projekt, "ver", 8));
  EXPECT_EQ(opc_w_pliku(), "");
}

TEST_F(opcje, named_records_are_fetched_and_stored) {
  const auto nieznany = dira::opc_srv_pobierz(*m_server, "slo_uz", false);
  ASSERT_TRUE(nieznany.has_value());
  EXPECT_EQ(nieznany->id(), 0);
  EXPECT_FALSE(nieznany->opc().has_value());

  // The shared default of account 1, copied by account 2 into its own record.
  ASSERT_TRUE(m_server->sign_in("wspolne", ""));
  dira::rekord_dane wspolny;
  wspolny.set_typ("slo_uz");
  wspolny.set_user(1);
  wspolny.opc_obiekt().set_text("slowo", "działka");
  EXPECT_GT(dira::opc_srv_zapisz(*m_server, wspolny).value(), 0);

  ASSERT_TRUE(m_server->sign_in("pomocnik", ""));  // a sub-account of 2 shares 2's records
  auto kopia = dira::opc_srv_pobierz(*m_server, "slo_uz", true);
  ASSERT_TRUE(kopia.has_value());
  EXPECT_GT(kopia->id(), 0);
  kopia->set_user(2);  // the main account of the signed-in sub-account
  kopia->set_typ("slo_uz");
  const int64_t id = dira::opc_srv_zapisz(*m_server, *kopia).value();
  EXPECT_GT(id, kopia->id());

  ASSERT_TRUE(m_server->sign_in("jan", ""));
  const auto wlasny = dira::opc_srv_pobierz(*m_server, "slo_uz", false);
  ASSERT_TRUE(wlasny && wlasny->opc());
  EXPECT_EQ(wlasny->id(), id);
  EXPECT_EQ(wlasny->user(), 2);
  EXPECT_EQ(kit::json::text_of(wlasny->opc()->find("slowo")), "działka");
}

TEST_F(opcje, a_named_record_of_another_account_is_refused) {
  dira::rekord_dane cudzy;
  cudzy.set_typ("slo_uz");
  cudzy.set_user(1);
  EXPECT_EQ(dira::opc_srv_zapisz(*m_server, cudzy), std::unexpected(dira::blad_serwera{"opc-set"}));
  cudzy.set_typ("opc");  // the option record goes only through the store itself
  cudzy.set_user(2);
  EXPECT_EQ(dira::opc_srv_zapisz(*m_server, cudzy), std::unexpected(dira::blad_serwera{"opc-set"}));
}

TEST_F(opcje, ini_booleans_of_section_opc) {
  dira::test::write_file(m_dir / "opcje.ini", "[Opc]\nzero=0\njeden=1\ndwa= 2 \nslowo=tak\npuste=\n[Inne]\nobca=1\n");
  struct row {
    const char* key;
    bool def;
    bool expected;
  };
  const row rows[] = {{"zero", true, false},  {"jeden", false, true}, {"dwa", false, true}, {"slowo", true, true},
                      {"slowo", false, false}, {"puste", true, true},  {"brak", true, true}, {"obca", false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(dira::opcje_sesji().czytaj_bool(dira::miejsce_opcji::ini, r.key, r.def), r.expected);
  }
}

}  // namespace
