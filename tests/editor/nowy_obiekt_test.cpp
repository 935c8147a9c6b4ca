// New objects and class changes: the classes each button offers, new premises of a building
// (number, link, an address copy that never stays behind), a survey point becoming a boundary
// point.
#include "editor/nowy_obiekt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "editor/zapis_obiektu.h"
#include "editor_fixture.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"

namespace dira {
namespace {

bool jest(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Reads the editor's rows, not the stored record, so it shows values before any save.
std::string wartosc(const stan_edytora& s, std::string_view n) { return wartosc_wiersza(s.wiersze, n); }

TEST(NowyObiekt, ClassesOfferedByEachButton) {
  const auto& txsd = test::txsd_oficjalne();
  // The flag narrows the list: with true the parcel class is left out, while persons and premises,
  // which can be made without drawing, remain.
  const auto bez = klasy_do_wyboru(txsd, true), wszystkie = klasy_do_wyboru(txsd, false);
  EXPECT_FALSE(jest(bez, "EGB_DzialkaEwidencyjna"));
  EXPECT_TRUE(jest(wszystkie, "EGB_DzialkaEwidencyjna"));
  EXPECT_TRUE(jest(bez, "EGB_OsobaFizyczna"));
  EXPECT_TRUE(jest(bez, "EGB_LokalSamodzielny"));
  EXPECT_TRUE(jest(wszystkie, "GES_PrzewodGazowy"));
  EXPECT_FALSE(jest(wszystkie, "GES_Przewod"));
  for (const auto& k : wszystkie) {
    EXPECT_EQ(k.find("Type"), std::string::npos) << k;
    EXPECT_EQ(k.find("IIP"), std::string::npos) << k;
    // Counting each name in its own list catches a class offered twice.
    EXPECT_EQ(std::count(wszystkie.begin(), wszystkie.end(), k), 1) << k;
  }
  EXPECT_EQ(opis_klasy("EGB_DzialkaEwidencyjna"), "działka ewidencyjna");
  EXPECT_EQ(opis_klasy("OT_Skarpa"), "skarpa umocniona, skarpa nieumocniona");
  // A class without a description gives an empty string, not its own name.
  EXPECT_EQ(opis_klasy("EGB_LokalSamodzielny"), "");
}

class NowyObiektProjekt : public ::testing::Test {
 protected:
  // db() dereferences the store pointer, so the context is made only once gotowy() has confirmed
  // there is a store. That is why k is optional; a skip here also keeps the test body from
  // running.
  void SetUp() override {
    if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
    k.emplace(p.kontekst());
  }
  /// The block of flats: the building that has premises.
  int64_t blok() {
    // Premises point to their building, not the reverse, so each building is tried in id order
    // until some premises hold a link to its GML_Id. The fixed order makes every call pick the
    // same building; 0 means none has premises.
    for (const auto& b : obj_lista(&p.db(), "typ='EGB_Budynek' order by id", {}))
      if (!obj_lista(&p.db(), "(typ='EGB_LokalSamodzielny') and " + link_warunek("budynekZWyodrebnionymLokalem"),
                     {link_wzorzec(var_txt(b["GML_Id"]))}, "id")
               .empty())
        return b.id;
    return 0;
  }
  test::projekt_edycji p;
  std::optional<kontekst_edycji> k;
};

TEST_F(NowyObiektProjekt, NewPremisesNumberedLinkedAndGivenAnAddressCopy) {
  const int64_t b = blok();
  ASSERT_GT(b, 0);
  const auto bud = p.db().retrieve("Obj", b);
  const std::string gml_bud = var_txt((*bud)["GML_Id"]);
  const std::string idb = json_txt("idBudynku", wsk(kol_json(*bud, "Attr")));
  // Finds the highest number in use, from the leading integer of the number part of each idLokalu.
  // With 1, 2 and 12 taken, n is 12 and the new premises must end in .13_LOK; gaps are not filled.
  int n = 0;
  for (const auto& l :
       obj_lista(&p.db(), "(typ='EGB_LokalSamodzielny') and " + link_warunek("budynekZWyodrebnionymLokalem"),
                 {link_wzorzec(gml_bud)}, "id,attr"))
    n = std::max(n,
                 txt_int_wiodacy(id_dz_czesc(json_txt("idLokalu", wsk(kol_json(l, "Attr"))), czesc_id::numer, false)));
  ASSERT_GT(n, 0);
  // Counts are compared with this starting value because the generated project may already hold
  // addresses.
  const int adresy = p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'");

  auto s = otworz_obiekt(*k, b, false);
  const auto w = start_obiekt(*k, s, "EGB_LokalSamodzielny", b);
  EXPECT_TRUE(w.budynek);
  ASSERT_FALSE(w.adres.empty());
  EXPECT_EQ(s.gml_id_adr, w.adres);
  EXPECT_EQ(wartosc(s, "idLokalu"), idb + "." + std::to_string(n + 1) + "_LOK");
  EXPECT_EQ(wartosc(s, "budynekZWyodrebnionymLokalem"), gml_bud);
  EXPECT_EQ(wartosc(s, "adresLokalu"), w.adres);
  // The address copy is a stored row as soon as start_obiekt returns, before any save. Cancelling
  // therefore has to delete it, and gml_id_adr in the editor state tells which one it is.
  EXPECT_EQ(p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'"), adresy + 1);

  // Cancelled: the copy goes.
  EXPECT_TRUE(anuluj_obiekt(*k, s));
  EXPECT_EQ(p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'"), adresy);
}

// New premises whose class is changed before the save do not keep the address copy made for them.
TEST_F(NowyObiektProjekt, AClassChangeLeavesNoOrphanAddress) {
  const int64_t b = blok();
  ASSERT_GT(b, 0);
  const int adresy = p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'");
  auto s = otworz_obiekt(*k, b, false);
  const auto w = start_obiekt(*k, s, "EGB_LokalSamodzielny", b);
  ASSERT_FALSE(w.adres.empty());
  // The class changes while the address copy is already in the database, so the save has to remove
  // it: the object is no longer premises.
  zmien_klase(*k, s, "EGB_PomieszczeniePrzynalezneDoLokalu");
  EXPECT_EQ(tytul_po_zmianie(s), "Zmiana: EGB_LokalSamodzielny -> EGB_PomieszczeniePrzynalezneDoLokalu");
  const auto z = zapisz_ob(*k, s, {});
  ASSERT_TRUE(z.ok) << z.szczegoly;
  EXPECT_EQ(p.ile("select count(*) from Obj where typ='EGB_AdresNieruchomosci'"), adresy);
  // The total could also match if another address had been deleted instead, so the copy is looked
  // up by its own id too.
  EXPECT_EQ(p.ile("select count(*) from Obj where gml_id='" + w.adres + "'"), 0);

  // Saved as premises, the copy stays with them.
  s = otworz_obiekt(*k, b, false);
  // A fresh state and a second copy, this time without a class change, check that the clean-up
  // does not touch an address still in use.
  const auto w2 = start_obiekt(*k, s, "EGB_LokalSamodzielny", b);
  ASSERT_TRUE(zapisz_ob(*k, s, {}).ok);
  EXPECT_EQ(p.ile("select count(*) from Obj where gml_id='" + w2.adres + "'"), 1);
  EXPECT_FALSE(anuluj_obiekt(*k, s));  // after the save there is nothing to cancel
  // The refused cancel must also leave the saved address in place, not just return false.
  EXPECT_EQ(p.ile("select count(*) from Obj where gml_id='" + w2.adres + "'"), 1);
}

TEST_F(NowyObiektProjekt, ASurveyPointBecomesABoundaryPoint) {
  auto r = p.db().new_record("Obj");
  r["Typ"] = std::string("Punkty");
  r["Attr"] = std::string(R"({"Numer":"1207","SPD":"1","ISD":"2","STB":"3","OZR":"12/2020","Operat":"P.1402.2020.7"})");
  // The arrays open with the 1e20 marker and the element kind, 0 for a point; the coordinate comes
  // third.
  ustaw_tablice_obj(r, "X", {1e20, 0, 5781300.12});
  ustaw_tablice_obj(r, "Y", {1e20, 0, 7523100.34});
  const int64_t id = p.db().add("Obj", r);
  auto s = otworz_obiekt(*k, id);
  // zmien_klase returns the members it filled. The six keys of Attr each go to one boundary point
  // member, such as Numer to idPunktu and OZR to oznWMaterialeZrodlowym, hence the size of 6.
  const auto wypelnione = zmien_klase(*k, s, "EGB_PunktGraniczny");
  EXPECT_EQ(wypelnione.size(), 6u);
  EXPECT_EQ(wartosc(s, "idPunktu"), "1207");
  EXPECT_EQ(wartosc(s, "sposobPozyskania"), "1");
  EXPECT_EQ(wartosc(s, "spelnienieWarunkowDokl"), "2");
  EXPECT_EQ(wartosc(s, "rodzajStabilizacji"), "3");
  EXPECT_EQ(wartosc(s, "oznWMaterialeZrodlowym"), "12/2020");
  EXPECT_EQ(wartosc(s, "numerOperatuTechnicznego"), "P.1402.2020.7");
  // Back to its own class the caption says so; another class fills nothing.
  zmien_klase(*k, s, "Punkty");
  // The caption compares with the class the object was opened with, not with the previous choice,
  // so going there and back shows no change.
  EXPECT_EQ(tytul_po_zmianie(s), "Edycja obiektu GML");
  EXPECT_TRUE(zmien_klase(*k, s, "EGB_Budynek").empty());
}

}  // namespace
}  // namespace dira
