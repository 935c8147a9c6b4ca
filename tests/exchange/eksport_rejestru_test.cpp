/*
 * Runs the register export to DBF and XLSX, reads the files back and compares their cells with the
 * project's rows and with fixed values. eksportuj builds a task, runs it and returns the outcome;
 * czytaj_dbf then turns a table into rows of text, from which kolumna takes one field. The data
 * come from a county project, a generated one, a small fixture that some tests alter before
 * exporting, and projects imported from edited GML. Files go to temporary directories, and runs
 * repeated over formats or code pages are kept apart. Checks that need Python modules or
 * LibreOffice are skipped without them.
 */
#include "exchange/eksport_rejestru.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exchange/projekt_powiatu.h"
#include "gml/import_gml.h"
#include "kit/io/czytelnicy.h"
#include "kit/io/dbf.h"
#include "kit/io/workbook.h"
#include "model/project_model.h"
#include "model/registers/projekt_testowy.h"

namespace {

using namespace dira;
using dira::test::temp_dir;
namespace fs = std::filesystem;

// A DBF read back as text. Rows are keyed by field name, so the order of the fields survives in
// pola alone; ldid is the code page byte of the header.
struct tabela {
  std::vector<std::string> pola;
  std::vector<std::map<std::string, std::string>> wiersze;
  uint8_t ldid = 0;
};

// The caller names the code page to decode with; the header's own byte is only carried along in
// ldid. A test can therefore check the letters and the byte separately.
tabela czytaj_dbf(const fs::path& f, kit::io::codepage cp) {
  tabela t;
  const auto d = kit::io::dbf_read(f, cp);
  // A file that cannot be read comes back as a table with no fields, no rows and ldid 0.
  if (!d) return t;
  t.ldid = d->language_driver;
  for (const auto& p : d->fields) t.pola.push_back(p.name);
  for (const auto& r : d->rows) {
    std::map<std::string, std::string> w;
    for (size_t i = 0; i < r.size(); ++i) w[t.pola[i]] = kit::to_text(r[i]);
    t.wiersze.push_back(std::move(w));
  }
  return t;
}

// One field of every row, in file order. An unknown field name throws from at() once there is a
// row; a table without rows gives an empty list whatever the name.
std::vector<std::string> kolumna(const tabela& t, const std::string& pole) {
  std::vector<std::string> out;
  for (const auto& w : t.wiersze) out.push_back(w.at(pole));
  return out;
}

// Exports with a stop flag that nothing raises, so a run ends by itself or by a failure; a test of
// stopping has to build its own task. The defaults suit the county project: no parcel prefix and
// the 2015 codec. A project of the 2021 model needs gml2021 = true, since the flag, not the
// project, picks the codec here.
wynik_eksportu_rejestru eksportuj(kit::db::store& db, const fs::path& katalog, format_eksportu f,
                                  strona_kodowa_dbf s = strona_kodowa_dbf::plk852, std::string prefiks = {},
                                  bool gml2021 = false, const raport_eksportu& postep = {}) {
  std::atomic<bool> stop{false};
  zadanie_eksportu_rejestru z{katalog, f, s, std::move(prefiks)};
  z.ustawienia = kontekst_watku(kontekst{.schemat = &kodek_obj::dla(gml2021)});
  return eksportuj_rejestr(db, z, stop, postep);
}

// The county project in every code page: the header byte, the Polish letters and the same
// rows whatever the page; "UTF v1" is written once, in the page its header names.
TEST(eksport_rejestru, county_tables_in_every_code_page) {
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  test::cache_projektu c;
  // Expected identifiers are read from the project by SQL in id order, so the later comparison of
  // whole columns checks the order of the exported parcels as well as their values.
  const auto idd = db->execute_list(
      "select jsonget(attr,'idDzialki') from obj where typ='EGB_DzialkaEwidencyjna' order by id");
  ASSERT_TRUE(idd);
  std::vector<std::string> oczekiwane;
  for (const auto& r : idd->rows) oczekiwane.push_back(kit::to_text(r[0]));
  // A fixed count keeps the comparison from passing on two empty lists.
  ASSERT_EQ(oczekiwane.size(), 27u);

  struct przypadek {
    strona_kodowa_dbf strona;
    uint8_t ldid;
    kit::io::codepage cp;
  };
  // Each page is paired with its header byte and with the page used to read the file back. Two
  // pairs are special: utf_v1 shares 0x23 and CP852 with plk852, and utf_v2 writes UTF-8 under a
  // zero byte.
  const std::vector<przypadek> przypadki = {
      {strona_kodowa_dbf::plk852, 0x23, kit::io::codepage::cp852},
      {strona_kodowa_dbf::ee1250, 0xC8, kit::io::codepage::cp1250},
      {strona_kodowa_dbf::ee10029, 0x97, kit::io::codepage::mac_ce},
      {strona_kodowa_dbf::pol620, 0x69, kit::io::codepage::mazovia},
      {strona_kodowa_dbf::utf_v1, 0x23, kit::io::codepage::cp852},
      {strona_kodowa_dbf::utf_v2, 0x00, kit::io::codepage::utf8},
  };
  // File contents by table name, kept outside the loop because the two CP852 runs that are
  // compared write to different directories.
  std::map<std::string, std::string> bajty_852;
  for (const auto& p : przypadki) {
    SCOPED_TRACE(nazwy_stron_kodowych[static_cast<size_t>(p.strona)]);
    temp_dir dir;
    const auto w = eksportuj(*db, dir.path(), format_eksportu::dbf, p.strona);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    EXPECT_EQ(w.dzialki, 27);
    for (const char* n : tabele_rejestru) {
      const auto f = dir / (std::string(n) + ".dbf");
      ASSERT_TRUE(fs::exists(f)) << n;  // a 2015 project has the lessee table
      const auto t = czytaj_dbf(f, p.cp);
      EXPECT_EQ(t.ldid, p.ldid) << n;
      if (p.cp == kit::io::codepage::cp852) {
        const auto b = test::read_file(f);
        // On the first CP852 run emplace stores the bytes and there is nothing to compare; on the
        // second it leaves the stored entry alone and the new bytes are held against it.
        auto [it, nowy] = bajty_852.emplace(n, b);
        if (!nowy) EXPECT_EQ(it->second, b) << n << ": UTF v1 must be PLK-852 byte for byte";
      }
    }
    const auto dz = czytaj_dbf(dir / "dzialki.dbf", p.cp);
    EXPECT_EQ(kolumna(dz, "ident"), oczekiwane);
    // The names checked here and below carry Polish letters, so decoding with the wrong page would
    // show; the plain digits of the other fields would look the same in all six.
    EXPECT_EQ(dz.wiersze.at(0).at("obreb"), "Zaborów");
    EXPECT_EQ(dz.wiersze.at(0).at("numer"), "215");
    EXPECT_EQ(dz.wiersze.at(0).at("pow"), "0.19");
    EXPECT_EQ(dz.wiersze.at(0).at("id_pwj"), "32");
    const auto wl = czytaj_dbf(dir / "wlasc.dbf", p.cp);
    ASSERT_FALSE(wl.wiersze.empty());
    EXPECT_EQ(wl.wiersze[0].at("rodz_wl"), "własność");
    EXPECT_EQ(wl.wiersze[0].at("ident_dz"), oczekiwane[0]);
    const auto bud = czytaj_dbf(dir / "budynki.dbf", p.cp);
    ASSERT_FALSE(bud.wiersze.empty());
    EXPECT_EQ(bud.wiersze[0].at("adres"), "ŚRODKOWA; Zaborów");
  }
}

// What people open the files with: dbfread picks the page by the header byte.
TEST(eksport_rejestru, county_dbf_in_dbfread) {
  // The bare import is a probe: it prints nothing, and only whether the run succeeded matters.
  if (!test::python_wynik("import dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  test::cache_projektu c;
  for (auto strona : {strona_kodowa_dbf::plk852, strona_kodowa_dbf::ee1250, strona_kodowa_dbf::ee10029}) {
    temp_dir dir;
    ASSERT_TRUE(eksportuj(*db, dir.path(), format_eksportu::dbf, strona).ok());
    // The script is not told which page was used, so the letters come out right only if the header
    // byte names the page the text was written in.
    const auto out = test::python_wynik(R"(
import sys, dbfread
d = list(dbfread.DBF(sys.argv[1] + '/dzialki.dbf'))
w = list(dbfread.DBF(sys.argv[1] + '/wlasc.dbf'))
print(len(d), d[0]['obreb'], d[0]['pow'], w[0]['rodz_wl'])
)",
                                        {dir.path().string()});
    // One expected line serves all three pages: 27 parcels, then the village and area of the first
    // one and the kind of right of the first owner row.
    EXPECT_EQ(out, "27 Zaborów 0.19 własność\n");
  }
}

// The workbooks hold the project's cells, typed, and open the same in openpyxl and LibreOffice.
TEST(eksport_rejestru, county_workbooks_hold_the_query_cells) {
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  if (!test::python_wynik("import openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  test::cache_projektu c;
  temp_dir dir;
  const auto w = eksportuj(*db, dir.path(), format_eksportu::xlsx);
  ASSERT_TRUE(w.ok()) << w.szczegoly;
  for (const char* n : tabele_rejestru) EXPECT_TRUE(fs::exists(dir / (std::string(n) + ".xlsx"))) << n;

  const auto q = db->execute_list(
      "select id, jsonget(attr,'idDzialki') from obj where typ='EGB_DzialkaEwidencyjna' order by id");
  ASSERT_TRUE(q);
  // Builds the very text the script below prints: a heading, then a line per parcel in id order.
  // The area is not compared with the project, so a question mark stands in its column.
  std::string oczekiwane = "id ident pow_tekst\n";
  for (const auto& r : q->rows) oczekiwane += kit::to_text(r[0]) + " " + kit::to_text(r[1]) + " ?\n";
  // Columns are looked up by name, and a missing one raises. The assert wants the id to be an
  // integer cell, the area a number, and pow_tekst to read as that same number; any failure ends
  // the script, and its output no longer matches.
  const auto out = test::python_wynik(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = list(ws.iter_rows(values_only=True))
h = list(rows[0])
i, d, p, t = h.index('id'), h.index('ident'), h.index('pow'), h.index('pow_tekst')
print('id ident pow_tekst')
for r in rows[1:]:
    assert isinstance(r[i], int) and isinstance(r[p], (int, float)) and float(r[t]) == r[p], r
    print(r[i], r[d], '?')
)",
                                      {(dir / "dzialki.xlsx").string()});
  EXPECT_EQ(out, oczekiwane);

  // The openpyxl checks above have already run by now, so a machine without LibreOffice skips just
  // the rest of the test.
  if (!kit::io::find_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const auto csv = test::libreoffice_csv(dir / "dzialki.xlsx", dir.path());
  ASSERT_TRUE(csv);
  // The heading fixes the full order of the columns, which the lookup by name above leaves open.
  EXPECT_EQ(csv->substr(0, csv->find('\n')),
            "id,numer,obreb,ident,jr,pow,pow_tekst,adres,kw,grupa_r,grp_r_wl,woj,pwj,gmi,dzp,uwagi,id_woj,id_pwj,id_gmi");
  // The leading line break ties the id to the start of a line, and the closing comma ends the
  // identifier, so a parcel such as 215/1 would not match.
  EXPECT_NE(csv->find("\n" + kit::to_text(q->rows[0][0]) + ",215,Zaborów,143204_2.0033.215,"), std::string::npos);
  // The heading and 27 parcels make 28 lines; a line break inside a cell would raise the count.
  EXPECT_EQ(std::count(csv->begin(), csv->end(), '\n'), 28);
}

// The premises go out once and always: also when no parcel matches the prefix, and a stop
// during them is obeyed in both formats.
TEST(eksport_rejestru, premises_do_not_hang_on_the_first_parcel) {
  temp_dir dir;
  auto db = test::projekt_z_generatora(dir.path(), 60);
  if (!db) GTEST_SKIP() << "python3 or gen_gml.py is missing";
  test::cache_projektu c;
  const auto ile = db->execute_list("select count(*) from obj where typ='EGB_LokalSamodzielny'");
  ASSERT_TRUE(ile);
  const int lokale = static_cast<int>(std::get<int64_t>(ile->rows[0][0]));
  // With no premises in the project, the zero parcels and the premises count below could not be
  // told apart.
  ASSERT_GT(lokale, 0);

  const auto out = dir / "brak";
  fs::create_directory(out);
  // The prefix fits no parcel, yet the premises are expected in full: it filters parcels and
  // leaves premises alone.
  auto w = eksportuj(*db, out, format_eksportu::dbf, strona_kodowa_dbf::plk852, "999999", true);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.dzialki, 0);
  EXPECT_EQ(w.lokale, lokale);
  EXPECT_TRUE(czytaj_dbf(out / "dzialki.dbf", kit::io::codepage::cp852).wiersze.empty());
  EXPECT_EQ(czytaj_dbf(out / "lokale.dbf", kit::io::codepage::cp852).wiersze.size(), static_cast<size_t>(lokale));
  EXPECT_FALSE(czytaj_dbf(out / "lokale_wlasc.dbf", kit::io::codepage::cp852).wiersze.empty());
  EXPECT_FALSE(fs::exists(out / "dzierz.dbf"));  // no lessees in a 2021 project

  for (auto f : {format_eksportu::dbf, format_eksportu::xlsx}) {
    SCOPED_TRACE(rozszerzenie(f));
    const auto kat = dir / ("stop_" + rozszerzenie(f));
    fs::create_directory(kat);
    // The flag has to be within reach of the progress callback, so the task is built here instead
    // of through eksportuj.
    std::atomic<bool> stop{false};
    std::vector<etap_eksportu> etapy;
    zadanie_eksportu_rejestru z{kat, f, strona_kodowa_dbf::plk852, ""};
    z.ustawienia = kontekst_watku(kontekst{.schemat = &kodek_obj::schemat_2021()});
    // The callback raises the flag during the first report. That report is start_lokali, so the
    // run must end as przerwany with no premises counted, and the exporter has to look at the flag
    // between that report and the first premises it counts.
    w = eksportuj_rejestr(*db, z, stop, [&](const postep_eksportu& p) {
      etapy.push_back(p.etap);
      stop = true;  // the first report comes from the premises
    });
    EXPECT_EQ(w.blad, blad_eksportu::przerwany);
    ASSERT_FALSE(etapy.empty());
    EXPECT_EQ(etapy[0], etap_eksportu::start_lokali);
    EXPECT_EQ(w.lokale, 0);
    // The directory was made for this run alone, so anything found in it would be the exporter's.
    EXPECT_TRUE(fs::is_empty(kat)) << "a stopped run leaves no files";
  }
}

// A parcel whose JRG2 names two units gets both units' parties and documents.
TEST(eksport_rejestru, two_registration_units_of_one_parcel) {
  test::projekt_testowy p;
  const std::string P = test::projekt_testowy::prec;
  // Just the links are read and written back, so the other columns of the parcel keep their
  // values.
  auto r = p.db().retrieve("Obj", p.id("PL.D." + P + ".123"), "id,links");
  ASSERT_TRUE(r);
  (*r)["Links"] = std::string(R"({"JRG2":["JRG1","JRG2"]})");
  ASSERT_TRUE(p.db().update("Obj", *r, "links"));
  temp_dir dir;
  const auto w = eksportuj(p.db(), dir.path(), format_eksportu::dbf, strona_kodowa_dbf::ee1250, P + ".123", true);
  ASSERT_TRUE(w.ok()) << w.szczegoly;
  const auto dz = czytaj_dbf(dir / "dzialki.dbf", kit::io::codepage::cp1250);
  ASSERT_EQ(dz.wiersze.size(), 1u);
  // Both units stand in one cell, in the order of the links, joined by a comma and a space.
  EXPECT_EQ(dz.wiersze[0].at("jr"), P + ".G12, " + P + ".G13");
  EXPECT_EQ(dz.wiersze[0].at("grupa_r"), "7");
  const auto wl = czytaj_dbf(dir / "wlasc.dbf", kit::io::codepage::cp1250);
  const auto nazwy = kolumna(wl, "nazw");
  EXPECT_NE(std::find(nazwy.begin(), nazwy.end(), "Nowak-Kowalska"), nazwy.end()) << "an owner of JRG1";
  EXPECT_NE(std::find_if(nazwy.begin(), nazwy.end(), [](const std::string& n) { return n.starts_with("Wspólnota"); }),
            nazwy.end())
      << "the land community of JRG2";
  const auto wd = czytaj_dbf(dir / "wlad.dbf", kit::io::codepage::cp1250);
  // Comparing the whole column also proves that the two units together give a single row here.
  EXPECT_EQ(kolumna(wd, "rodz_wl"), std::vector<std::string>{"trwały zarząd"});
  for (const auto& n : nazwy) EXPECT_EQ(n.find('\n'), std::string::npos) << "line breaks become \"; \"";
}

// A text longer than its field is cut to fit, and the outcome names the file, the field and
// how many values; the DBF's header carries the day it was written.
TEST(eksport_rejestru, texts_cut_to_their_fields_are_told) {
  test::projekt_testowy p;
  const std::string P = test::projekt_testowy::prec;
  // The text is 300 letters against a field of 250, and each is plain ASCII, so letters and bytes
  // count alike.
  ASSERT_TRUE(p.db().execute("update obj set attr=json_set(attr,'$.dodatkoweInformacje',?) where id=?",
                             {kit::value(std::string(300, 'u')), kit::value(p.id("PL.D." + P + ".123"))}));
  for (const auto f : {format_eksportu::dbf, format_eksportu::xlsx}) {
    SCOPED_TRACE(rozszerzenie(f));
    temp_dir dir;
    const auto w = eksportuj(p.db(), dir.path(), f, strona_kodowa_dbf::ee1250, P + ".123", true);
    // Cutting a text is no failure: the run stays ok and reports the cut in przyciete, with one
    // entry for the file and field and ile counting the values.
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    ASSERT_EQ(w.przyciete.size(), 1u);
    EXPECT_EQ(w.przyciete[0].plik, dir / ("dzialki." + rozszerzenie(f)));
    EXPECT_EQ(w.przyciete[0].pole, "uwagi");
    EXPECT_EQ(w.przyciete[0].ile, 1);
    EXPECT_EQ(opis_przycietych(w.przyciete),
              "Teksty dłuższe niż ich pola przycięto do długości pola:\ndzialki." + rozszerzenie(f) + ", pole uwagi: 1 wartość");
    // The cut is reported for the workbook too, but the cell and the header bytes are read back
    // from the DBF alone.
    if (f != format_eksportu::dbf) continue;
    EXPECT_EQ(czytaj_dbf(dir / "dzialki.dbf", kit::io::codepage::cp1250).wiersze.at(0).at("uwagi"), std::string(250, 'u'));
    const std::string b = test::read_file(dir / "dzialki.dbf");
    const std::time_t t = std::time(nullptr);
    std::tm d{};
    localtime_r(&t, &d);
    // Bytes 1 to 3 of a DBF header are year, month and day. tm_year already counts from 1900, as
    // the format does, while tm_mon starts at 0 and needs the added 1: May is 4 in tm_mon and 5 in
    // the file.
    EXPECT_EQ(b.substr(1, 3),
              std::string({static_cast<char>(d.tm_year), static_cast<char>(d.tm_mon + 1), static_cast<char>(d.tm_mday)}));
  }
}

// Buildings and premises of the register fixture, field by field.
TEST(eksport_rejestru, buildings_and_premises_fields) {
  test::projekt_testowy p;
  const std::string P = test::projekt_testowy::prec;
  // B3 adds a second building to parcel .12 and has a wall material code, which B1 lacks. L3 has a
  // basement storey, a decimal comma in its area and two rooms, the second of them added below
  // with a remark.
  p.dodaj("EGB_Budynek", "B3",
          R"({"idBudynku":")" + P + R"(.12.3","materialScianZewn":"7","powZabudowy":"10"})",
          R"({"dzialkaZabudowana":["PL.D.)" + P + R"(.12"]})");
  p.dodaj("EGB_LokalSamodzielny", "L3", R"({"idLokalu":")" + P + R"(.12.1.4","nrKondygnacji":"-1","powUzytkowaLokalu":"12,5"})",
          R"({"budynekZWyodrebnionymLokalem":["B1"],"pomPrzynalezne":["POM1","POM2"]})");
  p.dodaj("EGB_PomieszczeniePrzynalezneDoLokalu", "POM2",
          R"({"rodzajPomieszczeniaPrzynaleznego":"2","powierzchniaPomieszczeniaPrzynaleznego":"15","dodatkoweInformacje":"boks 3"})");
  temp_dir dir;
  const auto w = eksportuj(p.db(), dir.path(), format_eksportu::dbf, strona_kodowa_dbf::plk852, "", true);
  ASSERT_TRUE(w.ok()) << w.szczegoly;
  const auto bud = czytaj_dbf(dir / "budynki.dbf", kit::io::codepage::cp852);
  // B1 stands on both parcels and goes out once with each.
  EXPECT_EQ(kolumna(bud, "ident_bu"), (std::vector<std::string>{P + ".12.1", P + ".12.3", P + ".12.1", P + ".123.2"}));
  // Rows follow the parcels: 0 is B1 and 1 is B3, both on .12; 2 is B1 again and 3 is building
  // 123.2, both on .123.
  const auto& b1 = bud.wiersze[0];
  EXPECT_EQ(b1.at("adres"), "Kwiatowa 5; 11-010 Tros, Kwiatowa 7; 11-010 Tros");
  EXPECT_EQ(b1.at("pow_zab"), "120.5");
  EXPECT_EQ(b1.at("pow_u_l_w"), "") << "absent stays empty, not 0";
  EXPECT_EQ(b1.at("status"), "wybudowany");
  EXPECT_EQ(b1.at("jr"), P + ".B2");
  EXPECT_EQ(b1.at("jrgr"), P + ".G12");
  EXPECT_EQ(b1.at("sciany"), "");
  // Code 7 is written as its word, while B1, which has no material, keeps the field empty.
  EXPECT_EQ(bud.wiersze[1].at("sciany"), "inne");
  EXPECT_EQ(bud.wiersze[3].at("jrgr"), P + ".G12");

  const auto lok = czytaj_dbf(dir / "lokale.dbf", kit::io::codepage::cp852);
  // Premises are sorted by number, not as text, which would put .10 before .3. The one added last,
  // .4, takes its place in the middle.
  EXPECT_EQ(kolumna(lok, "ident_lo"), (std::vector<std::string>{P + ".12.1.3", P + ".12.1.4", P + ".12.1.10"}));
  EXPECT_EQ(lok.wiersze[0].at("pom_prz"), "piwnica/6.5/");
  // A room is written as kind/area/remark, and rooms are joined by a comma and a space. An empty
  // remark still leaves its slash, as in "piwnica/6.5/".
  EXPECT_EQ(lok.wiersze[1].at("pom_prz"), "piwnica/6.5/, garaż/15/boks 3");
  EXPECT_EQ(lok.wiersze[1].at("kond"), "-1");
  // The source holds "12,5"; the numeric field shows it with a dot.
  EXPECT_EQ(lok.wiersze[1].at("pow_uzy"), "12.5");
  EXPECT_EQ(lok.wiersze[2].at("kond"), "") << "an empty storey text leaves the field empty";
  EXPECT_EQ(lok.wiersze[0].at("jr"), P + ".L3");
}

// The steps share one directory and build on the files left by those before, so their order
// matters.
TEST(eksport_rejestru, overwrite_check_and_failures) {
  test::projekt_testowy p;
  temp_dir dir;
  const auto f = format_eksportu::dbf;
  EXPECT_FALSE(pliki_rejestru_istnieja(dir.path(), f));
  test::write_file(dir / "budynki.dbf", "x");
  EXPECT_FALSE(pliki_rejestru_istnieja(dir.path(), f)) << "only dzialki.dbf makes the question";
  test::write_file(dir / "dzialki.dbf", "x");
  test::write_file(dir / "dzierz.dbf", "x");
  // Shows that deleting the DBF tables leaves the workbook of the same name in place.
  test::write_file(dir / "dzialki.xlsx", "x");
  EXPECT_TRUE(pliki_rejestru_istnieja(dir.path(), f));
  EXPECT_EQ(usun_pliki_rejestru(dir.path(), f), usuwanie_plikow::usuniete);
  EXPECT_FALSE(fs::exists(dir / "dzierz.dbf"));
  EXPECT_TRUE(fs::exists(dir / "dzialki.xlsx"));

  // A workbook another program holds (its lock file beside it) is neither deleted nor written.
  test::write_file(dir / ".~lock.uzytki.xlsx#", "x");
  // The lock file alone blocks nothing, as uzytki.xlsx does not exist yet. Once it does, the same
  // call answers otwarte.
  EXPECT_EQ(usun_pliki_rejestru(dir.path(), format_eksportu::xlsx), usuwanie_plikow::usuniete);
  test::write_file(dir / "uzytki.xlsx", "stary");
  EXPECT_EQ(usun_pliki_rejestru(dir.path(), format_eksportu::xlsx), usuwanie_plikow::otwarte);
  auto w = eksportuj(p.db(), dir.path(), format_eksportu::xlsx, strona_kodowa_dbf::plk852, "", true);
  // A held workbook does not fail the run: it is listed in zajete and keeps its old content, while
  // the other tables are written.
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.zajete, std::vector<fs::path>{dir / "uzytki.xlsx"});
  EXPECT_EQ(test::read_file(dir / "uzytki.xlsx"), "stary");
  EXPECT_TRUE(fs::exists(dir / "dzialki.xlsx"));

  w = eksportuj(p.db(), dir / "nie_ma", format_eksportu::dbf, strona_kodowa_dbf::plk852, "", true);
  EXPECT_EQ(w.blad, blad_eksportu::brak_katalogu);

  // A table that cannot be made stops the run, names the file and leaves nothing behind.
  temp_dir d2;
  // A directory that is not empty takes the table's name, so no file can be created there.
  fs::create_directories(d2 / "lokale.dbf" / "x");
  w = eksportuj(p.db(), d2.path(), format_eksportu::dbf, strona_kodowa_dbf::plk852, "", true);
  EXPECT_EQ(w.blad, blad_eksportu::tworzenie);
  EXPECT_EQ(w.plik, d2 / "lokale.dbf");
  EXPECT_FALSE(fs::exists(d2 / "dzialki.dbf"));
}

// The "kw" field of a parcel with two older numbers holds both, from the import of a 2015 file
// (the member repeated) and of a 2021 one (numbered members beside their joined copy).
TEST(eksport_rejestru, two_older_kw_numbers_of_an_imported_parcel) {
  const std::string A = "WA1G/00000001/1", B = "WA1G/00022222/5";
  temp_dir dir;
  const auto gen = dir / "gen.gml";
  // The seed, parcel count and precinct are fixed so that parcel 143204_2.0033.1, named in the
  // cases below, is there on each run.
  const std::string polecenie = "python3 '" + (test::shared_dir() / "tools" / "gen_gml.py").string() +
                                "' --quiet --model egib2021 --parcels 8 --seed 5 --precinct 143204_2.0033 --out '" +
                                gen.string() + "'";
  ASSERT_EQ(std::system(polecenie.c_str()), 0);
  struct {
    const char* opis;
    std::string tresc;
    const char* idd;
    bool gml2021;
  } przypadki[] = {
      {"2015", test::read_file(test::shared_data("gml/county-2015/poprawiony.gml")), "143204_2.0033.212/3", false},
      {"2021", test::read_file(gen), "143204_2.0033.1", true},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    std::string gml = p.tresc;
    // The "<" after the identifier stops parcel 1 from matching 10 or 1/2. The search for numerKW
    // then starts from that parcel, which must have such an element of its own.
    const size_t kw = gml.find("<egb:numerKW>", gml.find(std::string("<egb:idDzialki>") + p.idd + "<"));
    const size_t koniec = gml.find("</egb:numerKW>", kw) + std::string("</egb:numerKW>").size();
    // The parcel's single number gives way to two sibling elements, A and B; the text before and
    // after stays as it was.
    gml = gml.substr(0, kw) + "<egb:numerKW>" + A + "</egb:numerKW><egb:numerKW>" + B + "</egb:numerKW>" +
          gml.substr(koniec);
    temp_dir proj;
    test::write_file(proj / "p.gml", gml);
    ASSERT_TRUE(import_gml_do_projektu(proj / "p.gml", proj.path(), "p").ok);
    auto db = std::move(*kit::db::store::open(proj / "p.kk5", model_projektu()));
    test::cache_projektu c;
    fs::create_directory(proj / "dbf");
    // The identifier that located the parcel in the GML now serves as the export prefix, and the
    // row count below confirms that it picks one parcel.
    ASSERT_TRUE(eksportuj(*db, proj / "dbf", format_eksportu::dbf, strona_kodowa_dbf::ee1250, p.idd, p.gml2021).ok());
    const auto dz = czytaj_dbf(proj / "dbf" / "dzialki.dbf", kit::io::codepage::cp1250);
    ASSERT_EQ(dz.wiersze.size(), 1u);
    EXPECT_EQ(dz.wiersze[0].at("kw"), A + "; " + B);
  }
}

// Every building of the county in both formats, the one standing on the parcel whose lokalnyId
// is damaged too: its link names the parcel by its identifier, resolved when the file is read.
TEST(eksport_rejestru, county_buildings_in_both_formats) {
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  test::cache_projektu c;
  for (const auto f : {format_eksportu::dbf, format_eksportu::xlsx}) {
    SCOPED_TRACE(f == format_eksportu::dbf ? "DBF" : "XLSX");
    temp_dir dir;
    ASSERT_TRUE(eksportuj(*db, dir.path(), f, strona_kodowa_dbf::ee1250).ok());
    std::vector<std::string> dzialki;
    if (f == format_eksportu::dbf) {
      dzialki = kolumna(czytaj_dbf(dir / "budynki.dbf", kit::io::codepage::cp1250), "ident_dz");
    } else {
      const auto wb = kit::io::workbook::load(dir / "budynki.xlsx");
      ASSERT_TRUE(wb);
      const auto& ark = wb->at(0);
      int kol = 0;
      // Sheet cells count from 1 and row 1 is the heading, so kol = 0 means the column was not
      // found and the data start at row 2.
      for (int k = 1; k <= ark.used_cols(); ++k)
        if (ark.text(1, k) == "ident_dz") kol = k;
      ASSERT_GT(kol, 0);
      for (int r = 2; r <= ark.used_rows(); ++r) dzialki.push_back(ark.text(r, kol));
    }
    // Rows are counted per building and parcel, so a link left unresolved in either format would
    // change the count or lose parcel 211/5 below.
    EXPECT_EQ(dzialki.size(), 15u);
    EXPECT_EQ(std::count(dzialki.begin(), dzialki.end(), "143204_2.0033.211/5"), 1);
  }
}

// Both "\r\n" and a lone "\n" become a single "; ", while a lone "\r" stays as it is.
TEST(eksport_rejestru, line_breaks_become_semicolons) {
  EXPECT_EQ(linie_na_srednik("Jan\r\nAnna\nEwa\rX"), "Jan; Anna; Ewa\rX");
  EXPECT_EQ(linie_na_srednik(""), "");
}

}  // namespace
