// "Eksport zaznaczonych wierszy" of the working file: an RCN file of our own (valid under the
// 2021 RCN schema: a house with its land and half a flat as two properties, bare land, a
// building apart from its land; texts with a quote, a semicolon, a line break, a
// formula and Polish letters) read into the working file, exported, and the files read back
// by iconv and Python's csv module, the expected texts taken from the GML.
#include "price_register/eksport_rcn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "price_register/import_transakcji.h"
#include "price_register/plik_rcn.h"
#include "price_register/raport_rcn.h"
#include "price_register/wartosci_raportu.h"
#include "price_register/zapis_transakcji.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

const fs::path fixture = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_eksport_2021.gml";

std::string uruchom(const std::string& polecenie) {
  std::string out;
  if (FILE* f = popen(polecenie.c_str(), "r")) {
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

/// The records of a file as iconv (from CP1250) and Python's csv module read them.
std::vector<std::vector<std::string>> csv_pythona(const fs::path& plik, char sep) {
  const std::string py = "import csv,io,json,sys; print(json.dumps(list(csv.reader(io.TextIOWrapper(sys.stdin.buffer, "
                         "encoding='utf-8', newline=''), delimiter='" +
                         std::string(1, sep) + "'))))";
  const auto json = uruchom("iconv -f cp1250 -t utf-8 '" + plik.string() + "' | python3 -c \"" + py + "\"");
  std::vector<std::vector<std::string>> out;
  auto d = kit::json::doc::parse(json);
  if (!d) return out;
  for (size_t i = 0; i < d->root().size(); ++i) {
    std::vector<std::string> r;
    const auto w = d->root().at(i);
    for (size_t j = 0; j < w.size(); ++j) r.push_back(w.at(j).str().value_or("?"));
    out.push_back(r);
  }
  return out;
}

/// The working file `folder`/db1.rcn holding the transactions of `gml`, read by the GML import
/// into a project of `schemat`; nothing (the test told why) when a step fails.
/// With `pelne` the working file is the project's own register's (Trcw_frame): the 2015
/// schema's fields and the linked addresses apart; with `wyceny` it holds the valuations.
std::optional<plik_rcn> plik_z_gml(const fs::path& gml, const fs::path& folder, const kodek_obj& schemat,
                                   bool pelne = false, bool wyceny = false) {
  ustawienia_importu u;
  u.rcw = true;
  const auto w = import_gml_do_projektu(gml, folder, "rcn", u);
  if (!w.ok) ADD_FAILURE() << w.komunikat;
  auto p = kit::db::store::open(folder / "rcn.kk5", model_projektu());
  if (!p) ADD_FAILURE() << p.error().text;
  auto f = plik_rcn::otworz(folder / "db1.rcn");
  if (!w.ok || !p || !f) return std::nullopt;
  kontekst k;
  k.Database = p->get();
  k.schemat = &schemat;
  if (wyceny) {
    auto w = wyceny_projektu(k, f->baza());
    if (!w || !zapisz_transakcje(f->baza(), *w)) return std::nullopt;
  } else if (!importuj_transakcje(k, f->baza(), {}, pelne)) {
    return std::nullopt;
  }
  return std::move(*f);
}

std::vector<int64_t> ids_transakcji(plik_rcn& plik) {
  std::vector<int64_t> out;
  if (const auto t = plik.baza().execute_list("select ID from ObjRCN order by TId"))
    for (const auto& r : t->rows) out.push_back(std::get<int64_t>(r[0]));
  return out;
}

class EksportRcn : public ::testing::Test {
 protected:
  void SetUp() override {
    plik = plik_z_gml(fixture, dir.path(), kodek_obj::schemat_2021());
    ASSERT_TRUE(plik);
    ids = ids_transakcji(*plik);
    ASSERT_EQ(ids.size(), 3u);
  }
  kit::result<wynik_eksportu_rcn> eksport(format_eksportu_rcn f, const fs::path& cel, std::vector<int64_t> wybrane,
                                          const ustawienia_eksportu_rcn& u = {}, const kit::progress& p = {}) {
    return eksportuj_rcn(
        f, plik->baza(), wybrane, [](int64_t) { return miejsce_transakcji{"miński", "Mińsk Mazowiecki", "Obręb 1"}; },
        cel, u, p);
  }
  test::temp_dir dir;
  std::optional<plik_rcn> plik;
  std::vector<int64_t> ids;  // 1412/2024/1, /2, /3
};

std::string kolumna(const std::vector<std::vector<std::string>>& r, size_t wiersz, const std::string& nazwa) {
  const auto& n = r.at(0);
  const auto it = std::find(n.begin(), n.end(), nazwa);
  if (it == n.end()) return "<brak kolumny " + nazwa + ">";
  return r.at(wiersz).at(static_cast<size_t>(it - n.begin()));
}

TEST_F(EksportRcn, CsvReadsAsFortyEightColumnsWithTheRegistersTexts) {
  const auto cel = dir / "eksport.csv";
  const auto w = eksport(format_eksportu_rcn::csv, cel, ids);
  ASSERT_TRUE(w) << w.error().text;
  EXPECT_EQ(w->zapisane, 3);
  const auto r = csv_pythona(cel, ',');
  ASSERT_EQ(r.size(), 4u);
  for (const auto& l : r) EXPECT_EQ(l.size(), 48u);
  // E1, as the GML has it.
  EXPECT_EQ(kolumna(r, 1, "Id"), "1412/2024/1");
  EXPECT_EQ(kolumna(r, 1, "Twórca dok."), "Sąd Rejonowy; Wydział \"Ksiąg\"");
  EXPECT_EQ(kolumna(r, 1, "Informacje dot. działki"), "Ogrodzenie; \"nowe\"");
  EXPECT_EQ(kolumna(r, 1, "Udział"), "1/1, 1/2");
  EXPECT_EQ(kolumna(r, 1, "Numery działek"), "141201_1.0001.123/4, 141201_1.0001.200");
  EXPECT_EQ(kolumna(r, 1, "Rodzaj nieruchomości"), "nieruchomość gruntowa zabudowana, nieruchomość lokalowa");
  // The description keeps one line, its quotes as apostrophes.
  EXPECT_EQ(kolumna(r, 1, "Opis nieruchomości"), "Dom 'pod lipą'; ogród z sadem, =SUM(1)");
  // A text that would be a formula is written as text.
  EXPECT_EQ(kolumna(r, 1, "Informacje dot. budynku"), "'=SUM(1)");
  EXPECT_EQ(kolumna(r, 1, "Przeznaczenie w MPZP"),
            "budownictwo mieszkaniowe jednorodzinne, teren zabudowy usługowej, budownictwo mieszkaniowe wielorodzinne");
  // Land only of the house's property (the flat's parcel share is no land of its own).
  EXPECT_EQ(kolumna(r, 1, "Suma pow. działek"), "0,1234");
  EXPECT_EQ(kolumna(r, 1, "Suma pow. dz. z udz. 1/1"), "0,1234");
  EXPECT_EQ(kolumna(r, 1, "Suma pow. lokali z udziałem różnym od 1/1"), "48,5");
  EXPECT_EQ(kolumna(r, 1, "Suma pow. pom. przynal."), "4,25");
  EXPECT_EQ(kolumna(r, 1, "Miejscowość"), "Mińsk Mazowiecki");
  EXPECT_EQ(kolumna(r, 1, "Ulica"), "Żeromskiego");
  EXPECT_EQ(kolumna(r, 1, "Nr budynku"), "7A");
  EXPECT_EQ(kolumna(r, 1, "Województwo"), "mazowieckie");
  EXPECT_EQ(kolumna(r, 1, "Geoportal"),
            "=HIPERŁĄCZE(\"https://mapy.geoportal.gov.pl/imap/Imgp_2.html?identifyParcel=141201_1.0001.123%2F4\";"
            "\"Geoportal\")");
  EXPECT_EQ(kolumna(r, 1, "Dira Google"),
            "=HIPERŁĄCZE(\"https://www.google.com/maps/place/%C5%BBeromskiego%207A%2CMi%C5%84sk%20Mazowiecki\";"
            "\"Dira Google\")");
  // E2: bare land; E3: a building's property, its parcel in no sum.
  EXPECT_EQ(kolumna(r, 2, "Suma pow. dz. z udz. 1/1"), "0,3");
  EXPECT_EQ(kolumna(r, 2, "Suma pow. dz. z udziałem różnym od 1/1"), "0");
  EXPECT_EQ(kolumna(r, 3, "Numery działek"), "141201_1.0002.55");
  EXPECT_EQ(kolumna(r, 3, "Pow. ew."), "0.0800");
  EXPECT_EQ(kolumna(r, 3, "Suma pow. działek"), "0");
  EXPECT_EQ(kolumna(r, 3, "Suma pow. uż. budynków"), "90");
}

// LibreOffice Calc reading the CSV as a Polish surveyor's spreadsheet does (Polish locale and
// function names, CP1250, ","), saved as XLSX and read by openpyxl: the link columns are
// hyperlinks labelled "Geoportal" and "Dira Google", and no cell of the register's data is a
// formula.
TEST_F(EksportRcn, ACalcInPolishShowsTheLinksAndRunsNoDataFormula) {
  const auto cel = dir / "eksport.csv";
  ASSERT_TRUE(eksport(format_eksportu_rcn::csv, cel, ids));
  const auto profil = dir / "lo";
  uruchom("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
          "' LANG=pl_PL.UTF-8 soffice --headless --norestore -env:UserInstallation=file://" + profil.string() +
          " --infilter=CSV:44,34,33,1 --convert-to xlsx --outdir '" + dir.path().string() + "' eksport.csv 2>&1");
  ASSERT_TRUE(fs::exists(dir / "eksport.xlsx"));
  const std::string py =
      "import json,openpyxl,sys; f=openpyxl.load_workbook(sys.argv[1]).active; v=openpyxl.load_workbook(sys.argv[1], "
      "data_only=True).active; print(json.dumps([[f.cell(r,c).value if f.cell(r,c).data_type=='f' else None, "
      "v.cell(r,c).value] for r in range(2, f.max_row+1) for c in range(1, f.max_column+1) if "
      "f.cell(r,c).data_type=='f']))";
  const auto json = uruchom("/usr/bin/python3 -c \"" + py + "\" '" + (dir / "eksport.xlsx").string() + "'");
  auto d = kit::json::doc::parse(json);
  ASSERT_TRUE(d) << json;
  std::vector<std::string> formuly, etykiety;
  for (size_t i = 0; i < d->root().size(); ++i) {
    formuly.push_back(d->root().at(i).at(0).str().value_or(""));
    etykiety.push_back(d->root().at(i).at(1).str().value_or(""));
  }
  // E1 has both links; E2 and E3 a parcel link only (no address).
  EXPECT_EQ(etykiety, (std::vector<std::string>{"Geoportal", "Dira Google", "Geoportal", "Geoportal"})) << json;
  ASSERT_EQ(formuly.size(), 4u);
  EXPECT_EQ(formuly[0],
            "=HYPERLINK(\"https://mapy.geoportal.gov.pl/imap/Imgp_2.html?identifyParcel=141201_1.0001.123%2F4\","
            "\"Geoportal\")");
  EXPECT_EQ(formuly[1],
            "=HYPERLINK(\"https://www.google.com/maps/place/%C5%BBeromskiego%207A%2CMi%C5%84sk%20Mazowiecki\","
            "\"Dira Google\")");
}

// A 2015 file (valid under the RCiWN schema): its building's main function "1110.Dj" is shown
// in words in the report and the exports, and in a 2021 transaction the same code, which is no
// register kind, shows nothing while 110 is "budynek mieszkalny".
TEST(BudynekRcn, A2015FunctionCodeInWordsAndThe2021KindsAsTheRegisterHasThem) {
  test::temp_dir dir;
  const auto gml = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_budynek_2015.gml";
  auto f = plik_z_gml(gml, dir.path(), kodek_obj::schemat_2015());
  ASSERT_TRUE(f);
  const auto ids = ids_transakcji(*f);
  ASSERT_EQ(ids.size(), 1u);
  const auto cel = dir / "b.csv";
  ASSERT_TRUE(eksportuj_rcn(format_eksportu_rcn::csv, f->baza(), ids, {}, cel, {}));
  const auto r = csv_pythona(cel, ',');
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(kolumna(r, 1, "Rodzaj budynku"), "budynek jednorodzinny");
  EXPECT_EQ(kolumna(r, 1, "Suma pow. uż. budynków"), "120,5");

  struct przypadek {
    const char* rb;
    const char* slowa;
  };
  for (const auto& c : {przypadek{"110", "budynek mieszkalny"}, przypadek{"1110.Dj", ""}}) {
    transakcja_rcn t;
    t.attr = std::string(R"({"n":[{"ro":"2","b":[{"id":"B","rb":")") + c.rb + R"("}]}]})";
    szczegoly_rcn s;
    zaladuj_nieruchomosci(s, t.attr);
    zaladuj_dzialki(s);
    EXPECT_EQ(wartosc_raportu(t, s, "bud_fun", false), c.slowa) << c.rb;
  }
}

TEST(SumyRcn, OnlyLandOfKindsOneAndTwoExactlyOneOverOneInTheUsersUnit) {
  // One property per case: its kind, its share and a parcel of 0.1234 ha with a premises of 50 m2.
  struct przypadek {
    const char* ro;
    const char* ud;
    bool metry;
    const char* suma, *suma11, *suma_inne, *lok11, *lok_inne;
  };
  const przypadek przypadki[] = {
      {"1", "1/1", false, "0,1234", "0,1234", "0", "50", "0"},
      {"2", "1/1", true, "1234", "1234", "0", "50", "0"},
      {"2", " 1/1", false, "0,1234", "0", "0,1234", "0", "50"},
      {"1", "1/1 ", true, "1234", "0", "1234", "0", "50"},
      {"3", "1/1", false, "0", "0", "0", "50", "0"},
      {"4", "1/2", true, "0", "0", "0", "0", "50"},
  };
  for (const auto& p : przypadki) {
    transakcja_rcn t;
    t.idt = "1";
    t.attr = std::string(R"({"n":[{"ro":")") + p.ro + R"(","ud":")" + p.ud +
             R"(","pp":1234,"d":[{"id":"141201_1.0001.1","pp":"1234.0000"}],"l":[{"id":"L","pp":"50"}]}]})";
    ustawienia_eksportu_rcn u;
    u.metry = p.metry;
    szczegoly_rcn s;
    const auto w = wiersz_csv_rcn(t, s, {}, u);
    const auto& n = naglowek_csv_rcn();
    const auto pole = [&](const char* nazwa) { return w.at(static_cast<size_t>(std::find(n.begin(), n.end(), nazwa) - n.begin())); };
    const std::string opis = std::string(p.ro) + " '" + p.ud + "' " + (p.metry ? "m2" : "ha");
    EXPECT_EQ(pole("Numery działek"), "141201_1.0001.1") << opis;
    EXPECT_EQ(pole("Suma pow. działek"), p.suma) << opis;
    EXPECT_EQ(pole("Suma pow. dz. z udz. 1/1"), p.suma11) << opis;
    EXPECT_EQ(pole("Suma pow. dz. z udziałem różnym od 1/1"), p.suma_inne) << opis;
    EXPECT_EQ(pole("Suma pow. lokali z udz. 1/1"), p.lok11) << opis;
    EXPECT_EQ(pole("Suma pow. lokali z udziałem różnym od 1/1"), p.lok_inne) << opis;
  }
}

