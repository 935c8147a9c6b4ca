// Report templates against the account server on 127.0.0.1 over HTTPS: the store's rights,
// deletion and versions, the design run's end (backup, upload, date), the backups folder, and
// every failed answer (403, 404, 500, time-out) leaving the local template as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/civil.h"
#include "kit/db/http_server.h"
#include "kit/db/rest_https.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/json/iso8601.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"
#include "model/project_model.h"
#include "reports/szablony.h"
#include "server/konta.h"
#include "server/uslugi_szablonow.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace dira {
namespace {

using namespace std::chrono_literals;
const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

/// The account server's own services, behind a switch that makes the template calls answer
/// a chosen status or not answer in time.
class SzablonySerwer : public ::testing::Test {
 protected:
  void SetUp() override {
    const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    ASSERT_TRUE(s && przygotuj_konta(**s, u));
    baza = std::move(*s);
    dodaj_uslugi_serwera(prawdziwe, u);
    for (const char* m : {"dokumenty", "dokument1", "blob", "wersje", "wersja"}) {
      kit::db::method_options o;
      o.rights = prawo_konto;
      o.raw_body = std::string_view(m) == "blob";
      o.max_body = size_t{1} << 20;
      uslugi.add(m, kit::db::verbs(7u), [this, m](kit::db::request_ctx& ctx, kit::db::store& st) {
        if (const int a = awaria.load(); a > 0) return kit::db::call_result{a, kit::db::error_body(a, "Awaria")};
        if (awaria.load() < 0) {  // a server that hangs until the test lets it go
          // Without the store's lock, so that each call of the client reaches here and is counted.
          ++wiszace;
          kit::db::run_unlocked(ctx.unlocked,
                                [this] { dira::test::czekaj_na([this] { return odpuszczone.load(); }); });
          --wiszace;
          return kit::db::call_result{504, kit::db::error_body(504, "Awaria")};
        }
        return prawdziwe.dispatch(m, ctx, st);
      }, o);
    }
    dodaj_uslugi_serwera(uslugi, u);
    kit::db::http_server_options o;
    o.root = "dodi_k5";
    serwer = std::make_unique<kit::db::http_server>(*baza, uslugi, o);
    port = serwer->start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
    ASSERT_GT(port, 0);
    admin = zaloguj("Admin", "haslo-admina");
    user = zaloguj("User", "haslo-usera");
    ASSERT_TRUE(admin && user);
  }
  void TearDown() override {
    if (serwer) serwer->stop();
  }

  /// Signs in on the first password and sets `haslo`; a second client of the same account
  /// (`drugi`) signs in with `haslo`. The time-out is as long as a loaded machine may need,
  /// unless a test gives a short one to see a hung server fail.
  std::unique_ptr<kit::db::rest_client> zaloguj(const std::string& login, const std::string& haslo,
                                                std::chrono::milliseconds odbior = 30s, bool drugi = false) {
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = port;
    o.root = "dodi_k5";
    o.ca_file = (certs / "test_cert.pem").string();
    // A whole call may take send + receive.
    o.connect = 5000ms;
    o.send = 300ms;
    o.receive = odbior;
    auto k = kit::db::make_https(o);
    if (drugi) return k->sign_in(login, haslo) ? std::move(k) : nullptr;
    if (!k->sign_in(login, "poczatek1")) return nullptr;
    if (k->put("haslo_zmien", R"({"stare":"poczatek1","haslo":")" + haslo + "\"}").status != 200) return nullptr;
    return k;
  }

  int64_t szablon(kit::db::rest_client* k, const std::string& nazwa, const std::string& tresc, int64_t owner = 0) {
    dane_szablonu d;
    d.nazwa = nazwa;
    d.typ = "raport";
    d.user = owner;
    const auto id = zapisz_rekord(k, d);
    EXPECT_TRUE(id);
    if (!id) return 0;
    EXPECT_TRUE(wyslij_tresc(k, *id, tresc));
    return *id;
  }

