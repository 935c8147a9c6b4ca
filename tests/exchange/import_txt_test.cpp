// The imports of "key;value" text files into a 2021 project: land-register numbers of parcels,
// buildings and premises, new parcel and building identifiers; the file in CP1250 or UTF-8,
// keys with blanks, the previous number kept or not, a chain of identifiers, keys found
// nowhere. What the project holds afterwards is read back by sqlite3: one archive copy per
// changed object, the Tag of every other object as it was, the parcels' labels renumbered.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "exchange/import_txt.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// Copies the bytes as they stand, with no conversion, so a CP1250 or BOM-prefixed literal reaches
// the parser exactly as a file would hold it.
std::vector<std::byte> bajty(std::string_view s) {
  const auto b = std::as_bytes(std::span(s.data(), s.size()));
  return {b.begin(), b.end()};
}

/// Objects by id: (class, GML id, attributes, Tag, label text).
struct obiekt {
  int64_t id;
  const char* typ;
  std::string gml_id, attr;
  int64_t tag;
  // Empty for parcels, buildings and other non-label rows; SetUp then leaves the Etykieta field
  // unset, which keeps those rows out of the "etykieta is not null" query.
  std::string etykieta = {};
};

// A JSON fragment without braces, so that it can be spliced into each object's Attr. Its 2020
// stamp differs from the imports' 2026 one, which lets the tests tell a new version from the old.
const std::string wersja = R"("wersjaId":"2020-01-01T00:00:00","startWersjaObiekt":"2020-01-01T00:00:00")";

class ImportTxt : public ::testing::Test {
 protected:
  // Runs before each test and is also called by hand between the cases of one test. Since it adds
  // the fixed ids 1 to 7, the project file must not exist yet when it is called.
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    auto n = [](czlon_rej c) { return "\"" + nazwa_rej(c, true) + "\""; };
    // Parcel 1 has a plain register number and parcel 2 an electronic one, so both sources of the
    // old number are covered. Object 7 matches no key and must come through each import untouched.
    // The mix of zero and nonzero Tags shows up an import that resets or overwrites them.
    const obiekt obiekty[] = {
        {1, "EGB_DzialkaEwidencyjna", "PL.PZGiK.1465.EGiB_a",
         "{" + n(czlon_rej::id_dzialki) + ":\"146501_1.0001.1\"," + n(czlon_rej::numer_kw) + ":\"WA1M/00000001/1\"," + wersja + "}", 0},
        {2, "EGB_DzialkaEwidencyjna", "PL.PZGiK.1465.EGiB_b",
         "{" + n(czlon_rej::id_dzialki) + ":\"146501_1.0001.2\"," + n(czlon_rej::numer_ekw) + ":\"WA4M/00123456/4\"," + wersja + "}", 5},
        {3, "EGB_Budynek", "PL.PZGiK.1465.EGiB_c", "{" + n(czlon_rej::id_budynku) + ":\"146501_1.0001.1_BUD\"," + wersja + "}", 7},
        {4, "EGB_LokalSamodzielny", "PL.PZGiK.1465.EGiB_d",
         "{" + n(czlon_rej::id_lokalu) + ":\"146501_1.0001.1_BUD.1_LOK\"," + wersja + "}", 0},
        {5, "Etykieta", "", "", 2, "1"},
        {6, "Etykieta", "", "", 0, "2 (wpisany ręcznie)"},
        {7, "EGB_PunktGraniczny", "PL.PZGiK.1465.EGiB_e", "{" + wersja + "}", 3},
    };
    for (const auto& o : obiekty) {
      auto r = db->new_record("Obj");
      r.id = o.id;
      r["Typ"] = std::string(o.typ);
      if (!o.gml_id.empty()) r["GML_Id"] = o.gml_id;
      if (!o.attr.empty()) r["Attr"] = o.attr;
      r["Tag"] = o.tag;
      if (!o.etykieta.empty()) r["Etykieta"] = o.etykieta;
      // Labels 5 and 6 point at their parcels by GML id, not by parcel number, so the link
      // outlives a change of the number.
      if (o.id == 5) r["Ref"] = std::string("PL.PZGiK.1465.EGiB_a");
      if (o.id == 6) r["Ref"] = std::string("PL.PZGiK.1465.EGiB_b");
      ASSERT_GT(db->add("Obj", r), 0);
    }
  }
  std::string attr(int64_t id, czlon_rej c) { return attr(id, nazwa_rej(c, true)); }
  // Reads the record afresh on each call, so it shows what the store holds now. A missing member
  // and an Attr that does not parse both give "(none)", while a member that is present but emptied
  // gives "". The register number cases rely on that difference.
  std::string attr(int64_t id, const std::string& nazwa) {
    const auto r = db->retrieve("Obj", id, "attr");
    auto d = kit::json::doc::parse(kit::to_text((*r)["Attr"]));
    if (!d) return "(none)";
    const auto v = d->root().find(nazwa);
    return v ? kit::json::text_of(*v) : "(none)";
  }
  /// sqlite3's answer to a query of the closed project.
  std::string sqlite(const std::string& sql) {
    // The store is closed before sqlite3 opens the file and reopened afterwards, so db is a new
    // object after each call and connection settings made earlier are gone.
    db.reset();
    const auto p = kit::io::find_program("sqlite3");
    if (!p) return "(no sqlite3)";
    // sqlite3 prints one row per line with columns joined by "|" and NULL as nothing, which is the
    // form the expected strings are built in.
    const auto w = kit::io::run(*p, {(dir / "p.kk5").string(), sql}, std::chrono::seconds(30), true);
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    db = std::move(*s);
    return w.out;
  }
  // Declared before db so that db is destroyed first and the store is closed by the time the
  // directory's destructor runs.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
};

