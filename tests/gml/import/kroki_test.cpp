// The steps around the reading pass: head pre-scan and its dates, analysis counts, symbol
// coding, leader lines and the import metadata.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <numbers>
#include <optional>

#include "gml/import_analiza.h"
#include "gml/import_etykiety.h"
#include "gml/import_kodowanie.h"
#include "import_fixture.h"
#include "kit/json/iso8601.h"

namespace dira {
namespace {

// A date that was not found formats as empty text, so the tables below can expect "" for a line
// without a readable date.
std::string iso(kit::date_time d) { return kit::json::format_iso8601(d); }

TEST(NaglowekGml, DatyZWierszy) {
  struct przypadek {
    const char* nazwa;
    const char* tekst;
    const char* oczekiwana;
  };
  // The texts keep what surrounds a date in a real header line: leading spaces, the word "godz:"
  // between date and time, the end of an XML comment. A date alone gives midnight, and 15.03.2021,
  // written with dots, gives no date.
  const przypadek tabela[] = {
      {"iso z T", "2021-03-15T10:20:30", "2021-03-15T10:20:30"},
      {"godz", " 2020-11-05 godz: 08:07:06", "2020-11-05T08:07:06"},
      {"bez myslnika", "15.03.2021", ""},
      {"sama data", " 2019-02-01 -->", "2019-02-01T00:00:00"},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(iso(data_z_naglowka(p.tekst)), p.oczekiwana);
  }
}

TEST(NaglowekGml, GeneracjaIDataEksportu) {
  test::temp_dir dir;
  struct przypadek {
    const char* nazwa;
    std::string glowa;
    bool gml2021;
    std::string data;
  };
  // Rows three and five name no schema and still expect 2021, so that is the outcome when nothing
  // in the head points to 2015. Row two carries both the word of the first row and
  // RejestrCenNieruchomosci, and the latter decides. In row three both lines hold a date and the
  // second replaces 2020-11-05.
  const przypadek tabela[] = {
      {"2015", "<a xmlns:x=\"EGB_OgolnyObiekt.xsd\">\n<!-- czas eksportu: 2020-11-05 godz: 08:07:06 -->\n", false,
       "2020-11-05T08:07:06"},
      {"rejestr cen 2021 wygrywa", "egb_ogolnyobiekt\nRejestrCenNieruchomosci\n<!-- data: 2021-01-02 -->\n", true,
       "2021-01-02T00:00:00"},
      {"pozniejsza data nadpisuje", "czas eksportu: 2020-11-05\ndata: 2021-06-07\n", true, "2021-06-07T00:00:00"},
      {"instrukcja K1", "obiektyInstrukcjiK1\n<!-- Data wygenerowania: 2018-04-03 -->\n", true, "2018-04-03T00:00:00"},
      {"po pierwszym obiekcie nic", "<gml:featureMember>\nczas eksportu: 1999-01-01\n", true, ""},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    const auto plik = dir / "h.gml";
    // A feature member closes each head, so the scan has the place where it stops. The last row
    // already has one in its head, which puts its 1999 date behind the stopping point.
    test::write_file(plik, p.glowa + "<gml:featureMember></gml:featureMember>\n");
    const auto n = skanuj_naglowek(plik);
    ASSERT_TRUE(n.ok);
    EXPECT_EQ(n.schemat->gml2021(), p.gml2021);
    // Only the last row leaves the date empty. The file is written during the test, so no exact
    // value can be expected there, just a lower bound.
    if (!p.data.empty()) EXPECT_EQ(iso(n.data_utworzenia), p.data);
    else EXPECT_GT(n.data_utworzenia.days, 40000);  // the file's modification time
  }
  // A file that cannot be opened is reported through ok; the scan does not throw.
  EXPECT_FALSE(skanuj_naglowek(dir / "brak.gml").ok);
}

// The largest single allocation while `fn` runs, seen through the sanitizer's allocation
// hooks; nullopt in a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
// The hooks below are plain function pointers and can capture nothing, so the switch and the
// result live at namespace scope. Both are atomic because an allocation on another thread calls
// the hook too.
std::atomic<bool> mierz_alokacje{false};
std::atomic<size_t> najwieksza_alokacja{0};

std::optional<size_t> najwieksza_alokacja_w(const std::function<void()>& fn) {
  // The static makes the installation happen once, on the first call; afterwards the hooks stay in
  // place and only the switch turns measuring on. The weak symbol is null in a build without the
  // sanitizer, so it is tested before it is called.
  static const bool zaczepione = __sanitizer_install_malloc_and_free_hooks &&
                                 __sanitizer_install_malloc_and_free_hooks(
                                     [](const volatile void*, size_t n) {
                                       if (!mierz_alokacje) return;
                                       size_t m = najwieksza_alokacja;
                                       // A failed exchange loads the current maximum into m, so
                                       // the loop ends once n is stored or another thread has
                                       // stored more. With 100 stored and n = 300, a thread that
                                       // puts in 500 first makes m 500, and 300 is dropped.
                                       while (n > m && !najwieksza_alokacja.compare_exchange_weak(m, n)) {
                                       }
                                     },
                                     [](const volatile void*) {}) != 0;
  if (!zaczepione) return std::nullopt;
  // The maximum is cleared before the switch goes on, otherwise a larger block from an earlier
  // call would be returned for this one.
  najwieksza_alokacja = 0;
  mierz_alokacje = true;
  fn();
  mierz_alokacje = false;
  return najwieksza_alokacja.load();
}

// A file written on one line was read whole (and copied twice) before the reading began.
TEST(NaglowekGml, AFileOnOneLineIsReadInPiecesAndNoWordIsLostAtACut) {
  test::temp_dir dir;
  const auto plik = dir / "jedna_linia.gml";
  // A small piece size is passed to the scan so that the cut falls at a known byte and the files
  // stay short.
  constexpr size_t kawalek = 4096;
  // The schema file name starts at byte 4099 less the shift and is 20 bytes long. Shifts 4 to 22
  // therefore put the cut at byte 4096 inside it, at each possible place in turn, while smaller
  // shifts leave it whole behind the cut and larger ones whole before it.
  for (size_t przesuniecie = 0; przesuniecie < 40; ++przesuniecie) {
    SCOPED_TRACE(przesuniecie);
    // The word of a 2015 schema lies across the first cut; the feature member follows on the
    // same line, and behind it more than the piece holds.
    const std::string wypelnienie(kawalek - 8 - przesuniecie, ' ');
    test::write_file(plik, "<a" + wypelnienie + "xmlns:x=\"EGB_OgolnyObiekt.xsd\"><gml:featureMember>" +
                               std::string(3 * kawalek, 'x') + "</gml:featureMember></a>");
    const auto n = skanuj_naglowek(plik, kawalek);
    ASSERT_TRUE(n.ok);
    // A name lost at the cut would show here, since a head without a known schema word counts as
    // 2021.
    EXPECT_FALSE(n.schemat->gml2021());
  }
  // 8 MB on one line with the first feature at its end: nothing near that size is held.
  test::write_file(plik, "<a xmlns:x=\"EGB_OgolnyObiekt.xsd\">" + std::string(size_t{8} << 20, ' ') +
                             "<gml:featureMember/></a>");
  naglowek_gml n;
  const auto najwieksza = najwieksza_alokacja_w([&] { n = skanuj_naglowek(plik); });
  EXPECT_TRUE(n.ok && !n.schemat->gml2021());
  if (!najwieksza) GTEST_SKIP() << "no allocation hooks in this build";
  // The limit is an eighth of the line's length: holding the whole line even once would need a
  // block of over 8 MB.
  EXPECT_LT(*najwieksza, size_t{1} << 20);
}

TEST(AnalizaGml, SkalaLinkiIKarto) {
  test::temp_dir dir;
  const auto plik = dir / "a.gml";
  std::string s =
      "<r xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:bt=\"urn:gugik:specyfikacje:gmlas:modelPodstawowy:1.0\" "
      "xmlns:egb=\"ewidencjaGruntowIBudynkow:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
  // Empty, self-closed members count as features, so the expected 12000 comes from these tags
  // alone.
  for (int i = 0; i < 12000; ++i) s += "<gml:featureMember/>";
  // Of the four scales only two can be the smallest: 0 is not taken although it is lowest, "250 m"
  // counts by its leading number, and "abc" gives nothing. The result is 250, not 0 and not 1000.
  s += "<bt:mianownikSkali>1000</bt:mianownikSkali><bt:mianownikSkali>0</bt:mianownikSkali>"
       "<bt:mianownikSkali>250 m</bt:mianownikSkali><bt:mianownikSkali>abc</bt:mianownikSkali>"
       "<egb:JRG xlink:href=\"PL.1_2\"/><egb:JRG xlink:href=\"urn:x\"/></r>";
  test::write_file(plik, s);
  int postepy = 0;
  // The callback counts its calls and returns true each time, and the analysis goes through to the
  // last feature.
  const auto a = analizuj_gml(plik, false, [&](int) { return ++postepy > 0; });
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.ile_ob, 12000);
  EXPECT_EQ(postepy, 2);
  EXPECT_EQ(a.min_ob_kart_skala, 250);
  EXPECT_EQ(a.link_urn, 2);
  EXPECT_EQ(a.wczytuj_obiekty_karto, 1);
  // The step is the count divided by 500, rounded with ties to even and at least 1: 0 gives 1 and
  // not 0, 750 gives 1.5 and so 2, 1250 gives 2.5 and so 2 again. Rounding halves up would make
  // the last one 3.
  EXPECT_EQ(krok_postepu(0), 1);
  EXPECT_EQ(krok_postepu(750), 2);  // 1.5 rounds to even
  EXPECT_EQ(krok_postepu(1250), 2);
}

TEST(KodowanieSymboli, KodyZAtrybutow) {
  struct przypadek {
    const char* typ;
    const char* attr;
    const char* kod;
  };
  // The codes are a stem for the class with attribute values added in capitals: SUEP, then KN from
  // typPrzewodu, then _P from the status. Without typPrzewodu, przebieg "n" adds N, while "z" adds
  // nothing. A building gets its final P with no storeys above ground and some below; in the OT
  // row status "b" gives OTBB, without that P.
  const przypadek tabela[] = {
      {"GES_PrzewodElektroenergetyczny", R"({"przebieg":"n","typPrzewodu":"kn","status":"p"})", "SUEPKN_P"},
      {"GES_PrzewodElektroenergetyczny", R"({"przebieg":"z","status":"p"})", "SUEP_P"},
      {"GES_PrzewodTelekomunikacyjny", R"({"przebieg":"n"})", "SUTPN"},
      {"GES_PrzewodTelekomunikacyjny", R"({})", "SUTP"},
      {"EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"2"})", "EGBUP"},
      {"EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"1"})", "EGBU"},
      {"OT_BudynekNiewykazanyWEGIB", R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"1","status":"b"})", "OTBB"},
      {"GES_UrzadzeniaSiecWodociagowa", R"({"rodzajUrzadzenia":"hk"})", "SUWHK"},
      {"OT_Skarpa", R"({"rodzajSkarpy":"n"})", "OTRN"},
      {"OT_Rzedna", R"({"rodzajRzednej":"s"})", "OTRS"},
  };
  test::projekt_testowy prj;
  for (const auto& p : tabela)
    ASSERT_TRUE(prj.db().execute("insert into Obj (Typ, Attr, Kod) values (?, ?, '')",
                                 {std::string(p.typ), std::string(p.attr)}));
  // This row already has a code, which the coding must leave alone; it fills in empty ones. It is
  // inserted after the table's rows so that their IDs stay 1 to 10.
  ASSERT_TRUE(prj.db().execute("insert into Obj (Typ, Attr, Kod) values ('EGB_Budynek', '{}', 'WLASNY')"));
  ASSERT_TRUE(kodowanie_symboli(prj.db()));
  for (size_t i = 0; i < std::size(tabela); ++i) {
    SCOPED_TRACE(tabela[i].attr);
    // The project starts empty, so row i of the table has ID i + 1. An insert placed before the
    // loop would shift every comparison.
    EXPECT_EQ(prj.tekst("select Kod from Obj where ID=" + std::to_string(i + 1)), tabela[i].kod);
  }
  EXPECT_EQ(prj.ile("Kod='WLASNY'"), 1);
}

