// The GML writer on small projects: the document frame, the choice of objects, properties and
// references, geometry and presentation, and how a run ends when it cannot finish.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "gml_zapis_fixture.h"
#include "kit/civil.h"
#include "kit/memtable/table.h"
#include "model/obj_geometry.h"
#include "model/xsd_schema.h"

namespace dira::test {
namespace {

namespace fs = std::filesystem;

// Prefix shared by the register objects built here. It stands before the underscore in a gml:id,
// and DocumentFrameLinesAndEncoding expects it back as the text of przestrzenNazw.
constexpr const char* NS = "PL.PZGiK.1402.EGiB";

// Builds a local identifier in the 8-4-4-4-12 shape from a small number: lid(1) ends in
// 000000000001. The fixed shape matters, because WhatTheSchemasWouldRefuseIsLeftOutAndListed
// expects an object with the local identifier "zly" to be refused. The text has 36 characters and
// its terminator, so it fits the buffer.
std::string lid(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "00000000-0000-0000-0000-%012d", n);
  return buf;
}
// The identity an object is stored under and named by in Links. A written gml:id adds an
// underscore and the version with its colons turned into hyphens, so searches for a written object
// use gid(n) without a closing quote.
std::string gid(int n) { return std::string(NS) + "_" + lid(n); }

// One row of the schema table. For a member of a class, an empty min makes it required and "0"
// makes it optional. For a code list the same fields are read differently: klasa holds the name of
// the type, nazwa the code and typ the word for that code.
struct wiersz {
  std::string klasa, nazwa, typ, min, max, baza;
};

/// A schema table of a few rows, as the schema reader would fill it.
schemat_zapisu schemat(const std::vector<wiersz>& wiersze) {
  // The column layout has to be in place before create, and a row exists only between its append
  // and its post. The string keys below must match the columns that uklad_txsd defines.
  kit::mem::table t;
  uklad_txsd(t);
  t.create();
  for (const auto& w : wiersze) {
    t.append();
    t.set("obiekt", w.klasa);
    t.set("name", w.nazwa);
    t.set("type", w.typ);
    t.set("minoccurs", w.min);
    t.set("maxoccurs", w.max);
    t.set("base", w.baza);
    t.post();
  }
  // The writer's schema is built once from the finished table, so a test that needs another schema
  // has to build a new one, as ReferencesFindTheirTargetsAlsoInTheArchive does when it replaces
  // m.s.
  return schemat_zapisu::z_txsd(t);
}

/// The root of the register with its identity and life-cycle members.
std::vector<wiersz> ogolny(const std::string& prefiks = "EGB") {
  // The root class of OT does not follow the naming of the other registers: "GES" gives
  // GES_OgolnyObiekt, while "OT" gives OT_ObiektBDOT500.
  const std::string k = prefiks == "OT" ? "OT_ObiektBDOT500" : prefiks + "_OgolnyObiekt";
  // Exactly three rows come back, and tests that join several classes rely on that count when they
  // skip the repeated root with begin() + 3. The identity and the start of life are required, the
  // end of life is optional.
  return {{k, "idIIP", "", "", "", "AbstractFeature"},
          {k, "startObiekt", "dateTime", "", "", "AbstractFeature"},
          {k, "koniecObiekt", "dateTime", "0", "1", "AbstractFeature"}};
}

// Returns the rows of the root followed by those of the class, whose elements keep the order
// given, which is also the order the tests expect in the file. The result starts with the root
// each time, so joining two results repeats the root rows unless the caller skips them.
std::vector<wiersz> klasa(const std::string& nazwa, const std::vector<std::array<std::string, 4>>& elementy,
                          std::vector<wiersz> baza = ogolny()) {
  // The name is copied before the loop, because push_back may move the rows and would leave a
  // reference to the first one dangling.
  const std::string b = baza.front().klasa;
  for (const auto& e : elementy) baza.push_back({nazwa, e[0], e[1], e[2], e[3], b});
  return baza;
}

/// The project with a schema of its own and the text of its one-file export.
struct maly_projekt {
  // The schema is usually the only member a test sets. The result w belongs to the last call of
  // eksport, so its counts and notes have to be read before the next export replaces them.
  projekt_gml p;
  schemat_zapisu s;
  wynik_zapisu_gml w;
  // Writes the project and returns the text of the file. The text is empty when the run fails and
  // also when the bases go to separate files; such a test looks at w and reads the files itself.
  // Without a path each call writes to the same wynik.gml, so one export replaces the one before.
  std::string eksport(opcje_zapisu_gml o = {}, const fs::path& plik = {}) {
    o.epsg = o.epsg.empty() ? "2178" : o.epsg;
    const fs::path f = plik.empty() ? p.katalog() / "wynik.gml" : plik;
    w = zapisz_gml(p.db(), s, f, o);
    return w.ok && o.jeden_plik ? read_file(f) : std::string();
  }
  // Unlike eksport, this hands back the result and leaves w as it was. It takes the callbacks for
  // progress, stopping and busy files, which the tests on how a run ends need.
  wynik_zapisu_gml zapisz(const fs::path& plik, opcje_zapisu_gml o = {}, const zdarzenia_zapisu_gml& z = {}) {
    o.epsg = "2178";
    return zapisz_gml(p.db(), s, plik, o, z);
  }
  // Adds a live object whose gml:id and local identifier come from the same n, so the two agree.
  // Objects of another register or of the archive need other prefixes or another table and are
  // added through p.dodaj directly.
  int64_t dodaj(const std::string& typ, int n, std::vector<std::pair<std::string, std::string>> czlony = {},
                tablice geometria = {}, std::string links = {}, std::string wersja = "2021-05-12T10:00:00") {
    return p.dodaj({.typ = typ, .gml_id = gid(n), .attr = attr_obiektu(lid(n), wersja, czlony), .links = links,
                    .geometria = geometria});
  }
};

// Counts occurrences, moving on by one character after a hit, so overlapping ones count too: "aa"
// is found twice in "aaa".
size_t ile_razy(const std::string& tekst, const std::string& co) {
  size_t n = 0;
  for (size_t p = tekst.find(co); p != std::string::npos; p = tekst.find(co, p + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------- the document frame

TEST(EksportGml, DocumentFrameLinesAndEncoding) {
  // One document is enough to see the whole frame: the declaration, the comment with the versions,
  // the namespaces, one member and the closing tag.
  maly_projekt m{.s = schemat(klasa("EGB_Dokument", {{"tytul", "string", "", ""}}))};
  m.dodaj("EGB_Dokument", 1, {{"tytul", "Akt"}});
  opcje_zapisu_gml o;
  o.wersja_programu = 7;
  o.wersja_egib = "1.11";
  const std::string t = m.eksport(o);
  ASSERT_FALSE(t.empty());
  // The comment holds the time of the export, which differs from run to run, so the text before it
  // and the text after it are checked separately.
  EXPECT_TRUE(t.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--Eksporter: DIRA.k5 v7 Czas eksportu: "));
  EXPECT_NE(t.find(" wersja EGiB: 1.11-->\n<gml:FeatureCollection xmlns:gml="), std::string::npos);
  // The project holds only an EGB object, yet the namespaces of the other registers are declared
  // as well.
  for (const char* ns : {"xmlns:egb=\"ewidencjaGruntowIBudynkow:1.0\"", "xmlns:ot=\"bazaDanychObiektowTopograficznych500:1.0\"",
                         "xmlns:ges=\"geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0\""})
    EXPECT_NE(t.find(ns), std::string::npos) << ns;
  // The file ends right at the closing tag, without a line break after it.
  EXPECT_TRUE(t.ends_with("</gml:featureMember>\n</gml:FeatureCollection>"));
  EXPECT_EQ(t.find('\r'), std::string::npos);
  // The version appears in two forms: with hyphens in the gml:id, where colons are not allowed,
  // and with colons in wersjaId. The members follow the order of the schema, with those of the
  // root class first.
  EXPECT_NE(t.find("<gml:featureMember>\n<egb:EGB_Dokument gml:id=\"" + gid(1) +
                   "_2021-05-12T10-00-00\">\n<egb:idIIP>\n<egb:EGB_IdentyfikatorIIP>\n<egb:lokalnyId>" + lid(1) +
                   "</egb:lokalnyId>\n<egb:przestrzenNazw>" + NS +
                   "</egb:przestrzenNazw>\n<egb:wersjaId>2021-05-12T10:00:00</egb:wersjaId>\n"
                   "</egb:EGB_IdentyfikatorIIP>\n</egb:idIIP>\n<egb:startObiekt>2021-05-12T10:00:00</egb:startObiekt>\n"
                   "<egb:tytul>Akt</egb:tytul>\n</egb:EGB_Dokument>\n"),
            std::string::npos)
      << t;
  // The three bytes of the UTF-8 mark come before the declaration. In the literal the escape \xBF
  // ends at the "<", which is no hexadecimal digit; a letter from a to f there would be read as
  // part of it.
  o.bom = true;
  EXPECT_TRUE(m.eksport(o).starts_with("\xEF\xBB\xBF<?xml"));
}

// First the names are checked without writing anything, then a real run with objects in two of the
// three bases.
TEST(EksportGml, SeparateFilesPerBase) {
  struct wiersz_nazwy {
    const char* wybrany;
    std::vector<std::string> pliki;
  };
  // The expected names are what cutting four characters off the chosen name gives. "/d/proj.gml"
  // becomes "/d/proj", but "/d/proj.xgml" loses only "xgml" and keeps its dot, hence
  // "/d/proj._EGiB.gml".
  const wiersz_nazwy rows[] = {
      {"/d/proj.gml", {"/d/proj_EGiB.gml", "/d/proj_GESUT.gml", "/d/proj_BDOT.gml"}},
      {"/d/proj.xgml", {"/d/proj._EGiB.gml", "/d/proj._GESUT.gml", "/d/proj._BDOT.gml"}},
  };
  opcje_zapisu_gml o;
  o.jeden_plik = false;
  for (const auto& r : rows) {
    std::vector<std::string> got;
    for (const auto& p : pliki_zapisu_gml(r.wybrany, o)) got.push_back(p.string());
    EXPECT_EQ(got, r.pliki) << r.wybrany;
  }
  // A base that is switched off drops its name from the list, and the others keep their order.
  o.ges = false;
  EXPECT_EQ(pliki_zapisu_gml("/d/a.gml", o), (std::vector<fs::path>{"/d/a_EGiB.gml", "/d/a_BDOT.gml"}));

  // Two classes with different roots, one for each of two registers; no class and no object
  // belongs to the third.
  auto s = klasa("EGB_Dokument", {{"tytul", "string", "", ""}});
  for (const auto& w : klasa("GES_Rzedna", {{"rzedna", "double", "", ""}}, ogolny("GES"))) s.push_back(w);
  maly_projekt m{.s = schemat(s)};
  m.dodaj("EGB_Dokument", 1, {{"tytul", "A"}});
  // The prefix in the gml:id and the one in the attributes must both be that of GESUT, which the
  // helper dodaj of maly_projekt cannot give.
  m.p.dodaj({.typ = "GES_Rzedna", .gml_id = "PL.PZGiK.1402.GESUT_" + lid(2),
             .attr = attr_obiektu(lid(2), "2020-01-01T00:00:00", {{"rzedna", "1.5"}}, "PL.PZGiK.1402.GESUT")});
  // Resetting the options brings GES back, which was switched off above; otherwise only two files
  // would be expected.
  o = {};
  o.jeden_plik = false;
  // The returned text is empty here, as the run writes several files. The chosen name proj.gml
  // serves only as the stem of theirs.
  m.eksport(o, m.p.katalog() / "proj.gml");
  ASSERT_TRUE(m.w.ok);
  EXPECT_EQ(m.w.pliki.size(), 3u);
  const std::string egib = read_file(m.p.katalog() / "proj_EGiB.gml"), gesut = read_file(m.p.katalog() / "proj_GESUT.gml"),
                    bdot = read_file(m.p.katalog() / "proj_BDOT.gml");
  EXPECT_NE(egib.find("EGB_Dokument gml:id"), std::string::npos);
  EXPECT_EQ(egib.find("GES_Rzedna"), std::string::npos);
  EXPECT_NE(gesut.find("<ges:GES_Rzedna gml:id"), std::string::npos);
  EXPECT_NE(gesut.find("xmlns:egb="), std::string::npos) << "every file declares the three namespaces";
  EXPECT_TRUE(bdot.ends_with("\">\n</gml:FeatureCollection>")) << "a base without objects: an empty collection";
}

TEST(EksportGml, DateFilters) {
  // A time of midnight gives the date alone, any other time the full form. The form decides what
  // the filter lets through, as the rows below show.
  EXPECT_EQ(data_filtra_gml(kit::to_date_time({2021, 5, 12})), "2021-05-12");
  EXPECT_EQ(data_filtra_gml(kit::to_date_time({2021, 5, 12, 10, 0, 0})), "2021-05-12T10:00:00");
  struct row {
    const char* filtr;
    std::vector<int> zapisane;
  };
  // versions: 1 = 11 May late, 2 = 12 May 08:00, 3 = 12 May 10:00:00, 4 = 12 May 10:00:01
  const row rows[] = {
      {"2021-05-12", {2, 3, 4}},  // the date alone is a prefix of every version of that day
      {"2021-05-12T10:00:00", {4}},  // a version equal to the filter is not written
      {"", {1, 2, 3, 4}},
  };
  // The versions are numbered from 1 in the order of the array, and the same project is exported
  // once for each filter.
  maly_projekt m{.s = schemat(klasa("EGB_Dokument", {{"tytul", "string", "", ""}}))};
  const char* wersje[] = {"2021-05-11T23:59:59", "2021-05-12T08:00:00", "2021-05-12T10:00:00", "2021-05-12T10:00:01"};
  for (int i = 0; i < 4; ++i) m.dodaj("EGB_Dokument", i + 1, {{"tytul", "x"}}, {}, {}, wersje[i]);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.filtr);
    // Fresh options for each row, so no filter carries over. An empty filter lets everything
    // through even with tylko_zmienione set.
    opcje_zapisu_gml o;
    o.tylko_zmienione = true;
    o.data_zmian = r.filtr;
    const std::string t = m.eksport(o);
    std::vector<int> got;
    // Collects the numbers of the objects found in the file. Nothing in this schema refers to
    // another object, so a gml:id in the text means that the object itself was written.
    for (int i = 1; i <= 4; ++i)
      if (t.find(gid(i) + "_") != std::string::npos) got.push_back(i);
    EXPECT_EQ(got, r.zapisane);
  }
}

// Four archived rows that differ in their end of life and in zgml, and one live object, exported
// first with the archive and then without it.
TEST(EksportGml, DeletedAndArchivedVersions) {
  maly_projekt m{.s = schemat(klasa("EGB_Dokument", {{"tytul", "string", "", ""}}))};
  // Puts a row into ArchObj. With an empty koniec the member koniecObiekt is not stored at all,
  // which is how an archived version differs here from a deleted object.
  auto arch = [&](int n, const std::string& koniec, int zgml) {
    std::vector<std::pair<std::string, std::string>> c{{"tytul", "x"}};
    if (!koniec.empty()) c.push_back({"koniecObiekt", koniec});
    m.p.dodaj({.typ = "EGB_Dokument", .gml_id = gid(n), .attr = attr_obiektu(lid(n), "2020-01-01T00:00:00", c),
               .tabela = "ArchObj", .zgml = zgml});
  };
  arch(1, "2021-06-01T12:30:00", 2);  // deleted after the date
  arch(2, "2021-01-01T00:00:00", 2);  // deleted before it
  arch(3, "", 0);                     // an archived version
  arch(4, "", 2);                     // an archived copy of another kind
  m.dodaj("EGB_Dokument", 5, {{"tytul", "x"}});  // the run needs a live object of the base
  opcje_zapisu_gml o;
  // The date divides the deleted objects only: the end of life of object 1, 2021-06-01, is past it
  // and that of object 2, 2021-01-01, is not. Object 3 is written although its version is older
  // than the date.
  o.data_usuniecia = "2021-05-01";
  const std::string t = m.eksport(o);
  // The version of this object is 2020-01-01, so an id built from the version, as for object 3,
  // would not match.
  EXPECT_NE(t.find("gml:id=\"" + gid(1) + "_2021-06-01T12-30-00\""), std::string::npos) << "named by its end of life";
  EXPECT_EQ(t.find(gid(2)), std::string::npos);
  EXPECT_NE(t.find("gml:id=\"" + gid(3) + "_2020-01-01T00-00-00\""), std::string::npos);
  EXPECT_EQ(t.find(gid(4)), std::string::npos);
  // With both switches off nothing from ArchObj is left, and the single hit is the live object 5.
  o.usuniete = false;
  o.archiwalne = false;
  const std::string tylko_zywe = m.eksport(o);
  EXPECT_EQ(ile_razy(tylko_zywe, "<egb:EGB_Dokument gml:id"), 1u);
}

// Follows references from a changed object over more than one step. Object 1 passes the filter, it
// names 2, and 2 names 3, so all three are written; nothing names 4, and its version is too old.
TEST(EksportGml, ChangedObjectsWithTheObjectsTheyReferTo) {
  maly_projekt m{.s = schemat(klasa("EGB_Dokument", {{"tytul", "string", "", ""}, {"dok", "egb:EGB_DokumentPropertyType", "0", "unbounded"}}))};
  // Builds the Links text: ln({3, 1}) gives a "dok" list with gid(3) and gid(1). The comma is put
  // before each item but the first.
  auto ln = [](std::vector<int> cele) {
    std::string s = R"({"dok":[)";
    for (size_t i = 0; i < cele.size(); ++i) s += (i ? ",\"" : "\"") + gid(cele[i]) + "\"";
    return s + "]}";
  };
  // The only version later than the filter date 2021-01-01; the other objects date from 2019 and
  // need a reference to get into the file.
  m.dodaj("EGB_Dokument", 1, {{"tytul", "zmieniony"}}, {}, ln({2}), "2022-01-01T00:00:00");
  m.dodaj("EGB_Dokument", 2, {{"tytul", "wskazany"}}, {}, ln({3, 1}), "2019-01-01T00:00:00");  // a cycle back to 1
  m.dodaj("EGB_Dokument", 3, {{"tytul", "dalej"}}, {}, {}, "2019-01-01T00:00:00");
  m.dodaj("EGB_Dokument", 4, {{"tytul", "obok"}}, {}, {}, "2019-01-01T00:00:00");
  opcje_zapisu_gml o;
  o.tylko_zmienione = true;
  o.powiazane = true;
  o.data_zmian = "2021-01-01";
  o.ges = o.bdot = false;  // every base marks anew: the marks left are those of the last one
  const std::string t = m.eksport(o);
  for (int n : {1, 2, 3}) EXPECT_NE(t.find("gml:id=\"" + gid(n) + "_"), std::string::npos) << n;
  EXPECT_EQ(t.find("gml:id=\"" + gid(4) + "_"), std::string::npos);
  // The reference carries the version of its target, 2019, and not that of the object it stands
  // in.
  EXPECT_NE(t.find("<egb:dok xlink:type=\"simple\" xlink:href=\"" + gid(2) + "_2019-01-01T00-00-00\"/>"), std::string::npos);
  // Three marks for the objects 1, 2 and 3. The cycle from 2 back to 1 adds no second mark.
  EXPECT_EQ(m.p.db().execute_list("select count(*) from ZnacznikiObj where Tag=1")->rows[0][0], kit::value(int64_t{3}))
      << "the marks stay in the project";
}

// ---------------------------------------------------------------- properties and references

TEST(EksportGml, ValuesAreEscapedCompletely) {
  // Covers the places a value can end up in: the text of an element, the uom attribute and the
  // codeSpace attribute, and then the two encoding functions alone.
  maly_projekt m{.s = schemat(klasa("EGB_Dokument", {{"tytul", "string", "", ""}, {"pole", "gml:AreaType", "0", "1"}}))};
  m.dodaj("EGB_Dokument", 1,
          {{"tytul", "A & B <c> 'd' \"e\"\r\nf\x01g"}, {"pole", "1.5"}, {"pole#uom", "m\"2<"}, {"identifier", "u&r"},
           {"identifier#codeSpace", "http://x?a=1&b=\"2\""}});
  const std::string t = m.eksport();
  // In the text a double quote stays and an apostrophe is encoded. The carriage return and line
  // feed become character references, because an XML parser would otherwise normalise them to one
  // line feed. The character 0x01 cannot stand in XML 1.0 and is dropped, so "f" and "g" meet.
  EXPECT_NE(t.find("<egb:tytul>A &amp; B &lt;c&gt; &apos;d&apos; \"e\"&#13;&#10;fg</egb:tytul>\n"), std::string::npos) << t;
  // A name with "#" holds an attribute of the element before it: "pole#uom" becomes uom on
  // egb:pole and no element of its own.
  EXPECT_NE(t.find("<egb:pole uom=\"m&quot;2&lt;\">1.5</egb:pole>"), std::string::npos);
  // The stored text "u&r" does not appear. The identifier is put together from the namespace,
  // local identifier and version, and only its codeSpace comes from the stored attributes.
  EXPECT_NE(t.find("<gml:identifier codeSpace=\"http://x?a=1&amp;b=&quot;2&quot;\">urn:pzgik:id:" + std::string(NS) + ":" +
                   lid(1) + ":2021-05-12T10:00:00</gml:identifier>"),
            std::string::npos);
  // The two functions treat quotes in opposite ways: text encodes the apostrophe, an attribute the
  // double quote that would end it. Attributes also encode tabs and line feeds, which a parser
  // would turn into spaces.
  EXPECT_EQ(koduj_xml("<&>'\""), "&lt;&amp;&gt;&apos;\"");
  EXPECT_EQ(koduj_atrybut("<&>'\"\t\n"), "&lt;&amp;&gt;'&quot;&#9;&#10;");
}

// One object that takes a different rule for nearly every element: empty and missing text, units,
// repeated values, dates, integers and codes.
TEST(EksportGml, SimpleElementsByTheSchema) {
  auto w = klasa("EGB_AdresPodmiotu", {{"kraj", "string", "", ""},
                                       {"miejscowosc", "string", "", ""},
                                       {"poleEwidencyjne", "gml:AreaType", "0", "1"},
                                       {"numerOperatuTechnicznego", "string", "0", "unbounded"},
                                       {"dokumentWlasnosci", "string", "0", "unbounded"},
                                       {"data", "dateTime", "0", "1"},
                                       {"liczba", "integer", "0", "1"},
                                       {"rodzaj", "egb:EGB_RodzajType", "0", "1"}});
  // a code list of the schema
  w.push_back({"EGB_RodzajType", "1", "budynekMieszkalny", "", "", ""});
  // In a code-list row the code "2" stands in the place of the element name and the word in the
  // place of its type. The object stores the word, and the file has to carry the code.
  w.push_back({"EGB_RodzajType", "2", "budynekGospodarczy", "", "", ""});
  maly_projekt m{.s = schemat(w)};
  // Here kraj is stored empty and miejscowosc not at all. Values with _1 and _2 are the single
  // occurrences, while the name without a number holds them joined into one text.
  m.dodaj("EGB_AdresPodmiotu", 1,
          {{"kraj", ""},
           {"poleEwidencyjne#uom", "ha"},
           {"poleEwidencyjne", "0.3710"},
           {"numerOperatuTechnicznego_1", "P.1.2020.1"},
           {"numerOperatuTechnicznego_2", "P.1.2021.7"},
           {"numerOperatuTechnicznego", "P.1.2020.1, P.1.2021.7"},
           {"dokumentWlasnosci_1", "Akt 1"},
           {"dokumentWlasnosci_2", "Akt 2"},
           {"dokumentWlasnosci", "Akt 1, Akt 2"},
           {"data", "2020-06-26"},
           {"liczba", "12,5"},
           {"rodzaj", "budynekGospodarczy"}});
  // Both required texts come out as empty elements. The numbered values give one element each and
  // the joined text is not written. The date gains a time of midnight, and "budynekGospodarczy"
  // becomes 2.
  const std::string t1 = m.eksport();
  for (const char* linia :
       {"<egb:kraj/>\n<egb:miejscowosc/>\n<egb:poleEwidencyjne uom=\"ha\">0.3710</egb:poleEwidencyjne>\n",
        "<egb:numerOperatuTechnicznego>P.1.2020.1</egb:numerOperatuTechnicznego>\n"
        "<egb:numerOperatuTechnicznego>P.1.2021.7</egb:numerOperatuTechnicznego>\n"
        "<egb:dokumentWlasnosci>Akt 1</egb:dokumentWlasnosci>\n<egb:dokumentWlasnosci>Akt 2</egb:dokumentWlasnosci>\n",
        "<egb:data>2020-06-26T00:00:00</egb:data>\n<egb:rodzaj>2</egb:rodzaj>\n"})
    EXPECT_NE(t1.find(linia), std::string::npos) << linia << "\n" << t1;
  // The element is optional, so only the value is lost and the object is still written; the note
  // says so with obiekt_pominiety false.
  EXPECT_EQ(t1.find("<egb:liczba>"), std::string::npos) << "a value that is no integer is left out";
  EXPECT_EQ(m.w.pominiete_wartosci, 1);
  ASSERT_EQ(m.w.uwagi.size(), 1u);
  EXPECT_EQ(m.w.uwagi[0].element, "liczba");
  EXPECT_EQ(m.w.uwagi[0].wartosc, "12,5");
  EXPECT_FALSE(m.w.uwagi[0].obiekt_pominiety);
}

// The land-use classes of a parcel are stored flat, with a number at the end of each name, and are
// written as nested elements. The first parcel has two of them, the second has none.
TEST(EksportGml, LandUseClassesOfAParcel) {
  maly_projekt m{.s = schemat(klasa("EGB_DzialkaEwidencyjna", {{"idDzialki", "string", "", ""}, {"klasouzytek", "", "1", "unbounded"}}))};
  m.dodaj("EGB_DzialkaEwidencyjna", 1,
          {{"idDzialki", "1"},
           {"EGB_Klasouzytek_1", ""},
           {"OFU_1", "R"},
           {"OZU_1", "R"},
           {"powierzchnia#uom_1", "ha"},
           {"powierzchnia_1", "0.2097"},
           {"EGB_Klasouzytek_2", ""},
           {"OFU_2", "B"},
           {"OZU_2", ""},  // land not classified: the parcel's class settlement stores empty codes
           {"OZK_2", ""},
           {"powierzchnia_2", "0.1613"}});
  // The number ties the members together: OFU_1 belongs to EGB_Klasouzytek_1, and in
  // "powierzchnia#uom_1" it follows the attribute. The empty OZU_2 and OZK_2 give no element, and
  // the second area gets "ha" though no unit is stored for it.
  EXPECT_NE(m.eksport().find("<egb:klasouzytek>\n<egb:EGB_Klasouzytek>\n<egb:OFU>R</egb:OFU>\n<egb:OZU>R</egb:OZU>\n"
                             "<egb:powierzchnia uom=\"ha\">0.2097</egb:powierzchnia>\n</egb:EGB_Klasouzytek>\n"
                             "</egb:klasouzytek>\n<egb:klasouzytek>\n<egb:EGB_Klasouzytek>\n<egb:OFU>B</egb:OFU>\n"
                             "<egb:powierzchnia uom=\"ha\">0.1613</egb:powierzchnia>\n"),
            std::string::npos);
  // The element klasouzytek has a minimum of 1, so this parcel cannot be written, while the first
  // one still is.
  m.dodaj("EGB_DzialkaEwidencyjna", 2, {{"idDzialki", "2"}});
  m.eksport();
  EXPECT_EQ(m.w.obiekty, 1);
  ASSERT_EQ(m.w.pominiete_obiekty, 1) << "a parcel without land use would be refused";
  EXPECT_EQ(m.w.uwagi[0].element, "klasouzytek");
  EXPECT_EQ(m.w.uwagi[0].powod, powod_pominiecia::brak_elementu);
}

TEST(EksportGml, ReferencesFindTheirTargetsAlsoInTheArchive) {
  auto s = klasa("EGB_UdzialWeWlasnosci", {{"podmiotUdzialuWlasnosci", "egb:EGB_PodmiotPropertyType", "", ""},
                                           {"dokument", "egb:EGB_DokumentPropertyType", "0", "unbounded"}});
  // The documents and the person are written too (a reference names only what is in the file).
  for (const char* k : {"EGB_Dokument", "EGB_OsobaFizyczna"}) {
    // The result of klasa begins with the three root rows that s already holds; they are skipped,
    // so that the root is described only once.
    const auto d = klasa(k, {{"opis", "string", "0", "1"}});
    s.insert(s.end(), d.begin() + 3, d.end());
  }
  maly_projekt m{.s = schemat(s)};
  // Each target has a date of its own, so a reference in the file shows which object its version
  // was taken from.
  m.dodaj("EGB_Dokument", 2, {}, {}, {}, "2020-02-02T02:02:02");
  m.p.dodaj({.typ = "EGB_Dokument", .gml_id = gid(3), .attr = attr_obiektu(lid(3), "2019-03-03T03:03:03"),
             .tabela = "ArchObj"});
  m.dodaj("EGB_OsobaFizyczna", 5, {}, {}, {}, "2018-05-05T05:05:05");
  // The list of documents names a live object, an archived one and gid(9), which does not exist.
  // It stands before the subject here, while the schema has the subject first.
  m.dodaj("EGB_UdzialWeWlasnosci", 1, {},
          {}, R"({"dokument":[")" + gid(2) + R"(",")" + gid(3) + R"(",")" + gid(9) + R"("],"podmiotUdzialuWlasnosci":[")" +
                  gid(5) + R"("]})");
  const std::string t = m.eksport();
  // The schema decides the order, so the subject comes first although Links names it last. The
  // closing tag right after the second document shows that nothing was written for gid(9).
  EXPECT_NE(t.find("<egb:podmiotUdzialuWlasnosci xlink:type=\"simple\" xlink:href=\"" + gid(5) + "_2018-05-05T05-05-05\"/>\n"
                   "<egb:dokument xlink:type=\"simple\" xlink:href=\"" + gid(2) + "_2020-02-02T02-02-02\"/>\n"
                   "<egb:dokument xlink:type=\"simple\" xlink:href=\"" + gid(3) + "_2019-03-03T03-03-03\"/>\n"
                   "</egb:EGB_UdzialWeWlasnosci>"),
            std::string::npos)
      << "the archived target is kept, the missing one left out\n" << t;

