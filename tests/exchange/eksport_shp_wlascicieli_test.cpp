// Parcels and buildings of the county file as shapefiles with their parties, read back as
// the counties read them (GDAL, with the .cpg and .prj; dbfread for the table); the variants'
// columns, the scope, the separator of marriages, the pairs of spouses, and a stopped run.

#include "exchange/eksport_shp_wlascicieli.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/konwersje.h"
#include "exchange/eksport_rejestru.h"
#include "exchange/projekt_powiatu.h"
#include "exchange/warstwy_eksport.h"
#include "kit/db/store.h"
#include "kit/io/czytelnicy.h"
#include "kit/io/dbf.h"
#include "map/grupy_rej.h"
#include "model/dzialki.h"
#include "model/project_model.h"
#include "model/udzialy.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// One feature as text, filled by czytaj with a key for each field of the layer. An unset or null
// field becomes an empty string, so the tests see no difference between the two.
struct rekord {
  std::map<std::string, std::string> pola;
  double x = 0, y = 0;  // a point of the geometry
  // at() throws for a column the file does not have, so a misspelt or missing name ends the test
  // instead of reading as an empty value.
  const std::string& operator[](const std::string& n) const { return pola.at(n); }
};

// pola keeps the order of the file's columns, which the map in each record loses by sorting on the
// name. epsg stays 0 when the file gives no reference system with an authority code.
struct plik_shp {
  std::vector<std::string> pola;
  std::vector<rekord> rekordy;
  int epsg = 0;
  std::string typ;
};

// The file as GDAL reads it: fields in order, records with their texts (through the .cpg).
std::optional<plik_shp> czytaj(const fs::path& plik) {
  // Drivers have to be registered before Open can recognise a file; repeating the call for each
  // file read does no harm.
  GDALAllRegister();
  // The layer, its definition and the spatial reference belong to the dataset, so all that the
  // tests need is copied into r before ds closes it.
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(plik.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!ds || ds->GetLayerCount() != 1) return std::nullopt;
  plik_shp r;
  auto* l = ds->GetLayer(0);
  auto* d = l->GetLayerDefn();
  for (int i = 0; i < d->GetFieldCount(); ++i) r.pola.push_back(d->GetFieldDefn(i)->GetNameRef());
  if (auto* srs = l->GetSpatialRef(); srs && srs->GetAuthorityCode(nullptr)) r.epsg = std::atoi(srs->GetAuthorityCode(nullptr));
  r.typ = OGRGeometryTypeToName(l->GetGeomType());
  for (auto& f : *l) {
    rekord k;
    // r.pola[i] is the name of field i because the loop above filled it in the same order.
    for (int i = 0; i < d->GetFieldCount(); ++i) k.pola[r.pola[i]] = f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "";
    if (auto* g = f->GetGeometryRef()) {
      OGREnvelope e;
      g->getEnvelope(&e);
      k.x = e.MinX;
      k.y = e.MinY;
    }
    r.rekordy.push_back(std::move(k));
  }
  return r;
}

// The shared start of the export tests. db is a borrowed pointer, while the two layers are owned
// here; without a project the constructor leaves both layers null, so each test asserts db before
// it uses them.
struct powiat {
  kit::db::store* db = test::projekt_powiatu();
  std::unique_ptr<kit::gis::vector_layer> dzialki, budynki;
  powiat() {
    if (!db) return;
    dzialki = warstwa_z_projektu(*db, "EGB_DzialkaEwidencyjna", 2178);
    budynki = warstwa_z_projektu(*db, "EGB_Budynek", 2178);
  }
  // Sets only the path and the variant. Scope, separator and selection keep their defaults until a
  // test changes them on the returned copy.
  zadanie_shp_wlascicieli zadanie(const fs::path& plik, int wariant) const {
    zadanie_shp_wlascicieli z;
    z.plik = plik;
    z.wariant = wariant;
    return z;
  }
};