TEST_F(EksportRcn, TextFileHasTheTransactionLineAndItsBlocks) {
  const auto cel = dir / "eksport.txt";
  ASSERT_TRUE(eksport(format_eksportu_rcn::txt, cel, {ids[0]}));
  const auto linie = uruchom("iconv -f cp1250 -t utf-8 '" + cel.string() + "'");
  // CR LF ends every line, a description's own lines too.
  for (size_t i = linie.find('\n'); i != std::string::npos; i = linie.find('\n', i + 1))
    EXPECT_EQ(linie[i - 1], '\r') << i;
  const auto r = csv_pythona(cel, ';');
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"id. transakcji", "cena", "rodzaj rynku", "rodzaj transakcji",
                                            "strona kupująca", "strona sprzedająca", "kwota vat"}));
  EXPECT_EQ(r[1], (std::vector<std::string>{"1412/2024/1", "612000", "wtórny", "wolny rynek", "osoba fizyczna",
                                            "Skarb Państwa", "12000.5"}));
  for (const char* l : {"\r\nNieruchomość 1/2\r\n", "\r\nNieruchomość 2/2\r\n",
                        "\r\nOpis: Dom \"pod lipą\"; ogród\r\nz sadem\r\n", "\r\nPow.: 0.1234\r\n",
                        "\r\nRodzaj budynku: budynek mieszkalny\r\n", "\r\nFunkcja: mieszkalna\r\n",
                        "\r\nLOKALE:\r\n--------------\r\nID: 141201_1.0001.200.1_BUD.7_LOK\r\n"})
    EXPECT_NE(linie.find(l), std::string::npos) << l;
  EXPECT_NE(linie.find("\r\n" + std::string(62, '=') + "\r\n"), std::string::npos);
}