  std::string data_mod(int64_t id) {
    const auto r = baza->retrieve("Dokument", id, "ID,Data_mod");
    return r ? kit::to_text((*r)["Data_mod"]) : "?";
  }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> baza;
  kit::db::service_registry prawdziwe, uslugi;
  std::unique_ptr<kit::db::http_server> serwer;
  int port = 0;
  std::atomic<int> awaria{0}, wiszace{0};
  std::atomic<bool> odpuszczone{false};
  std::unique_ptr<kit::db::rest_client> admin, user;
};

kit::date_time chwila(int h, int m, int s = 0) { return kit::to_date_time({2026, 12, 18, h, m, s}); }

TEST_F(SzablonySerwer, DeletingAndVersionsFollowTheOwnersRights) {
  const int64_t domyslny = szablon(admin.get(), "Zestawienie", "<a/>");
  const int64_t wlasny = szablon(user.get(), "Moje", "<u1/>");
  ASSERT_GT(domyslny, 0);
  ASSERT_GT(wlasny, 0);

  // Each replaced content is kept, newest first; the same bytes again make no version.
  for (const char* t : {"<u2/>", "<u3/>", "<u3/>"}) ASSERT_TRUE(wyslij_tresc(user.get(), wlasny, t));
  auto w = wersje_szablonu(user.get(), wlasny);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->size(), 2u);
  EXPECT_EQ(w->at(1).rozmiar, 5);
  ASSERT_TRUE(przywroc_wersje(user.get(), wlasny, w->back().id));
  EXPECT_EQ(pobierz_tresc(user.get(), wlasny).value_or("?"), "<u1/>");

  // The plain account sees the default template's versions, but changes and deletes nothing of it.
  ASSERT_TRUE(wyslij_tresc(admin.get(), domyslny, "<b/>"));
  EXPECT_TRUE(wersje_szablonu(user.get(), domyslny));
  const auto nie = usun_szablon(user.get(), domyslny);
  ASSERT_FALSE(nie);
  EXPECT_NE(nie.error().powod.find("403"), std::string::npos);
  EXPECT_EQ(pobierz_tresc(admin.get(), domyslny).value_or("?"), "<b/>");
  // Another plain account's template and its versions stay out of sight.
  EXPECT_EQ(user->get("wersja", {}, "Dokument", w->front().id).status, 200);
  ASSERT_TRUE(baza->execute("update Dokument set User=99 where ID=?", {wlasny}));
  EXPECT_EQ(user->get("wersje", {}, "Dokument", wlasny).status, 404);
  EXPECT_EQ(user->get("wersja", {}, "Dokument", w->front().id).status, 404);
  ASSERT_TRUE(baza->execute("update Dokument set User=(select ID from AuthUser where LogonName='User') where ID=?",
                            {wlasny}));

  // The owner deletes the record, its content and its versions; the administrator any.
  ASSERT_TRUE(usun_szablon(user.get(), wlasny));
  EXPECT_FALSE(baza->retrieve("Dokument", wlasny, "ID"));
  EXPECT_EQ(baza->execute_list("select count(*) from DokumentWersja where Dokument=?", {wlasny})->rows[0][0],
            kit::value(int64_t{0}));
  ASSERT_TRUE(usun_szablon(admin.get(), domyslny));
  EXPECT_EQ(pobierz_tresc(admin.get(), domyslny).error().powod, "serwer nie ma tego szablonu (404)");

  // Only the newest versions stay.
  const int64_t duzo = szablon(user.get(), "Dużo", "0");
  for (int i = 1; i <= max_wersji + 5; ++i) ASSERT_TRUE(wyslij_tresc(user.get(), duzo, std::to_string(i)));
  w = wersje_szablonu(user.get(), duzo);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->size(), size_t(max_wersji));
  ASSERT_TRUE(przywroc_wersje(user.get(), duzo, w->front().id));
  EXPECT_EQ(pobierz_tresc(user.get(), duzo).value_or("?"), std::to_string(max_wersji + 4));
}