TEST(ImportTxtPlik, LinesAreKeyAndValueTrimmedInUtf8OrCp1250) {
  // Only the first semicolon separates key from value, so "ŁÓDŹ; STARA" keeps its own. The line
  // without a semicolon and the one with an empty value yield no entry.
  const std::vector<wiersz_importu_txt> oczekiwane = {{"146501_1.0001.1", "WA1M/00000001/1 ŁÓDŹ; STARA"},
                                                      {"146501_1.0001.2", "x"}};
  // The literals are split after some hex escapes because an escape takes in all hex digits that
  // follow: "\xD3D" would be read as one character, not as Ó and the letter D.
  const std::pair<const char*, std::string> pliki[] = {
      {"UTF-8", "146501_1.0001.1 ;  WA1M/00000001/1 ŁÓDŹ; STARA \r\nbez średnika\r\n146501_1.0001.3;\r\n\t146501_1.0001.2;x"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" "146501_1.0001.1;WA1M/00000001/1 ŁÓDŹ; STARA\n146501_1.0001.2;x\n"},
      {"CP1250", "146501_1.0001.1;WA1M/00000001/1 \xA3\xD3" "D\x8F; STARA\r\n146501_1.0001.2;x\r\n"},
  };
  for (const auto& [nazwa, plik] : pliki) EXPECT_EQ(wiersze_importu_txt(bajty(plik)), oczekiwane) << nazwa;
  EXPECT_TRUE(wiersze_importu_txt({}).empty());
}

TEST_F(ImportTxt, EachImportChangesItsObjectsOnceAndListsTheKeysFoundNowhere) {
  struct przypadek {
    const char* nazwa;
    import_txt rodzaj;
    std::string plik;
    bool stary_kw;
    /// (object, member, value) after the import.
    std::vector<std::tuple<int64_t, std::string, std::string>> po;
    std::vector<std::string> brakujace;
  };
  const std::string nr = nazwa_rej(czlon_rej::numer_kw, true), ekw = nazwa_rej(czlon_rej::numer_ekw, true);
  // In the chain, the first line turns object 1 from parcel .1 into .2, so two objects briefly
  // carry .2. The second line must then change object 2 to .3 and leave object 1, already changed,
  // alone. In the buildings case the third line finds no ..1_BUD, as object 3 became ..5_BUD on
  // the first, so the repeated key is reported as missing.
  const przypadek przypadki[] = {
      {"KW of a parcel, a building (its key with a blank), a premises; the old number kept",
       import_txt::kw,
       "146501_1.0001.1;BB1B/12345678/7\n146501_1.0001.1_BUD ;KR1P/99999999/3\n146501_1.0001.1_BUD.1_LOK;CIKW/00000001/5\n"
       "146501_1.0001.9;WA4M/00123456/4\n",
       true,
       {{1, nr, "BB1B/12345678/7"}, {1, "numerKWzGML", "WA1M/00000001/1"}, {3, nr, "KR1P/99999999/3"},
        {4, nr, "CIKW/00000001/5"}},
       {"146501_1.0001.9"}},
      {"KW over an electronic number, the old one kept: the electronic one emptied", import_txt::kw,
       "146501_1.0001.2;BB1B/12345678/7", true, {{2, nr, "BB1B/12345678/7"}, {2, ekw, ""}, {2, "numerKWzGML", "WA4M/00123456/4"}}, {}},
      {"KW over an electronic number, not kept", import_txt::kw, "146501_1.0001.2;BB1B/12345678/7", false,
       {{2, nr, "BB1B/12345678/7"}, {2, ekw, "WA4M/00123456/4"}, {2, "numerKWzGML", "(none)"}}, {}},
      {"a chain of parcel identifiers: A to B, then the other B to C", import_txt::id_dzialek,
       "146501_1.0001.1;146501_1.0001.2\r\n146501_1.0001.2;146501_1.0001.3\r\n146501_1.0001.7;146501_1.0001.8\r\n", false,
       {{1, nazwa_rej(czlon_rej::id_dzialki, true), "146501_1.0001.2"}, {2, nazwa_rej(czlon_rej::id_dzialki, true), "146501_1.0001.3"}},
       {"146501_1.0001.7"}},
      {"building identifiers, a key repeated after its building changed", import_txt::id_budynkow,
       "146501_1.0001.1_BUD;146501_1.0001.5_BUD\nX_BUD;Y_BUD\n146501_1.0001.1_BUD;Z_BUD\n", false,
       {{3, nazwa_rej(czlon_rej::id_budynku, true), "146501_1.0001.5_BUD"}}, {"X_BUD", "146501_1.0001.1_BUD"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // A fixed stamp makes the new wersjaId predictable.
    const auto w = importuj_txt(*db, p.rodzaj, wiersze_importu_txt(bajty(p.plik)),
                                {.schemat = &kodek_obj::schemat_2021(), .lokalnie = true, .stary_kw = p.stary_kw, .archiwum = true,
                                 .stempel = "2026-12-19T20:00:00"});
    ASSERT_TRUE(w);
    for (const auto& [id, czlon, wartosc] : p.po) EXPECT_EQ(attr(id, czlon), wartosc) << id << " " << czlon;
    EXPECT_EQ(w->brakujace, p.brakujace);
    // Each changed object has one archive copy, a new version and the surveyor's mark; every
    // object keeps its Tag (the redaction's links) as it was.
    const std::map<int64_t, int64_t> tagi = {{1, 0}, {2, 5}, {3, 7}, {4, 0}, {5, 2}, {6, 0}, {7, 3}};
    // Filled in the order of w->obiekty but compared with rows sorted by id, so the import must
    // list its objects in ascending order, each once.
    std::string archiwum;
    std::map<int64_t, int64_t> znaki;
    for (const int64_t id : w->obiekty) {
      znaki[id] = 1;
      archiwum += std::to_string(id) + "|1\n";
      EXPECT_EQ(attr(id, "wersjaId"), "2026-12-19T20:00:00");
    }
    std::string oczekiwane_znaki;
    // The empty middle column is Rola; object 1 gives "1||1".
    for (const auto& [id, znak] : znaki) oczekiwane_znaki += std::to_string(id) + "||" + std::to_string(znak) + "\n";
    EXPECT_EQ(sqlite("select IdObj,Rola,Tag from ZnacznikiObj order by IdObj"), oczekiwane_znaki);
    EXPECT_EQ(w->zmienione, static_cast<int>(w->obiekty.size()));
    std::string oczekiwane_tagi;
    for (const auto& [id, tag] : tagi) oczekiwane_tagi += std::to_string(id) + "|" + std::to_string(tag) + "\n";
    EXPECT_EQ(sqlite("select id,tag from obj order by id"), oczekiwane_tagi);
    // Grouping over the whole archive also catches a copy made of an unchanged object, which would
    // add a row, and a second copy, which would turn a count of 1 into 2.
    EXPECT_EQ(sqlite("select o.id,count(*) from archobj a join obj o on o.gml_id=a.gml_id collate binary group by o.id order by o.id"),
              archiwum);
    // A fresh project for the next case.
    db.reset();
    fs::remove(dir / "p.kk5");
    SetUp();
  }
}

TEST_F(ImportTxt, ParcelLabelsShowTheNewNumberAndSynchronousWritingComesBack) {
  const auto w = importuj_txt(*db, import_txt::id_dzialek,
                              wiersze_importu_txt(bajty("146501_1.0001.1;146501_1.0001.21/4\n146501_1.0001.2;146501_1.0001.3")),
                              {.schemat = &kodek_obj::schemat_2021(), .lokalnie = true, .stempel = "2026-12-19T20:00:00"});
  ASSERT_TRUE(w);
  // The label shows the part after the last dot: 146501_1.0001.21/4 gives 21/4. Label 6 loses its
  // handwritten note too, as the whole text is replaced.
  EXPECT_EQ(sqlite("select id,etykieta from obj where etykieta is not null order by id"), "5|21/4\n6|3\n")
      << "also a label edited by hand";
  // Two parcels and two labels were rewritten, yet the count is 2: labels that follow their parcel
  // are not counted.
  EXPECT_EQ(msg_importu_txt(w->zmienione), "Import zakończony (2 szt.)");
  // A write that fails ends the import with the database writing synchronously again.
  ASSERT_TRUE(db->execute("drop table archobj"));
  // The key matches building 3, so the import really gets as far as writing; a key found nowhere
  // would not provoke the failure.
  EXPECT_FALSE(importuj_txt(*db, import_txt::id_budynkow, wiersze_importu_txt(bajty("146501_1.0001.1_BUD;B_BUD")),
                            {.schemat = &kodek_obj::schemat_2021(), .lokalnie = true, .stempel = "2026-12-19T20:00:00"}));
  // The synchronous setting belongs to the connection, so it is asked of the same db that ran the
  // failed import; sqlite() would reopen the store and hide a setting left behind.
  EXPECT_EQ(std::get<int64_t>(db->execute_list("pragma synchronous")->rows[0][0]), 2) << "FULL";
  EXPECT_EQ(msg_importu_txt(0), "Import zakończony (0 szt.)");
}

TEST(ImportTxtKomunikat, TheMissingKeysAreListedCutAt512Characters) {
  EXPECT_EQ(msg_brakujacych_txt(import_txt::id_budynkow, {}), "");
  EXPECT_EQ(msg_brakujacych_txt(import_txt::id_budynkow, {"A_BUD", "B_BUD"}),
            "Brak w bazie budynków lub w pliku tekstowym zapisane były podwójnie: \nA_BUD, B_BUD");
  // A hundred 15-character keys joined by ", " make 1698 characters, well over the limit.
  const std::string dlugi = msg_brakujacych_txt(import_txt::kw, std::vector<std::string>(100, "146501_1.0001.1"));
  EXPECT_TRUE(dlugi.ends_with("...")) << dlugi;
  // Only the list after the line break counts towards the 512; the heading and the three dots come
  // on top.
  EXPECT_EQ(dlugi.substr(dlugi.find('\n') + 1).size(), 512u + 3u);
}

}  // namespace
}  // namespace dira