  // Subjects stored by their kind: a direct reference where EGB_Podmiot has no members of its own,
  // a wrapper with a numbered identifier where the schema gives it members.
  m.dodaj("EGB_UdzialWeWlasnosci", 6, {}, {}, R"({"osobaFizyczna":[")" + gid(5) + R"(",")" + gid(5) + R"("]})");
  // Three direct references: one from object 1 and two from object 6, which lists the same person
  // twice under osobaFizyczna.
  const std::string wprost = m.eksport();
  EXPECT_EQ(ile_razy(wprost, "<egb:podmiotUdzialuWlasnosci xlink:type=\"simple\" xlink:href=\"" + gid(5)), 3u);
  // This row gives EGB_Podmiot a member of its own. That alone changes how the same stored links
  // are written.
  s.push_back({"EGB_Podmiot", "osobaFizyczna", "egb:EGB_OsobaFizycznaPropertyType", "0", "unbounded", "AbstractFeature"});
  m.s = schemat(s);
  // The two wrappers stand next to each other, so they are those of object 6, the only share with
  // two subjects. Each needs its own number, because a gml:id may occur only once in a file.
  const std::string opakowane = m.eksport();
  EXPECT_NE(opakowane.find("<egb:podmiotUdzialuWlasnosci>\n<egb:EGB_Podmiot gml:id=\"ID_1\">\n<egb:osobaFizyczna "
                           "xlink:type=\"simple\" xlink:href=\"" + gid(5) + "_2018-05-05T05-05-05\"/>\n</egb:EGB_Podmiot>\n"
                           "</egb:podmiotUdzialuWlasnosci>\n<egb:podmiotUdzialuWlasnosci>\n<egb:EGB_Podmiot gml:id=\"ID_2\">"),
            std::string::npos)
      << opakowane;
}