TEST_F(EksportRcn, NoTransactionFoundCancelAndAnUnwritableFile) {
  // Ids the file does not hold: an empty file, without even a header.
  const auto pusty = dir / "pusty.csv";
  const auto w = eksport(format_eksportu_rcn::csv, pusty, {9999, 10000});
  ASSERT_TRUE(w);
  EXPECT_EQ(w->zapisane, 0);
  EXPECT_TRUE(fs::exists(pusty));
  EXPECT_EQ(fs::file_size(pusty), 0u);
  // A stop before the second transaction keeps the first.
  const auto czesc = dir / "czesc.csv";
  const auto p = eksport(format_eksportu_rcn::csv, czesc, ids, {}, [](int64_t i, int64_t) { return i < 1; });
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->przerwane);
  EXPECT_EQ(csv_pythona(czesc, ',').size(), 2u);
  // A folder that does not exist: told, not reported as done.
  const auto zly = eksport(format_eksportu_rcn::txt, dir / "brak" / "x.txt", ids);
  EXPECT_FALSE(zly);
}

TEST_F(EksportRcn, PdfHoldsTheReportsInTheOrderChosenAndACancelWritesNoFile) {
  auto szablon = kit::report::report_template::load(szablon_raportu_rcn(fs::path(DIRA_SOURCE_DIR) / "data"));
  ASSERT_TRUE(szablon) << szablon.error().text;
  ustawienia_raportu_rcn u;
  u.adres_stopki = "https://example.pl";
  const auto cel = dir / "raporty.pdf";
  const auto w = eksportuj_pdf_rcn(plik->baza(), {ids[2], ids[0], ids[1]}, *szablon, cel, u);
  ASSERT_TRUE(w) << w.error().text;
  EXPECT_EQ(w->zapisane, 3);
  const auto tekst = uruchom("pdftotext -layout '" + cel.string() + "' -");
  // In the order chosen, each property followed by its own parcels only.
  std::vector<size_t> poz;
  for (const char* t : {"Transakcja 1412/2024/3", "Transakcja 1412/2024/1", "Nieruchomość 1/2", "141201_1.0001.123/4",
                        "Nieruchomość 2/2", "141201_1.0001.200", "Transakcja 1412/2024/2", "141205_2.0004.8"}) {
    poz.push_back(tekst.find(t));
    EXPECT_NE(poz.back(), std::string::npos) << t;
  }
  EXPECT_TRUE(std::is_sorted(poz.begin(), poz.end())) << tekst;
  EXPECT_EQ(tekst.find("141201_1.0001.200", tekst.find("Nieruchomość 1/2")), poz[5]);
  for (const char* t : {"Wydruk z programu Dira.k5 (https://example.pl)", "Sąd Rejonowy; Wydział \"Ksiąg\"",
                        "nieruchomość lokalowa", "Pole pow. nieruchomości gruntowej: 0.1234 ha", "budynek mieszkalny"})
    EXPECT_NE(tekst.find(t), std::string::npos) << t;
  // A stop before the second report leaves no file behind, nor touches one that was there.
  const auto przerwany = dir / "przerwany.pdf";
  const auto p = eksportuj_pdf_rcn(plik->baza(), ids, *szablon, przerwany, u, [](int64_t i, int64_t) { return i < 1; });
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->przerwane);
  EXPECT_FALSE(fs::exists(przerwany));
}

