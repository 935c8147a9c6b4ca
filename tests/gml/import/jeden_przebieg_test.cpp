// The import reads a 2021 file once: the analysis stops at the file's first register class,
// XML errors further on and files without features are met by the reading pass, progress
// goes by bytes; into an empty project identities are found without a query per feature and
// the indexes are built after the reading, and a build that fails says why.

#include <gtest/gtest.h>

#include "gml/import_analiza.h"
#include "import_fixture.h"
#include "model/import_zapis.h"

namespace dira {
namespace {

std::string budynek(const std::string& lokalny, const std::string& wersja, const std::string& dodatek = "") {
  return "<gml:featureMember><egb:EGB_Budynek><egb:idIIP><egb:lokalnyId>" + lokalny +
         "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>" + wersja +
         "</egb:wersjaId></egb:idIIP><egb:startWersjaObiekt>" + wersja + "</egb:startWersjaObiekt>" + dodatek +
         "<egb:geometria><gml:Point srsName=\"EPSG:2178\"><gml:pos>100.5 200.25</gml:pos></gml:Point>"
         "</egb:geometria></egb:EGB_Budynek></gml:featureMember>\n";
}

std::string wypelnienie(int ile) {
  std::string s;
  for (int i = 0; i < ile; ++i) s += budynek("W" + std::to_string(i), "2021-01-01T00:00:00");
  return s;
}

TEST(JedenPrzebieg, AnalizaPlikuPrzerywaNaPierwszejKlasieRejestru) {
  test::temp_dir dir;
  const auto plik = dir / "a.gml";
  // Far more than one block of the reading after the first register class.
  test::write_file(plik, test::gml_2021(wypelnienie(3000)));
  const auto naglowek = analizuj_gml(plik, false, {}, domyslny_max_tekst, zakres_analizy::naglowek);
  ASSERT_TRUE(naglowek.ok) << naglowek.blad;
  EXPECT_FALSE(naglowek.caly_plik);
  EXPECT_EQ(naglowek.wczytuj_obiekty_karto, 0);
  EXPECT_LT(naglowek.ile_ob, 3000);
  const auto calosc = analizuj_gml(plik, false);
  ASSERT_TRUE(calosc.ok);
  EXPECT_TRUE(calosc.caly_plik);
  EXPECT_EQ(calosc.ile_ob, 3000);
}

// What the whole-file analysis used to stop early now stops the reading pass, and the project
// stays as it was.
TEST(JedenPrzebieg, BledyDalszejCzesciPlikuZatrzymujaOdczyt) {
  struct przypadek {
    const char* nazwa;
    std::string tresc;
    blad_importu blad;
    const char* w_komunikacie;
  };
  const przypadek przypadki[] = {
      {"a tag left open far after the head", test::gml_2021(wypelnienie(2000) + "<gml:featureMember><egb:EGB_Budynek>"),
       blad_importu::odczyt, "Błąd odczytu pliku GML"},
      {"a tag closed wrongly far after the head", test::gml_2021(wypelnienie(2000) + "<gml:featureMember></egb:x>"),
       blad_importu::odczyt, "wiersz 2003"},
      {"no feature at all", test::gml_2021(""), blad_importu::brak_obiektow, msg_brak_obiektow},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    test::projekt_testowy prj;
    const auto dobry = prj.katalog() / "dobry.gml";
    test::write_file(dobry, test::gml_2021(budynek("A", "2021-01-01T00:00:00")));
    ASSERT_TRUE(prj.importuj(dobry).ok);
    const int przed = prj.ile();
    const auto plik = prj.katalog() / "b.gml";
    test::write_file(plik, c.tresc);
    const auto w = prj.importuj(plik);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, c.blad);
    EXPECT_NE(w.komunikat.find(c.w_komunikacie), std::string::npos) << w.komunikat;
    EXPECT_EQ(prj.ile(), przed);
    // The server keeps its own files whole; SQLite's check is the file's.
    if (!test::baza_testow_na_serwerze()) EXPECT_EQ(prj.tekst("pragma integrity_check"), "ok");
    EXPECT_EQ(prj.tekst("select count(*) from sqlite_master where type='index' and tbl_name='Obj'"), "13")
        << "the indexes are back after the failed run";
  }
}

// Progress by bytes; the small page cache of the reading and of the index build is the
// connection's own again afterwards.
TEST(JedenPrzebieg, PostepWedlugBajtowPliku) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "the page cache is SQLite's";
  test::projekt_testowy prj;
  const auto plik = prj.katalog() / "a.gml";
  test::write_file(plik, test::gml_2021(wypelnienie(3000)));
  std::vector<std::pair<int, int>> kroki;
  std::vector<std::string> pamiec_podczas;
  zdarzenia_importu z;
  z.postep = [&](int p, int m) {
    kroki.push_back({p, m});
    pamiec_podczas.push_back(prj.tekst("pragma cache_size"));
  };
  ASSERT_TRUE(prj.db().db().exec("pragma cache_size=1234"));
  ASSERT_TRUE(prj.importuj(plik, {}, z).ok);
  EXPECT_EQ(prj.tekst("pragma cache_size"), "1234");
  ASSERT_GE(pamiec_podczas.size(), 2u);
  EXPECT_EQ(pamiec_podczas[1], "-" + std::to_string(k_pamiec_odczytu_kib));
  ASSERT_GE(kroki.size(), 3u);
  EXPECT_EQ(kroki.front(), std::make_pair(0, 1000));
  EXPECT_EQ(kroki.back(), std::make_pair(1000, 1000));
  for (size_t i = 1; i < kroki.size(); ++i) EXPECT_GT(kroki[i].first, kroki[i - 1].first);
}

