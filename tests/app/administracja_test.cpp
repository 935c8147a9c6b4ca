// The administrators' style sets and template lists: hostile style packages write nothing
// outside the staging folder and restyle nothing; a good one restyles a layer and its atlas
// copy; the county's styled map exported and read back gives the same styles; a template of the
// sibling product becomes the two shared lists of the account server, replaced on a reimport.

#include "app/administracja.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "app/konto_testowe.h"
#include "gml/import_gml.h"
#include "kit/db/rest.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/io/ini.h"
#include "kit/io/zip.h"
#include "kit/json/doc.h"
#include "map/mapa_projektu.h"
#include "map/style_zestawy.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace gis = kit::gis;

// The smallest style the tests need: one section that sets nothing but the line colour, so a
// changed colour shows which package was applied.
std::string styl(const char* kolor) {
  return std::string(R"({"format":"layer-style","version":1,"sections":[{"line":{"color":")") + kolor + R"("}}]})";
}

std::vector<std::byte> bajty(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), reinterpret_cast<const std::byte*>(s.data()) + s.size()};
}

/// Everything below `folder`, as relative paths.
std::set<std::string> pliki(const fs::path& folder) {
  // Folders are listed as well as files, which lets a test see an unexpected folder. A folder that
  // does not exist gives an empty set, because the error code stops the loop instead of an
  // exception.
  std::set<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(fs::relative(it->path(), folder).string());
  return out;
}

// A map with a parcel layer, its atlas copy, a building layer and the layer "edtlayer", without a
// project behind it. The looks saved at the start are what later checks compare with, to prove
// that a layer was left alone.
class StyleZip : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna_ATLAS", "EGB_Budynek", "edtlayer"}) {
      auto l = std::make_unique<gis::vector_layer>();
      l->name = n;
      m_map.add(std::move(l));
    }
    // Taken after all layers are added and before any package is read, so it is the plain look of
    // each.
    for (auto* l : m_map.layers()) m_przed[l->name.toStdString()] = l->params().save();
  }
  std::string wyglad(const char* n) { return m_map.get(QString::fromLatin1(n))->params().save(); }
  fs::path zip(const std::vector<std::pair<std::string, std::string>>& wpisy, const char* nazwa = "p.zip") {
    std::vector<kit::io::zip_input> in;
    for (const auto& [n, t] : wpisy) in.push_back({n, bajty(t), {}});
    // Packages are written beside the "user" folder, not in it, so whatever appears under "user"
    // comes from the import being tested.
    const fs::path plik = m_dir / "pakiety" / nazwa;
    fs::create_directories(plik.parent_path());
    EXPECT_TRUE(kit::io::zip_write(plik, in));
    return plik;
  }

  dira::test::temp_dir m_dir;
  gis::map m_map;
  std::map<std::string, std::string> m_przed;
};

TEST_F(StyleZip, AParcelFileRestylesItsAtlasCopyAndASecondPackageStartsClean) {
  const fs::path styl2 = m_dir / "user" / "styl2";
  // Three entries, of which one should count: the parcel's. "edtlayer" is on the map but must not
  // be restyled from a package, and "Inna" has no layer at all.
  const auto a = zip({{"EGB_DzialkaEwidencyjna.style.json", styl("ARGB:FF112233")},
                      {"edtlayer.style.json", styl("ARGB:FF999999")},
                      {"Inna.style.json", styl("ARGB:FF445566")}});
  const auto w = dira::wczytaj_styl_zip(a, styl2, m_map.layers());
  ASSERT_TRUE(w.ok) << w.blad;
  // One file gives two restyled layers, as the atlas copy follows the parcel layer. Compared as
  // sets, so the order of the report does not matter.
  EXPECT_EQ(std::set<std::string>(w.warstwy.begin(), w.warstwy.end()),
            (std::set<std::string>{"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna_ATLAS"}));
  for (const char* n : {"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna_ATLAS"})
    EXPECT_EQ(m_map.get(QString::fromLatin1(n))->params().at(0).line.color.text(), "ARGB:FF112233") << n;
  EXPECT_EQ(wyglad("EGB_Budynek"), m_przed["EGB_Budynek"]);
  EXPECT_EQ(wyglad("edtlayer"), m_przed["edtlayer"]);

  const auto b = zip({{"EGB_Budynek.style.json", styl("ARGB:FF00FF00")}}, "b.zip");
  ASSERT_TRUE(dira::wczytaj_styl_zip(b, styl2, m_map.layers()).ok);
  // Only the second package's file is in the staging folder: the three of the first were cleared
  // before unpacking.
  EXPECT_EQ(pliki(styl2), (std::set<std::string>{"EGB_Budynek.style.json"}));
}

