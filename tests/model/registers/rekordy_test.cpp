// The records of the register classes read and written through the one codec: the names of
// both schemas, numbered members, links, and unknown members kept.
#include "model/rekordy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/registers/projekt_testowy.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

// Each row pairs a member with its 2015 and its 2021 name, which may agree, as for idDzialki. The
// unit of an area is a member of its own, named like the area with #uom behind it.
TEST(kodek_obj, names_of_both_schemas) {
  const struct {
    czlon_rej c;
    const char* n2015;
    const char* n2021;
  } przypadki[] = {
      {czlon_rej::id_dzialki, "idDzialki", "idDzialki"},
      {czlon_rej::pole_ewidencyjne, "powierzchniaEwidencyjna", "poleEwidencyjne"},
      {czlon_rej::pole_ewidencyjne_uom, "powierzchniaEwidencyjna#uom", "poleEwidencyjne#uom"},
      {czlon_rej::dokladnosc_pola, "informacjaODokladnReprezentacjiPola", "dokladnoscReprezentacjiPola"},
      {czlon_rej::jr_budynku, "JRdlaBudynku", "JRBdlaBudynku"},
      {czlon_rej::nr_lokalu, "nrLokalu", "numerLokalu"},
      {czlon_rej::stabilizacja, "kodStabilizacji", "rodzajStabilizacji"},
      {czlon_rej::osoba_udzialu, "osobaFizyczna5", "osobaFizyczna"},
      {czlon_rej::instytucja_udzialu, "instytucja3", "instytucja1"},
      {czlon_rej::id_transakcji, "idTransakcji", "oznaczenieTransakcji"},
      {czlon_rej::nieruchomosc, "nieruchomosc1", "nieruchomosc"},
  };
  // The flag picks the schema: false gives the 2015 names, true the 2021 ones. The static
  // nazwa_2015 must agree with the first without needing a codec object.
  const kodek_obj k15(false), k21(true);
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.n2015);
    EXPECT_EQ(k15.nazwa(p.c), p.n2015);
    EXPECT_EQ(k21.nazwa(p.c), p.n2021);
    EXPECT_EQ(kodek_obj::nazwa_2015(p.c), p.n2015);
  }
  // The number goes behind an underscore, the same form wartosci looks for when the plain name is
  // absent.
  EXPECT_EQ(k21.nazwa(czlon_rej::numer_kw, 2), "numerKW_2");
  // Every member has a name of its own in each schema.
  for (const auto* k : {&k15, &k21}) {
    // A set drops duplicates, so its size falls below the member count as soon as two members
    // share a name in one schema.
    std::set<std::string> n;
    for (const auto c : wszystkie_czlony()) n.insert(k->nazwa(c));
    EXPECT_EQ(n.size(), wszystkie_czlony().size());
  }
  // A repeated member: the plain one, else the numbered ones to the first gap.
  const auto a = *kit::json::doc::parse(R"({"numerKW_1":"A","numerKW_2":"B","numerKW_4":"D"})");
  // numerKW_3 is missing, so the walk ends after B and does not reach the D under numerKW_4.
  EXPECT_EQ(k21.wartosci(&a, czlon_rej::numer_kw), (std::vector<std::string>{"A", "B"}));
  const auto b = *kit::json::doc::parse(R"({"numerKW":"A","numerKW_1":"X"})");
  // The plain numerKW is present, so numerKW_1 is ignored although it holds another value.
  EXPECT_EQ(k21.wartosci(&b, czlon_rej::numer_kw), (std::vector<std::string>{"A"}));
}