TEST(WartosciRaportu, PropertiesNumberedEachWithItsOwnPartsAndCodesAsWords) {
  // Two properties, codes with and without words; areas kept in square metres as the file has them.
  const std::string attr =
      R"({"d":[{"oz":"Rep. A 1/2024","tw":"Notariusz","da":"2024-05-06"}],"rt":"2","rr":"1","ss":"4","sk":"3",)"
      R"("ce":"1000","va":"10","n":[)"
      R"({"ro":"2","rp":"2","ud":"1/1","pp":1234,"op":"A","ce":"700","va":"",)"
      R"("d":[{"id":"P1","pz":"MN,, XX","pp":"1234.0000","su":"9","ad":"Polna 5; 00-950 Warszawa"}],)"
      R"("b":[{"id":"B1","rb":"110","pp":"80"}],"l":[]},)"
      R"({"ro":"4","rp":"3","ud":"1/3","pp":0,"op":"B","ce":"300","va":"",)"
      R"("d":[{"id":"P2","pz":"U","pp":"500.0000","su":"3"}],"b":[],"l":[{"id":"L2","fu":"7","li":"2"}]}]})";
  transakcja_rcn t;
  t.idt = "1412/2024/9";
  t.attr = attr;
  t.rr = "1";
  t.sk = "3";
  t.sp = "4";
  szczegoly_rcn s;
  zaladuj_nieruchomosci(s, attr);
  ASSERT_EQ(s.tn.record_count(), 2);
  struct przypadek {
    const char* zmienna;
    const char* pierwsza;  // on the first property and its parts
    const char* druga;     // on the second
  };
  const przypadek przypadki[] = {
      {"n", "1", "2"},
      {"nn", "2", "2"},
      {"nier_rodzaj", "nieruchomość gruntowa zabudowana", "nieruchomość lokalowa"},
      {"nier_pow", "0.1234 ha", ""},
      {"dz_id", "P1", "P2"},
      {"dz_pow", "0.1234 ha", "0.0500 ha"},
      // an empty code and one without words leave no ", " behind; an unknown purpose shows as itself
      {"dz_mpzp", "budownictwo mieszkaniowe jednorodzinne, XX", "teren zabudowy usługowej"},
      {"dz_uz", "", "grunty zabudowane i zurbanizowane"},
      {"dz_adr", "Polna 5; 00-950 Warszawa", ""},
      {"bud_id", "B1", ""},
      {"bud_fun", "budynek mieszkalny", ""},
      {"lok_id", "", "L2"},
      {"lok_fun", "", ""},
      {"rodzaj_rynku", "pierwotny", "pierwotny"},
      {"strona_kupujaca", "osoba fizyczna", "osoba fizyczna"},
      {"strona_sprzedajaca", "osoba prawna", "osoba prawna"},
      {"dok_tytul", "Rep. A 1/2024", "Rep. A 1/2024"},
      {"dok_data", "2024-05-06", "2024-05-06"},
      {"idt", "1412/2024/9", "1412/2024/9"},
      {"nieznana_zmienna", "", ""},
      {"tytul", "", ""},
  };
  s.tn.first();
  zaladuj_dzialki(s);
  for (const auto& p : przypadki) EXPECT_EQ(wartosc_raportu(t, s, p.zmienna, false), p.pierwsza) << p.zmienna;
  s.tn.next();
  zaladuj_dzialki(s);
  for (const auto& p : przypadki) EXPECT_EQ(wartosc_raportu(t, s, p.zmienna, false), p.druga) << p.zmienna;
  s.tn.first();
  zaladuj_dzialki(s);
  EXPECT_EQ(wartosc_raportu(t, s, "dz_pow", true), "1234 m2");
}