// A reference to an object the run leaves out: an optional one is taken out, a required one
// stays with its object listed; every other reference of the file names an object in it.
TEST(EksportGml, AReferenceToAnObjectLeftOutIsTakenOutOrListed) {
  // The subject is required and the document optional; that difference decides what happens to a
  // reference whose target is left out.
  auto s = klasa("EGB_UdzialWeWlasnosci", {{"podmiotUdzialuWlasnosci", "egb:EGB_PodmiotPropertyType", "", ""},
                                           {"dokument", "egb:EGB_DokumentPropertyType", "0", "unbounded"}});
  // The classes are joined without their root rows, which s has already.
  for (const char* k : {"EGB_Dokument", "EGB_OsobaFizyczna"}) {
    const auto d = klasa(k, {{"opis", "string", "0", "1"}});
    s.insert(s.end(), d.begin() + 3, d.end());
  }
  maly_projekt m{.s = schemat(s)};
  m.dodaj("EGB_Dokument", 2, {}, {}, {}, "2020-02-02T02:02:02");
  // A class the schema does not have: left out.
  m.dodaj("EGB_DokumentStary", 3, {}, {}, {}, "2019-03-03T03:03:03");
  m.dodaj("EGB_OsobaFizyczna", 5, {}, {}, {}, "2018-05-05T05:05:05");
  // Object 1 names the missing object 3 only as a document. It can lose that reference and remain
  // complete with document 2 and subject 5.
  m.dodaj("EGB_UdzialWeWlasnosci", 1, {}, {},
          R"({"dokument":[")" + gid(2) + R"(",")" + gid(3) + R"("],"podmiotUdzialuWlasnosci":[")" + gid(5) + R"("]})");
  // A share whose required subject is the object left out keeps it, and is listed.
  m.dodaj("EGB_UdzialWeWlasnosci", 4, {}, {}, R"({"dokument":[")" + gid(3) + R"("],"podmiotUdzialuWlasnosci":[")" + gid(3) + R"("]})");
  const std::string t = m.eksport();
  ASSERT_TRUE(m.w.ok) << m.w.szczegoly;
  // Only object 3 is left out. The shares that name it are both written, even the one whose
  // required subject it is.
  EXPECT_EQ(m.w.pominiete_obiekty, 1);
  // Object 3 is named three times in the project: as a document of 1, as a document of 4 and as
  // the subject of 4. The search text has no closing quote because the version follows.
  EXPECT_EQ(ile_razy(t, "xlink:href=\"" + gid(3)), 1u) << "only the required one stays\n" << t;
  EXPECT_EQ(ile_razy(t, "<egb:podmiotUdzialuWlasnosci xlink:type=\"simple\" xlink:href=\"" + gid(3)), 1u);
  EXPECT_EQ(ile_razy(t, "<egb:dokument xlink:type=\"simple\" xlink:href=\"" + gid(2)), 1u);
  // The two optional references taken out are counted here, and the required one that stays is
  // counted apart in odniesienia_bez_celu.
  EXPECT_EQ(m.w.pominiete_odniesienia, 2);
  EXPECT_EQ(m.w.odniesienia_bez_celu, 1);
  // The note about object 3 itself has another reason and is passed over. The rest are sorted as
  // text, so the test does not depend on the order of the notes.
  std::vector<std::string> uwagi;
  for (const auto& u : m.w.uwagi)
    if (u.powod == powod_pominiecia::odniesienie_do_pominietego)
      uwagi.push_back(u.gml_id + " " + u.element + (u.zostawione ? " zostawione" : ""));
  std::ranges::sort(uwagi);
  EXPECT_EQ(uwagi, (std::vector<std::string>{gid(1) + " dokument", gid(4) + " dokument",
                                             gid(4) + " podmiotUdzialuWlasnosci zostawione"}));
}

