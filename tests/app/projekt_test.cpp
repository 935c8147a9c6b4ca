#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "app/start.h"
#include "common/session.h"
#include "exchange/konwersja_linkow.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "model/import_metadane.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

class Projekt : public ::testing::Test {
 protected:
  void TearDown() override { opcje_sesji().wyczysc(); }
  dira::test::temp_dir dir;
};

TEST_F(Projekt, NewFileBecomesAProjectOfVersion8WithTheUsersLabelScale) {
  projekt p;
  const auto plik = dir / "nowy.kk5";
  ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
  EXPECT_EQ(session().Database, p.Database());
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "ver", 0), 8);
  EXPECT_FALSE(p.istnial());
  EXPECT_DOUBLE_EQ(session().opcje_usera.wsp_etykiet, 1.15);
  EXPECT_EQ(tytul_programu(p, "DIRA.k5"), "nowy.kk5 - DIRA.k5");
  p.new_ui();
  EXPECT_EQ(session().Database, nullptr);
  EXPECT_EQ(tytul_programu(p, "DIRA.k5"), "DIRA.k5");

  ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
  EXPECT_TRUE(p.istnial());
  EXPECT_DOUBLE_EQ(session().opcje_usera.wsp_etykiet, 1.0);
}

TEST_F(Projekt, NewerFormatIsRefusedAndLeavesNoProjectOpen) {
  projekt p;
  const auto plik = dir / "nowszy.kk5";
  ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "ver", 9));
  p.new_ui();
  EXPECT_EQ(p.db_open(plik), wynik_otwarcia::nowsza_wersja);
  EXPECT_FALSE(p.otwarty());
  EXPECT_EQ(session().Database, nullptr);
  EXPECT_EQ(komunikat_otwarcia(wynik_otwarcia::nowsza_wersja, plik),
            "Ten projekt został utworzony (lub był używany) w nowszej wersji programu.\r\n"
            "Zmianie uległ format bazy danych. Aby otworzyć ten projekt proszę zaktualizować program!");
}

TEST_F(Projekt, OldEmptyProjectIsStampedWithoutConversion) {
  int konwersje = 0;
  projekt p({{}, [&] {
               ++konwersje;
               return true;
             },
             {}});
  const auto plik = dir / "stary.kk5";
  ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "ver", 5));
  p.new_ui();
  ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
  EXPECT_EQ(konwersje, 0);
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "ver", 0), 8);
}

// An older project with objects is converted before its version is raised; a conversion that
// fails leaves the project closed, its identifiers and its version as they were, and the next
// opening converts it.
TEST_F(Projekt, AFailedConversionKeepsTheVersionAndTheDataForTheNextOpening) {
  const auto plik = dir / "stary.kk5";
  auto konwersja = [](projekt& p) { return konwertuj_linki_na_bez_wersji(*p.Database(), true).ok; };
  {
    projekt p;
    ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
    ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "ver", 5));
    ASSERT_TRUE(p.Database()->execute("insert into Obj(Typ, GML_Id) values('EGB_Budynek', 'PL.A_b1_2019-01-01T00-00-00')"));
    // The object cannot be written: the conversion fails.
    ASSERT_TRUE(p.Database()->execute(
        "create trigger odmowa before update on Obj begin select raise(abort, 'odmowa'); end"));
    p.new_ui();
  }
  {
    projekt* pp = nullptr;
    projekt p({{}, [&] { return konwersja(*pp); }, {}});
    pp = &p;
    EXPECT_EQ(p.db_open(plik), wynik_otwarcia::konwersja_nieudana);
    EXPECT_FALSE(p.otwarty());
    EXPECT_EQ(komunikat_otwarcia(wynik_otwarcia::konwersja_nieudana, plik), msg_konwersja_nieudana);
  }
  {
    auto s = kit::db::store::open(plik, model_projektu());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(kit::to_text((*s)->execute_list("select GML_Id from Obj")->rows[0][0]), "PL.A_b1_2019-01-01T00-00-00");
    ASSERT_TRUE((*s)->execute("drop trigger odmowa"));
  }
  projekt* pp = nullptr;
  projekt p({{}, [&] { return konwersja(*pp); }, {}});
  pp = &p;
  // Still below version 6: converted now.
  ASSERT_EQ(p.db_open(plik), wynik_otwarcia::otwarty);
  EXPECT_EQ(kit::to_text(p.Database()->execute_list("select GML_Id from Obj")->rows[0][0]), "PL.A_b1");
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "ver", 0), 8);
}

