// The price-register objects of both schema generations read into one set of records: the
// 2015 RCiWN names and the 2021 RCN names of the same transaction give the same values.
#include "model/rekordy_rcn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/registers/projekt_testowy.h"

namespace {

using namespace dira;
using dira::test::projekt_testowy;

// One schema's case: the class names and the stored texts of the same objects as that schema
// writes them. The class names serve twice, as the expected answer of klasa_rcn_nazwa and as the
// Typ of the rows the test adds.
struct schemat {
  bool gml2021;
  const char *transakcja, *dokument, *nieruchomosc, *dzialka, *budynek, *lokal;  // Typ
  // Filled by position, and these fields share one type, so a swapped pair in the table would
  // still compile. Only the transaction, the property and the premises have a links text; the
  // other rows are added without one.
  const char *t_attr, *t_links, *d_attr, *n_attr, *n_links, *dz_attr, *b_attr, *l_attr, *l_links;
};

// The same objects as a 2015 RCiWN file and a 2021 RCN file leave them in a project.
const schemat schematy[] = {
    {false, "RCW_Transakcja", "BT_Dokument", "RCW_Nieruchomosc", "RCW_OpisDzialki", "RCW_OpisBudynku",
     "RCW_OpisLokalu",
     R"({"idTransakcji":"T/1","rodzajTransakcji":"1","rodzajRynku":"2","stronaSprzedajaca":"3","stronaKupujaca":"4","cenaTransakcji":"1000","kwotaPodatkuVAT":"230"})",
     R"({"nieruchomosc1":["N1"],"nieruchomosc2":["N2"],"podstawaPrawna1":["D1"],"podstawaPrawna2":["D2"]})",
     R"({"tytul":"Rep. A 1/2015","nazwaTworcyDokumentu":"Notariusz","dataDokumentu":"2015-06-01"})",
     R"({"rodzajNieruchomosci":"2","rodzajPrawaDoNieruchomosci":"1","udzialWPrawieDoNieruchomosci":"1/2","polePowierzchniNieruchomosciGruntowej":"1234","polePowierzchniNieruchomosciGruntowej#uom":"m2","opis":"Dom","cenaNieruchomosci":"900"})",
     R"({"opisDzialki1":["DZ1"],"opisBudynku1":["B1"],"opisLokalu1":["L1","L2"]})",
     R"({"idDzialki":"141201_1.0001.5","przeznaczenieWMPZP":"MN, U","sposobUzytkowania":"2","powierzchniaEwidencyjna":"0.1234","powierzchniaEwidencyjna#uom":"ha","cenaDzialkiEwidencyjnej":"500","dodatkoweInformacje":"Dojazd","ulica":"Polna","miejscowosc":"Wieś","numerPorzadkowy":"7"})",
     R"({"idBudynku":"141201_1.0001.5.1_BUD","glownaFunkcjaBudynku":"110","powierzchniaUzytkowaBudynkuZObmiarow":"120.5","cenaBudynku":"400"})",
     R"({"idLokalu":"141201_1.0001.5.1_BUD.1_LOK","funkcjaLokaluNiemieszkalnego":"1","liczbaIzb":"3","nrKondygnacji":"2","powUzytkowaLokalu":"55.5","powUzytkowaPomieszczenPrzynal":"4","cenaLokalu":"300"})",
     R"({"adresLokalu":["A1"]})"},
    {true, "RCN_Transakcja", "RCN_Dokument", "RCN_Nieruchomosc", "RCN_Dzialka", "RCN_Budynek", "RCN_Lokal",
     R"({"oznaczenieTransakcji":"T/1","rodzajTransakcji":"1","rodzajRynku":"2","stronaSprzedajaca":"3","stronaKupujaca":"4","cenaTransakcjiBrutto":"1000","kwotaPodatkuVAT":"230"})",
     R"({"nieruchomosc":["N1"],"nieruchomosc2":["N2"],"podstawaPrawna":["D1"],"podstawaPrawna2":["D2"]})",
     R"({"oznaczenieDokumentu":"Rep. A 1/2015","tworcaDokumentu":"Notariusz","dataSporzadzeniaDokumentu":"2015-06-01"})",
     R"({"rodzajNieruchomosci":"2","rodzajPrawaDoNieruchomosci":"1","udzialWPrawieDoNieruchomosci":"1/2","polePowierzchniNieruchomosciGruntowej":"1234","polePowierzchniNieruchomosciGruntowej#uom":"m2","opis":"Dom","cenaNieruchomosciBrutto":"900"})",
     R"({"dzialka":["DZ1"],"budynek":["B1"],"lokal":["L1","L2"]})",
     R"({"idDzialki":"141201_1.0001.5","przeznaczenieWMPZP":"MN, U","sposobUzytkowania":"2","polePowierzchniEwidencyjnej":"0.1234","polePowierzchniEwidencyjnej#uom":"ha","cenaDzialkiEwidencyjnejBrutto":"500","dodatkoweInformacje":"Dojazd","ulica":"Polna","miejscowosc":"Wieś","numerPorzadkowy":"7"})",
     R"({"idBudynku":"141201_1.0001.5.1_BUD","rodzajBudynku":"110","powierzchniaUzytkowaBudynku":"120.5","cenaBudynkuBrutto":"400"})",
     R"({"idLokalu":"141201_1.0001.5.1_BUD.1_LOK","funkcjaLokalu":"1","liczbaIzb":"3","nrKondygnacji":"2","powUzytkowaLokalu":"55.5","powUzytkowaPomieszczenPrzynal":"4","cenaLokaluBrutto":"300"})",
     R"({"adresBudynkuZLokalem":["A1"]})"},
};

// The expected values stand once and are checked against both table entries, so a member read
// under the wrong name in either schema fails in that schema's pass. A value changed in one entry
// has to change in the other as well.
TEST(RekordyRcn, BothSchemasReadIntoTheSameRecords) {
  for (const auto& s : schematy) {
    SCOPED_TRACE(s.gml2021 ? "2021" : "2015");
    EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::transakcja, dira::kodek_obj(s.gml2021)), s.transakcja);
    EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::dokument, dira::kodek_obj(s.gml2021)), s.dokument);
    EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::nieruchomosc, dira::kodek_obj(s.gml2021)), s.nieruchomosc);
    EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::dzialka, dira::kodek_obj(s.gml2021)), s.dzialka);
    EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::budynek, dira::kodek_obj(s.gml2021)), s.budynek);
    EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::lokal, dira::kodek_obj(s.gml2021)), s.lokal);

    // A fresh project for each pass, so the rows of one schema never meet those of the other.
    projekt_testowy p;
    // Stores an object and reads it back, so the readers get a row as the database returns it. The
    // row is fetched by the id dodaj returns and not by GML_Id, because the fixture already holds
    // objects called B1, L1 and L2.
    auto wiersz = [&](const char* typ, const char* gml, const char* attr, const char* links = "") {
      const auto id = p.dodaj(typ, gml, attr, links);
      return *p.db().retrieve("Obj", id, "id,typ,gml_id,attr,links");
    };
    // The codec is passed explicitly and must match the row's schema; the project's own context,
    // which the fixture sets to 2021, plays no part here.
    const auto t = czytaj_rcn<rcn_transakcja_rek>(dira::kodek_obj(s.gml2021), wiersz(s.transakcja, "T1", s.t_attr, s.t_links));
    EXPECT_EQ(t.gml_id, "T1");
    EXPECT_EQ(t.oznaczenie, "T/1");
    // Four one-digit codes, all different: 1, 2, 3 and 4 join to "1234", so two swapped members
    // would show.
    EXPECT_EQ(t.rodzaj + t.rynek + t.sprzedajacy + t.kupujacy, "1234");
    // Read from cenaTransakcji in 2015 and from cenaTransakcjiBrutto in 2021.
    EXPECT_EQ(t.cena, "1000");
    EXPECT_EQ(t.vat, "230");
    // Two associations end in one list: nieruchomosc1 and nieruchomosc2 in 2015, nieruchomosc and
    // nieruchomosc2 in 2021.
    EXPECT_EQ(t.nieruchomosci, (std::vector<std::string>{"N1", "N2"})) << "both links, the first first";
    EXPECT_EQ(t.dokumenty, (std::vector<std::string>{"D1", "D2"}));

    const auto d = czytaj_rcn<rcn_dokument_rek>(dira::kodek_obj(s.gml2021), wiersz(s.dokument, "D1", s.d_attr));
    // All three members have different names in the two schemas, for example tytul against
    // oznaczenieDokumentu. The bars keep a value that slid into its neighbour from giving the same
    // text.
    EXPECT_EQ(d.oznaczenie + "|" + d.tworca + "|" + d.data, "Rep. A 1/2015|Notariusz|2015-06-01");

    const auto n = czytaj_rcn<rcn_nieruchomosc_rek>(dira::kodek_obj(s.gml2021), wiersz(s.nieruchomosc, "N1", s.n_attr, s.n_links));
    // Kind "2" and right "1" join to "21"; the unit "m2" comes from the separate "#uom" member
    // beside the area.
    EXPECT_EQ(n.rodzaj + n.prawo + "|" + n.udzial + "|" + n.pole + " " + n.pole_uom + "|" + n.opis + "|" + n.cena,
              "21|1/2|1234 m2|Dom|900");
    EXPECT_EQ(n.dzialki, std::vector<std::string>{"DZ1"});
    EXPECT_EQ(n.budynki, std::vector<std::string>{"B1"});
    // Here one association names two targets, and they keep the order of its array.
    EXPECT_EQ(n.lokale, (std::vector<std::string>{"L1", "L2"}));

    const auto dz = czytaj_rcn<rcn_dzialka_rek>(dira::kodek_obj(s.gml2021), wiersz(s.dzialka, "DZ1", s.dz_attr));
    // The record keeps the class name of its row, which differs between the schemas, so it is
    // compared with the table and not with a fixed text.
    EXPECT_EQ(dz.typ, s.dzialka);
    // "MN, U" is a single attribute value and stays one text, comma included.
    EXPECT_EQ(dz.id_dzialki + "|" + dz.przeznaczenie + "|" + dz.sposob + "|" + dz.pole + " " + dz.pole_uom + "|" + dz.cena,
              "141201_1.0001.5|MN, U|2|0.1234 ha|500");
    EXPECT_EQ(dz.informacje + "|" + dz.ulica + " " + dz.numer + ", " + dz.miejscowosc, "Dojazd|Polna 7, Wieś");

    const auto b = czytaj_rcn<rcn_budynek_rek>(dira::kodek_obj(s.gml2021), wiersz(s.budynek, "B1", s.b_attr));
    EXPECT_EQ(b.id_budynku + "|" + b.rodzaj + "|" + b.pow_uzytkowa + "|" + b.cena, "141201_1.0001.5.1_BUD|110|120.5|400");

    const auto l = czytaj_rcn<rcn_lokal_rek>(dira::kodek_obj(s.gml2021), wiersz(s.lokal, "L1", s.l_attr, s.l_links));
    // Function "1", rooms "3" and storey "2" join to "132".
    EXPECT_EQ(l.id_lokalu + "|" + l.funkcja + l.liczba_izb + l.kondygnacja + "|" + l.pow_uzytkowa + "|" +
                  l.pow_przynalezna + "|" + l.cena,
              "141201_1.0001.5.1_BUD.1_LOK|132|55.5|4|300");
    // The address link is adresLokalu in 2015 and adresBudynkuZLokalem in 2021.
    EXPECT_EQ(l.adresy, std::vector<std::string>{"A1"});
  }
}