// Five objects, of which one is written and four are refused, each for a different reason.
TEST(EksportGml, WhatTheSchemasWouldRefuseIsLeftOutAndListed) {
  auto s = klasa("EGB_Dokument", {{"tytul", "string", "", ""}, {"rodzaj", "egb:EGB_RType", "", ""}});
  // The code list has a single code, so "1" is accepted and "7" is not.
  s.push_back({"EGB_RType", "1", "pierwszy", "", "", ""});
  maly_projekt m{.s = schemat(s)};
  // The required text tytul is missing in this object as well, and it is written all the same
  // without a note; the missing code of object 3, by contrast, costs the whole object.
  m.dodaj("EGB_Dokument", 1, {{"rodzaj", "1"}});
  m.dodaj("EGB_Dokument", 2, {{"rodzaj", "7"}});  // not in the code list
  m.dodaj("EGB_Dokument", 3, {});                 // a required code missing
  // The local identifier "zly" does not have the shape that lid produces. The code is a good one,
  // so the identifier is the only ground for refusing this object.
  m.p.dodaj({.typ = "EGB_Dokument", .gml_id = NS + std::string("_zly"), .attr = attr_obiektu("zly", "2020-01-01T00:00:00", {{"rodzaj", "1"}})});
  m.dodaj("EGB_Adres", 5, {{"miejscowosc", "X"}});  // a class of the 2015 schema
  const std::string t = m.eksport();
  EXPECT_EQ(m.w.obiekty, 1);
  EXPECT_EQ(m.w.pominiete_obiekty, 4);
  EXPECT_NE(t.find(gid(1)), std::string::npos);
  struct oczekiwana {
    std::string gml_id, element, wartosc;
    powod_pominiecia powod;
  };
  // The note for the unknown class names no element and no value. A missing code has an empty
  // value, while a wrong code or identifier is quoted.
  const std::vector<oczekiwana> rows = {
      {gid(5), "", "", powod_pominiecia::klasa_spoza_schematu},  // objects come ordered by class
      {gid(2), "rodzaj", "7", powod_pominiecia::zla_wartosc},
      {gid(3), "rodzaj", "", powod_pominiecia::brak_elementu},
      {NS + std::string("_zly"), "lokalnyId", "zly", powod_pominiecia::zly_identyfikator},
  };
  // The number is asserted first because the loop reads the notes by index.
  ASSERT_EQ(m.w.uwagi.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].gml_id);
    EXPECT_TRUE(m.w.uwagi[i].obiekt_pominiety);
    EXPECT_EQ(m.w.uwagi[i].gml_id, rows[i].gml_id);
    EXPECT_EQ(m.w.uwagi[i].element, rows[i].element);
    EXPECT_EQ(m.w.uwagi[i].wartosc, rows[i].wartosc);
    EXPECT_EQ(m.w.uwagi[i].powod, rows[i].powod);
  }
}