// Identifiers straight from the project's objects, as a measure that does not pass through the
// export. Only typ is a bound parameter; atrybut is spliced into the SQL text, so it has to be a
// plain attribute name written in the test.
std::set<std::string> idd_projektu(kit::db::store& db, const char* typ, const char* atrybut) {
  std::set<std::string> r;
  auto q = db.execute_list(std::string("select jsonget(attr,'") + atrybut + "') from obj where typ=?", {std::string(typ)});
  for (const auto& row : q->rows) r.insert(var_txt(row[0]));
  return r;
}

TEST(EksportShpDzialek, EveryVariantReadsBackThroughGdalAndDbfread) {
  powiat p;
  ASSERT_TRUE(p.db);
  test::sesja_projektu s(p.db, false);
  test::temp_dir dir;
  std::atomic<bool> stop{false};
  // The columns that variants 0 to 4 begin with. Variant 5 has a list of its own, with no NAZWA
  // but separate columns such as NZW and IMIE.
  const std::vector<std::string> baza = {"OBREB", "IDD", "PEW", "NAZWA", "TYP", "UDZIAL", "RODZ_PR"};
  const auto z = [&](std::vector<std::string> dalej) {
    auto r = baza;
    r.insert(r.end(), dalej.begin(), dalej.end());
    return r;
  };
  // The index is the variant number. Variants 0 and 1 have equal columns; they differ in what
  // NAZWA holds, which the next test checks.
  const std::vector<std::string> warianty[] = {
      baza,
      baza,
      z({"ADRES", "PESEL", "KW"}),
      z({"NR_DZ", "GMINA", "GR_REJ"}),
      z({"ADRES", "PESEL", "KW", "NR_DZ", "GMINA", "GR_REJ"}),
      {"OBREB", "IDD", "PEW", "TYP", "UDZIAL", "RODZ_PR", "NR_DZ", "KW", "KOD_OBR", "KOD_GMI", "KOD_POW", "KOD_WOJ",
       "ADR_DZ", "IOS", "NZW", "IMIE", "IMIE2", "IMIE_MAT", "IMIE_OJC", "TYP_OS", "STI", "PESEL", "NIP", "REGON",
       "KOD_PCZ", "MIEJSC", "ULICA", "NR_ADR", "NR_LOK", "KRAJ", "MALZ"}};
  const auto idd = idd_projektu(*p.db, "EGB_DzialkaEwidencyjna", "idDzialki");
  // Pins the size of the test county, so that the comparison of sets below cannot pass with two
  // empty ones.
  ASSERT_EQ(idd.size(), 27u);
  for (int w = 0; w < 6; ++w) {
    SCOPED_TRACE(w);
    const auto plik = dir / ("wariant" + std::to_string(w) + ".shp");
    const auto wynik = eksportuj_dzialki_shp(*p.db, p.dzialki.get(), p.zadanie(plik, w), stop);
    ASSERT_TRUE(wynik.ok()) << wynik.szczegoly;
    // obiekty counts parcels and rekordy counts records: a parcel with three parties is one object
    // and three records.
    EXPECT_EQ(wynik.obiekty, 27);
    auto f = czytaj(plik);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pola, warianty[w]);
    EXPECT_EQ(f->epsg, 2178);
    EXPECT_EQ(f->typ, "Polygon");
    // The code page file holds just the number. GDAL decodes the table by it, so the Polish
    // letters compared below also depend on this text.
    EXPECT_EQ(test::read_file(dir / ("wariant" + std::to_string(w) + ".cpg")), "1250");
    ASSERT_EQ(static_cast<int>(f->rekordy.size()), wynik.rekordy);
    std::set<std::string> w_pliku;
    for (const auto& r : f->rekordy) {
      w_pliku.insert(r["IDD"]);
      EXPECT_EQ(r["OBREB"], "Zaborów");
      EXPECT_TRUE(r["TYP"] == "właściciel" || r["TYP"] == "władający" || r["TYP"] == "dzierżawa") << r["TYP"];
    }
    EXPECT_EQ(w_pliku, idd) << "every parcel, at least as one owner's record";
    // The records of a parcel follow each other: owners, then holders, then lessees.
    std::set<std::string> skonczone;
    // State of the walk: the parcel of the previous record and the rank of its party as a digit,
    // empty at the start of each parcel.
    std::string poprzednia, typ;
    for (const auto& r : f->rekordy) {
      if (r["IDD"] != poprzednia) {
        // A change of parcel closes the previous one. For the order A, A, B, A the closed set is
        // {"", A} at B and {"", A, B} at the second A, so the check on the next line finds A there
        // and fails.
        EXPECT_TRUE(skonczone.insert(poprzednia).second || poprzednia.empty()) << r["IDD"];
        EXPECT_FALSE(skonczone.count(r["IDD"])) << r["IDD"] << " comes back later";
        poprzednia = r["IDD"];
        typ.clear();
      }
      // Ranks compare as one-digit strings, and the empty string is less than "1", so a parcel may
      // begin with any party. Owner then lessee gives "1" and "3" and passes; a holder after that
      // lessee would compare "3" with "2" and fail.
      EXPECT_LE(typ, r["TYP"] == "właściciel" ? std::string("1") : r["TYP"] == "władający" ? "2" : "3");
      typ = r["TYP"] == "właściciel" ? "1" : r["TYP"] == "władający" ? "2" : "3";
    }
  }
  // What the counties' scripts read: the same records and letters through dbfread.
  const auto out = test::python_wynik(R"(
import sys, dbfread
t = list(dbfread.DBF(sys.argv[1], encoding='cp1250'))
print(len(t), t[0]['OBREB'], sorted(set(r['TYP'] for r in t))[0])
)",
                                      {(dir / "wariant2.dbf").string()});
  // The checks through GDAL have already run by now, so a machine without the Python module loses
  // only this last comparison.
  if (!out) GTEST_SKIP() << "python3-dbfread is not installed";
  const auto f = czytaj(dir / "wariant2.shp");
  EXPECT_EQ(*out, std::to_string(f->rekordy.size()) + " Zaborów właściciel\n");
}