TEST(KodowanieObiektow, ZPrezentacjiTegoImportu) {
  test::projekt_testowy prj;
  auto& db = prj.db();
  ASSERT_TRUE(db.execute("insert into Obj (Typ, GML_Id, Kod, Kolor) values ('EGB_DzialkaEwidencyjna', 'D', 'X', 5)"));
  ASSERT_TRUE(db.execute("insert into Obj (Typ, GML_Id, Kod, Kolor) values ('EGB_Budynek', 'B', 'EGBU', 5)"));
  // This presentation has ID 1, the number passed to the coding below, and stands for one left by
  // an earlier import. B must take its angle from the later row, 2.5, and not the 0 stored here.
  ASSERT_TRUE(db.execute("insert into ObjKarto (Ref, Kod, Angle, Kolor) values ('B', 'STARY', 0, 0)"));
  ASSERT_TRUE(db.execute("insert into ObjKarto (Ref, Kod, Angle, Kolor) values ('D', 'EGDE', 1.5, 255)"));
  ASSERT_TRUE(db.execute("insert into ObjKarto (Ref, Kod, Angle, Kolor) values ('B', 'EGBB01', 2.5, 255)"));
  ASSERT_TRUE(kodowanie_obiektow(db, 1));
  // The parcel takes the code and the angle of its presentation, but its colour becomes a fixed
  // value instead of the presentation's 255. The building does the reverse: it keeps its own EGBU
  // and takes angle and colour.
  EXPECT_EQ(prj.tekst("select Kod||' '||Angle||' '||Kolor from Obj where GML_Id='D'"), "EGDE 1.5 536870911");
  EXPECT_EQ(prj.tekst("select Kod||' '||Angle||' '||Kolor from Obj where GML_Id='B'"), "EGBU 2.5 255");
}

