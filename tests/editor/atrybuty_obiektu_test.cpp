// The attribute grid's rows read from an object and the documents written back from them.
#include "editor/atrybuty_obiektu.h"

#include <gtest/gtest.h>

#include "kit/json/doc.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// A parcel-like class with one member of each kind the documents treat apart.
klasa_edytora klasa_dzialki() {
  klasa_edytora k;
  k.klasa = "EGB_DzialkaEwidencyjna";
  // Each entry gives name, type, lowest and highest count, and whether the member is a link. The
  // order matters: the expected documents below are compared as text, and newly filled members
  // land in them by this order, so numerKW goes before poleEwidencyjne.
  k.czlonki = {
      {"dokument2", "EGB_DokumentPropertyType", "0", "unbounded", true},
      {"idDzialki", "string", "", "", false},
      {"numerKW", "string", "0", "unbounded", false},
      {"poleEwidencyjne", "AreaType", "", "", false},
      {"dokladnoscReprezentacjiPola", "EGB_ZapisPowDzialkiType", "", "", false},
      {"klasouzytek", "", "1", "unbounded", false},
      {"wysokosc", "double", "0", "1", false},
      {"dataPomiaru", "date", "0", "1", false},
      {"JRG2", "EGB_JednostkaRejestrowaGruntowPropertyType", "", "", true},
      {"punktGranicyDzialki", "EGB_PunktGranicznyPropertyType", "3", "unbounded", true},
  };
  return k;
}

// Works on records and rows in memory. The store only supplies the shape of an "Obj" record, and
// no test here adds one to it.
class Atrybuty : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    // A fatal failure in SetUp keeps the test body from running, so obiekt() never meets a null
    // db.
    ASSERT_TRUE(s);
    db = std::move(*s);
  }
  // `attr` and `links` are raw JSON text, and "null" stands for no links at all. `typ` has to
  // match the `klasa` of the class the rows are built with, or the old document's unknown members
  // are dropped, as the last test shows.
  kit::db::record obiekt(const std::string& attr, const std::string& links, const std::string& typ = "EGB_DzialkaEwidencyjna") {
    auto r = db->new_record("Obj");
    r["Typ"] = typ;
    r["GML_Id"] = std::string("PL.1_a");
    r["Attr"] = attr;
    r["Links"] = links;
    return r;
  }
  // The values of one member's rows in row order. Empty ones are kept, so a member shown as a
  // single blank row gives {""} and not an empty list.
  std::vector<std::string> wartosci(const std::vector<wiersz_atrybutu>& w, const std::string& nazwa) {
    std::vector<std::string> out;
    for (const auto& r : w)
      if (r.nazwa == nazwa) out.push_back(r.wartosc);
    return out;
  }
  test::temp_dir dir;
  // Declared after `dir`, so it is destroyed first and the store closes before its directory goes.
  std::unique_ptr<kit::db::store> db;
  klasa_edytora k = klasa_dzialki();
};