TEST(EksportShpDzialek, NamesSeparatorAndMarriagePairs) {
  powiat p;
  ASSERT_TRUE(p.db);
  test::sesja_projektu s(p.db, false);
  test::temp_dir dir;
  std::atomic<bool> stop{false};
  // One request serves all the runs of this test. Each step changes the path and an option, and
  // przecinek goes back to false before variant 1 so that its names compare with those of the
  // first file.
  auto z = p.zadanie(dir / "crlf.shp", 0);
  ASSERT_TRUE(eksportuj_dzialki_shp(*p.db, p.dzialki.get(), z, stop).ok());
  z.plik = dir / "przecinek.shp";
  z.przecinek = true;
  ASSERT_TRUE(eksportuj_dzialki_shp(*p.db, p.dzialki.get(), z, stop).ok());
  z.plik = dir / "bez_nazwisk.shp";
  z.przecinek = false;
  z.wariant = 1;
  ASSERT_TRUE(eksportuj_dzialki_shp(*p.db, p.dzialki.get(), z, stop).ok());
  const auto crlf = *czytaj(dir / "crlf.shp"), przecinek = *czytaj(dir / "przecinek.shp"),
             bez = *czytaj(dir / "bez_nazwisk.shp");
  // The separator may change neither the number of records nor their order; the loop below pairs
  // the two files by index.
  ASSERT_EQ(crlf.rekordy.size(), przecinek.rekordy.size());
  int malzenstwa = 0;
  for (size_t i = 0; i < crlf.rekordy.size(); ++i) {
    const std::string& a = crlf.rekordy[i]["NAZWA"];
    const std::string& b = przecinek.rekordy[i]["NAZWA"];
    EXPECT_EQ(b.find("\r\n"), std::string::npos);
    // A line break inside the name is what marks a marriage here. A name without one has to be the
    // same in both files.
    if (a.find("\r\n") == std::string::npos) {
      EXPECT_EQ(a, b);
      continue;
    }
    ++malzenstwa;
    std::string oczekiwana = a;
    // Each pass replaces the first line break left. The replacement holds none, so the loop ends:
    // "A\r\nB\r\nC" becomes "A, B\r\nC" and then "A, B, C".
    for (size_t k; (k = oczekiwana.find("\r\n")) != std::string::npos;) oczekiwana.replace(k, 2, ", ");
    EXPECT_EQ(b, oczekiwana);
  }
  EXPECT_GT(malzenstwa, 0) << "the county's marriages own parcels";
  // Without persons' names: institutions keep theirs.
  int instytucje = 0;
  for (size_t i = 0; i < bez.rekordy.size(); ++i) {
    // Variant 1 leaves a person's name empty. A name that is present counts as an institution's
    // and has to equal the one in the same record of variant 0.
    const std::string& n = bez.rekordy[i]["NAZWA"];
    if (!n.empty()) {
      ++instytucje;
      EXPECT_EQ(n, crlf.rekordy[i]["NAZWA"]);
    }
  }
  EXPECT_GT(instytucje, 0);
  // At least one name has to be missing, or the variant would have held nothing back.
  EXPECT_LT(instytucje, static_cast<int>(bez.rekordy.size()));

  // Variant 5: the spouses of one marriage share an odd number, numbers run on over the file.
  z.plik = dir / "osoby.shp";
  z.wariant = 5;
  ASSERT_TRUE(eksportuj_dzialki_shp(*p.db, p.dzialki.get(), z, stop).ok());
  const auto osoby = *czytaj(dir / "osoby.shp");
  std::map<std::string, int> ile;
  int najwiekszy = 0;
  for (const auto& r : osoby.rekordy) {
    if (r["TYP_OS"] != "M") {
      EXPECT_EQ(r["MALZ"], "") << r["NZW"];
      continue;
    }
    // stoi throws on an empty text, so a spouse's record without a number cannot slip through.
    const int n = std::stoi(r["MALZ"]);
    EXPECT_EQ(n % 2, 1);
    // Equal numbers are allowed, since two spouses follow each other with the same one: 1, 1, 3, 3
    // passes and 3, 3, 1 fails.
    EXPECT_GE(n, najwiekszy) << "numbers only grow along the file";
    najwiekszy = n;
    // The parcel is part of the key, so the count is of spouses within one parcel's records and
    // not over the whole file.
    ++ile[r["IDD"] + "/" + r["MALZ"]];
  }
  ASSERT_FALSE(ile.empty());
  for (const auto& [k, n] : ile) EXPECT_EQ(n, 2) << k << ": two spouses";
  for (const auto& r : osoby.rekordy) {
    EXPECT_TRUE(r["TYP_OS"] == "F" || r["TYP_OS"] == "P" || r["TYP_OS"] == "M" || r["TYP_OS"] == "G" ||
                r["TYP_OS"].empty())
        << r["TYP_OS"];
    if (r["REGON"] == "000539041") EXPECT_EQ(r["TYP_OS"], "P") << "one letter for institutions in every export";
  }
}