TEST_F(Projekt, HalfLoadedProjectIsClosedAndReported) {
  int zamkniecia = 0;
  projekt p({[&] { ++zamkniecia; }, {}, [] { return false; }});
  EXPECT_EQ(p.db_open(dir / "zly.kk5"), wynik_otwarcia::blad_wczytywania);
  EXPECT_FALSE(p.otwarty());
  EXPECT_EQ(zamkniecia, 1);
  EXPECT_NE(komunikat_otwarcia(wynik_otwarcia::blad_wczytywania, dir / "zly.kk5").find("zamknięty"), std::string::npos);
}

TEST_F(Projekt, UnreadableFileIsNoProjectAndTheMessageNamesIt) {
  projekt p;
  dira::test::write_file(dir / "tekst.kk5", "to nie jest baza danych, tylko tekst o długości ponad sto bajtów.......");
  EXPECT_EQ(p.db_open(dir / "tekst.kk5"), wynik_otwarcia::nie_projekt);
  EXPECT_FALSE(p.otwarty());
  EXPECT_EQ(komunikat_otwarcia(wynik_otwarcia::nie_projekt, "/a/b.kk5"),
            "Plik \"/a/b.kk5\" nie jest projektem programu DIRA.k5 (nie jest bazą danych SQLite).");
  EXPECT_EQ(komunikat_otwarcia(wynik_otwarcia::brak_dostepu, "/a/b.kk5"),
            "Brak dostępu do pliku projektu \"/a/b.kk5\"\r\nSprawdź czy nie jest on otwarty w innym oknie programu Dira k5.");
}

// Run as another user when the tests run as root: root may write anything.
wynik_otwarcia otworz_jako_uzytkownik(const std::filesystem::path& plik) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    projekt p;
    const auto w = p.db_open(plik);
    p.new_ui();
    ::_exit(static_cast<int>(w));
  }
  int stan = 0;
  ::waitpid(pid, &stan, 0);
  return static_cast<wynik_otwarcia>(WIFEXITED(stan) ? WEXITSTATUS(stan) : 100);
}

TEST_F(Projekt, EachReasonAProjectCannotOpenHasItsOwnMessage) {
  namespace fs = std::filesystem;
  fs::permissions(dir.path(), fs::perms::all);
  {
    projekt p;
    ASSERT_EQ(p.db_open(dir / "dobry.kk5"), wynik_otwarcia::otwarty);
  }
  fs::create_directories(dir / "ro");
  fs::copy_file(dir / "dobry.kk5", dir / "ro" / "w_folderze.kk5");
  fs::copy_file(dir / "dobry.kk5", dir / "tylko_odczyt.kk5");
  fs::permissions(dir / "tylko_odczyt.kk5", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "ro" / "w_folderze.kk5", fs::perms::all);
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  dira::test::write_file(dir / "tekst.kk5", "tekst, nie baza");
  fs::permissions(dir / "tekst.kk5", fs::perms::all);
  fs::copy_file(dir / "dobry.kk5", dir / "trzymany.kk5");
  fs::permissions(dir / "trzymany.kk5", fs::perms::all);
  fs::permissions(dir / "dobry.kk5", fs::perms::all);
  const auto blokada = kit::io::file_lock::acquire(dir / "trzymany.kk5");
  ASSERT_TRUE(blokada.has_value());

  const struct {
    const char* plik;
    wynik_otwarcia wynik;
  } cases[] = {
      {"dobry.kk5", wynik_otwarcia::otwarty},
      {"tekst.kk5", wynik_otwarcia::nie_projekt},
      {"tylko_odczyt.kk5", wynik_otwarcia::brak_zapisu},
      {"ro/w_folderze.kk5", wynik_otwarcia::brak_zapisu_folderu},
      {"ro/nowy.kk5", wynik_otwarcia::brak_zapisu_folderu},
      {"trzymany.kk5", wynik_otwarcia::brak_dostepu},
  };
  for (const auto& c : cases) EXPECT_EQ(otworz_jako_uzytkownik(dir / c.plik), c.wynik) << c.plik;
  EXPECT_FALSE(fs::exists(dir / "ro" / "nowy.kk5"));
  fs::permissions(dir / "ro", fs::perms::all);

  // Every message is its own; only a held file speaks of another window.
  std::set<std::string> teksty;
  for (const auto& c : cases) {
    const auto t = komunikat_otwarcia(c.wynik, dir / c.plik);
    if (c.wynik == wynik_otwarcia::otwarty) continue;
    EXPECT_TRUE(teksty.insert(t).second) << t;
    EXPECT_EQ(t.find("w innym oknie") != std::string::npos, c.wynik == wynik_otwarcia::brak_dostepu) << t;
  }
}