TEST(WartosciRaportu, AFormulaIsNeutralisedAndANumberStays) {
  struct przypadek {
    const char* v;
    const char* wynik;
  };
  for (const auto& p : {przypadek{"=SUM(1)", "'=SUM(1)"}, przypadek{"+48 600", "'+48 600"}, przypadek{"-5", "-5"},
                        przypadek{"-2+3", "'-2+3"}, przypadek{"@A1", "'@A1"}, przypadek{"12,5", "12,5"},
                        przypadek{"", ""}, przypadek{"Dom", "Dom"}})
    EXPECT_EQ(bez_formuly(p.v), p.wynik) << p.v;
}

// The project's own register ("Rejestr cen" over the open project) of a 2015 file of our own
// (valid under the RCiWN schema with the EGiB 2015 addresses): a house with its land,
// encumbered by codes 2 and 8, and a flat sold together; bare land sold and valued. The
// expected texts are the GML's, the code words those of the register's code lists.
class RejestrProjektu2015 : public ::testing::Test {
 protected:
  static fs::path gml() { return fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_eksport_2015.gml"; }
  void SetUp() override {
    for (const char* d : {"t", "w", "pw"}) fs::create_directories(dir / d);
    plik = plik_z_gml(gml(), dir / "t", kodek_obj::schemat_2015(), true);
    ASSERT_TRUE(plik);
    ids = ids_transakcji(*plik);
    ASSERT_EQ(ids.size(), 2u);
  }
  std::vector<std::vector<std::string>> eksport(plik_rcn& f, format_eksportu_rcn fm, const std::vector<int64_t>& w,
                                                wariant_rcn wr, const std::string& nazwa) {
    ustawienia_eksportu_rcn u;
    u.wariant = wr;
    const auto cel = dir / nazwa;
    const auto r = eksportuj_rcn(fm, f.baza(), w, [](int64_t) { return miejsce_transakcji{"", "Mińsk", "Stojadła"}; },
                                 cel, u);
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    return csv_pythona(cel, fm == format_eksportu_rcn::csv ? ',' : ';');
  }
  test::temp_dir dir;
  std::optional<plik_rcn> plik;
  std::vector<int64_t> ids;  // 1412/2015/1, /2
};

TEST_F(RejestrProjektu2015, CsvOfTransactionsHas25ColumnsAndOfValuations19) {
  const auto r = eksport(*plik, format_eksportu_rcn::csv, ids, wariant_rcn::projekt_2015, "t.csv");
  ASSERT_EQ(r.size(), 3u);
  for (const auto& l : r) EXPECT_EQ(l.size(), 25u);
  EXPECT_EQ(r[0].front(), "Rodzaj transakcji");
  EXPECT_EQ(r[0].back(), "Adres lokalu");
  EXPECT_EQ(kolumna(r, 1, "Data zawarcia umowy"), "2015-04-20");
  EXPECT_EQ(kolumna(r, 1, "Rodzaj prawa"), "własność nieruchomości gruntowej");
  EXPECT_EQ(kolumna(r, 1, "Udział"), "1/1");
  EXPECT_EQ(kolumna(r, 1, "Stawka VAT"), "23");
  EXPECT_EQ(kolumna(r, 1, "Sygnatura akt"), "I Ns 5/15");
  EXPECT_EQ(kolumna(r, 1, "Numery działek"), "141201_1.0001.123/4, 141201_1.0001.200");
  // Every parcel is land of the project's register: 0.1234 + 0.0500 ha.
  EXPECT_EQ(kolumna(r, 1, "Suma pow. działek"), "0,1734");
  EXPECT_EQ(kolumna(r, 1, "Przeznaczenie w MPZP"),
            "budownictwo mieszkaniowe jednorodzinne, teren zabudowy usługowej, budownictwo mieszkaniowe wielorodzinne");
  EXPECT_EQ(kolumna(r, 1, "Główne fukcje budynków"), "budynek jednorodzinny");
  EXPECT_EQ(kolumna(r, 1, "Stawka VAT działka"), "23");
  EXPECT_EQ(kolumna(r, 1, "Stawka VAT budynek"), "8");
  EXPECT_EQ(kolumna(r, 1, "Stawka VAT lokal"), "8");
  EXPECT_EQ(kolumna(r, 1, "Kondygnacja"), "2");
  EXPECT_EQ(kolumna(r, 1, "Adres działki"), "Żeromskiego 7A; 05-300 Mińsk Mazowiecki, Okrzei 12; 05-300 Mińsk Mazowiecki");
  EXPECT_EQ(kolumna(r, 1, "Adres lokalu"), "Okrzei 12; 05-300 Mińsk Mazowiecki");
  EXPECT_EQ(kolumna(r, 2, "Sygnatura akt"), "II C 7/15");
  EXPECT_EQ(kolumna(r, 2, "Stawka VAT"), "");

  auto wyceny = plik_z_gml(gml(), dir / "w", kodek_obj::schemat_2015(), true, true);
  ASSERT_TRUE(wyceny);
  const auto w = eksport(*wyceny, format_eksportu_rcn::csv, ids_transakcji(*wyceny), wariant_rcn::wyceny, "w.csv");
  ASSERT_EQ(w.size(), 2u);
  for (const auto& l : w) EXPECT_EQ(l.size(), 19u);
  EXPECT_EQ(w[0].front(), "Cel");
  EXPECT_EQ(kolumna(w, 1, "Cel"), "opłata z tytułu użytkowania wieczystego lub trwałego zarządu");
  EXPECT_EQ(kolumna(w, 1, "Data"), "2015-07-01");
  EXPECT_EQ(kolumna(w, 1, "Zastosowane podejście"), "porównawcze");
  EXPECT_EQ(kolumna(w, 1, "Rodzaj wartości"), "rynkowa");
  EXPECT_EQ(kolumna(w, 1, "Stan na dzień"), "2015-06-30");
  EXPECT_EQ(kolumna(w, 1, "Wartość"), "36500");
  EXPECT_EQ(kolumna(w, 1, "Numery działek"), "141205_2.0004.8");
  EXPECT_EQ(kolumna(w, 1, "Suma pow. działek"), "0,3");
  EXPECT_EQ(kolumna(w, 1, "Przeznaczenie w MPZP"), "teren rolniczy");
}

TEST_F(RejestrProjektu2015, TextFileHasThe2015LinesAndTheValuationsHeader) {
  const auto cel = dir / "t.txt";
  ustawienia_eksportu_rcn u;
  u.wariant = wariant_rcn::projekt_2015;
  ASSERT_TRUE(eksportuj_rcn(format_eksportu_rcn::txt, plik->baza(), {ids[0]}, {}, cel, u));
  const auto r = csv_pythona(cel, ';');
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"id. transakcji", "data", "cena", "rodzaj prawa", "rodzaj rynku",
                                            "rodzaj transakcji", "strona kupująca", "strona sprzedająca", "udział",
                                            "stawka vat"}));
  EXPECT_EQ(r[1], (std::vector<std::string>{"1412/2015/1", "2015-04-20", "480000", "własność nieruchomości gruntowej",
                                            "wtórny", "wolny rynek", "Skarb Państwa",
                                            "jednostka Samorządu Terytorialnego", "1/1", "23"}));
  const auto linie = uruchom("iconv -f cp1250 -t utf-8 '" + cel.string() + "'");
  for (const char* l : {"\r\nUżytek gruntowy: grunt pod stawem\r\n", "\r\nRodzaj obciążenia: hipoteka, brak obciążenia\r\n",
                        "\r\nSzczegóły obciążenia: hipoteka \"bankowa\"; 100 000 zł\r\n", "\r\nVAT: 23\r\n",
                        "\r\nWartość: 160000\r\n",
                        "\r\nUzbrojenie istniejące: siec wodociągowa, sieć elektroenergetyczna niskiego napięcia\r\n",
                        "\r\nUzbrojenie możliwe do podłączenia: sieć elektroenergetyczna średniego napięcia\r\n",
                        "\r\nAdres: Żeromskiego 7A; 05-300 Mińsk Mazowiecki\r\n",
                        "\r\nGłówna funkcja: budynek jednorodzinny\r\n",
                        "\r\nUzbrojenie istniejące: woda sieciowa, woda ujęcie lokalne, studnia\r\n",
                        "\r\nRodzaj: mieszkalny\r\n", "\r\nInstalacje w lokalu: woda sieciowa, co sieciowe\r\n",
                        "\r\nAdres: Okrzei 12; 05-300 Mińsk Mazowiecki\r\n"})
    EXPECT_NE(linie.find(l), std::string::npos) << l;
  // The 2021 lines are not in the 2015 form.
  for (const char* l : {"\r\nRodzaj prawa: ", "\r\nKwota VAT: ", "\r\nSposób użytkowania: ", "\r\nRodzaj budynku: "})
    EXPECT_EQ(linie.find(l), std::string::npos) << l;

  auto wyceny = plik_z_gml(gml(), dir / "w", kodek_obj::schemat_2015(), true, true);
  ASSERT_TRUE(wyceny);
  const auto w = eksport(*wyceny, format_eksportu_rcn::txt, ids_transakcji(*wyceny), wariant_rcn::wyceny, "w.txt");
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[0], (std::vector<std::string>{"id. wyceny", "data", "wartosc", "cel", "podejscie", "rodzaj wartości",
                                            "stan na dzień"}));
  EXPECT_EQ(w[1], (std::vector<std::string>{"1412/2015/W1", "2015-07-01", "36500",
                                            "opłata z tytułu użytkowania wieczystego lub trwałego zarządu",
                                            "porównawcze", "rynkowa", "2015-06-30"}));
}

