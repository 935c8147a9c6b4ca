// The list of chosen parcels and their parties on the county file: parcels found by their
// exact number, the parties' rows, a person's parcels gathered in one row, the list kept in
// the project, and its files as LibreOffice, dbfread and a text reader see them.

#include "exchange/lista_wybranych.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "kit/io/czytelnicy.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// A private copy of the county project for each test, so that lists saved by one test never reach
// another or the shared source. Without a county file the constructor returns early and db stays
// null, which is why each test asserts p.db first. The folder is declared before db, so it is
// destroyed after it, once the store is gone.
struct kopia {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  kontekst k;
  kopia() {
    auto* src = test::projekt_powiatu();
    if (!src) return;
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    // A borrowed pointer: the context must not be used after db is gone.
    k.Database = db.get();
  }
};

// Walks the table from its first record to the end, so the caller's current record is lost. The
// "id" field is left out, so two lists compare by content alone, and null reads as an empty
// string.
std::vector<std::map<std::string, std::string>> wiersze(kit::mem::table& t) {
  std::vector<std::map<std::string, std::string>> r;
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
    std::map<std::string, std::string> w;
    for (int i = 0; i < t.field_count(); ++i) {
      const std::string n = t.field(i).name;
      if (n != "id") w[n] = t.is_null(n) ? "" : t.as_text(n);
    }
    r.push_back(std::move(w));
  }
  return r;
}

TEST(ListaWybranych, ParcelsAreFoundByTheirWholeNumber) {
  kopia p;
  ASSERT_TRUE(p.db);
  // The number must match whole: "14/2" finds nothing although it ends "214/2". An empty obreb
  // does not narrow the search, while a wrong one gives no parcel. "*" takes all 27, an empty
  // number none, and quotes in the number are matched as plain text.
  const struct {
    const char* numer;
    const char* obreb;
    size_t ile;
  } przypadki[] = {
      {"214/2", "", 1}, {"14/2", "", 0}, {"214/2", "143204_2.0033", 1}, {"214/2", "143204_2.0099", 0},
      {"*", "", 27},    {"", "", 0},     {"215' or '1'='1", "", 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.numer);
    EXPECT_EQ(znajdz_dzialki(*p.db, c.numer, c.obreb).size(), c.ile);
  }
  const auto wszystkie = znajdz_dzialki(*p.db, "*", "");
  EXPECT_TRUE(std::is_sorted(wszystkie.begin(), wszystkie.end(),
                             [](const auto& a, const auto& b) { return a.idd < b.idd; }));
  // Looking the parcel up again by its id must give the same identifier, with one entry in jrg.
  const auto d = dzialka_o_id(*p.db, wszystkie.front().id);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->idd, wszystkie.front().idd);
  EXPECT_EQ(d->jrg.size(), 1u);
}

TEST(ListaWybranych, PartiesRowsAndAPersonsParcelsInOneRow) {
  kopia p;
  ASSERT_TRUE(p.db);
  kit::mem::table tl;
  // Lays out the table's columns, which have to exist before parties are added.
  uloz_liste(tl);
  const auto d215 = znajdz_dzialki(*p.db, "215", "").at(0);
  EXPECT_EQ(dodaj_osoby(p.k, d215, {}, tl), 4);
  auto w = wiersze(tl);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0]["nr_dz"], "215");
  EXPECT_EQ(w[0]["id_dz"], "143204_2.0033.215");
  EXPECT_EQ(w[0]["obreb"], "Zaborów");
  EXPECT_EQ(w[0]["pow"], "0.19");
  EXPECT_EQ(w[0]["typ_os"], "właściciel");
  EXPECT_EQ(w[0]["typ_os_dod"], "własność");
  EXPECT_EQ(w[0]["typ_s"], "F");
  EXPECT_EQ(w[0]["typ"], "1");
  EXPECT_EQ(w[0]["ulica"], "ŚRODKOWA 2");
  EXPECT_EQ(w[0]["miasto"], "05-083 Zaborów");
  EXPECT_EQ(w[0]["nzw"], "ZXXX");
  EXPECT_EQ(w[0]["pim"], "K");
  EXPECT_EQ(w[0]["rodzice"], "J, J");
  EXPECT_EQ(w[0]["udzial"], "2/3");
  EXPECT_FALSE(w[0]["jr"].empty());

  // The same person owns 214/2 and 214/5: one row takes both, the area summed; a parcel
  // added again changes nothing. Without the choice each parcel has its row.
  const auto a = znajdz_dzialki(*p.db, "214/2", "").at(0), b = znajdz_dzialki(*p.db, "214/5", "").at(0);
  // With dopisz set, the first call makes the row, the second extends it and still returns 1, and
  // the repeated parcel returns 0. Without it, each call adds a row, the repeat too, hence three.
  for (const bool dopisz : {true, false}) {
    SCOPED_TRACE(dopisz);
    kit::mem::table t;
    uloz_liste(t);
    opcje_dodawania o;
    o.dopisz_dz = dopisz;
    EXPECT_EQ(dodaj_osoby(p.k, a, o, t), 1);
    EXPECT_EQ(dodaj_osoby(p.k, b, o, t), 1);
    EXPECT_EQ(dodaj_osoby(p.k, b, o, t), dopisz ? 0 : 1);
    auto r = wiersze(t);
    if (dopisz) {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0]["nr_dz"], "214/2, 214/5");
      // The second parcel was passed twice, but its area is in the sum once.
      EXPECT_EQ(r[0]["pow"], "0.2264");
      EXPECT_EQ(r[0]["kw"], "WA1G/00000001/1");
    } else {
      EXPECT_EQ(r.size(), 3u);
    }
    // A party without a street: the town stands in for it when asked.
    EXPECT_EQ(r[0]["ulica"], "");
    // Joining is switched off here so that the parcel gets a new last row even in the pass where
    // the list already holds it.
    o.brak_ulicy = true;
    o.dopisz_dz = false;
    dodaj_osoby(p.k, a, o, t);
    EXPECT_EQ(wiersze(t).back()["ulica"], "Myszczyn");
  }
}