// ---------------------------------------------------------------- geometry

TEST(EksportGml, PolygonsRingsAndIdentifiers) {
  // Parcels take a single surface and must have one; buildings take a MultiSurface and may go
  // without. The same rings are therefore written differently in the two classes.
  auto s = klasa("EGB_DzialkaEwidencyjna", {{"geometria", "gml:SurfacePropertyType", "", ""}});
  for (const auto& w : klasa("EGB_Budynek", {{"geometria", "gml:MultiSurfacePropertyType", "0", "1"}})) s.push_back(w);
  maly_projekt m{.s = schemat(s)};
  // a parcel with a hole
  m.dodaj("EGB_DzialkaEwidencyjna", 1, {},
          wielokat({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}}));
  // The only polygon is expected as geom.2: in a surface property it carries the second number, as
  // the polygon inside a MultiSurface does below.
  const std::string t = m.eksport();
  EXPECT_NE(t.find("<egb:geometria>\n<gml:Polygon gml:id=\"geom.2\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:exterior>\n<gml:LinearRing>\n<gml:posList>0.00 0.00 0.00 10.00 10.00 10.00 10.00 0.00 0.00 0.00"
                   "</gml:posList>\n</gml:LinearRing>\n</gml:exterior>\n<gml:interior>\n<gml:LinearRing>\n"
                   "<gml:posList>4.00 4.00 6.00 4.00 6.00 6.00 4.00 6.00 4.00 4.00</gml:posList>\n</gml:LinearRing>\n"
                   "</gml:interior>\n</gml:Polygon>\n</egb:geometria>"),
            std::string::npos)
      << t;

  // a building: the MultiSurface takes n, its polygon n + 1; a ring stored open is closed
  m.dodaj("EGB_Budynek", 2, {}, wielokat({{{5781082.48, 7523178.73}, {5781082.64, 7523212.56}, {5781100.5, 7523212.5}}}));
  // Sets the number of decimals to none; the other exports of this test keep the two decimals of
  // the default.
  opcje_zapisu_gml zero;
  zero.dokladnosc = 0;
  const std::string b = m.eksport(zero);
  // The numbering starts again with each export and follows the order of the classes. EGB_Budynek
  // sorts before EGB_DzialkaEwidencyjna, so the building now has the first numbers although it was
  // added later.
  EXPECT_NE(b.find("<gml:MultiSurface gml:id=\"geom.1\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:surfaceMember>\n<gml:Polygon gml:id=\"geom.2\""),
            std::string::npos)
      << b;
  // Three points are stored and four are written, the last equal to the first. Halves go up:
  // 5781100.5 gives 5781101 and 7523212.5 gives 7523213, where rounding to even would give 5781100
  // and 7523212.
  EXPECT_NE(b.find("<gml:posList>5781082 7523179 5781083 7523213 5781101 7523213 5781082 7523179</gml:posList>"),
            std::string::npos)
      << "whole numbers without a point, the ring closed\n" << b;

  // two outer rings in a surface property: one surface of two patches
  m.dodaj("EGB_DzialkaEwidencyjna", 3, {},
          wielokat({{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{5, 5}, {5, 6}, {6, 6}, {6, 5}, {5, 5}}}));
  // These two rings lie apart and run the same way round, unlike the hole of the first parcel,
  // which lies inside its outer ring and runs the other way.
  const std::string p = m.eksport();
  // The number 5 follows from the order of the file: the building takes 1 and 2, the first parcel
  // 3 and 4, and this surface the next one. Its patches carry no id of their own.
  EXPECT_NE(p.find("<gml:Surface gml:id=\"geom.5\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n<gml:patches>\n"
                   "<gml:PolygonPatch>\n<gml:exterior>"),
            std::string::npos)
      << p;
  EXPECT_EQ(ile_razy(p, "<gml:PolygonPatch>"), 2u);

  // a ring of two distinct points is no area: the required geometry is missing
  m.dodaj("EGB_DzialkaEwidencyjna", 4, {}, wielokat({{{0, 0}, {0, 1}, {0, 0}}}));
  // The text is not needed here, only the notes in m.w. The objects added before are still
  // written, so the one left out is the new parcel.
  m.eksport();
  ASSERT_EQ(m.w.pominiete_obiekty, 1);
  EXPECT_EQ(m.w.uwagi[0].powod, powod_pominiecia::brak_geometrii);
}

