// The TERYT base: built from the national precinct list (as a file, in an archive, downloaded
// from a server on 127.0.0.1), searched by the picker, and left as it was by every list,
// archive or download that is refused.
#include "app/teryt_baza.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

#include "model/teryt_wybor.h"
#include "kit/db/connection.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/io/zip.h"
#include "kit/net/local_server.h"
#include "kit/utf8.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// The result owns a copy of the characters, so the string passed in may be a temporary, as with
// bajty(mala_lista()).
std::vector<std::byte> bajty(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), reinterpret_cast<const std::byte*>(s.data()) + s.size()};
}

// EXPECT_TRUE is used because the ASSERT macros need a function returning void. An unreadable file
// marks the test as failed and yields an empty string, and the caller goes on to its own checks.
std::string lista_krajowa() {
  auto b = kit::io::read_file_bytes(test::shared_data("teryt/obreby.csv"));
  EXPECT_TRUE(b);
  return b ? *b : std::string();
}

/// A small list in Windows-1250, as the national one is written.
std::string mala_lista() {
  // Each of the three rows ends in CR LF. The last name carries Ż, two bytes in UTF-8 but a single
  // byte in the code page, so a reader that skipped the decoding would not get GIŻE. The download
  // test expects exactly these three rows at its end.
  const auto b = kit::io::from_utf8("280608_5.0017;TROS\r\n280502_2.0012;CZAPLE\r\n280502_2.0013;GIŻE\r\n",
                                    kit::io::codepage::cp1250);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Entry names go in just as the test gives them, so entries such as "../teryt.dat" can be built
// without touching the disk outside dir. The path is returned even when writing failed; the
// failure is only recorded.
fs::path zip_z(const test::temp_dir& dir, const std::string& nazwa,
               const std::vector<std::pair<std::string, std::string>>& wpisy) {
  std::vector<kit::io::zip_input> in;
  for (const auto& [n, t] : wpisy) in.push_back({n, bajty(t), {}});
  const fs::path plik = dir / nazwa;
  EXPECT_TRUE(kit::io::zip_write(plik, in));
  return plik;
}

/// An archive whose second entry is a symbolic link, as a Unix archiver stores one.
fs::path zip_z_dowiazaniem(const test::temp_dir& dir) {
  const fs::path plik = dir / "link.zip";
  int err = 0;
  zip_t* z = zip_open(plik.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_TRUE(z);
  // libzip keeps just the pointer when the free flag is 0 and reads the data at zip_close, so both
  // strings must live until then. Being static, they outlive the archive handle.
  static const std::string lista = mala_lista();
  static const std::string cel = "/etc/passwd";
  zip_file_add(z, "obreby.csv", zip_source_buffer(z, lista.data(), lista.size(), 0), 0);
  const zip_int64_t i = zip_file_add(z, "teryt.dat", zip_source_buffer(z, cel.data(), cel.size(), 0), 0);
  // For a Unix entry the upper 16 bits of the external attributes hold the file mode. 0120777 is
  // the symbolic link type 0120000 with permissions 0777; the entry's data is then the link's
  // target.
  zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
  EXPECT_EQ(zip_close(z), 0);
  return plik;
}

// Opens read-only and without creating, so counting can neither change the base nor make a missing
// one. A base that cannot be opened or queried gives -1, which no expected count equals.
int64_t wierszy(const fs::path& teryt_dat) {
  auto db = kit::db::connection::open(teryt_dat, {.create = false, .read_only = true});
  if (!db) return -1;
  auto st = (*db)->prepare("select count(*), min(id) from obreby");
  if (st.step() != kit::db::step_result::row) return -1;
  EXPECT_EQ(st.column(1), kit::value(int64_t{1}));  // numbered from 1 in every new base
  return std::get<int64_t>(st.column(0));
}

TEST(TerytBaza, NationalListFromEverySourceHoldsEveryPrecinctWithItsName) {
  const std::string csv = lista_krajowa();
  // The list as the reader of the file must see it: Windows-1250 decoded, one precinct a line.
  std::map<std::string, std::string> oczekiwane;
  const std::string utf8 = kit::io::to_utf8(csv, kit::io::codepage::cp1250);
  size_t p = 0;
  while (p < utf8.size()) {
    // A last line without a newline makes find return npos; min turns that into the end of the
    // text, and p then becomes size + 1, which ends the loop.
    const size_t k = std::min(utf8.find('\n', p), utf8.size());
    const std::string linia = utf8.substr(p, k - p);
    p = k + 1;
    const size_t s = linia.find(';');
    // A repeated identifier would overwrite the earlier name, so the size checked below counts
    // distinct identifiers, not lines.
    oczekiwane[linia.substr(0, s)] = linia.substr(s + 1);
  }
  ASSERT_EQ(oczekiwane.size(), 53'877u);
  // The one name of the list written in CSV quotes: its quotes are the quoting's, the doubled
  // ones inside are the name's own.
  ASSERT_EQ(oczekiwane["060805_5.0023"], R"("SAMOKLĘSKI ""KRYJAMY""")");
  oczekiwane["060805_5.0023"] = "SAMOKLĘSKI \"KRYJAMY\"";

  test::temp_dir dir;
  test::write_file(dir / "obreby.csv", csv);
  const auto zip = zip_z(dir, "teryt_obr.zip", {{"teryt_obr.csv", csv}});
  // Every source takes only the target path, so one loop puts the same checks on all three ways
  // in: bytes in memory, a plain file and an archive.
  const std::pair<const char*, std::function<wynik_teryt(const fs::path&)>> zrodla[] = {
      {"bytes", [&](const fs::path& cel) { return zbuduj_teryt(bajty(csv), cel); }},
      {"picked csv", [&](const fs::path& cel) { return teryt_z_pliku(dir / "obreby.csv", cel); }},
      {"picked zip", [&](const fs::path& cel) { return teryt_z_pliku(zip, cel); }},
  };
  for (const auto& [nazwa, buduj] : zrodla) {
    SCOPED_TRACE(nazwa);
    const fs::path cel = dir / "teryt.dat";
    const auto w = buduj(cel);
    ASSERT_TRUE(w.ok()) << komunikat(w);
    EXPECT_EQ(w.obrebow, 53'877);
    EXPECT_EQ(wierszy(cel), 53'877);
    auto db = kit::db::connection::open(cel, {.create = false, .read_only = true});
    ASSERT_TRUE(db);
    auto st = (*db)->prepare("select id_obr, nazwa_obr from obreby");
    // Reading the rows back catches an unknown identifier or a changed name at once; the count
    // compared after the loop catches rows that are missing.
    size_t zgodne = 0;
    while (st.step() == kit::db::step_result::row) {
      const auto it = oczekiwane.find(kit::to_text(st.column(0)));
      ASSERT_NE(it, oczekiwane.end());
      ASSERT_EQ(kit::to_text(st.column(1)), it->second) << it->first;
      ++zgodne;
    }
    EXPECT_EQ(zgodne, oczekiwane.size());
    // Each code column as the readers look names up by it.
    auto tros = (*db)->prepare(
        "select kod_woj, nazwa_woj, kod_pow, kod_gmi, kod_obr, kod_pow2, kod_gmi2, kod_jed from obreby where "
        "id_obr='280608_5.0017'");
    ASSERT_EQ(tros.step(), kit::db::step_result::row);
    // The codes are cut from 280608_5.0017: 28, 06 and 08 are the separate pairs, 2806 and 280608
    // the same pairs joined from the start, 280608_5 everything before the dot and 0017 what
    // follows it.
    const char* kolumny[] = {"28", "warmińsko-mazurskie", "06", "08", "0017", "2806", "280608", "280608_5"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kit::to_text(tros.column(i)), kolumny[i]) << i;
    // The next source must create the base itself; with this one left in place, a builder that
    // wrote nothing could still pass.
    fs::remove(cel);
  }
  // All three builds ran in this directory, so a working file left by one of them under a name
  // that extends "teryt.dat" would show here.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("teryt.dat.")) << e.path();
}

TEST(TerytBaza, PickerFindsAPrecinctByNamePrefixAndByCodeAndListsEveryLevel) {
  test::temp_dir dir;
  const std::string csv = lista_krajowa();
  ASSERT_TRUE(zbuduj_teryt(bajty(csv), dir / "teryt.dat").ok());
  auto baza = baza_teryt::otworz(dir / "teryt.dat");
  ASSERT_TRUE(baza);

  const auto po_nazwie = baza->szukaj("tro");
  ASSERT_FALSE(po_nazwie.empty());
  EXPECT_TRUE(std::any_of(po_nazwie.begin(), po_nazwie.end(),
                          [](const obreb_teryt& o) { return o.id_obr == "280608_5.0017" && o.nazwa_obr == "TROS"; }));
  // The match must be at the start of the name and ignore case: "tro" finds TROS, and a name with
  // "tro" further in would fail here.
  for (const auto& o : po_nazwie) EXPECT_TRUE(kit::fold_case(o.nazwa_obr).starts_with("tro")) << o.nazwa_obr;
  // Polish letters in another case than the list's.
  const auto gize = baza->szukaj("giż");
  // Folding only ASCII letters would leave ż and Ż different and miss GIŻE.
  EXPECT_TRUE(std::any_of(gize.begin(), gize.end(), [](const obreb_teryt& o) { return o.id_obr == "280502_2.0013"; }));
  const auto po_kodzie = baza->szukaj("280608_5.0017");
  ASSERT_EQ(po_kodzie.size(), 1u);
  EXPECT_EQ(po_kodzie[0].nazwa_obr, "TROS");
  // A partial code works as a prefix: the search for a unit gives as many precincts as listing
  // that unit does.
  EXPECT_EQ(baza->szukaj("280608_5").size(), baza->obreby("280608_5").size());
  EXPECT_TRUE(baza->szukaj("nie ma takiego obrębu").empty());

  const auto woj = baza->wojewodztwa();
  ASSERT_EQ(woj.size(), 16u);
  EXPECT_EQ(woj.front().nazwa, "dolnośląskie");  // Polish order: "ł" after "l", "ś" after "s"
  EXPECT_EQ(woj[1].nazwa, "kujawsko-pomorskie");
  EXPECT_EQ(woj.back().nazwa, "zachodniopomorskie");
  // The open list names no county or commune: those levels go by code.
  const auto pow = baza->powiaty("28");
  EXPECT_TRUE(std::any_of(pow.begin(), pow.end(), [](const pozycja_teryt& p) { return p.kod == "2806" && p.nazwa == "2806"; }));
  // Each level is asked for with the code of the one above, and the codes grow on the way down:
  // 28, 2806, 280608, 280608_5, 280608_5.0017.
  const auto gmi = baza->gminy("2806");
  EXPECT_TRUE(std::any_of(gmi.begin(), gmi.end(), [](const pozycja_teryt& p) { return p.kod == "280608"; }));
  const auto jew = baza->jednostki("280608");
  EXPECT_TRUE(std::any_of(jew.begin(), jew.end(), [](const pozycja_teryt& p) { return p.kod == "280608_5"; }));
  const auto obr = baza->obreby("280608_5");
  EXPECT_TRUE(std::any_of(obr.begin(), obr.end(), [](const pozycja_teryt& p) { return p.kod == "280608_5.0017" && p.nazwa == "TROS"; }));
}

TEST(TerytBaza, FullLayoutWithNamesAndAHeaderIsRead) {
  test::temp_dir dir;
  // The county and commune columns hold a bare 1 where the identifier has 01, and jedn_ewid holds
  // a name. The checks below expect kod_pow as the column gives it, but kod_jed as 020101_1, which
  // only the identifier contains.
  const std::string csv =
      "id_obr;nazwa_woj;kod_pow;nazwa_pow;kod_gmi;nazwa_gmi;jedn_ewid;kod_obr;nazwa_obr\n"
      "020101_1.0001;dolnośląskie;1;bolesławiecki;1;Bolesławiec;Bolesławiec (miasto);0001;\"Obręb \"\"1\"\"\"\n"
      "0201;dolnośląskie;1;bolesławiecki;;;;;O'Brien\n";
  ASSERT_TRUE(zbuduj_teryt(bajty(csv), dir / "teryt.dat").ok());
  auto baza = baza_teryt::otworz(dir / "teryt.dat");
  ASSERT_TRUE(baza);
  const auto o = baza->obreb("020101_1.0001");
  ASSERT_TRUE(o);
  // The outer quotes belong to the CSV and go; each doubled quote inside becomes one.
  EXPECT_EQ(o->nazwa_obr, "Obręb \"1\"");
  EXPECT_EQ(o->nazwa_gmi, "Bolesławiec");
  EXPECT_EQ(o->kod_pow, "1");
  EXPECT_EQ(o->kod_jed, "020101_1");
  // Identifier 0201 has only four characters, so its commune code is 0201 too and forms an entry
  // of its own before 020101. With no name in the row, the code stands in for it.
  const auto gminy = baza->gminy("0201");
  ASSERT_EQ(gminy.size(), 2u);
  EXPECT_EQ(gminy[0].nazwa, "0201");  // the short identifier's row names no commune
  EXPECT_EQ(gminy[1].kod, "020101");
  EXPECT_EQ(gminy[1].nazwa, "Bolesławiec");
  // A shorter identifier gives shorter codes, as many characters as it has.
  const auto krotki = baza->obreb("0201");
  ASSERT_TRUE(krotki);
  EXPECT_EQ(krotki->kod_gmi2, "0201");
  EXPECT_EQ(krotki->kod_jed, "0201");
  // An apostrophe ends a string literal in SQL, so this search works only if the typed text is
  // treated as data.
  EXPECT_EQ(baza->szukaj("o'b").front().nazwa_obr, "O'Brien");
}

/// The old base before each refused update, compared byte for byte afterwards.
class TerytOdmowa : public ::testing::Test {
 protected:
  // Every test starts from a valid base of three precincts and a snapshot of its bytes. The
  // snapshot must not be empty, or comparing with it later would prove nothing.
  void SetUp() override {
    ASSERT_TRUE(zbuduj_teryt(bajty(mala_lista()), stara()).ok());
    m_stara = test::read_file(stara());
    ASSERT_FALSE(m_stara.empty());
  }
  fs::path stara() const { return dir / "teryt.dat"; }
  // A refusal has to give the expected state, tell the user that the base stayed unchanged, keep
  // it identical to the byte, and leave no working base, downloaded archive or partial download
  // beside it.
  void bez_zmian(const wynik_teryt& w, stan_teryt stan) {
    EXPECT_EQ(w.stan, stan) << komunikat(w);
    EXPECT_NE(komunikat(w).find("pozostała bez zmian"), std::string::npos) << komunikat(w);
    EXPECT_EQ(test::read_file(stara()), m_stara);
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const auto n = e.path().filename().string();
      EXPECT_FALSE(n.starts_with("teryt.dat.") || n == "teryt_obr.zip" || n.ends_with(".part")) << n;
    }
  }
  test::temp_dir dir;
  // Source files live apart from the base, so the search for leftovers in dir never meets the
  // test's own archives.
  test::temp_dir zrodla;
  std::string m_stara;
};

TEST_F(TerytOdmowa, RefusedArchivesAndListsLeaveTheOldBase) {
  const std::string html = "<!DOCTYPE html><html><body>404 Not Found</body></html>";
  test::write_file(zrodla / "strona.zip", html);
  test::write_file(zrodla / "pusta.csv", "\r\n\r\n");
  // The first line is valid and the second has no semicolon, so the refusal comes after a row that
  // could already have been stored.
  test::write_file(zrodla / "zla.csv", "280608_5.0017;TROS\n280608_5.0018\n");
  test::write_file(zrodla / "zly_kod.csv", "28 06 08;TROS\n");
  // szczegol is the detail expected for the message: the file or entry name, the identifier of a
  // line without a name, or the whole line when its code is malformed. The archives with a
  // forbidden entry also hold a good list, so one such entry is enough to refuse the whole
  // archive.
  struct przypadek {
    const char* nazwa;
    fs::path plik;
    stan_teryt stan;
    std::string szczegol;
  } przypadki[] = {
      {"html named .zip", zrodla / "strona.zip", stan_teryt::nie_zip, "strona.zip"},
      {"../ entry", zip_z(zrodla, "wyjscie.zip", {{"obreby.csv", mala_lista()}, {"../teryt.dat", "x"}}),
       stan_teryt::niedozwolony_wpis, "../teryt.dat"},
      {"absolute entry", zip_z(zrodla, "bezwzgledny.zip", {{"/tmp/obreby.csv", mala_lista()}}),
       stan_teryt::niedozwolony_wpis, "/tmp/obreby.csv"},
      {"link entry", zip_z_dowiazaniem(zrodla), stan_teryt::niedozwolony_wpis, "teryt.dat"},
      {"no list", zip_z(zrodla, "bez.zip", {{"czytaj.pdf", "x"}}), stan_teryt::brak_listy, ""},
      {"two lists", zip_z(zrodla, "dwie.zip", {{"a.csv", mala_lista()}, {"b.csv", mala_lista()}}),
       stan_teryt::brak_listy, ""},
      {"empty list", zrodla / "pusta.csv", stan_teryt::pusta_lista, ""},
      {"line without a name", zrodla / "zla.csv", stan_teryt::zly_wiersz, "280608_5.0018"},
      {"not an identifier", zrodla / "zly_kod.csv", stan_teryt::zly_wiersz, "28 06 08;TROS"},
      {"missing file", zrodla / "nie_ma.csv", stan_teryt::brak_pliku, (zrodla / "nie_ma.csv").string()},
  };
  // The cases share one base and can run in a row because each must leave it as it was.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto w = teryt_z_pliku(p.plik, stara());
    bez_zmian(w, p.stan);
    EXPECT_EQ(w.szczegol, p.szczegol);
  }
  // Lines are counted from 1: the faulty 280608_5.0018 stands on the second line, and the message
  // names that number.
  const auto w = teryt_z_pliku(zrodla / "zla.csv", stara());
  EXPECT_EQ(w.wiersz, 2);
  EXPECT_NE(komunikat(w).find("Wiersz 2"), std::string::npos);
  // The html flag tells a web page saved under a .zip name from other files that are not archives.
  EXPECT_TRUE(teryt_z_pliku(zrodla / "strona.zip", stara()).html);
}

TEST_F(TerytOdmowa, CancelledBuildLeavesTheOldBase) {
  const std::string csv = lista_krajowa();
  // The callback returns true to go on and false to stop. It stops once progress reaches 10,000,
  // so the build has begun but not finished; the short list might never get that far.
  const auto w = zbuduj_teryt(bajty(csv), stara(), [](etap_teryt, int64_t zrobione, int64_t) { return zrobione < 10'000; });
  bez_zmian(w, stan_teryt::przerwana);
}

TEST_F(TerytOdmowa, DownloadFollowsRedirectsAndRefusesPagesLoopsAndHostileArchives) {
  // The handlers capture both archives by reference. They are declared before the server and so
  // are destroyed after it, which keeps them valid for every request.
  const std::string dobre = test::read_file(zip_z(zrodla, "dobre.zip", {{"teryt_obr.csv", mala_lista()}}));
  const std::string zle = test::read_file(zip_z(zrodla, "zle.zip", {{"obreby.csv", mala_lista()}, {"../../x", "x"}}));
  test::local_server serwer;
  auto& s = serwer.server();
  s.Get("/pliki/teryt_obr.zip", [&](const httplib::Request&, httplib::Response& r) { r.set_content(dobre, "application/zip"); });
  s.Get("/stary/pliki/teryt_obr.zip", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/pliki/teryt_obr.zip"); });
  // This address redirects to itself, so the download can end only by giving up on the redirects,
  // which counts as a download error.
  s.Get("/petla", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/petla"); });
  s.Get("/strona", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<html><body>Strona logowania</body></html>", "text/html");
  });
  // The body is HTML as in /strona, but the 404 status decides: this is a download error, while a
  // page sent with status 200 is reported as not an archive.
  s.Get("/brak", [](const httplib::Request&, httplib::Response& r) {
    r.status = 404;
    r.set_content("<html><body>Nie znaleziono</body></html>", "text/html");
  });
  s.Get("/zle", [&](const httplib::Request&, httplib::Response& r) { r.set_content(zle, "application/zip"); });
  serwer.start();

  struct przypadek {
    const char* sciezka;
    stan_teryt stan;
  } odmowy[] = {
      {"/petla", stan_teryt::blad_pobierania},
      {"/strona", stan_teryt::nie_zip},
      {"/brak", stan_teryt::blad_pobierania},
      {"/zle", stan_teryt::niedozwolony_wpis},
  };
  for (const auto& p : odmowy) {
    SCOPED_TRACE(p.sciezka);
    bez_zmian(pobierz_teryt(serwer.url(p.sciezka), stara()), p.stan);
  }
  EXPECT_TRUE(pobierz_teryt(serwer.url("/strona"), stara()).html);
  // The archive at this address is good, but the callback refuses at its first call; the result
  // must be a cancellation, not a download error.
  bez_zmian(pobierz_teryt(serwer.url("/pliki/teryt_obr.zip"), stara(), [](etap_teryt, int64_t, int64_t) { return false; }),
            stan_teryt::przerwana);

  // A redirect to the new place of the archive is followed; the archive goes once it is read.
  EXPECT_EQ(adres_archiwum_teryt(serwer.url("/stary")), serwer.url("/stary/pliki/teryt_obr.zip"));
  // The base address ends in a slash here and not in the check above; both must lead to the same
  // archive path. The server answers it with a redirect to /pliki/teryt_obr.zip.
  const auto w = pobierz_teryt(adres_archiwum_teryt(serwer.url("/stary/")), stara());
  ASSERT_TRUE(w.ok()) << komunikat(w);
  EXPECT_EQ(w.obrebow, 3);
  EXPECT_FALSE(fs::exists(dir / "teryt_obr.zip"));
  // The base is opened again from disk, so the count comes from the stored file and not from the
  // result object.
  EXPECT_EQ(wierszy(stara()), 3);
}

}  // namespace
}  // namespace dira