TEST(Odnosniki, KoniecPodKreslonyPierwszyWiersz) {
  struct przypadek {
    const char* nazwa;
    int align;
    const char* tekst;
    double x0, yp, yq;
  };
  // The height of one text row at size 18 and factor 1.15: 0.72 and about 0.5067, each times 1.15,
  // give 1.410667. The value is checked after the loop, so a slip in this formula is not mistaken
  // for an error in the function.
  const double h = 18 * 0.8 / 10000 * 500 * 1.15 + (1.6 - 82 * 0.01333333) * 1.15;
  // The underline belongs to the first row, so its length is 6.21 for ten characters, whatever
  // follows the \r. X grows upwards: one centred row has its bottom at -h/2, two centred rows meet
  // at 0, and two rows standing above the point put the first row's bottom at h.
  const przypadek tabela[] = {
      {"jeden wiersz, lewy gorny", 1, "0123456789", 0, 0, 6.21},
      {"dwa wiersze, srodek", 5, "0123456789\rdrugi", 0, -3.105, 3.105},
      {"jeden wiersz, srodek", 5, "0123456789", -h / 2, -3.105, 3.105},
      {"dolny prawy", 9, "0123456789", -h, 0, -6.21},
      {"gorny srodek dwa wiersze", 2, "0123456789\r  x", h, 3.105, -3.105},
  };
  for (const auto& p : tabela) {
    SCOPED_TRACE(p.nazwa);
    const auto l = odnosnik_do_etykiety(7, 8, 0, 0, p.align, 18, p.tekst, 1.15);
    // Two leading entries are followed by three points: the object at index 2, then the two ends
    // of the underline, the one joined to the object first.
    ASSERT_EQ(l.X.size(), 5u);
    EXPECT_EQ(l.X[1], 2);
    EXPECT_EQ(l.X[2], 7);
    EXPECT_EQ(l.Y[2], 8);
    EXPECT_NEAR(l.X[3], p.x0, 1e-9);
    EXPECT_NEAR(l.Y[3], p.yp, 1e-9);
    EXPECT_NEAR(l.Y[4], p.yq, 1e-9);
  }
  EXPECT_NEAR(h, 1.410667, 1e-6);
  // Alignment 0 produces no line at all, not one with default placement.
  EXPECT_TRUE(odnosnik_do_etykiety(0, 0, 0, 0, 0, 18, "x", 1.15).X.empty());
  // The file's angle turns the underline with its label: at 90 degrees it runs north.
  const auto obrocony = odnosnik_do_etykiety(7, 8, 0, 0, 1, 18, "0123456789", 1.15, std::numbers::pi / 2);
  ASSERT_EQ(obrocony.X.size(), 5u);
  EXPECT_NEAR(obrocony.X[3], 0, 1e-9);
  EXPECT_NEAR(obrocony.Y[3], 0, 1e-9);
  EXPECT_NEAR(obrocony.X[4], 6.21, 1e-9);
  EXPECT_NEAR(obrocony.Y[4], 0, 1e-9);
}