TEST_F(StyleZip, HostilePackagesWriteNothingOutsideTheStagingFolderAndRestyleNothing) {
  const fs::path user = m_dir / "user", styl2 = user / "styl2";
  // Each package carries this valid entry too. If its layer keeps the old look, the package was
  // refused as a whole and not just its bad entry.
  const std::string dobry = "EGB_Budynek.style.json";
  std::vector<std::pair<std::string, std::string>> wiele;
  // The good entry comes after 10,000 small ones, 10,001 in all, so only a limit on their number
  // can refuse this package: each name and content is harmless.
  for (int i = 0; i < 10000; ++i) wiele.push_back({"w" + std::to_string(i) + ".style.json", "{}"});
  wiele.push_back({dobry, styl("ARGB:FF00FF00")});
  const fs::path absolutna = m_dir / "abs.style.json";
  struct przypadek {
    const char* nazwa;
    fs::path plik;
  } przypadki[] = {
      {"../x", zip({{dobry, styl("ARGB:FF00FF00")}, {"../x.style.json", "{}"}}, "up.zip")},
      {"absolute path", zip({{dobry, styl("ARGB:FF00FF00")}, {absolutna.string(), "{}"}}, "abs.zip")},
      {"10,000 entries", zip(wiele, "wiele.zip")},
      {"symlink", {}},
  };
  {  // A link entry pointing out of the folder, as archivers on Unix store one.
    // Built with libzip directly, because the entry needs file attributes that the fixture's
    // helper does not set.
    const fs::path plik = m_dir / "pakiety" / "link.zip";
    int err = 0;
    zip_t* z = zip_open(plik.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    // libzip does not copy these buffers and reads them when the archive is closed, so they must
    // live until zip_close; the last argument 0 tells it not to free them.
    static const std::string cel = "../../outside.style.json", tresc = styl("ARGB:FF00FF00");
    zip_file_add(z, dobry.c_str(), zip_source_buffer(z, tresc.data(), tresc.size(), 0), 0);
    // The content of a link entry is the path it points to. Seen from user/styl2 it leads to
    // outside.style.json in the test's folder, which is checked for below.
    const zip_int64_t i = zip_file_add(z, "EGB_DzialkaEwidencyjna.style.json", zip_source_buffer(z, cel.data(), cel.size(), 0), 0);
    // The upper 16 bits of the attributes hold the Unix mode: 0120000 marks a symbolic link, 0777
    // its permissions. Without this the entry would be an ordinary file.
    ASSERT_EQ(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
    ASSERT_EQ(zip_close(z), 0);
    // The index is the place of "symlink" in the list above; a case inserted before it moves it.
    przypadki[3].plik = plik;
  }
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // A file left by an earlier package goes first, whatever comes of this one.
    dira::test::write_file(styl2 / "stary.style.json", "{}");
    const auto w = dira::wczytaj_styl_zip(p.plik, styl2, m_map.layers());
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, dira::msg_pakiet_stylow_odrzucony);
    // Empty even of the valid entry and of the older file, so nothing is left for a later step to
    // pick up.
    EXPECT_EQ(pliki(styl2), std::set<std::string>{});
    // The staging folder itself stays, and nothing has appeared beside it.
    EXPECT_EQ(pliki(user), std::set<std::string>{"styl2"});
    EXPECT_FALSE(fs::exists(absolutna));
    EXPECT_FALSE(fs::exists(m_dir / "outside.style.json"));
    for (auto* l : m_map.layers()) EXPECT_EQ(l->params().save(), m_przed[l->name.toStdString()]) << l->name.toStdString();
  }
  // Not an archive at all.
  dira::test::write_file(m_dir / "pakiety" / "nie.zip", "PK? no");
  // A file that cannot be opened as an archive has its own message, apart from the one for an
  // archive that was refused.
  EXPECT_EQ(dira::wczytaj_styl_zip(m_dir / "pakiety" / "nie.zip", styl2, m_map.layers()).blad, dira::msg_pakiet_stylow_nieczytelny);
}