TEST_F(SzablonySerwer, TheManagersListsAreScopedByRole) {
  szablon(admin.get(), "Zestawienie", "<a/>");
  szablon(user.get(), "Agrafka", "<u/>");
  auto inny = zaloguj("Admin", "haslo-admina");
  dane_szablonu obcy;
  obcy.nazwa = "Obcy";
  obcy.typ = "raport";
  ASSERT_TRUE(zapisz_rekord(admin.get(), obcy));
  ASSERT_TRUE(baza->execute("update Dokument set User=99 where Nazwa='Obcy'"));

  kit::mem::table tt;
  ASSERT_TRUE(lista_szablonow(user.get(), tt, "raport", false));
  std::vector<std::string> nazwy;
  for (tt.first(); !tt.eof(); tt.next()) nazwy.push_back(tt.as_text("nazwa"));
  EXPECT_EQ(nazwy, (std::vector<std::string>{"Agrafka", "Zestawienie"}));
  ASSERT_TRUE(lista_szablonow(admin.get(), tt, "raport", true));
  std::vector<int64_t> wlasciciele;
  for (tt.first(); !tt.eof(); tt.next()) wlasciciele.push_back(tt.as_int("user"));
  EXPECT_EQ(wlasciciele.size(), 3u);
  EXPECT_TRUE(std::is_sorted(wlasciciele.begin(), wlasciciele.end()));
  const auto nie = lista_szablonow(user.get(), tt, "raport", true);
  ASSERT_FALSE(nie);
  EXPECT_NE(nie.error().powod.find("403"), std::string::npos);
  EXPECT_EQ(tt.record_count(), 3) << "a refused list leaves the table as it was";
}

TEST_F(SzablonySerwer, FailedAnswersLeaveTheLocalTemplateAsItWasAndSayWhy) {
  const int64_t id = szablon(user.get(), "Zestawienie", "<serwer/>");
  ASSERT_GT(id, 0);
  const std::string przed_data = data_mod(id);
  const fs::path plik = kopia_robocza(dir.path() / "tmp", id);
  const fs::path kopie = dir.path() / "szablony_bkp";
  fs::create_directories(plik.parent_path());
  // A client that gives up on the server that does not answer: time enough for a sign-in on a
  // loaded machine, and a hung call never answers within it.
  auto szybki = zaloguj("User", "haslo-usera", 5s, true);
  ASSERT_TRUE(szybki);
  struct przypadek {
    int awaria;
    const char* powod;
  } przypadki[] = {
      {403, "brak uprawnień"}, {404, "nie ma tego szablonu"}, {500, "błąd serwera (500)"},
      {-1, "nie odpowiedział w wyznaczonym czasie"}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.awaria);
    ASSERT_TRUE(kit::io::write_file_atomic(plik, std::string_view("<lokalny/>")));
    awaria = p.awaria;
    odpuszczone = false;
    auto* k = p.awaria < 0 ? szybki.get() : user.get();
    const auto pobrany = pobierz_do_kopii(k, id, plik);
    ASSERT_FALSE(pobrany);
    EXPECT_EQ(pobrany.error().komunikat, msg_nie_pobrano);
    EXPECT_NE(pobrany.error().powod.find(p.powod), std::string::npos) << pobrany.error().powod;
    EXPECT_EQ(kit::io::read_file_bytes(plik), "<lokalny/>");

    // A design run that changed the template: the backup is written, the server keeps its
    // content and date, the working copy keeps the edit.
    const auto w = po_projektowaniu(k, id, "Zestawienie", "<serwer/>", plik, kopie, chwila(6, 0));
    ASSERT_TRUE(w.blad);
    EXPECT_EQ(w.blad->komunikat, msg_nie_zapisano);
    EXPECT_NE(w.blad->powod.find(p.powod), std::string::npos) << w.blad->powod;
    EXPECT_EQ(kit::io::read_file_bytes(plik), "<lokalny/>");
    odpuszczone = true;
    ASSERT_TRUE(dira::test::czekaj_na([this] { return wiszace == 0; })) << "the hung calls end";
    awaria = 0;
    EXPECT_EQ(pobierz_tresc(user.get(), id).value_or("?"), "<serwer/>");
    EXPECT_EQ(data_mod(id), przed_data);
  }
  // The server back: the same run goes through and dates the change.
  const auto w = po_projektowaniu(user.get(), id, "Zestawienie", "<serwer/>", plik, kopie, chwila(6, 5));
  EXPECT_FALSE(w.blad) << (w.blad ? w.blad->powod : std::string());
  EXPECT_EQ(pobierz_tresc(user.get(), id).value_or("?"), "<lokalny/>");
  EXPECT_EQ(data_mod(id), "2026-12-18T06:05:00");
}