TEST_F(Atrybuty, EveryValueOfARepeatedMemberAndEveryTargetIsRead) {
  const auto o = obiekt(
      R"({"idDzialki":"1.1","numerKW_1":"KW/1","numerKW_2":"KW/2","numerKW_4":"KW/4",)"
      R"("OFU_1":"R","OZU_1":"R","OZK_1":"IVa","powierzchnia_1":"0.1000","OFU_3":"Ł","powierzchnia_3":"0.0500"})",
      R"({"punktGranicyDzialki":["p1","p2","p3"],"JRG2":["j"]})");
  const auto w = wiersze_obiektu(k, o);
  // The missing numerKW_3 does not end the reading: a gap in the numbering is stepped over.
  EXPECT_EQ(wartosci(w, "numerKW"), (std::vector<std::string>{"KW/1", "KW/2", "KW/4"}));
  // One row gathers the members sharing a number as OFU;OZU;OZK;area. Number 3 has only OFU and
  // the area, yet both inner semicolons stay, so each part keeps its position.
  EXPECT_EQ(wartosci(w, "klasouzytek"), (std::vector<std::string>{"R;R;IVa;0.1000", "Ł;;;0.0500"}));
  EXPECT_EQ(wartosci(w, "punktGranicyDzialki"), (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_EQ(wartosci(w, "dokument2"), std::vector<std::string>{""});  // a member without a value: one empty row

  // Only the first row of a member carries the required marking; link rows are tagged.
  int wymagane = 0;
  for (const auto& r : w)
    if (r.nazwa == "punktGranicyDzialki") {
      EXPECT_TRUE(r.link);
      wymagane += r.wymagany;
    }
  EXPECT_EQ(wymagane, 1);
}

TEST_F(Atrybuty, UntouchedObjectWritesItsDocumentsBackKeepingUnknownMembersAndUnreadableValues) {
  // Compared character for character below, so the member order is part of the test. "12,5" is no
  // XSD double and "04.03.2021" no XSD date, yet both must come back as they stand;
  // uwagiStarejWersji is unknown to the class and must survive too.
  const std::string attr =
      R"({"EGB_DzialkaEwidencyjna#gml:id":"PL.1_a","identifier#codeSpace":"http://iip.gov.pl","identifier":"urn:x",)"
      R"("lokalnyId":"a","przestrzenNazw":"PL.1","wersjaId":"2015-01-27T01:08:19","startObiekt":"2015-01-27T01:08:19",)"
      R"("startWersjaObiekt":"2015-01-27T01:08:19","idDzialki":"1.1","poleEwidencyjne#uom":"ha",)"
      R"("poleEwidencyjne":"0.2190","dokladnoscReprezentacjiPola":"1","wysokosc":"12,5","dataPomiaru":"04.03.2021",)"
      R"("uwagiStarejWersji":"zostaje"})";
  // staryLink is not a member of the class, so no row shows it; it can only come back from the old
  // record passed to zbuduj_dokumenty.
  const std::string links = R"({"JRG2":["j"],"punktGranicyDzialki":["p1","p2","p3"],"staryLink":["s"]})";
  const auto o = obiekt(attr, links);
  const auto d = zbuduj_dokumenty(k, wiersze_obiektu(k, o), o, tozsamosc(o));
  EXPECT_EQ(d.attr, attr);
  EXPECT_EQ(d.links, R"({"JRG2":["j"],"punktGranicyDzialki":["p1","p2","p3"],"staryLink":["s"]})");
}

TEST_F(Atrybuty, DocumentsFollowTheRowsAsEdited) {
  // Point#srsName_2 is unknown to the class and follows poleEwidencyjne. It keeps that place in
  // the results, so members of later rows, such as dokladnoscReprezentacjiPola, come after it.
  const auto o = obiekt(R"({"idDzialki":"1.1","poleEwidencyjne":"0.2190","Point#srsName_2":"EPSG:2178"})", "null");
  const auto w = wiersze_obiektu(k, o);
  // Takes the rows by value, so every case starts from the same untouched `w`. It sets all rows of
  // the name, which is why it is applied before dodaj: afterwards it would overwrite the added row
  // too.
  const auto zmien = [&](std::vector<wiersz_atrybutu> rows, const std::string& n, const std::string& v) {
    for (auto& r : rows)
      if (r.nazwa == n) r.wartosc = v;
    return rows;
  };
  // Adds a further row for a member at the place miejsce_nowego_wiersza gives. Calls can be
  // nested, and the values then follow in the order they were added.
  const auto dodaj = [&](std::vector<wiersz_atrybutu> rows, const std::string& n, const std::string& v) {
    auto r = nowy_wiersz(k, n);
    r.wartosc = v;
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(miejsce_nowego_wiersza(rows, n)), r);
    return rows;
  };
  // Parsed and written again, so the result must be readable JSON; the comparison is still of
  // text, and member order counts.
  const auto attr_z = [&](const std::vector<wiersz_atrybutu>& rows) {
    auto d = kit::json::doc::parse(zbuduj_dokumenty(k, rows, o, tozsamosc(o)).attr);
    return d->root().write();
  };
  const auto links_z = [&](const std::vector<wiersz_atrybutu>& rows) {
    return zbuduj_dokumenty(k, rows, o, tozsamosc(o)).links;
  };
  // The start shared by all the cases. The old Attr has no identity members, so they are written
  // with empty text, while gml:id carries the record's GML_Id.
  const std::string poczatek =
      R"({"EGB_DzialkaEwidencyjna#gml:id":"PL.1_a","lokalnyId":"","przestrzenNazw":"","wersjaId":"","startObiekt":"",)"
      R"("startWersjaObiekt":"","idDzialki":"1.1",)";

  // An area typed with a comma goes in hectares with the precision's decimals.
  EXPECT_EQ(attr_z(zmien(w, "poleEwidencyjne", "0,1234")),
            poczatek + R"("poleEwidencyjne#uom":"ha","poleEwidencyjne":"0.1234","Point#srsName_2":"EPSG:2178"})");
  // Without a precision the area above kept four decimals; with "2" the same 0,1234 is cut to
  // 0.12.
  EXPECT_EQ(attr_z(zmien(zmien(w, "poleEwidencyjne", "0,1234"), "dokladnoscReprezentacjiPola", "2")),
            poczatek + R"("poleEwidencyjne#uom":"ha","poleEwidencyjne":"0.12","Point#srsName_2":"EPSG:2178",)"
                       R"("dokladnoscReprezentacjiPola":"2"})");
  // Two values of one member become numbered members; an empty single row writes nothing.
  EXPECT_EQ(attr_z(dodaj(zmien(w, "numerKW", "KW/1"), "numerKW", "KW/2")),
            poczatek + R"("numerKW_1":"KW/1","numerKW_2":"KW/2","poleEwidencyjne#uom":"ha","poleEwidencyjne":"0.2190",)"
                       R"("Point#srsName_2":"EPSG:2178"})");
  // A land-use row without OZU writes no OZU member.
  EXPECT_EQ(attr_z(zmien(w, "klasouzytek", "R;;IVa;0.2190")),
            poczatek + R"("poleEwidencyjne#uom":"ha","poleEwidencyjne":"0.2190","Point#srsName_2":"EPSG:2178",)"
                       R"("EGB_Klasouzytek_1":null,"OFU_1":"R","OZK_1":"IVa","powierzchnia#uom_1":"ha","powierzchnia_1":"0.2190"})");
  // Link targets after an empty row are kept.
  EXPECT_EQ(links_z(dodaj(dodaj(zmien(w, "punktGranicyDzialki", "a"), "punktGranicyDzialki", ""), "punktGranicyDzialki", "c")),
            R"({"punktGranicyDzialki":["a","c"]})");
  // With every link row empty the document is the JSON text "null", not an empty object.
  EXPECT_EQ(links_z(w), "null");
}

TEST_F(Atrybuty, DeletedRowTakesItsMemberAlongAndABuildingAreaStaysUnrounded) {
  auto o = obiekt(R"({"idDzialki":"1.1","poleEwidencyjne#uom":"ha","poleEwidencyjne":"0.2190"})", "null");
  auto w = wiersze_obiektu(k, o);
  std::erase_if(w, [](const wiersz_atrybutu& r) { return r.nazwa == "poleEwidencyjne"; });
  const auto d = zbuduj_dokumenty(k, w, o, tozsamosc(o));
  // The name is also the beginning of poleEwidencyjne#uom, so this one search proves that the unit
  // went with the value. A deleted row's member is known to the class and is not carried over as
  // an unknown one.
  EXPECT_EQ(d.attr.find("poleEwidencyjne"), std::string::npos);

  klasa_edytora b;
  b.klasa = "EGB_Budynek";
  b.czlonki = {{"powZabudowy", "AreaType", "", "", false}};
  const auto bud = obiekt("{}", "null", "EGB_Budynek");
  auto wb = wiersze_obiektu(b, bud);
  // Index 0 exists although the object has no attributes, because a member without a value still
  // gets one empty row.
  wb[0].wartosc = "120,5";
  const auto db2 = zbuduj_dokumenty(b, wb, bud, tozsamosc(bud));
  EXPECT_NE(db2.attr.find(R"("powZabudowy#uom":"m2","powZabudowy":"120.5")"), std::string::npos) << db2.attr;
}

TEST_F(Atrybuty, EmbankmentPointsCarryTheirGmlMembersAndAnotherClassKeepsNothingOld) {
  klasa_edytora s;
  s.klasa = "OT_Skarpa";
  s.czlonki = {{"poczatekGorySkarpy", "PointPropertyType", "0", "1", false},
               {"koniecGorySkarpy", "PointPropertyType", "0", "1", false}};
  // The number at the end ties a point's members together: koniecGorySkarpy, the second member, is
  // read from pos_2 and owns the gml:id and srsName numbered 2.
  const auto o = obiekt(R"({"pos_1":"1 2","pos_2":"3 4","Point#gml:id_2":"P2","Point#srsName_2":"EPSG:2178",)"
                        R"("Point#srsDimension_1":"","inny":"x"})",
                        "null", "OT_Skarpa");
  auto w = wiersze_obiektu(s, o);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].wartosc, "3 4");
  w[1].wartosc = "5 6";
  const auto d = zbuduj_dokumenty(s, w, o, tozsamosc(o));
  // Only the coordinates were edited, so the point's id and reference system must come back from
  // the old document, behind a null member that names the point.
  EXPECT_NE(d.attr.find(R"("koniecGorySkarpy":null,"Point#gml:id_2":"P2","Point#srsName_2":"EPSG:2178",)"),
            std::string::npos)
      << d.attr;
  EXPECT_NE(d.attr.find(R"("pos_2":"5 6")"), std::string::npos);
  EXPECT_EQ(d.attr.find("Point#srsDimension_1"), std::string::npos);  // empty: not carried over
  EXPECT_NE(d.attr.find(R"("inny":"x")"), std::string::npos);

  // The same rows under another class: the old document's unknown members go.
  auto o2 = o;
  // Only the record's Typ changes; the rows, the class description and the old Attr are the same
  // as for `d`, where "inny" was kept. The differing type alone makes it go.
  o2["Typ"] = std::string("OT_Inna");
  const auto d2 = zbuduj_dokumenty(s, w, o2, tozsamosc(o2));
  EXPECT_EQ(d2.attr.find("inny"), std::string::npos);
}

}  // namespace
}  // namespace dira