TEST(StyleWarstw, FileNamesOnlyForPlainLayerNames) {
  // Letters with accents and spaces are allowed in a layer's name. Refused are path separators of
  // either kind, a leading dot, an empty name, a line break and a colon, as each could make the
  // file name mean something else than a plain file in the folder.
  const struct {
    const char* warstwa;
    std::optional<std::string> plik;
  } przypadki[] = {
      {"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna.style.json"},
      {"Działki 2024", "Działki 2024.style.json"},
      {"../../etc/x", std::nullopt},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
      {"..", std::nullopt},
      {".ukryta", std::nullopt},
      {"", std::nullopt},
      {"linia\nnowa", std::nullopt},
      {"C:x", std::nullopt},
  };
  for (const auto& p : przypadki) EXPECT_EQ(dira::plik_stylu_warstwy(p.warstwa), p.plik) << p.warstwa;
  EXPECT_EQ(dira::zestaw_params(2), "Dira");
  EXPECT_EQ(dira::zestaw_params(1), "Dira - etykiety automatyczne");
  EXPECT_EQ(dira::zestaw_params(3), "Rcw");
  EXPECT_EQ(dira::zestaw_params(0), "Dira z kolorowaniem");
  // A number outside the known ones falls back to the same set as 0.
  EXPECT_EQ(dira::zestaw_params(7), "Dira z kolorowaniem");
}

/// The visible types of the project as the sqlite3 program reads them.
std::set<std::string> typy_widoczne(const fs::path& kk5) {
  std::set<std::string> out;
  // Asks the separate sqlite3 program, so the expected list does not depend on the code under
  // test. Joining typ with an empty text makes the column come out as text.
  const std::string cmd = "sqlite3 -readonly '" + kk5.string() +
                          "' \"select typ || '' from obj where visible=1\"";
  // If the program cannot be started the set stays empty, and the test that uses it fails on its
  // minimum count instead of passing on nothing.
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char linia[512];
    while (std::fgets(linia, sizeof linia, f)) {
      std::string s(linia);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      // These two types are left out of the expected files, as no style file is expected for them.
      if (s != "KR_ObiektKarto" && s != "PrezentacjaGraficzna") out.insert(s);
    }
    ::pclose(f);
  }
  return out;
}

