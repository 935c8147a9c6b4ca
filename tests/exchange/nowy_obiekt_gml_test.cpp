// Objects made in the GML object editor go out in a GML file the official schemas accept: new
// premises of a building (with the copy of its address) and a new object without geometry, each
// filled the way a surveyor fills them, pass the object checks, are saved, written by the GML
// writer and the file passes xmllint against the 2021 schemas.
#include <gtest/gtest.h>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "editor/nowy_obiekt.h"
#include "editor/zapis_obiektu.h"
#include "exchange/gml_zapis_fixture.h"
#include "exchange/projekt_powiatu.h"
#include "model/kontrola_gml.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "model/xsd_schema.h"

namespace dira {
namespace {

const kit::mem::table& txsd_2021() {
  static const kit::mem::table t = [] {
    kit::mem::table x;
    wczytaj_all_xsd(x, "/nonexistent", test::shared_data("datafolder"));
    return x;
  }();
  return t;
}

/// Required rows still empty get the value a sibling object of the class has (the way a
/// surveyor copies the premises next door); the object's checks then have nothing to say.
void uzupelnij_wymagane(stan_edytora& s, const kit::db::record& wzor) {
  const auto a = kol_json(wzor, "Attr");
  auto l = kol_json(wzor, "Links");
  for (auto& w : s.wiersze) {
    if (!w.wymagany || !w.wartosc.empty()) continue;
    w.wartosc = w.link ? link_pierwszy(wsk(l), w.nazwa) : json_txt(w.nazwa, wsk(a));
  }
}

TEST(NowyObiektWGml, NewPremisesAndAnObjectWithoutGeometryPassTheSchemas) {
  test::temp_dir dir;
  auto db = test::projekt_z_generatora(dir.path(), 30);
  if (!db) GTEST_SKIP() << "gen_gml.py or python3 not available";
  // The project's TERYT code, which gives new objects the county's namespace.
  test::sesja_projektu sesja(db.get(), true);
  opcje_sesji().ustaw_projekt(db.get());
  struct bez_projektu {
    ~bez_projektu() { opcje_sesji().ustaw_projekt(nullptr); }
  } po_tescie;
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "teryt", "1402"));
  kontekst_edycji k{*db, txsd_2021()};
  k.opcje = &opcje_sesji();
  k.schemat = &kodek_obj::schemat_2021();
  k.epsg = "2178";

  // The block of flats and one of its premises as the pattern.
  std::optional<kit::db::record> lokal;
  for (const auto& l : obj_lista(db.get(), "typ='EGB_LokalSamodzielny' order by id", {}))
    if (!link_pierwszy(wsk(kol_json(l, "Links")), "budynekZWyodrebnionymLokalem").empty()) {
      lokal = l;
      break;
    }
  ASSERT_TRUE(lokal);
  const auto bud =
      obj_po_gml_id(db.get(), link_pierwszy(wsk(kol_json(*lokal, "Links")), "budynekZWyodrebnionymLokalem"));
  ASSERT_TRUE(bud);

  auto s = otworz_obiekt(k, bud->id, false);
  const auto start = start_obiekt(k, s, "EGB_LokalSamodzielny", bud->id);
  ASSERT_TRUE(start.budynek);
  uzupelnij_wymagane(s, *lokal);
  EXPECT_EQ(waliduj_ob(k, s), std::vector<std::string>{});
  const auto z = zapisz_ob(k, s, {});
  ASSERT_TRUE(z.ok) << z.szczegoly;
  EXPECT_FALSE(z.brak_teryt || z.brak_przestrzeni);
  std::string komunikaty;
  EXPECT_TRUE(sprawdz_obj_xsd(k.txsd, z.o_n, komunikaty, db.get())) << komunikaty;
  const std::string lokalny_lokal = json_txt("lokalnyId", wsk(kol_json(z.o_n, "Attr")));
  const std::string lokalny_adres = json_txt("lokalnyId", wsk(kol_json(*obj_po_gml_id(db.get(), start.adres), "Attr")));

  // "Dodaj nowy obiekt": a change of the register, a class without geometry.
  const auto wzor_zmiany = obj_lista(db.get(), "typ='EGB_Zmiana' order by id", {});
  ASSERT_FALSE(wzor_zmiany.empty());
  auto n = otworz_obiekt(k, 0, false);
  nowy_obiekt_bez_geometrii(k, n, "EGB_Zmiana");
  uzupelnij_wymagane(n, wzor_zmiany.front());
  EXPECT_EQ(waliduj_ob(k, n), std::vector<std::string>{});
  const auto zn = zapisz_ob(k, n, {});
  ASSERT_TRUE(zn.ok) << zn.szczegoly;
  const std::string lokalny_zmiana = json_txt("lokalnyId", wsk(kol_json(zn.o_n, "Attr")));

  opcje_zapisu_gml o;
  o.jeden_plik = true;
  o.ges = o.bdot = false;
  o.epsg = "2178";
  const auto plik = dir / "egib.gml";
  const auto w = zapisz_gml(*db, test::schemat_2021(), plik, o, {});
  ASSERT_TRUE(w.ok) << w.szczegoly;
  const std::string gml = test::read_file(plik);
  for (const auto& id : {lokalny_lokal, lokalny_adres, lokalny_zmiana}) {
    ASSERT_FALSE(id.empty());
    EXPECT_NE(gml.find(id), std::string::npos) << id;
  }
  for (const auto& u : w.uwagi)
    EXPECT_EQ(u.gml_id.find(lokalny_lokal), std::string::npos) << u.gml_id << " " << u.element;
  const auto v = test::sprawdz_xmllint(plik);
  if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
  EXPECT_TRUE(v.ok) << v.bledy;
}

}  // namespace
}  // namespace dira