TEST(EksportShpDzialek, MarriageNumbersPairSpousesByTheirMarriage) {
  const struct {
    const char* nazwa;
    std::vector<int64_t> wiersze;  // marriage id per row, 0 for other parties; -1 starts a table
    // The expected number of each row, with 0 both for other parties and for the start of a table.
    // Marriages 10, 20, 20, 30, 30 give 1, 3, 3, 5, 5: the number moves by two when the marriage
    // changes, not after every second row. After a new table marriage 10 gets 3 instead of its
    // earlier 1.
    std::vector<int> numery;
  } przypadki[] = {
      {"two marriages", {10, 10, 20, 20}, {1, 1, 3, 3}},
      {"others between", {0, 10, 0, 10, 0}, {0, 1, 0, 1, 0}},
      {"a marriage with one spouse", {10, 20, 20, 30, 30}, {1, 3, 3, 5, 5}},
      {"the same marriage in the next table", {10, 10, -1, 10, 10}, {1, 1, 0, 3, 3}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    numery_malzenstw m;
    std::vector<int> r;
    for (const int64_t w : c.wiersze) {
      // The same counter goes on after nowa_tabela, so the numbers do not restart. The 0 pushed
      // here keeps r in step with the rows of the case.
      if (w < 0) {
        m.nowa_tabela();
        r.push_back(0);
        continue;
      }
      r.push_back(m.numer(w));
    }
    EXPECT_EQ(r, c.numery);
  }
  // The precinct code ends before the second dot. A text with one dot or none comes back
  // unchanged.
  EXPECT_EQ(kod_obrebu("146501_1.0001.12/3"), "146501_1.0001");
  EXPECT_EQ(kod_obrebu("146501_1.0001"), "146501_1.0001");
  EXPECT_EQ(kod_obrebu("bez_kropki"), "bez_kropki");
  EXPECT_EQ(separator_malzenstw("A\r\nB\r\nC", true), "A, B, C");
  EXPECT_EQ(separator_malzenstw("A\r\nB", false), "A\r\nB");
  // Types outside 1 to 4 give an empty code.
  const std::pair<int64_t, const char*> kody[] = {{1, "F"}, {2, "P"}, {3, "M"}, {4, "G"}, {5, ""}, {0, ""}};
  for (const auto& [typ, kod] : kody) EXPECT_EQ(kod_rodzaju_osoby(typ), kod) << typ;
}

TEST(EksportShpDzialek, ScopeStopAndFailures) {
  powiat p;
  ASSERT_TRUE(p.db);
  test::sesja_projektu s(p.db, false);
  test::temp_dir dir;
  std::atomic<bool> stop{false};
  const struct {
    const char* nazwa;
    std::string obreb;
    // No value means no selection, so the scope is not narrowed; an empty set is a selection of
    // nothing and yields no records.
    std::optional<std::set<std::string>> zaznaczone;
    std::set<std::string> idd;  // empty: every parcel
    // Tells apart the two meanings an empty idd could have: all parcels when false, none when
    // true.
    bool pusty;
  } zakresy[] = {
      {"the precinct", "143204_2.0033", std::nullopt, {}, false},
      {"another precinct", "143204_2.0099", std::nullopt, {}, true},
      {"chosen parcels", "", std::set<std::string>{"143204_2.0033.215", "143204_2.0033.194"},
       {"143204_2.0033.215", "143204_2.0033.194"}, false},
      {"no parcel chosen", "", std::set<std::string>{}, {}, true},
  };
  const auto wszystkie = idd_projektu(*p.db, "EGB_DzialkaEwidencyjna", "idDzialki");
  for (const auto& c : zakresy) {
    SCOPED_TRACE(c.nazwa);
    // Every case writes to the same path, so each run also has to replace the result of the one
    // before: the empty file follows a full one, and the chosen parcels follow the empty one.
    auto z = p.zadanie(dir / "zakres.shp", 0);
    z.obreb = c.obreb;
    z.zaznaczone_dzialki = c.zaznaczone;
    ASSERT_TRUE(eksportuj_dzialki_shp(*p.db, p.dzialki.get(), z, stop).ok());
    const auto f = czytaj(dir / "zakres.shp");
    ASSERT_TRUE(f) << "a file also without records";
    std::set<std::string> idd;
    for (const auto& r : f->rekordy) idd.insert(r["IDD"]);
    EXPECT_EQ(idd, c.pusty ? std::set<std::string>{} : c.idd.empty() ? wszystkie : c.idd);
    // The type comes from the layer and not from a record, so it has to be right in an empty file
    // too.
    if (c.pusty) EXPECT_EQ(f->typ, "Polygon");
  }

  // A stopped run writes nothing and leaves the old file.
  test::write_file(dir / "stary.shp", "stary");
  // The flag is up before the call, so the run has to notice it before it touches any file; the
  // missing .dbf shows that no companion file was begun either.
  std::atomic<bool> stoj{true};
  EXPECT_EQ(eksportuj_dzialki_shp(*p.db, p.dzialki.get(), p.zadanie(dir / "stary.shp", 0), stoj).blad,
            blad_shp_wlascicieli::przerwany);
  EXPECT_EQ(test::read_file(dir / "stary.shp"), "stary");
  EXPECT_FALSE(fs::exists(dir / "stary.dbf"));
  EXPECT_EQ(eksportuj_dzialki_shp(*p.db, nullptr, p.zadanie(dir / "x.shp", 0), stop).blad,
            blad_shp_wlascicieli::brak_warstwy);
  const auto bez = eksportuj_dzialki_shp(*p.db, p.dzialki.get(), p.zadanie(dir / "brak" / "x.shp", 0), stop);
  EXPECT_EQ(bez.blad, blad_shp_wlascicieli::brak_katalogu);
  // For a missing directory the result names the directory, not the shapefile asked for.
  EXPECT_EQ(bez.plik, dir / "brak");
}

// The register groups the batch run works out before its file (-grupyrej 1): from the shares
// of each parcel's unit, written into the parcel, its map shape and the project's list.
TEST(EksportShpDzialek, RegisterGroupsOfTheParcels) {
  ASSERT_TRUE(test::projekt_powiatu());
  test::temp_dir dir;
  // The test works on a copy in the temporary directory, because wstaw_grupy_rej and the update
  // further down write to the database, and the county project is shared with the other tests.
  test::projekt_powiatu()->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
  auto db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  auto warstwa = warstwa_z_projektu(*db, "EGB_DzialkaEwidencyjna", 2178);
  const auto w = wstaw_grupy_rej(*db, dira::kodek_obj(false), "", warstwa.get());
  ASSERT_TRUE(w.ok) << w.blad;
  EXPECT_EQ(w.dzialki, 27) << "the nine parcels of a commune's units, whose shares name no group, get the commune's";
  // Returns the group in the parcel's JSON, the tag of its object and the object's id. The first
  // row is read without a check, so the identifier has to exist in the project.
  const auto grupa = [&](const std::string& idd) {
    auto r = db->execute_list(
        "select jsonget(attr,'grupaRej'), tagstr, id from obj where typ='EGB_DzialkaEwidencyjna' and "
        "jsonget(attr,'idDzialki')=?",
        {idd});
    return std::tuple{var_txt(r->rows[0][0]), var_txt(r->rows[0][1]), var_int(r->rows[0][2])};
  };
  const auto [g215, tag215, id215] = grupa("143204_2.0033.215");
  EXPECT_EQ(g215, "7.1 7.2") << "the unit's shares in the order found";
  EXPECT_EQ(tag215, g215);
  // Stays empty when no shape carries the parcel's id, and then differs from the group compared
  // below.
  std::string na_mapie;
  warstwa->for_each([&](const kit::gis::shape& s) {
    if (var_int(s.get_field("id_obj")) == id215) na_mapie = var_txt(s.get_field("grupa_rej"));
  });
  EXPECT_EQ(na_mapie, g215);
  EXPECT_EQ(std::get<0>(grupa("143204_2.0033.194")), "4.2");
  // The list has a space at both ends, so a search for a group with its spaces finds whole entries
  // only: " 7.1 " does not match inside " 7.10 " or " 17.1 ".
  EXPECT_TRUE(w.grupy.starts_with(" ") && w.grupy.ends_with(" "));
  EXPECT_NE(w.grupy.find(" 7.1 "), std::string::npos);
  EXPECT_NE(w.grupy.find(" 4.2 "), std::string::npos);
  // A parcel that holds its group keeps it, and adds nothing to the list.
  db->execute("update obj set attr=json_set(attr,'$.grupaRej','9.9') where typ='EGB_DzialkaEwidencyjna' and "
              "jsonget(attr,'idDzialki')='143204_2.0033.215'");
  // The second run starts from the list of the first and gets no layer, so only the database is at
  // stake. An unchanged list shows that 9.9 was not added.
  const auto w2 = wstaw_grupy_rej(*db, dira::kodek_obj(false), w.grupy, nullptr);
  EXPECT_EQ(std::get<1>(grupa("143204_2.0033.215")), "9.9");
  EXPECT_EQ(w2.grupy, w.grupy);
}

// One register group of a parcel, whichever file carries it: the register table's "grupa_r",
// the parcel layer's grupa_rej that -exp SHP -grupyrej 1 writes, and the register query all
// give the groups of the parcel's unit (subgroups of its shares in the order found; a commune
// owning alone, status 4 with no group on its share, gives group 4).
TEST(EksportShpDzialek, OneRegisterGroupOfAParcelInEveryFile) {
  ASSERT_TRUE(test::projekt_powiatu());
  test::cache_projektu c;
  test::temp_dir dir;
  test::projekt_powiatu()->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
  auto db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  std::atomic<bool> stop{false};
  fs::create_directory(dir / "dbf");
  // The table is exported before wstaw_grupy_rej writes groups into the parcels, so its values
  // cannot come from what that call stores.
  ASSERT_TRUE(eksportuj_rejestr(*db, {dir / "dbf", format_eksportu::dbf, strona_kodowa_dbf::ee1250, ""}, stop).ok());
  const auto dbf = kit::io::dbf_read(dir / "dbf" / "dzialki.dbf", kit::io::codepage::cp1250);
  ASSERT_TRUE(dbf);
  std::map<std::string, std::string> w_dbf;
  // The columns are found by name, so their order in the table does not matter; -1 remains when
  // one is missing and stops the test before it is used as an index.
  int ident = -1, grupa = -1;
  for (size_t i = 0; i < dbf->fields.size(); ++i) {
    if (dbf->fields[i].name == "ident") ident = static_cast<int>(i);
    if (dbf->fields[i].name == "grupa_r") grupa = static_cast<int>(i);
  }
  ASSERT_GE(ident, 0);
  ASSERT_GE(grupa, 0);
  for (const auto& r : dbf->rows) w_dbf[kit::to_text(r[ident])] = kit::to_text(r[grupa]);

  auto warstwa = warstwa_z_projektu(*db, "EGB_DzialkaEwidencyjna", 2178);
  ASSERT_TRUE(wstaw_grupy_rej(*db, dira::kodek_obj(false), "", warstwa.get()).ok);
  // The context only borrows the database. It is declared after db and so is destroyed first.
  kontekst k;
  k.Database = db.get();
  const struct {
    const char* idd;
    const char* grupa;
  } przypadki[] = {
      {"143204_2.0033.215", "7.1 7.2"},  // four shares: one of 7.1, three of 7.2
      {"143204_2.0033.194", "4.2"},
      {"143204_2.0033.211/6", "4"},  // the six parcels of unit G4, owned by a commune (status 4)
      {"143204_2.0033.212/4", "4"},  // and the three of unit G390
      {"143204_2.0033.242/1", "4"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.idd);
    // The id links the sources: the table is keyed by the parcel's identifier, while the map shape
    // and the register query go by the id of the object.
    const int id = dz_id_z_idd(k, p.idd);
    ASSERT_GT(id, 0);
    std::string na_mapie;
    warstwa->for_each([&](const kit::gis::shape& s) {
      if (var_int(s.get_field("id_obj")) == id) na_mapie = var_txt(s.get_field("grupa_rej"));
    });
    // A parcel missing from the table is inserted here with an empty group, which fails this
    // comparison and the count after the loop as well.
    EXPECT_EQ(w_dbf[p.idd], p.grupa) << "dzialki.dbf";
    EXPECT_EQ(na_mapie, p.grupa) << "-exp SHP -grupyrej 1";
    EXPECT_EQ(grupa_rejestrowa_dzialki(k, id), p.grupa);
  }
  EXPECT_EQ(std::count_if(w_dbf.begin(), w_dbf.end(), [](const auto& w) { return w.second.empty(); }), 0)
      << "every parcel of the county has a group";
}

TEST(EksportShpBudynkow, BuildingsWithTheirUnitsPartiesReadBack) {
  powiat p;
  ASSERT_TRUE(p.db);
  test::sesja_projektu s(p.db, false);
  test::temp_dir dir;
  std::atomic<bool> stop{false};
  const std::vector<std::string> baza = {"OBREB", "IDB", "POW_ZAB", "RODZAJ", "LKN", "LKP",
                                         "ADRESBUD", "STATUS", "NAZWA", "TYP", "UDZIAL", "RODZ_PR"};
  auto z2 = baza;
  z2.insert(z2.end(), {"ADRES", "PESEL", "KW"});
  // Only variants 0 to 2 are run for buildings, again with equal columns in the first two.
  const std::vector<std::string> warianty[] = {baza, baza, z2};
  const auto idb = idd_projektu(*p.db, "EGB_Budynek", "idBudynku");
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    const auto plik = dir / ("budynki" + std::to_string(w) + ".shp");
    const auto wynik = eksportuj_budynki_shp(*p.db, p.budynki.get(), p.zadanie(plik, w), stop);
    ASSERT_TRUE(wynik.ok()) << wynik.szczegoly;
    const auto f = czytaj(plik);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pola, warianty[w]);
    EXPECT_EQ(f->epsg, 2178);
    ASSERT_EQ(static_cast<int>(f->rekordy.size()), wynik.rekordy);
    EXPECT_GT(wynik.obiekty, 0);
    std::set<std::string> w_pliku;
    int z_adresem = 0;
    for (const auto& r : f->rekordy) {
      w_pliku.insert(r["IDB"]);
      EXPECT_TRUE(r["TYP"] == "właściciel" || r["TYP"] == "władający") << r["TYP"];
      if (!r["ADRESBUD"].empty()) ++z_adresem;
    }
    // A subset is enough here, unlike for parcels, where the sets have to be equal: a building of
    // the project may have no record. std::includes needs sorted ranges, which sets give.
    EXPECT_TRUE(std::includes(idb.begin(), idb.end(), w_pliku.begin(), w_pliku.end()));
    // A building with several parties repeats its IDB, so the distinct values are what has to
    // match the count of objects.
    EXPECT_EQ(static_cast<int>(w_pliku.size()), wynik.obiekty);
    EXPECT_GT(z_adresem, 0);
  }
  // "z zaznaczonych działek" with nothing chosen: a file without records.
  auto z = p.zadanie(dir / "nic.shp", 0);
  // The buildings' scope is given by the object ids of parcels, not by their identifiers as in the
  // parcel export. The empty set is again a selection of nothing.
  z.zaznaczone_id_dzialek = std::set<int64_t>{};
  ASSERT_TRUE(eksportuj_budynki_shp(*p.db, p.budynki.get(), z, stop).ok());
  EXPECT_TRUE(czytaj(dir / "nic.shp")->rekordy.empty());
}

}  // namespace
}  // namespace dira