TEST(StyleWarstw, CountyStylesExportedAndReadBackEqual) {
  dira::test::temp_dir dir;
  const auto w = dira::import_gml_do_projektu(dira::test::shared_data("gml/county-2015/poprawiony.gml"), dir.path(), "p");
  ASSERT_TRUE(w.ok) << w.komunikat;
  // The import must have made the project file; with create off, a missing one fails here instead
  // of being opened empty.
  auto db = kit::db::store::open(dir / "p.kk5", dira::model_projektu(), {.create = false});
  ASSERT_TRUE(db);
  // The options are shared by the whole test program, so they are loaded for this project here and
  // cleared at the end.
  dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  dira::kontekst k;
  k.Database = db->get();
  k.opcje = &dira::opcje_sesji();
  const dira::miejsca_stylow miejsca{dir / "styl", fs::path(DIRA_SOURCE_DIR) / "data" / "style", dir / "docs", dir.path()};
  gis::map scena;
  dira::mapa_projektu mapa(scena);
  mapa.wczytaj_mape(k, 0);
  ASSERT_FALSE(dira::wczytaj_stylizacje(k, mapa, "Dira", 0, false, {}, miejsca));

  // The export writes the set twice: under the set's name in the result folder and straight into
  // the user's style folder. Both are compared below.
  const auto z = dira::zapisz_params(**db, scena.layers(), "Dira", dir / "wynik", dir / "user" / "styl");
  ASSERT_TRUE(z.ok) << z.blad;
  // A file per layer shown: each visible type of the project that has its layer on the map.
  std::set<std::string> oczekiwane;
  for (const auto& t : typy_widoczne(dir / "p.kk5"))
    if (scena.get(QString::fromStdString(t))) oczekiwane.insert(t + ".style.json");
  // Guards the comparisons that follow: two empty sets would also be equal.
  ASSERT_GT(oczekiwane.size(), 5u);
  EXPECT_EQ(pliki(dir / "wynik" / "Dira"), oczekiwane);
  EXPECT_EQ(pliki(dir / "user" / "styl"), oczekiwane);

  // Read back onto a map of the same project in its plain look: the same styles.
  std::vector<kit::io::zip_input> wpisy;
  // The empty content and the path make the archive take each entry from the exported file.
  for (const auto& n : oczekiwane) wpisy.push_back({n, {}, dir / "wynik" / "Dira" / n});
  ASSERT_TRUE(kit::io::zip_write(dir / "styl.zip", wpisy));
  // A second map of the same project that never gets the "Dira" styles, so any likeness to the
  // first can only come from the package.
  gis::map druga;
  dira::mapa_projektu mapa2(druga);
  mapa2.wczytaj_mape(k, 0);
  const auto r = dira::wczytaj_styl_zip(dir / "styl.zip", dir / "user" / "styl2", druga.layers());
  ASSERT_TRUE(r.ok) << r.blad;
  for (const auto& n : oczekiwane) {
    // Cuts the 11 characters of ".style.json" to get the layer back: "EGB_Budynek.style.json"
    // gives "EGB_Budynek".
    const QString warstwa = QString::fromStdString(n.substr(0, n.size() - std::string(".style.json").size()));
    EXPECT_EQ(druga.get(warstwa)->params().save(), scena.get(warstwa)->params().save()) << n;
  }
  // Leaves the shared options empty for the tests that run after this one.
  dira::opcje_sesji().wyczysc();
}

class SzablonTvex : public dira::KontoTestowe {
 protected:
  fs::path szablon() {
    // The first dictionary has entries with a bracketed tail, which must be cut off: "Grunty
    // orne[x]" is read as "Grunty orne". The second lacks "ile", so its only entry must not be
    // read.
    dira::test::write_file(dir / "sz" / "slowniki.ini",
                           "[uzytki]\nile=2\n0=R|Grunty orne[x]\n1=B|Budynki[ ]reszta\n2=Ls|Lasy\n"
                           "[bez]\n0=nieczytane\n");
    // Three layers, each with a special case: in the first, "Kod" has no attribute to map to and
    // is dropped; the second has no name, so its field is skipped; in the third the numbering
    // jumps from 1 to 3, and reading stops at the gap.
    dira::test::write_file(dir / "sz" / "egib.sz",
                           "[Warstwy]\nlwar=3\n[war1]\nnazwa=EGB_DzialkaEwidencyjna\n[dane1]\n"
                           "nazwa1=klasouzytekWGranicachDzia\ntyp1=S\ncaption1=Klasoużytki\nroz1=25\nslownik1=uzytki\n"
                           "nazwa2=Kod\ntyp2=S\ncaption2=Kod\nroz2=10\n"
                           "nazwa3=numerKW\ntyp3=S\ncaption3=KW\nroz3=30\nslownik3=bez\n"
                           "[war2]\nnazwa=\n[dane2]\nnazwa1=pominiete\n"
                           "[war3]\nnazwa=EGB_Budynek\n[dane3]\nnazwa1=klasouzytekWGranicachDzia\ntyp1=S\ncaption1=K\nroz1=5\n"
                           "nazwa3=poPrzerwie\n");
    return dir / "sz" / "egib.sz";
  }
  /// The shared records of a kind as the server lists them.
  std::vector<std::string> nazwy(const char* typ) {
    std::vector<std::string> out;
    // Goes through the server's own listing, so the test sees what a client would be given, not
    // the rows as stored.
    const auto r = dira::session().db_srv->get("dokumenty", {{"TYP", typ}, {"U", "1"}}, "Dokument");
    auto d = kit::json::doc::parse(r.body);
    // An unreadable answer gives an empty list, which then fails the comparison with the expected
    // record.
    if (!d) return out;
    for (size_t i = 0; i < d->root().size(); ++i) out.push_back(kit::json::text_of(d->root().at(i).find("Nazwa")));
    return out;
  }
};