TEST_F(SzablonySerwer, ARunThatSavedNothingStoresNothing) {
  const int64_t id = szablon(user.get(), "Zestawienie", "<serwer/>");
  const std::string przed_data = data_mod(id);
  const fs::path plik = kopia_robocza(dir.path() / "tmp", id);
  const auto t = pobierz_do_kopii(user.get(), id, plik);
  ASSERT_TRUE(t);
  const auto w = po_projektowaniu(user.get(), id, "Zestawienie", *t, plik, dir.path() / "bkp", chwila(6, 0));
  EXPECT_FALSE(w.zmieniony);
  EXPECT_FALSE(w.blad);
  EXPECT_FALSE(fs::exists(dir.path() / "bkp"));
  EXPECT_EQ(data_mod(id), przed_data);
  EXPECT_TRUE(wersje_szablonu(user.get(), id)->empty());
}

TEST_F(SzablonySerwer, ANewTemplateGetsItsRecordAndTheBasesContentOnlyOnOk) {
  const int64_t baza_id = szablon(admin.get(), "Zestawienie", "<baza/>");
  dane_szablonu d;
  d.nazwa = "Moje zestawienie";
  d.typ = "raport";
  d.grupa = "Własne";
  const auto w = dodaj_szablon(user.get(), d, baza_id, std::nullopt, chwila(7, 0));
  ASSERT_FALSE(w.blad);
  EXPECT_EQ(pobierz_tresc(user.get(), w.id).value_or("?"), "<baza/>");
  const auto r = pobierz_rekord(user.get(), w.id);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->nazwa, "Moje zestawienie");
  EXPECT_FALSE(r->domyslny());
  EXPECT_EQ(data_mod(w.id), "2026-12-18T07:00:00");

  awaria = 404;
  const auto z = dodaj_szablon(user.get(), d, baza_id, std::nullopt, std::nullopt);
  EXPECT_EQ(z.id, 0);
  ASSERT_TRUE(z.blad);
  EXPECT_NE(z.blad->powod.find("404"), std::string::npos);
}

TEST_F(SzablonySerwer, ATemplateEditedUploadedAndDownloadedIsTheSameAndReportsTheSame) {
  kit::report::report_template t;
  t.name = "Zestawienie działek";
  t.datasets = {"raport"};
  auto& tytul = t.add_band(kit::report::band_kind::report_title, "Title", 20);
  t.add_text(tytul, {5, 4, 100, 6}, "Zestawienie: [nazwa]").bold = true;
  auto& dane = t.add_band(kit::report::band_kind::master_data, "MasterData1", 6);
  dane.dataset = "raport";
  t.add_text(dane, {0, 0, 20, 6}, "[Line]").frame = {true, true, true, true};
  t.add_text(dane, {20, 0, 60, 6}, "[raport.\"idd\"]");
  kit::report::report_object linia;
  linia.kind = kit::report::object_kind::line;
  linia.rect_mm = {0, 5.5, 180, 0};
  dane.objects.push_back(linia);
  const int64_t id = szablon(user.get(), "Zestawienie", t.save());

  const fs::path plik = kopia_robocza(dir.path() / "tmp", id);
  const auto przed = pobierz_do_kopii(user.get(), id, plik);
  ASSERT_TRUE(przed);
  auto wczytany = kit::report::report_template::load(plik);
  ASSERT_TRUE(wczytany);
  wczytany->bands[1].objects[1].text = "[raport.\"idd\"] - [raport.\"pew\"]";
  ASSERT_TRUE(wczytany->save(plik));
  const std::string edytowany = wczytany->save();
  ASSERT_FALSE(po_projektowaniu(user.get(), id, "Zestawienie", *przed, plik, dir.path() / "bkp", chwila(6, 0)).blad);

  const fs::path drugi = kopia_robocza(dir.path() / "tmp2", id);
  ASSERT_TRUE(pobierz_do_kopii(user.get(), id, drugi));
  auto ponownie = kit::report::report_template::load(drugi);
  ASSERT_TRUE(ponownie);
  EXPECT_EQ(ponownie->save(), edytowany);

  kit::mem::table tab;
  tab.add_field({"idd", kit::mem::ftype::text, 30});
  tab.add_field({"pew", kit::mem::ftype::text, 30});
  tab.open();
  for (const char* idd : {"1/2", "3"}) {
    tab.append();
    tab.set("idd", kit::value(std::string(idd)));
    tab.set("pew", kit::value(std::string("0.1234")));
    tab.post();
  }
  auto raport = [&](const kit::report::report_template& szablon) {
    auto ds = kit::report::table_dataset(tab);
    kit::report::engine e;
    e.set_dataset("raport", ds.get());
    e.set_values([](QStringView v) -> std::optional<QString> {
      return v == u"nazwa" ? std::optional<QString>("Obręb 1") : std::nullopt;
    });
    kit::report::prepared_document doc;
    EXPECT_TRUE(e.prepare(szablon, doc, false));
    return doc.save();
  };
  const std::string pierwszy = raport(*wczytany);
  EXPECT_NE(pierwszy.find("1/2 - 0.1234"), std::string::npos);
  EXPECT_EQ(raport(*ponownie), pierwszy);
}

