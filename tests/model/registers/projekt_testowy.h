#pragma once
// A small register project for the query tests, written as the GML import writes it: one
// Obj row per object, attributes in Attr, and per association a JSON array of target
// GML_Id texts in Links. Its context (k()) hands it to the queries: a 2021 project with the
// display settings at their defaults; a test changes what it needs there.
//
// Precinct 280608_5.0017 (unit 280608_5):
//   parcels D12 (…0017.12, unit JRG1, two land-use classes, electronic KW) and D123
//   (…0017.123, unit JRG1, an older KW, an ownership document);
//   registration unit JRG1 (group 7) with: an ownership share U1 (1/2) of two persons, an
//   ownership share U2 (1/2) naming a marriage and linked to JRG1 and JRG2, a holding share
//   W1 of an institution; JRG2 (group 12) with a share U3 of a land community;
//   building B1 on both parcels with two addresses on one street, building B2 on D123 only,
//   premises L1 of B1 with an ancillary room; documents of D12 and JRG1.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"

namespace dira::test {

class projekt_testowy {
 public:
  static constexpr const char* prec = "280608_5.0017";

  projekt_testowy() {
    m_db = m_miejsce.otworz(m_dir / "projekt.kk5");
    if (!m_db) throw std::runtime_error("project");
    m_k.Database = m_db.get();
    m_k.opcje = &opcje_sesji();  // the options a test sets through model/opcje
    m_k.schemat = &dira::kodek_obj::schemat_2021();
    wypelnij();
  }
  projekt_testowy(const projekt_testowy&) = delete;
  projekt_testowy& operator=(const projekt_testowy&) = delete;

  kit::db::store& db() { return *m_db; }
  kontekst& k() { return m_k; }
  const std::filesystem::path& folder() const { return m_dir.path(); }

  /// Adds one object; returns its row id.
  int64_t dodaj(const std::string& typ, const std::string& gml_id, const std::string& attr,
                const std::string& links = {}, const char* table = "Obj") {
    auto r = m_db->new_record(table);
    r["Typ"] = typ;
    if (!gml_id.empty()) r["GML_Id"] = gml_id;
    if (!attr.empty()) r["Attr"] = attr;
    if (!links.empty()) r["Links"] = links;
    return m_db->add(table, r);
  }
  int64_t id(const std::string& gml_id) {
    auto r = m_db->retrieve("Obj", "(gml_id=?)", {kit::value(gml_id)}, "id");
    return r ? r->id : 0;
  }