TEST_F(RejestrProjektu2015, TheReportsOfATransactionAndOfAValuationInOnePdfEach) {
  const auto data = fs::path(DIRA_SOURCE_DIR) / "data";
  struct przypadek {
    wariant_rcn w;
    bool wyceny;
    std::vector<const char*> teksty;
  };
  const przypadek przypadki[] = {
      {wariant_rcn::projekt_2015,
       false,
       {"Transakcja 1412/2015/1", "Stawka podatku VAT: 23", "Data zawarcia umowy: 2015-04-20",
        "Nieruchomość 1/2", "Rodzaj obciążenia: hipoteka, brak obciążenia", "Rodzaj użytku gruntowego: grunt pod stawem",
        "141201_1.0001.123/4", "Stawka VAT: 23", "Głowna funkcja: budynek jednorodzinny", "Inna funkcja: 1274.Sp",
        "Nieruchomość 2/2",
        "Rodzaj lokalu: mieszkalny", "Sygnatura: I Ns 5/15", "Transakcja 1412/2015/2"}},
      {wariant_rcn::wyceny,
       true,
       {"Wycena 1412/2015/W1", "Zastosowane podejście: porównawcze", "Rodzaj wartości: rynkowa",
        "Data stanu nieruchomości: 2015-06-30", "Wartość: 36500", "Data wyceny: 2015-07-01", "141205_2.0004.8",
        "Sygnatura: II C 7/15"}},
  };
  for (const auto& p : przypadki) {
    auto szablon = kit::report::report_template::load(szablon_raportu_rcn(data, p.w));
    ASSERT_TRUE(szablon) << szablon.error().text;
    auto f = p.wyceny ? plik_z_gml(gml(), dir / "pw", kodek_obj::schemat_2015(), true, true) : std::move(plik);
    ASSERT_TRUE(f);
    ustawienia_raportu_rcn u;
    u.wariant = p.w;
    const auto cel = dir / (p.wyceny ? "w.pdf" : "t.pdf");
    ASSERT_TRUE(eksportuj_pdf_rcn(f->baza(), ids_transakcji(*f), *szablon, cel, u));
    const auto tekst = uruchom("pdftotext -layout '" + cel.string() + "' -");
    std::vector<size_t> poz;
    for (const char* t : p.teksty) {
      poz.push_back(tekst.find(t));
      EXPECT_NE(poz.back(), std::string::npos) << t << "\n" << tekst;
    }
    EXPECT_TRUE(std::is_sorted(poz.begin(), poz.end())) << tekst;
  }
}