TEST(KopieSzablonow, BackupsAreKeptPerTemplateAndMinute) {
  dira::test::temp_dir dir;
  const fs::path f = dir.path() / "szablony_bkp";
  auto kopia = [&](int64_t id, const char* tresc, kit::date_time kiedy) {
    const auto k = kopia_zapasowa(f, id, "Wypis", tresc, kiedy);
    EXPECT_TRUE(k);
    return k ? k->filename().string() : std::string();
  };
  auto pliki = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(f)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  // Another template's backup of the same bytes, and one of the same size with other bytes.
  EXPECT_EQ(kopia(8, "<a/>", chwila(6, 0)), "8_2026_12_18_06_00_Wypis.fr3");
  EXPECT_EQ(kopia(7, "<b/>", chwila(6, 1)), "7_2026_12_18_06_01_Wypis.fr3");
  // The same minute with other bytes: a second file, not an overwrite.
  EXPECT_EQ(kopia(7, "<a/>", chwila(6, 10, 5)), "7_2026_12_18_06_10_Wypis.fr3");
  EXPECT_EQ(kopia(7, "<c/>", chwila(6, 10, 40)), "7_2026_12_18_06_10_Wypis_2.fr3");
  // The same bytes in the same minute are that backup again.
  EXPECT_EQ(kopia(7, "<c/>", chwila(6, 10, 50)), "7_2026_12_18_06_10_Wypis_2.fr3");
  // Later, the same bytes as an older backup of this template: the older one goes.
  EXPECT_EQ(kopia(7, "<a/>", chwila(6, 20)), "7_2026_12_18_06_20_Wypis.fr3");
  EXPECT_EQ(pliki(), (std::vector<std::string>{"7_2026_12_18_06_01_Wypis.fr3", "7_2026_12_18_06_10_Wypis_2.fr3",
                                               "7_2026_12_18_06_20_Wypis.fr3", "8_2026_12_18_06_00_Wypis.fr3"}));
  EXPECT_EQ(kit::io::read_file_bytes(f / "8_2026_12_18_06_00_Wypis.fr3"), "<a/>");

  // A folder that cannot be made is said, and nothing is written.
  dira::test::write_file(dir.path() / "plik", "x");
  const auto nie = kopia_zapasowa(dir.path() / "plik" / "bkp", 7, "Wypis", "<a/>", chwila(6, 0));
  ASSERT_FALSE(nie);
  EXPECT_NE(nie.error().find("Nie mogę utworzyć folderu"), std::string::npos);
}

TEST(KopieSzablonow, TheAdministratorsNewKindIsRemembered) {
  dira::test::temp_dir dir;
  const fs::path a = dir.path() / "a.ini";
  EXPECT_EQ(typ_nowego(a), "raport");
  zapamietaj_typ_nowego(a, "wypis");
  EXPECT_EQ(typ_nowego(a), "wypis");
}

}  // namespace
}  // namespace dira