// What only the 2015 schema has, as a 2015 file leaves it in a project: a repeated element
// is the same name again, in the file's order; a 2021 project numbers the repeats.
TEST(RekordyRcn, The2015MembersRepeatedNamesInTheirOrderAndValuations) {
  // One project serves both codecs here, so each row below has to be read with the codec of its
  // own class.
  const dira::kodek_obj g15(false), g21(true);
  projekt_testowy p;
  auto wiersz = [&](const char* typ, const char* gml, const char* attr, const char* links = "") {
    const auto id = p.dodaj(typ, gml, attr, links);
    return *p.db().retrieve("Obj", id, "id,typ,gml_id,attr,links");
  };
  const auto t = czytaj_rcn<rcn_transakcja_rek>(
      g15, wiersz("RCW_Transakcja", "T1",
                  R"({"idTransakcji":"T/1","dataZawarciaUmowy":"2015-04-20","rodzajPrawaBedacegoPrzedmiotemTransakcji":"2","udzialWPrawieBedacymPrzedmiotemTransacji":"1/2","stawkaPodatkuVAT":"23"})"));
  EXPECT_EQ(t.data_umowy + "|" + t.prawo + "|" + t.udzial + "|" + t.stawka_vat, "2015-04-20|2|1/2|23");

  const auto d = czytaj_rcn<rcn_dokument_rek>(
      g15, wiersz("BT_Dokument", "D1", R"({"tytul":"Rep. A 1","rodzajDokumentu":"1","sygnaturaDokumentu":"I Ns 5/15","opisDokumentu":"umowa"})"));
  EXPECT_EQ(d.rodzaj + "|" + d.sygnatura + "|" + d.opis, "1|I Ns 5/15|umowa");

  // The two rodzajObciazenia members stand apart, with opis between them, so repeats are gathered
  // from the whole object and not just from neighbours. Keeping one value per name would lose
  // either "2" or "8".
  const auto n = czytaj_rcn<rcn_nieruchomosc_rek>(
      g15, wiersz("RCW_Nieruchomosc", "N1",
                  R"({"rodzajNieruchomosci":"1","rodzajUzytkuGruntowego":"3","rodzajObciazenia":"2","opis":"x","rodzajObciazenia":"8","szczegolyDotObciazenia":"hipoteka bankowa"})"));
  EXPECT_EQ(n.uzytek, "3");
  EXPECT_EQ(n.obciazenia, (std::vector<std::string>{"2", "8"})) << "both, in the file's order";
  EXPECT_EQ(n.szczegoly_obciazenia, "hipoteka bankowa");
  // The numbered names _1 and _2 fill the same list that the repeated name fills in 2015.
  const auto n21 = czytaj_rcn<rcn_nieruchomosc_rek>(
      g21, wiersz("RCN_Nieruchomosc", "N2", R"({"rodzajObciazenia_1":"2","rodzajObciazenia_2":"9"})"));
  EXPECT_EQ(n21.obciazenia, (std::vector<std::string>{"2", "9"}));

  // Two names are repeated in one object, and each must gather its own values.
  // uzbrojenieMozliweDoPodlaczenia occurs once and still gives a list, of one element.
  const auto dz = czytaj_rcn<rcn_dzialka_rek>(
      g15, wiersz("RCW_OpisDzialki", "DZ1",
                  R"({"idDzialki":"141201_1.0001.5","przeznaczenieWMPZP":"MN","przeznaczenieWMPZP":"U","stawkaPodatkuVAT":"23","uzbrojenieIstniejace":"1","uzbrojenieIstniejace":"3","uzbrojenieMozliweDoPodlaczenia":"4","wartoscDzialkiEwidencyjnej":"700"})"));
  EXPECT_EQ(dz.przeznaczenia, (std::vector<std::string>{"MN", "U"}));
  EXPECT_EQ(dz.uzbrojenie, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(dz.uzbrojenie_mozliwe, std::vector<std::string>{"4"});
  EXPECT_EQ(dz.wartosc + "|" + dz.stawka_vat, "700|23");

  const auto b = czytaj_rcn<rcn_budynek_rek>(
      g15, wiersz("RCW_OpisBudynku", "B1",
                  R"({"idBudynku":"B","innaFunkcjaBudynku":"1110.Dj","innaFunkcjaBudynku":"1274.Sp","uzbrojenieIstniejace":"2","wartoscBudynku":"50"})"));
  EXPECT_EQ(b.inne_funkcje, (std::vector<std::string>{"1110.Dj", "1274.Sp"}));
  EXPECT_EQ(b.uzbrojenie, std::vector<std::string>{"2"});
  EXPECT_EQ(b.wartosc, "50");

  const auto l = czytaj_rcn<rcn_lokal_rek>(
      g15, wiersz("RCW_OpisLokalu", "L1",
                  R"({"idLokalu":"L","rodzajLokalu":"2","instalacjeWLokalu":"1","instalacjeWLokalu":"5","wartoscLokalu":"40","funkcjaLokaluNiemieszkalnego":"3"})"));
  // rodzajLokalu and funkcjaLokaluNiemieszkalnego are separate members, hence the different values
  // "2" and "3".
  EXPECT_EQ(l.rodzaj + "|" + l.funkcja + "|" + l.wartosc, "2|3|40");
  EXPECT_EQ(l.instalacje, (std::vector<std::string>{"1", "5"}));

  EXPECT_EQ(klasa_rcn_nazwa(klasa_rcn::wycena, g15), "RCW_Wycena");
  // The valuation's links carry the names of the transaction's second links, nieruchomosc2 and
  // podstawaPrawna2, with no first link beside them.
  const auto w = czytaj_rcn<rcn_wycena_rek>(
      g15, wiersz("RCW_Wycena", "W1",
                  R"({"idWyceny":"W/1","dataWyceny":"2015-03-02","wartoscNieruchomosci":"250000","celWyceny":"1","zastosowanePodejscie":"2","rodzajWartosci":"3","dataStanuNieruchomosci":"2015-02-27"})",
                  R"({"nieruchomosc2":["N1"],"podstawaPrawna2":["D1"]})"));
  // Purpose "1", approach "2" and kind of value "3" join to "123". The two dates differ, so that
  // one read in place of the other is noticed.
  EXPECT_EQ(w.oznaczenie + "|" + w.data + "|" + w.wartosc + "|" + w.cel + w.podejscie + w.rodzaj_wartosci + "|" +
                w.data_stanu,
            "W/1|2015-03-02|250000|123|2015-02-27");
  EXPECT_EQ(w.nieruchomosci, std::vector<std::string>{"N1"});
  EXPECT_EQ(w.dokumenty, std::vector<std::string>{"D1"});
}

// Two members sharing a name within a schema would read the same attribute, and one of them would
// silently get the other's value.
TEST(RekordyRcn, EveryMemberHasANameOfItsOwnInEachSchema) {
  for (const bool g : {false, true}) {
    // A new set for each schema, since a name such as rodzajTransakcji may serve both.
    std::set<std::string> n;
    for (const auto c : wszystkie_czlony_rcn()) n.insert(nazwa_rcn(c, dira::kodek_obj(g)));
    // The set drops duplicates, so ten members of which two share a name would leave nine names
    // and fail. Two members with an empty name would collide in the same way.
    EXPECT_EQ(n.size(), wszystkie_czlony_rcn().size()) << g;
  }
}

}  // namespace