// The 2021 fixture in a 2021 project's register: 40 columns, the address columns from the
// first linked address, every parcel summed.
TEST(RejestrProjektu2021, CsvHas40ColumnsWithTheFirstAddressesParts) {
  test::temp_dir dir;
  auto f = plik_z_gml(fixture, dir.path(), kodek_obj::schemat_2021(), true);
  ASSERT_TRUE(f);
  ustawienia_eksportu_rcn u;
  u.wariant = wariant_rcn::projekt_2021;
  const auto cel = dir / "e.csv";
  ASSERT_TRUE(eksportuj_rcn(format_eksportu_rcn::csv, f->baza(), ids_transakcji(*f),
                            [](int64_t) { return miejsce_transakcji{"", "Mińsk Mazowiecki", "Obręb 1"}; }, cel, u));
  const auto r = csv_pythona(cel, ',');
  ASSERT_EQ(r.size(), 4u);
  for (const auto& l : r) EXPECT_EQ(l.size(), 40u);
  EXPECT_EQ(r[0].back(), "Gmina");
  // The first address read: the first parcel's (EA1), no postal code in the file.
  EXPECT_EQ(kolumna(r, 1, "Kod"), "");
  EXPECT_EQ(kolumna(r, 1, "Miejscowość"), "Mińsk Mazowiecki");
  EXPECT_EQ(kolumna(r, 1, "Ulica"), "Warszawska");
  EXPECT_EQ(kolumna(r, 1, "Nr bud"), "12");
  EXPECT_EQ(kolumna(r, 1, "Obręb"), "Obręb 1");
  // Kinds as each property has them, repeats kept; every parcel in the sums.
  EXPECT_EQ(kolumna(r, 1, "Rodzaj nieruchomości"), "nieruchomość gruntowa zabudowana, nieruchomość lokalowa");
  EXPECT_EQ(kolumna(r, 3, "Suma pow. działek"), "0,08");
}