TEST(rekordy, parcel_read_changed_and_written_back_keeps_what_it_does_not_know) {
  projekt_testowy p;
  // x, y and the link inny are the members the record has no field for. y stands behind the
  // numbered class members, so the test also shows where it ends up once those are rewritten.
  const auto id = p.dodaj("EGB_DzialkaEwidencyjna", "D1",
                          R"({"x":"1","idDzialki":"A.1","poleEwidencyjne":"0.5000","OFU_1":"R","OZK_1":"IIIa",)"
                          R"("powierzchnia#uom_1":"ha","powierzchnia_1":"0,5000","y":"2"})",
                          R"({"JRG2":["J1"],"inny":["Q"]})");
  const kodek_obj k(true);
  // The row is kept beside the record because zapisz_rekord merges the fields into the documents w
  // already holds; a record alone could not restore x, y or inny.
  auto w = *p.db().retrieve("Obj", id, "id,gml_id,attr,links");
  auto d = czytaj_rekord<dzialka_rek>(k, w);
  EXPECT_EQ(d.id, id);
  EXPECT_EQ(d.gml_id, "D1");
  EXPECT_EQ(d.idd, "A.1");
  EXPECT_EQ(d.pole, "0.5000");
  EXPECT_EQ(d.jrg, (std::vector<std::string>{"J1"}));
  ASSERT_EQ(d.klasy.size(), 1u);
  EXPECT_EQ(d.klasy[0].ozk, "IIIa");
  // The text keeps its decimal comma for writing back, while pole holds the parsed number:
  // "0,5000" becomes 0.5.
  EXPECT_EQ(d.klasy[0].pole_txt, "0,5000");  // as stored
  EXPECT_DOUBLE_EQ(d.klasy[0].pole, 0.5);

  // Written back unchanged: the same documents.
  const std::string attr0 = std::get<std::string>(w["Attr"]);
  // The stored class has no OZU_1 or EGB_Klasouzytek_1, and saving an unedited record must not add
  // them.
  zapisz_rekord(k, d, w);
  EXPECT_EQ(std::get<std::string>(w["Attr"]), attr0);
  EXPECT_EQ(std::get<std::string>(w["Links"]), R"({"JRG2":["J1"],"inny":["Q"]})");

  d.numer_kw = "KW/1";
  d.jrg.clear();
  d.punkty = {"P1", "P2"};
  d.klasy.push_back({.ofu = "Ls", .pole_txt = "0.1000"});
  zapisz_rekord(k, d, w);
  // Known and unknown members keep their places and numerKW is appended. The changed class list is
  // rewritten whole at the end, numbered from 1, with empty strings for unset parts; the new class
  // gets "ha" though none was given.
  EXPECT_EQ(std::get<std::string>(w["Attr"]),
            R"({"x":"1","idDzialki":"A.1","poleEwidencyjne":"0.5000","y":"2","numerKW":"KW/1",)"
            R"("EGB_Klasouzytek_1":"","OFU_1":"R","OZU_1":"","OZK_1":"IIIa","powierzchnia#uom_1":"ha","powierzchnia_1":"0,5000",)"
            R"("EGB_Klasouzytek_2":"","OFU_2":"Ls","OZU_2":"","OZK_2":"","powierzchnia#uom_2":"ha","powierzchnia_2":"0.1000"})");
  // An emptied list removes its key instead of leaving an empty array, and the new link follows
  // the untouched inny.
  EXPECT_EQ(std::get<std::string>(w["Links"]), R"({"inny":["Q"],"punktGranicyDzialki":["P1","P2"]})");
}

TEST(rekordy, a_share_and_a_parcel_of_a_2015_project) {
  projekt_testowy p;
  const kodek_obj k(false);
  const auto u = p.dodaj("EGB_UdzialWlasnosci", "U1",
                         R"({"licznikUlamkaOkreslajacegoWartoscUdzialu":"1","mianownikUlamkaOkreslajacegoWartoscUdzialu":"2"})",
                         R"({"osobaFizyczna5":["O1"],"malzenstwo4":["M1","M2"],"osobaFizyczna":["nie2015"]})");
  // osobaFizyczna is the 2021 name, so the 2015 codec must skip its "nie2015" and take only
  // osobaFizyczna5.
  const auto s = czytaj_rekord<udzial_rek>(k, *p.db().retrieve("Obj", u, "id,gml_id,attr,links"));
  EXPECT_EQ(s.licznik + "/" + s.mianownik, "1/2");
  EXPECT_EQ(s.osoby, (std::vector<std::string>{"O1"}));
  EXPECT_EQ(s.malzenstwa, (std::vector<std::string>{"M1", "M2"}));
  EXPECT_TRUE(s.instytucje.empty());

  // A 2015 parcel: its area under the 2015 name, its classes objects of their own (none read).
  const auto d = p.dodaj("EGB_DzialkaEwidencyjna", "D2", R"({"powierzchniaEwidencyjna":"1.2","OFU_1":"R"})");
  auto w = *p.db().retrieve("Obj", d, "id,attr,links");
  auto r = czytaj_rekord<dzialka_rek>(k, w);
  EXPECT_EQ(r.pole, "1.2");
  EXPECT_TRUE(r.klasy.empty());
  r.pole = "1.3000";
  // The empty klasy must not erase OFU_1: the 2015 codec does not treat it as a class, so it
  // passes through as an unknown member.
  zapisz_rekord(k, r, w);
  EXPECT_EQ(std::get<std::string>(w["Attr"]), R"({"powierzchniaEwidencyjna":"1.3000","OFU_1":"R"})");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(w["Links"]));  // no links, no document
}

}  // namespace
