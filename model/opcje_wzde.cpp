/*
 * Moves the WZDE options between struct opcje_wzde and the option store; six of them go to the
 * project store, while tylko_zmiany is kept in the server store under a key that ends with the
 * user id.
 */
#include "model/opcje_wzde.h"

#include "model/opcje_wpisy.h"

namespace dira {

opcje_wzde czytaj_opcje_wzde(const magazyn_opcji& m, int user_id) {
  opcje_wzde o;
  o.war_nowe = m.czytaj(opc::rap_wzde_war_nowe);
  o.war1 = m.czytaj(opc::rap_wzde_bud_war1);
  o.war2 = m.czytaj(opc::rap_wzde_bud_war2);
  // The stored entries default to an empty text, so a missing or empty layer becomes EGB_Budynek
  // here; war_nowe may stay empty, which means none.
  if (o.war1.empty()) o.war1 = "EGB_Budynek";
  if (o.war2.empty()) o.war2 = "EGB_Budynek";
  o.dane = m.czytaj(opc::rap_wzde_bud_dane);
  o.zakres = m.czytaj(opc::rap_wzde_bud_zak);
  o.zmiany = m.czytaj(opc::rap_wzde_bud_zmiany);
  o.tylko_zmiany = m.czytaj(opc::rap_wzde_bud_tylko_zmiany, std::to_string(user_id));
  return o;
}

std::string zapisz_opcje_wzde(magazyn_opcji& m, const opcje_wzde& o, int user_id) {
  const auto w = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_wzde_war_nowe, o.war_nowe);
    m.ustaw(opc::rap_wzde_bud_war1, o.war1);
    m.ustaw(opc::rap_wzde_bud_war2, o.war2);
    m.ustaw(opc::rap_wzde_bud_zak, o.zakres);
    m.ustaw(opc::rap_wzde_bud_dane, o.dane);
    m.ustaw(opc::rap_wzde_bud_zmiany, o.zmiany);
  });
  // A failed project save ends here, before the user's option is touched.
  if (!w) return blad_zapisu_opcji(w);
  const std::string user = std::to_string(user_id);
  // Compared with the stored value first, so an unchanged option costs no write to the server
  // store.
  if (m.czytaj(opc::rap_wzde_bud_tylko_zmiany, user) != o.tylko_zmiany) {
    if (auto u = m.ustaw(opc::rap_wzde_bud_tylko_zmiany, o.tylko_zmiany, user); !u) return blad_zapisu_opcji(u);
  }
  return {};
}

std::string zapisz_warstwe_nowych(magazyn_opcji& m, const std::string& war) {
  const auto w = m.ustaw(opc::rap_wzde_war_nowe, war);
  return w ? std::string() : blad_zapisu_opcji(w);
}

}  // namespace dira