// A file that meets its own identities again (a newer version, the same id in other case, an
// ended version of a stored one): the empty project's look-up without the index finds the
// same rows as the query on a project that already held a row.
TEST(JedenPrzebieg, TozsamosciWPustymProjekcieJakWProjekcieZObiektami) {
  const std::string plik_tresc = test::gml_2021(
      budynek("A", "2021-01-01T00:00:00") + budynek("B", "2021-01-01T00:00:00") + budynek("C", "2021-01-01T00:00:00") +
      wypelnienie(50) + budynek("A", "2022-01-01T00:00:00") + budynek("b", "2023-01-01T00:00:00") +
      budynek("C", "2021-01-01T00:00:00", "<egb:koniecWersjaObiekt>2022-05-05T00:00:00</egb:koniecWersjaObiekt>") +
      budynek("A", "2021-06-01T00:00:00"));
  const auto stan = [&](bool z_obiektem) {
    test::projekt_testowy prj;
    if (z_obiektem) {
      const auto inny = prj.katalog() / "inny.gml";
      test::write_file(inny, test::gml_2021(budynek("Z", "2020-01-01T00:00:00")));
      EXPECT_TRUE(prj.importuj(inny).ok);
    }
    const auto plik = prj.katalog() / "a.gml";
    test::write_file(plik, plik_tresc);
    const auto w = prj.importuj(plik);
    EXPECT_TRUE(w.ok) << w.komunikat;
    return prj.tekst("select group_concat(GML_Id || ' ' || jsonget(Attr,'wersjaId') || ' ' || zGML, '; ') from "
                     "(select * from Obj where GML_Id<>'PL.T_Z' and Typ='EGB_Budynek' order by ID) q") +
           " | arch " + prj.tekst("select group_concat(GML_Id || ' ' || jsonget(Attr,'wersjaId'), '; ') from ArchObj") +
           " | " + prj.tekst("pragma integrity_check");
  };
  const std::string pusty = stan(false), z_obiektem = stan(true);
  EXPECT_EQ(pusty, z_obiektem);
  const std::string obiekty = pusty.substr(0, pusty.find(" | arch"));
  EXPECT_EQ(obiekty.find("PL.T_A 2021-01-01"), std::string::npos) << obiekty;
  EXPECT_NE(obiekty.find("PL.T_A 2022-01-01"), std::string::npos) << obiekty;
  EXPECT_NE(obiekty.find("PL.T_b 2023-01-01"), std::string::npos) << "ids compare without case: " << obiekty;
  EXPECT_EQ(obiekty.find("PL.T_C"), std::string::npos) << "the ended version's row goes: " << obiekty;
}