TEST(MetadaneImportu, KolejneImportyIRoznicowy) {
  test::projekt_testowy prj;
  const auto a = prj.katalog() / "a.gml", b = prj.katalog() / "b.gml";
  test::write_file(a, test::read_file(std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/gml/dzialka_2021.gml"));
  // The second file is a byte copy under another name, so differences in the metadata come from
  // the order of imports and the settings, not from the content.
  test::write_file(b, test::read_file(a));
  auto opc = [&](const char* n) { return prj.tekst(std::string("select jsonget(Opc,'") + n + "') from Opcje where Nazwa='opc'"); };

  const auto w1 = prj.importuj(a);
  ASSERT_TRUE(w1.ok);
  EXPECT_EQ(opc("plik_gml"), "a.gml");
  EXPECT_EQ(opc("ver"), "8");
  EXPECT_EQ(opc("wsp_etykiet"), "1.15");
  EXPECT_EQ(opc("teryt"), "146101_1.0001");
  EXPECT_EQ(opc("EPSG"), "2178");
  ASSERT_TRUE(w1.wsp_etykiet.has_value());
  // One import leaves one record, its fields divided by semicolons; the bar appears only when a
  // second record is added below.
  const std::string z1 = opc("zakres_id");
  EXPECT_EQ(z1.find('|'), std::string::npos);
  EXPECT_NE(z1.find(";a.gml;2021-03-15T10:20:30;" + std::to_string(w1.id_first) + ";"), std::string::npos);

  ustawienia_importu u;
  // A label factor given to a later import does not replace the stored one: the project keeps the
  // 1.15 of its first import.
  u.wsp_etykiet = "2";
  const auto w2 = prj.importuj(b, u);
  ASSERT_TRUE(w2.ok);
  EXPECT_EQ(opc("plik_gml"), "a.gml; b.gml");
  EXPECT_EQ(opc("wsp_etykiet"), "1.15");
  EXPECT_EQ(opc("EPSG"), "2178");
  EXPECT_NE(opc("zakres_id").find("|"), std::string::npos);
  EXPECT_EQ(opc("teryt"), "146101_1.0001");

  // A differential import starts the metadata anew: a single file name and a single import date
  // remain, where the ordinary second import had joined the names with "; ".
  u.roznicowy = true;
  const auto w3 = prj.importuj(a, u);
  ASSERT_TRUE(w3.ok) << w3.komunikat;
  EXPECT_EQ(opc("plik_gml"), "a.gml");
  EXPECT_EQ(opc("data_imp").find(';'), std::string::npos);
}

}  // namespace
}  // namespace dira