// One class for each kind of geometry property: several curves, any geometry, and a point. The
// coordinates are small so that the order of the two axes can be seen in the output.
TEST(EksportGml, LinesPointsAndArcs) {
  auto s = klasa("OT_Ogrodzenia", {{"geometria", "gml:MultiCurvePropertyType", "", ""}}, ogolny("OT"));
  for (const auto& w : klasa("OT_Budowle", {{"geometria", "gml:GeometryPropertyType", "", ""}}, ogolny("OT"))) s.push_back(w);
  for (const auto& w : klasa("OT_Rzedna", {{"geometria", "gml:PointPropertyType", "", ""}}, ogolny("OT"))) s.push_back(w);
  maly_projekt m{.s = schemat(s)};
  // Adds an object under the BDOT500 prefix, which must be the same in the gml:id and in the
  // attributes.
  auto ot = [&](const std::string& typ, int n, tablice g) {
    m.p.dodaj({.typ = typ, .gml_id = "PL.PZGiK.1402.BDOT500_" + lid(n),
               .attr = attr_obiektu(lid(n), "2020-01-01T00:00:00", {}, "PL.PZGiK.1402.BDOT500"), .geometria = g});
  };
  tablice dwie = linia({{1, 2}, {3, 4}});
  // The marker and the number after it take a slot in both arrays, so that X and Y stay aligned;
  // neither is a coordinate. The points behind them are (5, 6) and (7, 8), and the test expects
  // them as a second curve of the MultiCurve.
  dwie.X.insert(dwie.X.end(), {geom_marker, 9, 5, 7});
  dwie.Y.insert(dwie.Y.end(), {geom_marker, 9, 6, 8});
  ot("OT_Ogrodzenia", 1, dwie);
  tablice luk = linia({{0, 0}, {1, 1}});
  // With 3 after the marker, the points (2, 2), (3, 1) and (4, 0) are written as an ArcString
  // inside the same curve, next to the segment of the straight line.
  luk.X.insert(luk.X.end(), {geom_marker, 3, 2, 3, 4});
  luk.Y.insert(luk.Y.end(), {geom_marker, 3, 2, 1, 0});
  ot("OT_Budowle", 2, luk);
  ot("OT_Rzedna", 3, punkt(5781082.48, 7523178.73));
  ot("OT_Rzedna", 4, linia({{0, 0}, {1, 1}}));  // a line where the schema takes a point
  const std::string t = m.eksport();
  // OT_Budowle sorts first and its curve takes number 1. The MultiCurve therefore has 2, its two
  // curves 3 and 4, and the point checked below 5.
  EXPECT_NE(t.find("<gml:MultiCurve gml:id=\"geom.2\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:curveMember>\n<gml:Curve gml:id=\"geom.3\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:segments>\n<gml:LineStringSegment>\n<gml:posList>1.00 2.00 3.00 4.00</gml:posList>\n"
                   "</gml:LineStringSegment>\n</gml:segments>\n</gml:Curve>\n</gml:curveMember>\n<gml:curveMember>\n"
                   "<gml:Curve gml:id=\"geom.4\""),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("<gml:segments>\n<gml:LineStringSegment>\n<gml:posList>0.00 0.00 1.00 1.00</gml:posList>\n"
                   "</gml:LineStringSegment>\n<gml:ArcString>\n<gml:posList>2.00 2.00 3.00 1.00 4.00 0.00</gml:posList>\n"
                   "</gml:ArcString>\n</gml:segments>"),
            std::string::npos);
  EXPECT_NE(t.find("<ot:geometria>\n<gml:Point gml:id=\"geom.5\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:pos>5781082.48 7523178.73</gml:pos>\n</gml:Point>\n</ot:geometria>"),
            std::string::npos);
  // Object 4 is refused, and the note gives as its value the kind of geometry found, a line.
  ASSERT_EQ(m.w.pominiete_obiekty, 1);
  EXPECT_EQ(m.w.uwagi[0].wartosc, "linia");
}