TEST_F(Projekt, GmlImportGoesThroughThePluggedImporterAndChecksRepeats) {
  projekt p;
  ASSERT_EQ(p.db_open(dir / "imp.kk5"), wynik_otwarcia::otwarty);
  int importy = 0;
  ustaw_importer_gml([&](kit::db::store& db, const std::filesystem::path& plik, const ustawienia_importu& u) {
    ++importy;
    EXPECT_TRUE(u.rcw || plik.filename() == "b.gml");
    // As an import does: the options go into the project it was given.
    metadane_importu m;
    m.plik = plik.filename().string();
    EXPECT_TRUE(zapisz_metadane(db, m).ok);
    wynik_importu w;
    w.ok = true;
    return w;
  });
  std::vector<std::string> pytania;
  interfejs_importu ui;
  ui.potwierdz = [&](const std::string& q) {
    pytania.push_back(q);
    return false;
  };
  EXPECT_TRUE(wczytaj_gml(p, {"/x/a.gml", true}, ui).ok);
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "RCW", false));
  EXPECT_FALSE(wczytaj_gml(p, {"/y/a.gml"}, ui).ok);
  EXPECT_EQ(importy, 1);
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Plik o nazwie \"a.gml\" jest już na liście wczytanych plików. Czy chcesz kontynuować import?");

  // A temporary project shows the imported file's name in the title.
  ASSERT_TRUE(wczytaj_gml_bezposrednio(p, dir.path(), {dir / "b.gml"}, ui).ok);
  EXPECT_EQ(p.plik().filename(), "beznazwy1.kk5");
  EXPECT_EQ(tytul_programu(p, "DIRA.k5"), "b.gml - DIRA.k5");
  ustaw_importer_gml({});
}

TEST(WersjaGml, AnnouncedFromTheLinesBeforeTheFirstFeatureMember) {
  dira::test::temp_dir dir;
  struct {
    const char* name;
    const char* text;
    int expected;
  } cases[] = {
      {"2015 object", "<a>\n<egb:EGB_OgolnyObiekt>\n<gml:featureMember>", 2015},
      {"RCN 2021 wins", "<RejestrCenIWartosciNieruchomosci>\n<RejestrCenNieruchomosci>\n<gml:featureMember>", 2021},
      {"after the first member ignored", "<gml:featureMember>\n<egb_ogolnyobiekt>", 2021},
      {"plain", "<x/>", 2021},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dira::test::write_file(dir / "f.gml", c.text);
    EXPECT_EQ(wersja_gml_pliku(dir / "f.gml"), c.expected);
  }
  EXPECT_EQ(wersja_gml_pliku(dir / "f.txt"), 0);
}