TEST(WartosciRaportu, TheProjectsFormsEncumbrancesAddressesAndValuations) {
  // A 2015 property of the project's register as the walk packs it: encumbrance codes in the
  // file's order, a parcel without a linked address but with a town and a number written on
  // it, a building's function codes in words.
  struct przypadek {
    const char* kody;
    const char* slowa;
  };
  for (const auto& p : {przypadek{R"(["2","8"])", "hipoteka, brak obciążenia"}, przypadek{R"(["2","9"])", "hipoteka"},
                        przypadek{R"(["9"])", ""}}) {
    transakcja_rcn t;
    t.attr = std::string(R"({"n":[{"ro":"1","ob":)") + p.kody + "}]}";
    szczegoly_rcn s;
    zaladuj_nieruchomosci(s, t.attr);
    EXPECT_EQ(wartosc_raportu(t, s, "nier_obc", false, wariant_rcn::projekt_2015), p.slowa) << p.kody;
  }
  transakcja_rcn t;
  t.idt = "1412/2015/9";
  t.rp = "2";
  t.ud = "1/2";
  t.stawka_vat = "23";
  t.data_umowy = "2015-04-20";
  t.attr =
      R"({"d":[{"oz":"Rep. A 1","ro":"1","sy":"I Ns 5/15","op":"umowa"}],"n":[{"ro":"1","ug":"3","os":"hipoteka",)"
      R"("d":[{"id":"P1","wm":"Wieś","wn":"7","sv":"23","va":"100","wa":"900","ui":["1","13"]}],)"
      R"("b":[{"id":"B1","rb":"1110.Dj","rf":"budynek jednorodzinny","fi":["budynek handlowo-usługowy"],"al":"Polna 5; 00-950 Warszawa","wu":"Inna"}],)"
      R"("l":[{"id":"L1","rl":"2","in":["1","5"],"wm":"Wieś"}]}]})";
  szczegoly_rcn s;
  zaladuj_nieruchomosci(s, t.attr);
  zaladuj_dzialki(s);
  struct zmienna {
    const char* nazwa;
    const char* r2015;  // a 2015 project's transactions
    const char* r2021;  // a 2021 project's
  };
  const zmienna zmienne[] = {
      {"rodzaj_prawa", "użytkowanie wieczyste", "użytkowanie wieczyste"},
      {"udzial", "1/2", "1/2"},
      {"stawka_vat", "23", "23"},
      {"data_umowy", "2015-04-20", "2015-04-20"},
      {"nier_ug", "łąka trwała", "łąka trwała"},
      {"nier_obc_szczegoly", "hipoteka", "hipoteka"},
      // The town, the missing street's two blanks, the number.
      {"dz_adr", "Wieś  7", "Wieś  7"},
      {"dz_vat", "23", "100"},
      {"dz_wartosc", "900", "900"},
      {"dz_uzi", "siec wodociągowa, brak uzbrojenia", "siec wodociągowa, brak uzbrojenia"},
      {"bud_adr", "Polna 5; 00-950 Warszawa", "Polna 5; 00-950 Warszawa"},
      {"bud_fun", "budynek jednorodzinny", "budynek jednorodzinny"},
      {"bud_fun_inna", "budynek handlowo-usługowy", "budynek handlowo-usługowy"},
      {"bud_pow_za", "", ""},
      // A premises' address is its links' only.
      {"lok_adr", "", ""},
      {"lok_rodzaj", "niemieszkalny", "niemieszkalny"},
      {"lok_ins", "woda sieciowa, co sieciowe", "woda sieciowa, co sieciowe"},
      {"dok_syg", "I Ns 5/15", "I Ns 5/15"},
      {"dok_opis", "umowa", "umowa"},
      {"dok_rodzaj", "Umowa, akt notarialny", "Umowa, akt notarialny"},
      {"idw", "", ""},
      {"idt", "1412/2015/9", "1412/2015/9"},
  };
  for (const auto& z : zmienne) {
    EXPECT_EQ(wartosc_raportu(t, s, z.nazwa, false, wariant_rcn::projekt_2015), z.r2015) << z.nazwa;
    EXPECT_EQ(wartosc_raportu(t, s, z.nazwa, false, wariant_rcn::projekt_2021), z.r2021) << z.nazwa;
  }
  // The register's own file serves none of the project's fields.
  EXPECT_EQ(wartosc_raportu(t, s, "rodzaj_prawa", false), "");
  EXPECT_EQ(wartosc_raportu(t, s, "nier_ug", false), "");
}

}  // namespace
}  // namespace dira