// ---------------------------------------------------------------- graphic presentation

TEST(EksportGml, PresentationsWithLabelsLeadersAndRotation) {
  // Labels are stored as objects of their own and are written as a presentation that refers back
  // to the object they describe. Two registers are used because their label rules differ.
  auto s = klasa("EGB_Budynek", {{"idBudynku", "string", "", ""}});
  for (const auto& w : klasa("GES_Rzedna", {{"rzedna", "double", "", ""}}, ogolny("GES"))) s.push_back(w);
  maly_projekt m{.s = schemat(s)};
  m.dodaj("EGB_Budynek", 1, {{"idBudynku", "B1"}});
  // Adds a label for the object with the gml:id ref, given without a version. The id returned is
  // what a leader line needs to name its label.
  auto etykieta = [&](const std::string& ref, double x, double y, double kat, int align, const std::string& tekst) {
    return m.p.dodaj({.typ = "Etykieta", .geometria = punkt(x, y), .angle = kat, .ref = ref, .align = align, .etykieta = tekst});
  };
  // Expected in the file as position 100.12 200.50, justification 5 and an angle of -0.25: the
  // rotation of a label changes its sign on the way out.
  etykieta(gid(1), 100.123, 200.5, 0.25, 5, "12/3");
  // The id is kept for the leader line below, which points to this label and not to the building.
  const int64_t druga = etykieta(gid(1), 101, 201, 0, 7, "A & B");
  etykieta(gid(1), 0, 0, 0, 1, "bez położenia");
  // The tag holds the id of the label. In the file the leader is nested in that label as
  // geom.P1_o2, with the number of the label.
  m.p.dodaj({.typ = "Odnosnik", .geometria = punkt(102, 202), .tag = druga});
  // a rotated object without labels
  m.dodaj("EGB_Budynek", 2, {{"idBudynku", "B2"}});
  // The helper dodaj of maly_projekt takes no angle, so it is set afterwards. The rotation of an
  // object keeps its sign, 0.5, unlike that of a label.
  m.p.db().execute("update Obj set Angle=0.5 where GML_Id=?", {gid(2)});
  // a GESUT object: no label text in its schema, angles not negative, positions 1 to 9
  m.p.dodaj({.typ = "GES_Rzedna", .gml_id = "PL.PZGiK.1402.GESUT_" + lid(3),
             .attr = attr_obiektu(lid(3), "2020-01-01T00:00:00", {{"rzedna", "2"}}, "PL.PZGiK.1402.GESUT")});
  // The angle 90 turns into -90 and is written as 270, and the position 0 lies outside 1 to 9, so
  // no justification is written.
  etykieta("PL.PZGiK.1402.GESUT_" + lid(3), 5, 6, 90, 0, "2.00");

  const std::string t = m.eksport();
  // The presentation is numbered P1, and its points take that number and the number of the label,
  // here P1_1 and P1_2. They do not use up numbers of the ordinary geometries.
  EXPECT_NE(t.find("<gml:featureMember>\n<egb:PrezentacjaGraficzna gml:id=\"geom.P1\">\n<egb:etykieta>\n<egb:Etykieta>\n"
                   "<egb:geometria>\n<gml:Point gml:id=\"geom.P1_1\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:pos>100.12 200.50</gml:pos>\n</gml:Point>\n</egb:geometria>\n<egb:justyfikacja>5</egb:justyfikacja>\n"
                   "<egb:katObrotu>-0.25000000000000</egb:katObrotu>\n<egb:tekst>12/3</egb:tekst>\n</egb:Etykieta>\n"
                   "</egb:etykieta>\n<egb:etykieta>\n<egb:Etykieta>\n<egb:geometria>\n<gml:Point gml:id=\"geom.P1_2\""),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("<egb:odnosnik>\n<gml:Point gml:id=\"geom.P1_o2\" srsName=\"urn:ogc:def:crs:EPSG::2178\" srsDimension=\"2\">\n"
                   "<gml:pos>102.00 202.00</gml:pos>\n</gml:Point>\n</egb:odnosnik>\n<egb:tekst>A &amp; B</egb:tekst>\n"
                   "</egb:Etykieta>\n</egb:etykieta>\n<egb:obiektPrzedstawiany xlink:type=\"simple\" xlink:href=\"" +
                   gid(1) + "_2021-05-12T10-00-00\"/>\n</egb:PrezentacjaGraficzna>\n</gml:featureMember>\n"),
            std::string::npos)
      << "the leader comes before the text, in the schema's order";
  EXPECT_EQ(t.find("bez położenia"), std::string::npos) << "a label without a position is not written";
  // An object without labels still gets a presentation when it is turned; it holds just the angle
  // and the reference.
  EXPECT_NE(t.find("<egb:PrezentacjaGraficzna gml:id=\"geom.P2\">\n<egb:katObrotu>0.50000000000000</egb:katObrotu>\n"
                   "<egb:obiektPrzedstawiany xlink:type=\"simple\" xlink:href=\"" + gid(2) + "_"),
            std::string::npos);
  EXPECT_NE(t.find("<ges:katObrotu>270.00000000000000</ges:katObrotu>\n</ges:Etykieta>"), std::string::npos) << t;
  EXPECT_EQ(t.find("<ges:justyfikacja>"), std::string::npos);
  EXPECT_EQ(t.find("<ges:tekst>"), std::string::npos);
}

// ---------------------------------------------------------------- how a run ends