TEST(PlikRejestruCen, KnownByItsFirstFeatureWhateverThePrefix) {
  dira::test::temp_dir dir;
  const auto dane = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data";
  for (const char* f : {"price_register/transakcje_2021.gml", "price_register/transakcje_2015.gml"})
    EXPECT_TRUE(plik_rejestru_cen(dane / f)) << f;
  for (const char* f : {"gml/dzialka_2021.gml", "gml/dzialka_2015.gml", "gml/rzedne_2021.gml"})
    EXPECT_FALSE(plik_rejestru_cen(dane / f)) << f;
  struct {
    const char* name;
    const char* text;
    bool expected;
  } cases[] = {
      {"one line, members", "<c><gml:featureMembers><x:RCN_Dokument gml:id=\"a\"/></gml:featureMembers></c>", true},
      {"comment first", "<c><featureMember><!-- <egb:EGB_X> --><rcn:RCN_Transakcja>", true},
      {"no prefix", "<c><featureMember>\n<RCN_Nieruchomosc>", true},
      {"a register object first", "<c><featureMember><egb:EGB_DzialkaEwidencyjna/><rcn:RCN_Transakcja>", false},
      {"the namespace alone", "<c xmlns:rcn=\"urn:rejestrcennieruchomosci\"><featureMember><egb:EGB_Budynek>", false},
      {"no member", "<c><rcn:RCN_Transakcja>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dira::test::write_file(dir / "f.gml", c.text);
    EXPECT_EQ(plik_rejestru_cen(dir / "f.gml"), c.expected);
  }
  EXPECT_FALSE(plik_rejestru_cen(dir / "brak.gml"));
}

/// A server client whose sign-in accepts one password ("czekaj": the server makes it wait).
class klient_testowy : public kit::db::rest_client {
 public:
  kit::db::call_result get(std::string_view, const kit::db::query_list&, std::string_view, int64_t) override { return {}; }
  kit::db::call_result put(std::string_view, std::string_view, std::string_view, int64_t) override { return {}; }
  kit::db::call_result del(std::string_view, std::string_view, int64_t) override { return {}; }
  bool time_sync() override { return true; }
  bool sign_in(std::string_view, std::string_view password) override {
    m_sign_in_status = password == "dobre" ? 200 : password == "czekaj" ? 429 : 401;
    return password == "dobre";
  }
  const kit::db::session_user& user() const override { return m_user; }
  kit::db::session_user m_user;
};

TEST(Logowanie, ThreeAttemptsWithNumberedMessages) {
  struct {
    const char* name;
    std::vector<std::optional<std::string>> hasla;  // nullopt = cancelled
    bool zalogowany;
    int komunikaty;
  } cases[] = {
      {"right at once", {"dobre"}, true, 0},
      {"right at the third", {"zle", "zle", "dobre"}, true, 2},
      {"three failures", {"zle", "zle", "zle", "dobre"}, false, 3},
      {"cancelled second", {"zle", std::nullopt}, false, 1},
      {"cancelled first", {std::nullopt}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    klient_testowy k;
    size_t i = 0;
    std::vector<std::string> komunikaty;
    std::vector<std::string> loginy;
    dialog_logowania d;
    d.pokaz = [&](const std::string& login) -> std::optional<dane_logowania> {
      loginy.push_back(login);
      const auto h = c.hasla.at(i++);
      if (!h) return std::nullopt;
      return dane_logowania{"jan", *h};
    };
    d.ostrzez = [&](const std::string& m) { komunikaty.push_back(m); };
    EXPECT_EQ(zaloguj(k, d).has_value(), c.zalogowany);
    ASSERT_EQ(static_cast<int>(komunikaty.size()), c.komunikaty);
    for (int n = 0; n < c.komunikaty; ++n)
      EXPECT_EQ(komunikaty[static_cast<size_t>(n)], "Login lub hasło niepoprawne (" + std::to_string(n + 1) + "/3)!");
    if (loginy.size() > 1) EXPECT_EQ(loginy[1], "jan");
  }
}

TEST(Logowanie, AWaitImposedByTheServerIsSaidAsSuch) {
  klient_testowy k;
  std::vector<std::string> komunikaty;
  int pokazano = 0;
  dialog_logowania d;
  d.pokaz = [&](const std::string&) -> std::optional<dane_logowania> {
    return ++pokazano < 3 ? std::optional(dane_logowania{"jan", pokazano == 1 ? "czekaj" : "zle"}) : std::nullopt;
  };
  d.ostrzez = [&](const std::string& m) { komunikaty.push_back(m); };
  EXPECT_FALSE(zaloguj(k, d));
  EXPECT_EQ(komunikaty, (std::vector<std::string>{msg_za_duzo_prob, "Login lub hasło niepoprawne (2/3)!"}));
}

TEST(Logowanie, PasswordChangeChecksInOrder) {
  struct {
    const char* name;
    std::string a, b, expected;
  } cases[] = {
      {"different, one empty", "abcdef", "", "Hasła nie są takie same!"},
      {"both empty", "", "", "Hasło nie może być puste!"},
      {"five characters", "abcde", "abcde", "Hasło za krótkie (min. 6 znaków)!"},
      {"six characters", "abcdef", "abcdef", ""},
      {"six Polish letters", "żółćęą", "żółćęą", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sprawdz_nowe_haslo(c.a, c.b), c.expected);
  }
  EXPECT_EQ(popraw_login("firma\\jan"), "firma/jan");
}

TEST(Logowanie, RememberedLoginKeepsATokenNeverAPassword) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "opcje.ini", "[Login]\np=c3RhcmU=\n[Opc]\nx=1\n");
  ASSERT_TRUE(zapisz_zapamietane(dir.path(), {true, "jan", "abc"}));
  const auto z = czytaj_zapamietane(dir.path());
  EXPECT_EQ(z.login, "jan");
  EXPECT_EQ(z.token, "abc");
  const std::string tekst = dira::test::read_file(dir / "opcje.ini");
  EXPECT_EQ(tekst.find("p="), std::string::npos);
  EXPECT_NE(tekst.find("x=1"), std::string::npos);
  ASSERT_TRUE(zapisz_zapamietane(dir.path(), {false, "jan", "abc"}));
  EXPECT_TRUE(czytaj_zapamietane(dir.path()).login.empty());
  EXPECT_EQ(dira::test::read_file(dir / "opcje.ini").find("abc"), std::string::npos);
}