TEST_F(SzablonTvex, ListsOfTheTemplateBecomeTheSharedRecordsAndAReimportReplacesThem) {
  const fs::path sz = szablon();
  const auto l = dira::czytaj_szablon_tvex(sz);
  ASSERT_TRUE(l) << l.error();
  // The cut name is written out in full, and a field without a dictionary has an empty "s".
  // "numerKW" keeps its dictionary's name although that dictionary gives no entries.
  EXPECT_EQ(l->grop_fields,
            R"([{"obj":"EGB_DzialkaEwidencyjna","naz":"klasouzytekWGranicachDzialki","t":"S","c":"Klasoużytki","r":"25","s":"uzytki"},)"
            R"({"obj":"EGB_DzialkaEwidencyjna","naz":"numerKW","t":"S","c":"KW","r":"30","s":"bez"},)"
            R"({"obj":"EGB_Budynek","naz":"klasouzytekWGranicachDzialki","t":"S","c":"K","r":"5","s":""}])");
  // "ile" 2: entries 0, 1 and 2; a dictionary without "ile" gives none.
  EXPECT_EQ(l->grop_slow,
            R"([{"s":"uzytki","v":"R","n":"Grunty orne"},{"s":"uzytki","v":"B","n":"Budynki"},{"s":"uzytki","v":"Ls","n":"Lasy"}])");
  // The 25-character name stands in two layers but is listed once. "numerKW" is shorter, so it is
  // not among them.
  EXPECT_EQ(l->nazwy25, (std::vector<std::string>{"klasouzytekWGranicachDzia"}));
  ASSERT_TRUE(dira::zapisz_nazwy25(sz, l->nazwy25));
  // The names are written back into the template itself, in a section of their own; the next check
  // shows that the older sections survive.
  EXPECT_EQ(kit::io::ini_file::load(sz).read("25", "s25"), "klasouzytekWGranicachDzia");
  EXPECT_EQ(kit::io::ini_file::load(sz).read("war1", "nazwa"), "EGB_DzialkaEwidencyjna");  // the rest kept

  // Stored twice on purpose: the comparisons below expect exactly one record of each kind, so the
  // second run must replace and not add.
  for (int raz = 0; raz < 2; ++raz) ASSERT_TRUE(dira::zapisz_szablon_na_serwer(*dira::session().db_srv, *l)) << raz;
  // The whole JSON list is the record's Nazwa, so comparing names compares the contents.
  EXPECT_EQ(nazwy("grop_fields"), std::vector<std::string>{l->grop_fields});
  EXPECT_EQ(nazwy("grop_slow"), std::vector<std::string>{l->grop_slow});

  // The layer file alone is not enough: without the dictionaries beside it, reading fails with its
  // own message.
  fs::remove(dir / "sz" / "slowniki.ini");
  EXPECT_EQ(dira::czytaj_szablon_tvex(dir / "sz" / "egib.sz").error(), dira::msg_brak_slownikow);
}

TEST(SzablonTvexNazwy, ShortNamesMapToTheirAttributes) {
  EXPECT_EQ(dira::pelna_nazwa_pola("klasouzytekWGranicachDzia"), "klasouzytekWGranicachDzialki");
  // Two attributes that start alike are told apart by the final "1", so the name with it must not
  // be treated as the shorter one.
  EXPECT_EQ(dira::pelna_nazwa_pola("powierzchniaUzytkowaBudy1"), "powierzchniaUzytkowaBudynkuWgProjektuBudowlanego");
  EXPECT_EQ(dira::pelna_nazwa_pola("powierzchniaUzytkowaBudy"), "powierzchniaUzytkowaBudynkuZObmiarow");
  // An empty result means the name stands for no attribute, and the field is left out of the
  // lists; a name that needs no mapping, like the one below, comes back as it is.
  for (const char* n : {"Ozn", "Kod", "DATA_UTWORZENIA", "DATA_MODYFIKACJI"}) EXPECT_EQ(dira::pelna_nazwa_pola(n), "") << n;
  EXPECT_EQ(dira::pelna_nazwa_pola("numerKW"), "numerKW");
}

}  // namespace