class EksportGmlKoniec : public ::testing::Test {
 protected:
  // The size is chosen for the tests below: 250 objects pass the steps of 100 twice, and their
  // titles alone make 250 * 400 = 100000 characters, far past the limit of 20000 bytes in the
  // write-error test.
  void SetUp() override {
    m.s = schemat(klasa("EGB_Dokument", {{"tytul", "string", "", ""}}));
    for (int i = 1; i <= 250; ++i) m.dodaj("EGB_Dokument", i, {{"tytul", std::string(400, 'x')}});
  }
  /// Names in the folder that are not the project.
  std::vector<std::string> pliki() {
    // Lists hidden names too, so a temporary file left by a run shows up. The order of the folder
    // is unspecified, and a test that expects several names has to sort them.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(m.p.katalog().path()))
      if (e.path().extension() != ".kk5" && !e.path().string().ends_with("-journal")) out.push_back(e.path().filename());
    return out;
  }
  maly_projekt m;
};

TEST_F(EksportGmlKoniec, ProgressEveryHundredObjects) {
  std::vector<std::pair<int, int>> kroki;
  zdarzenia_zapisu_gml z;
  // The callback receives the number of objects done and the total.
  z.postep = [&](int p, int n) { kroki.push_back({p, n}); };
  const auto w = m.zapisz(m.p.katalog() / "a.gml", {}, z);
  ASSERT_TRUE(w.ok);
  // Progress is reported at the start and after each full hundred; there is no closing call with
  // 250.
  EXPECT_EQ(kroki, (std::vector<std::pair<int, int>>{{0, 250}, {100, 250}, {200, 250}}));
}

TEST_F(EksportGmlKoniec, AStoppedRunLeavesNoFileAndKeepsTheOldOne) {
  write_file(m.p.katalog() / "a.gml", "stary");
  int ile = 0;
  zdarzenia_zapisu_gml z;
  // Asks the run to stop from the 121st call on, so the stop comes during the work and not before
  // it starts.
  z.przerwij = [&] { return ++ile > 120; };
  const auto w = m.zapisz(m.p.katalog() / "a.gml", {}, z);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.blad, blad_zapisu_gml::przerwano);
  // The old content survives because the target is not touched until the new file is complete.
  EXPECT_EQ(read_file(m.p.katalog() / "a.gml"), "stary");
  EXPECT_EQ(pliki(), (std::vector<std::string>{"a.gml"}));
}

// A run killed half way leaves its hidden temporary file; the next run to the same file
// removes it, and only it: not the temporary file of a program still running, not one written
// after the run began, not names of another form or of another file.
TEST_F(EksportGmlKoniec, TheNextRunRemovesATemporaryFileAKilledRunLeft) {
  const fs::path k = m.p.katalog().path();
  const auto godzine_temu = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // Plants an unfinished file. With stary it is dated back an hour, so that its age does not
  // protect it; otherwise it keeps the present time.
  const auto plik = [&](const std::string& n, bool stary) {
    write_file(k / n, "<?xml version=\"1.0\"?><gml:FeatureCollection");
    if (stary) fs::last_write_time(k / n, godzine_temu);
  };
  // A process number past the system's largest is a process that is gone.
  plik(".e.gml.999999999.tmp", true);
  // The parent process is alive while the test runs, which makes its number one that is certainly
  // in use.
  plik(".e.gml." + std::to_string(::getppid()) + ".tmp", true);  // a program still running
  plik(".e.gml.999999998.tmp", false);                            // written after the start
  plik(".e.gml.abc.tmp", true);
  plik(".f.gml.999999999.tmp", true);
  plik("e.gml.999999999.tmp", true);
  // Whatever the process number, a file written after this run began stays.
  fs::last_write_time(k / ".e.gml.999999998.tmp", fs::file_time_type::clock::now() + std::chrono::hours(1));
  const auto w = m.zapisz(k / "e.gml");
  ASSERT_TRUE(w.ok);
  // Of the six files planted only .e.gml.999999999.tmp is gone, and e.gml is the new output. In
  // the sorted list the number of the parent comes before 999999998: it is shorter, and a dot
  // sorts before a digit.
  auto p = pliki();
  std::sort(p.begin(), p.end());
  EXPECT_EQ(p, (std::vector<std::string>{".e.gml." + std::to_string(::getppid()) + ".tmp", ".e.gml.999999998.tmp",
                                         ".e.gml.abc.tmp", ".f.gml.999999999.tmp", "e.gml", "e.gml.999999999.tmp"}));
}

TEST_F(EksportGmlKoniec, AWriteErrorFailsTheRunAndLeavesNoFile) {
  // A file size limit makes the file system refuse the writes half way.
  rlimit stare{};
  // The old limit and signal handler are kept, as both apply to the whole process and would affect
  // the tests that follow.
  getrlimit(RLIMIT_FSIZE, &stare);
  // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with an
  // error that the exporter can report.
  auto stary_sygnal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit male = stare;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again afterwards.
  male.rlim_cur = 20000;
  setrlimit(RLIMIT_FSIZE, &male);
  opcje_zapisu_gml o;
  o.lokalnie = false;
  const auto w = m.zapisz(m.p.katalog() / "b.gml", o);
  // The limit is lifted before the first check, so that it cannot hinder anything the test itself
  // writes.
  setrlimit(RLIMIT_FSIZE, &stare);
  std::signal(SIGXFSZ, stary_sygnal);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.blad, blad_zapisu_gml::zapis);
  // The result names the file that was asked for, whatever name the data was being written under.
  EXPECT_EQ(w.plik, m.p.katalog() / "b.gml");
  EXPECT_FALSE(w.szczegoly.empty()) << "the system's own words";
  EXPECT_TRUE(pliki().empty());
}

TEST_F(EksportGmlKoniec, FilesHeldByAnotherProgram) {
  zdarzenia_zapisu_gml z;
  // Reports two names as busy: one is the single file of the first run, the other just one of the
  // three files of the second.
  z.plik_dostepny = [](const fs::path& p) { return p.filename() != "c_GESUT.gml" && p.filename() != "d.gml"; };
  // With a single file there is nothing else to write, so a busy target fails the run.
  auto w = m.zapisz(m.p.katalog() / "d.gml", {}, z);
  EXPECT_EQ(w.blad, blad_zapisu_gml::plik_zajety);
  EXPECT_EQ(w.plik, m.p.katalog() / "d.gml");
  opcje_zapisu_gml o;
  o.jeden_plik = false;
  // With separate files the busy one is listed in zajete and the run counts as successful.
  w = m.zapisz(m.p.katalog() / "c.gml", o, z);
  EXPECT_TRUE(w.ok) << "the other bases are still written";
  EXPECT_EQ(w.zajete, (std::vector<fs::path>{m.p.katalog() / "c_GESUT.gml"}));
  EXPECT_TRUE(fs::exists(m.p.katalog() / "c_EGiB.gml"));
}

TEST_F(EksportGmlKoniec, NothingToExport) {
  opcje_zapisu_gml o;
  o.egb = false;
  // The project has only EGB objects, so with that base off none remain. SeparateFilesPerBase
  // shows the other case, where an empty base gets an empty collection because another base has
  // objects.
  EXPECT_EQ(m.zapisz(m.p.katalog() / "e.gml", o).blad, blad_zapisu_gml::brak_obiektow);
  // With every base off the answer is the same error, and no file is made in either case.
  o.egb = o.ges = o.bdot = false;
  EXPECT_EQ(m.zapisz(m.p.katalog() / "e.gml", o).blad, blad_zapisu_gml::brak_obiektow);
  EXPECT_TRUE(pliki().empty());
}

}  // namespace
}  // namespace dira::test