// After an import into an empty project Obj has every index of a new project, as it defines
// them, each holding exactly the rows of the table: those built after the reading and those
// kept up to date through it, also where a column kept so meets other values than most rows.
TEST(JedenPrzebieg, IndeksyPoImporciePelneJakWNowymProjekcie) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "the index texts are SQLite's";
  test::projekt_testowy prj;
  const std::string indeksy_sql =
      "select group_concat(name || ': ' || sql, char(10)) from (select name, sql from sqlite_master "
      "where type='index' and tbl_name='Obj' order by name)";
  const std::string przed = prj.tekst(indeksy_sql);
  const auto plik = prj.katalog() / "a.gml";
  test::write_file(plik, test::gml_2021(wypelnienie(150) +
                                        budynek("K", "2021-01-01T00:00:00",
                                                "<egb:koniecWersjaObiekt>2022-05-05T00:00:00</egb:koniecWersjaObiekt>") +
                                        budynek("L", "2021-01-01T00:00:00",
                                                "<egb:koniecObiekt>2023-02-03T00:00:00</egb:koniecObiekt>") +
                                        wypelnienie(70)));
  const auto w = prj.importuj(plik);
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(prj.tekst(indeksy_sql), przed);
  EXPECT_EQ(prj.tekst("select count(*) from sqlite_master where type='index' and tbl_name='Obj'"), "13");
  EXPECT_EQ(prj.tekst("pragma integrity_check"), "ok");
  // Each index, read alone, holds the rows the table holds, with their values.
  auto ix = prj.db().execute_list("select name, sql from sqlite_master where type='index' and tbl_name='Obj'");
  ASSERT_TRUE(ix);
  const std::string wiersze = std::to_string(prj.ile());
  for (const auto& row : ix->rows) {
    const std::string nazwa = kit::to_text(row[0]), sql = kit::to_text(row[1]);
    SCOPED_TRACE(sql);
    std::string kolumna = sql.substr(sql.rfind('(') + 1);
    std::erase_if(kolumna, [](char ch) { return ch == '"' || ch == ')' || ch == ' '; });
    const std::string wartosci = "select count(*) || ' ' || count(" + kolumna + ") || ' ' || count(distinct " +
                                 kolumna + ") from Obj ";
    const std::string przez_indeks = prj.tekst(wartosci + "indexed by \"" + nazwa + "\"");
    EXPECT_EQ(przez_indeks, prj.tekst(wartosci + "not indexed"));
    EXPECT_EQ(przez_indeks.substr(0, przez_indeks.find(' ')), wiersze);
  }
  EXPECT_EQ(prj.tekst("select count(koniecObiekt) from Obj"), "1") << "one row unlike the others";
  // The ended objects' dates are found by their indexes.
  for (const char* k : {"koniecWerObiekt", "koniecObiekt"}) {
    const std::string kolumna = k;
    EXPECT_EQ(prj.tekst("select group_concat(" + kolumna + ") from Obj indexed by \"IndexObj" + kolumna + "\" where " +
                        kolumna + " is not null"),
              prj.tekst("select group_concat(" + kolumna + ") from Obj not indexed where " + kolumna + " is not null"));
  }
}

TEST(JedenPrzebieg, IndeksNiezbudowanyPodajeSwojPowod) {
  // A rebuild that fails (here a unique index meeting equal keys; in use a full disk) tells why:
  // putting the page cache back afterwards must not clear the reason.
  auto c = kit::db::connection::open(":memory:");
  ASSERT_TRUE(c);
  auto& db = **c;
  ASSERT_TRUE(db.exec("create table Obj (ID integer primary key, Typ text); "
                      "create unique index \"IndexObjTyp\" on \"Obj\"(\"Typ\")"));
  indeksy_po_odczycie indeksy(db, true);
  ASSERT_EQ(indeksy.ile_odlozonych(), 1u);
  ASSERT_TRUE(db.exec("insert into Obj (Typ) values ('x'), ('x')"));
  EXPECT_FALSE(indeksy.odbuduj());
  EXPECT_NE(indeksy.blad().find("UNIQUE"), std::string::npos) << indeksy.blad();
}

}  // namespace
}  // namespace dira