 private:
  void wypelnij() {
    const std::string p = prec;
    auto b = m_db->start_batch("Obj", 100);
    auto add = [&](const std::string& typ, const std::string& gml, const std::string& attr, const std::string& links) {
      auto r = m_db->new_record("Obj");
      r["Typ"] = typ;
      r["GML_Id"] = gml;
      if (!attr.empty()) r["Attr"] = attr;
      if (!links.empty()) r["Links"] = links;
      b.add(r);
    };
    // Units and precincts.
    add("EGB_JednostkaEwidencyjna", "JEW1", R"({"idJednostkiEwid":"280608_5","nazwaWlasna":"Gmina Testowa - obszar wiejski"})", "");
    add("EGB_ObrebEwidencyjny", "OBR17", R"({"idObrebu":"280608_5.0017","nazwaWlasna":"Tros"})", "");
    add("EGB_ObrebEwidencyjny", "OBR5", R"({"idObrebu":"0005","nazwaWlasna":"Krzyżany"})", "");
    add("EGB_ObrebEwidencyjny", "OBR8", R"({"idObrebu":"280608_5.0008","nazwaWlasna":""})", "");
    // Registration units.
    add("EGB_JednostkaRejestrowaGruntow", "JRG1", R"({"idJednostkiRejestrowej":")" + p + R"(.G12","grupaRejestrowa":"7"})",
        R"({"podstawaUtworzeniaWersjiObiektu":["PODST2"]})");
    add("EGB_JednostkaRejestrowaGruntow", "JRG2", R"({"idJednostkiRejestrowej":")" + p + R"(.G13","grupaRejestrowa":"12"})", "");
    add("EGB_JednostkaRejestrowaBudynkow", "JRB1", R"({"idJednostkiRejestrowej":")" + p + R"(.B2"})", "");
    add("EGB_JednostkaRejestrowaLokali", "JRL1", R"({"idJednostkiRejestrowej":")" + p + R"(.L3"})", "");
    // Parcels.
    add("EGB_DzialkaEwidencyjna", "PL.D." + p + ".12",
        R"({"idDzialki":")" + p + R"(.12","poleEwidencyjne":"0,1234","dokladnoscReprezentacjiPola":"1","poleEwidencyjne#uom":"ha",)"
        R"("numerElektronicznejKW":"WA4M/00123456/4",)"
        R"("EGB_Klasouzytek_1":"","OFU_1":"R","OZU_1":"R","OZK_1":"IIIa","powierzchnia_1":"0.1000","powierzchnia#uom_1":"ha",)"
        R"("EGB_Klasouzytek_2":"","OFU_2":"B","OZU_2":"","OZK_2":"","powierzchnia_2":"0.0234","powierzchnia#uom_2":"ha"})",
        R"({"JRG2":["JRG1"],"podstawaUtworzeniaWersjiObiektu":["PODST1"],"operatTechniczny2":["OP2"]})");
    add("EGB_DzialkaEwidencyjna", "PL.D." + p + ".123",
        R"({"idDzialki":")" + p + R"(.123","poleEwidencyjne":"12","dokladnoscReprezentacjiPola":"2","poleEwidencyjne#uom":"a",)"
        R"("numerKW":"GD1W/00090409/1","dokumentWlasnosci":"AN 12/2001, AN 7/2003"})",
        R"({"JRG2":["JRG1"]})");
    // Subjects.
    add("EGB_OsobaFizyczna", "OS1",
        R"({"pierwszyCzlonNazwiska":"Nowak","drugiCzlonNazwiska":"Kowalska","pierwszeImie":"Anna","drugieImie":"Maria",)"
        R"("imieOjca":"Jan","imieMatki":"Ewa","pesel":"80010112345","plec":"2","status":"1"})",
        R"({"adresPodmiotu":["ADR1"],"adresKorespondencyjnyOF":["ADR4"]})");
    add("EGB_OsobaFizyczna", "OS2",
        R"({"pierwszyCzlonNazwiska":"Kowalski","pierwszeImie":"Piotr","pesel":"75050554321","informacjaOSmierci":"zmarł","status":"1"})",
        "");
    add("EGB_OsobaFizyczna", "OS3", R"({"pierwszyCzlonNazwiska":"Wiśniewski","pierwszeImie":"Adam","pesel":"60020211111"})",
        R"({"adresPodmiotu":["ADR2"]})");
    add("EGB_OsobaFizyczna", "OS4", R"({"pierwszyCzlonNazwiska":"Wiśniewska","pierwszeImie":"Ewa","pesel":"62030322222"})",
        R"({"adresPodmiotu":["ADR2"]})");
    add("EGB_Malzenstwo", "MAL1", R"({"status":"34"})", R"({"osobaFizyczna2":["OS3"],"osobaFizyczna3":["OS4"]})");
    add("EGB_Instytucja", "INST1",
        R"({"nazwaPelna":"Gmina Testowa","nazwaSkrocona":"GT","nip":"7390001122","regon":"510000000","status":"4"})",
        R"({"adresPodmiotu":["ADR3"]})");
    add("EGB_WspolnotaGruntowa", "WSP1", R"({"nazwa":"Wspólnota Gruntowa Wsi Tros","status":"41"})",
        R"({"SpolkaZarzadajaca":["INST1"],"osobaUprawniona":["OS3"]})");
    // Party addresses.
    add("EGB_Adres", "ADR1", R"({"ulica":"Kwiatowa","numerPorzadkowy":"5","numerLokalu":"3","kodPocztowy":"00-001","miejscowosc":"Warszawa","kraj":"Polska"})", "");
    add("EGB_Adres", "ADR2", R"({"numerPorzadkowy":"12","kodPocztowy":"11-010","miejscowosc":"Tros"})", "");
    add("EGB_Adres", "ADR3", R"({"ulica":"Rynek","numerPorzadkowy":"1","kodPocztowy":"11-010","miejscowosc":"Barczewo"})", "");
    add("EGB_Adres", "ADR4", R"({"ulica":"Długa","numerPorzadkowy":"7","kodPocztowy":"10-001","miejscowosc":"Olsztyn"})", "");
    add("EGB_Adres", "ADR5", R"({"ulica":"Polna","numerPorzadkowy":"2","kodPocztowy":"11-010","miejscowosc":"Tros"})", "");
    // Shares.
    add("EGB_UdzialWeWlasnosci", "U1",
        R"({"licznikUlamkaOkreslajacegoWartoscUdzialu":"1","mianownikUlamkaOkreslajacegoWartoscUdzialu":"2","rodzajPrawa":"1"})",
        R"({"przedmiotUdzialuWlasnosci":["JRG1"],"podmiotUdzialuWlasnosci":["OS1","OS2"],"adresPodmiotu":["ADR5"]})");
    add("EGB_UdzialWeWlasnosci", "U2",
        R"({"licznikUlamkaOkreslajacegoWartoscUdzialu":"1","mianownikUlamkaOkreslajacegoWartoscUdzialu":"2","rodzajPrawa":"1"})",
        R"({"JRG":["JRG1","JRG2"],"malzenstwo":["MAL1"]})");
    add("EGB_UdzialWeWladaniu", "W1", R"({"rodzajWladania":"2"})",
        R"({"przedmiotUdzialuWladania":["JRG1"],"podmiotUdzialuWeWladaniu":["INST1"]})");
    add("EGB_UdzialWeWlasnosci", "U3", R"({"rodzajPrawa":"5"})",
        R"({"przedmiotUdzialuWlasnosci":["JRG2"],"wspolnotaGruntowa":["WSP1"]})");
    // Buildings, premises, property addresses.
    add("EGB_AdresNieruchomosci", "AN1",
        R"({"nazwaUlicy":"Kwiatowa","numerPorzadkowy":"5","kodPocztowy":"11-010","nazwaMiejscowosci":"Tros","gmina":"Barczewo"})", "");
    add("EGB_AdresNieruchomosci", "AN2",
        R"({"nazwaUlicy":"Kwiatowa","numerPorzadkowy":"7","kodPocztowy":"11-010","nazwaMiejscowosci":"Tros"})", "");
    add("EGB_AdresNieruchomosci", "AN3", R"({"nazwaMiejscowosci":"Tros"})", "");
    add("EGB_Budynek", "B1",
        R"({"idBudynku":")" + p + R"(.12.1","statusBudynku":"1","rodzajWgKST":"110","powZabudowy":"120,5",)"
        R"("liczbaKondygnacjiNadziemnych":"2","lacznaPowUzytkowaPomieszczenPrzynaleznych":"10.5","czyWiata":"false",)"
        R"("dataOddaniaDoUzytkowaniaBudynku":"1999-05-01","liczbaMieszkan3izbowych":"4"})",
        R"({"dzialkaZabudowana":["PL.D.)" + p + R"(.12","PL.D.)" + p + R"(.123"],"JRBdlaBudynku":["JRB1"],"adresBudynku":["AN1","AN2"]})");
    add("EGB_Budynek", "B2", R"({"idBudynku":")" + p + R"(.123.2","numerKW":"OL1O/00011111/1"})",
        R"({"dzialkaZabudowana":["PL.D.)" + p + R"(.123"]})");
    add("EGB_LokalSamodzielny", "L1",
        R"({"idLokalu":")" + p + R"(.12.1.3","rodzajLokalu":"1","numerElektronicznejKW":"OL1O/00022222/2","powUzytkowaLokalu":"54.2","nrKondygnacji":"1"})",
        R"({"budynekZWyodrebnionymLokalem":["B1"],"adresLokalu":["AN1","AN1"],"JRdlaLokalu":["JRL1"],"pomPrzynalezne":["POM1"]})");
    add("EGB_LokalSamodzielny", "L2", R"({"idLokalu":")" + p + R"(.12.1.10"})", R"({"budynekZWyodrebnionymLokalem":["B1"]})");
    add("EGB_PomieszczeniePrzynalezneDoLokalu", "POM1",
        R"({"rodzajPomieszczeniaPrzynaleznego":"1","powierzchniaPomieszczeniaPrzynaleznego":"6.5","idBudynku":")" + p + R"(.12.1"})", "");
    // Documents.
    add("EGB_ZmianaEwidencyjna", "PODST1", R"({"dataAkceptacjiZmiany":"2020-01-02","opisZmiany":"podział"})",
        R"({"dokument1":["DOK1","DOK2"],"operatTechniczny1":["OP1"]})");
    add("EGB_ZmianaEwidencyjna", "PODST2", R"({"dataAkceptacjiZmiany":"2019-03-04"})", R"({"dokument1":["DOK1"]})");
    add("EGB_Dokument", "DOK1",
        R"({"tytul":"Akt notarialny","rodzajDokumentu":"1","sygnaturaDokumentu":"Rep. A 1/2020","dataDokumentu":"2020-01-01","nazwaTworcyDokumentu":"Notariusz"})", "");
    add("EGB_Dokument", "DOK2", R"({"rodzajDokumentu":"5","opisDokumentu":"<?xml version=\"1.0\"?><a/>","dataDokumentu":"x"})", "");
    add("EGB_OperatTechniczny", "OP1",
        R"({"identyfikatorOperatuWgPZGIK":"P.2806.2020.1","dataPrzyjeciaDoPZGIK":"2020-02-03","nazwaTworcy":"Geodeta"})", "");
    add("EGB_OperatTechniczny", "OP2", R"({"identyfikatorOperatuWgPZGIK":"P.2806.2021.9"})", "");
    if (!b.send()) throw std::runtime_error("fixture rows");
  }

  temp_dir m_dir;
  miejsce_projektu m_miejsce;  ///< before m_db: a served project is dropped after its store closes
  std::unique_ptr<kit::db::store> m_db;
  kontekst m_k;
};

}  // namespace dira::test