TEST(Polaczenie, InProcessServerIsMadeOnFirstStartWithTheDefaultHash) {
  dira::test::temp_dir dir;
  ustawienia_programu u;
  EXPECT_FALSE(polacz_z_serwerem(u, dir.path()).klient) << "no default hash, no built-in accounts";
  u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
  auto p = polacz_z_serwerem(u, dir.path());
  ASSERT_TRUE(p.klient);
  EXPECT_EQ(p.klient->get("konto").status, 401);
  ASSERT_TRUE(p.klient->sign_in("Admin", "pierwsze"));
  const auto konto = pobierz_konto(*p.klient);
  ASSERT_TRUE(konto);
  EXPECT_TRUE(konto->haslo_domyslne);
  EXPECT_EQ(zmien_haslo(*p.klient, "pierwsze", "krot"), zmiana_hasla::odmowa);
  EXPECT_EQ(zmien_haslo(*p.klient, "zgadywane", "zmienione"), zmiana_hasla::zle_obecne);
  EXPECT_TRUE(pobierz_konto(*p.klient)->haslo_domyslne);
  // Until it is changed, the account may do nothing else.
  EXPECT_EQ(p.klient->get("opc", {}, "Dane").status, 403);
  EXPECT_EQ(p.klient->put("token", "{}").status, 403);
  ASSERT_EQ(zmien_haslo(*p.klient, "pierwsze", "zmienione"), zmiana_hasla::zmienione);
  EXPECT_FALSE(pobierz_konto(*p.klient)->haslo_domyslne);
  EXPECT_EQ(p.klient->get("opc", {}, "Dane").status, 200);
  const std::string token = pobierz_token(*p.klient, "zmienione");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(p.klient->sign_in("Admin", token));
  EXPECT_FALSE(p.klient->sign_in("User", token));
}

// A change ends the account's tokens: the remembered login gets a new one, and signing in
// again after the session ends takes the new password.
TEST(Polaczenie, AChangedPasswordRenewsTheRememberedTokenAndTheStoredCredentials) {
  dira::test::temp_dir dir;
  ustawienia_programu u;
  u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
  auto p = polacz_z_serwerem(u, dir.path());
  ASSERT_TRUE(p.klient && p.klient->sign_in("Admin", "pierwsze"));
  ASSERT_EQ(zmien_haslo(*p.klient, "pierwsze", "drugie"), zmiana_hasla::zmienione);
  const std::string stary = pobierz_token(*p.klient, "drugie");
  ASSERT_TRUE(zapisz_zapamietane(dir.path(), {true, "Admin", stary}));
  const auto zapis = ponowne_logowanie();
  ponowne_logowanie() = {"Admin", stary};

  ASSERT_EQ(zmien_haslo(*p.klient, "drugie", "trzecie"), zmiana_hasla::zmienione);
  EXPECT_EQ(ponowne_logowanie().haslo, "trzecie");
  odnow_zapamietany_token(*p.klient, dir.path());
  const auto z = czytaj_zapamietane(dir.path());
  EXPECT_NE(z.token, stary);
  EXPECT_TRUE(p.klient->sign_in("Admin", z.token));
  EXPECT_FALSE(p.klient->sign_in("Admin", stary)) << "the old token ended with the password";
  ponowne_logowanie() = zapis;
}

}  // namespace
}  // namespace dira