TEST(ListaWybranych, TheListStaysInTheProject) {
  kopia p;
  ASSERT_TRUE(p.db);
  kit::mem::table tl;
  // With nothing stored the table comes back empty but usable: it is saved and filled below
  // without a call to uloz_liste.
  wczytaj_liste(*p.db, tl);
  EXPECT_EQ(tl.record_count(), 0) << "no list yet";
  ASSERT_TRUE(zapisz_liste(*p.db, tl));
  EXPECT_TRUE(p.db->retrieve("Opcje", "nazwa=?", {std::string("rap_adr")})) << "closing makes the row";
  dodaj_osoby(p.k, znajdz_dzialki(*p.db, "215", "").at(0), {}, tl);
  dodaj_osoby(p.k, znajdz_dzialki(*p.db, "194", "").at(0), {}, tl);
  const auto przed = wiersze(tl);
  ASSERT_TRUE(zapisz_liste(*p.db, tl));
  kit::mem::table znowu;
  wczytaj_liste(*p.db, znowu);
  EXPECT_EQ(wiersze(znowu), przed);
  // The second save must replace the row made by the first, not add one beside it.
  auto ile = p.db->execute_list("select count(*) from opcje where nazwa='rap_adr'");
  EXPECT_EQ(var_int(ile->rows[0][0]), 1);
}

TEST(ListaWybranych, FilesAsTheirReadersSeeThem) {
  kopia p;
  ASSERT_TRUE(p.db);
  kit::mem::table tl;
  uloz_liste(tl);
  dodaj_osoby(p.k, znajdz_dzialki(*p.db, "215", "").at(0), {}, tl);
  tl.first();
  tl.edit();
  // A line break, quotes and a non-ASCII letter in one value, put in the first record, which the
  // DBF check below reads back as r[0].
  tl.set("nazwa", std::string("ZXXX K\r\nZXXX M \"Ż\""));
  tl.post();
  std::string naglowek, tab;
  for (const auto& k : kolumny_listy) {
    naglowek += (naglowek.empty() ? "\"" : ";\"") + std::string(k.tytul) + "\"";
    tab += (tab.empty() ? "" : "\t") + std::string(k.tytul);
  }
  // Pins the first titles literally, since the rest of the expected header comes from the same
  // column table as the export.
  EXPECT_EQ(naglowek.substr(0, 26), "\"Ident_dz\";\"Nr_dz\";\"Obreb\"");
  ASSERT_TRUE(eksportuj_liste(tl, p.dir / "lista.csv", format_listy::csv).ok);
  const std::string csv = test::read_file(p.dir / "lista.csv");
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" + naglowek + "\r\n")) << csv.substr(0, 200);
  EXPECT_NE(csv.find("\"ZXXX K, ZXXX M \"\"Ż\"\"\""), std::string::npos) << "one line, quotes doubled";
  EXPECT_NE(csv.find("\"0,19\""), std::string::npos) << "a decimal comma";
  // The header and four rows; a line break left inside the name would make it six.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);

  ASSERT_TRUE(eksportuj_liste(tl, p.dir / "lista.txt", format_listy::txt).ok);
  EXPECT_TRUE(test::read_file(p.dir / "lista.txt").starts_with("\xEF\xBB\xBF" + tab + "\r\n"));

  ASSERT_TRUE(eksportuj_liste(tl, p.dir / "lista.dbf", format_listy::dbf).ok);
  // Without a result from Python this check is skipped. DBF field names hold at most ten
  // characters, and "Pierwsze_i" fills them.
  if (const auto out = test::python_wynik(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='utf-8')
r = list(t)
print(len(r), '|'.join(t.field_names[:3]), t.field_names[16], r[0]['Obreb'], r[0]['Pow_ew'], r[0]['Nazwa'])
)",
                                          {(p.dir / "lista.dbf").string()}))
    EXPECT_EQ(*out, "4 Ident_dz|Nr_dz|Obreb Pierwsze_i Zaborów 0.19 ZXXX K, ZXXX M \"Ż\"\n");

  const auto x = eksportuj_liste(tl, p.dir / "lista.xls", format_listy::xls);
  ASSERT_TRUE(x.ok) << x.blad;
  // Without LibreOffice the export still succeeds, but writes an .xlsx and reports that path, so
  // the checks of the .xls end here.
  if (!kit::io::find_program("soffice")) {
    EXPECT_TRUE(x.xlsx_zamiast_xls);
    EXPECT_EQ(x.plik, p.dir / "lista.xlsx");
    return;
  }
  EXPECT_EQ(x.plik, p.dir / "lista.xls");
  // The intermediate workbook must not stay beside the finished file.
  EXPECT_FALSE(fs::exists(p.dir / "lista.tmp_lista.xlsx"));
  const auto lo = test::libreoffice_csv(p.dir / "lista.xls", p.dir.path());
  ASSERT_TRUE(lo);
  EXPECT_TRUE(lo->starts_with("Ident_dz,Nr_dz,Obreb,Pow_ew")) << lo->substr(0, 100);
  EXPECT_NE(lo->find("Zaborów"), std::string::npos);
}

}  // namespace
}  // namespace dira
